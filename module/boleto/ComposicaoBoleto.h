#pragma once
// The composition of one bank slip on the component: the selection row, the
// issuing company, the agency data, the bank's observation and the billing
// settings become the title's properties, the instruction lines printed on
// the slip, its typed line and the eight instruction lines stored with it.
//
// The composition reads plain column maps, which the run fills from its
// queries (the selection row, Q_DadosCedente, Q_AgenciaBoleto, Q_Parametros,
// Q_ParametrosFinanceiro); the observation is asked for with the bank and
// account the composition decides, and its placeholders are substituted by
// the caller's routine.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "U_gbTitulo.h"
#include "core/variant.h"

namespace db {
class DataSet;
}

namespace gb {

// Column name (as the query gives it, upper case) -> value; a missing column reads as Null.
using Campos = std::map<std::string, core::Variant>;

// What the placeholder substitution answers for one observation.
struct ObservacaoSubstituida {
    std::string texto;
    int observacaoValorAbatimento = 0; // the abatement placeholder was replaced
    int observacaoDiasProtesto = 0;    // the protest-days placeholder was replaced
};

// The current row of an open dataset, each column under its name in upper
// case; none when the dataset is closed or has no row.
std::optional<Campos> CamposDaLinha(const db::DataSet& ds);

struct EntradaComposicao {
    Campos linha;                               // the bank-slip selection row
    Campos cedente;                             // the issuing company: CEDENTE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF
    Campos agencia;                             // the one row of agency and account data
    std::optional<Campos> parametros;           // sales parameters (DESCONTO_ABATIMENTO_BOLETO); none: no row
    std::optional<Campos> parametrosFinanceiro; // finance parameters (IMPRIME_COMPROVANTE_ENTREGA); none: no row
    std::string metodoFaturamento;              // CALCULO_FATURAMENTO of the installation
    std::string calculoMora;                    // the interest method
    std::string numeroBoletoTitulo;             // the nosso número generated for the title
    int opcaoValor = 0;
    core::DateTime agora = 0; // the workstation's date and time
    // The observation row (OBSERVACAO_BOLETO, GERAR_OBS_PADRAO_VARIAVEIS) of a bank
    // and account; none when there is no row.
    std::function<std::optional<Campos>(double banco, const core::Variant& contaCorrente)> observacao;
    // The observation with its placeholders substituted, for the given
    // GERAR_OBS_PADRAO_VARIAVEIS and the run's OpcaoValor.
    std::function<ObservacaoSubstituida(const std::string& texto, int gerarObsPadraoVariaveis, int opcaoValor)>
        substitui;
};

struct ResultadoComposicao {
    std::string linhaDigitavel;        // empty for a bank without layout (its PDF is refused)
    std::array<std::string, 8> linhas; // the stored instruction lines, 70 characters at most
    int observacaoValorAbatimento = 0, observacaoDiasProtesto = 0;
    std::string postoAgencia, dadosAgenciaBoleto, observacaoBoleto;
};

// Composes one title. The component starts from its design-time values, so
// nothing of an earlier title stays on it. A cedente code (or Daycoval's, or
// the correspondent bank's code) that is not a number raises core::ConvertError.
ResultadoComposicao CompoeBoleto(TgbTitulo& boleto, const EntradaComposicao& entrada);

// The guarantor's document: its digits as a number of at least 14 digits;
// fifteen zeros when it has no digit.
std::string FormataDocumentoAvalista(const std::string& texto);

// The eight stored lines of an observation: each the text up to and including
// its next ".", trimmed and cut to 70 characters (line breaks removed first);
// text after the last "." is not kept.
std::array<std::string, 8> LinhasDaObservacao(const std::string& observacao);

} // namespace gb
