/*
 * Turns a parsed Oracle statement into SQL text that SQLite can run, along with its bind list and,
 * for a query, the names and types of its columns. A Printer walks the tree once: statement picks
 * the form, query and core build each SELECT, and expr prints expressions recursively. On the way
 * typeOf infers types from a Scope of the visible tables, and those types decide where text is
 * converted to a date or number and which "ora_" function is called. Binds, typed binds and column
 * data collect in one Printed result, so a Printer serves one statement only. Constructs without a
 * counterpart end in raiseOra.
 */
#include "db/sqlite/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "db/sqlite/errors.h"

namespace db::sqlite::dialect {

// Looks for fragments in the upper-cased type, so sizes and variants need no parsing:
// "VARCHAR2(30)" is Text through CHAR, "TIMESTAMP(6)" is Date, "LONG RAW" is Bytes. The first
// group that matches wins, and an empty or unfamiliar type gives Unknown, which leads to no
// conversion.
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

// This definition knows no links: whatever name comes in, it raises and does not return.
std::string Catalog::linkSchema(const std::string& link) {
    raiseOra(2019, "connection description for remote database not found (" + link + ")");
}

namespace {

// Makes a string one SQLite identifier. An embedded quote is doubled, and a dot has no meaning
// inside the quotes, so "VELTA.T" is a single table name and not table T of a database VELTA.
std::string quote(const std::string& ident) {
    std::string r = "\"";
    for (char c : ident) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Makes a string an SQL text literal with its apostrophes doubled: d'agua becomes 'd''agua'.
std::string literal(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// Accepts DUAL alone or behind one qualifier, as in SYS.DUAL. Both tableRef and addToScope ask
// this, so the printed table and the scope agree.
bool isDual(const Name& n) {
    return !n.parts.empty() && n.last() == "DUAL" && n.parts.size() <= 2;
}

// Functions that exist only as analytic functions (with OVER).
bool isAnalyticOnly(const std::string& f) {
    // funcType treats the names that are not handled before this test as numbers, and func refuses
    // any of these names without a window.
    static const std::set<std::string, std::less<>> names = {
        "ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE",
        "PERCENT_RANK", "CUME_DIST", "RATIO_TO_REPORT",
    };
    return names.count(f) > 0;
}

bool isRownum(const ExprPtr& e) { return e && e->kind == Expr::Pseudo && e->text == "ROWNUM"; }

// Follows args only. A subquery keeps its SELECT in a separate field, so a ROWNUM in there, which
// counts other rows, is not reported.
bool containsRownum(const ExprPtr& e) {
    if (!e) return false;
    if (isRownum(e)) return true;
    for (const auto& a : e->args) if (containsRownum(a)) return true;
    return false;
}

// How a column keeps its values, from its declared type.
struct Storage {
    enum Kind { None, Number, Text } kind = None;
    // Scale -1 stands for a number type declared without a scale, precision 0 for one without a
    // precision; a declared NUMBER(10) has scale 0 instead.
    int precision = 0, scale = -1, size = 0;
};

// Derives the storage rule that stored prints. NUMBER(10,2) gives precision 10 and scale 2,
// NUMBER(10) gives 10 and 0, plain NUMBER keeps 0 and -1, and VARCHAR2(20) gives Text of size 20.
// Dates, bytes, CLOBs and text without a size keep None, so their values are stored as printed.
Storage storageOf(const std::string& declared) {
    Storage st;
    const EType t = typeFromDeclared(declared);
    std::string d;
    for (char c : declared) d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto open = d.find('(');
    // atoi stops at the first character that is no digit, so "10,2)" yields 10 and "20 CHAR)"
    // yields 20.
    const int first = open == std::string::npos ? 0 : std::atoi(d.c_str() + open + 1);
    const auto comma = open == std::string::npos ? std::string::npos : d.find(',', open);
    if (t == EType::Number) {
        st.kind = Storage::Number;
        // Tested before the parenthesised number is used, because the number in FLOAT(n) is not a
        // count of decimal digits; these types keep precision 0 and scale -1.
        if (d.find("FLOAT") != std::string::npos || d.find("REAL") != std::string::npos ||
            d.find("DOUB") != std::string::npos)
            return st;
        if (d.find("INT") != std::string::npos) {
            st.precision = 38;
            st.scale = 0;
        } else if (first > 0) {
            st.precision = first;
            st.scale = comma == std::string::npos ? 0 : std::atoi(d.c_str() + comma + 1);
        }
    } else if (t == EType::Text && first > 0 && d.find("CLOB") == std::string::npos) {
        st.kind = Storage::Text;
        st.size = first;
    }
    return st;
}

// Writes a parameter's default value into the SQL of a routine call, where routineCall has to fill
// a gap between given arguments.
std::string variantLiteral(const core::Variant& v) {
    using K = core::Variant::Kind;
    switch (v.kind()) {
    case K::Null: return "NULL";
    case K::Boolean: return v.toBool() ? "1" : "0";
    case K::Integer:
    case K::Int64: return std::to_string(v.toInt64());
    case K::Float:
    case K::Currency:
    case K::DateTime: {
        char buf[40];
        // Seventeen significant digits are enough for a double to be read back unchanged; 0.1
        // comes out as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", v.toDouble());
        return buf;
    }
    case K::Text: return literal(v.text());
    case K::Bytes: {
        static const char* hex = "0123456789ABCDEF";
        std::string r = "X'";
        // High half of the byte first, then the low half: 0x4F becomes 4F.
        for (auto b : v.bytes()) { r += hex[b >> 4]; r += hex[b & 15]; }
        return r + "'";
    }
    }
    return "NULL";
}

// Oracle functions implemented as SQLite functions named "ora_" + lower-case name.
const std::set<std::string, std::less<>>& oraFunctions() {
    // A name in this set passes isBuiltin and, unless func has a branch of its own for it, is
    // printed by the rule at the end of func: SUBSTR(a, 1) becomes ora_substr(a, 1). Each such
    // entry therefore needs an SQLite function of that name.
    static const std::set<std::string, std::less<>> f = {
        "TO_CHAR", "TO_DATE", "TO_NUMBER", "ADD_MONTHS", "LAST_DAY", "MONTHS_BETWEEN", "NEXT_DAY",
        "LPAD", "RPAD", "SUBSTR", "INSTR", "UPPER", "LOWER", "INITCAP", "TRIM", "LTRIM", "RTRIM",
        "REPLACE", "TRANSLATE", "MOD", "FLOOR", "CEIL", "POWER", "SQRT", "SIGN", "CHR", "ASCII",
        "EXTRACT", "CAST", "USERENV", "SYS_CONTEXT", "LENGTH", "CONCAT", "REMAINDER", "EXP", "LN",
    };
    return f;
}

// One table of a FROM clause as name lookup sees it. The columns may be empty for a table the
// catalog does not describe; its names still print, but with Unknown types.
struct ScopeTable {
    std::string alias;                  // what qualifiers match
    std::string name;                   // stored name ("" for derived tables)
    std::vector<std::pair<std::string, EType>> columns;
    // True when the column list comes from the catalog, from DUAL or from a derived table. A
    // derived table can be marked known and still have no columns, so core tests both.
    bool known = false;
};

// The tables that names in one SELECT can refer to. Lookups start here and go outward through
// parent, which lets a correlated subquery reach the tables around it.
struct Scope {
    std::vector<ScopeTable> tables;
    // Not owned. It points at a Scope held by a caller further up the stack, so a Scope must not
    // be kept after that caller returns.
    const Scope* parent = nullptr;
    // The tables' rows come from the derived table "__r" (ROWNUM over a join):
    // a column of them is "__r"."ALIAS.COLUMN".
    bool wrapped = false;
};

// Holds everything gathered while one statement is printed. The methods append to out and read
// flags set by their callers, so the order in which parts of a statement are printed matters.
class Printer {
public:
    explicit Printer(Catalog& cat) : cat_(cat) {}

    Printed out;
    // Optional and not owned. An upper-case bind name in the set marks a bind that holds a date;
    // the name with "#" in front marks one that holds a number.
    const std::set<std::string>* dateBinds = nullptr;

    // Gives a bind its numbered placeholder. A name seen before keeps its number whatever its
    // case, so :a, :b, :A print as ?1, ?2, ?1. The explicit numbers are needed because core prints
    // WHERE before the select list, so the order of printing differs from the order in the final
    // text.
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

    // Yields the stored name of a table. A single name without a link is resolved by the catalog,
    // SCHEMA.T stays joined as it is, and three or more parts are refused.
    std::string tableName(const Name& n) {
        if (n.parts.size() > 2) raiseOra(ora::TableNotFound, "table or view does not exist (" + n.joined() + ")");
        std::string joined = n.joined();
        if (n.parts.size() == 1 && n.link.empty()) return cat_.resolveTable(joined);
        return joined;
    }

    // The table as SQLite names it: "NAME", or "SCHEMA"."NAME" in the database of a link.
    std::string qualifiedTable(const Name& n) {
        std::string t = quote(tableName(n));
        if (n.link.empty()) return t;
        return quote(cat_.linkSchema(n.link)) + "." + t;
    }

    // Looks the columns up in the main database or in that of the link. The result may be null;
    // callers then go on without types.
    const TableColumns* tableColumns(const Name& n) {
        if (n.link.empty()) return cat_.table(tableName(n));
        return cat_.linkedTable(cat_.linkSchema(n.link), tableName(n));
    }

    // ---- types ----

    const ScopeTable* findTable(const Scope* s, const std::string& qualifier) const {
        // Inner scopes are searched first, so an alias in a subquery hides the same alias outside.
        // The pointer leads into the scope's own vector and holds only while that vector is
        // unchanged.
        for (; s; s = s->parent)
            for (const auto& t : s->tables)
                if (t.alias == qualifier) return &t;
        return nullptr;
    }

    // Finds a column's type by name, where Unknown covers both a missing table and a missing
    // column and raises nothing.
    EType columnType(const Scope* s, const Name& n) const {
        const std::string col = n.last();
        if (n.parts.size() >= 2) {
            // The part just before the column is the table: in VELTA.T.ID that is T, and the
            // schema plays no role in the lookup.
            std::string q = n.parts[n.parts.size() - 2];
            const ScopeTable* t = findTable(s, q);
            if (!t) return EType::Unknown;
            for (const auto& [c, ty] : t->columns) if (c == col) return ty;
            return EType::Unknown;
        }
        // Without a qualifier the nearest scope that has the column decides, and within it the
        // first table in FROM order.
        for (; s; s = s->parent)
            for (const auto& t : s->tables)
                for (const auto& [c, ty] : t.columns) if (c == col) return ty;
        return EType::Unknown;
    }

    // Whether `e` is a bind known to hold a number (see Printed::typedParams);
    // the question itself makes its type one that decides the SQL.
    bool numberBind(const ExprPtr& e) {
        if (e->kind != Expr::Bind) return false;
        std::string key = "#";
        for (char c : e->text) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Noted even when dateBinds is null or answers no, and once per bind. The "#" keeps this
        // question apart from the date question that typeOf notes under the plain name.
        if (std::find(out.typedParams.begin(), out.typedParams.end(), key) == out.typedParams.end())
            out.typedParams.push_back(key);
        return dateBinds && dateBinds->count(key);
    }

    bool numberOrNumberBind(const ExprPtr& e, const Scope* s) {
        const EType t = typeOf(e, s);
        // The bind is asked about only when its type is Unknown, because numberBind records every
        // question it gets.
        return t == EType::Number || (t == EType::Unknown && numberBind(e));
    }

    // Infers the type an expression will have, without running anything. Unknown is a normal
    // answer and means that no conversion is chosen from it. Asking has a side effect: each bind
    // reached is entered in out.typedParams, because its type could change the SQL.
    EType typeOf(const ExprPtr& e, const Scope* s) {
        if (!e) return EType::Unknown;
        switch (e->kind) {
        case Expr::Null: return EType::Unknown;
        case Expr::Number: return EType::Number;
        case Expr::String: return EType::Text;
        case Expr::Bind: {
            std::string up;
            for (char c : e->text) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (std::find(out.typedParams.begin(), out.typedParams.end(), up) == out.typedParams.end())
                out.typedParams.push_back(up);
            return dateBinds && dateBinds->count(up) ? EType::Date : EType::Unknown;
        }
        case Expr::Variable: return cat_.variableType(e->name.joined());
        case Expr::Column: {
            const auto& p = e->name.parts;
            // A variable of the block wins over a column with the same name; column follows the
            // same order, so the type belongs to what is printed.
            if (p.size() == 1 && cat_.isVariable(p[0])) return cat_.variableType(p[0]);
            // A.B is a field of a record only when no table in scope is called A.
            if (p.size() == 2 && !findTable(s, p[0]) && cat_.isVariable(p[0] + "." + p[1]))
                return cat_.variableType(p[0] + "." + p[1]);
        }
            // A routine called without parentheses looks like a column to the parser. Its result
            // type is not known here.
            if (e->name.parts.size() >= 2 && isRoutineRef(e->name, s)) return EType::Unknown;
            return columnType(s, e->name);
        case Expr::Pseudo:
            if (e->text == "SYSDATE") return EType::Date;
            if (e->text == "USER" || e->text == "SQLERRM" || e->text == "SESSIONTIMEZONE") return EType::Text;
            return EType::Number;
        case Expr::Sequence: return EType::Number;
        case Expr::Binary: {
            const std::string& op = e->text;
            if (op == "||") return EType::Text;
            if (op == "+" || op == "-") {
                EType l = typeOf(e->args[0], s), r = typeOf(e->args[1], s);
                // The difference of two dates is a number of days, while a date plus or minus a
                // number remains a date.
                if (op == "-" && l == EType::Date && r == EType::Date) return EType::Number;
                if (l == EType::Date || (op == "+" && r == EType::Date)) return EType::Date;
                return EType::Number;
            }
            if (op == "*" || op == "/") return EType::Number;
            return EType::Number;
        }
        case Expr::Unary: return e->text == "-" ? EType::Number : EType::Number;
        case Expr::Case: {
            // The arguments are laid out as operand (if any), then WHEN and THEN in turn, then
            // ELSE (if any). Starting past the operand, every second entry is a result, and the
            // first result with a known type decides; ELSE is asked last.
            std::size_t i = e->hasOperand ? 1 : 0;
            for (; i + 1 < e->args.size(); i += 2) {
                EType t = typeOf(e->args[i + 1], s);
                if (t != EType::Unknown) return t;
            }
            return e->hasElse ? typeOf(e->args.back(), s) : EType::Unknown;
        }
        case Expr::Subquery: {
            // A scalar subquery has the type of the first item of its first SELECT. The scope
            // built for it has s as parent, so a correlated column is typed too.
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

    // Types a call by its one-part name. It has to agree with what func prints, since callers use
    // the answer to decide on conversions around that text.
    EType funcType(const ExprPtr& e, const Scope* s) {
        if (e->name.parts.size() != 1) return EType::Unknown;
        const std::string& f = e->name.parts[0];
        if (f == "LAG" || f == "LEAD" || f == "FIRST_VALUE" || f == "LAST_VALUE")
            return e->args.empty() ? EType::Unknown : typeOf(e->args[0], s);
        if (isAnalyticOnly(f)) return EType::Number;
        if (f == "TO_DATE" || f == "ADD_MONTHS" || f == "LAST_DAY" || f == "NEXT_DAY") return EType::Date;
        if (f == "TRUNC" || f == "ROUND") {
            // TRUNC(x, 'MM') counts as a date even when the type of x is Unknown, because a text
            // literal as second argument is taken for a date format. func applies the same test
            // when it picks the "_date" variant.
            if (!e->args.empty() && (typeOf(e->args[0], s) == EType::Date || dateFormatArg(e))) return EType::Date;
            return EType::Number;
        }
        if (f == "TO_CHAR" || f == "LPAD" || f == "RPAD" || f == "SUBSTR" || f == "UPPER" || f == "LOWER" ||
            f == "INITCAP" || f == "TRIM" || f == "LTRIM" || f == "RTRIM" || f == "REPLACE" ||
            f == "TRANSLATE" || f == "CHR" || f == "CONCAT" || f == "USERENV" || f == "SYS_CONTEXT")
            return EType::Text;
        if (f == "NVL" || f == "COALESCE" || f == "GREATEST" || f == "LEAST" || f == "MIN" || f == "MAX" ||
            f == "NULLIF") {
            // The first argument with a known type speaks for the call: in NVL(NULL, 0) the Null
            // says nothing and the 0 makes it a Number.
            for (const auto& a : e->args) {
                EType t = typeOf(a, s);
                if (t != EType::Unknown) return t;
            }
            return EType::Unknown;
        }
        if (f == "NVL2") return e->args.size() >= 2 ? typeOf(e->args[1], s) : EType::Unknown;
        if (f == "DECODE") {
            // In DECODE(x, s1, r1, s2, r2) the results sit at positions 2 and 4, hence the start
            // and the step.
            for (std::size_t i = 2; i < e->args.size(); i += 2) {
                EType t = typeOf(e->args[i], s);
                if (t != EType::Unknown) return t;
            }
            return EType::Unknown;
        }
        // The target type of CAST arrives as a text argument and is read like the declared type of
        // a column.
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

    // The name ora_call runs: "F@LINK" for the function of a link's database
    // (ORA-02019 for an unknown link).
    std::string routineName(const Name& n) const {
        return n.link.empty() ? n.joined() : n.joined() + "@" + cat_.linkSchema(n.link);
    }

    bool isRoutineRef(const Name& n, const Scope* s) const {
        // T.F is a column when T is a table in scope, even if a routine has that name. With three
        // parts a routine known to the catalog wins over a table named by the middle part.
        if (n.parts.size() == 2 && findTable(s, n.parts[0])) return false;
        if (n.parts.size() == 3 && findTable(s, n.parts[1]) && !cat_.isRoutine(n.joined())) return false;
        return cat_.isRoutine(n.joined());
    }

    // ---- scopes ----

    void addToScope(const TableRefPtr& r, Scope& sc, const Scope* parent) {
        // A join tree is flattened, left side first, so the scope lists the tables in the order
        // the FROM clause names them.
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
                // Without an alias the last part of the name qualifies the columns: VELTA.T is
                // reached as T. tableRef prints the same alias.
                t.alias = r->alias.empty() ? r->name.last() : r->alias;
                if (const TableColumns* tc = tableColumns(r->name)) {
                    t.columns = tc->columns;
                    t.known = true;
                }
            }
        } else {
            t.alias = r->alias;
            if (r->query && !r->query->cores.empty()) {
                const SelectCore& c = r->query->cores[0];
                if (!c.parenthesized) {
                    // The derived table is read with the outer parent, not with the scope being
                    // filled, so it cannot see its neighbours in the same FROM clause.
                    Scope inner = scopeOf(c, parent);
                    for (const auto& it : c.items) {
                        if (it.expr->kind == Expr::Star) {
                            for (const auto& st : inner.tables) {
                                // "T.*" contributes the columns of T alone, a bare "*" those of
                                // every inner table.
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

    // Builds the scope afresh on every call; typeOf, core and query each make their own for the
    // same SELECT. The parent pointer is stored, so the parent must outlive the result.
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
            // Both operators turn into calls, ora_concat(...) and ora_div(...), which need no
            // parentheses as operands.
            if (op == "||" || op == "/") return 10;   // printed as function calls
            return 5;                                  // comparisons
        }
        case Expr::Unary: return e->text == "NOT" ? 3 : 9;
        case Expr::In: case Expr::Between: case Expr::Like: case Expr::IsNull: return 5;
        // A literal such as -5 ranks with the unary minus, since its text starts with one.
        case Expr::Number: return !e->text.empty() && e->text[0] == '-' ? 9 : 10;
        default: return 10;
        }
    }

    // `e` as an operand of an operator whose operands must bind at least as
    // tightly as `least`: in parentheses when it binds more loosely.
    std::string operand(const ExprPtr& e, int least, const Scope* s) {
        // Puts back the grouping that the tree holds and plain text would lose: an AND (2) below a
        // NOT, which asks for 3, is printed in parentheses.
        std::string r = expr(e, s);
        return precedence(e) < least ? "(" + r + ")" : r;
    }

    // Comparison operands bind more tightly than any comparison: SQLite ranks
    // "<" above "=", Oracle ranks them alike, so neither order is relied on.
    static constexpr int kComparand = 6;

    // Prints any expression and is called again by nearly every other printing method. The scope s
    // may be empty but not null where a column needs its tables; inCondition_ tells whether a
    // window function may appear in the text.
    std::string expr(const ExprPtr& e, const Scope* s) {
        switch (e->kind) {
        case Expr::Null: return "NULL";
        case Expr::Number:
            // A literal too large for a double, such as 1e400, is read as infinity and refused
            // here instead of reaching SQLite.
            if (std::isinf(std::strtod(e->text.c_str(), nullptr)))
                raiseOra(ora::NumericOverflow, "numeric overflow (" + e->text + ")");
            return e->text;
        case Expr::String: return literal(e->text);
        case Expr::Bind: return param(e->text);
        // Variables travel as binds. The prefix keeps a variable V apart from a bind :V written in
        // the statement.
        case Expr::Variable: return param(std::string(1, kVariablePrefix) + e->name.joined());
        case Expr::Pseudo:
            if (e->text == "SYSDATE") return "ora_sysdate()";
            if (e->text == "USER") return "ora_user()";
            if (e->text == "UID") return "ora_uid()";
            // Both depend on the error being handled, so the caller supplies them like variables.
            if (e->text == "SQLCODE" || e->text == "SQLERRM") return param(std::string(1, kVariablePrefix) + e->text);
            if (e->text == "SESSIONTIMEZONE") return "ora_sessiontimezone()";
            if (e->text == "ROWNUM") {
                // Numbered as the rows come, before any ORDER BY (as Oracle numbers them).
                if (inCondition_)
                    raiseOra(ora::Unsupported, "unimplemented feature: ROWNUM in this condition (only ROWNUM < n, "
                                               "<= n and = 1 joined by AND)");
                return "row_number() OVER ()";
            }
            raiseOra(ora::Unsupported, "unimplemented feature: " + e->text + " pseudo column");
        case Expr::Sequence: {
            std::string seq = e->name.joined();
            // A sequence of a link is named "SEQ@SCHEMA" within one text argument, in the manner
            // of routineName.
            if (!e->name.link.empty()) seq += "@" + cat_.linkSchema(e->name.link);
            return std::string(e->text == "NEXTVAL" ? "ora_nextval(" : "ora_currval(") + literal(seq) + ")";
        }
        case Expr::Column: return column(e, s);
        case Expr::Star:
            raiseOra(ora::MissingExpression, "missing expression (*)");
        case Expr::Binary: return binary(e, s);
        case Expr::Unary: {
            if (e->text == "NOT") return "NOT " + operand(e->args[0], 3, s);
            // "--" would open a comment.
            const std::string v = operand(e->args[0], 9, s);
            // Minus applied to -5 therefore prints as "- -5".
            return v.empty() || v[0] != '-' ? "-" + v : "- " + v;
        }
        case Expr::Case: {
            std::string r = "CASE";
            std::size_t i = 0;
            if (e->hasOperand) r += " " + expr(e->args[i++], s);
            // The end leaves out the ELSE value, so the loop sees complete WHEN and THEN pairs
            // only.
            std::size_t end = e->args.size() - (e->hasElse ? 1 : 0);
            for (; i + 2 <= end; i += 2)
                r += " WHEN " + expr(e->args[i], s) + " THEN " + expr(e->args[i + 1], s);
            if (e->hasElse) r += " ELSE " + expr(e->args.back(), s);
            return r + " END";
        }
        case Expr::In: {
            EType lt = typeOf(e->args[0], s);
            bool numbers = false;
            // Checks whether any listed value is a number. If so, and the left side is text, the
            // left side alone is converted: NOME IN (1, 2) becomes ora_as_number("NOME") IN (1,
            // 2), and the values are printed unchanged.
            for (std::size_t i = 1; i < e->args.size(); ++i) {
                const EType t = typeOf(e->args[i], s);
                numbers = numbers || t == EType::Number || (lt == EType::Text && t == EType::Unknown && numberBind(e->args[i]));
            }
            const std::string left = lt == EType::Text && numbers
                                         ? coercedTo(e->args[0], EType::Number, s, kComparand)
                                         : operand(e->args[0], kComparand, s);
            // args[0] is the left side, so more than three entries means at least three values.
            // The left text is repeated for every pair, which is why it has to be repeatable: a
            // sequence or routine would otherwise run several times per row.
            if (!e->query && !inCondition_ && e->args.size() > 3 && constantList(e) && repeatable(e->args[0])) {
                // SQLite builds a temporary b-tree of a constant list of more than two
                // values at every run of the statement; a list of one or two it
                // compares in place. Outside a condition (where the b-tree may serve
                // an index) the list goes in pairs: x IN (a, b) OR x IN (c, d) is
                // x IN (a, b, c, d), Nulls included, and x NOT IN likewise with AND.
                std::string r = "(";
                for (std::size_t i = 1; i < e->args.size(); i += 2) {
                    if (i > 1) r += e->negated ? " AND " : " OR ";
                    r += left + (e->negated ? " NOT IN (" : " IN (");
                    // The upper bound cares for an odd count: x IN (1, 2, 3) is printed as (x IN
                    // (1, 2) OR x IN (3)). The outer parentheses let the result stand as an
                    // operand of AND or NOT.
                    for (std::size_t j = i; j < std::min(i + 2, e->args.size()); ++j)
                        r += (j > i ? ", " : "") +
                             (lt == EType::Text ? expr(e->args[j], s) : coerced(e->args[j], e->args[0], s));
                    r += ")";
                }
                return r + ")";
            }
            std::string r = left + (e->negated ? " NOT IN (" : " IN (");
            if (e->query) r += query(*e->query, s);
            else
                for (std::size_t i = 1; i < e->args.size(); ++i)
                    r += (i > 1 ? ", " : "") + (lt == EType::Text ? expr(e->args[i], s) : coerced(e->args[i], e->args[0], s));
            return r + ")";
        }
        case Expr::Exists: return "EXISTS (" + query(*e->query, s) + ")";
        case Expr::Between:
            // Text between numbers is compared as numbers, so all three operands are converted;
            // otherwise '10' would sort before '9'.
            if (typeOf(e->args[0], s) == EType::Text &&
                (numberOrNumberBind(e->args[1], s) || numberOrNumberBind(e->args[2], s)))
                return coercedTo(e->args[0], EType::Number, s, kComparand) +
                       (e->negated ? " NOT BETWEEN " : " BETWEEN ") + coercedTo(e->args[1], EType::Number, s, kComparand) +
                       " AND " + coercedTo(e->args[2], EType::Number, s, kComparand);
            // In the other cases the bounds follow the type of the first operand: for a date
            // column, text bounds pass through ora_as_date.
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
        // Parentheses written in the statement, around one expression or a row of several.
        case Expr::List: {
            std::string r = "(";
            for (std::size_t i = 0; i < e->args.size(); ++i) r += (i ? ", " : "") + expr(e->args[i], s);
            return r + ")";
        }
        case Expr::Func: return func(e, s);
        }
        return "NULL";
    }

    // The column of a wrapped scope that a name refers to, as "__r"."ALIAS.COLUMN"
    // ("" when the nearest scope that knows the name is not wrapped).
    static std::string wrappedColumn(const Name& n, const Scope* s) {
        // Stops at the nearest scope that knows the name, even if that one is not wrapped, so an
        // inner table still hides a column of a wrapped outer query.
        const std::string col = n.last();
        for (; s; s = s->parent) {
            for (const auto& t : s->tables) {
                const bool match = n.parts.size() >= 2 ? t.alias == n.parts[n.parts.size() - 2]
                                                       : std::any_of(t.columns.begin(), t.columns.end(),
                                                                     [&](const auto& c) { return c.first == col; });
                if (!match) continue;
                if (!s->wrapped) return {};
                // The derived table carries only the columns listed by core, and a row id is not
                // among them.
                if (col == "ROWID") raiseOra(ora::Unsupported, "unimplemented feature: ROWID with ROWNUM over a join");
                return "\"__r\"." + quote(t.alias + "." + col);
            }
        }
        return {};
    }

    // Decides what a name stands for. A single name is tried as a variable, then as a column of
    // "__r", then as ROWID. With qualifiers, a table in scope comes before the field of a record,
    // and a routine found by the catalog becomes a call without arguments.
    std::string column(const ExprPtr& e, const Scope* s) {
        const auto& p = e->name.parts;
        if (p.size() == 1) {
            if (cat_.isVariable(p[0])) return param(std::string(1, kVariablePrefix) + p[0]);
            if (std::string w = wrappedColumn(e->name, s); !w.empty()) return w;
            if (p[0] == "ROWID") return "rowid";
            return quote(p[0]);
        }
        if (p.size() <= 3 && !isRoutineRef(e->name, s))
            if (std::string w = wrappedColumn(e->name, s); !w.empty()) return w;
        if (p.size() == 2 && !findTable(s, p[0]) && cat_.isVariable(p[0] + "." + p[1]))
            return param(std::string(1, kVariablePrefix) + p[0] + "." + p[1]);   // a field of a loop's record
        if (isRoutineRef(e->name, s)) return "ora_call(" + literal(routineName(e->name)) + ")";
        if (p.size() > 3) raiseOra(ora::InvalidIdentifier, "\"" + e->name.joined() + "\": invalid identifier");
        std::string col = p.back() == "ROWID" ? "rowid" : quote(p.back());
        // A schema is dropped: VELTA.T.ID prints as "T"."ID". That works because tableRef, update
        // and del give each table its alias or the last part of its name.
        return quote(p[p.size() - 2]) + "." + col;
    }

    // Oracle converts text to a date or number where the other side is one.
    std::string coerced(const ExprPtr& value, const ExprPtr& other, const Scope* s, int least = 0) {
        EType want = typeOf(other, s);
        return coercedTo(value, want, s, least);
    }

    // Prints a value and wraps it when its type differs from the wanted one. A date column against
    // '01/02/2020' yields ora_as_date('01/02/2020'). Binds and variables are wrapped whatever is
    // known of them, since their content is settled only at run time. Wanting Text or Unknown
    // changes nothing.
    std::string coercedTo(const ExprPtr& value, EType want, const Scope* s, int least = 0) {
        std::string v = operand(value, least, s);
        if (want == EType::Date) {
            EType have = typeOf(value, s);
            if (have == EType::Text || value->kind == Expr::Bind || value->kind == Expr::Variable)
                return "ora_as_date(" + v + ")";
        } else if (want == EType::Number) {
            if (value->kind == Expr::String || value->kind == Expr::Bind || value->kind == Expr::Variable ||
                typeOf(value, s) == EType::Text)
                return "ora_as_number(" + v + ")";
        }
        return v;
    }

    std::string binary(const ExprPtr& e, const Scope* s) {
        const std::string& op = e->text;
        if (op == "||") {
            std::vector<ExprPtr> parts;
            // The whole chain becomes one call: a || b || c prints as ora_concat(a, b, c), not as
            // nested calls.
            flattenConcat(e, parts);
            std::string r = "ora_concat(";
            for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? ", " : "") + textArg(parts[i], s);
            return r + ")";
        }
        // SQLite's own "/" drops the fraction between two integers: 1 / 2 is 0 there and 0.5 in
        // Oracle.
        if (op == "/") return "ora_div(" + expr(e->args[0], s) + ", " + expr(e->args[1], s) + ")";
        if (op == "AND" || op == "OR") {
            // The right operand has to bind one step tighter, so a group nested on the right keeps
            // its parentheses while a chain that leans left prints without any.
            const int p = precedence(e);
            return operand(e->args[0], p, s) + " " + op + " " + operand(e->args[1], p + 1, s);
        }
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            const ExprPtr& l = e->args[0];
            const ExprPtr& r = e->args[1];
            // A comparison with a (+) column is noted here for the check at the end of statement;
            // core itself finds such conditions through outerQualifier.
            if (l->kind == Expr::Column && l->outer) outerSeen_ = true;
            if (r->kind == Expr::Column && r->outer) outerSeen_ = true;
            EType lt = typeOf(l, s), rt = typeOf(r, s);
            // A bind holding a number against a text converts the text, as a
            // number literal there does.
            if (lt == EType::Text && rt == EType::Unknown && numberBind(r)) rt = EType::Number;
            if (rt == EType::Text && lt == EType::Unknown && numberBind(l)) lt = EType::Number;
            // The side that is text or Unknown follows the other: NOME = 5 becomes
            // ora_as_number("NOME") = 5, and ID = '5' with a numeric ID converts the '5'. A side
            // already known as number or date is printed as it stands.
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
        if ((op == "+" || op == "-" || op == "*") && !dateArithmetic(e, s)) {
            // NUMBER arithmetic in decimal, a chain of one level as one call
            // (of at most kChunk terms each); date arithmetic stays SQLite's.
            std::vector<ExprPtr> terms;
            std::string ops;
            ExprPtr cur = e;
            const bool additive = op != "*";
            // Walks down the left side of the chain and collects right operands, so terms and
            // operators come out backwards. a - b + c gives c, b, a and "+-", reversed below to
            // ora_arith('-+', a, b, c). The walk stops at a date step, which is then printed as
            // one term.
            while (cur->kind == Expr::Binary && (additive ? cur->text == "+" || cur->text == "-" : cur->text == "*") &&
                   !dateArithmetic(cur, s)) {
                terms.push_back(cur->args[1]);
                ops += cur->text;
                cur = cur->args[0];
            }
            terms.push_back(cur);
            std::reverse(terms.begin(), terms.end());
            std::reverse(ops.begin(), ops.end());
            constexpr std::size_t kChunk = 100;
            std::string acc = expr(terms[0], s);
            std::size_t i = 1;
            while (i < terms.size()) {
                // A call takes the result so far plus up to 99 further terms. With 250 terms the
                // first call covers terms 0 to 99, the second adds 100 to 198 and the third 199 to
                // 249. Operator k stands before term k + 1, hence the i - 1.
                const std::size_t end = std::min(terms.size(), i + kChunk - 1);
                std::string call = "ora_arith('" + ops.substr(i - 1, end - i) + "', " + acc;
                for (; i < end; ++i) call += ", " + expr(terms[i], s);
                acc = call + ")";
            }
            return acc;
        }
        // Date arithmetic ends up here and is printed with plain operators. The stricter right
        // side keeps d - (a - b) from turning into d - a - b.
        const int p = precedence(e);
        return operand(e->args[0], p, s) + " " + op + " " + operand(e->args[1], p + 1, s);
    }

    bool dateArithmetic(const ExprPtr& e, const Scope* s) {
        return typeOf(e->args[0], s) == EType::Date || typeOf(e->args[1], s) == EType::Date;
    }

    void flattenConcat(const ExprPtr& e, std::vector<ExprPtr>& out) {
        // Both sides are opened up, because the grouping of a concatenation does not change its
        // result. A group in written parentheses is a List and stays one part.
        if (e->kind == Expr::Binary && e->text == "||") {
            flattenConcat(e->args[0], out);
            flattenConcat(e->args[1], out);
        } else {
            out.push_back(e);
        }
    }

    // A value turned into text as Oracle does when it concatenates it.
    std::string textArg(const ExprPtr& e, const Scope* s) {
        // The 'D' says that the value is a date and the NULL that no format was given, which is
        // also what TO_CHAR of a date without a format prints.
        if (typeOf(e, s) == EType::Date) return "ora_to_char(" + expr(e, s) + ", NULL, 'D')";
        return expr(e, s);
    }

    std::string args(const ExprPtr& e, const Scope* s, std::size_t from = 0) {
        std::string r;
        for (std::size_t i = from; i < e->args.size(); ++i) r += (i > from ? ", " : "") + expr(e->args[i], s);
        return r;
    }

    [[noreturn]] static void namedBuiltin(const std::string& f) {
        raiseOra(907, "missing right parenthesis: the built-in function " + f + " takes no named arguments (name => value)");
    }

    [[noreturn]] void wrongArgs(const std::string& f) {
        raiseOra(909, "invalid number of arguments (" + f + ")");
    }

    // A call of a registered routine; named arguments are put in the
    // routine's order, a gap takes the parameter's default.
    std::string routineCall(const ExprPtr& e, const Scope* s) {
        // A call without names is printed in the order written, and the number of arguments is not
        // compared with the declaration here. Named arguments need the declaration: without one,
        // or without parameters, the call is refused.
        const Name& n = e->name;
        std::string r = "ora_call(" + literal(routineName(n));
        if (e->argNames.empty()) {
            for (const auto& a : e->args) r += ", " + expr(a, s);
            return r + ")";
        }
        const Routine* routine = cat_.routine(n.joined());
        const std::string shown = routine ? routine->name : n.joined();
        auto wrong = [&] {
            raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + shown + "'");
        };
        if (!routine || routine->params.empty()) wrong();
        std::vector<ExprPtr> byPos(routine->params.size());
        for (std::size_t i = 0; i < e->args.size(); ++i) {
            // An unnamed argument stays at its own position; a named one is looked up without
            // regard to case, with the parameter count serving as "not found". For parameters A,
            // B, C the call (1, C => 3) fills slots 0 and 2.
            std::size_t pos = i;
            if (!e->argNames[i].empty()) {
                pos = routine->params.size();
                for (std::size_t k = 0; k < routine->params.size(); ++k)
                    if (equalNoCase(routine->params[k].name, e->argNames[i])) pos = k;
                if (pos == routine->params.size())
                    raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + shown +
                                             "' (no parameter " + e->argNames[i] + ")");
            }
            if (pos >= byPos.size()) wrong();
            // Catches a parameter named twice as well as one given both by position and by name.
            if (byPos[pos])
                raiseOra(ora::Plsql, "PLS-00703: multiple instances of named argument in list (" +
                                         routine->params[pos].name + ")");
            byPos[pos] = e->args[i];
        }
        // Gaps at the end are simply left off. Only a gap before a given argument must be filled,
        // since ora_call receives its values by position: with (1, C => 3), B is printed as its
        // default or the call is refused.
        std::size_t used = byPos.size();
        while (used > 0 && !byPos[used - 1]) --used;
        for (std::size_t i = 0; i < used; ++i) {
            if (byPos[i]) r += ", " + expr(byPos[i], s);
            else if (routine->params[i].hasDefault) r += ", " + variantLiteral(routine->params[i].defaultValue);
            else wrong();
        }
        return r + ")";
    }

    // Partition, order and frame follow the order the SQL grammar demands. The frame is copied as
    // the parser left it.
    std::string windowText(const Window& w, const Scope* s) {
        std::string r = " OVER (";
        if (!w.partition.empty()) {
            r += "PARTITION BY ";
            for (std::size_t i = 0; i < w.partition.size(); ++i) r += (i ? ", " : "") + expr(w.partition[i], s);
        }
        if (!w.order.empty()) r += std::string(w.partition.empty() ? "" : " ") + "ORDER BY " + orderList(w.order, s);
        if (!w.frame.empty()) r += " " + w.frame;
        return r + ")";
    }

    std::string orderList(const std::vector<OrderItem>& items, const Scope* s) {
        std::string r;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const OrderItem& o = items[i];
            if (i) r += ", ";
            r += expr(o.expr, s);
            r += o.desc ? " DESC" : " ASC";
            // Oracle treats Null as larger than any value, last when ascending and first when
            // descending; SQLite does the opposite. The place is therefore always spelled out: 1
            // means first, 2 last, and 0 that the statement gave none.
            int nulls = o.nulls ? o.nulls : (o.desc ? 1 : 2);
            r += nulls == 1 ? " NULLS FIRST" : " NULLS LAST";
        }
        return r;
    }

    std::string func(const ExprPtr& e, const Scope* s) {
        const Name& n = e->name;
        // Stays empty for a name with a schema, package or link. Such a name can only be a
        // routine, so PKG.UPPER is not mistaken for the built-in UPPER.
        std::string f = n.parts.size() == 1 && n.link.empty() ? n.parts[0] : std::string();
        if (e->over) {
            const bool aggregate = f == "COUNT" || f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX";
            if (f.empty() || !(isAnalyticOnly(f) || aggregate))
                raiseOra(ora::Unsupported, "unimplemented feature: " + n.joined() + " as an analytic function");
            if (!e->argNames.empty()) namedBuiltin(f);
            // Arguments and window print as outside a condition, and the former state returns
            // afterwards for the rest of the expression.
            const bool saved = inCondition_;
            inCondition_ = false;
            std::string r;
            // The share of a row in its window is written out: the value through ora_div by
            // ora_sum of the same value over that window. An ORDER BY is refused, as it would turn
            // the total into a running one. A bind in x keeps its number in both copies.
            if (f == "RATIO_TO_REPORT") {
                if (e->args.size() != 1 || !e->over->order.empty()) wrongArgs(f);
                const std::string x = expr(e->args[0], s);
                r = "ora_div(" + x + ", ora_sum(" + x + ")" + windowText(*e->over, s) + ")";
            } else if (isAnalyticOnly(f)) {
                std::string lower;
                for (char c : f) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                r = lower + "(" + args(e, s) + ")" + windowText(*e->over, s);
            } else {
                // A copy without the window goes through the ordinary aggregate branch below, and
                // the window text is added behind it. The parsed tree keeps its window, because
                // only the copy is changed.
                auto plain = std::make_shared<Expr>(*e);
                plain->over.reset();
                r = func(plain, s) + windowText(*e->over, s);
            }
            inCondition_ = saved;
            return r;
        }
        if (!f.empty() && isAnalyticOnly(f)) raiseOra(30484, "missing window specification for this function (" + f + ")");
        // Built-ins come first, so a routine registered under a bare built-in name is not reached
        // without its qualifier.
        if (f.empty() || !(isBuiltin(f))) {
            if (cat_.isRoutine(n.joined())) return routineCall(e, s);
            raiseOra(ora::InvalidIdentifier, "\"" + n.joined() + (n.link.empty() ? "" : "@" + n.link) +
                                                 "\": invalid identifier");
        }
        if (!e->argNames.empty()) namedBuiltin(f);
        std::size_t argc = e->args.size();
        if (f == "COUNT" || f == "SUM" || f == "AVG" || ((f == "MIN" || f == "MAX") && argc <= 1)) {
            // wrongArgs raises, so the empty text behind the comma is not returned; it only gives
            // the expression a type.
            if (e->star) return f == "COUNT" ? "count(*)" : (wrongArgs(f), "");
            if (argc != 1) wrongArgs(f);
            // COUNT, MIN and MAX use SQLite's own aggregates, SUM and AVG the "ora_" versions.
            std::string r = f == "COUNT" ? "count(" : f == "SUM" ? "ora_sum(" : f == "AVG" ? "ora_avg(" :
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
            // SQLite's coalesce needs at least two arguments, so a single one is printed bare.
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
            // Every argument is converted to the type of the first.
            if (argc < 1) wrongArgs(f);
            if (argc == 1) return expr(e->args[0], s);
            const EType t = typeOf(e->args[0], s);
            // The letter hands the type of the first argument to the function, which cannot see
            // the declared types itself; NULL means that it is not known here.
            const char* kind = t == EType::Number ? "'N'" : t == EType::Text ? "'T'" : t == EType::Date ? "'D'" : "NULL";
            return std::string(f == "GREATEST" ? "ora_greatest(" : "ora_least(") + kind + ", " + args(e, s) + ")";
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
            // Pairs of search value and result follow the first argument; a last one without a
            // partner is the default. DECODE(x, 1, 'a', 'b') gives CASE WHEN x IS 1 THEN 'a' ELSE
            // 'b' END. IS rather than "=" is needed because DECODE treats two Nulls as equal.
            for (; i + 1 < argc; i += 2)
                r += " WHEN " + x + " IS " + coerced(e->args[i], e->args[0], s, kComparand) + " THEN " +
                     expr(e->args[i + 1], s);
            if (i < argc) r += " ELSE " + expr(e->args[i], s);
            return r + " END";
        }
        if (f == "TO_CHAR") {
            if (argc < 1 || argc > 3) wrongArgs(f);
            EType t = typeOf(e->args[0], s);
            // Without this hint a date and a number could not be told apart at run time, and they
            // take different formats.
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
            // Goes through textArg, so the length of a date is that of its text form.
            return "ora_length(" + textArg(e->args[0], s) + ")";
        }
        std::string lower;
        for (char c : f) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "ora_" + lower + "(" + args(e, s) + ")";
    }

    static bool isBuiltin(const std::string& f) {
        // These have branches of their own in func, either because SQLite has a fitting function
        // or because the printed text depends on types or argument count.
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
            // SQLite has no DUAL, so a derived table with one row and the column DUMMY takes its
            // place.
            if (isDual(r->name))
                return "(SELECT 'X' AS \"DUMMY\") AS " + quote(r->alias.empty() ? "DUAL" : r->alias);
            return qualifiedTable(r->name) + " AS " + quote(r->alias.empty() ? r->name.last() : r->alias);
        case TableRef::Subquery: {
            // Uses the parent scope for the same reason as addToScope: a derived table does not
            // see its neighbours. The scope passed in must not be null.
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
            // Printed as a condition, so a ROWNUM inside an ON clause is refused.
            if (r->on) j += " ON " + condition(r->on, s);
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

    // Splits a condition at its top-level ANDs: a AND b AND c gives three entries, a missing
    // condition none. An AND below an OR or in written parentheses stays within its entry.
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
        // The qualifier names the table that becomes optional, so a bare column cannot be used.
        // The first marked column found speaks for the whole condition.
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

    // Tables that a condition names by qualifier.
    static void qualifiers(const ExprPtr& e, std::set<std::string>& out) {
        if (!e) return;
        // Only args are followed, so tables named inside a subquery of the condition do not count.
        if (e->kind == Expr::Column && e->name.parts.size() >= 2) out.insert(e->name.parts[e->name.parts.size() - 2]);
        for (const auto& a : e->args) qualifiers(a, out);
    }

    // A list of literals only.
    static bool constantList(const ExprPtr& in) {
        // Starts at 1, as position 0 holds the left side of the IN.
        for (std::size_t i = 1; i < in->args.size(); ++i) {
            const Expr::Kind k = in->args[i]->kind;
            if (k != Expr::Number && k != Expr::String && k != Expr::Null) return false;
        }
        return true;
    }

    // An expression that gives the same value however often a row evaluates
    // it, and cheaply: columns, literals and binds through operators and a few
    // built-in functions of their arguments alone (no subquery, sequence,
    // pseudo column or routine of the database).
    static bool repeatable(const ExprPtr& e) {
        switch (e->kind) {
        case Expr::Null: case Expr::Number: case Expr::String: case Expr::Bind: case Expr::Column:
        case Expr::Variable:
            break;
        case Expr::Unary: case Expr::Binary: case Expr::Case:
            break;
        case Expr::Func: {
            static const std::set<std::string> simples = {"NVL", "NVL2", "COALESCE", "SUBSTR", "LPAD", "RPAD",
                                                          "TRIM", "LTRIM", "RTRIM", "UPPER", "LOWER", "TO_CHAR",
                                                          "TO_NUMBER", "REPLACE", "ABS", "LENGTH"};
            if (e->over || e->name.parts.size() != 1 || !e->name.link.empty() || !simples.count(e->name.parts[0]))
                return false;
            break;
        }
        default:
            return false;
        }
        // Any node that carries a SELECT is ruled out, whatever its kind.
        if (e->query) return false;
        for (const auto& a : e->args)
            if (!a || !repeatable(a)) return false;
        return true;
    }

    std::string condition(const ExprPtr& e, const Scope* s, int least = 0) {
        const bool saved = inCondition_;
        // The old value is put back because conditions nest: an ON clause may be printed inside a
        // subquery that itself sits in a WHERE.
        inCondition_ = true;
        std::string r = operand(e, least, s);
        inCondition_ = saved;
        return r;
    }

    // "ROWNUM <= n" and the like: the count of rows it lets through, as SQLite text.
    std::string rownumLimit(const ExprPtr& w, const Scope* s) {
        // Empty text means "not a row limit", and the caller then keeps the condition as an
        // ordinary one. ROWNUM has to stand alone on exactly one side; if it occurs within the
        // other side as well, the form is not accepted.
        if (w->kind != Expr::Binary) return {};
        const std::string& op = w->text;
        if (op != "<" && op != "<=" && op != "=" && op != ">" && op != ">=") return {};
        const bool left = isRownum(w->args[0]);
        if (left == isRownum(w->args[1])) return {};
        const ExprPtr& other = left ? w->args[1] : w->args[0];
        if (containsRownum(other)) return {};
        std::string o = op;
        // With ROWNUM on the right the comparison is turned around: 5 >= ROWNUM is read as ROWNUM
        // <= 5 and gives ora_rownum_limit(5, '<=').
        if (!left) o = op == "<" ? ">" : op == "<=" ? ">=" : op == ">" ? "<" : op == ">=" ? "<=" : op;
        return "ora_rownum_limit(" + expr(other, s) + ", '" + o + "')";
    }

    // One SELECT. ROWNUM conditions of its WHERE count the rows that pass the
    // other conditions, before grouping and ordering: with one table they
    // limit a derived table of it; over several tables a derived table of
    // the join ("__r", every column as "ALIAS.COLUMN") is limited and the
    // select list, grouping and ordering read from it.
    std::string core(const SelectCore& c, const Scope* parent, bool top) {
        wrappedCore_ = false;
        // SQLite takes no parentheses around a member of a compound SELECT, so the inner query
        // becomes a derived table.
        if (c.parenthesized) return "SELECT * FROM (" + query(*c.parenthesized, parent) + ")";
        // Puts inCondition_ back on every way out, including a raised error. The flag is cleared
        // meanwhile because a subquery inside a WHERE has a select list of its own, where a window
        // function is allowed.
        struct Restore {
            bool& flag;
            bool saved;
            ~Restore() { flag = saved; }
        } restore{inCondition_, inCondition_};
        inCondition_ = false;
        Scope sc = scopeOf(c, parent);

        // Old-style outer joins: the table marked (+) joins on its conditions.
        std::vector<ExprPtr> where;
        conjuncts(c.where, where);
        std::map<std::string, std::vector<ExprPtr>> outerConds;
        std::vector<ExprPtr> plainConds;
        std::vector<std::string> limits;
        for (const auto& w : where) {
            // Sorts each AND term into one of three groups: a (+) term goes to the ON clause of
            // its table, a ROWNUM limit to the LIMIT, and the rest to the WHERE.
            std::string q = outerQualifier(w);
            if (!q.empty()) {
                outerConds[q].push_back(w);
                continue;
            }
            std::string lim = rownumLimit(w, &sc);
            if (!lim.empty()) limits.push_back(lim);
            else plainConds.push_back(w);
        }
        bool onlyTables = std::all_of(c.from.begin(), c.from.end(),
                                      [](const TableRefPtr& t) { return t->kind != TableRef::Join; });
        if (!outerConds.empty() && !onlyTables)
            raiseOra(ora::Unsupported, "unimplemented feature: (+) mixed with ANSI joins");

        std::string rowLimit;
        // Several limits must all hold, so the smallest counts: ROWNUM <= 10 AND ROWNUM < 5 nests
        // both calls in SQLite's two-argument min.
        for (const auto& l : limits) rowLimit = rowLimit.empty() ? l : "min(" + rowLimit + ", " + l + ")";
        std::string whereText;
        // Level 3 puts an OR term in parentheses, since the terms are joined by AND again.
        for (const auto& cond : plainConds) whereText += (whereText.empty() ? "" : " AND ") + condition(cond, &sc, 3);

        std::string from;
        auto aliasOf = [](const TableRefPtr& t) {
            return t->kind == TableRef::Table ? (t->alias.empty() ? t->name.last() : t->alias) : t->alias;
        };
        // (OFFSET 0 keeps SQLite from taking the limit after the outer ORDER BY.)
        // Plain tables first, then each outer-joined table once every other
        // table its conditions name is in the FROM clause.
        std::set<std::string> placed;
        std::vector<TableRefPtr> outerTables;
        // Tables joined with USING or moved for (+): "*" lists their columns
        // otherwise than the scope does.
        bool starUntyped = !outerConds.empty();
        for (const auto& t : c.from) starUntyped = starUntyped || t->kind == TableRef::Join;
        for (const auto& t : c.from) {
            // Set aside for the loop below: a LEFT JOIN can refer only to tables that stand to its
            // left.
            if (outerConds.count(aliasOf(t))) {
                outerTables.push_back(t);
                continue;
            }
            placed.insert(aliasOf(t));
            if (!rowLimit.empty() && c.from.size() == 1 && t->kind != TableRef::Join) {
                // Oracle counts the rows of the table that pass the WHERE clause.
                const std::string alias = aliasOf(t);
                // With a single table the WHERE moves inside, so the limit counts rows that passed
                // it. The same alias stands inside and outside, so the filter and the select list
                // both find their columns. Both texts are then cleared, or they would be applied a
                // second time.
                from = "(SELECT * FROM " + tableRef(t, &sc) + (whereText.empty() ? "" : " WHERE " + whereText) +
                       " LIMIT " + rowLimit + " OFFSET 0)" + (alias.empty() ? "" : " AS " + quote(alias));
                whereText.clear();
                rowLimit.clear();
                continue;
            }
            from += (from.empty() ? "" : ", ") + tableRef(t, &sc);
        }
        std::vector<std::string> joins;
        // Each round joins the tables whose partners are already placed. For A.ID = B.ID(+) AND
        // B.X = C.X(+), B waits for A and C waits for B, whatever their order in FROM. A round
        // without progress means that the remaining tables wait for each other.
        while (!outerTables.empty()) {
            bool progress = false;
            for (auto it = outerTables.begin(); it != outerTables.end();) {
                const std::string alias = aliasOf(*it);
                const auto& conds = outerConds[alias];
                std::set<std::string> named;
                for (const auto& cond : conds) qualifiers(cond, named);
                named.erase(alias);
                // A qualifier that is no table of this FROM clause, such as an alias of the
                // enclosing query, does not hold a table back.
                bool ready = std::all_of(named.begin(), named.end(), [&](const std::string& q) {
                    return placed.count(q) > 0 || !std::any_of(c.from.begin(), c.from.end(),
                                                               [&](const TableRefPtr& t) { return aliasOf(t) == q; });
                });
                if (!ready) {
                    ++it;
                    continue;
                }
                std::string on;
                for (const auto& cond : conds) on += (on.empty() ? "" : " AND ") + condition(cond, &sc, 3);
                joins.push_back(" LEFT JOIN " + tableRef(*it, &sc) + " ON " + on);
                placed.insert(alias);
                // conds refers into this map, so it must not be used after the erase. What remains
                // when the loop ends are marks on names that no table here has, reported just
                // below.
                outerConds.erase(alias);
                it = outerTables.erase(it);
                progress = true;
            }
            if (!progress) raiseOra(1416, "two tables cannot be outer-joined to each other");
        }
        if (!outerConds.empty())
            raiseOra(ora::InvalidIdentifier, "\"" + outerConds.begin()->first + "\": invalid identifier");
        if (from.empty()) raiseOra(ora::Unsupported, "unimplemented feature: (+) on every table");
        for (const auto& j : joins) from += j;

        if (!rowLimit.empty()) {
            // ROWNUM over several tables: the joined rows are counted first.
            std::string cols;
            for (const auto& t : sc.tables) {
                // Every column has to be listed under its new name, so a table whose columns are
                // not known cannot be part of the derived table.
                if (t.columns.empty() || t.alias.empty())
                    raiseOra(ora::Unsupported, "unimplemented feature: ROWNUM over a join of a table without known columns");
                for (const auto& col : t.columns)
                    cols += (cols.empty() ? "" : ", ") + quote(t.alias) + "." + quote(col.first) + " AS " +
                            quote(t.alias + "." + col.first);
            }
            from = "(SELECT " + cols + " FROM " + from + (whereText.empty() ? "" : " WHERE " + whereText) + " LIMIT " +
                   rowLimit + " OFFSET 0) AS \"__r\"";
            whereText.clear();
            // Set only now: the WHERE and the joins were printed while names still meant the
            // tables themselves, and their text is inside the derived table. From here on names
            // resolve to "__r".
            sc.wrapped = true;
        }

        std::string r = c.distinct ? "SELECT DISTINCT " : "SELECT ";
        bool firstItem = true;
        // Every printed item gets an explicit name, so the result columns do not depend on how
        // SQLite would name an expression. Names and types are recorded for the outermost SELECT
        // only.
        auto item = [&](const std::string& text, const std::string& name, EType type) {
            r += (firstItem ? "" : ", ") + text + " AS " + quote(name);
            firstItem = false;
            if (top) {
                out.columnNames.push_back(name);
                out.columnTypes.push_back(type);
            }
        };
        for (const SelectItem& it : c.items) {
            if (it.expr->kind == Expr::Star) {
                if (sc.wrapped) {
                    // The columns of the derived table under their own names.
                    for (const auto& t : sc.tables) {
                        if (!it.expr->name.empty() && t.alias != it.expr->name.last()) continue;
                        for (const auto& col : t.columns) item("\"__r\"." + quote(t.alias + "." + col.first), col.first, col.second);
                    }
                    continue;
                }
                if (top) {
                    // The types of the columns "*" stands for, in the order
                    // SQLite lists them; unknown when a table's columns are.
                    bool known = !starUntyped;
                    for (const auto& t : sc.tables) {
                        if (!it.expr->name.empty() && t.alias != it.expr->name.last()) continue;
                        if (!t.known || t.columns.empty()) known = false;
                        for (const auto& col : t.columns) {
                            out.columnNames.push_back(col.first);
                            out.columnTypes.push_back(col.second);
                        }
                    }
                    // Tells the caller that the names and types gathered here cannot be matched
                    // with the result by position.
                    if (!known) out.hasStar = true;
                }
                r += firstItem ? "" : ", ";
                firstItem = false;
                if (it.expr->name.empty()) r += "*";
                else r += quote(it.expr->name.last()) + ".*";
                continue;
            }
            item(expr(it.expr, &sc), it.alias, typeOf(it.expr, &sc));
        }
        if (top) out.into = c.into;
        r += " FROM " + from;
        if (!whereText.empty()) r += " WHERE " + whereText;
        if (!c.groupBy.empty()) {
            r += " GROUP BY ";
            for (std::size_t i = 0; i < c.groupBy.size(); ++i) r += (i ? ", " : "") + expr(c.groupBy[i], &sc);
        }
        if (c.having) r += " HAVING " + condition(c.having, &sc);
        // Has to come last, because subqueries printed along the way go through core too and
        // overwrite the flag. query reads it right after the call.
        wrappedCore_ = sc.wrapped;
        return r;
    }

    // Joins the SELECTs of a compound query and adds the final ORDER BY. Only the first member is
    // printed as top, as a compound result takes its column names from there.
    std::string query(const Query& q, const Scope* parent, bool top = false) {
        if (top && q.forUpdate) out.lockWait = q.lockWait;
        std::string r;
        bool wrapped = false;
        for (std::size_t i = 0; i < q.cores.size(); ++i) {
            if (i) {
                // SQLite calls Oracle's MINUS "EXCEPT"; other set operators keep their spelling.
                const std::string& op = q.ops[i - 1];
                r += op == "MINUS" ? " EXCEPT " : " " + op + " ";
            }
            r += core(q.cores[i], parent, top && i == 0);
            wrapped = wrappedCore_;
        }
        if (!q.orderBy.empty()) {
            Scope sc;
            // A single SELECT can be ordered by columns of its tables, so its scope is rebuilt and
            // told whether the rows come from "__r". The ORDER BY of a compound query sees only
            // result columns, so no tables are offered.
            if (q.cores.size() == 1 && !q.cores[0].parenthesized) {
                sc = scopeOf(q.cores[0], parent);
                sc.wrapped = wrapped;
            } else {
                sc.parent = parent;
            }
            r += " ORDER BY " + orderList(q.orderBy, &sc);
        }
        return r;
    }

    // ---- DML and DDL ----

    const TableColumns* target(const Name& n) { return tableColumns(n); }

    static EType lookup(const std::vector<std::pair<std::string, EType>>& cols, const std::string& name) {
        for (const auto& [c, t] : cols) if (c == name) return t;
        return EType::Unknown;
    }

    static std::string declaredOf(const TableColumns* tc, const std::string& name) {
        // A missing table, an unlisted column or a shorter list of declarations gives empty text.
        // storageOf maps that to None, and the value is then stored unchanged.
        if (!tc) return {};
        for (std::size_t i = 0; i < tc->columns.size() && i < tc->declared.size(); ++i)
            if (tc->columns[i].first == name) return tc->declared[i];
        return {};
    }

    // A value as the column keeps it: NUMBER(p,s) rounded at its scale
    // (ORA-01438 past its precision, ORA-01722 for text that is no number),
    // VARCHAR2(n) at most n characters (ORA-12899).
    static std::string stored(const std::string& value, const std::string& table, const std::string& column,
                              const std::string& declared) {
        const Storage st = storageOf(declared);
        // The name goes along for the error message. A bind for NOME VARCHAR2(20) in VELTA.T
        // prints as ora_store_text(?1, 20, 'VELTA.T.NOME').
        const std::string name = literal(table + "." + column);
        switch (st.kind) {
        case Storage::Number:
            return "ora_store_num(" + value + ", " + std::to_string(st.precision) + ", " + std::to_string(st.scale) +
                   ", " + name + ")";
        case Storage::Text: return "ora_store_text(" + value + ", " + std::to_string(st.size) + ", " + name + ")";
        case Storage::None: break;
        }
        return value;
    }

    std::string insert(const Statement& st) {
        std::string table = tableName(st.table);
        const TableColumns* tc = target(st.table);
        std::vector<std::pair<std::string, EType>> cols;
        if (tc) cols = tc->columns;
        std::string r = "INSERT INTO " + qualifiedTable(st.table);
        if (!st.columns.empty()) {
            r += " (";
            for (std::size_t i = 0; i < st.columns.size(); ++i) r += (i ? ", " : "") + quote(st.columns[i]);
            r += ")";
        }
        std::vector<std::string> targets = st.columns;
        // Without a column list the values meet the columns in catalog order; for a table the
        // catalog does not describe, targets stays empty and values go in without storage rules.
        if (targets.empty())
            for (const auto& c : cols) targets.push_back(c.first);
        Scope empty;
        if (st.query) {
            const std::string q = query(*st.query, nullptr);
            // The selected rows pass through the columns' storage rules by name.
            const SelectCore& c0 = st.query->cores.front();
            // The rules can be applied only if each target has exactly one selected column with a
            // name of its own. A "*", a repeated alias or a different count makes the SELECT go in
            // as it is.
            bool named = !c0.parenthesized && c0.items.size() == targets.size();
            std::set<std::string> aliases;
            for (const auto& it : c0.items) named = named && it.expr->kind != Expr::Star && aliases.insert(it.alias).second;
            if (!named) return r + " " + q;
            std::string sel;
            for (std::size_t i = 0; i < targets.size(); ++i)
                sel += (i ? ", " : "") + stored("\"__v\"." + quote(c0.items[i].alias), table, targets[i],
                                                declaredOf(tc, targets[i]));
            return r + " SELECT " + sel + " FROM (" + q + ") AS \"__v\"";
        }
        r += " VALUES ";
        for (std::size_t ri = 0; ri < st.rows.size(); ++ri) {
            const auto& row = st.rows[ri];
            r += ri ? ", (" : "(";
            for (std::size_t i = 0; i < row.size(); ++i) {
                EType want = EType::Unknown;
                std::string col = i < targets.size() ? targets[i] : std::string();
                if (!col.empty()) want = lookup(cols, col);
                // Number columns are not converted here, because ora_store_num receives the raw
                // value and does that itself. Dates and other types go through coercedTo first. A
                // value beyond the last column has no target and is printed plain.
                const std::string v = coercedTo(row[i], want == EType::Number ? EType::Unknown : want, &empty);
                r += (i ? ", " : "") + (col.empty() ? v : stored(v, table, col, declaredOf(tc, col)));
            }
            r += ")";
        }
        return r;
    }

    std::string update(const Statement& st) {
        std::string table = tableName(st.table);
        const TableColumns* tc = target(st.table);
        std::vector<std::pair<std::string, EType>> cols;
        if (tc) cols = tc->columns;
        std::string alias = st.alias.empty() ? st.table.last() : st.alias;
        Scope sc;
        // The scope holds the target table alone, so the assigned expressions and the WHERE see
        // its columns and types.
        sc.tables.push_back({alias, table, cols, !cols.empty()});
        std::string r = "UPDATE " + qualifiedTable(st.table) + " AS " + quote(alias) + " SET ";
        for (std::size_t i = 0; i < st.sets.size(); ++i) {
            const Assignment& a = st.sets[i];
            if (i) r += ", ";
            if (a.columns.size() == 1) {
                EType want = lookup(cols, a.columns[0]);
                // Follows the rule of insert: numbers are left to the storage function, text for a
                // date column is converted first.
                const std::string v = coercedTo(a.value, want == EType::Number ? EType::Unknown : want, &sc);
                r += quote(a.columns[0]) + " = " + stored(v, table, a.columns[0], declaredOf(tc, a.columns[0]));
            } else {
                // SQLite accepts a row of columns on the left of "=", so (A, B) = (SELECT ...)
                // keeps its form.
                r += "(";
                for (std::size_t k = 0; k < a.columns.size(); ++k) r += (k ? ", " : "") + quote(a.columns[k]);
                r += ") = " + expr(a.value, &sc);
            }
        }
        if (st.where) r += " WHERE " + condition(st.where, &sc);
        return r;
    }

    std::string del(const Statement& st) {
        std::string table = tableName(st.table);
        // The alias is printed even when none was written, so that subqueries in the WHERE can
        // name the target by its last part.
        std::string alias = st.alias.empty() ? st.table.last() : st.alias;
        Scope sc;
        const TableColumns* tc = target(st.table);
        sc.tables.push_back({alias, table, tc ? tc->columns : std::vector<std::pair<std::string, EType>>{}, true});
        std::string r = "DELETE FROM " + qualifiedTable(st.table) + " AS " + quote(alias);
        if (st.where) r += " WHERE " + condition(st.where, &sc);
        return r;
    }

    // The types of a view's columns, kept beside it: SQLite knows none for
    // computed columns, and comparisons and TRUNC/ROUND depend on them.
    std::string viewTypes(const Statement& st) {
        const std::string view = st.table.joined();
        std::string r = "CREATE TABLE IF NOT EXISTS \"__VIEW_COLUMNS\" (\"VIEW_NAME\" TEXT NOT NULL, "
                        "\"COLUMN_NAME\" TEXT NOT NULL, \"TYPE\" TEXT NOT NULL, PRIMARY KEY (\"VIEW_NAME\", "
                        "\"COLUMN_NAME\")); DELETE FROM \"__VIEW_COLUMNS\" WHERE \"VIEW_NAME\" = " + literal(view) + ";";
        const SelectCore& c = st.query->cores.front();
        if (c.parenthesized) return r;
        Scope sc = scopeOf(c, nullptr);
        std::string values;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const SelectItem& it = c.items[i];
            if (it.expr->kind == Expr::Star) return r;
            const EType t = typeOf(it.expr, &sc);
            const char* name = t == EType::Number ? "NUMBER" : t == EType::Text ? "VARCHAR2" : t == EType::Date ? "DATE"
                             : t == EType::Bytes ? "BLOB" : nullptr;
            // A column of Unknown type gets no row.
            if (!name) continue;
            // Names in the view's own column list win over the aliases of its SELECT.
            const std::string col = i < st.columns.size() ? st.columns[i] : it.alias;
            values += std::string(values.empty() ? "" : ", ") + "(" + literal(view) + ", " + literal(col) + ", '" + name + "')";
        }
        if (!values.empty()) r += " INSERT OR REPLACE INTO \"__VIEW_COLUMNS\" VALUES " + values + ";";
        return r;
    }

    std::string columnDef(const ColumnDef& c) {
        std::string r = quote(c.name) + " " + c.typeText();
        if (c.notNull) r += " NOT NULL";
        if (c.defaultValue) {
            Scope none;
            const ExprPtr& d = c.defaultValue;
            // SQLite takes a plain literal after DEFAULT but wants any other expression in
            // parentheses.
            if (d->kind == Expr::Number || d->kind == Expr::String || d->kind == Expr::Null)
                r += " DEFAULT " + expr(d, &none);
            else
                r += " DEFAULT (" + expr(d, &none) + ")";
            // A default becomes part of the stored table definition, where no bind can be
            // supplied. The test works because nothing else in these definitions has added a
            // parameter before.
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
        // The catalog cannot know a table that is just being created, so the scope is filled from
        // the definition itself. CHECK conditions then get the same conversions as later queries.
        Scope sc;
        std::vector<std::pair<std::string, EType>> cols;
        for (const auto& c : st.columnDefs) cols.push_back({c.name, typeFromDeclared(c.type)});
        sc.tables.push_back({table, table, cols, true});
        for (const auto& ch : st.checks) r += ", CHECK (" + expr(ch, &sc) + ")";
        return r + ")";
    }

    // Entry point for one parsed statement; fills out.sql and the other fields. A kind without a
    // case leaves the SQL empty.
    void statement(const Statement& st) {
        const bool ddl = st.kind == Statement::CreateTable || st.kind == Statement::CreateView ||
                         st.kind == Statement::CreateIndex || st.kind == Statement::Drop ||
                         st.kind == Statement::AlterAdd;
        if (ddl && (!st.table.link.empty() || !st.onTable.link.empty()))
            raiseOra(2021, "DDL operations are not allowed on a remote database");
        switch (st.kind) {
        // Only a plain SELECT is printed as top, so result columns, INTO targets and the lock wait
        // are recorded for it alone.
        case Statement::Select: out.sql = query(*st.query, nullptr, true); break;
        case Statement::Insert: out.sql = insert(st); break;
        case Statement::Update: out.sql = update(st); break;
        case Statement::Delete: out.sql = del(st); break;
        case Statement::Truncate: out.sql = "DELETE FROM " + qualifiedTable(st.table); break;
        case Statement::CreateTable: out.sql = createTable(st); break;
        case Statement::CreateView: {
            std::string v = quote(st.table.joined());
            std::string body = "CREATE VIEW " + v + (st.columns.empty() ? "" : " " + colList(st.columns)) + " AS " +
                               query(*st.query, nullptr);
            // An existing view is dropped first when OR REPLACE was given, and the column types
            // follow the definition. The script flag marks text that holds several statements.
            out.sql = (st.orReplace ? "DROP VIEW IF EXISTS " + v + "; " + body : body) + "; " + viewTypes(st);
            out.script = true;
            break;
        }
        case Statement::CreateIndex: {
            std::string r = std::string("CREATE ") + (st.unique ? "UNIQUE " : "") + "INDEX " +
                            quote(st.table.joined()) + " ON " + quote(tableName(st.onTable)) + " (";
            for (std::size_t i = 0; i < st.columns.size(); ++i) {
                const std::string& c = st.columns[i];
                // The parser leaves the direction at the end of the column text, and quoting it
                // whole would make it part of the name: "NOME DESC" is split into "NOME" and DESC.
                // The length test makes sure that a name remains.
                bool desc = c.size() > 5 && c.compare(c.size() - 5, 5, " DESC") == 0;
                r += (i ? ", " : "") + quote(desc ? c.substr(0, c.size() - 5) : c) + (desc ? " DESC" : "");
            }
            out.sql = r + ")";
            break;
        }
        case Statement::Drop:
            // An index name is taken as written; tables and views go through the catalog's name
            // resolution.
            out.sql = "DROP " + st.objectType + " " + quote(st.objectType == "INDEX" ? st.table.joined() : tableName(st.table));
            break;
        case Statement::AlterAdd: {
            std::string r;
            // SQLite adds one column per ALTER TABLE, so each column gets its own statement.
            for (const auto& c : st.columnDefs)
                r += "ALTER TABLE " + quote(tableName(st.table)) + " ADD COLUMN " + columnDef(c) + "; ";
            out.sql = r;
            out.script = true;
            break;
        }
        default: break;
        }
        // Checked after printing, because binary sets the flag only as it meets the marked column.
        if (outerSeen_ && st.kind != Statement::Select)
            raiseOra(ora::Unsupported, "unimplemented feature: (+) outside a query");
    }

private:
    Catalog& cat_;
    // Set by binary for a (+) column in a comparison and not cleared again, so it speaks for the
    // whole statement.
    bool outerSeen_ = false;
    bool inCondition_ = false;   // printing a WHERE, ON or HAVING condition
    bool wrappedCore_ = false;   // the SELECT printed last reads its join from "__r"
};

} // namespace

// Names passed in params take the first numbers in their given order, and binds found while
// printing are added behind them. The catalog and the set are only borrowed for the call.
Printed print(const Statement& st, Catalog& catalog, std::vector<std::string> params,
              const std::set<std::string>* dateBinds) {
    Printer p(catalog);
    p.dateBinds = dateBinds;
    p.out.params = std::move(params);
    p.statement(st);
    // Moved explicitly, since a member of a local object would otherwise be copied.
    return std::move(p.out);
}

// Makes a lone expression a SELECT without FROM, which yields one row. The scope is empty, so
// names can only turn out to be variables or routines; any other name is printed as a column for
// SQLite to judge. Column names and types are not filled in.
Printed printExpression(const ExprPtr& e, Catalog& catalog, const std::set<std::string>* dateBinds) {
    Printer p(catalog);
    p.dateBinds = dateBinds;
    Scope none;
    p.out.sql = "SELECT " + p.expr(e, &none);
    return std::move(p.out);
}

} // namespace db::sqlite::dialect
