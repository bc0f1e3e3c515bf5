#pragma once
// Internals of the engine shared by its source files (never included by users:
// it brings in SQLite).
#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/sqlite/ast.h"
#include "db/sqlite/oraformat.h"
#include "db/sqlite/printer.h"
#include "db/sqlite/session.h"


namespace db::sqlite::detail {

enum class Command { None, CreateSequence, DropSequence, SetRole, Commit, Rollback, Noop, AlterSession,
                     Block, DualUpdate };

struct Connection;

// One statement text, translated, with its prepared forms ready for reuse.
struct Translation {
    std::string text;
    bool raw = false;
    StatementKind kind = StatementKind::Other;
    Command command = Command::None;
    dialect::StatementPtr ast;
    dialect::Printed printed;
    bool ddl = false;
    std::uint64_t schemaGen = 0, registryGen = 0;
    bool columnsReady = false;
    std::vector<ColumnInfo> columns;
    // A client's memo of the columns (see Statement::columnsMemo).
    const void* columnsMemoTag = nullptr;
    std::shared_ptr<const void> columnsMemo;
    std::vector<ColumnType> valueTypes;   // columns[i].type, kept together for reading rows
    std::vector<sqlite3_stmt*> pool;
    // Ready to run again, statement kept; each holds this translation until retire().
    std::vector<std::unique_ptr<struct StatementImpl>> idle;
    bool retired = false;
    // Translations of the statements and expressions inside a block, by node.
    std::map<const void*, dialect::Printed> inner;
    // The same with the binds named (comma-separated) holding dates.
    std::map<std::pair<const void*, std::string>, dialect::Printed> innerDates;
    // Binds whose type decides the SQL (positions, at most 64) and, by the mask
    // of those bound with dates, the translations printed with them as dates.
    std::vector<std::size_t> typedIndex;
    std::vector<std::string> typedNames;
    std::uint64_t dateMask = 0;
    bool isVariant = false;
    bool prelude = false;         // the first step has work: variants or FOR UPDATE
    std::weak_ptr<Translation> origin;
    std::map<std::uint64_t, std::shared_ptr<Translation>> variants;

    ~Translation();
};
using TranslationPtr = std::shared_ptr<Translation>;

// Hash of a statement text, eight bytes at a time (texts run to hundreds of
// characters and are looked up on every prepare).
inline std::size_t textHash(std::string_view s) noexcept {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = k ^ n;
    auto word = [](const char* q) {
        std::uint64_t w;
        std::memcpy(&w, q, sizeof w);
        return w;
    };
    auto mix = [](std::uint64_t x, std::uint64_t w) {
        x ^= w;
        x *= 0xFF51AFD7ED558CCDull;
        return x ^ (x >> 32);
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) h = mix(h, word(p + i));
    if (i < n) {
        std::uint64_t w = 0;
        if (n >= 8) w = word(p + n - 8);    // the last eight bytes, overlapping
        else std::memcpy(&w, p, n);
        h = mix(h, w);
    }
    h ^= h >> 29;
    h *= k;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// A text with its textHash, found without hashing it again.
struct HashedText {
    std::string_view text;
    std::size_t hash;
    friend bool operator==(const std::string& s, const HashedText& k) { return std::string_view(s) == k.text; }
    friend bool operator==(const HashedText& k, const std::string& s) { return std::string_view(s) == k.text; }
};

// Lookup of translations by text without building a key string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return textHash(s); }
    std::size_t operator()(const HashedText& k) const noexcept { return k.hash; }
};
using TranslationMap = std::unordered_map<std::string, TranslationPtr, TextHash, std::equal_to<>>;

struct Connection {
    sqlite3* db = nullptr;
    std::string path;
    SessionOptions options;
    SessionState state;
    Registry registry;
    RoleCheck roleCheck;
    std::function<core::DateTime()> clock;
    bool explicitTx = false;
    // SQLite ended the open transaction (explicit, or a block's own) by itself
    // after a failed statement: every statement and commit fails with
    // ORA-02091 until a rollback ends it.
    bool lost = false;
    std::vector<std::string> blockSavepoints;
    TranslationMap translations;      // Oracle texts
    TranslationMap rawTranslations;   // SQLite texts
    // The translation found last in each map: statements run in a loop find it
    // with one comparison of the text.
    TranslationPtr lastOracle, lastRaw;
    // A translation handed out once and never kept (SET ROLE: its text holds a password).
    TranslationPtr uncached;
    std::set<std::string> hiddenTables;   // upper-case stored names (hideTable)
    std::uint64_t schemaGen = 1;
    std::map<std::string, std::optional<dialect::TableColumns>> tableCache;
    std::map<std::string, std::int64_t> currvals;
    std::exception_ptr pending;           // raised inside a SQLite callback
    // While a block evaluates one of its expressions: texts then run to
    // PL/SQL's 32767 characters instead of SQL's 4000.
    int plsqlExpressions = 0;
    std::unique_ptr<Session> facade;      // a non-owning session for routines
    int busyTimeout = 0;
    // Statements read on demand with a row pending (see setFinishBeforeWrite).
    std::vector<struct StatementImpl*> openReaders;
    bool finishingReaders = false;
    std::map<std::string, std::string> links;   // attached link name -> file
    // The session state of the remote session behind each link (its own
    // flags and company), made on the first routine call through the link.
    std::map<std::string, SessionState> linkStates;
    // The link whose routine is running ("" for the local database): state
    // then holds that link's state and the local one waits in linkStates[""].
    std::string routineLink;
    // The NLS settings as the SQL functions read them: read again after
    // ALTER SESSION, after a routine call and, at the start of a statement
    // run, when the state's parameters have a new stamp (nlsStamp: the one
    // seen last).
    oraformat::Nls nls;
    bool nlsValid = false;
    std::uint64_t nlsStamp = 0;

    ~Connection();
    // Lets every open reader finish before a statement that is not a plain read.
    void finishOpenReaders();
    void exec(const std::string& sql);    // raw SQL without binds, errors mapped
    // The same for one statement run again and again (a block's SAVEPOINT and
    // RELEASE): prepared once and kept until the connection closes.
    void execKept(const std::string& sql);
    std::map<std::string, sqlite3_stmt*> kept;
    void retireAll();
};

// The cursor (see Statement::value): stmt; types, tr->valueTypes, read for
// every value of every row (set by useColumns whenever tr is set; a
// translation's columns never change once read); readable, `columns` while a
// row is current, 0 otherwise.
struct StatementImpl : RowCursor {
    Connection* conn = nullptr;
    TranslationPtr tr;
    std::size_t columns = 0;
    std::vector<core::Variant> values;    // parameter values (by position - 1)
    bool done = false;
    bool hasRow = false;
    // Back from the idle list: the parameters not bound again since are set to
    // Null before the next run (at most 64 are tracked; beyond that the
    // bindings are cleared when the statement goes idle).
    bool staleBinds = false;
    std::uint64_t boundSinceIdle = 0;
    std::int64_t changes = 0;
    // Reading on demand: called before the connection writes (see Statement).
    std::function<void()> finish;
    bool listed = false;      // in conn->openReaders
    bool stepping = false;

    ~StatementImpl();
    void useColumns() {
        types = tr->valueTypes.data();
        columns = tr->valueTypes.size();
    }
    // Takes the statement off conn->openReaders (a check inline: most never are on it).
    void unlist() {
        if (listed) unlistNow();
    }
    void unlistNow();
};

// Takes a translation (and its date variants) out of use: its idle
// statements and pooled prepared forms are finalized.
void retire(Translation& t);
// Gives a finished statement back to its translation for the next prepare of the
// same text; `impl` is left empty then (otherwise the caller destroys it).
void recycle(std::unique_ptr<StatementImpl>& impl);
// Binds Null to the parameters of a statement back from the idle list that were not bound again.
void clearStaleBinds(StatementImpl& impl);

// Maps a SQLite failure (or the exception a callback left behind) to an Oracle error.
[[noreturn]] void raiseFromSqlite(Connection& c, int rc, const std::string& sql);

// The catalog the printer reads: tables from the database, routines from the registry.
class SessionCatalog : public dialect::Catalog {
public:
    explicit SessionCatalog(Connection& c) : c_(c) {}
    const dialect::TableColumns* table(const std::string& name) override;
    std::string resolveTable(const std::string& name) override;
    bool isRoutine(const std::string& name) override { return c_.registry.find(name) != nullptr; }
    bool isVariable(const std::string& name) override { return variables && variables->count(name) > 0; }
    const Routine* routine(const std::string& name) override { return c_.registry.find(name); }
    std::string linkSchema(const std::string& link) override;
    const dialect::TableColumns* linkedTable(const std::string& schema, const std::string& name) override;
    dialect::EType variableType(const std::string& name) override {
        if (!variableTypes) return dialect::EType::Unknown;
        auto it = variableTypes->find(name);
        return it == variableTypes->end() ? dialect::EType::Unknown : it->second;
    }
    const std::set<std::string>* variables = nullptr;
    const std::map<std::string, dialect::EType>* variableTypes = nullptr;

private:
    Connection& c_;
};

// Oracle functions as SQLite functions on a connection.
void registerFunctions(Connection& c);

// Runs an anonymous block; binds are read and written by name.
void runBlock(Connection& c, Translation& tr, std::vector<std::string> const& bindNames,
              std::vector<core::Variant>& bindValues);

// Runs a routine of the registry already found, through `link` (the
// connection's routineLink for the local database): `in` holds the caller's
// arguments (the defaults are added here); the out and in-out ones are
// written back to `out` when one is given.
core::Variant invokeRoutine(Connection& c, std::shared_ptr<const Routine> r, const std::string& link,
                            std::vector<core::Variant> in, std::vector<core::Variant>* out);

// Binds a value (the empty text binds Null, as Oracle stores it).
void bindValue(sqlite3_stmt* st, int index, const core::Variant& v);
core::Variant readValue(sqlite3_stmt* st, int index, ColumnType type);

// Commits or rolls back the whole session, keeping the savepoints of running
// blocks. A commit that fails rolls back and leaves no transaction open.
void endTransaction(Connection& c, bool commit);
// Opens a write transaction (BEGIN IMMEDIATE, waiting up to the busy timeout)
// unless one is open.
void beginWrite(Connection& c);
// A savepoint inside a write transaction (opened first when there is none).
void openSavepoint(Connection& c, const std::string& name);
// True when SQLite ended the session's transaction (or a running block's) by
// itself, after a failed statement; stays true until a rollback ends it.
bool transactionLost(Connection& c);
// The same, read inline first: nothing can be lost outside a transaction or a block.
inline bool transactionLostNow(Connection& c) {
    return (c.lost || c.explicitTx || !c.blockSavepoints.empty()) && transactionLost(c);
}
[[noreturn]] void raiseTransactionLost();

} // namespace db::sqlite::detail
