// Oracle's answers to the SQL the module writes: decimal NUMBER arithmetic and
// aggregates, how columns keep values, implicit conversions, named arguments,
// analytic functions, ROWNUM, loops in blocks, FOR UPDATE and database links.
// Each case carries the result Oracle gives for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"

using core::Variant;
using db::sqlite::Session;
using db::sqlite::testing::oraCode;
using db::sqlite::testing::rows;

namespace {

// Runs Oracle-style SQL and PL/SQL text through a Session and compares what comes back, flattened
// to one string of rows or reduced to an ORA code, with the expected answer. Semantics starts each
// test on a small in-memory database. Its check() reads rows and its run() executes changes, both
// driven by tables of statement and expected result. TwoFiles gives each test a directory for
// database files instead, for locks between two sessions and for links from one file to another.
// Statements inside one test share the database, so later expectations depend on the changes made
// before them.
struct Case {
    const char* sql;
    const char* expected;   // rows as "a|b;c|d", or "ORA-nnnnn" for the error
};

// Googletest builds a new fixture object for each test, so every test starts from the three rows
// of SetUp and nothing leaks between tests. Within one test the session state, sequences and
// inserted rows carry over from one block of cases to the next.
class Semantics : public ::testing::Test {
protected:
    Session s{":memory:"};

    void SetUp() override {
        // SYSDATE is pinned to 1 April 2024, 09:00, which lies after every DATA value in the
        // table. GREATEST(DATA, SYSDATE) can therefore be compared with a fixed text.
        s.setServerClock([] { return core::encodeDateTime(2024, 4, 1, 9, 0, 0); });
        // The values are picked to expose wrong conversions. VALOR holds 0.1, 0.2 and 0.7, which
        // add up to exactly 1 in decimal. COD holds digits as text, where '100' < '25' < '7' in
        // text order but 7 < 25 < 100 as numbers. The view adds a computed number, text and date,
        // whose types have to be worked out from their expressions. Changing a row here changes
        // expected results in many tests.
        s.runScript(R"(
CREATE TABLE VELTA.ITEM (ID NUMBER(10) PRIMARY KEY, QTD NUMBER(15,3), VALOR NUMBER(15,2), COD VARCHAR2(10),
  NOME VARCHAR2(5), DATA DATE, GRUPO NUMBER(3));
INSERT INTO VELTA.ITEM VALUES (1, 1, 0.1, '100', 'a', TO_DATE('15/03/2024', 'DD/MM/YYYY'), 1);
INSERT INTO VELTA.ITEM VALUES (2, 2, 0.2, '7', 'b', TO_DATE('16/03/2024', 'DD/MM/YYYY'), 1);
INSERT INTO VELTA.ITEM VALUES (3, 3, 0.7, '25', 'c', TO_DATE('17/03/2024', 'DD/MM/YYYY'), 2);
CREATE VIEW VELTA.V_ITEM AS SELECT ID, VALOR * 2 DOBRO, COD || 'X' CODX, DATA + 1 AMANHA FROM VELTA.ITEM;
)");
    }

    // Every case in the list gets the same binds, so cases with different bind values need
    // separate calls. The trace puts the SQL text into any failure, since the failing line alone
    // would not tell which case it was.
    void check(const std::vector<Case>& cases, const std::vector<Variant>& binds = {}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            const std::string want = c.expected;
            if (want.rfind("ORA-", 0) == 0) {
                std::string message;
                // Preparing and fetching both happen inside the lambda, so an error raised only
                // while rows are read counts as well. The number is read in base ten after the
                // four characters "ORA-", which makes "ORA-01722" the code 1722 in spite of its
                // leading zero.
                const int code = oraCode([&] { rows(s, c.sql, binds); }, &message);
                EXPECT_EQ(code, std::stoi(want.substr(4))) << message;
            } else {
                std::string got;
                std::string error;
                try {
                    got = rows(s, c.sql, binds);
                } catch (const std::exception& e) {
                    // The error text is kept for the failure message instead of ending the test,
                    // so the remaining cases still run.
                    error = e.what();
                }
                // The streamed part is evaluated only when the comparison fails, so translate()
                // costs nothing on a pass. It shows the SQLite text behind a wrong result, unless
                // an error was caught, in which case the error is shown alone.
                EXPECT_EQ(got, want) << error << "\n  -> " << (error.empty() ? s.translate(c.sql) : "");
            }
        }
    }
    // Executes statements for their effect, in order, each one seeing what the earlier ones left.
    // An expected "" means only that nothing is thrown; the stored values have to be read back
    // with check() afterwards.
    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            const std::string want = c.expected;
            if (want.rfind("ORA-", 0) == 0) EXPECT_EQ(oraCode([&] { s.execute(c.sql); }), std::stoi(want.substr(4)));
            else EXPECT_NO_THROW(s.execute(c.sql));
        }
    }
};

TEST_F(Semantics, NumberArithmeticIsDecimal) {
    // The comparisons are ones that binary doubles get wrong: 0.1 + 0.2 gives 0.30000000000000004
    // and 4.35 * 100 gives 434.99999999999994. ROUND(1.005, 2) must be 1.01 although the nearest
    // double lies just below 1.005. The 1 / 3 * 3 case pulls the other way, so equality cannot
    // simply be made tolerant. Adding 1 to the largest 64-bit integer has to go on as a wide
    // number, not wrap round. An expected "|" is one row with two nulls, the aggregates of an
    // empty set.
    check({
        {"SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT CASE WHEN 1 - 0.9 = 0.1 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT CASE WHEN 0.1 * 3 = 0.3 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT CASE WHEN 0.7 + 0.1 + 0.2 - 1 = 0 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT CASE WHEN 4.35 * 100 = 435 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT CASE WHEN 1.15 * 3 = 3.45 THEN 1 ELSE 0 END FROM DUAL", "1"},
        {"SELECT 10 / 4, 7 * 6, 2 - 5 FROM DUAL", "2.5|42|-3"},
        {"SELECT ROUND(1.005, 2), ROUND(2.675, 2), TRUNC(-1.999, 2) FROM DUAL", "1.01|2.68|-1.99"},
        // Oracle's quotient keeps 38 digits: one third times three is not one.
        {"SELECT CASE WHEN 1 / 3 * 3 = 1 THEN 1 ELSE 0 END FROM DUAL", "0"},
        {"SELECT '1,5' + 1, '2' * '3' FROM DUAL", "2.5|6"},
        {"SELECT 'x' + 1 FROM DUAL", "ORA-01722"},
        {"SELECT 9223372036854775807 + 1 FROM DUAL", "9.22337203685478e+18"},
        {"SELECT CASE WHEN SUM(VALOR) = 1 THEN 1 ELSE 0 END, SUM(VALOR) FROM VELTA.ITEM", "1|1"},
        {"SELECT CASE WHEN SUM(VALOR) = 0.3 THEN 1 ELSE 0 END FROM VELTA.ITEM WHERE ID < 3", "1"},
        {"SELECT CASE WHEN AVG(VALOR) = 0.15 THEN 1 ELSE 0 END FROM VELTA.ITEM WHERE ID < 3", "1"},
        // Oracle's average keeps 38 digits too: a third times three is not one.
        {"SELECT CASE WHEN AVG(VALOR) * 3 = 1 THEN 1 ELSE 0 END FROM VELTA.ITEM", "0"},
        {"SELECT SUM(QTD), AVG(QTD), SUM(DISTINCT GRUPO) FROM VELTA.ITEM", "6|2|3"},
        {"SELECT SUM(VALOR), AVG(VALOR) FROM VELTA.ITEM WHERE ID > 3", "|"},
        {"SELECT GRUPO, SUM(VALOR) FROM VELTA.ITEM GROUP BY GRUPO HAVING SUM(VALOR) = 0.3", "1|0.3"},
        {"SELECT ID FROM VELTA.ITEM WHERE VALOR + QTD = 2.2", "2"},
    });
    // A total the caller computed in binary compares equal to the decimal one.
    check({{"SELECT COUNT(*) FROM VELTA.ITEM WHERE ID < 3 HAVING SUM(VALOR) = :1", "2"}}, {Variant(0.1 + 0.2)});
}

TEST_F(Semantics, ColumnsKeepValuesAtTheirScaleAndLength) {
    // VALOR is NUMBER(15,2), which leaves 13 digits before the point: 9999999999999.99 just fits,
    // while 12345678901234.5 has 14 and is refused. Values are rounded to the scale before they
    // are stored, so 11.6 becomes ID 12 and 0.2 / 7 becomes 0.03. 'ação!' takes seven bytes in
    // UTF-8 but fits VARCHAR2(5), because length is counted in characters. The refused inserts
    // share ID 13, which no accepted insert uses.
    run({
        {"INSERT INTO VELTA.ITEM (ID, VALOR, QTD) VALUES (10, 1.005, '1,2345')", ""},
        {"INSERT INTO VELTA.ITEM (ID, VALOR) VALUES (11.6, 9999999999999.99)", ""},
        {"INSERT INTO VELTA.ITEM (ID, VALOR) VALUES (13, 99999999999999.999)", "ORA-01438"},
        {"INSERT INTO VELTA.ITEM (ID, VALOR) VALUES (13, 12345678901234.5)", "ORA-01438"},
        {"INSERT INTO VELTA.ITEM (ID, GRUPO) VALUES (13, 1000)", "ORA-01438"},
        {"INSERT INTO VELTA.ITEM (ID, VALOR) VALUES (13, 'abc')", "ORA-01722"},
        {"INSERT INTO VELTA.ITEM (ID, NOME) VALUES (13, 'abcdef')", "ORA-12899"},
        {"UPDATE VELTA.ITEM SET NOME = NOME || 'xxxxx' WHERE ID = 1", "ORA-12899"},
        {"INSERT INTO VELTA.ITEM (ID, NOME, COD) VALUES (14, 'ação!', 1.5)", ""},
        {"UPDATE VELTA.ITEM SET VALOR = VALOR / 3 WHERE ID = 3", ""},
        {"INSERT INTO VELTA.ITEM (ID, VALOR) SELECT ID + 100, VALOR / 7 FROM VELTA.ITEM WHERE ID = 2", ""},
    });
    // These read back the rows written above, so the order of the two blocks matters. The number
    // 1.5 put into the text column COD comes out as '1,5', with the session's decimal comma. NOME
    // of row 1 is still 'a', which shows that the refused UPDATE changed nothing.
    check({
        {"SELECT VALOR, QTD FROM VELTA.ITEM WHERE ID = 10", "1.01|1.235"},
        {"SELECT ID, VALOR FROM VELTA.ITEM WHERE ID = 12", "12|9999999999999.99"},
        {"SELECT NOME, COD FROM VELTA.ITEM WHERE ID = 14", "ação!|1,5"},
        {"SELECT VALOR FROM VELTA.ITEM WHERE ID = 3", "0.23"},
        {"SELECT VALOR FROM VELTA.ITEM WHERE ID = 102", "0.03"},
        {"SELECT NOME FROM VELTA.ITEM WHERE ID = 1", "a"},
    });
    // Beyond the code, the message must name schema, table and column in quotes and give both
    // lengths, here 7 for 'abcdefg' against 5 declared. Callers see this text, so its form is part
    // of the contract.
    std::string message;
    oraCode([&] { s.execute("INSERT INTO VELTA.ITEM (ID, NOME) VALUES (15, 'abcdefg')"); }, &message);
    EXPECT_NE(message.find("\"VELTA\".\"ITEM\".\"NOME\" (actual: 7, maximum: 5)"), std::string::npos) << message;
    // A decimal-comma text bound into a NUMBER column is the number it writes.
    s.execute("INSERT INTO VELTA.ITEM (ID, VALOR) VALUES (:1, :2)", {Variant(16), Variant("0,3")});
    // Adds the stored 0.1 and 0.2 to the bound '0,3'. The sum is 0.6 only if the text was turned
    // into a number with the comma as decimal sign.
    check({{"SELECT SUM(VALOR) FROM VELTA.ITEM WHERE ID IN (1, 2, 16)", "0.6"}});
}

TEST_F(Semantics, ImplicitConversionsFollowOracle) {
    // The type of the other operand decides how COD is compared. Against the number 99 only 100 is
    // larger, but against the text '7' neither '100' nor '25' is, since '1' and '2' sort before
    // '7'. GREATEST('10', 9) gives 9 for the same reason: the first argument is text, so 9 becomes
    // '9'. With a number first, '5' is read as 5. View and subquery columns must carry their types
    // along, or TRUNC could not tell a date from a number.
    check({
        // A text column compared with a number is read as a number.
        {"SELECT ID FROM VELTA.ITEM WHERE COD > 99", "1"},
        {"SELECT ID FROM VELTA.ITEM WHERE COD = 7", "2"},
        {"SELECT ID FROM VELTA.ITEM WHERE 25 = COD", "3"},
        {"SELECT ID FROM VELTA.ITEM WHERE COD IN (7, 25) ORDER BY ID", "2;3"},
        {"SELECT ID FROM VELTA.ITEM WHERE COD BETWEEN 20 AND 200 ORDER BY ID", "1;3"},
        {"SELECT ID FROM VELTA.ITEM WHERE COD > '7' ORDER BY ID", ""},
        {"SELECT ID FROM VELTA.ITEM WHERE COD < '7' ORDER BY ID", "1;3"},
        {"SELECT ID FROM VELTA.ITEM WHERE NOME = 1", "ORA-01722"},
        {"SELECT ID FROM VELTA.ITEM WHERE VALOR = '0,2'", "2"},
        {"SELECT ID FROM VELTA.ITEM WHERE VALOR = 'abc'", "ORA-01722"},
        // Computed columns of a view keep their types.
        {"SELECT ID FROM VELTA.V_ITEM WHERE DOBRO = '1,4'", "3"},
        {"SELECT ID FROM VELTA.V_ITEM WHERE CODX = '7X'", "2"},
        {"SELECT 'd=' || TRUNC(AMANHA) FROM VELTA.V_ITEM WHERE ID = 1", "d=16/03/2024"},
        {"SELECT TRUNC(AMANHA, 'MM') FROM VELTA.V_ITEM WHERE ID = 1", "2024-03-01 00:00:00"},
        {"SELECT 'd=' || TRUNC(D) FROM (SELECT DATA + 0.5 D FROM VELTA.ITEM WHERE ID = 2)", "d=16/03/2024"},
        // GREATEST and LEAST convert to the type of their first argument.
        {"SELECT GREATEST(1, '5', 3), LEAST(4, '2,5') FROM DUAL", "5|2.5"},
        {"SELECT GREATEST('10', 9), LEAST('b', 'a', 'c') FROM DUAL", "9|a"},
        {"SELECT LEAST(DATA, '01/01/2024') FROM VELTA.ITEM WHERE ID = 1", "2024-01-01 00:00:00"},
        {"SELECT GREATEST(DATA, SYSDATE) FROM VELTA.ITEM WHERE ID = 1", "2024-04-01 09:00:00"},
        {"SELECT GREATEST(1, NULL, 3) FROM DUAL", ""},
        {"SELECT GREATEST(1, 'x') FROM DUAL", "ORA-01722"},
    });
    // DOBRO is computed as VALOR * 2, giving 0.2, 0.4 and 1.4. Bound as the text "1" and read as a
    // number, it leaves only row 3.
    check({{"SELECT ID FROM VELTA.V_ITEM WHERE DOBRO > :1", "3"}}, {Variant("1")});
    // A computed date read through "*" is the date, as naming it gives.
    s.execute("CREATE VIEW VELTA.V_DIA AS SELECT ID, TRUNC(DATA) DT FROM VELTA.ITEM");
    // A star has to be expanded into columns with known types for a computed date to come out as a
    // date and not as its stored form. The cases cover a view, an aliased star, a star inside a
    // star and two subqueries that both call their column DT, where the values must stay in the
    // order of the FROM list.
    check({
        {"SELECT * FROM VELTA.V_ITEM WHERE ID = 1", "1|0.2|100X|2024-03-16 00:00:00"},
        {"SELECT * FROM VELTA.V_DIA WHERE ID = 2", "2|2024-03-16 00:00:00"},
        {"SELECT V.* FROM VELTA.V_DIA V WHERE V.ID = 2", "2|2024-03-16 00:00:00"},
        {"SELECT * FROM (SELECT ID, TRUNC(DATA) DT FROM VELTA.ITEM) WHERE ID = 3", "3|2024-03-17 00:00:00"},
        {"SELECT X.*, X.DT FROM (SELECT TRUNC(DATA) DT FROM VELTA.ITEM WHERE ID = 3) X",
         "2024-03-17 00:00:00|2024-03-17 00:00:00"},
        {"SELECT * FROM (SELECT * FROM (SELECT DATA + 1 D1 FROM VELTA.ITEM WHERE ID = 1))", "2024-03-16 00:00:00"},
        {"SELECT * FROM (SELECT TRUNC(DATA) DT FROM VELTA.ITEM WHERE ID = 1) A, (SELECT TRUNC(DATA) DT FROM VELTA.ITEM WHERE ID = 2) B",
         "2024-03-15 00:00:00|2024-03-16 00:00:00"},
    });
    // A number bound against a text or CHAR column converts the column, as a
    // number written in the text does.
    s.runScript("CREATE TABLE VELTA.CODIGO (ID NUMBER(3), S VARCHAR2(10), C CHAR(5));\n"
                "INSERT INTO VELTA.CODIGO VALUES (1, '100', '100');\n"
                "INSERT INTO VELTA.CODIGO VALUES (2, '99', '99');\n");
    // The three Variants hold the same value as an int, a double and a 64-bit integer, and each
    // must trigger the conversion. As numbers 99 < 100, so S < :V finds row 2, whereas as text
    // '99' sorts after '100' and nothing would be found. The last case names :V twice but takes a
    // single bind, since a repeated name is one parameter.
    for (const Variant& v : {Variant(100), Variant(100.0), Variant(static_cast<long long>(100))}) {
        check({
                  {"SELECT COUNT(*) FROM VELTA.CODIGO WHERE S = :V", "1"},
                  {"SELECT COUNT(*) FROM VELTA.CODIGO WHERE :V = S", "1"},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S > :V", ""},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S < :V", "2"},
                  {"SELECT COUNT(*) FROM VELTA.CODIGO WHERE C = :V", "1"},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S IN (:V, 7)", "1"},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S IN (:V)", "1"},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S BETWEEN 50 AND :V ORDER BY ID", "1;2"},
                  {"SELECT ID FROM VELTA.CODIGO WHERE S BETWEEN :V AND :V", "1"},
              },
              {v});
    }
    // A bound text still compares as text.
    check({{"SELECT ID FROM VELTA.CODIGO WHERE S > :V", "2"}, {"SELECT ID FROM VELTA.CODIGO WHERE S = :V", "1"}},
          {Variant("100")});
    // The same conversion with literals, applied to the VARCHAR2 and the CHAR column in one
    // condition. Only row 1 holds 100 in both.
    check({{"SELECT COUNT(*) FROM VELTA.CODIGO WHERE S = 100 AND C = 100", "1"}});
}

TEST_F(Semantics, SequencesAreRefusedInConditionsAndSubqueries) {
    // The known start value is the probe of this test: if a refused statement took a number before
    // failing, the first permitted NEXTVAL further down would no longer be 10.
    s.execute("CREATE SEQUENCE VELTA.SQ_ITEM START WITH 10");
    // Each refused case puts the sequence in a different clause: WHERE, a subquery, a scalar
    // subquery, an inline view, HAVING, ORDER BY and a join condition. The last case has no
    // sequence and must work, so the check may not refuse a bracketed subquery in a condition as
    // such.
    check({
        {"SELECT ID FROM VELTA.ITEM WHERE ID = VELTA.SQ_ITEM.NEXTVAL", "ORA-02287"},
        {"SELECT ID FROM VELTA.ITEM WHERE ID < 3 AND VELTA.SQ_ITEM.CURRVAL > 0", "ORA-02287"},
        {"SELECT ID FROM VELTA.ITEM WHERE ID IN (SELECT VELTA.SQ_ITEM.NEXTVAL FROM DUAL)", "ORA-02287"},
        {"SELECT (SELECT VELTA.SQ_ITEM.NEXTVAL FROM DUAL) FROM DUAL", "ORA-02287"},
        {"SELECT X FROM (SELECT VELTA.SQ_ITEM.NEXTVAL X FROM DUAL)", "ORA-02287"},
        {"SELECT GRUPO FROM VELTA.ITEM GROUP BY GRUPO HAVING COUNT(*) < VELTA.SQ_ITEM.NEXTVAL", "ORA-02287"},
        {"SELECT ID FROM VELTA.ITEM ORDER BY VELTA.SQ_ITEM.NEXTVAL", "ORA-02287"},
        {"SELECT A.ID FROM VELTA.ITEM A JOIN VELTA.ITEM B ON B.ID = VELTA.SQ_ITEM.NEXTVAL", "ORA-02287"},
        {"SELECT COUNT(*) FROM DUAL WHERE ((SELECT 1 FROM DUAL) > 0)", "1"},
    });
    // Changes obey the same rule in their WHERE clause, also when the statement stands inside a
    // block.
    run({
        {"UPDATE VELTA.ITEM SET GRUPO = 3 WHERE ID = VELTA.SQ_ITEM.NEXTVAL", "ORA-02287"},
        {"DELETE FROM VELTA.ITEM WHERE ID = VELTA.SQ_ITEM.CURRVAL", "ORA-02287"},
        {"BEGIN\n  DELETE FROM VELTA.ITEM WHERE ID = VELTA.SQ_ITEM.NEXTVAL;\nEND;", "ORA-02287"},
    });
    // None of them advanced the sequence; where a value is taken it still is.
    check({{"SELECT VELTA.SQ_ITEM.NEXTVAL FROM DUAL", "10"}});
    // A SET value and a VALUES item are permitted places. After the 10 taken above, the update
    // gets 11 and the insert 12.
    run({{"UPDATE VELTA.ITEM SET GRUPO = VELTA.SQ_ITEM.NEXTVAL WHERE ID = 1", ""},
         {"INSERT INTO VELTA.ITEM (ID) VALUES (VELTA.SQ_ITEM.NEXTVAL)", ""}});
    // GRUPO 11 and a row with ID 12 show that each statement took exactly one number.
    check({{"SELECT GRUPO FROM VELTA.ITEM WHERE ID = 1", "11"}, {"SELECT COUNT(*) FROM VELTA.ITEM WHERE ID = 12", "1"}});
}

TEST_F(Semantics, ABindHoldingADateIsADate) {
    // The time is past noon on purpose: TRUNC goes back to the 16th and ROUND goes on to the 17th,
    // so the two cannot be confused. A plain number would also hide whether the time of day was
    // dropped.
    const Variant date = Variant::dateTime(core::encodeDateTime(2024, 3, 16, 13, 30, 0));
    // Carries its own bind value, which Case cannot, since check() applies one list of binds to
    // all its cases.
    struct BindCase {
        const char* sql;
        Variant value;
        const char* expected;
    };
    // Several texts appear twice, once with a date and once with a number, in the same session.
    // The SQL depends on the type of the bind, so a translation made for one must not be reused
    // for the other: TRUNC(:1) is midnight for the date but 2 for 2.7.
    const std::vector<BindCase> cases = {
        {"SELECT TRUNC(:1) FROM DUAL", date, "2024-03-16 00:00:00"},
        {"SELECT TRUNC(:1) FROM DUAL", Variant(2.7), "2"},
        {"SELECT ROUND(:1) FROM DUAL", date, "2024-03-17 00:00:00"},
        {"SELECT 'd=' || :1 FROM DUAL", date, "d=16/03/2024"},
        {"SELECT 'd=' || :1 FROM DUAL", Variant(1.5), "d=1,5"},
        {"SELECT 'd=' || TRUNC(:1) FROM DUAL", date, "d=16/03/2024"},
        {"SELECT :1 + 1 FROM DUAL", date, "2024-03-17 13:30:00"},
        {"SELECT :1 + 1 FROM DUAL", Variant(0.1), "1.1"},
        {"SELECT ID FROM VELTA.ITEM WHERE DATA = TRUNC(:1)", date, "2"},
        {"SELECT TO_CHAR(:1) FROM DUAL", date, "16/03/2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(s, c.sql, {c.value}), c.expected);
    }
    // In a block as well.
    {
        // :d appears in two statements of the block and is bound once by name, while :r and :n are
        // read back after the run. The date type has to reach both the assignment and the embedded
        // SELECT.
        auto st = s.prepare("BEGIN :r := 'd=' || TRUNC(:d); SELECT COUNT(*) INTO :n FROM VELTA.ITEM WHERE DATA = TRUNC(:d); END;");
        st.bind("d", date);
        st.execute();
        EXPECT_EQ(st.param("r").toString(), "d=16/03/2024");
        EXPECT_EQ(st.param("n").toInt(), 1);
    }
    // One prepared statement bound with a date, a number and a date again.
    auto st = s.prepare("SELECT TRUNC(:d) FROM DUAL");
    // Going from date to number and back checks that the statement adapts in both directions and
    // does not stay with the type it saw first or last.
    for (const Variant& v : {date, Variant(3.9), date}) {
        st.bind("d", v);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(db::sqlite::testing::show(st.value(0)), v.kind() == Variant::Kind::DateTime ? "2024-03-16 00:00:00" : "3");
        // The reported column type must follow the bind too, because a caller uses it to decide
        // how to read the value. The number 3.9 gives 3 but is still reported as Float.
        EXPECT_EQ(st.column(0).type, v.kind() == Variant::Kind::DateTime ? db::sqlite::ColumnType::DateTime
                                                                          : db::sqlite::ColumnType::Float);
        // The statement still stands on its row here; it is put back to the start before the next
        // value is bound and stepped.
        st.reset();
    }
}

TEST_F(Semantics, DatesReadBackWithinTheCalendarOnly) {
    // The valid days form a half-open range: first is included, end is the midnight after 31
    // December 9999 and is not. One second is 1/86400 of a day, so the cases lie on both sides of
    // each edge.
    const double first = core::encodeDate(1, 1, 1), end = core::encodeDate(9999, 12, 31) + 1;
    // Holds the day as a raw number, because two of the values are outside the calendar and could
    // not be written as date text.
    struct DateCase {
        double day;
        const char* expected;   // "" for ORA-01841
    };
    const DateCase cases[] = {
        {first, "0001-01-01 00:00:00"},
        {end - 1.0 / 86400, "9999-12-31 23:59:59"},
        {first - 1.0 / 86400, ""},
        {end, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        const Variant d = Variant::dateTime(c.day);
        // Adding 0 makes D a computed date, so the range is checked on a result that is read back
        // and not merely on the bind. An empty expected text selects the branch that wants the
        // error.
        if (*c.expected) EXPECT_EQ(rows(s, "SELECT D FROM (SELECT TO_DATE(:1) + 0 D FROM DUAL)", {d}), c.expected);
        else EXPECT_EQ(oraCode([&] { rows(s, "SELECT D FROM (SELECT TO_DATE(:1) + 0 D FROM DUAL)", {d}); }), 1841);
    }
}

TEST_F(Semantics, NamedArgumentsAreMatchedByName) {
    // Division is used because swapping its arguments shows: 10 / 2 is 5, while 2 / 10 would be
    // 0.2. The callback reads arguments by declared position, so named ones must be put in that
    // order before it runs.
    s.registry().addFunction("VELTA.PKG_T.DIVIDE",
                             {db::sqlite::in("P_A"), db::sqlite::in("P_B")}, [](db::sqlite::CallContext& c) {
                                 c.setResult(Variant(c.arg(0).toDouble() / c.arg(1).toDouble()));
                             });
    // The default sits on the middle parameter, so leaving it out is possible only when P_C is
    // given by name. JOIN3 then sees 100 in second place and returns "a-100-c".
    db::sqlite::RoutineParam b = db::sqlite::in("P_B");
    b.hasDefault = true;
    b.defaultValue = Variant(100);
    s.registry().addFunction("VELTA.PKG_T.JOIN3", {db::sqlite::in("P_A"), b, db::sqlite::in("P_C")},
                             [](db::sqlite::CallContext& c) {
                                 c.setResult(Variant(c.arg(0).toString() + "-" + c.arg(1).toString() + "-" +
                                                     c.arg(2).toString()));
                             });
    // Names are matched without regard to case, and positional arguments may come before named
    // ones. An unknown name, a name given twice, a positional argument after a named one and a
    // missing parameter without default all end in ORA-06550. The built-in NVL takes no names and
    // answers with ORA-00907.
    check({
        {"SELECT VELTA.PKG_T.DIVIDE(P_B => 2, P_A => 10) FROM DUAL", "5"},
        {"SELECT PKG_T.DIVIDE(10, p_b => 4) FROM DUAL", "2.5"},
        {"SELECT PKG_T.DIVIDE(10, 4) FROM DUAL", "2.5"},
        {"SELECT PKG_T.JOIN3(P_C => 'c', P_A => 'a') FROM DUAL", "a-100-c"},
        {"SELECT PKG_T.DIVIDE(P_X => 1, P_A => 2) FROM DUAL", "ORA-06550"},
        {"SELECT PKG_T.DIVIDE(P_A => 1, P_A => 2) FROM DUAL", "ORA-06550"},
        {"SELECT PKG_T.DIVIDE(P_A => 1, 2) FROM DUAL", "ORA-06550"},
        {"SELECT PKG_T.JOIN3(P_A => 'a') FROM DUAL", "ORA-06550"},
        {"SELECT NVL(P_A => 1, P_B => 2) FROM DUAL", "ORA-00907"},
    });
    // In a block the same call reads its arguments by name too.
    Variant r;
    {
        auto st = s.prepare("BEGIN :r := PKG_T.DIVIDE(P_B => 8, P_A => 2); END;");
        st.execute();
        r = st.param("r");
    }
    // With P_A = 2 and P_B = 8 the quotient is 0.25; taken in written order it would be 4.
    EXPECT_DOUBLE_EQ(r.toDouble(), 0.25);
}

TEST_F(Semantics, AnalyticFunctions) {
    // The fourth row ties with row 2 on VALOR and gives GRUPO 2 a second member. Without the tie
    // RANK and DENSE_RANK would give the same numbers.
    s.execute("INSERT INTO VELTA.ITEM (ID, VALOR, GRUPO) VALUES (4, 0.2, 2)");
    // Sorted by VALOR the rows are 0.1, 0.2, 0.2, 0.7, so 0.7 has rank 4 but dense rank 3. The
    // running sum must stay decimal, since the next case filters on S = 1 after 0.1 + 0.2 + 0.7.
    // LAG gives null before the first row and LEAD gives its third argument, 0, after the last.
    // The errors cover a ranking function without OVER and an ordinary function with it.
    check({
        {"SELECT ID, ROW_NUMBER() OVER (ORDER BY VALOR DESC, ID) FROM VELTA.ITEM ORDER BY ID", "1|4;2|2;3|1;4|3"},
        {"SELECT ID, RANK() OVER (ORDER BY VALOR), DENSE_RANK() OVER (ORDER BY VALOR) FROM VELTA.ITEM ORDER BY ID",
         "1|1|1;2|2|2;3|4|3;4|2|2"},
        {"SELECT ID, SUM(VALOR) OVER (ORDER BY ID) FROM VELTA.ITEM ORDER BY ID", "1|0.1;2|0.3;3|1;4|1.2"},
        {"SELECT ID FROM (SELECT ID, SUM(VALOR) OVER (ORDER BY ID) S FROM VELTA.ITEM) WHERE S = 1", "3"},
        {"SELECT ID, SUM(VALOR) OVER (PARTITION BY GRUPO) FROM VELTA.ITEM ORDER BY ID", "1|0.3;2|0.3;3|0.9;4|0.9"},
        {"SELECT ID, COUNT(*) OVER (), MAX(ID) OVER (PARTITION BY GRUPO) FROM VELTA.ITEM ORDER BY ID",
         "1|4|2;2|4|2;3|4|4;4|4|4"},
        {"SELECT ID, LAG(ID) OVER (ORDER BY ID), LEAD(ID, 1, 0) OVER (ORDER BY ID) FROM VELTA.ITEM ORDER BY ID",
         "1||2;2|1|3;3|2|4;4|3|0"},
        {"SELECT ID, SUM(ID) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM VELTA.ITEM ORDER BY ID",
         "1|1;2|3;3|5;4|7"},
        {"SELECT ID, RATIO_TO_REPORT(VALOR) OVER (PARTITION BY GRUPO) FROM VELTA.ITEM WHERE GRUPO = 1 ORDER BY ID",
         "1|0.333333333333333;2|0.666666666666667"},
        {"SELECT ID, FIRST_VALUE(ID) OVER (PARTITION BY GRUPO ORDER BY ID DESC) FROM VELTA.ITEM ORDER BY ID",
         "1|2;2|2;3|4;4|4"},
        {"SELECT ROW_NUMBER() FROM VELTA.ITEM", "ORA-30484"},
        {"SELECT NVL(ID, 0) OVER () FROM VELTA.ITEM", "ORA-03001"},
    });
}

TEST_F(Semantics, RownumCountsRowsBeforeGroupingAndOrdering) {
    // Rows are numbered as they pass the WHERE clause, before sorting and grouping. ROWNUM < 3
    // with ORDER BY ID DESC therefore gives 2;1, the first two rows sorted, while sorting in a
    // subquery first gives 3;2. ROWNUM = 2 finds nothing, because no row can become the second
    // without a first. An aggregate counts only the rows let through, hence 2|3 and not 3|6.
    // ROWNUM under OR cannot be turned into a limit and is refused.
    check({
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM = 1", "1"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM <= 2", "1;2"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM < 2.5", "1;2"},
        {"SELECT ID FROM VELTA.ITEM WHERE 2 >= ROWNUM", "1;2"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM < 3 ORDER BY ID DESC", "2;1"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM = 2", ""},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM > 1", ""},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM > 0", "1;2;3"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM >= 1 AND ROWNUM <= 1", "1"},
        {"SELECT COUNT(*), SUM(ID) FROM VELTA.ITEM WHERE ROWNUM <= 2", "2|3"},
        {"SELECT ID FROM VELTA.ITEM WHERE VALOR > 0.15 AND ROWNUM = 1", "2"},
        {"SELECT ROWNUM, ID FROM VELTA.ITEM ORDER BY ID DESC", "3|3;2|2;1|1"},
        {"SELECT ROWNUM, ID FROM VELTA.ITEM WHERE ROWNUM <= 2 ORDER BY ID DESC", "2|2;1|1"},
        {"SELECT I.ID FROM VELTA.ITEM I, VELTA.ITEM J WHERE I.ID = J.ID AND ROWNUM <= 2 ORDER BY ID DESC", "2;1"},
        {"SELECT COUNT(*), SUM(I.ID) FROM VELTA.ITEM I, VELTA.ITEM J WHERE I.ID = J.ID AND ROWNUM <= 2", "2|3"},
        {"SELECT I.GRUPO, COUNT(*) FROM VELTA.ITEM I JOIN VELTA.ITEM J ON J.ID = I.ID WHERE ROWNUM <= 2 GROUP BY I.GRUPO",
         "1|2"},
        {"SELECT I.ID, V.DOBRO FROM VELTA.ITEM I, VELTA.V_ITEM V WHERE V.ID = I.ID AND ROWNUM <= 2 ORDER BY V.DOBRO DESC",
         "2|0.4;1|0.2"},
        {"SELECT * FROM VELTA.ITEM I, VELTA.V_ITEM V WHERE I.ID = V.ID AND ROWNUM = 1",
         "1|1|0.1|100|a|2024-03-15 00:00:00|1|1|0.2|100X|2024-03-16 00:00:00"},
        {"SELECT I.ID, (SELECT COUNT(*) FROM VELTA.ITEM K WHERE K.GRUPO = I.GRUPO) FROM VELTA.ITEM I, VELTA.ITEM J "
         "WHERE I.ID = J.ID AND ROWNUM <= 1",
         "1|2"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM <= 1 UNION ALL SELECT ID FROM VELTA.ITEM WHERE ID = 3", "1;3"},
        {"SELECT ID FROM (SELECT ID FROM VELTA.ITEM ORDER BY ID DESC) WHERE ROWNUM <= 2", "3;2"},
        {"SELECT ID FROM VELTA.ITEM WHERE ROWNUM <= 2 OR ID = 3", "ORA-03001"},
    });
    // The limit may also come from a bind, whose value is known only at run time.
    check({{"SELECT ID FROM VELTA.ITEM WHERE ROWNUM <= :1", "1;2"}}, {Variant(2)});
}

TEST_F(Semantics, OuterJoinNamingATableListedLater) {
    // Only P 1 has a matching Q, which in turn has a matching R. P 2 has neither, so it tests that
    // a missing Q does not drop the row when R hangs on Q.
    s.runScript(R"(
CREATE TABLE VELTA.P (ID NUMBER(10));
CREATE TABLE VELTA.Q (ID NUMBER(10), P_ID NUMBER(10));
CREATE TABLE VELTA.R (ID NUMBER(10), Q_ID NUMBER(10));
INSERT INTO VELTA.P VALUES (1);
INSERT INTO VELTA.P VALUES (2);
INSERT INTO VELTA.Q VALUES (10, 1);
INSERT INTO VELTA.R VALUES (100, 10);
)");
    // In the first query R is listed before Q but is joined through Q.ID. The joins have to be put
    // in the order P, Q, R, following the (+) conditions and not the FROM list. P 2 must survive
    // with nulls for both others.
    check({
        {"SELECT P.ID, Q.ID, R.ID FROM VELTA.P P, VELTA.R R, VELTA.Q Q WHERE R.Q_ID(+) = Q.ID AND Q.P_ID(+) = P.ID "
         "ORDER BY P.ID",
         "1|10|100;2||"},
        {"SELECT P.ID, Q.ID FROM VELTA.Q Q, VELTA.P P WHERE Q.P_ID(+) = P.ID ORDER BY P.ID", "1|10;2|"},
    });
}

TEST_F(Semantics, SessionTimeZone) {
    const std::string tz = rows(s, "SELECT SESSIONTIMEZONE FROM DUAL");
    // The starting zone depends on the machine, so only its form, sign and two digits for hours
    // and minutes, can be checked. The exact value is tested after ALTER SESSION has set it.
    EXPECT_TRUE(std::regex_match(tz, std::regex("[+-][0-9]{2}:[0-9]{2}"))) << tz;
    s.execute("ALTER SESSION SET TIME_ZONE = '-03:00'");
    check({{"SELECT 'T' || SESSIONTIMEZONE FROM DUAL", "T-03:00"}});
}

TEST_F(Semantics, CursorForLoopsInBlocks) {
    s.execute("CREATE TABLE VELTA.LOG (N NUMBER(10), TXT VARCHAR2(40))");
    // Runs a block and hands back its :r parameter. Every block here that runs to its end assigns
    // :r, even where the result is ignored, because it is read unconditionally afterwards.
    auto block = [&](const std::string& text) {
        auto st = s.prepare(text);
        st.execute();
        return st.param("r");
    };
    // Adding c.VALOR row by row must give exactly 1.0, so arithmetic on record fields inside a
    // block is decimal as well.
    EXPECT_EQ(block("BEGIN :r := 0; FOR c IN (SELECT ID, VALOR FROM VELTA.ITEM ORDER BY ID) LOOP "
                    ":r := :r + c.VALOR; END LOOP; END;").toDouble(), 1.0);
    // v starts as null and null joined with 'c' is 'c', so the names pile up as "cba" in the
    // cursor's descending order.
    EXPECT_EQ(block("DECLARE CURSOR cur IS SELECT ID, NOME FROM VELTA.ITEM ORDER BY ID DESC; v VARCHAR2(20); "
                    "BEGIN FOR r IN cur LOOP v := v || r.NOME; END LOOP; :r := v; END;").toString(), "cba");
    // EXIT WHEN stands after the append, so 3 is still added before the loop ends and 4 is not.
    EXPECT_EQ(block("BEGIN :r := ''; FOR i IN 1..4 LOOP :r := :r || i; EXIT WHEN i = 3; END LOOP; END;").toString(),
              "123");
    // REVERSE keeps the bounds written low to high and only turns the direction; a range written
    // 3..1 is empty and its body does not run.
    EXPECT_EQ(block("BEGIN :r := ''; FOR i IN REVERSE 1 .. 3 LOOP :r := :r || i; END LOOP; END;").toString(), "321");
    EXPECT_EQ(block("BEGIN :r := 'x'; FOR i IN 3..1 LOOP :r := 'ran'; END LOOP; END;").toString(), "x");
    // The body's changes do not move the cursor: the rows are those of the opening.
    block("BEGIN FOR c IN (SELECT ID FROM VELTA.ITEM) LOOP "
          "INSERT INTO VELTA.ITEM (ID) VALUES (c.ID + 10); "
          "INSERT INTO VELTA.LOG (N, TXT) SELECT COUNT(*), 'loop' FROM VELTA.ITEM; END LOOP; :r := 1; END;");
    // Three rows at the opening give three passes and three new rows. If the cursor saw its own
    // inserts, the loop would go on past the third pass.
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA.ITEM"), "6");
    // The body does see its own inserts: the count logged on each pass is 4, then 5, then 6. The
    // loop's rows and the body's queries thus follow different rules.
    EXPECT_EQ(rows(s, "SELECT N FROM VELTA.LOG ORDER BY N"), "4;5;6");
    // A failure inside the loop undoes the whole block.
    EXPECT_EQ(oraCode([&] { block("BEGIN FOR c IN (SELECT ID FROM VELTA.ITEM) LOOP "
                                  "INSERT INTO VELTA.LOG (N) VALUES (c.ID); "
                                  "IF c.ID = 2 THEN RAISE_APPLICATION_ERROR(-20001, 'stop'); END IF; "
                                  "END LOOP; END;"); }),
              20001);
    // The failing loop had logged rows for ID 1 and 2 before it raised the error, and both must be
    // gone. The count stays at the 3 rows of the earlier block.
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA.LOG"), "3");
    // Variables and record fields keep their types (a date is written as a date).
    EXPECT_EQ(block("DECLARE d DATE := TO_DATE('02/01/2024', 'DD/MM/YYYY'); n NUMBER := 1.5; "
                    "BEGIN :r := 'd=' || TRUNC(d + 1) || ' n=' || n; END;").toString(),
              "d=03/01/2024 n=1,5");
    // The slash in the middle joins two dates. c.DATA must be known as a date both when it is
    // turned into text and when 1 is added to it.
    EXPECT_EQ(block("BEGIN :r := ''; FOR c IN (SELECT DATA FROM VELTA.ITEM WHERE ID = 1) LOOP "
                    ":r := c.DATA || '/' || TRUNC(c.DATA + 1); END LOOP; END;").toString(),
              "15/03/2024/16/03/2024");
    // EXIT outside a loop and a loop over an undeclared cursor are errors of the block itself, so
    // both give ORA-06550.
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN EXIT; END;"); }), 6550);
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN FOR r IN nocursor LOOP NULL; END LOOP; END;"); }), 6550);
}

// Real files are needed here because a ":memory:" database belongs to one connection and could be
// neither locked by a second session nor attached by path.
class TwoFiles : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string local, master;
    void SetUp() override {
        // The process id and the test name keep parallel runs and different tests out of each
        // other's files. A directory left by an earlier run under the same name is removed first,
        // so each test starts with no database.
        dir = std::filesystem::temp_directory_path() /
              ("velta_semantics_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        local = (dir / "local.db").string();
        master = (dir / "master.db").string();
    }
    // The sessions are local variables of the test bodies, so they have closed their files before
    // the directory is deleted.
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TwoFiles, ForUpdateNowaitTakesTheWriteLockAtOnceOrFails) {
    Session a(local);
    a.execute("CREATE TABLE VELTA.T (ID NUMBER(10))");
    a.execute("INSERT INTO VELTA.T VALUES (1)");
    Session b(local);
    // b opens a transaction and writes in it without committing, which keeps the write lock of the
    // file in its hands while a tries to take it.
    b.begin();
    b.execute("INSERT INTO VELTA.T VALUES (2)");
    for (const char* sql : {"SELECT ID FROM VELTA.T FOR UPDATE NOWAIT", "SELECT ID FROM VELTA.T FOR UPDATE WAIT 0"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(oraCode([&] { rows(a, sql); }), 54);
        // A refused lock must not leave a with an open transaction, or its later statements would
        // silently run inside one.
        EXPECT_FALSE(a.inTransaction());
    }
    b.commit();
    // The row 2 committed by b is visible now, and a gets the lock. A plain SELECT with FOR UPDATE
    // thereby opens a transaction that lasts until a.commit().
    EXPECT_EQ(rows(a, "SELECT ID FROM VELTA.T ORDER BY ID FOR UPDATE NOWAIT"), "1;2");
    // The lock is held until the transaction ends, as Oracle holds the rows.
    EXPECT_TRUE(a.inTransaction());
    // Without a zero timeout b could wait for a, which cannot commit while this same thread is
    // blocked.
    b.setBusyTimeout(0);
    EXPECT_EQ(oraCode([&] { b.execute("UPDATE VELTA.T SET ID = 3 WHERE ID = 1"); }), 54);
    a.commit();
    EXPECT_NO_THROW(b.execute("UPDATE VELTA.T SET ID = 3 WHERE ID = 1"));
    // Inside a write transaction the lock is already held.
    a.begin();
    // b has meanwhile changed 1 to 3, hence "2;3". NOWAIT must not fail on a lock the session
    // holds itself.
    EXPECT_EQ(rows(a, "SELECT ID FROM VELTA.T ORDER BY ID FOR UPDATE NOWAIT"), "2;3");
    a.rollback();
}

TEST_F(TwoFiles, DatabaseLinksNameTheTablesAndSequencesOfASecondFile) {
    {
        // The inner scope closes this session before the file is attached through the link. The
        // sequence exists only in this file, so a later NEXTVAL can come from nowhere else.
        Session m(master);
        m.runScript(R"(
CREATE TABLE VELTA_VEN.ITEM_PEDIDO_LOTE (ID NUMBER(10), QTD NUMBER(15,3), LOCAL VARCHAR2(6));
CREATE SEQUENCE VELTA_VEN.SQ_ITEM_PEDIDO_LOTE START WITH 50;
INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE VALUES (1, 2.5, 'REMOTO');
)");
    }
    db::sqlite::SessionOptions opt;
    opt.databaseLinks = {{"master", master}};
    Session s(local, opt);
    s.runScript(R"(
CREATE TABLE VELTA_VEN.ITEM_PEDIDO_LOTE (ID NUMBER(10), QTD NUMBER(15,3), LOCAL VARCHAR2(6));
INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE VALUES (1, 1, 'LOCAL');
)");
    // The link was configured as "master" and is listed in upper case; the statements below write
    // it both ways.
    EXPECT_EQ(s.databaseLinks(), std::vector<std::string>{"MASTER"});
    // Both files have a table of the same name with the same ID, and only LOCAL and QTD tell them
    // apart. The query must read the two in one join without mixing them up.
    EXPECT_EQ(rows(s, "SELECT L.LOCAL, R.LOCAL, R.QTD FROM VELTA_VEN.ITEM_PEDIDO_LOTE L, "
                      "VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER R WHERE R.ID = L.ID"),
              "LOCAL|REMOTO|2.5");
    // The link name follows NEXTVAL, not the sequence name. The remote column's NUMBER(15,3)
    // applies to the insert, so 1.23456 is stored as 1.235.
    s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE@master (ID, QTD, LOCAL) "
              "VALUES (VELTA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER, 1.23456, 'X')");
    EXPECT_EQ(rows(s, "SELECT ID, QTD FROM VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE LOCAL = 'X'"), "50|1.235");
    // The joined text has seven characters and the remote column takes six, so length checks hold
    // through the link as well.
    EXPECT_EQ(oraCode([&] { s.execute("UPDATE VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER SET LOCAL = 'LONGER'||'X'"); }),
              12899);
    // The session remembers the current value under the name including the link, so it is asked
    // for in that form.
    EXPECT_EQ(s.currVal("VELTA_VEN.SQ_ITEM_PEDIDO_LOTE@MASTER"), 50);
    s.execute("DELETE FROM VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE ID = 1");
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER"), "1");
    // The remote table lost one row and kept one, while the local table of the same name still has
    // its own row. Counts on both sides follow each change for this reason.
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE"), "1");
    EXPECT_EQ(oraCode([&] { rows(s, "SELECT * FROM VELTA_VEN.ITEM_PEDIDO_LOTE@OTHER"); }), 2019);
    s.execute("TRUNCATE TABLE VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER");
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER"), "0");
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE"), "1");
    // Leaves one row behind after the truncation, so the session opened at the end has something
    // to find.
    s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER (ID) VALUES (50)");
    // DDL through the link is refused, never done locally instead.
    for (const char* sql : {"CREATE TABLE VELTA.X@MASTER (ID NUMBER)", "DROP TABLE VELTA_VEN.ITEM_PEDIDO_LOTE@MASTER"}) {
        SCOPED_TRACE(sql);
        // Only the failure matters here, not its code. The two lookups after the loop show that
        // the local table was not dropped and no local one was created.
        EXPECT_NE(oraCode([&] { s.execute(sql); }), 0);
    }
    EXPECT_TRUE(s.tableExists("VELTA_VEN.ITEM_PEDIDO_LOTE"));
    EXPECT_FALSE(s.tableExists("VELTA.X"));
    EXPECT_EQ(oraCode([&] { s.addDatabaseLink("OTHER", (dir / "missing.db").string()); }), 2019);
    // SQLite by default creates a file it is asked to open, so a refused link must also leave no
    // empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
    // The link's file sees the changes made through it.
    Session m(master);
    // A separate session reads the file directly and finds only the row inserted after the
    // truncation, so that change was written to the linked file and committed.
    EXPECT_EQ(rows(m, "SELECT ID FROM VELTA_VEN.ITEM_PEDIDO_LOTE"), "50");
}

// Any link the configuration names is a file attached under that name; a
// name nobody configured, or one that is not a plain identifier, is refused
// with ORA-02019 and attaches nothing.
TEST_F(TwoFiles, LinksByNameReadTheirOwnFileAndRefuseEveryOtherName) {
    const std::string sul = (dir / "sul.db").string();
    // Both files get the same table with the same ID, and ONDE alone records which file a row came
    // from. A link that led to the wrong file would show at once.
    for (const auto& [arquivo, onde] : {std::pair{master, "MASTER"}, std::pair{sul, "SUL"}}) {
        Session m(arquivo);
        m.runScript("CREATE TABLE VELTA.T (ID NUMBER(10), ONDE VARCHAR2(10));\nCREATE SEQUENCE VELTA.SQ_T START WITH 7;\n");
        m.execute("INSERT INTO VELTA.T VALUES (1, :1)", {Variant(onde)});
    }
    db::sqlite::SessionOptions opt;
    // The link name differs from the file name, so nothing may be derived from the path. The
    // second link is added at run time, which covers both ways of setting one up.
    opt.databaseLinks = {{"Unidade_Sul", sul}};
    Session s(local, opt);
    s.runScript("CREATE TABLE VELTA.T (ID NUMBER(10), ONDE VARCHAR2(10));\nINSERT INTO VELTA.T VALUES (1, 'LOCAL');\n");
    s.addDatabaseLink("master", master);
    // MASTER comes first although it was added last: the list is in name order, with the names in
    // upper case.
    EXPECT_EQ(s.databaseLinks(), (std::vector<std::string>{"MASTER", "UNIDADE_SUL"}));
    EXPECT_EQ(rows(s, "SELECT L.ONDE, M.ONDE, S.ONDE FROM VELTA.T L JOIN VELTA.T@MASTER M ON M.ID = L.ID "
                      "JOIN VELTA.T@unidade_sul S ON S.ID = L.ID"),
              "LOCAL|MASTER|SUL");
    EXPECT_EQ(rows(s, "SELECT VELTA.SQ_T.NEXTVAL@UNIDADE_SUL FROM DUAL"), "7");

    // Names no configuration gave, and names that try to reach past the link
    // syntax: never a table of another attached file or of the local one.
    for (const char* sql : {"SELECT * FROM VELTA.T@NORTE", "SELECT * FROM VELTA.T@MAIN", "SELECT * FROM VELTA.T@temp",
                            "SELECT * FROM VELTA.T@\"main\"", "SELECT * FROM VELTA.T@\"UNIDADE_SUL\".\"T\"",
                            "SELECT * FROM VELTA.T@\"SUL\"\" --\"", "SELECT * FROM VELTA.T@UNIDADE_SUL.X",
                            "SELECT VELTA.SQ_T.NEXTVAL@NORTE FROM DUAL",
                            "INSERT INTO VELTA.T@NORTE (ID) VALUES (2)"}) {
        SCOPED_TRACE(sql);
        // The refused names include MAIN and temp, which SQLite itself uses for the session's own
        // databases, and quoted names holding dots or quotes. Each must give ORA-02019 and not a
        // row from some table that happens to match.
        EXPECT_EQ(oraCode([&] { rows(s, sql); }), 2019);
    }
    // A link name is a plain identifier; anything else is refused before the
    // file is looked at.
    for (const char* nome : {"", " ", "main", "TEMP", "SUL; DETACH MASTER", "A B", "SUL\"", "X'--", "NORTE/1"}) {
        SCOPED_TRACE(nome);
        // The path is that of an existing database, so the refusal can come only from the name.
        EXPECT_EQ(oraCode([&] { s.addDatabaseLink(nome, sul); }), 2019);
    }
    // Here the name is fine and the file is missing. The error is the same, and no file may
    // appear.
    EXPECT_EQ(oraCode([&] { s.addDatabaseLink("NORTE", (dir / "norte.db").string()); }), 2019);
    EXPECT_FALSE(std::filesystem::exists(dir / "norte.db"));
    // None of the failed attempts left an entry, and the links made before them still work.
    EXPECT_EQ(s.databaseLinks(), (std::vector<std::string>{"MASTER", "UNIDADE_SUL"}));
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA.T@MASTER"), "1");
}

// A routine called through a link runs with the remote session's own state
// (flags, company) and names the link's tables through CallContext::linked();
// the local state is untouched and back in place after the call, also when
// the routine fails.
TEST_F(TwoFiles, RoutinesThroughALinkKeepASessionStateOfTheirOwn) {
    {
        Session m(master);
        m.runScript("CREATE TABLE VELTA.T (ID NUMBER(10), ONDE VARCHAR2(10));");
    }
    db::sqlite::SessionOptions opt;
    opt.databaseLinks = {{"MASTER", master}};
    Session s(local, opt);
    s.runScript("CREATE TABLE VELTA.T (ID NUMBER(10), ONDE VARCHAR2(10));");
    // Set before any call through the link, so the test can see which parts of the local state the
    // remote side starts with.
    s.state().company = core::Variant(7);
    auto& r = s.registry();
    // Raises a flag in whichever state the call runs with; FLAG reads it back, with 0 standing for
    // a flag that is not set.
    r.addProcedure("VELTA.P.LIGA", {}, [](db::sqlite::CallContext& ctx) { ctx.state().setFlag("F", core::Variant(1)); });
    r.addProcedure("VELTA.P.GRAVA", {db::sqlite::in("ID")}, [](db::sqlite::CallContext& ctx) {
        // linked() turns the table name into the one to use for this call, with the link when
        // there is one, so the same routine body serves both databases. link() is empty for a
        // local call, and the routine stores "LOCAL" then.
        ctx.session().execute("INSERT INTO " + ctx.linked("VELTA.T") + " (ID, ONDE) VALUES (:1, :2)",
                              {ctx.arg(0), core::Variant(ctx.link().empty() ? "LOCAL" : ctx.link())});
        // A routine running through a link calls the routines of that database.
        ctx.session().execute("BEGIN VELTA.P.LIGA; END;");
    });
    r.addFunction("VELTA.P.FLAG", {}, [](db::sqlite::CallContext& ctx) {
        ctx.setResult(ctx.state().flag("F").isNull() ? core::Variant(0) : ctx.state().flag("F"));
    });
    r.addFunction("VELTA.P.EMPRESA", {}, [](db::sqlite::CallContext& ctx) { ctx.setResult(ctx.state().company); });
    r.addProcedure("VELTA.P.FALHA", {}, [](db::sqlite::CallContext& ctx) {
        // The flag is set before the exception, so a state that was not put back after a failure
        // would show G in the local session.
        ctx.state().setFlag("G", core::Variant(1));
        throw core::DatabaseError(20001, "falha");
    });

    // GRAVA writes the row and then runs LIGA without naming a link. LIGA must still run on the
    // remote side, so the flag F lands in the remote state.
    s.execute("BEGIN VELTA.P.GRAVA@MASTER(1); END;");
    EXPECT_EQ(rows(s, "SELECT ID, ONDE FROM VELTA.T@MASTER"), "1|MASTER");
    EXPECT_EQ(rows(s, "SELECT COUNT(*) FROM VELTA.T"), "0");
    EXPECT_TRUE(s.state().flag("F").isNull());
    // In one statement FLAG gives 1 on the remote side and 0 locally, so the states are switched
    // per call. EMPRESA gives 7 through the link: the remote state has the company set locally.
    EXPECT_EQ(rows(s, "SELECT VELTA.P.FLAG@MASTER, VELTA.P.FLAG, VELTA.P.EMPRESA@MASTER FROM DUAL"), "1|0|7");
    s.execute("BEGIN VELTA.P.GRAVA(2); END;");
    EXPECT_EQ(rows(s, "SELECT ID, ONDE FROM VELTA.T"), "2|LOCAL");
    // The local GRAVA ran LIGA locally, which is the first time F is set in this state.
    EXPECT_EQ(s.state().flag("F").toInt(), 1);
    EXPECT_NE(oraCode([&] { s.execute("BEGIN VELTA.P.FALHA@MASTER; END;"); }), 0);
    EXPECT_TRUE(s.state().flag("G").isNull());
    EXPECT_EQ(s.state().company.toInt(), 7);
    // An unknown link is refused for a routine as it is for a table, both in a block and in a
    // query.
    for (const char* sql : {"BEGIN VELTA.P.LIGA@OUTRO; END;", "SELECT VELTA.P.FLAG@OUTRO FROM DUAL"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(oraCode([&] { s.execute(sql); }), 2019);
    }
}

} // namespace

namespace {

// Number models are read once and kept by their text; each run of a statement
// reads the session's NLS settings again, so a change between two runs of the
// same statement shows in the second.
TEST_F(Semantics, NumberModelsKeptByTextFollowTheSessionsSettings) {
    // For row 3 VALOR is 0.7, so the first item is 8641.92 with group and decimal signs. The last
    // item is 70, which does not fit the one-digit model and comes out as "##", one mark for the
    // digit and one for the sign.
    const char* sql = "SELECT TO_CHAR(VALOR * 12345.6, 'FM999G999G990D00'), TO_CHAR(-VALOR, 'S0D000'), "
                      "TO_CHAR(VALOR * 100, '9') FROM VELTA.ITEM WHERE ID = 3";
    check({{sql, "8.641,92|-0,700|##"}});
    check({{sql, "8.641,92|-0,700|##"}});   // the kept models give the same text
    s.execute("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'");
    // Only the signs have changed places. The text is the same as before, so a result or separator
    // kept from the earlier runs would show here.
    check({{sql, "8,641.92|-0.700|##"}});
    check({{"SELECT TO_CHAR(ID, '99X') FROM VELTA.ITEM WHERE ID = 1", "ORA-01481"},
           {"SELECT TO_CHAR(ID, '99X') FROM VELTA.ITEM WHERE ID = 1", "ORA-01481"}});   // refused every time
    // A routine that changes the settings inside a statement is seen by the
    // rows read after it.
    s.registry().addFunction("VELTA.VIRGULA", [](Session& ss, const std::vector<Variant>&) {
        // The session still uses the point when the statement starts. The next item of the same
        // row must already show "0,5", so the settings cannot be read just once at the start of
        // the statement. The change also outlasts the statement.
        ss.state().nls["NLS_NUMERIC_CHARACTERS"] = ",.";
        return Variant(1);
    });
    check({{"SELECT VELTA.VIRGULA(), TO_CHAR(0.5, 'FM0D0') FROM DUAL", "1|0,5"}});
    // Settings written straight into the session's state show in the next
    // run, also through a reference kept from before.
    auto& nls = s.state().nls;
    const char* half = "SELECT TO_CHAR(0.5, 'FM0D0'), TO_CHAR(1250.5, 'FM9G999D0') FROM DUAL";
    // The comma set by the routine above is still in force.
    check({{half, "0,5|1.250,5"}});
    nls["NLS_NUMERIC_CHARACTERS"] = ".,";
    // The second run of the same text checks that a repeat without a change gives the same result,
    // after the first has picked up the new signs.
    check({{half, "0.5|1,250.5"}, {half, "0.5|1,250.5"}});
    nls["NLS_NUMERIC_CHARACTERS"] = ",.";
    check({{half, "0,5|1.250,5"}});
}

} // namespace
