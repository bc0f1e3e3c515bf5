// Oracle's built-in functions as SQLite functions ("ora_" + name), and the
// bridges to sequences and registered routines.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "core/ascii.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/sqlite/decimal.h"
#include "db/sqlite/detail.h"
#include "db/sqlite/errors.h"
#include "db/sqlite/oraformat.h"

namespace db::sqlite::detail {

namespace {

using core::Variant;

[[noreturn]] void yearOutOfRange() {
    raiseOra(1841, "(full) year must be between -4713 and +9999, and not be 0");
}

// A date of the calendar the engine keeps: years 1 to 9999.
core::DateTime checkedDate(double d) {
    // The end is midnight after 31/12/9999 and is excluded, so any time on that last day still
    // passes. The test below is written as a negation so that NaN, which fails every comparison,
    // is refused as well.
    static const double first = core::encodeDate(1, 1, 1), end = core::encodeDate(9999, 12, 31) + 1;
    if (!(d >= first && d < end)) yearOutOfRange();
    return d;
}

// A date computed from another: out of the calendar is ORA-01841.
template <class F>
core::DateTime dateResult(F&& f) {
    // The computation runs inside the try, so a ConvertError from the calendar code and a result
    // outside the range end in the same error. Other exceptions go on to the caller.
    try {
        return checkedDate(f());
    } catch (const core::ConvertError&) {
        yearOutOfRange();
    }
}

// The arguments of one SQL call, read by Oracle's rules of conversion. It owns nothing and must
// not outlive the call. Sum::add builds one with a null ctx to reuse number(), so the reading
// methods have to work without ctx.
struct Args {
    sqlite3_context* ctx;
    int argc;
    sqlite3_value** argv;
    Connection& c;

    // An argument that was not passed counts as Null, which lets callers test optional ones
    // directly. type() has no such bound: check argc or null() before it.
    bool null(int i) const { return i >= argc || sqlite3_value_type(argv[i]) == SQLITE_NULL; }
    int type(int i) const { return sqlite3_value_type(argv[i]); }
    bool anyNull() const {
        for (int i = 0; i < argc; ++i) if (null(i)) return true;
        return false;
    }
    std::string text(int i) const {
        // The text is asked for first because that call may convert a number in place; the byte
        // count then belongs to the converted UTF-8. The length is passed on since a text may hold
        // zero bytes.
        const unsigned char* p = sqlite3_value_text(argv[i]);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(argv[i])))
                 : std::string();
    }
    // The session's NLS settings, read once per statement run (see Connection::nlsValid).
    const oraformat::Nls& nls() const {
        if (!c.nlsValid) {
            oraformat::Nls n;
            std::string nc = c.state.nlsValue("NLS_NUMERIC_CHARACTERS");
            // A setting that is missing or shorter than two characters leaves the defaults of
            // oraformat::Nls. The first character is the decimal mark and the second the group
            // mark, so ",." reads 1.234,5 as 1234.5.
            if (nc.size() >= 2) { n.decimal = nc[0]; n.group = nc[1]; }
            std::string df = c.state.nlsValue("NLS_DATE_FORMAT");
            if (!df.empty()) n.dateFormat = df;
            c.nls = std::move(n);
            c.nlsValid = true;
        }
        return c.nls;
    }
    // The text of an argument without a copy (valid until the argument changes).
    std::string_view view(int i) const {
        const unsigned char* p = sqlite3_value_text(argv[i]);
        return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(argv[i])))
                 : std::string_view();
    }
    // A Null or a blob ends in ORA-01722, so callers test for Null first. A 64-bit integer loses
    // digits beyond 2^53 as a double; functions that must stay exact, such as fDiv, fMod and
    // fArith, look for SQLITE_INTEGER before they call this.
    double number(int i) const {
        switch (type(i)) {
        case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(argv[i]));
        case SQLITE_FLOAT: return sqlite3_value_double(argv[i]);
        case SQLITE_TEXT: return oraformat::parseNumber(view(i), nls());
        default: raiseOra(ora::InvalidNumber, "invalid number");
        }
    }
    // An integer argument (the number truncated); ORA-01426 beyond 64 bits.
    long integer(int i) const {
        // An integer skips the detour through double and keeps all its digits.
        if (type(i) == SQLITE_INTEGER) [[likely]] return static_cast<long>(sqlite3_value_int64(argv[i]));
        return truncated(i);
    }
    // The rest of integer(), out of line: an argument that is no integer.
    [[gnu::noinline]] long truncated(int i) const {
        // trunc cuts toward zero, -2.9 to -2. The limits lie just inside the 64-bit range of about
        // 9.22e18, because converting a double outside it is undefined; the negated test also
        // catches NaN.
        const double v = std::trunc(number(i));
        if (!(v > -9.2e18 && v < 9.2e18)) raiseOra(ora::NumericOverflow, "numeric overflow");
        return static_cast<long>(v);
    }
    // An integer argument that counts, places or sizes something: 32 bits.
    int count(int i) const {
        // 3000000000 passes integer() but not this check. Without it the cast would quietly give
        // another number as a position or size.
        const long v = integer(i);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            raiseOra(ora::NumericOverflow, "numeric overflow");
        return static_cast<int>(v);
    }
    core::DateTime date(int i) const {
        // A number is taken as a day count as it stands, and its range is checked here. Text goes
        // through the session's date format.
        if (type(i) == SQLITE_INTEGER || type(i) == SQLITE_FLOAT) return checkedDate(sqlite3_value_double(argv[i]));
        return implicitDate(view(i));
    }
    // Tries the session's format first and the two ISO models only after it fails, so a text that
    // fits both is read the session's way.
    core::DateTime implicitDate(std::string_view s) const {
        const oraformat::Nls& n = nls();
        const auto now = [this] { return c.clock ? c.clock() : c.facade->serverNow(); };
        try {
            return oraformat::parseDate(s, n.dateFormat, now);
        } catch (const core::DatabaseError&) {
            for (const char* iso : {"YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD"}) {
                try { return oraformat::parseDate(s, iso, now); } catch (const core::DatabaseError&) {}
            }
            // Rethrows the error of the session's format, since the handlers inside the loop are
            // finished by now. The user reads about the format in force and not about the ISO
            // attempts.
            throw;
        }
    }
    // A value as Oracle turns it into text, viewed in place when it is a text
    // (`room` holds the text of a number; the view lasts while both do).
    std::string_view textOf(int i, std::string& room) const {
        if (type(i) == SQLITE_TEXT) return view(i);
        room = asText(i);
        return room;
    }
    // A value as Oracle turns it into text.
    std::string asText(int i) const {
        switch (type(i)) {
        case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(argv[i]));
        // The number is written with the session's decimal mark, so 1.5 becomes "1,5" under a
        // decimal comma. Concatenation, padding and the other text functions inherit this.
        case SQLITE_FLOAT: return oraformat::numberText(sqlite3_value_double(argv[i]), nls());
        case SQLITE_NULL: return {};
        default: return text(i);
        }
    }
};

// A text result handed over with its terminator (length -1), so that SQLite
// marks its copy as terminated: a function reading it as an argument then
// takes it as it is, where an unterminated copy is reallocated to add one.
// A text holding a zero byte keeps its length.
void resultText(sqlite3_context* ctx, const std::string& s) {
    // Oracle does not tell an empty text from Null. Text functions end here or in resultView, so
    // they need no test of their own for an empty result.
    if (s.empty()) sqlite3_result_null(ctx);
    else if (std::memchr(s.data(), 0, s.size()) == nullptr) sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// A text result taken from a view (of an argument, or of a buffer): copied
// with its terminator, short ones through the stack.
void resultView(sqlite3_context* ctx, std::string_view s) {
    if (s.empty()) return sqlite3_result_null(ctx);
    char buf[256];
    // The buffer needs a place for the terminator, so 255 bytes is the longest text that goes
    // through the stack. Longer texts, and those holding a zero byte, are left to resultText.
    if (s.size() >= sizeof buf || std::memchr(s.data(), 0, s.size()) != nullptr) return resultText(ctx, std::string(s));
    std::memcpy(buf, s.data(), s.size());
    buf[s.size()] = 0;
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

// A number too large for Oracle's NUMBER is an overflow, never an infinity.
[[noreturn]] void overflow() { raiseOra(ora::NumericOverflow, "numeric overflow"); }

// The common exit for computed numbers. NaN, as from POWER(-8, 0.5), is ORA-01428 and an infinity
// ORA-01426.
void resultNumber(sqlite3_context* ctx, double v) {
    if (std::isnan(v)) raiseOra(ora::OutOfRange, "argument is out of range");
    if (std::isinf(v)) overflow();
    v = decimal::nearest(v);
    // Whole results go out as integers while below 9.0e15, which is under 2^53 and so exact in a
    // double. POWER(2, 10) thus returns the integer 1024, and later calls can take their integer
    // paths.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else sqlite3_result_double(ctx, v);
}

// Hands the result of a registered routine to SQLite. Booleans become 1 or 0, dates their day
// count, and empty text or bytes Null, in line with the other results.
void resultVariant(sqlite3_context* ctx, const Variant& v) {
    using K = Variant::Kind;
    switch (v.kind()) {
    case K::Null: sqlite3_result_null(ctx); break;
    case K::Boolean: sqlite3_result_int(ctx, v.toBool() ? 1 : 0); break;
    case K::Integer:
    case K::Int64: sqlite3_result_int64(ctx, v.toInt64()); break;
    case K::Float:
    case K::Currency:
    case K::DateTime:
        if (std::isinf(v.toDouble())) overflow();
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case K::Text: resultText(ctx, v.text()); break;
    case K::Bytes:
        if (v.bytes().empty()) sqlite3_result_null(ctx);
        else sqlite3_result_blob(ctx, v.bytes().data(), static_cast<int>(v.bytes().size()), SQLITE_TRANSIENT);
        break;
    }
}

// SQLite has no date type, so a date argument reaches a routine as a plain number of days. Empty
// text becomes a Null Variant.
Variant toVariant(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        if (n == 0) return {};
        return Variant(std::string(p, static_cast<std::size_t>(n)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        return Variant(core::Bytes(p, p + sqlite3_value_bytes(v)));
    }
    default: return {};
    }
}

using Fn = void (*)(Args&);

// Wraps a function of this module as a plain C callback; F is a template argument, so each one
// gets its own entry point. An exception must not unwind through SQLite's C code, so it is caught
// here, kept in pending with its Oracle code and type, and SQLite is only told that the call
// failed.
template <Fn F>
void entry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    Args a{ctx, argc, argv, *c};
    try {
        F(a);
    } catch (const std::exception& e) {
        c->pending = std::current_exception();
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        c->pending = std::current_exception();
        sqlite3_result_error(ctx, "unknown error", -1);
    }
}

[[noreturn]] [[gnu::noinline]] void wrongArgCount(const char* name) {
    raiseOra(909, std::string("invalid number of arguments (") + name + ")");
}

// Checked on every call: the error is built out of line.
inline void argCount(const Args& a, int lo, int hi, const char* name) {
    if (a.argc < lo || a.argc > hi) [[unlikely]] wrongArgCount(name);
}

std::u16string u16(const std::string& s) { return core::toUtf16(s); }
std::string u8(const std::u16string& s) { return core::toUtf8(s); }

// Characters of a UTF-8 text (bytes that do not continue a character).
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx. 'ação' has six bytes, two of them continuations,
    // so it counts 4.
    for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// A text result of `n` characters, checked before it is built: SQL returns
// at most 4000 (ORA-01489), a PL/SQL expression 32767 (ORA-06502).
void checkTextLength(const Args& a, std::size_t n) {
    if (a.c.plsqlExpressions > 0) {
        if (n > 32767) raiseOra(6502, "PL/SQL: numeric or value error: character string buffer too small");
    } else if (n > 4000) {
        raiseOra(1489, "result of string concatenation is too long");
    }
}

// ---- the functions ----

void fConcat(Args& a) {
    // Converts every part before joining them, so the length is checked and the memory reserved
    // once. Nulls are skipped, and if nothing remains the empty text leaves as Null.
    std::vector<std::string> parts;
    parts.reserve(static_cast<std::size_t>(a.argc));
    std::size_t bytes = 0, chars = 0;
    for (int i = 0; i < a.argc; ++i) {
        if (a.null(i)) continue;
        parts.push_back(a.asText(i));
        bytes += parts.back().size();
        chars += characters(parts.back());
    }
    checkTextLength(a, chars);
    std::string r;
    r.reserve(bytes);
    for (const auto& p : parts) r += p;
    resultText(a.ctx, r);
}

void fDiv(Args& a) {
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    if (a.type(0) == SQLITE_INTEGER && a.type(1) == SQLITE_INTEGER) {
        sqlite3_int64 x = sqlite3_value_int64(a.argv[0]), y = sqlite3_value_int64(a.argv[1]);
        if (y == 0) raiseOra(ora::DivisorZero, "divisor is equal to zero");
        // Divides as integers only when nothing is left over: 6 / 2 is the integer 3, 7 / 2 goes
        // on to 3.5. A divisor of -1 is kept away from both % and / because the smallest 64-bit
        // integer has no positive counterpart and the operation would overflow.
        if (y != -1 && x % y == 0) return sqlite3_result_int64(a.ctx, x / y);
        return resultNumber(a.ctx, static_cast<double>(x) / static_cast<double>(y));
    }
    double y = a.number(1);
    if (y == 0) raiseOra(ora::DivisorZero, "divisor is equal to zero");
    resultNumber(a.ctx, a.number(0) / y);
}

// A format model of TO_CHAR as read once: whether it speaks of dates and, for
// numbers, its compiled form. Kept by model text (a statement runs the same
// few models on every row).
struct ModelEntry {
    bool date = false;
    bool compiled = false;
    oraformat::NumberModel number;
};

ModelEntry& modelEntry(std::string_view text) {
    // Lookup takes the view as it is, so a hit builds no string. The reference returned lasts
    // until the next call on this thread that may clear the cache: use one entry at a time, as
    // fToChar does.
    thread_local std::unordered_map<std::string, ModelEntry, detail::TextHash, std::equal_to<>> cache;
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    if (cache.size() >= 512) cache.clear();   // texts built per row must not grow it without end
    ModelEntry e;
    e.date = oraformat::isDateModel(text);
    return cache.emplace(std::string(text), std::move(e)).first->second;
}

void fToChar(Args& a) {
    argCount(a, 1, 3, "TO_CHAR");
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    // The third argument settles what the first value is: a date is only a number to SQLite and
    // cannot be told from one. "D" means a date; without a kind the model decides; another kind
    // means a number.
    const std::string_view kind = a.argc > 2 && !a.null(2) ? a.view(2) : std::string_view();
    bool hasModel = a.argc > 1 && !a.null(1);
    if (!hasModel) {
        if (kind == "D") return resultText(a.ctx, oraformat::formatDate(a.date(0), a.nls().dateFormat));
        return resultText(a.ctx, a.asText(0));
    }
    const std::string_view model = a.view(1);
    ModelEntry& m = modelEntry(model);
    bool date = kind == "D" || (kind.empty() && m.date);
    if (date) return resultText(a.ctx, oraformat::formatDate(a.date(0), model));
    if (!m.compiled) {
        m.number = oraformat::compileNumberModel(model);   // an invalid model stays uncompiled and raises each time
        m.compiled = true;
    }
    const double v = a.number(0);
    // A plain model's text (digits, a sign, a point: never a zero byte) goes
    // to SQLite from the stack.
    char plain[64];
    // A result above zero means that the text was written to the buffer. Otherwise formatNumber
    // does the same value with the same compiled model, without the limit of 64 bytes.
    if (oraformat::formatPlainNumber(v, m.number, a.nls(), plain, sizeof plain) > 0)
        return sqlite3_result_text(a.ctx, plain, -1, SQLITE_TRANSIENT);
    resultText(a.ctx, oraformat::formatNumber(v, m.number, a.nls()));
}

void fToDate(Args& a) {
    argCount(a, 1, 3, "TO_DATE");
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    bool numeric = a.type(0) == SQLITE_INTEGER || a.type(0) == SQLITE_FLOAT;
    // Without a model a number is taken to be a date already and passes unchanged, while text is
    // read by the session's format.
    if (a.argc < 2 || a.null(1)) {
        if (numeric) return sqlite3_result_double(a.ctx, sqlite3_value_double(a.argv[0]));
        return sqlite3_result_double(a.ctx, a.implicitDate(a.view(0)));
    }
    // With a model a number is turned into text first, so TO_DATE(20240305, 'YYYYMMDD') reads the
    // digits "20240305". The buffer has to stay alive until parseDate returns, since the view may
    // point into it.
    std::string room;
    const std::string_view text = a.textOf(0, room);
    sqlite3_result_double(a.ctx, oraformat::parseDate(text, a.view(1), [&a] { return a.c.facade->serverNow(); }));
}

void fAsDate(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    sqlite3_result_double(a.ctx, a.date(0));
}

// Shared by TO_NUMBER, CAST and the implicit conversion. A value that is a number already ignores
// the model.
void numberFromText(Args& a, std::string_view model) {
    if (a.type(0) == SQLITE_INTEGER || a.type(0) == SQLITE_FLOAT) return sqlite3_result_value(a.ctx, a.argv[0]);
    const std::string_view t = a.view(0);
    // Text made only of blanks is treated as Null here; passed on to parseNumber it would have to
    // be read as a number.
    if (core::trimmedView(t).empty()) return sqlite3_result_null(a.ctx);
    resultNumber(a.ctx, oraformat::parseNumber(t, a.nls(), model));
}

void fAsNumber(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    numberFromText(a, "");
}

void fToNumber(Args& a) {
    argCount(a, 1, 3, "TO_NUMBER");
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    numberFromText(a, a.argc > 1 && !a.null(1) ? a.view(1) : std::string_view());
}

void fRound(Args& a) {
    argCount(a, 1, 2, "ROUND");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    // Beyond 400 places either way a double has nothing left to round.
    const int d = std::clamp(a.argc > 1 ? a.count(1) : 0, -400, 400);
    // An integer has no decimals to round, so it is returned untouched with all its digits.
    // Negative places still go on: ROUND(1234, -2) is 1200.
    if (a.type(0) == SQLITE_INTEGER && d >= 0) return sqlite3_result_value(a.ctx, a.argv[0]);
    resultNumber(a.ctx, core::roundTo(a.number(0), d));
}

void fTrunc(Args& a) {
    argCount(a, 1, 2, "TRUNC");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    // Same limits and same integer shortcut as fRound, so TRUNC(1299, -2) goes on to truncTo and
    // gives 1200.
    const int d = std::clamp(a.argc > 1 ? a.count(1) : 0, -400, 400);
    if (a.type(0) == SQLITE_INTEGER && d >= 0) return sqlite3_result_value(a.ctx, a.argv[0]);
    resultNumber(a.ctx, core::truncTo(a.number(0), d));
}

void fRoundDate(Args& a) {
    argCount(a, 1, 2, "ROUND");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    // The argument is read inside the lambda so that dateResult covers the whole computation.
    // Rounding the afternoon of 31/12/9999 would give the year 10000 and ends in ORA-01841.
    sqlite3_result_double(a.ctx, dateResult([&] { return oraformat::roundDate(a.date(0), a.argc > 1 ? a.text(1) : ""); }));
}

void fTruncDate(Args& a) {
    argCount(a, 1, 2, "TRUNC");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    sqlite3_result_double(a.ctx, dateResult([&] { return oraformat::truncDate(a.date(0), a.argc > 1 ? a.text(1) : ""); }));
}

void fAddMonths(Args& a) {
    argCount(a, 2, 2, "ADD_MONTHS");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    // 240000 months is more than the whole calendar of 9999 years spans, so no valid result is
    // refused, and the month arithmetic behind it gets only small numbers. The value is widened
    // before abs because the smallest int has no positive int.
    if (std::abs(static_cast<long>(a.count(1))) > 12L * 20000) yearOutOfRange();
    sqlite3_result_double(a.ctx, dateResult([&] { return oraformat::addMonths(a.date(0), a.count(1)); }));
}

void fLastDay(Args& a) {
    argCount(a, 1, 1, "LAST_DAY");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    sqlite3_result_double(a.ctx, dateResult([&] { return oraformat::lastDay(a.date(0)); }));
}

void fMonthsBetween(Args& a) {
    argCount(a, 2, 2, "MONTHS_BETWEEN");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    resultNumber(a.ctx, oraformat::monthsBetween(a.date(0), a.date(1)));
}

void fNextDay(Args& a) {
    argCount(a, 2, 2, "NEXT_DAY");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    static const char* const pt[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
    static const char* const en[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    // Only the first three bytes are compared, so "segunda-feira" and "SEG" are the same day, in
    // Portuguese or English.
    std::string w = core::upper(core::trim(a.text(1))).substr(0, 3);
    // "Á" takes two bytes, so "SÁBADO" cut to three bytes is just "SÁ". The second test catches
    // that and maps it to the table's spelling.
    if (w == "SÁB" || w.rfind("SÁ", 0) == 0) w = "SAB";
    int target = -1;
    // Days count from Sunday as 1, and dayOfWeek below has to use the same numbering for the
    // difference to make sense.
    for (int i = 0; i < 7; ++i) if (w == pt[i] || w == en[i]) target = i + 1;
    if (target < 0) raiseOra(1846, "not a valid day of the week");
    core::DateTime d = a.date(0);
    int dow = core::dayOfWeek(d);
    // From Monday 1 April 2024 (2), "SEX" (6) adds 4 and gives Friday the 5th. "SEG" gives 0,
    // which the next line turns into 7: the result is later than the given date, not the date
    // itself. Adding 7 before % keeps the remainder from being negative.
    int add = (target - dow + 7) % 7;
    sqlite3_result_double(a.ctx, checkedDate(d + (add == 0 ? 7 : add)));
}

// Cuts down the length asked of LPAD and RPAD: a request for 100000 characters returns 4000 and
// raises no error.
constexpr long kMaxText = 4000;

using core::ascii::isAscii;

// LPAD/RPAD of ASCII texts, on the bytes: the same result as on UTF-16 units
// without the conversions. False (nothing done) when a text is not ASCII.
bool padAscii(Args& a, bool left, std::size_t len) {
    std::string roomS, roomP;
    const std::string_view s = a.textOf(0, roomS);
    const std::string_view p = a.argc > 2 ? a.textOf(2, roomP) : std::string_view(" ");
    // One byte is one character only in ASCII. With any other character in either text the caller
    // has to redo the work on UTF-16.
    if (!isAscii(s) || !isAscii(p)) return false;
    if (p.empty()) { sqlite3_result_null(a.ctx); return true; }
    if (s.size() >= len) { resultView(a.ctx, s.substr(0, len)); return true; }
    // Short results (codes padded with zeros) are built on the stack, with
    // the terminator SQLite takes them with.
    char buf[64];
    std::string big;
    char* r = buf;
    if (len >= sizeof buf) { big.resize(len); r = big.data(); }
    // LPAD('7', 3, '0') has two places to fill: the text goes to offset 2 and the zeros to offset
    // 0. RPAD keeps the text at offset 0 and fills after it.
    const std::size_t fill = len - s.size();
    char* texto = left ? r + fill : r;
    char* enchimento = left ? r : r + s.size();
    std::memcpy(texto, s.data(), s.size());
    // A longer pad text is repeated and cut where the room ends: RPAD('a', 6, 'xy') fills five
    // places with xyxyx.
    if (p.size() == 1) std::memset(enchimento, p[0], fill);
    else for (std::size_t k = 0; k < fill; ++k) enchimento[k] = p[k % p.size()];
    // For big this is the string's own terminator, which may be overwritten with zero; in buf
    // there is room because len is at most 63.
    r[len] = '\0';
    // A zero byte inside the result would end it early if SQLite measured it by the terminator, so
    // such a text goes out with its length.
    if (std::memchr(r, 0, len) != nullptr) resultView(a.ctx, std::string_view(r, len));
    else sqlite3_result_text(a.ctx, r, -1, SQLITE_TRANSIENT);
    return true;
}

void padImpl(Args& a, bool left) {
    argCount(a, 2, 3, left ? "LPAD" : "RPAD");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    long n = a.integer(1);
    if (n <= 0) return sqlite3_result_null(a.ctx);
    // The longest text a SQL expression returns.
    n = std::min(n, kMaxText);
    if (padAscii(a, left, static_cast<std::size_t>(n))) return;
    std::u16string s = u16(a.asText(0));
    std::u16string p = a.argc > 2 ? u16(a.asText(2)) : std::u16string(1, u' ');
    // An empty pad text could not fill anything, and the loop below would not end.
    if (p.empty()) return sqlite3_result_null(a.ctx);
    auto len = static_cast<std::size_t>(n);
    if (s.size() >= len) return resultText(a.ctx, u8(s.substr(0, len)));
    std::u16string fill;
    while (fill.size() < len - s.size()) fill += p;
    // The loop adds whole copies of the pad text and may overshoot. For LPAD('ç', 4, 'ab') the gap
    // is 3: "abab" is cut to "aba" and the result is "abaç".
    fill.resize(len - s.size());
    std::u16string r;
    r.reserve(len);
    if (left) { r.append(fill); r.append(s); }
    else { r.append(s); r.append(fill); }
    resultText(a.ctx, u8(r));
}
void fLpad(Args& a) { padImpl(a, true); }
void fRpad(Args& a) { padImpl(a, false); }

void fSubstr(Args& a) {
    argCount(a, 2, 3, "SUBSTR");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    std::string room;
    const std::string_view texto = a.textOf(0, room);
    // ASCII text is cut on its bytes; other text on its UTF-16 units.
    const bool bytes = isAscii(texto);
    const std::u16string s = bytes ? std::u16string() : u16(std::string(texto));
    long len = static_cast<long>(bytes ? texto.size() : s.size());
    long pos = a.integer(1);
    // Turns the start into a position counted from 1. With 'abcdef', -2 becomes 6 - 2 + 1 = 5 and
    // yields "ef"; -10 becomes -3 and gives Null, not the start of the text.
    if (pos == 0) pos = 1;
    if (pos < 0) pos = len + pos + 1;
    if (pos < 1 || pos > len) return sqlite3_result_null(a.ctx);
    long count = len - pos + 1;
    if (a.argc > 2) {
        // The length asked for is limited to what is left after the start, so a large one means up
        // to the end. Less than 1 is Null.
        long want = a.integer(2);
        if (want < 1) return sqlite3_result_null(a.ctx);
        count = std::min(count, want);
    }
    const auto from = static_cast<std::size_t>(pos - 1), n = static_cast<std::size_t>(count);
    if (bytes) return resultView(a.ctx, texto.substr(from, n));
    resultText(a.ctx, u8(s.substr(from, n)));
}

void fInstr(Args& a) {
    argCount(a, 2, 4, "INSTR");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    std::u16string s = u16(a.asText(0)), sub = u16(a.asText(1));
    long pos = a.argc > 2 ? a.integer(2) : 1;
    long occ = a.argc > 3 ? a.integer(3) : 1;
    if (occ < 1) raiseOra(1428, "argument '" + std::to_string(occ) + "' is out of range");
    // Position 0 finds nothing, and neither does an empty search text, which find() would
    // otherwise report as found at once.
    if (pos == 0 || sub.empty()) return sqlite3_result_int(a.ctx, 0);
    long len = static_cast<long>(s.size());
    if (pos > 0) {
        std::size_t from = static_cast<std::size_t>(pos - 1);
        for (long k = 0; k < occ; ++k) {
            std::size_t f = from > s.size() ? std::u16string::npos : s.find(sub, from);
            if (f == std::u16string::npos) return sqlite3_result_int(a.ctx, 0);
            if (k == occ - 1) return sqlite3_result_int64(a.ctx, static_cast<sqlite3_int64>(f + 1));
            // Moves on by one unit and not by the length of the match, so occurrences may overlap:
            // 'aa' occurs a second time in 'aaa' at position 2.
            from = f + 1;
        }
    } else {
        // For 'abcabc' and -1 the search starts at index 5; rfind takes the last match beginning
        // there or before, index 4, returned as position 5. Positions still count from the left.
        long start = len + pos;  // 0-based index where the backward search starts
        if (start < 0) return sqlite3_result_int(a.ctx, 0);
        std::size_t from = static_cast<std::size_t>(start);
        for (long k = 0; k < occ; ++k) {
            std::size_t f = s.rfind(sub, from);
            if (f == std::u16string::npos) return sqlite3_result_int(a.ctx, 0);
            if (k == occ - 1) return sqlite3_result_int64(a.ctx, static_cast<sqlite3_int64>(f + 1));
            // At index 0 nothing lies further left, and f - 1 would wrap to the largest size_t and
            // restart the search from the end.
            if (f == 0) return sqlite3_result_int(a.ctx, 0);
            from = f - 1;
        }
    }
    sqlite3_result_int(a.ctx, 0);
}

void fLength(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    std::string t = a.asText(0);
    if (t.empty()) return sqlite3_result_null(a.ctx);
    // Counts UTF-16 units, the same measure as fSubstr, fInstr and fStoreText, so their positions
    // agree. A character beyond U+FFFF counts as two.
    sqlite3_result_int64(a.ctx, static_cast<sqlite3_int64>(core::utf16Length(t)));
}

void fUpper(Args& a) { if (a.null(0)) return sqlite3_result_null(a.ctx); resultText(a.ctx, core::upper(a.asText(0))); }
void fLower(Args& a) { if (a.null(0)) return sqlite3_result_null(a.ctx); resultText(a.ctx, core::lower(a.asText(0))); }

void fInitcap(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    std::u16string s = u16(core::lower(a.asText(0)));
    bool start = true;
    for (auto& ch : s) {
        // Units from U+00C0 up count as letters, so the "ã" of "joão" does not end the word and
        // only its first letter is raised.
        bool alnum = (ch < 128 && std::isalnum(static_cast<int>(ch))) || ch >= 0xC0;
        if (alnum && start) {
            std::string one = core::upper(u8(std::u16string(1, ch)));
            std::u16string up = u16(one);
            // Replaced only when the capital is a single unit, because the loop writes in place
            // and the text must keep its length.
            if (up.size() == 1) ch = up[0];
        }
        start = !alnum;
    }
    resultText(a.ctx, u8(s));
}

// left and right choose the ends. single is TRIM's rule of exactly one character in the set, while
// LTRIM and RTRIM accept several: LTRIM('xxy', 'x') is "y".
void trimImpl(Args& a, bool left, bool right, bool single) {
    argCount(a, 1, 2, "TRIM");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    {
        // A set of ASCII characters is trimmed on the bytes: such a byte never
        // stands inside a longer UTF-8 character.
        std::string roomS, roomSet;
        const std::string_view text = a.textOf(0, roomS);
        const std::string_view set = a.argc > 1 ? a.textOf(1, roomSet) : std::string_view(" ");
        if (isAscii(set)) {
            if (single && set.size() != 1) raiseOra(30001, "trim set should have only one character");
            std::size_t b = 0, e = text.size();
            // Stopping at e keeps the two loops from crossing. A text made only of trimmed
            // characters ends with b equal to e, an empty view, and so as Null.
            if (left) while (b < e && set.find(text[b]) != std::string_view::npos) ++b;
            if (right) while (e > b && set.find(text[e - 1]) != std::string_view::npos) --e;
            return resultView(a.ctx, text.substr(b, e - b));
        }
    }
    // A set with other characters has to be compared by UTF-16 units: compared by bytes it could
    // cut a character in half.
    std::u16string s = u16(a.asText(0));
    std::u16string set = a.argc > 1 ? u16(a.asText(1)) : u" ";
    if (single && set.size() != 1) raiseOra(30001, "trim set should have only one character");
    std::size_t b = 0, e = s.size();
    if (left) while (b < e && set.find(s[b]) != std::u16string::npos) ++b;
    if (right) while (e > b && set.find(s[e - 1]) != std::u16string::npos) --e;
    resultText(a.ctx, u8(s.substr(b, e - b)));
}
void fTrim(Args& a) { trimImpl(a, true, true, true); }
void fLtrim(Args& a) { trimImpl(a, true, false, false); }
void fRtrim(Args& a) { trimImpl(a, false, true, false); }

void fReplace(Args& a) {
    argCount(a, 2, 3, "REPLACE");
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    std::string roomS, roomFrom, roomTo;
    const std::string_view s = a.textOf(0, roomS);
    // A Null search text returns the text as it is, and a missing or Null replacement below
    // removes what is found. That is why this function does not use anyNull().
    if (a.null(1)) return resultView(a.ctx, s);
    const std::string_view from = a.textOf(1, roomFrom);
    const std::string_view to = a.argc > 2 && !a.null(2) ? a.textOf(2, roomTo) : std::string_view();
    // An empty search text is Null to Oracle: nothing to replace.
    if (from.empty()) return resultView(a.ctx, s);
    // The length of the result first: a text too long is refused before it is built.
    std::size_t found = 0;
    // Matches do not overlap, since the search resumes after the whole match. The copying loop
    // below advances the same way, so the count holds for it.
    for (std::size_t f = s.find(from); f != std::string_view::npos; f = s.find(from, f + from.size())) ++found;
    if (found == 0) return resultView(a.ctx, s);
    const std::size_t fromChars = characters(from), toChars = characters(to);
    // Only a longer replacement can break the limit. Replacing '-' by '--' in 'a-b-c' gives 5 + 2
    // * 1 = 7 characters, known without building the text.
    if (toChars > fromChars) checkTextLength(a, characters(s) + found * (toChars - fromChars));
    std::string r;
    // Subtracting first cannot go below zero, as the matches are separate pieces of s.
    r.reserve(s.size() - found * from.size() + found * to.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t f = s.find(from, pos);
        if (f == std::string_view::npos) break;
        r.append(s.substr(pos, f - pos)).append(to);
        pos = f + from.size();
    }
    r.append(s.substr(pos));
    resultText(a.ctx, r);
}

void fTranslate(Args& a) {
    argCount(a, 3, 3, "TRANSLATE");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    std::u16string s = u16(a.asText(0)), from = u16(a.asText(1)), to = u16(a.asText(2));
    std::u16string r;
    for (char16_t ch : s) {
        // The first place of the character in from decides. One that stands beyond the end of to
        // is dropped, one not listed is kept: 'abc' with 'ab' and 'x' gives "xc".
        std::size_t k = from.find(ch);
        if (k == std::u16string::npos) r += ch;
        else if (k < to.size()) r += to[k];
    }
    resultText(a.ctx, u8(r));
}

void fMod(Args& a) {
    argCount(a, 2, 2, "MOD");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    if (a.type(0) == SQLITE_INTEGER && a.type(1) == SQLITE_INTEGER) {
        sqlite3_int64 x = sqlite3_value_int64(a.argv[0]), y = sqlite3_value_int64(a.argv[1]);
        // MOD by zero returns the dividend and raises nothing, unlike the division. For -1 the
        // answer 0 is given directly, because the smallest 64-bit integer % -1 would overflow.
        return sqlite3_result_int64(a.ctx, y == 0 ? x : (y == -1 ? 0 : x % y));
    }
    double x = a.number(0), y = a.number(1);
    // The quotient is cut toward zero, so the result keeps the sign of x: for 5.5 and 2 it is 5.5
    // - 2 * 2 = 1.5.
    resultNumber(a.ctx, y == 0 ? x : x - y * std::trunc(x / y));
}

void fFloor(Args& a) { if (a.null(0)) return sqlite3_result_null(a.ctx); resultNumber(a.ctx, std::floor(a.number(0))); }
void fCeil(Args& a) { if (a.null(0)) return sqlite3_result_null(a.ctx); resultNumber(a.ctx, std::ceil(a.number(0))); }
void fPower(Args& a) {
    argCount(a, 2, 2, "POWER");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    resultNumber(a.ctx, std::pow(a.number(0), a.number(1)));
}
void fSqrt(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    double v = a.number(0);
    if (v < 0) raiseOra(1428, "argument '" + oraformat::numberText(v, a.nls()) + "' is out of range");
    resultNumber(a.ctx, std::sqrt(v));
}
void fSign(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    double v = a.number(0);
    sqlite3_result_int(a.ctx, v > 0 ? 1 : v < 0 ? -1 : 0);
}
void fExp(Args& a) { if (a.null(0)) return sqlite3_result_null(a.ctx); resultNumber(a.ctx, std::exp(a.number(0))); }
void fLn(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    double v = a.number(0);
    if (v <= 0) raiseOra(1428, "argument '" + oraformat::numberText(v, a.nls()) + "' is out of range");
    resultNumber(a.ctx, std::log(v));
}
void fRemainder(Args& a) {
    argCount(a, 2, 2, "REMAINDER");
    if (a.anyNull()) return sqlite3_result_null(a.ctx);
    double x = a.number(0), y = a.number(1);
    if (y == 0) raiseOra(ora::DivisorZero, "divisor is equal to zero");
    // Uses the nearest whole quotient where MOD cuts it. REMAINDER(11, 4) takes 2.75 as 3 and
    // gives 11 - 12 = -1; MOD gives 3.
    resultNumber(a.ctx, x - y * core::roundHalfEven(x / y, 0));
}

void fChr(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    long n = a.integer(0);
    if (n < 0 || n > 0x10FFFF) raiseOra(1428, "argument '" + std::to_string(n) + "' is out of range");
    std::string r;
    // The number is a Unicode code point, written as one to four UTF-8 bytes. 231 is C3 A7, "ç":
    // 231 >> 6 is 3, set into C0, and the low six bits, 27 hex, go into 80.
    auto cp = static_cast<unsigned long>(n);
    if (cp < 0x80) r += static_cast<char>(cp);
    else if (cp < 0x800) { r += static_cast<char>(0xC0 | (cp >> 6)); r += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        r += static_cast<char>(0xE0 | (cp >> 12));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xF0 | (cp >> 18));
        r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // CHR(0) is a text of one zero byte. Its length is given explicitly, since a length found by
    // the terminator would be 0.
    if (cp == 0) return sqlite3_result_text(a.ctx, "\0", 1, SQLITE_TRANSIENT);
    resultText(a.ctx, r);
}

void fAscii(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    std::u16string s = u16(a.asText(0));
    if (s.empty()) return sqlite3_result_null(a.ctx);
    // Gives the first UTF-16 unit, not the first byte, so 'ç' is 231, matching what fChr turns
    // back into that letter.
    sqlite3_result_int(a.ctx, static_cast<int>(s[0]));
}

void fExtract(Args& a) {
    argCount(a, 2, 2, "EXTRACT");
    // Argument 0 is the field name and argument 1 the date, so only the date decides about Null.
    if (a.null(1)) return sqlite3_result_null(a.ctx);
    std::string f = core::upper(a.text(0));
    core::DateTime d = a.date(1);
    core::DateParts p = core::decodeDate(d);
    core::TimeParts t = core::decodeTime(d);
    int v;
    if (f == "YEAR") v = p.year;
    else if (f == "MONTH") v = p.month;
    else if (f == "DAY") v = p.day;
    else if (f == "HOUR") v = t.hour;
    else if (f == "MINUTE") v = t.minute;
    else if (f == "SECOND") v = t.second;
    else raiseOra(ora::Unsupported, "unimplemented feature: EXTRACT(" + f + ")");
    sqlite3_result_int(a.ctx, v);
}

void fCast(Args& a) {
    argCount(a, 2, 2, "CAST");
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    // The declared type name is reduced to a broad kind, and each kind uses the conversion of the
    // implicit functions: a cast of blank text to a number is Null, as in numberFromText. A type
    // of another kind returns the value unchanged.
    switch (dialect::typeFromDeclared(a.text(1))) {
    case dialect::EType::Number: return numberFromText(a, "");
    case dialect::EType::Text: return resultText(a.ctx, a.asText(0));
    case dialect::EType::Date: return sqlite3_result_double(a.ctx, a.date(0));
    default: return sqlite3_result_value(a.ctx, a.argv[0]);
    }
}


// ---- decimal arithmetic ----

// A chain of NUMBER arithmetic: ora_arith('+-', a, b, c) is a + b - c, from
// the left. Whole numbers stay exact; other results are the nearest 15-digit
// decimal at every step; text is read as a number (NLS decimal mark),
// ORA-01722 when it is none; any Null gives Null.
void fArith(Args& a) {
    for (int i = 1; i < a.argc; ++i) if (a.null(i)) return sqlite3_result_null(a.ctx);
    const auto* ops = reinterpret_cast<const char*>(sqlite3_value_text(a.argv[0]));
    // There is one operator for each operand after the first: a + b - c arrives as '+-' with four
    // arguments in all. They apply strictly from the left, so '+*' on 2, 3, 4 is 20, and the
    // caller must nest calls where precedence asks for it.
    if (!ops || sqlite3_value_bytes(a.argv[0]) != a.argc - 2) raiseOra(ora::Internal, "internal error: arithmetic chain");
    bool whole = a.type(1) == SQLITE_INTEGER;
    sqlite3_int64 n = whole ? sqlite3_value_int64(a.argv[1]) : 0;
    double d = whole ? 0 : a.number(1);
    for (int i = 2; i < a.argc; ++i) {
        const char op = ops[i - 2];
        if (whole && a.type(i) == SQLITE_INTEGER) {
            const sqlite3_int64 y = sqlite3_value_int64(a.argv[i]);
            sqlite3_int64 r = 0;
            const bool over = op == '+' ? __builtin_add_overflow(n, y, &r)
                            : op == '-' ? __builtin_sub_overflow(n, y, &r)
                                        : __builtin_mul_overflow(n, y, &r);
            // On overflow n is left as it was, and the same operand is used again below in
            // floating point, so nothing is lost or counted twice.
            if (!over) {
                n = r;
                continue;
            }
        }
        // The chain changes to double at the first operand that is no integer, or at the first
        // overflow, and stays there. d has no meaning until then.
        if (whole) {
            d = static_cast<double>(n);
            whole = false;
        }
        const double y = a.number(i);
        // Rounding after each step keeps binary noise from building up: 0.1 + 0.2 becomes 0.3, so
        // taking 0.3 away leaves exactly 0.
        d = decimal::nearest(op == '+' ? d + y : op == '-' ? d - y : d * y);
        if (std::isinf(d)) overflow();
    }
    if (whole) return sqlite3_result_int64(a.ctx, n);
    resultNumber(a.ctx, d);
}

// Storing into a NUMBER(p,s) column: ora_store_num(value, p, s, 'TABLE.COLUMN').
void fStoreNum(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    const int p = static_cast<int>(sqlite3_value_int(a.argv[1]));
    const int s = static_cast<int>(sqlite3_value_int(a.argv[2]));
    if (a.type(0) == SQLITE_INTEGER && (p == 0 || s >= 0)) {
        const sqlite3_int64 v = sqlite3_value_int64(a.argv[0]);
        // Returns an integer that surely fits without the decimal work. NUMBER(10,2) leaves 8
        // digits before the point, so 99999999 passes and 100000000 goes on to decimal::stored.
        // Any 64-bit integer has at most 19 digits, hence the shortcut there. The sign is changed
        // after the conversion to double, since the smallest integer cannot be negated.
        if (p == 0 || p - std::max(s, 0) >= 19 || (v < 0 ? -static_cast<double>(v) : static_cast<double>(v)) <
                                                       std::pow(10.0, p - std::max(s, 0)))
            return sqlite3_result_int64(a.ctx, v);
    }
    // Must come before number(), so that blank text is stored as Null and not read as a number.
    if (a.type(0) == SQLITE_TEXT && core::trim(a.text(0)).empty()) return sqlite3_result_null(a.ctx);
    if (a.type(0) == SQLITE_BLOB) raiseOra(932, "inconsistent datatypes: expected NUMBER got BLOB");
    resultNumber(a.ctx, decimal::stored(a.number(0), p, s, a.text(3)));
}

// Storing into a VARCHAR2(n) / CHAR(n) column: ora_store_text(value, n, 'TABLE.COLUMN').
void fStoreText(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    if (a.type(0) == SQLITE_BLOB) return sqlite3_result_value(a.ctx, a.argv[0]);
    const std::string t = a.asText(0);
    const long n = static_cast<long>(sqlite3_value_int64(a.argv[1]));
    // The limit counts UTF-16 units, so 'ação' fits a VARCHAR2(4) although it takes six bytes. A
    // limit of zero or less sets none.
    const auto len = static_cast<long>(core::utf16Length(t));
    if (n > 0 && len > n) {
        std::string col = a.text(2), shown;
        // "SCHEMA.TABLE.COLUMN" -> "SCHEMA"."TABLE"."COLUMN"
        std::size_t from = 0;
        for (;;) {
            std::size_t dot = col.find('.', from);
            // For the last part dot is npos and the count becomes huge, which substr cuts to the
            // rest of the name.
            shown += (shown.empty() ? "\"" : ".\"") + col.substr(from, dot - from) + "\"";
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        raiseOra(ora::ValueTooLarge, "value too large for column " + shown + " (actual: " + std::to_string(len) +
                                         ", maximum: " + std::to_string(n) + ")");
    }
    resultText(a.ctx, t);
}

// GREATEST / LEAST: every argument converted to the type of the first
// ('N' number, 'T' text, 'D' date; '' when the first value tells), any Null
// gives Null. ora_greatest(kind, a, b, ...).
template <bool Greatest>
void extreme(Args& a) {
    for (int i = 1; i < a.argc; ++i) if (a.null(i)) return sqlite3_result_null(a.ctx);
    std::string kind = a.null(0) ? "" : a.text(0);
    // Without a kind the storage class of the first value decides, so a date has to be announced
    // with 'D': by itself it would be handled as a number.
    if (kind.empty()) kind = a.type(1) == SQLITE_TEXT ? "T" : a.type(1) == SQLITE_BLOB ? "B" : "N";
    if (kind == "T") {
        std::string best = a.asText(1);
        for (int i = 2; i < a.argc; ++i) {
            std::string t = a.asText(i);
            // Text is compared byte by byte, without regard to language: every capital of A to Z
            // sorts before the small letters, so the greatest of 'a' and 'B' is 'a'.
            if (Greatest ? t > best : t < best) best = std::move(t);
        }
        return resultText(a.ctx, best);
    }
    if (kind == "B") {
        int best = 1;
        for (int i = 2; i < a.argc; ++i) {
            const int bytes = std::min(sqlite3_value_bytes(a.argv[i]), sqlite3_value_bytes(a.argv[best]));
            int c = std::memcmp(sqlite3_value_blob(a.argv[i]), sqlite3_value_blob(a.argv[best]),
                                static_cast<std::size_t>(bytes));
            // When the common part is equal the longer blob is the greater, so 01 02 comes after
            // 01.
            if (c == 0) c = sqlite3_value_bytes(a.argv[i]) - sqlite3_value_bytes(a.argv[best]);
            if (Greatest ? c > 0 : c < 0) best = i;
        }
        return sqlite3_result_value(a.ctx, a.argv[best]);
    }
    const bool date = kind == "D";
    int bestIndex = 1;
    double best = date ? a.date(1) : a.number(1);
    for (int i = 2; i < a.argc; ++i) {
        const double v = date ? a.date(i) : a.number(i);
        // The strict comparison keeps the first of equal values.
        if (Greatest ? v > best : v < best) { best = v; bestIndex = i; }
    }
    // An integer is returned from its argument and not from best, whose double may have lost
    // digits beyond 2^53.
    if (!date && a.type(bestIndex) == SQLITE_INTEGER) return sqlite3_result_value(a.ctx, a.argv[bestIndex]);
    if (date) return sqlite3_result_double(a.ctx, best);
    resultNumber(a.ctx, best);
}
void fGreatest(Args& a) { extreme<true>(a); }
void fLeast(Args& a) { extreme<false>(a); }

// How many rows a ROWNUM condition lets through: ora_rownum_limit(value, op),
// op one of "<", "<=", "=", ">", ">=" with ROWNUM on the left.
void fRownumLimit(Args& a) {
    // No comparison with Null is true, so no row gets through.
    if (a.null(0)) return sqlite3_result_int(a.ctx, 0);
    const double v = a.number(0);
    const std::string op = a.text(1);
    // ROWNUM numbers only rows already let through, so the first row has to pass for there to be a
    // second. That is why "= 1" gives 1 row but "= 2" gives none, and "> 1" gives none either.
    // Fractions are cut to fit: "<= 2.9" lets 2 rows through and "< 3.5" lets 3.
    double n;
    if (op == "<") n = std::ceil(v) - 1;
    else if (op == "<=") n = std::floor(v);
    else if (op == "=") n = v == 1 ? 1 : 0;
    else if (op == ">") n = v < 1 ? -1 : 0;
    else n = v <= 1 ? -1 : 0;   // >=
    if (n == -1) return sqlite3_result_int64(a.ctx, std::numeric_limits<sqlite3_int64>::max());
    sqlite3_result_int64(a.ctx, static_cast<sqlite3_int64>(std::clamp(n, 0.0, 9.0e18)));
}

std::string zoneOffset(long seconds) {
    char buf[48];
    // The sign is written apart, so hours and minutes come from the absolute value: -12600 seconds
    // is 210 minutes, "-03:30".
    const long m = std::labs(seconds) / 60;
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", seconds < 0 ? '-' : '+', m / 60, m % 60);
    return buf;
}

// SESSIONTIMEZONE: ALTER SESSION SET TIME_ZONE when given, else the offset of
// the local time zone.
void fSessionTimeZone(Args& a) {
    std::string tz = a.c.state.nlsValue("TIME_ZONE");
    if (tz.empty()) {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        tz = zoneOffset(tm.tm_gmtoff);
    }
    resultText(a.ctx, tz);
}

// ---- SUM and AVG in decimal ----

// Whole numbers are summed exactly while they fit in 64 bits; other values
// with a compensated sum, so that the total is the decimal sum of the values
// (0.1 + 0.2 gives 0.3). Also a window function (SUM(...) OVER (...)).
struct Sum {
    // started is set by the first value that is not Null. count holds how many such values are in
    // the sum now and falls as rows leave a window. All fields zero must remain the valid empty
    // state, because SQLite provides zeroed memory and no constructor runs.
    bool started = false;
    bool inexact = false;
    sqlite3_int64 whole = 0;
    // whole holds the total until inexact is set; after that the total is sum plus comp, the small
    // part that the additions to sum have lost.
    double sum = 0, comp = 0;
    sqlite3_int64 count = 0;

    // Takes the lost part from the smaller of the two numbers. Adding 1 to 1e16 leaves sum at 1e16
    // and puts 1 into comp; adding -1e16 then gives a total of 1, where a plain sum gives 0.
    void addDouble(double v) {
        const double t = sum + v;
        if (std::fabs(sum) >= std::fabs(v)) comp += (sum - t) + v;
        else comp += (v - t) + sum;
        sum = t;
    }
    // Moves the exact total over as a single value, once. There is no way back, so integers that
    // follow are added as doubles too.
    void toDouble() {
        if (inexact) return;
        inexact = true;
        addDouble(static_cast<double>(whole));
        whole = 0;
    }
    // negate takes a value out again when its row leaves the window. Nulls return before count
    // changes in either direction, so adding and removing stay in balance.
    void add(sqlite3_value* v, Connection& c, bool negate) {
        if (sqlite3_value_type(v) == SQLITE_NULL) return;
        started = true;
        count += negate ? -1 : 1;
        if (sqlite3_value_type(v) == SQLITE_INTEGER && !inexact) {
            sqlite3_int64 x = sqlite3_value_int64(v), r = 0;
            // The result goes into r, so an overflow leaves whole intact and the same value is
            // then added as a double.
            if (!(negate ? __builtin_sub_overflow(whole, x, &r) : __builtin_add_overflow(whole, x, &r))) {
                whole = r;
                return;
            }
        }
        toDouble();
        double x;
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
            // Borrows Args for its reading of text, so '1,5' follows the session's decimal mark
            // and a text that is no number raises ORA-01722. number() does not touch the null ctx.
            Args a{nullptr, 1, &v, c};
            x = a.number(0);
        } else {
            x = sqlite3_value_double(v);
        }
        addDouble(negate ? -x : x);
    }
    double total() const { return inexact ? sum + comp : static_cast<double>(whole); }
};

// The total (or average) so far: the final value and, as a window function, the current one.
template <bool Average>
void sumResult(sqlite3_context* ctx) {
    // Asking for 0 bytes gives a null pointer when no step ran, so an empty group is Null and not
    // 0. count can also be zero when a window has lost all its values after started was set.
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->started || s->count == 0) return sqlite3_result_null(ctx);
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    try {
        // Divides by the number of values that are not Null, so Null rows do not lower the
        // average.
        if (Average) return resultNumber(ctx, s->total() / static_cast<double>(s->count));
        if (!s->inexact) return sqlite3_result_int64(ctx, s->whole);
        resultNumber(ctx, s->total());
    } catch (const std::exception& e) {
        c->pending = std::current_exception();
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The Negate version is the inverse step of the window function. As in entry, errors are kept in
// pending and do not pass through SQLite as exceptions.
template <bool Negate>
void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    // The first call for a group allocates the zeroed Sum and later calls get the same one. SQLite
    // releases it, so nothing here does.
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    try {
        s->add(argv[0], *c, Negate);
    } catch (const std::exception& e) {
        c->pending = std::current_exception();
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

std::string hostName() {
    // One byte less is offered than the buffer has, so the last zero stays as terminator even if a
    // long name is cut without one.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

// Answers USERENV and SYS_CONTEXT alike. An unknown parameter gives an empty text, which the
// callers return as Null through resultText.
std::string envParam(Connection& c, const std::string& p) {
    std::string u = core::upper(core::trim(p));
    if (u == "SESSION_USER" || u == "CURRENT_USER" || u == "CURRENT_SCHEMA") return c.state.user;
    if (u == "SESSION_USERID" || u == "CURRENT_USERID" || u == "SCHEMAID") return std::to_string(c.state.userId);
    // getenv returns a null pointer for a variable that is not set, and a std::string must not be
    // built from that.
    if (u == "OS_USER") { const char* e = std::getenv("USER"); return e ? e : ""; }
    if (u == "HOST" || u == "TERMINAL") return hostName();
    // The number comes from the address of the connection, so it stays the same while the
    // connection lives and has at most five digits.
    if (u == "SESSIONID" || u == "SID") return std::to_string(reinterpret_cast<std::uintptr_t>(&c) % 100000);
    if (u == "LANGUAGE") return c.state.nlsValue("NLS_LANGUAGE") + "_" + c.state.nlsValue("NLS_TERRITORY");
    if (u == "LANG") return "PTB";
    if (u == "DB_NAME" || u == "INSTANCE_NAME") return "VELTA";
    if (u == "ISDBA") return "FALSE";
    if (u == "CLIENT_INFO" || u == "MODULE" || u == "ACTION") return c.state.program;
    return {};
}

void fUserenv(Args& a) {
    if (a.null(0)) return sqlite3_result_null(a.ctx);
    resultText(a.ctx, envParam(a.c, a.text(0)));
}

void fSysContext(Args& a) {
    argCount(a, 2, 3, "SYS_CONTEXT");
    if (a.null(0) || a.null(1)) return sqlite3_result_null(a.ctx);
    // Only the USERENV namespace is answered; any other gives Null and no error.
    if (core::upper(a.text(0)) != "USERENV") return sqlite3_result_null(a.ctx);
    resultText(a.ctx, envParam(a.c, a.text(1)));
}

void fSysdate(Args& a) { sqlite3_result_double(a.ctx, a.c.facade->serverNow()); }
void fUser(Args& a) { resultText(a.ctx, a.c.state.user); }
void fUid(Args& a) { sqlite3_result_int64(a.ctx, a.c.state.userId); }
void fNextval(Args& a) { sqlite3_result_int64(a.ctx, a.c.facade->nextVal(a.text(0))); }
void fCurrval(Args& a) { sqlite3_result_int64(a.ctx, a.c.facade->currVal(a.text(0))); }

void fCall(Args& a) {
    const std::string_view name = a.view(0);
    std::vector<Variant> args;
    args.reserve(static_cast<std::size_t>(a.argc > 1 ? a.argc - 1 : 0));
    // Through a database link ("F@LINK") the session resolves the link as well.
    const bool linked = name.find('@') != std::string_view::npos;
    // Shared ownership keeps the routine alive while it runs, even if the registry lets go of it
    // during the call.
    std::shared_ptr<const Routine> r = a.c.registry.findShared(name);
    // A procedure returns no value, so it cannot stand in an expression and is refused before its
    // arguments are converted.
    if (r && !r->isFunction)
        raiseOra(6553, "PLS-221: '" + r->name + "' is not a procedure or is undefined");
    for (int i = 1; i < a.argc; ++i) args.push_back(toVariant(a.argv[i]));
    // A name with a link goes through the session even when a routine was found, because the link
    // has to be resolved there.
    if (!r || linked) return resultVariant(a.ctx, a.c.facade->call(name, args));   // no routine: PLS-00201
    resultVariant(a.ctx, invokeRoutine(a.c, std::move(r), a.c.routineLink, std::move(args), nullptr));
}

// An argc of -1 lets any number through to the function, where argCount can answer with ORA-00909;
// a fixed count is enforced by SQLite with its own message. deterministic permits SQLite to reuse
// a result for the same arguments, which would be wrong for sequences, the clock, session values
// and registered routines.
struct Def {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

} // namespace

void registerFunctions(Connection& c) {
    static const Def defs[] = {
        {"ora_concat", -1, entry<fConcat>, true},
        {"ora_div", 2, entry<fDiv>, true},
        {"ora_to_char", 3, entry<fToChar>, true},
        {"ora_to_date", -1, entry<fToDate>, true},
        {"ora_to_number", -1, entry<fToNumber>, true},
        {"ora_as_date", 1, entry<fAsDate>, true},
        {"ora_as_number", 1, entry<fAsNumber>, true},
        {"ora_round", -1, entry<fRound>, true},
        {"ora_trunc", -1, entry<fTrunc>, true},
        {"ora_round_date", -1, entry<fRoundDate>, true},
        {"ora_trunc_date", -1, entry<fTruncDate>, true},
        {"ora_add_months", -1, entry<fAddMonths>, true},
        {"ora_last_day", -1, entry<fLastDay>, true},
        {"ora_months_between", -1, entry<fMonthsBetween>, true},
        {"ora_next_day", -1, entry<fNextDay>, true},
        {"ora_lpad", -1, entry<fLpad>, true},
        {"ora_rpad", -1, entry<fRpad>, true},
        {"ora_substr", -1, entry<fSubstr>, true},
        {"ora_instr", -1, entry<fInstr>, true},
        {"ora_length", 1, entry<fLength>, true},
        {"ora_upper", 1, entry<fUpper>, true},
        {"ora_lower", 1, entry<fLower>, true},
        {"ora_initcap", 1, entry<fInitcap>, true},
        {"ora_trim", -1, entry<fTrim>, true},
        {"ora_ltrim", -1, entry<fLtrim>, true},
        {"ora_rtrim", -1, entry<fRtrim>, true},
        {"ora_replace", -1, entry<fReplace>, true},
        {"ora_translate", -1, entry<fTranslate>, true},
        {"ora_mod", -1, entry<fMod>, true},
        {"ora_floor", 1, entry<fFloor>, true},
        {"ora_ceil", 1, entry<fCeil>, true},
        {"ora_power", -1, entry<fPower>, true},
        {"ora_sqrt", 1, entry<fSqrt>, true},
        {"ora_sign", 1, entry<fSign>, true},
        {"ora_exp", 1, entry<fExp>, true},
        {"ora_ln", 1, entry<fLn>, true},
        {"ora_remainder", -1, entry<fRemainder>, true},
        {"ora_chr", 1, entry<fChr>, true},
        {"ora_ascii", 1, entry<fAscii>, true},
        {"ora_extract", -1, entry<fExtract>, true},
        {"ora_cast", -1, entry<fCast>, true},
        {"ora_userenv", 1, entry<fUserenv>, false},
        {"ora_sys_context", -1, entry<fSysContext>, false},
        {"ora_sysdate", 0, entry<fSysdate>, false},
        {"ora_user", 0, entry<fUser>, false},
        {"ora_uid", 0, entry<fUid>, false},
        {"ora_nextval", 1, entry<fNextval>, false},
        {"ora_currval", 1, entry<fCurrval>, false},
        {"ora_call", -1, entry<fCall>, false},
        {"ora_arith", -1, entry<fArith>, true},
        {"ora_store_num", 4, entry<fStoreNum>, true},
        {"ora_store_text", 3, entry<fStoreText>, true},
        {"ora_greatest", -1, entry<fGreatest>, true},
        {"ora_least", -1, entry<fLeast>, true},
        {"ora_rownum_limit", 2, entry<fRownumLimit>, true},
        {"ora_sessiontimezone", 0, entry<fSessionTimeZone>, false},
    };
    for (const Def& d : defs) {
        int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The connection's address becomes the user data that entry casts back, so the Connection
        // must stay in place as long as the database handle can run these functions.
        sqlite3_create_function_v2(c.db, d.name, d.argc, flags, &c, d.fn, nullptr, nullptr, nullptr);
    }
    // Sum-based aggregates (Sum is trivially constructible: SQLite hands out zeroed memory).
    static_assert(std::is_trivially_copyable_v<Sum>);
    // After the step come the final value, the current value, and the inverse that takes a row out
    // of the window. Final and current share sumResult, which only reads the state and so may run
    // many times during one window.
    sqlite3_create_window_function(c.db, "ora_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, sumStep<false>,
                                   sumResult<false>, sumResult<false>, sumStep<true>, nullptr);
    // Keeps the same state and steps as ora_sum; only the result differs, by the division.
    sqlite3_create_window_function(c.db, "ora_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, sumStep<false>,
                                   sumResult<true>, sumResult<true>, sumStep<true>, nullptr);
}

} // namespace db::sqlite::detail
