#pragma once
// What the CT-e, trip and MDF-e pages of the e-document screen share: reading
// a column of the current row, the warning box and the silent refusal, the
// PL/SQL blocks they run on the module's connection, their statements kept by
// the screen, the failure texts of their steps, the observation check and
// dialog, the cancellation of a selection and the guard of the grids' ticks.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/variant.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace EDocPagina {

inline void aviso(const std::string& mensagem) {
    ui::messageDlg(mensagem, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}
// A warning and a silent abort.
[[noreturn]] inline void recusa(const std::string& mensagem) {
    aviso(mensagem);
    core::abort();
}

// A statement inside the replication-mode bracket, committed there.
inline std::string naReplicacao(const std::string& comando) {
    return "BEGIN\n"
           "  VELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
           "  " + comando + ";\n"
           "  COMMIT;\n"
           "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
           "EXCEPTION WHEN OTHERS THEN\n"
           "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
           "  RAISE;\n"
           "END;";
}
inline std::string comCommit(const std::string& comando) { return "BEGIN\n  " + comando + ";\n  COMMIT;\nEND;"; }

// One block on the module's connection with its bound values. A failure
// raises `prefixo` followed by the database's message.
inline void executaBloco(const char* nome, const std::string& bloco,
                         const std::vector<std::pair<std::string, core::Variant>>& valores,
                         const std::string& prefixo) {
    db::Query q(nome);
    framework::NaConexaoModulo(q);
    q.setSql(bloco);
    for (const auto& [campo, valor] : valores) q.paramByName(campo).setValue(valor);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(prefixo + e.what());
    }
}

// The claim of a document that starts an operation: one UPDATE (its `sql`,
// with :ID and :DE) that moves it to P only from the state `de`, run alone on
// the module's connection outside any transaction so that it commits at once.
// The database serialises two users' claims: only the first changes the row.
// True when exactly that one row changed; a failure raises `falha` and the
// database's message. The same through `q`, a query of the caller's with the
// claim's SQL text (one kept prepared from document to document).
inline bool assumeDocumento(db::Query& q, const core::Variant& id, const std::string& de, const char* falha) {
    q.paramByName("ID").setValue(id);
    q.paramByName("DE").setAsString(de);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(std::string(falha) + "\n" + e.what());
    }
    return q.rowsAffected() == 1;
}
inline bool assumeDocumento(const char* sql, const core::Variant& id, const std::string& de, const char* falha) {
    auto q = framework::ConsultaModulo(sql);
    return assumeDocumento(*q, id, de, falha);
}
inline bool assumeCTe(double id_cte, const std::string& de) {
    return assumeDocumento("UPDATE VELTA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                           "WHERE ID_CTE = :ID AND SITUACAO = :DE",
                           core::Variant(id_cte), de, "Problemas ao setar a CTe em processamento");
}
inline bool assumeMDFe(double id_mdfe, const std::string& de) {
    return assumeDocumento("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                           "WHERE ID_MDFE = :ID AND SITUACAO = :DE",
                           core::Variant(id_mdfe), de, "Problemas ao setar a MDFe em processamento");
}
// The red line of a document its claim left out, naming it ("NFe 123"): not
// sent (its claim from "D") or not cancelled (from "A").
template <class Tela>
void naoAssumido(Tela& t, const std::string& documento, const std::string& de, bool feminino) {
    const std::string a = feminino ? "a" : "o", pronome = feminino ? "ela" : "ele";
    t.exibirLog(documento + (de == "A" ? " não foi cancelad" + a + ": " + pronome +
                                             " não está mais autorizad" + a + " (outro usuário pode estar cancelando-" +
                                             a + ")."
                                       : " não foi enviad" + a + ": " + pronome +
                                             " não está mais em digitação (outro usuário pode estar enviando-" + a +
                                             ")."),
                ui::clRed);
}

// The checks of a send or resolve of a page, each warning when it fails:
// the selection (opened if need be) is not empty; the statement `foraDoEstado`
// (its values bound) finds none of it out of the operation's state; a send in
// contingency has its reason typed.
inline bool temSelecao(db::Query& selecao, const std::string& selecione) {
    if (!selecao.active()) selecao.open();
    if (!selecao.isEmpty()) return true;
    aviso(selecione);
    return false;
}
inline bool nenhumForaDoEstado(db::Query& foraDoEstado, const std::string& recusa) {
    foraDoEstado.open();
    if (foraDoEstado.isEmpty()) return true;
    aviso(recusa);
    return false;
}
inline bool motivoInformado(bool envioEmContingencia, const std::string& motivo) {
    if (!envioEmContingencia || !motivo.empty()) return true;
    aviso("Atenção! Informe o motivo da Contingência para prosseguir! ");
    return false;
}

// The XML to keep of a document: the reply's own, else the one `busca` asks
// the gateway for (nothing when that fails); a refusal text is kept as two
// blanks.
template <class Cliente, class F>
std::string xmlDoDocumento(const Cliente& cliente, std::string xml, F&& busca) {
    if (xml.empty()) {
        try {
            xml = busca();
        } catch (const core::Abort&) {
            throw;
        } catch (const std::exception&) {
            xml.clear();
        }
    }
    if (cliente.validaExceptionSemRetornarExcecao(xml)) xml = "  ";
    return xml;
}

// A statement on the module's connection kept by the screen (`dono`); an
// empty text leaves it to be set later.
inline db::Query* novaConsulta(std::vector<std::unique_ptr<db::Query>>& dono, const char* nome,
                               const std::string& sql) {
    dono.push_back(std::make_unique<db::Query>(nome));
    db::Query* q = dono.back().get();
    framework::NaConexaoModulo(*q);
    if (!sql.empty()) q->setSql(sql);
    return q;
}

// Runs `passo`; a failure other than an abort is raised again as `prefixo`
// followed by its text.
template <class F>
decltype(auto) comPrefixo(const std::string& prefixo, F&& passo) {
    try {
        return passo();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(prefixo + e.what());
    }
}

// Runs `passo`; a failure other than an abort reselects the page's documents
// and is written in red on the screen's log without the gateway's password.
template <class Tela, class F, class G>
void registraFalha(Tela& t, F&& passo, G&& reseleciona) {
    try {
        passo();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        reseleciona();
        t.exibirLog(t.cliente().ocultaSenha(e.what()), ui::clRed);
    }
}

// The same without a list to reselect.
template <class Tela, class F>
void registraFalha(Tela& t, F&& passo) {
    registraFalha(t, std::forward<F>(passo), [] {});
}

// The page's list (`lista` finds it; none, nothing done) reopened with the
// documents of `selecao`, by their `chave`, ticked again by `marca`; a failure
// is written on the screen's log.
template <class Tela>
void reseleciona(Tela& t, const std::function<db::Query*()>& lista, db::DataSet* selecao, const char* chave,
                 const std::function<void(db::DataSet&)>& marca) {
    try {
        db::Query* l = lista();
        if (!l) return;
        std::vector<core::Variant> ids;
        if (selecao && selecao->active())
            for (selecao->first(); !selecao->eof(); selecao->next()) ids.push_back(selecao->fieldByName(chave).value());
        l->close();
        l->open();
        for (const core::Variant& id : ids)
            if (l->locate(chave, id)) marca(*l);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        t.exibirLog(e.what(), ui::clBlack);
    }
}

// Runs `passo` with the screen's buttons off, on again however it ends.
template <class Tela, class F>
void comBotoesDesligados(Tela& t, F&& passo) {
    t.habilitarBotoes(false, false);
    try {
        passo();
    } catch (...) {
        t.habilitarBotoes(true, false);
        throw;
    }
    t.habilitarBotoes(true, false);
}

// The send of the page's documents: refused in a process without control,
// else `envia` with the buttons off.
template <class Tela, class F>
void enviaComControle(Tela& t, F&& envia) {
    if (t.semControle()) {
        aviso("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.");
        return;
    }
    comBotoesDesligados(t, std::forward<F>(envia));
}

// Runs `passo` unless the caller's flag says it is already running (a grid's
// tick that the step itself changes again).
template <class F>
void semReentrar(bool& emCurso, F&& passo) {
    if (emCurso) return;
    emCurso = true;
    try {
        passo();
    } catch (...) {
        emCurso = false;
        throw;
    }
    emCurso = false;
}

// Observations are changed only on documents in typing: a warning, and false,
// for an empty selection or one whose `campoSituacao` is not "D". The
// selection is left on its first row.
inline bool selecaoEmDigitacao(db::Query* selecao, std::string_view campoSituacao, const std::string& selecione,
                               const std::string& soEmDigitacao) {
    if (!selecao || !selecao->active() || selecao->isEmpty()) {
        aviso(selecione);
        return false;
    }
    for (selecao->first(); !selecao->eof(); selecao->next())
        if (campos::textoLinha(*selecao, campoSituacao) != "D") {
            selecao->first();
            aviso(soEmDigitacao);
            return false;
        }
    selecao->first();
    return true;
}

// The dialog `dlg` shown modally and released however it ends.
template <class Dialogo>
void mostraELibera(Dialogo* dlg) {
    try {
        dlg->showModal();
    } catch (...) {
        dlg->free();
        throw;
    }
    dlg->free();
}

// The observation dialog on the document `id` of origin `origem`.
template <class Dialogo, class Tela>
void abreObservacoes(Tela& t, const core::Variant& id, const char* origem) {
    db::Query& observacoes = t.consultaObservacoes();
    observacoes.close();
    observacoes.paramByName("ID_DOCUMENTO").setValue(id);
    observacoes.paramByName("ORIGEM").setValue(core::Variant(origem));
    observacoes.open();
    mostraELibera(new Dialogo(t));
}

// The cancellation of the page's selection: checked (a refusal aborts),
// confirmed by `pergunta`, the log cleared and the buttons off while
// `cancela` runs; its failure reselects and is written in red; `depois` runs
// after it; the buttons on again however it ends.
template <class Tela>
void cancelaSelecao(Tela& t, const std::string& pergunta, const std::function<void()>& valida,
                    const std::function<void()>& cancela, const std::function<void()>& reseleciona,
                    const std::function<void()>& depois = {}) {
    try {
        valida();
        if (ui::messageDlg(pergunta, ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes) return;
        t.barra().RichProgresso->clearLog();
        t.dadosCancelamento("", "", 0, 0, 0, false);
        t.habilitarBotoes(false, false);
        registraFalha(t, cancela, reseleciona);
        if (depois) depois();
        t.habilitarBotoes(true, false);
    } catch (const core::Abort&) {
        t.habilitarBotoes(true, false);
    }
}

} // namespace EDocPagina
