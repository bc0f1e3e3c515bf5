#pragma once
// Amounts and dates written in Portuguese words, as the payment receipts print
// them: "mil duzentos e trinta e quatro reais e cinquenta e seis centavos",
// "5 de janeiro de 2024".
#include <string>

#include "core/datetime.h"

namespace Pagar {

// The amount in reais and centavos (rounded to the cent); "zero reais" for 0.
// A negative amount is written with "menos " before it.
std::string ValorPorExtenso(double valor);

// A whole number in words (masculine), up to the hundreds of billions.
std::string NumeroPorExtenso(long long numero);

// Day, " de ", the month's name, " de ", year.
std::string DataPorExtenso(core::DateTime data);

} // namespace Pagar
