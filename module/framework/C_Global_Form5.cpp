/*
 * Builds the same dialog frame as TF_Global_Form, then adds a borderless, uncaptioned panel 8 wide
 * to the toolbar as a gap ahead of the derived screens' buttons.
 */
#include "C_Global_Form5.h"

#include "Construcao.h"

TF_Global_Form5::TF_Global_Form5(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_Global_Form5", "<Inserir um Título>", 600, 400);
    setBorderStyle(ui::BorderStyle::Single);
    std::tie(Panel_ToolBar, Bevel_Panel, Panel_TopToolBar, ToolBar1) = construcao::BarraDialogo(*this);

    Panel_Separator_1 = construcao::Cria<ui::Panel>(this, ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setBevelOuter(ui::BevelCut::None);
    Panel_Separator_1->setCaption("");
    Panel_Separator_1->setWidth(8);
}
