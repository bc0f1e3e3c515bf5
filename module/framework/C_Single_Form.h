#pragma once
// TF_Single_Form: the plain dialog of the "2" family (a toolbar with the close
// button, Esc closes, Enter advances).
#include "C_Global_Form.h"

class TF_Single_Form : public TF_Global_Form {
    VELTA_UI_CLASS("TF_Single_Form", TF_Global_Form)
public:
    explicit TF_Single_Form(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;
    ui::MenuItem* Sair1 = nullptr;

    // Processes the pending window messages.
    virtual void FormCreate(ui::Component* Sender);
    // Enter advances to the next control; in a data grid it steps the column.
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    // Clicks B_Sair.
    virtual void Sair1Click(ui::Component* Sender);
};
