// The MDF-e after its send: the resolve, the cancellation, the closing, the
// inclusion of a driver and the observations of the MDF-e page.
#include <set>

#include "edoc/pages/mdfe/PaginaMDFe.h"

#include "framework/Construcao.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "edoc/operations/U_eDocObservacao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"
#include "framework/CamposLinha.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;
using ClienteEDoc::TRetornoManager;

using campos::textoLinha;
using campos::numeroLinha;
using EDocPagina::aviso;
using EDocPagina::recusa;

namespace {

// Closing first lets the query run again with the new id, so the row read next reflects the
// database at that moment and not at an earlier open. The cancellation, the closing and the driver
// inclusion call it just before they use the row.
void reabre(db::Query& q, double id_mdfe) {
    q.close();
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.open();
}

} // namespace

namespace EDoc {

// ---- Resolve ------------------------------------------------------------------------------

void PaginaMDFe::resolverMDFeSelecionados(db::Query* selecao) {
    // A null selection ends here, before the progress log is cleared.
    if (!selecao) return;
    barra.RichProgresso->clearLog();
    EDocPagina::registraFalha(
        tela,
        [&] {
            // Code 1 is the form the message calls Normal; another form ends the work with the
            // warning, and the reselection at the end of this lambda is not run.
            if (formaEmissao().codigo != 1) {
                aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
                return;
            }
            if (!validarSelecaoMDFe("R")) return;
            std::vector<std::pair<double, std::string>> mdfe;
            // Ids and keys are copied out before the gateway work, so the loop that resolves does
            // not depend on the cursor of the selection.
            for (selecao->first(); !selecao->eof(); selecao->next())
                mdfe.emplace_back(numeroLinha(*selecao, "ID_MDFE"), core::trim(textoLinha(*selecao, "CHAVE_ACESSO")));
            // The service status is refreshed once for the batch, and not at all when the
            // selection gave no rows.
            if (!mdfe.empty()) atualizarStatusServico();
            for (const auto& [id, chave] : mdfe) {
                // A fresh return per MDF-e keeps the state and description of one document from
                // being read as those of the next.
                TRetornoManager r;
                // An ordinary failure is logged inside resolverMDFe and does not come back here,
                // so the loop goes on to the next document; an Abort does come back and ends it.
                resolverMDFe(static_cast<int>(id), chave, r);
                tela.exibirLog("", ui::clBlack);
            }
            reselecionarMDFe(selecao);
        },
        [&] { reselecionarMDFe(selecao); });
}

// Asks the gateway for the state first and resolves there when that state is still pending. A
// settled state, such as an authorised one, skips the resolve and goes straight to the update of
// the local state.
void PaginaMDFe::resolverMDFe(int id_mdfe, const std::string& chave, TRetornoManager& r) {
    // The states that still need a resolve. The empty text belongs here because it stands for a
    // document the gateway reported no state for; without it such an MDF-e would be taken as
    // settled.
    static const std::set<std::string> pendentes = {"P", "", "REGISTRADA", "ENVIADA", "REJEITADA"};
    try {
        tela.exibirLog("Consultando MDFe ...", ui::clBlack);
        // An MDF-e the gateway does not hold reads as no state: resolved below.
        tela.setarParametrosEDoc(core::Variant());
        tela.cliente().consultarPorChaveParaResolver(TipoDocumento::MDFe, chave, r, id_mdfe);
        if (pendentes.count(r.situacao)) {
            tela.exibirLog("Setando parâmetros ...", ui::clBlack);
            tela.exibirLog("Resolvendo MDFe...", ui::clBlack);
            try {
                // A reply that validaException rejects lands in the handlers below, so the
                // handling of the return is reached after an accepted resolve.
                tela.cliente().validaException(tela.cliente().resolve(TipoDocumento::MDFe, chave));
            } catch (const core::Abort&) {
                // An Abort passes through untouched: the MDF-e is neither put back in typing nor
                // discarded.
                throw;
            } catch (const std::exception& e) {
                setarSituacaoMDFeDigitacao(id_mdfe);
                // Nothing to discard when the gateway has no handle for it.
                const std::string m = e.what();
                // Either name in the message is enough to skip the discard. A text with
                // "EspdManMDFeHandleNotFoundException" skips it, while one about, say, a timeout
                // has neither name and discards the key.
                if (m.find("EspdManCTeHandleNotFoundException") == std::string::npos &&
                    m.find("EspdManMDFeHandleNotFoundException") == std::string::npos)
                    descartarMDFe(chave);
                // Goes to the outer handler, which logs it; the state update and the display of
                // the return further down are skipped.
                throw;
            }
            tela.cliente().tratarRetornoManager(id_mdfe, chave, r, true, "", "", TipoDocumento::MDFe);
        } else if (r.descricaoRetorno.empty()) {
            // A default text for a settled state without a description; one the gateway sent is
            // kept.
            r.descricaoRetorno = "MDFe Resolvido, faça as correções e transmita novamente";
        }
        tela.exibirLog("Processando retorno...", ui::clBlack);
        atualizarSituacaoMDFe(r, true);
        exibirRetornoMDFe(r);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The error ends here as a red line in the log and is not thrown on, which is what lets a
        // batch continue after one document fails.
        tela.exibirLog(tela.cliente().ocultaSenha(e.what()), ui::clRed);
    }
}

// ---- Cancellation -------------------------------------------------------------------------

void PaginaMDFe::validarSelecaoCancelamentoMDFe(db::Query* selecao) {
    // This flag is handed to confirmarCancelamento later, so it is set again with each validation.
    reimpressaoCancelamentoMDFe_ = "0";
    std::string lista;
    int linhas = 0;
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        ++linhas;
        const std::string s = textoLinha(*selecao, "SITUACAO_MDFE");
        // Refused numbers are gathered in one list so that a single message names them: with rows
        // 12 and 15 in state D and 13 in state A, the list is "12,15".
        if (s != "A" && s != "E") {
            if (!lista.empty()) lista += ",";
            lista += textoLinha(*selecao, "NUMERO_MDFE");
        }
    }
    // The loop left the cursor past the last row; it goes back to the first for whoever reads the
    // selection next.
    selecao->first();
    if (!lista.empty())
        recusa("Não é permitido o cancelamento da(s) MDFe(s) " + lista +
                 " pois somente é permitido o cancelamento de MDFe Autorizadas! ");
    // An empty selection also leaves the list empty, so it gets past the check above and has to be
    // caught by the row count.
    if (linhas == 0) recusa("Atenção! Selecione uma MDFe para prosseguir! ");
}

void PaginaMDFe::cancelarMDFeFacade() {
    // The same selection is shared by the three callbacks: validation, cancellation and
    // reselection.
    db::Query* selecao = selecionarMDFe();
    EDocPagina::cancelaSelecao(
        tela, "Deseja realmente Cancelar esta(s) MDFe(s)?", [&] { validarSelecaoCancelamentoMDFe(selecao); },
        [&] { cancelarMDFeSelecionados(selecao); }, [&] { reselecionarMDFe(selecao); });
}

void PaginaMDFe::cancelarMDFeSelecionados(db::Query* selecao) {
    DadosCancelamento& respostas = tela.respostasCancelamento();
    // Cleared before the dialog, so that the justification of an earlier cancellation cannot go
    // out with this one.
    respostas.justificativa.clear();
    const bool confirmado = tela.confirmarCancelamento(reimpressaoCancelamentoMDFe_);
    // Both answers are needed: the dialog confirmed and the cancellation itself marked. Otherwise
    // nothing is sent.
    if (!confirmado || !respostas.cancelamento_nota) return;
    atualizarStatusServico();
    std::vector<double> ids;
    for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(numeroLinha(*selecao, "ID_MDFE"));
    // An MDF-e that is not authorised, or cannot be claimed, returns normally and the next id is
    // tried. An error is thrown on instead: the remaining ids are not tried and the reselection
    // below is not reached.
    for (double id : ids) cancelarMDFe(id);
    reselecionarMDFe(selecao);
}

void PaginaMDFe::cancelarMDFe(double id_mdfe) {
    reabre(*Q_CancelamentoMDFe, id_mdfe);
    // The state is judged on the row just reread, not on the selection, which may have been loaded
    // before another user changed the document.
    if (textoLinha(*Q_CancelamentoMDFe, "SITUACAO_MDFE") != "A") {
        aviso("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!");
        return;
    }
    const std::string chave = core::trim(textoLinha(*Q_CancelamentoMDFe, "CHAVE_ACESSO"));
    const std::string dhEvento = textoLinha(*Q_CancelamentoMDFe, "DATA_HORA_EVENTO");
    // Claimed from authorised: an MDF-e another user is cancelling is left alone.
    if (!EDocPagina::assumeMDFe(id_mdfe, "A")) {
        // A lost claim is reported and returns without an exception, so the rest of the batch
        // still runs.
        EDocPagina::naoAssumido(tela, "MDFe " + textoLinha(*Q_CancelamentoMDFe, "NUMERO_MDFE"), "A", false);
        return;
    }
    vMensagemRetornoCancelamentoMDFe.clear();
    const DadosCancelamento& respostas = tela.respostasCancelamento();
    if (!respostas.cancelamento_nota) return;
    tela.exibirLog("Configurando Cancelamento...", ui::clBlack);
    // Covers the UPDATE made by validaRetornoCancelamentoMDFe. A rollback undoes the database
    // side; it does not reach what the gateway has already processed.
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    try {
        tela.exibirLog("Carregando dados Cancelamento...", ui::clBlack);
        tela.exibirLog("Recebendo Retorno...", ui::clBlack);
        const std::string retorno = tela.cliente().cancelaMDFe(chave, respostas.justificativa, dhEvento);
        // The reply passes two checks: this one for errors of the gateway, then the event code in
        // validaRetornoCancelamentoMDFe. The commit needs both.
        tela.cliente().validaException(retorno);
        validaRetornoCancelamentoMDFe(retorno, id_mdfe);
        transacao.commit();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        transacao.rollback();
        // Rethrown as a new exception so that the text has gone through ocultaSenha before a
        // caller shows or logs it; the original exception type is lost here.
        throw core::Exception(tela.cliente().ocultaSenha(e.what()));
    }
}

// Reads the event from the reply, refuses it unless its code is the accepted one, and then records
// the cancellation. It neither commits nor rolls back: that belongs to cancelarMDFe, which holds
// the transaction.
std::string PaginaMDFe::validaRetornoCancelamentoMDFe(const std::string& retorno, double id_mdfe) {
    const ClienteEDoc::RetornoEvento ev = tela.cliente().lerRetornoEvento(retorno);
    vMensagemRetornoCancelamentoMDFe = ev.mensagem;
    const std::string codigo = core::trim(ev.codigo);
    // Compared after trimming, so " 135 " is accepted, while an empty or other code throws before
    // anything is written. The raw reply serves as the error text when the event has no message.
    if (codigo != "135") throw core::Exception(ev.mensagem.empty() ? retorno : ev.mensagem);
    db::Query q("Q_CancelaMDFe");
    framework::NaConexaoModulo(q);
    // Protocol, justification, user and state C are written in one statement, so the row cannot
    // show the state without its protocol. USER is the Oracle session's user, not a name sent by
    // the page.
    q.setSql("BEGIN\n"
             "  UPDATE VELTA_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
             "         JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO = 'C'\n"
             "   WHERE ID_MDFE = :ID_MDFE;\n"
             "END;");
    q.paramByName("PROTOCOLO").setValue(core::Variant(core::trim(ev.protocolo)));
    q.paramByName("JUSTIFICATIVA").setValue(core::Variant(tela.respostasCancelamento().justificativa));
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.execSQL();
    tela.exibirLog("", ui::clGreen);
    tela.exibirLog(ev.mensagem, ui::clGreen);
    return codigo;
}

// ---- Closing ------------------------------------------------------------------------------

void PaginaMDFe::btnEncerraClick(ui::Component*) { encerrarFacade(); }

void PaginaMDFe::encerrarFacade() {
    // The button closes the MDF-e of this page only.
    if (barra.PageControl1->activePage() != TabSheetMDFe) return;
    if (ui::messageDlg("Deseja realmente Encerrar esta(s) MDFe(s)?", ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
        ui::mrYes)
        return;
    barra.RichProgresso->clearLog();
    // The buttons stay off during the closing. The ways out from here turn them on again: the
    // Abort handler before it rethrows, and the last line for both success and a logged error.
    tela.habilitarBotoes(false, false);
    try {
        encerrarMDFeSelecionados(selecionarMDFe());
    } catch (const core::Abort&) {
        tela.habilitarBotoes(true, false);
        throw;
    } catch (const std::exception& e) {
        // The error left encerrarMDFeSelecionados before its own reselection, so it is done here.
        reselecionarMDFe(selecionarMDFe());
        tela.exibirLog("", ui::clRed);
        tela.exibirLog(tela.cliente().ocultaSenha(e.what()), ui::clRed);
    }
    tela.habilitarBotoes(true, false);
}

void PaginaMDFe::encerrarMDFeSelecionados(db::Query* selecao) {
    atualizarStatusServico();
    std::vector<double> ids;
    for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(numeroLinha(*selecao, "ID_MDFE"));
    // As in the cancellation, an MDF-e in another state is warned about and skipped, while an
    // error ends the batch.
    for (double id : ids) encerrarMDFe(id);
    reselecionarMDFe(selecao);
}

void PaginaMDFe::encerrarMDFe(double id_mdfe) {
    reabre(*Q_EncerramentoMDFe, id_mdfe);
    if (textoLinha(*Q_EncerramentoMDFe, "SITUACAO_MDFE") != "A") {
        aviso("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!");
        return;
    }
    const std::string chave = core::trim(textoLinha(*Q_EncerramentoMDFe, "CHAVE_ACESSO"));
    tela.exibirLog("Configurando Encerramento...", ui::clBlack);
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    try {
        tela.exibirLog("Carregando dados Encerramento...", ui::clBlack);
        tela.exibirLog("Recebendo Retorno...", ui::clBlack);
        // The arguments are all texts, so two of them swapped would still compile: key, event
        // time, authorisation protocol, closing date, then state and municipality codes of the
        // place of closing.
        const std::string retorno = tela.cliente().encerraMDFe(
            chave, textoLinha(*Q_EncerramentoMDFe, "DATA_HORA_EVENTO"), textoLinha(*Q_EncerramentoMDFe, "NUMERO_PROTOCOLO"),
            textoLinha(*Q_EncerramentoMDFe, "DATA_ENCERRAMENTO_MDFE"),
            textoLinha(*Q_EncerramentoMDFe, "EMITENTE_UF_CODIGO_IBGE"),
            textoLinha(*Q_EncerramentoMDFe, "EMITENTE_MUNICIPIO_CODIGO"));
        tela.cliente().validaException(retorno);
        tela.exibirLog("Processando retorno...", ui::clBlack);
        transacao.commit();
        TRetornoManager r;
        // The state to record is read back from the gateway by key, not taken from the closing
        // reply; r is filled here and used by the two calls below.
        consultarMDFePorChave(chave, r, id_mdfe);
        setarSituacaoMDFeEncerrado(r);
        exibirRetornoMDFe(r);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::messageDlg("Ocorreu um erro durante o Encerramento da MDFe.\nVerifique a mensagem destacada em vermelho "
                       "no campo \"Progresso\" !",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        transacao.rollback();
        // The dialog above points to the progress log; the detail gets there through this
        // exception, which encerrarFacade writes in red.
        throw core::Exception(tela.cliente().ocultaSenha(e.what()));
    }
}

// ---- Driver inclusion -----------------------------------------------------------------------

core::Variant PaginaMDFe::escolherCondutor() {
    // When the hook is set, its answer replaces the search window, which is then not created.
    if (ganchosMDFe.escolherCondutor) return ganchosMDFe.escolherCondutor();
    // The search form is created on first use and reused afterwards.
    if (!F_PesquisaGlobal5) ui::application().createForm(F_PesquisaGlobal5);
    // Offers the employees whose function is the driver function of the configuration. The caller
    // uses the result as the employee code and takes null as no choice.
    return F_PesquisaGlobal5->Open(
        "SELECT F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\"\n"
        "  FROM VELTA_RH.FUNCIONARIO F JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE\n"
        " WHERE F.CODIGO_FUNCAO IN (SELECT C.CODIGO_FUNCAO_MOTORISTA FROM VELTA.CONFIG_VELTA C)\n"
        " ORDER BY F.CODIGO_FUNCIONARIO",
        1, 3, 0, pgWordSearch, "\"Código\"");
}

void PaginaMDFe::btnInserirCondutorClick(ui::Component*) {
    // The returned query is not used here: inserirCondutorMDFe reopens Q_MDFeSelecionado and reads
    // the rows itself.
    selecionarMDFe();
    inserirCondutorMDFe();
}

// Includes one chosen driver in the selected MDF-e, one after the other, each with its own gateway
// event and its own transaction.
void PaginaMDFe::inserirCondutorMDFe() {
    const core::Variant codigo = escolherCondutor();
    // No driver chosen: ends before a query is run or a line is logged.
    if (codigo.isNull()) return;
    Q_DadosCondutorMDFe->close();
    Q_DadosCondutorMDFe->paramByName("CODIGO").setValue(codigo);
    Q_DadosCondutorMDFe->open();
    tela.exibirLog("Configurando a Inserção do Condutor...", ui::clBlack);
    if (Q_DadosCondutorMDFe->isEmpty()) {
        tela.exibirLog("Condutor " + codigo.toString() + " não localizado...", ui::clRed);
        return;
    }
    const std::string nome = textoLinha(*Q_DadosCondutorMDFe, "NOME");
    const std::string cpf = textoLinha(*Q_DadosCondutorMDFe, "CPF_CNPJ");
    // Reopened after the choice of the driver, so the states tested below are not older than the
    // time spent in the search window.
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    std::vector<std::pair<double, std::string>> mdfe;
    // Filled in step with mdfe: index i is the same row in both, so a row must be added to both or
    // to neither.
    std::vector<std::string> situacoes;
    for (Q_MDFeSelecionado->first(); !Q_MDFeSelecionado->eof(); Q_MDFeSelecionado->next()) {
        mdfe.emplace_back(numeroLinha(*Q_MDFeSelecionado, "ID_MDFE"), core::trim(textoLinha(*Q_MDFeSelecionado, "CHAVE_ACESSO")));
        situacoes.push_back(textoLinha(*Q_MDFeSelecionado, "SITUACAO_MDFE"));
    }
    for (std::size_t i = 0; i < mdfe.size(); ++i) {
        // Tested inside the loop, so it stops the batch where it stands. With states A, D, A the
        // first MDF-e gets the driver and keeps it, the second gives the warning and the third is
        // not tried.
        if (situacoes[i] != "A") {
            aviso("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!");
            barra.RichProgresso->clearLog();
            return;
        }
        const auto& [id, chave] = mdfe[i];
        tela.exibirLog("Configurando a Inserção do Condutor...", ui::clBlack);
        // Lives for one pass of the loop, so a failure does not undo the drivers committed for
        // earlier MDF-e.
        db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
        try {
            // The closing query is reused for its event time and protocol; reopening it per
            // document gives each event the values of its own MDF-e.
            reabre(*Q_EncerramentoMDFe, id);
            tela.exibirLog("Carregando dados Condutor...", ui::clBlack);
            tela.exibirLog("Recebendo Retorno...", ui::clBlack);
            const std::string retorno =
                tela.cliente().incluiCondutorMDFe(chave, textoLinha(*Q_EncerramentoMDFe, "DATA_HORA_EVENTO"),
                                             textoLinha(*Q_EncerramentoMDFe, "NUMERO_PROTOCOLO"), nome, cpf);
            tela.cliente().validaException(retorno);
            // Written after the gateway's reply has been accepted, so a refused inclusion leaves
            // no driver row.
            gravarCondutorMDFe(*Q_DadosCondutorMDFe, id);
            transacao.commit();
        } catch (const core::Abort&) {
            throw;
        } catch (const std::exception& e) {
            ui::messageDlg("Ocorreu um erro durante a Inserção do Condutor na MDFe.\nVerifique a mensagem destacada em "
                           "vermelho no campo \"Progresso\" !",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            tela.exibirLog(tela.cliente().ocultaSenha(e.what()), ui::clRed);
            transacao.rollback();
            // Ends the batch too: the MDF-e after the failed one are not tried.
            throw core::Exception(tela.cliente().ocultaSenha(e.what()));
        }
    }
}

// Copies the driver from the current row of the open query, so the caller must have found a driver
// first. The commit is left to the caller.
void PaginaMDFe::gravarCondutorMDFe(db::Query& condutor, double id_mdfe) {
    db::Query q("Q_GravaCondutor");
    framework::NaConexaoModulo(q);
    // The row's id comes from the sequence. Nothing in this statement looks for the same driver
    // already on the MDF-e.
    q.setSql("INSERT INTO VELTA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)\n"
             "VALUES (VELTA_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)");
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.paramByName("ID_ENTIDADE").setValue(condutor.fieldByName("ID_ENTIDADE").value());
    q.paramByName("NOME").setValue(condutor.fieldByName("NOME").value());
    q.paramByName("CPF").setValue(condutor.fieldByName("CPF_CNPJ").value());
    q.execSQL();
}

// ---- Observations -------------------------------------------------------------------------

bool PaginaMDFe::validarSelecaoObservacaoMDFe(db::Query* selecao) {
    // The observations can be changed while the MDF-e is in typing; an empty selection and one in
    // another state have separate messages.
    return EDocPagina::selecaoEmDigitacao(selecao, "SITUACAO_MDFE", "Selecione um mdfe para prosseguir!",
                                          "Somente é permitido alterar observações de MDFe em digitaçao!");
}

void PaginaMDFe::btnObservacaoMDFeClick(ui::Component*) {
    db::Query* sel = selecionarMDFe();
    if (!validarSelecaoObservacaoMDFe(sel)) return;
    // The validation may have moved the cursor, so it is put back on the first row, whose id is
    // the one the observation window opens with.
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(tela, sel->fieldByName("ID_MDFE").value(), "MDF");
}

} // namespace EDoc
