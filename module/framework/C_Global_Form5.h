#pragma once
// TF_Global_Form5: the toolbar parent of the plain dialogs of the "5" family.
#include "C_Global_Form.h"

class TF_Global_Form5 : public ui::Form {
    VELTA_UI_CLASS("TF_Global_Form5", ui::Form)
public:
    explicit TF_Global_Form5(ui::Component* AOwner = nullptr);

    ui::Panel* Panel_ToolBar = nullptr;
    ui::Bevel* Bevel_Panel = nullptr;
    ui::Panel* Panel_TopToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::Panel* Panel_Separator_1 = nullptr;
};
