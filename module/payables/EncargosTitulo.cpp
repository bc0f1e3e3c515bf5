/*
 * Keeps the charge and discount fields of a title consistent and works out currency display
 * choices and the automatic cost value. The Aplica functions change the caller's struct in place,
 * each meant for the field just left, and the field just entered wins over its rival.
 */
#include "payables/EncargosTitulo.h"

#include <cstdio>

#include "core/round.h"

namespace Pagar {

void AplicaPercentualMulta(Encargos& e) {
    // 2 percent of 500 gives a fine of 10; a percent of 0 leaves the present amount alone.
    if (e.jurosMulta > 0) e.multa = e.jurosMulta * e.valor / 100;
}

void AplicaPercentualMora(Encargos& e) {
    if (e.jurosMora > 0) e.moraDiaria = e.jurosMora * e.valor / 100;
    // Tests the amount, not the percent, so a daily amount without a percent also clears the fixed
    // interest.
    if (e.moraDiaria != 0 && e.valorJuros != 0) e.valorJuros = 0;
}

void AplicaValorJuros(Encargos& e) {
    if (e.valorJuros != 0 && e.moraDiaria != 0) {
        e.moraDiaria = 0;
        // If the percent stayed, AplicaPercentualMora would rebuild the daily amount and erase the
        // fixed interest.
        e.jurosMora = 0;
    }
}

void AplicaDescontoDiario(Encargos& e) {
    if (e.descontoDiario > 0 && e.desconto > 0) {
        e.desconto = 0;
        e.limpaDataDesconto = true;
    }
}

void AplicaDesconto(Encargos& e) {
    if (e.desconto != 0) {
        e.descontoDiario = 0;
    } else {
        // No discount leaves the date without a use; the daily discount is kept.
        e.limpaDataDesconto = true;
    }
}

bool DescontoDepoisDoVencimento(std::optional<core::DateTime> vencimento, std::optional<core::DateTime> dataDesconto) {
    return vencimento && dataDesconto && core::dateOf(*vencimento) < core::dateOf(*dataDesconto);
}

bool MostraFechamentoCambio(std::optional<int> moedaNacional, std::optional<int> indice) {
    // An unset index differs from a known national currency, so the panel shows.
    return moedaNacional && indice != moedaNacional;
}

bool MostraCotacaoDia(std::optional<int> indice, std::optional<int> moedaNacional, std::optional<int> moedaEstrangeira1) {
    return indice && indice != moedaNacional && indice != moedaEstrangeira1;
}

std::string TextoCotacaoDia(core::DateTime hoje, double valor) {
    char texto[64];
    const core::DateParts d = core::decodeDate(hoje);
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d - %.3f", d.day, d.month, d.year, core::roundTo(valor, 3));
    std::string t = texto;
    // The date has only slashes, so the last point is the decimal one: 5.4321 ends as 5,432.
    if (const auto p = t.rfind('.'); p != std::string::npos) t[p] = ',';
    return t;
}

DisposicaoMoeda DisposicaoPaineisMoeda(bool estrangeira) {
    DisposicaoMoeda d;
    d.cotacao.visivel = estrangeira;
    d.estrangeira.visivel = estrangeira;
    if (estrangeira) {
        d.trazParaFrente = true;
        d.cotacao.esquerda = 602;
        d.estrangeira.esquerda = 680;
        d.nacional.esquerda = 185;
        d.legenda.esquerda = 0;
        // From 185 this width ends at 594, short of the rate panel at 602.
        d.nacional.largura = 409;
    } else {
        d.nacional.largura = 608;
    }
    return d;
}

std::optional<double> ValorCustoAutomatico(double totalOrdem, std::optional<double> valorIndice, double totalNota,
                                           double valorTitulo) {
    if (!(totalNota > 0)) return std::nullopt;
    const double indice = valorIndice && *valorIndice != 0 ? *valorIndice : 1.0;
    // An order of 200 at index 5, in an invoice of 2000, gives half: a title of 300 gets 150.
    // Rounding waits until the end to keep the ratio exact.
    const double v = ((totalOrdem * indice) / totalNota) * valorTitulo;
    return core::roundTo(v, 2);
}

}  // namespace Pagar
