/*
 * Keeps named connections in a process-wide registry and runs the life of a connection:
 * parameters, session, attached datasets and transactions. open() and openGranted() build a
 * session and store it in session_ before afterConnect runs; adopt() wraps a foreign handle and
 * sets adopted_, which later decides whether close() ends the session or just lets go of it.
 * Leaving a connection goes through releaseDataSets() before the session is reset, so the datasets
 * stop using it while it still exists. Statements and transaction changes reach the session
 * through session(), which throws when there is none.
 */
#include "db/database.h"

#include <algorithm>

#include "core/errors.h"
#include "core/utf.h"
#include "db/dataset.h"
#include "db/sqlite/session.h"
#include "db/sqltext.h"
#include "db/transaction.h"

namespace db {

namespace {

std::vector<Database*>& registry() {
    static std::vector<Database*> r;
    return r;
}

std::string_view paramName(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

} // namespace

Database::Database(std::string databaseName) {
    if (!databaseName.empty()) setDatabaseName(std::move(databaseName));
}

Database::~Database() {
    try {
        // Events and the driver may throw while closing, and an exception leaving a destructor
        // would end the program.
        close();
    } catch (...) {
    }
    const auto sets = dataSets_;
    // The list is emptied before the datasets are told, so a dataset that calls detach() in reply
    // finds nothing to take out, and the loop over the copy is undisturbed.
    dataSets_.clear();
    for (DataSet* d : sets) d->databaseClosing(true);
    std::erase(registry(), this);
}

void Database::setDatabaseName(std::string n) {
    // A change in letter case alone keeps the registry entry, since the registry holds the object
    // and not its name.
    if (sameName(n, databaseName_)) {
        databaseName_ = std::move(n);
        return;
    }
    if (!n.empty()) {
        // Checked before the old entry is removed, so a refused name leaves the database
        // registered as it was.
        Database* other = find(n);
        if (other && other != this) throw core::Exception("Duplicate database name '" + n + "'");
    }
    std::erase(registry(), this);
    databaseName_ = std::move(n);
    if (!databaseName_.empty()) registry().push_back(this);
}

Database* Database::find(std::string_view databaseName) {
    for (Database* d : registry())
        if (sameName(d->databaseName_, databaseName)) return d;
    return nullptr;
}

Database& Database::byName(std::string_view databaseName) {
    if (Database* d = find(databaseName)) return *d;
    throw core::Exception("Database '" + std::string(databaseName) + "' not found");
}

// --- Parameters ------------------------------------------------------------------

std::string Database::paramsText() const {
    std::string r;
    for (const auto& l : params_) {
        r += l;
        r += '\n';
    }
    return r;
}

// Accepts LF, CR and CR LF as line ends. The pair is taken as one, so "A=1\r\nB=2" gives two lines
// with no empty one between them. A text that finishes with a line end adds no empty last line.
void Database::setParamsText(std::string_view text) {
    params_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            params_.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) params_.emplace_back(text.substr(start));
}

std::string Database::paramValue(std::string_view name) const {
    for (const auto& l : params_) {
        if (sameName(core::trim(paramName(l)), core::trim(name))) {
            const std::size_t eq = l.find('=');
            return eq == std::string::npos ? std::string() : l.substr(eq + 1);
        }
    }
    return {};
}

bool Database::hasParam(std::string_view name) const {
    for (const auto& l : params_)
        if (sameName(core::trim(paramName(l)), core::trim(name))) return true;
    return false;
}

// Replaces the first line of that name and keeps its spelling: setting language to 2 turns
// LANGUAGE=3 into LANGUAGE=2. A new name is added at the end.
void Database::setParamValue(std::string_view name, std::string_view value) {
    for (auto& l : params_) {
        if (sameName(core::trim(paramName(l)), core::trim(name))) {
            l = std::string(paramName(l)) + "=" + std::string(value);
            return;
        }
    }
    params_.push_back(std::string(name) + "=" + std::string(value));
}

// --- Connection ------------------------------------------------------------------

bool Database::connected() const { return session_ && session_->isOpen(); }

sqlite::Session& Database::session() {
    if (!connected())
        throw core::Exception("Database '" + (databaseName_.empty() ? name_ : databaseName_) +
                              "' is not connected");
    return *session_;
}

SessionHandle Database::handle() const { return session_ ? session_->handle() : nullptr; }

void Database::adopt(SessionHandle handle) {
    if (!handle) throw core::Exception("No database handle to adopt");
    close();
    session_ = std::make_unique<sqlite::Session>(sqlite::Session::adopt(handle));
    adopted_ = true;
}

// Closing one dataset can run handlers that detach others, so the loop walks a copy and skips
// those no longer attached.
void Database::releaseDataSets() {
    const auto sets = dataSets_;
    for (DataSet* d : sets)
        if (std::find(dataSets_.begin(), dataSets_.end(), d) != dataSets_.end()) d->databaseClosing(false);
}

void Database::dropHandle() {
    if (!session_) return;
    releaseDataSets();
    session_.reset();
    adopted_ = false;
}

namespace {
Database::Connector& connectorSlot() {
    static Database::Connector connector;
    return connector;
}
} // namespace

void Database::setConnector(Connector connector) { connectorSlot() = std::move(connector); }

void Database::openGranted(const Database& source) {
    if (connected()) return;
    if (!source.connected() || !source.session_ || !source.session_->state().grantSession)
        throw core::Exception("Database '" + databaseName_ + "': the connection '" + source.databaseName_ +
                              "' grants no session of its own");
    if (beforeConnect) beforeConnect(*this);
    std::unique_ptr<sqlite::Session> s = source.session_->state().grantSession();
    if (!s) throw core::Exception("Database '" + databaseName_ + "': the connection was refused");
    session_ = std::move(s);
    adopted_ = false;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            releaseDataSets();
            session_.reset();
            throw;
        }
    }
}

void Database::open() {
    if (connected()) return;
    if (beforeConnect) beforeConnect(*this);
    std::unique_ptr<sqlite::Session> s;
    if (Connector& connector = connectorSlot()) {
        s = connector(*this);
        if (!s) throw core::Exception("Database '" + databaseName_ + "': the connection was refused");
    } else {
        std::string path = paramValue("SERVER NAME");
        if (path.empty()) path = paramValue("PATH");
        if (path.empty())
            throw core::Exception("Database '" + databaseName_ + "': the parameter SERVER NAME names no database");
        sqlite::SessionOptions options;
        const std::string user = core::upper(core::trim(paramValue("USER NAME")));
        if (!user.empty()) options.user = user;
        s = std::make_unique<sqlite::Session>();
        s->open(path, options);
    }
    // Stored before afterConnect runs, because the handler works through session(), which throws
    // while there is none. If the handler throws, datasets it opened are closed before the session
    // goes.
    session_ = std::move(s);
    adopted_ = false;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            releaseDataSets();
            session_.reset();
            throw;
        }
    }
}

void Database::close() {
    if (!session_) return;
    if (beforeDisconnect) beforeDisconnect(*this);
    releaseDataSets();
    if (adopted_) {
        session_.reset();
    } else {
        // A session of its own ends its open transaction before closing. For an adopted one the
        // transaction is left to the host, who may still be using it.
        if (session_->isOpen() && session_->inTransaction()) session_->rollback();
        session_->close();
        session_.reset();
    }
    adopted_ = false;
    if (afterDisconnect) afterDisconnect(*this);
}

// --- Datasets --------------------------------------------------------------------

DataSet& Database::dataSet(int index) const {
    if (index < 0 || index >= dataSetCount())
        throw core::Exception("Dataset index out of range (" + std::to_string(index) + ")");
    return *dataSets_[static_cast<std::size_t>(index)];
}

void Database::attach(DataSet* d) {
    if (std::find(dataSets_.begin(), dataSets_.end(), d) == dataSets_.end()) dataSets_.push_back(d);
}

void Database::detach(DataSet* d) { std::erase(dataSets_, d); }

void Database::closeDataSets() {
    const auto sets = dataSets_;
    for (DataSet* d : sets)
        if (std::find(dataSets_.begin(), dataSets_.end(), d) != dataSets_.end()) d->close();
}

// --- Transactions ----------------------------------------------------------------

void Database::startTransaction() {
    sqlite::Session& s = session();
    if (s.inTransaction() && !s.transactionLost()) throw core::Exception("A transaction is already active");
    s.begin();   // ORA-02091 on a lost transaction
}

void Database::commit() { session().commit(); }

void Database::rollback() { session().rollback(); }

bool Database::inTransaction() const { return connected() && session_->inTransaction(); }

bool Database::transactionLost() const { return connected() && session_->transactionLost(); }

std::int64_t Database::execute(std::string_view sql, const std::vector<core::Variant>& binds) {
    return session().execute(sql, binds);
}

void Database::applyUpdates(const std::vector<DataSet*>& dataSets) {
    Transaction transaction(*this, Transaction::Mode::Begin);
    for (DataSet* d : dataSets) d->applyUpdates();
    transaction.commit();
    // The caches are cleared after the commit and for the whole set. If an apply or the commit
    // throws, this loop isn't reached and the changes are still there to apply again.
    for (DataSet* d : dataSets) d->commitUpdates();
}

} // namespace db
