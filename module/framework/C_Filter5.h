#pragma once
// TFilter5: the plain parameter dialog of the "5" family. "&OK" (SpeedButton2)
// and "&Cancela" (SpeedButton1) first take the focus off the current control, so
// that its pending exit handler runs, then set the modal result. Enter moves
// to the next control (errors of the move are ignored); in a data grid it
// steps the selected column, wrapping round.
#include "C_Filter.h"
#include "C_Global_Form5.h"

class TFilter5 : public TF_Global_Form5 {
    VELTA_UI_CLASS("TFilter5", TF_Global_Form5)
public:
    explicit TFilter5(ui::Component* AOwner = nullptr);

    ui::SpeedButton* SpeedButton2 = nullptr;   // &OK
    ui::SpeedButton* SpeedButton1 = nullptr;   // &Cancela

    virtual void SpeedButton2Click(ui::Component* Sender);
    virtual void SpeedButton1Click(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
};
