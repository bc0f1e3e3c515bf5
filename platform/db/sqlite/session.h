#pragma once
// A session on one SQLite database file (or ":memory:") that speaks Oracle SQL.
//
// Statements prepared through the session take Oracle SQL text: it is parsed,
// printed as SQLite SQL and cached by text; anonymous PL/SQL blocks, SET ROLE and
// sequence DDL run in the session itself. `prepareRaw` takes SQLite SQL as is.
//
// The connection behind a session can be handed to another library in the same
// process (`handle()`) and adopted there (`Session::adopt`) without ownership:
// both sessions then share the connection, its transaction, state, registry,
// clock and caches.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/sqlite/state.h"

// The SQLite calls Statement::value makes inline, declared as sqlite3.h
// declares them (the header does not bring SQLite in).
extern "C" {
typedef struct sqlite3_stmt sqlite3_stmt;
typedef struct sqlite3_value sqlite3_value;
sqlite3_value* sqlite3_column_value(sqlite3_stmt*, int iCol);
int sqlite3_value_type(sqlite3_value*);
long long sqlite3_value_int64(sqlite3_value*);
double sqlite3_value_double(sqlite3_value*);
const unsigned char* sqlite3_value_text(sqlite3_value*);
const void* sqlite3_value_blob(sqlite3_value*);
int sqlite3_value_bytes(sqlite3_value*);
}

namespace db::sqlite {

namespace detail {
struct Connection;
struct StatementImpl;
}

// Opaque handle of a shared connection (pass it as a pointer between libraries).
using SessionHandle = detail::Connection*;

// The type of a result column or parameter.
enum class ColumnType { Unknown, Integer, Float, Text, DateTime, Bytes };

namespace detail {
// What Statement::value reads of a statement, kept up to date by the engine:
// the prepared form, the column types, and the number of columns a current
// row has (0 without one).
struct RowCursor {
    sqlite3_stmt* stmt = nullptr;
    const ColumnType* types = nullptr;
    std::size_t readable = 0;
};
// SQLite's fundamental types (sqlite3_value_type).
constexpr int kSqliteInteger = 1, kSqliteFloat = 2, kSqliteText = 3, kSqliteBlob = 4;
// The days of 0001-01-01 and 10000-01-01: a date read must lie between.
constexpr double kFirstDay = -693593.0, kEndDay = 2958466.0;
// Any value as value() hands it out (texts, bytes, Null, what is refused);
// `kind`: its sqlite3_value_type.
core::Variant valueOf(sqlite3_value* v, int kind, ColumnType type);
}
const char* columnTypeName(ColumnType t);

struct ColumnInfo {
    std::string name;           // as Oracle reports it: unquoted names in upper case
    ColumnType type = ColumnType::Unknown;  // declared or inferred; Unknown: the values tell
    std::string declaredType;   // "NUMBER(15,2)", "VARCHAR2(60)", "DATE" when from a table
    std::string table;          // origin table ("VELTA_MAT.NOTA_ENTRADA") of a plain column
    std::string originColumn;   // origin column of a plain column
    int size = 0;               // VARCHAR2/CHAR length
    int precision = 0;          // NUMBER(p,s)
    int scale = -1;             // -1: not declared
};

enum class StatementKind { Query, Dml, Ddl, Block, Transaction, Other };

class Session;

// A prepared statement. Parameters are numbered from 1 in order of first
// appearance; a name used twice is one parameter. Move-only; destroying it
// returns the prepared form to the session's cache.
class Statement {
public:
    Statement();
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return impl_ != nullptr; }
    const std::string& sql() const;          // text as given
    const std::string& translated() const;   // SQLite text ("" for blocks and commands)
    StatementKind kind() const;
    bool isQuery() const { return kind() == StatementKind::Query; }

    // Parameters: names without the colon, as written ("1" for ":1").
    int paramCount() const;
    const std::string& paramName(int position) const;          // 1-based
    int paramPosition(std::string_view name) const;            // 1-based, 0 when absent
    void bind(int position, const core::Variant& value);       // 1-based
    // The same, taking the value over: a long text is kept without a copy.
    void bind(int position, core::Variant&& value);
    void bind(std::string_view name, const core::Variant& value);  // ":x" or "x", case-insensitive
    void bindAll(const std::vector<core::Variant>& values);    // positions 1..n
    void clearBindings();
    // Value of a parameter after execution (out binds of blocks; others echo the input).
    core::Variant param(int position) const;
    core::Variant param(std::string_view name) const;

    // Runs the statement or fetches the next row: true while a row is available.
    bool step();
    // Runs to completion (a query is run through); returns the rows changed.
    std::int64_t execute();
    // Back to the start; bindings are kept.
    void reset();

    int columnCount() const;
    const ColumnInfo& column(int index) const;                 // 0-based
    // What a client made of the columns (its field list, say), kept with the
    // statement's text: every statement of that text hands it out again, as
    // long as the text's translation lives (its columns never change once
    // read). `tag` names the client's kind of memo; another tag finds none.
    std::shared_ptr<const void> columnsMemo(const void* tag) const;
    void setColumnsMemo(const void* tag, std::shared_ptr<const void> memo) const;
    int columnIndex(std::string_view name) const;              // -1 when absent
    // Of the current row: numbers and dates are read inline, the rest by valueOf.
    core::Variant value(int index) const {
        const detail::RowCursor* row = row_;
        if (!row || static_cast<std::size_t>(index) >= row->readable) return {};
        sqlite3_value* v = sqlite3_column_value(row->stmt, index);
        const int kind = sqlite3_value_type(v);
        const ColumnType type = row->types[index];
        double d;
        if (kind == detail::kSqliteInteger) {
            const long long n = sqlite3_value_int64(v);
            if (type != ColumnType::DateTime) return core::Variant(n);
            d = static_cast<double>(n);
        } else if (kind == detail::kSqliteFloat) {
            d = sqlite3_value_double(v);
            if (type != ColumnType::DateTime && std::isfinite(d)) return core::Variant(d);
        } else {
            return detail::valueOf(v, kind, type);
        }
        if (type == ColumnType::DateTime && d >= detail::kFirstDay && d < detail::kEndDay)
            return core::Variant::dateTime(d);
        return detail::valueOf(v, kind, type);   // NaN, or what is refused
    }
    // Every value of the current row, as value(0), value(1), ... would read them
    // (all Null without a current row). `row` is cleared first; its capacity is
    // kept, so one vector can serve a whole result.
    void readRow(std::vector<core::Variant>& row) const;
    bool isNull(int index) const;
    std::int64_t changes() const;

    // --- Reading on demand ---------------------------------------------------
    // A statement whose rows are read over time (a dataset's cursor) stays open
    // between steps. Anything else the connection runs that is not a plain read
    // (DML, DDL, a block, a sequence, BEGIN/COMMIT/ROLLBACK) would abort or
    // expire it, or keep its own changes from committing while it is open; so
    // before running such a statement the connection calls `finish`, which
    // reads what it still needs and resets this statement. It is called only
    // while a row is pending (after a step that returned true, before the end
    // or a reset) and never from inside this statement's own step. The
    // callback is dropped when the statement is destroyed or returned to the
    // cache.
    void setFinishBeforeWrite(std::function<void()> finish);
    // The values of the current row as the session hands them out (empty text as
    // Null, numbers of date columns as dates) without making a variant: texts
    // and bytes point into the statement until the next step or reset.
    struct ValueView {
        core::Variant::Kind kind = core::Variant::Kind::Null;   // Null, Int64, Float, DateTime, Text, Bytes
        std::int64_t i = 0;
        double d = 0;
        const char* p = nullptr;
        std::size_t size = 0;
    };
    // Every value of the current row into out[0..columnCount()) (all Null without a row).
    void viewRow(ValueView* out) const;
    // The same values handed to `sink` one by one, in column order, for a
    // reader that stores each as it comes: sink.null(), sink.integer(long long),
    // sink.number(double), sink.date(double), sink.text(const char*, std::size_t)
    // (never empty: an empty text is Null) and sink.bytes(const char*,
    // std::size_t). Texts and bytes point into the statement until the next
    // step or reset.
    template <typename Sink>
    void visitRow(Sink& sink) const {
        const detail::RowCursor* row = row_;
        if (!row || row->readable == 0) {
            for (int i = 0, n = columnCount(); i < n; ++i) sink.null();
            return;
        }
        const std::size_t n = row->readable;
        for (std::size_t i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_column_value(row->stmt, static_cast<int>(i));
            const bool date = row->types[i] == ColumnType::DateTime;
            switch (sqlite3_value_type(v)) {
            case detail::kSqliteInteger: {
                const long long x = sqlite3_value_int64(v);
                if (date) sink.date(static_cast<double>(x));
                else sink.integer(x);
                break;
            }
            case detail::kSqliteFloat: {
                const double d = sqlite3_value_double(v);
                if (date) sink.date(d);
                else sink.number(d);
                break;
            }
            case detail::kSqliteText: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const int len = sqlite3_value_bytes(v);
                if (len > 0) sink.text(p, static_cast<std::size_t>(len));
                else sink.null();
                break;
            }
            case detail::kSqliteBlob: {
                const char* p = static_cast<const char*>(sqlite3_value_blob(v));
                const int len = sqlite3_value_bytes(v);
                sink.bytes(p, len > 0 ? static_cast<std::size_t>(len) : 0);
                break;
            }
            default: sink.null(); break;
            }
        }
    }

private:
    friend class Session;
    explicit Statement(std::unique_ptr<detail::StatementImpl> impl);
    std::unique_ptr<detail::StatementImpl> impl_;
    detail::RowCursor* row_ = nullptr;   // impl_'s, or null with it
};

using Row = std::vector<core::Variant>;

struct Result {
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    std::int64_t changes = 0;
};

struct SessionOptions {
    std::string user = "VELTA";       // user of the session (USER)
    std::int64_t userId = 0;          // UID
    int busyTimeoutMs = 5000;
    bool wal = true;                  // WAL journal for files
    std::size_t statementCacheSize = 256;
    // Whether a missing file is created (owner-only). Off: opening a file that
    // does not exist fails (ORA-12154) instead of making an empty database.
    bool create = true;
    // Database links: name ("MASTER") -> database file, attached when the
    // session opens; "T@MASTER" then names table T of that file.
    std::map<std::string, std::string> databaseLinks;
};

class Session {
public:
    Session();
    explicit Session(const std::string& path, SessionOptions options = {});
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Use a connection opened elsewhere in the process; closing does not close it.
    static Session adopt(SessionHandle handle);

    void open(const std::string& path, SessionOptions options = {});
    void close();
    bool isOpen() const;
    bool ownsConnection() const { return owns_; }
    SessionHandle handle() const { return conn_; }
    const std::string& path() const;

    // Oracle SQL (translated, cached) and SQLite SQL (as is).
    Statement prepare(std::string_view oracleSql);
    // The same for a text whose textHash a caller kept (it prepares the same
    // text again and again): the text is not hashed again to be found (0:
    // not known).
    Statement prepare(std::string_view oracleSql, std::size_t textHash);
    static std::size_t textHash(std::string_view sql);
    Statement prepareRaw(std::string_view sqliteSql);
    std::int64_t execute(std::string_view oracleSql, const std::vector<core::Variant>& binds = {});
    std::int64_t executeRaw(std::string_view sqliteSql, const std::vector<core::Variant>& binds = {});
    Result query(std::string_view oracleSql, const std::vector<core::Variant>& binds = {});
    Result queryRaw(std::string_view sqliteSql, const std::vector<core::Variant>& binds = {});
    // First column of the first row; Null when there is no row.
    core::Variant selectValue(std::string_view oracleSql, const std::vector<core::Variant>& binds = {});
    // Runs a script of statements, each ended by ";" at the end of a line outside a
    // block or by a line holding only "/". Stops at the first error.
    void runScript(std::string_view oracleScript);

    // The SQLite text of an Oracle statement ("" for blocks and commands).
    std::string translate(std::string_view oracleSql);

    // Transactions. Outside a transaction every statement commits by itself.
    // When SQLite gives an open transaction up after a failed statement (disk
    // full, I/O error, a lock), the transaction is lost: it stays open, and
    // every statement, commit and begin in it fails with ORA-02091 until
    // rollback() ends it.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;
    bool transactionLost() const;
    bool autocommit() const { return !inTransaction(); }

    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;
    std::string journalMode();
    std::int64_t lastInsertRowId() const;

    SessionState& state();
    const SessionState& state() const;
    Registry& registry();
    void setRoleCheck(RoleCheck check);
    // Runs the role check (SET ROLE); without a check every role is accepted.
    void setRole(const std::string& role, const std::string& password);

    // The database server's clock (SYSDATE); tests replace it. nullptr restores
    // the system's local time.
    void setServerClock(std::function<core::DateTime()> clock);
    core::DateTime serverNow() const;

    // Calls a registered routine as a stored-procedure call does; out and in-out
    // arguments are written back into `args`. Returns the function result (Null
    // for procedures).
    core::Variant call(std::string_view routineName, std::vector<core::Variant>& args);

    // Next value / current value of a sequence ("SCHEMA.SQ_X"); ORA-02289 when missing.
    std::int64_t nextVal(std::string_view sequence);
    std::int64_t currVal(std::string_view sequence);

    // Attaches the database file of a link ("MASTER"): "T@MASTER" names its
    // table T. Not inside a transaction. Throws ORA-02019 when the file cannot
    // be opened (it is never created).
    void addDatabaseLink(const std::string& name, const std::string& path);
    // Names of the links attached (upper case).
    std::vector<std::string> databaseLinks() const;

    // Whether a table or view exists (name as Oracle writes it, case-insensitive).
    bool tableExists(std::string_view name);

    // Replaces this session's database (main) by a page-for-page copy of
    // `source`'s, through SQLite's online backup: a database made once is
    // handed out again in one step. Neither session may be in a transaction;
    // on failure the database is left as it was.
    void copyFrom(Session& source);

    // Hides a table from this session: statements that read or write it fail
    // with ORA-00942, as for a table the user may not see. Other sessions on
    // the same file are not affected; there is no way back on this session.
    void hideTable(std::string_view name);

    // Forget cached translations and prepared statements (done after DDL).
    void clearCaches();

    // Whether the translation of this Oracle text is kept in the cache (for tests).
    bool cached(std::string_view oracleSql) const;

    // The underlying sqlite3* (for tests and benchmarks only).
    void* nativeSqlite() const;

private:
    detail::Connection* conn_ = nullptr;
    bool owns_ = false;
    detail::Connection& c() const {
        if (!conn_) notOpen();
        return *conn_;
    }
    [[noreturn, gnu::cold]] static void notOpen();
};

} // namespace db::sqlite
