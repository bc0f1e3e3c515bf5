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
#include "edoc/U_eDoc_pagina.h"
#include "boleto/U_EdocImpressaoBoleto.h"
#include "ui/data/canvas.h"

using namespace Funcoes;

TF_eDoc* F_eDoc = nullptr;

namespace {
// The screen whose progress log the slip run writes into (the newest one).
TF_eDoc* donoLogBoletos = nullptr;
} // namespace
DadosCancelamentoEDoc vDadosCancelamento;

namespace {

using ClienteEDoc::TipoDocumento;

using campos::texto;

// The text of a field of the current row; empty without the field or a row.
std::string textoDe(const db::DataSet& d, const std::string& campo) {
    return campos::temLinha(d) ? campos::texto(d, campo) : std::string();
}

bool paisSemControle() {
    const core::Variant pais = LeConfiguracao("CODIGO_PAIS_EMPRESA");
    return !pais.isNull() && pais.toDouble() == 5860;
}

const char* const kFalhaComunicacao =
    "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.";

} // namespace

// ---- Construction ------------------------------------------------------------------------

TF_eDoc::TF_eDoc(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_eDoc");
    setCaption("Gerenciador e-Doc");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(1000);
    setClientHeight(605);
    cliente_ = std::make_unique<ClienteEDoc::ClienteManagerEDoc>();
    Q_Parametros = &cliente_->Q_Parametros;

    auto consulta = [this](const char* nome, const char* sql, bool cache) {
        consultas_.push_back(std::make_unique<db::Query>(nome));
        db::Query* q = consultas_.back().get();
        framework::NaConexaoModulo(*q);
        if (sql) q->setSql(sql);
        if (cache) q->setCachedUpdates(true);
        return q;
    };
    auto fonte = [this](const char* nome, db::DataSet* d) {
        fontes_.push_back(std::make_unique<db::DataSource>(nome, d));
        return fontes_.back().get();
    };
    Q_NFe = consulta("Q_NFe", SQL_eDoc_NFe, true);
    Q_Cte = consulta("Q_Cte", nullptr, true);
    Q_NFSe = consulta("Q_NFSe", nullptr, true);
    Q_Romaneio = consulta("Q_Romaneio", nullptr, true);
    Q_OrdemCompra = consulta("Q_OrdemCompra", nullptr, true);
    Q_Viagem = consulta("Q_Viagem", nullptr, true);
    Q_ViagemCteNfe = consulta("Q_ViagemCteNfe", nullptr, false);
    Q_MDFe = consulta("Q_MDFe", nullptr, true);
    Q_NFeSelecionada = consulta("Q_NFeSelecionada", SQL_eDoc_NFeSelecionada, true);
    Q_CTeSelecionado = consulta("Q_CTeSelecionado", SQL_eDoc_CTeSelecionado, true);
    Q_Observacoes = consulta("Q_Observacoes", SQL_eDoc_Observacoes, true);
    Q_ParametrosVendas = consulta("Q_ParametrosVendas", SQL_eDoc_ParametrosVendas, false);
    Q_VerificaControle = consulta("Q_VerificaControle", SQL_eDoc_VerificaControle, false);
    Q_ParametrosPlugBoleto = consulta("Q_ParametrosPlugBoleto", SQL_eDoc_ParametrosPlugBoleto, false);
    Q_NotasPlugBoleto = consulta("Q_NotasPlugBoleto", nullptr, false);
    Q_NotaSaidaPlugBoleto = consulta("Q_NotaSaidaPlugBoleto", nullptr, false);
    Q_SolicitaPlugBoleto = consulta("Q_SolicitaPlugBoleto", nullptr, false);
    Q_Obs_Bancos = consulta("Q_Obs_Bancos", nullptr, false);
    Q_NotaFiscal = consulta("Q_NotaFiscal", nullptr, false);
    Q_ItemNota = consulta("Q_ItemNota", nullptr, false);
    DS_NFe = fonte("DS_NFe", Q_NFe);
    DS_Cte = fonte("DS_Cte", Q_Cte);
    DS_NFSe = fonte("DS_NFSe", Q_NFSe);
    DS_Romaneio = fonte("DS_Romaneio", Q_Romaneio);
    DS_OrdemCompra = fonte("DS_OrdemCompra", Q_OrdemCompra);
    DS_Viagem = fonte("DS_Viagem", Q_Viagem);
    DS_MDFe = fonte("DS_MDFe", Q_MDFe);
    DS_NFeSelecionada = fonte("DS_NFeSelecionada", Q_NFeSelecionada);
    DS_Observacoes = fonte("DS_Observacoes", Q_Observacoes);

    // Every list shows its money in the Brazilian format.
    for (db::Query* lista : {Q_NFe, Q_OrdemCompra, Q_Romaneio, Q_NFSe, Q_Cte, Q_Viagem, Q_MDFe})
        lista->afterOpen = [this](db::DataSet& d) { Q_NFeAfterOpen(d); };
    Q_VerificaControle->beforeOpen = [this](db::DataSet& d) { Q_VerificaControleBeforeOpen(d); };
    Q_ParametrosPlugBoleto->beforeOpen = [this](db::DataSet& d) { Visi(d); };

    montaPaineis();
    montaTela();
    montaBotoes();
    montaImpressao();
    montaCTe();

    construcao::AoClicar(b_SelecionarTodos, this, &TF_eDoc::b_SelecionarTodosClick);
    construcao::AoClicar(b_DesmarcarTodos, this, &TF_eDoc::b_DesmarcarTodosClick);
    construcao::AoClicar(b_InverterSelecao, this, &TF_eDoc::b_InverterSelecaoClick);
    construcao::AoClicar(CopiarChaveAcesso1, this, &TF_eDoc::CopiarChaveAcesso1Click);
    construcao::AoClicar(DBText4, this, &TF_eDoc::DBText4Click);
    DBText4->OnMouseDown = [this](ui::Component*, int, ui::ShiftState, int x, int y) {
        mouseX_ = DBText4->left() + x;
        mouseY_ = DBText4->top() + y;
    };
    construcao::AoClicar(btnObservacoesCompraGado, this, &TF_eDoc::btnObservacoesCompraGadoClick);

    TimerAtualizaStatus = new ui::Timer(this);
    TimerAtualizaStatus->setName("TimerAtualizaStatus");
    TimerAtualizaStatus->setInterval(180000);
    construcao::Liga(TimerAtualizaStatus->OnTimer, this, &TF_eDoc::TimerAtualizaStatusTimer);
    TimerStandBy = new ui::Timer(this);
    TimerStandBy->setName("TimerStandBy");
    TimerStandBy->setEnabled(false);
    TimerStandBy->setInterval(60000);
    construcao::Liga(TimerStandBy->OnTimer, this, &TF_eDoc::TimerStandByTimer);

    construcao::Liga(OnShow, this, &TF_eDoc::FormShow);
    construcao::AoFechar(this, &TF_eDoc::FormClose);
    // While this screen exists, the slip run reports in its progress log.
    boleto::DefineLogEDoc([this](const std::string& texto, ui::Color cor) { exibirLog(texto, cor); });
    DefineTelaEDocBoleto([this] {
        return TelaEDocBoleto{visible(), TabSheetNFe && TabSheetNFe->tabVisible(),
                              TabSheetNFSe && TabSheetNFSe->tabVisible()};
    });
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
    comboModo->OnDrawItem = [this](ui::Component* c, ui::data::Canvas& cv, int i, const ui::data::Rect& r,
                                   ui::OwnerDrawState st) { comboModoDrawItem(c, cv, i, r, st); };
}

TF_eDoc::~TF_eDoc() {
    if (DBGridNFe) DBGridNFe->setDataSource(nullptr);
    for (ui::data::GridDBTableView* v : {DBTVCTe, DBTVNFSe, DBTVRomaneio, DBTVOrdemCompra, DBTVViagem, DBTVMDFe})
        if (v) v->setDataSource(nullptr);
    if (DBText4) DBText4->setDataSource(nullptr);
    if (DBTextProtocoloCancelamento) DBTextProtocoloCancelamento->setDataSource(nullptr);
    if (F_eDoc == this) F_eDoc = nullptr;
    if (donoLogBoletos == this) {
        boleto::DefineLogEDoc({});
        DefineTelaEDocBoleto({});
        donoLogBoletos = nullptr;
    }
}

std::vector<ui::TabSheet*> TF_eDoc::PaginasOutrosDocumentos() const {
    return {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem, TabSheetRomaneio};
}

// ---- Creation, show, close -----------------------------------------------------------------

void TF_eDoc::FormCreate(ui::Component* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    FSQLPlugBoleto = Q_ParametrosPlugBoleto->sql().text();
    FSemControle = false;
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
}

void TF_eDoc::FormShow(ui::Component*) {
    // 1. The contingency banner starts hidden.
    pnlAlerta->setVisible(false);
    pnlAlerta->setEnabled(false);
    // 2. The gateway probe, unless the NF-e page prints on pre-printed forms
    // for a company that uses no gateway.
    if (!(FNFeSemGateway && PageControl1->activePage() == TabSheetNFe)) verificarComunicacaoManager();
    // 3, 4. The buttons of the page.
    ui::TabSheet* ativa = PageControl1->activePage();
    BtnCertificados->setVisible(ativa == TabSheetNFe && textoDe(*Q_NFe, "ORIGEM") == "A" &&
                                textoDe(*Q_NFe, "SITUACAO") == "A");
    btnDocumentos->setVisible(ativa == TabSheetNFe || ativa == TabSheetRomaneio || ativa == TabSheetViagem ||
                              ativa == TabSheetCTe || ativa == TabSheetNFSe);
    btnTermoCompromisso->setVisible(ativa == TabSheetRomaneio);
    // 5. Printing preferences.
    carregarPreferenciasImpressao();
    btnImprimeNota->setEnabled(true);
    BtnMonitoramento->setVisible(utilizaSistemaMonitoramento);
    arrumaBotoes();
    // A monitor without interval ends the set-up here, after its warning;
    // the screen stays open.
    try {
        // 6. EPEC control and the contingency indicators.
        HabilitarControleContingenciaEPEC(true);
        TrataIndicadoresContingencia(obterFormaEmissao());
        // 7. FS-DA allowed for the company of the page's row.
        db::Query* lista = queryAbaAtiva(nullptr);
        const core::Variant empresa = lista && lista->active() && !lista->isEmpty()
                                          ? lista->fieldByName("CODIGO_EMPRESA").value()
                                          : core::Variant();
        vPermiteContigenciaFSDA = empresa.isNull() ? true : permiteContingenciaFSDA(empresa.toDouble());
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
    AlternaBlocosSQL(*Q_NFe, {"VISUALIZAR"}, !paisSemControle());
    Q_NFe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    const core::Variant empresa =
        Q_NFe->isEmpty() ? core::Variant() : Q_NFe->fieldByName("CODIGO_EMPRESA").value();
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName("CODIGO_EMPRESA").setValue(empresa);
    Q_ParametrosVendas->open();
    if (!empresa.isNull()) {
        Q_Parametros->close();
        Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
        Q_Parametros->open();
    }
    const bool comVendas = !Q_ParametrosVendas->isEmpty();
    utilizaSistemaMonitoramento =
        comVendas && Q_ParametrosVendas->fieldByName("UTILIZA_MONITORAMENTO_VIAGEM").asInteger() == 1;
    utilizaIntegracaoSafeTrace = comVendas && Q_ParametrosVendas->fieldByName("INTEGRA_SAFE_TRACE").asInteger() == 1;

    // 3. Nothing to manage.
    if (Q_NFe->isEmpty()) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return false;
    }

    // 4. The cancellation group of a cancelled note.
    GroupCancelamento->setVisible(textoDe(*Q_NFe, "SITUACAO") == "C");

    // 5. Printing layout for a company that issues no NF-e, else the gateway.
    const bool utilizaNFe = comVendas && !Q_ParametrosVendas->fieldByName("UTILIZA_NFE").isNull() &&
                            Q_ParametrosVendas->fieldByName("UTILIZA_NFE").asInteger() == 1;
    FNFeSemGateway = !utilizaNFe;
    if (!utilizaNFe) {
        Panel1->setVisible(false);
        pnlVerificaCertificado->setVisible(false);
        Pnl_Impressao->setVisible(true);
        setClientHeight(607 - Panel1->height());
        BtnCancelaFormulario->setEnabled(false);
    } else {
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
    V_ExistGuiaRecolhimento = false;
    if (textoDe(*Q_NFe, "ORIGEM") == "FE") {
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
            V_ExistGuiaRecolhimento = existeGuiaRecolhimento(q.fieldByName("ID_ORDEM_COMPRA_GADO").asFloat(),
                                                             Q_NFe->fieldByName("CODIGO_EMPRESA").asFloat());
    }
    return true;
}

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
    if (!preparaNFe(id_nota_fiscal)) return TNFe{};
    // 7. The screen, then the note as it then stands.
    showModal();
    Q_NFe->close();
    Q_NFe->open();
    return nfeAtual();
}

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

namespace {

// The first column of the first row of a statement with one bound value; Null without a row.
core::Variant valorDe(const char* sql, const char* parametro, const core::Variant& valor) {
    db::Query q("Q_Valor");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    q.paramByName(parametro).setValue(valor);
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

} // namespace

bool TF_eDoc::existeGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa) {
    const core::Variant informa =
        valorDe("SELECT NVL(INFORMAR_GUIA_RECOLHIMENTO, 0) FROM VELTA_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
                "CODIGO_EMPRESA", core::Variant(codigo_empresa));
    if (informa.isNull() || informa.toDouble() != 1) return false;
    const core::Variant guias = valorDe("SELECT COUNT(NUMERO_GUIA) FROM VELTA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS\n"
                                        " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
                                        "ID_ORDEM_COMPRA_GADO", core::Variant(id_ordem_compra_gado));
    return !guias.isNull() && guias.toDouble() > 0;
}

bool TF_eDoc::apuracaoAbateFechada(double id_ordem_compra_gado) {
    db::Query q("Q_ApuracaoAbate");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD\n"
             "  FROM VELTA_PEC.ACERTO A\n"
             "  JOIN VELTA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO\n"
             "  JOIN VELTA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = AL.ID_LOTE_ABATE\n"
             "  JOIN velta_pcp.sigsif_apuracao_abate_lote SL ON SL.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
             "  JOIN velta_pcp.sigsif_apuracao_abate S ON S.ID_SIGSIF_APURACAO_ABATE = SL.ID_SIGSIF_APURACAO_ABATE\n"
             "       AND S.DATA_ABATE = L.DATA_ABATE\n"
             " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
             "   AND S.FECHAMENTO_DATA IS NOT NULL\n"
             "   AND NVL(S.SITUACAO, 'A') <> 'A'");
    q.paramByName("ID_ORDEM_COMPRA_GADO").setValue(core::Variant(id_ordem_compra_gado));
    q.open();
    V_ValidaSigSifApuracaoFechamentoAbate = q.fieldByName("QTD").asInteger() > 0;
    return V_ValidaSigSifApuracaoFechamentoAbate;
}

bool TF_eDoc::permiteContingenciaFSDA(double codigo_empresa) {
    const core::Variant v = valorDe("SELECT NVL(PERMITE_CONTIGENCIA_FSDA, 1) FROM VELTA_VEN.PARAMETROS\n"
                                    " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
                                    "CODIGO_EMPRESA", core::Variant(codigo_empresa));
    // A company without a sales row has nothing against it.
    return v.isNull() || v.toDouble() == 1;
}

void TF_eDoc::carregarMotivosContingencia(const std::string& lista) {
    ComboBoxMotivoContingencia->items().clear();
    std::size_t inicio = 0;
    while (inicio <= lista.size()) {
        const std::size_t fim = lista.find(';', inicio);
        const std::string peca =
            core::trim(lista.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
        if (!peca.empty()) ComboBoxMotivoContingencia->items().add(peca);
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    ComboBoxMotivoContingencia->setItemIndex(-1);
}

void TF_eDoc::carregarModosEmissao() {
    const int anterior = comboModo->itemIndex();
    comboModo->items().clear();
    comboModo->items().add("Normal");
    comboModo->items().add("FS-DA");
    db::Query* lista = queryAbaAtiva(nullptr);
    core::Variant empresa;
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    Q_Parametros->close();
    Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
    Q_Parametros->open();
    if (!Q_Parametros->isEmpty()) {
        const std::string svc = texto(Q_Parametros->fieldByName("svc"));
        if (!svc.empty()) comboModo->items().add(svc);
    }
    comboModo->items().add("EPEC");
    comboModo->setItemIndex(anterior >= 0 && anterior < comboModo->items().count() ? anterior : 0);
    vPermiteContigenciaFSDA = empresa.isNull() ? true : permiteContingenciaFSDA(empresa.toDouble());
    // The FS-DA entry stays, marked disabled (its object 1).
    desabilitarItemModo(comboModo, 1, true);
}

// ---- The active page ---------------------------------------------------------------------

db::Query* TF_eDoc::queryAbaAtiva(db::Query* padrao) const {
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetNFe) return Q_NFe;
    if (a == TabSheetRomaneio) return Q_Romaneio;
    if (a == TabSheetOrdemCompra) return Q_OrdemCompra;
    if (a == TabSheetCTe) return Q_Cte;
    if (a == TabSheetViagem) return Q_Viagem;
    if (a == TabSheetNFSe) return Q_NFSe;
    if (a == TabSheetMDFe) return Q_MDFe;
    return padrao;
}

bool TF_eDoc::abaNFSeAtiva() const {
    return PageControl1->activePage() == TabSheetNFSe && TabSheetNFSe->tabVisible();
}

bool TF_eDoc::abaMDFeAtiva() const {
    return PageControl1->activePage() == TabSheetMDFe && TabSheetMDFe->tabVisible();
}

bool TF_eDoc::abaCTeAtiva() const {
    return PageControl1->activePage() == TabSheetCTe ||
           (PageControl1->activePage() == TabSheetViagem && TabSheetViagem->tabVisible());
}

ClienteEDoc::TipoDocumento TF_eDoc::tipoDocumentoAba() const {
    if (abaMDFeAtiva()) return TipoDocumento::MDFe;
    if (abaCTeAtiva()) return TipoDocumento::CTe;
    if (abaNFSeAtiva()) return TipoDocumento::NFSe;
    return TipoDocumento::NFe;
}

ui::data::GridDBTableView* TF_eDoc::gridAtiva(ui::data::GridDBTableView* padrao) const {
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetNFe) return nullptr;
    if (a == TabSheetOrdemCompra) return DBTVOrdemCompra;
    if (a == TabSheetRomaneio) return DBTVRomaneio;
    return padrao;
}

void TF_eDoc::setarParametrosEDoc(const core::Variant& cnpj) {
    db::Query* lista = queryAbaAtiva(nullptr);
    core::Variant empresa;
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    // The gateway takes the CNPJ as digits; the lists may show it masked.
    core::Variant digitos = cnpj;
    if (!cnpj.isNull()) {
        std::string d;
        for (char c : cnpj.toString())
            if (c >= '0' && c <= '9') d += c;
        digitos = core::Variant(d);
    }
    cliente_->setarParametrosEDoc(empresa, digitos, caption());
}

// ---- Tab change ----------------------------------------------------------------------------

void TF_eDoc::posicionaImpressao(const std::string& rotulo, int esquerda) {
    LblDanfeDacte->setCaption(rotulo);
    LblDanfeDacte->setLeft(esquerda);
    btnImprime->setLeft(esquerda + 1);
    arrumaBotoes();
}

void TF_eDoc::arrumaBotoes() {
    // The outputs follow the print button; the auxiliary row starts at the left.
    int x = btnImprime->left() + btnImprime->width() + 4;
    for (ui::Button* b : {btnPreview, btnReenvia, btnExporta, btnInutiliza, btnEncerra, btnInserirCondutor})
        if (b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }
    x = 8;
    for (ui::Button* b : {btnDocumentos, btnComprovante, btnTermoCompromisso, btnObservacoesRomaneio,
                          btnObservacoesCompraGado, BtnCertificados, BtnMonitoramento, btnExportaRomaneioExcel})
        if (b->visible()) {
            b->setLeft(x);
            x += b->width() + 4;
        }
}

void TF_eDoc::PageControl1Change(ui::Component*) {
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetViagem) {
        if (v_sequencial_romaneio_viagem != 0) {
            Q_Viagem->close();
            if (Q_Viagem->params().find("SEQUENCIAL_ROMANEIO"))
                Q_Viagem->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(v_sequencial_romaneio_viagem));
            Q_Viagem->open();
        }
        if (Q_Viagem->active() && !Q_Viagem->isEmpty()) {
            for (ui::Button* b : {btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados})
                b->setVisible(false);
            for (ui::Button* b : {btnDocumentos, btnPreview, btnExporta, btnInutiliza}) b->setVisible(true);
            posicionaImpressao("DACTE", 273);
            const db::Field* cnpj = Q_Viagem->findField("CNPJ");
            setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
            carregarModosCTe();
            atualizarStatusFacade();
        }
    } else if (a == TabSheetRomaneio) {
        for (ui::Button* b : {btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnExporta, btnInutiliza})
            b->setVisible(true);
        btnEncerra->setVisible(false);
        BtnCertificados->setVisible(false);
        posicionaImpressao("DANFE", 273);
        setarParametrosEDoc(core::Variant());
        carregarModosEmissao();
        atualizarStatusFacade();
    } else if (a == TabSheetMDFe) {
        if (!Q_MDFe->sql().empty()) {
            Q_MDFe->close();
            Q_MDFe->open();
        }
        for (ui::Button* b : {btnInserirCondutor, btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview,
                              btnInutiliza, BtnCertificados})
            b->setVisible(false);
        btnEncerra->setVisible(true);
        btnExporta->setVisible(true);
        posicionaImpressao("DAMDFE", 350);
        if (Q_MDFe->active() && !Q_MDFe->isEmpty()) {
            const db::Field* cnpj = Q_MDFe->findField("EMITENTE_CNPJ");
            setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
            carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty()
                                            ? texto(Q_Parametros->fieldByName("edoc_motivos_contingencia"))
                                            : std::string());
            carregarModosMDFe();
            atualizarStatusFacade();
        }
    }
}

void TF_eDoc::habilitaEdoc_Nfe_Cte(int sequencial_romaneio) {
    Q_Viagem->close();
    Q_Viagem->sql() = Q_ViagemCteNfe->sql();
    if (Q_Viagem->params().find("SEQUENCIAL_ROMANEIO"))
        Q_Viagem->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_Viagem->open();
    if (!Q_Viagem->isEmpty()) TabSheetViagem->setTabVisible(true);
}

// ---- Selection -----------------------------------------------------------------------------

void TF_eDoc::defineSel(db::DataSet& lista, int valor) {
    lista.edit();
    lista.fieldByName("SEL").setValue(core::Variant(valor));
    lista.post();
}

void TF_eDoc::marcarPorGrade(db::Query* lista, ui::data::GridDBTableView* grade, const std::string& coluna,
                             const std::string& campo, Marca m, bool reabrir) {
    if (!lista->active()) return;
    if (reabrir) {
        lista->close();
        lista->open();
    }
    grade->fullExpand();
    ui::data::GridColumn* col = grade->columnByFieldName(coluna);
    if (!col) return;
    const std::vector<ui::data::ViewRow> linhas = grade->expandedRows();
    std::vector<core::Variant> chaves;
    for (const ui::data::ViewRow& r : linhas)
        if (r.kind == ui::data::ViewRow::Kind::Data) chaves.push_back(grade->value(r.record, col));
    for (const core::Variant& chave : chaves) {
        if (!lista->locate(campo, chave)) continue;
        int valor = m == Marca::Todos ? 1 : 0;
        if (m == Marca::Inverter) valor = lista->fieldByName("SEL").asString() == "1" ? 0 : 1;
        defineSel(*lista, valor);
    }
}

void TF_eDoc::marcarRomaneio(Marca m) {
    db::Query* lista = Q_Romaneio;
    if (!lista->active()) return;
    if (m != Marca::Inverter) {
        lista->close();
        lista->open();
    }
    DBTVRomaneio->fullExpand();
    ui::data::GridColumn* col = DBTVRomaneio->columnByFieldName("ID_NOTA_FISCAL");
    if (!col) return;
    std::vector<core::Variant> chaves;
    for (const ui::data::ViewRow& r : DBTVRomaneio->expandedRows())
        if (r.kind == ui::data::ViewRow::Kind::Data) chaves.push_back(DBTVRomaneio->value(r.record, col));
    std::size_t limite = chaves.size();
    if (m == Marca::Todos && chaves.size() > 50 &&
        ui::messageDlgCaption("Atenção", "Deseja selecionar apenas as 50 primeiras NFe´s ?",
                              ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes) {
        for (lista->first(); !lista->eof(); lista->next()) defineSel(*lista, 0);
        limite = 50;
    }
    for (std::size_t i = 0; i < limite; ++i) {
        if (!lista->locate("ID_NOTA_FISCAL", chaves[i])) continue;
        int valor = m == Marca::Todos ? 1 : 0;
        if (m == Marca::Inverter) valor = lista->fieldByName("SEL").asString() == "1" ? 0 : 1;
        defineSel(*lista, valor);
    }
}

void TF_eDoc::marcar(Marca m) {
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetOrdemCompra)
        marcarPorGrade(Q_OrdemCompra, DBTVOrdemCompra, "NUMERO_DOCUMENTO", "NUMERO_DOCUMENTO", m, m != Marca::Inverter);
    else if (a == TabSheetRomaneio)
        marcarRomaneio(m);
    else if (a == TabSheetViagem)
        marcarPorGrade(Q_Viagem, DBTVViagem, "NUMERO_DOCUMENTO", "NUMERO_DOCUMENTO", m, m != Marca::Inverter);
    else if (a == TabSheetCTe)
        marcarPorGrade(Q_Cte, DBTVCTe, "NUMERO_DOCUMENTO", "NUMERO_DOCUMENTO", m, m != Marca::Inverter);
    else if (a == TabSheetMDFe)
        m == Marca::Inverter ? inverterSelecaoMDFe() : marcarTodosMDFe(m == Marca::Todos ? 1 : 0);
}

void TF_eDoc::b_SelecionarTodosClick(ui::Component*) { marcar(Marca::Todos); }
void TF_eDoc::b_DesmarcarTodosClick(ui::Component*) { marcar(Marca::Nenhum); }
void TF_eDoc::b_InverterSelecaoClick(ui::Component*) { marcar(Marca::Inverter); }

namespace {

// The values of a grid column on the records whose SEL reads "1", in display order.
std::vector<core::Variant> selecionados(ui::data::GridDBTableView* grade, const std::string& coluna,
                                        const std::string& outraColuna = {},
                                        std::vector<std::string>* outros = nullptr) {
    std::vector<core::Variant> r;
    ui::data::GridColumn* sel = grade->columnByFieldName("SEL");
    ui::data::GridColumn* col = grade->columnByFieldName(coluna);
    ui::data::GridColumn* outra = outraColuna.empty() ? nullptr : grade->columnByFieldName(outraColuna);
    if (!sel || !col) return r;
    grade->refresh();
    for (const ui::data::ViewRow& v : grade->expandedRows()) {
        if (v.kind != ui::data::ViewRow::Kind::Data) continue;
        if (grade->displayText(v.record, sel) != "1" && grade->value(v.record, sel).toString() != "1") continue;
        r.push_back(grade->value(v.record, col));
        if (outros) outros->push_back(outra ? grade->displayText(v.record, outra) : std::string());
    }
    return r;
}

double numero(const core::Variant& v) { return v.isNull() ? 0 : v.toDouble(); }

} // namespace

db::Query* TF_eDoc::selecionarNFe() {
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    ui::TabSheet* a = PageControl1->activePage();
    if (a == TabSheetNFe) {
        if (Q_NFe->active() && !Q_NFe->isEmpty())
            InsereClausulaIn(1, core::Variant(numero(Q_NFe->fieldByName("ID_NOTA_FISCAL").value())));
    } else if (a == TabSheetNFSe) {
        if (Q_NFSe->active() && !Q_NFSe->isEmpty()) {
            InsereClausulaIn(1, core::Variant(numero(Q_NFSe->fieldByName("ID_NOTA_FISCAL").value())));
            const db::Field* titulo = Q_NFSe->findField("SEQUENCIAL_TITULO_RECEBER");
            if (titulo && !titulo->isNull()) InsereClausulaIn(10, core::Variant(numero(titulo->value())));
        }
    } else if (a == TabSheetOrdemCompra) {
        for (const core::Variant& id : selecionados(DBTVOrdemCompra, "ID_NOTA_FISCAL"))
            InsereClausulaIn(1, core::Variant(numero(id)));
    } else if (a == TabSheetRomaneio) {
        V_QtdeReentradaSelecionado = 0;
        std::vector<std::string> reentrega;
        const std::vector<core::Variant> ids = selecionados(DBTVRomaneio, "ID_NOTA_FISCAL", "REENTREGA", &reentrega);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            InsereClausulaIn(1, core::Variant(numero(ids[i])));
            if (reentrega[i] == "Sim") ++V_QtdeReentradaSelecionado;
        }
    }
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

db::Query* TF_eDoc::selecionarNFSe() {
    LimpaClausulaIn(1);
    for (const core::Variant& id : selecionados(DBTVNFSe, "ID_NOTA_FISCAL"))
        InsereClausulaIn(1, core::Variant(numero(id)));
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

db::Query* TF_eDoc::selecionarCTe() {
    LimpaClausulaIn(1);
    ui::data::GridDBTableView* grade = PageControl1->activePage() == TabSheetViagem ? DBTVViagem : DBTVCTe;
    for (const core::Variant& id : selecionados(grade, "ID_CTE")) InsereClausulaIn(1, core::Variant(numero(id)));
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

void TF_eDoc::reselecionarNFe(db::DataSet* selecao) {
    try {
        db::Query* lista = queryAbaAtiva(nullptr);
        if (!lista) return;
        // The ids first: the selection may be a dataset the reopening touches.
        std::vector<core::Variant> ids;
        if (selecao && selecao->active())
            for (selecao->first(); !selecao->eof(); selecao->next())
                ids.push_back(selecao->fieldByName("ID_NOTA_FISCAL").value());
        lista->close();
        lista->open();
        for (const core::Variant& id : ids) {
            if (!lista->locate("ID_NOTA_FISCAL", id)) continue;
            defineSel(*lista, 1);
            if (lista == Q_NFe && textoDe(*lista, "SITUACAO") == "C") GroupCancelamento->setVisible(true);
        }
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clBlack);
    }
}

// ---- Log, buttons, answers -----------------------------------------------------------------

void TF_eDoc::exibirLog(const std::string& textoDado, ui::Color cor) {
    // Replies reach the log as the gateway sent them: the password is masked here.
    const std::string texto = cliente_ ? cliente_->ocultaSenha(textoDado) : textoDado;
    RichProgresso->addLine(texto, cor, cor == ui::clBlack ? ui::FontStyle::None : ui::FontStyle::Bold);
    if (RichProgresso->canFocus()) RichProgresso->setFocus();
    if (!texto.empty() && paisSemControle())
        ui::messageDlg("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\n" +
                           texto,
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    ui::application().processMessages();
}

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

void TF_eDoc::observacoes() {
    db::Query* sel = selecionarNFe();
    if (sel->isEmpty()) {
        ui::messageDlg("Selecione uma nota para prosseguir!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    bool permitida = false;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string s = texto(sel->fieldByName("SITUACAO"));
        if (s == "D" || s == "C") permitida = true;
    }
    if (!permitida) {
        ui::messageDlg("Somente é permitido alterar observações de notas fiscais em digitaçao!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(*this, sel->fieldByName("ID_NOTA_FISCAL").value(), "NF");
}

void TF_eDoc::btnObservacoesCompraGadoClick(ui::Component*) { observacoes(); }

// ---- Small handlers --------------------------------------------------------------------------

void TF_eDoc::CopiarChaveAcesso1Click(ui::Component*) {
    ui::application().backend().setClipboardText(textoDe(*Q_NFe, "CHAVE_ACESSO"));
}

void TF_eDoc::DBText4Click(ui::Component*) { PopupMenuChave->popup(mouseX_, mouseY_, DBText4); }

namespace {
// A money column of the lists: a number named as a value or total
// ("VALOR_TOTAL", "VL_ICMS", "TOTAL_NOTA").
bool campoMonetario(const db::Field& f) {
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
        if (f.displayFormat().empty() && campoMonetario(f))
            f.setDisplayFormat("#,0.00");
    }
}

void TF_eDoc::Q_VerificaControleBeforeOpen(db::DataSet&) {
    core::Variant nota;
    if (Q_Romaneio->active() && !Q_Romaneio->isEmpty())
        if (const db::Field* f = Q_Romaneio->findField("SEQUENCIAL_NOTA_SAIDA")) nota = f->value();
    Q_VerificaControle->paramByName("P_NOTA_SAIDA").setValue(nota);
}

void TF_eDoc::Visi(db::DataSet&) {
    Q_ParametrosPlugBoleto->setSql(FSQLPlugBoleto.empty() ? SQL_eDoc_ParametrosPlugBoleto : FSQLPlugBoleto);
    if (TabSheetRomaneio->tabVisible()) {
        LimpaClausulaIn(9);
        if (Q_NotasPlugBoleto->active())
            for (Q_NotasPlugBoleto->first(); !Q_NotasPlugBoleto->eof(); Q_NotasPlugBoleto->next())
                InsereClausulaIn(9, core::Variant(numero(Q_NotasPlugBoleto->fieldByName("SEQUENCIAL_NOTA_SAIDA").value())));
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00", "CRITERIO-01"}, false);
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-01"}, true);
    } else if (TabSheetNFe->tabVisible()) {
        LimpaClausulaIn(10);
        if (Q_NotaSaidaPlugBoleto->active())
            for (Q_NotaSaidaPlugBoleto->first(); !Q_NotaSaidaPlugBoleto->eof(); Q_NotaSaidaPlugBoleto->next())
                InsereClausulaIn(
                    10, core::Variant(numero(Q_NotaSaidaPlugBoleto->fieldByName("SEQUENCIAL_TITULO_RECEBER").value())));
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00", "CRITERIO-01"}, false);
        AlternaBlocosSQL(*Q_ParametrosPlugBoleto, {"CRITERIO-00"}, true);
    }
    Q_ParametrosPlugBoleto->sql().add(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ");
    Q_ParametrosPlugBoleto->paramByName("OPCAO_VALOR").setValue(core::Variant(0));
    Q_ParametrosPlugBoleto->paramByName("DATA_BASE").setValue(core::Variant(core::Clock::today()));
}

// ---- Watches of the gateway ------------------------------------------------------------------

namespace {

const char* const kErroModo = "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!";

// Starts a timer's count again.
void reinicia(ui::Timer* t) {
    t->setEnabled(false);
    t->setEnabled(true);
}

} // namespace

void TF_eDoc::exibirFalhaComunicacao(bool mostrar, const std::string& texto) {
    const StatusEDoc::ApresentacaoFalha a = StatusEDoc::apresentacaoFalha(texto);
    ui::Font f = MemoMensagemFalhaComunicacao->font();
    f.size = a.tamanho;
    f.style = a.negrito ? ui::FontStyle::Bold : ui::FontStyle::None;
    MemoMensagemFalhaComunicacao->setFont(f);
    MemoMensagemFalhaComunicacao->setAlignment(a.centralizado ? ui::Alignment::Center : ui::Alignment::LeftJustify);
    MemoMensagemFalhaComunicacao->setText(a.texto);
    pnlStatusComunicacaoManager->setVisible(mostrar);
    habilitarBotoes(!mostrar, true);
    GroupBoxProgresso->setVisible(!mostrar);
    GroupBoxEdoc->setVisible(!mostrar);
}

bool TF_eDoc::verificarCertificadoVencido(const std::string& retorno) {
    const std::optional<std::string> aviso = StatusEDoc::avisoCertificadoVencido(retorno);
    // Hiding the panel switches the action buttons on; the status button
    // keeps the state the query gave it, so that it waits for the timer.
    const bool status = btnAtualizaStatus->enabled();
    exibirFalhaComunicacao(aviso.has_value(), aviso.value_or(std::string()));
    if (!aviso) btnAtualizaStatus->setEnabled(status);
    return aviso.has_value();
}

std::string TF_eDoc::retornaModoCTe() {
    const std::string retorno = cliente_->obter("cte/modo", ClienteEDoc::ParametrosURL("?getconfig"));
    cliente_->validaException(retorno);
    const StatusEDoc::ModoCTe m = StatusEDoc::lerModoCTe(retorno);
    if (m.modo != "NORMAL") {
        lblAmbiente->setCaption(m.ambiente);
        comboModo->setItemIndex(1);
        GroupBoxMotivoContingencia->setVisible(true);
    }
    return m.modo;
}

void TF_eDoc::verificarComunicacaoManager() {
    try {
        const bool cte = abaCTeAtiva();
        std::string modoCTe = "NORMAL";
        cliente_->verificarManagerAtivo(cte ? TipoDocumento::CTe : TipoDocumento::NFe);
        if (cte) modoCTe = retornaModoCTe();
        exibirFalhaComunicacao(false);
        if (!cte || modoCTe == "NORMAL") atualizarStatusFacade();
    } catch (const std::exception&) {
        FSemControle = true;
        exibirFalhaComunicacao(true, kFalhaComunicacao);
    }
}

// ---- Service status ----------------------------------------------------------------------------

void TF_eDoc::btnAtualizaStatusClick(ui::Component*) { atualizarStatusFacade(); }

void TF_eDoc::btnEnviaClick(ui::Component*) {
    if (envio) envio();
}

void TF_eDoc::atualizarStatusFacade() {
    if (paisSemControle()) return;
    try {
        if (abaMDFeAtiva()) atualizarStatusServicoMDFe();
        else if (abaCTeAtiva()) atualizarStatusServicoCTe();
        else if (abaNFSeAtiva()) atualizarStatusServicoNFSe();
        else consultarStatusServicoNFe();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(cliente_->ocultaSenha(e.what()), ui::clRed);
    }
}

void TF_eDoc::consultarStatusServicoNFe() {
    if (paisSemControle() || !btnAtualizaStatus->enabled()) return;
    const std::string forma = obterFormaEmissao().descricao;
    if (forma == "FS-DA" || forma == "EPEC") return;
    try {
        btnAtualizaStatus->setEnabled(false);
        exibirLog("Consultando Status do Serviço...", ui::clBlack);
        const std::string retorno = cliente_->status(TipoDocumento::NFe);
        // The notice stays on the failure panel; the button waits for the timer.
        if (verificarCertificadoVencido(retorno)) return;
        carregarModosEmissao();
        if (validarStatus(retorno) != "EPEC") {
            cliente_->validaException(retorno);
            reinicia(TimerAtualizaStatus);
        } else {
            // In EPEC the button stays disabled.
            TimerAtualizaStatus->setEnabled(false);
        }
        RichProgresso->clearLog();
    } catch (const std::exception& e) {
        throw core::Exception(e.what());
    }
}

void TF_eDoc::atualizarStatusServico(TipoDocumento tipo, void (TF_eDoc::*validar)(const std::string&)) {
    if (!btnAtualizaStatus->enabled()) return;
    try {
        btnAtualizaStatus->setEnabled(false);
        exibirLog("Consultando Status do Serviço...", ui::clBlack);
        const std::string retorno = cliente_->status(tipo);
        if (verificarCertificadoVencido(retorno)) return;
        cliente_->validaException(retorno);
        (this->*validar)(retorno);
        RichProgresso->clearLog();
        reinicia(TimerAtualizaStatus);
    } catch (const std::exception& e) {
        throw core::Exception(e.what());
    }
}

void TF_eDoc::atualizarStatusServicoCTe() { atualizarStatusServico(TipoDocumento::CTe, &TF_eDoc::validarStatusCTe); }

void TF_eDoc::atualizarStatusServicoMDFe() { atualizarStatusServico(TipoDocumento::MDFe, &TF_eDoc::validarStatusMDFe); }

void TF_eDoc::atualizarStatusServicoNFSe() {
    if (!btnAtualizaStatus->enabled()) return;
    // The gateway has no NFS-e status: the box shows a fixed state.
    exibirFalhaComunicacao(false);
    btnAtualizaStatus->setEnabled(false);
    lblAmbiente->setCaption("Produção");
    comboModo->setItemIndex(0);
    comboModo->setEnabled(false);
    GroupBoxMotivoContingencia->setVisible(false);
    lblSefaz->setCaption("-");
    lblScan->setCaption("-");
    TimerAtualizaStatus->setEnabled(false);
}

namespace {

void aplica(TF_eDoc& t, const StatusEDoc::LeituraStatus& l) {
    t.lblAmbiente->setCaption(l.ambiente);
    if (t.comboModo->itemIndex() != l.selecao) t.comboModo->setItemIndex(l.selecao);
    t.GroupBoxMotivoContingencia->setVisible(l.motivoVisivel);
    if (l.scan) t.lblScan->setCaption(*l.scan);
    t.lblSefaz->setCaption(l.sefaz);
}

} // namespace

std::string TF_eDoc::validarStatus(const std::string& retorno) {
    const StatusEDoc::LeituraStatus l = StatusEDoc::validarStatus(retorno, comboModo->itemIndex());
    aplica(*this, l);
    return l.modo;
}

void TF_eDoc::validarStatusCTe(const std::string& retorno) {
    aplica(*this, StatusEDoc::validarStatusCTe(retorno, comboModo->itemIndex()));
}

void TF_eDoc::validarStatusMDFe(const std::string& retorno) {
    aplica(*this, StatusEDoc::validarStatusMDFe(retorno, comboModo->itemIndex()));
}

// ---- Emission modes ----------------------------------------------------------------------------

void TF_eDoc::desabilitarItemModo(ui::ComboBox* combo, int indice, bool desabilitar) {
    if (!combo || vPermiteContigenciaFSDA || !desabilitar) return;
    if (indice < 0 || indice >= combo->items().count() || combo->items().object(indice) == 1) return;
    if (combo->itemIndex() == indice) combo->setTag(-1);
    combo->items().setObject(indice, 1);
    combo->items().set(indice, combo->items()[indice] + " (Desabilitado)");
}

void TF_eDoc::carregarModosCTe() {
    const int anterior = comboModo->itemIndex();
    comboModo->items().clear();
    for (const char* m : {"Normal", "FS-DA", "SVC-RS", "SVC-SP"}) comboModo->items().add(m);
    comboModo->setItemIndex(anterior >= 0 && anterior < comboModo->items().count() ? anterior : 0);
    desabilitarItemModo(comboModo, 1, true);
}

void TF_eDoc::carregarModosMDFe() {
    const int anterior = comboModo->itemIndex();
    comboModo->items().clear();
    comboModo->items().add("Normal");
    comboModo->items().add("Contingência");
    comboModo->setItemIndex(anterior == 1 ? 1 : 0);
}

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
    if (vPermiteContigenciaFSDA) return;
    if (Index == 1) {
        if (State.selected) Canvas.brush.color = ui::clWhite;
        Canvas.font.color = ui::clGray;
    } else {
        Canvas.font.color = State.selected ? ui::clWhite : ui::clBlack;
    }
    Canvas.fillRect(Rect);
    if (Index >= 0 && Index < comboModo->items().count()) Canvas.textRect(Rect, comboModo->items()[Index]);
}

void TF_eDoc::comboModoCloseUp(ui::Component*) {
    if (!vPermiteContigenciaFSDA && comboModo->itemIndex() == 1) {
        comboModo->setItemIndex(0);
        ui::messageDlg("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return;
    }
    if (ui::messageDlg("Deseja realmente mudar o Modo de Transmissão?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes)
        alterarModoFacade();
}

void TF_eDoc::alterarModoFacade() {
    if (abaCTeAtiva()) {
        alterarModoCTe(obterFormaEmissaoCTe().descricao);
    } else if (abaMDFeAtiva()) {
        alterarModoMDFe(obterFormaEmissaoMDFe().descricao);
    } else {
        alterarModoNFe(obterFormaEmissao().descricao);
        HabilitarControleContingenciaEPEC(true);
    }
}

void TF_eDoc::validarModo(const std::string& retorno) {
    exibirLog(StatusEDoc::textoModo(retorno, cliente_->delimitador()), ui::clBlack);
}

namespace {

// The failure of a mode change: in red in the log (which the box points
// at) and in the box.
void falhaModo(TF_eDoc& t, const std::exception& e) {
    const std::string m = t.cliente().ocultaSenha(e.what());
    t.exibirLog(m, ui::clRed);
    ui::messageDlg(std::string(kErroModo) + "\n" + m, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
}

// The mode-change request of a kind, its reply checked and shown in the log.
void pedeAlteracaoModo(TF_eDoc& t, TipoDocumento tipo, const std::string& palavra) {
    t.RichProgresso->clearLog();
    t.exibirLog("Solicitando alteração de modo ...", ui::clBlack);
    const std::string retorno = t.cliente().modo(tipo, palavra);
    t.exibirLog("recuperando retorno ...", ui::clBlack);
    t.cliente().validaException(retorno);
    t.validarModo(retorno);
}

// The mode change of a kind: the request, `depois` (nothing when empty), then
// the notice `texto`, the reason box shown for a contingency. A failure is
// written in red and in a box, then `aoFalhar` (nothing when empty) puts the
// selector back on the mode in force; its own failure goes to the log.
void alteraModo(TF_eDoc& t, TipoDocumento tipo, const std::string& palavra, bool contingencia,
                const std::string& texto, const std::function<void()>& depois,
                const std::function<void()>& aoFalhar) {
    try {
        pedeAlteracaoModo(t, tipo, palavra);
        if (depois) depois();
        t.GroupBoxMotivoContingencia->setVisible(contingencia);
        ui::messageDlg(texto, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaModo(t, e);
        if (!aoFalhar) return;
        try {
            aoFalhar();
        } catch (const std::exception& s) {
            t.exibirLog(t.cliente().ocultaSenha(s.what()), ui::clRed);
        }
    }
}

std::string textoModo(bool contingencia, const std::string& descricao) {
    return contingencia ? "Modo de Emissão alterado com sucesso para Contingência " + descricao +
                              "\nInforme o Motivo da Contingência."
                        : "Modo de Emissão alterado com sucesso para " + descricao;
}

} // namespace

void TF_eDoc::alterarModoNFe(const std::string& descricao) {
    const bool contingencia = core::upper(descricao) != "NORMAL";
    // On a failure the selector shows the mode actually in force.
    alteraModo(*this, TipoDocumento::NFe, StatusEDoc::palavraModoNFe(descricao), contingencia,
               textoModo(contingencia, descricao), {}, [this] { consultarStatusServicoNFe(); });
}

void TF_eDoc::alterarModoCTe(const std::string& descricao) {
    const bool contingencia = core::upper(descricao) == "FS-DA";
    alteraModo(*this, TipoDocumento::CTe, StatusEDoc::palavraModoCTe(descricao), contingencia,
               textoModo(contingencia, descricao),
               [this] {
                   if (comboModo->itemIndex() != 1) atualizarStatusServicoCTe();
               },
               {});
}

void TF_eDoc::alterarModoMDFe(const std::string& descricao) {
    const bool contingencia = core::upper(descricao) != "NORMAL";
    alteraModo(*this, TipoDocumento::MDFe, descricao, contingencia,
               textoModo(contingencia, contingencia ? "" : "Normal"), {}, [this] { atualizarStatusServicoMDFe(); });
}

// ---- Certificate --------------------------------------------------------------------------------

void TF_eDoc::VerificaVencimentoCertificado(const std::string& tipo) {
    lblInfoCertificado->setCaption("");
    try {
        TipoDocumento t = TipoDocumento::NFe;
        if (tipo == "cte") t = TipoDocumento::CTe;
        else if (tipo == "mdfe") t = TipoDocumento::MDFe;
        else if (tipo == "nfse") t = TipoDocumento::NFSe;
        const bool comParametros = Q_Parametros->active() && !Q_Parametros->isEmpty();
        const std::string cidade =
            t == TipoDocumento::NFSe && comParametros ? texto(Q_Parametros->fieldByName("cidade")) : std::string();
        // Group, CNPJ and city travel encoded (the client's query values).
        const std::string resposta = cliente_->vencimentoCertificado(t, cidade);
        cliente_->validaException(resposta);
        const std::string data = core::trim(resposta);
        if (data.empty()) {
            lblInfoCertificado->setCaption("Data de Validade do Certificado não encontrada!");
            return;
        }
        lblInfoDataCertificado->setCaption(data);
        db::Query q("Q_DiasCertificado");
        framework::NaConexaoModulo(q);
        q.setSql("SELECT TRUNC(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS FROM DUAL");
        q.paramByName("DATA").setValue(core::Variant(data));
        q.open();
        const long long dias = static_cast<long long>(campos::numero(q.fieldByName("DIAS")));
        long long limite = 50;
        if (comParametros && !Q_Parametros->fieldByName("qtd_dias_notificacao").isNull())
            limite = static_cast<long long>(Q_Parametros->fieldByName("qtd_dias_notificacao").asFloat());
        const std::string aviso = StatusEDoc::avisoCertificado(dias, limite);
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
        ui::messageDlg("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                       "eDoc!\n" + cliente_->ocultaSenha(e.what()),
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

TFormaEmissao TF_eDoc::obterFormaEmissao() const {
    const int i = comboModo->itemIndex();
    return StatusEDoc::formaEmissaoNFe(i, i >= 0 && i < comboModo->items().count() ? comboModo->items()[i]
                                                                                   : std::string());
}

TFormaEmissao TF_eDoc::obterFormaEmissaoCTe() const { return StatusEDoc::formaEmissaoCTe(comboModo->itemIndex()); }

TFormaEmissao TF_eDoc::obterFormaEmissaoMDFe() const {
    return StatusEDoc::formaEmissaoMDFe(comboModo->itemIndex());
}

namespace {

// Opens the client's settings for the active page's company when closed.
void abreParametros(TF_eDoc& t) {
    if (t.Q_Parametros->active()) return;
    db::Query* lista = t.queryAbaAtiva(nullptr);
    core::Variant empresa;
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    t.Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
    t.Q_Parametros->open();
}

// A settings column that must be there (a missing one raises), cut to an
// integer; 0 while the settings are not open on a row.
int inteiro(const db::DataSet& d, const char* campo) {
    return campos::temLinha(d) ? static_cast<int>(campos::numero(d.fieldByName(campo))) : 0;
}

} // namespace

void TF_eDoc::HabilitarControleContingenciaEPEC(bool Habilitar) {
    abreParametros(*this);
    if (inteiro(*Q_Parametros, "ativa_controle_epec") != 1) {
        TimerStandBy->setEnabled(false);
        return;
    }
    const int intervalo = inteiro(*Q_Parametros, "controle_epec_intervalo");
    if (intervalo == 0) {
        TimerStandBy->setEnabled(false);
        ui::messageDlg("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por "
                       "favor Verique!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        // Also ends the routine that was arming the monitor.
        core::abort();
    }
    TimerStandBy->setInterval(static_cast<unsigned>(intervalo) * 60000u);
    TimerStandBy->setEnabled(Habilitar);
}

void TF_eDoc::TrataIndicadoresContingencia(const TFormaEmissao& forma) {
    abreParametros(*this);
    if (forma.codigo != 1 || inteiro(*Q_Parametros, "ativa_controle_epec") != 1) return;
    db::Query q("Q_ContingenciaEPEC");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD FROM VELTA_NFE.NOTA_FISCAL\n"
             " WHERE CHAVE_ACESSO IS NOT NULL AND SUBSTR(CHAVE_ACESSO, 21, 2) = '55'\n"
             "   AND SITUACAO = 'P' AND FORMA_EMISSAO = '4' AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    q.paramByName("CODIGO_EMPRESA").setValue(Q_Parametros->fieldByName("codigo_empresa").value());
    q.open();
    const int qtd = q.fieldByName("QTD").asInteger();
    lblTextoDocumentosPendentes->setCaption(StatusEDoc::textoDocumentosPendentes(qtd));
    pnlAlerta->setVisible(qtd > 0);
    pnlAlerta->setEnabled(qtd > 0);
}

void TF_eDoc::TimerAtualizaStatusTimer(ui::Component*) {
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->setEnabled(false);
}

void TF_eDoc::TimerStandByTimer(ui::Component*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

void TF_eDoc::btnContingenciaClick(ui::Component*) {
    if (core::upper(obterFormaEmissao().descricao) != "NORMAL") {
        ui::messageDlg("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    auto* dlg = new TF_eDocContingenciaEPEC(this);
    if (resolucaoNFe) dlg->resolver = [this](db::Query* lista) { resolverNFeFacade(lista); };
    EDocPagina::mostraELibera(dlg);
}
