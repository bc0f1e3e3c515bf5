/*
 * Converts text between UTF-8 and UTF-16, measures and cuts UTF-8 text in UTF-16 units, and
 * changes case, trims and joins lines. UTF-8 is decoded in one place, decodeOne, which moves
 * forward on each call, so malformed input yields U+FFFD and cannot stall a loop. Cutting goes
 * through UTF-16 and back, while case mapping and trimming work on the bytes directly. No state is
 * kept between calls.
 */
#include "core/utf.h"

#include <cstdint>

namespace core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i; invalid sequences give U+FFFD
// and consume one byte.
char32_t decodeOne(std::string_view s, std::size_t& i) {
    // The index must lie inside s; the calling loops test that before each call.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes. A smaller result is an overlong form,
    // such as C0 80 for U+0000, and is refused below.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return kReplacement; }
    // A sequence cut off by the end of the text loses only its lead byte here, so a final E2 82
    // gives two replacement characters, one for each byte.
    if (i + static_cast<std::size_t>(len) > s.size()) { ++i; return kReplacement; }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
        // Each continuation byte adds six bits. For C3 A7, 03 shifted by six is C0, and with 27 it
        // becomes E7, the letter ç.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kReplacement; }
    i += static_cast<std::size_t>(len);
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The cast matters where char is signed: bytes of multi-byte characters would be negative there,
// count as blank and be trimmed away. Tabs, line ends and other control characters below the space
// are blank too.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // A byte of UTF-8 never yields more than one UTF-16 unit, so this is an upper bound.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = decodeOne(utf8, i);
        if (cp >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves F600, giving D83D
            // and DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                    (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
                appendUtf8(out, cp);
                // Steps over the low half already used; otherwise it would be met alone and add a
                // U+FFFD.
                ++i;
            } else {
                appendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// The low byte comes first whatever the machine's own byte order, and no byte order mark is
// written.
std::string utf16leBytes(std::string_view utf8) {
    const std::u16string u = toUtf16(utf8);
    std::string out;
    out.reserve(u.size() * 2);
    for (char16_t c : u) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Gives the size toUtf16 would produce, without building the string.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        n += decodeOne(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return n;
}

// Positions count from 1. A start below 1 is raised to 1 without shortening count. A cut through a
// surrogate pair leaves half of it, which toUtf8 turns into U+FFFD.
std::string copyUtf16(std::string_view utf8, long start, long count) {
    const std::u16string u = toUtf16(utf8);
    const long len = static_cast<long>(u.size());
    if (start < 1) start = 1;
    if (count <= 0 || start > len) return {};
    // Compared with what remains, since start + count could overflow for a huge count. With 5
    // units, start 4 and count 10, count becomes 2.
    if (count > len - start + 1) count = len - start + 1;
    return toUtf8(std::u16string_view(u).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

// Latin-1 letters are two-byte sequences C3 80..BF; capitals C3 80..9E (but not
// C3 97, the multiplication sign) pair with small letters C3 A0..BE (but not
// C3 B7, the division sign). Bytes that are not such letters pass unchanged.
std::string upper(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) {
                // ç is C3 A7 and Ç is C3 87. The byte length does not change, so the copy can be
                // edited in place.
                out[i + 1] = static_cast<char>(n - 0x20);
                ++i;
            } else if (n == 0xBF) {  // ÿ -> Ÿ (U+0178)
                out[i] = static_cast<char>(0xC5);
                out[i + 1] = static_cast<char>(0xB8);
                ++i;
            }
        }
    }
    return out;
}

std::string lower(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0x80 && n <= 0x9E && n != 0x97) {
                out[i + 1] = static_cast<char>(n + 0x20);
                ++i;
            }
        } else if (c == 0xC5 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) == 0xB8) {
            // Ÿ and ÿ are the one pair here whose lead byte differs, so both bytes are rewritten.
            out[i] = static_cast<char>(0xC3);
            out[i + 1] = static_cast<char>(0xBF);
            ++i;
        }
    }
    return out;
}

std::string trim(std::string_view s) { return std::string(trimmedView(s)); }

std::string trimLeft(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return std::string(s);
}

std::string trimRight(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string joinLines(std::string_view text) {
    std::string r;
    r.reserve(text.size() + 1);
    // A blank line passed to the callback still adds its space, so double spaces can remain
    // inside; the final trim clears only the ends.
    forEachLine(text, [&](std::string_view linha) {
        r.append(trimmedView(linha));
        r += ' ';
    });
    return std::string(trimmedView(r));
}

} // namespace core
