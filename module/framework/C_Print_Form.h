#pragma once
// TF_Print_Form: the print-parameter screen of the "2" family. The user sets a
// report's parameters and previews ("&Visualiza") or prints ("&Imprime") it.
// A derived screen puts its own click handlers on the two buttons; when the
// screen is created the base keeps them (EventoVisualizaFilho,
// EventoImprimeFilho) and puts a guard in their place, so that a click while
// the previous one is still running is ignored.
#include "C_Global_Form.h"
#include "ui/dialogs.h"

// The guarded click shared by both print bases: takes the focus off the
// current control (its exit handler may stop the click by an error), ignores
// the click while `ocupado`, else runs `filho` with `ocupado` set (cleared
// again also when it fails).
void CliqueProtegido(ui::Form& tela, bool& ocupado, const ui::NotifyEvent::Handler& filho, ui::Component* Sender);

class TF_Print_Form : public TF_Global_Form {
    VELTA_UI_CLASS("TF_Print_Form", TF_Global_Form)
public:
    explicit TF_Print_Form(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_Visualiza = nullptr;
    ui::SpeedButton* B_Imprime = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Visualiza1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::PrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    ui::PrintDialog* PrintDialog1 = nullptr;

    // The derived screen's handlers of the two buttons, kept at creation.
    ui::NotifyEvent::Handler EventoVisualizaFilho;
    ui::NotifyEvent::Handler EventoImprimeFilho;
    // A guarded handler is running.
    bool BotaoClicado = false;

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

private:
    void protegeVisualiza(ui::Component* Sender);
    void protegeImprime(ui::Component* Sender);
};
