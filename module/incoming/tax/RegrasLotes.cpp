/*
 * Answers the lot page's questions from its arguments alone, keeping no state. Both total
 * comparisons go through decimos4, so they agree on what counts as equal.
 */
#include "incoming/tax/RegrasLotes.h"

#include <cmath>

namespace lotes {

namespace {

// Counts whole ten-thousandths, halves away from zero: 0.1 * 3 and 0.3 both give 3000 although the
// doubles differ.
long long decimos4(double v) { return std::llround(v * 10000.0); }

} // namespace

bool ColunasDeCompraVisiveis(int loteValidadeCompra) { return loteValidadeCompra == 1; }

int UltimaColunaEditavel(int loteValidadeCompra) {
    return ColunasDeCompraVisiveis(loteValidadeCompra) ? ColunaReferencia : ColunaLoteFabrica;
}

std::optional<RecusaLote> VerificaLote(const LoteDigitado& lote, double agora, bool adicionando) {
    if (!adicionando) {
        if (!lote.quantidade || *lote.quantidade == 0) return RecusaLote{MsgQuantidadeZero, ColunaQuantidade};
        if (!lote.validade) return RecusaLote{MsgValidadeNula, ColunaValidade};
        if (lote.numeroLoteFabrica.empty()) return RecusaLote{MsgLoteNulo, ColunaLoteFabrica};
        // The dereference relies on the null check above, so this test has to stay after it.
        if (*lote.validade <= agora) return RecusaLote{MsgValidadeVencida, ColunaValidade};
    }
    if (!lote.temItem) return RecusaLote{MsgSemItem, -1};
    return std::nullopt;
}

bool GravaAoSairDaColuna(int coluna, const LoteDigitado& lote) {
    if (coluna != ColunaQuantidade && coluna != ColunaValidade) return false;
    // A quantity of zero counts as filled here; it is VerificaLote that refuses it.
    return lote.validade && lote.quantidade && !lote.numeroLoteFabrica.empty();
}

bool LoteExcedeNota(double totalLote, double quantidadeUnd) { return decimos4(totalLote) > decimos4(quantidadeUnd); }

bool LoteDivergeDaNota(double totalLote, double quantidadeUnd) {
    return decimos4(totalLote) != decimos4(quantidadeUnd);
}

} // namespace lotes
