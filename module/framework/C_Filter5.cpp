#include "C_Filter5.h"

#include <exception>

TFilter5::TFilter5(ui::Component* AOwner) : TF_Global_Form5(AOwner) {
    setName("Filter5");
    setKeyPreview(true);

    SpeedButton2 = new ui::SpeedButton(this);
    SpeedButton2->setName("SpeedButton2");
    SpeedButton2->setParent(ToolBar1);
    SpeedButton2->setCaption("&OK");
    SpeedButton2->setFlat(true);
    SpeedButton2->OnClick = [this](ui::Component* s) { SpeedButton2Click(s); };

    SpeedButton1 = new ui::SpeedButton(this);
    SpeedButton1->setName("SpeedButton1");
    SpeedButton1->setParent(ToolBar1);
    SpeedButton1->setCaption("&Cancela");
    SpeedButton1->setFlat(true);
    SpeedButton1->OnClick = [this](ui::Component* s) { SpeedButton1Click(s); };

    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

void TFilter5::SpeedButton2Click(ui::Component*) {
    setActiveControl(nullptr);
    setModalResult(ui::mrOk);
}

void TFilter5::SpeedButton1Click(ui::Component*) {
    setActiveControl(nullptr);
    setModalResult(ui::mrCancel);
}

void TFilter5::FormKeyPress(ui::Component*, ui::KeyChar& Key) {
    if (Key != U'\r') return;
    if (AvancaColunaGrade(activeControl())) return;
    try {
        selectNext(activeControl(), true, true);
    } catch (const std::exception&) {
        // A control that cannot take the focus now leaves it where it is.
    }
    Key = 0;
}
