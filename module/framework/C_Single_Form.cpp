#include "C_Single_Form.h"

#include "ui/application.h"
#include "ui/shortcut.h"

TF_Single_Form::TF_Single_Form(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("F_Single_Form");
    setBorderStyle(ui::BorderStyle::Sizeable);
    setKeyPreview(true);

    B_Sair = new ui::SpeedButton(this);
    B_Sair->setName("B_Sair");
    B_Sair->setParent(ToolBar1);
    B_Sair->setCaption("&Sair");
    B_Sair->setHint("Cerra la pantalla");
    B_Sair->setShowHint(true);
    B_Sair->setFlat(true);
    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };

    PopupMenu3 = new ui::PopupMenu(this);
    PopupMenu3->setName("PopupMenu3");
    Sair1 = PopupMenu3->addItem("Sair1", "&Salir", ui::textToShortCut("Esc"));
    Sair1->OnClick = [this](ui::Component* s) { Sair1Click(s); };
    setPopupMenu(PopupMenu3);

    OnCreate = [this](ui::Component* s) { FormCreate(s); };
    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

void TF_Single_Form::FormCreate(ui::Component*) { ui::application().processMessages(); }

void TF_Single_Form::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_Single_Form::Sair1Click(ui::Component*) { B_Sair->click(); }
