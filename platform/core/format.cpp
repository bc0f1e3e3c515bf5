/*
 * Turns numbers and dates into text and back, following separators, names and format strings held
 * in FormatSettings. Numbers formatted with a picture are split into sections, parsed into tokens,
 * rounded as a Decimal and then poured into the placeholders; dates are decoded once and expanded
 * letter by letter, with nested formats expanded by recursion. Plain number text first tries a
 * fast integer route and falls back to the Decimal digits when that route cannot decide. Reading
 * goes through parsers that return an empty optional on bad input; the strTo functions turn that
 * into ConvertError, while the tryStrTo ones pass it on.
 */
#include "core/format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/decimal.h"
#include "core/errors.h"

namespace core {

// The one shared instance is built on the first call and handed out by mutable reference, so a
// change made through it is seen by later readers of the same object.
FormatSettings& FormatSettings::global() {
    static FormatSettings settings;
    return settings;
}

namespace {

using detail::Decimal;
using detail::RoundMode;

// The NaN test has to come first: every ordered comparison with NaN is false, so it would
// otherwise come out as "INF".
std::string nonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The cast keeps bytes from 0x80 up out of the blanks: where char is signed they would be negative
// and compare below the space, which would trim accented UTF-8 text.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result points into the caller's characters and must not outlive them. Text made only of
// blanks gives an empty view.
std::string_view trimView(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view text) {
    std::string r = "'";
    r += text;
    r += '\'';
    return r;
}

// ---------------------------------------------------------------------------
// Number format strings

std::vector<std::string_view> splitSections(std::string_view format) {
    // Cuts the format at each ';' outside quotes into one to three views of the same text.
    // "0.00;(0.00)" gives two sections; an empty format still gives one, empty, so index 0 can be
    // read without a check.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // Inside quotes only the same quote character closes the run, so a ';' or the other kind
        // of quote there is ordinary text.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
            if (sections.size() == 2) break;  // the third section runs to the end
        }
    }
    sections.push_back(format.substr(start));
    if (sections.size() == 3) {
        // A ';' inside the zero section ends it as well.
        std::string_view z = sections[2];
        quote = 0;
        for (std::size_t i = 0; i < z.size(); ++i) {
            const char c = z[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ';') {
                sections[2] = z.substr(0, i);
                break;
            }
        }
    }
    return sections;
}

// One step of a parsed section, replayed in order by applySection. Digit tokens do not record
// whether they came from '0' or '#'; that difference survives only in the layout's minInt and
// minFrac.
struct Token {
    enum Type { Literal, Digit, Point, Exponent } type = Literal;
    std::string text;       // Literal text, or 'E'/'e' for the exponent
    bool fraction = false;  // Digit after the decimal point
    bool expPlus = false;   // "E+" shows the sign of positive exponents
    int expDigits = 0;
};

// Everything applySection needs from one section. The place counts include '0' and '#' alike; the
// minimums say how many digits must appear even when they are zeros.
struct SectionLayout {
    std::vector<Token> tokens;
    int intPlaces = 0;
    int fracPlaces = 0;
    int minInt = 0;   // placeholders from the first '0' to the decimal point
    int minFrac = 0;  // placeholders up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
};

// Reads a section in one pass. Characters without a meaning of their own become literals, and
// neighbouring literals are merged into one token.
SectionLayout parseSection(std::string_view s) {
    SectionLayout layout;
    bool seenPoint = false;
    int firstIntZero = -1;
    int lastFracZero = -1;
    auto literal = [&](std::string_view text) {
        if (!layout.tokens.empty() && layout.tokens.back().type == Token::Literal)
            layout.tokens.back().text += text;
        else
            layout.tokens.push_back(Token{Token::Literal, std::string(text)});
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            std::size_t end = s.find(c, i + 1);
            if (end == std::string_view::npos) end = s.size();
            literal(s.substr(i + 1, end - i - 1));
            // Leaves i on the closing quote, which the loop's increment then steps over. With no
            // closing quote the literal runs to the end and the loop stops.
            i = end;
        } else if (c == '0' || c == '#') {
            Token t{Token::Digit};
            // Whether a placeholder belongs to the fraction depends only on a '.' having been met
            // before it.
            t.fraction = seenPoint;
            if (seenPoint) {
                if (c == '0') lastFracZero = layout.fracPlaces;
                ++layout.fracPlaces;
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = layout.intPlaces;
                ++layout.intPlaces;
            }
            layout.tokens.push_back(t);
        } else if (c == '.') {
            // Only the first '.' is the decimal point; later ones are dropped without output.
            if (!seenPoint) {
                seenPoint = true;
                layout.tokens.push_back(Token{Token::Point});
            }
        } else if (c == ',') {
            // A comma before the point only switches grouping on. Its position does not matter, as
            // groups are counted from the units digit, and it leaves no token behind.
            if (!seenPoint) layout.thousands = true;
        } else if ((c == 'E' || c == 'e') && !layout.scientific && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            // Reached only when a sign follows the letter, so an 'E' in ordinary text stays a
            // literal. A second exponent in the same section is literal too.
            Token t{Token::Exponent, std::string(1, c)};
            t.expPlus = s[i + 1] == '+';
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++t.expDigits;
                ++i;
            }
            // Steps back onto the last character used, since the loop's own increment would
            // otherwise skip the one after the exponent.
            --i;
            if (t.expDigits > 4) t.expDigits = 4;
            layout.scientific = true;
            layout.tokens.push_back(t);
        } else {
            literal(s.substr(i, 1));
        }
    }
    // Every place from the first '0' leftwards of the point is mandatory, even a later '#':
    // "#,##0" has 4 places with the first '0' at index 3, giving 1, while "0##" gives 3.
    layout.minInt = firstIntZero < 0 ? 0 : layout.intPlaces - firstIntZero;
    // With no '0' after the point lastFracZero is still -1, so the minimum is 0; "0.0#" gives 1.
    layout.minFrac = lastFracZero + 1;
    return layout;
}

// Digits of the value prepared for the placeholders of a section.
struct Digits {
    std::string intDigits;   // integer digits, most significant first
    std::string fracDigits;  // fraction digits shown
    int exponent = 0;        // scientific exponent
};

// Expects a Decimal already rounded for the layout, since digits past the last fraction place are
// simply not copied. The point stands `exponent` digits into the digit string: "12345" with
// exponent 3 is 123.45.
Digits fixedDigits(const Decimal& d, const SectionLayout& layout) {
    Digits r;
    const int n = static_cast<int>(d.digits.size());
    if (!d.isZero()) {
        for (int i = 0; i < d.exponent; ++i) r.intDigits.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
        for (int j = 0; j < layout.fracPlaces; ++j) {
            // A negative position is a zero between the point and the first digit. For 0.05,
            // digits "5" and exponent -1, j = 0 gives position -1 and '0', then j = 1 gives
            // position 0 and '5'.
            const int pos = d.exponent + j;
            r.fracDigits.push_back(pos >= 0 && pos < n ? d.digits[static_cast<std::size_t>(pos)] : '0');
        }
    } else {
        // Zero has no integer digits here, so one shows only if minInt asks for it below; the
        // fraction is filled so that "0.00" still prints its zeros.
        r.fracDigits.assign(static_cast<std::size_t>(layout.fracPlaces), '0');
    }
    if (static_cast<int>(r.intDigits.size()) < layout.minInt)
        r.intDigits.insert(0, static_cast<std::size_t>(layout.minInt) - r.intDigits.size(), '0');
    return r;
}

// All integer places are filled with significant digits and the exponent makes up for it. 12345
// under "0.00E+00" has been rounded to "123" with exponent 5; one place leaves 5 - 1 = 4, so it
// reads 1.23E+04.
Digits scientificDigits(const Decimal& d, const SectionLayout& layout) {
    Digits r;
    const int places = layout.intPlaces > 0 ? layout.intPlaces : 1;
    const int total = places + layout.fracPlaces;
    std::string all = d.digits;
    // Pads with zeros when the value has fewer digits than the section has places, so both substr
    // calls below stay in range.
    all.resize(static_cast<std::size_t>(total), '0');
    r.intDigits = all.substr(0, static_cast<std::size_t>(places));
    r.fracDigits = all.substr(static_cast<std::size_t>(places));
    r.exponent = d.isZero() ? 0 : d.exponent - places;
    return r;
}

// Replays the tokens in order and fills the digit placeholders. The sign is the caller's decision
// and goes in front of everything, literals included.
std::string applySection(const SectionLayout& layout, const Decimal& d, bool minus, const FormatSettings& fs) {
    Digits dg = layout.scientific ? scientificDigits(d, layout) : fixedDigits(d, layout);
    // Trailing zeros that fall on '#' places are hidden, but never below minFrac: 1.5 under
    // "0.0##" has digits "500" and shows one.
    int shownFrac = static_cast<int>(dg.fracDigits.size());
    while (shownFrac > layout.minFrac && dg.fracDigits[static_cast<std::size_t>(shownFrac) - 1] == '0') --shownFrac;

    const std::string& D = dg.intDigits;
    const int L = static_cast<int>(D.size());
    const int P = layout.intPlaces;
    std::string out;
    if (minus) out.push_back('-');

    auto emitDigit = [&](int pos) {  // pos counted from the right, 0 = units
        out.push_back(D[static_cast<std::size_t>(L - 1 - pos)]);
        // The separator follows a digit that still has a multiple of three digits to its right, so
        // it can never end the number or stand before its first digit.
        if (layout.thousands && !layout.scientific && pos > 0 && pos % 3 == 0) out.push_back(fs.thousandSeparator);
    };
    int intIdx = 0;
    int fracIdx = 0;
    bool intDone = false;
    for (const Token& t : layout.tokens) {
        switch (t.type) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Digit:
            if (t.fraction) {
                if (fracIdx < shownFrac) out.push_back(dg.fracDigits[static_cast<std::size_t>(fracIdx)]);
                ++fracIdx;
            } else {
                // Placeholders are matched from the right: pos is how many integer places remain
                // after this one, the same scale emitDigit uses.
                const int pos = P - 1 - intIdx;
                if (intIdx == 0) {
                    // The first placeholder also takes the digits that have no place of their own,
                    // so a large number is never cut. 1234567 under "#,##0" has L = 7 and pos = 3,
                    // so it writes 1,234, and the other three placeholders write 567. With fewer
                    // digits than places the loop does nothing.
                    for (int q = L - 1; q >= pos; --q) emitDigit(q);
                } else if (pos < L) {
                    emitDigit(pos);
                }
                ++intIdx;
                intDone = true;
            }
            break;
        case Token::Point:
            // A section such as ".00" has no integer placeholder, so the integer digits come out
            // here, just before the point: 12.5 gives 12.50.
            if (!intDone) {
                for (int q = L - 1; q >= 0; --q) emitDigit(q);
                intDone = true;
            }
            // Without visible fraction digits the separator goes too: 3 under "0.##" is just 3.
            if (shownFrac > 0) out.push_back(fs.decimalSeparator);
            break;
        case Token::Exponent: {
            out += t.text;
            if (dg.exponent < 0)
                out.push_back('-');
            else if (t.expPlus)
                out.push_back('+');
            std::string e = std::to_string(dg.exponent < 0 ? -dg.exponent : dg.exponent);
            if (static_cast<int>(e.size()) < t.expDigits) e.insert(0, static_cast<std::size_t>(t.expDigits) - e.size(), '0');
            out += e;
            break;
        }
        }
    }
    return out;
}

// Rounds to exactly the digits the section can show, and has to run before applySection, which
// only copies digits. Rounding can carry into a new integer digit or reach zero, so the caller
// tests for zero afterwards.
void roundForSection(Decimal& d, const SectionLayout& layout) {
    if (layout.scientific) {
        const int places = layout.intPlaces > 0 ? layout.intPlaces : 1;
        detail::roundDigits(d, places + layout.fracPlaces, RoundMode::HalfAway);
    } else {
        detail::roundDecimals(d, layout.fracPlaces, RoundMode::HalfAway);
    }
}

// ---------------------------------------------------------------------------
// Date format strings

std::string pad(long long v, int width) {
    // Pads with zeros on the left up to the width; a longer number is kept whole.
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// Only the text is folded to lower case, so `what` must be given in lower case. `at` may equal the
// size but not exceed it, because the subtraction is unsigned.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view what) {
    if (s.size() - at < what.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i) {
        char a = s[at + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != what[i]) return false;
    }
    return true;
}

// A date decoded once by formatDateTime and shared by the nested formats. dow counts from 1, and
// the name tables are indexed with it less one.
struct DateValues {
    DateTime value;
    DateParts d;
    TimeParts t;
    int dow;
};

// Appends the expansion of one format to `out`. A letter's meaning depends on how often it repeats
// and, for 'm', on the letter before it.
void formatInto(std::string& out, std::string_view f, const DateValues& v, const FormatSettings& fs, int depth) {
    // The settings' formats may contain specifiers that expand to those same formats, such as "c"
    // inside the short date format; the limit ends that recursion.
    if (depth > 2) return;
    char last = 0;  // last specifier letter, upper case
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (up >= 'A' && up <= 'Z') {
            // An 'm' directly after an hour specifier means minutes. Separators and quoted text
            // leave `last` alone, so "hh:mm" works; once read as minutes it is stored as 'N', so a
            // further 'm' is a month again.
            if (up == 'M' && last == 'H') up = 'N';
            last = up;
        }
        std::size_t count = 1;
        auto countSame = [&]() {
            while (i + count < f.size() && f[i + count] == c) ++count;
        };
        switch (up) {
        case 'Y':
            // Runs are counted in the exact case of the first letter, so "Yy" is two specifiers of
            // one letter each.
            countSame();
            out += count <= 2 ? pad(v.d.year % 100, 2) : pad(v.d.year, 4);
            break;
        case 'G':
            // The letters are consumed and nothing is written.
            countSame();
            break;
        case 'E':
            countSame();
            out += std::to_string(v.d.year);
            break;
        case 'M':
            countSame();
            if (count == 1) out += std::to_string(v.d.month);
            else if (count == 2) out += pad(v.d.month, 2);
            else if (count == 3) out += fs.shortMonthNames[static_cast<std::size_t>(v.d.month - 1)];
            else out += fs.longMonthNames[static_cast<std::size_t>(v.d.month - 1)];
            break;
        case 'D':
            countSame();
            if (count == 1) out += std::to_string(v.d.day);
            else if (count == 2) out += pad(v.d.day, 2);
            else if (count == 3) out += fs.shortDayNames[static_cast<std::size_t>(v.dow - 1)];
            else if (count == 4) out += fs.longDayNames[static_cast<std::size_t>(v.dow - 1)];
            else if (count == 5) formatInto(out, fs.shortDateFormat, v, fs, depth + 1);
            else formatInto(out, fs.longDateFormat, v, fs, depth + 1);
            break;
        case 'H': {
            countSame();
            // A 12-hour clock when an am/pm specifier follows before the next hour.
            bool twelve = false;
            // Looks ahead through the rest of the format, skipping quoted text. The first unquoted
            // 'a' settles the matter, whether or not it starts an am/pm specifier, and another
            // hour specifier ends the search.
            char q = 0;
            for (std::size_t p = i + count; p < f.size(); ++p) {
                const char pc = f[p];
                if (q) {
                    if (pc == q) q = 0;
                    continue;
                }
                if (pc == '"' || pc == '\'') {
                    q = pc;
                } else if (pc == 'a' || pc == 'A') {
                    twelve = startsWithNoCase(f, p, "am/pm") || startsWithNoCase(f, p, "a/p") ||
                             startsWithNoCase(f, p, "ampm");
                    break;
                } else if (pc == 'h' || pc == 'H') {
                    break;
                }
            }
            int h = v.t.hour;
            if (twelve) {
                // Midnight and noon both give 0 here and are shown as 12; hour 13 becomes 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += count == 1 ? std::to_string(h) : pad(h, 2);
            break;
        }
        case 'N':
            countSame();
            out += count == 1 ? std::to_string(v.t.minute) : pad(v.t.minute, 2);
            break;
        case 'S':
            countSame();
            out += count == 1 ? std::to_string(v.t.second) : pad(v.t.second, 2);
            break;
        case 'Z':
            countSame();
            out += count < 3 ? std::to_string(v.t.msec) : pad(v.t.msec, 3);
            break;
        case 'T':
            countSame();
            formatInto(out, count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, v, fs, depth + 1);
            break;
        case 'C':
            countSame();
            formatInto(out, fs.shortDateFormat, v, fs, depth + 1);
            // At exactly midnight only the date is written, so a plain date does not gain a row of
            // zeros.
            if (v.t.hour || v.t.minute || v.t.second || v.t.msec) {
                out.push_back(' ');
                formatInto(out, fs.longTimeFormat, v, fs, depth + 1);
            }
            break;
        case 'A': {
            const bool pm = v.t.hour >= 12;
            if (startsWithNoCase(f, i, "am/pm")) {
                // The marker is copied out of the format itself, which keeps its case: "AM/PM"
                // gives PM and "am/pm" gives pm, found 3 characters in.
                const std::string_view src = f.substr(i + (pm ? 3 : 0), 2);
                out += src;
                count = 5;
            } else if (startsWithNoCase(f, i, "a/p")) {
                out.push_back(f[i + (pm ? 2 : 0)]);
                count = 3;
            } else if (startsWithNoCase(f, i, "ampm")) {
                // Unlike the two forms above, this one takes its text from the settings.
                out += pm ? fs.timePMString : fs.timeAMString;
                count = 4;
            } else {
                out.push_back(c);
            }
            break;
        }
        case '/':
            out.push_back(fs.dateSeparator);
            break;
        case ':':
            out.push_back(fs.timeSeparator);
            break;
        case '"':
        case '\'': {
            std::size_t end = f.find(c, i + 1);
            // An unclosed quote takes the rest of the format; count then reaches one past the end,
            // which simply stops the loop.
            if (end == std::string_view::npos) end = f.size();
            out += f.substr(i + 1, end - i - 1);
            count = end - i + 1;
            break;
        }
        default:
            out.push_back(c);
            break;
        }
        i += count;
    }
}

// ---------------------------------------------------------------------------
// Parsing

std::optional<double> parseFloat(std::string_view text, char decimalSeparator) {
    // Rebuilds the number in the form std::from_chars reads, with '.' as the point and no leading
    // '+', which that function rejects. With ',' as separator "+1,5" becomes "1.5".
    std::string_view s = trimView(text);
    std::string canon;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') canon.push_back('-');
        ++i;
    }
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        canon.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        canon.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            canon.push_back(s[i++]);
            digits = true;
        }
    }
    // At least one digit is needed on either side of the separator, so ",5" and "5," pass but a
    // lone separator does not. This also turns away words such as "inf" and "nan", which
    // from_chars would accept.
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        canon.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) canon.push_back(s[i++]);
        bool expDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            canon.push_back(s[i++]);
            expDigits = true;
        }
        if (!expDigits) return std::nullopt;
    }
    // Anything left over makes the text invalid, including thousand separators and blanks inside
    // the number.
    if (i != s.size()) return std::nullopt;
    double v = 0.0;
    auto res = std::from_chars(canon.data(), canon.data() + canon.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is not a value.
        std::size_t e = canon.find('e');
        if (e != std::string::npos && canon.find('-', e) != std::string::npos) return 0.0;
        return std::nullopt;
    }
    if (res.ec != std::errc() || res.ptr != canon.data() + canon.size()) return std::nullopt;
    return v;
}

// Accepts decimal, or hexadecimal after '$' or "0x", with an optional sign in front of the prefix:
// "-$10" is -16. The magnitude is read as unsigned, so a second sign is refused and the range can
// be checked before the sign is applied.
std::optional<long long> parseInt(std::string_view text) {
    std::string_view s = trimView(text);
    bool neg = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Covers empty text as well as a sign or prefix with no digits after it.
    if (i >= s.size()) return std::nullopt;
    unsigned long long mag = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), mag, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    if (neg) {
        if (mag > static_cast<unsigned long long>(INT64_MAX) + 1) return std::nullopt;
        // The magnitude 2^63 exists only as a negative number; it is returned directly because
        // negating it as a long long would overflow.
        return mag == static_cast<unsigned long long>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<long long>(mag);
    }
    if (base == 10 && mag > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
    // Hexadecimal may use all 64 bits, so "$FFFFFFFFFFFFFFFF" is -1, while a decimal number of
    // that size was refused above.
    if (base == 16 && mag > static_cast<unsigned long long>(INT64_MAX)) return static_cast<long long>(mag);  // two's complement
    return static_cast<long long>(mag);
}

enum class DateOrder { DMY, MDY, YMD };

// Whichever of d, m or y comes first in the format decides the order of all three parts; a format
// with none of them counts as day first.
DateOrder dateOrder(const std::string& fmt) {
    for (char c : fmt) {
        const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (l == 'd') return DateOrder::DMY;
        if (l == 'm') return DateOrder::MDY;
        if (l == 'y') return DateOrder::YMD;
    }
    return DateOrder::DMY;
}

// A cursor over the text being read. Its methods skip spaces before they look, even when they then
// fail, so callers that need to back out save and restore i themselves.
struct Scanner {
    std::string_view s;
    std::size_t i = 0;

    void blanks() {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    bool atEnd() {
        blanks();
        return i >= s.size();
    }
    bool number(int& value, int& digits, int maxDigits) {
        blanks();
        value = 0;
        digits = 0;
        // Stops after maxDigits and leaves further digits unread, which makes the next step fail
        // on them. The limit also keeps value from overflowing.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < maxDigits) {
            value = value * 10 + (s[i] - '0');
            ++i;
            ++digits;
        }
        return digits > 0;
    }
    bool ch(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
};

// Reads two or three numbers with the date separator between them and assigns them by the order of
// the short date format. On failure the cursor is put back, which lets parseDateTime try the same
// text as a time.
bool scanDate(Scanner& sc, const FormatSettings& fs, DateTime& out) {
    const std::size_t start = sc.i;
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    if (!sc.number(n[0], len[0], 4) || !sc.ch(fs.dateSeparator) || !sc.number(n[1], len[1], 4)) {
        sc.i = start;
        return false;
    }
    int parts = 2;
    {
        const std::size_t save = sc.i;
        if (sc.ch(fs.dateSeparator)) {
            if (sc.number(n[2], len[2], 4))
                parts = 3;
            else
                sc.i = save;
        }
    }
    int y = 0, m = 0, d = 0, yLen = 0;
    const DateOrder order = dateOrder(fs.shortDateFormat);
    const int currentYear = decodeDate(Clock::today()).year;
    // Without a third number the year is the current one. Marking it as four digits long keeps it
    // out of the century adjustment below.
    if (parts == 2) {
        y = currentYear;
        yLen = 4;
        if (order == DateOrder::MDY || order == DateOrder::YMD) { m = n[0]; d = n[1]; }
        else { d = n[0]; m = n[1]; }
    } else {
        switch (order) {
        case DateOrder::DMY: d = n[0]; m = n[1]; y = n[2]; yLen = len[2]; break;
        case DateOrder::MDY: m = n[0]; d = n[1]; y = n[2]; yLen = len[2]; break;
        case DateOrder::YMD: y = n[0]; yLen = len[0]; m = n[1]; d = n[2]; break;
        }
    }
    // Judged by the digits typed, not by the value: "0024" stays the year 24.
    if (yLen <= 2) {
        const int window = fs.twoDigitYearCenturyWindow;
        // The window starts this many years before the current one, and the year is placed in the
        // hundred years from there. With 2024 and a window of 50 it starts at 1974: 80 becomes
        // 1980, while 30 first becomes 1930 and then 2030. A window of 0 uses the current century
        // as it is.
        const int century = currentYear - window;
        y += (century / 100) * 100;
        if (window > 0 && y < century) y += 100;
    }
    if (!isValidDate(y, m, d)) {
        sc.i = start;
        return false;
    }
    out = encodeDate(y, m, d);
    return true;
}

// Reads hours, then optional minutes, seconds and fraction, then an optional am/pm mark. As in
// scanDate, failure puts the cursor back where it started.
bool scanTime(Scanner& sc, const FormatSettings& fs, DateTime& out) {
    const std::size_t start = sc.i;
    int h = 0, n = 0, s = 0, z = 0, len = 0;
    if (!sc.number(h, len, 2)) {
        sc.i = start;
        return false;
    }
    if (sc.ch(fs.timeSeparator)) {
        if (!sc.number(n, len, 2)) { sc.i = start; return false; }
        if (sc.ch(fs.timeSeparator)) {
            if (!sc.number(s, len, 2)) { sc.i = start; return false; }
            if (sc.ch('.') || sc.ch(fs.decimalSeparator)) {
                if (!sc.number(z, len, 3)) { sc.i = start; return false; }
            }
        }
    } else {
        // An hour alone counts as a time only with an am/pm mark: "10 pm" is accepted, "10" is
        // not.
        sc.blanks();
        if (!(startsWithNoCase(sc.s, sc.i, "am") || startsWithNoCase(sc.s, sc.i, "pm") ||
              startsWithNoCase(sc.s, sc.i, "a") || startsWithNoCase(sc.s, sc.i, "p"))) {
            sc.i = start;
            return false;
        }
    }
    sc.blanks();
    int ampm = 0;
    // The two-letter marks are tested first; otherwise "a" would match "am" and leave the "m"
    // behind as unread text.
    if (startsWithNoCase(sc.s, sc.i, "am")) { ampm = 1; sc.i += 2; }
    else if (startsWithNoCase(sc.s, sc.i, "pm")) { ampm = 2; sc.i += 2; }
    else if (startsWithNoCase(sc.s, sc.i, "a")) { ampm = 1; sc.i += 1; }
    else if (startsWithNoCase(sc.s, sc.i, "p")) { ampm = 2; sc.i += 1; }
    if (ampm) {
        if (h < 1 || h > 12) { sc.i = start; return false; }
        // 12 stands for zero hours in both halves of the day: 12 am becomes 0 and 12 pm becomes 0
        // + 12 = 12.
        if (h == 12) h = 0;
        if (ampm == 2) h += 12;
    }
    if (h > 23 || n > 59 || s > 59) {
        sc.i = start;
        return false;
    }
    out = encodeTime(h, n, s, z);
    return true;
}

// The whole text must be a date, so one followed by a time is refused here.
std::optional<DateTime> parseDate(std::string_view text, const FormatSettings& fs) {
    Scanner sc{trimView(text)};
    DateTime d = 0;
    if (!scanDate(sc, fs, d) || !sc.atEnd()) return std::nullopt;
    return d;
}

std::optional<DateTime> parseDateTime(std::string_view text, const FormatSettings& fs) {
    Scanner sc{trimView(text)};
    DateTime d = 0, t = 0;
    // The date is tried first. Once one has been read, the rest must be a valid time; the text is
    // not tried again as a time alone.
    if (scanDate(sc, fs, d)) {
        if (sc.atEnd()) return d;
        if (!scanTime(sc, fs, t) || !sc.atEnd()) return std::nullopt;
        // Before day zero the fraction still counts forward through the day but is stored with the
        // sign of the date, so day -2 at 06:00 is -2.25, not -1.75.
        return d < 0 ? d - t : d + t;
    }
    if (scanTime(sc, fs, t) && sc.atEnd()) return t;
    return std::nullopt;
}

} // namespace

// Picks a section by sign, first for positive, second for negative, third for zero, then rounds
// and may pick again. An absent or empty second or third section falls back to the first.
std::string formatFloat(std::string_view format, double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (format.empty()) return floatToStr(value, fs);
    const std::vector<std::string_view> sections = splitSections(format);
    auto has = [&](std::size_t k) { return sections.size() > k && !sections[k].empty(); };

    std::size_t idx = 0;
    if (value == 0.0 && has(2)) idx = 2;
    else if (value < 0 && has(1)) idx = 1;
    // Only the first section can still be empty here, as in ";(0)" with a positive value; the
    // plain text of the number is used then.
    if (sections[idx].empty()) return floatToStr(value, fs);

    SectionLayout layout = parseSection(sections[idx]);
    // The section must be parsed before rounding, since its places decide how many digits stay. A
    // change of section below needs no second rounding, because the value is zero by then.
    Decimal d = detail::toDecimal(value);
    roundForSection(d, layout);
    if (d.isZero() && idx != 2) {
        // Rounded to zero: the zero section, or the chosen one without a sign.
        if (has(2)) {
            idx = 2;
            layout = parseSection(sections[2]);
        } else if (idx == 1) {
            // Under "0.00;(0.00)" the value -0.001 rounds to zero and is shown as 0.00, without
            // the parentheses.
            idx = 0;
            layout = parseSection(sections[0]);
        }
    }
    // The negative section is expected to show the sign in its own way, so the automatic minus
    // belongs to the first section only: -1.5 gives -1.50 under "0.00" but (1.50) under
    // "0.00;(0.00)".
    const bool minus = d.negative && !d.isZero() && idx == 0;
    return applySection(layout, d, minus, fs);
}

// Decodes the value once and starts the expansion at depth 0. An empty format behaves like "c".
std::string formatDateTime(std::string_view format, DateTime value, const FormatSettings& fs) {
    DateValues v{value, decodeDate(value), decodeTime(value), 0};
    {
        // Day of the week of the decoded date (a time rounding to midnight moves it).
        v.dow = dayOfWeek(encodeDate(v.d.year, v.d.month, v.d.day));
    }
    std::string out;
    formatInto(out, format.empty() ? std::string_view("c") : format, v, fs, 0);
    return out;
}

namespace {

// floatToStr without the value's digits, for |value| from 10^-3 up to 10^15
// (the plain form, no exponent). With k decimals such that |value| x 10^k has
// 15 digits before the point, the nearest integer m of it is what the text
// shows (its trailing zeros dropped):
// - when m / 10^k gives the value back, m is the one k-decimal candidate that
//   does (candidates lie more than four units in the last place apart), so
//   its digits are the value's shortest;
// - otherwise the shortest digits are more than 15 and show rounded to 15,
//   halves away from zero; they lie within 0.19 of |value| x 10^k, so m is
//   that rounding unless |value| x 10^k lies within a quarter of a half, or
//   within one of 10^14 or 10^15. Gives the length of the text it wrote to
//   `text`; 0 then (and outside the range): the digits decide.
int quickText(double value, const FormatSettings& fs, char* text) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double a = std::fabs(value);
    // Written as a negated range so that NaN is refused too. Zero also leaves here and gets its
    // text from the digit route.
    if (!(a >= 1e-3 && a < 1e15)) return 0;
    // The power of two gives the power of ten of the first digit, or one less.
    const int twos = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1023;
    const int tens = (twos * 1233) >> 12;   // floor(twos x log10(2)) over this range
    int k = 14 - tens;
    if (k < 0 || k >= static_cast<int>(std::size(kPowers))) return 0;
    double scaled = a * kPowers[k];
    // Happens when the estimate was one too low. For 0.001 twos is -10, tens -4 and k 18, which
    // scales to 10^15; k = 17 brings it back to 15 digits.
    if (scaled >= 1e15) {
        if (--k < 0) return 0;
        scaled = a * kPowers[k];
    }
    // Below 2^52 adding a half is exact, so this rounds to the nearest.
    auto m = static_cast<std::uint64_t>(scaled + 0.5);
    // m and the power of ten are both exact as doubles, so the division rounds only once and gives
    // the very double that reading those digits would give.
    if (static_cast<double>(m) / kPowers[k] != a) {
        const double half = scaled - static_cast<double>(static_cast<std::uint64_t>(scaled)) - 0.5;
        if (scaled < 1e14 + 1 || scaled > 1e15 - 1 || (half > -0.25 && half < 0.25)) return 0;
    }
    // Trailing zeros of the decimals dropped, eight, four, two, one at a time.
    for (const auto& [power, count] : {std::pair<std::uint64_t, int>{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}})
        if (k >= count && m % power == 0) {
            // Only decimals may go, which is why k must cover the count. 1234.5 has m =
            // 123450000000000 and k = 11: eight zeros go, then two, leaving 12345 with k = 1. For
            // 1500 the process stops at k = 0 with both zeros kept.
            m /= power;
            k -= count;
        }
    // The text from its end: the decimals, the separator, the integer part,
    // two digits at a time.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    char digits[40];
    char* p = digits + sizeof digits;
    int left = k;
    // Exactly k decimals are written even once m has run out, which supplies the zeros after the
    // point: 0.05 ends as m = 5 with k = 2 and writes "05".
    for (; left >= 2; left -= 2, m /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (m % 100), 2);
    }
    if (left == 1) {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (k > 0) *--p = fs.decimalSeparator;
    for (; m >= 100; m /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (m % 100), 2);
    }
    // Here m is below 100. If nothing is left of it the other branch writes the single 0 in front
    // of the separator.
    if (m >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * m, 2);
    } else {
        *--p = static_cast<char>('0' + m);
    }
    if (value < 0) *--p = '-';
    const int n = static_cast<int>(digits + sizeof digits - p);
    // No terminating zero is written; the caller must use the returned length and provide room for
    // the text.
    std::memcpy(text, p, static_cast<std::size_t>(n));
    return n;
}

} // namespace

// Gives up to 15 significant digits with the decimal separator of the settings and no grouping. A
// length of 0 from quickText means it could not decide, not that the text is empty.
std::string floatToStr(double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return nonFinite(value);
    char quick[40];
    if (const int n = quickText(value, fs, quick)) return std::string(quick, static_cast<std::size_t>(n));
    return detail::floatToStrByDigits(value, fs);
}

// The full route through Decimal, which also covers zero, very small and very large values. The
// form is chosen after rounding, because rounding can carry into a higher power of ten.
std::string detail::floatToStrByDigits(double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return nonFinite(value);
    Decimal d = detail::toDecimal(value);
    detail::roundDigits(d, 15, RoundMode::HalfAway);
    if (d.isZero()) return "0";
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    // Here e is the number of digits before the point. 123456789012345 has e = 15 and stays plain,
    // while 10^15 has e = 16 and becomes 1E15; 0.0001 has e = -3 and stays plain, while 0.00001
    // becomes 1E-5.
    if (e > 15 || e < -3) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back(fs.decimalSeparator);
            out.append(d.digits, 1, std::string::npos);
        }
        out.push_back('E');
        // One less than e, because the point now stands after the first digit instead of before
        // it.
        out += std::to_string(e - 1);
    } else if (e <= 0) {
        out.push_back('0');
        out.push_back(fs.decimalSeparator);
        out.append(static_cast<std::size_t>(-e), '0');
        out += d.digits;
    } else {
        // Fills with zeros when the digit string ends before the units place.
        for (int i = 0; i < e; ++i) out.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
        if (n > e) {
            out.push_back(fs.decimalSeparator);
            out.append(d.digits, static_cast<std::size_t>(e), std::string::npos);
        }
    }
    return out;
}

std::string intToStr(long long value) { return std::to_string(value); }

std::string dateToStr(DateTime value, const FormatSettings& fs) {
    return formatDateTime(fs.shortDateFormat, value, fs);
}

std::string dateTimeToStr(DateTime value, const FormatSettings& fs) {
    // "c" is the short date, followed by the long time unless the time is midnight.
    return formatDateTime("c", value, fs);
}

double strToFloat(std::string_view text, const FormatSettings& fs) {
    if (auto v = parseFloat(text, fs.decimalSeparator)) return *v;
    throw ConvertError(quoted(text) + " não é um valor numérico válido");
}

std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs) {
    return parseFloat(text, fs.decimalSeparator);
}

long long strToInt(std::string_view text) {
    if (auto v = parseInt(text)) return *v;
    throw ConvertError(quoted(text) + " não é um valor inteiro válido");
}

std::optional<long long> tryStrToInt(std::string_view text) { return parseInt(text); }

DateTime strToDate(std::string_view text, const FormatSettings& fs) {
    if (auto v = parseDate(text, fs)) return *v;
    throw ConvertError(quoted(text) + " não é uma data válida");
}

DateTime strToDateTime(std::string_view text, const FormatSettings& fs) {
    if (auto v = parseDateTime(text, fs)) return *v;
    throw ConvertError(quoted(text) + " não é uma data e hora válida");
}

std::optional<DateTime> tryStrToDate(std::string_view text, const FormatSettings& fs) {
    return parseDate(text, fs);
}

// Gives the fewest digits that read back as the same double, without an exponent. The point is '.'
// whatever the settings say, so this text does not follow the user's locale as floatToStr does.
std::string shortestDecimal(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return nonFinite(value);
    std::string s(buf, res.ptr);
    // Negative zero would otherwise keep its sign.
    if (s == "-0") s = "0";
    return s;
}

} // namespace core
