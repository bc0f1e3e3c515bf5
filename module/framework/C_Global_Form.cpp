/*
 * Gives the base screens one Enter rule and builds the toolbar frame of the plain dialogs.
 * TrataEnterTela tests the memo first, then offers the key to AvancaColunaGrade, and moves the
 * focus only when neither applies.
 */
#include "C_Global_Form.h"

#include "Construcao.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

bool AvancaColunaGrade(ui::Control* controle) {
    auto* grade = dynamic_cast<ui::data::DBGrid*>(controle);
    if (!grade) return false;
    const int colunas = grade->columnCount();
    if (colunas > 0) {
        // With 3 columns, index 2 gives 3, which is out of range and becomes 0. A grid without
        // columns still reports true, so the focus stays in it.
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
    // Key is left set here, unlike after a focus move.
    if (gradesAvancamColuna && AvancaColunaGrade(ativo)) return;
    tela.selectNext(ativo, true, true);
    Key = 0;
}

TF_Global_Form::TF_Global_Form(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_Global_Form", "<Inserir um Título>", 600, 400);
    setBorderStyle(ui::BorderStyle::Single);
    // Derived constructors put their buttons on ToolBar1, so it must exist when this constructor
    // ends.
    std::tie(Panel_ToolBar, Bevel_Panel, Panel_TopToolBar, ToolBar1) = construcao::BarraDialogo(*this);
}

void TF_Global_Form::B_SairClick(ui::Component*) { close(); }
