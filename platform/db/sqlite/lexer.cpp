/*
 * Splits Oracle SQL text in two layers. pieceAt recognises a quote or comment starting at one
 * offset; scanPieces walks the whole text with it, and tokenize asks it before trying other
 * tokens, so both agree on where quotes and comments end. An unclosed quote is only flagged in the
 * span, and tokenize turns that flag into an Oracle error. Tokens come out in text order with one
 * End token last, and nothing is kept between calls.
 */
#include "db/sqlite/lexer.h"

#include <cctype>

#include "core/ascii.h"
#include "db/sqlite/errors.h"

namespace db::sqlite::dialect {

namespace {

// Bytes from 0x80 up count as letters, which keeps a UTF-8 letter of several bytes inside one
// identifier. The unsigned parameter keeps the argument of isalpha in its valid range.
bool identStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool identPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

} // namespace

// For a quote or comment the end lies past pos, so a caller that jumps to it makes progress. A
// Code result is empty, and the caller has to step on by itself.
Span pieceAt(std::string_view s, std::size_t pos) {
    Span sp;
    sp.begin = sp.end = pos;
    const std::size_t n = s.size();
    if (pos >= n) return sp;
    const char c = s[pos];
    if (c == '-' && pos + 1 < n && s[pos + 1] == '-') {
        sp.kind = Piece::LineComment;
        const std::size_t nl = s.find('\n', pos);
        sp.end = nl == std::string_view::npos ? n : nl;
    } else if (c == '/' && pos + 1 < n && s[pos + 1] == '*') {
        sp.kind = Piece::BlockComment;
        const std::size_t close = s.find("*/", pos + 2);
        sp.closed = close != std::string_view::npos;
        sp.end = sp.closed ? close + 2 : n;
    } else if (c == '\'') {
        sp.kind = Piece::String;
        std::size_t i = pos + 1;
        sp.closed = false;
        while (i < n) {
            if (s[i] == '\'') {
                // A doubled quote is stepped over as a pair. In 'a''b' the quotes at offsets 2 and
                // 3 are skipped, the one at 5 closes the string and the end is 6.
                if (i + 1 < n && s[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                ++i;
                sp.closed = true;
                break;
            }
            ++i;
        }
        sp.end = i;
    } else if (c == '"') {
        sp.kind = Piece::QuotedIdent;
        // No escape exists here: the next double quote closes the identifier.
        const std::size_t close = s.find('"', pos + 1);
        sp.closed = close != std::string_view::npos;
        sp.end = sp.closed ? close + 1 : n;
    }
    return sp;
}

// `code` marks where the pending run of code began and `i` where the scan stands. For a 'x' b the
// result is Code [0,2), String [2,5), Code [5,7).
std::vector<Span> scanPieces(std::string_view s) {
    std::vector<Span> out;
    std::size_t code = 0, i = 0;
    while (i < s.size()) {
        const Span sp = pieceAt(s, i);
        if (sp.kind == Piece::Code) {
            ++i;
            continue;
        }
        // Two pieces that touch leave no code between them, and this test keeps the empty span
        // out.
        if (i > code) out.push_back({Piece::Code, code, i, true});
        out.push_back(sp);
        i = code = sp.end;
    }
    if (s.size() > code) out.push_back({Piece::Code, code, s.size(), true});
    return out;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0, n = s.size();
    bool space = false;
    // The raw text runs from `start` to the current `i`, so `i` must already stand behind the
    // token when push is called. The space flag is cleared here and so describes the next token
    // only.
    auto push = [&](Tok k, std::string text, std::size_t start) {
        Token t;
        t.kind = k;
        t.text = std::move(text);
        t.raw = std::string(s.substr(start, i - start));
        t.pos = start;
        t.spaceBefore = space;
        out.push_back(std::move(t));
        space = false;
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) { ++i; space = true; continue; }
        std::size_t start = i;
        if (const Span piece = pieceAt(s, i); piece.kind != Piece::Code) {
            i = piece.end;
            switch (piece.kind) {
            case Piece::LineComment:
            case Piece::BlockComment:
                // A comment separates tokens just as a blank does.
                space = true;
                break;
            case Piece::String: {
                if (!piece.closed) raiseOra(1756, "quoted string not properly terminated");
                std::string v;
                // The bound stops before the closing quote. For '''' (end 4) the loop takes the
                // quote at 1, skips the one at 2 and stops, leaving a single quote; for '' it does
                // not run.
                for (std::size_t k = piece.begin + 1; k + 1 < piece.end; ++k) {
                    v += s[k];
                    if (s[k] == '\'') ++k;   // '' stands for one quote
                }
                push(Tok::String, std::move(v), start);
                break;
            }
            case Piece::QuotedIdent: {
                if (!piece.closed) raiseOra(1740, "missing double quote in identifier");
                std::string v(s.substr(piece.begin + 1, piece.end - piece.begin - 2));
                if (v.empty()) raiseOra(1741, "illegal zero-length identifier");
                push(Tok::QuotedIdent, std::move(v), start);
                break;
            }
            // Excluded by the condition above; the case is there so that the switch covers the
            // whole enum.
            case Piece::Code:
                break;
            }
            continue;
        }
        if (identStart(c)) {
            while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
            push(Tok::Ident, core::ascii::upper(s.substr(start, i - start)), start);
            continue;
        }
        // A number may start with its point, as in .5: the first digit loop then reads nothing and
        // the point is taken below.
        if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            // A point followed by another point is left alone, so 1..40 gives 1, the symbol .. and
            // 40.
            if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
                ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            // The exponent is taken only when a digit follows it. Otherwise `i` stays before the
            // e, and 2else gives the number 2 and the word ELSE.
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            push(Tok::Number, std::string(s.substr(start, i - start)), start);
            continue;
        }
        // This pair and the double colon must be tried before the bind branch, which would refuse
        // a colon with no name behind it.
        if (c == ':' && i + 1 < n && s[i + 1] == '=') { i += 2; push(Tok::Symbol, ":=", start); continue; }
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            // An escaped colon of the client layer; it reaches us as a plain colon.
            i += 2;
            push(Tok::Symbol, ":", start);
            continue;
        }
        // Bind names keep the case they were written in, unlike plain identifiers.
        if (c == ':') {
            std::size_t j = i + 1;
            if (j < n && s[j] == '"') {
                std::size_t end = s.find('"', j + 1);
                if (end == std::string_view::npos) raiseOra(1740, "missing double quote in identifier");
                std::string name(s.substr(j + 1, end - j - 1));
                i = end + 1;
                push(Tok::Bind, std::move(name), start);
                continue;
            }
            while (j < n && identPart(static_cast<unsigned char>(s[j]))) ++j;
            if (j == i + 1) raiseOra(911, "invalid character");
            std::string name(s.substr(i + 1, j - i - 1));
            i = j;
            push(Tok::Bind, std::move(name), start);
            continue;
        }
        // Pairs are tried before single characters, or <= would split into two symbols. Both !=
        // and ^= become <>, so later code has one spelling to handle.
        static const char* two[] = {"||", "<>", "!=", "^=", "<=", ">=", "=>", "..", "**"};
        bool matched = false;
        for (const char* t : two) {
            if (i + 1 < n && s[i] == t[0] && s[i + 1] == t[1]) {
                i += 2;
                std::string sym = t;
                if (sym == "!=" || sym == "^=") sym = "<>";
                push(Tok::Symbol, sym, start);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::string_view("(),.;+-*/=<>%@").find(static_cast<char>(c)) != std::string_view::npos) {
            ++i;
            push(Tok::Symbol, std::string(1, static_cast<char>(c)), start);
            continue;
        }
        raiseOra(911, "invalid character");
    }
    // Even an empty text yields this token, so the result has at least one element.
    Token end;
    end.kind = Tok::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace db::sqlite::dialect
