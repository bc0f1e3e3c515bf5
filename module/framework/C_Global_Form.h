#pragma once
// TF_Global_Form: the toolbar parent of the plain dialogs of the "2" family,
// and the Enter-key rule every base screen shares.
#include <string>

#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace db {
class Field;
}
namespace ui::data {
class DBGrid;
class Column;
class GridDBTableView;
class GridColumn;
class GridDBBandedTableView;
}

// Enter on a base screen (what the screens' FormKeyPress handlers do): moves the
// focus to the next control and swallows the key. With `gradesAvancamColuna` a
// focused data grid instead steps its selected column one to the right (from
// the last back to the first); with `memoMantemEnter` a focused memo keeps the
// key as a line break. Other keys are left alone.
void TrataEnterTela(ui::Form& tela, ui::KeyChar& Key, bool gradesAvancamColuna, bool memoMantemEnter);

// Steps the selected column of a data grid one to the right, wrapping round.
// False when `controle` is not a data grid.
bool AvancaColunaGrade(ui::Control* controle);

namespace grades {
// The field a grid column shows (null when the column has none).
db::Field* CampoDaColuna(ui::data::Column* coluna);
// The grid as a control (its owner is the screen it sits on).
ui::Control* ControleDaGrade(ui::data::DBGrid* grade);
// The read-only state of a data grid (false for anything else).
bool GradeSomenteLeitura(ui::Component* grade);
void DefineGradeSomenteLeitura(ui::Component* grade, bool somenteLeitura);
}

class TF_Global_Form : public ui::Form {
    VELTA_UI_CLASS("TF_Global_Form", ui::Form)
public:
    explicit TF_Global_Form(ui::Component* AOwner = nullptr);

    ui::Panel* Panel_ToolBar = nullptr;
    ui::Bevel* Bevel_Panel = nullptr;
    ui::Panel* Panel_TopToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;

    // Closes the screen.
    virtual void B_SairClick(ui::Component* Sender);
};
