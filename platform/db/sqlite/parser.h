#pragma once
// Parser of Oracle SQL statements and anonymous PL/SQL blocks.
#include <string_view>

#include "db/sqlite/ast.h"

namespace db::sqlite::dialect {

// One statement (a trailing ";" is allowed; a block keeps its own). Throws
// core::DatabaseError naming the construct it does not understand.
StatementPtr parse(std::string_view text);

// One condition (or any expression) and nothing after it: the text must end
// where the expression does. Throws core::DatabaseError otherwise.
ExprPtr parseCondition(std::string_view text);

// Words that an unquoted identifier cannot be without changing what the
// parser reads (clause keywords, NULL, pseudo columns, ...).
bool isKeyword(std::string_view word);

} // namespace db::sqlite::dialect
