#pragma once
// Printer of SQLite SQL from the Oracle syntax tree.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite/ast.h"
#include "db/sqlite/state.h"

namespace db::sqlite::dialect {

struct TableColumns {
    std::vector<std::pair<std::string, EType>> columns;  // upper-case names as stored
    std::vector<std::string> declared;   // declared type of each column ("NUMBER(15,2)"), "" when none
};

// What the printer needs to know about the database.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Columns of a table or view by its stored name; nullptr when there is none.
    virtual const TableColumns* table(const std::string& name) = 0;
    // The stored name of a table written without schema, when one schema has it.
    virtual std::string resolveTable(const std::string& name) { return name; }
    // Whether a registered routine has this (full or short) name.
    virtual bool isRoutine(const std::string& name) = 0;
    // Names of PL/SQL variables in scope (blocks only).
    virtual bool isVariable(const std::string&) { return false; }
    // The declared type of a PL/SQL variable in scope (Unknown when not told).
    virtual EType variableType(const std::string&) { return EType::Unknown; }
    // The registered routine of this name (its parameters), nullptr when none.
    virtual const Routine* routine(const std::string&) { return nullptr; }
    // The schema name under which the database of a link is attached; throws
    // ORA-02019 when the link is not known.
    virtual std::string linkSchema(const std::string& link);
    // Columns of a table of an attached database; nullptr when there is none.
    virtual const TableColumns* linkedTable(const std::string& /*schema*/, const std::string& /*name*/) {
        return nullptr;
    }
};

// Parameters standing for PL/SQL variables carry this prefix.
inline constexpr char kVariablePrefix = '@';

struct Printed {
    std::string sql;                       // SQLite text
    std::vector<std::string> params;       // parameter names, ?1 = params[0]
    std::vector<std::string> columnNames;  // select items, with the columns "*" stands for when known
    std::vector<EType> columnTypes;        // static types of the select items
    bool hasStar = false;                  // a "*" whose columns are not known
    bool script = false;                   // several statements, no parameters
    std::vector<ExprPtr> into;             // SELECT ... INTO targets (blocks)
    // SELECT ... FOR UPDATE: how long to wait for the write lock (-2: no lock
    // taken, -1: the session's busy timeout, 0: NOWAIT, n: seconds).
    int lockWait = -2;
    // Binds whose type decides the SQL (TRUNC(:d), :d || 'x', ...), upper case:
    // a statement bound with dates there is printed again with them as dates.
    // A name after "#" is a bind compared with a text (S = :v): bound with a
    // number, the statement is printed again with "#" and the name among the
    // `dateBinds`, and the text is read as a number there.
    std::vector<std::string> typedParams;
};

// Throws core::DatabaseError with an Oracle code for what it cannot print.
// `params` fixes the numbering of the parameters (in order of appearance in the text);
// `dateBinds` (upper-case names) are binds known to hold dates.
Printed print(const Statement& st, Catalog& catalog, std::vector<std::string> params = {},
              const std::set<std::string>* dateBinds = nullptr);
// A lone expression as "SELECT <expr>" (used by the block runner).
Printed printExpression(const ExprPtr& e, Catalog& catalog, const std::set<std::string>* dateBinds = nullptr);

EType typeFromDeclared(const std::string& declared);

// Oracle SQL text of an expression written back from its tree: parsing it
// again gives the same expression. Comments and the original spelling are gone.
std::string printOracle(const ExprPtr& e);

} // namespace db::sqlite::dialect
