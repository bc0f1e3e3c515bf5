/*
 * Sets up a sizeable dialog whose Esc item clicks B_Sair, with key preview on so that the form
 * sees Enter before the focused control does.
 */
#include "C_Single_Form.h"

#include "ui/application.h"

TF_Single_Form::TF_Single_Form(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("F_Single_Form");
    setBorderStyle(ui::BorderStyle::Sizeable);
    setKeyPreview(true);
    dialogo::MontaSaida(*this, "Cerra la pantalla", "&Salir");
}

void TF_Single_Form::FormCreate(ui::Component*) { ui::application().processMessages(); }

void TF_Single_Form::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_Single_Form::Sair1Click(ui::Component*) { B_Sair->click(); }
