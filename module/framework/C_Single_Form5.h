#pragma once
// TF_Single_Form5: the plain dialog of the "5" family (a toolbar with the close
// button, Esc closes, Enter advances except in memos).
#include "C_Global_Form5.h"
#include "C_Single_Form.h"

class TF_Single_Form5 : public TF_Global_Form5 {
    VELTA_UI_CLASS("TF_Single_Form5", TF_Global_Form5)
public:
    explicit TF_Single_Form5(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;
    ui::MenuItem* Sair1 = nullptr;

    // Processes the pending window messages.
    virtual void FormCreate(ui::Component* Sender);
    // Enter advances to the next control; a data grid steps its column and a
    // memo keeps the key.
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    // Closes the screen.
    virtual void B_SairClick(ui::Component* Sender);
    // Clicks B_Sair.
    virtual void Sair1Click(ui::Component* Sender);
};
