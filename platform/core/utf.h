#pragma once
// UTF-8 <-> UTF-16 helpers for routines defined over UTF-16 code units.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// The UTF-16LE bytes of a text (two bytes per code unit, low byte first).
std::string utf16leBytes(std::string_view utf8);

// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view utf8);

// Substring by UTF-16 code units, 1-based start as the platform's Copy:
// copyUtf16("ação", 2, 2) == "çã". Out-of-range values clamp.
std::string copyUtf16(std::string_view utf8, long start, long count);

// Upper/lower case of Portuguese texts (ASCII and Latin-1 letters such as ç, ã, é).
std::string upper(std::string_view utf8);
std::string lower(std::string_view utf8);

// Trim of blanks and control characters (<= ' ') at both ends / left / right.
std::string trim(std::string_view s);
// The part of `s` that trim keeps, without a copy.
inline std::string_view trimmedView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Calls line(view) for each line of the text: CR, LF and CR LF each end a
// line, a last line without a break counts, an empty text has none.
template <class Line>
void forEachLine(std::string_view text, Line&& line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        line(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) line(text.substr(start));
}

// The lines trimmed, each followed by one blank, the whole trimmed: the lines
// joined by single blanks, where an empty line leaves a double blank.
std::string joinLines(std::string_view text);

} // namespace core
