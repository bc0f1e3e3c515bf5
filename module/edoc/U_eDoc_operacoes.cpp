// The NF-e operations of the electronic-document screen after the send.
#include "edoc/U_eDoc_operacoes.h"

#include <optional>

#include "core/errors.h"
#include "core/datetime.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/U_eDoc_nfse.h"
#include "edoc/U_eDoc_pagina.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/operations/U_Averbacao.h"
#include "edoc/operations/U_eDocCancelamento.h"
#include "edoc/operations/U_Inutilizacao_eDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace EDocOperacoes {

using ClienteEDoc::TipoDocumento;

// One note by id, with the city of its company for the NFS-e cancellation. DATA_CANCELAMENTO_NFE
// is the stored cancellation date, or the database's current time when there is none, so the steps
// that read it do not meet a null.
const char* const SQL_eDoc_Cancelamento =
    "SELECT NF.CHAVE_ACESSO, NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO,\n"
    "       NF.JUSTIFICATIVA_CANCELAMENTO, NF.DATA_EMISSAO,\n"
    "       NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, EM.CIDADE\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

namespace {

using EDocPagina::aviso;

bool contem(const std::string& t, const std::string& parte) { return t.find(parte) != std::string::npos; }

// The module's connection. The result may be null, so callers test it before opening a transaction
// on it.
db::Database* banco() { return db::Database::find(framework::kConexaoModulo); }

// The answers of the last dialog, emptied before a new one.
void limparDadosCancelamento() {
    // The confirmation flag is what gerenciaCancelamento and cancelarNFe test before they cancel,
    // so a "yes" left over from an earlier dialog must not survive into the next one.
    vDadosCancelamento.justificativa.clear();
    vDadosCancelamento.cancelamento_nota = false;
}

// The cancellation dialog of the operations library, created for one
// cancellation and released after it.
class DialogoTela : public DialogoCancelamento {
public:
    // Owns the form from here until the destructor frees it. The value of imprime is set before
    // the form is shown.
    explicit DialogoTela(TF_eDoc& tela, int imprime = 0) : d_(new TF_eDocCancelamento(tela)) { d_->imprime = imprime; }
    ~DialogoTela() override { d_->free(); }
    void limparJustificativa() override { d_->MemoJustificativaCancelamento->setText(""); }
    void executar() override {
        // Comes before showModal, because nothing after it could reach the user while the form is
        // open.
        d_->validaReimpressao("NFe");
        d_->showModal();
    }
    // Reads the form itself, so it has to be asked while this object still exists.
    bool variosDocumentosComLeitor() const override { return d_->vVariosDocumentosComLeitor; }

private:
    TF_eDocCancelamento* d_;
};

} // namespace

// Prepares both queries on the module's connection without opening them, and installs the real
// dialog as the default factory. The factory reads imprime_ at the moment a dialog is made, so
// cancelarSelecaoImpressa can set the value beforehand. Whoever binds the object may put another
// factory in its place.
OperacoesNFe::OperacoesNFe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio)
    : Q_cancelamento("Q_cancelamento"), Q_MDFeDocumentos("Q_MDFeDocumentos"), tela_(tela), envio_(envio) {
    framework::NaConexaoModulo(Q_cancelamento);
    Q_cancelamento.setSql(SQL_eDoc_Cancelamento);
    framework::NaConexaoModulo(Q_MDFeDocumentos);
    Q_MDFeDocumentos.setSql(::SQL_eDoc_MDFeDocumentos);
    ganchos.criarDialogoCancelamento = [this](TF_eDoc& t) -> std::unique_ptr<DialogoCancelamento> {
        return std::make_unique<DialogoTela>(t, imprime_);
    };
}

OperacoesNFe::~OperacoesNFe() = default;

// ---- Resolve -----------------------------------------------------------------------------

void OperacoesNFe::btnResolveClick() {
    // The selection is taken inside the function, so it is read after the control check has passed
    // and not before.
    resolveComControle([this] { resolverNFeFacade(tela_.selecionarNFe()); });
}

// Common entry for the NF-e and NFS-e resolves: a process without control is refused with a
// notice, and anything else runs through comBotoesDesligados.
void OperacoesNFe::resolveComControle(const std::function<void()>& resolve) {
    if (tela_.FSemControle) {
        aviso("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle.");
        return;
    }
    EDocPagina::comBotoesDesligados(tela_, resolve);
}

// Resolves the selected notes one by one. A note with an access key is asked about at the gateway;
// one without goes straight back to typing. After the loop the page is reselected, and the hooks
// then work on the refreshed rows.
void OperacoesNFe::resolverNFeFacade(db::Query* Q_Notas) {
    if (!Q_Notas) return;
    tela_.RichProgresso->clearLog();
    const int forma = tela_.obterFormaEmissao().codigo;
    // Codes 1 and 3 are accepted. The cancellation check below treats 3 as SCAN, and the notice
    // speaks of the normal mode.
    if (forma != 1 && forma != 3) {
        aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        return;
    }
    EDocPagina::registraFalha(tela_, [&] {
        // A refused selection ends the work before the gateway is asked for its status.
        if (!envio_.validarSelecaoEnvio("R")) return;
        if (!Q_Notas->active()) Q_Notas->open();
        // The service status is asked once for the whole selection, and not at all when there is
        // nothing to resolve.
        if (!Q_Notas->isEmpty()) tela_.consultarStatusServicoNFe();
        for (; !Q_Notas->eof(); Q_Notas->next()) {
            const int id = campos::inteiro(*Q_Notas, "ID_NOTA_FISCAL");
            const std::string chave = core::trim(campos::texto(*Q_Notas, "CHAVE_ACESSO"));
            // Without a key there is nothing to look up at the gateway, so the note is just set to
            // typing.
            if (!chave.empty()) {
                // A new result for each note, so that no field of the previous one is carried
                // over.
                TRetornoManager r;
                resolverNFe(id, chave, r);
            } else {
                tela_.exibirLog("Resolvendo NFe...", ui::clBlack);
                envio_.setarSituacaoNFeDigitacao(id);
                tela_.exibirLog("NFe Resolvida!!", ui::clBlack);
            }
            tela_.exibirLog("", ui::clBlack);
        }
        tela_.reselecionarNFe(Q_Notas);
        if (ganchos.aposResolver) ganchos.aposResolver(*Q_Notas);
        // The selection has been walked to its end and reselected, so this second pass starts
        // again from the first row.
        if (ganchos.cancelamentoIntegracao)
            for (Q_Notas->first(); !Q_Notas->eof(); Q_Notas->next())
                ganchos.cancelamentoIntegracao(campos::inteiro(*Q_Notas, "ID_NOTA_FISCAL"));
    }, [&] { tela_.reselecionarNFe(Q_Notas); });
}

// Looks the note up by its key and, when the state found is not final, asks the gateway to resolve
// it. A refusal sets the note back to typing and is raised again; otherwise the state in r is
// applied and shown. The work has its own registraFalha, inside the one of resolverNFeFacade.
void OperacoesNFe::resolverNFe(int id_nota, const std::string& chave, TRetornoManager& r) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    EDocPagina::registraFalha(tela_, [&] {
        tela_.exibirLog("Consultando NFe ...", ui::clBlack);
        // A document the gateway does not hold (the note was left in
        // processing before any request reached it) has no state: it goes
        // through the resolve, whose refusal brings the note back to typing.
        const std::string consulta = cliente.consultarChave(TipoDocumento::NFe, ClienteEDoc::CamposNFeChave, chave);
        // Must come before the reply is split into lines, or an error text would be read as a
        // document.
        cliente.validaException(consulta);
        std::string linha;
        for (const std::string& l : ClienteEDoc::Linhas(consulta))
            if (!core::trim(l).empty()) {
                linha = l;
                break;
            }
        // The result is started afresh with just the id and the key. Its state stays empty, which
        // is one of the cases that lead into the resolve below.
        if (linha.empty() || contem(linha, "Nenhum registro encontrado")) {
            r = TRetornoManager{};
            r.id_documento = id_nota;
            r.chaveAcesso = chave;
        } else {
            // The reply already holds the document: it is read, not asked again.
            cliente.lerConsultaPorChave(TipoDocumento::NFe, ClienteEDoc::CamposNFeChave, chave, consulta, r, id_nota);
        }
        const std::string& s = r.situacao;
        // States that do not settle the note. With "A", for example, this block is skipped and the
        // result of the query is applied as it stands.
        if (s == "P" || s.empty() || s == "REGISTRADA" || s == "ENVIADA" || s == "RECEBIDA") {
            tela_.exibirLog("Setando parâmetros ...", ui::clBlack);
            tela_.exibirLog("Resolvendo NFe...", ui::clBlack);
            const std::string resposta = cliente.resolve(TipoDocumento::NFe, chave);
            try {
                cliente.validaException(resposta);
            } catch (const std::exception& e) {
                // Kept because the text is searched, may be joined with a second message, and is
                // raised after the database work below.
                const std::string mensagem = e.what();
                try {
                    // Two refusals skip the discard: the gateway has no handle for the note, or
                    // the certificate has expired. The second text is compared in upper case, so
                    // "Certificado vencido" matches too; the first must match exactly.
                    if (!contem(mensagem, "EspdManNFeHandleNotFoundException") &&
                        !contem(core::upper(mensagem), "CERTIFICADO VENCIDO")) {
                        // The emission form goes back to 1 after the discard has worked. If the
                        // discard fails, the form is left as it was.
                        envio_.descartarNFe(chave);
                        envio_.setarFormaEmissaoNFe(id_nota, 1);
                    }
                } catch (const std::exception& descarte) {
                    // The note still goes back to typing; both messages are shown.
                    envio_.setarSituacaoNFeDigitacao(id_nota);
                    // The refusal comes first and the failed discard on the next line, so the user
                    // sees why the resolve failed and also that the document was not discarded.
                    throw core::Exception(mensagem + "\n" + descarte.what());
                }
                // Reached after a discard that worked or was skipped. The exception that follows
                // also keeps the steps after this block from applying r over the typing state just
                // set.
                envio_.setarSituacaoNFeDigitacao(id_nota);
                throw core::Exception(mensagem);
            }
            cliente.tratarRetornoManager(id_nota, chave, r, true, "", resposta);
        }
        tela_.exibirLog("Processando retorno...", ui::clBlack);
        // The state is stored before the result line is shown, so a failure to store it does not
        // leave a success line in the log.
        envio_.atualizarSituacaoNFe(r, true);
        envio_.exibirRetornoNFe(r, "NFe");
    });
}

// ---- Cancellation ------------------------------------------------------------------------

void OperacoesNFe::btnCancelaClick(bool nfse) {
    // Kept in a member because the steps between here and the gateway call do not pass it on;
    // cancelarNFe and validaRetornoCancelamento read it to choose the NFS-e path.
    nfse_ = nfse;
    if (tela_.FSemControle) {
        aviso("Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle.");
        return;
    }
    cancelarFacade();
}

// Checks the selection, asks the user, and runs the cancellation with the buttons off. No standard
// exception leaves this method: it ends as red text in the progress log, after the page has been
// reselected.
void OperacoesNFe::cancelarFacade() {
    try {
        // The selection is checked before the question, so the user is not asked to confirm
        // something that would be refused.
        if (!verificaSelecaoCancelamento(tela_.selecionarNFe())) return;
        if (ui::messageDlg("Deseja realmente Cancelar esta(s) NFe(s)?", ui::MsgDlgType::Confirmation,
                           ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes) {
            tela_.RichProgresso->clearLog();
            limparDadosCancelamento();
            tela_.habilitarBotoes(false, false);
            try {
                db::Query* selecao = tela_.selecionarNFe();
                gerenciaCancelamento(selecao);
                // Gets the same selection object that gerenciaCancelamento worked on.
                if (tela_.notas().utilizaSistemaMonitoramento && ganchos.cancelamentoViagem)
                    ganchos.cancelamentoViagem(*selecao);
            } catch (...) {
                // The exception skips the call further down that turns the buttons on again, so it
                // is done here before the outer handler reports the failure.
                tela_.habilitarBotoes(true, false);
                throw;
            }
        }
        if (vDadosCancelamento.cancelamento_nota && tela_.TabSheetNFe->tabVisible())
            tela_.GroupCancelamento->setVisible(true);
        tela_.habilitarBotoes(true, false);
    } catch (const std::exception& e) {
        // Some notes may have been cancelled before the failure, so the rows are read again to
        // show their present state.
        tela_.reselecionarNFe(tela_.Q_NFeSelecionada);
        tela_.exibirLog("", ui::clRed);
        tela_.exibirLog(e.what(), ui::clRed);
    }
}

// The cancellation asked for from the print panel. imprime_ has to be set before
// gerenciaCancelamento creates the dialog, and it goes back to 0 on both ways out, or the next
// ordinary cancellation would open the dialog with this value. Failures go on to the caller.
void OperacoesNFe::cancelarSelecaoImpressa(int imprime) {
    db::Query* selecao = tela_.selecionarNFe();
    limparDadosCancelamento();
    imprime_ = imprime;
    try {
        gerenciaCancelamento(selecao);
    } catch (...) {
        imprime_ = 0;
        throw;
    }
    imprime_ = 0;
}

// Walks the whole selection first, then reports the first rule that fails and returns false. The
// order of the tests below therefore decides which notice the user sees when several apply.
bool OperacoesNFe::verificaSelecaoCancelamento(db::Query* selecao) {
    if (!selecao) return false;
    if (!selecao->active()) selecao->open();
    std::string naoAutorizadas;
    int contadas = 0, scan = 0;
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        const int id = campos::inteiro(*selecao, "ID_NOTA_FISCAL");
        if (VerificaBO(id)) {
            const std::string numero = campos::texto(*selecao, "NUMERO_DOCUMENTO");
            // std::stod throws on empty text, so an empty number counts as 0. Number 123 is shown
            // as [00000123].
            const double n = numero.empty() ? 0 : std::stod(numero);
            ui::messageDlg("Nota fiscal [" + core::formatFloat("00000000", n) + "] \n" +
                               "contem Ocorrencia de Devolução não podendo ser cancelada!",
                           ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
            continue;
        }
        // Gathers the numbers for a single notice: notes 123 and 125 not authorised give
        // "123,125".
        if (campos::texto(*selecao, "SITUACAO") != "A")
            naoAutorizadas += (naoAutorizadas.empty() ? "" : ",") + campos::texto(*selecao, "NUMERO_DOCUMENTO");
        if (campos::inteiro(*selecao, "FORMA_EMISSAO") == 3) ++scan;
        ++contadas;
    }
    // Leaves the selection on its first row for whoever uses it next, since the loop ended past
    // the last one.
    selecao->first();
    if (!naoAutorizadas.empty()) {
        aviso("Não é permitido o cancelamento da(s) nota(s) " + naoAutorizadas +
              " pois somente é permitido o cancelamento de notas fiscais Autorizadas! ");
        return false;
    }
    // Also zero when the selection has rows but VerificaBO held for each of them, because those
    // are passed over before being counted.
    if (contadas == 0) {
        aviso("Atenção! Selecione uma nota para prosseguir! ");
        return false;
    }
    // A single note with emission form 3 is enough to require that mode. The reverse is not
    // tested: with the screen in mode 3, notes of other forms pass.
    if (scan > 0 && tela_.obterFormaEmissao().codigo != 3) {
        aviso("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
              "transmitida em Contigência SCAN ");
        return false;
    }
    // This flag and the next are read from the screen's notes object; they are not worked out here
    // from the selection.
    if (tela_.notas().V_ValidaSigSifApuracaoFechamentoAbate) {
        aviso("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. "
              "Caso seja necessário reabra a apuração.!");
        return false;
    }
    if (tela_.notas().V_ExistGuiaRecolhimento) {
        aviso("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
              "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir "
              "com o cancelamento.");
        return false;
    }
    return true;
}

// True when the order behind the note's exit document has items in a return occurrence. The path
// runs from note to exit note to order to occurrence item. COUNT without grouping returns one row
// even when nothing matches, so QTD can be read without testing for an empty result.
bool OperacoesNFe::VerificaBO(int id_nfe) {
    auto q = framework::ConsultaModulo("SELECT COUNT(*) QTD\n"
                                       "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
                                       "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
                                       "  JOIN VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B\n"
                                       "    ON B.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
                                       " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL",
                                       "Q_VerificaBO");
    q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nfe));
    q->open();
    return campos::inteiro(*q, "QTD") > 0;
}

// Asks the dialog once for the whole selection, then cancels note by note with the same answers. A
// company that uses NF-e goes through the gateway, another through the hook for printed notes.
void OperacoesNFe::gerenciaCancelamento(db::Query* selecao) {
    db::Query& vendas = *tela_.Q_ParametrosVendas;
    vendas.close();
    db::Query& p = *tela_.Q_Parametros;
    // Reopened for the company now loaded, so that UTILIZA_NFE below is not that of an earlier
    // one. The parameter is null when no company row is loaded.
    vendas.paramByName("CODIGO_EMPRESA")
        .setValue(p.active() && !p.isEmpty() ? p.fieldByName("codigo_empresa").value() : core::Variant());
    vendas.open();

    std::unique_ptr<DialogoCancelamento> dialogo;
    if (ganchos.criarDialogoCancelamento) dialogo = ganchos.criarDialogoCancelamento(tela_);
    // Without a dialog there is no confirmation, so nothing is cancelled.
    if (!dialogo) return;
    dialogo->limparJustificativa();
    dialogo->executar();
    // Has to be read before the reset below, which destroys the dialog. The other answers outlive
    // it in vDadosCancelamento.
    variosComLeitor_ = dialogo->variosDocumentosComLeitor();
    dialogo.reset();
    if (!vDadosCancelamento.cancelamento_nota) return;

    const bool utilizaNFe = campos::inteiro(vendas, "UTILIZA_NFE") != 0;
    // A company that prints on pre-printed forms has no gateway to ask.
    if (utilizaNFe) tela_.consultarStatusServicoNFe();
    // A note refused with a notice does not stop the loop, but an exception does. If the second of
    // three notes fails, the first keeps its result, the third is not tried, and the reselection
    // below is skipped; cancelarFacade does it in its handler instead.
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        const int id = campos::inteiro(*selecao, "ID_NOTA_FISCAL");
        if (utilizaNFe)
            cancelarNFe(campos::texto(*selecao, "CHAVE_ACESSO"), id);
        else if (ganchos.cancelarNotaImpressa)
            ganchos.cancelarNotaImpressa(id);
    }
    tela_.reselecionarNFe(selecao);
}

// Opens the note's row, or keeps it when it is already the open one. Steps that follow one another
// for the same note thus share one DATA_CANCELAMENTO_NFE instead of each taking a new current
// time. A caller that needs the present state must close the query first.
void OperacoesNFe::abreCancelamento(double id_nota) {
    if (Q_cancelamento.active() && !Q_cancelamento.isEmpty() &&
        Q_cancelamento.fieldByName("ID_NOTA_FISCAL").value().toDouble() == id_nota)
        return;
    Q_cancelamento.close();
    Q_cancelamento.paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota));
    Q_cancelamento.open();
}

// Cancels one authorised note. The rules are checked on a fresh row, the note is claimed, the
// database cancellation runs inside a transaction, and the gateway is asked last. Its answer
// decides between commit and rollback. Refusals found before the claim give a notice or return
// silently; later failures are raised again.
void OperacoesNFe::cancelarNFe(const std::string& chave, double id_nota) {
    // Forces a new read, since abreCancelamento would otherwise keep a row opened earlier, with an
    // outdated state.
    Q_cancelamento.close();
    abreCancelamento(id_nota);
    if (campos::texto(Q_cancelamento, "SITUACAO") != "A") {
        aviso("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Autorizada\"!");
        return;
    }
    // The check leaves Q_MDFeDocumentos on the linked document, and the notice takes the
    // description of its state from there.
    if (verificarVinculoMDFe(0, id_nota)) {
        aviso("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação \"" +
              campos::texto(Q_MDFeDocumentos, "DESCRICAO_SITUACAO") + "\"!");
        return;
    }
    const int id = static_cast<int>(id_nota);
    // Without the dialog's confirmation nothing is cancelled, and the note
    // is not left in processing for nothing.
    if (!vDadosCancelamento.cancelamento_nota) return;
    // Claimed from authorised: a note another user is cancelling (or that is
    // no longer authorised) is left alone, and nothing is sent for it.
    if (!envio_.assumirNFe(id, "A")) {
        envio_.exibirNaoAssumida("NFe", campos::texto(Q_cancelamento, "NUMERO_DOCUMENTO"), "A");
        return;
    }
    // Emptied so that this note cannot show the message of the one before it.
    mensagemRetorno_.clear();

    db::Database* base = banco();
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    try {
        tela_.exibirLog("Configurando Cancelamento...", ui::clBlack);
        // The database cancellation and the gateway's answer end together: this
        // scope commits or rolls back (also a transaction it found open).
        std::optional<db::Transaction> transacao;
        if (base) transacao.emplace(*base, db::Transaction::Mode::Take);
        // Done before the gateway is asked: if the database refuses the cancellation, the
        // exception leaves before a request goes out. The other order could leave a document
        // cancelled at the gateway that the database will not cancel.
        cancelarNFeBanco(id, Q_cancelamento.fieldByName("DATA_CANCELAMENTO_NFE").value());
        TRetornoManager r;
        const bool nfse = nfse_;
        tela_.exibirLog("Carregando dados Cancelamento...", ui::clBlack);
        tela_.exibirLog("Recebendo Retorno...", ui::clBlack);
        // An NFS-e is identified by city, series, number and the note id written without decimals
        // (15 and not 15.0); an NF-e by its access key, with the justification.
        if (nfse) {
            const std::string resposta =
                cliente.cancelaNFSe(campos::texto(Q_cancelamento, "CIDADE"), campos::texto(Q_cancelamento, "SERIE"),
                                    campos::texto(Q_cancelamento, "NUMERO_DOCUMENTO"), core::formatFloat("0", id_nota));
            cliente.validaException(resposta);
            validaRetornoCancelamento(resposta, chave, r, id_nota);
            // An NFS-e reply that passed validaException counts as a cancellation, whatever state
            // a query by key may have put in r. This is what leads to the commit below.
            r.situacao = "C";
            r.protocoloCancelamento.clear();
            r.dataCancelamento = core::formatDateTime(
                "dd/mm/yyyy hh:nn:ss", Q_cancelamento.fieldByName("DATA_CANCELAMENTO_NFE").asDateTime());
            mensagemRetorno_ = "Cancelamento de NFSe feito com sucesso!";
        } else {
            const std::string resposta = cliente.cancela(TipoDocumento::NFe, chave, vDadosCancelamento.justificativa);
            cliente.validaException(resposta);
            validaRetornoCancelamento(resposta, chave, r, id_nota);
        }
        // The gateway did not confirm, so the database cancellation is undone. The gateway's
        // message is still shown below.
        if (r.situacao != "C") {
            if (transacao) transacao->rollback();
            tela_.exibirLog("", ui::clGreen);
        } else {
            // The commit ends this transaction before setarSituacaoNFeCancelada begins its own.
            // That second step concerns the NF-e alone, because it stores the cancellation XML,
            // protocol and date the gateway gave.
            if (transacao) transacao->commit();
            if (!nfse) {
                setarSituacaoNFeCancelada(chave, r.protocoloCancelamento, r.dataCancelamento, id_nota);
                if (ganchos.cancelamentoIntegracao) ganchos.cancelamentoIntegracao(id);
            }
            tela_.exibirLog("", ui::clGreen);
        }
        tela_.exibirLog(mensagemRetorno_, ui::clGreen);
    } catch (const std::exception& e) {
        // The transaction object has already been destroyed when this handler runs, so work that
        // was not committed is no longer pending while the dialog waits for the user.
        const std::string mensagem = e.what();
        // With NF-e in use, the dialog points to the progress log, where cancelarFacade writes the
        // message in red. Otherwise the dialog carries the message itself.
        if (campos::inteiro(*tela_.Q_ParametrosVendas, "UTILIZA_NFE") != 0) {
            ui::messageDlg("Ocorreu um erro durante o cancelamento da NFe.\n"
                           "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        } else {
            ui::messageDlg("Ocorreu um erro durante o cancelamento da NFe.\nSegue abaixo o erro retornado.\n" + mensagem,
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        }
        throw core::Exception(mensagem);
    }
}

void OperacoesNFe::validaRetornoCancelamento(const std::string& retorno, const std::string& chave,
                                             TRetornoManager& r, double id_nota) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    // The message is the third field of the reply; with fewer fields it stays empty.
    const auto campos = ClienteEDoc::SeparaCampos(retorno, cliente.delimitador(), 3);
    mensagemRetorno_ = campos.size() > 2 ? core::trim(campos[2]) : std::string();
    // The state in r comes from a new query by key and not from the reply to the cancellation. An
    // NFS-e may have no key; r then stays as it was, and the caller sets the state itself.
    if (!nfse_ || !core::trim(chave).empty()) cliente.consultarNFePorChave(chave, r, id_nota);
}

// Runs the database package that cancels the note, with the answers of the last dialog. It opens
// no transaction of its own, so the caller decides whether the work is kept.
void OperacoesNFe::cancelarNFeBanco(int id_nota, const core::Variant& data_cancelamento) {
    abreCancelamento(id_nota);
    // The justification is the first text that is not blank: the dialog's, then the one stored
    // with the note, then a fixed sentence. A dialog text of spaces counts as blank.
    std::string justificativa = core::trim(vDadosCancelamento.justificativa);
    if (justificativa.empty()) justificativa = core::trim(campos::texto(Q_cancelamento, "JUSTIFICATIVA_CANCELAMENTO"));
    if (justificativa.empty()) justificativa = "Erro na Digitação da Nota Fiscal";

    // The row of the note in the selection, for the per-note answers of a
    // dialog over several documents.
    int recepcaoLinha = 0, destinoLinha = 0;
    db::Query& sel = *tela_.Q_NFeSelecionada;
    // The selection is trusted just while it stands on this same note. When the call comes from
    // elsewhere, for instance from the send's hook, it may stand on another row, and both values
    // then stay 0.
    if (sel.active() && !sel.isEmpty() && campos::inteiro(sel, "ID_NOTA_FISCAL") == id_nota) {
        recepcaoLinha = campos::inteiro(sel, "ID_RECEPCAO_PRODUTO");
        destinoLinha = campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO");
    }
    // Chooses between the dialog's answer and the row's own. With 7 from the dialog and 9 in the
    // row, the result is 9 when variosComLeitor_ is set and 7 otherwise. When both are below 1 the
    // parameter is null.
    auto escolhe = [this](int dialogo, int linha) {
        if (dialogo < 1 && linha < 1) return core::Variant();
        return core::Variant(variosComLeitor_ ? linha : dialogo);
    };
    const core::Variant recepcao = escolhe(vDadosCancelamento.id_recepcao_produto, recepcaoLinha);
    const core::Variant destino = escolhe(vDadosCancelamento.sequencial_pedido_destino, destinoLinha);

    db::Query q;
    framework::NaConexaoModulo(q);
    // The user is set in the same block, just before the cancellation, so both run in one call on
    // one session.
    q.setSql("BEGIN\n"
             "  VELTA.PKG_VELTA.SET_USUARIO(USER);\n"
             "  VELTA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(id_nota_fiscal => :ID_NOTA_FISCAL,\n"
             "    reimprime_nota => :REIMPRIME_NOTA, justificativa => :JUSTIFICATIVA,\n"
             "    data_cancelamento => :DATA_CANCELAMENTO, motivo_cancelamento => :MOTIVO_CANCELAMENTO,\n"
             "    id_recepcao_fisica => :ID_RECEPCAO_FISICA, sequencia_pedido_destino => :SEQUENCIA_PEDIDO_DESTINO);\n"
             "END;");
    q.paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota));
    q.paramByName("REIMPRIME_NOTA").setValue(core::Variant(vDadosCancelamento.reimprime));
    q.paramByName("JUSTIFICATIVA").setValue(core::Variant(justificativa));
    q.paramByName("DATA_CANCELAMENTO").setValue(data_cancelamento);
    // An empty reason is passed as null.
    q.paramByName("MOTIVO_CANCELAMENTO")
        .setValue(vDadosCancelamento.motivo.empty() ? core::Variant() : core::Variant(vDadosCancelamento.motivo));
    q.paramByName("ID_RECEPCAO_FISICA").setValue(recepcao);
    q.paramByName("SEQUENCIA_PEDIDO_DESTINO").setValue(destino);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        // Replaces the raw database error with the translated one, which is the text that reaches
        // the dialogs and the log.
        throw core::Exception(Funcoes::TraduzMensagemErro(e.what()));
    }
}

void OperacoesNFe::setarSituacaoNFeCancelada(const std::string& chave, const std::string& protocolo,
                                             const std::string& data, double id_nota) {
    // Opened for this note whatever it held (the send's result may name
    // another note than the last cancellation).
    abreCancelamento(id_nota);
    // Fetched before the transaction below begins, so the request does not lengthen it. The XML
    // may come back empty, and the cancellation is stored all the same.
    const std::string xml = consultarXmlCancelamentoNFe(chave);
    // The database's undoing and the stored cancellation go together or not at
    // all (a transaction the caller holds is joined, and stays the caller's).
    std::optional<db::Transaction> transacao;
    if (db::Database* base = banco()) transacao.emplace(*base);
    cancelarNFeBanco(static_cast<int>(id_nota), Q_cancelamento.fieldByName("DATA_CANCELAMENTO_NFE").value());
    db::Query q;
    framework::NaConexaoModulo(q);
    // Replication mode is switched on for the update and off again on both ways out; the handler
    // does so before raising the error again, or a failed update would leave the mode on. The date
    // arrives as text and must fit the mask, as 19/12/2026 08:30:00 does.
    q.setSql("BEGIN\n"
             "  VELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
             "  UPDATE VELTA_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML_CANCELAMENTO,\n"
             "         NUMERO_PROTOCOLO_CANCELAMENTO = :NUMERO_PROTOCOLO_CANCELAMENTO, SITUACAO = 'C',\n"
             "         DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'dd/MM/YYYY HH24:MI:ss')\n"
             "   WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;\n"
             "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
             "EXCEPTION WHEN OTHERS THEN\n"
             "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
             "  RAISE;\n"
             "END;");
    q.paramByName("XML_CANCELAMENTO").setValue(core::Variant(xml));
    q.paramByName("NUMERO_PROTOCOLO_CANCELAMENTO").setValue(core::Variant(protocolo));
    q.paramByName("DATA_CANCELAMENTO").setValue(core::Variant(data));
    q.paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota));
    q.execSQL();
    // Reached when both the package call and the update worked. An exception from either leaves
    // the method before this line.
    if (transacao) transacao->commit();
}

// Returns the cancellation XML of the key, or an empty string when it cannot be had.
std::string OperacoesNFe::consultarXmlCancelamentoNFe(const std::string& chave) {
    try {
        ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
        const std::string r = cliente.consultarChave(TipoDocumento::NFe, "xmlcancdestinatario", chave);
        cliente.validaException(r);
        // The first nine characters of the reply are not part of the XML, so a reply of nine or
        // fewer has nothing to return.
        if (r.size() <= 9) return {};
        std::string xml = r.substr(9);
        const std::string fim = "</procCancNFe>";
        const auto p = xml.find(fim);
        // Cuts what follows the closing tag and keeps the tag itself. Without the tag the text is
        // returned whole.
        if (p != std::string::npos) xml = xml.substr(0, p + fim.size());
        return xml;
    } catch (const std::exception&) {
        // Failures are swallowed on purpose here: the lack of the XML must not stop
        // setarSituacaoNFeCancelada from storing the cancellation.
        return {};
    }
}

// ---- MDF-e link ----------------------------------------------------------------------------

bool OperacoesNFe::verificarVinculoMDFe(double id_cte, double id_nota_fiscal) {
    // Runs on this object's own query, which the caller then reads for the state of the linked
    // MDF-e.
    return EDoc::verificarVinculoMDFe(Q_MDFeDocumentos, id_cte, id_nota_fiscal);
}

// ---- Voiding ---------------------------------------------------------------------------------

void OperacoesNFe::btnInutilizaClick(int tipo) {
    tela_.RichProgresso->clearLog();
    inutilizarFacade(tipo);
}

void OperacoesNFe::inutilizarFacade(int tipo) {
    // A bound hook replaces the dialog completely.
    if (ganchos.inutilizarEDoc) {
        ganchos.inutilizarEDoc(tela_, tipo);
        return;
    }
    // The type is set on the class and not on an instance, so it has to be in place before the
    // form is created on the next line.
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(tipo);
    EDocPagina::mostraELibera(new TF_Inutilizacao_eDoc(&tela_));
}

// ---- Binding ---------------------------------------------------------------------------------

std::shared_ptr<OperacoesNFe> ligarOperacoes(TF_eDoc& tela, std::shared_ptr<EDocEnvio::EnvioNFe> envio) {
    // Creates the operations and connects them to the send and to the screen's buttons and pages.
    // The operations hold plain references to the screen and to envio, so neither may go away
    // while a binding can still be called.
    auto ops = std::make_shared<OperacoesNFe>(tela, *envio);
    // Hooks stored inside ops use this plain pointer. A shared pointer there would make the object
    // own itself, and it would not be released.
    OperacoesNFe* o = ops.get();
    envio->ganchos.setarSituacaoNFeCancelada = [o](int id, const std::string& chave, const std::string& protocolo,
                                                   const std::string& data) {
        // The order of the arguments changes here: the hook passes the id first, the method takes
        // it last.
        o->setarSituacaoNFeCancelada(chave, protocolo, data, id);
    };
    ops->ganchos.resolverNFSe = EDocNFSe::resolvedorNFSe(tela, *envio);
    TF_eDoc* t = &tela;
    // A company without NF-e cancels its printed notes in the database only.
    ops->ganchos.cancelarNotaImpressa = [t, o](int id) {
        // The printed-note path lends out this object's query and hands over cancelarNFeBanco as a
        // callback, so it shares the database step with the NF-e but makes no gateway request from
        // here.
        t->cancelarNotaImpressa(id, o->Q_cancelamento,
                                [o](int nota, const core::Variant& data) { o->cancelarNFeBanco(nota, data); });
    };
    // The CT-e and MDF-e cancellations ask the same dialog; the insurer's
    // service registers and cancels the cargo insurance of CT-e.
    tela.dialogoCancelamento = [t](EDoc::TelaEDoc&, const std::string&) {
        // Reset first, because the flag is also the return value: a dialog closed without an
        // answer must not return the confirmation of an earlier one.
        vDadosCancelamento.cancelamento_nota = false;
        DialogoTela dialogo(*t);
        dialogo.limparJustificativa();
        dialogo.executar();
        return vDadosCancelamento.cancelamento_nota;
    };
    tela.cte().ganchosCTe.averbarCTe = [](int operacao, EDocAverbacao::TXMLAverbacao& retorno, double id_cte) {
        Averbacao::AverbarCTeEm(operacao, retorno, id_cte);
    };
    // The screen keeps both alive through its bindings.
    tela.resolucao = [ops, envio] { ops->btnResolveClick(); };
    // The argument is left out here, unlike on the NFS-e page below, which passes true.
    tela.cancelamento = [ops] { ops->btnCancelaClick(); };
    // The print panel's cancellations ("Integral" 0, "Formulário" 1).
    tela.cancelarSelecaoImpressa = [ops](int imprime) { ops->cancelarSelecaoImpressa(imprime); };
    tela.verificarSelecaoCancelamento = [ops, t = &tela] { return ops->verificaSelecaoCancelamento(t->selecionarNFe()); };
    tela.inutilizacao = [ops] { ops->btnInutilizaClick(); };
    tela.resolucaoNFe = [ops](db::Query* q) { ops->resolverNFeFacade(q); };
    // The purchase-order and romaneio pages get the same three NF-e operations as the main page.
    for (EDoc::OperacoesNotas* notas : {&tela.paginaOrdemCompra().operacoes, &tela.paginaRomaneio().operacoes}) {
        notas->resolver = [ops] { ops->btnResolveClick(); };
        notas->cancelar = [ops] { ops->btnCancelaClick(); };
        notas->inutilizar = [ops] { ops->btnInutilizaClick(); };
    }
    EDoc::OperacoesNotas& nfse = tela.paginaNFSe().operacoes;
    // The hook is looked up at the moment of the click, so it can be replaced after this binding.
    // The outer function holds ops, which keeps the plain pointer inside it valid during the call.
    nfse.resolver = [ops] {
        ops->resolveComControle([o = ops.get()] {
            if (o->ganchos.resolverNFSe) o->ganchos.resolverNFSe();
        });
    };
    // Passing true makes cancelarNFe use the NFS-e request and take an accepted reply as a
    // cancellation.
    nfse.cancelar = [ops] { ops->btnCancelaClick(true); };
    // Voiding from this page opens with type 1.
    nfse.inutilizar = [ops] { ops->btnInutilizaClick(1); };
    return ops;
}

} // namespace EDocOperacoes
