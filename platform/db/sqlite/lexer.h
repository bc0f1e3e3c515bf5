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

// Where the quotes and comments of a SQL text begin and end: the one scanner
// of them that the tokenizer, the parameter scan, the script splitters and the
// criterion checks share. '...' is a string ('' inside stays in it), "..." a
// quoted identifier, -- a comment up to the line's end (the line break is
// code), /* ... */ a block comment.
enum class Piece { Code, String, QuotedIdent, LineComment, BlockComment };

struct Span {
    Piece kind = Piece::Code;
    std::size_t begin = 0;   // byte offsets, [begin, end)
    std::size_t end = 0;
    bool closed = true;      // false: the quote or comment runs to the end of the text
};

// The quote or comment that starts at `pos`; a Code span ending at `pos` when none does.
Span pieceAt(std::string_view text, std::size_t pos);
// The whole text as spans in order, code between the quotes and comments (a
// Code span is never empty). Never throws.
std::vector<Span> scanPieces(std::string_view text);

// Throws core::DatabaseError (ORA-00911 invalid character, ORA-01756 quoted
// string not properly terminated, ...) on text it cannot split.
std::vector<Token> tokenize(std::string_view text);

} // namespace db::sqlite::dialect
