#include "incoming/tax/Arredondamento.h"

#include <cmath>

#include "core/format.h"
#include "core/round.h"

namespace CalculoItem {

double Redonda(int casasDecimais, double valor) {
    return core::roundTo(valor, casasDecimais);
}

double RedondaValores(int casas, double valor) {
    if (!std::isfinite(valor)) return valor;
    const double escala = std::pow(10.0, casas);
    const double escalado = valor * escala;
    // The scaled value is rounded as it stands in binary: its shortest decimal
    // form names that same double, so a tie there is a true tie.
    return core::roundHalfEven(escalado, 0) / escala;
}

std::string TextoValor(double valor, std::string_view formato) {
    return core::formatFloat(formato, valor);
}

bool ValoresConferem(double a, double b, std::string_view formato) {
    return TextoValor(a, formato) == TextoValor(b, formato);
}

} // namespace CalculoItem
