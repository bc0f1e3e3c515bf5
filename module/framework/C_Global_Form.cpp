#include "C_Global_Form.h"

#include "ui/application.h"
#include "ui/data/dbgrid.h"

bool AvancaColunaGrade(ui::Control* controle) {
    auto* grade = dynamic_cast<ui::data::DBGrid*>(controle);
    if (!grade) return false;
    const int colunas = grade->columnCount();
    if (colunas > 0) {
        const int proxima = grade->selectedIndex() + 1;
        grade->setSelectedIndex(proxima < colunas ? proxima : 0);
    }
    return true;
}

namespace grades {

db::Field* CampoDaColuna(ui::data::Column* coluna) { return coluna ? coluna->field() : nullptr; }

ui::Control* ControleDaGrade(ui::data::DBGrid* grade) { return grade; }

bool GradeSomenteLeitura(ui::Component* grade) {
    auto* g = dynamic_cast<ui::data::DBGrid*>(grade);
    return g && g->readOnly();
}

void DefineGradeSomenteLeitura(ui::Component* grade, bool somenteLeitura) {
    if (auto* g = dynamic_cast<ui::data::DBGrid*>(grade)) g->setReadOnly(somenteLeitura);
}

} // namespace grades

void TrataEnterTela(ui::Form& tela, ui::KeyChar& Key, bool gradesAvancamColuna, bool memoMantemEnter) {
    if (Key != U'\r') return;
    ui::WinControl* ativo = tela.activeControl();
    if (memoMantemEnter && ativo && ativo->inheritsFrom("TCustomMemo")) return;
    if (gradesAvancamColuna && AvancaColunaGrade(ativo)) return;
    tela.selectNext(ativo, true, true);
    Key = 0;
}

TF_Global_Form::TF_Global_Form(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Global_Form");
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
}

void TF_Global_Form::B_SairClick(ui::Component*) { close(); }
