// The runner of anonymous PL/SQL blocks. Expressions and SQL inside a block are
// printed as SQLite SQL once (kept with the block's translation) and run with
// the block's variables and binds as parameters.
#include <cmath>
#include <map>
#include <set>

#include "core/utf.h"
#include "db/sqlite/detail.h"
#include "db/sqlite/errors.h"

namespace db::sqlite::detail {

namespace {

using core::Variant;
using namespace dialect;

// A user-declared exception being raised.
class UserException : public core::DatabaseError {
public:
    // Carries the general "unhandled user-defined exception" code, so an exception that no handler
    // names leaves the block as an ordinary DatabaseError. Handlers tell it apart by dynamic_cast
    // and compare the name, not the code.
    explicit UserException(std::string name)
        : core::DatabaseError(ora::UnhandledUser, oraText(ora::UnhandledUser, "PL/SQL: unhandled user-defined exception"),
                              name),
          name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Both signals are plain structs outside the exception hierarchy on purpose: the catch clauses in
// block() take only core types, so RETURN and EXIT pass through nested blocks without a WHEN
// OTHERS handler stopping them. ReturnSignal ends in run(), ExitSignal in the innermost running
// forLoop().
struct ReturnSignal {};
struct ExitSignal {};

// One scope: a block, a running handler or a loop. Values, exceptions, lengths and cursors are
// looked up by walking the parents, while visible and types are copied from the parent when a
// scope is made, since the printer gets them as one flat set. A new kind of scope has to copy
// both, or outer variables would not be known when its SQL is printed.
struct Env {
    Env* parent = nullptr;
    // Also holds the fields of a cursor loop's row under dotted names such as "R.NAME", and
    // SQLCODE and SQLERRM while a handler runs.
    std::map<std::string, Variant> vars;
    std::set<std::string> exceptions;
    std::set<std::string> visible;   // variables of this and the enclosing blocks
    std::map<std::string, EType> types;   // their declared types
    std::map<std::string, std::size_t> lengths;   // declared lengths of this block's text variables
    std::map<std::string, QueryPtr> cursors;

    QueryPtr cursor(const std::string& n) const {
        for (const Env* e = this; e; e = e->parent) {
            auto it = e->cursors.find(n);
            if (it != e->cursors.end()) return it->second;
        }
        return nullptr;
    }

    // The nearest scope wins, so an inner declaration hides an outer one. The pointer leads into
    // the map itself, which lets assign() write through it.
    Variant* find(const std::string& n) {
        for (Env* e = this; e; e = e->parent) {
            auto it = e->vars.find(n);
            if (it != e->vars.end()) return &it->second;
        }
        return nullptr;
    }
    // The declared length of a text variable; 0 when it has none.
    std::size_t length(const std::string& n) const {
        for (const Env* e = this; e; e = e->parent) {
            // The search stops at the scope that owns the variable, even when it has no length
            // there. An inner NUMBER X thus hides the limit of an outer X VARCHAR2(5) and gives 0.
            if (!e->vars.count(n)) continue;
            auto it = e->lengths.find(n);
            return it == e->lengths.end() ? 0 : it->second;
        }
        return 0;
    }
    bool isException(const std::string& n) const {
        for (const Env* e = this; e; e = e->parent)
            if (e->exceptions.count(n)) return true;
        return false;
    }
};

// Returns the positive ORA number, or 0 for a name that is not predefined. Callers have to test
// for 0 before comparing it with an error's code.
int predefinedCode(const std::string& name) {
    static const std::map<std::string, int> codes = {
        {"NO_DATA_FOUND", ora::NoDataFound}, {"TOO_MANY_ROWS", ora::TooManyRows},
        {"ZERO_DIVIDE", ora::DivisorZero},   {"DUP_VAL_ON_INDEX", ora::UniqueViolated},
        {"VALUE_ERROR", 6502},               {"INVALID_NUMBER", ora::InvalidNumber},
        {"INVALID_CURSOR", 1001},            {"LOGIN_DENIED", 1017},
        {"TIMEOUT_ON_RESOURCE", 51},
    };
    auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
}

// Used when a block raises a predefined exception by name. Names without a text of their own, such
// as INVALID_CURSOR (1001), give plain "error".
std::string predefinedText(int code) {
    switch (code) {
    case ora::NoDataFound: return "no data found";
    case ora::TooManyRows: return "exact fetch returns more than requested number of rows";
    case ora::DivisorZero: return "divisor is equal to zero";
    case ora::UniqueViolated: return "unique constraint violated";
    case 6502: return "PL/SQL: numeric or value error";
    case ora::InvalidNumber: return "invalid number";
    default: return "error";
    }
}

class Runner {
public:
    Runner(Connection& c, Translation& tr, const std::vector<std::string>& names, std::vector<Variant>& values)
        : c_(c), tr_(tr), names_(names), values_(values) {}

    // The root scope is empty and only serves as the parent of the outermost block. A RETURN at
    // any depth ends here as a normal finish; errors go on to the caller.
    void run(const PlBlock& b) {
        Env root;
        try {
            block(b, root);
        } catch (const ReturnSignal&) {
        }
    }

private:
    Connection& c_;
    Translation& tr_;
    const std::vector<std::string>& names_;
    // The caller's own vector: what the block assigns to a bind is written here and is how results
    // get out.
    std::vector<Variant>& values_;
    // Errors whose handlers are running now, innermost last. A RAISE without a name throws the
    // last one again.
    std::vector<std::exception_ptr> handling_;

    int bindIndex(const std::string& name) const {
        // Bind names match without regard to case, so :id and :ID are the same bind. The first
        // match gives the position used in values_; -1 means the block has no such bind.
        std::string up = core::upper(name);
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (core::upper(names_[i]) == up) return static_cast<int>(i);
        return -1;
    }

    Variant bind(const std::string& name) const {
        int i = bindIndex(name);
        // values_ may be shorter than names_ when the caller gave fewer values. Such a bind cannot
        // be read until an assignment has grown the vector past it.
        if (i < 0 || static_cast<std::size_t>(i) >= values_.size())
            raiseOra(1008, "not all variables bound");
        return values_[static_cast<std::size_t>(i)];
    }

    void setBind(const std::string& name, Variant v) {
        int i = bindIndex(name);
        if (i < 0) raiseOra(1006, "bind variable does not exist");
        // Grows the vector to reach the bind. With names A, B, C and one value, assigning :C
        // resizes it to 3, and :B then reads as NULL instead of raising ORA-01008.
        if (values_.size() <= static_cast<std::size_t>(i)) values_.resize(static_cast<std::size_t>(i) + 1);
        // Oracle has no empty string: '' is NULL. assign() does the same for variables.
        if (v.isText() && v.text().empty()) v = Variant();
        values_[static_cast<std::size_t>(i)] = std::move(v);
    }

    [[noreturn]] static void undeclared(const std::string& name) {
        raiseOra(ora::Plsql, "PLS-00201: identifier '" + name + "' must be declared");
    }

    Variant variable(Env& env, const std::string& name) {
        // The scopes come first, so inside a handler SQLCODE and SQLERRM give the values handle()
        // stored. The fixed values below apply only when no scope holds the name, that is, outside
        // handlers.
        if (Variant* v = env.find(name)) return *v;
        if (name == "SQLCODE") return Variant(0);
        if (name == "SQLERRM") return Variant("ORA-0000: normal, successful completion");
        undeclared(name);
    }

    void assign(Env& env, const ExprPtr& target, Variant v) {
        if (target->kind == Expr::Bind) return setBind(target->text, std::move(v));
        std::string name = target->name.joined();
        // A bare name may arrive as a Column rather than a Variable; with a single part it is
        // accepted as a variable. A dotted name is assignable only when its kind is Variable.
        if (target->kind == Expr::Column && target->name.parts.size() == 1) name = target->name.parts[0];
        if (target->kind != Expr::Variable && !(target->kind == Expr::Column && target->name.parts.size() == 1))
            raiseOra(ora::Plsql, "PLS-00363: expression cannot be used as an assignment target");
        Variant* slot = env.find(name);
        if (!slot) undeclared(name);
        // The change to NULL precedes the length check, which looks at texts only.
        if (v.isText() && v.text().empty()) v = Variant();
        checkLength(env.length(name), v);
        *slot = std::move(v);
    }

    // A text longer than its variable is declared to hold.
    static void checkLength(std::size_t declared, const Variant& v) {
        // The byte count is never below the character count, so a text whose bytes fit needs no
        // counting.
        if (declared == 0 || !v.isText() || v.text().size() <= declared) return;
        std::size_t chars = 0;
        // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é"
        // is the bytes C3 A9: C3 counts, A9 does not, so it fits a VARCHAR2(1).
        for (char ch : v.text()) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        if (chars > declared) raiseOra(6502, "PL/SQL: numeric or value error: character string buffer too small");
    }

    // The length a text variable is declared with: VARCHAR2(n), CHAR(n BYTE),
    // CHAR (one); 0 for other types.
    static std::size_t declaredLength(const PlVar& v) {
        const std::string& t = v.type;
        if (t != "VARCHAR2" && t != "VARCHAR" && t != "NVARCHAR2" && t != "CHAR" && t != "NCHAR") return 0;
        if (v.size > 0) return static_cast<std::size_t>(v.size);
        return t == "CHAR" || t == "NCHAR" ? 1 : 0;
    }

    // ---- evaluation through SQLite ----

    // The translation of a node, printed again when binds whose type decides
    // the SQL hold dates (TRUNC(:d), :d || 'x').
    template <class Make>
    const Printed& printedFor(const void* key, Env& env, Make make) {
        // The key is the address of the syntax tree node, so it holds only while the tree of this
        // Translation lives. The first execution prints the node with the scope of that moment;
        // later passes of a loop and later runs with the same Translation reuse the text.
        auto it = tr_.inner.find(key);
        if (it == tr_.inner.end()) {
            SessionCatalog cat(c_);
            cat.variables = &env.visible;
            cat.variableTypes = &env.types;
        cat.variableTypes = &env.types;
            it = tr_.inner.emplace(key, make(cat, nullptr)).first;
        }
        const Printed& plain = it->second;
        std::set<std::string> dates;
        std::string names;
        // The plain form has to exist first, as it lists the binds whose type matters. Those now
        // holding a date form the second half of the key: with A and B listed and only B a date,
        // names is "B,", and with both it is "A,B,". Each combination is printed once.
        for (const std::string& n : plain.typedParams) {
            const int i = bindIndex(n);
            if (i >= 0 && static_cast<std::size_t>(i) < values_.size() &&
                values_[static_cast<std::size_t>(i)].kind() == Variant::Kind::DateTime) {
                dates.insert(n);
                names += n + ",";
            }
        }
        if (dates.empty()) return plain;
        auto dt = tr_.innerDates.find({key, names});
        if (dt == tr_.innerDates.end()) {
            SessionCatalog cat(c_);
            cat.variables = &env.visible;
            cat.variableTypes = &env.types;
        cat.variableTypes = &env.types;
            dt = tr_.innerDates.emplace(std::make_pair(key, names), make(cat, &dates)).first;
        }
        return dt->second;
    }

    const Printed& printedExpr(const ExprPtr& e, Env& env) {
        return printedFor(e.get(), env, [&](SessionCatalog& cat, const std::set<std::string>* dates) {
            return printExpression(e, cat, dates);
        });
    }

    const Printed& printedSql(const dialect::Statement& st, Env& env) {
        return printedFor(&st, env, [&](SessionCatalog& cat, const std::set<std::string>* dates) {
            return print(st, cat, {}, dates);
        });
    }


    db::sqlite::Statement prepared(const Printed& p, Env& env) {
        db::sqlite::Statement st = c_.facade->prepareRaw(p.sql);
        // Variables and binds share one parameter list, told apart by the prefix on the name.
        // Values are read at this moment, so a statement in a loop sees the current ones although
        // its text is cached. SQLite numbers parameters from 1, hence i + 1.
        for (std::size_t i = 0; i < p.params.size(); ++i) {
            const std::string& n = p.params[i];
            Variant v = !n.empty() && n[0] == kVariablePrefix ? variable(env, n.substr(1)) : bind(n);
            st.bind(static_cast<int>(i + 1), v);
        }
        return st;
    }

    Variant eval(const ExprPtr& e, Env& env) {
        // Literals, binds and plain variables are answered directly, without preparing a
        // statement. Everything else is left to SQLite.
        switch (e->kind) {
        case Expr::Null: return {};
        case Expr::String: return Variant(e->text);
        case Expr::Bind: return bind(e->text);
        case Expr::Variable: return variable(env, e->name.joined());
        case Expr::Column:
            if (e->name.parts.size() == 1 && env.find(e->name.parts[0])) return *env.find(e->name.parts[0]);
            // A two-part name can be a field of a loop's row, stored as "R.NAME".
            if (e->name.parts.size() == 2 && env.find(e->name.joined())) return *env.find(e->name.joined());
            break;
        case Expr::Pseudo:
            if (e->text == "SQLCODE" || e->text == "SQLERRM") return variable(env, e->text);
            break;
        default: break;
        }
        const Printed& p = printedExpr(e, env);
        db::sqlite::Statement st = prepared(p, env);
        // Marks the connection as evaluating a PL/SQL expression while the statement steps. It is
        // a counter, so evaluations may nest, and the destructor lowers it even when step()
        // throws.
        struct InExpression {
            Connection& c;
            explicit InExpression(Connection& conn) : c(conn) { ++c.plsqlExpressions; }
            ~InExpression() { --c.plsqlExpressions; }
            InExpression(const InExpression&) = delete;
            InExpression& operator=(const InExpression&) = delete;
        } inExpression(c_);
        if (!st.step()) return {};
        return st.value(0);
    }

    bool truth(const ExprPtr& e, Env& env) {
        Variant v = eval(e, env);
        // An unknown condition counts as false: IF with NULL goes on to the next branch or ELSE,
        // and EXIT WHEN NULL stays in the loop.
        if (v.isNull()) return false;
        if (v.isText()) return !v.text().empty();
        return v.toDouble() != 0;
    }

    // ---- statements ----

    void block(const PlBlock& b, Env& parent) {
        Env env;
        env.parent = &parent;
        env.visible = parent.visible;
        env.types = parent.types;
        // Declarations are worked through in order, so an initializer can use variables declared
        // before it. This happens outside the try below: an error in an initializer goes to the
        // enclosing block, not to this block's own handlers.
        for (const PlVar& v : b.decls) {
            if (v.isException) {
                env.exceptions.insert(v.name);
                continue;
            }
            if (v.cursor) {
                env.cursors[v.name] = v.cursor;
                continue;
            }
            env.visible.insert(v.name);
            env.types[v.name] = typeFromDeclared(v.type);
            Variant init = v.init ? eval(v.init, env) : Variant();
            if (const std::size_t n = declaredLength(v)) {
                checkLength(n, init);
                env.lengths[v.name] = n;
            }
            env.vars[v.name] = std::move(init);
        }
        try {
            statements(b.body, env);
        } catch (const core::Abort&) {
            // This clause stands before the wider ones so that an Abort leaves every block, even
            // one with WHEN OTHERS.
            throw;
        } catch (const core::DatabaseError& err) {
            const PlHandler* h = handlerFor(b, err);
            if (!h) throw;
            handle(*h, env, err, std::current_exception());
        } catch (const core::Exception& err) {
            // Errors that did not come from the database are offered to the handlers as ORA-06502,
            // so VALUE_ERROR and OTHERS catch them. The wrapper serves only for matching and for
            // SQLCODE and SQLERRM: without a handler, or on a bare RAISE, the original exception
            // goes on.
            core::DatabaseError wrapped(6502, oraText(6502, "PL/SQL: numeric or value error: " + err.message()));
            const PlHandler* h = handlerFor(b, wrapped);
            if (!h) throw;
            handle(*h, env, wrapped, std::current_exception());
        }
    }

    const PlHandler* handlerFor(const PlBlock& b, const core::DatabaseError& err) const {
        const auto* user = dynamic_cast<const UserException*>(&err);
        // The first match in written order wins, and OTHERS matches at once, so handlers after it
        // are never reached. A user exception matches by name alone, other errors by the code of a
        // predefined name. The test for 0 keeps unknown names from matching.
        for (const PlHandler& h : b.handlers) {
            for (const std::string& n : h.names) {
                if (n == "OTHERS") return &h;
                if (user && user->name() == n) return &h;
                if (!user && predefinedCode(n) != 0 && predefinedCode(n) == err.code()) return &h;
            }
        }
        return nullptr;
    }

    void handle(const PlHandler& h, Env& env, const core::DatabaseError& err, std::exception_ptr ep) {
        // A child scope of the failed block, so the handler can read and change the block's
        // variables. An error thrown by the handler body goes to the enclosing block, because this
        // runs outside the block's try.
        Env henv;
        henv.parent = &env;
        henv.visible = env.visible;
        henv.types = env.types;
        const auto* user = dynamic_cast<const UserException*>(&err);
        // Error codes are kept positive inside but shown negative: a unique violation, code 1,
        // gives SQLCODE -1. A user-declared exception gives 1.
        henv.vars["SQLCODE"] = user ? Variant(1) : Variant(-err.code());
        henv.vars["SQLERRM"] = user ? Variant("User-Defined Exception") : Variant(std::string(err.what()));
        handling_.push_back(ep);
        try {
            statements(h.body, henv);
        } catch (...) {
            // Popped on every way out, including RETURN and EXIT. Otherwise a later bare RAISE
            // would throw an error that was already dealt with.
            handling_.pop_back();
            throw;
        }
        handling_.pop_back();
    }

    void statements(const std::vector<PlStmtPtr>& body, Env& env) {
        for (const auto& s : body) statement(*s, env);
    }

    void statement(const PlStmt& s, Env& env) {
        switch (s.kind) {
        case PlStmt::Null: return;
        case PlStmt::Assign: return assign(env, s.target, eval(s.value, env));
        case PlStmt::Block: return block(*s.block, env);
        case PlStmt::Commit: return endTransaction(c_, true);
        case PlStmt::Rollback: return endTransaction(c_, false);
        case PlStmt::Return: throw ReturnSignal{};
        case PlStmt::If:
            // conditions[i] guards branches[i]. One branch more than conditions is the ELSE: two
            // conditions with three branches leave the last for when neither holds.
            for (std::size_t i = 0; i < s.conditions.size(); ++i)
                if (truth(s.conditions[i], env)) return statements(s.branches[i], env);
            if (s.branches.size() > s.conditions.size()) statements(s.branches.back(), env);
            return;
        case PlStmt::Raise: return raise(s, env);
        case PlStmt::Sql: return sql(s, env);
        case PlStmt::Call: return call(s, env);
        case PlStmt::ForLoop: return forLoop(s, env);
        case PlStmt::Exit:
            if (!s.value || truth(s.value, env)) throw ExitSignal{};
            return;
        }
    }

    const Printed& printedQuery(const QueryPtr& q, Env& env) {
        // Keyed by the query, not by the temporary statement that wraps it, so loops over the same
        // declared cursor share one printed text.
        return printedFor(q.get(), env, [&](SessionCatalog& cat, const std::set<std::string>* dates) {
            dialect::Statement st;
            st.kind = dialect::Statement::Select;
            st.query = q;
            return print(st, cat, {}, dates);
        });
    }

    // Runs the body once per row or number; EXIT leaves the loop. The rows of
    // a cursor are read when the loop opens it, so that the body's changes do
    // not move the cursor (as a consistent read would see them).
    void forLoop(const PlStmt& s, Env& env) {
        // One scope serves all passes; only the loop variable or the row fields are replaced
        // between them.
        Env loop;
        loop.parent = &env;
        loop.visible = env.visible;
        loop.types = env.types;
        auto runBody = [&] {
            try {
                statements(s.loopBody, loop);
            } catch (const ExitSignal&) {
                return false;
            }
            return true;
        };
        if (s.low) {
            // The bounds are evaluated once, before the first pass, so changes made by the body do
            // not affect the number of passes.
            const Variant lo = eval(s.low, env), hi = eval(s.high, env);
            if (lo.isNull() || hi.isNull()) raiseOra(6502, "PL/SQL: numeric or value error: NULL bound of a FOR loop");
            // Bounds are rounded, halves away from zero: 1.5 .. 3.2 runs for 2 and 3.
            const auto from = static_cast<std::int64_t>(std::llround(lo.toDouble()));
            const auto to = static_cast<std::int64_t>(std::llround(hi.toDouble()));
            loop.visible.insert(s.loopVar);
            loop.types[s.loopVar] = EType::Number;
            // REVERSE keeps the bounds in the same order and only walks down: REVERSE 1 .. 3 gives
            // 3, 2, 1. When the low bound is above the high one, the body does not run at all. The
            // counter is separate from the PL/SQL variable, which is set anew on each pass.
            for (std::int64_t i = s.reverse ? to : from; s.reverse ? i >= from : i <= to; s.reverse ? --i : ++i) {
                loop.vars[s.loopVar] = Variant(static_cast<long long>(i));
                if (!runBody()) break;
            }
            return;
        }
        QueryPtr q = s.loopQuery;
        // No query written in the loop itself means that a declared cursor is named.
        if (!q) {
            q = env.cursor(s.name.joined());
            if (!q) undeclared(s.name.joined());
        }
        const Printed& p = printedQuery(q, env);
        // Bound in the outer scope: the loop's row does not exist yet for its own query.
        db::sqlite::Statement st = prepared(p, env);
        std::vector<std::string> fields;
        std::vector<EType> fieldTypes;
        for (int i = 0; i < st.columnCount(); ++i) {
            // Fields are upper-cased and prefixed with the loop variable: column name of loop r
            // becomes "R.NAME", the form eval() looks up.
            fields.push_back(s.loopVar + "." + core::upper(st.column(i).name));
            switch (st.column(i).type) {
            case ColumnType::DateTime: fieldTypes.push_back(EType::Date); break;
            case ColumnType::Text: fieldTypes.push_back(EType::Text); break;
            case ColumnType::Integer:
            case ColumnType::Float: fieldTypes.push_back(EType::Number); break;
            case ColumnType::Bytes: fieldTypes.push_back(EType::Bytes); break;
            default: fieldTypes.push_back(EType::Unknown); break;
            }
        }
        std::vector<std::vector<Variant>> rows;
        while (st.step()) {
            std::vector<Variant> row;
            st.readRow(row);
            rows.push_back(std::move(row));
        }
        // Releases the query before the body runs, so that no open read stands in the way of its
        // changes or of a COMMIT.
        st = db::sqlite::Statement();
        // Names and types have to be known before the first pass, because the body's expressions
        // are printed then and the text is kept.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            loop.visible.insert(fields[i]);
            loop.types[fields[i]] = fieldTypes[i];
        }
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < fields.size() && i < row.size(); ++i) loop.vars[fields[i]] = row[i];
            if (!runBody()) break;
        }
    }

    void raise(const PlStmt& s, Env& env) {
        if (s.name.empty()) {
            if (handling_.empty()) raiseOra(ora::Plsql, "PLS-00367: a RAISE statement with no exception name must be inside an exception handler");
            // Throws the original object, so a user exception keeps its name and an outer handler
            // can still match it.
            std::rethrow_exception(handling_.back());
        }
        std::string n = s.name.joined();
        // Declared exceptions are tried first, so a block's own exception hides a predefined one
        // of the same name.
        if (env.isException(n)) throw UserException(n);
        int code = predefinedCode(n);
        if (code) raiseOra(code, predefinedText(code));
        undeclared(n);
    }

    void sql(const PlStmt& s, Env& env) {
        const Printed& p = printedSql(*s.sql, env);
        db::sqlite::Statement st = prepared(p, env);
        if (s.sql->kind != dialect::Statement::Select) {
            st.execute();
            return;
        }
        if (!st.step()) raiseOra(ora::NoDataFound, "no data found");
        std::vector<Variant> row;
        // The row is copied out because the next step() moves the statement on. All checks come
        // before the first assignment, so with no row, two rows or a wrong INTO count the targets
        // keep their old values.
        for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
        if (st.step()) raiseOra(ora::TooManyRows, "exact fetch returns more than requested number of rows");
        if (row.size() != p.into.size())
            raiseOra(ora::Plsql, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
        for (std::size_t i = 0; i < row.size(); ++i) assign(env, p.into[i], row[i]);
    }

    void call(const PlStmt& s, Env& env) {
        std::string name = s.name.joined();
        if (name == "RAISE_APPLICATION_ERROR") {
            if (s.args.size() < 2 || s.args.size() > 3)
                raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
            Variant code = eval(s.args[0], env);
            Variant msg = eval(s.args[1], env);
            // A NULL code becomes 0 and is refused by the range check. The accepted range is
            // -20999 to -20000, and the sign is dropped when raising: -20001 is passed on as
            // 20001. A third argument is allowed but not evaluated.
            long n = code.isNull() ? 0 : static_cast<long>(code.toDouble());
            if (n > -20000 || n < -20999)
                raiseOra(21000, "error number argument to raise_application_error of " + std::to_string(n) +
                                    " is out of range");
            raiseApplicationError(static_cast<int>(-n), msg.toString());
        }
        if (name.rfind("DBMS_OUTPUT.", 0) == 0 || name == "DBMS_LOCK.SLEEP" || name == "SYS.DBMS_LOCK.SLEEP") {
            // Arguments are still evaluated, so an error in one of them is raised, but nothing is
            // printed and nothing waits.
            for (const auto& a : s.args) eval(a, env);
            return;
        }
        const Routine* r = c_.registry.find(name);
        if (!r) undeclared(name);
        // Arguments by position, or by name when written "p => v".
        std::vector<ExprPtr> byPos;
        for (std::size_t i = 0; i < s.args.size(); ++i) {
            // With parameters A, B, C the call p(1, C => 3) fills places 0 and 2 and leaves place
            // 1 empty. The parameter count serves as the "not found" mark for an unknown name.
            std::size_t pos = i;
            if (!s.argNames[i].empty()) {
                pos = r->params.size();
                for (std::size_t k = 0; k < r->params.size(); ++k)
                    if (r->params[k].name == s.argNames[i]) pos = k;
                if (pos == r->params.size())
                    raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + r->name + "'");
            }
            if (byPos.size() <= pos) byPos.resize(pos + 1);
            byPos[pos] = s.args[i];
        }
        std::vector<Variant> args;
        // An empty place takes the parameter's default or is an error. Only gaps before the last
        // given argument are filled; parameters omitted after it are not added to args.
        for (std::size_t i = 0; i < byPos.size(); ++i) {
            if (byPos[i]) {
                // An OUT argument is not read: the routine gets NULL whatever the variable holds.
                // IN OUT passes the current value.
                bool outOnly = i < r->params.size() && r->params[i].mode == ParamMode::Out;
                args.push_back(outOnly ? Variant() : eval(byPos[i], env));
            } else if (i < r->params.size() && r->params[i].hasDefault) {
                args.push_back(r->params[i].defaultValue);
            } else {
                raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + r->name + "'");
            }
        }
        // Copied before the call, so that writing back does not depend on r still pointing at a
        // live registry entry once the routine has run.
        std::vector<RoutineParam> params = r->params;
        // Through a link the routine runs with the remote session's state.
        c_.facade->call(s.name.link.empty() ? name : name + "@" + s.name.link, args);
        // OUT and IN OUT values return through assign(), so binds, empty texts and declared
        // lengths are treated as in a normal assignment. Parameters filled from defaults have no
        // target and are skipped.
        for (std::size_t i = 0; i < byPos.size() && i < params.size(); ++i)
            if (byPos[i] && params[i].mode != ParamMode::In) assign(env, byPos[i], args[i]);
    }
};

} // namespace

// Runs the block held by tr. bindValues changes in place, so assignments made before an error
// remain in it, and the SQL printed on the way stays in tr for the next run.
void runBlock(Connection& c, Translation& tr, std::vector<std::string> const& bindNames,
              std::vector<core::Variant>& bindValues) {
    Runner r(c, tr, bindNames, bindValues);
    r.run(*tr.ast->block);
}

} // namespace db::sqlite::detail
