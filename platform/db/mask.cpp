/*
 * Splits edit mask strings into slots and uses them to lay a value out for display and to get it
 * back from edited text. EditMask::parse separates the mask from its save flag and blank
 * character, slotsOf makes one slot per displayed position, and formatMaskText and maskedValue
 * walk slots and characters side by side. Both return their input unchanged when the mask is
 * empty.
 */
#include "db/mask.h"

#include <cctype>
#include <vector>

namespace db {

namespace {

enum class Case { None, Upper, Lower };

struct Slot {
    bool literal = false;
    char ch = 0;        // the literal, or the mask character
    Case casing = Case::None;
};

// Case markers and a leading '!' take no slot; a marker holds for the mask characters after it
// until the next one. ">L<l-" gives L in upper case, l in lower case and the literal '-'.
std::vector<Slot> slotsOf(std::string_view mask) {
    std::vector<Slot> r;
    Case casing = Case::None;
    std::size_t i = 0;
    if (!mask.empty() && mask[0] == '!') i = 1;
    for (; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '\\' && i + 1 < mask.size()) {
            r.push_back({true, mask[++i], Case::None});
        } else if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
            // The pair is tested before the single markers, which would otherwise each switch the
            // case.
            casing = Case::None;
            ++i;
        } else if (c == '>') {
            casing = Case::Upper;
        } else if (c == '<') {
            casing = Case::Lower;
        } else if (c == '0' || c == '9' || c == '#' || c == 'L' || c == 'l' || c == 'A' || c == 'a' ||
                   c == 'C' || c == 'c') {
            r.push_back({false, c, casing});
        } else {
            r.push_back({true, c, Case::None});
        }
    }
    return r;
}

char applyCase(char c, Case casing) {
    if (casing == Case::Upper) return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (casing == Case::Lower) return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c;
}

} // namespace

EditMask EditMask::parse(std::string_view text) {
    EditMask m;
    // The last two ';' separated parts are the save flag and the blank, when present.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escaped ';' does not split; the backslash stays in the part for slotsOf to resolve.
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == ';') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    m.mask = std::string(parts[0]);
    if (parts.size() > 1) m.saveLiterals = !(parts[1] == "0");
    if (parts.size() > 2 && !parts[2].empty()) m.blank = parts[2][0];
    return m;
}

int EditMask::length() const { return static_cast<int>(slotsOf(mask).size()); }

std::string formatMaskText(std::string_view editMask, std::string_view value) {
    const EditMask m = EditMask::parse(editMask);
    if (m.mask.empty()) return std::string(value);
    const std::vector<Slot> slots = slotsOf(m.mask);
    std::string r;
    std::size_t v = 0;
    // With "(99) 9;0;_" the value "12" becomes "(12) _"; with flag 1 the value "(12)" gives the
    // same.
    for (const Slot& s : slots) {
        if (s.literal) {
            r += s.ch;
            if (m.saveLiterals && v < value.size()) ++v;   // the value carries its literal here
            continue;
        }
        if (v < value.size()) {
            const char c = value[v++];
            r += c == ' ' ? m.blank : applyCase(c, s.casing);
        } else {
            r += m.blank;
        }
    }
    // Characters beyond the mask are kept rather than lost.
    if (v < value.size()) r.append(value.substr(v));
    return r;
}

std::string maskedValue(std::string_view editMask, std::string_view text) {
    const EditMask m = EditMask::parse(editMask);
    if (m.mask.empty()) return std::string(text);
    const std::vector<Slot> slots = slotsOf(m.mask);
    std::string r;
    if (m.saveLiterals) {
        r = std::string(text);
        // Inner gaps stay as spaces and trailing ones go: "(1_) _" becomes "(1 )".
        for (char& c : r)
            if (c == m.blank) c = ' ';
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    std::size_t t = 0;
    for (const Slot& s : slots) {
        if (t >= text.size()) break;
        const char c = text[t++];
        // The character is already consumed, so a literal position is dropped whatever it holds:
        // "(12) 3" gives "123".
        if (s.literal) continue;
        if (c == m.blank || c == ' ') continue;
        r += c;
    }
    if (t < text.size()) r.append(text.substr(t));
    return r;
}

} // namespace db
