#pragma once
// Internals of the engine shared by its source files (never included by users:
// it brings in SQLite).
#include <sqlite3.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/sqlite/ast.h"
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
    std::vector<sqlite3_stmt*> pool;
    std::vector<std::unique_ptr<struct StatementImpl>> idle;   // ready to run again, statement kept
    bool retired = false;
    // Translations of the statements and expressions inside a block, by node.
    std::map<const void*, dialect::Printed> inner;

    ~Translation();
};
using TranslationPtr = std::shared_ptr<Translation>;

// Lookup of translations by text without building a key string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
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
    std::vector<std::string> blockSavepoints;
    int savepointSeq = 0;
    TranslationMap translations;      // Oracle texts
    TranslationMap rawTranslations;   // SQLite texts
    std::uint64_t schemaGen = 1;
    std::map<std::string, std::optional<dialect::TableColumns>> tableCache;
    std::map<std::string, std::int64_t> currvals;
    std::exception_ptr pending;           // raised inside a SQLite callback
    std::unique_ptr<Session> facade;      // a non-owning session for routines
    int busyTimeout = 0;

    ~Connection();
    void exec(const std::string& sql);    // raw SQL without binds, errors mapped
    void retireAll();
};

struct StatementImpl {
    Connection* conn = nullptr;
    TranslationPtr tr;
    sqlite3_stmt* stmt = nullptr;
    std::vector<core::Variant> values;    // parameter values (by position - 1)
    bool done = false;
    bool hasRow = false;
    std::int64_t changes = 0;

    ~StatementImpl();
};

// Gives a finished statement back to its translation for the next prepare of the same text.
void recycle(std::unique_ptr<StatementImpl> impl);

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
    const std::set<std::string>* variables = nullptr;

private:
    Connection& c_;
};

// Oracle functions as SQLite functions on a connection.
void registerFunctions(Connection& c);

// Runs an anonymous block; binds are read and written by name.
void runBlock(Connection& c, Translation& tr, std::vector<std::string> const& bindNames,
              std::vector<core::Variant>& bindValues);

// Binds a value (the empty text binds Null, as Oracle stores it).
void bindValue(sqlite3_stmt* st, int index, const core::Variant& v);
core::Variant readValue(sqlite3_stmt* st, int index, ColumnType type);

// Commits or rolls back the whole session, keeping the savepoints of running blocks.
void endTransaction(Connection& c, bool commit);

} // namespace db::sqlite::detail
