#pragma once
// Puts a prepared statement back to its start when a scope ends, however it
// ends, so that a failed step or execution never leaves it running.
#include "db/sqlite/session.h"

namespace db::sqlite {

class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement) : statement_(statement) {}
    ~ResetOnExit() {
        try {
            statement_.reset();
        } catch (...) {
            // A reset reports the last step's error again; that error is already on its way.
        }
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& statement_;
};

} // namespace db::sqlite
