#pragma once
// The decisions the cost-distribution row screens take from a few numbers:
// how the cost-object input behaves for a ledger account, whether a code that
// no lookup found is refused, and the height of the item cost row screen.
// Plain functions; the screens read the fields, ask these and act.

#include <optional>
#include <string>
#include <vector>

namespace custos {

// How the cost-object input behaves for the ledger account of a row.
enum class EntradaObjetoCusto {
    Fixa,     // the account's only cost object is filled in and locked
    Livre,    // the user types or searches the cost object
    Fechada,  // the account takes no cost centre: cleared and locked
};

// `possuiCentroCusto` is the account's cost-centre flag and `possuiObjetoCusto`
// the number of cost objects listed for it; an account that was not found
// counts as 0 and 0.
EntradaObjetoCusto EntradaDaConta(int possuiCentroCusto, int possuiObjetoCusto);

// A code that the permission lookups did not find: refused under the classic
// chart, and under the unified chart only when the account lists more than
// one cost object (with one or none the account itself decides).
bool RecusaNaoEncontrado(bool planoUnificado, int possuiObjetoCusto);

// Outer height of the item cost row screen: the fleet group shows for fuel.
inline constexpr int AlturaComFrotas = 325;
inline constexpr int AlturaSemFrotas = 240;
// Height of the window frame around the client area (caption and borders).
inline constexpr int MolduraTela = 34;
constexpr int AlturaTelaObjetoCusto(bool combustivel) { return combustivel ? AlturaComFrotas : AlturaSemFrotas; }

// ---- the invoice's financial distribution

// The date gate of adding cost rows: true (refused) when both dates are given
// and the configured start of the cost distribution is later than the
// invoice's entry date. Dates as day numbers.
bool EntradaAntesDoCusto(std::optional<double> inicioCusto, std::optional<double> dataEntrada);

// Nothing is left to distribute: the rest is zero (to the cent) and something
// has been distributed. An over-distributed invoice still takes rows.
bool SemSaldo(double aDistribuir, double distribuido);

// A distributed or expected amount as the distribution checks compare it
// ("##,###,###,##0.00").
std::string TextoRateio(double valor);

// The distribution adds up when both values show alike with two decimals.
bool RateioConfere(double distribuido, double valorNota);

// A payable title of the invoice as the permission rule reads it.
struct TituloDistribuicao {
    std::string situacaoAprovacao;   // "A" approved, "V" endorsed
    std::string origem;              // "P" never blocks
};

// Whether the user may change or delete the invoice's cost rows.
enum class PermissaoDistribuicao {
    Permitida,
    SemPermissao,       // the user's delete flag is 0 or the user has no row
    TituloAprovado,     // an approved or endorsed title needs the change flag
};
// `permiteExcluir` and `alterarDistribuicao` are the user's flags (empty when
// the user has no employee row); `aprovacaoPagamento` the configuration switch.
PermissaoDistribuicao PermissaoAlterarDistribuicao(std::optional<int> permiteExcluir,
                                                   std::optional<int> alterarDistribuicao, bool aprovacaoPagamento,
                                                   const std::vector<TituloDistribuicao>& titulos);

// ---- an invoice item's financial distribution

// What the item's closing check reads of the item and its invoice.
struct ValoresRateioItem {
    double valorTotal = 0;           // the item's VALOR_TOTAL
    double descontoNota = 0;         // the item's share of the invoice discount
    double valorFrete = 0, despesasAcessorias = 0;
    double descontosNota = 0;        // the invoice's DESCONTOS
    double totalProdutosNota = 0, valorServicoNota = 0;
};

// The amount the item's rows must add up to: its total (less its share of
// the invoice discount when the invoice has a discount and a positive total),
// plus freight and accessory expenses.
double ValorEsperadoRateioItem(const ValoresRateioItem& v);

// The closing check compares the texts; an item whose total is 0 expects an
// empty text, which no distribution matches.
struct ConferenciaRateio {
    bool confere = false;
    std::string distribuido, esperado;
};
ConferenciaRateio ConfereRateioItem(double distribuido, const ValoresRateioItem& v);
// "O total do rateio custo ( ... ) não confere com o" CR LF "valor da nota ( ... ) !"
std::string MensagemRateioItem(const ConferenciaRateio& c);

} // namespace custos
