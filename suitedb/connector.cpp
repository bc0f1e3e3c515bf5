/*
 * Turns the parameters of a db::Database into an open SQLite session, wrapped as the callback that
 * makes its connections. With a user name the session comes from suitedb::connect and its user
 * check; without one the file is opened directly and handed over only if it lacks the suite's user
 * table. The two connector() forms differ in their settings: loaded at each connection, or fixed
 * when the connector is made.
 */
#include "suitedb/connector.h"

#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/utf.h"
#include "suitedb/suitedb.h"

namespace suitedb {

namespace {

std::unique_ptr<db::sqlite::Session> open(const db::Database& database, Settings settings) {
    std::string path = core::trim(database.paramValue("SERVER NAME"));
    if (path.empty()) path = core::trim(database.paramValue("PATH"));
    const std::string name = database.databaseName().empty() ? database.name() : database.databaseName();
    if (path.empty())
        throw core::Exception("Database '" + name + "': the parameter SERVER NAME names no database");
    const std::string user = core::trim(database.paramValue("USER NAME"));
    if (user.empty()) {
        // A database of another server, one without the suite's users (the
        // NFS-e gateway's own file): opened as it is. A suite database keeps
        // its user check.
        db::sqlite::SessionOptions options;
        // With create off, a mistyped path fails here instead of leaving a new, empty file behind.
        options.create = false;
        auto plain = std::make_unique<db::sqlite::Session>(path, options);
        if (!plain->tableExists("VELTA.USUARIO_BANCO")) return plain;
        throw core::Exception("Database '" + name + "': the parameter USER NAME names no user");
    }
    return std::make_unique<db::sqlite::Session>(
        connect(path, user, database.paramValue("PASSWORD"), std::move(settings)));
}

} // namespace

db::Database::Connector connector() {
    return [](const db::Database& database) { return open(database, Settings::load()); };
}

db::Database::Connector connector(Settings settings) {
    return [settings = std::move(settings)](const db::Database& database) { return open(database, settings); };
}

} // namespace suitedb
