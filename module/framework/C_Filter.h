#pragma once
// TFilter: the plain parameter dialog of the "2" family. A tool bar with "&OK"
// and "&Cancela"; both only close the dialog. A derived dialog gives B_OK its
// own handler, which sets the modal result OK after its checks. Enter moves to
// the next control, except in a data grid (next column, wrapping) and in a memo
// (a line break).
#include <string>
#include <vector>

#include "C_Global_Form.h"

namespace db {
class Query;
}

namespace filtro {

// The filter dialogs are made for one filter action; a second one alive at the
// same time under the same owner gets a numbered name, as the platform names forms.
void NomeUnico(ui::Component& c, const std::string& base);

// The field names of a query: of its fields when open, else of its statement
// run with an always-false condition (on the query's database, else "Data_Base").
std::vector<std::string> CamposDaConsulta(db::Query& q);

} // namespace filtro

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
