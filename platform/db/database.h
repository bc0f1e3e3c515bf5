#pragma once
// A database connection of the application: a name that queries refer to
// (case-insensitive, unique in the process), a parameter list of NAME=VALUE
// lines, a session of its own or one adopted from a host, the datasets opened
// on it, and transactions.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"
#include "db/handle.h"

namespace db::sqlite {
class Session;
}

namespace db {

class DataSet;

class Database {
public:
    explicit Database(std::string databaseName = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const char* className() const { return "TDatabase"; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // The name queries use ("Data_Base"); registering a name that another
    // database of the process holds throws.
    const std::string& databaseName() const { return databaseName_; }
    void setDatabaseName(std::string n);
    // The database of that name (case-insensitive); nullptr when none.
    static Database* find(std::string_view databaseName);
    // Throws "Database 'X' not found".
    static Database& byName(std::string_view databaseName);

    const std::string& driverName() const { return driverName_; }
    void setDriverName(std::string d) { driverName_ = std::move(d); }
    bool loginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool l) { loginPrompt_ = l; }

    // --- Parameters --------------------------------------------------------
    // One "NAME=VALUE" per line; the value is everything after the first "=".
    const std::vector<std::string>& params() const { return params_; }
    void setParams(std::vector<std::string> lines) { params_ = std::move(lines); }
    std::string paramsText() const;
    void setParamsText(std::string_view text);
    // Value of a parameter by name (case-insensitive), "" when absent.
    std::string paramValue(std::string_view name) const;
    bool hasParam(std::string_view name) const;
    void setParamValue(std::string_view name, std::string_view value);

    // --- Connection --------------------------------------------------------
    // Uses a session handle opened elsewhere (the host's). Adopting is not
    // connecting: the after-connect event does not run.
    void adopt(SessionHandle handle);
    // Lets go of an adopted handle (its connection stays open for its owner).
    void dropHandle();
    // Opens a session of its own from the parameters: "SERVER NAME" (or
    // "PATH") is the database file, "USER NAME" the user. Then runs
    // afterConnect; when that fails the session is closed again and the error
    // raised. Does nothing when connected.
    void open();
    // How a session of its own reaches the database server. By default the
    // parameter SERVER NAME (or PATH) names a database file opened directly;
    // a host or a test installs the server's own connector (which checks the
    // user's password and sets up the server side of the session). The
    // connector receives the parameter list and must never log or show the
    // "PASSWORD" parameter.
    using Connector = std::function<std::unique_ptr<sqlite::Session>(const Database&)>;
    static void setConnector(Connector connector);
    // Opens a session of its own that the source's session grants: the same
    // user on the same database, its password in no parameter. Then runs
    // afterConnect like open(). core::Exception when the source is not
    // connected or its session grants no other session.
    void openGranted(const Database& source);
    // Closes every dataset opened on it, then the session (an adopted one is
    // only let go).
    void close();
    bool connected() const;
    bool adopted() const { return adopted_; }
    // The session; throws when not connected. Its type is the driver's
    // (db/sqlite/session.h), which only the database layer, the server
    // stand-in and tests use.
    sqlite::Session& session();
    SessionHandle handle() const;

    std::function<void(Database&)> beforeConnect, afterConnect, beforeDisconnect, afterDisconnect;

    // --- Datasets ----------------------------------------------------------
    int dataSetCount() const { return static_cast<int>(dataSets_.size()); }
    DataSet& dataSet(int index) const;
    void closeDataSets();

    // --- Transactions ------------------------------------------------------
    // A transaction the database gave up after a failed statement (disk full,
    // I/O error, a lock) stays active and lost: statements, commits and a new
    // start fail with ORA-02091 until rollback() ends it.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    bool transactionLost() const;

    // Runs a statement with positional binds (":1", ":2", ... or names in order).
    std::int64_t execute(std::string_view sql, const std::vector<core::Variant>& binds = {});

    // Applies the cached updates of several datasets in one transaction and
    // commits them; on failure rolls back and keeps every cache.
    void applyUpdates(const std::vector<DataSet*>& dataSets);

private:
    friend class Query;
    friend class StoredProc;
    void attach(DataSet* d);
    void detach(DataSet* d);
    void releaseDataSets();

    std::string name_;
    std::string databaseName_;
    std::string driverName_ = "SQLITE";
    bool loginPrompt_ = false;
    std::vector<std::string> params_;
    std::unique_ptr<sqlite::Session> session_;
    bool adopted_ = false;
    std::vector<DataSet*> dataSets_;
};

} // namespace db
