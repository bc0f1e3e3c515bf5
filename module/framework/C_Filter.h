#pragma once
// TFilter: the plain parameter dialog of the "2" family. A tool bar with "&OK"
// and "&Cancela"; both only close the dialog. A derived dialog gives B_OK its
// own handler, which sets the modal result OK after its checks. Enter moves to
// the next control, except in a data grid (next column, wrapping) and in a memo
// (a line break).
#include "C_Global_Form.h"

class TFilter : public TF_Global_Form {
    VELTA_UI_CLASS("TFilter", TF_Global_Form)
public:
    explicit TFilter(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;

    // Close the dialog.
    virtual void B_OKClick(ui::Component* Sender);
    virtual void B_CancelaClick(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
};
