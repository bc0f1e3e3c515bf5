/*
 * Decides from its arguments alone, with no database or screen access, so the same input gives the
 * same answer. Amounts are compared at cents.
 */
#include "RegrasCustos.h"

#include <cmath>

#include "core/format.h"

namespace custos {

EntradaObjetoCusto EntradaDaConta(int possuiCentroCusto, int possuiObjetoCusto) {
    if (possuiCentroCusto == 1 && possuiObjetoCusto == 1) return EntradaObjetoCusto::Fixa;
    if (possuiCentroCusto != 0) return EntradaObjetoCusto::Livre;
    return EntradaObjetoCusto::Fechada;
}

bool RecusaNaoEncontrado(bool planoUnificado, int possuiObjetoCusto) {
    return !planoUnificado || possuiObjetoCusto > 1;
}

// A missing date on either side gives false, and so do equal dates.
bool EntradaAntesDoCusto(std::optional<double> inicioCusto, std::optional<double> dataEntrada) {
    return inicioCusto && dataEntrada && *inicioCusto > *dataEntrada;
}

// Rounding to cents absorbs floating-point residue: 0.004 left becomes 0.4, then 0, and counts as
// nothing left.
bool SemSaldo(double aDistribuir, double distribuido) {
    return std::llround(aDistribuir * 100.0) == 0 && distribuido > 0;
}

// Compares the amounts as two-decimal text, so 10.001 and 10.004 agree.
bool RateioConfere(double distribuido, double valorNota) {
    return core::formatFloat("#,###,##0.00", distribuido) == core::formatFloat("#,###,##0.00", valorNota);
}

// The order matters: a missing or zero permiteExcluir refuses before the titles are looked at. A
// missing alterarDistribuicao does not block; only an explicit 0 does.
PermissaoDistribuicao PermissaoAlterarDistribuicao(std::optional<int> permiteExcluir,
                                                   std::optional<int> alterarDistribuicao, bool aprovacaoPagamento,
                                                   const std::vector<TituloDistribuicao>& titulos) {
    if (!permiteExcluir || *permiteExcluir == 0) return PermissaoDistribuicao::SemPermissao;
    if (!aprovacaoPagamento) return PermissaoDistribuicao::Permitida;
    for (const TituloDistribuicao& t : titulos) {
        const bool aprovado = t.situacaoAprovacao == "A" || t.situacaoAprovacao == "V";
        if (aprovado && t.origem != "P" && alterarDistribuicao && *alterarDistribuicao == 0)
            return PermissaoDistribuicao::TituloAprovado;
    }
    return PermissaoDistribuicao::Permitida;
}

} // namespace custos
