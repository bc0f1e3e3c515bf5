#pragma once
// A database file whose writes, syncs and locks fail on demand, for tests that
// check what a failure at any point of a save leaves behind.
//
// Files opened through `faultyPath` go through a VFS that passes every call to
// the system's own and counts the writes, syncs and lock requests of all its
// files. `armFault(n)` makes the n-th counted call from then on fail once
// (a write with "disk full", a sync or a lock with an I/O error); the calls
// after it work again, so a retry can succeed.
#include <string>

namespace db::sqlite::testing {

enum FaultKind : unsigned {
    WriteFault = 1,   // xWrite and xTruncate: SQLITE_FULL
    SyncFault = 2,    // xSync: SQLITE_IOERR_FSYNC
    LockFault = 4,    // taking a file or shared-memory lock: SQLITE_IOERR_LOCK
    AnyFault = WriteFault | SyncFault | LockFault,
};

// The URI that opens `file` through the failing VFS (registered on first use).
std::string faultyPath(const std::string& file);

// From now on, the n-th counted call (1-based) fails once; counting restarts.
void armFault(int n, unsigned kinds = AnyFault);
// No call fails; counting goes on.
void disarmFault();
// Whether the armed failure has happened.
bool faultFired();
// Counted calls since the last armFault.
int faultCalls();

} // namespace db::sqlite::testing
