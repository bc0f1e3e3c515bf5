#pragma once
// TF_Print_Form: the print-parameter screen of the "2" family. The user sets a
// report's parameters and previews ("&Visualiza") or prints ("&Imprime") it.
// A derived screen puts its own click handlers on the two buttons; when the
// screen is created the base keeps them (EventoVisualizaFilho,
// EventoImprimeFilho) and puts a guard in their place, so that a click while
// the previous one is still running is ignored.
#include "C_Global_Form.h"
#include "Construcao.h"
#include "ui/dialogs.h"

// The guarded click shared by both print bases: takes the focus off the
// current control (its exit handler may stop the click by an error), ignores
// the click while `ocupado`, else runs `filho` with `ocupado` set (cleared
// again also when it fails).
void CliqueProtegido(ui::Form& tela, bool& ocupado, const ui::NotifyEvent::Handler& filho, ui::Component* Sender);

// The commands both print bases have: the preview, print and close buttons,
// their pop-up menu, the print dialog and the button guard's state.
struct ComandosImpressao {
    ui::SpeedButton* B_Visualiza = nullptr;
    ui::SpeedButton* B_Imprime = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Visualiza1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::PrintDialog* PrintDialog1 = nullptr;

    // The derived screen's handlers of the two buttons, kept at creation.
    ui::NotifyEvent::Handler EventoVisualizaFilho;
    ui::NotifyEvent::Handler EventoImprimeFilho;
    // A guarded handler is running.
    bool BotaoClicado = false;
};

namespace impressao {

// Builds a print base's commands on its ToolBar1: "&Visualiza" and "&Imprime",
// the buttons `botoesDoMeio` adds, "&Sair"; PopupMenu1 with their shortcuts,
// the printer set-up dialog of a screen that has one, PrintDialog1, and the
// form's create, show and key-press handlers.
template <class Tela, class BotoesDoMeio>
void MontaComandos(Tela& t, BotoesDoMeio&& botoesDoMeio) {
    t.B_Visualiza = construcao::BotaoComDica(&t, t.ToolBar1, "B_Visualiza", "&Visualiza", "Visualiza o relatório");
    t.B_Imprime = construcao::BotaoComDica(&t, t.ToolBar1, "B_Imprime", "&Imprime", "Imprime o relatório");
    botoesDoMeio();
    t.B_Sair = construcao::BotaoComDica(&t, t.ToolBar1, "B_Sair", "&Sair", "Fechar a tela");
    construcao::AoClicar(t.B_Visualiza, &t, &Tela::B_VisualizaClick);
    construcao::AoClicar(t.B_Imprime, &t, &Tela::B_ImprimeClick);
    construcao::AoClicar(t.B_Sair, &t, &Tela::B_SairClick);

    t.PopupMenu1 = new ui::PopupMenu(&t);
    t.PopupMenu1->setName("PopupMenu1");
    t.Visualiza1 = construcao::Item(t.PopupMenu1, "Visualiza1", "&Visualiza", "Ctrl+L");
    t.Imprime1 = construcao::Item(t.PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
    t.Sair1 = construcao::Item(t.PopupMenu1, "Sair1", "&Sair", "Esc");
    t.setPopupMenu(t.PopupMenu1);

    if constexpr (requires { t.PrinterSetupDialog1; }) {
        t.PrinterSetupDialog1 = new ui::PrinterSetupDialog(&t);
        t.PrinterSetupDialog1->setName("PrinterSetupDialog1");
    }
    t.PrintDialog1 = new ui::PrintDialog(&t);
    t.PrintDialog1->setName("PrintDialog1");

    construcao::Liga(t.OnCreate, &t, &Tela::FormCreate);
    construcao::Liga(t.OnShow, &t, &Tela::FormShow);
    construcao::AoTeclar(&t, &Tela::FormKeyPress);
}

// Keeps the derived screen's handlers of the two buttons and puts the guard
// (CliqueProtegido) in their place.
template <class Tela>
void ProtegeBotoes(Tela& t) {
    t.EventoVisualizaFilho = t.B_Visualiza->OnClick.handler();
    t.EventoImprimeFilho = t.B_Imprime->OnClick.handler();
    t.B_Visualiza->OnClick = [&t](ui::Component* s) { CliqueProtegido(t, t.BotaoClicado, t.EventoVisualizaFilho, s); };
    t.B_Imprime->OnClick = [&t](ui::Component* s) { CliqueProtegido(t, t.BotaoClicado, t.EventoImprimeFilho, s); };
    t.BotaoClicado = false;
}

// Shows the printer dialog with page numbers allowed (1 to 9999).
void ConfiguraImpressora(ui::PrintDialog& dialogo);

} // namespace impressao

class TF_Print_Form : public TF_Global_Form, public ComandosImpressao {
    VELTA_UI_CLASS("TF_Print_Form", TF_Global_Form)
public:
    explicit TF_Print_Form(ui::Component* AOwner = nullptr);

    ui::PrinterSetupDialog* PrinterSetupDialog1 = nullptr;

    virtual void FormCreate(ui::Component* Sender);
    // Enables both buttons by the screen's print right.
    virtual void FormShow(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    // The base handlers do nothing.
    virtual void B_VisualizaClick(ui::Component* Sender);
    virtual void B_ImprimeClick(ui::Component* Sender);
    // Shows the printer dialog (page numbers allowed), for screens that offer it.
    virtual void ConfiguraImpressoraClick(ui::Component* Sender);
    void B_SairClick(ui::Component* Sender) override;
};
