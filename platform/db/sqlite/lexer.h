#pragma once
// Tokenizer of Oracle SQL and PL/SQL text.
#include <string>
#include <string_view>
#include <vector>

namespace db::sqlite::dialect {

enum class Tok { Ident, QuotedIdent, String, Number, Bind, Symbol, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;     // Ident: upper case; QuotedIdent/String: value; Bind: name; Symbol: itself
    std::string raw;      // as written (for column names of expressions)
    std::size_t pos = 0;  // byte offset in the text
    bool spaceBefore = false;

    bool is(Tok k, std::string_view t) const { return kind == k && text == t; }
    bool isWord(std::string_view w) const { return kind == Tok::Ident && text == w; }
    bool isSym(std::string_view s) const { return kind == Tok::Symbol && text == s; }
};

// Throws core::DatabaseError (ORA-00911 invalid character, ORA-01756 quoted
// string not properly terminated, ...) on text it cannot split.
std::vector<Token> tokenize(std::string_view text);

} // namespace db::sqlite::dialect
