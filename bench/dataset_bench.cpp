// Opening and iterating a ten-column table through db::Query, a raw
// sqlite3_step loop and Qt's QSqlQuery over the same translated SQL; opening a
// query and reading its first screen (50 rows) of a small and a large table
// against the raw statement reading 50 rows; applying cached modifications
// against a raw prepared UPDATE loop.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/query.h"
#include "db/updatesql.h"

#ifdef VELTA_BENCH_QTSQL
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#endif

namespace {

namespace fs = std::filesystem;

// The benchmarks share tables built by benchFile() and opened through Connected. The raw loops
// borrow the sqlite3 handle of the same session and run the text its translate() returns, so both
// sides execute the same SQL on the same connection settings. Reading loops add up numbers and
// text lengths so that the values are really fetched. Raw statements are prepared once before
// timing, while a Query is opened and closed on each pass. The column order here matters: the raw
// update takes ID from position 0 and VALOR from position 2.
const char* kSelect =
    "SELECT ID, NOME, VALOR, DATA, SERIE, QUANTIDADE, UNITARIO, OBSERVACAO, VENCIMENTO, SITUACAO "
    "FROM VELTA_MAT.BENCH_NOTA ORDER BY ID";
// The assignments follow the column order of kSelect after ID, with the key last.
// BM_RawSqliteUpdate binds by position and depends on this order.
const char* kUpdate =
    "UPDATE VELTA_MAT.BENCH_NOTA SET NOME = :NOME, VALOR = :VALOR, DATA = :DATA, SERIE = :SERIE, "
    "QUANTIDADE = :QUANTIDADE, UNITARIO = :UNITARIO, OBSERVACAO = :OBSERVACAO, VENCIMENTO = :VENCIMENTO, "
    "SITUACAO = :SITUACAO WHERE ID = :OLD_ID";

// One database file per row count, built once per run.
std::string benchFile(int rows) {
    // The row count is part of the name, so the 10000-row file that the update benchmarks change
    // is separate from those the reading benchmarks use.
    const fs::path p = fs::temp_directory_path() / ("velta_dataset_bench_" + std::to_string(rows) + ".db");
    // Remembers what this process has built. A file left by an earlier run isn't in the list, so
    // it is deleted and built afresh.
    static std::vector<int> built;
    if (std::find(built.begin(), built.end(), rows) != built.end()) return p.string();
    fs::remove(p);
    // SQLite could take a leftover write-ahead log for part of the new database, so both side
    // files go along with the main one.
    fs::remove(p.string() + "-wal");
    fs::remove(p.string() + "-shm");
    db::sqlite::Session s(p.string());
    s.runScript(
        "CREATE TABLE VELTA_MAT.BENCH_NOTA (ID NUMBER(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(60),\n"
        " VALOR NUMBER(15,2), DATA DATE, SERIE VARCHAR2(3), QUANTIDADE NUMBER(15,4), UNITARIO NUMBER(15,7),\n"
        " OBSERVACAO VARCHAR2(200), VENCIMENTO DATE, SITUACAO VARCHAR2(1));\n");
    // One transaction for all inserts; committing row by row would make the million-row table very
    // slow to build.
    s.begin();
    auto ins = s.prepare(
        "INSERT INTO VELTA_MAT.BENCH_NOTA VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)");
    for (int i = 1; i <= rows; ++i) {
        // SQLite refuses new bindings on a statement that is still running, so it is reset before
        // being bound again.
        ins.reset();
        // Values follow from i. Row 3 gets VALOR 3.75, DATA 45003, QUANTIDADE 4.5, VENCIMENTO
        // 45033.5 (the half is noon) and SITUACAO "C", which every third row has.
        ins.bindAll({i, "FORNECEDOR DE MATERIAIS " + std::to_string(i), i * 1.25,
                     core::Variant::dateTime(45000 + i % 365), "1", i % 97 * 1.5, 3.1415926,
                     "Observação da nota de entrada número " + std::to_string(i),
                     core::Variant::dateTime(45030.5 + i % 30), i % 3 == 0 ? "C" : "F"});
        ins.execute();
    }
    s.commit();
    // Recorded after the commit, so a build that throws isn't mistaken for a finished file.
    built.push_back(rows);
    return p.string();
}

// Opens the database in its constructor, with the file given as a parameter before open().
// Benchmarks declare it ahead of their Query, so the query is destroyed while the database still
// exists.
struct Connected {
    explicit Connected(const std::string& file) : database("Bench_Base") {
        database.setParams({"SERVER NAME=" + file});
        database.open();
    }
    db::Database database;
};

void BM_QueryOpenIterate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    db::Query q;
    q.setDatabase(&c.database);
    q.sql().setText(kSelect);
    for (auto _ : state) {
        // Opening is inside the timed part, so running the select counts as well as walking its
        // rows.
        q.open();
        double sum = 0;
        std::size_t chars = 0;
        const int n = q.fieldCount();
        for (; !q.eof(); q.next()) {
            for (int i = 0; i < n; ++i) {
                const core::Variant v = q.field(i).value();
                // Text adds its length, other non-null values add their number, and nulls are
                // skipped, the same split as the raw loop makes by column type.
                if (v.isText()) chars += v.text().size();
                else if (!v.isNull()) sum += v.toDouble();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        q.close();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_RawSqliteIterate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    const std::string sql = c.database.session().translate(kSelect);
    // The handle belongs to the session and must not be closed here; the statement made on it is
    // finalized before c goes away.
    sqlite3* raw = static_cast<sqlite3*>(c.database.session().nativeSqlite());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        double sum = 0;
        std::size_t chars = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT: {
                    const auto* t = sqlite3_column_text(st, i);
                    // Copies the text into a string, so the floor pays for a copy as well as for
                    // the step.
                    chars += std::string(reinterpret_cast<const char*>(t),
                                         static_cast<std::size_t>(sqlite3_column_bytes(st, i))).size();
                    break;
                }
                case SQLITE_NULL: break;
                default: sum += sqlite3_column_double(st, i);
                }
            }
        }
        // Rewinds the finished statement so the next pass can run it without preparing it again.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * rows);
}

#ifdef VELTA_BENCH_QTSQL
void BM_QtSqlIterate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    static int argc = 1;
    static char name[] = "dataset_bench";
    static char* argv[] = {name, nullptr};
    // Qt's SQL drivers need an application object. One is created if none exists, and it is left
    // alive until the process ends, with argc and argv static because Qt refers to them.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    const std::string file = benchFile(rows);
    std::string sql;
    {
        // Opened just to get the translated text; the scope closes this connection before Qt opens
        // the same file.
        Connected c(file);
        sql = c.database.session().translate(kSelect);
    }
    {
        // The inner scope makes qdb go away before removeDatabase(), which warns about a
        // connection still in use if a copy of it remains.
        QSqlDatabase qdb = QSqlDatabase::addDatabase("QSQLITE", "bench");
        qdb.setDatabaseName(QString::fromStdString(file));
        if (!qdb.open()) {
            state.SkipWithError("QSQLITE driver could not open the file");
            return;
        }
        for (auto _ : state) {
            QSqlQuery query(qdb);
            // Tells Qt it needn't keep rows for moving backwards, which matches the one-way raw
            // loop.
            query.setForwardOnly(true);
            query.exec(QString::fromStdString(sql));
            double sum = 0;
            std::size_t chars = 0;
            // The number of columns in kSelect; change both together.
            const int n = 10;
            while (query.next()) {
                for (int i = 0; i < n; ++i) {
                    const QVariant v = query.value(i);
                    // QString counts UTF-16 units, so accented texts such as OBSERVACAO give a
                    // smaller total here than the raw loop's count of bytes.
                    if (v.typeId() == QMetaType::QString) chars += static_cast<std::size_t>(v.toString().size());
                    else if (!v.isNull()) sum += v.toDouble();
                }
            }
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(chars);
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase("bench");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_QtSqlIterate)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

constexpr int kScreenRows = 50;

// Run on a small and a very large table with the same 50 rows read, so any cost of opening that
// grows with the table shows as the difference between the two.
void BM_QueryOpenFirstScreen(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    db::Query q;
    q.setDatabase(&c.database);
    q.sql().setText(kSelect);
    for (auto _ : state) {
        q.open();
        double sum = 0;
        std::size_t chars = 0;
        const int n = q.fieldCount();
        // The increment also runs after the fiftieth row, so the query moves on once more than the
        // raw loop, which stops before a fifty-first step.
        for (int r = 0; r < kScreenRows && !q.eof(); ++r, q.next()) {
            for (int i = 0; i < n; ++i) {
                const core::Variant v = q.field(i).value();
                if (v.isText()) chars += v.text().size();
                else if (!v.isNull()) sum += v.toDouble();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        q.close();
    }
    state.SetItemsProcessed(state.iterations() * kScreenRows);
}

void BM_RawSqliteFirstScreen(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    const std::string sql = c.database.session().translate(kSelect);
    sqlite3* raw = static_cast<sqlite3*>(c.database.session().nativeSqlite());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        double sum = 0;
        std::size_t chars = 0;
        const int n = sqlite3_column_count(st);
        for (int r = 0; r < kScreenRows && sqlite3_step(st) == SQLITE_ROW; ++r) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT: {
                    const auto* t = sqlite3_column_text(st, i);
                    chars += std::string(reinterpret_cast<const char*>(t),
                                         static_cast<std::size_t>(sqlite3_column_bytes(st, i))).size();
                    break;
                }
                case SQLITE_NULL: break;
                default: sum += sqlite3_column_double(st, i);
                }
            }
        }
        // Here the statement is usually abandoned part way, and the reset ends that read.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kScreenRows);
}

// Times the writing of cached changes alone. Opening the query and editing its rows happen while
// the clock is paused, as does closing it.
void BM_ApplyUpdates(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    db::Query q;
    q.setDatabase(&c.database);
    // Set before opening, so that the posts below gather in the cache and reach the table through
    // applyUpdates().
    q.setCachedUpdates(true);
    q.sql().setText(kSelect);
    db::UpdateSql upd;
    upd.modifySql().setText(kUpdate);
    upd.setDataSet(&q);
    double bump = 0;
    for (auto _ : state) {
        state.PauseTiming();
        q.open();
        // Grows on each pass so that the values differ from those of the pass before: the row with
        // ID 5 gets 6, then 7.
        bump += 1;
        for (; !q.eof(); q.next()) {
            q.edit();
            q.fieldByName("VALOR").setAsFloat(q.fieldByName("ID").asFloat() + bump);
            q.post();
        }
        state.ResumeTiming();
        // The order matters: the updates are sent inside the transaction, it is committed, and
        // then commitUpdates() settles the cache, so pending changes aren't given up before the
        // database has them.
        c.database.startTransaction();
        q.applyUpdates();
        c.database.commit();
        q.commitUpdates();
        state.PauseTiming();
        q.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_RawSqliteUpdate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connected c(benchFile(rows));
    db::sqlite::Session& s = c.database.session();
    // The same values the dataset would bind, read beforehand.
    const db::sqlite::Result data = s.query(kSelect);
    const std::string sql = s.translate(kUpdate);
    sqlite3* raw = static_cast<sqlite3*>(s.nativeSqlite());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
    double bump = 0;
    for (auto _ : state) {
        bump += 1;
        // A single transaction around all rows, as in the dataset's version; otherwise each update
        // would commit by itself.
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& row : data.rows) {
            int p = 1;
            // Starts at 1 to skip ID, so column i goes to parameter i up to 9. When the loop ends
            // p is 10, the place of the key in the WHERE clause.
            for (std::size_t i = 1; i < row.size(); ++i, ++p) {
                const core::Variant& v = row[i];
                if (i == 2) sqlite3_bind_double(st, p, row[0].toDouble() + bump);
                else if (v.isNull()) sqlite3_bind_null(st, p);
                else if (v.isText()) sqlite3_bind_text(st, p, v.text().c_str(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
                else sqlite3_bind_double(st, p, v.toDouble());
            }
            sqlite3_bind_double(st, p, row[0].toDouble());
            sqlite3_step(st);
            // The statement must be reset before the next row can be bound to it.
            sqlite3_reset(st);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_QueryOpenIterate)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteIterate)->Arg(100000)->Unit(benchmark::kMillisecond);
// Both sides take the same arguments, and each argument picks the file that benchFile() makes for
// that row count.
BENCHMARK(BM_QueryOpenFirstScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqliteFirstScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyUpdates)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteUpdate)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
