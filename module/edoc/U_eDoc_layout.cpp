// The controls of the e-document screen, built from the tables below: the
// certificate and contingency banners, the selection buttons, one page per
// kind of document with its list, the gateway's state, the progress log, and
// the rows of action buttons. Every control is named, placed and captioned
// here; what the controls do is the screen's (U_eDoc.cpp).
#include <initializer_list>
#include <iterator>
#include <string>

#include "Construcao.h"
#include "U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/nfe/PaginaNFe.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"

namespace {

// A label: member, name, caption, left, top, width (14 high).
struct Rotulo {
    // A pointer to member lets a constant table say which field of the screen receives the
    // control: it names the field without needing a screen to exist, and poe applies it to the
    // instance being built. Every field listed must be accessible from namespace scope.
    ui::Label* TF_eDoc::*membro;
    const char* nome;
    const char* caption;
    int x, y, largura;
};
// Titles sit in a column at left 8, ending at 98, and values start at 104. "Modo" has no value
// label because comboModo takes that column in its row.
const Rotulo kRotulosGateway[] = {
    {&TF_eDoc::LblTituloAmbiente, "LblTituloAmbiente", "Ambiente", 8, 24, 90},
    {&TF_eDoc::lblAmbiente, "lblAmbiente", "", 104, 24, 210},
    {&TF_eDoc::LblTituloModo, "LblTituloModo", "Modo", 8, 50, 90},
};
// Continues the same two columns below the "Modo" row. The last row ends at 98 + 14 = 112, just
// above the contingency reason box at 116, so another row here means moving that box down.
const Rotulo kRotulosSituacao[] = {
    {&TF_eDoc::LblTituloSefaz, "LblTituloSefaz", "Situação SEFAZ", 8, 76, 90},
    {&TF_eDoc::lblSefaz, "lblSefaz", "", 104, 76, 210},
    {&TF_eDoc::LblTituloScan, "LblTituloScan", "Situação SCAN", 8, 98, 90},
    {&TF_eDoc::lblScan, "lblScan", "", 104, 98, 210},
};

// A button of a row: member, name, caption, left, width.
struct Botao {
    ui::Button* TF_eDoc::*membro;
    const char* nome;
    const char* caption;
    // Top and height are not in the table: they are arguments of poe, so all the buttons of a row
    // share them.
    int x, largura;
};
const Botao kBotoesSelecao[] = {
    {&TF_eDoc::b_SelecionarTodos, "b_SelecionarTodos", "Selecionar Todos", 8, 110},
    {&TF_eDoc::b_DesmarcarTodos, "b_DesmarcarTodos", "Desmarcar Todos", 124, 110},
    {&TF_eDoc::b_InverterSelecao, "b_InverterSelecao", "Inverter Seleção", 240, 110},
};
// Shares its row in Panel1 with kBotoesSaida. The last button here ends at 184 + 84 = 268 and the
// first output button starts at 274, so widening one of these means shifting the other table too.
const Botao kBotoesDocumento[] = {
    {&TF_eDoc::btnEnvia, "btnEnvia", "Envia", 8, 84},
    {&TF_eDoc::btnResolve, "btnResolve", "Resolve", 96, 84},
    {&TF_eDoc::btnCancela, "btnCancela", "Cancela", 184, 84},
};
// Positions are absolute, so a change of width does not move the buttons to the right of it. The
// row ends at 880 + 110 = 990.
const Botao kBotoesSaida[] = {
    {&TF_eDoc::btnImprime, "btnImprime", "Imprime", 274, 74},
    {&TF_eDoc::btnPreview, "btnPreview", "Preview", 430, 80},
    {&TF_eDoc::btnReenvia, "btnReenvia", "Reenvia Email", 514, 100},
    {&TF_eDoc::btnExporta, "btnExporta", "Exporta XML", 618, 90},
    {&TF_eDoc::btnInutiliza, "btnInutiliza", "Inutiliza", 712, 80},
    {&TF_eDoc::btnEncerra, "btnEncerra", "Encerra", 796, 80},
    {&TF_eDoc::btnInserirCondutor, "btnInserirCondutor", "Inserir Condutor", 880, 110},
};
// Side by side from the left, 4 apart (their left is computed).
const Botao kBotoesAuxiliares[] = {
    {&TF_eDoc::btnDocumentos, "btnDocumentos", "Documentos", 0, 84},
    {&TF_eDoc::btnComprovante, "btnComprovante", "Comprovantes", 0, 90},
    {&TF_eDoc::btnTermoCompromisso, "btnTermoCompromisso", "Termo de Compromisso", 0, 140},
    {&TF_eDoc::btnObservacoesRomaneio, "btnObservacoesRomaneio", "Observações", 0, 90},
    {&TF_eDoc::btnObservacoesCompraGado, "btnObservacoesCompraGado", "Observações Gado", 0, 116},
    {&TF_eDoc::BtnCertificados, "BtnCertificados", "Certificados", 0, 90},
    {&TF_eDoc::BtnMonitoramento, "BtnMonitoramento", "Monitoramento", 0, 96},
    {&TF_eDoc::btnExportaRomaneioExcel, "btnExportaRomaneioExcel", "Exportar Excel", 0, 100},
};
const Botao kBotoesImpressao[] = {
    {&TF_eDoc::btnImprimeNota, "btnImprimeNota", "Imprime", 84, 100},
    {&TF_eDoc::BtnCancelaFormulario, "BtnCancelaFormulario", "Formulário", 188, 130},
};

// Creates the button under pai, places it and only then stores it in the screen's field. Code that
// uses a button through its field, such as the hiding loop in montaBotoes, must therefore run
// after the row has been placed.
void poe(TF_eDoc& tela, ui::WinControl* pai, const Botao& b, int y, int altura) {
    auto* c = construcao::Cria<ui::Button>(&tela, pai, b.nome, b.caption);
    c->setBounds(b.x, y, b.largura, altura);
    tela.*(b.membro) = c;
}

// The label overload takes three arguments and the button one five. That count is what lets
// montaBotoes pass a bare braced list without naming Rotulo or Botao.
void poe(TF_eDoc& tela, ui::WinControl* pai, const Rotulo& r) {
    auto* l = construcao::Cria<ui::Label>(&tela, pai, r.nome, r.caption);
    l->setBounds(r.x, r.y, r.largura, 14);
    tela.*(r.membro) = l;
}

} // namespace

// Builds the two strips aligned to the top of the screen. It uses no control made by montaTela or
// montaBotoes.
void TF_eDoc::montaPaineis() {
    using construcao::Cria;
    // Certificate warning.
    pnlVerificaCertificado = Cria<ui::Panel>(this, this, "pnlVerificaCertificado");
    pnlVerificaCertificado->setAlign(ui::Align::Top);
    pnlVerificaCertificado->setHeight(24);
    pnlVerificaCertificado->setBevelOuter(ui::BevelCut::None);
    LblDataCertificado = Cria<ui::Label>(this, pnlVerificaCertificado, "LblDataCertificado", "Data Certificado:");
    LblDataCertificado->setBounds(8, 5, 90, 14);
    lblInfoDataCertificado = Cria<ui::Label>(this, pnlVerificaCertificado, "lblInfoDataCertificado");
    lblInfoDataCertificado->setBounds(110, 5, 130, 14);
    lblInfoCertificado = Cria<ui::Label>(this, pnlVerificaCertificado, "lblInfoCertificado");
    // Starts where the date label ends (110 + 130 = 240), so a wider date label would run into
    // this text.
    lblInfoCertificado->setBounds(240, 4, 520, 16);
    lblInfoCertificado->setAlignment(ui::Alignment::Center);
    // The font is edited in a local variable and has no effect until setFont hands it back.
    // Starting from the label's own font keeps the attributes not set here, such as the size.
    ui::Font f = lblInfoCertificado->font();
    f.name = "Arial";
    f.color = ui::clRed;
    f.style = ui::FontStyle::Bold;
    lblInfoCertificado->setFont(f);

    // Contingency banner.
    pnlAlerta = Cria<ui::Panel>(this, this, "pnlAlerta");
    pnlAlerta->setAlign(ui::Align::Top);
    pnlAlerta->setHeight(30);
    pnlAlerta->setBevelOuter(ui::BevelCut::None);
    // Fills pnlAlerta and carries the red background, the text and the button, so showing or
    // hiding pnlAlerta is enough to switch the whole banner.
    pnlDocumentoContingencia = Cria<ui::Panel>(this, pnlAlerta, "pnlDocumentoContingencia");
    pnlDocumentoContingencia->setAlign(ui::Align::Client);
    pnlDocumentoContingencia->setColor(ui::clRed);
    lblTextoDocumentosPendentes = Cria<ui::Label>(this, pnlDocumentoContingencia, "lblTextoDocumentosPendentes",
                                                  "Documentos em Contingência não Autorizados: 0 (Transmitir)");
    lblTextoDocumentosPendentes->setBounds(8, 7, 420, 16);
    ui::Font fb = lblTextoDocumentosPendentes->font();
    fb.color = ui::clWhite;
    fb.style = ui::FontStyle::Bold;
    lblTextoDocumentosPendentes->setFont(fb);
    // The banner's text already says "(Transmitir)": the button beside it
    // shows its picture and hint, not the word again.
    btnContingencia = construcao::BotaoComDica(this, pnlDocumentoContingencia, "btnContingencia", "",
                                               "Visualizar e Transmitir Documentos EPEC não Autorizados");
    btnContingencia->setGlyphKind(ui::GlyphKind::Send);
    // Just right of the text, which ends at 8 + 420 = 428. The button's bottom edge, 3 + 24 = 27,
    // stays within the banner's height of 30.
    btnContingencia->setBounds(432, 3, 26, 24);
    pnlAlerta->setVisible(false);
}

// Builds the body of the screen from top to bottom. The page objects and notas_ must already
// exist, and this must run before montaBotoes, which puts its controls in the Panel1 and
// Pnl_Impressao created here.
void TF_eDoc::montaTela() {
    using construcao::Cria;
    // Selection buttons above the lists.
    PanelSelecao = Cria<ui::Panel>(this, this, "PanelSelecao");
    PanelSelecao->setAlign(ui::Align::Top);
    PanelSelecao->setHeight(32);
    PanelSelecao->setBevelOuter(ui::BevelCut::None);
    for (const Botao& b : kBotoesSelecao) poe(*this, PanelSelecao, b, 4, 24);

    PageControl1 = Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Top);
    // Low enough that the gateway's group keeps its contingency reason box
    // inside it with the contingency banner up.
    PageControl1->setHeight(180);
    // The tabs in their order: the screen's own and those of the pages.
    nfe_->montar();
    // Each page is built with montar() before its tab is read with aba(). The TabSheet and tab
    // fields then refer to the same sheet, so a change made through one name shows through the
    // other.
    TabSheetNFe = tabNFe = nfe_->aba();
    paginaCTe_->montar();
    TabSheetCTe = tabCTe = paginaCTe_->aba();
    nfse_->montar();
    TabSheetNFSe = tabNFSe = nfse_->aba();
    romaneio_->montar();
    TabSheetRomaneio = tabRomaneio = romaneio_->aba();
    ordemCompra_->montar();
    TabSheetOrdemCompra = tabOrdemCompra = ordemCompra_->aba();
    paginaViagem_->montar();
    TabSheetViagem = tabViagem = paginaViagem_->aba();

    // The NF-e page's note view, under the screen's names.
    DBGridNFe = nfe_->DBGridNFe;
    Panel4 = nfe_->Panel4;
    // notas_ receives the same panel, so it and the screen act on one control.
    notas_->Panel4 = Panel4;
    LblChave = nfe_->LblChave;
    DBText4 = nfe_->DBText4;
    PopupMenuChave = nfe_->PopupMenuChave;
    CopiarChaveAcesso1 = nfe_->CopiarChaveAcesso1;
    GroupCancelamento = nfe_->GroupCancelamento;
    LblProtocoloCancelamento = nfe_->LblProtocoloCancelamento;
    DBTextProtocoloCancelamento = nfe_->DBTextProtocoloCancelamento;

    // The action panel and the printing panel at the bottom.
    Panel1 = Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Bottom);
    // Must hold both rows of montaBotoes: the second starts at 54 and is 25 high, ending at 79.
    Panel1->setHeight(88);
    Pnl_Impressao = Cria<ui::Panel>(this, this, "Pnl_Impressao");
    Pnl_Impressao->setAlign(ui::Align::Bottom);
    Pnl_Impressao->setHeight(48);
    Pnl_Impressao->setVisible(false);

    // Progress log and the gateway's state between them.
    PanelCentro = Cria<ui::Panel>(this, this, "PanelCentro");
    PanelCentro->setAlign(ui::Align::Client);
    PanelCentro->setBevelOuter(ui::BevelCut::None);
    PanelCentro->setBorderWidth(4);   // the group titles do not sit on the window's edge
    GroupBoxEdoc = Cria<ui::GroupBox>(this, PanelCentro, "GroupBoxEdoc", "Gerenciador e-Doc");
    GroupBoxEdoc->setAlign(ui::Align::Right);
    GroupBoxEdoc->setWidth(330);
    for (const Rotulo& r : kRotulosGateway) poe(*this, GroupBoxEdoc, r);
    comboModo = construcao::Cria<ui::ComboBox>(this, GroupBoxEdoc, "comboModo");
    // Ends at 104 + 140 = 244, leaving room for btnAtualizaStatus at 250 in the same row.
    comboModo->setBounds(104, 46, 140, 21);
    comboModo->setStyle(ui::ComboBox::Style::DropDownList);
    for (const Rotulo& r : kRotulosSituacao) poe(*this, GroupBoxEdoc, r);
    btnAtualizaStatus = construcao::Cria<ui::Button>(this, GroupBoxEdoc, "btnAtualizaStatus", "Atualiza");
    btnAtualizaStatus->setBounds(250, 45, 70, 23);
    btnAtualizaStatus->setHint("Consulta e Atualiza Status Serviço");
    btnAtualizaStatus->setShowHint(true);
    GroupBoxMotivoContingencia =
        construcao::Cria<ui::GroupBox>(this, GroupBoxEdoc, "GroupBoxMotivoContingencia", "Motivo Contingência");
    // The bottom edge is 116 + 50 = 166 inside the group. The group gets its height from what the
    // top and bottom panels leave over, which is why the height of PageControl1 matters to this
    // box.
    GroupBoxMotivoContingencia->setBounds(8, 116, 312, 50);
    ComboBoxMotivoContingencia =
        construcao::Cria<ui::ComboBox>(this, GroupBoxMotivoContingencia, "ComboBoxMotivoContingencia");
    ComboBoxMotivoContingencia->setBounds(8, 20, 294, 21);
    ComboBoxMotivoContingencia->setStyle(ui::ComboBox::Style::DropDownList);
    GroupBoxMotivoContingencia->setVisible(false);

    GroupBoxProgresso = Cria<ui::GroupBox>(this, PanelCentro, "GroupBoxProgresso", "Progresso");
    GroupBoxProgresso->setAlign(ui::Align::Client);
    RichProgresso = Cria<ui::ProgressLog>(this, GroupBoxProgresso, "RichProgresso");
    RichProgresso->setAlign(ui::Align::Client);
    RichProgresso->setReadOnly(true);
    RichProgresso->setScrollBars(ui::ScrollStyle::Vertical);

    pnlStatusComunicacaoManager = Cria<ui::Panel>(this, PanelCentro, "pnlStatusComunicacaoManager");
    // Asks for the same client area of PanelCentro as GroupBoxProgresso. It starts hidden, which
    // leaves that area to the log.
    pnlStatusComunicacaoManager->setAlign(ui::Align::Client);
    pnlStatusComunicacaoManager->setBevelOuter(ui::BevelCut::None);
    MemoMensagemFalhaComunicacao = Cria<ui::Memo>(this, pnlStatusComunicacaoManager, "MemoMensagemFalhaComunicacao");
    MemoMensagemFalhaComunicacao->setAlign(ui::Align::Client);
    MemoMensagemFalhaComunicacao->setReadOnly(true);
    ui::Font fm = MemoMensagemFalhaComunicacao->font();
    fm.color = ui::clRed;
    fm.style = ui::FontStyle::Bold;
    fm.size = 12;
    MemoMensagemFalhaComunicacao->setFont(fm);
    pnlStatusComunicacaoManager->setVisible(false);
}

// Fills the two bottom panels, so montaTela must have created them first.
void TF_eDoc::montaBotoes() {
    // First row: the document (send, resolve, cancel) and its outputs under
    // the print group's label.
    poe(*this, Panel1, {&TF_eDoc::LblDocumento, "LblDocumento", "Documento", 8, 4, 80});
    for (const Botao& b : kBotoesDocumento) poe(*this, Panel1, b, 20, 25);
    poe(*this, Panel1, {&TF_eDoc::LblDanfeDacte, "LblDanfeDacte", "DANFE", 273, 4, 70});
    for (const Botao& b : kBotoesSaida) poe(*this, Panel1, b, 20, 25);
    // Second row: the auxiliary buttons, side by side.
    poe(*this, Panel1, {&TF_eDoc::LblOutros, "LblOutros", "Outros", 8, 4, 80});
    // The label is created at the same spot as LblDocumento, then moved down to the second row and
    // hidden.
    LblOutros->setTop(50);
    LblOutros->setVisible(false);
    int x = 8;
    for (const Botao& b : kBotoesAuxiliares) {
        // Copies the table row with the running left in place of its 0. With the current widths
        // the buttons start at 8, 96, 190, 334, 428, 548, 642 and 742, and the last ends at 842. A
        // new row in the table shifts those after it.
        poe(*this, Panel1, {b.membro, b.nome, b.caption, x, b.largura}, 54, 25);
        x += b.largura + 4;
    }
    // Runs after both button loops because the list copies the pointers as they are at this
    // moment. Hiding does not close up the row: btnTermoCompromisso still holds 190 to 330, so it
    // can be shown later without moving its neighbours.
    for (ui::Button* b : {btnInserirCondutor, btnEncerra, btnTermoCompromisso, BtnCertificados, BtnMonitoramento})
        b->setVisible(false);

    // Printing panel.
    LblImpressao = construcao::Cria<ui::Label>(this, Pnl_Impressao, "LblImpressao", "Impressão");
    LblImpressao->setBounds(8, 16, 70, 14);
    // The first button starts at 84, clear of the label, which ends at 8 + 70 = 78. The buttons
    // stay out of sight while Pnl_Impressao is hidden, as montaTela leaves it.
    for (const Botao& b : kBotoesImpressao) poe(*this, Pnl_Impressao, b, 12, 25);
}
