#pragma once
// TF_Consult_Form5: the base of the consultation screens of the "5" family: a
// search button ("&Localizar") that takes the focus off the current control
// (derived screens add their search), details, print and chart buttons of the
// derived screens, and the title-click ordering of a grid over a query whose
// statement carries the ORDER BY marker.
#include "C_Single_Form5.h"

namespace ui::data {
class Column;
}

class TF_Consult_Form5 : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_Consult_Form5", TF_Single_Form5)
public:
    explicit TF_Consult_Form5(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_Localizar = nullptr;
    ui::SpeedButton* B_Detalhes = nullptr;
    ui::SpeedButton* B_Imprime = nullptr;
    ui::SpeedButton* B_Grafico = nullptr;

    virtual void B_LocalizarClick(ui::Component* Sender);
    virtual void B_DetalhesClick(ui::Component* Sender);
    virtual void B_ImprimeClick(ui::Component* Sender);
    virtual void B_GraficoClick(ui::Component* Sender);
    // Orders the grid's query by the column's field: the lines from the last
    // ORDER BY marker on are replaced (the WHERE marker is added when there was
    // none to cut), then the query is opened again.
    virtual void CliqueTitulo(ui::data::Column* Column);
};
