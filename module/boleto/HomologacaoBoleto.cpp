/*
 * Detects changes in the parameters behind a boleto by joining them into one text key, with fields
 * separated by '|'. While the account and charge species are not yet homologated, each validation
 * saves the encrypted key and a history row. Once they are, the saved key is decrypted and
 * compared with the current one, and each difference becomes a row tagged with the session. The
 * loaded record lives in one shared object that is valid only during a validation, so the helpers
 * that read it depend on being called from there. The caller validates first and then asks whether
 * the session has divergence rows.
 */
#include "HomologacaoBoleto.h"

#include <unistd.h>

#include "U_EdocImpressaoBoleto.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace boleto {
namespace {

using O = CampoChave::Origem;

// The order here is the layout of the key: the comparison matches stored and current pieces by
// index and takes the label from the same index. Moving, inserting or removing an entry makes keys
// already saved as version "1" line up with the wrong labels. The column text is used only for the
// Titulo, Financeiro and Vendas origins; the "0" to "5" of the agency entries are never looked up.
// "Conta Correspondente" labels two entries, so a divergence row with that name can come from
// either.
const std::array<CampoChave, 58> kCampos{{
    {O::Titulo, "NUMERO_DOCUMENTO_BOLETO", "Número Documento"},
    {O::Titulo, "IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
    {O::Titulo, "COMPLEMENTO_CEDENTE", "Complemento Cedente"},
    {O::Titulo, "VALOR_MINIMO_BOLETO", "Valor Mínimo Boleto"},
    {O::Titulo, "NAO_EMITE_BOLETO_FATURAMENTO", "Não Imprimir/Enviar Boleto no Faturamento"},
    {O::Titulo, "TAXA_ADICIONAL", "Taxa Adicional"},
    {O::Titulo, "PERCENTUAL_MORA_DIARIA", "Mora Diária"},
    {O::Titulo, "LOCAL_PAGAMENTO", "Local Pagamento"},
    {O::Titulo, "CARTEIRA", "Carteira"},
    {O::Titulo, "CARTEIRA_IMPRESSAO", "Carteira Boleto"},
    {O::Titulo, "ESPECIE_BOLETO", "Espécie Boleto"},
    {O::Titulo, "NOME_CEDENTE", "Nome Cedente"},
    {O::Titulo, "IMPRIME_ENDERECO_CEDENTE", "Imprime Endereço Cedente"},
    {O::Titulo, "ENDERECO_CEDENTE", "Endereço Cedente"},
    {O::Titulo, "IMPRIME_SACADOR_AVALISTA", "Imprime Sacador Avalista"},
    {O::Titulo, "USO_BANCO_COBRANCA", "Uso Banco"},
    {O::Titulo, "IMPRIME_DIGITO_VERIFICADOR", "Imprime Dígito Verificador"},
    {O::Titulo, "NOSSO_NUMERO_REGRA_PADRAO", "Seguir Regra Padrão para o Nosso Número"},
    {O::Titulo, "ACEITE_COBRANCA", "Aceite"},
    {O::Titulo, "CODIGO_CEDENTE_FORMATADO", "Código Cedente Formatado"},
    {O::Titulo, "CODIGO_CEDENTE", "Código Cedente"},
    {O::Titulo, "DIGITO_CEDENTE", "Dígito Cedente"},
    {O::Titulo, "CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
    {O::Titulo, "IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
    {O::Titulo, "SEQ_CONTA_CORRENTE_DEFAULT", "Sequencial Conta Corrente Default"},
    {O::Titulo, "CONTA_CORRENTE_DEFAULT", "Conta Corrente Default"},
    {O::Titulo, "DIGITO_CONTA_CORRENTE_DEFAULT", "Dígito Conta Corrente Default"},
    {O::Titulo, "TIPO_CONTA", "Tipo Conta"},
    {O::Titulo, "MULTA", "Multa"},
    {O::Titulo, "TIPO_IDENTIFICADOR_BOLETO", "Tipo Identificador Boleto"},
    {O::Titulo, "COBRANCA_REGISTRADA", "Cobrança Registrada"},
    {O::Titulo, "TIPO_COBRANCA_CARTEIRA", "Tipo Cobrança"},
    {O::Titulo, "CIP", "CIP"},
    {O::Titulo, "BOLETO_RESPONSABILIDADE", "Responsabilidade Boleto"},
    {O::Titulo, "DIAS_PROTESTO", "Dias Protesto"},
    {O::Titulo, "CODIGO_CONVENIO_PAGAMENTO", "Convênio Pagamento"},
    {O::Titulo, "LINHA_DIGITAVEL_RECIB_PAGADOR", "Imprime Linha Digitável no Recibo do Pagador"},
    {O::Titulo, "OPERACAO_DAYCOVAL", "Operação DAYCOVAL"},
    {O::Titulo, "CODIGO_CEDENTE_DAYCOVAL", "Código Cedente DAYCOVAL"},
    {O::Titulo, "DIGITO_CEDENTE_DAYCOVAL", "Dígito Cedente DAYCOVAL"},
    {O::Titulo, "NOME_BENEFICIARIO", "Nome Beneficiário"},
    {O::Financeiro, "IMPRIME_COMPROVANTE_ENTREGA", "Imprime Comprovante Entrega"},
    {O::Observacao, "", "Observação"},
    {O::PostoAgencia, "", "Posto Agência"},
    {O::Titulo, "SEQ_CONTA_CORRESPONDENTE", "Conta Correspondente"},
    {O::Titulo, "BANCO_CORRESPONDENTE", "Banco Correspondente"},
    {O::DadosAgencia, "0", "Agencia Default"},
    {O::DadosAgencia, "1", "Dígito Agência Default"},
    {O::DadosAgencia, "2", "Agência Correspondente"},
    {O::DadosAgencia, "3", "Dígito Agência Correspondente"},
    {O::DadosAgencia, "4", "Conta Correspondente"},
    {O::DadosAgencia, "5", "Dígito Conta Correspondente"},
    {O::Vendas, "DESCONTO_ABATIMENTO_BOLETO", "Desconto Abatimento Boleto"},
    {O::Titulo, "NOSSO_NUMERO_INI", "Início Faixa"},
    {O::Titulo, "NOSSO_NUMERO_FIM", "Fim Faixa"},
    {O::Titulo, "PREFIXO_BOLETO", "Prefixo/Código Convenio"},
    {O::Titulo, "QUANTIDADE_RESTA_MSG", "Quantidade para Aviso"},
    {O::Titulo, "FLAG_MENSAGEM", "Exibir Aviso de Término da Faixa"},
}};

// A missing column and a null value both give an empty text, so the key cannot tell them apart,
// and the piece still takes its place between separators.
std::string texto(const gb::Campos& c, const char* coluna) {
    auto it = c.find(coluna);
    return it == c.end() || it->second.isNull() ? std::string() : it->second.toString();
}

// Holds the session name set by hand; empty means none was set and the name is derived instead.
std::string& sessaoDefinida() {
    static std::string s;
    return s;
}

} // namespace

const std::array<CampoChave, 58>& CamposChaveVersao1() { return kCampos; }

// The same object is returned for the whole process, so a second validation started inside a
// running one would overwrite its record.
THomologacaoBoleto& HomologacaoAtual() {
    static THomologacaoBoleto h;
    return h;
}

// Without a name set by hand, the result is user, host and process id, such as "OPER@host1:4321",
// which keeps rows of simultaneous processes apart. It is rebuilt on each call, so a change of
// current user also changes the session.
std::string SessaoHomologacao() {
    if (!sessaoDefinida().empty()) return sessaoDefinida();
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends the text if the
    // host name is cut. On failure the host part is left empty, giving "OPER@:4321".
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return Funcoes::UsuarioAtual() + "@" + host + ":" + std::to_string(static_cast<long>(getpid()));
}

// Set this before validating: deleting, inserting and counting divergences each ask for the
// session again, so a change in between would make them look at different rows. An empty text goes
// back to the derived name.
void DefineSessaoHomologacao(const std::string& sessao) { sessaoDefinida() = sessao; }

} // namespace boleto

using boleto::HomologacaoAtual;

// Walks the field table in order and appends one piece per entry, empty ones included, because the
// position is what identifies a field later.
std::string MontarParametrizacaoBoleto(const gb::Campos& titulo, const gb::Campos& financeiro, const gb::Campos& vendas,
                                       const std::string& observacao, const std::string& postoAgencia,
                                       const std::string& dadosAgencia) {
    using O = boleto::CampoChave::Origem;
    std::string chave;
    bool agenciaPosta = false;
    // A flag is used rather than testing whether the key is empty, since the first value may
    // itself be empty: "" followed by "X" must give "|X", not "X".
    bool primeiro = true;
    for (const auto& c : boleto::CamposChaveVersao1()) {
        std::string valor;
        switch (c.origem) {
        case O::Titulo: valor = boleto::texto(titulo, c.coluna); break;
        case O::Financeiro: valor = boleto::texto(financeiro, c.coluna); break;
        case O::Vendas: valor = boleto::texto(vendas, c.coluna); break;
        case O::Observacao: valor = observacao; break;
        case O::PostoAgencia: valor = postoAgencia; break;
        // The continue moves to the next table entry and so skips the separator as well. The 58
        // entries therefore add 53 pieces, and the labels after the agency block line up only if
        // dadosAgencia brings its own five '|': "Desconto Abatimento Boleto" is at index 52, right
        // after the agency entries at 46 to 51.
        case O::DadosAgencia:
            // The six agency values arrive joined already: they go in as one text.
            if (agenciaPosta) continue;
            agenciaPosta = true;
            valor = dadosAgencia;
            break;
        }
        if (!primeiro) chave += '|';
        primeiro = false;
        chave += valor;
    }
    return chave;
}

void LimparHomologacaoBoleto(THomologacaoBoleto& h) { h = THomologacaoBoleto{}; }

// Clears the record before the query, so when no row matches the caller finds the default values
// and not those of an earlier title. The title sequence is not read here; it has to be filled in
// after this call, as the clearing would wipe it.
void CarregarHomologacaoBoleto(double idEspecieCobranca, double sequencialContaCorrente, THomologacaoBoleto& h) {
    LimparHomologacaoBoleto(h);
    auto q = framework::ConsultaModulo(
        "SELECT ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, CHAVE_BOLETO, DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO,\n"
        "       VERSAO_CHAVE_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE\n"
        "  FROM VELTA_FIN.HOMOLOGACAO_BOLETO\n"
        " WHERE ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA\n"
        "   AND SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE",
        "Q_HomologacaoBoleto");
    q->paramByName("ID_ESPECIE_COBRANCA").setAsFloat(idEspecieCobranca);
    q->paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsFloat(sequencialContaCorrente);
    q->open();
    if (q->isEmpty()) return;
    h.Id_homologacao_boleto = q->fieldByName("ID_HOMOLOGACAO_BOLETO").asFloat();
    h.Homologado = core::Variant(q->fieldByName("HOMOLOGADO").asString());
    h.Chave_boleto = q->fieldByName("CHAVE_BOLETO").asString();
    h.Data_chave_boleto = q->fieldByName("DATA_CHAVE_BOLETO").asString();
    h.Usuario_chave_boleto = q->fieldByName("USUARIO_CHAVE_BOLETO").asString();
    h.Versao_chave_boleto = q->fieldByName("VERSAO_CHAVE_BOLETO").asString();
    h.Id_especie_cobranca = q->fieldByName("ID_ESPECIE_COBRANCA").asFloat();
    h.sequencial_conta_corrente = q->fieldByName("SEQUENCIAL_CONTA_CORRENTE").asFloat();
}

// Removes only the rows of the current session, leaving those of other sessions in place.
void ExcluirDivergenciasHomologacao() {
    auto q = framework::ConsultaModulo("DELETE FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO = :SESSAO");
    q->paramByName("SESSAO").setAsString(boleto::SessaoHomologacao());
    q->execSQL();
}

// Account, species and title come from the shared record, so it must be loaded, title sequence
// included, before this is called.
void GravarDivergenciaHomologacao(const std::string& campo, const std::string& valorAntigo,
                                  const std::string& valorNovo) {
    const auto& h = HomologacaoAtual();
    auto q = framework::ConsultaModulo(
        "INSERT INTO VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA,\n"
        "       SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, SESSAO)\n"
        "VALUES (:SEQUENCIAL_CONTA_CORRENTE, :ID_ESPECIE_COBRANCA, :SEQUENCIAL_TITULO_RECEBER, :CAMPO_ALTERADO,\n"
        "        :VALOR_ANTIGO, :VALOR_NOVO, :SESSAO)");
    q->paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsFloat(h.sequencial_conta_corrente);
    q->paramByName("ID_ESPECIE_COBRANCA").setAsFloat(h.Id_especie_cobranca);
    q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(h.Sequencial_titulo_receber);
    q->paramByName("CAMPO_ALTERADO").setAsString(campo);
    q->paramByName("VALOR_ANTIGO").setAsString(valorAntigo);
    q->paramByName("VALOR_NOVO").setAsString(valorNovo);
    q->paramByName("SESSAO").setAsString(boleto::SessaoHomologacao());
    q->execSQL();
}

// Compares the two lists index by index. For example, "1" against "2" at index 6 writes a row for
// "Mora Diária" with those old and new values.
void RegistrarDivergenciasCampos(const std::vector<std::string>& gravados, const std::vector<std::string>& atuais) {
    // With different sizes an index no longer names the same field in both lists, so one row with
    // the two counts replaces the field comparison. Lists of 58 and 57 pieces are recorded as "57"
    // and "56"; the cast to a signed type comes before the subtraction, so an empty list gives -1
    // and not a huge number.
    if (gravados.size() != atuais.size()) {
        GravarDivergenciaHomologacao(boleto::kAlteracaoQuantidade,
                                     std::to_string(static_cast<long>(gravados.size()) - 1),
                                     std::to_string(static_cast<long>(atuais.size()) - 1));
        ui::messageBox("Houve Alteração na quantidade de registro que compõem a chave de homologação!", ".:: Erro ::.",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    const auto& campos = boleto::CamposChaveVersao1();
    // The second bound protects the label lookup: pieces beyond the table have no label and are
    // not compared.
    for (std::size_t i = 0; i < atuais.size() && i < campos.size(); ++i)
        if (gravados[i] != atuais[i]) GravarDivergenciaHomologacao(campos[i].rotulo, gravados[i], atuais[i]);
}

// Takes the current key in plain text and decrypts the stored one with mode "D", the counterpart
// of the "E" used when saving. Only version "1" keys are compared, because the field table
// describes that layout alone.
void CompararChaveHomologacao(const std::string& chaveAtual) {
    const auto& h = HomologacaoAtual();
    std::string gravada;
    if (!h.Chave_boleto.empty()) Funcoes::CriptografaTexto("D", h.Chave_boleto, "", gravada);
    std::vector<std::string> gravados, atuais;
    Funcoes::SeparaTexto(gravada, "|", gravados);
    Funcoes::SeparaTexto(chaveAtual, "|", atuais);
    if (h.Versao_chave_boleto != "1") return;
    RegistrarDivergenciasCampos(gravados, atuais);
}

// Expects the key already encrypted and the shared record loaded. It updates the existing
// homologation row by its id and then adds a history row.
void GravarChaveHomologacao(const std::string& chaveCriptografada) {
    auto& h = HomologacaoAtual();
    // Read once and used in both statements, so the key and its history entry carry the same
    // moment.
    const core::DateTime agora = Funcoes::DataHoraServidor();
    const std::string usuario = Funcoes::UsuarioAtual();
    int versao = 1;
    // A version that is not a number, or is too large for an int, is saved as 1.
    try {
        versao = std::stoi(h.Versao_chave_boleto);
    } catch (const std::exception&) {
        versao = 1;
    }
    // NVL turns a null HOMOLOGADO into 0 and keeps other values, so saving a key never approves
    // the account by itself.
    auto q = framework::ConsultaModulo("UPDATE VELTA_FIN.HOMOLOGACAO_BOLETO\n"
                                       "   SET CHAVE_BOLETO = :CHAVE_BOLETO,\n"
                                       "       DATA_CHAVE_BOLETO = :DATA_CHAVE_BOLETO,\n"
                                       "       USUARIO_CHAVE_BOLETO = :USUARIO_CHAVE_BOLETO,\n"
                                       "       VERSAO_CHAVE_BOLETO = :VERSAO_CHAVE_BOLETO,\n"
                                       "       HOMOLOGADO = NVL(HOMOLOGADO, 0)\n"
                                       " WHERE ID_HOMOLOGACAO_BOLETO = :ID_HOMOLOGACAO_BOLETO");
    q->paramByName("CHAVE_BOLETO").setAsString(chaveCriptografada);
    q->paramByName("DATA_CHAVE_BOLETO").setAsDateTime(agora);
    q->paramByName("USUARIO_CHAVE_BOLETO").setAsString(usuario);
    q->paramByName("VERSAO_CHAVE_BOLETO").setAsInteger(versao);
    q->paramByName("ID_HOMOLOGACAO_BOLETO").setAsFloat(h.Id_homologacao_boleto);
    q->execSQL();

    auto hist = framework::ConsultaModulo(
        "INSERT INTO VELTA_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE,\n"
        "       ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA)\n"
        "VALUES (VELTA_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, :SEQUENCIAL_CONTA_CORRENTE, :ID_ESPECIE_COBRANCA,\n"
        "        'B', :SEQUENCIAL_TITULO_RECEBER, :USUARIO, :DATA)");
    hist->paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsFloat(h.sequencial_conta_corrente);
    hist->paramByName("ID_ESPECIE_COBRANCA").setAsFloat(h.Id_especie_cobranca);
    hist->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(h.Sequencial_titulo_receber);
    hist->paramByName("USUARIO").setAsString(usuario);
    hist->paramByName("DATA").setAsDateTime(agora);
    hist->execSQL();
}

// Runs the whole check for one title. With a null titulo it only clears the shared record and does
// not touch the database.
void ValidarHomologacaoBoleto(const gb::Campos* titulo, const gb::Campos& financeiro, const gb::Campos& vendas,
                              const std::string& observacao, const std::string& postoAgencia,
                              const std::string& dadosAgencia) {
    auto& h = HomologacaoAtual();
    if (titulo == nullptr) {
        LimparHomologacaoBoleto(h);
        return;
    }
    // The destructor clears the shared record on every way out from here, early returns and
    // exceptions included, so no data of this title reaches the next validation.
    struct Limpa {
        THomologacaoBoleto& h;
        ~Limpa() { LimparHomologacaoBoleto(h); }
    } limpa{h};
    ExcluirDivergenciasHomologacao();
    LimparHomologacaoBoleto(h);

    // A column absent from the row is treated like a null one, so the tests below handle both
    // cases.
    auto valor = [&](const char* coluna) {
        auto it = titulo->find(coluna);
        return it == titulo->end() ? core::Variant() : it->second;
    };
    // The correspondent account takes precedence over the default one: with 7 as correspondent and
    // 3 as default, the homologation row of account 7 is loaded.
    const core::Variant correspondente = valor("SEQ_CONTA_CORRESPONDENTE");
    const double conta =
        correspondente.isNull() ? valor("SEQ_CONTA_CORRENTE_DEFAULT").toDouble() : correspondente.toDouble();
    const core::Variant especie = valor("ID_ESPECIE_COBRANCA");
    CarregarHomologacaoBoleto(especie.isNull() ? 0.0 : especie.toDouble(), conta, h);
    // An id of 0 means no homologation row exists for this account and species, so there is
    // nothing to save or compare.
    if (h.Id_homologacao_boleto == 0) return;
    const core::Variant titulo_seq = valor("SEQUENCIAL_TITULO_RECEBER");
    h.Sequencial_titulo_receber = titulo_seq.isNull() ? 0.0 : titulo_seq.toDouble();
    // Runs before the key is built, so a row that has no version yet gets the version "1" layout
    // and is saved with that number.
    if (h.Versao_chave_boleto.empty() || h.Versao_chave_boleto == "0") h.Versao_chave_boleto = "1";

    std::string chave;
    if (h.Versao_chave_boleto == "1")
        chave = MontarParametrizacaoBoleto(*titulo, financeiro, vendas, observacao, postoAgencia, dadosAgencia);
    std::string cifrada;
    if (!chave.empty()) Funcoes::CriptografaTexto("E", chave, "", cifrada);

    // An empty value or "0" means homologation is still open: each validation replaces the stored
    // key and warns the user. With another value the key is left as it is and serves as the
    // reference for the comparison.
    const std::string homologado = h.Homologado.toString();
    if (homologado.empty() || homologado == "0") {
        GravarChaveHomologacao(cifrada);
        ui::messageBox("ATENÇÃO! Conta Corrente em Homologação!", ".:: Advertência ::.",
                       ui::MB_OK | ui::MB_ICONWARNING);
    } else {
        CompararChaveHomologacao(chave);
    }
}

// Takes the current row of each form query. Without a boleto row the null pointer leads to the
// early return, while missing financial or sales parameters become empty maps and give empty
// pieces in the key. The row is kept in a local variable because the pointer passed on refers to
// its contents.
void ValidarHomologacaoBoleto(TF_eDocImpressaoBoleto& form) {
    auto linha = form.Q_Impressao_Boleto_Laser ? gb::CamposDaLinha(*form.Q_Impressao_Boleto_Laser) : std::nullopt;
    auto financeiro = form.Q_ParametrosFinanceiro ? gb::CamposDaLinha(*form.Q_ParametrosFinanceiro) : std::nullopt;
    auto vendas = form.Q_Parametros ? gb::CamposDaLinha(*form.Q_Parametros) : std::nullopt;
    ValidarHomologacaoBoleto(linha ? &*linha : nullptr, financeiro.value_or(gb::Campos{}),
                             vendas.value_or(gb::Campos{}), form.V_ObservacaoBoleto, form.V_PostoAgencia,
                             form.V_DadosAgenciaBoleto);
}

// Meaningful after a validation in the same session. A row recorded for a differing number of
// pieces counts just like a changed field.
bool ExisteDivergenciaHomologacao() {
    auto q = framework::ConsultaModulo(
        "SELECT COUNT(*) QTD FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO = :SESSAO");
    q->paramByName("SESSAO").setAsString(boleto::SessaoHomologacao());
    q->open();
    return q->fieldByName("QTD").asInteger() > 0;
}
