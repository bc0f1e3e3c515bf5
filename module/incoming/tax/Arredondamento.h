#pragma once
// The two roundings of the invoice-item values, and the comparison of amounts
// by their formatted texts.
#include <string>
#include <string_view>

namespace CalculoItem {

// Rounds as the database's round does: halves away from zero, on the value's
// decimal form (Redonda(2, 2.675) == 2.68, Redonda(2, 1.005) == 1.01). Used
// with 4 decimals for quantities and 2 for values.
double Redonda(int casasDecimais, double valor);

// Rounds in memory: valor × 10^casas, as computed in double precision, to the
// nearest integer with halves to the even neighbour, divided by 10^casas. The
// product is binary, so 2.675 × 100 is 267.49999... and gives 2.67, while
// 0.125 × 100 is exactly 12.5 and gives 0.12.
double RedondaValores(int casas, double valor);

// The format of the amounts that the screens compare as texts.
inline constexpr std::string_view kFormatoConferencia = "##,###,###,##0.00";

// The amount formatted for display or comparison ("1.234,56" with the
// workstation's settings).
std::string TextoValor(double valor, std::string_view formato = kFormatoConferencia);

// True when both amounts give the same text in the format, so amounts that
// agree to the cent compare equal.
bool ValoresConferem(double a, double b, std::string_view formato = kFormatoConferencia);

} // namespace CalculoItem
