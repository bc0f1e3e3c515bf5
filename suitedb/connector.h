#pragma once
// The stand-in as the database server of db::Database: a connector that opens
// a session of its own with suitedb::connect from the database's parameters.
//
//   db::Database::setConnector(suitedb::connector());
//
// Parameters read: "SERVER NAME" (else "PATH") names the database file,
// "USER NAME" the user, "PASSWORD" the user's password. The password is
// passed to the user check only: it is never logged, shown or put into an
// error text.
#include "db/database.h"
#include "suitedb/settings.h"

namespace suitedb {

// Reads the deployment settings (Settings::load) at each connection, so a
// changed role password setting applies to the next connection.
db::Database::Connector connector();

// Uses the given settings for every connection (tests, tools with their own
// settings).
db::Database::Connector connector(Settings settings);

} // namespace suitedb
