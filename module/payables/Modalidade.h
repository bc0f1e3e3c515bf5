#pragma once
// The save checks of a payable title's payment-modality rows that are plain
// arithmetic or text rules: the amount left to pay, the slip amount, the pairs
// of paying and creditor bank a modality needs, the account check digits of
// Bradesco slips of other banks, the bills' bar-code fields and the payee's
// CPF or CNPJ.
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "payables/Recusa.h"

namespace Pagar {

// Two decimals, halves to even (the rule the modality checks round with). The
// callers pass `casas` 2.
double Arredonda(int casas, double valor);

// The totals of a title's modalities (Q_Total_Modalidade).
struct TotaisModalidade {
    double valorTotal = 0;               // every modality row that still counts
    double valorModalidadeBaixada = 0;   // rows already paid
};

// The amount of a new modality row: what is left of the updated value.
double ValorNovaModalidade(double valorAtualizado, const TotaisModalidade& t);

// The value check: the modalities (with this row's new value in place of its
// old one when it is being edited, `valorAntigo` set) may not exceed the
// title's net value.
Verificacao VerificaValorModalidade(double valorLiquido, const TotaisModalidade& t,
                                    std::optional<double> valorAntigo, double valorNovo);

// The slip's document value, when above 0, must equal the title's value, open
// value or updated value (any one of them); creditor bank 33 is not checked.
Verificacao VerificaValorBoleto(int bancoFornecedor, double valorDocumento, double valorTitulo, double valorAberto,
                                double valorAtualizado);

// Paying banks 399 and 409: the modalities that need the creditor's account in
// the same bank, in another bank, or in bank 409.
Verificacao VerificaBancosModalidade(int bancoModalidade, std::string_view modalidade, int bancoFornecedor);

// Bradesco (creditor bank 237) slips of modality "31": the account must be
// digits only; the agency and account check digits follow.
struct DigitosContaFornecedor {
    std::string digitoAgencia;
    std::string digitoConta;
};
// Raises RegraRecusada when the account holds "." or "-".
DigitosContaFornecedor DigitosContaBradesco(std::string_view agencia, std::string_view conta);

// Modality "11" of Bradesco CNAB 240 and Sicoob: bar code, due date and
// payment date are required (a date of 0 counts as none).
Verificacao VerificaCodigoBarrasTributo(std::string_view codigoBarra, std::optional<core::DateTime> vencimento,
                                        std::optional<core::DateTime> pagamento);

// Whether the payee document check applies to a row of this paying bank,
// modality and purpose, before the bank's other checks.
bool ExigeDocumentoFavorecido(int bancoModalidade, std::string_view modalidade, std::string_view finalidadeDoc);

// The payee document check, when the configuration asks for it
// (`validarCnpjCpf`) and the row names a payee: kind "J" needs a valid CNPJ,
// any other kind a valid CPF.
Verificacao ValidaFavorecidoModalidade(bool validarCnpjCpf, std::string_view razaoSocial, std::string_view documento,
                                       std::string_view tipoPessoa);

} // namespace Pagar
