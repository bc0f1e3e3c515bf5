/*
 * Counts the statements on a session's SQLite connection by walking SQLite's own list until it
 * returns null.
 */
#include "db/sqlite/testing/statements.h"

#include <sqlite3.h>

namespace db::sqlite::testing {

int preparedStatements(Session& session) {
    auto* db = static_cast<sqlite3*>(session.nativeSqlite());
    int n = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) ++n;
    return n;
}

} // namespace db::sqlite::testing
