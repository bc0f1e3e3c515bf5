#pragma once
// Values of an invoice item: goods value, item total, price from value, the
// cost of one item row and the unit cost over the item's complement chain.
// Intermediate values are not rounded.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace CalculoItem {

// The goods value from quantity, price and item discount: gross = Redonda(2,
// quantity × price); discount = percentage × gross / 100 when the percentage is
// not 0, else the discount value. None when gross is 0 (the goods value stays).
std::optional<double> ValorMercadoria(double quantidadeConversao, double valorUnitarioItem,
                                      double percentualDescontoItem, double valorDescontoItem);

// VALOR_TOTAL = goods value + IPI value + ICMS ST value.
double ValorTotal(double valorMercadoria, double valorIpi, double valorIcmsSt);

// The price per purchase unit from the goods value, only when the goods value
// is above 0 and the price is 0 or less. None when the price stays: also when
// the purchase quantity is 0 or the discount percentage is 100, where no price
// gives that goods value.
std::optional<double> ValorUnitarioItem(double valorMercadoria, double valorUnitarioItem,
                                        double percentualDescontoItem, double valorDescontoItem,
                                        double quantidadeConversao);

// One item row with its invoice's amounts, as the cost reads it. The flags
// count only when exactly 1.
struct LinhaCusto {
    double valorMercadoria = 0;
    double quantidadeUnd = 0;
    double totalProdutosNota = 0;
    double descontosNota = 0;
    double despesasAcessoriasNota = 0;
    double freteNota = 0;
    double percentualDesconto = 0;
    double valorDesconto = 0;
    double percentualAcrescimo = 0;
    double valorAcrescimo = 0;
    double ipi = 0;
    double valorIpi = 0;
    double icms = 0;
    double reducaoIcms = 0;
    double valorPisNfe = 0;
    double valorCofinsNfe = 0;
    double valorIcmsSt = 0;
    double valorDiferencialAliquota = 0;  // the caller recomputes it first for the screen's item
    double creditaIcms = 0;
    double creditaIpi = 0;
    double creditaPis = 0;
    double creditaCofins = 0;
    double creditaDiferencialAliquota = 0;
};

// The stock cost of one item row: goods value with IPI, surcharge, the
// invoice's expenses and freight shares, ICMS ST and the credited rate
// difference, less the credited taxes, the stock discount and the invoice's
// discount share. A products total of 0 gives no shares.
double CustoItem(const LinhaCusto& linha);

// An invoice of a complement chain, with the party the chain queries use.
struct NotaCadeia {
    double sequencial = 0;
    double empresa = 0;
    double devolucao = 0;  // the category's DEVOLUCAO, 0 when null
    double cliFor = 0;     // the customer when devolucao is not 0, else the supplier
};

// The chain queries: the invoice that complements the given one, the invoice
// that the given one complements, and the first item of an invoice for a
// material.
class CadeiaComplemento {
public:
    virtual ~CadeiaComplemento() = default;
    virtual std::optional<NotaCadeia> NotaComplementar(const NotaCadeia& nota) = 0;
    virtual std::optional<NotaCadeia> NotaOrigem(const NotaCadeia& nota) = 0;
    virtual std::optional<LinhaCusto> ItemDaNota(double sequencialNota, const std::string& material) = 0;
};

// A chain that comes back to an invoice already walked.
class ErroCadeiaComplemento : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The unit cost of the item being edited: the walk goes forward to the last
// invoice that complements this one, then back along the origins, adding the
// cost of the edited item row (`itemEditado`, with its invoice's amounts) for
// the edited invoice and of the material's first item for every other one.
// total / quantity, a total quantity of 0 counting as 1. A chain that loops
// raises ErroCadeiaComplemento instead of walking forever.
double CustoUnitario(CadeiaComplemento& cadeia, const NotaCadeia& notaEditada, const LinhaCusto& itemEditado,
                     const std::string& material);
// The same with the material's code asked for only when an item of another
// invoice is read (most chains hold the edited invoice alone).
double CustoUnitario(CadeiaComplemento& cadeia, const NotaCadeia& notaEditada, const LinhaCusto& itemEditado,
                     const std::function<std::string()>& material);

// The refusal of a stock quantity of 0 or less, unless the material is of type
// "S" (a service); none when the quantity is accepted.
std::optional<std::string> ValidaQuantidadeEstoque(double quantidadeUnd, const std::string& tipoMaterial);

// True when the purchase quantity, rounded to 4 decimals by the database's
// rule, differs from its value when the screen was shown.
bool QuantidadeCompraAlterada(double quantidadeConversao, double quantidadeAnterior);

} // namespace CalculoItem
