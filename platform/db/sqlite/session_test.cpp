#include "db/sqlite/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/errors.h"
#include "db/sqlite/testing/statements.h"

using db::sqlite::ColumnType;
using db::sqlite::Session;
using core::Variant;

namespace {

int oraCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const core::DatabaseError& e) {
        return e.code();
    }
    return 0;
}

class SessionTest : public ::testing::Test {
protected:
    Session s{":memory:"};
    void SetUp() override {
        s.execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2), "
                  "DATA DATE, FOTO BLOB)");
    }
};

TEST_F(SessionTest, NamedAndPositionalBindsWithTypedColumns) {
    auto ins = s.prepare("INSERT INTO velta.t (id, nome, valor, data, foto) VALUES (:id, :nome, :valor, :data, :foto)");
    ASSERT_EQ(ins.paramCount(), 5);
    EXPECT_EQ(ins.paramPosition(":NOME"), 2);
    ins.bind("id", 1);
    ins.bind(2, "Ação");
    ins.bind("valor", 12.5);
    ins.bind("data", Variant::dateTime(core::encodeDate(2024, 3, 15)));
    ins.bind("foto", Variant(core::Bytes{1, 2, 3}));
    EXPECT_EQ(ins.execute(), 1);

    auto q = s.prepare("select id, nome, valor, data, foto from velta.t where id = :1");
    q.bind(1, 1);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.column(0).name, "ID");
    EXPECT_EQ(q.column(0).type, ColumnType::Integer);
    EXPECT_EQ(q.column(1).type, ColumnType::Text);
    EXPECT_EQ(q.column(1).size, 40);
    EXPECT_EQ(q.column(2).type, ColumnType::Float);
    EXPECT_EQ(q.column(2).scale, 2);
    EXPECT_EQ(q.column(3).type, ColumnType::DateTime);
    EXPECT_EQ(q.column(4).type, ColumnType::Bytes);
    EXPECT_EQ(q.column(1).table, "VELTA.T");
    EXPECT_EQ(q.value(1).toString(), "Ação");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    EXPECT_TRUE(q.value(3).isDateTime());
    EXPECT_EQ(q.value(4).bytes().size(), 3u);
    EXPECT_FALSE(q.step());
}

TEST_F(SessionTest, EmptyTextBindsAsNull) {
    s.execute("INSERT INTO velta.t (id, nome) VALUES (:a, :b)", {1, ""});
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t WHERE nome IS NULL").toInt(), 1);
}

TEST_F(SessionTest, StatementsAreReusedFromTheCache) {
    for (int i = 0; i < 5; ++i) s.execute("INSERT INTO velta.t (id) VALUES (:id)", {i});
    auto a = s.prepare("SELECT nome FROM velta.t WHERE id = :id");
    std::string translated = a.translated();
    a = {};
    auto b = s.prepare("SELECT nome FROM velta.t WHERE id = :id");
    EXPECT_EQ(b.translated(), translated);
    // Two live statements of the same text do not share their state.
    auto c = s.prepare("SELECT id FROM velta.t WHERE id >= :id ORDER BY id");
    auto d = s.prepare("SELECT id FROM velta.t WHERE id >= :id ORDER BY id");
    c.bind(1, 3);
    d.bind(1, 0);
    ASSERT_TRUE(c.step());
    ASSERT_TRUE(d.step());
    EXPECT_EQ(c.value(0).toInt(), 3);
    EXPECT_EQ(d.value(0).toInt(), 0);
}

// Statements given back wait for the next prepare of their text; whenever the
// cache lets a translation go (DDL, clearCaches, a routine added, the cache
// full) its waiting statements and those of its date variants are finalized,
// while a statement still in use keeps working.
TEST_F(SessionTest, StatementsTheCacheLetsGoAreFinalized) {
    using db::sqlite::testing::preparedStatements;
    s.execute("INSERT INTO velta.t (id, nome) VALUES (1, 'um')");
    s.clearCaches();
    ASSERT_EQ(preparedStatements(s), 0);
    const char* trunc = "SELECT TRUNC(:d) FROM DUAL";
    auto runOnce = [&](const char* sql, const Variant& v) {
        auto st = s.prepare(sql);
        st.bind(1, v);
        EXPECT_TRUE(st.step()) << sql;
        return st.value(0);
    };
    const Variant date = Variant::dateTime(core::encodeDateTime(2024, 3, 16, 13, 30, 0));
    EXPECT_EQ(runOnce("SELECT nome FROM velta.t WHERE id = :1", 1).toString(), "um");
    EXPECT_TRUE(runOnce(trunc, date).isDateTime());   // printed again with :d as a date
    EXPECT_EQ(runOnce(trunc, Variant(2.7)).toInt(), 2);
    EXPECT_GE(preparedStatements(s), 3);

    auto live = s.prepare("SELECT id FROM velta.t");
    ASSERT_TRUE(live.step());
    s.clearCaches();
    EXPECT_EQ(preparedStatements(s), 1);
    EXPECT_EQ(live.value(0).toInt(), 1);
    EXPECT_FALSE(live.step());
    live = {};
    EXPECT_EQ(preparedStatements(s), 0);

    // A routine added makes every translation stale: the old forms go as each text is prepared again.
    EXPECT_TRUE(runOnce(trunc, date).isDateTime());
    EXPECT_EQ(runOnce(trunc, Variant(2.7)).toInt(), 2);
    const int before = preparedStatements(s);
    s.registry().addFunction("VELTA.F_TESTE", [](Session&, const std::vector<Variant>&) { return Variant(7); });
    EXPECT_TRUE(runOnce(trunc, date).isDateTime());
    EXPECT_EQ(runOnce(trunc, Variant(2.7)).toInt(), 2);
    EXPECT_EQ(preparedStatements(s), before);
    EXPECT_EQ(runOnce("SELECT VELTA.F_TESTE() + :1 FROM DUAL", 1).toInt(), 8);

    // DDL run through the session.
    s.execute("CREATE TABLE VELTA.U (ID NUMBER(10))");
    EXPECT_EQ(preparedStatements(s), 0);

    // A full cache starts again empty.
    Session small(":memory:", [] {
        db::sqlite::SessionOptions o;
        o.statementCacheSize = 2;
        return o;
    }());
    for (const char* sql : {"SELECT 1 FROM DUAL", "SELECT 2 FROM DUAL", "SELECT 3 FROM DUAL"}) {
        auto st = small.prepare(sql);
        EXPECT_TRUE(st.step());
    }
    EXPECT_EQ(preparedStatements(small), 1);
    small.clearCaches();
    EXPECT_EQ(preparedStatements(small), 0);
}

TEST_F(SessionTest, ReadRowGivesWhatValueGives) {
    s.execute("INSERT INTO velta.t (id, nome, valor, data, foto) VALUES (1, 'Ação', 2.5, :d, :f)",
              {Variant::dateTime(core::encodeDate(2024, 3, 15)), Variant(core::Bytes{7, 8})});
    s.execute("INSERT INTO velta.t (id, data) VALUES (2, :d)", {Variant::dateTime(45000)});   // a whole-day date
    auto q = s.prepare("SELECT id, nome, valor, data, foto FROM velta.t ORDER BY id");
    std::vector<Variant> row{Variant("left over")};
    q.readRow(row);   // before the first step: all Null
    ASSERT_EQ(row.size(), 5u);
    EXPECT_TRUE(row[0].isNull());
    int rows = 0;
    while (q.step()) {
        ++rows;
        q.readRow(row);
        ASSERT_EQ(row.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(row[static_cast<std::size_t>(i)].kind(), q.value(i).kind()) << rows << "/" << i;
            EXPECT_EQ(row[static_cast<std::size_t>(i)], q.value(i)) << rows << "/" << i;
            EXPECT_EQ(q.isNull(i), q.value(i).isNull()) << rows << "/" << i;
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(row[3].isDateTime());   // stored as an integer, still a date
    EXPECT_TRUE(row[1].isNull());
}

TEST_F(SessionTest, AReusedStatementForgetsItsEarlierBinds) {
    for (int i = 1; i <= 3; ++i) s.execute("INSERT INTO velta.t (id, nome) VALUES (:id, :n)", {i, "N" + std::to_string(i)});
    const char* sql = "SELECT COUNT(*) FROM velta.t WHERE id >= NVL(:lo, 0) AND nome = NVL(:n, nome)";
    {
        auto a = s.prepare(sql);
        a.bind(1, 2);
        a.bind(2, "N3");
        ASSERT_TRUE(a.step());
        EXPECT_EQ(a.value(0).toInt(), 1);
    }
    auto b = s.prepare(sql);   // the same prepared statement, back from the cache
    EXPECT_TRUE(b.param(1).isNull());
    b.bind(1, 2);              // :n left unbound: Null, not the earlier "N3"
    EXPECT_TRUE(b.param(2).isNull());
    ASSERT_TRUE(b.step());
    EXPECT_EQ(b.value(0).toInt(), 2);
    EXPECT_EQ(b.param(1).toInt(), 2);
}

// Bound texts are read from the statement's own copy of the values: the
// caller's strings may go at once, a value bound again replaces the old one,
// a bind refused keeps the earlier value, and a statement printed again for
// a date bind takes the texts along.
TEST_F(SessionTest, BoundTextsOutliveTheCallersStrings) {
    const std::string longA(40, 'a'), longB = std::string(39, 'b') + "c";
    const Variant day = Variant::dateTime(core::encodeDate(2024, 3, 15));
    s.execute("INSERT INTO velta.t (id, nome, data) VALUES (1, :1, :2)", {longA, day});
    s.execute("INSERT INTO velta.t (id, nome, data) VALUES (2, :1, :2)", {longB, day});
    s.execute("INSERT INTO velta.t (id, nome) VALUES (3, 'x')");
    auto q = s.prepare("SELECT MAX(id) FROM velta.t WHERE nome = :n AND NVL(data, SYSDATE) >= TRUNC(:d)");
    auto run = [&q] {
        const bool row = q.step();
        const Variant v = row ? q.value(0) : Variant();
        q.reset();
        return v.isNull() ? 0 : v.toInt();
    };
    q.bind(2, 0);
    q.bind(1, std::string(longA));   // a temporary: gone before the step
    EXPECT_EQ(run(), 1);
    q.bind(1, std::string(longB));
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(oraCode([&] { q.bind(1, Variant(std::numeric_limits<double>::infinity())); }), 1426);
    EXPECT_EQ(q.param(1).text(), longB);
    EXPECT_EQ(run(), 2);
    q.bind(2, day);                  // printed again with :d as a date
    EXPECT_EQ(run(), 2);
    q.bind(1, "x");
    EXPECT_EQ(run(), 3);
    q.clearBindings();
    EXPECT_EQ(run(), 0);
    q.bind(1, std::string(longA));
    q.bind(2, day);
    EXPECT_EQ(run(), 1);
    q = {};
    auto again = s.prepare("SELECT MAX(id) FROM velta.t WHERE nome = :n AND NVL(data, SYSDATE) >= TRUNC(:d)");
    again.bind(2, day);              // :n not bound again: Null
    ASSERT_TRUE(again.step());
    EXPECT_TRUE(again.value(0).isNull());
    // A text holding a NUL of its own is bound whole.
    const std::string withNul("a\0b", 3);
    s.execute("INSERT INTO velta.t (id, nome) VALUES (4, :1)", {withNul});
    auto nul = s.prepare("SELECT nome, LENGTH(nome) FROM velta.t WHERE nome = :1");
    nul.bind(1, withNul);
    ASSERT_TRUE(nul.step());
    EXPECT_EQ(nul.value(0).text(), withNul);
    EXPECT_EQ(nul.value(1).toInt(), 3);
    // A value handed over is kept by the statement: the caller's variable
    // takes another text at once and the statement still writes the first.
    auto ins = s.prepare("INSERT INTO velta.t (id, nome, valor) VALUES (5, :1, :2)");
    Variant handed{longB};
    ins.bind(1, std::move(handed));
    handed = Variant(longA);
    ins.bind(2, Variant(1.5));
    EXPECT_EQ(ins.execute(), 1);
    EXPECT_EQ(s.selectValue("SELECT nome FROM velta.t WHERE id = 5").text(), longB);
}

// value() reads every kind of value as readRow reads it (dates stored as
// integers or with a time, the calendar's edges) and refuses what readRow
// refuses: infinities and dates outside the calendar.
TEST_F(SessionTest, ValueReadsAndRefusesWhatReadRowDoes) {
    const struct {
        const char* sql;
        int code;
    } cases[] = {
        {"SELECT 7 FROM DUAL", 0},
        {"SELECT 2.5 FROM DUAL", 0},
        {"SELECT 'x' FROM DUAL", 0},
        {"SELECT '' FROM DUAL", 0},
        {"SELECT NULL FROM DUAL", 0},
        {"SELECT DATE '2024-03-15' FROM DUAL", 0},
        {"SELECT DATE '2024-03-15' + 0.5 FROM DUAL", 0},
        {"SELECT DATE '0001-01-01' FROM DUAL", 0},
        {"SELECT DATE '9999-12-31' + 0.5 FROM DUAL", 0},
        {"SELECT 1e308 * 10 FROM DUAL", 1426},
        {"SELECT -1e308 - 1e308 FROM DUAL", 1426},
        {"SELECT SYSDATE + 1e300 FROM DUAL", 1841},
        {"SELECT DATE '0001-01-01' - 1 FROM DUAL", 1841},
    };
    for (const auto& c : cases) {
        auto read = [&](bool wholeRow, Variant& out) {
            return oraCode([&] {
                auto st = s.prepare(c.sql);
                ASSERT_TRUE(st.step());
                if (!wholeRow) {
                    out = st.value(0);
                    return;
                }
                std::vector<Variant> row;
                st.readRow(row);
                out = row.at(0);
            });
        };
        Variant byValue, byRow;
        EXPECT_EQ(read(false, byValue), c.code) << c.sql;
        EXPECT_EQ(read(true, byRow), c.code) << c.sql;
        EXPECT_EQ(byValue.kind(), byRow.kind()) << c.sql;
        EXPECT_EQ(byValue, byRow) << c.sql;
    }
}

// A number bound where a text was, or while a row is pending, replaces the
// value and starts the run again; bad positions are refused and leave the
// values as they were; values are read only from a current row.
TEST_F(SessionTest, NumberBindsReplaceEarlierValuesAndRestartTheRun) {
    for (int i = 1; i <= 3; ++i) s.execute("INSERT INTO velta.t (id) VALUES (:1)", {i});
    auto q = s.prepare("SELECT id, :v FROM velta.t WHERE id >= :lo ORDER BY id");
    const std::string text(40, 'x');
    q.bind(1, text);
    q.bind(2, 2);
    EXPECT_TRUE(q.value(0).isNull());   // before the first step
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.value(1).text(), text);
    q.bind(1, 7);                      // over the text, a row pending: from the first row again
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).kind(), Variant::Kind::Int64);
    EXPECT_EQ(q.value(1).toInt(), 7);
    EXPECT_EQ(q.param(1).kind(), Variant::Kind::Integer);   // echoed as given
    q.bind(2, 3LL);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.value(0).toInt(), 3);
    for (int bad : {-1, 2, 99}) EXPECT_TRUE(q.value(bad).isNull()) << bad;
    for (int bad : {0, 3, -1}) EXPECT_EQ(oraCode([&] { q.bind(bad, 1); }), 1006) << bad;
    EXPECT_EQ(q.param(2).toInt(), 3);
    EXPECT_FALSE(q.step());
    EXPECT_TRUE(q.value(0).isNull());   // after the last row
    q.reset();
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.value(1).toInt(), 7);
    q.reset();
    EXPECT_TRUE(q.value(0).isNull());   // after a reset
}

TEST_F(SessionTest, TransactionsCommitAndRollBack) {
    EXPECT_FALSE(s.inTransaction());
    s.begin();
    EXPECT_TRUE(s.inTransaction());
    s.execute("INSERT INTO velta.t (id) VALUES (1)");
    s.rollback();
    EXPECT_FALSE(s.inTransaction());
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t").toInt(), 0);
    s.begin();
    s.execute("INSERT INTO velta.t (id) VALUES (2)");
    s.commit();
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t").toInt(), 1);
    // Outside a transaction every statement commits by itself.
    s.execute("INSERT INTO velta.t (id) VALUES (3)");
    s.rollback();
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t").toInt(), 2);
}

TEST_F(SessionTest, AdoptedSessionSharesConnectionStateAndTransaction) {
    s.state().company = 7;
    {
        Session other = Session::adopt(s.handle());
        EXPECT_FALSE(other.ownsConnection());
        EXPECT_EQ(other.state().company.toInt(), 7);
        other.begin();
        other.execute("INSERT INTO velta.t (id) VALUES (1)");
        EXPECT_TRUE(s.inTransaction());
    }
    // Closing the adopted session left the connection open.
    EXPECT_TRUE(s.isOpen());
    s.rollback();
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t").toInt(), 0);
}

TEST(SessionFile, WalBusyTimeoutAndSecondConnection) {
    auto path = std::filesystem::temp_directory_path() / "velta_engine_session_test.db";
    std::filesystem::remove(path);
    {
        Session a(path.string());
        EXPECT_EQ(a.journalMode(), "WAL");
        a.setBusyTimeout(10);
        EXPECT_EQ(a.busyTimeout(), 10);
        a.execute("CREATE TABLE T (ID NUMBER)");
        Session b(path.string());
        b.setBusyTimeout(10);
        a.begin();
        a.execute("INSERT INTO T VALUES (1)");
        EXPECT_EQ(oraCode([&] { b.execute("INSERT INTO T VALUES (2)"); }), 54);
        a.commit();
        EXPECT_EQ(b.selectValue("SELECT COUNT(*) FROM T").toInt(), 1);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
}

// A database made once is copied whole into a new file, which keeps its own
// journal; a copy asked for inside a transaction leaves the target as it was.
TEST_F(SessionTest, CopyFromHandsOutTheSourceDatabaseWhole) {
    s.execute("CREATE SEQUENCE VELTA.SQ_T START WITH 7");
    s.execute("INSERT INTO VELTA.T (ID, NOME) VALUES (1, 'UM')");
    auto path = std::filesystem::temp_directory_path() / "velta_engine_copy_test.db";
    std::filesystem::remove(path);
    {
        Session copia(path.string());
        copia.execute("CREATE TABLE VELTA.OUTRA (ID NUMBER)");
        copia.copyFrom(s);
        EXPECT_EQ(copia.journalMode(), "WAL");
        EXPECT_FALSE(copia.tableExists("VELTA.OUTRA"));
        EXPECT_EQ(copia.selectValue("SELECT NOME FROM VELTA.T WHERE ID = 1").toString(), "UM");
        EXPECT_EQ(copia.nextVal("VELTA.SQ_T"), 7);
        // The copy is a database of its own.
        copia.execute("INSERT INTO VELTA.T (ID, NOME) VALUES (2, 'DOIS')");
        EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt(), 1);

        copia.begin();
        copia.execute("INSERT INTO VELTA.T (ID, NOME) VALUES (3, 'TRES')");
        EXPECT_NE(oraCode([&] { copia.copyFrom(s); }), 0);
        copia.commit();
        EXPECT_EQ(copia.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt(), 3);
        EXPECT_THROW(copia.copyFrom(copia), core::Exception);
    }
    for (const char* sufixo : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + sufixo);
}

TEST_F(SessionTest, RawSqliteRunsAsIs) {
    s.executeRaw("INSERT INTO \"VELTA.T\" (ID, NOME) VALUES (?1, ?2)", {5, "x"});
    auto r = s.queryRaw("SELECT ID, NOME FROM \"VELTA.T\"");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].toString(), "x");
}

TEST_F(SessionTest, ServerClockCanBeReplaced) {
    core::DateTime fixed = core::encodeDateTime(2024, 1, 31, 10, 0, 0);
    s.setServerClock([fixed] { return fixed; });
    auto r = s.query("SELECT SYSDATE \"Data\", SYSDATE + 1 AMANHA FROM DUAL");
    EXPECT_EQ(r.columns[0].name, "Data");
    EXPECT_EQ(r.columns[0].type, ColumnType::DateTime);
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), fixed);
    EXPECT_EQ(r.columns[1].type, ColumnType::DateTime);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), fixed + 1);
}

TEST_F(SessionTest, ScriptsSplitOnSemicolonsAndSlashes) {
    s.runScript("INSERT INTO velta.t (id) VALUES (1);\n"
                "-- a comment\n"
                "BEGIN\n  INSERT INTO velta.t (id) VALUES (2);\n  INSERT INTO velta.t (id) VALUES (3);\nEND;\n/\n"
                "INSERT INTO velta.t (id, nome)\n VALUES (4, 'a;b');\n");
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM velta.t").toInt(), 4);
}

} // namespace
