#pragma once
// The one rounding helper of the system. Values are rounded on their shortest
// round-trip decimal form, so 2.675 rounds to 2.68 (as a decimal engine would),
// not to 2.67 as binary arithmetic suggests.

namespace core {

// Half away from zero: roundTo(2.675, 2) == 2.68, roundTo(-0.5, 0) == -1.
// Negative `decimals` round to tens, hundreds, ...
double roundTo(double value, int decimals);

// Halves to even (banker's rounding): roundHalfEven(0.125, 2) == 0.12.
double roundHalfEven(double value, int decimals);

// Truncates toward zero on the decimal form: truncTo(2.679, 2) == 2.67.
double truncTo(double value, int decimals);

} // namespace core
