#include "db/sqlite/decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>

#include "core/round.h"
#include "db/sqlite/errors.h"

namespace db::sqlite::decimal {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

double nearest(double value) {
    if (!std::isfinite(value)) return value;
    const double a = std::fabs(value);
    if (a < 1e15 && value == std::trunc(value)) return value;
    if (a >= 1e-7 && a < 1e15) {
        // a = d.ddd... x 10^e: scaled by 10^(14 - e) its 15 digits are the whole
        // part, an integer below 2^53; dividing by the exact power of ten gives
        // the double nearest to that decimal.
        // The decimal exponent from the binary one (floor(b * log10(2)), at
        // most one too small), then set right against the powers of ten.
        const int b = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1023;
        int e = (b * 1233) >> 12;
        if (e < -7) e = -7;
        if (e > 14) e = 14;
        if (e >= 0 ? a < kPow10[e] : a * kPow10[-e] < 1.0) --e;
        else if (e < 14 && (e >= -1 ? a >= kPow10[e + 1] : a * kPow10[-e - 1] >= 1.0)) ++e;
        const int k = 14 - e;
        if (k >= 0 && k <= 22) {
            // The product rounded, and what the rounding left out (exact with
            // fma): near a half the left-out part decides.
            const double scale = kPow10[k];
            const double p = a * scale;
            const double err = std::fma(a, scale, -p);
            const double f = std::floor(p);
            const double m = (p - f) + err >= 0.5 ? f + 1 : f;
            const double r = m / scale;
            return value < 0 ? -r : r;
        }
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double back = value;
    std::from_chars(buf, r.ptr, back);
    return back;
}

double stored(double value, int precision, int scale, const std::string& column) {
    double v = nearest(value);
    if (precision <= 0 && scale < 0) return v;
    if (precision > 0 && scale < 0) scale = 0;
    if (scale >= 0 || precision > 0) v = core::roundTo(v, scale);
    if (precision > 0) {
        const int whole = precision - scale;
        if (std::fabs(v) >= std::pow(10.0, whole))
            raiseOra(1438, "value larger than specified precision allowed for this column" +
                               (column.empty() ? std::string() : " (" + column + ")"));
    }
    return v == 0 ? 0.0 : v;
}

} // namespace db::sqlite::decimal
