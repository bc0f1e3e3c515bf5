/*
 * Builds a print screen whose preview and print clicks pass through one shared busy flag. The
 * constructor attaches the virtual handlers, FormCreate swaps them for guarded ones, and FormShow
 * enables the buttons by permission.
 */
#include "C_Print_Form.h"

#include "routines/Funcoes.h"
#include "ui/application.h"

void CliqueProtegido(ui::Form& tela, bool& ocupado, const ui::NotifyEvent::Handler& filho, ui::Component* Sender) {
    tela.setActiveControl(nullptr);
    if (ocupado) return;
    ocupado = true;
    try {
        if (filho) filho(Sender);
    } catch (...) {
        // Without this reset, one failed report would leave both buttons ignoring clicks until the
        // screen is recreated.
        ocupado = false;
        throw;
    }
    ocupado = false;
}

namespace impressao {

void ConfiguraImpressora(ui::PrintDialog& dialogo) {
    dialogo.minPage = 1;
    dialogo.maxPage = 9999;
    dialogo.execute();
}

} // namespace impressao

TF_Print_Form::TF_Print_Form(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("F_Print_Form");
    setKeyPreview(true);
    impressao::MontaComandos(*this, [] {});
}

void TF_Print_Form::FormCreate(ui::Component*) {
    ui::application().processMessages();
    // A handler assigned to either button after this call replaces the guard.
    impressao::ProtegeBotoes(*this);
}

void TF_Print_Form::FormShow(ui::Component*) {
    // The right is looked up by the form's current name, so renaming a derived screen changes
    // which permission applies.
    const bool pode = Funcoes::TemPermissao("print", name());
    B_Imprime->setEnabled(pode);
    B_Visualiza->setEnabled(pode);
}

void TF_Print_Form::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_Print_Form::B_VisualizaClick(ui::Component*) {}
void TF_Print_Form::B_ImprimeClick(ui::Component*) {}

void TF_Print_Form::ConfiguraImpressoraClick(ui::Component*) { impressao::ConfiguraImpressora(*PrintDialog1); }

void TF_Print_Form::B_SairClick(ui::Component*) { close(); }
