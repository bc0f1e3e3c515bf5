/*
 * Parses an edit mask into a row of cells, one per shown position, and uses them to lay values
 * into the mask or take them out again. The constructor does all the parsing; the other methods
 * and the free functions only walk the cells, usually with a second index into the text. Text
 * passes through UTF-32 so that one cell matches one code point. The date and time separators are
 * read from the global settings during parsing, so a mask keeps those in force when it was built.
 */
#include "core/editmask.h"

#include "core/format.h"
#include "core/utf.h"

namespace core {

std::u32string toUtf32(std::string_view utf8) {
    const std::u16string u = toUtf16(utf8);
    std::u32string r;
    r.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) {
            // Joins a surrogate pair: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
            // The extra ++i steps over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        r += c;
    }
    return r;
}

std::string fromUtf32(std::u32string_view s) {
    std::u16string u;
    u.reserve(s.size());
    for (char32_t c : s) {
        if (c >= 0x10000) {
            c -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (c >> 10));
            u += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            u += static_cast<char16_t>(c);
        }
    }
    return toUtf8(u);
}

namespace {

bool isLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c < 0xC0) return false;
    const std::string s = fromUtf32(std::u32string(1, c));
    // Outside ASCII a letter is recognised by having different upper and lower forms, so 'ç'
    // passes and a character without case does not.
    return upper(s) != lower(s);
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

} // namespace

// Works in two passes: the first splits the text at ';' into at most three fields, the second
// turns the first field into cells.
EditMask::EditMask(std::string_view maskText) : source_(maskText) {
    const std::u32string m = toUtf32(maskText);
    // The mask, then the fields after unescaped ';'.
    std::vector<std::u32string> fields(1);
    for (std::size_t i = 0; i < m.size(); ++i) {
        // The backslash is copied along with its character, so an escaped ';' does not split the
        // mask and the second pass still sees the escape.
        if (m[i] == U'\\' && i + 1 < m.size() && fields.size() == 1) {
            fields.back() += m[i];
            fields.back() += m[++i];
            continue;
        }
        // Once three fields exist a further ';' is ordinary text, so "99;0;;" makes ';' the blank
        // character.
        if (m[i] == U';' && fields.size() < 3) {
            fields.emplace_back();
            continue;
        }
        fields.back() += m[i];
    }
    // Only the first character of each extra field counts, and an empty field leaves the default
    // in place.
    if (fields.size() > 1 && !fields[1].empty()) saveLiterals_ = fields[1][0] != U'0';
    if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];

    Case current = Case::None;
    const std::u32string& p = fields[0];
    // Directives use continue, which goes on with the loop and adds no cell; the other characters
    // break out of the switch and reach push_back with the case then in force.
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Cell cell;
        switch (c) {
        case U'!': reverse_ = true; continue;
        case U'>':
            if (i + 1 < p.size() && p[i + 1] == U'<') {
                current = Case::None;
                ++i;
            } else {
                current = Case::Upper;
            }
            continue;
        case U'<':
            if (i + 1 < p.size() && p[i + 1] == U'>') {   // "<>": no case change from here
                current = Case::None;
                ++i;
            } else {
                current = Case::Lower;
            }
            continue;
        case U'\\':
            // A backslash at the very end has nothing to escape and adds no cell.
            if (i + 1 < p.size()) cell.literal = p[++i];
            else continue;
            break;
        case U'0': cell.input = Input::Digit; break;
        case U'9': cell.input = Input::DigitOpt; break;
        case U'#': cell.input = Input::DigitSign; break;
        case U'L': cell.input = Input::Letter; break;
        case U'l': cell.input = Input::LetterOpt; break;
        case U'A': cell.input = Input::AlphaNum; break;
        case U'a': cell.input = Input::AlphaNumOpt; break;
        case U'C': cell.input = Input::Any; break;
        case U'c': cell.input = Input::AnyOpt; break;
        case U'_': cell.literal = U' '; break;
        case U'/': cell.literal = static_cast<char32_t>(FormatSettings::global().dateSeparator); break;
        case U':': cell.literal = static_cast<char32_t>(FormatSettings::global().timeSeparator); break;
        default: cell.literal = c; break;
        }
        cell.charCase = current;
        cells_.push_back(cell);
    }
}

bool EditMask::accepts(const Cell& cell, char32_t c) {
    switch (cell.input) {
    case Input::Digit: case Input::DigitOpt: return isDigit(c);
    case Input::DigitSign: return isDigit(c) || c == U'+' || c == U'-';
    case Input::Letter: case Input::LetterOpt: return isLetter(c);
    case Input::AlphaNum: case Input::AlphaNumOpt: return isLetter(c) || isDigit(c);
    case Input::Any: case Input::AnyOpt: return c >= 32;
    // A literal position takes no typed character, not even its own literal.
    case Input::None: return false;
    }
    return false;
}

char32_t EditMask::applyCase(const Cell& cell, char32_t c) {
    if (cell.charCase == Case::None) return c;
    if (c < 0x80) {
        if (cell.charCase == Case::Upper && c >= U'a' && c <= U'z') return c - 32;
        if (cell.charCase == Case::Lower && c >= U'A' && c <= U'Z') return c + 32;
        return c;
    }
    const std::string s = fromUtf32(std::u32string(1, c));
    const std::u32string r = toUtf32(cell.charCase == Case::Upper ? upper(s) : lower(s));
    // Case mapping works on strings and may return more than one character; only the first is kept
    // so that the cell still holds one.
    return r.empty() ? c : r[0];
}

// The result has one character per cell, and value characters beyond the last input cell are
// dropped. A kept literal is skipped only if the value has it at that point, so with "00-00;1;_"
// both "12-34" and "1234" show as "12-34".
std::u32string EditMask::format(std::u32string_view value, char32_t blank) const {
    std::u32string r;
    r.reserve(cells_.size());
    std::size_t v = 0;
    for (const Cell& cell : cells_) {
        if (cell.input == Input::None) {
            r += cell.literal;
            // A value that keeps the literals carries this one here.
            if (saveLiterals_ && v < value.size() && value[v] == cell.literal) ++v;
            continue;
        }
        if (v < value.size()) {
            const char32_t c = value[v++];
            r += (c == U' ' || c == blank_) ? blank : c;
        } else {
            r += blank;
        }
    }
    return r;
}

std::u32string EditMask::unformat(std::u32string_view shown) const {
    std::u32string r;
    if (saveLiterals_) {
        // With kept literals each character stays in its position and nothing is trimmed; a
        // literal that happens to equal the blank character is left alone.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const bool input = i < cells_.size() && cells_[i].input != Input::None;
            r += (input && shown[i] == blank_) ? U' ' : shown[i];
        }
        return r;
    }
    for (std::size_t i = 0; i < shown.size() && i < cells_.size(); ++i)
        if (cells_[i].input != Input::None) r += shown[i];
    // For "(99) 9999-9999;0;_" the text "(51) 33__-____" has been reduced to "5133______" here,
    // and trimming gives "5133".
    if (reverse_) {
        std::size_t b = 0;
        while (b < r.size() && r[b] == blank_) ++b;
        r.erase(0, b);
    } else {
        while (!r.empty() && r.back() == blank_) r.pop_back();
    }
    // Must follow the trimming, which looks for the blank character. Blanks left in the middle
    // become spaces and hold their place: "5_3" gives "5 3".
    for (char32_t& c : r)
        if (c == blank_) c = U' ';
    return r;
}

// Looks only at whether required cells are filled, not at whether the characters fit them; a text
// shorter than the mask fails if a required cell lies past its end.
bool EditMask::complete(std::u32string_view shown) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i].required()) continue;
        if (i >= shown.size() || shown[i] == blank_ || shown[i] == U' ') return false;
    }
    return true;
}

std::string formatMaskText(std::string_view mask, std::string_view value) {
    const EditMask m(mask);
    if (m.empty()) return std::string(value);
    // Unlike maskDisplayText, this applies no case and drops characters beyond the mask.
    return fromUtf32(m.format(toUtf32(value), U' '));
}

std::string maskDisplayText(std::string_view mask, std::string_view value) {
    const EditMask m(mask);
    if (m.empty()) return std::string(value);
    const std::u32string v = toUtf32(value);
    std::u32string r;
    r.reserve(m.cells().size());
    std::size_t at = 0;
    for (const EditMask::Cell& cell : m.cells()) {
        if (cell.input == EditMask::Input::None) {
            r += cell.literal;
            if (m.saveLiterals() && at < v.size() && v[at] == cell.literal) ++at;
            continue;
        }
        if (at < v.size()) {
            const char32_t c = v[at++];
            r += (c == U' ' || c == m.blank()) ? m.blank() : EditMask::applyCase(cell, c);
        } else {
            r += m.blank();
        }
    }
    // With mask "000" and value "12345" the cells take "123" and "45" is appended here.
    if (at < v.size()) r.append(v.substr(at));
    return fromUtf32(r);
}

std::string maskedValue(std::string_view mask, std::string_view text) {
    const EditMask m(mask);
    if (m.empty()) return std::string(text);
    const std::u32string t = toUtf32(text);
    std::u32string r;
    if (m.saveLiterals()) {
        r = t;
        // Blanks turn into spaces first, so the trim below removes untyped positions and typed
        // spaces alike.
        for (char32_t& c : r)
            if (c == m.blank()) c = U' ';
        while (!r.empty() && r.back() == U' ') r.pop_back();
        return fromUtf32(r);
    }
    std::size_t at = 0;
    for (const EditMask::Cell& cell : m.cells()) {
        if (at >= t.size()) break;
        const char32_t c = t[at++];
        // Literals are skipped by position, without comparing them with the text.
        if (cell.input == EditMask::Input::None) continue;
        // Inner blanks vanish here, where unformat would leave spaces: "5_3" gives "53".
        if (c == m.blank() || c == U' ') continue;
        r += c;
    }
    // Keeps the tail that maskDisplayText appends, so an overlong value survives the way to the
    // screen and back.
    if (at < t.size()) r.append(t.substr(at));
    return fromUtf32(r);
}

} // namespace core
