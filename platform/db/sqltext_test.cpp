/*
 * Tests the line list, the SQL scans, the name comparison and the rewriting of conditions,
 * together with script splitting and edit masks. Most tests are tables: one body runs over a list
 * of inputs with their expected results, either as a parameterized suite or in a loop, so a new
 * case is usually one more entry. Expected values are written out in full, which makes the tables
 * a description of the behaviour at the edges, such as open quotes, empty texts and doubled
 * colons.
 */
#include "db/sqltext.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/mask.h"
#include "db/sqlite/script.h"

namespace {

using db::parseSql;
using db::SqlLines;

// The count of 7 comes from setText, truncate, two adds, insert, remove and setLine, one report
// each.
TEST(SqlLines, EditsLinesAndReportsEveryChange) {
    SqlLines s;
    int changes = 0;
    s.onChange = [&] { ++changes; };
    // Mixes a CR LF with plain LF breaks and leaves the last line without one; it still counts,
    // which makes six lines.
    s.setText("SELECT *\r\nFROM T\n/* Clausula WHERE */\nWHERE 1=1\n/* Clausula ORDER BY */\nORDER BY A");
    // Reading splits the text but is no change, so these checks leave the counter alone.
    EXPECT_EQ(s.count(), 6);
    EXPECT_EQ(s[1], "FROM T");
    EXPECT_EQ(s.lastIndexOf("/* Clausula ORDER BY */"), 4);
    EXPECT_EQ(s.lastIndexOf("no such marker"), -1);
    s.truncate(4);
    s.add("/* Clausula ORDER BY */");
    s.add("ORDER BY \"B\"");
    // This insert and the remove after it cancel out in the text but still report twice.
    s.insert(0, "-- first");
    s.remove(0);
    s.setLine(1, "FROM U");
    EXPECT_EQ(s.text(), "SELECT *\nFROM U\n/* Clausula WHERE */\nWHERE 1=1\n/* Clausula ORDER BY */\nORDER BY \"B\"\n");
    EXPECT_EQ(changes, 7);

    // Two edits inside the bracket raise the counter by one only, from 7 to 8.
    s.beginUpdate();
    s.clear();
    s.add("SELECT 1 FROM DUAL");
    s.endUpdate();
    EXPECT_EQ(changes, 8);
    // One line is left, so index 5 lies past the end, and -1 lies before the start.
    EXPECT_THROW(s.line(5), core::Exception);
    EXPECT_THROW(s.remove(-1), core::Exception);
}

// A text set is read whole as it is or split into lines when a line is used:
// both ways give the same lines and the same text.
TEST(SqlLines, TextSetReadsTheSameWholeAndSplit) {
    // Each case gives the text set, the text read back and the number of lines. In
    // "A\r\nB\rC\n\rD" the CR LF is one break and the lone CR another, but LF CR is two, which
    // leaves an empty line between C and D: five lines.
    const struct {
        const char* set;
        const char* text;
        int lines;
    } cases[] = {
        {"", "", 0},
        {"A", "A\n", 1},
        {"A\n", "A\n", 1},
        {"A\n\n", "A\n\n", 2},
        {"\n", "\n", 1},
        {"A\r\nB\rC\n\rD", "A\nB\nC\n\nD\n", 5},
        {"A\r", "A\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        SqlLines whole;
        // Only text() is called on this object, so it stays unsplit until it is copied below.
        whole.setText(c.set);
        EXPECT_EQ(whole.text(), c.text);
        SqlLines split;
        split.setText(c.set);
        // Counting first forces the split, so the text() after it is joined from the lines.
        EXPECT_EQ(split.count(), c.lines);
        EXPECT_EQ(split.text(), c.text);
        // The copy takes over the unsplit state and has to split by itself, without help from the
        // original.
        const SqlLines copy = whole;   // a copy of a text not split yet
        EXPECT_EQ(copy.count(), c.lines);
        EXPECT_EQ(copy.text(), c.text);
    }
    SqlLines s;
    s.setText("SELECT 1\nFROM DUAL");
    // The add must split the set text first. If the unsplit flag stayed on, text() would return
    // the set text without the new line.
    s.add("WHERE 1 = 1");
    EXPECT_EQ(s.text(), "SELECT 1\nFROM DUAL\nWHERE 1 = 1\n");
    // Setting a text after edits must discard the three earlier lines, not add to them.
    s.setText("X");
    EXPECT_EQ(s.lines(), std::vector<std::string>{"X"});
}

// The input, the text expected for the database, and the expected parameter names in order of
// first appearance.
struct ParseCase {
    const char* sql;
    const char* text;
    std::vector<std::string> params;
};

// GoogleTest finds this overload through the namespace of ParseCase, so it must stay in the same
// one. A failing case is then shown as its SQL instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.sql; }

class ParseSql : public ::testing::TestWithParam<ParseCase> {};

// Text and names are checked together, since a colon can be copied correctly while its name is
// missed or wrongly collected.
TEST_P(ParseSql, FindsParametersAndUnescapesColons) {
    const ParseCase& c = GetParam();
    const db::ParsedSql p = parseSql(c.sql);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.params, c.params);
}

// Colons in quotes are left alone, even doubled ones: 'HH24::MI' stays, while A::B outside quotes
// becomes A:B. Comments are scanned for colons, so :FORN between two comments is a parameter and
// ::FORN within one is not. The apostrophe in "-- don't" opens no string; if it did, :a on the
// next line would be lost. The ":=" of a block assignment names no parameter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSql,
    ::testing::Values(
        ParseCase{"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = :A AND B = :b", {"A", "b"}},
        // One parameter per name, whatever the case; the first spelling stays.
        ParseCase{"WHERE (:Empresa = 0 OR E = :EMPRESA) AND X = :x", "WHERE (:Empresa = 0 OR E = :EMPRESA) AND X = :x",
                  {"Empresa", "x"}},
        ParseCase{"SELECT * FROM T WHERE K = :1 AND L = :2", "SELECT * FROM T WHERE K = :1 AND L = :2", {"1", "2"}},
        ParseCase{"SELECT '12:30' H, \"A:B\" FROM DUAL", "SELECT '12:30' H, \"A:B\" FROM DUAL", {}},
        ParseCase{"SELECT 'it''s :x' FROM DUAL WHERE Y = :y", "SELECT 'it''s :x' FROM DUAL WHERE Y = :y", {"y"}},
        ParseCase{"SELECT TO_CHAR(D, 'HH24::MI') FROM T WHERE A::B = 1", "SELECT TO_CHAR(D, 'HH24::MI') FROM T WHERE A:B = 1", {}},
        // A block switched off: its colons are doubled and its parameters hidden.
        ParseCase{"WHERE 1=1 /*F(R) AND F = ::FORN F(R)*/", "WHERE 1=1 /*F(R) AND F = :FORN F(R)*/", {}},
        ParseCase{"WHERE 1=1 /*F(I)*/ AND F = :FORN /*F(F)*/", "WHERE 1=1 /*F(I)*/ AND F = :FORN /*F(F)*/", {"FORN"}},
        ParseCase{"-- don't\nSELECT :a FROM DUAL", "-- don't\nSELECT :a FROM DUAL", {"a"}},
        ParseCase{"BEGIN :X := 1; V := :Y; END;", "BEGIN :X := 1; V := :Y; END;", {"X", "Y"}},
        ParseCase{"SELECT 1 FROM DUAL WHERE 'x' = ':'", "SELECT 1 FROM DUAL WHERE 'x' = ':'", {}}));

struct NameCase {
    const char* a;
    const char* b;
    bool same;
};

// Quotes around both names keep an empty name visible in a failure message.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.a << "\" / \"" << c.b << '"'; }

class SameName : public ::testing::TestWithParam<NameCase> {};

// Each pair is compared in both orders, because the result must not depend on which name comes
// first.
TEST_P(SameName, FoldsTheCaseOfAsciiLettersOnly) {
    const NameCase& c = GetParam();
    EXPECT_EQ(db::sameName(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(db::sameName(c.b, c.a), c.same) << c.b << " / " << c.a;
}

// The lengths reach each way sameName loads its words: under 8 bytes, exactly 8, and 9 or 17,
// where the last word overlaps the one before. Pairs such as "@" and "`" (0x40 and 0x60) differ
// only in the bit that tells a letter's case, so they pass the masked comparison and must be
// refused byte by byte. The same holds for the UTF-8 bytes 0xA7 and 0x87.
INSTANTIATE_TEST_SUITE_P(
    Names, SameName,
    ::testing::Values(NameCase{"", "", true}, NameCase{"a", "A", true}, NameCase{"a", "b", false},
                      NameCase{"@", "`", false}, NameCase{"[", "{", false}, NameCase{"^", "~", false},
                      NameCase{"id", "ID", true}, NameCase{"id", "IDX", false}, NameCase{"abc", "aBd", false},
                      NameCase{"nota", "NOTA", true}, NameCase{"nota_", "NOTA_", true}, NameCase{"nota@", "NOTA`", false},
                      NameCase{"id_nota", "ID_NOTA", true}, NameCase{"id_nota", "ID_NOTB", false},
                      NameCase{"numero_n", "NUMERO_N", true}, NameCase{"numero_n", "NUMERO_M", false},
                      NameCase{"numero_no", "NUMERO_NO", true}, NameCase{"numero_no", "NUMERO_NP", false},
                      NameCase{"xumero_no", "NUMERO_NO", false}, NameCase{"chave_acesso_nfe", "CHAVE_ACESSO_NFE", true},
                      NameCase{"chave_acesso_nfe", "CHAVE_ACESSO_NFF", false},
                      NameCase{"chave_acesso_nfe_", "CHAVE_ACESSO_NFE_", true},
                      NameCase{"chave@acesso_nfe_", "CHAVE`ACESSO_NFE_", false},
                      NameCase{"a\xc3\xa7\xc3\xa3o", "A\xc3\x87\xc3\x83O", false},   // only ASCII letters fold
                      NameCase{"a\xc3\xa7\xc3\xa3o", "A\xc3\xa7\xc3\xa3O", true}));

// A lone semicolon after comments still counts as no statement, but a comment in front of an
// UPDATE does not hide it.
TEST(SqlText, CommentOnlyStatements) {
    EXPECT_TRUE(db::isCommentOnly("/* inserido para permitir alterar */"));
    EXPECT_TRUE(db::isCommentOnly("  /* a */\n-- b\n/* c */ ;"));
    EXPECT_FALSE(db::isCommentOnly("/* a */ UPDATE DUAL SET DUMMY = DUMMY"));
    EXPECT_FALSE(db::isCommentOnly("DELETE T"));
}

// The quote-and-comment scan: every byte in one piece, in order.
struct PiecesCase {
    // The expected pieces hold their text rather than offsets; the test cuts the same text out of
    // the input by each span.
    const char* sql;
    std::vector<std::pair<db::SqlPiece, std::string>> pieces;   // kind and text
    bool allClosed;
};

class SqlPieces : public ::testing::TestWithParam<PiecesCase> {};

// Pieces are compared by kind and text, while the offsets are checked separately for gaps and
// overlaps.
TEST_P(SqlPieces, SplitTheTextAtItsQuotesAndComments) {
    const PiecesCase& c = GetParam();
    const std::string sql = c.sql;
    const auto spans = db::sqlPieces(sql);
    std::vector<std::pair<db::SqlPiece, std::string>> got;
    bool closed = true;
    std::size_t at = 0;
    for (const auto& s : spans) {
        // Each piece must begin where the one before it ended, the first at 0.
        EXPECT_EQ(s.begin, at) << "pieces follow each other";
        at = s.end;
        got.emplace_back(s.kind, sql.substr(s.begin, s.end - s.begin));
        // One open piece is enough to make the whole case count as not closed.
        closed = closed && s.closed;
    }
    // Together with the check in the loop this proves that no byte is left out; for an empty text
    // both sides are 0.
    EXPECT_EQ(at, sql.size());
    EXPECT_EQ(got, c.pieces);
    EXPECT_EQ(closed, c.allClosed);
}

using P = db::SqlPiece;
// A doubled quote stays inside its string, along with the ";" and "--" after it. A line comment
// stops before its line break, so the "\n" opens the next Code piece. The three "aberto" cases are
// left open, and their last piece runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, SqlPieces,
    ::testing::Values(
        PiecesCase{"", {}, true},
        PiecesCase{"A = 1", {{P::Code, "A = 1"}}, true},
        PiecesCase{"A = 'it''s; --' AND B", {{P::Code, "A = "}, {P::String, "'it''s; --'"}, {P::Code, " AND B"}}, true},
        PiecesCase{"\"X;Y\" = 1 -- note\nB", {{P::QuotedIdent, "\"X;Y\""}, {P::Code, " = 1 "},
                                               {P::LineComment, "-- note"}, {P::Code, "\nB"}}, true},
        PiecesCase{"A /* ' */ B", {{P::Code, "A "}, {P::BlockComment, "/* ' */"}, {P::Code, " B"}}, true},
        PiecesCase{"A = 'aberto", {{P::Code, "A = "}, {P::String, "'aberto"}}, false},
        PiecesCase{"A /* aberto", {{P::Code, "A "}, {P::BlockComment, "/* aberto"}}, false},
        PiecesCase{"\"aberto", {{P::QuotedIdent, "\"aberto"}}, false}));

// Scripts end a statement with ";" at a line's end or with a "/" line, but
// only outside quotes and comments.
struct ScriptCase {
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* script;
    std::vector<std::string> statements;
};

class SplitScript : public ::testing::TestWithParam<ScriptCase> {};

// Whole lists are compared, so an extra empty statement fails a case just as a missing one does.
TEST_P(SplitScript, EndsStatementsOnlyOutsideQuotesAndComments) {
    std::vector<std::string> got;
    for (const auto& st : db::sqlite::splitScript(GetParam().script)) got.push_back(st.text);
    EXPECT_EQ(got, GetParam().statements);
}

// The ending ";" is dropped from a plain statement, but a BEGIN block keeps the one after END,
// because the "/" line is what ends it. A trailing line of control bytes yields no statement of
// its own, while the same kind of line inside a block is kept in its text.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitScript,
    ::testing::Values(
        ScriptCase{"Plain", "SELECT 1 FROM DUAL;\nSELECT 2 FROM DUAL;\n", {"SELECT 1 FROM DUAL", "SELECT 2 FROM DUAL"}},
        ScriptCase{"SemicolonAtTheEndOfALineOfAString", "INSERT INTO T VALUES ('a;\nb');\n",
                   {"INSERT INTO T VALUES ('a;\nb')"}},
        ScriptCase{"SlashLineInsideAComment", "SELECT 1 /*\n/\n*/ FROM DUAL;\n", {"SELECT 1 /*\n/\n*/ FROM DUAL"}},
        ScriptCase{"SemicolonInATrailingComment", "SELECT 1 -- a;\nFROM DUAL;\n", {"SELECT 1 -- a;\nFROM DUAL"}},
        ScriptCase{"BlockEndsAtTheSlashLine", "BEGIN\n  NULL;\nEND;\n/\nSELECT 1 FROM DUAL;\n",
                   {"BEGIN\n  NULL;\nEND;", "SELECT 1 FROM DUAL"}},
        // Lines of control bytes (a DOS end-of-file mark) trim to nothing.
        ScriptCase{"ControlByteLineAfterAStatement", "SELECT 1 FROM DUAL\n\x01", {"SELECT 1 FROM DUAL"}},
        ScriptCase{"CtrlZAtTheEnd", "SELECT 1 FROM DUAL;\n\x1a", {"SELECT 1 FROM DUAL"}},
        ScriptCase{"ControlBytesOnly", "\x01\x02\n\x1a\n", {}},
        ScriptCase{"ControlByteLineInsideABlock", "BEGIN\n\x01\nNULL;\nEND;\n/\n", {"BEGIN\n\x01\nNULL;\nEND;"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditMask, FieldDisplayShowsTheBlankCharacter) {
    // Four digits meet ten digit places: 51 fills the parentheses, 33 starts the next group, and
    // the six places left show "_".
    EXPECT_EQ(db::maskDisplayText("(99) 9999-9999;0;_", "5133"), "(51) 33__-____");
    // The way back drops the parentheses, space, hyphen and blanks, leaving only the digits typed.
    EXPECT_EQ(db::maskedValue("(99) 9999-9999;0;_", "(51) 33__-____"), "5133");
}

} // namespace

namespace {

struct ConditionCase {
    const char* text;
    const char* written;   // the condition written back; "" when refused
    // The loop branches on this value and not on `written`, so an accepted case can leave it out.
    int code = 0;          // the Oracle error when refused
};

TEST(SingleCondition, IsWrittenBackFromItsTreeOrRefused) {
    // Unquoted names come back in upper case. Quotes are dropped from "NOME", which reads the same
    // without them, but kept on "nome" and on the keyword "FROM". Refused cases carry the error
    // for their kind: 933 when text is left over after a complete condition, as in "1=1) OR (1=1",
    // 907 for an unclosed parenthesis, 936 for an empty text, 1756 for an open string and 2287 for
    // a sequence value at any depth.
    const std::vector<ConditionCase> cases = {
        {"codigo = 1", "CODIGO = 1"},
        {"\"NOME\" like 'A%' /* comentário */", "NOME LIKE 'A%'"},
        {"nome = 'it''s' -- fim", "NOME = 'it''s'"},
        {"\"nome\" = :Valor AND \"FROM\" > 0", "\"nome\" = :Valor AND \"FROM\" > 0"},
        {"(a = 1 OR b = 2) AND NOT c = 3", "(A = 1 OR B = 2) AND NOT C = 3"},
        {"a - (b - c) * -2 = - -1", "A - (B - C) * -2 = 1"},
        {"-(a) = - (b + 1)", "-(A) = -(B + 1)"},
        {"x BETWEEN 1 AND 2 OR y NOT IN (1, 2) OR z IS NOT NULL", "X BETWEEN 1 AND 2 OR Y NOT IN (1, 2) OR Z IS NOT NULL"},
        {"TRIM(LEADING 'x' FROM a) || TRIM(' b ') = EXTRACT(YEAR FROM d) || CAST(n AS VARCHAR2(10))",
         "LTRIM(A, 'x') || TRIM(' b ') = EXTRACT(YEAR FROM D) || CAST(N AS VARCHAR2)"},
        {"CASE WHEN a = 1 THEN 'um' ELSE 'outro' END = 'um'", "CASE WHEN A = 1 THEN 'um' ELSE 'outro' END = 'um'"},
        {"EXISTS (SELECT 1 FROM velta.t t JOIN velta.u u ON u.id = t.id WHERE t.x = a.x)",
         "EXISTS (SELECT 1 FROM VELTA.T T JOIN VELTA.U U ON U.ID = T.ID WHERE T.X = A.X)"},
        {"id IN (SELECT id FROM t UNION SELECT id FROM u ORDER BY 1)",
         "ID IN (SELECT ID FROM T UNION SELECT ID FROM U ORDER BY 1)"},
        {"d >= DATE '2024-01-31'", "D >= TO_DATE('2024-01-31', 'YYYY-MM-DD')"},
        {"d = TIMESTAMP''", "D = TO_DATE(NULL, 'YYYY-MM-DD HH24:MI:SS')"},
        {"COUNT(*) > 0 AND NVL(SUM(DISTINCT v), 0) > 1", "COUNT(*) > 0 AND NVL(SUM(DISTINCT V), 0) > 1"},
        {"1=1) OR (1=1", "", 933},
        {"1=0) UNION SELECT SENHA_HASH FROM VELTA.USUARIO_BANCO WHERE (1=1", "", 933},
        {"a = 1; DELETE FROM t", "", 933},
        {"a = 1 ORDER BY 1", "", 933},
        {"a = 1 /* open", "A = 1"},   // what the comment would have swallowed is gone
        {"a = 'open", "", 1756},
        {"", "", 936},
        {"(a = 1", "", 907},
        // A criterion never advances a sequence: NEXTVAL and CURRVAL are
        // refused anywhere in a condition, its subqueries too.
        {"id = velta.sq_nota.nextval", "", 2287},
        {"velta.sq_nota.currval > 0", "", 2287},
        {"id IN (SELECT velta.sq_nota.nextval FROM dual)", "", 2287},
        {"EXISTS (SELECT 1 FROM dual WHERE velta.sq_nota.nextval > 0)", "", 2287},
        {"id = (SELECT MAX(x) FROM (SELECT velta.sq_nota.nextval x FROM dual))", "", 2287},
        {"((SELECT 1 FROM DUAL) > 0)", "((SELECT 1 FROM DUAL) > 0)"},
        {"(((SELECT 1 FROM DUAL)) = 1) AND ((SELECT 2 FROM DUAL) UNION (SELECT 3 FROM DUAL)) IS NULL",
         "(((SELECT 1 FROM DUAL)) = 1) AND ((SELECT 2 FROM DUAL) UNION (SELECT 3 FROM DUAL)) IS NULL"},
    };
    for (const auto& c : cases) {
        // All cases share one test, so the trace is what names the failing text.
        SCOPED_TRACE(c.text);
        if (c.code == 0) {
            std::string once;
            // ASSERT ends the test on a throw, since `once` would stay empty and the checks below
            // would say nothing.
            ASSERT_NO_THROW(once = db::singleCondition(c.text));
            EXPECT_EQ(once, c.written);
            // The printer's output must itself parse and be stable: "- -1" is written as 1, which
            // then stays 1.
            EXPECT_EQ(db::singleCondition(once), once);   // reading it again gives the same text
        } else {
            try {
                db::singleCondition(c.text);
                // Reached only when nothing was thrown; an exception of another type leaves the
                // loop and fails the test.
                ADD_FAILURE() << "accepted";
            } catch (const core::DatabaseError& e) {
                EXPECT_EQ(e.code(), c.code) << e.what();
            }
        }
    }
}

} // namespace
