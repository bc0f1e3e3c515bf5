/*
 * Turns numbers and dates into text and back by Oracle format models, and does the calendar
 * arithmetic around them. A number model is first compiled into a NumberModel; both number
 * formatters then take their rounded digits from ModelDigits and share writePlain for simple
 * models. formatDate and parseDate walk a date model from left to right and get its elements from
 * elementAt, so they recognise the same words. A date is a double with the day in its whole part
 * and the time of day in its fraction. Unusable models and texts raise Oracle errors.
 */
#include "db/sqlite/oraformat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/ascii.h"
#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/sqlite/errors.h"

namespace db::sqlite::oraformat {

namespace {

std::string up(std::string_view s) { return core::ascii::upper(s); }

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view w) { return core::ascii::matchesAt(s, at, w); }

// Names are stored in upper case, which caseLike relies on, and are indexed by month minus one.
// The English names below serve parseDate only; output uses the Portuguese ones.
const char* const kMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO",
                               "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const kMonthsAbbr[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* const kMonthsEn[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                 "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                             "SEXTA-FEIRA", "SÁBADO"};
const char* const kDaysAbbr[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};

// Names follow the case of the model element: "MONTH", "Month" or "month"
// (the second letter of "A.M." is its third character).
std::string caseLike(const std::string& name, std::string_view element) {
    const std::size_t second = element.size() > 2 && element[1] == '.' ? 2 : 1;
    bool allUpper = element.size() > second && std::isupper(static_cast<unsigned char>(element[second]));
    bool firstUpper = std::isupper(static_cast<unsigned char>(element[0]));
    if (allUpper) return name;
    std::string low = core::lower(name);
    if (firstUpper && !low.empty()) low[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(low[0])));
    return low;
}

// The width covers the digits only and the sign comes on top: -5 with width 4 gives -0005.
std::string pad(long v, int width, bool fm) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (!fm)
        while (static_cast<int>(s.size()) < width) s = "0" + s;
    return (v < 0 ? "-" : "") + s;
}

// The length is counted in UTF-16 units, not bytes. MARÇO takes six bytes but counts as five, so
// it gets four blanks to fill nine; counting bytes would leave it one short.
std::string padName(std::string s, std::size_t width, bool fm) {
    if (fm) return s;
    std::size_t len = core::utf16Length(s);
    while (len < width) { s += ' '; ++len; }
    return s;
}

// Date model elements by their first letter, longest first.
std::string_view elementAt(std::string_view model, std::size_t i) {
    static constexpr std::string_view kA[] = {"A.M.", "AM"}, kD[] = {"DDD", "DAY", "DD", "DY", "D"},
                                      kF[] = {"FM"}, kH[] = {"HH24", "HH12", "HH"}, kJ[] = {"J"},
                                      kM[] = {"MONTH", "MON", "MM", "MI"}, kP[] = {"P.M.", "PM"}, kQ[] = {"Q"},
                                      kR[] = {"RRRR", "RR"}, kS[] = {"SSSSS", "SS"},
                                      kY[] = {"YYYY", "YYY", "YY", "Y"};
    if (i >= model.size()) return {};
    auto first = [&](const auto& list) -> std::string_view {
        for (std::string_view e : list)
            if (startsWithNoCase(model, i, e)) return e;
        return {};
    };
    switch (core::ascii::upper(model[i])) {
    case 'A': return first(kA);
    case 'D': return first(kD);
    case 'F': return first(kF);
    case 'H': return first(kH);
    case 'J': return first(kJ);
    case 'M': return first(kM);
    case 'P': return first(kP);
    case 'Q': return first(kQ);
    case 'R': return first(kR);
    case 'S': return first(kS);
    case 'Y': return first(kY);
    default: return {};
    }
}

[[noreturn]] void dateError(int code, const char* text) { raiseOra(code, text); }

// Digits past `decimals` are cut and not rounded, so the caller has to round first: 1.55 with one
// place would give 1.5. Missing places are filled with zeros.
std::string fixedDigits(double v, int decimals) {
    // Decimal digits of a non-negative value, `decimals` after the point.
    std::string s = core::shortestDecimal(v);
    auto e = s.find_first_of("eE");
    if (e != std::string::npos) {
        // The largest double has 309 digits before the point, which leaves about 200 characters
        // here for the places.
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        s = buf;
    }
    std::string ip = s, fp;
    auto dot = s.find('.');
    if (dot != std::string::npos) { ip = s.substr(0, dot); fp = s.substr(dot + 1); }
    while (static_cast<int>(fp.size()) < decimals) fp += '0';
    fp.resize(static_cast<std::size_t>(decimals));
    return ip + (decimals > 0 ? "." + fp : "");
}

} // namespace

// Writes a number without a model: infinities become ~ and -~, and the zero before the point is
// dropped, so 0.5 shows as .5 and -0.25 as -.25, with the decimal mark of `nls`.
std::string numberText(double value, const Nls& nls) {
    if (std::isnan(value) || std::isinf(value)) return value < 0 ? "-~" : "~";
    std::string s = core::shortestDecimal(value);
    auto e = s.find_first_of("eE");
    if (e != std::string::npos) {
        // Oracle writes small and large numbers in full up to 40 digits.
        double a = std::fabs(value);
        // Outside this range the exponent form stays as it is. Inside it at most 40 digits stand
        // on each side of the point, which fits the buffer.
        if (a >= 1e-30 && a < 1e40) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%.40f", value);
            s = buf;
            // The trailing zeros are removed only back to the point, since the text always has one
            // here. For 1e20 the zeros of the integer part therefore survive, and the point goes
            // next.
            auto dot = s.find('.');
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
            if (dot != std::string::npos && s.size() > dot + 1) {
                // keep at most 17 significant digits to stay close to the shortest form
            }
        }
    }
    // The sign is set aside so that the test for a leading zero sees the first digit, and it is
    // put back at the end.
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    for (auto& c : s) if (c == '.') c = nls.decimal;
    return (neg ? "-" : "") + s;
}

// One match anywhere in the model is enough, so YYYY is found through YY. A lone D does not count,
// which matters because D is the decimal mark of number models.
bool isDateModel(std::string_view model) {
    std::string m = up(model);
    for (const char* e : {"DD", "MM", "YY", "RR", "HH", "MI", "SS", "MON", "DY", "AM", "PM", "J"})
        if (m.find(e) != std::string::npos) return true;
    return false;
}

// Prefixes and suffixes are taken off first, in a fixed order, and what remains may hold only
// digits, separators and one point. For FM999G990D00 that leaves intEls 999G990 and decEls D00,
// with 2 decimals, 6 integer positions, zeroFrom 0 and width 10. The result depends on the model
// alone, so one compiled model can serve many values.
NumberModel compileNumberModel(std::string_view modelText) {
    NumberModel m;
    std::string model = up(modelText);
    while (model.rfind("FM", 0) == 0) { m.fm = true; model.erase(0, 2); }
    if (!model.empty() && model[0] == 'S') { m.signPrefix = true; model.erase(0, 1); }
    if (!model.empty() && (model[0] == '$' || model[0] == 'L')) { m.currency = true; model.erase(0, 1); }
    // MI has to go before the loop below, which accepts neither letter. The test for a final S
    // comes second and applies only when MI is absent.
    if (model.size() >= 2 && model.compare(model.size() - 2, 2, "MI") == 0) { m.miSuffix = true; model.resize(model.size() - 2); }
    else if (!model.empty() && model.back() == 'S') { m.signSuffix = true; model.pop_back(); }
    for (char c : model) {
        if (c == 'D' || c == '.') {
            if (m.afterPoint) raiseOra(1481, "invalid number format model");
            m.afterPoint = true;
            // Keeping the point as element 0 lets the formatters see whether D or a literal point
            // was written. writePlain and the test for a plain model both count on it being there.
            m.decEls.push_back(c);  // the point itself opens the decimal part
            continue;
        }
        if (c != '9' && c != '0' && c != 'G' && c != ',') raiseOra(1481, "invalid number format model");
        (m.afterPoint ? m.decEls : m.intEls).push_back(c);
    }
    for (char c : m.decEls) if (c == '9' || c == '0') ++m.decimals;
    // Positions are counted from the right, starting at 0, and separators take none. As later
    // zeros overwrite earlier ones, zeroFrom ends at the leftmost: 0999 gives 3 of 4 positions.
    int k = 0;
    for (auto it = m.intEls.rbegin(); it != m.intEls.rend(); ++it) {
        if (*it == '9' || *it == '0') {
            if (*it == '0') m.zeroFrom = k;
            ++k;
        }
    }
    m.intPositions = k;
    m.width = model.size();
    // Plain models need neither blanks, separators nor sign handling, so writePlain can produce
    // them directly. A 9 after the point rules a model out because FM then drops trailing zeros;
    // the search starts at 1 to pass over the point.
    m.plain = m.fm && !m.signPrefix && !m.signSuffix && !m.miSuffix && !m.currency &&
              m.intEls.find_first_not_of("09") == std::string::npos &&
              (m.decEls.empty() || m.decEls.find_first_not_of('0', 1) == std::string::npos);
    return m;
}

std::string formatNumber(double value, std::string_view modelText, const Nls& nls) {
    return formatNumber(value, compileNumberModel(modelText), nls);
}

namespace {

// These powers are exact in a double, so a division by one of them rounds only once. exactDigits
// depends on that.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The digits of `a` with `decimals` places ("1234", "50") when `a` already
// is the double nearest to such a number below 10^15 / 10^decimals, as most
// stored amounts are: then rounding keeps it and its shortest text is that
// number, so the general way (roundTo, then fixedDigits) gives these same
// digits. They are written into `room` (kExactRoom characters), the integer
// part ("0" for none) into `ip` and the places into `fp`; false otherwise
// (the caller goes the general way).
constexpr std::size_t kExactRoom = 40;
// With 12.5 and two places the scaled value is 1250, which divides back to 12.5, so the digits
// 1250 split into 12 and 50. With 0.05 the single digit 5 is fewer than the two places and takes
// the lower branch, giving 0 and 05. The views point into `room` and live no longer than it does.
bool exactDigits(double a, int decimals, char* room, std::string_view& ip, std::string_view& fp) {
    // Written as a negated comparison so that NaN is turned away too. The checks on `decimals`
    // come first because it indexes the table.
    if (decimals < 0 || decimals > 15 || !(a < 1e15 / kPow10[decimals])) return false;
    const double scaled = std::nearbyint(a * kPow10[decimals]);
    // Rounding can lift a value just below the bound up to it, so the limit is tested again.
    if (scaled >= 1e15) return false;
    // The scaled integer divided back by the exact power of ten is correctly
    // rounded: equal to `a` only when `a` is the double nearest to it.
    if (scaled / kPow10[decimals] != a) return false;
    // At most 16 digits, written from the right up to room[24); the places
    // of a value below one after them.
    char* const end = room + 24;
    char* d = end;
    for (auto n = static_cast<unsigned long long>(scaled);;) {
        *--d = static_cast<char>('0' + n % 10);
        n /= 10;
        if (n == 0) break;
    }
    const auto nd = static_cast<std::size_t>(end - d);
    const auto places = static_cast<std::size_t>(decimals);
    // Strictly more digits than places are needed for an integer part. With 0.5 and two places the
    // digits are 50, as many as the places, and the value goes to the branch below.
    if (nd > places) {
        ip = std::string_view(d, nd - places);
        fp = std::string_view(d + nd - places, places);
        return true;
    }
    // Below one: the places are the digits with zeros on their left.
    char* f = end;
    for (std::size_t k = nd; k < places; ++k) *f++ = '0';
    for (std::size_t k = 0; k < nd; ++k) *f++ = d[k];
    ip = "0";
    fp = std::string_view(end, places);
    return true;
}

} // namespace

namespace {

// The digits of a value as a model shows them: the sign, the integer digits
// (none for zero), the places, and where the zeros the model keeps start.
// The views point into the struct's own room.
struct ModelDigits {
    bool neg = false;
    bool overflow = false;   // more integer digits than the model has places for
    std::string_view ip, fp;
    int zeroFrom = -1;
    char exact[kExactRoom];
    std::string general;

    // Works on the absolute value and keeps the sign apart. The quick way is tried first; if it
    // declines, the value is rounded before its digits are taken, because fixedDigits only cuts.
    ModelDigits(double value, const NumberModel& m) {
        neg = value < 0;
        double a = std::fabs(value);
        if (!exactDigits(a, m.decimals, exact, ip, fp)) {
            a = core::roundTo(a, m.decimals);
            general = fixedDigits(a, m.decimals);
            const std::string_view digits = general;
            const std::size_t dot = digits.find('.');
            ip = digits.substr(0, dot);
            if (m.decimals > 0 && dot != std::string_view::npos) fp = digits.substr(dot + 1);
        }
        // In the general way `a` is already rounded here, so -0.001 with two places loses its sign
        // and does not print as a negative zero.
        if (a == 0) neg = false;
        // A zero integer part counts as no digits, so a value below one fits a model without
        // integer positions. Whether a 0 still shows depends on zeroFrom.
        if (ip == "0") ip = {};
        overflow = static_cast<int>(ip.size()) > m.intPositions;
        zeroFrom = m.zeroFrom;
        // With places in the model the integer part may stay empty, as in .50. Without them
        // nothing at all would show.
        if (ip.empty() && m.decimals == 0 && zeroFrom < 0) zeroFrom = 0;  // zero prints as "0"
    }
    // The views point into this object's own members, so a copy would refer to the digits of the
    // object it was made from.
    ModelDigits(const ModelDigits&) = delete;
    ModelDigits& operator=(const ModelDigits&) = delete;
};

// The text of a plain model: the digits shown run from the right up to the
// last digit of the value or the leftmost '0' of the model, whichever is
// further; no blank shows between them, and FM leaves no blank around them.
// Written with a terminator into `out` when it has room for both; its length
// either way.
std::size_t writePlain(const ModelDigits& d, const NumberModel& m, const Nls& nls, char* out, std::size_t room) {
    const auto zeros = static_cast<std::size_t>(d.zeroFrom + 1);
    const std::size_t lead = zeros > d.ip.size() ? zeros - d.ip.size() : 0;
    const std::size_t n = (d.neg ? 1 : 0) + lead + d.ip.size() + (m.afterPoint ? 1 + d.fp.size() : 0);
    // Nothing has been written up to here, so a caller may pass a null buffer with room 0 just to
    // learn the length.
    if (n >= room) return n;
    // Byte by byte: the texts are a few characters long.
    char* o = out;
    if (d.neg) *o++ = '-';
    for (std::size_t k = 0; k < lead; ++k) *o++ = '0';
    for (char c : d.ip) *o++ = c;
    if (m.afterPoint) {
        *o++ = m.decEls[0] == 'D' ? nls.decimal : '.';
        for (char c : d.fp) *o++ = c;
    }
    *o = '\0';
    return n;
}

} // namespace

// Returns 0 when the model is not plain, the value has too many digits or the buffer is too small;
// formatNumber covers those cases. The 0 cannot be mistaken for a result, because the text of a
// plain model has at least one character.
std::size_t formatPlainNumber(double value, const NumberModel& m, const Nls& nls, char* out, std::size_t room) {
    if (!m.plain) return 0;
    const ModelDigits d(value, m);
    if (d.overflow) return 0;
    const std::size_t n = writePlain(d, m, nls, out, room);
    return n < room ? n : 0;
}

std::string formatNumber(double value, const NumberModel& m, const Nls& nls) {
    const ModelDigits d(value, m);
    // The extra character stands for the place of the sign: 1234 under 999 gives four marks.
    if (d.overflow) return std::string(m.width + 1, '#');
    if (m.plain) {
        // The first call only measures. The second gets one more than the length, because the
        // terminator goes onto the string's own closing zero.
        std::string r(writePlain(d, m, nls, nullptr, 0), '\0');
        writePlain(d, m, nls, r.data(), r.size() + 1);
        return r;
    }
    const bool neg = d.neg;
    const std::string_view ip = d.ip, fp = d.fp;
    const int zeroFrom = d.zeroFrom;
    // Integer part, right to left: digits, blanks, and separators decided below.
    const std::size_t n = m.intEls.size();
    // One cell for each element of the integer part, separators included. Those are held as the
    // marks 1 and 2 for now, since whether they show depends on the cells to their left, which are
    // filled later.
    std::string cells(n, ' ');
    {
        int k = 0;
        const int nd = static_cast<int>(ip.size());
        for (std::size_t j = n; j-- > 0;) {
            const char e = m.intEls[j];
            if (e == '9' || e == '0') {
                // Position k holds a digit of the value while k is below nd, a filling zero up to
                // zeroFrom, and a blank beyond. The number 5 under 990 gives two blanks and 5.
                const bool printed = k < nd || k <= zeroFrom;
                cells[j] = printed ? (k < nd ? ip[static_cast<std::size_t>(nd - 1 - k)] : '0') : ' ';
                ++k;
            } else {
                cells[j] = e == 'G' ? '\x01' : '\x02';
            }
        }
    }
    // A separator shows when a digit shows on its left.
    // Built in a buffer of the thread's that keeps its room from call to call
    // (a statement formats every row): only the result is a string of its own.
    thread_local std::string out;
    out.clear();
    bool digitSeen = false;
    for (char c : cells) {
        if (c == '\x01' || c == '\x02') {
            // With 999G999 the value 1234 shows its group mark, while 12 has only blanks before
            // it, so the mark turns into a blank and the width stays the same.
            out += digitSeen ? (c == '\x01' ? nls.group : ',') : ' ';
        } else {
            if (c != ' ') digitSeen = true;
            out += c;
        }
    }
    if (m.afterPoint) {
        // `frac` and `kinds` grow in step, so each shown character can be traced to its model
        // element. fp holds exactly as many digits as the model has 9s and 0s after the point,
        // which keeps `di` in range.
        std::size_t di = 0;
        std::string frac;
        std::string kinds;
        for (char c : m.decEls) {
            if (c == 'D') out += nls.decimal;
            else if (c == '.') out += '.';
            else if (c == '9' || c == '0') { frac += fp[di++]; kinds += c; }
            else if (c == 'G') frac += nls.group, kinds += 'G';
            else frac += ',', kinds += ',';
        }
        if (m.fm) {
            // Only zeros that stand on a 9 are dropped: 1.50 becomes 1.5 under FM990D99 but stays
            // 1.50 under FM990D00, apart from the decimal mark. The point is already in `out` and
            // remains even if no place is left.
            while (!frac.empty() && kinds.back() == '9' && frac.back() == '0') { frac.pop_back(); kinds.pop_back(); }
        }
        out += frac;
    }
    // The sign goes right before the first shown character.
    const char* sign = "";
    // A leading S always shows a sign. Without any sign element a minus shows for negatives, and
    // otherwise a blank holds its place unless FM is set.
    if (m.signPrefix) sign = neg ? "-" : "+";
    else if (!m.miSuffix && !m.signSuffix) sign = neg ? "-" : (m.fm ? "" : " ");
    // The value -5 under 999 has two blanks and 5 in `out`, and the sign goes in at offset 2, next
    // to the digit. The text grows by that one character.
    std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) first = out.size();
    std::string ins = sign;
    // Both $ and L in the model print this symbol, after the sign.
    if (m.currency) ins += "R$";
    if (!ins.empty()) out.insert(first, ins);
    if (m.miSuffix) out += neg ? "-" : (m.fm ? "" : " ");
    if (m.signSuffix) out += neg ? "-" : "+";
    if (m.fm) return std::string(core::trimmedView(out));
    return out;
}

// Quoted parts are copied first, before their letters could be read as elements. After that come
// elements, then other characters as they stand; a letter that starts no element is an error.
std::string formatDate(core::DateTime value, std::string_view model) {
    core::DateParts d = core::decodeDate(value);
    core::TimeParts t = core::decodeTime(value);
    std::string out;
    bool fm = false;
    std::size_t i = 0;
    while (i < model.size()) {
        char c = model[i];
        if (c == '"') {
            std::size_t end = model.find('"', i + 1);
            // An unclosed quote takes the rest of the model. `i` then ends one past the size,
            // which the loop condition allows for.
            if (end == std::string_view::npos) end = model.size();
            out += model.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const std::string_view e = elementAt(model, i);
        if (e.empty()) {
            if (std::isalpha(static_cast<unsigned char>(c))) raiseOra(1821, "date format not recognized");
            out += c;
            ++i;
            continue;
        }
        // Kept as written because the case of month, weekday and AM/PM names follows it.
        std::string_view written = model.substr(i, e.size());
        i += e.size();
        // FM switches padding off and, when met again, back on: FMDD/FMMM writes 5 March as 5/03.
        if (e == "FM") { fm = !fm; continue; }
        if (e == "YYYY" || e == "RRRR") out += pad(d.year, 4, fm);
        else if (e == "YYY") out += pad(d.year % 1000, 3, fm);
        else if (e == "YY" || e == "RR") out += pad(d.year % 100, 2, fm);
        else if (e == "Y") out += pad(d.year % 10, 1, fm);
        else if (e == "MM") out += pad(d.month, 2, fm);
        else if (e == "MONTH") out += padName(caseLike(kMonths[d.month - 1], written), 9, fm);
        else if (e == "MON") out += caseLike(kMonthsAbbr[d.month - 1], written);
        else if (e == "DD") out += pad(d.day, 2, fm);
        else if (e == "DDD") {
            // Both dates are cut to whole days so that the time cannot shift the count. The added
            // one makes 1 January day 1.
            long doy = static_cast<long>(std::floor(value) - std::floor(core::encodeDate(d.year, 1, 1))) + 1;
            out += pad(doy, 3, fm);
        }
        else if (e == "D") out += std::to_string(core::dayOfWeek(value));
        else if (e == "DAY") out += padName(caseLike(kDays[core::dayOfWeek(value) - 1], written), 13, fm);
        else if (e == "DY") out += caseLike(kDaysAbbr[core::dayOfWeek(value) - 1], written);
        else if (e == "HH24") out += pad(t.hour, 2, fm);
        else if (e == "HH" || e == "HH12") out += pad(t.hour % 12 == 0 ? 12 : t.hour % 12, 2, fm);
        else if (e == "MI") out += pad(t.minute, 2, fm);
        else if (e == "SS") out += pad(t.second, 2, fm);
        else if (e == "SSSSS") out += pad(t.hour * 3600L + t.minute * 60L + t.second, 5, fm);
        else if (e == "AM" || e == "PM") out += caseLike(t.hour < 12 ? "AM" : "PM", written);
        else if (e == "A.M." || e == "P.M.") out += caseLike(t.hour < 12 ? "A.M." : "P.M.", written);
        else if (e == "Q") out += std::to_string((d.month - 1) / 3 + 1);
        else if (e == "J") out += std::to_string(static_cast<long>(std::floor(value)) + 2415019L);
    }
    return out;
}

// For callers that already know the current moment; it is wrapped as a function for the overload
// below.
core::DateTime parseDate(std::string_view text, std::string_view model, core::DateTime now) {
    return parseDate(text, model, [now] { return now; });
}

core::DateTime parseDate(std::string_view text, std::string_view model, const std::function<core::DateTime()>& now) {
    // The current year and month, read when the model leaves one of them to them.
    core::DateParts todayParts{};
    bool todayKnown = false;
    // `now` is called at most once for each parse, and not at all when the text supplies both year
    // and month.
    auto today = [&]() -> const core::DateParts& {
        if (!todayKnown) {
            todayParts = core::decodeDate(now());
            todayKnown = true;
        }
        return todayParts;
    };
    // A text without a day means the first of the month. The month and year have no usable default
    // and are filled from today after the loop if nothing was read.
    int year = 0, month = 0, day = 1, hour = 0, minute = 0, second = 0;
    int hour12 = -1;
    bool pm = false, ampm = false, haveYear = false, haveMonth = false, haveDay = false;
    long julian = -1;
    std::size_t ti = 0, mi = 0;
    // Punctuation in the text need not match the model: 2024-03-05 can be read with YYYY/MM/DD.
    // Bytes from 0x80 up stop the skipping because they belong to letters.
    auto skipSeparators = [&]() {
        while (ti < text.size() && !std::isalnum(static_cast<unsigned char>(text[ti])) &&
               static_cast<unsigned char>(text[ti]) < 0x80)
            ++ti;
    };
    // Stops after maxDigits, which is how 20240305 splits under YYYYMMDD. Fewer digits are
    // accepted, but none at all is an error.
    auto readInt = [&](int maxDigits, bool& any) {
        long v = 0;
        int n = 0;
        bool neg = false;
        if (ti < text.size() && text[ti] == '-' && maxDigits >= 4) { neg = true; ++ti; }
        while (ti < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[ti]))) {
            v = v * 10 + (text[ti] - '0');
            ++ti;
            ++n;
        }
        any = n > 0;
        if (!any) dateError(1858, "a non-numeric character was found where a numeric was expected");
        return static_cast<int>(neg ? -v : v);
    };
    auto readWord = [&]() {
        std::size_t start = ti;
        while (ti < text.size() && (std::isalpha(static_cast<unsigned char>(text[ti])) ||
                                    static_cast<unsigned char>(text[ti]) >= 0x80 || text[ti] == '-'))
            ++ti;
        return core::upper(text.substr(start, ti - start));
    };
    // Only counts and does not move on, so the year elements can see how long the number is before
    // reading it.
    auto digitsRun = [&]() {
        std::size_t j = ti;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        return static_cast<int>(j - ti);
    };
    bool textEnded = false;
    bool missingDate = false;
    while (mi < model.size()) {
        char c = model[mi];
        if (c == '"') {
            std::size_t end = model.find('"', mi + 1);
            if (end == std::string_view::npos) end = model.size();
            std::string_view lit = model.substr(mi + 1, end - mi - 1);
            // When the quoted part differs from the text, nothing is skipped and no error is
            // raised here; the next element starts at the same place.
            if (text.substr(ti, lit.size()) == lit) ti += lit.size();
            mi = end + 1;
            continue;
        }
        const std::string_view e = elementAt(model, mi);
        if (e.empty()) {
            if (std::isalpha(static_cast<unsigned char>(c))) raiseOra(1821, "date format not recognized");
            ++mi;
            skipSeparators();
            continue;
        }
        mi += e.size();
        if (e == "FM") continue;
        skipSeparators();
        if (ti >= text.size()) {
            // The text may end before the model. Time elements left over keep their zeros, while
            // any other one is noted and judged after the loop.
            textEnded = true;
            if (e != "HH24" && e != "HH" && e != "HH12" && e != "MI" && e != "SS" && e != "AM" && e != "PM" &&
                e != "A.M." && e != "P.M." && e != "SSSSS")
                missingDate = true;
            continue;
        }
        bool any = false;
        if (e == "YYYY" || e == "RRRR") {
            int n = digitsRun();
            year = readInt(4, any);
            // Years of one or two digits go to the nearest fitting century: 49 becomes 2049 and 50
            // becomes 1950. Longer ones are taken as written.
            if (n <= 2 && e == "RRRR") year += year < 50 ? 2000 : 1900;
            haveYear = true;
        } else if (e == "YYY") { year = today().year / 1000 * 1000 + readInt(3, any); haveYear = true; }
        else if (e == "YY") { year = today().year / 100 * 100 + readInt(2, any); haveYear = true; }
        else if (e == "RR") {
            // RR also accepts a year in full, so the digits are counted first: 1999 is read as
            // four digits and gets no century added.
            int n = digitsRun();
            year = readInt(n > 2 ? 4 : 2, any);
            if (n <= 2) year += year < 50 ? 2000 : 1900;
            haveYear = true;
        }
        else if (e == "Y") { year = today().year / 10 * 10 + readInt(1, any); haveYear = true; }
        else if (e == "MM") { month = readInt(2, any); haveMonth = true; }
        else if (e == "MON" || e == "MONTH") {
            std::string w = readWord();
            month = 0;
            // Portuguese and English names are both accepted, in full or abbreviated, so FEV and
            // FEB mean month 2. MARCO without its cedilla is let through as well.
            for (int m = 0; m < 12; ++m) {
                std::string full = kMonths[m], en = kMonthsEn[m];
                if (w == full || w == kMonthsAbbr[m] || w == en || w == en.substr(0, 3) ||
                    (w == "MARCO" && m == 2))
                    month = m + 1;
            }
            if (month == 0) dateError(1843, "not a valid month");
            haveMonth = true;
        }
        else if (e == "DD") { day = readInt(2, any); haveDay = true; }
        else if (e == "DDD") {
            // The year decides what the number means: day 60 is 29 February in 2024 but 1 March in
            // 2023. It also decides whether 366 is allowed.
            if (!haveYear) year = today().year;
            int doy = readInt(3, any);
            if (doy < 1 || doy > (core::isLeapYear(year) ? 366 : 365))
                dateError(1848, "day of year must be between 1 and 365 (366 for leap year)");
            core::DateParts p = core::decodeDate(core::encodeDate(year, 1, 1) + doy - 1);
            month = p.month;
            day = p.day;
            haveDay = haveMonth = true;
        }
        else if (e == "DAY" || e == "DY") readWord();
        else if (e == "D") readInt(1, any);
        else if (e == "HH24") hour = readInt(2, any);
        else if (e == "HH" || e == "HH12") hour12 = readInt(2, any);
        else if (e == "MI") minute = readInt(2, any);
        else if (e == "SS") second = readInt(2, any);
        else if (e == "SSSSS") {
            int s = readInt(5, any);
            if (s > 86399) dateError(1853, "seconds in day must be between 0 and 86399");
            // The largest allowed value, 86399, splits into 23, 59 and 59.
            hour = s / 3600; minute = s / 60 % 60; second = s % 60;
        }
        else if (e == "AM" || e == "PM" || e == "A.M." || e == "P.M.") {
            std::string w;
            while (ti < text.size() && (std::isalpha(static_cast<unsigned char>(text[ti])) || text[ti] == '.'))
                w += static_cast<char>(std::toupper(static_cast<unsigned char>(text[ti++])));
            if (w != "AM" && w != "PM" && w != "A.M." && w != "P.M.") dateError(1855, "AM/A.M. or PM/P.M. required");
            ampm = true;
            pm = w[0] == 'P';
        }
        else if (e == "J") {
            julian = readInt(7, any);
        }
        else if (e == "Q") readInt(1, any);
    }
    skipSeparators();
    // Trailing punctuation has just been skipped, so what is left here is text that no model
    // element has read.
    if (ti < text.size()) {
        while (ti < text.size() && std::isspace(static_cast<unsigned char>(text[ti]))) ++ti;
        if (ti < text.size()) dateError(1830, "date format picture ends before converting entire input string");
    }
    // With no part of a date read at all, today's values must not stand in for the missing ones.
    if (missingDate && !(haveYear || haveMonth || haveDay))
        dateError(1840, "input value not long enough for date format");
    // A year alone is not enough when the model asks for more: 2024 under YYYY-MM-DD fails, while
    // 2024-03 passes and means 1 March.
    if (missingDate && textEnded && (haveYear || haveMonth || haveDay) && !haveDay && !haveMonth)
        dateError(1840, "input value not long enough for date format");
    // The offset is the one formatDate adds for J, so a number written there reads back as the
    // same day.
    if (julian >= 0) return static_cast<double>(julian - 2415019L);
    if (!haveYear) year = today().year;
    if (!haveMonth) month = today().month;
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12) dateError(1849, "hour must be between 1 and 12");
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is hour 0, 12 PM is
        // 12 and 5 PM is 17.
        hour = hour12 % 12 + ((ampm && pm) ? 12 : 0);
    } else if (ampm && pm && hour < 12) {
        hour += 12;
    }
    if (year == 0 || year < -4713 || year > 9999)
        dateError(1841, "(full) year must be between -4713 and +9999, and not be 0");
    // The month has to be checked before the day, since daysInMonth is asked about it next.
    if (month < 1 || month > 12) dateError(1843, "not a valid month");
    if (day < 1 || day > core::daysInMonth(year, month))
        dateError(1847, "day of month must be between 1 and last day of month");
    if (hour < 0 || hour > 23) dateError(1850, "hour must be between 0 and 23");
    if (minute < 0 || minute > 59) dateError(1851, "minutes must be between 0 and 59");
    if (second < 0 || second > 59) dateError(1852, "seconds must be between 0 and 59");
    return core::encodeDateTime(year, month, day, hour, minute, second);
}

// Rebuilds the text in the form strtod reads, with a point for the decimal mark and no group
// marks, and keeps the sign apart. With a comma as decimal mark and a dot as group mark, 1.234,56
// under 999G999D99 becomes 1234.56. Without a model no group marks are accepted.
double parseNumber(std::string_view textIn, const Nls& nls, std::string_view modelText) {
    std::string_view text = core::trimmedView(textIn);
    const std::string model = modelText.empty() ? std::string() : up(modelText);
    char decimal = nls.decimal;
    std::string groups;
    if (!model.empty()) {
        if (model.find('D') != std::string::npos) decimal = nls.decimal;
        else if (model.find('.') != std::string::npos) decimal = '.';
        if (model.find('G') != std::string::npos) groups += nls.group;
        if (model.find(',') != std::string::npos) groups += ',';
    }
    std::string norm;
    norm.reserve(text.size());
    bool neg = false;
    std::size_t i = 0;
    // The sign is looked for before the currency, so -R$10 can be read when a model is given.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) { neg = text[0] == '-'; i = 1; }
    if (text.size() > i && !model.empty()) {
        if (text.compare(i, 2, "R$") == 0) i += 2;
        else if (text[i] == '$') ++i;
    }
    if (!model.empty() && model.size() >= 2 && model.compare(model.size() - 2, 2, "MI") == 0 && !text.empty() &&
        text.back() == '-') {
        neg = true;
        text.remove_suffix(1);
    }
    // Without a model a point also serves as the decimal mark, but only if the text does not
    // contain the configured one. With a comma configured, 1.5 is read as one and a half and
    // 1.234,5 is refused.
    const bool decimalInText = text.find(decimal) != std::string_view::npos;
    bool point = false, digit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') { norm += c; digit = true; continue; }
        if (!groups.empty() && groups.find(c) != std::string::npos && c != decimal) continue;
        if ((c == decimal || (model.empty() && c == '.' && !decimalInText)) && !point) {
            norm += '.';
            point = true;
            continue;
        }
        // An exponent needs a digit before it and is accepted only without a model. Its sign is
        // taken along here, because the loop would refuse one further on.
        if ((c == 'e' || c == 'E') && digit && model.empty()) {
            norm += 'e';
            if (i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+')) norm += text[++i];
            continue;
        }
        raiseOra(ora::InvalidNumber, "invalid number");
    }
    // Refuses texts such as a lone sign or point, which reach this place without an error.
    if (!digit) raiseOra(ora::InvalidNumber, "invalid number");
    char* end = nullptr;
    double v = std::strtod(norm.c_str(), &end);
    // Catches what the loop lets through in the wrong place, such as 1e or a second exponent:
    // strtod stops early and leaves characters behind.
    if (!end || *end != '\0') raiseOra(ora::InvalidNumber, "invalid number");
    return neg ? -v : v;
}

// Cuts a date down to the start of the unit, with the day as the unit when none is given. Month,
// year and quarter units rebuild the date, week units step back from the day, and hours and
// minutes add back the part of the time that is kept.
core::DateTime truncDate(core::DateTime value, std::string_view unitText) {
    std::string u = up(core::trim(unitText));
    double day = std::floor(value);
    if (u.empty() || u == "DD" || u == "DDD" || u == "J") return day;
    core::DateParts d = core::decodeDate(value);
    if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM") return core::encodeDate(d.year, d.month, 1);
    if (u == "YYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "SYYYY" || u == "RRRR" || u == "RR")
        return core::encodeDate(d.year, 1, 1);
    // The integer division finds the first month of the quarter: August gives 7 / 3 * 3 + 1 = 7.
    if (u == "Q") return core::encodeDate(d.year, (d.month - 1) / 3 * 3 + 1, 1);
    // dayOfWeek counts from Sunday as 1, so this goes back to Sunday.
    if (u == "D" || u == "DY" || u == "DAY") return day - (core::dayOfWeek(value) - 1);
    // Goes back to Monday instead: Monday, numbered 2, gives 7 % 7 = 0 days, and Sunday, numbered
    // 1, gives 6.
    if (u == "IW") return day - ((core::dayOfWeek(value) + 5) % 7);
    core::TimeParts t = core::decodeTime(value);
    if (u == "HH" || u == "HH12" || u == "HH24") return day + t.hour / 24.0;
    if (u == "MI") return day + (t.hour * 60 + t.minute) / 1440.0;
    raiseOra(1899, "bad precision specifier");
}

// Halves go up: noon moves to the next day, the 16th to the next month whatever its length, and
// July to the next year.
core::DateTime roundDate(core::DateTime value, std::string_view unitText) {
    std::string u = up(core::trim(unitText));
    if (u.empty() || u == "DD" || u == "DDD" || u == "J") return std::floor(value + 0.5);
    core::DateParts d = core::decodeDate(value);
    if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM")
        return d.day >= 16 ? core::addMonths(core::encodeDate(d.year, d.month, 1), 1) : core::encodeDate(d.year, d.month, 1);
    if (u == "YYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "SYYYY" || u == "RRRR" || u == "RR")
        return core::encodeDate(d.month >= 7 ? d.year + 1 : d.year, 1, 1);
    // Half a unit is added before cutting, so 10:30 becomes 11:00.
    if (u == "HH" || u == "HH12" || u == "HH24") return std::floor(value * 24 + 0.5) / 24;
    if (u == "MI") return std::floor(value * 1440 + 0.5) / 1440;
    return truncDate(value, u);
}

// Counts in months and then fits the day. 31 January 2024 plus one month gives 29 February, as the
// 31st does not exist there. A last day stays a last day, so 29 February 2024 plus one month gives
// 31 March. The time of day is carried over.
core::DateTime addMonths(core::DateTime value, int months) {
    double day = std::floor(value);
    double time = value - day;
    core::DateParts d = core::decodeDate(day);
    int total = d.year * 12 + (d.month - 1) + months;
    int y = total / 12, m = total % 12 + 1;
    int last = core::daysInMonth(y, m);
    int dd = (d.day == core::daysInMonth(d.year, d.month) || d.day > last) ? last : d.day;
    return core::encodeDate(y, m, dd) + time;
}

// Moves to the last day of the month and keeps the time of day.
core::DateTime lastDay(core::DateTime value) {
    double day = std::floor(value);
    core::DateParts d = core::decodeDate(day);
    return core::encodeDate(d.year, d.month, core::daysInMonth(d.year, d.month)) + (value - day);
}

// The sign follows the order of the arguments, positive when `a` is the later date.
double monthsBetween(core::DateTime a, core::DateTime b) {
    core::DateParts da = core::decodeDate(std::floor(a)), db = core::decodeDate(std::floor(b));
    double months = (da.year - db.year) * 12.0 + (da.month - db.month);
    bool lastA = da.day == core::daysInMonth(da.year, da.month);
    bool lastB = db.day == core::daysInMonth(db.year, db.month);
    // Equal days, or two last days of their months, give a whole number and the time is ignored:
    // 31 March and 29 February 2024 are exactly 1 apart.
    if (da.day == db.day || (lastA && lastB)) return months;
    double fa = da.day + (a - std::floor(a)), fb = db.day + (b - std::floor(b));
    // The remaining days and times count as parts of a month of 31 days, whatever the real month:
    // 15 March and 1 February give 1 + 14 / 31, about 1.45.
    return months + (fa - fb) / 31.0;
}

} // namespace db::sqlite::oraformat
