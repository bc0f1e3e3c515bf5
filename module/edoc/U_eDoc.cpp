/*
 * Runs the screen that manages electronic documents of several kinds, one tab and one page object
 * for each kind. The constructor builds queries, pages, widgets and handlers; a "prepara" method
 * then loads one kind and says whether there is anything to show, and its "gerenciar" partner
 * opens the screen modally on a yes. While the screen is open, most buttons go through
 * paginaAtiva() to the page behind the current tab. The pages share the gateway client, its
 * Q_Parametros query and the notas_ object, so the company loaded there governs modes, certificate
 * and contingency checks. FormShow probes the gateway, and the outcome decides whether the action
 * buttons and progress log or the failure panel can be used.
 */
#include "U_eDoc.h"

#include <algorithm>
#include <optional>

#include "Construcao.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "operations/U_eDocContingenciaEPEC.h"
#include "operations/U_eDocObservacao.h"
#include "U_StatusEDoc.h"
#include "edoc/pages/KitEstado.h"
#include "edoc/pages/KitSelecao.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/nfe/PaginaNFe.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/U_eDoc_pagina.h"
#include "boleto/U_EdocImpressaoBoleto.h"
#include "ui/data/canvas.h"

using namespace Funcoes;

// The destructor resets this only while it still points at the screen being destroyed, so the
// pointer to another instance is left alone.
TF_eDoc* F_eDoc = nullptr;

namespace {
// The screen whose progress log the slip run writes into (the newest one).
TF_eDoc* donoLogBoletos = nullptr;
} // namespace
// Kept at module level, not in the screen: dadosCancelamento replaces the whole set and
// respostasCancelamento hands out a reference to this same object, so the last answers stay until
// the next ones are stored.
DadosCancelamentoEDoc vDadosCancelamento;

namespace {

using ClienteEDoc::TipoDocumento;

using campos::texto;

// A missing setting counts as false. The setting is read again at each call, which is why a
// PaisDoLogFixo guard exists for runs that write many log lines.
bool paisSemControle() {
    const core::Variant pais = LeConfiguracao("CODIGO_PAIS_EMPRESA");
    return !pais.isNull() && pais.toDouble() == 5860;
}

const char* const kFalhaComunicacao =
    "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.";

// "Selecionar Todos", "Desmarcar Todos" and "Inverter Seleção" on the pages
// whose lists have a selection routine: the one note of the NF-e page and
// the NFS-e page have none, so the buttons do not show there.
void mostraSelecao(TF_eDoc& t) {
    ui::TabSheet* ativa = t.PageControl1->activePage();
    t.PanelSelecao->setVisible(ativa != t.TabSheetNFe && ativa != t.TabSheetNFSe);
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

TF_eDoc::TF_eDoc(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_eDoc");
    setCaption("Gerenciador e-Doc");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(1000);
    setClientHeight(605);
    // Created ahead of the pages and queries because Q_Parametros is only a borrowed pointer into
    // this client; it is valid just as long as cliente_ lives.
    cliente_ = std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo);
    Q_Parametros = &cliente_->Q_Parametros;

    // The query is owned by consultas_ and the raw pointer returned is only a view of it. A null
    // sql leaves the text empty, to be filled before the first open; cache turns on cached
    // updates, so edits stay local until they are applied.
    auto consulta = [this](const char* nome, const char* sql, bool cache) {
        consultas_.push_back(std::make_unique<db::Query>(nome));
        db::Query* q = consultas_.back().get();
        framework::NaConexaoModulo(*q);
        if (sql) q->setSql(sql);
        if (cache) q->setCachedUpdates(true);
        return q;
    };
    // Same ownership as the queries: fontes_ keeps the source alive and the caller gets a plain
    // pointer.
    auto fonte = [this](const char* nome, db::DataSet* d) {
        fontes_.push_back(std::make_unique<db::DataSource>(nome, d));
        return fontes_.back().get();
    };
    Q_NFeSelecionada = consulta("Q_NFeSelecionada", SQL_eDoc_NFeSelecionada, true);
    Q_Observacoes = consulta("Q_Observacoes", SQL_eDoc_Observacoes, true);
    Q_ParametrosVendas = consulta("Q_ParametrosVendas", SQL_eDoc_ParametrosVendas, false);
    Q_ParametrosPlugBoleto = consulta("Q_ParametrosPlugBoleto", SQL_eDoc_ParametrosPlugBoleto, false);
    Q_NotasPlugBoleto = consulta("Q_NotasPlugBoleto", nullptr, false);
    Q_NotaSaidaPlugBoleto = consulta("Q_NotaSaidaPlugBoleto", nullptr, false);
    Q_SolicitaPlugBoleto = consulta("Q_SolicitaPlugBoleto", nullptr, false);
    Q_Obs_Bancos = consulta("Q_Obs_Bancos", nullptr, false);
    Q_NotaFiscal = consulta("Q_NotaFiscal", nullptr, false);
    Q_ItemNota = consulta("Q_ItemNota", nullptr, false);
    DS_NFeSelecionada = fonte("DS_NFeSelecionada", Q_NFeSelecionada);
    DS_Observacoes = fonte("DS_Observacoes", Q_Observacoes);

    // Runs at every open, not just the first: Visi rebuilds the SQL and the filter keys from
    // whichever tab is visible at that moment.
    Q_ParametrosPlugBoleto->beforeOpen = [this](db::DataSet& d) { Visi(d); };

    // The pages of the kinds (their tabs are built with the screen's own).
    notas_ = std::make_unique<EDoc::NotasEDoc>(*this);
    // The construction order follows the references passed in: notas_ comes before the pages that
    // take it, mdfe_ before cte_, and both before romaneio_. Moving one ahead of its dependency
    // would dereference an empty pointer.
    nfe_ = std::make_unique<EDoc::PaginaNFe>(*this, *notas_, SQL_eDoc_NFe);
    // Q_NFe and DS_NFe are aliases of objects the page holds, so the many uses of Q_NFe in this
    // screen read and move the same cursor as the page does.
    Q_NFe = nfe_->Q_NFe;
    DS_NFe = nfe_->DS_NFe;
    // Every list shows its money in the Brazilian format.
    Q_NFe->afterOpen = [this](db::DataSet& d) { Q_NFeAfterOpen(d); };
    // The note's send, resolve, cancellation and voiding: the screen's operations.
    nfe_->operacoes = {[this] { if (envio) envio(); }, [this] { if (resolucao) resolucao(); },
                       [this] { if (cancelamento) cancelamento(); }, [this] { if (inutilizacao) inutilizacao(); }};
    nfse_ = std::make_unique<EDoc::PaginaNFSe>(*this, *notas_);
    ordemCompra_ = std::make_unique<EDoc::PaginaOrdemCompra>(*this, *notas_);
    mdfe_ = std::make_unique<EDoc::PaginaMDFe>(*this);
    cte_ = std::make_unique<EDoc::CTeEDoc>(*this, *mdfe_);
    romaneio_ = std::make_unique<EDoc::PaginaRomaneio>(*this, *notas_, *cte_, *mdfe_);
    paginaCTe_ = std::make_unique<EDoc::PaginaCTe>(*this, *cte_);
    paginaViagem_ = std::make_unique<EDoc::PaginaViagem>(*this, *cte_);
    // The widgets have to exist before the handlers further down are attached, since those lines
    // dereference the buttons, the combo and the page control directly.
    montaPaineis();
    montaTela();
    montaBotoes();
    mdfe_->montar();
    // Read only after montar() has run. Both names hold the same tab, so a change through one is
    // seen through the other.
    TabSheetMDFe = tabMDFe = mdfe_->aba();
    montaImpressao();
    cte_->montar();

    construcao::AoClicar(b_SelecionarTodos, this, &TF_eDoc::b_SelecionarTodosClick);
    construcao::AoClicar(b_DesmarcarTodos, this, &TF_eDoc::b_DesmarcarTodosClick);
    construcao::AoClicar(b_InverterSelecao, this, &TF_eDoc::b_InverterSelecaoClick);
    construcao::AoClicar(CopiarChaveAcesso1, this, &TF_eDoc::CopiarChaveAcesso1Click);
    construcao::AoClicar(DBText4, this, &TF_eDoc::DBText4Click);
    // The click event carries no position, so the press stores it first. Adding the label's own
    // left and top turns label coordinates into those of its container: a press at x 5 on a label
    // at left 120 is kept as 125.
    DBText4->OnMouseDown = [this](ui::Component*, int, ui::ShiftState, int x, int y) {
        mouseX_ = DBText4->left() + x;
        mouseY_ = DBText4->top() + y;
    };
    construcao::AoClicar(btnObservacoesCompraGado, this, &TF_eDoc::btnObservacoesCompraGadoClick);
    construcao::AoClicar(btnObservacoesRomaneio, this, &TF_eDoc::btnObservacoesRomaneioClick);

    TimerAtualizaStatus = new ui::Timer(this);
    TimerAtualizaStatus->setName("TimerAtualizaStatus");
    // 180000 ms is three minutes. The handler switches the timer off again, so each start gives
    // one single release of the status button.
    TimerAtualizaStatus->setInterval(180000);
    construcao::Liga(TimerAtualizaStatus->OnTimer, this, &TF_eDoc::TimerAtualizaStatusTimer);
    TimerStandBy = new ui::Timer(this);
    TimerStandBy->setName("TimerStandBy");
    // Starts switched off; HabilitarControleContingenciaEPEC replaces the one-minute interval with
    // the configured one and decides whether it runs.
    TimerStandBy->setEnabled(false);
    TimerStandBy->setInterval(60000);
    construcao::Liga(TimerStandBy->OnTimer, this, &TF_eDoc::TimerStandByTimer);

    construcao::Liga(OnShow, this, &TF_eDoc::FormShow);
    construcao::AoFechar(this, &TF_eDoc::FormClose);
    // While this screen exists, the slip run reports in its progress log.
    boleto::DefineLogEDoc([this](const std::string& texto, ui::Color cor) { exibirLog(texto, cor); });
    // The slip code asks for these values when it needs them, so they reflect the tabs at that
    // moment. The tab pointers are tested because a missing tab has to count as not visible.
    DefineTelaEDocBoleto([this] {
        return TelaEDocBoleto{visible(), TabSheetNFe && TabSheetNFe->tabVisible(),
                              TabSheetNFSe && TabSheetNFSe->tabVisible()};
    });
    // Marks this screen as the owner of both callbacks above. A screen built later takes them
    // over, and the destructor of the older one then leaves them in place.
    donoLogBoletos = this;
    construcao::Liga(PageControl1->OnChange, this, &TF_eDoc::PageControl1Change);
    construcao::AoClicar(btnAtualizaStatus, this, &TF_eDoc::btnAtualizaStatusClick);
    construcao::AoClicar(btnEnvia, this, &TF_eDoc::btnEnviaClick);
    construcao::AoClicar(btnContingencia, this, &TF_eDoc::btnContingenciaClick);
    construcao::AoClicar(btnResolve, this, &TF_eDoc::btnResolveClick);
    construcao::AoClicar(btnCancela, this, &TF_eDoc::btnCancelaClick);
    construcao::AoClicar(btnInutiliza, this, &TF_eDoc::btnInutilizaClick);
    construcao::Liga(comboModo->OnChange, this, &TF_eDoc::comboModoChange);
    construcao::Liga(comboModo->OnCloseUp, this, &TF_eDoc::comboModoCloseUp);
    // Called for drawing only while FormShow has put the combo in its owner-drawn style, which it
    // does when FS-DA is not allowed.
    comboModo->OnDrawItem = [this](ui::Component* c, ui::data::Canvas& cv, int i, const ui::data::Rect& r,
                                   ui::OwnerDrawState st) { comboModoDrawItem(c, cv, i, r, st); };
}

TF_eDoc::~TF_eDoc() {
    // The data sources belong to members, which are destroyed right after this body. Unbinding the
    // controls first keeps any control that outlives them from holding a dangling source.
    if (DBGridNFe) DBGridNFe->setDataSource(nullptr);
    if (DBText4) DBText4->setDataSource(nullptr);
    if (DBTextProtocoloCancelamento) DBTextProtocoloCancelamento->setDataSource(nullptr);
    if (F_eDoc == this) F_eDoc = nullptr;
    // Both callbacks capture this screen, so they must be gone before it is. The ownership test
    // keeps an older screen from removing the callbacks of a newer one.
    if (donoLogBoletos == this) {
        boleto::DefineLogEDoc({});
        DefineTelaEDocBoleto({});
        donoLogBoletos = nullptr;
    }
}

// Holds each document tab except the NF-e one. preparaNFe and mostrarSomente hide tabs through
// this list, so a tab for a new kind has to be added here or it would stay visible beside the
// others.
std::vector<ui::TabSheet*> TF_eDoc::PaginasOutrosDocumentos() const {
    return {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem, TabSheetRomaneio};
}

// ---- Creation, show, close -----------------------------------------------------------------

void TF_eDoc::FormCreate(ui::Component* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    // Keeps the untouched text as a template. Visi alters the query's SQL at each open and starts
    // again from this copy.
    FSQLPlugBoleto = Q_ParametrosPlugBoleto->sql().text();
    FSemControle = false;
    notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
    notas_->V_ExistGuiaRecolhimento = false;
}

void TF_eDoc::FormShow(ui::Component*) {
    // 1. The contingency banner starts hidden.
    pnlAlerta->setVisible(false);
    pnlAlerta->setEnabled(false);
    // 2. The gateway probe, unless the NF-e or shipping-list page prints on
    // pre-printed forms for a company that uses no gateway.
    if (!(FNFeSemGateway &&
          (PageControl1->activePage() == TabSheetNFe || PageControl1->activePage() == TabSheetRomaneio)))
        verificarComunicacaoManager();
    // 3, 4. The buttons of the page.
    ui::TabSheet* ativa = PageControl1->activePage();
    // Offered only for a note whose origin and status are both "A"; the values come from the
    // current row of Q_NFe, even though other tabs may be active.
    BtnCertificados->setVisible(ativa == TabSheetNFe && campos::textoLinha(*Q_NFe, "ORIGEM") == "A" &&
                                campos::textoLinha(*Q_NFe, "SITUACAO") == "A");
    btnDocumentos->setVisible(ativa == TabSheetNFe || ativa == TabSheetRomaneio || ativa == TabSheetViagem ||
                              ativa == TabSheetCTe || ativa == TabSheetNFSe);
    btnTermoCompromisso->setVisible(ativa == TabSheetRomaneio);
    mostraSelecao(*this);
    // 5. Printing preferences.
    carregarPreferenciasImpressao();
    btnImprimeNota->setEnabled(true);
    BtnMonitoramento->setVisible(notas_->utilizaSistemaMonitoramento);
    // Has to follow the visibility changes above, because arrumaBotoes gives a place only to the
    // buttons that are visible when it runs.
    arrumaBotoes();
    // A monitor without interval ends the set-up here, after its warning;
    // the screen stays open.
    try {
        // 6. EPEC control and the contingency indicators.
        HabilitarControleContingenciaEPEC(true);
        // Depends on the call before it, which opens Q_Parametros if needed. When that call
        // aborts, this step, the FS-DA check and the choice of combo style are all skipped.
        TrataIndicadoresContingencia(obterFormaEmissao());
        // 7. FS-DA allowed for the company of the page's row.
        db::Query* lista = paginaAtiva().lista();
        // A closed or empty list, or a page without one, yields a null company, which
        // verificarPermissaoFSDA treats as allowed.
        const core::Variant empresa = lista && lista->active() && !lista->isEmpty()
                                          ? lista->fieldByName("CODIGO_EMPRESA").value()
                                          : core::Variant();
        verificarPermissaoFSDA(empresa);
        // With FS-DA allowed the plain list is enough. Otherwise the combo is owner-drawn so that
        // comboModoDrawItem can show the blocked entry in grey.
        comboModo->setStyle(vPermiteContigenciaFSDA ? ui::ComboBox::Style::DropDownList
                                                    : ui::ComboBox::Style::OwnerDrawFixed);
    } catch (const core::Abort&) {
    }
}

void TF_eDoc::FormClose(ui::Component*, ui::CloseAction&) { gravarPreferenciasImpressao(); }

// ---- Entry on one note -------------------------------------------------------------------

bool TF_eDoc::preparaNFe(int id_nota_fiscal) {
    // 1. The NF-e page alone.
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(false);
    btnExportaRomaneioExcel->setVisible(false);
    TabSheetNFe->setTabVisible(true);
    PageControl1->setActivePage(TabSheetNFe);
    Panel4->setVisible(false);
    btnComprovante->setVisible(true);

    // 2. The note and the settings of its company.
    Q_NFe->close();
    // The block switch changes the SQL text, so it is done on the closed query and before the
    // parameter is set and the query opened.
    AlternaBlocosSQL(*Q_NFe, {"VISUALIZAR"}, !paisSemControle());
    Q_NFe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    const core::Variant empresa =
        Q_NFe->isEmpty() ? core::Variant() : Q_NFe->fieldByName("CODIGO_EMPRESA").value();
    // The sales settings are read even for a null company, while Q_Parametros below is reloaded
    // only for a known one. Reloading it here matters because abreParametros leaves an open query
    // as it is.
    const bool utilizaNFe = notas_->lerParametrosVendas(empresa);
    if (!empresa.isNull()) {
        Q_Parametros->close();
        Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
        Q_Parametros->open();
    }

    // 3. Nothing to manage.
    if (Q_NFe->isEmpty()) {
        // By now the tabs have already been switched and the settings read. Returning false only
        // tells gerenciarNFe not to show the screen and to answer with a blank TNFe.
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return false;
    }

    // 4. The cancellation group of a cancelled note.
    GroupCancelamento->setVisible(campos::textoLinha(*Q_NFe, "SITUACAO") == "C");

    // 5. Printing layout for a company that issues no NF-e, else the gateway.
    FNFeSemGateway = !utilizaNFe;
    // Picks one of two layouts: printing controls alone, or the gateway panels. FNFeSemGateway,
    // set just above, is remembered because FormShow skips the gateway probe on it.
    if (!utilizaNFe) {
        Panel1->setVisible(false);
        pnlVerificaCertificado->setVisible(false);
        Pnl_Impressao->setVisible(true);
        // Takes the height of the hidden Panel1 out of the window, so no gap is left: with a panel
        // 100 high the client area becomes 507.
        setClientHeight(607 - Panel1->height());
        BtnCancelaFormulario->setEnabled(false);
    } else {
        // Comes before the certificate check, which sends its request through the same client. The
        // null CNPJ is passed on as null.
        setarParametrosEDoc(core::Variant());
        VerificaVencimentoCertificado("nfe");
        pnlVerificaCertificado->setVisible(true);
        carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty()
                                        ? texto(Q_Parametros->fieldByName("edoc_motivos_contingencia"))
                                        : std::string());
        Panel1->setVisible(true);
        Pnl_Impressao->setVisible(false);
        setClientHeight(605);
        carregarModosEmissao();
    }

    // 6. The collection guides of a livestock purchase note's order.
    notas_->V_ExistGuiaRecolhimento = false;
    // The flag was cleared just before, so notes of another origin, or without a linked order, end
    // with no guide. Only the first row found is looked up.
    if (campos::textoLinha(*Q_NFe, "ORIGEM") == "FE") {
        db::Query q("Q_OrdemGado");
        framework::NaConexaoModulo(q);
        q.setSql("SELECT A.ID_ORDEM_COMPRA_GADO\n"
                 "  FROM VELTA_PEC.ACERTO A\n"
                 "  JOIN VELTA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO = A.ID_ACERTO\n"
                 " WHERE ANF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                 "   AND A.ID_ORDEM_COMPRA_GADO IS NOT NULL");
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Q_NFe->fieldByName("SEQUENCIAL_NOTA").value());
        q.open();
        if (!q.isEmpty())
            notas_->V_ExistGuiaRecolhimento = notas_->existeGuiaRecolhimento(
                q.fieldByName("ID_ORDEM_COMPRA_GADO").asFloat(), Q_NFe->fieldByName("CODIGO_EMPRESA").asFloat());
    }
    return true;
}

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
    if (!preparaNFe(id_nota_fiscal)) return TNFe{};
    // 7. The screen, then the note as it then stands.
    showModal();
    // The user may have sent or cancelled the note while the screen was open. Reopening with the
    // same parameter makes nfeAtual return the stored state and not the rows fetched before.
    Q_NFe->close();
    Q_NFe->open();
    return nfeAtual();
}

bool TF_eDoc::preparaMDFe() { return mdfe_->preparaMDFe(); }

bool TF_eDoc::preparaCTe() { return cte_->preparaCTe(); }

bool TF_eDoc::preparaNFSe(int id_nota_fiscal) { return nfse_->preparaNFSe(id_nota_fiscal); }

// Copies the page's semGateway flag into the screen, where FormShow consults it to decide on the
// probe; it is copied even when nothing was listed.
bool TF_eDoc::preparaRomaneio() {
    const bool listada = romaneio_->preparaRomaneio();
    FNFeSemGateway = romaneio_->semGateway;
    return listada;
}

// Key 14 is cleared on each way out: after the modal screen, when there was nothing to list, and
// before an exception is passed on. Leftover values would otherwise filter the next use of that
// key.
void TF_eDoc::gerenciarRomaneio() {
    try {
        if (preparaRomaneio()) {
            showModal();
            romaneio_->aposGerenciar();
        }
    } catch (...) {
        Funcoes::LimpaClausulaIn(14);
        throw;
    }
    // 4. Key 14 belongs to this opening.
    Funcoes::LimpaClausulaIn(14);
}

bool TF_eDoc::preparaOrdemCompra(int id_ordem_compra) { return ordemCompra_->preparaOrdemCompra(id_ordem_compra); }

// The two flags live in the shared notas_ object, so they are reset both on the normal path and
// before rethrowing; otherwise a later opening could inherit them. aposGerenciar runs only if the
// screen was really shown.
void TF_eDoc::gerenciarOrdemCompra(int id_ordem_compra) {
    try {
        if (preparaOrdemCompra(id_ordem_compra)) {
            showModal();
            ordemCompra_->aposGerenciar();
        }
    } catch (...) {
        notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
        notas_->V_ExistGuiaRecolhimento = false;
        throw;
    }
    // 5. The flags belong to this opening.
    notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
    notas_->V_ExistGuiaRecolhimento = false;
}

void TF_eDoc::gerenciarNFSe(int id_nota_fiscal) {
    if (!preparaNFSe(id_nota_fiscal)) return;
    showModal();
    nfse_->aposGerenciar();
}

bool TF_eDoc::preparaViagem() { return cte_->preparaViagem(); }

void TF_eDoc::gerenciarCTe() {
    if (preparaCTe()) showModal();
}

void TF_eDoc::gerenciarViagem() {
    if (preparaViagem()) showModal();
}

void TF_eDoc::imprimeCartaFrete(bool p_imprimir) { cte_->imprimeCartaFrete(p_imprimir); }

void TF_eDoc::previewAbastecimentoViagem(bool p_imprimir) { cte_->previewAbastecimentoViagem(p_imprimir); }

void TF_eDoc::gerenciarMDFe() {
    if (preparaMDFe()) showModal();
}

// Describes the row Q_NFe stands on. A closed or empty query gives a default TNFe, so callers have
// to be ready for a result without a note.
TNFe TF_eDoc::nfeAtual() const {
    TNFe r;
    if (!Q_NFe->active() || Q_NFe->isEmpty()) return r;
    r.id_nota = Q_NFe->fieldByName("ID_NOTA_FISCAL").asInteger();
    r.situacao = texto(Q_NFe->fieldByName("SITUACAO"));
    r.descricao_situacao = texto(Q_NFe->fieldByName("SITUACAO_NOTA"));
    r.chave_acesso = texto(Q_NFe->fieldByName("CHAVE_ACESSO"));
    r.descricaoFormaEmissao = texto(Q_NFe->fieldByName("MODO"));
    return r;
}

// ---- Lookups on opening ------------------------------------------------------------------

void TF_eDoc::verificarPermissaoFSDA(const core::Variant& empresa) {
    // Without a company there is no setting to look up, and the mode is left allowed.
    vPermiteContigenciaFSDA = empresa.isNull() ? true : permiteContingenciaFSDA(empresa.toDouble());
}

// Two cases fall back to allowed: NVL turns a null column into 1, and a null result, when no row
// matches, is accepted in the return below. Only a stored value other than 1 forbids FS-DA.
bool TF_eDoc::permiteContingenciaFSDA(double codigo_empresa) {
    const core::Variant v = EDocPagina::valorDe("SELECT NVL(PERMITE_CONTIGENCIA_FSDA, 1) FROM VELTA_VEN.PARAMETROS\n"
                                    " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
                                    "CODIGO_EMPRESA", core::Variant(codigo_empresa));
    // A company without a sales row has nothing against it.
    return v.isNull() || v.toDouble() == 1;
}

// Splits the text at semicolons, trims each piece and drops the blank ones: "A; ;B" gives the two
// items "A" and "B", and an empty text gives none.
void TF_eDoc::carregarMotivosContingencia(const std::string& lista) {
    ComboBoxMotivoContingencia->items().clear();
    std::size_t inicio = 0;
    // The bound includes size() on purpose: for "A;" the next start is 2, equal to the length,
    // where substr still validly returns an empty piece that is then skipped.
    while (inicio <= lista.size()) {
        const std::size_t fim = lista.find(';', inicio);
        const std::string peca =
            core::trim(lista.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
        if (!peca.empty()) ComboBoxMotivoContingencia->items().add(peca);
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    // Nothing is preselected, so a reason has to be chosen and is not taken from the first item by
    // default.
    ComboBoxMotivoContingencia->setItemIndex(-1);
}

// ---- The active page ---------------------------------------------------------------------

std::vector<EDoc::PaginaEDoc*> TF_eDoc::paginas() const {
    // Each page object has to appear here, because paginaAtiva finds pages only through this list.
    // The pointers remain owned by the members.
    return {nfe_.get(), paginaCTe_.get(), nfse_.get(), romaneio_.get(), ordemCompra_.get(), paginaViagem_.get(),
            mdfe_.get()};
}

// Finds the page whose tab is the active one. When none matches, or the page control does not
// exist yet, the NF-e page is returned, so callers get a usable reference in either case.
EDoc::PaginaEDoc& TF_eDoc::paginaAtiva() const {
    ui::TabSheet* a = PageControl1 ? PageControl1->activePage() : nullptr;
    for (EDoc::PaginaEDoc* p : paginas())
        if (p->aba() == a) return *p;
    return *nfe_;
}

// The NF-e page answers null, so callers must test the result. Order and shipping-list pages have
// their own views; on the remaining tabs the caller's default comes back unchanged.
ui::data::GridDBTableView* TF_eDoc::gridAtiva(ui::data::GridDBTableView* padrao) const {
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetNFe) return nullptr;
    if (a == TabSheetOrdemCompra) return ordemCompra_->DBTVOrdemCompra;
    if (a == TabSheetRomaneio) return romaneio_->DBTVRomaneio;
    return padrao;
}

// Hands the client the company of the active page's current row, or null when the list is closed
// or empty. The callback shows the client's message in a box titled with this screen's caption.
void TF_eDoc::setarParametrosEDoc(const core::Variant& cnpj) {
    db::Query* lista = paginaAtiva().lista();
    core::Variant empresa;
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    // The gateway takes the CNPJ as digits; the lists may show it masked.
    core::Variant digitos = cnpj;
    // A null CNPJ stays null and does not become an empty text. Otherwise only digits are kept:
    // "12.345/6" becomes "123456".
    if (!cnpj.isNull()) {
        std::string d;
        for (char c : cnpj.toString())
            if (c >= '0' && c <= '9') d += c;
        digitos = core::Variant(d);
    }
    cliente_->setarParametrosEDoc(empresa, digitos, [this](const std::string& texto) {
        ui::messageBox(texto, caption(), ui::MB_OK | ui::MB_ICONERROR);
    });
}

// ---- Tab change ----------------------------------------------------------------------------

void TF_eDoc::posicionaImpressao(const std::string& rotulo, int esquerda) {
    // Moves the print button and its label together, then lays out the row again, because the
    // output buttons are placed from the right edge of the print button.
    LblDanfeDacte->setCaption(rotulo);
    LblDanfeDacte->setLeft(esquerda);
    btnImprime->setLeft(esquerda + 1);
    arrumaBotoes();
}

// Places visible buttons side by side with a gap of 4; hidden ones take no room, so this must run
// after each change of visibility. With the print button at left 100 and 80 wide, the first output
// goes to 184, and if that one is 60 wide the next goes to 248.
void TF_eDoc::arrumaBotoes() {
    // The outputs follow the print button; the auxiliary row starts at the left.
    int x = btnImprime->left() + btnImprime->width() + 4;
    for (ui::Button* b : {btnPreview, btnReenvia, btnExporta, btnInutiliza, btnEncerra, btnInserirCondutor})
        if (b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }
    // The second row starts afresh at 8. What is left in x after the loop is the first free
    // position, which the CT-e object receives for its own buttons.
    x = 8;
    for (ui::Button* b : {btnDocumentos, btnComprovante, btnTermoCompromisso, btnObservacoesRomaneio,
                          btnObservacoesCompraGado, BtnCertificados, BtnMonitoramento, btnExportaRomaneioExcel})
        if (b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }
    // The CT-e and trip pages' own buttons close up after them.
    if (cte_) cte_->posicionarBotoes(x);
}

void TF_eDoc::PageControl1Change(ui::Component*) {
    // The page sets itself up first; the selection buttons are then shown or hidden for the tab
    // that is now active.
    paginaAtiva().aoMostrar();
    mostraSelecao(*this);
}

// ---- Selection -----------------------------------------------------------------------------

void TF_eDoc::marcar(Marca m) {
    paginaAtiva().marcar(m);
}

void TF_eDoc::b_SelecionarTodosClick(ui::Component*) { marcar(Marca::Todos); }
void TF_eDoc::b_DesmarcarTodosClick(ui::Component*) { marcar(Marca::Nenhum); }
void TF_eDoc::b_InverterSelecaoClick(ui::Component*) { marcar(Marca::Inverter); }

// Collects the marked notes of the active page through the shared IN-list keys and reopens the
// selection on them. The result is the screen's own query, so the next call replaces its rows and
// callers must not free it.
db::Query* TF_eDoc::selecionarNFe() {
    // Both keys are emptied before the page adds its notes, or an earlier selection would mix with
    // this one. Visi also refills key 10, for the slips, so neither side can count on what the
    // other left there.
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    paginaAtiva().inserirNotasSelecionadas();
    // An already open query would keep its old rows, so it is closed and run again after the keys
    // are filled.
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

db::Query* TF_eDoc::selecionarCTe() { return cte_->selecionarCTe(); }

db::Query* TF_eDoc::selecionarMDFe() { return mdfe_->selecionarMDFe(); }

// Refreshes the active list without losing the marks: it notes the ids, reopens the list and marks
// the same notes again. A failure is written to the log and not passed on, so the caller
// continues.
void TF_eDoc::reselecionarNFe(db::DataSet* selecao) {
    try {
        db::Query* lista = paginaAtiva().lista();
        if (!lista) return;
        // The ids first: the selection may be a dataset the reopening touches.
        std::vector<core::Variant> ids;
        // A null or closed selection simply leaves no ids; the list is still reopened, just with
        // nothing marked by this method.
        if (selecao && selecao->active())
            for (selecao->first(); !selecao->eof(); selecao->next())
                ids.push_back(selecao->fieldByName("ID_NOTA_FISCAL").value());
        lista->close();
        lista->open();
        for (const core::Variant& id : ids) {
            // A note may have dropped out of the list after the reopening, for instance because
            // its status no longer meets the filter; it is then skipped.
            if (!lista->locate("ID_NOTA_FISCAL", id)) continue;
            EDocPagina::defineSel(*lista, 1);
            // The group is only ever switched on here, as soon as one of the marked notes is
            // cancelled; a note with another status does not hide it.
            if (lista == Q_NFe && campos::textoLinha(*lista, "SITUACAO") == "C") GroupCancelamento->setVisible(true);
        }
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clBlack);
    }
}

// ---- Log, buttons, answers -----------------------------------------------------------------

void TF_eDoc::exibirLog(const std::string& textoDado, ui::Color cor) {
    // Replies reach the log as the gateway sent them: the password is masked here.
    const std::string texto = cliente_ ? cliente_->ocultaSenha(textoDado) : textoDado;
    // Colour carries the emphasis: black lines are written in the normal style, and lines in
    // another colour are bold.
    RichProgresso->addLine(texto, cor, cor == ui::clBlack ? ui::FontStyle::None : ui::FontStyle::Bold);
    if (RichProgresso->canFocus()) RichProgresso->setFocus();
    // Where paisSemControle holds, each non-empty line is also shown as a warning dialog, whatever
    // its colour, and the run waits until it is closed.
    if (!texto.empty() && semControleNoLog())
        ui::messageDlg("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\n" +
                           texto,
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    // Lets the window repaint during a long run. It also lets pending clicks and timers be handled
    // before exibirLog returns, so callers must expect other handlers to run in between.
    ui::application().processMessages();
}

// Without a guard the setting is read for each line. While at least one PaisDoLogFixo lives, the
// first answer is kept and reused.
bool TF_eDoc::semControleNoLog() {
    if (paisDoLogFixo_ == 0) return paisSemControle();
    if (!paisDoLog_) paisDoLog_ = paisSemControle();
    return *paisDoLog_;
}

// Counts nested guards. With two alive the counter is 2; ending the inner one leaves 1 and the
// kept answer stays.
TF_eDoc::PaisDoLogFixo::PaisDoLogFixo(TF_eDoc& tela) : tela_(tela) { ++tela_.paisDoLogFixo_; }

TF_eDoc::PaisDoLogFixo::~PaisDoLogFixo() {
    // Only the last guard drops the kept answer, so the next run reads the setting again.
    if (--tela_.paisDoLogFixo_ == 0) tela_.paisDoLog_.reset();
}

// Switches the action buttons as a whole. With habilitar false and manterAuxiliares true, as on a
// gateway failure, the actions go off while documents, observations and receipts stay usable; with
// both false everything listed here goes off.
void TF_eDoc::habilitarBotoes(bool habilitar, bool manterAuxiliares) {
    for (ui::Button* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta,
                          btnInutiliza, btnEncerra, btnAtualizaStatus})
        b->setEnabled(habilitar);
    for (ui::Button* b :
         {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante})
        b->setEnabled(habilitar || manterAuxiliares);
}

void TF_eDoc::dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                                int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) {
    vDadosCancelamento = {justificativa, motivo, reimprime, id_recepcao_produto, sequencial_pedido_destino,
                          cancelamento_nota};
}

// Returns the module's object itself, not a copy, so changes made through the reference are seen
// by later readers.
EDoc::DadosCancelamento& TF_eDoc::respostasCancelamento() { return vDadosCancelamento; }

// When no dialog has been assigned the answer is false, the same as when the user declines.
bool TF_eDoc::confirmarCancelamento(const std::string& reimprime) {
    return dialogoCancelamento && dialogoCancelamento(*this, reimprime);
}

// The tab is made visible before it becomes the active page, so the active page is not one that is
// still hidden.
void TF_eDoc::mostrarSomente(ui::TabSheet* aba) {
    TabSheetNFe->setTabVisible(aba == TabSheetNFe);
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(t == aba);
    PageControl1->setActivePage(aba);
}

void TF_eDoc::observacoes() { notas_->observacoes(); }

void TF_eDoc::btnObservacoesCompraGadoClick(ui::Component*) { observacoes(); }

// The observations of the selected notes of whichever page shows the button.
void TF_eDoc::btnObservacoesRomaneioClick(ui::Component*) { observacoes(); }

// ---- Small handlers --------------------------------------------------------------------------

void TF_eDoc::CopiarChaveAcesso1Click(ui::Component*) {
    ui::application().backend().setClipboardText(campos::textoLinha(*Q_NFe, "CHAVE_ACESSO"));
}

// Opens the menu at the position stored by the mouse-down handler, which runs before the click.
void TF_eDoc::DBText4Click(ui::Component*) { PopupMenuChave->popup(mouseX_, mouseY_, DBText4); }

namespace {
// A money column of the lists: a number named as a value or total
// ("VALOR_TOTAL", "VL_ICMS", "TOTAL_NOTA").
bool campoMonetario(const db::Field& f) {
    // Both tests have to hold: a Float field, and a name that starts with one of the prefixes.
    // "TOTAL_NOTA" passes, "PESO_TOTAL" does not, because rfind with position 0 matches only at
    // the start. The comparison is case-sensitive.
    if (f.dataType() != db::FieldType::Float) return false;
    const std::string& n = f.fieldName();
    for (const char* prefixo : {"VALOR", "VL_", "VLR_", "TOTAL"})
        if (n.rfind(prefixo, 0) == 0) return true;
    return false;
}
} // namespace

void TF_eDoc::Q_NFeAfterOpen(db::DataSet& DataSet) {
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        db::Field& f = DataSet.field(i);
        // A field that already has a display format keeps it; only money columns without one
        // receive the default.
        if (f.displayFormat().empty() && campoMonetario(f))
            f.setDisplayFormat("#,0.00");
    }
}

void TF_eDoc::Visi(db::DataSet&) {
    // Starts from the template each time, because the steps below switch blocks and append an
    // ORDER BY that would otherwise pile up from one open to the next. The constant serves until
    // FormCreate has saved the template.
    Q_ParametrosPlugBoleto->setSql(FSQLPlugBoleto.empty() ? SQL_eDoc_ParametrosPlugBoleto : FSQLPlugBoleto);
    // The shipping-list tab is tested first and wins if both tabs are visible. With neither
    // visible no criterion is chosen here, but the ordering and parameters are still set.
    if (TabSheetRomaneio->tabVisible()) {
        // This branch filters by the notes of the shipping list, passed under key 9. If the notes
        // query is closed, the key stays empty; otherwise the loop leaves that query at its end.
        LimpaClausulaIn(9);
        if (Q_NotasPlugBoleto->active())
            for (Q_NotasPlugBoleto->first(); !Q_NotasPlugBoleto->eof(); Q_NotasPlugBoleto->next())
                InsereClausulaIn(9, core::Variant(campos::numero(Q_NotasPlugBoleto->fieldByName("SEQUENCIAL_NOTA_SAIDA").value())));
        // Both criterion blocks are switched off before the wanted one is switched on, so that
        // just one of them takes part in the query.
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00", "CRITERIO-01"}, false);
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-01"}, true);
    } else if (TabSheetNFe->tabVisible()) {
        // On the NF-e tab the filter goes by receivable title instead of note, through key 10,
        // with CRITERIO-00 as the matching block.
        LimpaClausulaIn(10);
        if (Q_NotaSaidaPlugBoleto->active())
            for (Q_NotaSaidaPlugBoleto->first(); !Q_NotaSaidaPlugBoleto->eof(); Q_NotaSaidaPlugBoleto->next())
                InsereClausulaIn(
                    10, core::Variant(campos::numero(Q_NotaSaidaPlugBoleto->fieldByName("SEQUENCIAL_TITULO_RECEBER").value())));
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00", "CRITERIO-01"}, false);
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00"}, true);
    }
    // Added after the blocks have been settled, since the ordering has to be the last part of the
    // statement.
    Q_ParametrosPlugBoleto->sql().add(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ");
    // Set at the end, once the SQL text is final, because the parameters belong to that text.
    Q_ParametrosPlugBoleto->paramByName("OPCAO_VALOR").setValue(core::Variant(0));
    Q_ParametrosPlugBoleto->paramByName("DATA_BASE").setValue(core::Variant(core::Clock::today()));
}

// ---- Watches of the gateway ------------------------------------------------------------------


void TF_eDoc::exibirFalhaComunicacao(bool mostrar, const std::string& texto) {
    // Font size, weight, alignment and the final wording are derived from the message itself, so
    // callers pass only the text.
    const StatusEDoc::ApresentacaoFalha a = StatusEDoc::apresentacaoFalha(texto);
    ui::Font f = MemoMensagemFalhaComunicacao->font();
    f.size = a.tamanho;
    f.style = a.negrito ? ui::FontStyle::Bold : ui::FontStyle::None;
    MemoMensagemFalhaComunicacao->setFont(f);
    MemoMensagemFalhaComunicacao->setAlignment(a.centralizado ? ui::Alignment::Center : ui::Alignment::LeftJustify);
    MemoMensagemFalhaComunicacao->setText(a.texto);
    // The failure panel and the progress and document groups exclude each other: one side is shown
    // exactly when the other is hidden.
    pnlStatusComunicacaoManager->setVisible(mostrar);
    // Note the side effect: calling with mostrar false enables all the action buttons, including
    // the status button, whatever their state was before.
    habilitarBotoes(!mostrar, true);
    GroupBoxProgresso->setVisible(!mostrar);
    GroupBoxEdoc->setVisible(!mostrar);
}

// Looks for an expired-certificate notice in a gateway reply, shows it in the failure panel and
// returns true, so that the caller can stop. Without a notice the panel is hidden and the result
// is false.
bool TF_eDoc::verificarCertificadoVencido(const std::string& retorno) {
    const std::optional<std::string> aviso = StatusEDoc::avisoCertificadoVencido(retorno);
    // Hiding the panel switches the action buttons on; the status button
    // keeps the state the query gave it, so that it waits for the timer.
    const bool status = btnAtualizaStatus->enabled();
    exibirFalhaComunicacao(aviso.has_value(), aviso.value_or(std::string()));
    // Restored only when there is no notice; with a notice on display the status button is meant
    // to stay off like the other actions.
    if (!aviso) btnAtualizaStatus->setEnabled(status);
    return aviso.has_value();
}

// Probes the gateway through the active page; an exception from the probe is what brings up the
// failure panel and switches the actions off.
void TF_eDoc::verificarComunicacaoManager() {
    try {
        const bool status = paginaAtiva().sondarGateway();
        exibirFalhaComunicacao(false);
        // Done after the panel is hidden, and only if the probe asked for it. Ordinary errors of
        // the status query are logged inside atualizarStatusFacade, so they are not mistaken for a
        // lost connection.
        if (status) atualizarStatusFacade();
    } catch (const std::exception&) {
        FSemControle = true;
        exibirFalhaComunicacao(true, kFalhaComunicacao);
    }
}

// ---- Service status ----------------------------------------------------------------------------

void TF_eDoc::btnAtualizaStatusClick(ui::Component*) { atualizarStatusFacade(); }

// Send, resolve, cancel and void each go to the page behind the active tab, so the behaviour for
// one kind of document is changed in its page and not here.
void TF_eDoc::btnEnviaClick(ui::Component*) { paginaAtiva().enviar(); }

void TF_eDoc::btnResolveClick(ui::Component*) { paginaAtiva().resolver(); }

void TF_eDoc::btnCancelaClick(ui::Component*) { paginaAtiva().cancelar(); }

void TF_eDoc::btnInutilizaClick(ui::Component*) { paginaAtiva().inutilizar(); }

// Asks the active page, while obterFormaEmissao asks the shared notas_ object; the two need not
// agree on tabs of other documents.
TFormaEmissao TF_eDoc::formaEmissao() const {
    return paginaAtiva().formaEmissao();
}

std::string TF_eDoc::motivoContingencia() const {
    return ComboBoxMotivoContingencia ? core::trim(ComboBoxMotivoContingencia->text()) : std::string();
}

void TF_eDoc::atualizarStatusServico() { paginaAtiva().atualizarStatusServico(); }

// The guarded form of atualizarStatusServico: it does nothing where paisSemControle holds, and
// turns ordinary errors into a red log line with the password masked. Code that needs to see the
// error has to call the plain method.
void TF_eDoc::atualizarStatusFacade() {
    if (paisSemControle()) return;
    try {
        paginaAtiva().atualizarStatusServico();
    } catch (const core::Abort&) {
        // An abort is passed on, since it is meant to end the caller's routine silently and not to
        // appear as an error in the log.
        throw;
    } catch (const std::exception& e) {
        exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
    }
}

void TF_eDoc::consultarStatusServicoNFe() { notas_->consultarStatusServicoNFe(); }

TFormaEmissao TF_eDoc::obterFormaEmissao() const { return notas_->obterFormaEmissao(); }

void TF_eDoc::carregarModosEmissao() { notas_->carregarModosEmissao(); }

// ---- Emission modes ----------------------------------------------------------------------------

void TF_eDoc::desabilitarItemModo(ui::ComboBox* combo, int indice, bool desabilitar) {
    // The method only ever disables: with desabilitar false, or with FS-DA allowed, it returns and
    // does not undo an earlier call.
    if (!combo || vPermiteContigenciaFSDA || !desabilitar) return;
    // The value 1 stored with the item marks it as disabled. Testing it here keeps a second call
    // from adding the suffix to the text again.
    if (indice < 0 || indice >= combo->items().count() || combo->items().object(indice) == 1) return;
    // The tag holds the index to fall back to. If the item being disabled is the current one, -1
    // makes the fallback "no selection" instead of the disabled item.
    if (combo->itemIndex() == indice) combo->setTag(-1);
    combo->items().setObject(indice, 1);
    combo->items().set(indice, combo->items()[indice] + " (Desabilitado)");
}

// The combo's tag remembers the last permitted choice. With 0 in the tag, picking a disabled item
// 1 puts the combo back on 0; picking a permitted item 2 stores 2 as the new fallback.
void TF_eDoc::comboModoChange(ui::Component*) {
    if (vPermiteContigenciaFSDA) return;
    const int i = comboModo->itemIndex();
    if (i >= 0 && i < comboModo->items().count() && comboModo->items().object(i) == 1)
        comboModo->setItemIndex(static_cast<int>(comboModo->tag()));
    else
        comboModo->setTag(i);
}

void TF_eDoc::comboModoDrawItem(ui::Component*, ui::data::Canvas& Canvas, int Index, const ui::data::Rect& Rect,
                                ui::OwnerDrawState State) {
    // With FS-DA allowed the combo uses its plain list style and needs no drawing from here.
    if (vPermiteContigenciaFSDA) return;
    // The blocked entry is recognised by its fixed position 1, as in comboModoCloseUp, and not by
    // the mark on the item; the order in which the modes are loaded therefore matters.
    if (Index == 1) {
        // A selected blocked row is painted on white, without the highlight, so it does not look
        // as if it could be chosen.
        if (State.selected) Canvas.brush.color = ui::clWhite;
        Canvas.font.color = ui::clGray;
    } else {
        Canvas.font.color = State.selected ? ui::clWhite : ui::clBlack;
    }
    // Painted before the text, which it would otherwise cover. An index outside the list gets only
    // the background.
    Canvas.fillRect(Rect);
    if (Index >= 0 && Index < comboModo->items().count()) Canvas.textRect(Rect, comboModo->items()[Index]);
}

void TF_eDoc::comboModoCloseUp(ui::Component*) {
    // The blocked mode goes back to the first item with a warning, and returns before the
    // confirmation, so no change of mode is started.
    if (!vPermiteContigenciaFSDA && comboModo->itemIndex() == 1) {
        comboModo->setItemIndex(0);
        ui::messageDlg("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return;
    }
    // The page changes the mode only after a Yes.
    if (ui::messageDlg("Deseja realmente mudar o Modo de Transmissão?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes)
        alterarModoFacade();
}

void TF_eDoc::alterarModoFacade() { paginaAtiva().alterarModo(); }

// ---- Certificate --------------------------------------------------------------------------------

void TF_eDoc::VerificaVencimentoCertificado(const std::string& tipo) {
    // Clears the earlier notice first, so a check that fails or finds nothing to warn about does
    // not leave an old text on screen.
    lblInfoCertificado->setCaption("");
    try {
        // A type that is none of the three names tested below is handled as NF-e.
        TipoDocumento t = TipoDocumento::NFe;
        if (tipo == "cte") t = TipoDocumento::CTe;
        else if (tipo == "mdfe") t = TipoDocumento::MDFe;
        else if (tipo == "nfse") t = TipoDocumento::NFSe;
        const bool comParametros = Q_Parametros->active() && !Q_Parametros->isEmpty();
        // The city is taken only for NFS-e and only when the settings have a row; the other kinds
        // send it empty.
        const std::string cidade =
            t == TipoDocumento::NFSe && comParametros ? texto(Q_Parametros->fieldByName("cidade")) : std::string();
        // Group, CNPJ and city travel encoded (the client's query values).
        const std::string resposta = cliente_->vencimentoCertificado(t, cidade);
        // Checked before the text is read as a date, so that an error reply goes to the handlers
        // below and not into the label.
        cliente_->validaException(resposta);
        const std::string data = core::trim(resposta);
        if (data.empty()) {
            lblInfoCertificado->setCaption("Data de Validade do Certificado não encontrada!");
            return;
        }
        lblInfoDataCertificado->setCaption(data);
        db::Query q("Q_DiasCertificado");
        framework::NaConexaoModulo(q);
        // Both sides are truncated to the day, so the hour does not count: a certificate that ends
        // later today gives 0, one that ended yesterday gives -1. The database clock is used, not
        // that of the workstation.
        q.setSql("SELECT TRUNC(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS FROM DUAL");
        q.paramByName("DATA").setValue(core::Variant(data));
        q.open();
        const long long dias = static_cast<long long>(campos::numero(q.fieldByName("DIAS")));
        // Fifty days is the default limit when there is no settings row or its
        // qtd_dias_notificacao is null.
        long long limite = 50;
        if (comParametros && !Q_Parametros->fieldByName("qtd_dias_notificacao").isNull())
            limite = static_cast<long long>(Q_Parametros->fieldByName("qtd_dias_notificacao").asFloat());
        const std::string aviso = StatusEDoc::avisoCertificado(dias, limite);
        // An empty notice means there is nothing to warn about, and only the date label is
        // updated.
        if (!aviso.empty()) {
            lblInfoCertificado->setCaption(aviso);
            ui::Font f = lblInfoDataCertificado->font();
            f.color = ui::clRed;
            lblInfoDataCertificado->setFont(f);
        }
    } catch (const ClienteEDoc::ErroComunicacaoEDoc&) {
        // No answer at all: the gateway cannot be reached, which the screen
        // already says (its probe, or the missing settings); the certificate
        // is not the fault.
    } catch (const std::exception& e) {
        // Receives the remaining failures, such as a refused reply or a date the database cannot
        // convert. The password is masked before the text is shown.
        ui::messageDlg("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                       "eDoc!\n" + cliente_->ocultaSenha(e.what()),
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

namespace {

// Opens the client's settings for the active page's company when closed.
void abreParametros(TF_eDoc& t) {
    // An open query is left as it is, even if the active page now stands on another company;
    // whoever changes company has to close and reopen it, as preparaNFe does.
    if (t.Q_Parametros->active()) return;
    db::Query* lista = t.paginaAtiva().lista();
    core::Variant empresa;
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    t.Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
    t.Q_Parametros->open();
}

} // namespace

// Starts or stops the periodic check of pending EPEC notes according to the settings. With the
// control switched off the timer is stopped quietly; an interval of 0 stops it, warns and aborts
// the calling routine, which FormShow catches.
void TF_eDoc::HabilitarControleContingenciaEPEC(bool Habilitar) {
    abreParametros(*this);
    if (campos::inteiroLinhaExigida(*Q_Parametros, "ativa_controle_epec") != 1) {
        TimerStandBy->setEnabled(false);
        return;
    }
    const int intervalo = campos::inteiroLinhaExigida(*Q_Parametros, "controle_epec_intervalo");
    if (intervalo == 0) {
        TimerStandBy->setEnabled(false);
        ui::messageDlg("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por "
                       "favor Verique!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        // Also ends the routine that was arming the monitor.
        core::abort();
    }
    // The setting is in minutes and the timer in milliseconds: 5 gives 300000.
    TimerStandBy->setInterval(static_cast<unsigned>(intervalo) * 60000u);
    TimerStandBy->setEnabled(Habilitar);
}

void TF_eDoc::TrataIndicadoresContingencia(const TFormaEmissao& forma) {
    abreParametros(*this);
    // Counts only in emission mode 1 with the EPEC control active. In other cases it returns
    // without touching the banner, which keeps its present state.
    if (forma.codigo != 1 || campos::inteiroLinhaExigida(*Q_Parametros, "ativa_controle_epec") != 1) return;
    db::Query q("Q_ContingenciaEPEC");
    framework::NaConexaoModulo(q);
    // Characters 21 and 22 of an access key hold the document model, 55 for the NF-e. The count
    // covers notes still in status P with emission form 4, for the company loaded in Q_Parametros.
    q.setSql("SELECT COUNT(*) QTD FROM VELTA_NFE.NOTA_FISCAL\n"
             " WHERE CHAVE_ACESSO IS NOT NULL AND SUBSTR(CHAVE_ACESSO, 21, 2) = '55'\n"
             "   AND SITUACAO = 'P' AND FORMA_EMISSAO = '4' AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    q.paramByName("CODIGO_EMPRESA").setValue(Q_Parametros->fieldByName("codigo_empresa").value());
    q.open();
    const int qtd = q.fieldByName("QTD").asInteger();
    lblTextoDocumentosPendentes->setCaption(StatusEDoc::textoDocumentosPendentes(qtd));
    // The banner follows the count both ways, so once no such note is left the next timer tick
    // hides it.
    pnlAlerta->setVisible(qtd > 0);
    pnlAlerta->setEnabled(qtd > 0);
}

// Gives the status button back after the waiting time and stops the timer, which has to be enabled
// again for another wait.
void TF_eDoc::TimerAtualizaStatusTimer(ui::Component*) {
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->setEnabled(false);
}

// The emission mode is read at each tick, so a change of mode made while the screen is open is
// taken into account.
void TF_eDoc::TimerStandByTimer(ui::Component*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

void TF_eDoc::btnContingenciaClick(ui::Component*) {
    // Compared in upper case, so "Normal" and "NORMAL" both pass; in another mode the contingency
    // dialog is not opened.
    if (core::upper(obterFormaEmissao().descricao) != "NORMAL") {
        ui::messageDlg("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    auto* dlg = new TF_eDocContingenciaEPEC(*this);
    // Connected only when a resolver has been assigned to this screen. The handler captures the
    // screen, so it must not be called after the screen is gone.
    if (resolucaoNFe) dlg->resolver = [this](db::Query* lista) { resolverNFeFacade(lista); };
    EDocPagina::mostraELibera(dlg);
}
