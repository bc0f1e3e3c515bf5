#include "C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Global_Form5");
    setCaption("<Inserir um Título>");
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(600);
    setClientHeight(400);

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setParent(this);
    Panel_ToolBar->setAlign(ui::Align::Top);
    Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    Panel_ToolBar->setCaption("");
    Panel_ToolBar->setHeight(44);

    Bevel_Panel = new ui::Bevel(this);
    Bevel_Panel->setName("Bevel_Panel");
    Bevel_Panel->setParent(Panel_ToolBar);
    Bevel_Panel->setAlign(ui::Align::Bottom);
    Bevel_Panel->setShape(ui::Bevel::Shape::BottomLine);
    Bevel_Panel->setHeight(2);

    Panel_TopToolBar = new ui::Panel(this);
    Panel_TopToolBar->setName("Panel_TopToolBar");
    Panel_TopToolBar->setParent(Panel_ToolBar);
    Panel_TopToolBar->setAlign(ui::Align::Client);
    Panel_TopToolBar->setBevelOuter(ui::BevelCut::None);
    Panel_TopToolBar->setCaption("");

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setParent(Panel_TopToolBar);
    ToolBar1->setAlign(ui::Align::Client);
    ToolBar1->setFlat(true);
    ToolBar1->setShowCaptions(true);
    ToolBar1->setButtonWidth(60);
    ToolBar1->setButtonHeight(40);

    Panel_Separator_1 = new ui::Panel(this);
    Panel_Separator_1->setName("Panel_Separator_1");
    Panel_Separator_1->setParent(ToolBar1);
    Panel_Separator_1->setBevelOuter(ui::BevelCut::None);
    Panel_Separator_1->setCaption("");
    Panel_Separator_1->setWidth(8);
}
