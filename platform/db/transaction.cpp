#include "db/transaction.h"

#include "core/errors.h"
#include "db/database.h"

namespace db {

Transaction::Transaction(Database& database, Mode mode) : database_(database) {
    // A lost transaction counts as active: a scope joins or takes it over (its
    // statements and commits then fail with ORA-02091) and never begins a
    // fresh one inside it.
    if (database_.inTransaction()) {
        if (mode == Mode::Begin) {
            if (database_.transactionLost()) database_.startTransaction();   // raises ORA-02091
            throw core::Exception("A transaction is already active");
        }
        owns_ = mode == Mode::Take;
        return;
    }
    database_.startTransaction();
    owns_ = true;
}

Transaction::~Transaction() {
    if (!done_) rollback();
}

void Transaction::commit() {
    if (done_) throw core::Exception("The transaction has already ended");
    // Committing a lost transaction fails (ORA-02091) also in a joined scope:
    // the work the scope did is gone with its owner's.
    if ((owns_ && database_.inTransaction()) || database_.transactionLost()) database_.commit();
    done_ = true;
}

void Transaction::rollback() noexcept {
    if (done_) return;
    done_ = true;
    if (!owns_) return;
    try {
        if (database_.inTransaction()) database_.rollback();
    } catch (...) {
        // The session may be gone already; there is nothing left to undo then.
    }
}

} // namespace db
