#pragma once
// Replication mode of a session (VELTA.PKG_RPL): writes made between
// ENABLE_REPLICATION_MODE and DISABLE_REPLICATION_MODE come from replication and
// skip the checks that guard authorised documents.
#include "db/sqlite/session.h"

namespace suitedb::packages {

inline constexpr const char* kReplicationFlag = "VELTA.PKG_RPL.REPLICATION_MODE";

bool replicationMode(const db::sqlite::Session& s);

} // namespace suitedb::packages
