#pragma once
// TF_Relatorio_Default5: the base report of the "5" family. The same page as
// TF_Relatorio_Default, with the title "Visualização", the product line
// written with a leading blank, a report that prints even without rows, and
// the logo loaded also before each print of the page header.
#include "U_Relatorio_Default.h"

class TF_Relatorio_Default5 : public TF_Relatorio_Default {
    VELTA_UI_CLASS("TF_Relatorio_Default5", TF_Relatorio_Default)
public:
    explicit TF_Relatorio_Default5(ui::Component* AOwner = nullptr);
};
