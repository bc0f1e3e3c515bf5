// The CT-e cancellation of the e-document screen, the trip page's billing
// undo and the cargo-insurance registration that follows every send, resolve
// and cancellation of CT-e.
#include "edoc/pages/cte/CTeEDoc.h"

#include "edoc/operations/U_Inutilizacao_CTe.h"
#include "edoc/pages/KitSelecao.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "framework/Construcao.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;
using EDoc::CTeEDoc;
using EDocAverbacao::TTipoRetorno;
using EDocAverbacao::TXMLAverbacao;

using campos::textoLinha;
using campos::numeroLinha;
using EDocPagina::aviso;
using EDocPagina::recusa;

namespace {

// Cancels authorised CT-e, undoes their billing and registers or cancels their cargo insurance. A
// cancellation goes from cancelarCTeFacade through the selection check to cancelarCTe for one CT-e
// at a time, and the insurance hook follows. The insurance step picks registration or cancellation
// from the state stored in the database, so it has to run after the operation that changes that
// state. The steps share the row opened in Q_CancelamentoCTe, the answers of the cancellation
// dialog and the ids of key 1, which the pending search overwrites. montaCTeCancelamento must run
// first, as it creates the queries and binds the hook.
void executa(const std::string& sql, const std::vector<std::pair<std::string, core::Variant>>& valores) {
    db::Query q("Q_ExecutaCTe");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (const auto& [nome, valor] : valores) q.paramByName(nome).setValue(valor);
    q.execSQL();
}

// A number of the CT-e read by a statement of :ID_CTE (0 when it finds nothing).
double numeroDoCTe(const char* nome, const char* sql, double id_cte, const char* campo) {
    db::Query q(nome);
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    q.paramByName("ID_CTE").setValue(core::Variant(id_cte));
    q.open();
    return campos::numeroLinha(q, campo);
}

// The CT-e's state as the database holds it now (empty when it is gone).
std::string situacaoAtualDoCTe(double id_cte) {
    auto q = framework::ConsultaModulo("SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :ID_CTE", "Q_SituacaoCTe");
    q->paramByName("ID_CTE").setValue(core::Variant(id_cte));
    q->open();
    // The empty result differs from "C", so processarAverbacaoCTe treats a CT-e that is gone as a
    // registration rather than a cancellation.
    return q->isEmpty() ? std::string() : campos::textoLinha(*q, "SITUACAO");
}

// The CT-e's insurance row with the insurer's reply: its XML, the
// registration number, the date and the CT-e (`sql` says which columns).
void gravaSeguro(const char* nome, const char* sql, const std::string& xml, const core::Variant& protocolo,
                 const std::string& data, const core::Variant& id) {
    db::Query q(nome);
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    // Typed as memo before the value is set, because a whole XML reply can be longer than an
    // ordinary string parameter holds.
    q.paramByName("XML").setDataType(db::FieldType::Memo);
    q.paramByName("XML").setValue(core::Variant(xml));
    q.paramByName("PROTOCOLO").setValue(protocolo);
    // Bound as text: the statements passed in convert it with TO_DATE, so it must arrive as
    // day/month/year and a 24-hour time.
    q.paramByName("DATA").setValue(core::Variant(data));
    q.paramByName("ID_CTE").setValue(id);
    q.execSQL();
}

// The first `campo` of the MDF-e insurance rows `sql` finds for the CT-e
// and the registration number; Null when there are none.
core::Variant primeiroDoMDFe(const char* nome, const char* sql, const char* campo, const core::Variant& id,
                             const core::Variant& protocolo) {
    db::Query m(nome);
    framework::NaConexaoModulo(m);
    m.setSql(sql);
    m.paramByName("ID_CTE").setValue(id);
    m.paramByName("PROTOCOLO").setValue(protocolo);
    m.open();
    // Which row counts as the first is decided by the ORDER BY of the statement. Null is the
    // caller's signal that there is nothing to change.
    return m.isEmpty() ? core::Variant() : m.fieldByName(campo).value();
}

} // namespace

// Must run before a cancellation or a search for pending insurance, since both use these queries
// without testing the pointers. The automatic and the manual insurance buttons share one handler.
void CTeEDoc::montaCTeCancelamento() {
    Q_CancelamentoCTe = consulta("Q_CancelamentoCTe", SQL_eDoc_CancelamentoCTe);
    Q_CtePendenteAverbacaoSeguro = consulta("Q_CtePendenteAverbacaoSeguro", SQL_eDoc_CtePendenteAverbacaoSeguro);
    construcao::AoClicar(btnDesfazerFaturamentoCTe, this, &CTeEDoc::btnDesfazerFaturamentoCTeClick);
    construcao::AoClicar(btnAverbarSeguro, this, &CTeEDoc::btnAverbarSeguroClick);
    construcao::AoClicar(btnAverbarSeguroManual, this, &CTeEDoc::btnAverbarSeguroClick);
    // The insurance step of the send and the resolve, while a registration service is bound.
    ganchosCTe.averbarSeguro = [this](db::DataSet& d) {
        // The service is tested when the hook is called, not when it is set, so averbarCTe may be
        // bound later than this method runs; until then the step does nothing.
        if (ganchosCTe.averbarCTe) averbarSeguroCTe(d);
    };
}

// ---- Cancellation -------------------------------------------------------------------------

void CTeEDoc::validarCancelamentoCTe(db::Query* selecao) {
    // Walks the whole selection before refusing, so that one warning names each CT-e that stands
    // in the way. With 101 in state A, 102 in C and 103 in D the list becomes "102,103".
    std::string naoAutorizadas;
    int linhas = 0, scan = 0;
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        ++linhas;
        if (textoLinha(*selecao, "SITUACAO") != "A") {
            if (!naoAutorizadas.empty()) naoAutorizadas += ",";
            naoAutorizadas += textoLinha(*selecao, "NUMERO_DOCUMENTO");
        }
        // Form 3 is the SCAN mode named in the last refusal below.
        if (static_cast<int>(numeroLinha(*selecao, "FORMA_EMISSAO")) == 3) ++scan;
    }
    selecao->first();
    if (!naoAutorizadas.empty())
        recusa("Não é permitido o cancelamento da(s) CTe(s) " + naoAutorizadas +
               " pois somente é permitido o cancelamento de CTe Autorizadas! ");
    // An empty selection leaves the list of numbers empty too, so it passes the first check and is
    // caught here by the row count.
    if (linhas == 0) recusa("Atenção! Selecione uma CTe para prosseguir! ");
    // One CT-e sent in form 3 is enough to refuse while the selector stands on another form. With
    // the selector on form 3 this check lets a mixed selection through.
    if (formaEmissaoNotas().codigo != 3 && scan > 0)
        recusa("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
               "transmitida em Contigência SCAN ");
}

void CTeEDoc::cancelarCTeFacade() {
    db::Query* selecao = selecionarCTe();
    EDocPagina::cancelaSelecao(
        tela, "Deseja realmente Cancelar esta(s) CTe(s)?", [&] { validarCancelamentoCTe(selecao); },
        [&] { cancelarCTeSelecionados(selecao); }, [&] { reselecionarCTe(selecao); },
        [&] {
            // Calling an empty std::function throws, hence the test. The hook reads the state of
            // each CT-e again, so the rows of this selection may be older than the cancellation.
            if (ganchosCTe.averbarSeguro) ganchosCTe.averbarSeguro(*selecao);
        });
}

void CTeEDoc::cancelarCTeSelecionados(db::Query* selecao) {
    // 1, 2. The dialog, with the reprint value "0".
    tela.respostasCancelamento().justificativa.clear();
    // The justification was emptied just before, so the text of an earlier cancellation does not
    // carry over. If the dialog leaves it blank, cancelarCTeBanco fills it in.
    const bool confirmado = tela.confirmarCancelamento("0");
    // Confirming is not enough: the answers must also have the cancellation itself chosen,
    // otherwise nothing is touched.
    if (!confirmado || !tela.respostasCancelamento().cancelamento_nota) return;
    // 3, 4. The service status, then each CT-e.
    atualizarStatusServicoCTe();
    // The ids are copied out first, so the loop below does not depend on the selection's cursor
    // while the CT-e change state.
    std::vector<double> ids;
    for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(numeroLinha(*selecao, "ID_CTE"));
    // A CT-e refused with a warning returns normally and the next one is tried. A database or
    // gateway error is thrown instead, and it ends the loop: if the second of three fails that
    // way, the first stays cancelled and the third is not attempted.
    for (double id : ids) cancelarCTe(id);
    // 5.
    reselecionarCTe(selecao);
}

// Checks the CT-e again on a freshly read row, because the selection may be older than the
// database. The order is checks, claim, database cancellation, gateway request, commit. The checks
// come before the claim so that a refusal leaves the state as it was.
void CTeEDoc::cancelarCTe(double id_cte) {
    Q_CancelamentoCTe->close();
    Q_CancelamentoCTe->paramByName("ID_CTE").setValue(core::Variant(id_cte));
    Q_CancelamentoCTe->open();
    // 1. Only an authorised CT-e.
    if (textoLinha(*Q_CancelamentoCTe, "SITUACAO") != "A") {
        aviso("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!");
        return;
    }
    // 2. Not while an MDF-e that carries it is in force (its first state neither D nor C).
    {
        db::Query documentos("Q_MDFeDocumentos");
        framework::NaConexaoModulo(documentos);
        documentos.setSql(SQL_eDoc_MDFeDocumentos);
        // The check works on the query declared here and leaves its row open, which is where the
        // warning takes the description of the MDF-e's state from.
        if (EDoc::verificarVinculoMDFe(documentos, id_cte, 0)) {
            aviso("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"" +
                  textoLinha(documentos, "DESCRICAO_SITUACAO") + "\"!");
            return;
        }
    }
    // 3. Not with a receivable already received.
    if (existeTituloReceberBaixadoCTe(id_cte)) {
        aviso("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a baixa "
              "do Titulo se quiser continuar o Cancelamento!");
        return;
    }
    const int id = static_cast<int>(id_cte);
    const std::string chave = core::trim(textoLinha(*Q_CancelamentoCTe, "CHAVE_ACESSO"));
    const std::string fuso = textoLinha(*Q_CancelamentoCTe, "FUSO");
    const std::string data = textoLinha(*Q_CancelamentoCTe, "DATA_CANCELAMENTO_CTE");
    // 4, 5. In processing from here on: claimed from authorised, so that a
    // CT-e another user is cancelling is left alone and nothing is sent for it.
    if (!EDocPagina::assumeCTe(id, "A")) {
        EDocPagina::naoAssumido(tela, "CTe " + textoLinha(*Q_CancelamentoCTe, "NUMERO_DOCUMENTO"), "A", false);
        return;
    }
    vMensagemRetornoCancelamentoCTe.clear();
    if (!tela.respostasCancelamento().cancelamento_nota) return;
    // 6. The database cancellation and the request in one transaction.
    tela.exibirLog("Configurando Cancelamento...", ui::clBlack);
    // The package cancellation and the update with the protocol belong to this one transaction, so
    // a reply that the gateway rejects also takes back the first of them.
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    // The database goes first: if the package refuses the cancellation, the exception leaves
    // before anything is sent to the gateway, where a request could not be rolled back.
    cancelarCTeBanco(id, data);
    if (documentoEmitidoForaSistema(id_cte) != 0) {
        // Issued by another system: cancelled in the database only.
        transacao.commit();
        return;
    }
    try {
        tela.exibirLog("Carregando dados Cancelamento...", ui::clBlack);
        tela.exibirLog("Recebendo Retorno...", ui::clBlack);
        const std::string retorno = tela.cliente().cancelaCTe(chave, tela.respostasCancelamento().justificativa, fuso);
        tela.cliente().validaException(retorno);
        std::string codigo;
        // Throws unless the reply is an accepted one, so the commit below is reached only with the
        // protocol already written.
        validaRetornoCancelamentoCTe(retorno, codigo, id_cte);
        transacao.commit();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::messageDlg("Ocorreu um erro durante o cancelamento da CTe.\nVerifique a mensagem destacada em vermelho no "
                       "campo \"Progresso\" !",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        transacao.rollback();
        // The message passes through ocultaSenha before it is thrown again, so whatever shows or
        // logs the error gets the filtered text. The original exception type is not kept.
        throw core::Exception(tela.cliente().ocultaSenha(e.what()));
    }
    // Runs after the commit and outside the try, so an error here neither rolls the cancellation
    // back nor shows the cancellation error box.
    setarSituacaoCTeCancelado(chave, "N", id_cte);
}

void CTeEDoc::cancelarCTeBanco(int id_cte, const std::string& data_cancelamento) {
    // The reason is taken from the dialog, then from the one stored with the CT-e, then from the
    // fixed text; blanks count as empty. It is written back to the shared answers because the
    // gateway request and the later update both read it there.
    if (core::trim(tela.respostasCancelamento().justificativa).empty()) {
        // Reads the row that cancelarCTe opened, so this method depends on being called while that
        // row is still loaded.
        const std::string guardada = core::trim(textoLinha(*Q_CancelamentoCTe, "JUSTIFICATIVA_CANCELAMENTO"));
        tela.respostasCancelamento().justificativa = guardada.empty() ? "Erro na Digitação da Nota Fiscal" : guardada;
    }
    // This block carries no COMMIT, unlike the billing undo: the caller's transaction must still
    // be able to undo it when the gateway refuses.
    executa("BEGIN\n"
            "  VELTA.PKG_VELTA.SET_USUARIO(USER);\n"
            "  VELTA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, :DATA_CANCELAMENTO, 'C');\n"
            "END;",
            {{"ID_CTE", core::Variant(id_cte)}, {"DATA_CANCELAMENTO", core::Variant(data_cancelamento)}});
}

std::string CTeEDoc::validaRetornoCancelamentoCTe(const std::string& retorno, std::string& codigo, double id_cte) {
    const ClienteEDoc::RetornoEvento ev = tela.cliente().lerRetornoEvento(retorno);
    // Stored before the code is tested, so the message is available after a refusal as well as
    // after a success.
    vMensagemRetornoCancelamentoCTe = ev.mensagem;
    codigo = core::trim(ev.codigo);
    // Two codes count as accepted, compared after trimming, so " 135 " passes. Any other code
    // throws with the gateway's message, or with the raw reply when there is no message.
    if (codigo != "101" && codigo != "135") throw core::Exception(ev.mensagem.empty() ? retorno : ev.mensagem);
    // State C and the protocol are written together, once the reply is accepted. The statement
    // does not commit; the caller does.
    executa("UPDATE VELTA_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
            "       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO = 'C'\n"
            " WHERE ID_CTE = :ID_CTE",
            {{"PROTOCOLO", core::Variant(core::trim(ev.protocolo))},
             {"JUSTIFICATIVA", core::Variant(tela.respostasCancelamento().justificativa)},
             {"ID_CTE", core::Variant(id_cte)}});
    tela.exibirLog("", ui::clGreen);
    tela.exibirLog(ev.mensagem, ui::clGreen);
    return codigo;
}

// A partial receipt is enough to block the cancellation. With two linked titles, one with 0
// received and one with 50, the count is 1 and the result is true; with no linked title it is 0
// and the result is false.
bool CTeEDoc::existeTituloReceberBaixadoCTe(double id_cte) {
    return numeroDoCTe("Q_TituloBaixadoCTe",
                       "SELECT COUNT(*) N FROM VELTA_FIS.CTE_TITULO_RECEBER T\n"
                       " WHERE T.ID_CTE = :ID_CTE\n"
                       "   AND VELTA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER) > 0",
                       id_cte, "N") > 0;
}

// The LEFT JOIN keeps a CT-e without a category and NVL turns its missing flag into 0, so it
// counts as issued by this system and its cancellation goes to the gateway.
double CTeEDoc::documentoEmitidoForaSistema(double id_cte) {
    return numeroDoCTe("Q_ForaSistema",
                       "SELECT NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FORA FROM VELTA_FIS.CTE C\n"
                       "  LEFT JOIN VELTA_FIS.CATEGORIA_CTE CAT ON CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE\n"
                       " WHERE C.ID_CTE = :ID_CTE",
                       id_cte, "FORA");
}

// ---- Billing undo -------------------------------------------------------------------------

void CTeEDoc::btnDesfazerFaturamentoCTeClick(ui::Component*) {
    VerificaPermissaoCTe();
    db::Query* selecao = selecionarCTe();
    EDocPagina::verificaSelecaoFaturamento(*selecao, "CTe");
    if (ui::messageDlg("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        core::abort();
    // The refusals and the unanswered question above leave while the buttons are still enabled.
    // From here on each way out has to enable them again, which is why the catch does it too.
    tela.habilitarBotoes(false, false);
    db::Query* lista = listaAtiva();
    // Read before the loop, because the list walked below may be Q_Viagem itself and walking it
    // moves the current row.
    const int viagem = static_cast<int>(numeroLinha(*Q_Viagem, "ID_CTE_VIAGEM"));
    try {
        std::vector<int> ids;
        for (lista->first(); !lista->eof(); lista->next())
            if (textoLinha(*lista, "SEL") == "1") ids.push_back(static_cast<int>(numeroLinha(*lista, "ID_CTE")));
        // Each call commits on its own. If the third of five fails, the first two stay undone, and
        // the catch reads the selection again so that the screen shows them before the error goes
        // on.
        for (int id : ids) desfaturarCTe(viagem, id);
    } catch (...) {
        tela.habilitarBotoes(true, false);
        reselecionarCTe(selecionarCTe());
        throw;
    }
    ui::messageDlg("Processamento Concluído!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    reselecionarCTe(selecionarCTe());
    tela.habilitarBotoes(true, false);
}

void CTeEDoc::desfaturarCTe(int id_viagem, int id_cte) {
    // While the shipping-list query has rows, the undo goes by the shipping-list procedure and the
    // trip id is not used. Testing active() first makes a query that was not opened count as
    // having no shipping list.
    if (Q_VerificaFat_NFe_CTe->active() && !Q_VerificaFat_NFe_CTe->isEmpty())
        executa("BEGIN\n  VELTA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :P_ID_CTE);\n  COMMIT;\nEND;",
                {{"P_ID_CTE", core::Variant(id_cte)}});
    else
        executa("BEGIN\n  VELTA_FIS.PKG_CTE.DESFATURAR_CTE(:P_ID_VIAGEM, :P_ID_CTE);\n  COMMIT;\nEND;",
                {{"P_ID_VIAGEM", core::Variant(id_viagem)}, {"P_ID_CTE", core::Variant(id_cte)}});
}

// ---- Cargo insurance ------------------------------------------------------------------------

void CTeEDoc::btnAverbarSeguroClick(ui::Component*) {
    if (tela.semControle())
        recusa("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle.");
    // The log is cleared here and not in averbarSeguroCTe, so that the insurance step run after a
    // send or cancellation adds its lines below those of that operation.
    barra.RichProgresso->clearLog();
    tela.exibirLog("Iniciando processo de Averbação Seguro CTe...", ui::clBlack);
    try {
        averbarSeguroCTe(*selecionarCTe());
    } catch (const core::Abort&) {
    } catch (const std::exception&) {
    }
}

void CTeEDoc::averbarSeguroCTe(db::DataSet& selecao) {
    EDocPagina::registraFalha(
        tela,
        [&] {
            if (selecao.active() && !selecao.isEmpty()) atualizarStatusServicoCTe();
            processarAverbacaoCTe(selecao);
            // Must follow the pass over the selection: the pending search rewrites key 1 and
            // reopens Q_CTeSelecionado, which may be the very query passed in.
            processarAverbacaoCTe(*selecionarCTeAverbacaoPendente());
            // Puts the CT-e marked on the grid back into key 1, where the pending ones are at this
            // point.
            reselecionarCTe(selecionarCTe());
        },
        [&] { reselecionarCTe(selecionarCTe()); });
}

// Replaces the content of key 1 with the pending CT-e and reads them through the same query as a
// normal selection, so processarAverbacaoCTe can treat both alike. The caller has to restore the
// marked CT-e afterwards. The query returned belongs to the screen.
db::Query* CTeEDoc::selecionarCTeAverbacaoPendente() {
    LimpaClausulaIn(1);
    Q_CtePendenteAverbacaoSeguro->close();
    Q_CtePendenteAverbacaoSeguro->open();
    for (; !Q_CtePendenteAverbacaoSeguro->eof(); Q_CtePendenteAverbacaoSeguro->next())
        InsereClausulaIn(1, core::Variant(numeroLinha(*Q_CtePendenteAverbacaoSeguro, "ID_CTE")));
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

void CTeEDoc::processarAverbacaoCTe(db::DataSet& selecao) {
    if (!ganchosCTe.averbarCTe || !selecao.active()) return;
    struct Linha {
        double id;
        std::string numero;
    };
    // Copied before the service is called, so that neither the registration nor the saving of its
    // reply depends on the cursor of the selection.
    std::vector<Linha> linhas;
    for (selecao.first(); !selecao.eof(); selecao.next())
        linhas.push_back({numeroLinha(selecao, "ID_CTE"), textoLinha(selecao, "NUMERO_DOCUMENTO")});
    for (const Linha& l : linhas) {
        // Registered or cancelled by its state after the operation that ran
        // before (a send, a resolve or a cancellation): the list may have
        // been read before it.
        const bool cancelamento = situacaoAtualDoCTe(l.id) == "C";
        const std::string rotulo = cancelamento ? "Cancelamento Averbação" : "Averbado";
        TXMLAverbacao r;
        // The reply comes back in r, which is new for each CT-e, so no field of the previous reply
        // can be taken for this one.
        ganchosCTe.averbarCTe(cancelamento ? EDocAverbacao::kCancelarAverbacao : EDocAverbacao::kAverbar, r, l.id);
        // A registration without its protocol number is a failure, not a success.
        if ((r.tipoRetorno == TTipoRetorno::trAverbado || r.tipoRetorno == TTipoRetorno::trTeste) &&
            core::trim(r.ProtocoloAverbacao).empty()) {
            r.tipoRetorno = TTipoRetorno::trErroAverbacao;
            // The error branch below does not save a reply with code 001. Clearing it here sends
            // the case through gravarRetornoAverbacao, which puts the row back to pending.
            if (r.CodigoErro == "001") r.CodigoErro.clear();
            // A description sent by the insurer is kept; the fixed text fills in when there is
            // none.
            if (r.DescCompletaErro.empty())
                r.DescCompletaErro = "A seguradora não informou o número do protocolo da averbação.";
        }
        switch (r.tipoRetorno) {
            case TTipoRetorno::trAverbado:
                tela.exibirLog("", ui::clGreen);
                gravarRetornoAverbacao(r, cancelamento, l.id);
                tela.exibirLog("Averbação Seguro. CTe " + r.NumDoc + " " + rotulo +
                              " com Sucesso! Protocolo Averbação: " + r.ProtocoloAverbacao,
                          ui::clGreen);
                break;
            case TTipoRetorno::trErroAverbacao:
                tela.exibirLog("", ui::clRed);
                // Any code but 001, including an empty one, marks the insurance row as pending;
                // 001 is logged and the row keeps its state. An empty code is left out of the line
                // together with its separator.
                if (r.CodigoErro != "001") {
                    gravarRetornoAverbacao(r, cancelamento, l.id);
                    tela.exibirLog("Averbação Seguro. CTe " + l.numero + ". Erro: " +
                                  (r.CodigoErro.empty() ? std::string() : r.CodigoErro + " | ") + r.DescCompletaErro,
                              ui::clRed);
                } else {
                    tela.exibirLog("Averbação Seguro. CTe " + r.NumDoc + ". Erro: " + r.CodigoErro + " | " +
                                  r.DescCompletaErro,
                              ui::clRed);
                }
                break;
            case TTipoRetorno::trTeste:
                tela.exibirLog("", ui::clGreen);
                // A test reply that has a protocol is stored like a real one:
                // gravarRetornoAverbacao accepts both kinds as success.
                gravarRetornoAverbacao(r, cancelamento, l.id);
                tela.exibirLog("Averbação Seguro. CTe " + r.NumDoc +
                              " Averbado com Sucesso! Protocolo Averbação: " + r.ProtocoloAverbacao,
                          ui::clGreen);
                break;
            case TTipoRetorno::trNaoUtilizaWebService:
            // These two outcomes change no row and write nothing to the log.
            case TTipoRetorno::trNaoPossuiSeguradora:
                break;
        }
    }
}

void CTeEDoc::gravarRetornoAverbacao(const TXMLAverbacao& r, bool cancelamento, double id_cte) {
    // A registration without its protocol number is no registration: the row stays pending.
    const bool sucesso = (r.tipoRetorno == TTipoRetorno::trAverbado || r.tipoRetorno == TTipoRetorno::trTeste) &&
                         !core::trim(r.ProtocoloAverbacao).empty();
    // Failure is tested before the kind of operation, so a cancellation that fails gives P, not C.
    // A successful one gives C and a successful registration gives A.
    const std::string situacao = !sucesso ? "P" : cancelamento ? "C" : "A";
    // The insurer's date and time are joined by a space. Without a date, both come from the server
    // clock, in the same layout that the TO_DATE of the statements expects.
    const std::string data = !core::trim(r.DataAverbacao).empty()
                                 ? core::trim(r.DataAverbacao) + " " + core::trim(r.HoraAverbacao)
                                 : core::formatDateTime("dd/mm/yyyy hh:nn:ss", DataHoraServidor());
    const core::Variant id(id_cte);
    const core::Variant protocolo(r.ProtocoloAverbacao);
    if (situacao == "A") {
        gravaSeguro("Q_GravaAverbacao",
                    "UPDATE VELTA_FIS.CTE_SEGURO SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :XML,\n"
                    "       NUMERO_AVERBACAO = :PROTOCOLO, USUARIO_AVERBACAO = USER,\n"
                    "       DATA_AVERBACAO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'A'\n"
                    " WHERE ID_CTE = :ID_CTE",
                    r.XML, protocolo, data, id);
        // The number also goes to the insurance of the trip order behind the CT-e, limited to the
        // insurers that the CT-e itself has.
        executa("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = :PROTOCOLO\n"
                " WHERE ID_CTE_VIAGEM_PEDIDO = (SELECT C.ID_CTE_VIAGEM_PEDIDO FROM VELTA_FIS.CTE C\n"
                "                                WHERE C.ID_CTE = :ID_CTE)\n"
                "   AND ID_SEGURADORA IN (SELECT S.ID_SEGURADORA FROM VELTA_FIS.CTE_SEGURO S WHERE S.ID_CTE = :ID_CTE)",
                {{"PROTOCOLO", protocolo}, {"ID_CTE", id}});
        // The MDF-e carrying the CT-e gets the registration once per number.
        const core::Variant seguro = primeiroDoMDFe(
            "Q_SeguroMDFe",
            "SELECT MS.ID_MDFE_SEGURO FROM VELTA_FIS.MDFE_SEGURO MS\n"
            " WHERE MS.ID_MDFE IN (SELECT D.ID_MDFE FROM VELTA_FIS.MDFE_DOCUMENTO D WHERE D.ID_CTE = :ID_CTE)\n"
            "   AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO A\n"
            "                    WHERE A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :PROTOCOLO)\n"
            " ORDER BY MS.ID_MDFE_SEGURO",
            "ID_MDFE_SEGURO", id, protocolo);
        // Null covers two cases: no MDF-e with insurance carries the CT-e, or the number is
        // already listed on each of their insurance rows. Repeating a registration therefore adds
        // no duplicate.
        if (!seguro.isNull())
            executa("BEGIN\n"
                    "  INSERT INTO VELTA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                    "NUMERO_AVERBACAO)\n"
                    "  VALUES (VELTA_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :ID_MDFE_SEGURO, :PROTOCOLO);\n"
                    "  COMMIT;\n"
                    "END;",
                    {{"ID_MDFE_SEGURO", seguro}, {"PROTOCOLO", protocolo}});
    } else if (situacao == "C") {
        // The registration number being cancelled, before the insurer's
        // cancellation protocol takes its place on the CT-e's rows: the
        // MDF-e lists the CT-e's insurance by that number.
        auto anterior = framework::ConsultaModulo("SELECT NUMERO_AVERBACAO FROM VELTA_FIS.CTE_SEGURO\n"
                                                  " WHERE ID_CTE = :ID_CTE AND NUMERO_AVERBACAO IS NOT NULL\n"
                                                  " ORDER BY ID_CTE_SEGURO",
                                                  "Q_AverbacaoAnteriorCTe");
        anterior->paramByName("ID_CTE").setValue(id);
        anterior->open();
        // Without an earlier number the new protocol stands in for it, so the search below simply
        // looks for the same value twice.
        const core::Variant numeroAnterior = anterior->isEmpty() ? core::Variant(r.ProtocoloAverbacao)
                                                                 : anterior->fieldByName("NUMERO_AVERBACAO").value();
        gravaSeguro("Q_GravaCancelamentoAverbacao",
                    "UPDATE VELTA_FIS.CTE_SEGURO SET XML_RETORNO_CANCELAMENTO = :XML, NUMERO_AVERBACAO = :PROTOCOLO,\n"
                    "       USUARIO_CANCELAMENTO = USER, DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'),\n"
                    "       SITUACAO_AVERBACAO = 'C'\n"
                    " WHERE ID_CTE = :ID_CTE",
                    r.XML, protocolo, data, id);
        auto m = framework::ConsultaModulo(
            "SELECT A.ID_MDFE_SEGURO_AVERBACAO FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO A\n"
            "  JOIN VELTA_FIS.MDFE_SEGURO MS ON MS.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO\n"
            " WHERE A.NUMERO_AVERBACAO IN (:PROTOCOLO, :ANTERIOR)\n"
            "   AND MS.ID_MDFE IN (SELECT D.ID_MDFE FROM VELTA_FIS.MDFE_DOCUMENTO D WHERE D.ID_CTE = :ID_CTE)\n"
            " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO",
            "Q_AverbacaoMDFe");
        m->paramByName("PROTOCOLO").setValue(protocolo);
        m->paramByName("ANTERIOR").setValue(numeroAnterior);
        m->paramByName("ID_CTE").setValue(id);
        m->open();
        // When several rows match, the one with the lowest id is taken, and that single row is
        // deleted.
        const core::Variant averbacao = m->isEmpty() ? core::Variant() : m->fieldByName("ID_MDFE_SEGURO_AVERBACAO").value();
        if (!averbacao.isNull())
            executa("BEGIN\n"
                    "  DELETE FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO_AVERBACAO = :ID;\n"
                    "  COMMIT;\n"
                    "END;",
                    {{"ID", averbacao}});
    } else {
        // Only the state changes: the number, the XML and the dates of an earlier registration
        // stay as they were, and the failed reply is not stored.
        executa("UPDATE VELTA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE = :ID_CTE", {{"ID_CTE", id}});
    }
}

// ---- Voiding ------------------------------------------------------------------------------------

void CTeEDoc::inutilizarCTe() {
    // A bound hook replaces the dialog entirely; the two are not run one after the other.
    if (ganchosCTe.inutilizarCTe) {
        ganchosCTe.inutilizarCTe();
        return;
    }
    // The new dialog is handed over as a raw pointer and nothing here deletes it, so it must not
    // be used after this call.
    EDocPagina::mostraELibera(new TF_Inutilizacao_CTe(&tela.formulario()));
}
