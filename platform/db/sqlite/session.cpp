/*
 * Runs Oracle-style SQL on a SQLite database: a text is parsed and printed as SQLite SQL once,
 * kept as a translation, and served by prepared statements that wait in that translation between
 * uses. A Session hands out Statements. Binding stores a value in the statement and in SQLite, the
 * first step makes the run's checks and takes any lock, later steps just fetch, and reset or a new
 * bind starts over. Sessions and statements share one Connection with its caches, savepoints,
 * links, open readers and transaction flags. Ordinary DDL, new links, hidden tables and copies
 * call retireAll, which drops what was cached under the old schema.
 */
#include "db/sqlite/session.h"

#include <cctype>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/utf.h"
#include "db/sqlite/decimal.h"
#include "db/sqlite/detail.h"
#include "db/sqlite/errors.h"
#include "db/sqlite/lexer.h"
#include "db/sqlite/parser.h"
#include "db/sqlite/script.h"

namespace db::sqlite {

using namespace detail;

const char* columnTypeName(ColumnType t) {
    switch (t) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Float: return "FLOAT";
    case ColumnType::Text: return "TEXT";
    case ColumnType::DateTime: return "DATETIME";
    case ColumnType::Bytes: return "BYTES";
    default: return "UNKNOWN";
    }
}

namespace detail {

// The idle lists go before the pool, because a StatementImpl destroyed here may still push its
// sqlite3_stmt into a pool with room. The loop at the end, and each variant's own destructor, then
// finalize what was pushed.
Translation::~Translation() {
    // (The idle statements of a live translation hold it: only its variants' can be left here.)
    for (auto& [mask, v] : variants)
        if (v) v->idle.clear();
    idle.clear();
    for (sqlite3_stmt* s : pool) sqlite3_finalize(s);
}

// Takes a translation out of use while live statements may still hold it. The flag is set first,
// so the idle statements destroyed next finalize their sqlite3_stmt instead of putting it back in
// the pool. Idle statements own references to their translation, so the caller needs one of its
// own that lasts through the call.
void retire(Translation& t) {
    t.retired = true;
    t.idle.clear();
    for (sqlite3_stmt* s : t.pool) sqlite3_finalize(s);
    t.pool.clear();
    for (auto& [mask, v] : t.variants)
        if (v) retire(*v);
}

// Parks a finished statement in its translation, so that the next prepare of the same text needs
// no allocation and no new SQLite prepare. Ownership leaves impl only when the statement is
// parked. On the early return the caller still owns it, and its destructor pools or finalizes the
// sqlite3_stmt.
void recycle(std::unique_ptr<StatementImpl>& impl) {
    Translation* tr = impl->tr.get();
    // (A statement of a date variant waits in the variant's list, at most four.)
    if (!impl->stmt || !tr || tr->retired || tr->idle.size() >= 4) return;  // destroyed normally
    // An idle statement has no row to finish, so it leaves the connection's reader list before its
    // callback is dropped.
    impl->unlist();
    if (impl->finish) impl->finish = nullptr;
    sqlite3_reset(impl->stmt);
    // 64 is the width of boundSinceIdle, which has one bit for each parameter. A longer list
    // cannot be tracked that way, so it is unbound at once: SQLite's pointers first, the values
    // they point at after.
    if (impl->values.size() <= 64) {
        // The old values stay until the statement runs again (see clearStaleBinds).
        impl->staleBinds = true;
        impl->boundSinceIdle = 0;
    } else {
        sqlite3_clear_bindings(impl->stmt);
        for (auto& v : impl->values) v = core::Variant();
    }
    impl->done = impl->hasRow = false;
    impl->readable = 0;
    impl->changes = 0;
    // The idle statement keeps its translation (no count to change on the
    // next prepare); retire() breaks that cycle when the cache lets it go.
    tr->idle.push_back(std::move(impl));
}

// Sets to NULL the parameters not bound again since the statement was idle, so that a run does not
// use values from the former use. With three parameters of which the first and third were bound,
// boundSinceIdle is 101 in binary and index 1 is cleared. The shift stays within 64 bits because
// recycle marks binds as stale only for lists of up to 64 values.
void clearStaleBinds(StatementImpl& impl) {
    const std::size_t n = impl.values.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!(impl.boundSinceIdle & (std::uint64_t{1} << i))) {
            sqlite3_bind_null(impl.stmt, static_cast<int>(i + 1));   // before the text it may point at goes
            impl.values[i] = core::Variant();
        }
    impl.staleBinds = false;
}

// Statements may live longer than the connection. Listed readers are marked as unlisted so that
// they do not reach back into openReaders, the cached ones are retired, and sqlite3_close_v2 lets
// SQLite keep its handle until the last remaining statement is finalized. The facade goes without
// closing anything, since it does not own the connection.
Connection::~Connection() {
    for (StatementImpl* r : openReaders) r->listed = false;   // statements outliving the connection
    retireAll();
    facade.reset();
    for (auto& [sql, st] : kept) sqlite3_finalize(st);
    if (db) sqlite3_close_v2(db);
}

// Drops translations, the remembered last ones and the table descriptions together, as they all
// rest on the schema. A statement in use keeps its translation through its own reference and
// finalizes its sqlite3_stmt when it ends.
void Connection::retireAll() {
    for (TranslationMap* m : {&translations, &rawTranslations}) {
        for (auto& [k, t] : *m) retire(*t);
        m->clear();
    }
    lastOracle.reset();
    lastRaw.reset();
    tableCache.clear();
    // Makes current() refuse a translation made before this point, whoever still holds it.
    ++schemaGen;
}

// Readers with pending rows are brought to their end first, as the text may write or end the
// transaction. A text that recurs is better given to execKept, which prepares it once.
void Connection::exec(const std::string& sql) {
    finishOpenReaders();
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // raiseFromSqlite reads the message from the connection, so this copy is released before
    // anything can throw.
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) raiseFromSqlite(*this, rc, sql);
}

// The slot is a reference into kept, filled on first use and finalized with the connection. If the
// prepare fails the entry is erased again, and the reference must not be used after that.
void Connection::execKept(const std::string& sql) {
    finishOpenReaders();
    sqlite3_stmt*& st = kept[sql];
    if (!st) {
        const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            kept.erase(sql);
            raiseFromSqlite(*this, rc, sql);
        }
    }
    // The guard below resets the statement on return and on throw alike, so the next call can step
    // it from the start.
    const int rc = sqlite3_step(st);
    // (Reset once the failure's message has been read.)
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) raiseFromSqlite(*this, rc, sql);
}

// Gives the sqlite3_stmt back to its translation, which keeps up to four for takeStatement, or
// finalizes it when the translation is retired or the pool is full. The bindings are cleared first
// because texts are bound in place and this statement's values are freed right after.
StatementImpl::~StatementImpl() {
    unlist();
    if (!stmt) return;
    if (tr && !tr->retired && tr->pool.size() < 4) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        tr->pool.push_back(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

namespace {

// Keeps what follows the first colon and space of a SQLite message: "UNIQUE constraint failed:
// T.A" gives T.A. A message without them comes back whole.
std::string afterColon(const std::string& msg) {
    auto p = msg.find(": ");
    return p == std::string::npos ? msg : msg.substr(p + 2);
}

} // namespace

// Turns the connection's last failure into an Oracle-style error and does not return. An exception
// left in pending goes first, then the extended code, then the primary code in the low byte of rc,
// with the message text used where the codes are too coarse. It has to run before another SQLite
// call on the connection replaces the message.
void raiseFromSqlite(Connection& c, int rc, const std::string& sql) {
    if (c.pending) {
        std::exception_ptr e = c.pending;
        // Cleared before the rethrow, or the next unrelated failure would report this one again.
        c.pending = nullptr;
        // What a function raised reaches the caller as a database error.
        try {
            // core::Exception is caught first and passes unchanged; the handlers after it give
            // standard exceptions an Oracle number.
            std::rethrow_exception(e);
        } catch (const core::Exception&) {
            throw;
        } catch (const std::bad_alloc&) {
            raiseOra(4030, "out of process memory", sql);
        } catch (const std::length_error&) {
            raiseOra(4030, "out of process memory", sql);
        } catch (const std::exception& other) {
            raiseOra(ora::Internal, std::string("internal error: ") + other.what(), sql);
        }
    }
    std::string msg = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
    int ext = c.db ? sqlite3_extended_errcode(c.db) : rc;
    std::string detail = msg + " [SQLite " + std::to_string(ext) + "]";
    if (!sql.empty()) detail += " in: " + sql;
    // The cases need no break, since raiseOra throws. The extended codes are tested here because
    // they tell the kinds of constraint apart, which the primary code does not.
    switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        raiseOra(ora::UniqueViolated, "unique constraint (" + afterColon(msg) + ") violated", detail);
    case SQLITE_CONSTRAINT_NOTNULL: {
        std::string col = afterColon(msg);
        // The last dot splits table from column, since a table name may hold a dot itself:
        // OWNER.T.COL is shown as "OWNER.T"."COL".
        auto dot = col.rfind('.');
        std::string shown = dot == std::string::npos ? "\"" + col + "\""
                                                     : "\"" + col.substr(0, dot) + "\".\"" + col.substr(dot + 1) + "\"";
        raiseOra(ora::NotNullViolated, "cannot insert NULL into (" + shown + ")", detail);
    }
    case SQLITE_CONSTRAINT_CHECK:
        raiseOra(ora::CheckViolated, "check constraint (" + afterColon(msg) + ") violated", detail);
    default: break;
    }
    // The low byte is the primary code that a family of errors shares: a read error arrives as
    // 266, and 266 & 0xff is 10, SQLITE_IOERR.
    if ((rc & 0xff) == SQLITE_FULL)
        raiseOra(ora::NoSpace, "unable to extend the database (disk full)", detail);
    if ((rc & 0xff) == SQLITE_TOOBIG) raiseOra(1489, "result of string concatenation is too long", detail);
    if ((rc & 0xff) == SQLITE_NOMEM) raiseOra(4030, "out of process memory", detail);
    if ((rc & 0xff) == SQLITE_IOERR)
        raiseOra(ora::IoError, "I/O error on the database file", detail);
    // A table refused by authorize() is reported by SQLite this way, and it gets the same error
    // number as a table that does not exist.
    if ((rc & 0xff) == SQLITE_AUTH)
        raiseOra(ora::TableNotFound, "table or view does not exist", detail);
    if (msg.find("parser stack overflow") != std::string::npos ||
        msg.find("Expression tree is too large") != std::string::npos)
        raiseOra(ora::Unsupported, "unimplemented feature: statement nested too deeply", detail);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        raiseOra(ora::Busy, "resource busy and acquire with NOWAIT specified or timeout expired", detail);
    // rfind with position 0 tests for the start of the text, so the same words further inside a
    // message do not match.
    if (msg.rfind("no such table", 0) == 0 || msg.rfind("no such view", 0) == 0)
        raiseOra(ora::TableNotFound, "table or view does not exist", detail);
    if (msg.rfind("no such column", 0) == 0)
        raiseOra(ora::InvalidIdentifier, "\"" + afterColon(msg) + "\": invalid identifier", detail);
    if (msg.find("already exists") != std::string::npos)
        raiseOra(ora::ObjectExists, "name is already used by an existing object", detail);
    if (msg.find("ambiguous column name") != std::string::npos)
        raiseOra(918, "column ambiguously defined", detail);
    if (msg.find("no such function") != std::string::npos)
        raiseOra(ora::InvalidIdentifier, "\"" + afterColon(msg) + "\": invalid identifier", detail);
    if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos)
        raiseOra(ora::SyntaxError, "invalid SQL statement", detail);
    if (msg.find("misuse of aggregate") != std::string::npos || msg.find("GROUP BY") != std::string::npos)
        raiseOra(979, "not a GROUP BY expression", detail);
    if (msg.find("SELECTs to the left and right") != std::string::npos)
        raiseOra(1789, "query block has incorrect number of result columns", detail);
    // Reached by constraints without a case above, such as a foreign key: 787 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        raiseOra(ora::CheckViolated, "constraint violated", detail);
    raiseOra(ora::Internal, "internal error: " + msg, detail);
}

namespace {
// `kept`: the value stays where it is, unchanged, for as long as SQLite holds
// it (a statement's own list of values): texts and bytes are read in place
// instead of being copied by SQLite.
[[gnu::always_inline]] inline void bindOne(sqlite3_stmt* st, int index, const core::Variant& v, bool kept = false);
}

// For a value that may go right after the call: kept stays false, so SQLite makes its own copy of
// texts and bytes.
void bindValue(sqlite3_stmt* st, int index, const core::Variant& v) { bindOne(st, index, v); }

namespace {

void bindOne(sqlite3_stmt* st, int index, const core::Variant& v, bool kept) {
    using K = core::Variant::Kind;
    // With SQLITE_STATIC SQLite keeps the bare pointer, so the value may be neither changed nor
    // moved while it is bound. With SQLITE_TRANSIENT it copies.
    const sqlite3_destructor_type keep = kept ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case K::Null: rc = sqlite3_bind_null(st, index); break;
    case K::Boolean: rc = sqlite3_bind_int(st, index, v.toBool() ? 1 : 0); break;
    case K::Integer:
    case K::Int64: rc = sqlite3_bind_int64(st, index, v.toInt64()); break;
    case K::Float:
    case K::Currency:
        // A NUMBER bind is the decimal it stands for (0.1 + 0.2 computed by the caller binds 0.3).
        if (std::isinf(v.toDouble())) raiseOra(ora::NumericOverflow, "numeric overflow");
        rc = sqlite3_bind_double(st, index, decimal::nearest(v.toDouble()));
        break;
    case K::DateTime:
        if (std::isinf(v.toDouble())) raiseOra(ora::NumericOverflow, "numeric overflow");
        rc = sqlite3_bind_double(st, index, v.toDouble());
        break;
    case K::Text: {
        const std::string& s = v.text();
        // A text kept in place is given without its length when it holds no NUL
        // of its own: SQLite then knows it ends at the NUL a std::string always
        // has, and never copies it to add one (as a function reading it would).
        const int n = kept && !std::memchr(s.data(), 0, s.size()) ? -1 : static_cast<int>(s.size());
        // An empty text is bound as NULL, since Oracle makes no difference between the two; empty
        // bytes below follow the same rule.
        rc = s.empty() ? sqlite3_bind_null(st, index) : sqlite3_bind_text(st, index, s.data(), n, keep);
        break;
    }
    case K::Bytes: {
        const core::Bytes& b = v.bytes();
        rc = b.empty() ? sqlite3_bind_null(st, index)
                       : sqlite3_bind_blob(st, index, b.data(), static_cast<int>(b.size()), keep);
        break;
    }
    }
    // SQLITE_RANGE is let pass, so a position for which the prepared SQL has no parameter is no
    // error here. bindKept checks positions against the translation's own list.
    if (rc != SQLITE_OK && rc != SQLITE_RANGE) raiseOra(ora::Internal, "cannot bind parameter", sqlite3_errstr(rc));
}

// What bindOne refuses, checked before a statement's value is replaced (SQLite
// may still read the old one in place until the new one is bound).
inline void checkBindable(const core::Variant& v) {
    using K = core::Variant::Kind;
    // These are the kinds that bindOne refuses when infinite, and the two lists have to agree. A
    // refusal that came after the old value was replaced would leave SQLite pointing at freed
    // text.
    const K k = v.kind();
    if ((k == K::Float || k == K::Currency || k == K::DateTime) && std::isinf(v.toDouble()))
        raiseOra(ora::NumericOverflow, "numeric overflow");
}

} // namespace

namespace {

// Texts and blobs out of line: the numbers stay cheap to read.
[[gnu::noinline]] core::Variant decodeText(sqlite3_value* v) {
    // The text first, then its length (the length of the UTF-8 form asked for).
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    // An empty text is handed out as Null, the counterpart of binding it as NULL.
    if (n <= 0) return {};
    return core::Variant(std::string_view(p, static_cast<std::size_t>(n)));
}

// Unlike a text, an empty blob stays an empty Bytes value and does not become Null.
[[gnu::noinline]] core::Variant decodeBlob(sqlite3_value* v) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
    const int n = sqlite3_value_bytes(v);
    return core::Variant(n > 0 ? core::Bytes(p, p + n) : core::Bytes());
}

// SQLite's arithmetic overflows to an infinity; Oracle's NUMBER has none.
[[noreturn, gnu::noinline]] void infiniteValue() {
    raiseOra(ora::NumericOverflow, "numeric overflow");
}

// Date arithmetic done by SQLite can leave the calendar (years 1 to 9999):
// the day numbers of 0001-01-01 and 10000-01-01 (kFirstDay, kEndDay; the
// tests read both edges).

[[noreturn, gnu::noinline, gnu::cold]] void outsideCalendar() {
    raiseOra(1841, "(full) year must be between -4713 and +9999, and not be 0");
}

inline core::Variant checkedDateValue(double d) {
    // The test is negated so that a NaN, for which both comparisons are false, is refused as well.
    if (!(d >= kFirstDay && d < kEndDay)) outsideCalendar();
    return core::Variant::dateTime(d);
}

// One result value as the session hands it out: empty text reads as Null (as
// Oracle stores it), numbers of date columns as dates.
[[gnu::always_inline]] inline core::Variant decodeValue(sqlite3_value* v, ColumnType type) {
    // The branch follows the type of the stored value and not of the column, because SQLite lets
    // one column hold values of different types. A whole day number in a date column may therefore
    // arrive as an integer.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_value_int64(v);
        if (type == ColumnType::DateTime) return checkedDateValue(static_cast<double>(n));
        return core::Variant(static_cast<long long>(n));
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (std::isinf(d)) infiniteValue();
        if (type == ColumnType::DateTime) return checkedDateValue(d);
        return core::Variant(d);
    }
    case SQLITE_TEXT: return decodeText(v);
    case SQLITE_BLOB: return decodeBlob(v);
    default: return {};
    }
}

} // namespace

// A kind given as one of these constants is compared with SQLite's macros, as in valueOf, so the
// two sets must be equal.
static_assert(kSqliteInteger == SQLITE_INTEGER && kSqliteFloat == SQLITE_FLOAT && kSqliteText == SQLITE_TEXT &&
              kSqliteBlob == SQLITE_BLOB);
static_assert(std::is_same_v<sqlite3_int64, long long>);

// kind is the value's type as the caller has already read it; it sends a text straight to
// decodeText, past the switch.
core::Variant valueOf(sqlite3_value* v, int kind, ColumnType type) {
    if (kind == SQLITE_TEXT) return decodeText(v);
    return decodeValue(v, type);
}

core::Variant readValue(sqlite3_stmt* st, int i, ColumnType type) {
    // One look at the column; the connection is used by one thread at a time.
    return decodeValue(sqlite3_column_value(st, i), type);
}

// While an explicit transaction or a block's savepoint is open, SQLite must be out of autocommit.
// Finding it back in autocommit means that SQLite rolled the transaction back by itself. The
// finding is kept in c.lost, because a later BEGIN or SAVEPOINT would take SQLite out of
// autocommit again and hide the loss. A rollback in endTransaction clears it, and so does a block
// that ends a transaction of its own.
bool transactionLost(Connection& c) {
    if (!c.lost && (c.explicitTx || !c.blockSavepoints.empty()) && sqlite3_get_autocommit(c.db)) c.lost = true;
    return c.lost;
}

void raiseTransactionLost() {
    raiseOra(ora::TransactionRolledBack, "transaction rolled back",
             "SQLite ended the transaction after an earlier failure; nothing of it was kept. Roll it back before "
             "going on");
}

void beginWrite(Connection& c) {
    // The write lock is taken at once: a transaction that reads before it
    // writes would otherwise fail at its first write, without waiting, when
    // another session wrote in between.
    if (sqlite3_get_autocommit(c.db)) c.exec("BEGIN IMMEDIATE");
}

// The transaction is begun first so that the savepoint is nested in it. A savepoint opened in
// autocommit would be the transaction itself, and its RELEASE would commit.
void openSavepoint(Connection& c, const std::string& name) {
    beginWrite(c);
    c.execKept("SAVEPOINT " + name);
}

namespace {

// Undoes whatever SQLite still holds of the transaction; errors are ignored
// (an interrupted rollback is finished by the next session that opens the file).
void rollbackQuietly(Connection& c) {
    if (!sqlite3_get_autocommit(c.db)) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Called after the transaction has ended, which removed the savepoints from SQLite while their
// names stayed in blockSavepoints. They are opened from the outermost inwards, so the nesting is
// the same as before.
void reopenBlockSavepoints(Connection& c) {
    // Running blocks keep a savepoint of their own: open them again. The
    // transaction before is over whatever happens here, so a write lock that
    // cannot be had leaves a plain savepoint (its first write takes the lock).
    for (const auto& sp : c.blockSavepoints) {
        try {
            openSavepoint(c, sp);
        } catch (const core::DatabaseError&) {
            sqlite3_exec(c.db, ("SAVEPOINT " + sp).c_str(), nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

// COMMIT and ROLLBACK both end here. With nothing open and nothing lost, a commit has no work to
// do in SQLite. Inside a running block the names in blockSavepoints outlive the transaction, so
// they are opened again and the rest of the block works in a new transaction.
void endTransaction(Connection& c, bool commit) {
    if (transactionLost(c)) {
        // Nothing is left to commit: saying so, not success, to every commit
        // until the rollback that ends the lost transaction.
        if (commit) raiseTransactionLost();
        c.lost = false;
        rollbackQuietly(c);
        c.explicitTx = false;
        reopenBlockSavepoints(c);
        return;
    }
    if (!sqlite3_get_autocommit(c.db)) {
        if (commit) {
            try {
                c.exec("COMMIT");
            } catch (...) {
                // A commit that failed leaves the database as it was before the
                // transaction: SQLite has rolled back already, or still holds the
                // transaction (busy), which is rolled back here.
                rollbackQuietly(c);
                c.explicitTx = false;
                reopenBlockSavepoints(c);
                throw;
            }
        } else {
            try {
                c.exec("ROLLBACK");
            } catch (...) {
                c.explicitTx = false;
                throw;
            }
        }
    }
    c.explicitTx = false;
    reopenBlockSavepoints(c);
}


namespace {

// Columns and declared types of a table of the main database or of an
// attached one; the types of a view's computed columns come from
// "__VIEW_COLUMNS", which the dialect writes with the view.
std::optional<dialect::TableColumns> readColumns(sqlite3* db, const std::string& schema, const std::string& name) {
    std::optional<dialect::TableColumns> cols;
    sqlite3_stmt* st = nullptr;
    // The main database's tables are looked up as SQLite finds them (temporary tables first).
    const char* sql = schema.empty() ? "SELECT name, type FROM pragma_table_info(?1)"
                                     : "SELECT name, type FROM pragma_table_info(?1, ?2)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (!schema.empty()) sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!cols) cols.emplace();
            std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const unsigned char* t = sqlite3_column_text(st, 1);
            std::string declared = t ? reinterpret_cast<const char*>(t) : "";
            cols->columns.push_back({core::upper(n), dialect::typeFromDeclared(declared)});
            cols->declared.push_back(std::move(declared));
        }
    }
    sqlite3_finalize(st);
    if (!cols) return cols;
    // The second query is made only if some column has no usable type, so an ordinary table costs
    // one query.
    bool unknown = false;
    for (const auto& c : cols->columns) unknown = unknown || c.second == dialect::EType::Unknown;
    if (!unknown) return cols;
    const std::string types = "SELECT \"COLUMN_NAME\", \"TYPE\" FROM " +
                              (schema.empty() ? std::string() : "\"" + schema + "\".") +
                              "\"__VIEW_COLUMNS\" WHERE \"VIEW_NAME\" = ?1";
    st = nullptr;
    // In a database without this table the prepare fails, and the columns stay Unknown.
    if (sqlite3_prepare_v2(db, types.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string col = core::upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // Just the columns still Unknown are filled, so a type that SQLite declares itself
            // wins.
            for (auto& c : cols->columns)
                if (c.first == col && c.second == dialect::EType::Unknown) c.second = dialect::typeFromDeclared(type);
        }
    }
    sqlite3_finalize(st);
    return cols;
}

} // namespace

// Misses are cached as well as hits, so a name that is not a table is asked of SQLite once. The
// pointer leads into the cache entry and must not be used after retireAll has dropped it.
const dialect::TableColumns* SessionCatalog::table(const std::string& name) {
    auto it = c_.tableCache.find(name);
    if (it == c_.tableCache.end()) it = c_.tableCache.emplace(name, readColumns(c_.db, "", name)).first;
    return it->second ? &*it->second : nullptr;
}

// The upper-case link name is also the schema name under which addDatabaseLink attached the file,
// so it can stand before a table name in SQL.
std::string SessionCatalog::linkSchema(const std::string& link) {
    if (!c_.links.count(core::upper(link)))
        raiseOra(2019, "connection description for remote database not found (" + link + ")");
    return core::upper(link);
}

const dialect::TableColumns* SessionCatalog::linkedTable(const std::string& schema, const std::string& name) {
    // The separator keeps the keys apart: schema A with table BC and schema AB with table C would
    // otherwise share one.
    const std::string key = schema + "\x1f" + name;
    auto it = c_.tableCache.find(key);
    if (it == c_.tableCache.end()) it = c_.tableCache.emplace(key, readColumns(c_.db, schema, name)).first;
    return it->second ? &*it->second : nullptr;
}

// Finds a table stored under a dotted name from the short one: EMP gives HR.EMP if that is the
// single match. With no match the name comes back unchanged.
std::string SessionCatalog::resolveTable(const std::string& name) {
    if (table(name)) return name;
    std::string found;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c_.db,
                           "SELECT name FROM sqlite_schema WHERE type IN ('table','view') AND "
                           "upper(name) LIKE '%.' || upper(?1) AND name NOT LIKE 'sqlite%' ESCAPE '\\'",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string cand = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // LIKE is just a first sieve, since an underscore in the name matches any character:
            // A_B also lets X.AXB through. The part after the first dot is therefore compared
            // again in full, case aside.
            if (core::upper(cand).size() == name.size() + cand.find('.') + 1 &&
                core::upper(cand.substr(cand.find('.') + 1)) == core::upper(name)) {
                found = cand;
                ++n;
            }
        }
        // Two owners with a table of the same name leave the name as given, so the choice does not
        // depend on the order of the rows.
        if (n != 1) found.clear();
    }
    sqlite3_finalize(st);
    return found.empty() ? name : found;
}

} // namespace detail

// ---------------------------------------------------------------- translation

namespace {

// A database file that does not exist yet is created readable by its owner
// only (SQLite gives its journal and WAL files the same mode).
void createOwnerOnly(const std::string& path) {
    // Databases in memory, and the temporary one of an empty path, have no file to create.
    if (path.empty() || path == ":memory:") return;
    std::string file = path;
    if (file.rfind("file:", 0) == 0) {
        // The path lies between "file:" and the query. In file:data.db?cache=shared the question
        // mark is at 12, and 12 - 5 gives the 7 characters of data.db.
        file = file.substr(5, file.find('?') == std::string::npos ? std::string::npos : file.find('?') - 5);
        if (file.rfind("//", 0) == 0 || file.empty() || file == ":memory:") return;
        if (path.find("mode=memory") != std::string::npos) return;
    }
    // O_EXCL makes the call fail for a file that exists, so an existing database keeps its mode.
    // The failure is not reported; a real obstacle shows in the SQLite open that follows.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

core::DateTime systemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // A leap second can come back as 60; the encoding below holds it at 59 so that the minute does
    // not run over.
    localtime_r(&t, &tm);
    // The server's clock counts whole seconds, as DATE columns keep them.
    return core::encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                std::min(tm.tm_sec, 59));
}

// Gives the distinct bind names in the order of their first appearance, compared without case. A
// text with :a, :b and :A yields two names, a and b.
std::vector<std::string> bindNamesOf(std::string_view text) {
    std::vector<std::string> names;
    for (const auto& tk : dialect::tokenize(text)) {
        if (tk.kind != dialect::Tok::Bind) continue;
        bool seen = false;
        for (const auto& n : names)
            if (core::upper(n) == core::upper(tk.text)) { seen = true; break; }
        if (!seen) names.push_back(tk.text);
    }
    return names;
}

// Reads the type text of a declaration. VARCHAR2(30) gives size 30. NUMBER(10,2) gives precision
// 10 and scale 2 and reads as Float. NUMBER(10) leaves scale at -1, meaning that none was given,
// and reads as Integer. The out values are set first, so a type without brackets gives 0, 0 and
// -1.
ColumnType columnTypeOf(const std::string& declared, int& size, int& precision, int& scale) {
    std::string d = core::upper(declared);
    size = 0;
    precision = 0;
    scale = -1;
    auto open = d.find('(');
    if (open != std::string::npos) {
        int a = std::atoi(d.c_str() + open + 1);
        auto comma = d.find(',', open);
        if (d.rfind("NUM", 0) == 0 || d.rfind("DEC", 0) == 0 || d.rfind("FLOAT", 0) == 0) {
            precision = a;
            if (comma != std::string::npos) scale = std::atoi(d.c_str() + comma + 1);
        } else {
            size = a;
        }
    }
    switch (dialect::typeFromDeclared(d)) {
    case dialect::EType::Date: return ColumnType::DateTime;
    case dialect::EType::Text: return ColumnType::Text;
    case dialect::EType::Bytes: return ColumnType::Bytes;
    case dialect::EType::Number:
        if (d.find("INT") != std::string::npos) return ColumnType::Integer;
        if (precision > 0 && scale <= 0) return ColumnType::Integer;
        return ColumnType::Float;
    default: return ColumnType::Unknown;
    }
}

// For a computed column just the kind of expression is known. Without a precision a number is
// called Float, which does not harm reading: decodeValue still hands out an integer value as an
// integer.
ColumnType columnTypeOf(dialect::EType t) {
    switch (t) {
    case dialect::EType::Date: return ColumnType::DateTime;
    case dialect::EType::Text: return ColumnType::Text;
    case dialect::EType::Bytes: return ColumnType::Bytes;
    case dialect::EType::Number: return ColumnType::Float;
    default: return ColumnType::Unknown;
    }
}

// A held translation may be used again only if nothing has retired it, schemaGen has not moved
// since it was made, and the registry is at the same generation.
bool current(const Connection& c, const Translation& t) {
    return !t.retired && t.schemaGen == c.schemaGen && t.registryGen == c.registry.generation();
}

// A typed bind whose number value decides the SQL ("#NAME", see Printed::typedParams).
bool numberKey(std::string_view name) { return !name.empty() && name[0] == '#'; }
// Boolean does not count here, although it is bound as 1 or 0.
bool holdsNumber(const core::Variant& v) {
    using K = core::Variant::Kind;
    const K k = v.kind();
    return k == K::Integer || k == K::Int64 || k == K::Float || k == K::Currency;
}

// The translation of a text not found last: from the cache, or made and cached.
[[gnu::noinline]] const TranslationPtr& translateAnew(Connection& c, std::string_view text, bool raw,
                                                    std::size_t hash) {
    // Oracle texts and raw SQLite texts have separate caches, because the same text is printed
    // anew in one and used as it stands in the other.
    TranslationPtr& last = raw ? c.lastRaw : c.lastOracle;
    TranslationMap& map = raw ? c.rawTranslations : c.translations;
    auto it = map.find(HashedText{text, hash});
    if (it != map.end()) {
        Translation& t = *it->second;
        if (current(c, t)) {
            last = it->second;
            return last;
        }
        // Retired before it is erased: its idle statements hold references to it, and erasing
        // alone would leave that cycle alive.
        retire(t);
        map.erase(it);
    }
    auto tr = std::make_shared<Translation>();
    tr->text = std::string(text);
    tr->raw = raw;
    tr->schemaGen = c.schemaGen;
    tr->registryGen = c.registry.generation();
    if (raw) {
        tr->printed.sql = tr->text;
        const std::string s = core::trim(text);
        auto first = core::upper(s.substr(0, std::min<std::size_t>(s.size(), 8)));
        // The first keyword decides the kind. That in turn decides whether endRun records a change
        // count (Dml) and whether the caches are dropped after the run (Ddl).
        tr->kind = first.rfind("SELECT", 0) == 0 || first.rfind("WITH", 0) == 0 || first.rfind("PRAGMA", 0) == 0 ||
                           first.rfind("VALUES", 0) == 0
                       ? StatementKind::Query
                       : first.rfind("CREATE", 0) == 0 || first.rfind("DROP", 0) == 0 || first.rfind("ALTER", 0) == 0
                             ? StatementKind::Ddl
                             : StatementKind::Dml;
        tr->ddl = tr->kind == StatementKind::Ddl;
    } else {
        using S = dialect::Statement;
        // The syntax tree stays with the translation: runCommand reads its fields, and
        // switchVariant prints it again for other types of bind values.
        tr->ast = dialect::parse(text);
        const S& st = *tr->ast;
        std::vector<std::string> binds = bindNamesOf(text);
        switch (st.kind) {
        case S::Select: tr->kind = StatementKind::Query; break;
        case S::Insert: case S::Update: case S::Delete: case S::Truncate: tr->kind = StatementKind::Dml; break;
        case S::Block: tr->kind = StatementKind::Block; tr->command = Command::Block; break;
        case S::Commit: tr->kind = StatementKind::Transaction; tr->command = Command::Commit; break;
        case S::Rollback: tr->kind = StatementKind::Transaction; tr->command = Command::Rollback; break;
        case S::SetRole: tr->kind = StatementKind::Other; tr->command = Command::SetRole; break;
        case S::AlterSession: tr->kind = StatementKind::Other; tr->command = Command::AlterSession; break;
        case S::Noop: tr->kind = StatementKind::Other; tr->command = Command::Noop; break;
        case S::CreateSequence: tr->kind = StatementKind::Ddl; tr->command = Command::CreateSequence; break;
        // What remains is DDL that SQLite carries out. With ddl set, the run ends in retireAll,
        // since table descriptions and translations made before may no longer fit.
        default: tr->kind = StatementKind::Ddl; tr->ddl = true; break;
        }
        // A sequence is a row in __SEQUENCES and not an object of SQLite, so DROP SEQUENCE becomes
        // a command that deletes the row.
        if (st.kind == S::Drop && st.objectType == "SEQUENCE") { tr->command = Command::DropSequence; tr->ddl = false; }
        // An update of DUAL, with or without an owner before the name, is not sent to SQLite;
        // runCommand reports one changed row for it.
        if (st.kind == S::Update && st.table.last() == "DUAL" && st.table.parts.size() <= 2)
            tr->command = Command::DualUpdate;
        // Commands have no SQL to print. For the rest, the printer also names the binds whose
        // value type changes the SQL. Their positions and names are kept side by side, and the
        // lists stop at 64 because each entry gets one bit of a 64-bit mask.
        if (tr->command == Command::None) {
            SessionCatalog cat(c);
            tr->printed = dialect::print(st, cat, binds);
            for (const std::string& name : tr->printed.typedParams) {
                const auto& ps = tr->printed.params;
                const std::string_view bind = numberKey(name) ? std::string_view(name).substr(1) : name;
                for (std::size_t i = 0; i < ps.size() && tr->typedIndex.size() < 64; ++i)
                    if (core::upper(ps[i]) == bind) {
                        tr->typedIndex.push_back(i);
                        tr->typedNames.push_back(name);
                        break;
                    }
            }
            // Extra work before the first row is needed for typed binds and for FOR UPDATE, which
            // is present when lockWait is not -2.
            tr->prelude = !tr->typedIndex.empty() || tr->printed.lockWait != -2;
        } else {
            tr->printed.params = binds;
        }
    }
    if (tr->command == Command::SetRole) {
        // Never cached: the statement's text holds the role's password.
        tr->retired = true;
        // The connection holds it so that the returned reference stays valid. prepare and
        // translate let it go once they have a reference of their own.
        c.uncached = std::move(tr);
        return c.uncached;
    }
    // A full cache is emptied as a whole, so no order of use has to be kept. With a cache size of
    // 0 the map is cleared for each new text and holds just that one.
    if (map.size() >= c.options.statementCacheSize) {
        for (auto& [k, t] : map) retire(*t);
        map.clear();
    }
    map.emplace(tr->text, tr);
    last = std::move(tr);
    return last;
}

// The text used last is compared before anything is hashed, so a loop that prepares one text again
// and again pays for a comparison. The reference is to the connection's own slot, which the next
// translation overwrites, so a caller that goes on working copies it.
inline const TranslationPtr& translateText(Connection& c, std::string_view text, bool raw) {
    const TranslationPtr& last = raw ? c.lastRaw : c.lastOracle;
    if (last && last->text == text && current(c, *last)) return last;
    return translateAnew(c, text, raw, textHash(text));
}

// The same with the text's hash known (0: not known).
inline const TranslationPtr& translateText(Connection& c, std::string_view text, bool raw, std::size_t hash) {
    // The hash matters only when this quick comparison misses.
    const TranslationPtr& last = raw ? c.lastRaw : c.lastOracle;
    if (last && last->text == text && current(c, *last)) return last;
    return translateAnew(c, text, raw, hash != 0 ? hash : textHash(text));
}

// Describes the result columns once per translation, from its first prepared statement. The
// declared type of the source column has priority; a computed column has none and may take the
// printer's type. valueTypes repeats just the types for the loops that read rows.
void prepareColumns(Translation& tr, sqlite3_stmt* st) {
    int n = sqlite3_column_count(st);
    tr.columns.clear();
    // The printer's list is matched by position, so it is used when its length equals SQLite's
    // count and the statement has no star. The name is compared as well before a type is taken
    // over.
    bool useStatic = !tr.printed.hasStar && static_cast<int>(tr.printed.columnTypes.size()) == n;
    for (int i = 0; i < n; ++i) {
        ColumnInfo ci;
        ci.name = sqlite3_column_name(st, i);
        if (const char* d = sqlite3_column_decltype(st, i)) {
            ci.declaredType = d;
            ci.type = columnTypeOf(ci.declaredType, ci.size, ci.precision, ci.scale);
        }
        if (const char* t = sqlite3_column_table_name(st, i)) ci.table = t;
        if (const char* o = sqlite3_column_origin_name(st, i)) ci.originColumn = o;
        if (ci.type == ColumnType::Unknown && useStatic &&
            core::upper(ci.name) == core::upper(tr.printed.columnNames[static_cast<std::size_t>(i)]))
            ci.type = columnTypeOf(tr.printed.columnTypes[static_cast<std::size_t>(i)]);
        tr.columns.push_back(std::move(ci));
    }
    tr.valueTypes.clear();
    for (const ColumnInfo& ci : tr.columns) tr.valueTypes.push_back(ci.type);
    tr.columnsReady = true;
}

// Hands the caller ownership of a prepared statement: one from the pool, already reset and without
// bindings, or a new one. The first prepare also fills in what SQLite alone can tell, namely the
// result columns and the parameters of a raw text.
sqlite3_stmt* takeStatement(Connection& c, Translation& tr) {
    if (!tr.pool.empty()) {
        sqlite3_stmt* s = tr.pool.back();
        tr.pool.pop_back();
        return s;
    }
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(c.db, tr.printed.sql.c_str(), static_cast<int>(tr.printed.sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &s, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        raiseFromSqlite(c, rc, tr.printed.sql);
    }
    // SQLite accepts a text of blanks and comments and returns no statement for it, while the
    // steps that follow count on having one.
    if (!s) raiseOra(ora::SyntaxError, "invalid SQL statement (empty text)");
    // SQLite's parameter name carries its mark, which is cut off: ":id" becomes id. A plain "?"
    // has no name and is called by its number.
    if (tr.raw && tr.printed.params.empty()) {
        int np = sqlite3_bind_parameter_count(s);
        for (int i = 1; i <= np; ++i) {
            const char* pn = sqlite3_bind_parameter_name(s, i);
            std::string name = pn ? pn + 1 : std::to_string(i);
            tr.printed.params.push_back(name);
        }
    }
    if (!tr.columnsReady) prepareColumns(tr, s);
    return s;
}

// The one form, trimmed and in upper case, in which __SEQUENCES and currvals know a sequence.
std::string seqKey(std::string_view name) { return core::upper(core::trim(name)); }

} // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement() = default;
// If recycle parks the statement, impl_ is empty afterwards; otherwise the destruction of the
// member deals with it.
Statement::~Statement() {
    if (impl_) recycle(impl_);
}
// row_ is a plain copy of the pointer in impl_, so the two have to be taken over and emptied
// together.
Statement::Statement(Statement&& o) noexcept : impl_(std::move(o.impl_)), row_(std::exchange(o.row_, nullptr)) {}
Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // The assignment destroys the statement held before, whose destructor pools or finalizes
        // its sqlite3_stmt; it is not parked as idle on this path.
        impl_ = std::move(o.impl_);
        row_ = std::exchange(o.row_, nullptr);
    }
    return *this;
}
Statement::Statement(std::unique_ptr<detail::StatementImpl> impl) : impl_(std::move(impl)), row_(impl_.get()) {}

namespace {
const std::string kEmpty;
[[noreturn]] void noStatement() { throw core::Exception("The statement is not prepared"); }
}

const std::string& Statement::sql() const { return impl_ ? impl_->tr->text : kEmpty; }
// Empty for a command, which has no SQLite text.
const std::string& Statement::translated() const {
    return impl_ && impl_->tr->command == Command::None ? impl_->tr->printed.sql : kEmpty;
}
StatementKind Statement::kind() const { return impl_ ? impl_->tr->kind : StatementKind::Other; }

int Statement::paramCount() const { return impl_ ? static_cast<int>(impl_->tr->printed.params.size()) : 0; }

// Positions count from 1, as in SQLite; one outside the list gives an empty name.
const std::string& Statement::paramName(int position) const {
    if (!impl_ || position < 1 || position > paramCount()) return kEmpty;
    return impl_->tr->printed.params[static_cast<std::size_t>(position - 1)];
}

// Returns 0 for an unknown name, which param answers with Null and the bind by name turns into an
// error. A leading colon is optional and case does not count. Comparing character by character
// avoids building upper-case copies.
int Statement::paramPosition(std::string_view name) const {
    if (!impl_) return 0;
    if (!name.empty() && name[0] == ':') name.remove_prefix(1);
    const auto& ps = impl_->tr->printed.params;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const std::string& p = ps[i];
        if (p.size() == name.size() &&
            std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i + 1);
    }
    return 0;
}

namespace {

// The statement keeps its own copy of each bound value (SQLite reads the
// texts where they are kept); `store` puts the value in its place.
template <typename Store>
void bindKept(Statement& self, StatementImpl& im, int position, const core::Variant& value, Store store) {
    // The order of the steps matters. A position out of range is refused before anything changes.
    // A statement that has been stepped is reset, because SQLite rejects binds until then. The
    // value is checked while the old text is still whole, then it is stored, and SQLite is pointed
    // at its new place.
    const std::size_t count = im.tr->printed.params.size();
    if (position < 1 || static_cast<std::size_t>(position) > count)
        raiseOra(1006, "bind variable does not exist (position " + std::to_string(position) + ")");
    if (im.done || im.hasRow) self.reset();
    checkBindable(value);
    const auto idx = static_cast<std::size_t>(position - 1);
    if (im.values.size() <= idx) {
        im.values.resize(count);
        // The values moved: SQLite reads the bound texts where they are now.
        if (im.stmt)
            for (std::size_t i = 0; i < idx; ++i) bindOne(im.stmt, static_cast<int>(i + 1), im.values[i], true);
    }
    store(im.values[idx]);
    // A command or a script has no SQLite statement, so its values are just kept for the run.
    if (im.stmt) {
        bindOne(im.stmt, position, im.values[idx], true);
        // Marks the parameter as bound since the statement was idle, so clearStaleBinds leaves it
        // alone.
        if (im.staleBinds) im.boundSinceIdle |= std::uint64_t{1} << idx;
    }
}

} // namespace

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void bindFailed(int rc) {
    raiseOra(ora::Internal, "cannot bind parameter", sqlite3_errstr(rc));
}

// The common bind, an integer to a statement at rest, done as bindKept does it
// without its general steps; false: not such a bind (bindKept then does it).
[[gnu::always_inline]] inline bool bindInteger(StatementImpl* im, int position, const core::Variant& value) {
    using K = core::Variant::Kind;
    // A statement with a row or at its end needs a reset first, and one without a sqlite3_stmt has
    // nothing to bind to; those take the general way. An integer needs no test for infinity.
    if (!im || (value.kind() != K::Integer && value.kind() != K::Int64) || !im->stmt || im->done || im->hasRow)
        return false;
    const auto idx = static_cast<std::size_t>(position) - 1;   // position 0 wraps round: out of range
    // Positions out of range are left to bindKept, which raises the error for them.
    if (idx >= im->values.size() || idx >= im->tr->printed.params.size()) return false;
    const std::int64_t n = value.toInt64();
    core::Variant& kept = im->values[idx];
    std::destroy_at(&kept);           // (inline, where an assignment is a call)
    std::construct_at(&kept, value);
    const int rc = sqlite3_bind_int64(im->stmt, position, n);
    if (rc != SQLITE_OK && rc != SQLITE_RANGE) bindFailed(rc);
    if (im->staleBinds) im->boundSinceIdle |= std::uint64_t{1} << idx;
    return true;
}

} // namespace

namespace {

[[gnu::noinline]] void bindCopied(Statement& self, StatementImpl* im, int position, const core::Variant& value) {
    if (!im) noStatement();
    bindKept(self, *im, position, value, [&](core::Variant& kept) { kept = value; });
}

// The value is moved after bindKept's checks, so a refused bind leaves the caller's value as it
// was.
[[gnu::noinline]] void bindMoved(Statement& self, StatementImpl* im, int position, core::Variant& value) {
    if (!im) noStatement();
    bindKept(self, *im, position, value, [&](core::Variant& kept) { kept = std::move(value); });
}

} // namespace

// (Flattened: the few steps of an integer bind are all made here.)
[[gnu::flatten]] void Statement::bind(int position, const core::Variant& value) {
    if (bindInteger(impl_.get(), position, value)) return;
    bindCopied(*this, impl_.get(), position, value);
}

[[gnu::flatten]] void Statement::bind(int position, core::Variant&& value) {
    if (bindInteger(impl_.get(), position, value)) return;
    bindMoved(*this, impl_.get(), position, value);
}

void Statement::bind(std::string_view name, const core::Variant& value) {
    int pos = paramPosition(name);
    if (pos == 0) raiseOra(1006, "bind variable does not exist (" + std::string(name) + ")");
    bind(pos, value);
}

// Values go to positions 1, 2 and so on. The first surplus value raises an error; parameters
// without a value are left as they are.
void Statement::bindAll(const std::vector<core::Variant>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
}

// Unlike reset, which keeps the bindings for another run, this empties them. Nothing stale is left
// afterwards, so the mark goes too.
void Statement::clearBindings() {
    if (!impl_) return;
    reset();
    if (impl_->stmt) sqlite3_clear_bindings(impl_->stmt);   // before the texts it may point at go
    impl_->values.assign(impl_->values.size(), core::Variant());
    impl_->staleBinds = false;
}

core::Variant Statement::param(int position) const {
    if (!impl_ || position < 1 || static_cast<std::size_t>(position) > impl_->values.size()) return {};
    const auto idx = static_cast<std::size_t>(position - 1);
    // The value still held is from the statement's former use. It would run as NULL, so it is
    // shown as Null.
    if (impl_->staleBinds && !(impl_->boundSinceIdle & (std::uint64_t{1} << idx))) return {};  // not bound yet
    return impl_->values[idx];
}

core::Variant Statement::param(std::string_view name) const { return param(paramPosition(name)); }

namespace {

// Carries out the statements that have no SQLite text of their own. startRun calls it after the
// open readers are finished. session is the connection's facade, so a command takes the same
// commit, rollback and role methods as a direct call.
void runCommand(Session& session, Connection& c, StatementImpl& impl) {
    Translation& tr = *impl.tr;
    const dialect::Statement& st = *tr.ast;
    impl.changes = 0;
    switch (tr.command) {
    case Command::Commit: session.commit(); break;
    case Command::Rollback: session.rollback(); break;
    case Command::Noop: break;
    case Command::DualUpdate: impl.changes = 1; break;
    case Command::SetRole: session.setRole(st.role, st.password); break;
    case Command::AlterSession:
        if (core::upper(st.setting).rfind("NLS_", 0) != 0 && core::upper(st.setting) != "TIME_ZONE")
            raiseOra(ora::Unsupported, "unimplemented feature: ALTER SESSION SET " + st.setting);
        c.state.nls[core::upper(st.setting)] = st.value;
        c.nlsValid = false;
        break;
    case Command::CreateSequence: {
        // LAST_VALUE starts as NULL, which nextVal turns into START_WITH, so the first number
        // drawn is the start value and not one increment past it. The primary key makes a second
        // sequence of the same name fail.
        c.exec("CREATE TABLE IF NOT EXISTS \"__SEQUENCES\" (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER, "
               "START_WITH INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL)");
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c.db, "INSERT INTO \"__SEQUENCES\" (NAME, LAST_VALUE, START_WITH, INCREMENT_BY) "
                                 "VALUES (?1, NULL, ?2, ?3)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, seqKey(st.table.joined()).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, st.start);
        sqlite3_bind_int64(s, 3, st.increment);
        int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT) raiseOra(ora::ObjectExists, "name is already used by an existing object");
            raiseFromSqlite(c, rc, "CREATE SEQUENCE");
        }
        break;
    }
    case Command::DropSequence: {
        int changed = 0;
        if (session.tableExists("__SEQUENCES")) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c.db, "DELETE FROM \"__SEQUENCES\" WHERE NAME = ?1", -1, &s, nullptr);
            sqlite3_bind_text(s, 1, seqKey(st.table.joined()).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_finalize(s);
            changed = sqlite3_changes(c.db);
        }
        if (!changed) raiseOra(ora::SequenceNotFound, "sequence does not exist");
        // The last value drawn is forgotten as well, or CURRVAL would still answer for a sequence
        // that is gone.
        c.currvals.erase(seqKey(st.table.joined()));
        break;
    }
    case Command::Block: {
        // Named by its depth: the blocks open at one time have names of their
        // own, and a block run again finds its statements prepared.
        std::string sp = "velta_block_" + std::to_string(c.blockSavepoints.size() + 1);
        // The name enters the list once the savepoint is open in SQLite, so a failed open leaves
        // the list as it was.
        openSavepoint(c, sp);
        c.blockSavepoints.push_back(sp);
        // Outside a transaction and outside other blocks the block's work is
        // its own transaction: it commits when the block ends.
        auto ownsTransaction = [&c] { return !c.explicitTx && c.blockSavepoints.empty(); };
        impl.values.resize(tr.printed.params.size());
        // The savepoint has to leave the list before ownsTransaction is asked, since that looks
        // for an empty list.
        auto leave = [&] {
            c.blockSavepoints.pop_back();
            // The block's own transaction ends with it, also a lost one.
            if (ownsTransaction()) c.lost = false;
        };
        try {
            runBlock(c, tr, tr.printed.params, impl.values);
        } catch (...) {
            // Read before leave(), which may clear the flag.
            const bool lost = transactionLost(c);
            leave();
            // ROLLBACK TO undoes the block's work but leaves the savepoint open, so it is released
            // as well. A failure of this cleanup is swallowed, because the block's own exception
            // is the one to report.
            if (!lost && !sqlite3_get_autocommit(c.db)) {
                try {
                    c.exec("ROLLBACK TO " + sp);
                    c.exec("RELEASE " + sp);
                } catch (...) {
                }
                if (ownsTransaction()) rollbackQuietly(c);
            }
            throw;
        }
        // A handler swallowed the failure after which SQLite gave the
        // transaction up: the block's work is gone with it, its savepoint too.
        if (transactionLost(c)) {
            leave();
            raiseTransactionLost();
        }
        // Taken off first, so that ownsTransaction below counts just the enclosing blocks.
        c.blockSavepoints.pop_back();
        try {
            c.execKept("RELEASE " + sp);
        } catch (...) {
            if (ownsTransaction()) rollbackQuietly(c);
            throw;
        }
        // RELEASE alone does not commit, as openSavepoint put a transaction around the savepoint.
        // An inner block, or one inside an explicit transaction, leaves the commit to whatever
        // opened that transaction.
        if (ownsTransaction() && !sqlite3_get_autocommit(c.db)) endTransaction(c, true);
        break;
    }
    case Command::None: break;
    }
}

} // namespace

// A step with readers on demand around: a statement that is not a plain read
// lets them finish first; a reader with a row pending is listed.
[[gnu::noinline]] static int stepReader(Connection& c, StatementImpl& im) {
    // hasRow is still false when a run starts, so the readers are finished once per run and before
    // the first change is made.
    if (!im.hasRow && !c.openReaders.empty() && !sqlite3_stmt_readonly(im.stmt)) c.finishOpenReaders();
    if (!im.finish) return sqlite3_step(im.stmt);
    // A function called from this very step may run a write. finishOpenReaders passes over a
    // reader with this flag, since a statement cannot be stepped again from within its own step.
    im.stepping = true;
    const int rc = sqlite3_step(im.stmt);
    im.stepping = false;
    if (rc == SQLITE_ROW && !im.listed) {
        c.openReaders.push_back(&im);
        im.listed = true;
    }
    return rc;
}

namespace {

// SELECT ... FOR UPDATE takes the write lock before it reads, as Oracle locks
// the rows it returns: at once or ORA-00054 with NOWAIT, within n seconds with
// WAIT n, within the busy timeout otherwise. Outside a transaction one is
// begun, which the session's COMMIT or ROLLBACK ends (the lock is held until then).
void lockForUpdate(Connection& c, int wait);

// The translation of the statement for the binds that hold dates (a bind's
// type decides what TRUNC(:d), :d || 'x' or :d + 1 mean): printed once per
// combination, its statement takes over the values bound.
void switchVariant(Connection& c, StatementImpl& im, std::uint64_t mask) {
    // A variant refers to its base weakly, as the base owns its variants and a strong reference
    // would close a cycle. If the base is gone, the statement stays as it is. Mask 0 stands for
    // the base itself.
    TranslationPtr base = im.tr->isVariant ? im.tr->origin.lock() : im.tr;
    if (!base) return;
    TranslationPtr target = base;
    if (mask != 0) {
        // (The variant is entered only once printed: a print that raises leaves no empty entry behind.)
        auto found = base->variants.find(mask);
        TranslationPtr v = found == base->variants.end() ? nullptr : found->second;
        if (!v || v->retired || !current(c, *v)) {
            if (v) retire(*v);
            auto t = std::make_shared<Translation>();
            t->text = base->text;
            t->kind = base->kind;
            t->ast = base->ast;
            t->schemaGen = c.schemaGen;
            t->registryGen = c.registry.generation();
            std::set<std::string> dates;
            // Bit j stands for entry j of typedNames. With the names D and #N, mask 3 prints for a
            // date in D and a number in N, and mask 2 for the number alone.
            for (std::size_t j = 0; j < base->typedNames.size(); ++j)
                if (mask & (std::uint64_t{1} << j)) dates.insert(base->typedNames[j]);
            SessionCatalog cat(c);
            t->printed = dialect::print(*base->ast, cat, base->printed.params, &dates);
            t->typedIndex = base->typedIndex;
            t->typedNames = base->typedNames;
            t->dateMask = mask;
            t->isVariant = true;
            t->prelude = true;
            t->origin = base;
            base->variants[mask] = t;
            v = std::move(t);
        }
        target = v;
    }
    if (target == im.tr) return;
    // Taken before the present statement is given up: if the prepare raises, the statement keeps
    // its old translation and its bindings.
    sqlite3_stmt* fresh = takeStatement(c, *target);
    sqlite3_reset(im.stmt);
    sqlite3_clear_bindings(im.stmt);
    if (!im.tr->retired && im.tr->pool.size() < 4) im.tr->pool.push_back(im.stmt);
    else sqlite3_finalize(im.stmt);
    im.stmt = fresh;
    im.tr = std::move(target);
    im.useColumns();
    // The values did not move, but the new sqlite3_stmt knows nothing of them yet.
    for (std::size_t i = 0; i < im.values.size(); ++i) bindOne(im.stmt, static_cast<int>(i + 1), im.values[i], true);
}

// Works out the mask from the values now bound, changes the translation if the mask differs from
// the one in use, and then takes the lock. This is done for each run, as the same statement may be
// bound to a date once and to a text the next time.
[[gnu::cold, gnu::noinline]] void prelude(Connection& c, StatementImpl& im) {
    const Translation& tr = *im.tr;
    if (!tr.typedIndex.empty()) {
        std::uint64_t mask = 0;
        for (std::size_t j = 0; j < tr.typedIndex.size(); ++j) {
            const std::size_t i = tr.typedIndex[j];
            if (i < im.values.size() && (numberKey(tr.typedNames[j]) ? holdsNumber(im.values[i])
                                                                      : im.values[i].kind() == core::Variant::Kind::DateTime))
                mask |= std::uint64_t{1} << j;
        }
        if (mask != tr.dateMask) switchVariant(c, im, mask);
    }
    // Read through im.tr and not through tr, because switchVariant may have replaced the
    // translation and let go of the old one.
    if (im.tr->printed.lockWait != -2) lockForUpdate(c, im.tr->printed.lockWait);
}

[[gnu::cold, gnu::noinline]] void lockForUpdate(Connection& c, int wait) {
    if (sqlite3_txn_state(c.db, nullptr) == SQLITE_TXN_WRITE) return;
    // Seconds become milliseconds: NOWAIT's 0 does not wait and WAIT 5 gives 5000. A negative
    // number means that no time was given, and the session's own timeout counts.
    const int timeout = wait < 0 ? c.busyTimeout : wait * 1000;
    sqlite3_busy_timeout(c.db, timeout);
    if (!sqlite3_get_autocommit(c.db)) return;   // a transaction of SQLite's own (raw BEGIN): left as it is
    try {
        c.exec("BEGIN IMMEDIATE");
    } catch (...) {
        sqlite3_busy_timeout(c.db, c.busyTimeout);
        throw;
    }
    sqlite3_busy_timeout(c.db, c.busyTimeout);
    // From here on the session counts as inside a transaction, so later statements join it and the
    // lock lasts until it ends.
    c.explicitTx = true;
}

} // namespace

namespace {

// What a run does before its first row (commands and scripts never have a
// row; a bind or reset ends the current one): the next rows only step.
// False: the statement ran as a command or a script, and has no row.
[[gnu::always_inline]] inline bool startRun(Connection& c, StatementImpl& im) {
    if (c.nlsStamp != c.state.nls.stamp()) {   // the settings changed since the last run
        c.nlsStamp = c.state.nls.stamp();
        c.nlsValid = false;
    }
    // COMMIT and ROLLBACK are let through: the rollback is what ends the lost state, and the
    // commit raises this error itself.
    if (im.tr->kind != StatementKind::Transaction && transactionLostNow(c)) raiseTransactionLost();
    if (im.tr->command != Command::None) {
        c.finishOpenReaders();
        runCommand(*c.facade, c, im);
        im.done = true;
        return false;
    }
    // A script is run whole by sqlite3_exec; prepare gave it no sqlite3_stmt to step.
    if (im.tr->printed.script) {
        c.exec(im.tr->printed.sql);
        im.done = true;
        if (im.tr->ddl) c.retireAll();
        return false;
    }
    // This comes before prelude, which looks at the values: what is left from the former use must
    // not decide the variant. The full mask has one bit per parameter, so 3 parameters give 7. A
    // list of 64 is handled apart because a shift by the full width is undefined.
    if (im.staleBinds) {
        const std::size_t n = im.values.size();
        const std::uint64_t all = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        if (im.boundSinceIdle == all) im.staleBinds = false;   // every parameter bound again
        else clearStaleBinds(im);
    }
    if (im.tr->prelude) prelude(c, im);
    return true;
}

// The end of a run, by the step that returned no row: its changes kept, the
// caches dropped after DDL, a failure raised.
[[gnu::noinline]] bool endRun(Connection& c, StatementImpl& im, int rc) {
    im.unlist();
    im.hasRow = false;
    im.readable = 0;
    // Keeps later steps from running the statement again until a reset or a bind; left to itself,
    // sqlite3_step would start over.
    im.done = true;
    if (rc == SQLITE_DONE) {
        // SQLite's counter keeps the number of the last write, so after a statement that is not
        // Dml it would report the rows of an earlier one.
        im.changes = im.tr->kind == StatementKind::Dml ? sqlite3_changes64(c.db) : 0;
        if (im.tr->ddl) {
            sqlite3_reset(im.stmt);
            c.retireAll();
        }
        return false;
    }
    sqlite3_reset(im.stmt);
    raiseFromSqlite(c, rc, im.tr->printed.sql);
}

} // namespace

// Runs the statement to its next row. The first call of a run goes through startRun, later ones
// step directly, and the call that finds no row closes the run in endRun. The plain sqlite3_step
// is taken when this statement has no finish callback and no other reader is open.
bool Statement::step() {
    if (!impl_) noStatement();
    StatementImpl& im = *impl_;
    if (im.done) return false;
    Connection& c = *im.conn;
    if (!im.hasRow && !startRun(c, im)) return false;
    const int rc = im.finish || !c.openReaders.empty() ? stepReader(c, im) : sqlite3_step(im.stmt);
    if (rc != SQLITE_ROW) return endRun(c, im, rc);
    im.hasRow = true;
    im.readable = im.columns;
    return true;
}

// Starts from the beginning even if the statement was half read, and steps to the end because
// endRun records the change count there.
std::int64_t Statement::execute() {
    reset();
    while (step()) {
    }
    return changes();
}

// Keeps the bound values and the last change count; the next step starts a new run with the same
// values.
void Statement::reset() {
    if (!impl_) return;
    impl_->unlist();
    if (impl_->stmt) sqlite3_reset(impl_->stmt);
    impl_->done = false;
    impl_->hasRow = false;
    impl_->readable = 0;
}

int Statement::columnCount() const {
    return impl_ ? static_cast<int>(impl_->tr->columns.size()) : 0;
}

// An index outside the result gives a shared empty description instead of an error.
const ColumnInfo& Statement::column(int index) const {
    static const ColumnInfo none;
    if (!impl_ || index < 0 || index >= columnCount()) return none;
    return impl_->tr->columns[static_cast<std::size_t>(index)];
}

// Returns data that a caller has attached to the columns, shared by the statements of one
// translation. There is a single place for it, and the address in tag says whose it is: another
// tag gets null here, and setting a memo under another tag replaces the former one.
std::shared_ptr<const void> Statement::columnsMemo(const void* tag) const {
    if (!impl_ || !impl_->tr->columnsReady || impl_->tr->columnsMemoTag != tag) return nullptr;
    return impl_->tr->columnsMemo;
}

void Statement::setColumnsMemo(const void* tag, std::shared_ptr<const void> memo) const {
    if (!impl_ || !impl_->tr->columnsReady) return;
    impl_->tr->columnsMemoTag = tag;
    impl_->tr->columnsMemo = std::move(memo);
}

// An exact match goes first, so two names that differ just in case can both be reached. The second
// pass ignores case, and -1 means that neither found one.
int Statement::columnIndex(std::string_view name) const {
    if (!impl_) return -1;
    const auto& cols = impl_->tr->columns;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == name) return static_cast<int>(i);
    std::string up = core::upper(name);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (core::upper(cols[i].name) == up) return static_cast<int>(i);
    return -1;
}


// The loop repeats the rules of decodeValue, so a change to those rules belongs in both places.
// Without a current row the result is a row of Nulls of the right length.
void Statement::readRow(std::vector<core::Variant>& row) const {
    row.clear();
    if (!impl_) return;
    const auto& types = impl_->tr->valueTypes;
    const std::size_t n = types.size();
    if (!impl_->hasRow) {
        row.resize(n);
        return;
    }
    row.reserve(n);
    sqlite3_stmt* st = impl_->stmt;
    // Values are made in their place in the row (no temporary to move and destroy).
    for (std::size_t i = 0; i < n; ++i) {
        sqlite3_value* v = sqlite3_column_value(st, static_cast<int>(i));
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            if (types[i] == ColumnType::DateTime)
                row.push_back(checkedDateValue(static_cast<double>(sqlite3_value_int64(v))));
            else
                row.emplace_back(static_cast<long long>(sqlite3_value_int64(v)));
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            if (std::isinf(d)) infiniteValue();
            if (types[i] == ColumnType::DateTime) row.push_back(checkedDateValue(d));
            else row.emplace_back(d);
            break;
        }
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int len = sqlite3_value_bytes(v);
            if (len > 0) row.emplace_back(std::string_view(p, static_cast<std::size_t>(len)));
            else row.emplace_back();
            break;
        }
        case SQLITE_BLOB: row.push_back(decodeBlob(v)); break;
        default: row.emplace_back(); break;
        }
    }
}

// Agrees with readRow: an empty text counts as Null, an empty blob does not. A negative index
// becomes a huge one in the cast and reads as Null.
bool Statement::isNull(int index) const {
    if (!impl_ || !impl_->hasRow || static_cast<std::size_t>(index) >= impl_->tr->valueTypes.size()) return true;
    sqlite3_value* v = sqlite3_column_value(impl_->stmt, index);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return true;
    case SQLITE_TEXT: return sqlite3_value_bytes(v) <= 0;
    default: return false;
    }
}

std::int64_t Statement::changes() const { return impl_ ? impl_->changes : 0; }

// ---------------------------------------------------------------- Session

Session::Session() = default;

Session::Session(const std::string& path, SessionOptions options) { open(path, std::move(options)); }

Session::~Session() { close(); }

// The source gives up the connection together with the duty to delete it, so it is not deleted
// twice.
Session::Session(Session&& o) noexcept : conn_(o.conn_), owns_(o.owns_) {
    o.conn_ = nullptr;
    o.owns_ = false;
}

Session& Session::operator=(Session&& o) noexcept {
    if (this != &o) {
        close();
        conn_ = o.conn_;
        owns_ = o.owns_;
        o.conn_ = nullptr;
        o.owns_ = false;
    }
    return *this;
}

// Makes another session on a connection that it does not own. Closing it just forgets the handle,
// so the owner has to live longer.
Session Session::adopt(SessionHandle handle) {
    if (!handle) throw core::Exception("No database session to adopt");
    Session s;
    s.conn_ = handle;
    s.owns_ = false;
    return s;
}

// Whatever was open is closed first, so a failed open leaves the session closed. A unique_ptr
// holds the connection until SQLite, the options and the functions are set up. It then passes to
// this session, and a link that cannot be attached closes it again.
void Session::open(const std::string& path, SessionOptions options) {
    close();
    // SQLite's memory statistics take a global lock on every allocation;
    // nothing here reads them. Set before the library's first use.
    static const bool memoryStatsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)memoryStatsOff;
    auto c = std::make_unique<Connection>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (options.create) {
        flags |= SQLITE_OPEN_CREATE;
        createOwnerOnly(path);
    }
    int rc = sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
        // SQLite may return a handle even when the open fails, and it has to be closed once its
        // message is read. The pointer is cleared so that the destructor of Connection does not
        // close it again.
        sqlite3_close_v2(c->db);
        c->db = nullptr;
        raiseOra(12154, "TNS:could not resolve the connect identifier specified", msg + " (" + path + ")");
    }
    sqlite3_extended_result_codes(c->db, 1);
    // Double quotes name identifiers only: an unknown column is an error, never a text.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    c->path = path;
    c->options = options;
    c->state.user = core::upper(options.user);
    c->state.userId = options.userId;
    c->busyTimeout = options.busyTimeoutMs;
    sqlite3_busy_timeout(c->db, options.busyTimeoutMs);
    // SQLite's LIKE ignores the case of ASCII letters by default, while Oracle's does not.
    c->exec("PRAGMA case_sensitive_like = ON");
    // A database in memory, or the temporary one of an empty path, has no named file for a
    // write-ahead log to stand beside.
    if (options.wal && path != ":memory:" && path.find("mode=memory") == std::string::npos && !path.empty())
        c->exec("PRAGMA journal_mode = WAL");
    registerFunctions(*c);
    conn_ = c.release();
    owns_ = true;
    // Gives commands and routines that run inside the connection a Session to work with. It must
    // not own the connection, as the connection owns it and destroys it.
    conn_->facade = std::make_unique<Session>(adopt(conn_));
    try {
        for (const auto& [name, file] : options.databaseLinks) addDatabaseLink(name, file);
    } catch (...) {
        close();
        throw;
    }
}

void Session::addDatabaseLink(const std::string& name, const std::string& path) {
    Connection& cn = c();
    const std::string link = core::upper(core::trim(name));
    // The name becomes an SQLite schema name and is later put between double quotes in SQL, so it
    // is limited to characters that cannot end the quotes. MAIN and TEMP are schemas that SQLite
    // has already.
    if (link.empty() || link == "MAIN" || link == "TEMP" ||
        !std::all_of(link.begin(), link.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '$' || ch == '#';
        }))
        raiseOra(2019, "connection description for remote database not found (" + name + ")");
    if (cn.links.count(link)) {
        // Adding the same link again changes nothing; the same name for another file is an error.
        if (cn.links[link] == path) return;
        raiseOra(2011, "duplicate database link name (" + link + ")");
    }
    if (!sqlite3_get_autocommit(cn.db)) raiseOra(2080, "database link is in use (a transaction is open)");
    // The linked file must exist: a mistyped setting is an error, not a new empty database.
    if (path.empty() || ::access(path.c_str(), F_OK) != 0)
        raiseOra(2019, "connection description for remote database not found (" + link + ")", path);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(cn.db, "ATTACH DATABASE ?1 AS ?2", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, link.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        raiseOra(2019, "connection description for remote database not found (" + link + ")", sqlite3_errmsg(cn.db));
    cn.links[link] = path;
    // Table descriptions and translations made before did not know the link, so they are made
    // anew.
    cn.retireAll();
}

std::vector<std::string> Session::databaseLinks() const {
    std::vector<std::string> r;
    for (const auto& [name, file] : c().links) r.push_back(name);
    return r;
}

void Session::close() {
    if (conn_ && owns_) {
        // An unfinished explicit transaction is undone and not committed. A failure of the
        // ROLLBACK does not stop the close.
        if (conn_->explicitTx) {
            try { conn_->exec("ROLLBACK"); } catch (...) {}
        }
        delete conn_;
    }
    conn_ = nullptr;
    owns_ = false;
}

bool Session::isOpen() const { return conn_ != nullptr && conn_->db != nullptr; }

void Session::notOpen() { throw core::Exception("The database session is not open"); }

const std::string& Session::path() const { return c().path; }

std::size_t Session::textHash(std::string_view sql) { return detail::textHash(sql); }

Statement Session::prepare(std::string_view oracleSql) { return prepare(oracleSql, 0); }

// An idle statement of the same translation is the quickest answer, as its sqlite3_stmt and value
// list are ready; the values it still holds are marked stale and cleared before it runs. Otherwise
// a new statement is built around one from the pool or a fresh prepare.
Statement Session::prepare(std::string_view oracleSql, std::size_t textHash) {
    Connection& cn = c();
    const TranslationPtr& found = translateText(cn, oracleSql, false, textHash);
    if (!found->idle.empty()) {
        // (Never the uncached one: it is retired and keeps no idle statements.)
        cn.uncached.reset();
        std::unique_ptr<StatementImpl> impl = std::move(found->idle.back());
        found->idle.pop_back();
        return Statement(std::move(impl));
    }
    // A reference of its own, taken before uncached is dropped, because found may refer to that
    // very slot.
    TranslationPtr t = found;
    cn.uncached.reset();
    auto impl = std::make_unique<StatementImpl>();
    impl->conn = &cn;
    impl->tr = std::move(t);
    Translation& tr = *impl->tr;
    // Commands and scripts run from their translation alone, so stmt stays null for them and the
    // other methods test for that.
    if (tr.command == Command::None && !tr.printed.script) impl->stmt = takeStatement(cn, tr);
    impl->useColumns();
    impl->values.resize(tr.printed.params.size());
    return Statement(std::move(impl));
}

Statement Session::prepareRaw(std::string_view sqliteSql) {
    Connection& cn = c();
    auto impl = std::make_unique<StatementImpl>();
    impl->conn = &cn;
    impl->tr = translateText(cn, sqliteSql, true);
    // Prepared before the values are sized, since the parameters of a raw text become known
    // through SQLite's prepare.
    impl->stmt = takeStatement(cn, *impl->tr);
    impl->useColumns();
    impl->values.resize(impl->tr->printed.params.size());
    return Statement(std::move(impl));
}

std::int64_t Session::execute(std::string_view oracleSql, const std::vector<core::Variant>& binds) {
    Statement st = prepare(oracleSql);
    st.bindAll(binds);
    return st.execute();
}

std::int64_t Session::executeRaw(std::string_view sqliteSql, const std::vector<core::Variant>& binds) {
    Statement st = prepareRaw(sqliteSql);
    st.bindAll(binds);
    return st.execute();
}

namespace {
// The columns are copied before the first step, so a query without rows still describes its
// result.
Result collect(Statement& st) {
    Result r;
    const int n = st.columnCount();
    r.columns.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) r.columns.push_back(st.column(i));
    while (st.step()) {
        Row row;
        st.readRow(row);
        r.rows.push_back(std::move(row));
    }
    r.changes = st.changes();
    return r;
}
}

Result Session::query(std::string_view oracleSql, const std::vector<core::Variant>& binds) {
    Statement st = prepare(oracleSql);
    st.bindAll(binds);
    return collect(st);
}

Result Session::queryRaw(std::string_view sqliteSql, const std::vector<core::Variant>& binds) {
    Statement st = prepareRaw(sqliteSql);
    st.bindAll(binds);
    return collect(st);
}

// Returns Null both when there is no row and when the first value is NULL. Further rows are not
// fetched; the statement is given back when st goes out of scope.
core::Variant Session::selectValue(std::string_view oracleSql, const std::vector<core::Variant>& binds) {
    Statement st = prepare(oracleSql);
    st.bindAll(binds);
    if (!st.step() || st.columnCount() == 0) return {};
    return st.value(0);
}

// No transaction is put around the statements, so an error stops the script and leaves the effect
// of the earlier ones to whatever transaction is open.
void Session::runScript(std::string_view script) {
    for (const auto& st : splitScript(script)) execute(st.text);
}

// Works line by line. A line with just a slash ends whatever has been gathered. A semicolon ends a
// statement when it is the last visible character of its line and no BEGIN or DECLARE block is
// being gathered, as a block has semicolons of its own. Each text is stored with the number of its
// first line, counted from 1.
std::vector<ScriptStatement> splitScript(std::string_view script) {
    std::vector<ScriptStatement> out;
    std::string current;
    int firstLine = 0, lineNo = 0;
    bool inBlock = false;
    auto flush = [&]() {
        std::string text = core::trim(current);
        current.clear();
        inBlock = false;
        if (!text.empty()) out.push_back({text, firstLine});
    };
    // A "/" line or a ";" ends a statement only outside quotes and comments.
    const std::vector<dialect::Span> pieces = dialect::scanPieces(script);
    std::size_t piece = 0;
    // The cursor moves forward and not back, so positions must be asked in rising order. A line
    // asks about one position at most, which keeps the whole scan linear.
    auto inCode = [&](std::size_t at) {
        while (piece < pieces.size() && pieces[piece].end <= at) ++piece;
        return piece >= pieces.size() || pieces[piece].kind == dialect::Piece::Code;
    };
    auto lastVisible = [](std::string_view line) {
        std::size_t k = line.size();
        while (k > 0 && std::isspace(static_cast<unsigned char>(line[k - 1]))) --k;
        return k;   // one past the last non-blank character
    };
    std::size_t pos = 0;
    // The test is <= so that a last line without a newline is read too; pos then becomes size + 1,
    // which ends the loop.
    while (pos <= script.size()) {
        const std::size_t lineStart = pos;
        std::size_t nl = script.find('\n', pos);
        std::string_view line = script.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? script.size() + 1 : nl + 1;
        ++lineNo;
        std::string trimmed = core::trim(line);
        const std::size_t visible = lastVisible(line);
        const bool endsInCode = visible > 0 && inCode(lineStart + visible - 1);
        if (trimmed == "/" && endsInCode) {
            flush();
            continue;
        }
        if (core::trim(current).empty()) {
            // Blank lines and -- comment lines before a statement are dropped, so firstLine is the
            // line where the statement begins.
            if (trimmed.empty() || trimmed.rfind("--", 0) == 0) continue;
            std::string up = core::upper(trimmed);
            inBlock = up.rfind("BEGIN", 0) == 0 || up.rfind("DECLARE", 0) == 0;
            firstLine = lineNo;
        }
        current += std::string(line) + "\n";
        // A line of control bytes alone trims to nothing: it ends no statement.
        if (!inBlock && endsInCode && !trimmed.empty() && trimmed.back() == ';') {
            // Cuts the semicolon together with the newline added after it.
            current.erase(current.rfind(';'));
            flush();
        }
    }
    // The last statement needs no terminator.
    flush();
    return out;
}

// The SQL is printed but not prepared, so an error that SQLite alone would find does not show
// here. A command gives an empty text. tr is a copy because the slot it may come from is cleared
// on the next line.
std::string Session::translate(std::string_view oracleSql) {
    TranslationPtr tr = translateText(c(), oracleSql, false);
    c().uncached.reset();
    return tr->command == Command::None ? tr->printed.sql : std::string();
}

// Inside a block SQLite is in a transaction already. The call then just marks it as explicit, and
// the block no longer commits it when it ends.
void Session::begin() {
    Connection& cn = c();
    if (detail::transactionLost(cn)) raiseTransactionLost();
    if (cn.explicitTx) throw core::Exception("A transaction is already active");
    beginWrite(cn);
    cn.explicitTx = true;
}

void Session::commit() { endTransaction(c(), true); }

void Session::rollback() { endTransaction(c(), false); }

bool Session::inTransaction() const {
    const Connection& cn = c();
    // A transaction SQLite rolled back by itself (disk full, I/O error) stays
    // open until the session rolls it back.
    return cn.explicitTx || cn.lost;
}

// The same test as detail::transactionLost, but without storing the result, as this method is
// const.
bool Session::transactionLost() const {
    const Connection& cn = c();
    return cn.lost || ((cn.explicitTx || !cn.blockSavepoints.empty()) && sqlite3_get_autocommit(cn.db));
}

void Session::setBusyTimeout(int ms) {
    // Stored as well as set, because lockForUpdate puts this value back after a wait of its own.
    c().busyTimeout = ms;
    sqlite3_busy_timeout(c().db, ms);
}

int Session::busyTimeout() const { return c().busyTimeout; }

std::string Session::journalMode() {
    core::Variant v = queryRaw("PRAGMA journal_mode").rows.at(0).at(0);
    return core::upper(v.toString());
}

std::int64_t Session::lastInsertRowId() const { return sqlite3_last_insert_rowid(c().db); }

SessionState& Session::state() { return c().state; }
const SessionState& Session::state() const { return c().state; }
Registry& Session::registry() { return c().registry; }
void Session::setRoleCheck(RoleCheck check) { c().roleCheck = std::move(check); }

// The role changes after the check has returned; a check that raises leaves the old role in place.
void Session::setRole(const std::string& role, const std::string& password) {
    Connection& cn = c();
    std::string r = core::upper(role);
    if (cn.roleCheck) cn.roleCheck(*this, r, password);
    cn.state.role = r;
}

void Session::setServerClock(std::function<core::DateTime()> clock) { c().clock = std::move(clock); }

core::DateTime Session::serverNow() const {
    const Connection& cn = c();
    return cn.clock ? cn.clock() : systemNow();
}

core::Variant Session::call(std::string_view routineName, std::vector<core::Variant>& args) {
    Connection& cn = c();
    // "PKG.X@LINK": the routine of the link's database, run with the state of
    // the remote session behind the link. A routine running through a link
    // calls the routines of that same database.
    std::string link = cn.routineLink;
    if (auto at = routineName.find('@'); at != std::string_view::npos) {
        link = core::upper(core::trim(routineName.substr(at + 1)));
        routineName = routineName.substr(0, at);
        if (!cn.links.count(link))
            raiseOra(2019, "connection description for remote database not found (" + link + ")");
    }
    const std::shared_ptr<const Routine>& r = cn.registry.findShared(routineName);
    if (!r)
        raiseOra(ora::Plsql, "PLS-00201: identifier '" + core::upper(routineName) + "' must be declared");
    // args goes in as a copy and is also where the results are put, so it stays as it was if the
    // routine raises.
    return detail::invokeRoutine(cn, r, link, args, &args);
}

core::Variant detail::invokeRoutine(Connection& cn, std::shared_ptr<const Routine> routine, const std::string& link,
                                    std::vector<core::Variant> in, std::vector<core::Variant>* out) {
    // Held for the call: the body may change the registry.
    const std::shared_ptr<const Routine> r = std::move(routine);
    // The number of arguments given by the caller, taken before defaults are added, since results
    // go back to these places alone.
    const std::size_t given = in.size();
    // A routine that declares no parameters takes whatever it is given. Otherwise missing
    // arguments are filled with their defaults: with three parameters and one argument, the second
    // and third must each have a default or a mode other than In.
    if (!r->params.empty()) {
        if (in.size() > r->params.size())
            raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + r->name + "'");
        for (std::size_t i = in.size(); i < r->params.size(); ++i) {
            if (!r->params[i].hasDefault && r->params[i].mode == ParamMode::In)
                raiseOra(ora::Plsql, "PLS-00306: wrong number or types of arguments in call to '" + r->name + "'");
            in.push_back(r->params[i].defaultValue);
        }
    }
    CallContext ctx(*cn.facade, std::move(in), link);
    // Puts the link's session state in place for the body and back after it.
    struct LinkState {
        Connection& c;
        std::string previous;
        bool switched = false;
        // States not in use are parked in linkStates under their link's name, the home session
        // under the empty name. Going from home to link X swaps the home state into its place and
        // X's state into c.state, so code that reads c.state needs no knowledge of links.
        LinkState(Connection& cn, const std::string& link) : c(cn), previous(cn.routineLink) {
            if (link == previous) return;
            auto fresh = c.linkStates.find(link);
            if (fresh == c.linkStates.end()) {
                // A new remote session: the same user, company and settings, no flags.
                SessionState remote = c.state;
                // When a routine of link X first calls one of link Y, c.state is X's, so the state
                // for Y is copied from the parked home state.
                if (!previous.empty()) remote = c.linkStates[""];
                remote.flags.clear();
                fresh = c.linkStates.emplace(link, std::move(remote)).first;
            }
            std::swap(c.linkStates[previous], c.state);
            std::swap(c.linkStates[link], c.state);
            c.routineLink = link;
            switched = true;
        }
        ~LinkState() {
            if (!switched) return;
            // The constructor's two swaps in reverse order. Being in a destructor, they are made
            // also when the body raises.
            std::swap(c.linkStates[c.routineLink], c.state);
            std::swap(c.linkStates[previous], c.state);
            c.routineLink = previous;
        }
    } linkState(cn, link);
    // The body may change the session's NLS settings as well.
    struct NlsAfter {
        Connection& c;
        ~NlsAfter() { c.nlsValid = false; }
    } nlsAfter{cn};
    r->body(ctx);
    // Results are written back only after the body has ended without an error, and not to
    // parameters of mode In.
    if (out)
        for (std::size_t i = 0; i < given && i < out->size() && i < r->params.size(); ++i)
            if (r->params[i].mode != ParamMode::In) (*out)[i] = ctx.args()[i];
    return r->isFunction ? ctx.takeResult() : core::Variant();
}

std::int64_t Session::nextVal(std::string_view sequence) {
    Connection& cn = c();
    cn.finishOpenReaders();
    std::string key = seqKey(sequence);
    // "SCHEMA.SQ_X@LINK": the sequence of a linked database.
    std::string name = key, table = "\"__SEQUENCES\"";
    if (const auto at = key.find('@'); at != std::string::npos) {
        const std::string link = key.substr(at + 1);
        if (!cn.links.count(link)) raiseOra(2019, "connection description for remote database not found (" + link + ")");
        name = key.substr(0, at);
        table = "\"" + link + "\".\"__SEQUENCES\"";
    } else if (!tableExists("__SEQUENCES")) {
        raiseOra(ora::SequenceNotFound, "sequence does not exist", key);
    }
    sqlite3_stmt* s = nullptr;
    // One UPDATE both advances the sequence and returns the number. With start 10 and increment 5,
    // the first call computes NULL + 5, which is NULL, and so gives 10; the second gives 15.
    if (sqlite3_prepare_v2(cn.db,
                           ("UPDATE " + table + " SET LAST_VALUE = coalesce(LAST_VALUE + INCREMENT_BY, START_WITH) "
                            "WHERE NAME = ?1 RETURNING LAST_VALUE").c_str(),
                           -1, &s, nullptr) != SQLITE_OK) {
        // For a link the table was not looked up beforehand, so a database without sequences shows
        // itself here as a failed prepare.
        sqlite3_finalize(s);
        raiseOra(ora::SequenceNotFound, "sequence does not exist", key);
    }
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        std::int64_t v = sqlite3_column_int64(s, 0);
        // Steps past the returned row, so that the UPDATE has run to its end before it is
        // finalized.
        sqlite3_step(s);
        sqlite3_finalize(s);
        // Stored under the full key, link included, so that equal names in different databases
        // keep their own last value.
        cn.currvals[key] = v;
        return v;
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) raiseOra(ora::SequenceNotFound, "sequence does not exist", key);
    raiseFromSqlite(cn, rc, "NEXTVAL " + key);
}

// Answers from the session's own record, because CURRVAL is the last number this session drew,
// whatever others have drawn since. Without a record the table is asked just to choose between two
// errors: an unknown sequence, or one not used yet.
std::int64_t Session::currVal(std::string_view sequence) {
    Connection& cn = c();
    std::string key = seqKey(sequence);
    auto it = cn.currvals.find(key);
    if (it != cn.currvals.end()) return it->second;
    if (!tableExists("__SEQUENCES") ||
        queryRaw("SELECT 1 FROM \"__SEQUENCES\" WHERE NAME = ?1", {key}).rows.empty())
        raiseOra(ora::SequenceNotFound, "sequence does not exist", key);
    raiseOra(8002, "sequence " + key + ".CURRVAL is not yet defined in this session");
}

bool Session::tableExists(std::string_view name) {
    SessionCatalog cat(c());
    std::string n = core::upper(name);
    return cat.table(n) != nullptr || cat.table(std::string(name)) != nullptr;
}

namespace {

// SQLite calls this while it prepares a statement, and for these four actions the first argument
// is the table name. Names are compared in upper case, the form in which hideTable stores them. A
// denial comes back as SQLITE_AUTH.
int authorize(void* data, int action, const char* first, const char*, const char*, const char*) {
    const auto& hidden = static_cast<const Connection*>(data)->hiddenTables;
    switch (action) {
    case SQLITE_READ:
    case SQLITE_UPDATE:
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        if (first && hidden.count(core::upper(first))) return SQLITE_DENY;
        break;
    default: break;
    }
    return SQLITE_OK;
}

} // namespace

void Session::hideTable(std::string_view name) {
    Connection& cn = c();
    cn.hiddenTables.insert(core::upper(core::trim(name)));
    sqlite3_set_authorizer(cn.db, authorize, &cn);
    // Statements prepared earlier passed without this name on the list; dropping them makes their
    // texts go through authorize again.
    cn.retireAll();
}

void Session::clearCaches() { c().retireAll(); }

// Replaces the whole content of this session's main database with that of source, through SQLite's
// backup interface.
void Session::copyFrom(Session& source) {
    Connection& to = c();
    Connection& from = source.c();
    if (&to == &from) throw core::Exception("A database cannot be copied onto itself");
    if (inTransaction() || source.inTransaction())
        raiseOra(ora::Unsupported, "a database is copied outside a transaction");
    // No statement of either connection may hold the files while pages move.
    to.retireAll();
    from.retireAll();
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup) raiseFromSqlite(to, sqlite3_errcode(to.db), "backup");
    // -1 copies all pages in one call. The backup is finished whatever the step returned, as that
    // releases its hold on both databases, and the step's failure is reported before that of the
    // finish.
    const int step = sqlite3_backup_step(backup, -1);
    const int rc = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) raiseFromSqlite(to, step, "backup");
    if (rc != SQLITE_OK) raiseFromSqlite(to, rc, "backup");
    // Retired once more because the schema itself has just been replaced.
    to.retireAll();
}

// Asks whether the text is held, not whether its translation is still current.
bool Session::cached(std::string_view oracleSql) const {
    const Connection& cn = c();
    if (cn.lastOracle && cn.lastOracle->text == oracleSql) return true;
    if (cn.uncached && cn.uncached->text == oracleSql) return true;
    return cn.translations.find(oracleSql) != cn.translations.end();
}

void* Session::nativeSqlite() const { return c().db; }

// ---------------------------------------------------------------- reading on demand

void Statement::setFinishBeforeWrite(std::function<void()> finish) {
    if (!impl_) noStatement();
    impl_->finish = std::move(finish);
    // Without a callback there is no way to finish the statement ahead of a write, so it must not
    // stay on the list.
    if (!impl_->finish) impl_->unlist();
}

namespace {

// Fills r without copying: texts and blobs point into SQLite's memory, which lasts at most until
// the next step or reset of the statement. Numbers go out as they are, without decodeValue's tests
// for infinity and the calendar.
[[gnu::always_inline]] inline void viewValue(sqlite3_value* v, bool date, Statement::ValueView& r) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (date) {
            r.kind = core::Variant::Kind::DateTime;
            r.d = static_cast<double>(sqlite3_value_int64(v));
        } else {
            r.kind = core::Variant::Kind::Int64;
            r.i = sqlite3_value_int64(v);
        }
        break;
    case SQLITE_FLOAT:
        r.kind = date ? core::Variant::Kind::DateTime : core::Variant::Kind::Float;
        r.d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        r.p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        r.kind = n > 0 ? core::Variant::Kind::Text : core::Variant::Kind::Null;
        r.size = n > 0 ? static_cast<std::size_t>(n) : 0;
        break;
    }
    case SQLITE_BLOB: {
        r.p = static_cast<const char*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        r.kind = core::Variant::Kind::Bytes;
        r.size = n > 0 ? static_cast<std::size_t>(n) : 0;
        break;
    }
    default: r.kind = core::Variant::Kind::Null; break;
    }
}

} // namespace

// out must have room for one entry per column. Without a current row each of them is set to a
// default ValueView.
void Statement::viewRow(ValueView* out) const {
    if (!impl_) return;
    const auto& types = impl_->tr->valueTypes;
    const std::size_t n = types.size();
    if (!impl_->hasRow) {
        for (std::size_t i = 0; i < n; ++i) out[i] = ValueView{};
        return;
    }
    sqlite3_stmt* st = impl_->stmt;
    for (std::size_t i = 0; i < n; ++i)
        viewValue(sqlite3_column_value(st, static_cast<int>(i)), types[i] == ColumnType::DateTime, out[i]);
}

namespace detail {

void StatementImpl::unlistNow() {
    listed = false;
    std::erase(conn->openReaders, this);
}

// Lets the readers with a pending row finish through their callbacks before something writes or
// ends the transaction. Readers are taken in the order in which they were listed.
void Connection::finishOpenReaders() {
    if (openReaders.empty() || finishingReaders) return;
    // A callback may come back here, for instance through exec; the flag makes such an inner call
    // return at once.
    finishingReaders = true;
    try {
        const std::vector<StatementImpl*> readers = openReaders;   // each finish takes itself off
        for (StatementImpl* r : readers) {
            // An earlier callback may have destroyed this reader, so the pointer is looked up in
            // the live list before it is followed.
            if (std::find(openReaders.begin(), openReaders.end(), r) == openReaders.end() || r->stepping) continue;
            const std::function<void()> fn = r->finish;   // the callback may drop the statement
            if (fn) fn();
        }
    } catch (...) {
        finishingReaders = false;
        throw;
    }
    finishingReaders = false;
}

} // namespace detail

} // namespace db::sqlite
