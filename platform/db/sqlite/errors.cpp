/*
 * Builds and throws Oracle-style errors; the sign of a code is dropped, so 942 and -942 both read
 * ORA-00942, and both raising functions end in raiseOra's throw.
 */
#include "db/sqlite/errors.h"

#include <cstdio>
#include <cstdlib>

namespace db::sqlite {

std::string oraText(int code, const std::string& text) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORA-%05d: ", std::abs(code));
    return buf + text;
}

void raiseOra(int code, const std::string& text, const std::string& detail) {
    throw core::DatabaseError(std::abs(code), oraText(code, text), detail);
}

void raiseApplicationError(int code, const std::string& text) {
    raiseOra(std::abs(code), text);
}

} // namespace db::sqlite
