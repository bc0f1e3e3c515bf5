#pragma once
// The charge fields of a payable title and how they keep each other
// consistent, the currency choices of the detail screen (exchange closing,
// today's rate, the currency panels) and the value of an invoice title's
// automatic cost row: plain arithmetic over plain structs.
#include <optional>
#include <string>

#include "core/datetime.h"

namespace Pagar {

// The charge and discount columns the field rules read and write.
struct Encargos {
    double valor = 0;
    double multa = 0, jurosMulta = 0;         // fine amount and percent
    double moraDiaria = 0, jurosMora = 0;     // daily interest amount and percent
    double valorJuros = 0;                    // fixed interest
    double desconto = 0, descontoDiario = 0;
    bool limpaDataDesconto = false;           // set when a rule clears the discount date
};

// Fine percent left: a percent above 0 gives the fine amount of the value.
void AplicaPercentualMulta(Encargos& e);
// Interest percent left: a percent above 0 gives the daily amount; a daily
// amount then replaces the fixed interest.
void AplicaPercentualMora(Encargos& e);
// Fixed interest left: it replaces the daily interest and its percent.
void AplicaValorJuros(Encargos& e);
// Daily discount left: with a discount as well, the discount and its date go.
void AplicaDescontoDiario(Encargos& e);
// Discount (or its kind) left: a discount replaces the daily discount.
void AplicaDesconto(Encargos& e);

// The discount's limit date comes after the due date.
bool DescontoDepoisDoVencimento(std::optional<core::DateTime> vencimento, std::optional<core::DateTime> dataDesconto);

// The exchange-closing panel shows for a title whose index is not the
// national currency (unknown when the configuration could not be read: hidden).
bool MostraFechamentoCambio(std::optional<int> moedaNacional, std::optional<int> indice);
// Today's rate shows for an index set and neither the national nor the first
// foreign currency.
bool MostraCotacaoDia(std::optional<int> indice, std::optional<int> moedaNacional, std::optional<int> moedaEstrangeira1);
// The text of today's rate: "dd/mm/yyyy - 9,999" (three decimals, decimal comma).
std::string TextoCotacaoDia(core::DateTime hoje, double valor);

// Where the value panels of the payment history go: the legend and the
// national panel always show, the rate and foreign panels only for a title in
// a foreign currency. A position left unset keeps the panel's own.
struct PosicaoPainel {
    bool visivel = true;
    std::optional<int> esquerda, largura;
};
struct DisposicaoMoeda {
    PosicaoPainel legenda, nacional, cotacao, estrangeira;
    bool trazParaFrente = false;   // rate, foreign and national panels to the front
};
DisposicaoMoeda DisposicaoPaineisMoeda(bool estrangeira);

// The value of an invoice title's automatic cost row: the share of the first
// purchase order (its total in the national currency, `valorIndice` 0 or
// unknown counting as 1) in the invoice total, applied to the title's value,
// rounded to cents. Unknown when the invoice total is not above 0.
std::optional<double> ValorCustoAutomatico(double totalOrdem, std::optional<double> valorIndice, double totalNota,
                                           double valorTitulo);

}  // namespace Pagar
