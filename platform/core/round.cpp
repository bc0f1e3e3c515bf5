#include "core/round.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/decimal.h"

namespace core {
namespace detail {

Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0.0 || !std::isfinite(value)) return d;
    char buf[64];
    // Scientific shortest form: "d.dddde±xx".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t i = 0;
    if (s[i] == '-') { d.negative = true; ++i; }
    std::size_t e = s.find('e', i);
    for (std::size_t k = i; k < e; ++k)
        if (s[k] != '.') d.digits.push_back(s[k]);
    int exp10 = 0;
    std::string_view es = s.substr(e + 1);
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    d.exponent = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

void roundDigits(Decimal& d, int keep, RoundMode mode) {
    const int n = static_cast<int>(d.digits.size());
    if (d.isZero() || keep >= n) return;
    bool up = false;
    if (keep >= 0 && mode != RoundMode::Truncate) {
        const char next = d.digits[static_cast<std::size_t>(keep)];
        if (next > '5') {
            up = true;
        } else if (next == '5') {
            if (mode == RoundMode::HalfAway) {
                up = true;
            } else {
                // Anything after the 5 makes it more than half (digits carry no trailing zeros).
                bool more = keep + 1 < n;
                bool odd = keep > 0 && ((d.digits[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1);
                up = more || odd;
            }
        }
    }
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

double toDouble(const Decimal& d) {
    if (d.isZero()) return 0.0;
    // Fast path: up to 15 digits and a power of ten up to 10^22 are exact doubles,
    // so one multiplication or division gives the correctly rounded result.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int n = static_cast<int>(d.digits.size());
    const int scale = d.exponent - n;
    if (n <= 15 && scale >= -22 && scale <= 22) {
        std::int64_t k = 0;
        for (char c : d.digits) k = k * 10 + (c - '0');
        const double m = static_cast<double>(k);
        const double v = scale >= 0 ? m * kPow10[scale] : m / kPow10[-scale];
        return d.negative ? -v : v;
    }
    std::string s;
    if (d.negative) s.push_back('-');
    s += "0.";
    s += d.digits;
    s += 'e';
    s += std::to_string(d.exponent);
    double v = 0.0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow to zero or overflow to infinity, as the arithmetic would.
        return std::strtod(s.c_str(), nullptr);
    }
    return v;
}

} // namespace detail

namespace {

double roundWith(double value, int decimals, detail::RoundMode mode) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    // A whole number keeps its value at any number of decimals (ids and counts
    // read from number columns), without the trip through its digits.
    if (decimals >= 0 && std::trunc(value) == value) return value;
    // Beyond these every double is already whole / rounds to zero.
    if (decimals > 400) return value;
    if (decimals < -400) decimals = -400;
    detail::Decimal d = detail::toDecimal(value);
    detail::roundDecimals(d, decimals, mode);
    return detail::toDouble(d);
}

} // namespace

double roundTo(double value, int decimals) {
    return roundWith(value, decimals, detail::RoundMode::HalfAway);
}

double roundHalfEven(double value, int decimals) {
    return roundWith(value, decimals, detail::RoundMode::HalfEven);
}

double truncTo(double value, int decimals) {
    return roundWith(value, decimals, detail::RoundMode::Truncate);
}

} // namespace core
