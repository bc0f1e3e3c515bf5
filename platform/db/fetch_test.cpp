// Queries that read their rows as the dataset moves: what is read when, and
// what the dataset keeps when the connection writes, rolls back or changes the
// schema while rows are still unread.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite/session.h"
#include "db/updatesql.h"

namespace {

namespace fs = std::filesystem;
using core::Variant;

// The tests expect an opening to read fewer than 100 rows, so rows such as 200, 250 or 290 are
// still unread when a test reaches for them.
constexpr int kRows = 300;   // several packets

// Row i has ID i and VALOR i * 0.5, and the query sorts by ID, so record number and ID agree until
// a test removes or inserts rows. The query also calls a counting function for each row, which
// lets the tests tell from `read` how far the cursor has gone.
class FetchFixture : public ::testing::Test {
public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("velta_fetch_" + std::string(info->name()));
        fs::remove_all(dir);
        // A parameterized test's name contains a slash, as in ReadWhatTheyNeed/Last, so the path
        // can have two new levels and both must be created.
        fs::create_directories(dir);
        path = (dir / "velta.db").string();
        database.setParams({"SERVER NAME=" + path, "USER NAME=velta"});
        database.open();
        auto& s = database.session();
        s.runScript("CREATE TABLE VELTA_MAT.NOTA (ID NUMBER(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(40),\n"
                    "  VALOR NUMBER(15,2));\n");
        // One transaction around all the inserts; otherwise each of the 300 rows would be a commit
        // of its own.
        s.begin();
        auto ins = s.prepare("INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR) VALUES (:1, :2, :3)");
        for (int i = 1; i <= kRows; ++i) {
            // SQLite takes new values only for a statement that has been reset.
            ins.reset();
            ins.bindAll({i, "Fornecedor de materiais numero " + std::to_string(i), i * 0.5});
            ins.execute();
        }
        s.commit();
        // Counts the rows the statement has produced so far.
        s.registry().addFunction("VELTA_MAT.LIDO", [this](db::sqlite::Session&, const std::vector<Variant>& a) {
            // Counts calls, not rows: a query that uses the function in several columns raises it
            // several times per row.
            ++read;
            // With failAt at 200 the call for row 200 throws after being counted, so rows 1 to 199
            // remain readable.
            if (failAt != 0 && a.at(0) == Variant(static_cast<double>(failAt)))
                throw core::DatabaseError(20001, "ORA-20001: linha ilegivel");
            return a.at(0);
        });
        q.setDatabase(&database);
        // The order is that of the primary key, so rows can come one at a time; a separate sort
        // would have to read them all before giving the first.
        q.setSql("SELECT ID, NOME, VALOR, VELTA_MAT.LIDO(ID) AS LIDO FROM VELTA_MAT.NOTA ORDER BY ID");
        // The three statements name only the table's own columns; LIDO is computed by the query
        // and is not written.
        upd.setDataSet(&q);
        upd.modifySql().setText("UPDATE VELTA_MAT.NOTA SET NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID");
        upd.insertSql().setText("INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)");
        upd.deleteSql().setText("DELETE VELTA_MAT.NOTA WHERE ID = :OLD_ID");
    }
    void TearDown() override {
        // The query lets go of its cursor before the connection closes, and the connection of its
        // file before the directory goes.
        q.close();
        database.close();
        fs::remove_all(dir);
    }

    // What another connection sees (committed data only).
    Variant stored(const std::string& sql) {
        db::sqlite::Session other(path);
        return other.selectValue(sql);
    }
    // Walks from the current row to the end: the ids seen, comma-separated, as ranges "a-b".
    std::string idsToEnd() {
        // Ids 1, 2, 3, 5, 6 give "1-3,5-6", and a lone 1000 gives "1000". A missing, repeated or
        // misplaced row therefore shows in the text. A dataset already at its end gives an empty
        // string.
        std::string r;
        int start = 0, prev = 0;
        auto flush = [&] {
            if (start == 0) return;
            r += (r.empty() ? "" : ",") + std::to_string(start) + (prev != start ? "-" + std::to_string(prev) : "");
        };
        for (; !q.eof(); q.next()) {
            const int id = q.fieldByName("ID").asInteger();
            // The test for start is needed for the first row: prev is still 0, so ID 1 would look
            // like the continuation of a range that was never opened.
            if (id != prev + 1 || start == 0) {
                flush();
                start = id;
            }
            prev = id;
        }
        // The last range is closed by no later id, so it is added here.
        flush();
        return r;
    }
    // Runs on a query of its own but on the same connection, so the statement meets the unread
    // cursor of q.
    void execute(const std::string& sql) {
        db::Query w;
        w.setDatabase(&database);
        w.setSql(sql);
        w.execSQL();
    }

    fs::path dir;
    std::string path;
    int read = 0;
    int failAt = 0;   // the row whose reading fails (0: none)
    // Declared before q and upd, so it is destroyed after the objects that use it.
    db::Database database{"Fetch_Base"};
    db::Query q{"Q_Nota"};
    db::UpdateSql upd{"Upd_Nota"};
};

TEST_F(FetchFixture, OpeningReadsOnePacketAndMovingReadsOn) {
    q.open();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 100);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    // From record 1, a move by 149 lands on 150, and the return value is the distance really
    // moved.
    EXPECT_EQ(q.moveBy(149), 149);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 150);
    EXPECT_EQ(q.recNo(), 150);
    EXPECT_LT(read, kRows);
    // These rows were read on the way forward, so going back must find them in the dataset; the
    // count of exactly 300 below shows that none was read twice.
    for (int i = 0; i < 10; ++i) q.prior();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 140);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Fornecedor de materiais numero 140");
    EXPECT_DOUBLE_EQ(q.fieldByName("VALOR").asFloat(), 70.0);
    EXPECT_EQ(idsToEnd(), "140-300");
    EXPECT_EQ(read, kRows);   // each row read once
    q.close();
    read = 0;
    q.open();
    EXPECT_LT(read, 100);      // a reopen reads one packet again
}

// One operation, with the record it should leave current and whether it has to read to the end.
struct NeedsRows {
    const char* name;
    std::function<void(db::Query&)> action;
    int recNo;        // where the dataset stands after it
    bool readsAll;    // every row read
    friend void PrintTo(const NeedsRows& c, std::ostream* os) { *os << c.name; }
};

class FetchOperations : public FetchFixture, public ::testing::WithParamInterface<NeedsRows> {};

TEST_P(FetchOperations, ReadWhatTheyNeed) {
    const NeedsRows& c = GetParam();
    q.open();
    c.action(q);
    EXPECT_EQ(q.recNo(), c.recNo);
    // Checked before recordCount below, which itself reads every row and would hide how much the
    // operation needed.
    if (c.readsAll) EXPECT_EQ(read, kRows);
    else EXPECT_LT(read, kRows);
    EXPECT_EQ(q.recordCount(), kRows);
}

INSTANTIATE_TEST_SUITE_P(
    Fetch, FetchOperations,
    ::testing::Values(
        NeedsRows{"RecordCount", [](db::Query& q) { EXPECT_EQ(q.recordCount(), kRows); }, 1, true},
        NeedsRows{"Last", [](db::Query& q) { q.last(); EXPECT_TRUE(q.eof()); }, kRows, true},
        NeedsRows{"LocatePastTheRowsRead",
                  [](db::Query& q) { EXPECT_TRUE(q.locate("ID", Variant(250))); }, 250, false},
        NeedsRows{"LocateOfNothing",
                  [](db::Query& q) {
                      // Moves to record 2 first, so that staying in place after a failed search
                      // differs from falling back to the first row.
                      q.next();
                      EXPECT_FALSE(q.locate("NOME", Variant("nenhum")));
                  },
                  2, true},
        NeedsRows{"LookupPastTheRowsRead",
                  [](db::Query& q) {
                      // A lookup returns a value of another row without moving, so the record
                      // expected afterwards is still 1.
                      EXPECT_EQ(q.lookup("ID", {Variant(220)}, "NOME").toString(),
                                "Fornecedor de materiais numero 220");
                  },
                  1, false},
        NeedsRows{"SetRecNo", [](db::Query& q) { q.setRecNo(200); }, 200, false},
        NeedsRows{"SetRecNoPastTheEndStays", [](db::Query& q) { q.setRecNo(kRows + 5); }, 1, true},
        NeedsRows{"PeekRow",
                  [](db::Query& q) {
                      // Row 180 is current only while the callback runs; afterwards the dataset
                      // stands on record 1 again.
                      q.peekRow(180, [&] { EXPECT_EQ(q.fieldByName("ID").asInteger(), 180); });
                  },
                  1, false},
        NeedsRows{"FetchAll", [](db::Query& q) { q.fetchAll(); }, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A bookmark is taken on row 250 and used twice: in the same opening, and after a reopening that
// has read only its first packet. The second time the dataset must read on until it finds the row,
// but not to the end.
TEST_F(FetchFixture, BookmarksOfAnEarlierOpeningFindRowsNotReadYet) {
    q.open();
    q.setRecNo(250);
    const db::Bookmark b = q.bookmark();
    q.first();
    EXPECT_TRUE(q.bookmarkValid(b));
    q.gotoBookmark(b);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 250);
    q.close();
    read = 0;
    q.open();
    EXPECT_TRUE(q.bookmarkValid(b));
    q.gotoBookmark(b);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 250);
    EXPECT_LT(read, kRows);
}

TEST_F(FetchFixture, AFilterSeesEveryRowAndCalculatedFieldsFollowLaterPackets) {
    q.addCalculatedField("DOBRO", db::FieldType::Float);
    q.onCalcFields = [](db::DataSet& d) {
        d.fieldByName("DOBRO").setAsFloat(d.fieldByName("VALOR").asFloat() * 2);
    };
    // Captured by reference, so changing it later would change the filter's answers if the filter
    // were asked again.
    int limit = 1000;
    q.onFilterRecord = [&](db::DataSet& d) { return d.fieldByName("ID").asInteger() % 3 == 0 &&
                                                    d.fieldByName("ID").asInteger() <= limit; };
    q.open();
    EXPECT_LT(read, kRows);
    q.setRecNo(200);
    // Row 200 came in a later packet than the first. Its VALOR is 100.0, so the calculated field
    // must hold 200.0.
    EXPECT_DOUBLE_EQ(q.fieldByName("DOBRO").asFloat(), 200.0);
    // The number of matching rows is known only when the filter has seen every row, so switching
    // it on reads to the end.
    q.setFiltered(true);
    EXPECT_EQ(read, kRows);
    limit = 0;   // the filter is not asked again for rows it has seen
    // Of the ids 1 to 300, the multiples of 3 are 100 rows; had the filter been asked again with
    // limit 0, none would be left.
    EXPECT_EQ(q.recordCount(), kRows / 3);
    q.last();
    // 300 is itself a multiple of 3, so the last row of the table is also the last one that
    // passes.
    EXPECT_EQ(q.fieldByName("ID").asInteger(), kRows);
    EXPECT_DOUBLE_EQ(q.fieldByName("DOBRO").asFloat(), kRows * 1.0);
    q.close();
    read = 0;
    limit = 1000;
    q.open();   // opened filtered
    EXPECT_EQ(read, kRows);
    EXPECT_EQ(q.recordCount(), kRows / 3);
}

// Makes cached edits, deletions and insertions on both sides of the point reached by reading, then
// checks that later packets join on at the right place and that applying stores exactly these
// changes.
TEST_F(FetchFixture, CachedChangesBeforeAndAfterTheEndOfTheRowsRead) {
    q.setCachedUpdates(true);
    q.open();
    // Within the first packet.
    q.setRecNo(3);
    q.edit();
    q.fieldByName("NOME").setAsString("Editada 3");
    q.post();
    q.next();
    q.remove();   // row 4
    EXPECT_LT(read, kRows);
    // Past it.
    q.setRecNo(199);   // row 200 (row 4 is gone)
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 200);
    q.edit();
    q.fieldByName("VALOR").setAsFloat(1.25);
    q.post();
    // The new row goes in before the current one, so 1000 stands just ahead of row 200 and the
    // next move returns to 200.
    q.insert();
    q.fieldByName("ID").setAsInteger(1000);
    q.fieldByName("NOME").setAsString("Inserida antes da 200");
    q.post();
    q.next();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 200);
    q.next();
    q.remove();   // row 201
    EXPECT_LT(read, kRows);
    q.append();   // goes after the last row
    q.fieldByName("ID").setAsInteger(1001);
    q.fieldByName("NOME").setAsString("Anexada");
    q.post();
    // The place after the last row is known only when all rows are read, so the append finishes
    // the reading.
    EXPECT_EQ(read, kRows);
    // 300 rows, one inserted, two removed and one appended make 300, and the appended row is the
    // last of them.
    EXPECT_EQ(q.recNo(), kRows + 1 - 2 + 1);
    EXPECT_TRUE(q.eof() || q.fieldByName("ID").asInteger() == 1001);
    q.applyUpdates();
    q.commitUpdates();
    // Read over another connection, so the changes must have been committed although the test
    // opened no transaction.
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 3").toString(), "Editada 3");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM VELTA_MAT.NOTA WHERE ID IN (4, 201)").toInt(), 0);
    EXPECT_DOUBLE_EQ(stored("SELECT VALOR FROM VELTA_MAT.NOTA WHERE ID = 200").toDouble(), 1.25);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM VELTA_MAT.NOTA WHERE ID IN (1000, 1001)").toInt(), 2);
    q.first();
    // The dataset keeps the positions the rows were given, not the order of the query: 1000 stays
    // before 200, and 4 and 201 are missing.
    EXPECT_EQ(idsToEnd(), "1-3,5-199,1000,200,202-300,1001");
}

TEST_F(FetchFixture, ApplyAndRollbackWithAHalfReadCursorKeepEveryRow) {
    q.setCachedUpdates(true);
    q.open();
    q.edit();
    q.fieldByName("NOME").setAsString("Desfeita");
    q.post();
    EXPECT_LT(read, kRows);
    // With a transaction already open, the applied changes belong to it, and the rollback takes
    // them out of the database.
    database.startTransaction();
    q.applyUpdates();
    database.rollback();
    // The rollback concerns the database; the dataset's own pending edit is dropped here.
    q.cancelUpdates();
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 1").toString(),
              "Fornecedor de materiais numero 1");
    q.first();
    // Walking the whole set proves that the rollback cost none of the rows that were unread when
    // it happened.
    EXPECT_EQ(idsToEnd(), "1-300");
    q.setRecNo(kRows);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Fornecedor de materiais numero 300");
}

TEST_F(FetchFixture, WritesOnTheConnectionCommitAtOnceAndLeaveTheRowsAsRead) {
    q.open();
    q.moveBy(10);
    // Autocommit writes through the same connection while rows are unread.
    execute("UPDATE VELTA_MAT.NOTA SET NOME = 'Mudou' WHERE ID = 290");
    execute("DELETE VELTA_MAT.NOTA WHERE ID = 295");
    // Another connection already sees the change, so the half-read cursor has not held back the
    // commit.
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 290").toString(), "Mudou");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM VELTA_MAT.NOTA").toInt(), kRows - 1);
    // The dataset shows the rows as they were when it opened.
    EXPECT_EQ(idsToEnd(), "11-300");
    q.setRecNo(290);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Fornecedor de materiais numero 290");
    // Only now is the query run again: the current row shows its new name and the deleted row
    // leaves 299.
    q.refresh();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Mudou");
    EXPECT_EQ(q.recordCount(), kRows - 1);
}

// One change made to the schema, or made and rolled back, while the query is half read.
struct SchemaChange {
    const char* name;
    std::function<void(db::Database&)> change;
    friend void PrintTo(const SchemaChange& c, std::ostream* os) { *os << c.name; }
};

void script(db::Database& d, const char* sql) { d.session().runScript(sql); }

class FetchSchemaChange : public FetchFixture, public ::testing::WithParamInterface<SchemaChange> {};

// Five moves from row 1 lead to row 6, and the walk must still give 6 to 300 after the change. The
// query is then opened again, so it must also run against the schema as the change left it.
TEST_P(FetchSchemaChange, AStatementExpiredByDdlOrARollbackKeepsItsRows) {
    q.open();
    q.moveBy(5);
    GetParam().change(database);
    EXPECT_EQ(idsToEnd(), "6-300");
    q.close();
    q.open();
    EXPECT_EQ(idsToEnd(), "1-300");
}

INSTANTIATE_TEST_SUITE_P(
    Fetch, FetchSchemaChange,
    ::testing::Values(
        SchemaChange{"CreateTable", [](db::Database& d) { script(d, "CREATE TABLE VELTA_MAT.OUTRA (ID NUMBER(10));\n"); }},
        SchemaChange{"AddColumn", [](db::Database& d) { script(d, "ALTER TABLE VELTA_MAT.NOTA ADD OBS VARCHAR2(10);\n"); }},
        SchemaChange{"CreateIndex",
                     [](db::Database& d) { script(d, "CREATE INDEX VELTA_MAT.IX_NOTA_NOME ON VELTA_MAT.NOTA (NOME);\n"); }},
        SchemaChange{"Sequence", [](db::Database& d) { script(d, "CREATE SEQUENCE VELTA_MAT.SQ_NOTA;\n"); }},
        // A rollback of a transaction that changed the schema aborts the statements still reading.
        SchemaChange{"RolledBackDdl",
                     [](db::Database& d) {
                         d.startTransaction();
                         d.session().execute("UPDATE VELTA_MAT.NOTA SET NOME = 'x' WHERE ID = 1");
                         d.session().execute("CREATE TABLE VELTA_MAT.OUTRA (ID NUMBER(10))");
                         d.rollback();
                     }},
        SchemaChange{"RolledBackDropTable",
                     [](db::Database& d) {
                         // Created outside the transaction, so that the rollback undoes only the
                         // drop and the table is there again.
                         script(d, "CREATE TABLE VELTA_MAT.OUTRA (ID NUMBER(10));\n");
                         d.startTransaction();
                         d.session().execute("DROP TABLE VELTA_MAT.OUTRA");
                         d.rollback();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without cached updates, post and remove write to the table at once, while the cursor of the same
// query still has rows to give.
TEST_F(FetchFixture, WithoutCachedUpdatesAWrittenPostKeepsTheUnreadRows) {
    q.open();
    q.moveBy(2);
    q.edit();
    q.fieldByName("NOME").setAsString("Gravada");
    q.post();
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 3").toString(), "Gravada");
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Gravada");
    q.next();
    q.remove();   // row 4, written at once
    // The row after the removed one becomes current, and the walk goes on from it through rows not
    // yet read.
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 5);
    EXPECT_EQ(idsToEnd(), "5-300");
    EXPECT_EQ(q.recordCount(), kRows - 1);
}

TEST_F(FetchFixture, ColumnsTypedByTheirValuesTakeTheirTypeFromTheFirstValueRead) {
    // A routine's result has no declared type: its values tell it. A column
    // empty in the first packet does not make the opening read on; it is a
    // text until a row read later brings a value.
    q.setSql("SELECT ID, VELTA_MAT.LIDO(CASE WHEN ID = 250 THEN ID * 1.5 END) AS MARCA, "
             "VELTA_MAT.LIDO(CASE WHEN ID = 3 THEN 'x' END) AS CEDO, "
             "VELTA_MAT.LIDO(NULL) AS NADA FROM VELTA_MAT.NOTA ORDER BY ID");
    q.open();
    // Uses rowsRead and not the fixture's counter, because this query calls the counting function
    // three times for each row.
    EXPECT_LT(q.rowsRead(), 100);
    EXPECT_TRUE(q.canFetchMore());
    // CEDO has its value in row 3, inside the first packet, and that value is a text. MARCA has
    // none before row 250 and is a text only for want of one.
    EXPECT_EQ(q.fieldByName("CEDO").dataType(), db::FieldType::String);
    EXPECT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::String);
    EXPECT_TRUE(q.locate("ID", Variant(250)));
    // Reaching row 250 brings the first value, 250 * 1.5 = 375, and the open field changes its
    // type to fit.
    EXPECT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::Float);
    EXPECT_DOUBLE_EQ(q.fieldByName("MARCA").asFloat(), 375.0);
    EXPECT_EQ(q.fieldByName("NADA").dataType(), db::FieldType::String);
    // Counting reads to the end, which is why there is nothing more to fetch on the next line.
    EXPECT_EQ(q.recordCount(), kRows);
    EXPECT_FALSE(q.canFetchMore());

    // Opened again, the same fields are typed again by this opening's values.
    const db::Field* marca = &q.fieldByName("MARCA");
    const std::uint64_t version = q.fieldsVersion();
    q.close();
    q.open();
    // Reopening keeps the same field objects and the same version, so what others hold by field
    // pointer or version stays good; only the type starts again as text.
    EXPECT_EQ(&q.fieldByName("MARCA"), marca);
    EXPECT_EQ(q.fieldsVersion(), version);
    EXPECT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::String);
    EXPECT_EQ(q.fieldByName("CEDO").dataType(), db::FieldType::String);
    EXPECT_TRUE(q.locate("ID", Variant(250)));
    EXPECT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::Float);
    EXPECT_DOUBLE_EQ(q.fieldByName("MARCA").asFloat(), 375.0);
}

// Checks that fetchMore returns the number of rows it really added, that it does not move the
// dataset, and that the packets add up to every row.
TEST_F(FetchFixture, FetchMoreReadsAboutAPacketAndStopsAtTheEnd) {
    q.open();
    const int first = q.rowsRead();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, kRows);
    EXPECT_EQ(q.recNo(), 1);   // reading more does not move
    int total = first;
    while (q.canFetchMore()) {
        const int more = q.fetchMore(50);
        EXPECT_EQ(q.rowsRead(), total + more);
        total += more;
        // Keeps the loop from running forever if canFetchMore stays true while nothing more
        // arrives; the total below then reports the rows not delivered.
        if (more == 0) break;
    }
    EXPECT_EQ(total, kRows);
    // Asking again at the end is allowed and adds nothing.
    EXPECT_EQ(q.fetchMore(), 0);
    EXPECT_EQ(q.recNo(), 1);
    q.close();
    EXPECT_EQ(q.rowsRead(), 0);
    EXPECT_FALSE(q.canFetchMore());
}

// Rows stored compactly read as the variants the session hands out would.
TEST_F(FetchFixture, CompactRowsReadAsTheSessionsValues) {
    auto& s = database.session();
    s.runScript("CREATE TABLE VELTA_MAT.MISTA (ID NUMBER(10), TEXTO VARCHAR2(400), DATA DATE, FOTO BLOB,\n"
                "  QTDE NUMBER(10), PRECO NUMBER(15,4));\n");
    auto ins = s.prepare("INSERT INTO VELTA_MAT.MISTA VALUES (:1, :2, :3, :4, :5, :6)");
    // The rows mix short and long values with nulls in every column but ID. The text of over 300
    // bytes and the blob of 70000 go beyond the lengths that one byte (255) or two bytes (65535)
    // can count.
    const std::vector<std::vector<Variant>> rows = {
        {1, "curto", Variant::dateTime(45000.5), Variant(core::Bytes{1, 2, 3}), 7, 1.5},
        {2, "", Variant(), Variant(), Variant(), Variant()},
        {3, std::string(300, 'x') + " açúcar", Variant::dateTime(45001), Variant(core::Bytes(70000, 9)), -4, 2},
        {4, Variant(), Variant::dateTime(1.25), Variant(), 0, -0.125},
    };
    for (const auto& r : rows) {
        ins.reset();
        ins.bindAll(r);
        ins.execute();
    }
    const char* sql = "SELECT ID, TEXTO, DATA, FOTO, QTDE, PRECO FROM VELTA_MAT.MISTA ORDER BY ID";
    // The same statement run directly on the session gives the values to compare with, row by row
    // and column by column.
    const db::sqlite::Result want = s.query(sql);
    db::Query m;
    m.setDatabase(&database);
    m.setSql(sql);
    // Declares a type for the field instead of leaving it to the column, so the comparison also
    // covers a value converted by its field.
    m.declareField({.name = "QTDE", .type = db::FieldType::Integer});
    m.open();
    ASSERT_EQ(m.recordCount(), 4);
    for (std::size_t r = 0; r < want.rows.size(); ++r, m.next()) {
        for (int i = 0; i < m.fieldCount(); ++i) {
            const db::Field& f = m.field(i);
            SCOPED_TRACE("row " + std::to_string(r + 1) + " " + f.fieldName());
            // The session's value goes through the field's own conversion first, since a field may
            // hold another kind of value than the session returns.
            const Variant expected = f.normalize(want.rows[r][static_cast<std::size_t>(i)]);
            EXPECT_EQ(f.value(), expected);
            // The kind is compared separately, so a number that is equal but held as another kind
            // does not pass unnoticed.
            EXPECT_EQ(f.value().kind(), expected.kind());
            EXPECT_EQ(f.isNull(), expected.isNull());
            EXPECT_EQ(f.asString(), f.isBlob() ? expected.toString() : f.value().toString());
            // No row has been changed yet, so the old value must equal the current one.
            EXPECT_EQ(f.oldValue(), expected);
        }
    }
    EXPECT_TRUE(m.eof());
    // Read in place while another row (changed, so held as variants) is current.
    m.setCachedUpdates(true);
    m.first();
    m.edit();
    m.fieldByName("TEXTO").setAsString("mudado");
    m.post();
    // Row 3 is read while the changed row 1 is current; the checks after the callback show that
    // row 1 and its edit are back in place.
    m.peekRow(3, [&] {
        EXPECT_EQ(m.fieldByName("ID").asInteger(), 3);
        EXPECT_EQ(m.fieldByName("FOTO").asBytes().size(), 70000u);
    });
    EXPECT_EQ(m.fieldByName("TEXTO").asString(), "mudado");
    // The edit replaced the current value only; the value first read remains available beside it.
    EXPECT_EQ(m.fieldByName("TEXTO").oldValue().toString(), "curto");
    // The text of row 3 begins with 300 small x, so it is found only if both options work: case
    // ignored, and the key matched as a beginning.
    EXPECT_TRUE(m.locate("TEXTO", Variant("XXX"), {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(m.fieldByName("ID").asInteger(), 3);
}

// A row that cannot be read fails the move that reaches it, also when it was
// read ahead for a write; the write goes through and the rows before it stay.
TEST_F(FetchFixture, AFailingRowFailsTheMoveThatReachesItNotTheWrite) {
    // The first round reaches the failing row by moving, the second after a write has already read
    // ahead past it. Both must end the same way.
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead for a write" : "read as the dataset moves");
        failAt = 200;
        q.open();
        if (readAhead) {
            // The error met while reading ahead belongs to the query, not to this statement, so
            // the update must go through and be committed.
            EXPECT_NO_THROW(execute("UPDATE VELTA_MAT.NOTA SET VALOR = 1 WHERE ID = 1"));
            EXPECT_DOUBLE_EQ(stored("SELECT VALOR FROM VELTA_MAT.NOTA WHERE ID = 1").toDouble(), 1.0);
        }
        // The move passes row 200, so the failure comes out here, even if it was met earlier
        // during the write.
        EXPECT_THROW(q.moveBy(kRows), core::DatabaseError);
        // The failed row ends the set: the 199 rows before it stay usable, and counting or moving
        // to the last one does not raise the error again.
        EXPECT_EQ(q.recordCount(), 199);
        q.last();
        EXPECT_EQ(q.fieldByName("ID").asInteger(), 199);
        q.close();
        // With the cause gone, a new opening reads all 300 rows, so the dataset has kept nothing
        // of the failure.
        failAt = 0;
        q.open();
        EXPECT_EQ(q.recordCount(), kRows);
        q.close();
    }
}

} // namespace

// Queries that went away leave their memory to the next ones: what a later
// query reads is its own result, whatever shape it has.
TEST_F(FetchFixture, AQueryReadsItsOwnRowsIntoMemoryLeftByOthers) {
    constexpr int kMany = 6000;   // enough for the row array to be taken from others
    auto& s = database.session();
    s.begin();
    auto ins = s.prepare("INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR) VALUES (:1, :2, :3)");
    // The fixture has already stored ids 1 to 300, so these go on from 301 up to 6000.
    for (int i = kRows + 1; i <= kMany; ++i) {
        ins.reset();
        ins.bindAll({i, "Fornecedor de materiais numero " + std::to_string(i), i * 0.5});
        ins.execute();
    }
    s.commit();
    // One query: its text, what the second column must hold for an id, whether a third column is
    // checked, and how many rows it returns.
    struct Caso {
        const char* sql;
        std::function<std::string(int)> text;   // of the second column for an id
        bool third;                             // VALOR read as the third column
        int rows = kMany;
    };
    // The cases differ in the number of columns, the length of the texts and the number of rows,
    // so each query can meet memory left by one of another shape.
    const Caso casos[] = {
        {"SELECT ID, NOME FROM VELTA_MAT.NOTA ORDER BY ID DESC",
         [](int id) { return "Fornecedor de materiais numero " + std::to_string(id); }, false},
        {"SELECT ID, NOME, VALOR FROM VELTA_MAT.NOTA ORDER BY ID DESC",
         [](int id) { return "Fornecedor de materiais numero " + std::to_string(id); }, true},
        {"SELECT ID, 'outro ' || ID FROM VELTA_MAT.NOTA ORDER BY ID DESC",
         [](int id) { return "outro " + std::to_string(id); }, false},
        {"SELECT ID, NOME FROM VELTA_MAT.NOTA WHERE ID <= 10 ORDER BY ID DESC",
         [](int id) { return "Fornecedor de materiais numero " + std::to_string(id); }, false, 10},
    };
    // The second pass lets the first case, too, run after all the others.
    for (int vez = 0; vez < 2; ++vez)
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.sql);
            // Destroyed at the end of each turn, which frees its memory for the next query.
            db::Query other;
            other.setDatabase(&database);
            other.setSql(c.sql);
            other.open();
            // Each query sorts ids downwards and ends at 1, so the first id equals the number of
            // rows: 6000, or 10 for the limited one.
            int expected = c.rows;
            int seen = 0;
            for (; !other.eof(); other.next(), --expected, ++seen) {
                // Fatal, so one wrong row ends the test instead of reporting thousands of rows
                // after it.
                ASSERT_EQ(other.field(0).asInteger(), expected);
                ASSERT_EQ(other.field(1).asString(), c.text(expected));
                if (c.third) {
                    ASSERT_DOUBLE_EQ(other.field(2).asFloat(), expected * 0.5);
                }
            }
            // The loop compares only the rows that arrive; this catches a query that ended too
            // early.
            EXPECT_EQ(seen, c.rows);
        }
}
