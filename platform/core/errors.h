#pragma once
// Exception types shared by every layer.
#include <stdexcept>
#include <string>
#include <utility>

namespace core {

// Plain error with a message for the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Ends the current operation without any message (the silent abort).
// The application's exception hook never reports it.
class Abort : public Exception {
public:
    Abort() : Exception("Operação cancelada") {}
};

// A value could not be converted (text to number, text to date, ...).
class ConvertError : public Exception {
public:
    using Exception::Exception;
};

// An error reported by the database. `code` is the Oracle-style error number
// (1 for ORA-00001, 20001 for ORA-20001, 0 when there is none); `what()` is the
// full text as Oracle shows it ("ORA-00001: unique constraint ... violated").
// `detail` keeps technical information (the engine's own message).
class DatabaseError : public Exception {
public:
    DatabaseError(int code, const std::string& message, std::string detail = {})
        : Exception(message), code_(code), detail_(std::move(detail)) {}
    int code() const { return code_; }
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

// Throws core::Abort.
[[noreturn]] inline void abort() { throw Abort(); }

} // namespace core
