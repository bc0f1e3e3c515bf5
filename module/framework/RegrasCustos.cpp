/*
 * Turns flags and amounts into answers for the cost-distribution screens: input mode, refusals,
 * balance and permission checks, and the message for an item that does not add up. The functions
 * keep no state, so callers may ask them in any order. Totals are matched as the text TextoRateio
 * gives, so RateioConfere and ConfereRateioItem share one rounding, and the latter's result feeds
 * MensagemRateioItem.
 */
#include "RegrasCustos.h"

#include <cmath>

#include "core/format.h"

namespace custos {

EntradaObjetoCusto EntradaDaConta(int possuiCentroCusto, int possuiObjetoCusto) {
    // Fixa needs a flag of exactly 1: flag 2 with one object falls through to Livre.
    if (possuiCentroCusto == 1 && possuiObjetoCusto == 1) return EntradaObjetoCusto::Fixa;
    if (possuiCentroCusto != 0) return EntradaObjetoCusto::Livre;
    return EntradaObjetoCusto::Fechada;
}

bool RecusaNaoEncontrado(bool planoUnificado, int possuiObjetoCusto) {
    return !planoUnificado || possuiObjetoCusto > 1;
}

bool EntradaAntesDoCusto(std::optional<double> inicioCusto, std::optional<double> dataEntrada) {
    return inicioCusto && dataEntrada && *inicioCusto > *dataEntrada;
}

bool SemSaldo(double aDistribuir, double distribuido) {
    // Rounds to whole cents: a rest of 0.004 becomes 0, while 0.01 becomes 1 and still counts as a
    // rest.
    return std::llround(aDistribuir * 100.0) == 0 && distribuido > 0;
}

std::string TextoRateio(double valor) { return core::formatFloat("##,###,###,##0.00", valor); }

bool RateioConfere(double distribuido, double valorNota) { return TextoRateio(distribuido) == TextoRateio(valorNota); }

double ValorEsperadoRateioItem(const ValoresRateioItem& v) {
    double esperado = v.valorTotal;
    if (v.descontosNota > 0 && v.totalProdutosNota + v.valorServicoNota > 0) esperado -= v.descontoNota;
    return esperado + v.valorFrete + v.despesasAcessorias;
}

ConferenciaRateio ConfereRateioItem(double distribuido, const ValoresRateioItem& v) {
    ConferenciaRateio c;
    c.distribuido = TextoRateio(distribuido);
    // With valorTotal 0 the text stays empty even when freight exists, so confere ends up false.
    if (v.valorTotal != 0) c.esperado = TextoRateio(ValorEsperadoRateioItem(v));
    c.confere = c.distribuido == c.esperado;
    return c;
}

std::string MensagemRateioItem(const ConferenciaRateio& c) {
    return "O total do rateio custo ( " + c.distribuido + " ) não confere com o \r\nvalor da nota ( " + c.esperado +
           " ) !";
}

PermissaoDistribuicao PermissaoAlterarDistribuicao(std::optional<int> permiteExcluir,
                                                   std::optional<int> alterarDistribuicao, bool aprovacaoPagamento,
                                                   const std::vector<TituloDistribuicao>& titulos) {
    // Tested before the titles, so a missing or zero delete flag wins whatever their approval
    // state.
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
