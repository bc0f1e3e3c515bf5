#include "db/sqlite/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "db/sqlite/errors.h"

namespace db::sqlite::dialect {

EType typeFromDeclared(const std::string& declared) {
    std::string d;
    for (char c : declared) d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (d.find("DATE") != std::string::npos || d.find("TIMESTAMP") != std::string::npos) return EType::Date;
    if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
        d.find("TEXT") != std::string::npos)
        return EType::Text;
    if (d.find("BLOB") != std::string::npos || d.find("RAW") != std::string::npos) return EType::Bytes;
    if (d.find("NUM") != std::string::npos || d.find("INT") != std::string::npos ||
        d.find("FLOAT") != std::string::npos || d.find("DEC") != std::string::npos ||
        d.find("REAL") != std::string::npos || d.find("DOUB") != std::string::npos)
        return EType::Number;
    return EType::Unknown;
}

namespace {

std::string quote(const std::string& ident) {
    std::string r = "\"";
    for (char c : ident) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string literal(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

bool isDual(const Name& n) {
    return !n.parts.empty() && n.last() == "DUAL" && n.parts.size() <= 2;
}

// Oracle functions implemented as SQLite functions named "ora_" + lower-case name.
const std::set<std::string, std::less<>>& oraFunctions() {
    static const std::set<std::string, std::less<>> f = {
        "TO_CHAR", "TO_DATE", "TO_NUMBER", "ADD_MONTHS", "LAST_DAY", "MONTHS_BETWEEN", "NEXT_DAY",
        "LPAD", "RPAD", "SUBSTR", "INSTR", "UPPER", "LOWER", "INITCAP", "TRIM", "LTRIM", "RTRIM",
        "REPLACE", "TRANSLATE", "MOD", "FLOOR", "CEIL", "POWER", "SQRT", "SIGN", "CHR", "ASCII",
        "EXTRACT", "CAST", "USERENV", "SYS_CONTEXT", "LENGTH", "CONCAT", "REMAINDER", "EXP", "LN",
    };
    return f;
}

struct ScopeTable {
    std::string alias;                  // what qualifiers match
    std::string name;                   // stored name ("" for derived tables)
    std::vector<std::pair<std::string, EType>> columns;
    bool known = false;
};

struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

class Printer {
public:
    explicit Printer(Catalog& cat) : cat_(cat) {}

    Printed out;

    std::string param(const std::string& name) {
        for (std::size_t i = 0; i < out.params.size(); ++i)
            if (equalNoCase(out.params[i], name)) return "?" + std::to_string(i + 1);
        out.params.push_back(name);
        return "?" + std::to_string(out.params.size());
    }

    static bool equalNoCase(const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    }

    std::string tableName(const Name& n) {
        if (n.parts.size() > 2) raiseOra(ora::TableNotFound, "table or view does not exist (" + n.joined() + ")");
        std::string joined = n.joined();
        if (n.parts.size() == 1) return cat_.resolveTable(joined);
        return joined;
    }

    // ---- types ----

    const ScopeTable* findTable(const Scope* s, const std::string& qualifier) const {
        for (; s; s = s->parent)
            for (const auto& t : s->tables)
                if (t.alias == qualifier) return &t;
        return nullptr;
    }

    EType columnType(const Scope* s, const Name& n) const {
        const std::string col = n.last();
        if (n.parts.size() >= 2) {
            std::string q = n.parts[n.parts.size() - 2];
            const ScopeTable* t = findTable(s, q);
            if (!t) return EType::Unknown;
            for (const auto& [c, ty] : t->columns) if (c == col) return ty;
            return EType::Unknown;
        }
        for (; s; s = s->parent)
            for (const auto& t : s->tables)
                for (const auto& [c, ty] : t.columns) if (c == col) return ty;
        return EType::Unknown;
    }

    EType typeOf(const ExprPtr& e, const Scope* s) {
        if (!e) return EType::Unknown;
        switch (e->kind) {
        case Expr::Null: return EType::Unknown;
        case Expr::Number: return EType::Number;
        case Expr::String: return EType::Text;
        case Expr::Bind:
        case Expr::Variable: return EType::Unknown;
        case Expr::Column:
            if (e->name.parts.size() >= 2 && isRoutineRef(e->name, s)) return EType::Unknown;
            return columnType(s, e->name);
        case Expr::Pseudo:
            if (e->text == "SYSDATE") return EType::Date;
            if (e->text == "USER" || e->text == "SQLERRM") return EType::Text;
            return EType::Number;
        case Expr::Sequence: return EType::Number;
        case Expr::Binary: {
            const std::string& op = e->text;
            if (op == "||") return EType::Text;
            if (op == "+" || op == "-") {
                EType l = typeOf(e->args[0], s), r = typeOf(e->args[1], s);
                if (op == "-" && l == EType::Date && r == EType::Date) return EType::Number;
                if (l == EType::Date || (op == "+" && r == EType::Date)) return EType::Date;
                return EType::Number;
            }
            if (op == "*" || op == "/") return EType::Number;
            return EType::Number;
        }
        case Expr::Unary: return e->text == "-" ? EType::Number : EType::Number;
        case Expr::Case: {
            std::size_t i = e->hasOperand ? 1 : 0;
            for (; i + 1 < e->args.size(); i += 2) {
                EType t = typeOf(e->args[i + 1], s);
                if (t != EType::Unknown) return t;
            }
            return e->hasElse ? typeOf(e->args.back(), s) : EType::Unknown;
        }
        case Expr::Subquery: {
            if (!e->query || e->query->cores.empty()) return EType::Unknown;
            const SelectCore& c = e->query->cores[0];
            if (c.items.empty() || c.parenthesized) return EType::Unknown;
            Scope inner = scopeOf(c, s);
            return typeOf(c.items[0].expr, &inner);
        }
        case Expr::Func: return funcType(e, s);
        case Expr::In: case Expr::Exists: case Expr::Between: case Expr::Like: case Expr::IsNull:
            return EType::Number;
        default: return EType::Unknown;
        }
    }

    EType funcType(const ExprPtr& e, const Scope* s) {
        if (e->name.parts.size() != 1) return EType::Unknown;
        const std::string& f = e->name.parts[0];
        if (f == "TO_DATE" || f == "ADD_MONTHS" || f == "LAST_DAY" || f == "NEXT_DAY") return EType::Date;
        if (f == "TRUNC" || f == "ROUND") {
            if (!e->args.empty() && (typeOf(e->args[0], s) == EType::Date || dateFormatArg(e))) return EType::Date;
            return EType::Number;
        }
        if (f == "TO_CHAR" || f == "LPAD" || f == "RPAD" || f == "SUBSTR" || f == "UPPER" || f == "LOWER" ||
            f == "INITCAP" || f == "TRIM" || f == "LTRIM" || f == "RTRIM" || f == "REPLACE" ||
            f == "TRANSLATE" || f == "CHR" || f == "CONCAT" || f == "USERENV" || f == "SYS_CONTEXT")
            return EType::Text;
        if (f == "NVL" || f == "COALESCE" || f == "GREATEST" || f == "LEAST" || f == "MIN" || f == "MAX" ||
            f == "NULLIF") {
            for (const auto& a : e->args) {
                EType t = typeOf(a, s);
                if (t != EType::Unknown) return t;
            }
            return EType::Unknown;
        }
        if (f == "NVL2") return e->args.size() >= 2 ? typeOf(e->args[1], s) : EType::Unknown;
        if (f == "DECODE") {
            for (std::size_t i = 2; i < e->args.size(); i += 2) {
                EType t = typeOf(e->args[i], s);
                if (t != EType::Unknown) return t;
            }
            return EType::Unknown;
        }
        if (f == "CAST" && e->args.size() == 2 && e->args[1]->kind == Expr::String)
            return typeFromDeclared(e->args[1]->text);
        if (f == "COUNT" || f == "SUM" || f == "AVG" || f == "TO_NUMBER" || f == "LENGTH" || f == "INSTR" ||
            f == "MOD" || f == "ABS" || f == "FLOOR" || f == "CEIL" || f == "POWER" || f == "SQRT" ||
            f == "SIGN" || f == "MONTHS_BETWEEN" || f == "ASCII" || f == "EXTRACT")
            return EType::Number;
        return EType::Unknown;
    }

    static bool dateFormatArg(const ExprPtr& e) {
        return e->args.size() >= 2 && e->args[1]->kind == Expr::String;
    }

    bool isRoutineRef(const Name& n, const Scope* s) const {
        if (n.parts.size() == 2 && findTable(s, n.parts[0])) return false;
        if (n.parts.size() == 3 && findTable(s, n.parts[1]) && !cat_.isRoutine(n.joined())) return false;
        return cat_.isRoutine(n.joined());
    }

    // ---- scopes ----

    void addToScope(const TableRefPtr& r, Scope& sc, const Scope* parent) {
        if (r->kind == TableRef::Join) {
            addToScope(r->left, sc, parent);
            addToScope(r->right, sc, parent);
            return;
        }
        ScopeTable t;
        if (r->kind == TableRef::Table) {
            if (isDual(r->name)) {
                t.alias = r->alias.empty() ? "DUAL" : r->alias;
                t.columns = {{"DUMMY", EType::Text}};
                t.known = true;
            } else {
                t.name = tableName(r->name);
                t.alias = r->alias.empty() ? r->name.last() : r->alias;
                if (const TableColumns* tc = cat_.table(t.name)) {
                    t.columns = tc->columns;
                    t.known = true;
                }
            }
        } else {
            t.alias = r->alias;
            if (r->query && !r->query->cores.empty()) {
                const SelectCore& c = r->query->cores[0];
                if (!c.parenthesized) {
                    Scope inner = scopeOf(c, parent);
                    for (const auto& it : c.items) {
                        if (it.expr->kind == Expr::Star) {
                            for (const auto& st : inner.tables) {
                                if (!it.expr->name.empty() && st.alias != it.expr->name.last()) continue;
                                for (const auto& col : st.columns) t.columns.push_back(col);
                            }
                        } else {
                            t.columns.push_back({it.alias, typeOf(it.expr, &inner)});
                        }
                    }
                }
            }
            t.known = true;
        }
        sc.tables.push_back(std::move(t));
    }

    Scope scopeOf(const SelectCore& c, const Scope* parent) {
        Scope sc;
        sc.parent = parent;
        for (const auto& r : c.from) addToScope(r, sc, parent);
        return sc;
    }

    // ---- expressions ----

    // How tightly the SQLite text printed for `e` binds, from OR (1) to an
    // operand that needs no parentheses anywhere (10). Parentheses written
    // in the statement are List nodes and print their own.
    static int precedence(const ExprPtr& e) {
        switch (e->kind) {
        case Expr::Binary: {
            const std::string& op = e->text;
            if (op == "OR") return 1;
            if (op == "AND") return 2;
            if (op == "+" || op == "-") return 7;
            if (op == "*") return 8;
            if (op == "||" || op == "/") return 10;   // printed as function calls
            return 5;                                  // comparisons
        }
        case Expr::Unary: return e->text == "NOT" ? 3 : 9;
        case Expr::In: case Expr::Between: case Expr::Like: case Expr::IsNull: return 5;
        case Expr::Number: return !e->text.empty() && e->text[0] == '-' ? 9 : 10;
        default: return 10;
        }
    }

    // `e` as an operand of an operator whose operands must bind at least as
    // tightly as `least`: in parentheses when it binds more loosely.
    std::string operand(const ExprPtr& e, int least, const Scope* s) {
        std::string r = expr(e, s);
        return precedence(e) < least ? "(" + r + ")" : r;
    }

    // Comparison operands bind more tightly than any comparison: SQLite ranks
    // "<" above "=", Oracle ranks them alike, so neither order is relied on.
    static constexpr int kComparand = 6;

    std::string expr(const ExprPtr& e, const Scope* s) {
        switch (e->kind) {
        case Expr::Null: return "NULL";
        case Expr::Number:
            if (std::isinf(std::strtod(e->text.c_str(), nullptr)))
                raiseOra(ora::NumericOverflow, "numeric overflow (" + e->text + ")");
            return e->text;
        case Expr::String: return literal(e->text);
        case Expr::Bind: return param(e->text);
        case Expr::Variable: return param(std::string(1, kVariablePrefix) + e->name.joined());
        case Expr::Pseudo:
            if (e->text == "SYSDATE") return "ora_sysdate()";
            if (e->text == "USER") return "ora_user()";
            if (e->text == "UID") return "ora_uid()";
            if (e->text == "SQLCODE" || e->text == "SQLERRM") return param(std::string(1, kVariablePrefix) + e->text);
            raiseOra(ora::Unsupported, "unimplemented feature: " + e->text + " pseudo column");
        case Expr::Sequence:
            return std::string(e->text == "NEXTVAL" ? "ora_nextval(" : "ora_currval(") +
                   literal(e->name.joined()) + ")";
        case Expr::Column: return column(e, s);
        case Expr::Star:
            raiseOra(ora::MissingExpression, "missing expression (*)");
        case Expr::Binary: return binary(e, s);
        case Expr::Unary: {
            if (e->text == "NOT") return "NOT " + operand(e->args[0], 3, s);
            // "--" would open a comment.
            const std::string v = operand(e->args[0], 9, s);
            return v.empty() || v[0] != '-' ? "-" + v : "- " + v;
        }
        case Expr::Case: {
            std::string r = "CASE";
            std::size_t i = 0;
            if (e->hasOperand) r += " " + expr(e->args[i++], s);
            std::size_t end = e->args.size() - (e->hasElse ? 1 : 0);
            for (; i + 2 <= end; i += 2)
                r += " WHEN " + expr(e->args[i], s) + " THEN " + expr(e->args[i + 1], s);
            if (e->hasElse) r += " ELSE " + expr(e->args.back(), s);
            return r + " END";
        }
        case Expr::In: {
            std::string r = operand(e->args[0], kComparand, s) + (e->negated ? " NOT IN (" : " IN (");
            if (e->query) r += query(*e->query, s);
            else
                for (std::size_t i = 1; i < e->args.size(); ++i) r += (i > 1 ? ", " : "") + expr(e->args[i], s);
            return r + ")";
        }
        case Expr::Exists: return "EXISTS (" + query(*e->query, s) + ")";
        case Expr::Between:
            return operand(e->args[0], kComparand, s) + (e->negated ? " NOT BETWEEN " : " BETWEEN ") +
                   coerced(e->args[1], e->args[0], s, kComparand) + " AND " +
                   coerced(e->args[2], e->args[0], s, kComparand);
        case Expr::Like: {
            std::string r = operand(e->args[0], kComparand, s) + (e->negated ? " NOT LIKE " : " LIKE ") +
                            operand(e->args[1], kComparand, s);
            if (e->args.size() > 2) r += " ESCAPE " + operand(e->args[2], kComparand, s);
            return r;
        }
        case Expr::IsNull:
            return operand(e->args[0], kComparand, s) + (e->negated ? " IS NOT NULL" : " IS NULL");
        case Expr::Subquery: return "(" + query(*e->query, s) + ")";
        case Expr::List: {
            std::string r = "(";
            for (std::size_t i = 0; i < e->args.size(); ++i) r += (i ? ", " : "") + expr(e->args[i], s);
            return r + ")";
        }
        case Expr::Func: return func(e, s);
        }
        return "NULL";
    }

    std::string column(const ExprPtr& e, const Scope* s) {
        const auto& p = e->name.parts;
        if (p.size() == 1) {
            if (p[0] == "ROWID") return "rowid";
            if (cat_.isVariable(p[0])) return param(std::string(1, kVariablePrefix) + p[0]);
            return quote(p[0]);
        }
        if (isRoutineRef(e->name, s)) return "ora_call(" + literal(e->name.joined()) + ")";
        if (p.size() > 3) raiseOra(ora::InvalidIdentifier, "\"" + e->name.joined() + "\": invalid identifier");
        std::string col = p.back() == "ROWID" ? "rowid" : quote(p.back());
        return quote(p[p.size() - 2]) + "." + col;
    }

    // Oracle converts text to a date or number where the other side is one.
    std::string coerced(const ExprPtr& value, const ExprPtr& other, const Scope* s, int least = 0) {
        EType want = typeOf(other, s);
        return coercedTo(value, want, s, least);
    }

    std::string coercedTo(const ExprPtr& value, EType want, const Scope* s, int least = 0) {
        std::string v = operand(value, least, s);
        if (want == EType::Date) {
            EType have = typeOf(value, s);
            if (have == EType::Text || value->kind == Expr::Bind || value->kind == Expr::Variable)
                return "ora_as_date(" + v + ")";
        } else if (want == EType::Number) {
            if (value->kind == Expr::String || value->kind == Expr::Bind || value->kind == Expr::Variable)
                return "ora_as_number(" + v + ")";
        }
        return v;
    }

    std::string binary(const ExprPtr& e, const Scope* s) {
        const std::string& op = e->text;
        if (op == "||") {
            std::vector<ExprPtr> parts;
            flattenConcat(e, parts);
            std::string r = "ora_concat(";
            for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? ", " : "") + textArg(parts[i], s);
            return r + ")";
        }
        if (op == "/") return "ora_div(" + expr(e->args[0], s) + ", " + expr(e->args[1], s) + ")";
        if (op == "AND" || op == "OR") {
            const int p = precedence(e);
            return operand(e->args[0], p, s) + " " + op + " " + operand(e->args[1], p + 1, s);
        }
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            const ExprPtr& l = e->args[0];
            const ExprPtr& r = e->args[1];
            if (l->kind == Expr::Column && l->outer) outerSeen_ = true;
            if (r->kind == Expr::Column && r->outer) outerSeen_ = true;
            EType lt = typeOf(l, s), rt = typeOf(r, s);
            std::string ls = lt == EType::Unknown || lt == EType::Text ? coercedTo(l, rt, s, kComparand)
                                                                       : operand(l, kComparand, s);
            std::string rs = rt == EType::Unknown || rt == EType::Text ? coercedTo(r, lt, s, kComparand)
                                                                       : operand(r, kComparand, s);
            if (lt == EType::Text && rt == EType::Text) {
                ls = operand(l, kComparand, s);
                rs = operand(r, kComparand, s);
            }
            return ls + " " + op + " " + rs;
        }
        const int p = precedence(e);
        return operand(e->args[0], p, s) + " " + op + " " + operand(e->args[1], p + 1, s);
    }

    void flattenConcat(const ExprPtr& e, std::vector<ExprPtr>& out) {
        if (e->kind == Expr::Binary && e->text == "||") {
            flattenConcat(e->args[0], out);
            flattenConcat(e->args[1], out);
        } else {
            out.push_back(e);
        }
    }

    // A value turned into text as Oracle does when it concatenates it.
    std::string textArg(const ExprPtr& e, const Scope* s) {
        if (typeOf(e, s) == EType::Date) return "ora_to_char(" + expr(e, s) + ", NULL, 'D')";
        return expr(e, s);
    }

    std::string args(const ExprPtr& e, const Scope* s, std::size_t from = 0) {
        std::string r;
        for (std::size_t i = from; i < e->args.size(); ++i) r += (i > from ? ", " : "") + expr(e->args[i], s);
        return r;
    }

    [[noreturn]] void wrongArgs(const std::string& f) {
        raiseOra(909, "invalid number of arguments (" + f + ")");
    }

    std::string func(const ExprPtr& e, const Scope* s) {
        const Name& n = e->name;
        std::string f = n.parts.size() == 1 ? n.parts[0] : std::string();
        if (f.empty() || !(isBuiltin(f))) {
            if (cat_.isRoutine(n.joined())) {
                std::string r = "ora_call(" + literal(n.joined());
                for (const auto& a : e->args) r += ", " + expr(a, s);
                return r + ")";
            }
            raiseOra(ora::InvalidIdentifier, "\"" + n.joined() + "\": invalid identifier");
        }
        std::size_t argc = e->args.size();
        if (f == "COUNT" || f == "SUM" || f == "AVG" || ((f == "MIN" || f == "MAX") && argc <= 1)) {
            if (e->star) return f == "COUNT" ? "count(*)" : (wrongArgs(f), "");
            if (argc != 1) wrongArgs(f);
            std::string r = f == "COUNT" ? "count(" : f == "SUM" ? "sum(" : f == "AVG" ? "avg(" :
                            f == "MIN" ? "min(" : "max(";
            if (e->distinct) r += "DISTINCT ";
            return r + expr(e->args[0], s) + ")";
        }
        if (e->star) wrongArgs(f);
        if (f == "NVL") {
            if (argc != 2) wrongArgs(f);
            return "coalesce(" + args(e, s) + ")";
        }
        if (f == "COALESCE") {
            if (argc < 1) wrongArgs(f);
            return argc == 1 ? expr(e->args[0], s) : "coalesce(" + args(e, s) + ")";
        }
        if (f == "NULLIF") {
            if (argc != 2) wrongArgs(f);
            return "nullif(" + args(e, s) + ")";
        }
        if (f == "ABS") {
            if (argc != 1) wrongArgs(f);
            return "abs(" + args(e, s) + ")";
        }
        if (f == "GREATEST" || f == "LEAST") {
            if (argc < 1) wrongArgs(f);
            if (argc == 1) return expr(e->args[0], s);
            return std::string(f == "GREATEST" ? "max(" : "min(") + args(e, s) + ")";
        }
        if (f == "NVL2") {
            if (argc != 3) wrongArgs(f);
            return "CASE WHEN " + operand(e->args[0], kComparand, s) + " IS NOT NULL THEN " + expr(e->args[1], s) + " ELSE " +
                   expr(e->args[2], s) + " END";
        }
        if (f == "DECODE") {
            if (argc < 3) wrongArgs(f);
            std::string x = operand(e->args[0], kComparand, s);
            std::string r = "CASE";
            std::size_t i = 1;
            for (; i + 1 < argc; i += 2)
                r += " WHEN " + x + " IS " + coerced(e->args[i], e->args[0], s, kComparand) + " THEN " +
                     expr(e->args[i + 1], s);
            if (i < argc) r += " ELSE " + expr(e->args[i], s);
            return r + " END";
        }
        if (f == "TO_CHAR") {
            if (argc < 1 || argc > 3) wrongArgs(f);
            EType t = typeOf(e->args[0], s);
            std::string kind = t == EType::Date ? "'D'" : t == EType::Number ? "'N'" : "NULL";
            return "ora_to_char(" + expr(e->args[0], s) + ", " + (argc > 1 ? expr(e->args[1], s) : "NULL") + ", " +
                   kind + ")";
        }
        if (f == "TRUNC" || f == "ROUND") {
            if (argc < 1 || argc > 2) wrongArgs(f);
            bool date = typeOf(e->args[0], s) == EType::Date || dateFormatArg(e);
            std::string lf = f == "TRUNC" ? "trunc" : "round";
            return "ora_" + lf + (date ? "_date(" : "(") + args(e, s) + ")";
        }
        if (f == "LENGTH") {
            if (argc != 1) wrongArgs(f);
            return "ora_length(" + textArg(e->args[0], s) + ")";
        }
        std::string lower;
        for (char c : f) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "ora_" + lower + "(" + args(e, s) + ")";
    }

    static bool isBuiltin(const std::string& f) {
        static const std::set<std::string, std::less<>> native = {
            "COUNT", "SUM", "AVG", "MIN", "MAX", "NVL", "NVL2", "DECODE", "COALESCE", "NULLIF", "ABS",
            "GREATEST", "LEAST", "TRUNC", "ROUND",
        };
        return native.count(f) || oraFunctions().count(f);
    }

    // ---- queries ----

    std::string tableRef(const TableRefPtr& r, const Scope* s) {
        switch (r->kind) {
        case TableRef::Table:
            if (isDual(r->name))
                return "(SELECT 'X' AS \"DUMMY\") AS " + quote(r->alias.empty() ? "DUAL" : r->alias);
            return quote(tableName(r->name)) + " AS " + quote(r->alias.empty() ? r->name.last() : r->alias);
        case TableRef::Subquery: {
            std::string q = "(" + query(*r->query, s->parent) + ")";
            if (!r->alias.empty()) q += " AS " + quote(r->alias);
            return q;
        }
        case TableRef::Join: {
            std::string l = tableRef(r->left, s);
            std::string rr = tableRef(r->right, s);
            std::string type = r->joinType == "INNER" ? " JOIN " : r->joinType == "CROSS" ? " CROSS JOIN " :
                               " " + r->joinType + " JOIN ";
            std::string j = l + type + rr;
            if (r->on) j += " ON " + expr(r->on, s);
            if (!r->usingCols.empty()) {
                j += " USING (";
                for (std::size_t i = 0; i < r->usingCols.size(); ++i) j += (i ? ", " : "") + quote(r->usingCols[i]);
                j += ")";
            }
            return j;
        }
        }
        return {};
    }

    static void conjuncts(const ExprPtr& e, std::vector<ExprPtr>& out) {
        if (e && e->kind == Expr::Binary && e->text == "AND") {
            conjuncts(e->args[0], out);
            conjuncts(e->args[1], out);
        } else if (e) {
            out.push_back(e);
        }
    }

    // The qualifier of the column marked (+) in a condition ("" when none).
    static std::string outerQualifier(const ExprPtr& e) {
        if (!e) return {};
        if (e->kind == Expr::Column && e->outer) {
            if (e->name.parts.size() < 2) raiseOra(ora::Unsupported, "unimplemented feature: (+) on an unqualified column");
            return e->name.parts[e->name.parts.size() - 2];
        }
        for (const auto& a : e->args) {
            std::string q = outerQualifier(a);
            if (!q.empty()) return q;
        }
        return {};
    }

    std::string core(const SelectCore& c, const Scope* parent, bool top) {
        if (c.parenthesized) return "SELECT * FROM (" + query(*c.parenthesized, parent) + ")";
        Scope sc = scopeOf(c, parent);
        std::string r = c.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const SelectItem& it = c.items[i];
            if (i) r += ", ";
            if (it.expr->kind == Expr::Star) {
                if (top) out.hasStar = true;
                if (it.expr->name.empty()) r += "*";
                else r += quote(it.expr->name.last()) + ".*";
                continue;
            }
            r += expr(it.expr, &sc) + " AS " + quote(it.alias);
            if (top) {
                out.columnNames.push_back(it.alias);
                out.columnTypes.push_back(typeOf(it.expr, &sc));
            }
        }
        if (top) out.into = c.into;

        // Old-style outer joins: the table marked (+) joins on its conditions.
        std::vector<ExprPtr> where;
        conjuncts(c.where, where);
        std::map<std::string, std::vector<ExprPtr>> outerConds;
        std::vector<ExprPtr> plainConds;
        for (const auto& w : where) {
            std::string q = outerQualifier(w);
            if (q.empty()) plainConds.push_back(w);
            else outerConds[q].push_back(w);
        }
        bool onlyTables = std::all_of(c.from.begin(), c.from.end(),
                                      [](const TableRefPtr& t) { return t->kind != TableRef::Join; });
        if (!outerConds.empty() && !onlyTables)
            raiseOra(ora::Unsupported, "unimplemented feature: (+) mixed with ANSI joins");

        std::string from;
        std::vector<std::string> joins;
        for (const auto& t : c.from) {
            std::string alias = t->kind == TableRef::Table ? (t->alias.empty() ? t->name.last() : t->alias) : t->alias;
            auto oc = outerConds.find(alias);
            if (oc != outerConds.end()) {
                std::string on;
                for (const auto& cond : oc->second) on += (on.empty() ? "" : " AND ") + operand(cond, 3, &sc);
                joins.push_back(" LEFT JOIN " + tableRef(t, &sc) + " ON " + on);
                outerConds.erase(oc);
            } else {
                from += (from.empty() ? "" : ", ") + tableRef(t, &sc);
            }
        }
        if (!outerConds.empty())
            raiseOra(ora::InvalidIdentifier, "\"" + outerConds.begin()->first + "\": invalid identifier");
        if (from.empty()) raiseOra(ora::Unsupported, "unimplemented feature: (+) on every table");
        r += " FROM " + from;
        for (const auto& j : joins) r += j;
        if (!plainConds.empty()) {
            std::string w;
            for (const auto& cond : plainConds) w += (w.empty() ? "" : " AND ") + operand(cond, 3, &sc);
            r += " WHERE " + w;
        }
        if (!c.groupBy.empty()) {
            r += " GROUP BY ";
            for (std::size_t i = 0; i < c.groupBy.size(); ++i) r += (i ? ", " : "") + expr(c.groupBy[i], &sc);
        }
        if (c.having) r += " HAVING " + expr(c.having, &sc);
        return r;
    }

    std::string query(const Query& q, const Scope* parent, bool top = false) {
        std::string r;
        for (std::size_t i = 0; i < q.cores.size(); ++i) {
            if (i) {
                const std::string& op = q.ops[i - 1];
                r += op == "MINUS" ? " EXCEPT " : " " + op + " ";
            }
            r += core(q.cores[i], parent, top && i == 0);
        }
        if (!q.orderBy.empty()) {
            Scope sc;
            if (q.cores.size() == 1 && !q.cores[0].parenthesized) sc = scopeOf(q.cores[0], parent);
            else sc.parent = parent;
            r += " ORDER BY ";
            for (std::size_t i = 0; i < q.orderBy.size(); ++i) {
                const OrderItem& o = q.orderBy[i];
                if (i) r += ", ";
                r += expr(o.expr, &sc);
                r += o.desc ? " DESC" : " ASC";
                int nulls = o.nulls ? o.nulls : (o.desc ? 1 : 2);
                r += nulls == 1 ? " NULLS FIRST" : " NULLS LAST";
            }
        }
        return r;
    }

    // ---- DML and DDL ----

    std::vector<std::pair<std::string, EType>> targetColumns(const std::string& table) {
        if (const TableColumns* tc = cat_.table(table)) return tc->columns;
        return {};
    }

    static EType lookup(const std::vector<std::pair<std::string, EType>>& cols, const std::string& name) {
        for (const auto& [c, t] : cols) if (c == name) return t;
        return EType::Unknown;
    }

    std::string insert(const Statement& st) {
        std::string table = tableName(st.table);
        auto cols = targetColumns(table);
        std::string r = "INSERT INTO " + quote(table);
        if (!st.columns.empty()) {
            r += " (";
            for (std::size_t i = 0; i < st.columns.size(); ++i) r += (i ? ", " : "") + quote(st.columns[i]);
            r += ")";
        }
        Scope empty;
        if (st.query) return r + " " + query(*st.query, nullptr);
        r += " VALUES ";
        for (std::size_t ri = 0; ri < st.rows.size(); ++ri) {
            const auto& row = st.rows[ri];
            r += ri ? ", (" : "(";
            for (std::size_t i = 0; i < row.size(); ++i) {
                EType want = EType::Unknown;
                if (!st.columns.empty() && i < st.columns.size()) want = lookup(cols, st.columns[i]);
                else if (st.columns.empty() && i < cols.size()) want = cols[i].second;
                r += (i ? ", " : "") + coercedTo(row[i], want == EType::Number ? EType::Unknown : want, &empty);
            }
            r += ")";
        }
        return r;
    }

    std::string update(const Statement& st) {
        std::string table = tableName(st.table);
        auto cols = targetColumns(table);
        std::string alias = st.alias.empty() ? st.table.last() : st.alias;
        Scope sc;
        sc.tables.push_back({alias, table, cols, !cols.empty()});
        std::string r = "UPDATE " + quote(table) + " AS " + quote(alias) + " SET ";
        for (std::size_t i = 0; i < st.sets.size(); ++i) {
            const Assignment& a = st.sets[i];
            if (i) r += ", ";
            if (a.columns.size() == 1) {
                EType want = lookup(cols, a.columns[0]);
                r += quote(a.columns[0]) + " = " + coercedTo(a.value, want == EType::Number ? EType::Unknown : want, &sc);
            } else {
                r += "(";
                for (std::size_t k = 0; k < a.columns.size(); ++k) r += (k ? ", " : "") + quote(a.columns[k]);
                r += ") = " + expr(a.value, &sc);
            }
        }
        if (st.where) r += " WHERE " + expr(st.where, &sc);
        return r;
    }

    std::string del(const Statement& st) {
        std::string table = tableName(st.table);
        std::string alias = st.alias.empty() ? st.table.last() : st.alias;
        Scope sc;
        sc.tables.push_back({alias, table, targetColumns(table), true});
        std::string r = "DELETE FROM " + quote(table) + " AS " + quote(alias);
        if (st.where) r += " WHERE " + expr(st.where, &sc);
        return r;
    }

    std::string columnDef(const ColumnDef& c) {
        std::string r = quote(c.name) + " " + c.typeText();
        if (c.notNull) r += " NOT NULL";
        if (c.defaultValue) {
            Scope none;
            const ExprPtr& d = c.defaultValue;
            if (d->kind == Expr::Number || d->kind == Expr::String || d->kind == Expr::Null)
                r += " DEFAULT " + expr(d, &none);
            else
                r += " DEFAULT (" + expr(d, &none) + ")";
            if (!out.params.empty()) raiseOra(ora::Unsupported, "unimplemented feature: binds in DEFAULT");
        }
        if (c.primaryKey) r += " PRIMARY KEY";
        if (c.unique) r += " UNIQUE";
        return r;
    }

    static std::string colList(const std::vector<std::string>& cols) {
        std::string r = "(";
        for (std::size_t i = 0; i < cols.size(); ++i) r += (i ? ", " : "") + quote(cols[i]);
        return r + ")";
    }

    std::string createTable(const Statement& st) {
        std::string table = st.table.joined();
        if (st.query) return "CREATE TABLE " + quote(table) + " AS " + query(*st.query, nullptr);
        std::string r = "CREATE TABLE " + quote(table) + " (";
        for (std::size_t i = 0; i < st.columnDefs.size(); ++i) r += (i ? ", " : "") + columnDef(st.columnDefs[i]);
        for (const auto& pk : st.primaryKeys) r += ", PRIMARY KEY " + colList(pk);
        for (const auto& u : st.uniques) r += ", UNIQUE " + colList(u);
        Scope sc;
        std::vector<std::pair<std::string, EType>> cols;
        for (const auto& c : st.columnDefs) cols.push_back({c.name, typeFromDeclared(c.type)});
        sc.tables.push_back({table, table, cols, true});
        for (const auto& ch : st.checks) r += ", CHECK (" + expr(ch, &sc) + ")";
        return r + ")";
    }

    void statement(const Statement& st) {
        switch (st.kind) {
        case Statement::Select: out.sql = query(*st.query, nullptr, true); break;
        case Statement::Insert: out.sql = insert(st); break;
        case Statement::Update: out.sql = update(st); break;
        case Statement::Delete: out.sql = del(st); break;
        case Statement::Truncate: out.sql = "DELETE FROM " + quote(tableName(st.table)); break;
        case Statement::CreateTable: out.sql = createTable(st); break;
        case Statement::CreateView: {
            std::string v = quote(st.table.joined());
            std::string body = "CREATE VIEW " + v + (st.columns.empty() ? "" : " " + colList(st.columns)) + " AS " +
                               query(*st.query, nullptr);
            out.sql = st.orReplace ? "DROP VIEW IF EXISTS " + v + "; " + body : body;
            out.script = true;
            break;
        }
        case Statement::CreateIndex: {
            std::string r = std::string("CREATE ") + (st.unique ? "UNIQUE " : "") + "INDEX " +
                            quote(st.table.joined()) + " ON " + quote(tableName(st.onTable)) + " (";
            for (std::size_t i = 0; i < st.columns.size(); ++i) {
                const std::string& c = st.columns[i];
                bool desc = c.size() > 5 && c.compare(c.size() - 5, 5, " DESC") == 0;
                r += (i ? ", " : "") + quote(desc ? c.substr(0, c.size() - 5) : c) + (desc ? " DESC" : "");
            }
            out.sql = r + ")";
            break;
        }
        case Statement::Drop:
            out.sql = "DROP " + st.objectType + " " + quote(st.objectType == "INDEX" ? st.table.joined() : tableName(st.table));
            break;
        case Statement::AlterAdd: {
            std::string r;
            for (const auto& c : st.columnDefs)
                r += "ALTER TABLE " + quote(tableName(st.table)) + " ADD COLUMN " + columnDef(c) + "; ";
            out.sql = r;
            out.script = true;
            break;
        }
        default: break;
        }
        if (outerSeen_ && st.kind != Statement::Select)
            raiseOra(ora::Unsupported, "unimplemented feature: (+) outside a query");
    }

private:
    Catalog& cat_;
    bool outerSeen_ = false;
};

} // namespace

Printed print(const Statement& st, Catalog& catalog, std::vector<std::string> params) {
    Printer p(catalog);
    p.out.params = std::move(params);
    p.statement(st);
    return std::move(p.out);
}

Printed printExpression(const ExprPtr& e, Catalog& catalog) {
    Printer p(catalog);
    Scope none;
    p.out.sql = "SELECT " + p.expr(e, &none);
    return std::move(p.out);
}

} // namespace db::sqlite::dialect
