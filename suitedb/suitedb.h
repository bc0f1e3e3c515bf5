#pragma once
// The stand-in for the suite's Oracle server: its schemas, users, per-session
// state and the database packages the module calls.
//
//   suitedb::create(path)                      a new database file from the schema files
//   suitedb::connect(path, user, password)     a checked session, packages installed
//   suitedb::attach(session)                   installs the packages on a session opened elsewhere
//   suitedb::openOwner(path)                   the schema owner's session (tools that hold the file)
#include <string>
#include <vector>

#include "db/sqlite/session.h"
#include "suitedb/settings.h"

namespace suitedb {

struct SchemaFile {
    std::string schema;   // "VELTA_MAT"
    std::string text;     // Oracle DDL
};

// The schema files in the order they are run.
std::vector<SchemaFile> schemaFiles();

// Builds a new database file from the schema files. Refuses (core::Exception)
// a file that already exists and is not empty, so nothing is overwritten.
void create(const std::string& path);

// Creates every schema object in an open session on an empty database
// (tests use ":memory:"). The schema is built once per process (or read from
// the file VELTA_SUITEDB_MODELO names, an empty database that buildSchema
// made) and copied into each new database; a database that already holds
// objects, or a session inside a transaction, gets the scripts run instead.
void createSchema(db::sqlite::Session& session);

// Runs every schema file in the session: tables and sequences first, views
// last. What createSchema copies.
void buildSchema(db::sqlite::Session& session);

// Runs one file of Oracle DDL as createSchema does (a later issue's own objects).
void runSchemaScript(db::sqlite::Session& session, std::string_view script);

// Prepares a connection: registers the packages, procedures and functions,
// creates the session-private tables and installs the check of SET ROLE.
// Idempotent; sessions that adopt the same handle share it all.
void attach(db::sqlite::Session& session, Settings settings = Settings::load());

// Opens the database as `user` after checking the password against the
// stand-in's users; ORA-01017 (without any detail) when it does not match.
db::sqlite::Session connect(const std::string& path, const std::string& user,
                            const std::string& password, Settings settings = Settings::load());

// Opens the database as the schema owner VELTA without a password: for tools
// that hold the database file anyway (demo generator, console).
db::sqlite::Session openOwner(const std::string& path, Settings settings = Settings::load());

// Names of the tables whose rows are private to each session.
std::vector<std::string> sessionTables(db::sqlite::Session& session);

} // namespace suitedb
