// Cost of running an already-translated statement through the session, side by
// side with the same SQLite text run through the raw sqlite3 API.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "db/sqlite/session.h"

namespace {

// Two in-memory databases, each created on first use, serve the benchmarks: one with a 1000-row
// table for selects and totals, one with two small code tables for lookups. The session side
// prepares or reuses statements from Oracle-style text. The raw side takes the session's own
// sqlite3 handle and, apart from the totals, the text from translate(), so what differs is the
// work the session adds around each bind, step and value read.
const char* kOracleSql =
    "SELECT /*PRG# 1*/ id, nome, valor, data FROM velta.t WHERE id BETWEEN :a AND :b ORDER BY id";

// The lambda runs once, on the first call. The session is left undeleted, so it outlasts every
// benchmark that borrows it or its handle.
db::sqlite::Session& session() {
    static db::sqlite::Session* s = [] {
        auto* ss = new db::sqlite::Session(":memory:");
        ss->execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2), DATA DATE)");
        ss->begin();
        auto ins = ss->prepare("INSERT INTO velta.t VALUES (:1, :2, :3, :4)");
        for (int i = 1; i <= 1000; ++i) {
            // Row i has ID i and VALOR 1.25 times i, which fixes the totals further down.
            ins.bindAll({i, "Fornecedor " + std::to_string(i), i * 1.25,
                         core::Variant::dateTime(45000.0 + i)});
            ins.execute();
        }
        ss->commit();
        return ss;
    }();
    return *s;
}

void BM_SessionCachedSelect(benchmark::State& state) {
    auto& s = session();
    const auto rows = static_cast<int>(state.range(0));
    // Run before the loop so that the first timed pass doesn't carry the translation.
    s.prepare(kOracleSql);  // translated once; the loop runs it from the cache
    double sum = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        // A statement object is taken and released on each pass, so the time includes finding it
        // in the cache, unlike BM_SessionReusedSelect.
        auto st = s.prepare(kOracleSql);
        st.bind(1, 100);
        // BETWEEN includes both ends, hence the minus one: 50 rows means IDs 100 to 149, and 1 row
        // means ID 100 alone.
        st.bind(2, 100 + rows - 1);
        while (st.step()) {
            sum += static_cast<double>(st.value(0).toInt64());
            chars += st.value(1).text().size();
            sum += st.value(2).toDouble();
            sum += st.value(3).toDouble();
        }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same statement kept by the caller and run again (what a dataset does on refresh).
void BM_SessionReusedSelect(benchmark::State& state) {
    auto& s = session();
    const auto rows = static_cast<int>(state.range(0));
    auto st = s.prepare(kOracleSql);
    double sum = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        // Takes the statement back to its start, so that it can be bound and run again after the
        // previous pass read it to the end.
        st.reset();
        st.bind(1, 100);
        st.bind(2, 100 + rows - 1);
        while (st.step()) {
            sum += static_cast<double>(st.value(0).toInt64());
            chars += st.value(1).text().size();
            sum += st.value(2).toDouble();
            sum += st.value(3).toDouble();
        }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_RawSqliteSelect(benchmark::State& state) {
    auto& s = session();
    const auto rows = static_cast<int>(state.range(0));
    std::string sql = s.translate(kOracleSql);
    auto* db = static_cast<sqlite3*>(s.nativeSqlite());
    sqlite3_stmt* st = nullptr;
    // The persistent flag tells SQLite the statement will be kept and used many times.
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    double sum = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, 100);
        sqlite3_bind_int64(st, 2, 100 + rows - 1);
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += static_cast<double>(sqlite3_column_int64(st, 0));
            // Builds a string from the column, so the floor includes copying the text.
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
            chars += text.size();
            sum += sqlite3_column_double(st, 2);
            sum += sqlite3_column_double(st, 3);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Translate(benchmark::State& state) {
    auto& s = session();
    for (auto _ : state) {
        // Without clearing, later passes would get the stored translation. The clearing itself is
        // part of the measured time.
        s.clearCaches();
        benchmark::DoNotOptimize(s.translate(kOracleSql));
    }
}

// Decimal NUMBER totals (compensated sum, 15-digit result) against SQLite's
// own binary sum and arithmetic over the same 1000 rows.
const char* kDecimalSql = "SELECT SUM(valor), SUM(valor * 2 + id) FROM velta.t";
// The quotes make the dot part of the table's name; unquoted, SQLite would look for a table T in a
// database called VELTA. This text goes to SQLite as it stands, without translate().
const char* kBinarySql = "SELECT sum(\"VALOR\"), sum(\"VALOR\" * 2 + \"ID\") FROM \"VELTA.T\"";

void BM_DecimalTotals(benchmark::State& state) {
    auto& s = session();
    double sum = 0;
    for (auto _ : state) {
        auto st = s.prepare(kDecimalSql);
        // One step is enough, since totals without GROUP BY give exactly one row. With the IDs
        // adding up to 500500, the first total is 625625 and the second 1751750.
        st.step();
        sum += st.value(0).toDouble() + st.value(1).toDouble();
    }
    benchmark::DoNotOptimize(sum);
    // The 1000 is the row count session() inserts; change them together.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_RawBinaryTotals(benchmark::State& state) {
    auto& s = session();
    auto* db = static_cast<sqlite3*>(s.nativeSqlite());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(db, kBinarySql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    double sum = 0;
    for (auto _ : state) {
        // Needed because the single step leaves the statement on its row, not finished.
        sqlite3_reset(st);
        sqlite3_step(st);
        sum += sqlite3_column_double(st, 0) + sqlite3_column_double(st, 1);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1000);
}

// Code-table lookups as screens run them, one row each: a statement kept
// prepared, bound again and read per lookup (a text key, and a number key
// bound as text, which the session converts with its NLS settings).
const char* kLookupText = "SELECT DESCRICAO, TIPO FROM VELTA.SIT WHERE CODIGO = :codigo";
const char* kLookupNumber = "SELECT DESCRICAO FROM VELTA.NAT WHERE CODIGO = :codigo";
// Eight entries in each list, the number the fill loop and the i % 8 of the lookups use. Each key
// has a row in its table, so a lookup finds exactly one.
const char* const kCodes[] = {"00", "10", "20", "40", "51", "60", "70", "90"};
const char* const kNumbers[] = {"1102", "1403", "2102", "5102", "5405", "6102", "1556", "2556"};

db::sqlite::Session& lookupSession() {
    static db::sqlite::Session* s = [] {
        auto* ss = new db::sqlite::Session(":memory:");
        ss->execute("CREATE TABLE VELTA.SIT (CODIGO VARCHAR2(3) PRIMARY KEY, DESCRICAO VARCHAR2(60), TIPO NUMBER(2))");
        ss->execute("CREATE TABLE VELTA.NAT (CODIGO NUMBER(6) PRIMARY KEY, DESCRICAO VARCHAR2(60))");
        for (int i = 0; i < 8; ++i) {
            ss->execute("INSERT INTO velta.sit VALUES (:1, :2, :3)",
                        {kCodes[i], "Situacao tributaria " + std::string(kCodes[i]), i});
            // The key is stored as a number although the lookups bind it as text, so "1102" has to
            // be matched with 1102.
            ss->execute("INSERT INTO velta.nat VALUES (:1, :2)",
                        {std::stoi(kNumbers[i]), "Natureza de operacao " + std::string(kNumbers[i])});
        }
        return ss;
    }();
    return *s;
}

void BM_SessionLookups(benchmark::State& state) {
    auto& s = lookupSession();
    auto text = s.prepare(kLookupText);
    auto number = s.prepare(kLookupNumber);
    // Needs room for the widest row read, two columns for the text lookup. The number lookup has
    // one column and uses the first entry.
    db::sqlite::Statement::ValueView views[2];
    std::size_t chars = 0, i = 0;
    for (auto _ : state) {
        text.bind(1, kCodes[i % 8]);
        // Reads until no row is left, so the statement has finished before it is bound again on
        // the next pass.
        while (text.step()) {
            text.viewRow(views);
            // For code "20" this adds 24: the 22 characters of its description plus its TIPO of 2.
            chars += views[0].size + static_cast<std::size_t>(views[1].i);
        }
        number.bind(1, kNumbers[i % 8]);
        while (number.step()) {
            number.viewRow(views);
            chars += views[0].size;
        }
        ++i;
    }
    benchmark::DoNotOptimize(chars);
    // One text and one number lookup are made per pass, hence the 2.
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_RawLookups(benchmark::State& state) {
    auto& s = lookupSession();
    auto* db = static_cast<sqlite3*>(s.nativeSqlite());
    const std::string textSql = s.translate(kLookupText), numberSql = s.translate(kLookupNumber);
    sqlite3_stmt* text = nullptr;
    sqlite3_stmt* number = nullptr;
    sqlite3_prepare_v3(db, textSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &text, nullptr);
    sqlite3_prepare_v3(db, numberSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &number, nullptr);
    std::size_t chars = 0, i = 0;
    for (auto _ : state) {
        sqlite3_reset(text);
        // SQLITE_STATIC lets SQLite use the pointer without copying, which is allowed because the
        // codes are string literals that live as long as the program.
        sqlite3_bind_text(text, 1, kCodes[i % 8], -1, SQLITE_STATIC);
        while (sqlite3_step(text) == SQLITE_ROW) {
            // The pointer is dropped, but asking for the text first makes sure the byte count that
            // follows describes its text form.
            sqlite3_column_text(text, 0);
            chars += static_cast<std::size_t>(sqlite3_column_bytes(text, 0) + sqlite3_column_int(text, 1));
        }
        sqlite3_reset(number);
        sqlite3_bind_text(number, 1, kNumbers[i % 8], -1, SQLITE_STATIC);
        while (sqlite3_step(number) == SQLITE_ROW) {
            sqlite3_column_text(number, 0);
            chars += static_cast<std::size_t>(sqlite3_column_bytes(number, 0));
        }
        ++i;
    }
    // The statements are finalized here, while the connection stays open because the session owns
    // it.
    sqlite3_finalize(text);
    sqlite3_finalize(number);
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * 2);
}

} // namespace

BENCHMARK(BM_DecimalTotals);
BENCHMARK(BM_RawBinaryTotals);
// One row shows mostly the cost of starting a statement, fifty the cost of reading rows. Ranges
// start at ID 100 of 1000, so an argument above 901 would make the items figure count rows that
// don't exist.
BENCHMARK(BM_SessionCachedSelect)->Arg(1)->Arg(50);
BENCHMARK(BM_SessionReusedSelect)->Arg(1)->Arg(50);
BENCHMARK(BM_RawSqliteSelect)->Arg(1)->Arg(50);
BENCHMARK(BM_Translate);
BENCHMARK(BM_SessionLookups);
BENCHMARK(BM_RawLookups);
