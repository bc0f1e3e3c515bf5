/*
 * Converts, compares and stores a value whose kind tag says which union member is live. Each
 * conversion switches on that tag and either returns a result or throws ConvertError. The header
 * answers the direct numeric reads inline and comes here for the remaining kinds; toInt narrows
 * the 64-bit result, so rounding stays in one place. The storage helpers handle only texts and
 * bytes, and their callers must test owns() first.
 */
#include "core/variant.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"

namespace core {
namespace {

// Being noreturn, this can end a switch arm in a function that returns a value.
[[noreturn]] void cannotConvert(Variant::Kind from, Variant::Kind to) {
    throw ConvertError(std::string("Could not convert variant of type (") + kindName(from) + ") into type (" +
                       kindName(to) + ")");
}

[[noreturn]] void overflow(Variant::Kind from, Variant::Kind to) {
    throw ConvertError(std::string("Overflow while converting variant of type (") + kindName(from) +
                       ") into type (" + kindName(to) + ")");
}

// Text as a number: the decimal comma or the point, no thousand separators.
std::optional<double> textToDouble(const std::string& s) {
    const bool comma = s.find(',') != std::string::npos;
    const bool point = s.find('.') != std::string::npos;
    // With both signs present one would have to be a thousand separator, so "1.234,5" is refused.
    // "1,2,3" passes here and is left for tryStrToFloat to refuse.
    if (comma && point) return std::nullopt;
    FormatSettings fs;
    fs.decimalSeparator = point ? '.' : ',';
    return tryStrToFloat(s, fs);
}

// Groups the kinds that may equal one another: the four number kinds share one category, while
// Boolean and DateTime stay apart from them.
enum class Category { Null, Boolean, Number, Text, DateTime, Bytes };

Category categoryOf(Variant::Kind k) {
    switch (k) {
    case Variant::Kind::Null: return Category::Null;
    case Variant::Kind::Boolean: return Category::Boolean;
    case Variant::Kind::Integer:
    case Variant::Kind::Int64:
    case Variant::Kind::Float:
    case Variant::Kind::Currency: return Category::Number;
    case Variant::Kind::Text: return Category::Text;
    case Variant::Kind::DateTime: return Category::DateTime;
    case Variant::Kind::Bytes: return Category::Bytes;
    }
    return Category::Null;
}

} // namespace

// Builds the member in raw storage, so the target must hold no live string or vector. The choice
// follows the source's kind, not the target's.
void Variant::copyOwned(const Variant& o) {
    if (o.kind_ == Kind::Text) new (&s_) std::string(o.s_);
    else new (&bytes_) Bytes(o.bytes_);
}

// The source keeps its kind and a moved-from string or vector, which its own destructor still has
// to destroy.
void Variant::moveOwned(Variant&& o) noexcept {
    if (o.kind_ == Kind::Text) new (&s_) std::string(std::move(o.s_));
    else new (&bytes_) Bytes(std::move(o.bytes_));
}

// Leaving the kind at Null keeps the destructor from destroying the same member twice. On a kind
// that owns nothing this would run the vector's destructor over a plain number.
void Variant::release() noexcept {
    if (kind_ == Kind::Text) s_.~basic_string();
    else bytes_.~vector();
    kind_ = Kind::Null;
    i_ = 0;
}

// text() returns a reference, so the empty result needs an object that outlives the call.
const std::string& Variant::emptyText() {
    static const std::string empty;
    return empty;
}

const Bytes& Variant::emptyBytes() {
    static const Bytes empty;
    return empty;
}

// These names go into the conversion error messages and differ from the enumerators in places:
// Float gives "Double", Text gives "String".
const char* kindName(Variant::Kind k) {
    switch (k) {
    case Variant::Kind::Null: return "Null";
    case Variant::Kind::Boolean: return "Boolean";
    case Variant::Kind::Integer: return "Integer";
    case Variant::Kind::Int64: return "Int64";
    case Variant::Kind::Float: return "Double";
    case Variant::Kind::Currency: return "Currency";
    case Variant::Kind::Text: return "String";
    case Variant::Kind::DateTime: return "Date";
    case Variant::Kind::Bytes: return "Array Byte";
    }
    return "Unknown";
}

bool Variant::isNumeric() const {
    return kind_ == Kind::Integer || kind_ == Kind::Int64 || kind_ == Kind::Float || kind_ == Kind::Currency;
}

bool Variant::isOrdinal() const {
    return kind_ == Kind::Boolean || kind_ == Kind::Integer || kind_ == Kind::Int64;
}

bool Variant::isFloat() const { return kind_ == Kind::Float || kind_ == Kind::Currency; }

bool Variant::toBool() const {
    switch (kind_) {
    case Kind::Boolean: return b_;
    case Kind::Integer:
    case Kind::Int64: return i_ != 0;
    case Kind::Float:
    case Kind::Currency:
    case Kind::DateTime: return d_ != 0.0;
    case Kind::Text: {
        // The words are matched in any case and with blanks around them, before the text is tried
        // as a number: "false" gives false, "1" gives true.
        const std::string t = upper(trim(text()));
        if (t == "TRUE") return true;
        if (t == "FALSE") return false;
        if (auto d = textToDouble(t)) return *d != 0.0;
        cannotConvert(kind_, Kind::Boolean);
    }
    default: cannotConvert(kind_, Kind::Boolean);
    }
}

std::int64_t Variant::toInt64Slow() const {
    switch (kind_) {
    case Kind::Boolean: return b_ ? -1 : 0;
    case Kind::Integer:
    case Kind::Int64: return i_;
    case Kind::Float:
    case Kind::Currency:
    case Kind::DateTime: {
        const double r = roundHalfEven(d_, 0);
        // The upper bound is strict because 2^63 is a double but the largest int64 is not. The
        // negated form also catches NaN, which fails both comparisons. Casting without this test
        // would be undefined.
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) overflow(kind_, Kind::Int64);
        return static_cast<std::int64_t>(r);
    }
    case Kind::Text: {
        // Whole numbers are tried first so that they don't pass through a double, which cannot
        // hold every integer beyond 2^53. Text such as "2,5" goes on to the rounding path and
        // gives 2.
        if (auto i = tryStrToInt(text())) return *i;
        if (auto d = textToDouble(text())) {
            const double r = roundHalfEven(*d, 0);
            if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) overflow(kind_, Kind::Int64);
            return static_cast<std::int64_t>(r);
        }
        cannotConvert(kind_, Kind::Int64);
    }
    default: cannotConvert(kind_, Kind::Int64);
    }
}

int Variant::toInt() const {
    // Refused up front so that the message names Integer; toInt64 would name Int64.
    if (kind_ == Kind::Null || kind_ == Kind::Bytes) cannotConvert(kind_, Kind::Integer);
    std::int64_t v = 0;
    try {
        v = toInt64();
    } catch (const ConvertError&) {
        // Restates the 64-bit error with Integer as the target. Text that is no number could not
        // be converted; whatever else failed was a number out of range, such as 1e30.
        if (kind_ == Kind::Text && !textToDouble(text())) cannotConvert(kind_, Kind::Integer);
        overflow(kind_, Kind::Integer);
    }
    // 9000000000 fits in 64 bits but not in a 32-bit int, so it gets through toInt64 and is
    // stopped here.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) overflow(kind_, Kind::Integer);
    return static_cast<int>(v);
}

double Variant::toDoubleSlow() const {
    switch (kind_) {
    case Kind::Boolean: return b_ ? -1.0 : 0.0;
    case Kind::Integer:
    case Kind::Int64: return static_cast<double>(i_);
    case Kind::Float:
    case Kind::Currency:
    case Kind::DateTime: return d_;
    case Kind::Text:
        if (auto d = textToDouble(text())) return *d;
        cannotConvert(kind_, Kind::Float);
    default: cannotConvert(kind_, Kind::Float);
    }
}

DateTime Variant::toDateTime() const {
    switch (kind_) {
    case Kind::Integer:
    case Kind::Int64: return static_cast<double>(i_);
    case Kind::Float:
    case Kind::Currency:
    case Kind::DateTime: return d_;
    case Kind::Text: {
        const std::string& t = text();
        // A date or date and time in the workstation's format.
        FormatSettings& fs = FormatSettings::global();
        try {
            return strToDateTime(t, fs);
        } catch (const ConvertError&) {
            // The parser's error is replaced by one that names the two kinds, as in the other
            // conversions.
            cannotConvert(kind_, Kind::DateTime);
        }
    }
    default: cannotConvert(kind_, Kind::DateTime);
    }
}

std::string Variant::toString() const {
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Boolean: return b_ ? "True" : "False";
    case Kind::Integer:
    case Kind::Int64: return intToStr(i_);
    case Kind::Float: return floatToStr(d_);
    case Kind::Currency: return floatToStr(roundTo(d_, 4));
    case Kind::DateTime: return dateTimeToStr(d_);
    case Kind::Text: return text();
    case Kind::Bytes: {
        const Bytes& b = bytes();
        return std::string(b.begin(), b.end());
    }
    }
    return {};
}

// A text gives its stored bytes with no change of encoding. Numbers, dates and Booleans have no
// byte form here and throw.
Bytes Variant::toBytes() const {
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Bytes: return bytes();
    case Kind::Text: return Bytes(text().begin(), text().end());
    default: cannotConvert(kind_, Kind::Bytes);
    }
}

bool Variant::operator==(const Variant& other) const {
    const Category a = categoryOf(kind_);
    if (a != categoryOf(other.kind_)) return false;
    switch (a) {
    case Category::Null: return true;
    case Category::Boolean: return b_ == other.b_;
    case Category::Number:
        // Integers are compared as integers, since 9007199254740993 and 9007199254740992 become
        // the same double. A pair with a Float or Currency goes through double, so 5 equals 5.0.
        // Booleans never get here, having their own category.
        if (isOrdinal() && other.isOrdinal()) return i_ == other.i_;
        return toDouble() == other.toDouble();
    case Category::Text: return text() == other.text();
    case Category::DateTime: return d_ == other.d_;
    case Category::Bytes: return bytes() == other.bytes();
    }
    return false;
}

} // namespace core
