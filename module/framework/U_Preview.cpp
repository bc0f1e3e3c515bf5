/*
 * Shows a prepared report document page by page in a modal form and prints, saves or archives it.
 * The form owns the document, while Viewer keeps the current page, scale and scroll position and
 * points to that document. Buttons, keys and the zoom list change Viewer, whose onChange calls
 * mostra to bring the page image, page number, status text and scroll position up to date. Execute
 * must install the document before the form is shown, because the show handler sets the view size
 * and zoom from it. Reports reach the form directly or through the preview handler registered at
 * the end.
 */
#include "U_Preview.h"

#include <cmath>

#include "Construcao.h"
#include "Dialogos.h"
#include "core/format.h"
#include "core/utf.h"
#include "report/output.h"
#include "ui/application.h"
#include "ui/shortcut.h"

// Points to the form created for a preview session. The destructor clears it only when it refers
// to the form being destroyed.
TF_Preview* F_Preview = nullptr;

TF_Preview::TF_Preview(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Preview");
    setCaption("Visualização");
    setWindowState(ui::WindowState::Maximized);
    // The form does not see keys before its controls do. The paging keys are handled by E_Pagina,
    // which is why other handlers give it the focus.
    setKeyPreview(false);
    setClientWidth(1000);
    setClientHeight(700);

    Panel_ToolBar = construcao::Cria<ui::Panel>(this, this, "Panel_ToolBar");
    Panel_ToolBar->setAlign(ui::Align::Top);
    Panel_ToolBar->setHeight(40);
    Panel_ToolBar->setCaption("");
    B_Sair = construcao::BotaoComDica(this, Panel_ToolBar, "B_Sair", "&Sair", "Sair");
    B_Imprime = construcao::BotaoComDica(this, Panel_ToolBar, "B_Imprime", "&Imprime", "Imprime");
    B_Primeira = construcao::BotaoComDica(this, Panel_ToolBar, "B_Primeira", "", "Primeira página");
    B_Primeira->setGlyphKind(ui::GlyphKind::First);
    B_Anterior = construcao::BotaoComDica(this, Panel_ToolBar, "B_Anterior", "", "Página anterior");
    B_Anterior->setGlyphKind(ui::GlyphKind::Prior);
    Label_Paginacao = construcao::Cria<ui::Label>(this, Panel_ToolBar, "Label_Paginacao");
    Label_Paginacao->setCaption("Paginação");
    E_Pagina = construcao::Cria<ui::Edit>(this, Panel_ToolBar, "E_Pagina");
    E_Pagina->setHint("Ir para a página ...");
    E_Pagina->setShowHint(true);
    E_Pagina->setTabStop(true);
    E_Pagina->setWidth(50);
    Label_Paginacao->setFocusControl(E_Pagina);
    B_Proxima = construcao::BotaoComDica(this, Panel_ToolBar, "B_Proxima", "", "Próxima página");
    B_Proxima->setGlyphKind(ui::GlyphKind::Next);
    B_Ultima = construcao::BotaoComDica(this, Panel_ToolBar, "B_Ultima", "", "Última página");
    B_Ultima->setGlyphKind(ui::GlyphKind::Last);
    Label_Zoom = construcao::Cria<ui::Label>(this, Panel_ToolBar, "Label_Zoom");
    Label_Zoom->setCaption("Zoom");
    CB_Zoom = construcao::Cria<ui::ComboBox>(this, Panel_ToolBar, "CB_Zoom");
    CB_Zoom->setStyle(ui::ComboBox::Style::DropDownList);
    CB_Zoom->setTabStop(true);
    // The entries keep the order of zoomEntries because CB_ZoomChange passes just the item's index
    // back to Viewer.
    for (const auto& e : report::PreviewModel::zoomEntries()) CB_Zoom->items().add(e);
    Label_Zoom->setFocusControl(CB_Zoom);

    StatusBar1 = construcao::Cria<ui::StatusBar>(this, this, "StatusBar1");
    StatusBar1->setAlign(ui::Align::Bottom);
    StatusBar1->setSimplePanel(true);
    SB_Pagina = construcao::Cria<ui::ScrollBox>(this, this, "SB_Pagina");
    SB_Pagina->setAlign(ui::Align::Client);
    // These bounds matter before a renderer reports the real size: ajustaVisao falls back on this
    // width and height.
    SB_Pagina->setBounds(0, 40, 1000, 640);
    ImagemPagina = construcao::Cria<ui::Image>(this, SB_Pagina, "ImagemPagina");
    ImagemPagina->setCenter(true);

    PrintDialog1 = new ui::PrintDialog(this);
    PrintDialog1->setName("PrintDialog1");

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    Imprime1 = PopupMenu1->addItem("Imprime1", "Imprime", ui::textToShortCut("Ctrl+P"));
    IrPagina1 = PopupMenu1->addItem("IrPagina1", "Ir para página ...", ui::textToShortCut("Ctrl+G"));
    Zoom1 = PopupMenu1->addItem("Zoom1", "Zoom", ui::textToShortCut("Ctrl+Z"));
    Sair1 = PopupMenu1->addItem("Sair1", "Sair", ui::textToShortCut("Esc"));
    setPopupMenu(PopupMenu1);

    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };
    B_Imprime->OnClick = [this](ui::Component* s) { B_ImprimeClick(s); };
    B_Primeira->OnClick = [this](ui::Component* s) { B_PrimeiraClick(s); };
    B_Anterior->OnClick = [this](ui::Component* s) { B_AnteriorClick(s); };
    B_Proxima->OnClick = [this](ui::Component* s) { B_ProximaClick(s); };
    B_Ultima->OnClick = [this](ui::Component* s) { B_UltimaClick(s); };
    E_Pagina->OnEnter = [this](ui::Component* s) { E_PaginaEnter(s); };
    E_Pagina->OnExit = [this](ui::Component* s) { E_PaginaExit(s); };
    E_Pagina->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { E_PaginaKeyDown(s, k, sh); };
    E_Pagina->OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { E_PaginaKeyPress(s, k); };
    CB_Zoom->OnChange = [this](ui::Component* s) { CB_ZoomChange(s); };
    // Goes through the button's click, so the menu and the button share one path to printing.
    Imprime1->OnClick = [this](ui::Component*) { B_Imprime->click(); };
    IrPagina1->OnClick = [this](ui::Component* s) { IrPagina1Click(s); };
    Zoom1->OnClick = [this](ui::Component* s) { Zoom1Click(s); };
    Sair1->OnClick = [this](ui::Component* s) { B_SairClick(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };

    // Connected after the controls exist, since mostra writes to the edit, the status bar, the
    // image and the scroll box.
    Viewer.onChange = [this] { mostra(); };
    // The page box shown larger (a maximized viewer) or smaller: the page width
    // follows it.
    SB_Pagina->OnResize = [this](ui::Component*) { ajustaVisao(); };
}

TF_Preview::~TF_Preview() {
    // Disconnects the callback first, so a change in Viewer during destruction cannot call mostra
    // on a form that is going away.
    Viewer.onChange = nullptr;
    if (F_Preview == this) F_Preview = nullptr;
}

// Keeps the report's print choices for B_ImprimeClick, then prepares the pages and hands them to
// the other overload.
void TF_Preview::Execute(report::Report& Report) {
    OpcoesImpressao = Report.printDialog;
    Execute(Report.prepare());
}

// Takes the document by value and moves it into doc_. Viewer receives the address of doc_, so doc_
// must stay in place and be handed over again whenever its content is replaced.
void TF_Preview::Execute(report::Document Documento) {
    doc_ = std::move(Documento);
    Viewer.setDocument(&doc_);
    // Forgets the page drawn last. Otherwise a new document at the same page number and scale
    // would keep the old image.
    paginaDesenhada_ = -1;
    showModal();
}

// The view size is set before the zoom because a page-width scale depends on it. The final mostra
// draws the page even if neither call reports a change.
void TF_Preview::FormShow(ui::Component*) {
    Executed = false;
    CB_Zoom->setItemIndex(0);
    ajustaVisao();
    Viewer.setZoom(report::ZoomMode::PageWidth, 100);
    mostra();
}

// The viewer's view is the page box as shown (as designed until a renderer
// tells its size), less room for its vertical scroll bar and the margins round
// the page, so that a page at page width needs no horizontal one.
void TF_Preview::ajustaVisao() {
    constexpr int barraRolagem = 40;
    // A renderer that has not given a size yet leaves the viewport at zero, and the designed size
    // is used. For example, a width of 1000 gives Viewer 960 after the scroll bar allowance.
    const int largura = SB_Pagina->viewportWidth() > 0 ? SB_Pagina->viewportWidth() : SB_Pagina->width();
    const int altura = SB_Pagina->viewportHeight() > 0 ? SB_Pagina->viewportHeight() : SB_Pagina->height();
    // A box 40 wide or narrower would leave no room for a page, so Viewer keeps its former view.
    if (largura > barraRolagem && altura > 0) Viewer.setViewport(largura - barraRolagem, altura);
}

// Brings the controls into line with Viewer. It runs on every change Viewer reports, scrolling
// included, so it avoids drawing a page that is already on screen.
void TF_Preview::mostra() {
    const int atual = Viewer.currentPage();
    // Page numbers start at 1. Zero means there is no current page, and the edit is left empty.
    E_Pagina->setText(atual > 0 ? std::to_string(atual) : std::string());
    StatusBar1->setSimpleText(Viewer.statusText());
    if (atual > 0) {
        const double zoom = Viewer.scale();
        // The stored scale is a copy of the one used for drawing, so an exact comparison is
        // enough. Scrolling alone changes neither value and just moves the box below.
        if (atual != paginaDesenhada_ || zoom != zoomDesenhado_) {
            ui::Picture p;
            // Viewer counts pages from 1 and the renderer from 0. The resolution follows the
            // scale: 1.0 gives 96 and 1.5 gives 144.
            p.data = report::renderPagePng(doc_, atual - 1, zoom * 96.0);
            p.format = "png";
            p.width = static_cast<int>(std::lround(Viewer.pageWidthPixels()));
            p.height = static_cast<int>(std::lround(Viewer.pageHeightPixels()));
            ImagemPagina->setBounds(0, 0, p.width, p.height);
            ImagemPagina->setPicture(p);
            paginaDesenhada_ = atual;
            zoomDesenhado_ = zoom;
            ++desenhadas_;
        }
    } else {
        ImagemPagina->setPicture(ui::Picture{});
        // Makes the next valid page draw again, since the image has just been emptied.
        paginaDesenhada_ = -1;
    }
    // Viewer decides the vertical position, while the horizontal one belongs to the scroll box and
    // is written back unchanged.
    SB_Pagina->setScrollPosition(SB_Pagina->horzPosition(), static_cast<int>(std::lround(Viewer.scrollY())));
}

void TF_Preview::B_SairClick(ui::Component*) { close(); }

// Offers the whole document as the initial range and the report's own choices for file and
// archive. Nothing is produced when the document has no pages or the user cancels the dialog.
void TF_Preview::B_ImprimeClick(ui::Component*) {
    if (doc_.pageCount() == 0) return;
    PrintDialog1->minPage = 1;
    PrintDialog1->maxPage = doc_.pageCount();
    PrintDialog1->fromPage = 1;
    PrintDialog1->toPage = doc_.pageCount();
    PrintDialog1->allowPrintToFile = OpcoesImpressao.allowPrintToFile;
    PrintDialog1->allowPrintToArchive = OpcoesImpressao.allowPrintToArchive;
    PrintDialog1->fileFormat = report::fileFormatName(OpcoesImpressao.defaultFileFormat);
    PrintDialog1->toArchive = false;
    if (!PrintDialog1->execute()) return;
    // The dialog returns the format as a name, which is matched against the known formats. A name
    // that matches none of them leaves PDF.
    report::FileFormat formato = report::FileFormat::Pdf;
    for (report::FileFormat f : {report::FileFormat::Pdf, report::FileFormat::Png, report::FileFormat::Text})
        if (report::fileFormatName(f) == PrintDialog1->fileFormat) formato = f;
    // PNG and text files are written by saveDocument. A printer job, or a PDF output file, goes
    // through printDocument with the dialog's printer, copies and range.
    if (!PrintDialog1->outputFile.empty() && formato != report::FileFormat::Pdf) {
        report::saveDocument(doc_, PrintDialog1->outputFile, formato);
    } else {
        report::PrintOptions o;
        o.printerName = PrintDialog1->printer;
        o.outputFile = PrintDialog1->outputFile;
        o.copies = PrintDialog1->copies;
        o.fromPage = PrintDialog1->fromPage;
        o.toPage = PrintDialog1->toPage;
        report::printDocument(doc_, o);
    }
    // Archiving comes in addition to the printing or saving above, under the file name the report
    // supplied.
    if (PrintDialog1->toArchive) report::archiveDocument(doc_, OpcoesImpressao.archiveFileName);
}

void TF_Preview::B_PrimeiraClick(ui::Component*) { Viewer.firstPage(); }
void TF_Preview::B_AnteriorClick(ui::Component*) { Viewer.priorPage(); }
void TF_Preview::B_ProximaClick(ui::Component*) { Viewer.nextPage(); }
void TF_Preview::B_UltimaClick(ui::Component*) { Viewer.lastPage(); }

void TF_Preview::E_PaginaEnter(ui::Component*) {
    // The pages are all laid out once the viewer first gets here.
    if (!Executed) Executed = true;
}

// Goes to the page typed in the edit. Text that is not a number, or a page Viewer refuses, calls
// mostra, which puts the current page number back: typing "abc" on page 3 shows 3 again.
void TF_Preview::vaiParaDigitada() {
    const auto n = core::tryStrToInt(core::trim(E_Pagina->text()));
    if (n && !Viewer.goToPage(static_cast<int>(*n))) mostra();
    if (!n) mostra();
}

void TF_Preview::E_PaginaExit(ui::Component*) { vaiParaDigitada(); }

void TF_Preview::E_PaginaKeyPress(ui::Component*, ui::KeyChar& Key) {
    if (Key == U'\r') {
        // Consumes Enter so that the edit does not process it as a character.
        Key = 0;
        vaiParaDigitada();
    }
}

// Makes the page edit the keyboard control of the whole viewer. Keys outside the switch return
// untouched, so digits and editing keys still work in the edit.
void TF_Preview::E_PaginaKeyDown(ui::Component*, ui::Key& Key, ui::ShiftState Shift) {
    const bool ctrl = ui::has(Shift, ui::Shift::Ctrl);
    switch (Key) {
        case ui::VK_PRIOR: Viewer.pageUp(); break;
        case ui::VK_NEXT: Viewer.pageDown(); break;
        // Ctrl+Home goes to the first page and Home alone to the top of the current one; End
        // mirrors this. The void casts give both branches of the conditional the same type.
        case ui::VK_HOME: ctrl ? void(Viewer.firstPage()) : Viewer.scrollToTop(); break;
        case ui::VK_END: ctrl ? void(Viewer.lastPage()) : Viewer.scrollToBottom(); break;
        case ui::VK_UP: Viewer.scrollBy(-1); break;
        case ui::VK_DOWN: Viewer.scrollBy(1); break;
        case ui::VK_LEFT:
            // Horizontal movement is kept in the scroll box and does not pass through Viewer. The
            // lower limit is zero: at position 10 with a step of 30 the result is 0, not -20.
            SB_Pagina->setScrollPosition(std::max(0, SB_Pagina->horzPosition() - static_cast<int>(Viewer.scrollStep())),
                                         SB_Pagina->vertPosition());
            break;
        case ui::VK_RIGHT:
            SB_Pagina->setScrollPosition(SB_Pagina->horzPosition() + static_cast<int>(Viewer.scrollStep()),
                                         SB_Pagina->vertPosition());
            break;
        default: return;
    }
    // Reached by the handled keys alone. Clearing the key stops the edit from also moving its
    // caret.
    Key = 0;
}

void TF_Preview::CB_ZoomChange(ui::Component*) {
    Viewer.chooseZoomEntry(CB_Zoom->itemIndex());
    // Returns the focus to the page edit, so the paging keys work again right after a zoom is
    // chosen.
    if (E_Pagina->canFocus()) E_Pagina->setFocus();
}

void TF_Preview::IrPagina1Click(ui::Component*) {
    if (E_Pagina->canFocus()) E_Pagina->setFocus();
}

void TF_Preview::Zoom1Click(ui::Component*) {
    if (CB_Zoom->canFocus()) CB_Zoom->setFocus();
}

namespace {
// Creates F_Preview, shows the pages in it and frees it, also when showing fails.
// A document without pages (an empty report that does not print when empty)
// opens no viewer.
void MostraNoVisualizador(report::Document documento, const report::PrintDialogOptions& opcoes) {
    if (documento.pageCount() == 0) return;
    ui::application().createForm(F_Preview);
    // Takes charge of the form through its global pointer. It must follow createForm, which fills
    // that pointer, and it frees the form when this function ends.
    const auto visualizador = DialogoPtr<TF_Preview>::doMembro(F_Preview);
    // This Execute overload receives a bare document, so the print choices have to be set before
    // the call.
    visualizador->OpcoesImpressao = opcoes;
    visualizador->Execute(std::move(documento));
}
} // namespace

// Prepares the report here instead of in the form, so an empty one can be turned away before a
// viewer is created.
void VisualizaRelatorio(report::Report& Report) { MostraNoVisualizador(Report.prepare(), Report.printDialog); }

// Has to run before a report asks for its preview through the report library. The handler passes
// the document by value, so the viewer works on a copy and the caller's document keeps its pages.
void InstalaVisualizador() {
    report::setPreviewHandler(
        [](report::Report& r, report::Document& d) { MostraNoVisualizador(d, r.printDialog); });
}
