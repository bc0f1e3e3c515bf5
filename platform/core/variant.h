#pragma once
// A value with Null and the platform's value kinds.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/datetime.h"

namespace core {

using Bytes = std::vector<std::uint8_t>;

class Variant {
public:
    enum class Kind { Null, Boolean, Integer, Int64, Float, Currency, Text, DateTime, Bytes };

    Variant() = default;                         // Null
    Variant(bool v) : kind_(Kind::Boolean), v_(v) {}
    Variant(int v) : kind_(Kind::Integer), v_(static_cast<std::int64_t>(v)) {}
    Variant(long v) : kind_(Kind::Int64), v_(static_cast<std::int64_t>(v)) {}
    Variant(long long v) : kind_(Kind::Int64), v_(static_cast<std::int64_t>(v)) {}
    Variant(double v) : kind_(Kind::Float), v_(v) {}
    // Texts are made in their place (no temporary string to move).
    Variant(const char* v) : kind_(Kind::Text), v_(std::in_place_type<std::string>, v) {}
    Variant(std::string v) : kind_(Kind::Text), v_(std::move(v)) {}
    Variant(std::string_view v) : kind_(Kind::Text), v_(std::in_place_type<std::string>, v) {}
    Variant(Bytes v) : kind_(Kind::Bytes), v_(std::move(v)) {}

    static Variant null() { return {}; }
    static Variant currency(double v) { Variant r(v); r.kind_ = Kind::Currency; return r; }
    static Variant dateTime(DateTime v) { Variant r(v); r.kind_ = Kind::DateTime; return r; }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumeric() const;    // Integer, Int64, Float, Currency
    bool isOrdinal() const;    // Boolean, Integer, Int64
    bool isFloat() const;      // Float, Currency
    bool isText() const { return kind_ == Kind::Text; }
    bool isDateTime() const { return kind_ == Kind::DateTime; }
    bool isBytes() const { return kind_ == Kind::Bytes; }

    // Conversions as the platform does them. Null converts to "" in toString and to
    // no bytes in toBytes; the other conversions of Null, and of text that is not a
    // number, throw ConvertError. Text to number accepts the decimal comma or the
    // point (not both). Floats go to integers rounding halves to even; Boolean True
    // is -1 as a number, as in the platform.
    bool toBool() const;
    int toInt() const;
    // The kinds that hold the value as asked are read inline.
    std::int64_t toInt64() const {
        if (kind_ == Kind::Int64 || kind_ == Kind::Integer) return *std::get_if<std::int64_t>(&v_);
        return toInt64Slow();
    }
    double toDouble() const {
        if (kind_ == Kind::Float || kind_ == Kind::DateTime || kind_ == Kind::Currency) return *std::get_if<double>(&v_);
        return toDoubleSlow();
    }
    DateTime toDateTime() const;
    std::string toString() const;   // Null -> ""; numbers as floatToStr, dates as dateTimeToStr
    Bytes toBytes() const;

    // Raw access (no conversion); undefined when the kind differs.
    const std::string& text() const { return std::get<std::string>(v_); }
    const Bytes& bytes() const { return std::get<Bytes>(v_); }

    // Same kind category and equal value; Null equals only Null.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    std::int64_t toInt64Slow() const;
    double toDoubleSlow() const;
    Kind kind_ = Kind::Null;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes> v_;
};

const char* kindName(Variant::Kind k);

} // namespace core
