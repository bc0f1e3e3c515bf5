#include "db/transaction.h"

#include "core/errors.h"
#include "db/database.h"

namespace db {

Transaction::Transaction(Database& database, Mode mode) : database_(database) {
    if (database_.inTransaction()) {
        if (mode == Mode::Begin) throw core::Exception("A transaction is already active");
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
    if (owns_ && database_.inTransaction()) database_.commit();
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
