#pragma once
// Printer of SQLite SQL from the Oracle syntax tree.
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite/ast.h"

namespace db::sqlite::dialect {

struct TableColumns {
    std::vector<std::pair<std::string, EType>> columns;  // upper-case names as stored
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
};

// Parameters standing for PL/SQL variables carry this prefix.
inline constexpr char kVariablePrefix = '@';

struct Printed {
    std::string sql;                       // SQLite text
    std::vector<std::string> params;       // parameter names, ?1 = params[0]
    std::vector<std::string> columnNames;  // select items (empty with "*")
    std::vector<EType> columnTypes;        // static types of the select items
    bool hasStar = false;
    bool script = false;                   // several statements, no parameters
    std::vector<ExprPtr> into;             // SELECT ... INTO targets (blocks)
};

// Throws core::DatabaseError with an Oracle code for what it cannot print.
// `params` fixes the numbering of the parameters (in order of appearance in the text).
Printed print(const Statement& st, Catalog& catalog, std::vector<std::string> params = {});
// A lone expression as "SELECT <expr>" (used by the block runner).
Printed printExpression(const ExprPtr& e, Catalog& catalog);

EType typeFromDeclared(const std::string& declared);

// Oracle SQL text of an expression written back from its tree: parsing it
// again gives the same expression. Comments and the original spelling are gone.
std::string printOracle(const ExprPtr& e);

} // namespace db::sqlite::dialect
