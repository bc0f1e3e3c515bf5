#pragma once
// A transaction of one scope on a database. Leaving the scope without commit()
// rolls back what the scope owns, also when an exception leaves it.
//
//   db::Transaction t(base);     // joins the caller's transaction or begins one
//   ... statements ...
//   t.commit();                  // commits only a transaction this scope began
#include <string>

namespace db {

class Database;

class Transaction {
public:
    enum class Mode {
        // Joins an active transaction, which stays its owner's (commit() and
        // the destructor leave it alone); begins one of its own otherwise.
        Join,
        // Takes over an active transaction: this scope ends it, by commit() or
        // by rolling back, as if it had begun it; begins one otherwise.
        Take,
        // Begins a transaction of its own; throws when one is active.
        Begin,
    };

    explicit Transaction(Database& database, Mode mode = Mode::Join);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits the transaction this scope ends; does nothing to a joined one,
    // unless the database lost it: then every commit fails with ORA-02091
    // until the owner rolls back. A failed commit leaves the scope
    // uncommitted, so it still rolls back.
    void commit();
    // Rolls back the transaction this scope ends at once (a joined one is left
    // to its owner). Errors of the rollback itself are swallowed.
    void rollback() noexcept;

    // Whether this scope ends the transaction (began or took it over).
    bool owns() const { return owns_; }
    // Whether commit() or rollback() has ended the scope.
    bool done() const { return done_; }

private:
    Database& database_;
    bool owns_ = false;
    bool done_ = false;
};

} // namespace db
