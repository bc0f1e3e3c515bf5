#pragma once
// Oracle-style database errors ("ORA-00001: ...") raised by the engine and by
// routines registered on a session.
#include <string>

#include "core/errors.h"

namespace db::sqlite {

// "ORA-" + five digits + ": " + text.
std::string oraText(int code, const std::string& text);

// The error as Oracle reports it; `detail` keeps the engine's own message.
[[noreturn]] void raiseOra(int code, const std::string& text, const std::string& detail = {});

// RAISE_APPLICATION_ERROR(-20001, 'x') -> "ORA-20001: x" (code given as 20001 or -20001).
[[noreturn]] void raiseApplicationError(int code, const std::string& text);

// Well-known codes.
namespace ora {
constexpr int UniqueViolated = 1;          // ORA-00001
constexpr int InvalidIdentifier = 904;     // ORA-00904
constexpr int TableNotFound = 942;         // ORA-00942
constexpr int SyntaxError = 900;           // ORA-00900 invalid SQL statement
constexpr int MissingExpression = 936;     // ORA-00936
constexpr int NotNullViolated = 1400;      // ORA-01400
constexpr int NoDataFound = 1403;          // ORA-01403
constexpr int TooManyRows = 1422;          // ORA-01422
constexpr int DivisorZero = 1476;          // ORA-01476
constexpr int InvalidNumber = 1722;        // ORA-01722
constexpr int DateFormat = 1830;           // ORA-01830 and neighbours
constexpr int SequenceNotFound = 2289;     // ORA-02289
constexpr int CheckViolated = 2290;        // ORA-02290
constexpr int Plsql = 6550;                // ORA-06550
constexpr int UnhandledUser = 6510;        // ORA-06510 unhandled user-defined exception
constexpr int Unsupported = 3001;          // ORA-03001 unimplemented feature
constexpr int RoleNotGranted = 1924;       // ORA-01924
constexpr int RolePassword = 1979;         // ORA-01979
constexpr int ObjectExists = 955;          // ORA-00955
constexpr int ValueTooLarge = 12899;       // ORA-12899
constexpr int Busy = 54;                   // ORA-00054 resource busy
constexpr int Internal = 600;              // ORA-00600
constexpr int NumericOverflow = 1426;      // ORA-01426 numeric overflow
constexpr int OutOfRange = 1428;           // ORA-01428 argument out of range
constexpr int NoSpace = 1653;              // ORA-01653 unable to extend
constexpr int IoError = 1114;              // ORA-01114 I/O error writing to the database file
constexpr int TransactionRolledBack = 2091;  // ORA-02091
}

} // namespace db::sqlite
