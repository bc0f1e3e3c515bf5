#pragma once
// The composition of one title of a slip run on the component, fed by the
// slip form: the selection row, the issuing company and parameter queries, the
// agency data of the row's accounts, the bank's or account's observation and
// the form's placeholder substitution.
#include <string>

#include "ComposicaoBoleto.h"
#include "U_EdocImpressaoBoleto.h"

namespace db {
class DataSet;
}

namespace boleto {

// Composes the current row of `selecao` (normally the form's
// Q_Impressao_Boleto_Laser) on `titulo` with the form's NumeroBoletoTitulo,
// billing and interest methods.
//
// Q_DadosCedente, Q_Parametros and Q_ParametrosFinanceiro serve every title of
// a run: when one is not open it is opened here on the row's EMPRESA_LOCAL
// (the cedente) or CODIGO_EMPRESA (the parameters). Q_AgenciaBoleto is opened
// for the row's default and correspondent accounts and closed again;
// Q_Observacao_Banco is opened for the bank and account the composition asks
// for and closed again. The form keeps Seq_Titulo, Codigo_Banco,
// Banco_Correspondente, conta_correspondente, V_PostoAgencia,
// V_DadosAgenciaBoleto, V_ObservacaoBoleto, ObservacaoValorAbatimento and
// ObservacaoDiasProtesto of the title.
//
// Raises core::Exception when the selection has no current row, and what the
// composition raises (a cedente code that is not a number) or a query raises.
gb::ResultadoComposicao CompoeBoletoDoFormulario(TF_eDocImpressaoBoleto& form, const db::DataSet& selecao,
                                                 TgbTitulo& titulo, int opcaoValor, core::DateTime agora);

// The values of the placeholder steps from a selection row.
ValoresInstrucao ValoresDaLinha(const gb::Campos& linha);

} // namespace boleto
