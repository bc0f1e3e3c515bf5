#pragma once
// Decimal digit form of a double, shared by rounding and number formatting.
// Internal to velta_core.
#include <string>

namespace core::detail {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^exponent; digits holds no leading
// or trailing zeros and is empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

enum class RoundMode { HalfAway, HalfEven, Truncate };

// Shortest round-trip digits of a finite double.
Decimal toDecimal(double value);

// Keeps the first `keep` digits (may be negative or beyond the digits) rounding the rest.
void roundDigits(Decimal& d, int keep, RoundMode mode);

// Rounds to `decimals` digits after the decimal point.
inline void roundDecimals(Decimal& d, int decimals, RoundMode mode) {
    if (!d.isZero()) roundDigits(d, d.exponent + decimals, mode);
}

// The nearest double of the decimal value.
double toDouble(const Decimal& d);

} // namespace core::detail
