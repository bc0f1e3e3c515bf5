#pragma once
// The homologation check of an account's bank-slip settings. A row of
// VELTA_FIN.HOMOLOGACAO_BOLETO per collection species and account: while it
// is in homologation (HOMOLOGADO 0 or null) each check records the settings
// that shape a slip as a scrambled key, with a history row, and warns; once
// homologated, each check compares the current settings with the recorded
// key and writes one row per difference into
// VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO.
//
// The divergence rows carry the session that checked (SESSAO): a check
// replaces only its own session's rows, and the report and
// ExisteDivergenciaHomologacao read only them, so two workstations checking
// at once keep their findings apart.
#include <array>
#include <string>
#include <vector>

#include "ComposicaoBoleto.h"
#include "core/variant.h"

class TF_eDocImpressaoBoleto;

struct THomologacaoBoleto {
    double Id_homologacao_boleto = 0;
    core::Variant Homologado;
    std::string Chave_boleto;
    std::string Data_chave_boleto;
    std::string Usuario_chave_boleto;
    std::string Versao_chave_boleto;
    std::string Descricao_conta;
    double Sequencial_titulo_receber = 0;
    double Id_especie_cobranca = 0;
    double sequencial_conta_corrente = 0;
};

namespace boleto {

// The 58 settings of the key, version 1, in order.
struct CampoChave {
    enum class Origem { Titulo, Financeiro, Vendas, Observacao, PostoAgencia, DadosAgencia };
    Origem origem;
    const char* coluna; // the column for the three datasets; the position within the agency data (0..5)
    const char* rotulo; // CAMPO_ALTERADO of a difference at this position
};
const std::array<CampoChave, 58>& CamposChaveVersao1();

// CAMPO_ALTERADO of the one row written when the two keys have different numbers of pieces.
inline constexpr const char* kAlteracaoQuantidade = "ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE";

// The module-wide record of the check in progress (empty outside a check).
THomologacaoBoleto& HomologacaoAtual();

// The session the divergence rows are written under: the database user, the
// host and the process, unless replaced (a non-empty text) for this process.
std::string SessaoHomologacao();
void DefineSessaoHomologacao(const std::string& sessao);

} // namespace boleto

// The key text: the 58 settings, each as its text (null: empty), joined by
// "|". The agency data arrive as one text of six values joined by "|".
std::string MontarParametrizacaoBoleto(const gb::Campos& titulo, const gb::Campos& financeiro, const gb::Campos& vendas,
                                       const std::string& observacao, const std::string& postoAgencia,
                                       const std::string& dadosAgencia);
// Loads the homologation row of the species and account (Id 0 when none).
void CarregarHomologacaoBoleto(double idEspecieCobranca, double sequencialContaCorrente, THomologacaoBoleto& h);
void LimparHomologacaoBoleto(THomologacaoBoleto& h);
// Deletes this session's divergence rows.
void ExcluirDivergenciasHomologacao();
// Compares the recorded key of the current record with the current key text.
void CompararChaveHomologacao(const std::string& chaveAtual);
// Stores the scrambled key into the current record's row, with the history row.
void GravarChaveHomologacao(const std::string& chaveCriptografada);
void RegistrarDivergenciasCampos(const std::vector<std::string>& gravados, const std::vector<std::string>& atuais);
void GravarDivergenciaHomologacao(const std::string& campo, const std::string& valorAntigo,
                                  const std::string& valorNovo);

// The check on the core values: the current row of the bank-slip selection,
// the finance and sales parameter rows and the three texts the run keeps.
void ValidarHomologacaoBoleto(const gb::Campos* titulo, const gb::Campos& financeiro, const gb::Campos& vendas,
                              const std::string& observacao, const std::string& postoAgencia,
                              const std::string& dadosAgencia);
// The check for the current row of the form's bank-slip selection.
void ValidarHomologacaoBoleto(TF_eDocImpressaoBoleto& form);
// Whether the checking session has divergence rows.
bool ExisteDivergenciaHomologacao();
