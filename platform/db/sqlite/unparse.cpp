// Oracle SQL text written back from the syntax tree: what the parser reads
// from it is the same tree (parentheses aside), so the text holds exactly the
// constructs of the tree, no comment, no open quote and no parenthesis that
// closes anything around it.
#include <cctype>
#include <string>

#include "db/sqlite/errors.h"
#include "db/sqlite/parser.h"
#include "db/sqlite/printer.h"

namespace db::sqlite::dialect {

namespace {

// True for a word that reads back unchanged without quotes. Unquoted names are folded to upper
// case, so a lower case letter needs quotes, and so does a keyword, which the parser would take
// for syntax.
bool plainWord(const std::string& w) {
    if (w.empty() || !(w[0] >= 'A' && w[0] <= 'Z')) return false;
    for (char c : w)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
    return !isKeyword(w);
}

// T stays T, while nome becomes "nome". A quote inside the name is refused, since Oracle has no
// escape for it and it would end the identifier early.
std::string ident(const std::string& w) {
    if (plainWord(w)) return w;
    std::string r = "\"";
    for (char c : w) {
        if (c == '"') raiseOra(ora::InvalidIdentifier, "invalid identifier");
        r += c;
    }
    return r + "\"";
}

// Parts are quoted one by one, so a dot inside a part stays within its quotes and does not become
// a separator.
std::string dotted(const Name& n) {
    std::string r;
    for (const auto& p : n.parts) r += (r.empty() ? "" : ".") + ident(p);
    if (!n.link.empty()) {
        r += "@";
        std::size_t from = 0;
        for (;;) {
            const std::size_t dot = n.link.find('.', from);
            // The link is stored as one string and split here. For DB.WORLD the first turn takes
            // DB and sets from to 3; the second finds no dot, and substr cuts the oversized length
            // at the end of the string.
            r += (from ? "." : "") + ident(n.link.substr(from, dot - from));
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
    }
    return r;
}

// Doubling the quotes keeps the content inside the literal: it's becomes 'it''s'.
std::string literal(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Tells whether a bind name can follow the colon without quotes. Unlike an identifier it may start
// with a digit, as in :1. The casts matter because isalnum is undefined for negative values, which
// bytes from 0x80 on have where char is signed.
bool bindWord(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
              static_cast<unsigned char>(c) >= 0x80))
            return false;
    return true;
}

// Turns a tree into text by recursion: expressions, queries and table references call one another,
// and each call returns its finished piece. The class holds no state. Parentheses come from
// comparing precedences, not from the tree, so a new kind of expression needs its place in
// precedence() as well as in expr().
class Unparser {
public:
    // Oracle's precedence of what `e` prints, from OR (1) to an operand (10).
    static int precedence(const Expr& e) {
        switch (e.kind) {
        case Expr::Binary:
            if (e.text == "OR") return 1;
            if (e.text == "AND") return 2;
            if (e.text == "+" || e.text == "-" || e.text == "||") return 7;
            if (e.text == "*" || e.text == "/") return 8;
            return 5;
        case Expr::Unary: return e.text == "NOT" ? 3 : 9;
        case Expr::In: case Expr::Between: case Expr::Like: case Expr::IsNull: return 5;
        // A negative number prints a leading minus, so it binds like a unary minus and not like a
        // plain operand.
        case Expr::Number: return !e.text.empty() && e.text[0] == '-' ? 9 : 10;
        // What remains prints as one unit: a name, a literal, a call, CASE to END, or text that
        // brings its own parentheses.
        default: return 10;
        }
    }

    // Adds parentheses when `e` binds more weakly than its place allows. For a sum under a
    // product, 7 is below 8 and the result is (A + B) * C; a product under a sum needs none.
    std::string operand(const ExprPtr& e, int least) {
        std::string r = expr(e);
        return precedence(*e) < least ? "(" + r + ")" : r;
    }

    // IN passes 1 for `from`, because its args hold the tested expression first and the values
    // after it.
    std::string list(const std::vector<ExprPtr>& items, std::size_t from = 0) {
        std::string r;
        for (std::size_t i = from; i < items.size(); ++i) r += (i > from ? ", " : "") + expr(items[i]);
        return r;
    }

    std::string expr(const ExprPtr& ep) {
        if (!ep) raiseOra(ora::MissingExpression, "missing expression");
        const Expr& e = *ep;
        switch (e.kind) {
        case Expr::Null: return "NULL";
        case Expr::Number: return e.text;
        case Expr::String: return e.text.empty() ? "NULL" : literal(e.text);   // '' is NULL
        // Any name that is not a plain word is put in quotes after the colon.
        case Expr::Bind: return ":" + (bindWord(e.text) ? e.text : "\"" + e.text + "\"");
        case Expr::Variable: return dotted(e.name);
        case Expr::Pseudo: return e.text;
        case Expr::Sequence: return dotted(e.name) + "." + e.text;
        case Expr::Column: return dotted(e.name) + (e.outer ? "(+)" : "");
        case Expr::Star: return e.name.empty() ? "*" : dotted(e.name) + ".*";
        case Expr::Binary: {
            const int p = precedence(e);
            // Comparison operands are additive expressions in the grammar.
            const int left = p == 5 ? 7 : p, right = p == 5 ? 7 : p + 1;
            // The right side must bind more tightly than the operator, as chains read from the
            // left: A - (B - C) keeps its parentheses, while (A - B) - C prints as A - B - C. For
            // comparisons both sides need 7, so a comparison within a comparison is enclosed.
            return operand(e.args.at(0), left) + " " + e.text + " " + operand(e.args.at(1), right);
        }
        case Expr::Unary: {
            if (e.text == "NOT") return "NOT " + operand(e.args.at(0), 3);
            const std::string v = operand(e.args.at(0), 9);
            // Two minus signs in a row would start a comment and swallow the rest of the line.
            // Negating the number -5 therefore prints "- -5".
            return v.empty() || v[0] != '-' ? "-" + v : "- " + v;
        }
        case Expr::Case: {
            std::string r = "CASE";
            std::size_t i = 0;
            if (e.hasOperand) r += " " + expr(e.args.at(i++));
            // The args hold the optional operand, then pairs, then the optional ELSE. For CASE X
            // WHEN 1 THEN 2 ELSE 3 END there are 4: i starts at 1, end is 3, one pair is printed
            // and the last arg follows ELSE.
            const std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
            for (; i + 2 <= end; i += 2) r += " WHEN " + expr(e.args[i]) + " THEN " + expr(e.args[i + 1]);
            if (e.hasElse) r += " ELSE " + expr(e.args.back());
            return r + " END";
        }
        case Expr::In:
            // With a subquery the args hold just the tested expression; otherwise the values
            // follow it from index 1.
            return operand(e.args.at(0), 7) + (e.negated ? " NOT IN (" : " IN (") +
                   (e.query ? query(*e.query) : list(e.args, 1)) + ")";
        case Expr::Exists: return "EXISTS (" + query(*e.query) + ")";
        case Expr::Between:
            // The bounds must be at least additive: an AND inside one would otherwise be read as
            // the AND that separates them.
            return operand(e.args.at(0), 7) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + operand(e.args.at(1), 7) +
                   " AND " + operand(e.args.at(2), 7);
        case Expr::Like: {
            std::string r = operand(e.args.at(0), 7) + (e.negated ? " NOT LIKE " : " LIKE ") + operand(e.args.at(1), 7);
            if (e.args.size() > 2) r += " ESCAPE " + operand(e.args[2], 7);
            return r;
        }
        case Expr::IsNull: return operand(e.args.at(0), 7) + (e.negated ? " IS NOT NULL" : " IS NULL");
        case Expr::Subquery: return "(" + query(*e.query) + ")";
        case Expr::List: return "(" + list(e.args) + ")";
        case Expr::Func: return func(e);
        }
        // Reached by a kind that has no case above; it raises an error instead of printing a gap.
        raiseOra(ora::MissingExpression, "missing expression");
    }

    std::string func(const Expr& e) {
        // The special forms belong to unqualified names. A function of the same name in a package
        // or schema gives an empty `f` and prints as an ordinary call.
        const std::string f = e.name.parts.size() == 1 ? e.name.parts[0] : std::string();
        // The forms the parser turns into plain calls, written back as it reads them.
        if (f == "TRIM" && e.args.size() == 2) return "TRIM(" + expr(e.args[1]) + " FROM " + expr(e.args[0]) + ")";
        // The field of EXTRACT, like the type of CAST below, is kept as a string node. It is
        // written as a word here, since a quoted literal would not parse in that place.
        if (f == "EXTRACT" && e.args.size() == 2 && e.args[0]->kind == Expr::String)
            return "EXTRACT(" + ident(e.args[0]->text) + " FROM " + expr(e.args[1]) + ")";
        if (f == "CAST" && e.args.size() == 2 && e.args[1]->kind == Expr::String)
            return "CAST(" + expr(e.args[0]) + " AS " + ident(e.args[1]->text) + ")";
        std::string r = dotted(e.name) + "(";
        if (e.star) return r + "*)";
        if (e.distinct) r += "DISTINCT ";
        // When argNames is not empty it runs parallel to args, and an empty entry marks a
        // positional argument: F(1, P => 2).
        if (e.argNames.empty()) r += list(e.args);
        else
            for (std::size_t i = 0; i < e.args.size(); ++i)
                r += (i ? ", " : "") + (e.argNames[i].empty() ? "" : ident(e.argNames[i]) + " => ") + expr(e.args[i]);
        r += ")";
        if (e.over) {
            const Window& w = *e.over;
            r += " OVER (";
            if (!w.partition.empty()) r += "PARTITION BY " + list(w.partition);
            // order() brings its own ORDER BY; the space is needed just when a partition stands
            // before it.
            if (!w.order.empty()) r += std::string(w.partition.empty() ? "" : " ") + order(w.order);
            if (!w.frame.empty()) r += " " + w.frame;
            r += ")";
        }
        return r;
    }

    std::string order(const std::vector<OrderItem>& items) {
        std::string r;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const OrderItem& o = items[i];
            r += (i ? ", " : "ORDER BY ") + expr(o.expr) + (o.desc ? " DESC" : "");
            // Zero means that the query did not say, so nothing is printed and the default of the
            // sort direction applies.
            if (o.nulls) r += o.nulls == 1 ? " NULLS FIRST" : " NULLS LAST";
        }
        return r;
    }

    // `nested` is set for the right side of a join. A join there gets parentheses, without which A
    // JOIN (B JOIN C) would be regrouped from the left; tables and subqueries ignore it.
    std::string tableRef(const TableRefPtr& t, bool nested = false) {
        switch (t->kind) {
        case TableRef::Table: return dotted(t->name) + (t->alias.empty() ? "" : " " + ident(t->alias));
        case TableRef::Subquery: return "(" + query(*t->query) + ")" + (t->alias.empty() ? "" : " " + ident(t->alias));
        case TableRef::Join: {
            // A join chain reads from the left; a join on the right was in parentheses.
            std::string r = tableRef(t->left) + " ";
            r += t->joinType == "INNER" ? "JOIN " : t->joinType + " JOIN ";
            r += tableRef(t->right, true);
            if (t->on) r += " ON " + expr(t->on);
            if (!t->usingCols.empty()) {
                r += " USING (";
                for (std::size_t i = 0; i < t->usingCols.size(); ++i) r += (i ? ", " : "") + ident(t->usingCols[i]);
                r += ")";
            }
            return nested ? "(" + r + ")" : r;
        }
        }
        return {};
    }

    std::string core(const SelectCore& c) {
        // A core in parentheses is a whole query, so its set operators and ORDER BY stay inside
        // and do not apply to the query around it.
        if (c.parenthesized) return "(" + query(*c.parenthesized) + ")";
        // Raised instead of dropping the INTO, which would silently change what the statement
        // does.
        if (!c.into.empty()) raiseOra(905, "INTO is only allowed in PL/SQL");
        std::string r = c.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const SelectItem& it = c.items[i];
            r += (i ? ", " : "") + expr(it.expr);
            // An alias that was not written in the source is left out, so the text gains nothing
            // the query did not have.
            if (it.explicitAlias) r += " AS " + ident(it.alias);
        }
        r += " FROM ";
        for (std::size_t i = 0; i < c.from.size(); ++i) r += (i ? ", " : "") + tableRef(c.from[i]);
        if (c.where) r += " WHERE " + expr(c.where);
        if (!c.groupBy.empty()) r += " GROUP BY " + list(c.groupBy);
        if (c.having) r += " HAVING " + expr(c.having);
        return r;
    }

    // There is one operator fewer than cores: ops[i - 1] stands before core i. They print flat
    // from left to right, since other groupings are held as parenthesized cores, and the ORDER BY
    // belongs to the whole chain.
    std::string query(const Query& q) {
        std::string r;
        for (std::size_t i = 0; i < q.cores.size(); ++i) {
            if (i) r += " " + q.ops.at(i - 1) + " ";
            r += core(q.cores[i]);
        }
        if (!q.orderBy.empty()) r += " " + order(q.orderBy);
        if (q.forUpdate) r += " FOR UPDATE";
        // A lockWait of 0 means NOWAIT and a positive one is the number of seconds for WAIT; a
        // negative one prints neither, which leaves a plain FOR UPDATE.
        if (q.forUpdate && q.lockWait == 0) r += " NOWAIT";
        if (q.forUpdate && q.lockWait > 0) r += " WAIT " + std::to_string(q.lockWait);
        return r;
    }
};

} // namespace

// A null expression, here or deeper in the tree, raises the missing expression error, so the
// caller does not get partial text.
std::string printOracle(const ExprPtr& e) {
    Unparser u;
    return u.expr(e);
}

} // namespace db::sqlite::dialect
