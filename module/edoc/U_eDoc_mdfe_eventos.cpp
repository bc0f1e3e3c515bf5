// The MDF-e after its send: the resolve, the cancellation, the closing, the
// inclusion of a driver and the observations of the MDF-e page.
#include <set>

#include "U_eDoc.h"
#include "Construcao.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "operations/U_eDocObservacao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;

using EDocPagina::textoLinha;
using EDocPagina::numeroLinha;
using EDocPagina::aviso;
using EDocPagina::recusa;

namespace {

// A new parameter value takes effect when the query runs again, so it is closed first. The callers
// also rely on this to see the current status of the row instead of the one shown in the list.
void reabre(db::Query& q, double id_mdfe) {
    q.close();
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.open();
}

} // namespace

// Called by montaMDFe. The three queries are kept alive by consultas_, while the members used
// elsewhere just point to them. The handlers for closing and driver inclusion are tied here once,
// and preparaMDFe later decides which buttons are visible.
void TF_eDoc::montaMDFeEventos() {
    auto consulta = [this](const char* nome, const char* sql) { return EDocPagina::novaConsulta(consultas_, nome, sql); };
    Q_CancelamentoMDFe = consulta("Q_CancelamentoMDFe", SQL_eDoc_CancelamentoMDFe);
    Q_EncerramentoMDFe = consulta("Q_EncerramentoMDFe", SQL_eDoc_EncerramentoMDFe);
    Q_DadosCondutorMDFe = consulta("Q_DadosCondutorMDFe", SQL_eDoc_DadosCondutorMDFe);
    btnObservacaoMDFe = construcao::Cria<ui::Button>(this, Panel1, "btnObservacaoMDFe", "Observações");
    btnObservacaoMDFe->setBounds(8, 54, 90, 25);
    // Starts hidden because the panel serves other document pages too; preparaMDFe shows it when
    // the MDF-e page is entered.
    btnObservacaoMDFe->setVisible(false);
    construcao::AoClicar(btnObservacaoMDFe, this, &TF_eDoc::btnObservacaoMDFeClick);
    construcao::AoClicar(btnEncerra, this, &TF_eDoc::btnEncerraClick);
    construcao::AoClicar(btnInserirCondutor, this, &TF_eDoc::btnInserirCondutorClick);
}

// ---- Resolve ------------------------------------------------------------------------------

void TF_eDoc::resolverMDFeSelecionados(db::Query* selecao) {
    if (!selecao) return;
    RichProgresso->clearLog();
    // The second function puts the ticks back if the work fails; the normal path does so itself as
    // its last step. The early returns for a wrong mode or an invalid selection leave the ticks
    // alone.
    EDocPagina::registraFalha(
        *this,
        [&] {
            // A resolve is accepted in emission form 1 alone, so this is tested before the
            // selection is validated or the gateway is asked for anything.
            if (obterFormaEmissaoMDFe().codigo != 1) {
                aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
                return;
            }
            if (!validarSelecaoMDFe("R")) return;
            // Ids and keys are copied first, so the loop of gateway calls and updates doesn't
            // depend on the cursor of the shared selection query.
            std::vector<std::pair<double, std::string>> mdfe;
            for (selecao->first(); !selecao->eof(); selecao->next())
                mdfe.emplace_back(numeroLinha(*selecao, "ID_MDFE"), core::trim(textoLinha(*selecao, "CHAVE_ACESSO")));
            if (!mdfe.empty()) atualizarStatusServicoMDFe();
            for (const auto& [id, chave] : mdfe) {
                // A fresh result for each MDF-e keeps the status or text of the previous one from
                // showing up in the next.
                TRetornoManager r;
                resolverMDFe(static_cast<int>(id), chave, r);
                exibirLog("", ui::clBlack);
            }
            reselecionarMDFe(selecao);
        },
        [&] { reselecionarMDFe(selecao); });
}

// Asks for the current state, resolves the document if it is still pending, then writes and shows
// the outcome. Errors end up in the log and aren't raised again, so the caller goes on with the
// next MDF-e; Abort alone gets through and stops the run.
void TF_eDoc::resolverMDFe(int id_mdfe, const std::string& chave, TRetornoManager& r) {
    // These states call for a resolve at the gateway. One outside the set is already decided: a
    // document read as A skips the resolve and goes straight to the status update, one read as
    // REJEITADA is resolved first.
    static const std::set<std::string> pendentes = {"P", "", "REGISTRADA", "ENVIADA", "REJEITADA"};
    try {
        exibirLog("Consultando MDFe ...", ui::clBlack);
        consultarMDFePorChave(chave, r, id_mdfe);
        if (pendentes.count(r.situacao)) {
            exibirLog("Setando parâmetros ...", ui::clBlack);
            exibirLog("Resolvendo MDFe...", ui::clBlack);
            try {
                cliente_->validaException(cliente_->resolve(TipoDocumento::MDFe, chave));
            } catch (const core::Abort&) {
                throw;
            } catch (const std::exception& e) {
                // When the resolve fails, the MDF-e returns to typing so that it can be corrected
                // and sent again. The gateway's copy is discarded as well, unless the error says
                // it was not found, as there is then nothing to discard. The error is raised again
                // for the outer handler to log.
                setarSituacaoMDFeDigitacao(id_mdfe);
                if (std::string(e.what()).find("EspdManCTeHandleNotFoundException") == std::string::npos)
                    descartarMDFe(chave);
                throw;
            }
            // Fills r from the reply after the resolve, so the steps below work with the new state
            // and not with the one read at the start.
            cliente_->tratarRetornoManager(id_mdfe, chave, r, true, "", "", TipoDocumento::MDFe);
        } else if (r.descricaoRetorno.empty()) {
            // Gives the user a text to act on when the gateway had a final state but no
            // description; an existing description is kept.
            r.descricaoRetorno = "MDFe Resolvido, faça as correções e transmita novamente";
        }
        exibirLog("Processando retorno...", ui::clBlack);
        // The true allows status D to put the row back to typing and discard the gateway's copy,
        // which a send doesn't do.
        atualizarSituacaoMDFe(r, true);
        exibirRetornoMDFe(r);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
    }
}

// ---- Cancellation -------------------------------------------------------------------------

void TF_eDoc::validarSelecaoCancelamentoMDFe(db::Query* selecao) {
    reimpressaoCancelamentoMDFe_ = "0";
    // The numbers of the refused MDF-e are gathered over the whole selection, for example
    // "101,105", so that one message names them together. The row count tells an empty selection
    // apart from one without refusals.
    std::string lista;
    int linhas = 0;
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        ++linhas;
        const std::string s = textoLinha(*selecao, "SITUACAO_MDFE");
        if (s != "A" && s != "E") {
            if (!lista.empty()) lista += ",";
            lista += textoLinha(*selecao, "NUMERO_MDFE");
        }
    }
    selecao->first();
    if (!lista.empty())
        recusa("Não é permitido o cancelamento da(s) MDFe(s) " + lista +
                 " pois somente é permitido o cancelamento de MDFe Autorizadas! ");
    if (linhas == 0) recusa("Atenção! Selecione uma MDFe para prosseguir! ");
}

// The selection is read once and shared by the steps passed on: validation, the cancellation
// itself and the return of the ticks. They all work on the same query member, so none of them
// should call selecionarMDFe again.
void TF_eDoc::cancelarMDFeFacade() {
    db::Query* selecao = selecionarMDFe();
    EDocPagina::cancelaSelecao(
        *this, "Deseja realmente Cancelar esta(s) MDFe(s)?", [&] { validarSelecaoCancelamentoMDFe(selecao); },
        [&] { cancelarMDFeSelecionados(selecao); }, [&] { reselecionarMDFe(selecao); });
}

void TF_eDoc::cancelarMDFeSelecionados(db::Query* selecao) {
    // Cleared so that the reason typed for an earlier cancellation can't be sent with this one.
    // The dialog is expected to fill it in again.
    vDadosCancelamento.justificativa.clear();
    const bool confirmado =
        ganchosCTe.dialogoCancelamento && ganchosCTe.dialogoCancelamento(*this, reimpressaoCancelamentoMDFe_);
    // Two conditions must hold: the dialog was confirmed and it set cancelamento_nota. Without a
    // dialog hook confirmado is false, and nothing is cancelled.
    if (!confirmado || !vDadosCancelamento.cancelamento_nota) return;
    atualizarStatusServicoMDFe();
    std::vector<double> ids;
    for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(numeroLinha(*selecao, "ID_MDFE"));
    // An exception from one cancellation leaves this loop, so the MDF-e after it aren't tried. A
    // mere refusal inside cancelarMDFe returns normally and the loop goes on.
    for (double id : ids) cancelarMDFe(id);
    reselecionarMDFe(selecao);
}

// Cancels one MDF-e: reads its current status, claims it, sends the event and records the answer.
// Validation of the selection isn't enough, since the status may have changed while the dialog was
// open, so it is read again here.
void TF_eDoc::cancelarMDFe(double id_mdfe) {
    reabre(*Q_CancelamentoMDFe, id_mdfe);
    if (textoLinha(*Q_CancelamentoMDFe, "SITUACAO_MDFE") != "A") {
        aviso("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!");
        return;
    }
    const std::string chave = core::trim(textoLinha(*Q_CancelamentoMDFe, "CHAVE_ACESSO"));
    const std::string dhEvento = textoLinha(*Q_CancelamentoMDFe, "DATA_HORA_EVENTO");
    // Claimed from authorised: an MDF-e another user is cancelling is left alone.
    if (!EDocPagina::assumeMDFe(id_mdfe, "A")) {
        EDocPagina::naoAssumido(*this, "MDFe " + textoLinha(*Q_CancelamentoMDFe, "NUMERO_MDFE"), "A", false);
        return;
    }
    vMensagemRetornoCancelamentoMDFe.clear();
    if (!vDadosCancelamento.cancelamento_nota) return;
    exibirLog("Configurando Cancelamento...", ui::clBlack);
    // Covers the update that validaRetornoCancelamentoMDFe makes on the same connection. That
    // method doesn't commit, so its change becomes final with the commit below, after the reply
    // has passed both checks.
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    try {
        exibirLog("Carregando dados Cancelamento...", ui::clBlack);
        exibirLog("Recebendo Retorno...", ui::clBlack);
        const std::string retorno = cliente_->cancelaMDFe(chave, vDadosCancelamento.justificativa, dhEvento);
        cliente_->validaException(retorno);
        validaRetornoCancelamentoMDFe(retorno, id_mdfe);
        transacao.commit();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Undoes the local update, then raises the error with its text passed through ocultaSenha,
        // so that the message shown to the user doesn't carry the password.
        transacao.rollback();
        throw core::Exception(cliente_->ocultaSenha(e.what()));
    }
}

// Reads the event reply and, on success, records the cancellation with protocol and reason. It
// must run inside the caller's transaction, as its SQL block has no commit. The message is stored
// before the code is tested, so it is available after a refusal too.
std::string TF_eDoc::validaRetornoCancelamentoMDFe(const std::string& retorno, double id_mdfe) {
    const ClienteEDoc::RetornoEvento ev = cliente_->lerRetornoEvento(retorno);
    vMensagemRetornoCancelamentoMDFe = ev.mensagem;
    const std::string codigo = core::trim(ev.codigo);
    // Any code other than 135 counts as a refusal. The error shows the gateway's message, or the
    // raw reply when the message is empty, so the user doesn't get a blank error.
    if (codigo != "135") throw core::Exception(ev.mensagem.empty() ? retorno : ev.mensagem);
    db::Query q("Q_CancelaMDFe");
    framework::NaConexaoModulo(q);
    q.setSql("BEGIN\n"
             "  UPDATE VELTA_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
             "         JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO = 'C'\n"
             "   WHERE ID_MDFE = :ID_MDFE;\n"
             "END;");
    q.paramByName("PROTOCOLO").setValue(core::Variant(core::trim(ev.protocolo)));
    q.paramByName("JUSTIFICATIVA").setValue(core::Variant(vDadosCancelamento.justificativa));
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.execSQL();
    exibirLog("", ui::clGreen);
    exibirLog(ev.mensagem, ui::clGreen);
    return codigo;
}

// ---- Closing ------------------------------------------------------------------------------

void TF_eDoc::btnEncerraClick(ui::Component*) { encerrarFacade(); }

void TF_eDoc::encerrarFacade() {
    if (!abaMDFeAtiva()) return;
    if (ui::messageDlg("Deseja realmente Encerrar esta(s) MDFe(s)?", ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
        ui::mrYes)
        return;
    RichProgresso->clearLog();
    // The buttons stay disabled during the gateway calls so that no second operation starts
    // meanwhile. Each way out has to enable them again: the Abort branch does it itself before
    // raising, the other paths do it at the end.
    habilitarBotoes(false, false);
    try {
        encerrarMDFeSelecionados(selecionarMDFe());
    } catch (const core::Abort&) {
        habilitarBotoes(true, false);
        throw;
    } catch (const std::exception& e) {
        // The closing may have stopped halfway, so the selection is built again from the ticks in
        // the grid and the list is marked from it.
        reselecionarMDFe(selecionarMDFe());
        exibirLog("", ui::clRed);
        exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
    }
    habilitarBotoes(true, false);
}

void TF_eDoc::encerrarMDFeSelecionados(db::Query* selecao) {
    atualizarStatusServicoMDFe();
    std::vector<double> ids;
    for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(numeroLinha(*selecao, "ID_MDFE"));
    // An MDF-e that isn't authorised is skipped with a notice, but a gateway error is raised and
    // ends the loop. Those closed before it stay closed, and the caller restores the ticks.
    for (double id : ids) encerrarMDFe(id);
    reselecionarMDFe(selecao);
}

void TF_eDoc::encerrarMDFe(double id_mdfe) {
    // Reads the row again so that status, protocol and event time are those of this moment. The
    // same row supplies the arguments of the gateway call below.
    reabre(*Q_EncerramentoMDFe, id_mdfe);
    if (textoLinha(*Q_EncerramentoMDFe, "SITUACAO_MDFE") != "A") {
        aviso("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!");
        return;
    }
    const std::string chave = core::trim(textoLinha(*Q_EncerramentoMDFe, "CHAVE_ACESSO"));
    exibirLog("Configurando Encerramento...", ui::clBlack);
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    try {
        exibirLog("Carregando dados Encerramento...", ui::clBlack);
        exibirLog("Recebendo Retorno...", ui::clBlack);
        const std::string retorno = cliente_->encerraMDFe(
            chave, textoLinha(*Q_EncerramentoMDFe, "DATA_HORA_EVENTO"), textoLinha(*Q_EncerramentoMDFe, "NUMERO_PROTOCOLO"),
            textoLinha(*Q_EncerramentoMDFe, "DATA_ENCERRAMENTO_MDFE"),
            textoLinha(*Q_EncerramentoMDFe, "EMITENTE_UF_CODIGO_IBGE"),
            textoLinha(*Q_EncerramentoMDFe, "EMITENTE_MUNICIPIO_CODIGO"));
        cliente_->validaException(retorno);
        exibirLog("Processando retorno...", ui::clBlack);
        transacao.commit();
        TRetornoManager r;
        // The closing date and protocol stored in the row come from this second query, not from
        // the reply to the event. The setter writes nothing unless the state read back is E.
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
        throw core::Exception(cliente_->ocultaSenha(e.what()));
    }
}

// ---- Driver inclusion -----------------------------------------------------------------------

core::Variant TF_eDoc::escolherCondutor() {
    // The hook, when set, replaces the search window and must return the employee code, or null
    // for no choice.
    if (ganchosMDFe.escolherCondutor) return ganchosMDFe.escolherCondutor();
    // The search form is created on first use and then reused. Its list is limited to employees
    // whose function is the driver function set in the configuration table.
    if (!F_PesquisaGlobal5) ui::application().createForm(F_PesquisaGlobal5);
    return F_PesquisaGlobal5->Open(
        "SELECT F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\"\n"
        "  FROM VELTA_RH.FUNCIONARIO F JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE\n"
        " WHERE F.CODIGO_FUNCAO IN (SELECT C.CODIGO_FUNCAO_MOTORISTA FROM VELTA.CONFIG_VELTA C)\n"
        " ORDER BY F.CODIGO_FUNCIONARIO",
        1, 3, 0, pgWordSearch, "\"Código\"");
}

void TF_eDoc::btnInserirCondutorClick(ui::Component*) {
    // The result isn't needed: the call is made to store the ticked ids and refresh
    // Q_MDFeSelecionado, which inserirCondutorMDFe opens again by itself.
    selecionarMDFe();
    inserirCondutorMDFe();
}

void TF_eDoc::inserirCondutorMDFe() {
    const core::Variant codigo = escolherCondutor();
    // Null means that no driver was chosen, so the method ends before any query or log line.
    if (codigo.isNull()) return;
    Q_DadosCondutorMDFe->close();
    Q_DadosCondutorMDFe->paramByName("CODIGO").setValue(codigo);
    Q_DadosCondutorMDFe->open();
    exibirLog("Configurando a Inserção do Condutor...", ui::clBlack);
    if (Q_DadosCondutorMDFe->isEmpty()) {
        exibirLog("Condutor " + codigo.toString() + " não localizado...", ui::clRed);
        return;
    }
    const std::string nome = textoLinha(*Q_DadosCondutorMDFe, "NOME");
    const std::string cpf = textoLinha(*Q_DadosCondutorMDFe, "CPF_CNPJ");
    // Opened again after the driver has been chosen, because the search window may have stood open
    // for a while and the status test below needs current values.
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    std::vector<std::pair<double, std::string>> mdfe;
    // Runs parallel to mdfe: the same index in both lists belongs to the same row, so the two must
    // be filled together.
    std::vector<std::string> situacoes;
    for (Q_MDFeSelecionado->first(); !Q_MDFeSelecionado->eof(); Q_MDFeSelecionado->next()) {
        mdfe.emplace_back(numeroLinha(*Q_MDFeSelecionado, "ID_MDFE"), core::trim(textoLinha(*Q_MDFeSelecionado, "CHAVE_ACESSO")));
        situacoes.push_back(textoLinha(*Q_MDFeSelecionado, "SITUACAO_MDFE"));
    }
    for (std::size_t i = 0; i < mdfe.size(); ++i) {
        // The first MDF-e that isn't authorised ends the whole run, not just its own turn. With
        // statuses A, D, A the first gets the driver and keeps it, the second stops the loop and
        // the third isn't reached.
        if (situacoes[i] != "A") {
            aviso("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!");
            RichProgresso->clearLog();
            return;
        }
        const auto& [id, chave] = mdfe[i];
        exibirLog("Configurando a Inserção do Condutor...", ui::clBlack);
        // One transaction per MDF-e: what was committed for earlier ones remains when a later one
        // fails.
        db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
        try {
            // The closing query is used here for its event time and protocol, which the driver
            // event needs as well. Nothing is closed by this.
            reabre(*Q_EncerramentoMDFe, id);
            exibirLog("Carregando dados Condutor...", ui::clBlack);
            exibirLog("Recebendo Retorno...", ui::clBlack);
            const std::string retorno =
                cliente_->incluiCondutorMDFe(chave, textoLinha(*Q_EncerramentoMDFe, "DATA_HORA_EVENTO"),
                                             textoLinha(*Q_EncerramentoMDFe, "NUMERO_PROTOCOLO"), nome, cpf);
            cliente_->validaException(retorno);
            // The driver is stored after the gateway's reply has been checked, so a refused
            // inclusion leaves no row in the table.
            gravarCondutorMDFe(*Q_DadosCondutorMDFe, id);
            transacao.commit();
        } catch (const core::Abort&) {
            throw;
        } catch (const std::exception& e) {
            ui::messageDlg("Ocorreu um erro durante a Inserção do Condutor na MDFe.\nVerifique a mensagem destacada em "
                           "vermelho no campo \"Progresso\" !",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
            transacao.rollback();
            // Raised again after being logged, which ends the loop; the remaining MDF-e don't get
            // the driver.
            throw core::Exception(cliente_->ocultaSenha(e.what()));
        }
    }
}

// Expects the driver query open on the chosen row and a transaction around the call, since it
// doesn't commit. The key comes from the sequence, and nothing here looks for an existing row, so
// a second call for the same driver adds another one.
void TF_eDoc::gravarCondutorMDFe(db::Query& condutor, double id_mdfe) {
    db::Query q("Q_GravaCondutor");
    framework::NaConexaoModulo(q);
    q.setSql("INSERT INTO VELTA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)\n"
             "VALUES (VELTA_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)");
    q.paramByName("ID_MDFE").setValue(core::Variant(id_mdfe));
    q.paramByName("ID_ENTIDADE").setValue(condutor.fieldByName("ID_ENTIDADE").value());
    q.paramByName("NOME").setValue(condutor.fieldByName("NOME").value());
    q.paramByName("CPF").setValue(condutor.fieldByName("CPF_CNPJ").value());
    q.execSQL();
}

// ---- Observations -------------------------------------------------------------------------

bool TF_eDoc::validarSelecaoObservacaoMDFe(db::Query* selecao) {
    // Observations may be changed while the MDF-e is in typing. The helper gets the status column
    // and both messages, and its false result keeps the editor closed.
    return EDocPagina::selecaoEmDigitacao(selecao, "SITUACAO_MDFE", "Selecione um mdfe para prosseguir!",
                                          "Somente é permitido alterar observações de MDFe em digitaçao!");
}

void TF_eDoc::btnObservacaoMDFeClick(ui::Component*) {
    db::Query* sel = selecionarMDFe();
    if (!validarSelecaoObservacaoMDFe(sel)) return;
    // The editor works on a single document, so the cursor is set to the first selected row and
    // its id is the one passed on.
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(*this, sel->fieldByName("ID_MDFE").value(), "MDF");
}
