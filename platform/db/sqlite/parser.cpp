/*
 * Turns the text of one Oracle SQL statement, PL/SQL block or lone condition into a syntax tree by
 * recursive descent. The two entry functions at the end build a Parser, which tokenizes the whole
 * text, pairs up its parentheses and then moves one cursor over the tokens while the grammar
 * methods consume them and fill in nodes. Expressions pass through one method per precedence
 * level, from OR down to single operands, and statements, queries and PL/SQL blocks call into that
 * same ladder. The methods share the cursor, a nesting budget, a ban on sequences and a PL/SQL
 * flag; the budget and the ban are given back by scope guards. The first error raises an ORA code
 * and ends the parse, with one code set apart for constructs that are recognized but not
 * supported.
 */
#include "db/sqlite/parser.h"

#include <charconv>
#include <set>

#include "db/sqlite/errors.h"
#include "db/sqlite/lexer.h"

namespace db::sqlite::dialect {

// Parts {"HR", "EMP"} give "HR.EMP" and no parts give an empty string. The database link of the
// name is not included, so a caller that needs it has to read it separately.
std::string Name::joined() const {
    std::string r;
    for (const auto& p : parts) {
        if (!r.empty()) r += '.';
        r += p;
    }
    return r;
}

// Precision takes precedence over size: NUMBER with precision 10 and scale 2 gives "NUMBER(10,2)",
// VARCHAR2 with size 30 gives "VARCHAR2(30)", and a type with neither is written bare.
std::string ColumnDef::typeText() const {
    std::string r = type;
    if (precision > 0) {
        r += "(" + std::to_string(precision);
        if (scale >= 0) r += "," + std::to_string(scale);
        r += ")";
    } else if (size > 0) {
        r += "(" + std::to_string(size) + ")";
    }
    return r;
}

namespace {

// Words that end an expression or a table reference: never taken as aliases.
const std::set<std::string, std::less<>>& reserved() {
    // Built on first use and shared from then on. std::less<> lets a string_view be looked up
    // without making a string. The words are upper case and compared exactly, so callers must pass
    // upper-case text.
    static const std::set<std::string, std::less<>> words = {
        "FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT", "EXCEPT",
        "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "AND",
        "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "INTO", "VALUES", "SET", "THEN", "WHEN",
        "ELSE", "END", "AS", "CONNECT", "START", "FOR", "WITH", "OUTER", "SELECT", "BY",
        "ESCAPE", "LOOP", "RETURNING", "NULLS", "ASC", "DESC", "EXCEPTION", "ELSIF", "MODEL",
        "PIVOT", "UNPIVOT", "SAMPLE", "PARTITION", "OFFSET", "FETCH", "LIMIT", "WINDOW",
    };
    return words;
}

// How deep a statement may nest. Every nesting (parentheses, a subquery, a
// block, an operator applied to an operator) costs kNesting, every further
// operand of a chain ("a OR b OR c ...", "a + b + c ...") one; the syntax tree
// of a statement within the limit is at most kMaxDepth deep, which keeps the
// parser, the printer and the tree's destruction far from the end of the stack.
constexpr int kMaxDepth = 1000;
// With 4 per nesting, 250 open nestings reach the limit of 1000 exactly and the next one raises.
constexpr int kNesting = 4;

// Serves one text: nothing resets the cursor, the depth or the PL/SQL flag, so a second text needs
// a new Parser. Methods expect the cursor on the first token of their construct, unless noted, and
// leave it on the first token they don't own, which is how callers detect separators and clause
// words.
class Parser {
public:
    // The tokens must exist before the parentheses are matched; the initializer list runs before
    // the body, which gives that order.
    explicit Parser(std::string_view text) : src_(text), t_(tokenize(text)) { matchParentheses(); }

    // The whole condition is parsed with sequences banned, and anything left after it is an error:
    // "a = 1 b" stops at b with ORA-00933 instead of silently dropping the tail.
    ExprPtr conditionAndEnd() {
        if (at().kind == Tok::End) fail(ora::MissingExpression, "missing expression");
        NoSequence condition(*this);
        ExprPtr e = expr();
        if (at().kind != Tok::End) notEnded();
        return e;
    }

    // Empty text is caught here so that it gets its own message. One trailing semicolon is
    // optional after plain SQL; a block has already taken its own terminators in statement(), so
    // none is accepted for it here.
    StatementPtr statementAndEnd() {
        if (at().kind == Tok::End) raiseOra(900, "invalid SQL statement (empty text)");
        StatementPtr st = statement();
        if (st->kind != Statement::Block) acceptSym(";");
        if (at().kind != Tok::End) notEnded();
        return st;
    }

private:
    std::string_view src_;
    // Not changed after construction, so references returned by at() and next() stay valid while
    // the cursor moves on.
    std::vector<Token> t_;
    std::size_t p_ = 0;
    // Set when a top-level block starts and left set for the rest of the text; it is what allows
    // SELECT ... INTO in selectCore().
    bool inPlsql_ = false;
    // Cost of the nestings and chain links now open, compared with kMaxDepth in deeper().
    int depth_ = 0;
    // Index of the ")" closing each "(" (npos: none, and for other tokens).
    std::vector<std::size_t> closing_;
    // Inside a condition, a clause or a subquery, where a sequence cannot be
    // read (its next value would depend on how often the clause runs).
    int noSequence_ = 0;
    // A counter with a scope guard rather than a flag, because the banned regions nest: leaving a
    // subquery inside a WHERE takes the count from 2 to 1, and the rest of the WHERE stays banned.
    struct NoSequence {
        Parser& p;
        explicit NoSequence(Parser& parser) : p(parser) { ++p.noSequence_; }
        ~NoSequence() { --p.noSequence_; }
        NoSequence(const NoSequence&) = delete;
        NoSequence& operator=(const NoSequence&) = delete;
    };

    // One pass with a stack of open positions. For "( ( ) )" at indexes 0 to 3 it records
    // closing_[1] = 2 and closing_[0] = 3. Unbalanced parentheses raise nothing here; the grammar
    // methods report them when they reach the spot.
    void matchParentheses() {
        closing_.assign(t_.size(), std::string::npos);
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < t_.size(); ++i) {
            if (t_[i].isSym("(")) {
                open.push_back(i);
            } else if (t_[i].isSym(")") && !open.empty()) {
                closing_[open.back()] = i;
                open.pop_back();
            }
        }
    }
    // Whether the group the "(" at `i` opens holds a query: "(SELECT ...",
    // "((SELECT ...))" or "((SELECT ...) UNION ...)", but not the condition
    // "((SELECT ...) > 0)", which begins with a scalar subquery.
    bool queryGroup(std::size_t i) const {
        // Each round looks one parenthesis deeper. In "((SELECT ...) UNION ...)" the inner group
        // is followed by UNION, so the search moves in, finds SELECT and answers yes; in "((SELECT
        // ...) > 0)" the inner group is followed by ">" and the answer is no.
        for (;;) {
            if (i + 1 >= t_.size()) return false;
            const Token& first = t_[i + 1];
            if (first.isWord("SELECT")) return true;
            if (!first.isSym("(")) return false;
            const std::size_t inner = closing_[i + 1];
            // Covers an inner parenthesis that is never closed and one that closes on the last
            // token: there is nothing after it to judge by.
            if (inner == std::string::npos || inner + 1 >= t_.size()) return false;
            const Token& after = t_[inner + 1];
            if (!(after.isSym(")") || after.isWord("UNION") || after.isWord("MINUS") || after.isWord("EXCEPT") ||
                  after.isWord("INTERSECT") || after.isWord("ORDER")))
                return false;
            ++i;
        }
    }
    // Just after a "(": whether a query follows (a subquery rather than an expression list).
    bool subqueryAhead() const { return word("SELECT") || (sym("(") && p_ > 0 && queryGroup(p_ - 1)); }

    // The cost is added before the test, so the amount a guard gives back matches what was added.
    // When a Nested constructor raises, its destructor does not run and depth_ stays high, but the
    // error ends the parse and the count is not read again.
    void deeper(int cost) {
        depth_ += cost;
        if (depth_ > kMaxDepth)
            raiseOra(ora::Unsupported, "unimplemented feature: statement nested too deeply (near " + near() + ")");
    }
    // One level of nesting while it lives.
    struct Nested {
        // Needed wherever a method can reach itself again, since that recursion is what uses up
        // the stack. A new recursive rule that goes through neither expr() nor query() needs its
        // own guard.
        Parser& p;
        explicit Nested(Parser& parser) : p(parser) { p.deeper(kNesting); }
        ~Nested() { p.depth_ -= kNesting; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    };
    // Further operands of a chain, given back when the chain is parsed.
    struct Chain {
        // A chain is parsed in a loop, so it costs no stack while parsing, yet it builds a tree
        // that leans left and grows one level per operand. That is why operands count although
        // nothing recurses here.
        Parser& p;
        int links = 0;
        explicit Chain(Parser& parser) : p(parser) {}
        // Counts the link before charging it, so the destructor gives back the right amount even
        // when deeper() raises.
        void link() { ++links; p.deeper(1); }
        ~Chain() { p.depth_ -= links; }
        Chain(const Chain&) = delete;
        Chain& operator=(const Chain&) = delete;
    };

    // Looking past the end yields the last token. This relies on the token list never being empty
    // and on its last token being Tok::End, so that lookahead of any distance needs no bounds
    // check in the callers.
    const Token& at(std::size_t ahead = 0) const {
        std::size_t i = p_ + ahead;
        return i < t_.size() ? t_[i] : t_.back();
    }
    // Returns the token it steps over. The cursor stops on the last token, so calling it at the
    // end of the text returns that token again.
    const Token& next() { const Token& tk = at(); if (p_ < t_.size() - 1) ++p_; return tk; }
    bool word(std::string_view w, std::size_t ahead = 0) const { return at(ahead).isWord(w); }
    bool sym(std::string_view s, std::size_t ahead = 0) const { return at(ahead).isSym(s); }
    // The accept methods consume on a match and otherwise leave the cursor alone, so they can be
    // tried one after another; the expect methods raise instead of returning false.
    bool acceptWord(std::string_view w) { if (word(w)) { next(); return true; } return false; }
    bool acceptSym(std::string_view s) { if (sym(s)) { next(); return true; } return false; }

    // Quotes the token under the cursor as it was written, so an error should be raised before the
    // offending token is consumed if the message is to point at it.
    std::string near() const {
        const Token& tk = at();
        if (tk.kind == Tok::End) return "end of text";
        return "\"" + tk.raw + "\"";
    }
    [[noreturn]] void fail(int code, const std::string& what) const {
        raiseOra(code, what + " (near " + near() + ")");
    }
    [[noreturn]] void notEnded() const { fail(933, "SQL command not properly ended"); }
    // Uses a code of its own, so that a valid Oracle construct this parser does not take can be
    // told from a syntax error.
    [[noreturn]] void unsupported(const std::string& construct) const {
        raiseOra(ora::Unsupported, "unimplemented feature: " + construct);
    }
    void expectWord(std::string_view w) {
        if (!acceptWord(w)) fail(w == "FROM" ? 923 : 905, std::string("missing keyword ") + std::string(w));
    }
    // Maps the common symbols to Oracle's own codes, 907, 906 and 917; other symbols share the
    // general 900.
    void expectSym(std::string_view s) {
        if (!acceptSym(s)) {
            if (s == ")") fail(907, "missing right parenthesis");
            if (s == "(") fail(906, "missing left parenthesis");
            if (s == ",") fail(917, "missing comma");
            fail(900, "expected \"" + std::string(s) + "\"");
        }
    }

    bool isIdent(std::size_t ahead = 0) const {
        const Token& tk = at(ahead);
        return tk.kind == Tok::Ident || tk.kind == Tok::QuotedIdent;
    }
    // Accepts reserved words too, since it checks the kind of token and not its text. Where a
    // clause word could follow instead of a name, aliasAhead() has to be asked first.
    std::string ident() {
        if (!isIdent()) fail(904, "invalid identifier");
        return next().text;
    }
    // In "FROM t WHERE ..." the reserved() lookup is what keeps WHERE from becoming the alias of
    // t. A new clause word that may follow a table or a select item has to be added to that set.
    // Quoted identifiers are never clause words and always qualify.
    bool aliasAhead() const {
        const Token& tk = at();
        if (tk.kind == Tok::QuotedIdent) return true;
        return tk.kind == Tok::Ident && !reserved().count(tk.text);
    }
    Name dottedName() {
        Name n;
        n.parts.push_back(ident());
        // The dot is taken only when an identifier follows it, so in "t.5" or "t.*" the dot is
        // left for the caller to deal with.
        while (sym(".") && (at(1).kind == Tok::Ident || at(1).kind == Tok::QuotedIdent)) {
            next();
            n.parts.push_back(ident());
        }
        link(n);
        return n;
    }
    // "@LINK" after a name: the object lives in the database of that link.
    void link(Name& n) {
        if (!acceptSym("@")) return;
        n.link = ident();
        while (sym(".") && isIdent(1)) {
            next();
            n.link += "." + ident();
        }
    }
    // The sign is a token of its own, so the digits are read without it and negated at the end.
    // The conversion has to use up the whole token: "1.5" stops at the point and raises ORA-02017,
    // while digits beyond 64 bits raise the overflow error.
    std::int64_t integer() {
        bool neg = acceptSym("-");
        if (at().kind != Tok::Number) fail(2017, "integer value required");
        const std::string& text = at().text;
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc::result_out_of_range) fail(ora::NumericOverflow, "numeric overflow");
        if (ec != std::errc() || end != text.data() + text.size()) fail(2017, "integer value required");
        next();
        return neg ? -v : v;
    }
    // A length, precision or scale of a type: an integer within [lo, hi].
    int bounded(std::int64_t v, std::int64_t lo, std::int64_t hi, int code, const std::string& what) const {
        // The range is tested on the 64-bit value before narrowing, so a huge number raises the
        // given code rather than wrapping into an int that looks valid.
        if (v < lo || v > hi) raiseOra(code, what);
        return static_cast<int>(v);
    }

    // Oracle's label of an expression: its text without blanks, unquoted words upper case.
    std::string label(std::size_t from, std::size_t to) const {
        // Takes the tokens from `from` up to but not including `to`. For "nvl(a, 0) + 1" the
        // result is "NVL(A,0)+1": blanks are never tokens, and words contribute their normalized
        // text where symbols and literals contribute what was written. Quoted names lose their
        // quotes.
        std::string r;
        for (std::size_t i = from; i < to && i < t_.size(); ++i) {
            const Token& tk = t_[i];
            switch (tk.kind) {
            case Tok::Ident: r += tk.text; break;
            case Tok::QuotedIdent: r += tk.text; break;
            case Tok::Bind: r += ":" + tk.text; break;
            default: r += tk.raw; break;
            }
        }
        return r;
    }

    // ---- statements ----

    StatementPtr statement() {
        // The first word picks the branch. Branches that call insert(), update(), create(),
        // alter(), query() or block() leave that word in place because those methods consume it
        // themselves; the short statements consume it here. A new branch must do one or the other,
        // not both.
        auto st = std::make_shared<Statement>();
        const Token& tk = at();
        if (tk.isWord("SELECT") || tk.isSym("(")) {
            st->kind = Statement::Select;
            st->query = query();
        } else if (tk.isWord("WITH")) {
            unsupported("WITH clause");
        } else if (tk.isWord("INSERT")) {
            insert(*st);
        } else if (tk.isWord("UPDATE")) {
            update(*st);
        } else if (tk.isWord("DELETE")) {
            next();
            st->kind = Statement::Delete;
            acceptWord("FROM");
            st->table = dottedName();
            // SET, WHERE and the like are reserved, so "DELETE FROM t WHERE" goes on to the
            // condition with no alias.
            if (aliasAhead()) st->alias = ident();
            if (acceptWord("WHERE")) st->where = condition();
        } else if (tk.isWord("CREATE")) {
            create(*st);
        } else if (tk.isWord("DROP")) {
            next();
            st->kind = Statement::Drop;
            // The kind of object is checked before it is consumed, so the message names the word
            // that was written.
            if (!(word("TABLE") || word("VIEW") || word("SEQUENCE") || word("INDEX")))
                unsupported("DROP " + at().raw);
            st->objectType = next().text;
            st->table = dottedName();
            if (acceptWord("CASCADE")) expectWord("CONSTRAINTS");
            acceptWord("PURGE");
        } else if (tk.isWord("ALTER")) {
            alter(*st);
        } else if (tk.isWord("TRUNCATE")) {
            next();
            expectWord("TABLE");
            st->kind = Statement::Truncate;
            st->table = dottedName();
        } else if (tk.isWord("SET")) {
            next();
            if (!acceptWord("ROLE")) unsupported("SET " + at().raw);
            st->kind = Statement::SetRole;
            st->role = ident();
            if (acceptWord("IDENTIFIED")) {
                expectWord("BY");
                const Token& pw = at();
                if (pw.kind != Tok::Ident && pw.kind != Tok::QuotedIdent && pw.kind != Tok::String &&
                    pw.kind != Tok::Number)
                    fail(988, "missing or invalid password(s)");
                // An unquoted password is taken as typed, because the text of an unquoted word is
                // upper case and would change it. The other kinds of token use their text, which
                // leaves out the quoting.
                st->password = pw.kind == Tok::Ident ? pw.raw : pw.text;
                next();
            }
        } else if (tk.isWord("COMMIT")) {
            next();
            acceptWord("WORK");
            st->kind = Statement::Commit;
        } else if (tk.isWord("ROLLBACK")) {
            next();
            acceptWord("WORK");
            if (word("TO")) unsupported("ROLLBACK TO SAVEPOINT");
            st->kind = Statement::Rollback;
        } else if (tk.isWord("BEGIN") || tk.isWord("DECLARE")) {
            st->kind = Statement::Block;
            // Must be set before block() runs, since the SELECT ... INTO statements inside it
            // check the flag.
            inPlsql_ = true;
            st->block = block();
            // The semicolon and the slash that closes a block in Oracle scripts are both optional
            // and belong to this branch, not to statementAndEnd().
            acceptSym(";");
            acceptSym("/");
        } else if (tk.isWord("COMMENT")) {
            // Comments on objects are documentation only.
            while (at().kind != Tok::End && !sym(";")) next();
            st->kind = Statement::Noop;
        } else if (tk.isWord("MERGE") || tk.isWord("GRANT") || tk.isWord("REVOKE") ||
                   tk.isWord("EXPLAIN") || tk.isWord("LOCK") || tk.isWord("SAVEPOINT") ||
                   tk.isWord("CALL") || tk.isWord("EXECUTE") || tk.isWord("EXEC")) {
            unsupported(tk.text + " statement");
        } else {
            fail(900, "invalid SQL statement");
        }
        return st;
    }

    void insert(Statement& st) {
        next();
        st.kind = Statement::Insert;
        if (word("ALL") || word("FIRST")) unsupported("multi-table INSERT");
        expectWord("INTO");
        st.table = dottedName();
        if (aliasAhead() && !word("VALUES") && !word("SELECT")) st.alias = ident();
        // A parenthesis after the table opens either the column list or a query in parentheses;
        // the token behind it decides. Only the last part of a column name is kept, so "T.ID" is
        // stored as "ID".
        if (sym("(") && !word("SELECT", 1)) {
            next();
            do {
                Name c = dottedName();
                st.columns.push_back(c.last());
            } while (acceptSym(","));
            expectSym(")");
        }
        if (acceptWord("VALUES")) {
            expectSym("(");
            // One VALUES list makes one entry in rows. Its expressions are read outside any
            // NoSequence guard, so S.NEXTVAL is allowed as an inserted value.
            std::vector<ExprPtr> row;
            do row.push_back(expr()); while (acceptSym(","));
            expectSym(")");
            st.rows.push_back(std::move(row));
        } else if (word("SELECT") || sym("(")) {
            st.query = query();
        } else {
            fail(926, "missing VALUES keyword");
        }
        if (word("RETURNING")) unsupported("RETURNING clause");
    }

    void update(Statement& st) {
        next();
        st.kind = Statement::Update;
        st.table = dottedName();
        if (aliasAhead()) st.alias = ident();
        expectWord("SET");
        do {
            // Both forms of assignment share this node. "a = 1" gives one column, and "(a, b) =
            // (SELECT ...)" gives two columns with a subquery node as the single value, so the
            // number of columns does not tell how many values the expression holds.
            Assignment a;
            if (acceptSym("(")) {
                do a.columns.push_back(dottedName().last()); while (acceptSym(","));
                expectSym(")");
            } else {
                a.columns.push_back(dottedName().last());
            }
            expectSym("=");
            // The "=" after the column has to be consumed before this call, or the expression
            // parser would read it as a comparison.
            a.value = expr();
            st.sets.push_back(std::move(a));
        } while (acceptSym(","));
        if (acceptWord("WHERE")) st.where = condition();
        if (word("RETURNING")) unsupported("RETURNING clause");
    }

    void create(Statement& st) {
        next();
        // The prefixes come before the kind of object is known, so OR REPLACE, FORCE and UNIQUE
        // are recorded or skipped first and the kind is settled afterwards.
        if (acceptWord("OR")) {
            expectWord("REPLACE");
            st.orReplace = true;
        }
        acceptWord("FORCE");
        if (acceptWord("UNIQUE")) st.unique = true;
        if (acceptWord("GLOBAL")) unsupported("temporary tables");
        if (acceptWord("TABLE")) {
            st.kind = Statement::CreateTable;
            st.table = dottedName();
            // CREATE TABLE ... AS takes its columns from the query, so it leaves before the
            // element list, and columnDefs stays empty.
            if (acceptWord("AS")) {
                st.query = query();
                return;
            }
            expectSym("(");
            do tableElement(st); while (acceptSym(","));
            expectSym(")");
            storageClauses();
        } else if (acceptWord("VIEW")) {
            st.kind = Statement::CreateView;
            st.table = dottedName();
            if (acceptSym("(")) {
                do st.columns.push_back(ident()); while (acceptSym(","));
                expectSym(")");
            }
            expectWord("AS");
            st.query = query();
            if (acceptWord("WITH")) {
                acceptWord("READ");
                acceptWord("ONLY");
                acceptWord("CHECK");
                acceptWord("OPTION");
            }
        } else if (acceptWord("INDEX")) {
            st.kind = Statement::CreateIndex;
            st.table = dottedName();
            expectWord("ON");
            st.onTable = dottedName();
            expectSym("(");
            do {
                std::string c = ident();
                // The direction travels inside the column text: "name DESC" is stored as "NAME
                // DESC" and ascending columns as the bare name. Readers of columns have to expect
                // the suffix for an index.
                if (acceptWord("DESC")) c += " DESC";
                else acceptWord("ASC");
                st.columns.push_back(c);
            } while (acceptSym(","));
            expectSym(")");
            storageClauses();
        } else if (acceptWord("SEQUENCE")) {
            st.kind = Statement::CreateSequence;
            st.table = dottedName();
            bool startGiven = false;
            std::int64_t minValue = 1;
            // Options may come in any order, and the loop ends at the first token that is not a
            // word, such as the semicolon. A word it does not know raises instead of being
            // skipped.
            while (at().kind == Tok::Ident) {
                if (acceptWord("START")) { expectWord("WITH"); st.start = integer(); startGiven = true; }
                else if (acceptWord("INCREMENT")) { expectWord("BY"); st.increment = integer(); }
                else if (acceptWord("MINVALUE")) minValue = integer();
                else if (acceptWord("MAXVALUE")) integer();
                else if (acceptWord("CACHE")) integer();
                else if (acceptWord("NOCACHE") || acceptWord("NOCYCLE") || acceptWord("ORDER") ||
                         acceptWord("NOORDER") || acceptWord("NOMAXVALUE") || acceptWord("NOMINVALUE")) {}
                else if (word("CYCLE")) unsupported("CYCLE sequences");
                else fail(933, "SQL command not properly ended");
            }
            // Settled after the loop because MINVALUE may come before or after START WITH.
            // "MINVALUE 5" alone starts at 5, "START WITH 10 MINVALUE 5" at 10, and a sequence
            // with neither at 1.
            if (!startGiven) st.start = minValue;
            // A step of zero would return the same number on every call.
            if (st.increment == 0) raiseOra(4002, "INCREMENT must be a non-zero integer");
        } else if (word("SYNONYM") || word("PUBLIC")) {
            unsupported("synonyms");
        } else if (word("PACKAGE") || word("PROCEDURE") || word("FUNCTION") || word("TRIGGER") ||
                   word("TYPE")) {
            unsupported("stored PL/SQL (" + at().text + "): register it on the session");
        } else {
            fail(901, "invalid CREATE command");
        }
    }

    void storageClauses() {
        while (word("TABLESPACE") || word("PCTFREE") || word("INITRANS") || word("LOGGING") ||
               word("NOLOGGING") || word("COMPRESS") || word("NOCOMPRESS")) {
            // Has to be worked out before next(), while the cursor is still on the option:
            // "PCTFREE 10" takes two tokens, "LOGGING" one.
            bool hasValue = word("TABLESPACE") || word("PCTFREE") || word("INITRANS");
            next();
            if (hasValue) next();
        }
    }

    // Needs at least one name; "()" fails on the missing identifier.
    std::vector<std::string> columnList() {
        std::vector<std::string> cols;
        expectSym("(");
        do cols.push_back(ident()); while (acceptSym(","));
        expectSym(")");
        return cols;
    }

    // Constraint words are tried before a column definition because columnDef() would accept
    // PRIMARY or CHECK as a column name. A constraint's own name is read past and not kept.
    void tableElement(Statement& st) {
        if (acceptWord("CONSTRAINT")) ident();
        if (acceptWord("PRIMARY")) { expectWord("KEY"); st.primaryKeys.push_back(columnList()); return; }
        if (acceptWord("UNIQUE")) { st.uniques.push_back(columnList()); return; }
        if (acceptWord("CHECK")) { expectSym("("); st.checks.push_back(expr()); expectSym(")"); return; }
        if (acceptWord("FOREIGN")) {
            // Referential constraints are documentation only here.
            expectWord("KEY");
            // The key columns, the referenced table and the ON DELETE action are still parsed, so
            // a malformed clause raises and the cursor ends up on the next table element.
            columnList();
            expectWord("REFERENCES");
            dottedName();
            if (sym("(")) columnList();
            if (acceptWord("ON")) { expectWord("DELETE"); if (!acceptWord("CASCADE")) { expectWord("SET"); expectWord("NULL"); } }
            return;
        }
        st.columnDefs.push_back(columnDef());
    }

    ColumnDef columnDef() {
        ColumnDef c;
        c.name = ident();
        if (!isIdent()) fail(902, "invalid datatype");
        c.type = next().text;
        // Types of two words are joined into one name here, so later code compares a single string
        // such as "LONG RAW".
        if (c.type == "LONG" && word("RAW")) { next(); c.type = "LONG RAW"; }
        if (c.type == "DOUBLE" && acceptWord("PRECISION")) c.type = "DOUBLE PRECISION";
        if (acceptSym("(")) {
            // "NUMBER(*)" stands for the largest precision, 38; a scale may still follow, as in
            // "NUMBER(*,0)".
            if (sym("*")) { next(); c.precision = 38; }
            else {
                // What the first number means depends on the type: NUMBER(10,2) sets precision 10
                // and leaves the 2 for the scale, FLOAT(126) sets precision 126, and VARCHAR2(30
                // CHAR) sets size 30. Zero fails the lower bound of the numeric types and has its
                // own error for the others.
                const std::int64_t first = integer();
                acceptWord("BYTE");
                acceptWord("CHAR");
                if (c.type == "FLOAT")
                    c.precision = bounded(first, 1, 126, 1724, "floating point precision is out of range (1 to 126)");
                else if (c.type == "NUMBER" || c.type == "NUMERIC" || c.type == "DECIMAL")
                    c.precision = bounded(first, 1, 38, 1727, "numeric precision specifier is out of range (1 to 38)");
                else if (first == 0)
                    raiseOra(1723, "zero-length columns are not allowed");
                else
                    c.size = bounded(first, 1, 32767, 910, "specified length too long for its datatype");
            }
            if (acceptSym(","))
                c.scale = bounded(integer(), -84, 127, 1728, "numeric scale specifier is out of range (-84 to 127)");
            expectSym(")");
        }
        // Column options come in any order. The first token that is none of them ends the loop and
        // is left to the caller, which expects a comma or the closing parenthesis.
        for (;;) {
            // In "DEFAULT 0 NOT NULL" the expression ends after the 0, because comparison() takes
            // a NOT only before IN, BETWEEN or LIKE; the NOT is then read as the next option.
            if (acceptWord("DEFAULT")) c.defaultValue = expr();
            else if (acceptWord("NOT")) { expectWord("NULL"); c.notNull = true; }
            else if (acceptWord("NULL")) {}
            else if (acceptWord("CONSTRAINT")) ident();
            else if (acceptWord("PRIMARY")) { expectWord("KEY"); c.primaryKey = true; }
            else if (acceptWord("UNIQUE")) c.unique = true;
            else if (acceptWord("CHECK")) { expectSym("("); expr(); expectSym(")"); }
            else if (acceptWord("REFERENCES")) { dottedName(); if (sym("(")) columnList(); }
            else break;
        }
        return c;
    }

    void alter(Statement& st) {
        next();
        if (acceptWord("SESSION")) {
            expectWord("SET");
            st.kind = Statement::AlterSession;
            st.setting = ident();
            expectSym("=");
            // The value is a single token.
            const Token& v = next();
            st.value = v.kind == Tok::Ident ? v.text : v.text;
            return;
        }
        if (!acceptWord("TABLE")) unsupported("ALTER " + at().raw);
        st.kind = Statement::AlterAdd;
        st.table = dottedName();
        if (!acceptWord("ADD")) unsupported("ALTER TABLE " + at().raw);
        // Both "ADD (a NUMBER, b DATE)" and "ADD a NUMBER" end up in columnDefs, as one entry per
        // column.
        if (acceptSym("(")) {
            do st.columnDefs.push_back(columnDef()); while (acceptSym(","));
            expectSym(")");
        } else {
            if (word("CONSTRAINT") || word("PRIMARY") || word("UNIQUE") || word("FOREIGN"))
                unsupported("ALTER TABLE ADD CONSTRAINT");
            st.columnDefs.push_back(columnDef());
        }
    }

    // ---- queries ----

    QueryPtr query() {
        Nested nested(*this);
        auto q = std::make_shared<Query>();
        // The cores and the operators between them are kept flat, in the order written: ops[i]
        // joins cores[i] and cores[i + 1], so there is always one operator fewer than there are
        // cores. Grouping other than left to right shows up as a parenthesized core.
        q->cores.push_back(selectCore());
        for (;;) {
            std::string op;
            if (acceptWord("UNION")) op = acceptWord("ALL") ? "UNION ALL" : "UNION";
            else if (acceptWord("MINUS") || acceptWord("EXCEPT")) op = "MINUS";
            else if (acceptWord("INTERSECT")) op = "INTERSECT";
            else break;
            q->ops.push_back(op);
            q->cores.push_back(selectCore());
        }
        // Read after the last core, so the ORDER BY belongs to the whole chain of UNIONs. Ordering
        // a single core takes parentheses around it.
        if (acceptWord("ORDER")) {
            if (acceptWord("SIBLINGS")) unsupported("ORDER SIBLINGS BY");
            expectWord("BY");
            NoSequence clause(*this);
            q->orderBy = orderItems();
        }
        if (acceptWord("FOR")) {
            expectWord("UPDATE");
            q->forUpdate = true;
            if (acceptWord("OF")) { do dottedName(); while (acceptSym(",")); }
            // NOWAIT is stored as a wait of 0, the same as "WAIT 0". When neither is written,
            // lockWait keeps its default, which is how an unlimited wait is told apart.
            if (acceptWord("WAIT")) q->lockWait = bounded(integer(), 0, 1000000, 30005, "missing or invalid WAIT interval");
            else if (acceptWord("NOWAIT")) q->lockWait = 0;
            if (word("SKIP")) unsupported("SKIP LOCKED");
        }
        if (word("OFFSET") || word("FETCH")) unsupported("row limiting clause");
        return q;
    }

    std::vector<OrderItem> orderItems() {
        std::vector<OrderItem> items;
        do {
            OrderItem o;
            o.expr = expr();
            if (acceptWord("DESC")) o.desc = true;
            else acceptWord("ASC");
            if (acceptWord("NULLS")) {
                // 1 means NULLS FIRST and 2 NULLS LAST; the field keeps its default when the
                // clause is absent, so the reader can apply Oracle's own placing of nulls. Window
                // clauses use these items too.
                if (acceptWord("FIRST")) o.nulls = 1;
                else { expectWord("LAST"); o.nulls = 2; }
            }
            items.push_back(std::move(o));
        } while (acceptSym(","));
        return items;
    }

    SelectCore selectCore() {
        SelectCore c;
        // A core in parentheses holds a complete query with its own set operators and ORDER BY.
        // Its other fields stay empty, so readers must test `parenthesized` before looking at
        // items or from.
        if (acceptSym("(")) {
            c.parenthesized = query();
            expectSym(")");
            return c;
        }
        if (!acceptWord("SELECT")) fail(928, "missing SELECT keyword");
        if (acceptWord("DISTINCT") || acceptWord("UNIQUE")) c.distinct = true;
        else acceptWord("ALL");
        do c.items.push_back(selectItem()); while (acceptSym(","));
        if (acceptWord("INTO")) {
            // Reported here rather than as a missing FROM, which is what the reader of the message
            // would otherwise get for plain SQL.
            if (!inPlsql_) fail(905, "INTO is only allowed in PL/SQL");
            do c.into.push_back(intoTarget()); while (acceptSym(","));
        }
        // FROM is required, as in Oracle before its optional form: "SELECT 1" raises ORA-00923.
        expectWord("FROM");
        do c.from.push_back(tableRef()); while (acceptSym(","));
        if (acceptWord("WHERE")) c.where = condition();
        if (word("CONNECT") || word("START")) unsupported("hierarchical queries (CONNECT BY)");
        if (acceptWord("GROUP")) {
            expectWord("BY");
            NoSequence clause(*this);
            do c.groupBy.push_back(expr()); while (acceptSym(","));
        }
        if (acceptWord("HAVING")) c.having = condition();
        return c;
    }

    // Does not go through primary(), because a name here is a place to store into and has to
    // become a Variable node, where primary() would make it a Column.
    ExprPtr intoTarget() {
        auto e = std::make_shared<Expr>();
        if (at().kind == Tok::Bind) {
            e->kind = Expr::Bind;
            e->text = next().text;
        } else {
            e->kind = Expr::Variable;
            e->name = dottedName();
        }
        return e;
    }

    SelectItem selectItem() {
        SelectItem it;
        // The token positions around the expression are remembered so that label() can rebuild its
        // text once it is known that no alias was written.
        std::size_t from = p_;
        if (sym("*")) {
            next();
            it.expr = std::make_shared<Expr>();
            it.expr->kind = Expr::Star;
            return it;
        }
        it.expr = expr();
        std::size_t to = p_;
        if (acceptWord("AS")) {
            // After AS a reserved word is accepted as the alias. Without AS it is not, because
            // there it may open the next clause.
            if (!isIdent()) fail(923, "FROM keyword not found where expected");
            it.alias = next().text;
            it.explicitAlias = true;
        } else if (aliasAhead()) {
            it.alias = next().text;
            it.explicitAlias = true;
        } else if (it.expr->kind == Expr::Column) {
            // Column "e.name" is labelled "NAME" and a computed item gets its own text, as in
            // "A+1". explicitAlias stays false in both cases, so a later stage can tell a derived
            // label from one the statement gave. "t.*" gets no label.
            it.alias = it.expr->name.last();
        } else if (it.expr->kind != Expr::Star) {
            it.alias = label(from, to);
            // Derived labels are cut to 30 characters, the classic limit of Oracle identifiers;
            // when the item as a whole is a function call, the label keeps its full length.
            if (it.alias.size() > 30 && it.expr->kind != Expr::Func) it.alias = it.alias.substr(0, 30);
        }
        return it;
    }

    // Builds a tree that leans left: in "a JOIN b ON ... JOIN c ON ..." the root has c on its
    // right and the join of a and b on its left.
    TableRefPtr tableRef() {
        TableRefPtr left = tablePrimary();
        Chain chain(*this);
        for (;;) {
            // Charged at the top of each round, so even a table without a join costs one link
            // until the method returns.
            chain.link();
            std::string type;
            if (acceptWord("JOIN")) type = "INNER";
            else if (word("INNER") && word("JOIN", 1)) { next(); next(); type = "INNER"; }
            else if ((word("LEFT") || word("RIGHT") || word("FULL")) &&
                     (word("JOIN", 1) || (word("OUTER", 1) && word("JOIN", 2)))) {
                type = next().text;
                acceptWord("OUTER");
                // This is the JOIN that the lookahead has already seen, with or without OUTER
                // before it.
                next();
            } else if (word("CROSS") && word("JOIN", 1)) { next(); next(); type = "CROSS"; }
            else if (word("NATURAL")) unsupported("NATURAL JOIN");
            else break;
            auto j = std::make_shared<TableRef>();
            j->kind = TableRef::Join;
            j->joinType = type;
            j->left = left;
            j->right = tablePrimary();
            // A CROSS join has no condition. The other types must have ON or USING, and the error
            // points at the token found instead.
            if (type != "CROSS") {
                if (acceptWord("ON")) j->on = condition();
                else if (acceptWord("USING")) j->usingCols = columnList();
                else fail(905, "missing keyword ON");
            }
            left = j;
        }
        return left;
    }

    TableRefPtr tablePrimary() {
        Nested nested(*this);
        auto r = std::make_shared<TableRef>();
        if (sym("(")) {
            next();
            // Decides between a subquery, "(SELECT ...) x", and a join in parentheses, "(a JOIN b
            // ON ...)". The join is returned as it is, without an alias of its own.
            if (word("SELECT") || sym("(")) {
                r->kind = TableRef::Subquery;
                // Lives until the end of this branch and so covers the whole subquery, including
                // its select list.
                NoSequence subquery(*this);
                r->query = query();
                expectSym(")");
            } else {
                r = tableRef();
                expectSym(")");
                return r;
            }
        } else {
            if (word("TABLE") && sym("(", 1)) unsupported("TABLE() collections");
            r->kind = TableRef::Table;
            r->name = dottedName();
        }
        if (aliasAhead()) r->alias = ident();
        return r;
    }

    // ---- expressions ----

    ExprPtr make(Expr::Kind k, std::string text = {}) {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        e->text = std::move(text);
        return e;
    }

    ExprPtr binary(std::string op, ExprPtr l, ExprPtr r) {
        // `op` is moved into the node's text, and the operands always sit at args[0] for the left
        // and args[1] for the right.
        auto e = make(Expr::Binary, std::move(op));
        e->args = {std::move(l), std::move(r)};
        return e;
    }

public:
    ExprPtr expr() {
        // Operands, arguments and parenthesized groups come back through here, so this one guard
        // charges most of the nesting inside expressions.
        Nested nested(*this);
        return orExpr();
    }
    // The condition of a WHERE, HAVING or ON clause.
    ExprPtr condition() {
        NoSequence clause(*this);
        return expr();
    }
    QueryPtr subquery() {
        // Bans sequences in the select list as well, which a WHERE guard inside the query would
        // not cover. query() called directly leaves them allowed, as a top-level SELECT needs.
        NoSequence inner(*this);
        return query();
    }

private:
    ExprPtr orExpr() {
        // Each level asks the next tighter one for its operands, which is what gives precedence:
        // "a OR b AND c" becomes OR(a, AND(b, c)). The loop folds to the left, so "a OR b OR c"
        // becomes OR(OR(a, b), c).
        ExprPtr l = andExpr();
        Chain chain(*this);
        while (acceptWord("OR")) {
            chain.link();
            l = binary("OR", l, andExpr());
        }
        return l;
    }
    ExprPtr andExpr() {
        ExprPtr l = notExpr();
        Chain chain(*this);
        while (acceptWord("AND")) {
            chain.link();
            l = binary("AND", l, notExpr());
        }
        return l;
    }
    ExprPtr notExpr() {
        if (acceptWord("NOT")) {
            // NOT recurses without passing through expr(), so it charges its own nesting. The
            // operand reaches down to a comparison and no further: "NOT a = 1 AND b = 2" negates
            // only the first part.
            Nested nested(*this);
            auto e = make(Expr::Unary, "NOT");
            e->args.push_back(notExpr());
            return e;
        }
        return comparison();
    }
    ExprPtr comparison() {
        // Each predicate found becomes the left operand of the next round, and the loop ends when
        // none follows. A lone operand still costs one link, since the charge comes before the
        // search.
        ExprPtr l = additive();
        Chain chain(*this);
        for (;;) {
            chain.link();
            bool neg = false;
            std::size_t save = p_;
            // NOT is taken only with the word behind it in view. Elsewhere it belongs to someone
            // else, as in a column's "DEFAULT 0 NOT NULL".
            if (word("NOT") && (word("IN", 1) || word("BETWEEN", 1) || word("LIKE", 1))) {
                next();
                neg = true;
            }
            if (acceptWord("IN")) {
                auto e = make(Expr::In);
                e->negated = neg;
                e->args.push_back(l);
                expectSym("(");
                // IN holds its tested value in args[0] and then either a query or the listed
                // values from args[1] on; a reader tells the two apart by whether `query` is set.
                if (subqueryAhead()) {
                    e->query = subquery();
                } else {
                    do e->args.push_back(expr()); while (acceptSym(","));
                }
                expectSym(")");
                l = e;
            } else if (acceptWord("BETWEEN")) {
                auto e = make(Expr::Between);
                e->negated = neg;
                // The bounds are read below the AND level. In "x BETWEEN 1 AND 5 AND y = 2" the
                // first AND separates the bounds and the second is left for andExpr(); reading the
                // bounds with expr() would swallow it.
                ExprPtr lo = additive();
                expectWord("AND");
                ExprPtr hi = additive();
                e->args = {l, lo, hi};
                l = e;
            } else if (acceptWord("LIKE")) {
                auto e = make(Expr::Like);
                e->negated = neg;
                e->args = {l, additive()};
                // The escape character is the optional third argument, so args has two or three
                // entries.
                if (acceptWord("ESCAPE")) e->args.push_back(additive());
                l = e;
            } else if (acceptWord("IS")) {
                auto e = make(Expr::IsNull);
                // Here the NOT comes after the keyword, so it is read separately from the one
                // before IN, BETWEEN and LIKE.
                e->negated = acceptWord("NOT");
                expectWord("NULL");
                e->args = {l};
                l = e;
            } else if (sym("=") || sym("<>") || sym("<") || sym(">") || sym("<=") || sym(">=")) {
                std::string op = next().text;
                if (word("ANY") || word("ALL") || word("SOME")) unsupported(at().text + " comparisons");
                l = binary(op, l, additive());
            } else {
                p_ = save;
                break;
            }
        }
        return l;
    }
    // Concatenation shares the level of plus and minus, as in Oracle, and all three group to the
    // left: "a || b + c" becomes (a || b) + c.
    ExprPtr additive() {
        ExprPtr l = multiplicative();
        Chain chain(*this);
        while (sym("+") || sym("-") || sym("||")) {
            chain.link();
            std::string op = next().text;
            l = binary(op, l, multiplicative());
        }
        return l;
    }
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        Chain chain(*this);
        while (sym("*") || sym("/") || sym("**")) {
            chain.link();
            std::string op = next().text;
            // The lexer's "**" symbol is recognized just to name it in the error; otherwise the
            // message would complain about a leftover token.
            if (op == "**") unsupported("** operator");
            l = binary(op, l, unary());
        }
        return l;
    }
    ExprPtr unary() {
        if (sym("-") || sym("+")) {
            // Signs recurse directly, as NOT does, so a long run of them has to be charged here.
            Nested nested(*this);
            std::string op = next().text;
            ExprPtr operand = unary();
            if (op == "+") return operand;
            // A signed literal is folded into one Number node: "-5" becomes the text "-5", and "-
            // -5" becomes "5" because the inner call has already put a minus there. Changing the
            // node in place is possible as it was just created and nobody else holds it.
            if (operand->kind == Expr::Number) {
                operand->text = operand->text[0] == '-' ? operand->text.substr(1) : "-" + operand->text;
                return operand;
            }
            auto e = make(Expr::Unary, "-");
            e->args.push_back(operand);
            return e;
        }
        if (word("PRIOR")) unsupported("PRIOR");
        return primary();
    }

    ExprPtr primary() {
        const Token& tk = at();
        switch (tk.kind) {
        case Tok::Number: return make(Expr::Number, next().text);
        case Tok::String: {
            std::string v = next().text;
            // Oracle treats the empty string as NULL, so the literal '' becomes a Null node and
            // later stages never see an empty String literal from here.
            return v.empty() ? make(Expr::Null) : make(Expr::String, v);
        }
        case Tok::Bind: return make(Expr::Bind, next().text);
        case Tok::Symbol:
            if (tk.isSym("(")) {
                next();
                if (subqueryAhead()) {
                    auto e = make(Expr::Subquery);
                    e->query = subquery();
                    expectSym(")");
                    return e;
                }
                // Parentheses are kept as a List node even around one expression: "(a)" is a list
                // of one, "(a, b)" a list of two. Code that looks for a particular kind of operand
                // has to look inside it.
                auto e = make(Expr::List);
                do e->args.push_back(expr()); while (acceptSym(","));
                expectSym(")");
                return e;
            }
            fail(936, "missing expression");
        case Tok::End: fail(936, "missing expression");
        case Tok::Ident:
        case Tok::QuotedIdent: break;
        }
        if (tk.kind == Tok::Ident) {
            if (tk.text == "NULL") { next(); return make(Expr::Null); }
            if (tk.text == "CASE") return caseExpr();
            if (tk.text == "EXISTS" && sym("(", 1)) {
                next();
                next();
                auto e = make(Expr::Exists);
                e->query = subquery();
                expectSym(")");
                return e;
            }
            // Only a string right after the word makes it a literal, so a column called DATE is
            // still read as a name. DATE '2024-01-31' becomes TO_DATE('2024-01-31', 'YYYY-MM-DD'),
            // which spares later stages a separate kind of node.
            if ((tk.text == "DATE" || tk.text == "TIMESTAMP") && at(1).kind == Tok::String) {
                bool ts = tk.text == "TIMESTAMP";
                next();
                auto e = make(Expr::Func);
                e->name.parts = {"TO_DATE"};
                e->args = {make(Expr::String, next().text),
                           make(Expr::String, ts ? "YYYY-MM-DD HH24:MI:SS" : "YYYY-MM-DD")};
                return e;
            }
            if (tk.text == "INTERVAL") unsupported("INTERVAL literals");
            // A reserved word cannot start an operand: in "SELECT a, FROM t" this reports the
            // missing expression instead of reading FROM as a column. LEFT and RIGHT are let
            // through, so they can be used as names, for instance of functions.
            if (reserved().count(tk.text) && tk.text != "LEFT" && tk.text != "RIGHT")
                fail(936, "missing expression");
        }
        Name n;
        n.parts.push_back(next().text);
        while (sym(".")) {
            // "t.*" and "s.t.*" end here, with the qualifier in the name; a bare "*" is handled by
            // selectItem() instead.
            if (sym("*", 1)) {
                next();
                next();
                auto e = make(Expr::Star);
                e->name = n;
                return e;
            }
            if (!isIdent(1)) fail(904, "invalid identifier");
            next();
            n.parts.push_back(next().text);
        }
        link(n);
        // Oracle's outer join mark, "a.id(+)". It has to be tested before the function call below,
        // which would take the same parenthesis as the start of arguments.
        if (sym("(") && sym("+", 1) && sym(")", 2)) {
            next(); next(); next();
            auto e = make(Expr::Column);
            e->name = n;
            e->outer = true;
            return e;
        }
        if (sym("(")) return functionCall(std::move(n));
        // A qualifier is required, so a bare NEXTVAL is read as a column. "HR.S.NEXTVAL" becomes a
        // Sequence node with text NEXTVAL and name HR.S.
        if (n.parts.size() >= 2 && (n.last() == "NEXTVAL" || n.last() == "CURRVAL")) {
            if (noSequence_ > 0) fail(2287, "sequence number not allowed here");
            auto e = make(Expr::Sequence, n.last());
            n.parts.pop_back();
            e->name = n;
            return e;
        }
        if (n.parts.size() == 1) {
            const std::string& w = n.parts[0];
            if (w == "SYSDATE" || w == "USER" || w == "UID" || w == "SYSTIMESTAMP" || w == "SESSIONTIMEZONE" ||
                w == "CURRENT_DATE" || w == "ROWNUM" || w == "LEVEL" || w == "SQLCODE" || w == "SQLERRM") {
                if (w == "LEVEL") unsupported("LEVEL pseudo column");
                // SYSTIMESTAMP and CURRENT_DATE are folded into SYSDATE, so later stages have a
                // single pseudo column for the current time.
                return make(Expr::Pseudo, w == "SYSTIMESTAMP" || w == "CURRENT_DATE" ? "SYSDATE" : w);
            }
        }
        auto e = make(Expr::Column);
        e->name = std::move(n);
        return e;
    }

    ExprPtr functionCall(Name n) {
        ExprPtr e = callArguments(std::move(n));
        // The window clause belongs to the call just parsed, so it is stored on the function node;
        // `over` stays unset for a plain or aggregate call.
        if (acceptWord("OVER")) e->over = window();
        else if (word("WITHIN")) unsupported("WITHIN GROUP");
        else if (word("KEEP")) unsupported("KEEP (DENSE_RANK ...)");
        return e;
    }

    std::shared_ptr<Window> window() {
        // Charged here because a window is reached from a call and holds expressions that may
        // contain further calls.
        Nested nested(*this);
        auto w = std::make_shared<Window>();
        expectSym("(");
        if (acceptWord("PARTITION")) {
            expectWord("BY");
            do w->partition.push_back(expr()); while (acceptSym(","));
        }
        if (acceptWord("ORDER")) {
            expectWord("BY");
            w->order = orderItems();
        }
        if (word("ROWS") || word("RANGE")) {
            // The frame is the same in both dialects; only its words and counts are taken.
            static const std::set<std::string, std::less<>> words = {
                "ROWS", "RANGE", "BETWEEN", "UNBOUNDED", "PRECEDING", "FOLLOWING", "CURRENT", "ROW", "AND"};
            while (!sym(")")) {
                const Token& tk = at();
                if (tk.kind == Tok::Number || (tk.kind == Tok::Ident && words.count(tk.text))) {
                    // Rebuilds the frame with single blanks, such as "ROWS BETWEEN 1 PREceding AND
                    // CURRENT ROW" in upper case. Bounds must be plain numbers or the listed
                    // words; a bind or an expression raises.
                    w->frame += (w->frame.empty() ? "" : " ") + tk.text;
                    next();
                } else {
                    fail(907, "missing right parenthesis");
                }
            }
        }
        expectSym(")");
        return w;
    }

    ExprPtr callArguments(Name n) {
        // The caller has checked that the cursor is on the opening parenthesis.
        next();  // (
        auto e = make(Expr::Func);
        // Empty for a qualified name, so a packaged function such as PKG.TRIM gets ordinary
        // arguments instead of the special syntax below.
        const std::string fname = n.parts.size() == 1 ? n.parts[0] : std::string();
        e->name = std::move(n);
        if (fname == "TRIM") {
            std::string mode = "BOTH";
            if (word("LEADING") || word("TRAILING") || word("BOTH")) mode = next().text;
            ExprPtr chars;
            ExprPtr value;
            if (acceptWord("FROM")) {
                value = expr();
            } else {
                ExprPtr first = expr();
                if (acceptWord("FROM")) { chars = first; value = expr(); }
                else value = first;
            }
            expectSym(")");
            // The keyword form is rewritten as a plain call with the value first: TRIM(LEADING '0'
            // FROM c) becomes LTRIM(c, '0'), and TRIM(c) keeps its single argument.
            e->name.parts = {mode == "LEADING" ? "LTRIM" : mode == "TRAILING" ? "RTRIM" : "TRIM"};
            e->args.push_back(value);
            if (chars) e->args.push_back(chars);
            return e;
        }
        if (fname == "EXTRACT") {
            std::string field = ident();
            expectWord("FROM");
            // EXTRACT(YEAR FROM d) becomes a call with the arguments 'YEAR' and d. Elements of a
            // braced list are evaluated from left to right, and the field and FROM have been
            // consumed before the expression is parsed.
            e->args = {make(Expr::String, field), expr()};
            expectSym(")");
            return e;
        }
        if (fname == "CAST") {
            e->args.push_back(expr());
            expectWord("AS");
            std::string type = ident();
            if (acceptSym("(")) { integer(); if (acceptSym(",")) integer(); expectSym(")"); }
            // The target type travels as a string in the second argument.
            e->args.push_back(make(Expr::String, type));
            expectSym(")");
            return e;
        }
        if (acceptSym(")")) return e;
        if (sym("*")) {
            next();
            // COUNT(*) is marked by this flag and has no arguments, so it must be told apart from
            // a call with empty parentheses by `star`.
            e->star = true;
            expectSym(")");
            return e;
        }
        if (acceptWord("DISTINCT")) e->distinct = true;
        else acceptWord("ALL");
        bool named = false;
        do {
            std::string argName;
            if (isIdent() && sym("=>", 1)) {
                argName = next().text;
                next();
                named = true;
            } else if (named) {
                // Once one argument is named, the later ones must be too, since a position after a
                // name would be ambiguous.
                fail(ora::Plsql, "PLS-00312: a positional parameter association may not follow a named association");
            }
            e->argNames.push_back(argName);
            e->args.push_back(expr());
        } while (acceptSym(","));
        expectSym(")");
        // argNames runs parallel to args, with an empty string for a positional argument: f(1, b
        // => 2) gives {"", "B"}. It is emptied when nothing is named, so a non-empty list means
        // that names have to be matched.
        if (!named) e->argNames.clear();
        return e;
    }

    // The parts lie flat in args, and the two flags say how to read them: "CASE x WHEN 1 THEN 'a'
    // ELSE 'b' END" gives x, 1, 'a', 'b' with hasOperand and hasElse set. Between the operand and
    // the ELSE value the entries come in pairs of WHEN and THEN.
    ExprPtr caseExpr() {
        next();
        auto e = make(Expr::Case);
        if (!word("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!word("WHEN")) fail(905, "missing keyword WHEN");
        while (acceptWord("WHEN")) {
            e->args.push_back(expr());
            expectWord("THEN");
            e->args.push_back(expr());
        }
        if (acceptWord("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectWord("END");
        return e;
    }

    // ---- PL/SQL ----

    std::shared_ptr<PlBlock> block() {
        // Reads the optional DECLARE part, the body, the handlers and END. The semicolon after END
        // is left to the caller, because a nested block and the outermost one end differently.
        Nested nested(*this);
        auto b = std::make_shared<PlBlock>();
        if (acceptWord("DECLARE")) {
            while (!word("BEGIN")) {
                // Without this check a text cut off inside DECLARE would fail on a missing
                // identifier, which says less about the cause.
                if (at().kind == Tok::End) fail(6550, "PLS-00103: encountered end of text in DECLARE");
                if (word("PROCEDURE") || word("FUNCTION") || word("TYPE") || word("PRAGMA"))
                    unsupported("PL/SQL declaration " + at().text);
                PlVar v;
                if (acceptWord("CURSOR")) {
                    v.name = ident();
                    if (sym("(")) unsupported("cursor parameters");
                    expectWord("IS");
                    // The query is stored with the cursor's name, and a FOR loop may later refer
                    // to it by that name.
                    v.cursor = query();
                    expectSym(";");
                    b->decls.push_back(std::move(v));
                    continue;
                }
                v.name = ident();
                if (acceptWord("EXCEPTION")) {
                    v.isException = true;
                } else {
                    if (acceptWord("CONSTANT")) v.constant = true;
                    Name type = dottedName();
                    v.type = type.joined();
                    if (acceptSym("%")) {
                        std::string attr = ident();
                        if (attr == "ROWTYPE") unsupported("%ROWTYPE");
                        // For "t.c%TYPE" the marker replaces the name read before it, so the
                        // variable's type no longer says which column it came from.
                        v.type = "%TYPE";
                    }
                    if (acceptSym("(")) {
                        v.size = integer();
                        acceptWord("BYTE");
                        acceptWord("CHAR");
                        if (acceptSym(",")) integer();
                        expectSym(")");
                    }
                    if (acceptWord("NOT")) expectWord("NULL");
                    // The initial value is optional and stays unset when neither ":=" nor DEFAULT
                    // follows.
                    if (acceptSym(":=") || acceptWord("DEFAULT")) v.init = expr();
                }
                expectSym(";");
                b->decls.push_back(std::move(v));
            }
        }
        expectWord("BEGIN");
        b->body = plStatements();
        if (b->body.empty()) fail(6550, "PLS-00103: a block needs at least one statement");
        if (acceptWord("EXCEPTION")) {
            while (acceptWord("WHEN")) {
                PlHandler h;
                // "WHEN a OR b THEN" makes one handler with two names, and OTHERS is stored as a
                // name like the rest. plStatements() stops at the next WHEN, which is how one
                // handler's body ends where another begins.
                do h.names.push_back(dottedName().joined()); while (acceptWord("OR"));
                expectWord("THEN");
                h.body = plStatements();
                b->handlers.push_back(std::move(h));
            }
            if (b->handlers.empty()) fail(6550, "PLS-00103: EXCEPTION needs a WHEN handler");
        }
        expectWord("END");
        // The label is skipped without being compared with anything. IF and LOOP are not taken as
        // labels, so a block wrongly closed with END IF is reported by the caller.
        if (at().kind == Tok::Ident && !word("IF") && !word("LOOP")) next();  // END label
        return b;
    }

    // Number of loops open around the cursor, raised only while a loop body is parsed. EXIT checks
    // it, and since it is a count, an EXIT after an inner loop but still inside an outer one is
    // accepted.
    int loops_ = 0;

    // FOR r IN (SELECT ...) LOOP, FOR r IN cursor LOOP, FOR i IN [REVERSE] a..b LOOP.
    void forLoop(PlStmt& s) {
        next();
        s.kind = PlStmt::ForLoop;
        s.loopVar = ident();
        expectWord("IN");
        // Three forms start alike. A parenthesis followed by SELECT or another parenthesis is a
        // query, a name directly followed by LOOP is a cursor, and the rest is a range, so
        // "(1)..10" is still read as a range.
        if (sym("(") && (word("SELECT", 1) || sym("(", 1))) {
            next();
            s.loopQuery = query();
            expectSym(")");
        } else if (isIdent() && word("LOOP", 1)) {
            s.name.parts.push_back(ident());
        } else {
            s.reverse = acceptWord("REVERSE");
            // The bounds are stored as written, low first, also for REVERSE: "REVERSE 1..10" has
            // low 1 and high 10, and the flag alone gives the direction.
            s.low = additive();
            if (!acceptSym("..")) fail(ora::Plsql, "PLS-00103: expected \"..\" in the range of a FOR loop");
            s.high = additive();
        }
        expectWord("LOOP");
        ++loops_;
        s.loopBody = plStatements();
        --loops_;
        if (s.loopBody.empty()) fail(ora::Plsql, "PLS-00103: a loop needs at least one statement");
        expectWord("END");
        expectWord("LOOP");
    }

    // The words that close a statement list in any construct. The list does not check which one it
    // met; the caller then expects its own word and raises if another is there.
    bool plEnd() const {
        return word("END") || word("EXCEPTION") || word("ELSIF") || word("ELSE") || word("WHEN") ||
               at().kind == Tok::End;
    }

    std::vector<PlStmtPtr> plStatements() {
        // May come back empty when a closing word follows at once; block() and forLoop() test for
        // that and raise.
        std::vector<PlStmtPtr> out;
        while (!plEnd()) out.push_back(plStatement());
        return out;
    }

    PlStmtPtr plStatement() {
        Nested nested(*this);
        auto s = std::make_shared<PlStmt>();
        const Token& tk = at();
        if (tk.isSym("<")) unsupported("PL/SQL labels");
        // The statement "NULL;" does nothing, so the node keeps its default kind. The semicolon is
        // part of the test, and the shared check at the end consumes it.
        if (tk.isWord("NULL") && sym(";", 1)) {
            next();
        } else if (tk.isWord("BEGIN") || tk.isWord("DECLARE")) {
            s->kind = PlStmt::Block;
            s->block = block();
        } else if (tk.isWord("IF")) {
            next();
            s->kind = PlStmt::If;
            // conditions[i] guards branches[i]. An ELSE adds a branch without a condition, so one
            // more branch than conditions means there is an ELSE.
            s->conditions.push_back(expr());
            expectWord("THEN");
            s->branches.push_back(plStatements());
            while (acceptWord("ELSIF")) {
                s->conditions.push_back(expr());
                expectWord("THEN");
                s->branches.push_back(plStatements());
            }
            if (acceptWord("ELSE")) s->branches.push_back(plStatements());
            expectWord("END");
            expectWord("IF");
        } else if (tk.isWord("COMMIT")) {
            next();
            acceptWord("WORK");
            s->kind = PlStmt::Commit;
        } else if (tk.isWord("ROLLBACK")) {
            next();
            acceptWord("WORK");
            if (word("TO")) unsupported("ROLLBACK TO SAVEPOINT");
            s->kind = PlStmt::Rollback;
        } else if (tk.isWord("RAISE")) {
            next();
            s->kind = PlStmt::Raise;
            // A bare RAISE leaves the name empty, which in PL/SQL passes on the exception being
            // handled.
            if (!sym(";")) s->name = dottedName();
        } else if (tk.isWord("RETURN")) {
            next();
            s->kind = PlStmt::Return;
        } else if (tk.isWord("SELECT") || tk.isWord("INSERT") || tk.isWord("UPDATE") ||
                   tk.isWord("DELETE")) {
            s->kind = PlStmt::Sql;
            // statement() does not take the semicolon, so embedded SQL ends at the same check as
            // the other statements below.
            s->sql = statement();
            // Only the first core is examined, since INTO belongs to the first SELECT of a set
            // query. Cursor and loop queries don't come through here and need no INTO.
            if (s->sql->kind == Statement::Select &&
                (s->sql->query->cores.empty() || s->sql->query->cores[0].into.empty()))
                fail(6550, "PLS-00428: an INTO clause is expected in this SELECT statement");
        } else if (tk.isWord("FOR")) {
            forLoop(*s);
        } else if (tk.isWord("EXIT")) {
            next();
            if (loops_ == 0) fail(ora::Plsql, "PLS-00376: illegal EXIT statement; it must appear inside a loop");
            s->kind = PlStmt::Exit;
            // The condition is optional; without WHEN the value stays unset and the exit is
            // unconditional.
            if (acceptWord("WHEN")) s->value = expr();
        } else if (tk.isWord("LOOP") || tk.isWord("WHILE") || tk.isWord("GOTO") || tk.isWord("CASE") || tk.isWord("OPEN") || tk.isWord("FETCH") ||
                   tk.isWord("CLOSE") || tk.isWord("EXECUTE") || tk.isWord("FORALL") || tk.isWord("MERGE") ||
                   tk.isWord("SAVEPOINT") || tk.isWord("PIPE")) {
            unsupported("PL/SQL statement " + tk.text);
        } else if (tk.kind == Tok::Bind) {
            s->kind = PlStmt::Assign;
            s->target = make(Expr::Bind, next().text);
            expectSym(":=");
            s->value = expr();
        } else if (isIdent()) {
            // Assignment and call both begin with a name, and the token after it decides. Tests
            // for statement words come earlier, so a variable named like one of them is not
            // reached here.
            Name n = dottedName();
            if (acceptSym(":=")) {
                s->kind = PlStmt::Assign;
                s->target = make(Expr::Variable);
                s->target->name = n;
                s->value = expr();
            } else {
                s->kind = PlStmt::Call;
                s->name = n;
                // A procedure without arguments may be called with or without parentheses; both
                // leave args empty.
                if (acceptSym("(")) {
                    if (!sym(")")) {
                        do {
                            std::string argName;
                            if (isIdent() && sym("=>", 1)) { argName = next().text; next(); }
                            // Here the names stay parallel to args even when none is given, with
                            // empty strings for positional arguments, unlike in callArguments().
                            s->argNames.push_back(argName);
                            s->args.push_back(expr());
                        } while (acceptSym(","));
                    }
                    expectSym(")");
                }
            }
        } else {
            fail(6550, "PLS-00103: encountered the symbol " + near());
        }
        // One check for every kind of statement, so the branches above must leave the semicolon
        // unconsumed.
        if (!acceptSym(";")) fail(6550, "PLS-00103: encountered the symbol " + near() + " when expecting \";\"");
        return s;
    }
};

} // namespace

// The tree is returned by shared pointer and the Parser, with its tokens, ends here; the nodes
// hold their own strings.
StatementPtr parse(std::string_view text) {
    Parser p(text);
    return p.statementAndEnd();
}

// For a condition given on its own, without a statement around it.
ExprPtr parseCondition(std::string_view text) {
    Parser p(text);
    return p.conditionAndEnd();
}

// Expects upper-case text, like reserved(). The words in `more` have a meaning in expressions or
// definitions but may still serve as aliases in the parser, which consults reserved() alone;
// adding a word here therefore changes this answer and not how statements are parsed.
bool isKeyword(std::string_view word) {
    static const std::set<std::string, std::less<>> more = {
        "NULL", "CASE", "EXISTS", "PRIOR", "DATE", "TIMESTAMP", "INTERVAL", "SYSDATE", "USER", "UID",
        "SYSTIMESTAMP", "CURRENT_DATE", "ROWNUM", "LEVEL", "SQLCODE", "SQLERRM", "NEXTVAL", "CURRVAL",
        "DISTINCT", "ALL", "ANY", "SOME", "UNIQUE", "PRIMARY", "DEFAULT",
    };
    return reserved().count(word) > 0 || more.count(word) > 0;
}

} // namespace db::sqlite::dialect
