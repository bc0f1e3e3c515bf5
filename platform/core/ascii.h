#pragma once
// Case of ASCII letters only: names of fields, parameters, classes, keywords
// and keys, where every other byte (a UTF-8 sequence included) stays as it is
// and the locale plays no part. Texts in Portuguese use core::upper/lower
// (core/utf.h) instead.
#include <string>
#include <string_view>

namespace core::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

inline std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lower(c);
    return r;
}

constexpr bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Whether `s` holds `word` at `at`, without regard to case.
constexpr bool matchesAt(std::string_view s, std::size_t at, std::string_view word) {
    return at <= s.size() && word.size() <= s.size() - at && equalNoCase(s.substr(at, word.size()), word);
}

constexpr bool startsWithNoCase(std::string_view s, std::string_view prefix) { return matchesAt(s, 0, prefix); }

// Looked for from each place the first character stands, in either case (a
// long text is scanned by find, not compared at every byte).
constexpr bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    const char forms[2] = {upper(needle[0]), lower(needle[0])};
    for (int k = 0; k < (forms[0] == forms[1] ? 1 : 2); ++k)
        for (std::size_t at = hay.find(forms[k]); at != std::string_view::npos && needle.size() <= hay.size() - at;
             at = hay.find(forms[k], at + 1))
            if (matchesAt(hay, at, needle)) return true;
    return false;
}

// Whether every byte of `s` is ASCII (then characters, UTF-16 units and bytes
// are one).
constexpr bool isAscii(std::string_view s) {
    unsigned char bits = 0;
    for (char c : s) bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

} // namespace core::ascii
