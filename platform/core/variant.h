#pragma once
// A value with Null and the platform's value kinds.
#include <cstdint>
#include <string>
#include <string_view>
#include <cstring>
#include <vector>

#include "core/datetime.h"

namespace core {

using Bytes = std::vector<std::uint8_t>;

class Variant {
public:
    enum class Kind { Null, Boolean, Integer, Int64, Float, Currency, Text, DateTime, Bytes };

    Variant() noexcept : i_(0) {}                // Null
    Variant(bool v) : kind_(Kind::Boolean), i_(0) { b_ = v; }
    Variant(int v) : kind_(Kind::Integer), i_(v) {}
    Variant(long v) : kind_(Kind::Int64), i_(v) {}
    Variant(long long v) : kind_(Kind::Int64), i_(v) {}
    Variant(double v) : kind_(Kind::Float), d_(v) {}
    // Texts are made in their place (no temporary string to move).
    Variant(const char* v) : kind_(Kind::Text), s_(v) {}
    Variant(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
    Variant(std::string_view v) : kind_(Kind::Text), s_(v) {}
    Variant(Bytes v) : kind_(Kind::Bytes), bytes_(std::move(v)) {}

    // Numbers, dates and Null are copied as they stand; only texts and bytes
    // own memory.
    Variant(const Variant& o) : kind_(o.kind_), i_(0) {
        if (o.owns()) copyOwned(o);
        else std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), sizeof i_);
    }
    Variant(Variant&& o) noexcept : kind_(o.kind_), i_(0) {
        if (o.owns()) moveOwned(std::move(o));
        else std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), sizeof i_);
    }
    Variant& operator=(const Variant& o) {
        if (this != &o) {
            if (owns() || o.owns()) {
                Variant copy(o);
                *this = std::move(copy);
            } else {
                kind_ = o.kind_;
                std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), sizeof i_);
            }
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            if (owns()) release();
            kind_ = o.kind_;
            if (o.owns()) moveOwned(std::move(o));
            else std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), sizeof i_);
        }
        return *this;
    }
    ~Variant() {
        if (owns()) destroyOwned();
    }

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
        if (kind_ == Kind::Int64 || kind_ == Kind::Integer) return i_;
        return toInt64Slow();
    }
    double toDouble() const {
        if (kind_ == Kind::Float || kind_ == Kind::DateTime || kind_ == Kind::Currency) return d_;
        if (kind_ == Kind::Int64 || kind_ == Kind::Integer) return static_cast<double>(i_);
        return toDoubleSlow();
    }
    DateTime toDateTime() const;
    std::string toString() const;   // Null -> ""; numbers as floatToStr, dates as dateTimeToStr
    Bytes toBytes() const;

    // Raw access (no conversion); empty when the kind differs.
    const std::string& text() const { return kind_ == Kind::Text ? s_ : emptyText(); }
    // The bits of a number, date or Boolean as stored (0 for Null), for a
    // comparison of stored values; unspecified for texts and bytes.
    std::uint64_t bits() const {
        std::uint64_t b;
        std::memcpy(&b, static_cast<const void*>(&i_), sizeof b);
        return b;
    }

    const Bytes& bytes() const { return kind_ == Kind::Bytes ? bytes_ : emptyBytes(); }

    // Same kind category and equal value; Null equals only Null.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    bool owns() const { return kind_ == Kind::Text || kind_ == Kind::Bytes; }
    void copyOwned(const Variant& o);
    void moveOwned(Variant&& o) noexcept;
    void release() noexcept;
    // The destructor's part for texts and bytes, visible to the compiler (a
    // short text frees nothing).
    void destroyOwned() noexcept {
        if (kind_ == Kind::Text) s_.~basic_string();
        else bytes_.~vector();
    }
    static const std::string& emptyText();
    static const Bytes& emptyBytes();
    std::int64_t toInt64Slow() const;
    double toDoubleSlow() const;
    Kind kind_ = Kind::Null;
    union {
        bool b_;
        std::int64_t i_;   // Integer, Int64 (and the bits of the others when copied)
        double d_;         // Float, Currency, DateTime
        std::string s_;
        Bytes bytes_;
    };
};

const char* kindName(Variant::Kind k);

} // namespace core
