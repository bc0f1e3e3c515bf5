/*
 * Calls a stored procedure by name through its database's session. prepare() can fill the
 * parameter list from the session's registry; execProc() passes the values by position and stores
 * what comes back. Setting the database or the procedure name clears prepared_, so the next
 * execProc() prepares again.
 */
#include "db/storedproc.h"

#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"

namespace db {

StoredProc::StoredProc(std::string name) : name_(std::move(name)) {}

void StoredProc::setDatabase(Database* d) {
    db_ = d;
    databaseName_ = d ? d->databaseName() : std::string();
    prepared_ = false;
}

// A set pointer wins; otherwise the name is looked up on each call, and an empty name gives null.
Database* StoredProc::database() const {
    if (db_) return db_;
    return databaseName_.empty() ? nullptr : Database::find(databaseName_);
}

void StoredProc::setStoredProcName(std::string n) {
    procName_ = std::move(n);
    prepared_ = false;
}

Database& StoredProc::requireDatabase() {
    Database* d = database();
    if (!d) throw core::Exception("Database '" + databaseName_ + "' not found");
    if (!d->connected()) d->open();
    return *d;
}

void StoredProc::prepare() {
    Database& d = requireDatabase();
    if (procName_.empty()) throw core::Exception((name_.empty() ? std::string() : name_ + ": ") + "No stored procedure name");
    // A list that already has parameters is kept. A routine the registry does not know leaves it
    // empty without an error here.
    if (params_.empty()) {
        if (const sqlite::Routine* r = d.session().registry().find(procName_)) {
            for (const auto& p : r->params) {
                ParamType t = ParamType::Input;
                if (p.mode == sqlite::ParamMode::Out) t = ParamType::Output;
                else if (p.mode == sqlite::ParamMode::InOut) t = ParamType::InputOutput;
                params_.add(p.name, FieldType::Unknown, t);
            }
            if (r->isFunction) params_.add("Result", FieldType::Unknown, ParamType::Result);
        }
    }
    prepared_ = true;
}

void StoredProc::execProc() {
    Database& d = requireDatabase();
    if (!prepared_) prepare();
    std::vector<core::Variant> args;
    // Maps each argument to its parameter, as the Result has no argument: for Result, A, B it
    // holds 1, 2.
    std::vector<int> positions;
    int result = -1;
    for (int i = 0; i < params_.count(); ++i) {
        const Param& p = params_[i];
        if (p.paramType() == ParamType::Result) {
            result = i;
            continue;
        }
        // An Output parameter sends an empty value to hold its place, so later arguments keep
        // their positions.
        args.push_back(p.paramType() == ParamType::Output ? core::Variant() : p.boundValue());
        positions.push_back(i);
    }
    core::Variant answer = d.session().call(procName_, args);
    for (std::size_t k = 0; k < positions.size() && k < args.size(); ++k) {
        Param& p = params_[positions[k]];
        if (p.paramType() == ParamType::Output || p.paramType() == ParamType::InputOutput ||
            p.paramType() == ParamType::Unknown)
            p.setValue(args[k]);
    }
    if (result >= 0) params_[result].setValue(answer);
}

} // namespace db
