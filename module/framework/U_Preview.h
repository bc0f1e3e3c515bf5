#pragma once
// TF_Preview: the report viewer dialog. It shows the pages of a report at a
// zoom (page width, whole page, normal size or a percentage), navigates
// between pages with its buttons, its page edit and the keyboard, and prints
// the report. The state (pages, current page, zoom, scroll) is the report
// engine's PreviewModel; the page is drawn into ImagemPagina.
#include <memory>
#include <string>

#include "report/document.h"
#include "report/model.h"
#include "report/preview.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

class TF_Preview : public ui::Form {
    VELTA_UI_CLASS("TF_Preview", ui::Form)
public:
    explicit TF_Preview(ui::Component* AOwner = nullptr);
    ~TF_Preview() override;

    // The report has been produced to the viewer since the dialog was shown.
    bool Executed = false;

    ui::Panel* Panel_ToolBar = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::SpeedButton* B_Imprime = nullptr;
    ui::SpeedButton* B_Primeira = nullptr;
    ui::SpeedButton* B_Anterior = nullptr;
    ui::SpeedButton* B_Proxima = nullptr;
    ui::SpeedButton* B_Ultima = nullptr;
    ui::Label* Label_Paginacao = nullptr;
    ui::Edit* E_Pagina = nullptr;
    ui::Label* Label_Zoom = nullptr;
    ui::ComboBox* CB_Zoom = nullptr;
    ui::ScrollBox* SB_Pagina = nullptr;
    ui::Image* ImagemPagina = nullptr;
    ui::StatusBar* StatusBar1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* IrPagina1 = nullptr;
    ui::MenuItem* Zoom1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::PrintDialog* PrintDialog1 = nullptr;

    // The viewer's state.
    report::PreviewModel Viewer;
    // What the print dialog offers: Execute(Report&) takes the report's; for
    // pages given, the caller sets them before Execute.
    report::PrintDialogOptions OpcoesImpressao;

    // Lays the report out, binds the viewer to it and shows the dialog modally.
    void Execute(report::Report& Report);
    // The same for pages already laid out.
    void Execute(report::Document Documento);
    const report::Document& Documento() const { return doc_; }
    // Page images drawn so far (each change of page or zoom draws one).
    int PaginasDesenhadas() const { return desenhadas_; }

    // Handlers.
    virtual void FormShow(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);
    virtual void B_ImprimeClick(ui::Component* Sender);
    virtual void B_PrimeiraClick(ui::Component* Sender);
    virtual void B_AnteriorClick(ui::Component* Sender);
    virtual void B_ProximaClick(ui::Component* Sender);
    virtual void B_UltimaClick(ui::Component* Sender);
    virtual void E_PaginaEnter(ui::Component* Sender);
    virtual void E_PaginaExit(ui::Component* Sender);
    virtual void E_PaginaKeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
    virtual void E_PaginaKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void CB_ZoomChange(ui::Component* Sender);
    virtual void IrPagina1Click(ui::Component* Sender);
    virtual void Zoom1Click(ui::Component* Sender);

private:
    void mostra();
    void ajustaVisao();
    void vaiParaDigitada();
    report::Document doc_;
    int paginaDesenhada_ = -1;
    double zoomDesenhado_ = -1;
    int desenhadas_ = 0;
};

// The global viewer: each caller creates it before Execute and releases it after.
extern TF_Preview* F_Preview;

// Creates F_Preview, shows the report in it and frees it (also on failure).
void VisualizaRelatorio(report::Report& Report);
// Makes the viewer the report engine's screen output (Report::print() with
// the Screen device shows TF_Preview).
void InstalaVisualizador();
