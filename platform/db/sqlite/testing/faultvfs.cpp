/*
 * Registers an SQLite VFS that wraps the default one and can make one chosen write, sync or lock
 * fail. faultyPath registers it and gives a URI that selects it; vOpen then pairs each file with
 * the system's own, and the f-functions forward to that file. Those that can fail ask failNow
 * first and return an error without touching the real file. The counters are global to the
 * process, so all files opened this way share one count and one armed failure.
 */
#include "db/sqlite/testing/faultvfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace db::sqlite::testing {

namespace {

constexpr const char* kVfsName = "velta-faults";

// Atomic, since connections on several threads may count at the same time.
std::atomic<int> calls{0};
std::atomic<int> failAt{0};
std::atomic<unsigned> failKinds{0};
std::atomic<bool> fired{false};

// Counts a call of `kind`; true when this one is to fail.
bool failNow(unsigned kind) {
    // Kinds that are not armed are not counted either. After armFault(2, SyncFault), for example,
    // writes and locks pass uncounted and the second sync fails. Before the first armFault the
    // mask is 0, so nothing counts.
    if (!(failKinds.load() & kind)) return false;
    const int n = ++calls;
    const int at = failAt.load();
    // at is 0 when disarmed and then matches no call. The exchange lets a single call report the
    // failure until armFault clears fired.
    if (at > 0 && n == at && !fired.exchange(true)) return true;
    return false;
}

sqlite3_vfs* realVfs = nullptr;

struct FaultFile {
    // Must stay the first member: SQLite only knows the sqlite3_file, and the casts between the
    // two types rely on both starting at the same address.
    sqlite3_file base;
    sqlite3_file* real;   // the system's file, stored right after this struct
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int fClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    // A real file without methods was never opened, so there is nothing to close.
    int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int fRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), buf, n, off); }
int fWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (failNow(WriteFault)) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    // Shares the write count, but reports its own I/O error instead of a full disk.
    if (failNow(WriteFault)) return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    if (failNow(SyncFault)) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int fLock(sqlite3_file* f, int level) {
    if (failNow(LockFault)) return SQLITE_IOERR_LOCK;
    return real(f)->pMethods->xLock(real(f), level);
}
int fUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int fCheckReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int fSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    // Only requests that take a lock count; releasing one goes straight through, as fUnlock does
    // for file locks.
    if ((flags & SQLITE_SHM_LOCK) && failNow(LockFault)) return SQLITE_IOERR_LOCK;
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

// Version 2: shared memory for WAL, no memory-mapped reads.
const sqlite3_io_methods kMethods = {
    2, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock, fCheckReserved, fFileControl,
    fSectorSize, fDeviceCharacteristics, fShmMap, fShmLock, fShmBarrier, fShmUnmap, nullptr, nullptr,
};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(file);
    // SQLite allocates szOsFile bytes for each file, which registerOnce sets to this struct plus
    // the system's file, so the space after the struct is there.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    // Cleared before the call so that the test below sees what xOpen set and not leftover memory.
    ff->real->pMethods = nullptr;
    int rc = realVfs->xOpen(realVfs, name, ff->real, flags, outFlags);
    // SQLite calls xClose even after a failed open when pMethods is set, so the wrapper has
    // methods exactly when the real file does.
    file->pMethods = ff->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) { return realVfs->xDelete(realVfs, name, syncDir); }
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return realVfs->xAccess(realVfs, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return realVfs->xFullPathname(realVfs, name, n, out);
}
int vRandomness(sqlite3_vfs*, int n, char* out) { return realVfs->xRandomness(realVfs, n, out); }
int vSleep(sqlite3_vfs*, int us) { return realVfs->xSleep(realVfs, us); }
int vCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int vGetLastError(sqlite3_vfs*, int n, char* out) { return realVfs->xGetLastError(realVfs, n, out); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return realVfs->xCurrentTimeInt64(realVfs, out); }

sqlite3_vfs faultVfs;

void registerOnce() {
    static std::once_flag once;
    // If the lambda throws, call_once leaves the flag unset and the next caller tries again.
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        if (!realVfs) throw std::runtime_error("no default SQLite VFS");
        faultVfs = sqlite3_vfs{};
        faultVfs.iVersion = 2;
        // Room for the wrapper and, right behind it, the system's own file object.
        faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + realVfs->szOsFile;
        faultVfs.mxPathname = realVfs->mxPathname;
        faultVfs.zName = kVfsName;
        faultVfs.xOpen = vOpen;
        faultVfs.xDelete = vDelete;
        faultVfs.xAccess = vAccess;
        faultVfs.xFullPathname = vFullPathname;
        faultVfs.xRandomness = vRandomness;
        faultVfs.xSleep = vSleep;
        faultVfs.xCurrentTime = vCurrentTime;
        faultVfs.xGetLastError = vGetLastError;
        faultVfs.xCurrentTimeInt64 = vCurrentTimeInt64;
        // The 0 keeps the system's VFS as the default, so only connections that name this one get
        // failures.
        if (sqlite3_vfs_register(&faultVfs, 0) != SQLITE_OK) throw std::runtime_error("cannot register the VFS");
    });
}

} // namespace

std::string faultyPath(const std::string& file) {
    registerOnce();
    std::string uri = "file:";
    for (char c : file) {
        // These characters have a meaning in a URI and would cut or change the file name. '#' is
        // 0x23, so its halves 2 and 3 give "%23".
        if (c == '?' || c == '#' || c == '%') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?vfs=" + kVfsName;
}

void armFault(int n, unsigned kinds) {
    registerOnce();
    // Clears the earlier outcome and count, so n is relative to this call: with n = 1 the next
    // call of an armed kind fails.
    fired = false;
    calls = 0;
    failKinds = kinds;
    failAt = n;
}

// Leaves failKinds and fired alone, so counting continues and faultFired still tells what
// happened.
void disarmFault() { failAt = 0; }

bool faultFired() { return fired.load(); }

int faultCalls() { return calls.load(); }

} // namespace db::sqlite::testing
