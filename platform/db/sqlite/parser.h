#pragma once
// Parser of Oracle SQL statements and anonymous PL/SQL blocks.
#include <string_view>

#include "db/sqlite/ast.h"

namespace db::sqlite::dialect {

// One statement (a trailing ";" is allowed; a block keeps its own). Throws
// core::DatabaseError naming the construct it does not understand.
StatementPtr parse(std::string_view text);

} // namespace db::sqlite::dialect
