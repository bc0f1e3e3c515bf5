#pragma once
// What a session's connection still holds prepared, for tests of its caches.
#include "db/sqlite/session.h"

namespace db::sqlite::testing {

// SQLite statements prepared on the session's connection and not finalized
// (live statements, the idle ones kept for reuse and the pooled prepared forms).
int preparedStatements(Session& session);

} // namespace db::sqlite::testing
