// Statements at the edges: nesting too deep for any parser, numbers too large
// for what they size, arguments out of a function's range, results that
// overflow; and the parentheses the printer writes, only where precedence
// needs them.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"

namespace {

using db::sqlite::Session;
using db::sqlite::testing::oraCode;
using db::sqlite::testing::rows;

// The count must not be negative, since the cast in the reserve call would turn it into a huge
// size.
std::string repeat(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Joins n terms with n - 1 operators: chain("1", "+", 3) gives 1 + 1 + 1. A count below one still
// gives a single term.
std::string chain(const std::string& term, const std::string& op, int n) {
    std::string r = term;
    for (int i = 1; i < n; ++i) r += " " + op + " " + term;
    return r;
}

// googletest builds a new fixture object for every test, so each test has its own in-memory
// session and tables created in one are not there in the next.
class Limits : public ::testing::Test {
protected:
    Session s{":memory:"};
};

// The SQL is an owned string because the cases compute it; the name identifies a case in a failure
// message, where the text itself would run to thousands of characters.
struct DeepCase {
    const char* name;
    std::string sql;
};

// Depth comes from two sources here: constructs that visibly nest, such as brackets, blocks and
// subqueries, and flat chains of one operator that contain no bracket at all. Both must end in the
// same error, and neither may exhaust the stack.
TEST_F(Limits, StatementsNestedTooDeeplyAreRefusedWithAnOracleError) {
    const std::vector<DeepCase> cases = {
        {"parentheses", "SELECT " + repeat("(", 6000) + "1" + repeat(")", 6000) + " FROM DUAL"},
        {"or chain", "SELECT 1 FROM DUAL WHERE " + chain("1 = 1", "OR", 10000)},
        {"and chain", "SELECT 1 FROM DUAL WHERE " + chain("1 = 1", "AND", 10000)},
        {"sum chain", "SELECT " + chain("1", "+", 10000) + " FROM DUAL"},
        {"concatenation", "SELECT " + chain("'a'", "||", 10000) + " FROM DUAL"},
        {"not", "SELECT 1 FROM DUAL WHERE " + repeat("NOT ", 6000) + "1 = 1"},
        {"signs", "SELECT " + repeat("- ", 6000) + "1 FROM DUAL"},
        {"subqueries", "SELECT " + repeat("(SELECT ", 600) + "1" + repeat(" FROM DUAL)", 600) + " FROM DUAL"},
        {"joins", "SELECT 1 FROM DUAL D0" + [] {
             // The aliases D0 to D2999 are all different, so the statement has no repeated table
             // name that could be refused for another reason.
             std::string j;
             for (int i = 1; i < 3000; ++i) j += " JOIN DUAL D" + std::to_string(i) + " ON 1 = 1";
             return j;
         }()},
        {"blocks", repeat("BEGIN ", 600) + "NULL;" + repeat(" END;", 600)},
        {"ifs", "BEGIN " + repeat("IF 1 = 1 THEN ", 600) + "NULL;" + repeat(" END IF;", 600) + " END;"},
        {"function calls", "SELECT " + repeat("ABS(", 6000) + "1" + repeat(")", 6000) + " FROM DUAL"},
    };
    for (const auto& c : cases) {
        std::string msg;
        // Both the code and the wording are checked, because a different refusal with the same
        // number would not show that the depth limit was the cause.
        EXPECT_EQ(oraCode([&] { s.execute(c.sql); }, &msg), 3001) << c.name << ": " << msg;
        EXPECT_NE(msg.find("nested too deeply"), std::string::npos) << c.name << ": " << msg;
    }
}

// The counterpart of the test above: the limit must not be so tight that long but ordinary
// conditions are refused.
TEST_F(Limits, LongChainsWithinTheLimitRun) {
    s.execute("CREATE TABLE VELTA.T (ID NUMBER(10))");
    s.execute("INSERT INTO VELTA.T VALUES (7)");
    // The only row holds 7, so in each of these lengths the seventh term matches and the query
    // returns that row.
    for (int n : {91, 300, 800}) {
        std::string ors;
        // The first term gets no OR. The conditional is wrapped in std::string so that the plus
        // signs join text and do not work on character pointers.
        for (int i = 0; i < n; ++i) ors += std::string(i ? " OR " : "") + "ID = " + std::to_string(i + 1);
        EXPECT_EQ(rows(s, "SELECT ID FROM VELTA.T WHERE " + ors), "7") << n << " terms";
        // A chain of one operator needs no brackets, so two opening ones in a row would mean that
        // the printer wraps each step of it.
        EXPECT_EQ(s.translate("SELECT ID FROM VELTA.T WHERE " + ors).find("(("), std::string::npos);
    }
    EXPECT_EQ(rows(s, "SELECT " + chain("1", "+", 500) + " FROM DUAL"), "500");
    EXPECT_EQ(rows(s, "SELECT " + repeat("(", 40) + "2" + repeat(")", 40) + " FROM DUAL"), "2");
}

// An expression and the text expected for it; the tests add the SELECT and FROM DUAL around it.
struct ValueCase {
    const char* expr;
    const char* shown;   // the value as velta-sql prints it
};

// Many cases come in pairs that differ only in their brackets, so a pair lost in translation
// changes the value: 2 - 3 - 4 is -5 but 2 - (3 - 4) is 3. In 1 || 2 + 3 the operators rank
// equally and run from the left, giving 12 + 3 = 15. Signs matter too, since - -2 printed without
// its blank would begin a comment.
TEST_F(Limits, ParenthesesAreWrittenOnlyWherePrecedenceNeedsThem) {
    const std::vector<ValueCase> cases = {
        {"2 - 3 - 4", "-5"},
        {"2 - (3 - 4)", "3"},
        {"2 * (3 + 4)", "14"},
        {"2 * 3 + 4", "10"},
        {"-(2 + 3)", "-5"},
        {"- -2", "2"},
        {"2 - -2", "4"},
        {"- (-2)", "2"},
        {"10 / 2 / 5", "1"},
        {"10 / (2 / 5)", "25"},
        {"1 + 2 || 3", "33"},
        {"1 || 2 + 3", "15"},
        {"CASE WHEN 1 = 1 THEN 2 END + 1", "3"},
        {"CASE WHEN 1 = 1 OR 1 = 0 AND 1 = 0 THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN (1 = 1 OR 1 = 0) AND 1 = 0 THEN 1 ELSE 0 END", "0"},
        {"CASE WHEN NOT 1 = 1 OR 1 = 1 THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN NOT (1 = 1 OR 1 = 1) THEN 1 ELSE 0 END", "0"},
        {"CASE WHEN NOT (1 = 1 AND 1 = 0) THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN 1 + 1 BETWEEN 1 + 0 AND 1 + 1 THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN 2 NOT IN (1 + 0, 3) AND 1 IS NOT NULL THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN 'ab' || 'c' LIKE 'a' || '%' THEN 1 ELSE 0 END", "1"},
        {"DECODE(1 + 1, 2, 'dois', 'outro')", "dois"},
        {"NVL2(1 + 1, 'sim', 'nao')", "sim"},
    };
    for (const auto& c : cases) {
        std::string got;
        // A code of 0 means that nothing was raised. `got` is filled inside the lambda and stays
        // empty after an error, so the next check then fails as well.
        EXPECT_EQ(oraCode([&] { got = rows(s, std::string("SELECT ") + c.expr + " FROM DUAL"); }), 0) << c.expr;
        EXPECT_EQ(got, c.shown) << c.expr << " -> " << s.translate(std::string("SELECT ") + c.expr + " FROM DUAL");
    }
}

// A statement and the number of the Oracle error it must raise.
struct ErrorCase {
    const char* sql;
    int code;
};

// Some sizes are picked so that a careless conversion would look valid: 4294967297 is 2^32 + 1 and
// 18446744073709551617 is 2^64 + 1, and both wrap around to 1. The cases can reuse the names
// VELTA.A and VELTA.SQ because none of the statements may succeed.
TEST_F(Limits, NumbersTooLargeForWhatTheySizeAreOracleErrors) {
    const std::vector<ErrorCase> cases = {
        {"CREATE TABLE VELTA.A (X VARCHAR2(99999999999999999999))", 1426},
        {"CREATE TABLE VELTA.A (X VARCHAR2(4294967297))", 910},
        {"CREATE TABLE VELTA.A (X VARCHAR2(0))", 1723},
        {"CREATE TABLE VELTA.A (X NUMBER(39))", 1727},
        {"CREATE TABLE VELTA.A (X NUMBER(10, 200))", 1728},
        {"CREATE TABLE VELTA.A (X NUMBER(10, 2.5))", 2017},
        {"CREATE TABLE VELTA.A (X FLOAT(127))", 1724},
        {"CREATE SEQUENCE VELTA.SQ START WITH 99999999999999999999", 1426},
        {"CREATE SEQUENCE VELTA.SQ INCREMENT BY 18446744073709551617", 1426},
        {"SELECT 1e400 FROM DUAL", 1426},
    };
    for (const auto& c : cases) {
        std::string msg;
        EXPECT_EQ(oraCode([&] { s.execute(c.sql); }, &msg), c.code) << c.sql << ": " << msg;
    }
    // Declarations with sizes that are still allowed must pass, so that the checks above do not
    // refuse too much.
    EXPECT_EQ(oraCode([&] { s.execute("CREATE TABLE VELTA.B (X VARCHAR2(4000), Y NUMBER(38, -84), Z CHAR(1))"); }), 0);
}

// The limits meet here from several sides: arguments too large for an integer, results too large
// for a double, and dates that leave the calendar at either end.
TEST_F(Limits, FunctionArgumentsOutOfRangeAndOverflowsAreOracleErrors) {
    const std::vector<ErrorCase> cases = {
        {"SELECT ROUND(1.5, 1e30) FROM DUAL", 1426},
        {"SELECT TRUNC(1.5, -1e30) FROM DUAL", 1426},
        {"SELECT CHR(1e30) FROM DUAL", 1426},
        {"SELECT CHR(-1) FROM DUAL", 1428},
        {"SELECT SUBSTR('abc', 1e30) FROM DUAL", 1426},
        {"SELECT LPAD('x', 1e30) FROM DUAL", 1426},
        {"SELECT ADD_MONTHS(SYSDATE, 1e9) FROM DUAL", 1841},
        {"SELECT POWER(10, 400) FROM DUAL", 1426},
        {"SELECT EXP(1000) FROM DUAL", 1426},
        {"SELECT 1e308 * 10 FROM DUAL", 1426},
        {"SELECT -1e308 - 1e308 FROM DUAL", 1426},
        {"SELECT 1e308 / 1e-10 FROM DUAL", 1426},
        // Dates out of the calendar.
        {"SELECT ADD_MONTHS(DATE '0001-01-03', -2) FROM DUAL", 1841},
        {"SELECT ADD_MONTHS(DATE '9999-12-01', 1) FROM DUAL", 1841},
        {"SELECT ROUND(DATE '9999-12-31', 'YYYY') FROM DUAL", 1841},
        {"SELECT TO_CHAR(SYSDATE + 1e300, 'YYYY') FROM DUAL", 1841},
        {"SELECT SYSDATE + 1e300 FROM DUAL", 1841},
        {"SELECT LAST_DAY(-1e300) FROM DUAL", 1841},
    };
    for (const auto& c : cases) {
        std::string msg;
        EXPECT_EQ(oraCode([&] { rows(s, c.sql); }, &msg), c.code) << c.sql << ": " << msg;
    }
    // The product is already infinite in C++, so this case sends an infinity in as a bound value,
    // which no literal in the SQL text could do.
    EXPECT_EQ(oraCode([&] { s.execute("SELECT 1 FROM DUAL WHERE 1 = :1", {core::Variant(1e308 * 10)}); }), 1426);
}

// Large arguments are not errors in these calls. Padding stops at 4000 characters, rounding to
// more places than the value has returns it unchanged, and rounding far to the left of the point
// gives 0. LPAD('x', 5, 'ab') fills four places with abab and ends in x.
TEST_F(Limits, PaddingIsBoundedAsOracleBoundsItAndRoundingFarOutIsHarmless) {
    const std::vector<ValueCase> cases = {
        {"LENGTH(LPAD('x', 1e12, 'y'))", "4000"},
        {"LENGTH(RPAD('x', 5000))", "4000"},
        {"LENGTH(LPAD('x', 4000, 'ab'))", "4000"},
        {"SUBSTR(LPAD('x', 5, 'ab'), 1, 5)", "ababx"},
        {"ROUND(1.55, 400)", "1.55"},
        {"ROUND(1.55, 2000000000)", "1.55"},
        {"ROUND(1555, -2000000000)", "0"},
        {"TRUNC(1.99, 1)", "1.9"},
    };
    for (const auto& c : cases) EXPECT_EQ(rows(s, std::string("SELECT ") + c.expr + " FROM DUAL"), c.shown) << c.expr;
}

// `shown` is compared only when `code` is 0, so cases that must fail leave it empty.
struct GrowthCase {
    const char* name;
    std::string sql;
    int code;              // 0: runs
    const char* shown;     // what it returns when it runs
};

// Texts that would grow past what Oracle returns are refused by the length
// they would have, before they are built: SQL texts end at 4000 characters,
// PL/SQL expressions at 32767, a variable at its declared length.
TEST_F(Limits, TextsPastTheirLimitAreRefusedBeforeTheyAreBuilt) {
    const std::string a4000 = "RPAD('a', 4000, 'a')", b4000 = "RPAD('b', 4000, 'b')";
    // Built in full, the inner replace of the first case would have 4000 * 4000 = 16 million
    // characters and the outer one 64 billion. Lengths count characters, not bytes: 2000 times
    // 'çã' fits 4000 although it takes 8000 bytes in UTF-8. The doubling loop reaches 16384
    // characters after 14 rounds, and the 15th would need 32768, one more than the variable holds.
    const std::vector<GrowthCase> cases = {
        {"nested replace", "SELECT LENGTH(REPLACE(REPLACE(" + a4000 + ", 'a', " + b4000 + "), 'b', " + b4000 + ")) FROM DUAL",
         1489, ""},
        {"replace one step past", "SELECT REPLACE(" + a4000 + ", 'a', 'aa') FROM DUAL", 1489, ""},
        {"replace to the limit", "SELECT LENGTH(REPLACE(RPAD('a', 2000, 'a'), 'a', 'bb')) FROM DUAL", 0, "4000"},
        {"replace of multibyte text", "SELECT LENGTH(REPLACE(RPAD('a', 2000, 'a'), 'a', 'çã')) FROM DUAL", 0, "4000"},
        {"concatenation past", "SELECT " + a4000 + " || 'x' FROM DUAL", 1489, ""},
        {"concatenation to the limit", "SELECT LENGTH(RPAD('a', 3999, 'a') || 'ç') FROM DUAL", 0, "4000"},
        {"concat function", "SELECT CONCAT(" + a4000 + ", " + b4000 + ") FROM DUAL", 1489, ""},
        {"doubling a 32767 variable",
         "DECLARE\n  V VARCHAR2(32767) := 'x';\nBEGIN\n  FOR I IN 1..40 LOOP\n    V := V || V;\n  END LOOP;\nEND;",
         6502, ""},
        {"variable past its length", "DECLARE\n  V VARCHAR2(5);\nBEGIN\n  V := 'abc' || 'def';\nEND;", 6502, ""},
        {"initial value past its length", "DECLARE\n  V VARCHAR2(3 CHAR) := 'abcd';\nBEGIN\n  NULL;\nEND;", 6502, ""},
        {"char of one", "DECLARE\n  V CHAR := 'ab';\nBEGIN\n  NULL;\nEND;", 6502, ""},
        {"multibyte text within its length", "DECLARE\n  V VARCHAR2(2) := 'çã';\nBEGIN\n  NULL;\nEND;", 0, ""},
        {"a block's own texts go past 4000",
         "DECLARE\n  V VARCHAR2(32767) := " + a4000 + ";\nBEGIN\n  V := V || V || V;\n"
         "  IF LENGTH(V) <> 12000 THEN RAISE_APPLICATION_ERROR(-20001, 'wrong length'); END IF;\nEND;",
         0, ""},
        {"a block's SQL stays within 4000",
         "DECLARE\n  V VARCHAR2(32767) := " + a4000 + ";\n  N NUMBER;\nBEGIN\n"
         "  SELECT LENGTH(V || 'x') INTO N FROM DUAL;\nEND;",
         1489, ""},
    };
    for (const auto& c : cases) {
        // Adds the case name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.name);
        std::string got, message;
        const int code = oraCode([&] { got = rows(s, c.sql); }, &message);
        EXPECT_EQ(code, c.code) << message;
        if (c.code == 0) {
            EXPECT_EQ(got, c.shown);
        }
    }
}

} // namespace
