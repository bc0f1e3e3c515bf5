#pragma once
// Splitting of SQL scripts into statements as the usual Oracle console does: a
// statement ends with ";" at the end of a line outside a PL/SQL block, or with a
// line holding only "/". Blocks (BEGIN / DECLARE) end only with "/" or at the end
// of the text.
#include <string>
#include <string_view>
#include <vector>

namespace db::sqlite {

struct ScriptStatement {
    std::string text;   // without the ending ";" (blocks keep their own)
    int line = 0;       // first line, 1-based
};

std::vector<ScriptStatement> splitScript(std::string_view script);

} // namespace db::sqlite
