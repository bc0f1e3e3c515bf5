#include "C_Filter.h"

TFilter::TFilter(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("Filter");
    setKeyPreview(true);

    B_OK = new ui::SpeedButton(this);
    B_OK->setName("B_OK");
    B_OK->setParent(ToolBar1);
    B_OK->setCaption("&OK");
    B_OK->setFlat(true);
    B_OK->OnClick = [this](ui::Component* s) { B_OKClick(s); };

    B_Cancela = new ui::SpeedButton(this);
    B_Cancela->setName("B_Cancela");
    B_Cancela->setParent(ToolBar1);
    B_Cancela->setCaption("&Cancela");
    B_Cancela->setFlat(true);
    B_Cancela->OnClick = [this](ui::Component* s) { B_CancelaClick(s); };

    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

void TFilter::B_OKClick(ui::Component*) { close(); }

void TFilter::B_CancelaClick(ui::Component*) { close(); }

void TFilter::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }
