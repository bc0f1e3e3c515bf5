// The slip e-mail of TF_eDocImpressaoBoleto: one notification per receivable
// queued through the notification composer with the slip's PDF attached, for
// the companies that opted in (VELTA_FIN.PARAMETROS.ENVIAR_EMAIL_BOLETO = 1).
// Missing sender or recipient data is reported once per run in the
// electronic-document screen's log.
#include <filesystem>
#include <memory>

#include "U_EdocImpressaoBoleto.h"
#include "framework/CamposLinha.h"
#include "framework/U_Notify.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace boleto {
namespace {
// The single log shared by the whole program, created empty on first use. While it is empty, the
// tests on LogEDoc() fail and messages go to a dialog or are skipped.
RegistroLog& logEDoc() {
    static RegistroLog log;
    return log;
}
} // namespace
// Replaces the shared log for every later notification. Passing an empty RegistroLog switches the
// reports back to dialogs.
void DefineLogEDoc(RegistroLog log) { logEDoc() = std::move(log); }
const RegistroLog& LogEDoc() { return logEDoc(); }
} // namespace boleto

namespace {

// The joins decide what may be absent. Client, parameters and company are inner joined, so without
// one of them there is no row; the text, its notification process and the outgoing invoice are
// outer joined and only leave null columns. The EMPRESA_ and CLIENTE_CNPJ aliases double as tag
// names in GerarNotificacaoEnvioBoleto, so renaming one here renames the tag too.
const char* const kSqlDadosEmail =
    "SELECT C.ID_ENTIDADE, C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ, P.ENVIAR_EMAIL_BOLETO, P.ID_AUTO_TEXTO,\n"
    "       A.ASSUNTO, A.MENSAGEM, PN.ID_PROCESSO_NOTIFICACAO, PN.REMETENTE_DEFAULT,\n"
    "       E.CGC EMPRESA_CNPJ, E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, E.ENDERECO EMPRESA_ENDERECO,\n"
    "       E.CEP EMPRESA_CEP, E.UF EMPRESA_UF, E.CIDADE EMPRESA_CIDADE,\n"
    "       T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_RECEBER, T.DATA_VENCIMENTO, NS.NOTA_SAIDA\n"
    "  FROM VELTA_FIN.TITULO_RECEBER T, VELTA_FIN.CLIENTE C, VELTA_FIN.PARAMETROS P, VELTA.AUTO_TEXTO A,\n"
    "       VELTA.PROCESSO_NOTIFICACAO PN, VELTA_FIS.EMPRESA E, VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R,\n"
    "       VELTA_MAT.NOTA_SAIDA NS\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
    "   AND C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    "   AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND P.ENVIAR_EMAIL_BOLETO = 1\n"
    "   AND A.ID_AUTO_TEXTO(+) = P.ID_AUTO_TEXTO\n"
    "   AND PN.ID_PROCESSO_NOTIFICACAO(+) = A.ID_PROCESSO_NOTIFICACAO\n"
    "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_TITULO_RECEBER(+) = T.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA(+) = R.SEQUENCIAL_NOTA_SAIDA";

// One row per address of type FI. An entity without such an address yields no row at all, because
// the two tables are inner joined.
const char* const kSqlEntidade = "SELECT E.CODIGO_ENTIDADE, E.NOME, EE.EMAIL\n"
                                 "  FROM VELTA_VEN.ENTIDADE E, VELTA_VEN.ENTIDADE_EMAIL EE\n"
                                 " WHERE EE.ID_ENTIDADE = E.ID_ENTIDADE\n"
                                 "   AND EE.TIPO_MAIL = 'FI'\n"
                                 "   AND E.ID_ENTIDADE = :ID_ENTIDADE\n"
                                 " ORDER BY EE.ID_ENTIDADE_EMAIL";

// Read only to name the invoice in the missing-data report. Both situation filters must match, so
// a receivable without such an invoice gives an empty result.
const char* const kSqlNotaFiscal =
    "SELECT NF.NUMERO_DOCUMENTO, NF.SERIE\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF, VELTA_MAT.NOTA_SAIDA NS, VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    " WHERE R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NS.SITUACAO = 'I'\n"
    "   AND NF.SEQUENCIAL_NOTA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NF.SITUACAO = 'A'";

// A column the statement always selects: one the row lacks raises.
std::string texto(const db::Query& q, const char* campo) { return campos::texto(q.fieldByName(campo)); }

} // namespace

// Joins the addresses in ID_ENTIDADE_EMAIL order with semicolons: rows a@x and b@x give "a@x;b@x".
// No rows give an empty string, which the notification treats as a missing recipient.
std::string TF_eDocImpressaoBoleto::EmailsFinanceirosEntidade(double IdEntidade) {
    auto qryEntidade = framework::ConsultaModulo(kSqlEntidade, "qryEntidade");
    qryEntidade->paramByName("ID_ENTIDADE").setAsFloat(IdEntidade);
    qryEntidade->open();
    std::string emails;
    for (; !qryEntidade->eof(); qryEntidade->next()) {
        if (!emails.empty()) emails += ";";
        emails += qryEntidade->fieldByName("EMAIL").asString();
    }
    return emails;
}

// Passes an empty path, which makes the full overload fetch the slip itself through
// carregarBoleto.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar) {
    return GerarNotificacaoEnvioBoleto(SequencialTitulo, std::string(), Enviar);
}

// The result tells the caller whether something went wrong, not whether an e-mail was queued: true
// also covers sending switched off, a company that did not opt in and a query without rows. False
// comes from a stored slip that could not be written, from missing addresses when they are
// reported, or from notificar.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const std::string& Caminho,
                                                         bool Enviar) {
    if (!Enviar) return true;
    {
        // COUNT returns one row even when nothing matches, so QTD can be read without an isEmpty
        // test. Zero means the company has not opted in, and the method leaves before anything is
        // reported.
        auto q =
            framework::ConsultaModulo("SELECT COUNT(*) QTD FROM VELTA_FIN.TITULO_RECEBER T, VELTA_FIN.PARAMETROS P\n"
                                      " WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
                                      "   AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
                                      "   AND P.ENVIAR_EMAIL_BOLETO = 1",
                                      "qryEnviaEmail");
        q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
        q->open();
        if (q->fieldByName("QTD").asInteger() == 0) return true;
    }
    auto qryDadosEmail = framework::ConsultaModulo(kSqlDadosEmail, "qryDadosEmail");
    qryDadosEmail->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
    qryDadosEmail->open();
    if (qryDadosEmail->isEmpty()) {
        if (boleto::LogEDoc())
            boleto::LogEDoc()("Esta empresa não está com parâmetros de Notificação configurados.", ui::clRed);
        else
            ui::messageDlg("ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados.",
                           ui::MsgDlgType::Warning, {ui::MsgDlgBtn::OK});
        return true;
    }
    const std::string destinatarios = EmailsFinanceirosEntidade(qryDadosEmail->fieldByName("ID_ENTIDADE").asFloat());
    const std::string remetente = texto(*qryDadosEmail, "REMETENTE_DEFAULT");

    // Scope guard that calls free() on the form at every exit, including the early return below
    // and an exception. It holds a bare pointer, so a copy would free the form twice. Being
    // declared before notificacao, it is destroyed after it.
    struct Composer {
        TF_Notify* form;
        ~Composer() { form->free(); }
        TF_Notify* operator->() const { return form; }
    } composer{ui::make<TF_Notify>(this)};
    // Owned here until release() hands it to the list, so the paths that do not send destroy it
    // automatically.
    auto notificacao = std::make_unique<TNotificacoes>();
    notificacao->chave = core::Variant(SequencialTitulo);
    notificacao->tabela = core::Variant("VELTA_FIN.TITULO_RECEBER");
    notificacao->remetente = core::Variant(remetente);
    notificacao->destinatario = core::Variant(destinatarios);
    notificacao->assunto = core::Variant(texto(*qryDadosEmail, "ASSUNTO"));
    notificacao->mensagem = core::Variant(texto(*qryDadosEmail, "MENSAGEM"));
    notificacao->nome = core::Variant(texto(*qryDadosEmail, "RAZAO_SOCIAL"));
    notificacao->codigoEmpresa = qryDadosEmail->fieldByName("CODIGO_EMPRESA").value();
    notificacao->idProcesso = qryDadosEmail->fieldByName("ID_PROCESSO_NOTIFICACAO").value();
    notificacao->Entidade->idEntidade = qryDadosEmail->fieldByName("ID_ENTIDADE").value();
    // A reference into the notification: it must not be used once notificacao has been released
    // and the list freed.
    TEntidade& entidade = *notificacao->Entidade;
    // The tag is the column name in angle brackets: EMPRESA_UF becomes <EMPRESA_UF>.
    for (const char* coluna : {"EMPRESA_CNPJ", "EMPRESA_RAZAO_SOCIAL", "EMPRESA_ENDERECO", "EMPRESA_CEP", "EMPRESA_UF",
                               "EMPRESA_CIDADE", "CLIENTE_CNPJ"})
        entidade.adicionarTag(core::Variant(std::string("<") + coluna + ">"),
                              core::Variant(texto(*qryDadosEmail, coluna)));
    // Added apart from the loop because the column is called RAZAO_SOCIAL, without the CLIENTE_
    // prefix of the tag.
    entidade.adicionarTag(core::Variant("<CLIENTE_RAZAO_SOCIAL>"),
                          core::Variant(texto(*qryDadosEmail, "RAZAO_SOCIAL")));
    // The query selects no overdue, open or credit figures, so these tags are registered with an
    // empty value.
    for (const char* vazia : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
                              "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
                              "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
        entidade.adicionarTag(core::Variant(vazia), core::Variant(std::string()));
    // A null due date gives an empty tag value instead of being formatted as a date.
    const db::Field& vencimento = qryDadosEmail->fieldByName("DATA_VENCIMENTO");
    entidade.adicionarTag(
        core::Variant("<TITULO_DATA_VENCIMENTO>"),
        core::Variant(vencimento.isNull() ? std::string() : core::dateToStr(vencimento.asDateTime())));
    entidade.adicionarTag(core::Variant("<TITULO_NUMERO_NOTA>"), core::Variant(texto(*qryDadosEmail, "NOTA_SAIDA")));

    // A path given by the caller wins; the stored slip is loaded only when there is none.
    const std::string caminho = Caminho.empty() ? carregarBoleto(SequencialTitulo) : Caminho;
    // A stored slip that could not be written out is not left out of its
    // e-mail: the e-mail is not queued, and the run is told so.
    if (caminho.empty() && BoletoArmazenado(SequencialTitulo)) {
        const std::string m = "Não foi possível gravar o boleto armazenado do título " +
                              core::formatFloat("0", SequencialTitulo) + "; o e-mail do boleto não foi enviado.";
        if (boleto::LogEDoc()) boleto::LogEDoc()(m, ui::clRed);
        else ui::messageDlg(m, ui::MsgDlgType::Warning, {ui::MsgDlgBtn::OK});
        return false;
    }
    // An empty path at this point means no slip is stored: the e-mail goes on without attachment
    // and without the <LISTA_ANEXO> tag.
    if (!caminho.empty()) {
        const std::string nome = std::filesystem::path(caminho).filename().string();
        auto* anexo = new TAnexo();
        anexo->nomeArquivo = core::Variant(nome);
        anexo->caminhoArquivo = core::Variant(caminho);
        anexo->tamanhoArquivo = core::Variant(composer->getTamanhoArquivoFormatado(caminho));
        notificacao->adicionarAnexo(anexo);
        entidade.adicionarTag(core::Variant("<LISTA_ANEXO>"), core::Variant(nome));
    }

    bool resultado = true;
    // Both addresses are trimmed first, so one made of blanks counts as missing.
    if (!core::trim(destinatarios).empty() && !core::trim(remetente).empty()) {
        ui::Strings lista;
        // After release() the list entry, holding the pointer as an integer, is the only hold on
        // the notification. LiberaListaNotificacoes therefore has to follow, and only after
        // notificar has used the list.
        lista.add(core::formatFloat("0", SequencialTitulo), reinterpret_cast<std::intptr_t>(notificacao.release()));
        resultado = composer->notificar(lista);
        LiberaListaNotificacoes(lista);
    } else if (!AvisoNotificacaoExibido && boleto::LogEDoc()) {
        auto q = framework::ConsultaModulo(kSqlNotaFiscal, "qryNotaFiscal");
        q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
        q->open();
        // Without an invoice the number and series stay blank and the report is still written.
        const std::string numero = q->isEmpty() ? std::string() : texto(*q, "NUMERO_DOCUMENTO");
        const std::string serie = q->isEmpty() ? std::string() : texto(*q, "SERIE");
        // Sender and recipient are tested separately, so one call can write both messages.
        if (core::trim(remetente).empty())
            boleto::LogEDoc()("É necessário informar o email do remetente(Processo Notificação 1) para a NFe " +
                                  numero + " série " + serie,
                              ui::clRed);
        if (core::trim(destinatarios).empty())
            boleto::LogEDoc()(
                "É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para a NFe " +
                    numero + " série " + serie,
                ui::clRed);
        // While this flag is set, later receivables with missing data skip the report and leave
        // resultado at true.
        AvisoNotificacaoExibido = true;
        resultado = false;
    }
    return resultado;
}
