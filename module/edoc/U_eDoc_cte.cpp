// The CT-e and trip pages of the e-document screen: the two entries, the
// marking of CT-e in their grids with the buttons that follow the marked
// kind, the trip's MDF-e, the observations, the send in batches or one by one,
// the results applied to VELTA_FIS.CTE and the resolve.
#include <algorithm>
#include <set>

#include "U_eDoc.h"
#include "Construcao.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/U_TX2.h"
#include "edoc/U_eDocCTe.h"
#include "framework/ConsultaModulo.h"
#include "operations/U_eDocObservacao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;

using EDocPagina::textoLinha;
using EDocPagina::inteiroLinha;
using EDocPagina::aviso;
using EDocPagina::naReplicacao;
using EDocPagina::comCommit;
using EDocPagina::executaBloco;

namespace {

// The match is case-sensitive, so callers that need any case raise the text with core::upper
// first, as verificarServicoParalisado does.
bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The CT-e builder's log is the screen's.
class TelaCTeEDoc : public EDocCTe::TelaCTe {
public:
    explicit TelaCTeEDoc(TF_eDoc& t) : t_(t) {}
    void exibirLog(const std::string& texto, ui::Color cor) override { t_.exibirLog(texto, cor); }

private:
    // Held by reference. The adapter is created only as a local of enviarLoteCTe, so the screen
    // outlives it.
    TF_eDoc& t_;
};

// The lines of a reply, blank ones dropped.
std::vector<std::string> linhasRetorno(const std::string& texto) {
    std::vector<std::string> r;
    // Trimming serves only the blank test. The line is kept as it came, so the field positions
    // that SeparaCampos cuts later do not shift.
    for (const std::string& l : ClienteEDoc::Linhas(texto))
        if (!core::trim(l).empty()) r.push_back(l);
    return r;
}

// A copy of one marked row. The send and the resolve loop over these copies instead of the query,
// because the query's cursor moves and the batch send closes and reopens it half way.
struct CTeSelecionado {
    int id = 0;
    std::string numero, chave;
    int empresa = 0;
};

// A closed dataset gives an empty list. An open one is walked from start to end and left on its
// first row, so any position the caller held is lost.
std::vector<CTeSelecionado> lerSelecao(db::DataSet& selecao) {
    std::vector<CTeSelecionado> r;
    if (!selecao.active()) return r;
    for (selecao.first(); !selecao.eof(); selecao.next())
        r.push_back({inteiroLinha(selecao, "ID_CTE"), textoLinha(selecao, "NUMERO_DOCUMENTO"),
                     core::trim(textoLinha(selecao, "CHAVE_ACESSO")), inteiroLinha(selecao, "CODIGO_EMPRESA")});
    selecao.first();
    return r;
}

} // namespace

// ---- Set-up -----------------------------------------------------------------------------

void TF_eDoc::montaCTe() {
    auto consulta = [this](const char* nome, const char* sql) { return EDocPagina::novaConsulta(consultas_, nome, sql); };
    Q_VerificaFatVia_MDFe = consulta("Q_VerificaFatVia_MDFe", SQL_eDoc_VerificaFatVia_MDFe);
    Q_MDFeRomaneioViagem = consulta("Q_MDFeRomaneioViagem", SQL_eDoc_MDFeRomaneioViagem);
    Q_VerificaFat_NFe_CTe = consulta("Q_VerificaFat_NFe_CTe", "");
    Q_buscaNotaporCte = consulta("Q_buscaNotaporCte", SQL_eDoc_buscaNotaporCte);
    // The text is set only when the query has none, so one assigned earlier is kept. The same
    // holds for the trip query below.
    if (Q_Cte->sql().empty()) Q_Cte->setSql(SQL_eDoc_Cte);
    if (Q_Viagem->sql().empty()) Q_Viagem->setSql(SQL_eDoc_Viagem);
    // The event holds a single handler, so the one shared with the NF-e list and the one for CT-e
    // are chained here. Assigning either of them alone would drop the other.
    Q_Cte->afterOpen = [this](db::DataSet& d) {
        Q_NFeAfterOpen(d);
        Q_CteAfterOpen(d);
    };
    Q_Viagem->afterOpen = [this](db::DataSet& d) {
        Q_NFeAfterOpen(d);
        Q_ViagemAfterOpen(d);
    };
    // Moving through the trip list is what brings in the MDF-e of another trip while the screen is
    // open.
    Q_Viagem->afterScroll = [this](db::DataSet& d) { Q_ViagemAfterScroll(d); };
    montaCTeLayout();
    montaCTeCancelamento();
    montaMDFe();
    montaDacte();
    montaCartaFrete();
    construcao::AoClicar(btnObservacoesViagem, this, &TF_eDoc::btnObservacoesViagemClick);
    // The event comes for whichever column was edited. Only SEL changes the selection, so edits in
    // other columns must not rebuild it.
    DBTVViagem->OnEditValueChanged = [this](ui::data::GridDBTableView*, ui::data::GridColumn* c) {
        if (c && c->fieldName() == "SEL") cxGridDBTViagemSelPropertiesEditValueChanged(c);
    };
    DBTVCTe->OnEditValueChanged = [this](ui::data::GridDBTableView*, ui::data::GridColumn* c) {
        if (c && c->fieldName() == "SEL") cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(c);
    };
}

// ---- Entries ------------------------------------------------------------------------------

bool TF_eDoc::prepararPaginaCTe(ui::TabSheet* pagina, db::Query* lista, const char* vazio) {
    // 1. The page alone, with the selection buttons and the documents button.
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(false);
    TabSheetNFe->setTabVisible(false);
    for (ui::Button* b : {btnExportaRomaneioExcel, BtnCertificados, btnTermoCompromisso, btnComprovante,
                          btnObservacoesRomaneio, btnObservacoesCompraGado})
        b->setVisible(false);
    PanelSelecao->setVisible(true);
    btnDocumentos->setVisible(true);
    // Observations, undoing the billing and the insurance endorsement belong to the trip page, and
    // the manual endorsement to the other one. This must be settled before the layout below, which
    // gives room only to visible buttons.
    btnObservacoesViagem->setVisible(pagina == TabSheetViagem);
    btnDesfazerFaturamentoCTe->setVisible(pagina == TabSheetViagem);
    btnAverbarSeguro->setVisible(pagina == TabSheetViagem);
    btnAverbarSeguroManual->setVisible(pagina == TabSheetCTe);
    pagina->setTabVisible(true);
    PageControl1->setActivePage(pagina);
    posicionaImpressao("DACTE", 273);
    // The observations button after the auxiliary buttons the page shows.
    int x = 8;
    // Adds up the width of the visible buttons plus a gap of 4. With two visible buttons 100 wide,
    // x goes from 8 to 112 and then 216, where the first button of the next loop is placed.
    for (ui::Button* b : {btnDocumentos, btnComprovante, btnTermoCompromisso, btnObservacoesRomaneio,
                          btnObservacoesCompraGado, BtnCertificados, BtnMonitoramento, btnExportaRomaneioExcel})
        if (b->visible()) x += b->width() + 4;
    for (ui::Button* b : {btnObservacoesViagem, btnDesfazerFaturamentoCTe, btnAverbarSeguro, btnAverbarSeguroManual})
        if (b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }

    // 2. The list; nothing to manage ends here.
    lista->close();
    lista->open();
    // False tells the callers not to show the window. By now the tabs and buttons have already
    // been switched to this page.
    if (lista->isEmpty()) {
        aviso(vazio);
        return false;
    }
    // 3. The gateway of the first row's emitter.
    lista->first();
    // A list without a CNPJ column passes an empty Variant instead of failing.
    const db::Field* cnpj = lista->findField("CNPJ");
    setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
    VerificaVencimentoCertificado("cte");
    carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty()
                                    ? textoLinha(*Q_Parametros, "edoc_motivos_contingencia")
                                    : std::string());
    carregarModosCTe();
    // The send and resolve buttons work on the CT-e of these pages.
    if (!envio)
        envio = [this] { EDocPagina::enviaComControle(*this, [this] { enviarCTe(selecionarCTe()); }); };
    // The active tab is tested at the click, not here, because the MDF-e tab can be opened beside
    // the CT-e page and the same buttons serve both. With neither tab active the click does
    // nothing.
    btnImprime->OnClick = [this](ui::Component*) {
        EDocPagina::registraFalha(*this, [this] {
            if (abaMDFeAtiva()) imprimirMDFe(selecionarMDFe());
            else if (abaCTeAtiva()) imprimirCTe(selecionarCTe());
        });
    };
    btnPreview->OnClick = [this](ui::Component*) {
        EDocPagina::registraFalha(*this, [this] {
            if (abaMDFeAtiva()) previewMDFe(selecionarMDFe());
            else if (abaCTeAtiva()) previewCTe(selecionarCTe());
        });
    };
    btnCancela->OnClick = [this](ui::Component*) {
        if (abaMDFeAtiva()) cancelarMDFeFacade();
        else if (abaCTeAtiva()) cancelarCTeFacade();
    };
    // MDF-e is tested first and leaves early. Only the CT-e path is wrapped in comBotoesDesligados
    // here.
    btnResolve->OnClick = [this](ui::Component*) {
        if (abaMDFeAtiva()) {
            resolverMDFeSelecionados(selecionarMDFe());
            return;
        }
        if (!abaCTeAtiva()) return;
        EDocPagina::comBotoesDesligados(*this, [this] { resolverCTeSelecionados(selecionarCTe()); });
    };
    return true;
}

bool TF_eDoc::preparaViagem() {
    // Forgets the trip of an earlier opening. Otherwise Q_ViagemAfterScroll could find the same id
    // again and skip the search for its MDF-e.
    v_sequencial_viagem_selecionada = 0;
    if (!prepararPaginaCTe(TabSheetViagem, Q_Viagem, "Nenhum documento eletrônico a ser gerenciado")) return false;
    Q_Viagem->first();
    const int viagem = inteiroLinha(*Q_Viagem, "ID_CTE_VIAGEM");
    v_sequencial_viagem_selecionada = viagem;
    // Called directly because the scroll handler ignores a trip whose id is already in
    // v_sequencial_viagem_selecionada, as it is after the line above.
    verificarMDFeViagem(0, viagem);
    return true;
}

bool TF_eDoc::preparaCTe() {
    return prepararPaginaCTe(TabSheetCTe, Q_Cte, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
}

// The modal window opens only when the preparation found rows. With an empty list the user sees
// just the warning.
void TF_eDoc::gerenciarViagem() {
    if (preparaViagem()) showModal();
}

void TF_eDoc::gerenciarCTe() {
    if (preparaCTe()) showModal();
}

// ---- The trip's MDF-e ----------------------------------------------------------------------

void TF_eDoc::verificarMDFeViagem(int sequencial_romaneio, int id_cte_viagem) {
    Q_VerificaFatVia_MDFe->close();
    Q_VerificaFatVia_MDFe->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_VerificaFatVia_MDFe->paramByName("ID_CTE_VIAGEM").setValue(core::Variant(id_cte_viagem));
    Q_VerificaFatVia_MDFe->open();
    if (!Q_VerificaFatVia_MDFe->isEmpty()) habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

void TF_eDoc::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem) {
    Q_MDFe->close();
    // Q_MDFe borrows the text of the query for shipping list and trip. It is closed before the
    // text changes, and the parameters are set afterwards because they belong to the new text.
    Q_MDFe->setSql(Q_MDFeRomaneioViagem->sql().text());
    Q_MDFe->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_MDFe->paramByName("ID_CTE_VIAGEM").setValue(core::Variant(id_cte_viagem));
    Q_MDFe->open();
    // The MDF-e tab is shown only when there is something to manage in it.
    if (!Q_MDFe->isEmpty()) TabSheetMDFe->setTabVisible(true);
}

void TF_eDoc::Q_ViagemAfterScroll(db::DataSet& d) {
    // While the shipping-list page is visible, scrolling the trips must not replace what Q_MDFe
    // holds.
    if (TabSheetRomaneio->tabVisible()) return;
    if (!d.active() || d.isEmpty()) return;
    const int viagem = inteiroLinha(d, "ID_CTE_VIAGEM");
    // The rows are CT-e, and several can share a trip. Going from one row of trip 15 to another
    // row of trip 15 stops here and saves two queries.
    if (viagem == v_sequencial_viagem_selecionada) return;
    v_sequencial_viagem_selecionada = viagem;
    verificarMDFeViagem(0, viagem);
}

namespace {
// Fields are looked up with findField, so a name the query does not return is skipped. That lets a
// caller list alternative names for the same amount, as Q_CteAfterOpen does.
void formataValores(db::DataSet& d, std::initializer_list<const char*> campos) {
    for (const char* c : campos)
        if (db::Field* f = d.findField(c)) f->setDisplayFormat("#,0.00");
}
} // namespace

void TF_eDoc::Q_CteAfterOpen(db::DataSet& d) {
    formataValores(d, {"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"});
}

void TF_eDoc::Q_ViagemAfterOpen(db::DataSet& d) {
    formataValores(d, {"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL"});
}

// ---- Observations -------------------------------------------------------------------------

bool TF_eDoc::validarSelecaoObservacaoCTe(db::Query* selecao) {
    return EDocPagina::selecaoEmDigitacao(
        selecao, "SITUACAO", "Selecione um conhecimento para prosseguir!",
        "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!");
}

void TF_eDoc::btnObservacoesViagemClick(ui::Component*) {
    db::Query* sel = selecionarCTe();
    if (!validarSelecaoObservacaoCTe(sel)) return;
    // The observations opened are those of the first row of the selection.
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(*this, sel->fieldByName("ID_CTE").value(), "CT");
}

// ---- Marking in the grids -------------------------------------------------------------------

namespace {
// Key 1 with the ID_CTE of the grid's records whose SEL reads "1".
void selecionarPorGrade(ui::data::GridDBTableView* grade) {
    // Emptied before anything else, so the ids of an earlier marking never mix with the new ones,
    // and a grid with nothing marked leaves the key empty.
    LimpaClausulaIn(1);
    ui::data::GridColumn* sel = grade->columnByFieldName("SEL");
    ui::data::GridColumn* id = grade->columnByFieldName("ID_CTE");
    if (!sel || !id) return;
    // Brings the grid up to date with the value just posted. Without it the loop could read the
    // old mark.
    grade->refresh();
    for (const ui::data::ViewRow& v : grade->expandedRows()) {
        // Only data rows carry a record to read. Rows of other kinds, such as group headings, are
        // passed over.
        if (v.kind != ui::data::ViewRow::Kind::Data) continue;
        const core::Variant s = grade->value(v.record, sel);
        if (s.isNull() || s.toString() != "1") continue;
        const core::Variant i = grade->value(v.record, id);
        if (!i.isNull()) InsereClausulaIn(1, core::Variant(i.toDouble()));
    }
}
} // namespace

void TF_eDoc::selecionarCTeViagemGrade() { selecionarPorGrade(DBTVViagem); }
void TF_eDoc::selecionarCTeAvulsoGrade() { selecionarPorGrade(DBTVCTe); }

void TF_eDoc::habilitarBotoesPorEspecieCTe() {
    // Closed and reopened so that it reflects the marks just gathered, which is why both handlers
    // rebuild the clause before calling this method.
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    // With several CT-e marked, the last row of the selection alone decides which buttons are
    // enabled.
    Q_CTeSelecionado->last();
    const std::string especie = textoLinha(*Q_CTeSelecionado, "ESPECIE");
    // The comparison is exact: "CTe" and "CT" are different kinds. The first gets the sending
    // buttons, the second keeps print and preview, and any other value falls to the last branch.
    if (especie == "CTe") {
        habilitarBotoes(true, false);
        btnObservacoesViagem->setEnabled(true);
        btnDocumentos->setEnabled(true);
    } else if (especie == "CT") {
        for (ui::Button* b : {btnEnvia, btnResolve, btnCancela, btnEncerra, btnReenvia, btnExporta, btnInutiliza,
                              btnDocumentos, BtnCertificados})
            b->setEnabled(false);
        btnImprime->setEnabled(true);
        btnPreview->setEnabled(true);
        btnTermoCompromisso->setVisible(false);
    } else {
        habilitarBotoes(false, true);
    }
    // Comes after the branches because it overrides them. A row of kind "CT" with this flag at 1
    // has btnCancela disabled above and enabled again here.
    if (inteiroLinha(*Q_CTeSelecionado, "DOCUMENTO_EMITIDO_FORA_SISTEMA") == 1) btnCancela->setEnabled(true);
}

void TF_eDoc::cxGridDBTViagemSelPropertiesEditValueChanged(ui::Component*) {
    // Posting and refreshing can raise the edit event again. The flag is shared with the handler
    // of the other grid, so neither runs inside the other.
    EDocPagina::semReentrar(tratandoSelecaoCTe_, [this] {
        // The mark is still pending in the edited row, so it is posted before the grid is read.
        if (Q_Viagem->active() && Q_Viagem->isEditing()) Q_Viagem->post();
        selecionarCTeViagemGrade();
        habilitarBotoesPorEspecieCTe();
    });
}

void TF_eDoc::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(ui::Component*) {
    // Same order as on the trip page: post, gather the marks, then set the buttons. Changing it
    // would set the buttons for the previous selection.
    EDocPagina::semReentrar(tratandoSelecaoCTe_, [this] {
        if (Q_Cte->active() && Q_Cte->isEditing()) Q_Cte->post();
        selecionarCTeAvulsoGrade();
        habilitarBotoesPorEspecieCTe();
    });
}

// ---- Send ---------------------------------------------------------------------------------

std::string TF_eDoc::motivoContingenciaCTe() const {
    // The combo may not exist. The empty text returned then counts as no reason given.
    return ComboBoxMotivoContingencia ? core::trim(ComboBoxMotivoContingencia->text()) : std::string();
}

// Runs the checks one after another and gathers the outcome in ok instead of leaving at the first
// failure, so the user sees all the warnings at once. "E" stands for send, and any other value is
// treated as resolve.
bool TF_eDoc::validarSelecaoCTe(const std::string& operacao) {
    db::Query& q = *Q_CTeSelecionado;
    // 1. Something selected.
    bool ok = EDocPagina::temSelecao(q, "Atenção! Selecione um CTe para prosseguir! ");
    // 2. The states and the closing.
    {
        db::Query v("Q_ValidaSelecaoCTe");
        framework::NaConexaoModulo(v);
        v.setSql(SQL_eDoc_ValidaSelecaoCTe);
        // The state the CT-e must be in: typing (D) to send, processing (P) to resolve.
        v.paramByName("SITUACAO").setValue(core::Variant(operacao == "E" ? "D" : "P"));
        if (!EDocPagina::nenhumForaDoEstado(v, operacao == "E"
                                                   ? "Atenção! Somente é permitido enviar CTe fechado e em Digitação!\n"
                                                     "Utilize o botão resolver caso tenha CTe em Processamento."
                                                   : "Atenção! Somente é permitido resolver CTe em Processamento!\n"
                                                     "Utilize o botão enviar caso tenha CTe em Digitação."))
            ok = false;
    }
    // 3. On the shipping-list page: the NF-e each CT-e carries must be authorised.
    if (Q_VerificaFat_NFe_CTe->active() && !Q_VerificaFat_NFe_CTe->isEmpty()) {
        std::string lista;
        for (const CTeSelecionado& c : lerSelecao(q)) {
            Q_buscaNotaporCte->close();
            Q_buscaNotaporCte->paramByName("ID_CTE").setValue(core::Variant(c.id));
            Q_buscaNotaporCte->open();
            // A CT-e for which the search finds no NF-e has nothing to wait for and passes.
            if (Q_buscaNotaporCte->isEmpty()) continue;
            Q_buscaNotaporCte->first();
            if (textoLinha(*Q_buscaNotaporCte, "SITUACAO") == "A") continue;
            if (!lista.empty()) lista += ", ";
            // Builds the text of the warning, for example "CTe 10 - NFe 55, CTe 11 - NFe 56".
            lista += "CTe " + c.numero + " - NFe " + textoLinha(*Q_buscaNotaporCte, "NUMERO_DOCUMENTO");
        }
        // Only the send is held back by an NF-e not yet authorised. A resolve goes on, since its
        // CT-e has already left typing.
        if (operacao == "E" && !lista.empty()) {
            aviso("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\nVerifique: \n" + lista);
            ok = false;
        }
    }
    // 4. A contingency needs its reason.
    if (!EDocPagina::motivoInformado(operacao == "E" && obterFormaEmissaoCTe().codigo == 5, motivoContingenciaCTe()))
        ok = false;
    return ok;
}

void TF_eDoc::enviarCTe(db::Query* selecao) {
    if (!selecao) return;
    EDocPagina::registraFalha(
        *this,
        [&] {
            // Validation comes before the log is cleared and before any CT-e is claimed, so a
            // refused selection changes nothing in the database.
            if (!validarSelecaoCTe("E")) return;
            if (!selecao->isEmpty()) atualizarStatusServicoCTe();
            RichProgresso->clearLog();
            TRetornoManager ultimo;
            enviarLoteCTe(selecao, ultimo);
            exibirLog("", ui::clBlack);
            // An optional hook, reached only when the send returned without throwing. It receives
            // the whole selection, not only the CT-e that were authorised.
            if (ganchosCTe.averbarSeguro) ganchosCTe.averbarSeguro(*selecao);
        },
        [&] { reselecionarCTe(selecao); });
}

// Writes the chosen form to the row and then adjusts the access key to it. It must run after the
// claim and before the text is built, because the key is changed only in state P and the text has
// to carry the final key.
void TF_eDoc::setarFormaEmissaoCTe(TCTe& cte, const std::string& motivo) {
    const TFormaEmissao forma = obterFormaEmissaoCTe();
    cte.descricaoFormaEmissao = forma.descricao;
    // The CASE expressions have no ELSE, so a form other than 5 sets the contingency date and
    // reason to null. A CT-e that was once in contingency and now goes out in normal form loses
    // both.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET FORMA_EMISSAO = :FORMA_EMISSAO,\n"
                         "       CONTINGENCIA_DATA = CASE WHEN :FORMA_EMISSAO = 5 THEN SYSDATE END,\n"
                         "       CONTINGENCIA_JUSTIFICATIVA = CASE WHEN :FORMA_EMISSAO = 5 THEN :JUSTIFICATIVA END\n"
                         " WHERE ID_CTE = :ID_CTE"),
               {{"FORMA_EMISSAO", core::Variant(static_cast<int>(forma.codigo))},
                {"JUSTIFICATIVA", core::Variant(motivo)},
                {"ID_CTE", core::Variant(cte.id_cte)}},
               "Problemas ao setar a forma de Emissão do CTe! ");
    // A CT-e not yet sent takes the form's digit in its key: the send claimed
    // it from typing (P) just before, and its text is written next.
    auto q = framework::ConsultaModulo("SELECT CHAVE_ACESSO FROM VELTA_FIS.CTE WHERE ID_CTE = :ID_CTE AND SITUACAO = 'P'",
                                       "Q_ChaveCTe");
    q->paramByName("ID_CTE").setValue(core::Variant(cte.id_cte));
    q->open();
    // No row in state P, or a row without a key, leaves the key as it is.
    if (q->isEmpty() || q->fieldByName("CHAVE_ACESSO").isNull()) return;
    const std::string chave = q->fieldByName("CHAVE_ACESSO").asString();
    const std::string nova = EDocCTe::chaveNaForma(chave, forma.codigo);
    // The second update is skipped when the key already has the digit of the form.
    if (nova != chave)
        executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET CHAVE_ACESSO = :CHAVE WHERE ID_CTE = :ID_CTE"),
                     {{"CHAVE", core::Variant(nova)}, {"ID_CTE", core::Variant(cte.id_cte)}},
                     "Problemas ao setar a forma de Emissão do CTe! ");
}

// Sends the selection in one of two ways, chosen by the company's CT-e version: a single batch
// whose reply is applied line by line, or one request per CT-e. The retorno parameter ends with
// the last result applied.
void TF_eDoc::enviarLoteCTe(db::Query* selecao, TRetornoManager& retorno) {
    ClienteEDoc::ClienteManagerEDoc& cliente = *cliente_;
    // Checked before any claim, so the refusal leaves every CT-e in typing.
    if (cliente.consultarNumeracaoAutomatica("CTE") == "1")
        throw core::Exception("Atenção! Operação não permitida!\n    O ducumento CT-e está com numeração\n"
                              "      automática ativa no ManagerEdoc.");
    const std::vector<CTeSelecionado> cte = lerSelecao(*selecao);
    if (cte.empty()) return;
    TelaCTeEDoc log(*this);
    // The company of the first CT-e supplies the builder's parameters, and the version, for the
    // whole selection.
    EDocCTe::TGeradorCTe gerador(log, cte.front().empresa);
    if (!gerador.Q_Parametros.active()) {
        gerador.Q_Parametros.paramByName("codigo_empresa").setValue(core::Variant(cte.front().empresa));
        gerador.Q_Parametros.open();
    }
    const std::string versao = core::trim(textoLinha(gerador.Q_Parametros, "VERSAO_CTE_MODAL"));
    const std::string motivo = motivoContingenciaCTe();

    // P1 to P4: the claim from typing (a CT-e another user took first is
    // left out with its red line), the form, the text.
    std::vector<int> assumidos;
    // Counts the CT-e taken by other users, to tell a batch emptied by them from one emptied by
    // validation.
    int naoAssumidos = 0;
    // The order matters: claim, form, text. False means that another user holds the CT-e and the
    // caller must leave it out. An exception after the claim goes up with the row already in P.
    auto preparar = [&](TCTe& doc, const std::string& numero) {
        if (!EDocPagina::assumeCTe(doc.id_cte, "D")) {
            EDocPagina::naoAssumido(*this, "CTe " + numero, "D", false);
            ++naoAssumidos;
            return false;
        }
        // Remembered so that the batch reply is applied only to CT-e claimed in this call.
        assumidos.push_back(doc.id_cte);
        setarFormaEmissaoCTe(doc, motivo);
        // When installed, the hook replaces the builder. Either way doc is filled in place, and
        // the caller reads its lines from there.
        if (ganchosCTe.gerarTX2) ganchosCTe.gerarTX2(doc);
        else gerador.gerarTX2CTe(doc);
        return true;
    };
    auto assumido = [&](int id) { return std::find(assumidos.begin(), assumidos.end(), id) != assumidos.end(); };

    // Anything other than exactly "4.00", a missing version included, goes as a batch.
    if (versao != "4.00") {
        exibirLog("Montando lote de envio CTe...", ui::clBlack);
        EDocCTe::Linhas lote;
        // The header opens the batch, and the number it returns is what the reply is asked for
        // further down.
        const double numeroLote = gerador.gerarCabecalhoLoteCTe(lote);
        int adicionados = 0;
        for (const CTeSelecionado& c : cte) {
            // Validated before the claim, so a CT-e with invalid tags stays in typing and out of
            // the batch.
            if (!gerador.validarTagsCTe(c.numero, c.id)) continue;
            TCTe doc;
            doc.id_cte = c.id;
            if (!preparar(doc, c.numero)) continue;
            lote.insert(lote.end(), doc.CTe.begin(), doc.CTe.end());
            ++adicionados;
            exibirLog("CTe " + c.numero + " adicionado ao lote.", ui::clBlack);
        }
        // Nothing left to send once the others' CT-e are left out.
        if (adicionados == 0 && naoAssumidos > 0) return;
        if (adicionados > 0) exibirLog("Enviando Lote...aguardando retorno da SEFAZ", ui::clBlack);
        cliente.validaException(cliente.envia(TipoDocumento::CTe, TX2::TextoTX2(lote)));
        // The reply comes from a separate query by batch number, written without decimals: 15
        // becomes "15".
        const std::string resposta =
            cliente.consultarLote(TipoDocumento::CTe, ClienteEDoc::CamposCTeLote, core::formatFloat("0", numeroLote));
        cliente.validaException(resposta);
        // Reopened because setarFormaEmissaoCTe may have changed keys in the table. The locate
        // below searches by key and would miss those rows in the old data.
        selecao->close();
        selecao->open();
        const std::string forma = obterFormaEmissaoCTe().descricao;
        for (const std::string& linha : linhasRetorno(resposta)) {
            EDocPagina::registraFalha(*this, [&] {
                const auto campos = ClienteEDoc::SeparaCampos(linha, cliente.delimitador());
                // The key is the second field of a reply line, so a shorter line has none and is
                // skipped.
                if (campos.size() < 2) return;
                const std::string chave = core::trim(campos[1]);
                if (chave.empty() || !selecao->locate("CHAVE_ACESSO", core::Variant(chave))) return;
                if (!assumido(inteiroLinha(*selecao, "ID_CTE"))) return;   // another user's send
                TRetornoManager r;
                cliente.tratarRetornoManager(inteiroLinha(*selecao, "ID_CTE"), chave, r, false, forma, linha,
                                             TipoDocumento::CTe);
                atualizarSituacaoCTe(r, false);
                exibirRetornoCTe(r);
                retorno = r;
            });
        }
        return;
    }

    // One request per CT-e, in the grid's display order.
    ui::data::GridDBTableView* grade = PageControl1->activePage() == TabSheetViagem ? DBTVViagem : DBTVCTe;
    std::vector<CTeSelecionado> ordem;
    if (ui::data::GridColumn* col = grade->columnByFieldName("NUMERO_DOCUMENTO")) {
        // Refreshed so that the order read is the one now on screen.
        grade->refresh();
        for (const ui::data::ViewRow& v : grade->expandedRows()) {
            if (v.kind != ui::data::ViewRow::Kind::Data) continue;
            const core::Variant n = grade->value(v.record, col);
            if (n.isNull()) continue;
            // Matches by document number but avoids repeats by id. If two CT-e share number 10,
            // the first row showing 10 adds both and the second row adds none.
            for (const CTeSelecionado& c : cte)
                if (c.numero == n.toString() &&
                    std::none_of(ordem.begin(), ordem.end(), [&](const CTeSelecionado& o) { return o.id == c.id; }))
                    ordem.push_back(c);
        }
    }
    for (const CTeSelecionado& c : ordem) {
        EDocCTe::Linhas texto{"Formato=tx2"};
        TCTe doc;
        doc.id_cte = c.id;
        doc.chave_acesso = c.chave;
        if (gerador.validarTagsCTe(c.chave, c.id)) {
            // A CT-e held by another user is skipped, and the loop goes on with the next.
            if (!preparar(doc, c.numero)) continue;
            texto.insert(texto.end(), doc.CTe.begin(), doc.CTe.end());
            exibirLog("CTe " + c.numero + " enviado a SEFAZ.", ui::clBlack);
            exibirLog("CTe " + c.numero + " aguardando retorno da SEFAZ", ui::clBlack);
        }
        // Not wrapped in registraFalha, so an exception here ends the loop. The CT-e still waiting
        // have not been claimed and remain in typing.
        cliente.validaException(cliente.envia(TipoDocumento::CTe, TX2::TextoTX2(texto)));
        // The builder receives doc by reference and may have put a new key there. The key read
        // with the selection is only the fallback.
        const std::string chave = doc.chave_acesso.empty() ? c.chave : doc.chave_acesso;
        TRetornoManager r;
        consultarCTePorChave(chave, r, c.id);
        // Only an authorisation is applied at once. In any other case the claimed row is left as
        // it is, and one still in P can be taken up by the resolve.
        if (r.situacao != "A") continue;
        EDocPagina::registraFalha(*this, [&] {
            atualizarSituacaoCTe(r, false);
            exibirRetornoCTe(r);
            exibirLog("", ui::clBlack);
            retorno = r;
        });
    }
}

// ---- Results ------------------------------------------------------------------------------

void TF_eDoc::atualizarSituacaoCTe(TRetornoManager& r, bool descartar) {
    salvarXmlCTe(r);
    const int id = static_cast<int>(r.id_documento);
    if (r.situacao == "A") setarSituacaoCTeAutorizado(id, r);
    else if (r.situacao == "G") setarSituacaoCTeDenegado(id);
    else if (r.situacao == "C") setarSituacaoCTeCancelado(r.chaveAcesso, "R", id);
    else if (r.situacao == "P") setarSituacaoCTeProcessamento(id);
    else if (r.situacao == "D" && descartar) {
        descartarCTe(r.chaveAcesso);
        setarSituacaoCTeDigitacao(id);
    }
}

void TF_eDoc::salvarXmlCTe(const TRetornoManager& r) {
    try {
        const std::string xml = EDocPagina::xmlDoDocumento(
            *cliente_, r.xmlDestinatario, [&] { return cliente_->xml(TipoDocumento::CTe, r.chaveAcesso); });
        // With no XML obtained, the one already stored is kept.
        if (xml.empty()) return;
        db::Query q("Q_XmlCTe");
        framework::NaConexaoModulo(q);
        q.setSql("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :ARQUIVO_CTE WHERE ID_CTE = :ID_CTE");
        // Declared as Memo before the value is given, so the XML is bound as long text and not as
        // an ordinary string.
        q.paramByName("ARQUIVO_CTE").setDataType(db::FieldType::Memo);
        q.paramByName("ARQUIVO_CTE").setValue(core::Variant(xml));
        q.paramByName("ID_CTE").setValue(core::Variant(r.id_documento));
        q.execSQL();
    } catch (const core::Abort&) {
        // Abort passes through untouched. Caught by the handler below, it would be turned into an
        // error message.
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao setar o XML no CTe!\n") + e.what());
    }
}

void TF_eDoc::setarSituacaoCTeProcessamento(int id_cte) {
    // Besides the state, records the database user as the one who transmitted.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                         "WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "Problemas ao setar a CTe em processamento\n");
}

void TF_eDoc::setarSituacaoCTeDigitacao(int id_cte) {
    // Returning to typing also puts the form back to 1, the normal one, so an earlier contingency
    // does not stay with the CT-e.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "Problemas ao setar a CTe em digitação\n");
}

void TF_eDoc::setarSituacaoCTeAutorizado(int id_cte, const TRetornoManager& r) {
    // Guards the authorisation data: a result in another state can never write its date and
    // protocol here.
    if (r.situacao != "A") return;
    // The date arrives as text and must follow day/month/year with a 24-hour time, or the
    // conversion fails.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'A',\n"
                         "       DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'),\n"
                         "       NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO\n"
                         " WHERE ID_CTE = :ID_CTE"),
               {{"DATA_AUTORIZACAO", core::Variant(r.dataAutorizacao)},
                {"NUMERO_PROTOCOLO", core::Variant(r.protocolo)},
                {"ID_CTE", core::Variant(id_cte)}},
               "Problemas ao setar a CTe para Autorizada\n");
}

void TF_eDoc::setarSituacaoCTeDenegado(int id_cte) {
    executaBloco("Q_AtualizaCTe", naReplicacao("UPDATE VELTA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "");
    // The package call follows the change of state. Its last argument, 'G', tells a denial from
    // the 'C' used by the cancellation.
    executaBloco("Q_AtualizaCTe", comCommit("VELTA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G')"), {{"ID_CTE", core::Variant(id_cte)}},
               "");
}

void TF_eDoc::setarSituacaoCTeCancelado(const std::string& chave_acesso, const std::string& tipo, double id_cte) {
    const std::string prefixo = "Problemas ao setar a CTe Cancelado\n";
    TRetornoManager lido;
    // Both queries to the gateway come before the update, so if either fails the row is not marked
    // as cancelled. They share the prefix, so the user sees the same heading whichever failed.
    const std::string xml = EDocPagina::comPrefixo(prefixo, [&] {
        consultarCTePorChave(chave_acesso, lido, id_cte);
        return consultarXmlCancelamentoCTe(chave_acesso);
    });
    executaBloco("Q_AtualizaCTe", naReplicacao("UPDATE VELTA_FIS.CTE SET SITUACAO = 'C', XML_CANCELAMENTO = :XML_CANCELAMENTO,\n"
                            "       DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'dd/MM/YYYY HH24:MI:ss')\n"
                            " WHERE ID_CTE = :ID_CTE"),
               {{"XML_CANCELAMENTO", core::Variant(xml)},
                {"DATA_CANCELAMENTO", core::Variant(lido.dataCancelamento)},
                {"ID_CTE", core::Variant(id_cte)}},
               prefixo);
    // The package runs only for type "R", which is what atualizarSituacaoCTe passes. Other types
    // stop after the row update.
    if (tipo == "R")
        executaBloco("Q_AtualizaCTe", comCommit("VELTA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'C')"),
                   {{"ID_CTE", core::Variant(id_cte)}}, prefixo);
}

std::string TF_eDoc::consultarXmlCancelamentoCTe(const std::string& chave) {
    return cliente_->consultarXmlCancelamento(TipoDocumento::CTe, chave);
}

void TF_eDoc::descartarCTe(const std::string& chave) {
    try {
        cliente_->validaException(cliente_->descarta(TipoDocumento::CTe, chave));
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The fragment searched for next stops before the last vowel, so it matches both
        // "encontrado" and "encontrada".
        const std::string m = e.what();
        // The gateway no longer holds it: nothing left to discard.
        if (contem(m, "não foi encontrad")) return;
        throw core::Exception("Problemas ao descartar CTe do Manager e-Doc!" + m);
    }
}

void TF_eDoc::exibirRetornoCTe(const TRetornoManager& r) {
    const std::string inicio = "CTe: " + r.numero_documento + " : Resultado: ";
    const std::string comCodigo = inicio + core::trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
    // Must come before the general test for P, which would paint an FS-DA contingency red. These
    // cases also leave out the return code, while the others read like "CTe: 123 : Resultado: 100
    // " followed by the description.
    if (r.situacao == "C" || (r.situacao == "P" && r.descricaoFormaEmissao == "FS-DA"))
        exibirLog(inicio + r.descricaoRetorno, ui::clGreen);
    else if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G")
        exibirLog(comCodigo, ui::clRed);
    else if (r.situacao == "A")
        exibirLog(comCodigo, ui::clGreen);
    else
        exibirLog(comCodigo, ui::clBlack);
}

void TF_eDoc::reselecionarCTe(db::DataSet* selecao) {
    // Passes a function instead of the list itself, so the list of the active tab is looked up
    // when the marks are put back by ID_CTE.
    EDocPagina::reseleciona(
        *this, [this] { return queryAbaAtiva(nullptr); }, selecao, "ID_CTE",
        [this](db::DataSet& lista) { defineSel(lista, 1); });
}

void TF_eDoc::consultarCTePorChave(const std::string& chave, TRetornoManager& r, double id_cte) {
    cliente_->consultarCTePorChave(chave, r, id_cte);
}

// NF-e is the default: whatever tab is neither MDF-e nor CT-e is queried as NF-e.
void TF_eDoc::consultarPorChaveAbaAtiva(const std::string& chave, TRetornoManager& r, double id) {
    if (abaMDFeAtiva()) consultarMDFePorChave(chave, r, id);
    else if (abaCTeAtiva()) consultarCTePorChave(chave, r, id);
    else cliente_->consultarNFePorChave(chave, r, id);
}

// ---- Resolve -------------------------------------------------------------------------------

bool TF_eDoc::verificarServicoParalisado(const std::string& resposta) {
    const std::string m = core::upper(resposta);
    // Requires the code and the word together, since the digits 108 or 109 alone could be part of
    // a key or a protocol number. The word is compared in capitals, so the case of the reply does
    // not matter.
    if (contem(resposta, "108") && contem(m, "PARALISADO")) {
        exibirLog("SEFAZ: Serviço paralizado Momentaneamente", ui::clRed);
        return true;
    }
    if (contem(resposta, "109") && contem(m, "PARALISADO")) {
        exibirLog("SEFAZ: Serviço paralizado sem Previsão", ui::clRed);
        return true;
    }
    return false;
}

void TF_eDoc::resolverCTeSelecionados(db::Query* selecao) {
    if (!selecao) return;
    RichProgresso->clearLog();
    // Form 1 is the normal one. The test comes before the selection is read, so in contingency
    // nothing is queried or changed.
    if (obterFormaEmissaoCTe().codigo != 1) {
        aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        return;
    }
    EDocPagina::registraFalha(
        *this,
        [&] {
            if (!validarSelecaoCTe("R")) return;
            if (!selecao->isEmpty()) atualizarStatusServicoCTe();
            for (const CTeSelecionado& c : lerSelecao(*selecao)) {
                TRetornoManager r;
                // Failures other than Abort are logged inside resolverCTe, so one CT-e that cannot
                // be resolved does not stop the rest.
                resolverCTe(c.id, c.chave, r);
                exibirLog("", ui::clBlack);
            }
            if (ganchosCTe.averbarSeguro) ganchosCTe.averbarSeguro(*selecao);
        },
        [&] { reselecionarCTe(selecao); });
}

void TF_eDoc::resolverCTe(int id_cte, const std::string& chave, TRetornoManager& r) {
    // States the gateway still has to settle. With "P" or "REJEITADA" the resolve is requested.
    // With "A" or "C" the answer just read is applied directly.
    static const std::set<std::string> pendentes = {"P", "", "REGISTRADA", "ENVIADA", "REJEITADA"};
    try {
        exibirLog("Consultando CTe ...", ui::clBlack);
        // Always asks for the current state first, because the gateway may have finished since the
        // send, and then no resolve is needed.
        consultarCTePorChave(chave, r, id_cte);
        if (pendentes.count(r.situacao) == 0) {
            // The gateway has its final answer.
            if (r.descricaoRetorno.empty()) r.descricaoRetorno = "CTe Resolvido, faça as correções e transmita novamente";
        } else {
            exibirLog("Setando parâmetros ...", ui::clBlack);
            exibirLog("Resolvendo CTe...", ui::clBlack);
            try {
                const std::string resposta = cliente_->resolve(TipoDocumento::CTe, chave);
                // Looked at before the general validation, so that the log names the stopped
                // service in plain words.
                if (verificarServicoParalisado(resposta))
                    throw core::Exception("Resolve do CTe não realizado: serviço da SEFAZ paralisado.");
                cliente_->validaException(resposta);
            } catch (const core::Abort&) {
                throw;
            } catch (const std::exception& e) {
                // Discards the gateway's copy unless the error says it has none, and only then
                // returns the row to typing. If the discard itself fails, the row stays in
                // processing. The original error is then passed to the outer handler, which logs
                // it.
                if (!contem(e.what(), "EspdManCTeHandleNotFoundException")) descartarCTe(chave);
                setarSituacaoCTeDigitacao(id_cte);
                throw;
            }
            // Fills r again, now with the outcome of the resolve in place of the pending state
            // read above.
            cliente_->tratarRetornoManager(id_cte, chave, r, true, "", "", TipoDocumento::CTe);
        }
        exibirLog("Processando retorno...", ui::clBlack);
        // True makes a result in D be discarded at the gateway and its row returned to typing,
        // ready to be corrected and sent again.
        atualizarSituacaoCTe(r, true);
        exibirRetornoCTe(r);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
    }
}
