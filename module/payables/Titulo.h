#pragma once
// Rules of a payable title: its number as stored, its net value today from its
// charges and discounts, the paid total of its payment history and its amounts
// in the national and foreign currency.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "payables/Recusa.h"

namespace Pagar {

// The title number as stored: "$", "@", "^", "`", "~", "ª", "´" and "º" become
// ".", accented vowels (À-Ä, È-Ë, Ì-Ï, Ò-Ö, Ù-Ü and their lower case) lose
// their accent; other characters are kept.
std::string NormalizaNumeroTitulo(std::string_view numero);

// The columns of a title that its net value reads. Dates are days (no time).
struct ValoresTitulo {
    double valor = 0;
    double abatimento = 0;
    double multa = 0;
    double moraDiaria = 0;
    double valorJuros = 0;
    double desconto = 0;
    std::string descTipoDesconto;   // "%" percent of the value, otherwise an amount
    std::optional<core::DateTime> dataDesconto;
    double descontoDiario = 0;
    double taxaBoleto = 0;
    std::optional<core::DateTime> dataVencimentoOriginal;
    std::optional<core::DateTime> dataBaixa;
};

// The due date from which fine and interest count: on a Monday an original due
// date on the weekend moves to that Monday. None without an original due date.
std::optional<core::DateTime> VencimentoEfetivo(const ValoresTitulo& t, core::DateTime hoje);

// What the title costs when paid `hoje`: 0 once settled; otherwise the value
// less abatement, plus fine and daily interest after the due date and the fixed
// interest, less the discount up to its date and the daily discount before the
// original due date (only one of the two when there is an abatement), plus the
// slip fee. A title without an original due date is charged no fine or interest.
double CalculaValorLiquidoTitulo(const ValoresTitulo& t, core::DateTime hoje);

// One row of a title's payment history.
struct Baixa {
    double valorBruto = 0;
    bool estorno = false;
};
// Payments added, reversals subtracted.
double TotalBaixas(const std::vector<Baixa>& baixas);

// The amounts of a new title in its index: `taxa` is the index's value today
// (1 for the national currency or a missing rate).
struct ValoresMoeda {
    double valorTotal = 0;       // in the foreign currency
    double valorTitulo = 0;      // in the national currency
    double valorAtualizado = 0;
    double valorAberto = 0;
};
ValoresMoeda ConverteValorTitulo(int codigoIndice, double valor, double taxa);

// The kind of discount as stored ("P" percent, "V" value) and as shown ("%", "$").
std::string TipoDescontoGravado(std::string_view mostrado);   // "%" gives "P", anything else "V"
std::string TipoDescontoMostrado(std::string_view gravado);   // "P" "%", "V" "$", else empty

// Texts of an approval state (N, V, A, R) and of an origin letter; empty for others.
std::string SituacaoAprovacaoTexto(std::string_view situacao);
std::string OrigemTexto(std::string_view origem);

// The save checks of a title that need no database:
// - the issue date of a manual title lies within the last `dias` days (when
//   the window applies);
Verificacao VerificaDataEmissao(bool habilitada, core::DateTime emissao, core::DateTime hoje, int dias);
// - the due date lies at most `diasMaximo` days after the issue (0: no limit);
Verificacao VerificaPrazoVencimento(core::DateTime emissao, core::DateTime vencimento, int diasMaximo);
// - a discount needs its limit date, which may not come after the due date.
Verificacao VerificaDescontoSemData(double desconto, std::optional<core::DateTime> dataDesconto);
Verificacao VerificaDataLimiteDesconto(std::optional<core::DateTime> vencimento, std::optional<core::DateTime> dataDesconto);

// Deleting a title: titles of invoices, contracts, advances and conversions
// only through their own screens (once the list was shown); with payment
// approval on, no title with an approval, endorsement or rejection step.
struct PassosAprovacao {
    int aprovacoes = 0, vistos = 0, reprovacoes = 0;
};
Verificacao VerificaExclusaoTitulo(bool listaMostrada, std::string_view origem, bool aprovacaoPagamento,
                                   const PassosAprovacao& passos);

} // namespace Pagar
