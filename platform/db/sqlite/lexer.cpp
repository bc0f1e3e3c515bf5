#include "db/sqlite/lexer.h"

#include <cctype>

#include "db/sqlite/errors.h"

namespace db::sqlite::dialect {

namespace {

bool identStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool identPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

} // namespace

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0, n = s.size();
    bool space = false;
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
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            space = true;
            continue;
        }
        std::size_t start = i;
        if (c == '\'') {
            std::string v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') { v += '\''; i += 2; continue; }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed) raiseOra(1756, "quoted string not properly terminated");
            push(Tok::String, std::move(v), start);
            continue;
        }
        if (c == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) raiseOra(1740, "missing double quote in identifier");
            std::string v(s.substr(i + 1, end - i - 1));
            if (v.empty()) raiseOra(1741, "illegal zero-length identifier");
            i = end + 1;
            push(Tok::QuotedIdent, std::move(v), start);
            continue;
        }
        if (identStart(c)) {
            while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
            push(Tok::Ident, upperAscii(s.substr(start, i - start)), start);
            continue;
        }
        if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
                ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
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
        if (c == ':' && i + 1 < n && s[i + 1] == '=') { i += 2; push(Tok::Symbol, ":=", start); continue; }
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            // An escaped colon of the client layer; it reaches us as a plain colon.
            i += 2;
            push(Tok::Symbol, ":", start);
            continue;
        }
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
    Token end;
    end.kind = Tok::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace db::sqlite::dialect
