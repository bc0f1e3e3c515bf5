// The CT-e and trip pages of the e-document screen: the two tabs, the two
// entries, the marking of CT-e in their grids with the buttons that follow the
// marked kind, the trip's MDF-e, the observations, the send in batches or one
// by one, the results applied to VELTA_FIS.CTE and the resolve.
#include "edoc/pages/cte/CTeEDoc.h"

#include <algorithm>
#include <set>

#include "edoc/pages/KitSelecao.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "framework/Construcao.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/tx2/U_eDocCTe.h"
#include "framework/ConsultaModulo.h"
#include "edoc/operations/U_eDocObservacao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/pages/KitEstado.h"
#include "framework/CamposLinha.h"

using namespace Funcoes;
using ClienteEDoc::TCTe;
using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TipoDocumento;
using ClienteEDoc::TRetornoManager;
using EDoc::CTeEDoc;

using campos::textoLinha;
using campos::inteiroLinha;
using EDocPagina::aviso;
using EDocPagina::naReplicacao;
using EDocPagina::comCommit;
using EDocPagina::executaBloco;

namespace {

// Runs the CT-e and trip tabs, from the opening of their lists to the state each document ends in.
// Marks in a grid become ids in key 1 of the IN-clause store, after which Q_CTeSelecionado is
// reopened and drives validation, send and resolve. A send claims each CT-e from D to P, sets its
// emission form, builds its text and hands it to the gateway. Replies come back as a
// TRetornoManager and go through atualizarSituacaoCTe, which stores XML and state, and then
// exibirRetornoCTe, which logs them. A resolve ends in the same two steps, but there a document
// answered as D is discarded and returned to typing.
bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The CT-e builder's log is the screen's.
class TelaCTeEDoc : public EDocCTe::TelaCTe {
public:
    explicit TelaCTeEDoc(EDoc::TelaEDoc& t) : t_(t) {}
    void exibirLog(const std::string& texto, ui::Color cor) override { t_.exibirLog(texto, cor); }

private:
    EDoc::TelaEDoc& t_;
};

// The lines of a reply, blank ones dropped.
std::vector<std::string> linhasRetorno(const std::string& texto) {
    std::vector<std::string> r;
    for (const std::string& l : ClienteEDoc::Linhas(texto))
        if (!core::trim(l).empty()) r.push_back(l);
    return r;
}

// A copy of the selected rows' data, so that loops over it keep working while the selection query
// is closed, reopened or moved.
struct CTeSelecionado {
    int id = 0;
    std::string numero, chave;
    int empresa = 0;
};

// A closed selection gives an empty vector. The walk moves the cursor, which is put back on the
// first row for the next reader.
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

CTeEDoc::CTeEDoc(EDoc::TelaEDoc& t, EDoc::PaginaMDFe& m) : tela(t), barra(t.barra()), mdfe(m) {
    Q_Cte = consulta("Q_Cte", SQL_eDoc_Cte);
    Q_Viagem = consulta("Q_Viagem", SQL_eDoc_Viagem);
    // The trip page of a shipping list: the trips of its notes' CT-e instead of key 14's.
    {
        std::string sql = SQL_eDoc_Viagem;
        const std::string chave14 = "(SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 14)";
        // The key 14 subquery has to appear in SQL_eDoc_Viagem character for character: if it is
        // not found, replace throws std::out_of_range and the page cannot be constructed.
        sql.replace(sql.find(chave14), chave14.size(),
                    std::string("(") + SQL_eDoc_ViagensRomaneio + ")");
        Q_ViagemCteNfe = consulta("Q_ViagemCteNfe", sql);
    }
    Q_CTeSelecionado = consulta("Q_CTeSelecionado", SQL_eDoc_CTeSelecionado);
    // Ticking a row edits and posts SEL on these queries; cached updates keep those posts in
    // memory instead of sending them to the database.
    for (db::Query* q : {Q_Cte, Q_Viagem, Q_CTeSelecionado}) q->setCachedUpdates(true);
    fontes_.push_back(std::make_unique<db::DataSource>("DS_Cte", Q_Cte));
    DS_Cte = fontes_.back().get();
    fontes_.push_back(std::make_unique<db::DataSource>("DS_Viagem", Q_Viagem));
    DS_Viagem = fontes_.back().get();
    // Runs at each opening of the list: first the general money format, then the columns named in
    // Q_CteAfterOpen.
    Q_Cte->afterOpen = [this](db::DataSet& d) {
        EDocPagina::formataValores(d);
        Q_CteAfterOpen(d);
    };
    Q_Viagem->afterOpen = [this](db::DataSet& d) {
        EDocPagina::formataValores(d);
        Q_ViagemAfterOpen(d);
    };
    Q_Viagem->afterScroll = [this](db::DataSet& d) { Q_ViagemAfterScroll(d); };
    Q_VerificaFat_NFe_CTe = consulta("Q_VerificaFat_NFe_CTe", SQL_eDoc_VerificaFat_NFe_CTe);
    Q_buscaNotaporCte = consulta("Q_buscaNotaporCte", SQL_eDoc_buscaNotaporCte);
}

// The data sources are owned by this object through fontes_, so the views let go of them before
// they are destroyed.
CTeEDoc::~CTeEDoc() {
    for (ui::data::GridDBTableView* v : {DBTVCTe, DBTVViagem})
        if (v) v->setDataSource(nullptr);
}

db::Query* CTeEDoc::consulta(const char* nome, const std::string& sql) {
    return EDocPagina::novaConsulta(consultas_, nome, sql);
}

// Lays the visible buttons side by side from x, 4 pixels apart, and returns the next free
// position. With x at 100 and two visible buttons 80 and 60 wide, they land at 100 and 184 and the
// result is 248. Hidden buttons take no room.
int CTeEDoc::posicionarBotoes(int x) {
    for (ui::Button* b : {btnObservacoesViagem, btnDesfazerFaturamentoCTe, btnAverbarSeguro, btnAverbarSeguroManual})
        if (b && b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }
    return x;
}

// Whatever tab is active other than the trip's counts as the CT-e tab. listaAtiva and gradeAtiva
// both rest on this test, so the list and the grid they give belong together.
bool CTeEDoc::naViagem() const { return barra.PageControl1->activePage() == TabSheetViagem; }

db::Query* CTeEDoc::listaAtiva() const { return naViagem() ? Q_Viagem : Q_Cte; }

ui::data::GridDBTableView* CTeEDoc::gradeAtiva() const { return naViagem() ? DBTVViagem : DBTVCTe; }

// ---- Entries ------------------------------------------------------------------------------

bool CTeEDoc::prepararPaginaCTe(ui::TabSheet* pagina, db::Query* lista, const char* vazio) {
    // 1. The page alone, with the selection buttons and the documents button.
    tela.mostrarSomente(pagina);
    for (ui::Button* b : {barra.btnExportaRomaneioExcel, barra.BtnCertificados, barra.btnTermoCompromisso, barra.btnComprovante,
                          barra.btnObservacoesRomaneio, barra.btnObservacoesCompraGado})
        b->setVisible(false);
    barra.PanelSelecao->setVisible(true);
    barra.btnDocumentos->setVisible(true);
    // Three of the page's own buttons go with the trip tab, and btnAverbarSeguroManual with the
    // CT-e tab. They are set before posicionaImpressao so that the row is laid out with their
    // final visibility.
    btnObservacoesViagem->setVisible(pagina == TabSheetViagem);
    btnDesfazerFaturamentoCTe->setVisible(pagina == TabSheetViagem);
    btnAverbarSeguro->setVisible(pagina == TabSheetViagem);
    btnAverbarSeguroManual->setVisible(pagina == TabSheetCTe);
    // The row of buttons closes up (the page's own buttons after the
    // auxiliary ones it shows), here and whenever a tab changes it.
    tela.posicionaImpressao("DACTE", 273);

    // 2. The list; nothing to manage ends here.
    lista->close();
    // Closed and opened again so that each entry reads the rows afresh; the afterOpen handlers
    // format them anew.
    lista->open();
    if (lista->isEmpty()) {
        aviso(vazio);
        return false;
    }
    // 3. The gateway of the first row's emitter.
    lista->first();
    // The emitter's CNPJ picks the gateway parameters, and the certificate check, the contingency
    // reasons and the modes come after it. A list without that column passes a Null.
    const db::Field* cnpj = lista->findField("CNPJ");
    tela.setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
    tela.VerificaVencimentoCertificado("cte");
    tela.carregarMotivosContingencia(tela.cliente().Q_Parametros.active() && !tela.cliente().Q_Parametros.isEmpty()
                                    ? textoLinha(tela.cliente().Q_Parametros, "edoc_motivos_contingencia")
                                    : std::string());
    carregarModosCTe();
    return true;
}

bool CTeEDoc::preparaViagem() {
    // Cleared before the list opens: an id kept from an earlier visit would make
    // Q_ViagemAfterScroll take the new row for a trip already looked up.
    v_sequencial_viagem_selecionada = 0;
    if (!prepararPaginaCTe(TabSheetViagem, Q_Viagem, "Nenhum documento eletrônico a ser gerenciado")) return false;
    Q_Viagem->first();
    const int viagem = inteiroLinha(*Q_Viagem, "ID_CTE_VIAGEM");
    // Stored before the lookup, so that a scroll event on the same trip does not repeat it.
    v_sequencial_viagem_selecionada = viagem;
    mdfe.verificarMDFeViagem(0, viagem);
    return true;
}

bool CTeEDoc::preparaCTe() {
    return prepararPaginaCTe(TabSheetCTe, Q_Cte, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
}

// Puts the shipping-list SQL in place of the trip list's. Q_Viagem keeps that text afterwards, and
// aoMostrarViagem relies on it when it binds the shipping list's number again.
void CTeEDoc::habilitaEdoc_Nfe_Cte(int sequencial_romaneio) {
    Q_Viagem->close();
    Q_Viagem->sql() = Q_ViagemCteNfe->sql();
    // The parameter exists only in SQL that mentions it, so it is looked for before it is bound.
    if (Q_Viagem->params().find("SEQUENCIAL_ROMANEIO"))
        Q_Viagem->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_Viagem->open();
    // The tab is only ever turned on here; a shipping list without trips leaves its visibility as
    // it was.
    if (!Q_Viagem->isEmpty()) TabSheetViagem->setTabVisible(true);
}

void CTeEDoc::aoMostrarViagem() {
    // A shipping list number other than 0 forces a fresh read each time the tab is shown; with 0
    // the list stays as it was opened.
    if (v_sequencial_romaneio_viagem != 0) {
        Q_Viagem->close();
        if (Q_Viagem->params().find("SEQUENCIAL_ROMANEIO"))
            Q_Viagem->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(v_sequencial_romaneio_viagem));
        Q_Viagem->open();
    }
    // With no trips the buttons, the gateway parameters and the modes are left as the previous tab
    // had them.
    if (!Q_Viagem->active() || Q_Viagem->isEmpty()) return;
    for (ui::Button* b : {barra.btnComprovante, barra.btnTermoCompromisso, barra.btnEncerra, barra.BtnCertificados})
        b->setVisible(false);
    for (ui::Button* b : {barra.btnDocumentos, barra.btnPreview, barra.btnExporta, barra.btnInutiliza}) b->setVisible(true);
    tela.posicionaImpressao("DACTE", 273);
    // The tab shown before may have set the gateway up for another emitter, so the parameters are
    // taken again from this list.
    const db::Field* cnpj = Q_Viagem->findField("CNPJ");
    tela.setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
    carregarModosCTe();
    tela.atualizarStatusFacade();
}

// ---- The trip's MDF-e ----------------------------------------------------------------------

void CTeEDoc::Q_ViagemAfterScroll(db::DataSet& d) {
    // On the shipping-list page the list's own scroll looks the MDF-e up.
    if (tela.notasDeFaturamento()) return;
    if (!d.active() || d.isEmpty()) return;
    const int viagem = inteiroLinha(d, "ID_CTE_VIAGEM");
    // The rows are CT-e, and several can share a trip. Scrolling over rows of trips 7, 7 and 9
    // looks up the MDF-e twice, once for 7 and once for 9.
    if (viagem == v_sequencial_viagem_selecionada) return;
    v_sequencial_viagem_selecionada = viagem;
    mdfe.verificarMDFeViagem(0, viagem);
}

void CTeEDoc::Q_CteAfterOpen(db::DataSet& d) {
    // Set by name whatever the field's type or existing format, two cases that the general pass
    // leaves out.
    EDocPagina::formataValores(d, {"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"});
}

void CTeEDoc::Q_ViagemAfterOpen(db::DataSet& d) {
    EDocPagina::formataValores(d, {"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL"});
}

// ---- Observations -------------------------------------------------------------------------

bool CTeEDoc::validarSelecaoObservacaoCTe(db::Query* selecao) {
    return EDocPagina::selecaoEmDigitacao(
        selecao, "SITUACAO", "Selecione um conhecimento para prosseguir!",
        "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!");
}

void CTeEDoc::btnObservacoesViagemClick(ui::Component*) {
    // Rebuilds key 1 and the selection from the grid, so the check below sees the ticks as they
    // are now.
    db::Query* sel = selecionarCTe();
    if (!validarSelecaoObservacaoCTe(sel)) return;
    // The observations are opened for one CT-e, the first of the selection, even when several are
    // ticked.
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(tela, sel->fieldByName("ID_CTE").value(), "CT");
}

// ---- Marking in the grids -------------------------------------------------------------------

void CTeEDoc::marcar(EDoc::Marca m) {
    // Marking all or none writes each displayed row, so the list can be read afresh first.
    // Inverting needs the marks now in the list, which a reopening would lose.
    EDocPagina::marcarPorGrade(listaAtiva(), gradeAtiva(), "NUMERO_DOCUMENTO", "NUMERO_DOCUMENTO", m,
                               m != EDoc::Marca::Inverter);
}

// Returns the selection query freshly opened on the grid's ticked rows. Key 1 is emptied first, so
// nothing of an earlier selection stays in it, and with no row ticked it remains empty.
db::Query* CTeEDoc::selecionarCTe() {
    LimpaClausulaIn(1);
    for (const core::Variant& id : EDocPagina::selecionados(gradeAtiva(), "ID_CTE"))
        InsereClausulaIn(1, core::Variant(campos::numero(id)));
    // An open query would go on showing the rows of the former ids.
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

// Fills key 1 only. Q_CTeSelecionado still shows the former selection until it is reopened, which
// habilitarBotoesPorEspecieCTe does next.
void CTeEDoc::selecionarCTeViagemGrade() { EDocPagina::selecionarPorGrade(DBTVViagem, "ID_CTE"); }
void CTeEDoc::selecionarCTeAvulsoGrade() { EDocPagina::selecionarPorGrade(DBTVCTe, "ID_CTE"); }

void CTeEDoc::habilitarBotoesPorEspecieCTe() {
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    // With several documents marked, the last row of the selection decides the buttons for them
    // all.
    Q_CTeSelecionado->last();
    const std::string especie = textoLinha(*Q_CTeSelecionado, "ESPECIE");
    if (especie == "CTe") {
        tela.habilitarBotoes(true, false);
        btnObservacoesViagem->setEnabled(true);
        barra.btnDocumentos->setEnabled(true);
    } else if (especie == "CT") {
        // Kind "CT" keeps only printing and preview among these actions.
        for (ui::Button* b : {barra.btnEnvia, barra.btnResolve, barra.btnCancela, barra.btnEncerra, barra.btnReenvia, barra.btnExporta, barra.btnInutiliza,
                              barra.btnDocumentos, barra.BtnCertificados})
            b->setEnabled(false);
        barra.btnImprime->setEnabled(true);
        barra.btnPreview->setEnabled(true);
        barra.btnTermoCompromisso->setVisible(false);
    } else {
        // Reached for any other kind, and also when nothing is selected, since the kind then reads
        // as empty.
        tela.habilitarBotoes(false, true);
    }
    // Must come after the branches above: it turns cancelling back on for a document issued
    // outside the system, even where its kind has just switched it off.
    if (inteiroLinha(*Q_CTeSelecionado, "DOCUMENTO_EMITIDO_FORA_SISTEMA") == 1) barra.btnCancela->setEnabled(true);
}

void CTeEDoc::cxGridDBTViagemSelPropertiesEditValueChanged(ui::Component*) {
    // Posting and reopening queries inside the handler can raise the same event again; the flag
    // keeps the inner call from starting the work over.
    EDocPagina::semReentrar(tratandoSelecaoCTe_, [this] {
        // The tick just made is still in the edit buffer; posting it first lets the grid be read
        // with the new value.
        if (Q_Viagem->active() && Q_Viagem->isEditing()) Q_Viagem->post();
        selecionarCTeViagemGrade();
        habilitarBotoesPorEspecieCTe();
    });
}

void CTeEDoc::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(ui::Component*) {
    // The same flag guards both tabs, so neither handler can start inside the other.
    EDocPagina::semReentrar(tratandoSelecaoCTe_, [this] {
        if (Q_Cte->active() && Q_Cte->isEditing()) Q_Cte->post();
        selecionarCTeAvulsoGrade();
        habilitarBotoesPorEspecieCTe();
    });
}

// ---- Send ---------------------------------------------------------------------------------

std::string CTeEDoc::motivoContingenciaCTe() const {
    // Without the combo box the reason is empty, the same as one left blank.
    return barra.ComboBoxMotivoContingencia ? core::trim(barra.ComboBoxMotivoContingencia->text()) : std::string();
}

// Checks the current Q_CTeSelecionado for a send ("E") or a resolve (the other value used here is
// "R"). A failed check does not stop the next ones, so the user may get several warnings in one
// go; any of them makes the result false.
bool CTeEDoc::validarSelecaoCTe(const std::string& operacao) {
    db::Query& q = *Q_CTeSelecionado;
    // 1. Something selected.
    bool ok = EDocPagina::temSelecao(q, "Atenção! Selecione um CTe para prosseguir! ");
    // 2. The states and the closing.
    {
        db::Query v("Q_ValidaSelecaoCTe");
        framework::NaConexaoModulo(v);
        v.setSql(SQL_eDoc_ValidaSelecaoCTe);
        // A send expects documents in typing, D, and a resolve those in processing, P.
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
        // Collects the pairs still waiting for authorisation into one message, such as "CTe 15 -
        // NFe 320, CTe 16 - NFe 321".
        std::string lista;
        for (const CTeSelecionado& c : lerSelecao(q)) {
            Q_buscaNotaporCte->close();
            Q_buscaNotaporCte->paramByName("ID_CTE").setValue(core::Variant(c.id));
            Q_buscaNotaporCte->open();
            // A CT-e for which the lookup finds no note has nothing to wait for and passes.
            if (Q_buscaNotaporCte->isEmpty()) continue;
            Q_buscaNotaporCte->first();
            if (textoLinha(*Q_buscaNotaporCte, "SITUACAO") == "A") continue;
            if (!lista.empty()) lista += ", ";
            lista += "CTe " + c.numero + " - NFe " + textoLinha(*Q_buscaNotaporCte, "NUMERO_DOCUMENTO");
        }
        // The list is gathered for both operations, but it holds back only a send.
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

void CTeEDoc::enviarCTe(db::Query* selecao) {
    if (!selecao) return;
    EDocPagina::registraFalha(
        tela,
        [&] {
            // The check has already shown its warnings, so a refusal ends here before the log is
            // cleared or the gateway is asked anything.
            if (!validarSelecaoCTe("E")) return;
            if (!selecao->isEmpty()) atualizarStatusServicoCTe();
            barra.RichProgresso->clearLog();
            TRetornoManager ultimo;
            enviarLoteCTe(selecao, ultimo);
            tela.exibirLog("", ui::clBlack);
            // The hook is optional, and it runs only when enviarLoteCTe returned without raising.
            if (ganchosCTe.averbarSeguro) ganchosCTe.averbarSeguro(*selecao);
        },
        [&] { reselecionarCTe(selecao); });
}

// Writes the emission form chosen on the screen to the CT-e, then brings its access key into line
// with it. It has to run between the claim and the building of the text, as the key query accepts
// only state P.
void CTeEDoc::setarFormaEmissaoCTe(TCTe& cte, const std::string& motivo) {
    const TFormaEmissao forma = obterFormaEmissaoCTe();
    cte.descricaoFormaEmissao = forma.descricao;
    // A CASE without ELSE yields null, so form 5 stamps the contingency date and reason while any
    // other form clears what an earlier attempt left in them.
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
    // No row means the CT-e is not in P, and a null key means it has none yet; either way there is
    // no key to adjust.
    if (q->isEmpty() || q->fieldByName("CHAVE_ACESSO").isNull()) return;
    const std::string chave = q->fieldByName("CHAVE_ACESSO").asString();
    const std::string nova = EDocCTe::chaveNaForma(chave, forma.codigo);
    // A key that already carries the right form is not written again.
    if (nova != chave)
        executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET CHAVE_ACESSO = :CHAVE WHERE ID_CTE = :ID_CTE"),
                     {{"CHAVE", core::Variant(nova)}, {"ID_CTE", core::Variant(cte.id_cte)}},
                     "Problemas ao setar a forma de Emissão do CTe! ");
}

void CTeEDoc::enviarLoteCTe(db::Query* selecao, TRetornoManager& retorno) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela.cliente();
    // Tested before anything is claimed, so a refusal here leaves each CT-e in the state it had.
    if (cliente.consultarNumeracaoAutomatica("CTE") == "1")
        throw core::Exception("Atenção! Operação não permitida!\n    O ducumento CT-e está com numeração\n"
                              "      automática ativa no ManagerEdoc.");
    // Taken as a copy because the batch path reopens the selection before it reads the replies.
    const std::vector<CTeSelecionado> cte = lerSelecao(*selecao);
    if (cte.empty()) return;
    TelaCTeEDoc log(tela);
    // The company of the first CT-e sets the builder's parameters for the whole selection.
    EDocCTe::TGeradorCTe gerador(log, cte.front().empresa, framework::kConexaoModulo);
    // Opened here only if constructing the builder did not already do it.
    if (!gerador.Q_Parametros.active()) {
        gerador.Q_Parametros.paramByName("codigo_empresa").setValue(core::Variant(cte.front().empresa));
        gerador.Q_Parametros.open();
    }
    // Compared as text further down: exactly "4.00" sends one request per CT-e, and anything else,
    // an empty value included, goes by batch.
    const std::string versao = core::trim(textoLinha(gerador.Q_Parametros, "VERSAO_CTE_MODAL"));
    const std::string motivo = motivoContingenciaCTe();

    // P1 to P4: the claim from typing (a CT-e another user took first is
    // left out with its red line), the form, the text.
    std::vector<int> assumidos;
    int naoAssumidos = 0;
    // Claims one CT-e and gets it ready; false means that the caller must leave it out. The order
    // is fixed: claiming first keeps two users from sending the same document, and the form has to
    // be set before the text because it can change the key.
    auto preparar = [&](TCTe& doc, const std::string& numero) {
        if (!EDocPagina::assumeCTe(doc.id_cte, "D")) {
            EDocPagina::naoAssumido(tela, "CTe " + numero, "D", false);
            ++naoAssumidos;
            return false;
        }
        // Remembered as soon as it is claimed, so that the batch replies can be told apart from
        // those of documents claimed elsewhere.
        assumidos.push_back(doc.id_cte);
        setarFormaEmissaoCTe(doc, motivo);
        // When the hook is set it takes the builder's place altogether; the two never both run.
        if (ganchosCTe.gerarTX2) ganchosCTe.gerarTX2(doc);
        else gerador.gerarTX2CTe(doc);
        return true;
    };
    auto assumido = [&](int id) { return std::find(assumidos.begin(), assumidos.end(), id) != assumidos.end(); };

    if (versao != "4.00") {
        tela.exibirLog("Montando lote de envio CTe...", ui::clBlack);
        EDocCTe::Linhas lote;
        // The header returns the batch's number, which is the only handle for asking about the
        // batch after it is sent.
        const double numeroLote = gerador.gerarCabecalhoLoteCTe(lote);
        int adicionados = 0;
        for (const CTeSelecionado& c : cte) {
            // Validated before the claim, so a CT-e with invalid tags is not moved out of typing.
            if (!gerador.validarTagsCTe(c.numero, c.id)) continue;
            TCTe doc;
            doc.id_cte = c.id;
            if (!preparar(doc, c.numero)) continue;
            lote.insert(lote.end(), doc.CTe.begin(), doc.CTe.end());
            ++adicionados;
            tela.exibirLog("CTe " + c.numero + " adicionado ao lote.", ui::clBlack);
        }
        // Nothing left to send once the others' CT-e are left out.
        if (adicionados == 0 && naoAssumidos > 0) return;
        if (adicionados > 0) tela.exibirLog("Enviando Lote...aguardando retorno da SEFAZ", ui::clBlack);
        cliente.validaException(cliente.envia(TipoDocumento::CTe, TX2::TextoTX2(lote)));
        // The number is held as a double and goes out as plain digits: 1523.0 is asked for as
        // "1523".
        const std::string resposta =
            cliente.consultarLote(TipoDocumento::CTe, ClienteEDoc::CamposCTeLote, core::formatFloat("0", numeroLote));
        cliente.validaException(resposta);
        // Setting the form may have rewritten access keys. The selection is read again so that the
        // replies, which are matched by key, find their rows.
        selecao->close();
        selecao->open();
        const std::string forma = obterFormaEmissaoCTe().descricao;
        for (const std::string& linha : linhasRetorno(resposta)) {
            EDocPagina::registraFalha(tela, [&] {
                // The access key is the second field of a line, index 1. Lines with fewer than two
                // fields, an empty key or a key outside the selection are passed over.
                const auto campos = ClienteEDoc::SeparaCampos(linha, cliente.delimitador());
                if (campos.size() < 2) return;
                const std::string chave = core::trim(campos[1]);
                if (chave.empty() || !selecao->locate("CHAVE_ACESSO", core::Variant(chave))) return;
                if (!assumido(inteiroLinha(*selecao, "ID_CTE"))) return;   // another user's send
                TRetornoManager r;
                cliente.tratarRetornoManager(inteiroLinha(*selecao, "ID_CTE"), chave, r, false, forma, linha,
                                             TipoDocumento::CTe);
                // With false a document answered as D is neither discarded nor returned to typing;
                // it stays in P for a later resolve.
                atualizarSituacaoCTe(r, false);
                exibirRetornoCTe(r);
                retorno = r;
            });
        }
        return;
    }

    // One request per CT-e, in the grid's display order.
    ui::data::GridDBTableView* grade = gradeAtiva();
    // The selection query has its own order, so the documents are put in the order the user sees
    // in the grid.
    std::vector<CTeSelecionado> ordem;
    if (ui::data::GridColumn* col = grade->columnByFieldName("NUMERO_DOCUMENTO")) {
        grade->refresh();
        for (const ui::data::ViewRow& v : grade->expandedRows()) {
            if (v.kind != ui::data::ViewRow::Kind::Data) continue;
            const core::Variant n = grade->value(v.record, col);
            if (n.isNull()) continue;
            // Matching is by number, which two selected CT-e may share. Each of them is added, and
            // the test on the id stops a second grid row with that number from adding them again.
            for (const CTeSelecionado& c : cte)
                if (c.numero == n.toString() &&
                    std::none_of(ordem.begin(), ordem.end(), [&](const CTeSelecionado& o) { return o.id == c.id; }))
                    ordem.push_back(c);
        }
    }
    for (const CTeSelecionado& c : ordem) {
        // Each request carries its own format line, since here a request holds a single CT-e.
        EDocCTe::Linhas texto{"Formato=tx2"};
        TCTe doc;
        doc.id_cte = c.id;
        doc.chave_acesso = c.chave;
        if (gerador.validarTagsCTe(c.chave, c.id)) {
            // A CT-e claimed by someone else is skipped whole: no request and no query go out for
            // it.
            if (!preparar(doc, c.numero)) continue;
            texto.insert(texto.end(), doc.CTe.begin(), doc.CTe.end());
            tela.exibirLog("CTe " + c.numero + " enviado a SEFAZ.", ui::clBlack);
            tela.exibirLog("CTe " + c.numero + " aguardando retorno da SEFAZ", ui::clBlack);
        }
        cliente.validaException(cliente.envia(TipoDocumento::CTe, TX2::TextoTX2(texto)));
        // doc starts with the selection's key and then passes through the text builder, so the key
        // it holds afterwards is the one to ask about; the selection's key is the fallback.
        const std::string chave = doc.chave_acesso.empty() ? c.chave : doc.chave_acesso;
        // The gateway's answer for this CT-e, whatever it is, reaches the log
        // and the CT-e: authorised, denied or cancelled at once; one still in
        // processing or refused (D, not discarded after a send) stays in P
        // until a resolve settles it.
        EDocPagina::registraFalha(tela, [&] {
            TRetornoManager r;
            consultarCTePorChave(chave, r, c.id);
            atualizarSituacaoCTe(r, false);
            exibirRetornoCTe(r);
            tela.exibirLog("", ui::clBlack);
            retorno = r;
        });
    }
}

// ---- Results ------------------------------------------------------------------------------

void CTeEDoc::atualizarSituacaoCTe(TRetornoManager& r, bool descartar) {
    // The XML is stored before the state. If that raises, the state is not touched, so a CT-e is
    // not marked as settled without this step having gone through. A state outside the cases below
    // writes nothing more.
    salvarXmlCTe(r);
    const int id = static_cast<int>(r.id_documento);
    if (r.situacao == "A") setarSituacaoCTeAutorizado(id, r);
    else if (r.situacao == "G") setarSituacaoCTeDenegado(id);
    else if (r.situacao == "C") setarSituacaoCTeCancelado(r.chaveAcesso, "R", id);
    else if (r.situacao == "P") setarSituacaoCTeProcessamento(id);
    else if (r.situacao == "D" && descartar) {
        // The gateway lets go first. If the discard fails, the exception keeps the CT-e from
        // returning to typing while the gateway still holds it.
        descartarCTe(r.chaveAcesso);
        setarSituacaoCTeDigitacao(id);
    }
}

void CTeEDoc::salvarXmlCTe(const TRetornoManager& r) {
    try {
        const std::string xml = EDocPagina::xmlDoDocumento(
            tela.cliente(), r.xmlDestinatario, [&] { return tela.cliente().xml(TipoDocumento::CTe, r.chaveAcesso); });
        // Without an XML the column keeps what it had instead of being emptied.
        if (xml.empty()) return;
        db::Query q("Q_XmlCTe");
        framework::NaConexaoModulo(q);
        q.setSql("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :ARQUIVO_CTE WHERE ID_CTE = :ID_CTE");
        // The type is set before the value so that the document is bound as a long text and not as
        // an ordinary string.
        q.paramByName("ARQUIVO_CTE").setDataType(db::FieldType::Memo);
        q.paramByName("ARQUIVO_CTE").setValue(core::Variant(xml));
        q.paramByName("ID_CTE").setValue(core::Variant(r.id_documento));
        q.execSQL();
    } catch (const core::Abort&) {
        // An abort passes through unchanged; wrapped in an Exception it would turn from a silent
        // stop into an error shown to the user.
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao setar o XML no CTe!\n") + e.what());
    }
}

void CTeEDoc::setarSituacaoCTeProcessamento(int id_cte) {
    // The database user is recorded along with the state, so the row shows who transmitted it.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                         "WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "Problemas ao setar a CTe em processamento\n");
}

void CTeEDoc::setarSituacaoCTeDigitacao(int id_cte) {
    // Going back to typing also resets the form to 1, the normal one, so a contingency form does
    // not carry over to the next send.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "Problemas ao setar a CTe em digitação\n");
}

void CTeEDoc::setarSituacaoCTeAutorizado(int id_cte, const TRetornoManager& r) {
    if (r.situacao != "A") return;
    // The date arrives as text and is converted by the database, so it must be day first with a
    // 24-hour time; any other layout makes the statement fail.
    executaBloco("Q_AtualizaCTe", comCommit("UPDATE VELTA_FIS.CTE SET SITUACAO = 'A',\n"
                         "       DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'),\n"
                         "       NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO\n"
                         " WHERE ID_CTE = :ID_CTE"),
               {{"DATA_AUTORIZACAO", core::Variant(r.dataAutorizacao)},
                {"NUMERO_PROTOCOLO", core::Variant(r.protocolo)},
                {"ID_CTE", core::Variant(id_cte)}},
               "Problemas ao setar a CTe para Autorizada\n");
}

void CTeEDoc::setarSituacaoCTeDenegado(int id_cte) {
    // Two blocks in sequence: the state column is written first, then the package procedure runs
    // with 'G'. Both get an empty prefix, so no context is added to an error.
    executaBloco("Q_AtualizaCTe", naReplicacao("UPDATE VELTA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE"),
               {{"ID_CTE", core::Variant(id_cte)}}, "");
    executaBloco("Q_AtualizaCTe", comCommit("VELTA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G')"), {{"ID_CTE", core::Variant(id_cte)}},
               "");
}

// Records a cancellation with data read again from the gateway, because the caller passes only the
// key and not the reply it holds.
void CTeEDoc::setarSituacaoCTeCancelado(const std::string& chave_acesso, const std::string& tipo, double id_cte) {
    const std::string prefixo = "Problemas ao setar a CTe Cancelado\n";
    TRetornoManager lido;
    // Both gateway reads finish before the first write, so a failed one leaves the CT-e as it was;
    // the prefix tells the user which step it came from.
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
    // Only "R", the value atualizarSituacaoCTe passes, also runs the package procedure; other
    // values stop at the columns above.
    if (tipo == "R")
        executaBloco("Q_AtualizaCTe", comCommit("VELTA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'C')"),
                   {{"ID_CTE", core::Variant(id_cte)}}, prefixo);
}

std::string CTeEDoc::consultarXmlCancelamentoCTe(const std::string& chave) {
    return tela.cliente().consultarXmlCancelamento(TipoDocumento::CTe, chave);
}

void CTeEDoc::descartarCTe(const std::string& chave) {
    try {
        tela.cliente().validaException(tela.cliente().descarta(TipoDocumento::CTe, chave));
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The text searched for below lacks its last letters, so it matches both "encontrado" and
        // "encontrada".
        const std::string m = e.what();
        // The gateway no longer holds it: nothing left to discard.
        if (contem(m, "não foi encontrad")) return;
        throw core::Exception("Problemas ao descartar CTe do Manager e-Doc!" + m);
    }
}

// Writes one reply to the log, coloured by its state. P in the FS-DA form is an expected result
// and shows in green without its code, so it has to be tested before the general P, which shows in
// red along with D and G. A is green with its code, and an unknown state is black.
void CTeEDoc::exibirRetornoCTe(const TRetornoManager& r) {
    const std::string inicio = "CTe: " + r.numero_documento + " : Resultado: ";
    const std::string comCodigo = inicio + core::trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
    if (r.situacao == "C" || (r.situacao == "P" && r.descricaoFormaEmissao == "FS-DA"))
        tela.exibirLog(inicio + r.descricaoRetorno, ui::clGreen);
    else if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G")
        tela.exibirLog(comCodigo, ui::clRed);
    else if (r.situacao == "A")
        tela.exibirLog(comCodigo, ui::clGreen);
    else
        tela.exibirLog(comCodigo, ui::clBlack);
}

void CTeEDoc::reselecionarCTe(db::DataSet* selecao) {
    // The list is passed as a function, so the active tab is looked up when it is needed and not
    // when the call is set up. Rows are matched by ID_CTE and get SEL 1 again.
    EDocPagina::reseleciona(
        tela, [this] { return listaAtiva(); }, selecao, "ID_CTE",
        [](db::DataSet& lista) { EDocPagina::defineSel(lista, 1); });
}

void CTeEDoc::consultarCTePorChave(const std::string& chave, TRetornoManager& r, double id_cte) {
    tela.cliente().consultarCTePorChave(chave, r, id_cte);
}

// ---- Resolve -------------------------------------------------------------------------------

bool CTeEDoc::verificarServicoParalisado(const std::string& resposta) {
    // Both the code and the word are required: the digits 108 or 109 can turn up inside a key or a
    // protocol, and alone they would pass for an outage. The word is sought in upper case so that
    // the reply's casing does not matter.
    const std::string m = core::upper(resposta);
    if (contem(resposta, "108") && contem(m, "PARALISADO")) {
        tela.exibirLog("SEFAZ: Serviço paralizado Momentaneamente", ui::clRed);
        return true;
    }
    if (contem(resposta, "109") && contem(m, "PARALISADO")) {
        tela.exibirLog("SEFAZ: Serviço paralizado sem Previsão", ui::clRed);
        return true;
    }
    return false;
}

void CTeEDoc::resolverCTeSelecionados(db::Query* selecao) {
    if (!selecao) return;
    barra.RichProgresso->clearLog();
    // Emission form 1 is the normal mode. The test comes after the log is cleared, so a refusal
    // leaves an empty log.
    if (obterFormaEmissaoCTe().codigo != 1) {
        aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        return;
    }
    EDocPagina::registraFalha(
        tela,
        [&] {
            if (!validarSelecaoCTe("R")) return;
            if (!selecao->isEmpty()) atualizarStatusServicoCTe();
            // resolverCTe logs its own failures and does not raise them, so one CT-e in error does
            // not keep the rest from being resolved; only an abort ends the loop.
            for (const CTeSelecionado& c : lerSelecao(*selecao)) {
                TRetornoManager r;
                resolverCTe(c.id, c.chave, r);
                tela.exibirLog("", ui::clBlack);
            }
            // Runs once for the whole selection, after the last CT-e, including when some of them
            // ended in error.
            if (ganchosCTe.averbarSeguro) ganchosCTe.averbarSeguro(*selecao);
        },
        [&] { reselecionarCTe(selecao); });
}

// Settles one CT-e in two stages: it asks the gateway for the state and requests a resolve only if
// that state is still open. Either way the outcome goes through the same update and log steps.
void CTeEDoc::resolverCTe(int id_cte, const std::string& chave, TRetornoManager& r) {
    // The states that still call for a resolve; the empty one stands for a CT-e the gateway has no
    // state for. Anything else, such as A or C, is taken as final.
    static const std::set<std::string> pendentes = {"P", "", "REGISTRADA", "ENVIADA", "REJEITADA"};
    try {
        tela.exibirLog("Consultando CTe ...", ui::clBlack);
        // A CT-e the gateway does not hold (its send was refused, or the
        // gateway lost it) has no state: the resolve asks for it and, on the
        // refusal, brings it back to typing.
        tela.cliente().consultarPorChaveParaResolver(TipoDocumento::CTe, chave, r, id_cte);
        if (pendentes.count(r.situacao) == 0) {
            // The gateway has its final answer.
            if (r.descricaoRetorno.empty()) r.descricaoRetorno = "CTe Resolvido, faça as correções e transmita novamente";
        } else {
            tela.exibirLog("Setando parâmetros ...", ui::clBlack);
            tela.exibirLog("Resolvendo CTe...", ui::clBlack);
            try {
                const std::string resposta = tela.cliente().resolve(TipoDocumento::CTe, chave);
                if (verificarServicoParalisado(resposta))
                    throw core::Exception("Resolve do CTe não realizado: serviço da SEFAZ paralisado.");
                tela.cliente().validaException(resposta);
            } catch (const core::Abort&) {
                throw;
            } catch (const std::exception& e) {
                // The gateway's "handle not found" error means there is nothing to discard, so
                // that step is skipped. If the discard itself raises, the return to typing below
                // is not reached.
                if (!contem(e.what(), "EspdManCTeHandleNotFoundException")) descartarCTe(chave);
                setarSituacaoCTeDigitacao(id_cte);
                // Passed on to the outer handler, which writes it in red; the update and the reply
                // line are skipped.
                throw;
            }
            // The reply read before the resolve is out of date by now, so r is filled again before
            // it is applied.
            tela.cliente().tratarRetornoManager(id_cte, chave, r, true, "", "", TipoDocumento::CTe);
        }
        tela.exibirLog("Processando retorno...", ui::clBlack);
        // With true a CT-e answered as D is discarded at the gateway and returned to typing, so
        // the user can correct it and send it again.
        atualizarSituacaoCTe(r, true);
        exibirRetornoCTe(r);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The message goes through ocultaSenha before it reaches the log, since gateway errors can
        // repeat parts of the request.
        tela.exibirLog(tela.cliente().ocultaSenha(e.what()), ui::clRed);
    }
}

// ---- Service status and emission modes ----------------------------------------------------------

std::string CTeEDoc::retornaModoCTe() {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela.cliente();
    const std::string retorno = cliente.obter("cte/modo", ClienteEDoc::ParametrosURL("?getconfig"));
    cliente.validaException(retorno);
    const StatusEDoc::ModoCTe m = StatusEDoc::lerModoCTe(retorno);
    // Any mode but NORMAL selects item 1, which is FS-DA in the list carregarModosCTe builds, and
    // shows the reason box. NORMAL changes no control.
    if (m.modo != "NORMAL") {
        barra.lblAmbiente->setCaption(m.ambiente);
        barra.comboModo->setItemIndex(1);
        barra.GroupBoxMotivoContingencia->setVisible(true);
    }
    return m.modo;
}

void CTeEDoc::atualizarStatusServicoCTe() {
    EDocPagina::consultaStatusServico(tela, TipoDocumento::CTe, StatusEDoc::validarStatusCTe);
}

void CTeEDoc::carregarModosCTe() {
    ui::ComboBox* combo = barra.comboModo;
    // Read before the items are cleared, as clearing them can lose the selection.
    const int anterior = combo->itemIndex();
    combo->items().clear();
    for (const char* m : {"Normal", "FS-DA", "SVC-RS", "SVC-SP"}) combo->items().add(m);
    // The former position is kept when it still exists: 2 stays on SVC-RS, while -1, or a 5 left
    // by a longer list, falls back to 0, Normal.
    combo->setItemIndex(anterior >= 0 && anterior < combo->items().count() ? anterior : 0);
    tela.desabilitarItemModo(combo, 1, true);
}

TFormaEmissao CTeEDoc::obterFormaEmissaoCTe() const {
    // The form is derived from the position in the combo box, not from its text, so the order of
    // the items in carregarModosCTe must match what formaEmissaoCTe expects.
    return StatusEDoc::formaEmissaoCTe(barra.comboModo->itemIndex());
}

TFormaEmissao CTeEDoc::formaEmissaoNotas() const {
    const int i = barra.comboModo->itemIndex();
    // The notes' form needs the item's text as well. With no item selected the text is empty,
    // which avoids reading outside the list.
    return StatusEDoc::formaEmissaoNFe(i, i >= 0 && i < barra.comboModo->items().count() ? barra.comboModo->items()[i]
                                                                                         : std::string());
}

void CTeEDoc::alterarModoCTe(const std::string& descricao) {
    // Of the four modes only FS-DA counts as contingency here; SVC-RS and SVC-SP do not.
    const bool contingencia = core::upper(descricao) == "FS-DA";
    EDocPagina::alteraModo(tela, TipoDocumento::CTe, StatusEDoc::palavraModoCTe(descricao), contingencia,
                           EDocPagina::textoModo(contingencia, descricao),
                           [this] {
                               // Item 1 is FS-DA, the one mode for which the service status is not
                               // asked.
                               if (barra.comboModo->itemIndex() != 1) atualizarStatusServicoCTe();
                           },
                           {});
}
