#pragma once
// NUMBER values as the engine keeps them: doubles standing for decimals of up
// to 15 significant digits. Every computed number is brought back to the
// nearest such decimal, so 0.1 + 0.2 is the double of 0.3 and compares equal
// to it, as in a decimal engine.
#include <string>

namespace db::sqlite::decimal {

// The double nearest to `value` written with 15 significant digits; integers
// below 10^15, infinities and NaN come back unchanged.
double nearest(double value);

// How a NUMBER(precision, scale) column keeps a value: rounded (half away from
// zero) at `scale` places; more digits before the point than precision - scale
// allow is ORA-01438. precision 0: no precision declared; scale < 0 with
// precision 0: no scale either (only nearest()).
double stored(double value, int precision, int scale, const std::string& column);

} // namespace db::sqlite::decimal
