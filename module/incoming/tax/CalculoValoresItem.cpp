/*
 * Computes the money values of one item row and, from them, its stock cost and unit cost. The unit
 * cost walks a chain of complementary invoices through the CadeiaComplemento interface, first
 * forward to the last one and then back to the origin, summing CustoItem and the quantities on the
 * way back. Functions that may have nothing to change return an empty optional, which tells the
 * caller to keep the present value.
 */
#include "incoming/tax/CalculoValoresItem.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "incoming/tax/Arredondamento.h"

namespace CalculoItem {

std::optional<double> ValorMercadoria(double quantidadeConversao, double valorUnitarioItem,
                                      double percentualDescontoItem, double valorDescontoItem) {
    // Only the gross is rounded, before the discount: 3 × 3.333 = 9.999 becomes 10.00, and 10 %
    // off gives 9.
    const double bruto = Redonda(2, quantidadeConversao * valorUnitarioItem);
    const double desconto =
        percentualDescontoItem != 0 ? percentualDescontoItem * bruto / 100 : valorDescontoItem;
    if (bruto == 0) return std::nullopt;
    return bruto - desconto;
}

double ValorTotal(double valorMercadoria, double valorIpi, double valorIcmsSt) {
    return valorMercadoria + valorIpi + valorIcmsSt;
}

std::optional<double> ValorUnitarioItem(double valorMercadoria, double valorUnitarioItem,
                                        double percentualDescontoItem, double valorDescontoItem,
                                        double quantidadeConversao) {
    // Written as a negation so that a NaN goods value is refused as well.
    if (!(valorMercadoria > 0) || valorUnitarioItem > 0) return std::nullopt;
    if (quantidadeConversao == 0) return std::nullopt;
    double bruto;
    // Reverses the discount: 90 after 10 % came from 90 / 0.9 = 100, which over a quantity of 4
    // gives a price of 25.
    if (percentualDescontoItem <= 0) {
        bruto = valorMercadoria + valorDescontoItem;
    } else {
        const double fator = (100 - percentualDescontoItem) / 100;
        if (fator == 0) return std::nullopt;
        bruto = valorMercadoria / fator;
    }
    return bruto / quantidadeConversao;
}

double CustoItem(const LinhaCusto& l) {
    const double vm = l.valorMercadoria;
    // The item's percentage of the products total; 400 of 800 is 50, so an invoice freight of 100
    // adds 50 to the cost.
    const double participacao = l.totalProdutosNota != 0 ? vm * 100 / l.totalProdutosNota : 0;
    const double descontoNota = l.descontosNota * participacao / 100;
    const double despesas = l.despesasAcessoriasNota * participacao / 100;
    const double frete = l.freteNota * participacao / 100;
    const double descontoEstoque = l.percentualDesconto != 0 ? l.percentualDesconto * vm / 100 : l.valorDesconto;
    const double acrescimo = l.percentualAcrescimo != 0 ? l.percentualAcrescimo * vm / 100 : l.valorAcrescimo;
    const double creditoIpi = l.creditaIpi == 1 ? l.ipi * vm / 100 : 0;
    double creditoIcms = 0;
    if (l.creditaIcms == 1) {
        // The credit is taken on the net after discounts and surcharge, less the reduction: a net
        // of 100 reduced by 10 % at a rate of 18 % credits 16.2.
        const double liquido = vm - descontoNota - descontoEstoque + acrescimo;
        const double reduzido = liquido - liquido * l.reducaoIcms / 100;
        creditoIcms = reduzido != 0 ? l.icms * reduzido / 100 : l.icms * liquido / 100;
    }
    const double creditoPis = l.creditaPis == 1 ? l.valorPisNfe : 0;
    const double creditoCofins = l.creditaCofins == 1 ? l.valorCofinsNfe : 0;
    const double difal = l.creditaDiferencialAliquota == 1 ? l.valorDiferencialAliquota : 0;
    return vm + l.valorIpi - creditoIpi - creditoIcms - creditoPis - creditoCofins + acrescimo -
           descontoEstoque - descontoNota + despesas + frete + l.valorIcmsSt + difal;
}

namespace {

[[noreturn]] void Laco(double sequencial) {
    throw ErroCadeiaComplemento(
        "Atenção! A cadeia de notas complementares volta à nota de sequencial " +
        core::formatFloat("0", sequencial) + ". Por favor verifique as notas complementadas!");
}

} // namespace

double CustoUnitario(CadeiaComplemento& cadeia, const NotaCadeia& notaEditada, const LinhaCusto& itemEditado,
                     const std::string& material) {
    // Capturing by reference is enough, since the reader is used only during this call.
    return CustoUnitario(cadeia, notaEditada, itemEditado, [&material] { return material; });
}

double CustoUnitario(CadeiaComplemento& cadeia, const NotaCadeia& notaEditada, const LinhaCusto& itemEditado,
                     const std::function<std::string()>& lerMaterial) {
    std::optional<std::string> material;
    // Reads the code on first use and keeps it, so the reader runs at most once however long the
    // chain is.
    auto codigoMaterial = [&]() -> const std::string& {
        if (!material) material = lerMaterial();
        return *material;
    };
    NotaCadeia atual = notaEditada;
    // The invoices walked so far: a chain holds a few (most often one), searched in turn.
    std::vector<double> vistas;
    auto visita = [&](double sequencial) {
        // Equivalence as an ordered set has it (a NaN matches anything, so a chain of them stops).
        auto igual = [sequencial](double v) { return !(v < sequencial) && !(sequencial < v); };
        if (std::find_if(vistas.begin(), vistas.end(), igual) != vistas.end()) Laco(sequencial);
        vistas.push_back(sequencial);
    };
    // The starting invoice counts as visited too, so a chain that returns to it is caught.
    visita(atual.sequencial);
    while (auto seguinte = cadeia.NotaComplementar(atual)) {
        atual = *seguinte;
        visita(atual.sequencial);
    }

    double total = 0;
    double quantidade = 0;
    // The way back passes the same invoices again; without emptying the list, the first visit
    // below would be reported as a loop.
    vistas.clear();
    for (;;) {
        visita(atual.sequencial);
        if (atual.sequencial == notaEditada.sequencial) {
            // The edited row is used as passed in, not read through the chain, so its current
            // values count.
            total += CustoItem(itemEditado);
            quantidade += itemEditado.quantidadeUnd;
        } else if (auto linha = cadeia.ItemDaNota(atual.sequencial, codigoMaterial())) {
            // An invoice without this material adds neither cost nor quantity. A row of cost 20
            // and quantity 0 raises an edited item of cost 100 and quantity 10 to 120 / 10 = 12.
            total += CustoItem(*linha);
            quantidade += linha->quantidadeUnd;
        }
        auto origem = cadeia.NotaOrigem(atual);
        if (!origem) break;
        atual = *origem;
    }
    if (quantidade == 0) quantidade = 1;
    return total / quantidade;
}

std::optional<std::string> ValidaQuantidadeEstoque(double quantidadeUnd, const std::string& tipoMaterial) {
    if (quantidadeUnd <= 0 && tipoMaterial != "S") return std::string("Quantidade de estoque deve ser maior que ZERO !");
    return std::nullopt;
}

bool QuantidadeCompraAlterada(double quantidadeConversao, double quantidadeAnterior) {
    // Only the current quantity is rounded, so 1.00004 against an earlier 1 counts as unchanged.
    return Redonda(4, quantidadeConversao) != quantidadeAnterior;
}

} // namespace CalculoItem
