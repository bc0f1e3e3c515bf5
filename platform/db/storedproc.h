#pragma once
// A call of a database procedure or function with in, out and in-out
// parameters. A function's answer arrives in the parameter of type Result.
#include <string>
#include <string_view>

#include "db/params.h"

namespace db {

class Database;

class StoredProc {
public:
    explicit StoredProc(std::string name = {});

    const char* className() const { return "TStoredProc"; }
    const std::string& name() const { return name_; }

    const std::string& databaseName() const { return databaseName_; }
    void setDatabaseName(std::string n) { databaseName_ = std::move(n); db_ = nullptr; }
    void setDatabase(Database* d);
    Database* database() const;

    // "SCHEMA.PACKAGE.PROCEDURE" or any shorter form the database resolves.
    const std::string& storedProcName() const { return procName_; }
    void setStoredProcName(std::string n);

    // In call order. Without parameters of its own, prepare() takes them from
    // the routine's declaration (with a "Result" parameter for a function).
    Params& params() { return params_; }
    Param& paramByName(std::string_view name) { return params_.byName(name); }
    int paramCount() const { return params_.count(); }

    void prepare();
    void unprepare() { prepared_ = false; }
    bool prepared() const { return prepared_; }
    // Runs the routine; out and in-out parameters and the result get their values.
    void execProc();

private:
    Database& requireDatabase();
    std::string name_;
    std::string databaseName_;
    Database* db_ = nullptr;
    std::string procName_;
    Params params_;
    bool prepared_ = false;
};

} // namespace db
