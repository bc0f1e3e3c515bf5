#pragma once
// TF_RelatorioExportar: the export dialog of the print forms. It asks for the
// path and the format ("Excel" or "PDF") and exports the query (Excel) or the
// report (PDF, the path followed by ".pdf") through the global print form.
#include <string>

#include "C_Consult_Form5.h"
#include "ui/dialogs.h"

namespace db {
class Query;
}
namespace report {
class Report;
}

class TF_RelatorioExportar : public TF_Consult_Form5 {
    VELTA_UI_CLASS("TF_RelatorioExportar", TF_Consult_Form5)
public:
    explicit TF_RelatorioExportar(ui::Component* AOwner = nullptr);
    ~TF_RelatorioExportar() override;

    // Set by the opener.
    db::Query* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    ui::Panel* Panel_Dados = nullptr;
    ui::Label* Label_Caminho = nullptr;
    ui::Edit* E_Caminho = nullptr;
    ui::SpeedButton* B_Caminho = nullptr;
    ui::Label* Label_Formato = nullptr;
    ui::ComboBox* CB_Formato = nullptr;
    ui::SpeedButton* B_Salvar = nullptr;
    ui::SaveDialog* SaveDialog1 = nullptr;

    void FormCreate(ui::Component* Sender) override;
    virtual void FormShow(ui::Component* Sender);
    virtual void FormDestroy(ui::Component* Sender);
    virtual void B_CaminhoClick(ui::Component* Sender);
    virtual void B_SalvarClick(ui::Component* Sender);

private:
    bool criouPrintForm_ = false;
};
