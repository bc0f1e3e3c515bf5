#include "db/sqlite/decimal.h"

#include <charconv>
#include <cmath>

#include "core/round.h"
#include "db/sqlite/errors.h"

namespace db::sqlite::decimal {

double nearest(double value) {
    if (!std::isfinite(value)) return value;
    const double a = std::fabs(value);
    if (a < 1e15 && value == std::trunc(value)) return value;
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
