#pragma once
// Syntax tree of the Oracle SQL and PL/SQL subset the engine understands.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace db::sqlite::dialect {

// Static type of an expression, as far as the text tells.
enum class EType { Unknown, Number, Text, Date, Bytes };

struct Query;
struct Expr;
struct Window;
using ExprPtr = std::shared_ptr<Expr>;
using QueryPtr = std::shared_ptr<Query>;

// A dotted name; unquoted parts are upper case, quoted parts as written.
struct Name {
    std::vector<std::string> parts;
    std::string link;                     // database link ("MASTER" of "T@MASTER"), "" when local
    std::string joined() const;           // "VELTA_MAT.NOTA_ENTRADA"
    std::string last() const { return parts.empty() ? std::string() : parts.back(); }
    bool empty() const { return parts.empty(); }
};

struct Expr {
    enum Kind {
        Null, Number, String, Bind, Column, Star, Func, Binary, Unary, Case, In, Exists,
        Between, Like, IsNull, Subquery, List, Sequence, Pseudo, Variable
    };
    Kind kind = Null;
    std::string text;   // literal, bind name, operator, pseudo column, NEXTVAL/CURRVAL
    Name name;          // column, function, sequence, star qualifier
    std::vector<ExprPtr> args;
    QueryPtr query;     // subquery of In/Exists/Subquery
    bool negated = false;   // NOT IN / NOT BETWEEN / NOT LIKE / IS NOT NULL
    bool distinct = false;  // COUNT(DISTINCT x)
    bool star = false;      // COUNT(*)
    bool hasOperand = false, hasElse = false;  // CASE x WHEN ... / ELSE
    bool outer = false;     // column marked (+)
    std::vector<std::string> argNames;  // named notation (p => v): one per argument, "" when positional
    std::shared_ptr<Window> over;       // analytic function: its OVER (...)
};

struct SelectItem {
    ExprPtr expr;
    std::string alias;      // as Oracle reports the column
    bool explicitAlias = false;
};

struct JoinedTable;

struct TableRef {
    enum Kind { Table, Subquery, Join } kind = Table;
    Name name;
    QueryPtr query;
    std::string alias;
    // Join
    std::shared_ptr<TableRef> left, right;
    std::string joinType;    // "INNER", "LEFT", "RIGHT", "FULL", "CROSS"
    ExprPtr on;
    std::vector<std::string> usingCols;
};
using TableRefPtr = std::shared_ptr<TableRef>;

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
    int nulls = 0;           // 0 as Oracle orders them, 1 first, 2 last
};

// OVER ([PARTITION BY ...] [ORDER BY ...] [ROWS|RANGE ...]).
struct Window {
    std::vector<ExprPtr> partition;
    std::vector<OrderItem> order;
    std::string frame;       // "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW", "" when none
};

struct SelectCore {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    QueryPtr parenthesized;  // a member written as "(SELECT ...)"
    std::vector<ExprPtr> into;  // PL/SQL SELECT ... INTO targets
};

struct Query {
    std::vector<SelectCore> cores;
    std::vector<std::string> ops;   // "UNION", "UNION ALL", "MINUS", "INTERSECT"
    std::vector<OrderItem> orderBy;
    bool forUpdate = false;
    int lockWait = -1;       // FOR UPDATE: -1 waits as long as the session does, 0 NOWAIT, n WAIT n seconds
};

struct Assignment {
    std::vector<std::string> columns;   // one, or several for (a, b) = (subquery)
    ExprPtr value;
};

struct ColumnDef {
    std::string name;
    std::string type;        // NUMBER, VARCHAR2, CHAR, DATE, BLOB, CLOB, INTEGER, FLOAT, ...
    int size = 0, precision = 0, scale = -1;
    bool notNull = false, primaryKey = false, unique = false;
    ExprPtr defaultValue;
    std::string typeText() const;    // "NUMBER(15,2)"
};

struct PlBlock;

struct Statement {
    enum Kind {
        Select, Insert, Update, Delete, CreateTable, CreateView, CreateIndex, CreateSequence,
        Drop, AlterAdd, SetRole, Commit, Rollback, Block, AlterSession, Noop, Truncate
    };
    Kind kind = Select;
    QueryPtr query;                     // Select, CreateView, Insert ... SELECT
    Name table;                         // target of DML / DDL object name
    std::string alias;
    std::vector<std::string> columns;   // Insert columns, view columns, index columns
    std::vector<std::vector<ExprPtr>> rows;  // Insert VALUES
    std::vector<Assignment> sets;       // Update
    ExprPtr where;
    std::vector<ColumnDef> columnDefs;  // CreateTable, AlterAdd
    std::vector<std::vector<std::string>> primaryKeys, uniques;
    std::vector<ExprPtr> checks;
    Name onTable;                       // CreateIndex
    bool unique = false;                // CreateIndex
    bool orReplace = false;             // CreateView
    std::string objectType;             // Drop: TABLE, VIEW, SEQUENCE, INDEX
    std::int64_t start = 1, increment = 1;  // CreateSequence
    std::string role, password;         // SetRole
    std::string setting, value;         // AlterSession
    std::shared_ptr<PlBlock> block;     // Block
};
using StatementPtr = std::shared_ptr<Statement>;

// PL/SQL

struct PlStmt;
using PlStmtPtr = std::shared_ptr<PlStmt>;

struct PlVar {
    std::string name;
    std::string type;
    std::int64_t size = 0;   // the first number of the type: VARCHAR2(n), NUMBER(p, s)
    bool isException = false;
    bool constant = false;
    ExprPtr init;
    QueryPtr cursor;         // CURSOR c IS SELECT ...
};

struct PlHandler {
    std::vector<std::string> names;   // OTHERS, NO_DATA_FOUND, user exceptions
    std::vector<PlStmtPtr> body;
};

struct PlBlock {
    std::vector<PlVar> decls;
    std::vector<PlStmtPtr> body;
    std::vector<PlHandler> handlers;
};

struct PlStmt {
    enum Kind { Null, Assign, Call, Sql, If, Block, Commit, Rollback, Raise, Return, ForLoop, Exit };
    Kind kind = Null;
    ExprPtr target;                    // Assign: bind or variable
    ExprPtr value;                     // Assign value
    Name name;                         // Call routine, Raise exception
    std::vector<ExprPtr> args;         // Call arguments
    std::vector<std::string> argNames; // named notation (p => v), "" when positional
    StatementPtr sql;                  // Sql
    std::vector<ExprPtr> conditions;   // If / ELSIF
    std::vector<std::vector<PlStmtPtr>> branches;  // one per condition, plus ELSE when present
    std::shared_ptr<PlBlock> block;    // Block
    // ForLoop: FOR record IN (query) | cursor | [REVERSE] low..high LOOP body END LOOP.
    std::string loopVar;
    QueryPtr loopQuery;                // the query, or the declared cursor's (by name in `name`)
    ExprPtr low, high;
    bool reverse = false;
    std::vector<PlStmtPtr> loopBody;
    // Exit: EXIT [WHEN condition] (condition in `value`, absent: always).
};

} // namespace db::sqlite::dialect
