#include "RegrasCustos.h"

namespace custos {

EntradaObjetoCusto EntradaDaConta(int possuiCentroCusto, int possuiObjetoCusto) {
    if (possuiCentroCusto == 1 && possuiObjetoCusto == 1) return EntradaObjetoCusto::Fixa;
    if (possuiCentroCusto != 0) return EntradaObjetoCusto::Livre;
    return EntradaObjetoCusto::Fechada;
}

bool RecusaNaoEncontrado(bool planoUnificado, int possuiObjetoCusto) {
    return !planoUnificado || possuiObjetoCusto > 1;
}

} // namespace custos
