/*
 * Sets up the same kind of dialog for the other base; Esc runs Sair1Click, which clicks B_Sair,
 * whose handler closes the form, and Enter handling passes true as its last flag.
 */
#include "C_Single_Form5.h"

#include "ui/application.h"

TF_Single_Form5::TF_Single_Form5(ui::Component* AOwner) : TF_Global_Form5(AOwner) {
    setName("F_Single_Form5");
    setBorderStyle(ui::BorderStyle::Sizeable);
    setKeyPreview(true);
    dialogo::MontaSaida(*this, "Fechar a tela", "&Sair");
}

void TF_Single_Form5::FormCreate(ui::Component*) { ui::application().processMessages(); }

void TF_Single_Form5::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }

void TF_Single_Form5::B_SairClick(ui::Component*) { close(); }

void TF_Single_Form5::Sair1Click(ui::Component*) { B_Sair->click(); }
