#pragma once
// TF_Print_Form5: the print-parameter screen of the "5" family, with the same
// button guard as TF_Print_Form, the viewer (Preview) and the exports of a
// query's rows to a spreadsheet and of a report to a PDF file.
#include <string>

#include "C_Global_Form5.h"
#include "C_Print_Form.h"
#include "core/variant.h"
#include "ui/dialogs.h"

namespace db {
class Query;
}
namespace report {
class Report;
}

// Opens a spreadsheet file in the spreadsheet program, else with the desktop's
// opener; when neither starts, warns that no spreadsheet program is installed.
void AbrePlanilha(const std::string& arquivo);

class TF_Print_Form5 : public TF_Global_Form5, public ComandosImpressao {
    VELTA_UI_CLASS("TF_Print_Form5", TF_Global_Form5)
public:
    explicit TF_Print_Form5(ui::Component* AOwner = nullptr);
    ~TF_Print_Form5() override;

    // Between B_Imprime and B_Sair on the tool bar. Each shows only on a
    // screen that gives it an action (its OnClick, set by the time the
    // screen's creation steps have run); the base gives them none.
    ui::SpeedButton* B_Exportar = nullptr;
    ui::SpeedButton* B_Envia = nullptr;

    // Automation objects of the office programs: not used on this platform
    // (the exports write the files themselves); kept empty.
    core::Variant ExcelApp, OpenOffice, OpenDesktop, DocOpenOffice;

    virtual void FormCreate(ui::Component* Sender);
    // Shows the export and send buttons only when they have an action (also
    // for a screen made without its creation steps).
    virtual void FormShow(ui::Component* Sender);
    // Enter advances; a data grid steps its column; a memo keeps the key.
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void B_VisualizaClick(ui::Component* Sender);
    virtual void B_ImprimeClick(ui::Component* Sender);
    virtual void ConfiguraImpressoraClick(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);

    // Shows the report in a viewer of its own (F_Preview), freed afterwards
    // also when the preview fails.
    void Preview(ui::Component* Sender, report::Report& Report);
    // Writes the query's rows (a title row of display names, then typed cells)
    // into the sheet "Relatório" of an XLSX file, then offers to open it. A
    // failure shows its information message.
    void exportar_excel2(db::Query& Q_Registro, const std::string& caminho);
    // The same export with the column rules of the spreadsheet program's
    // automation: NumeroTotalColunas columns (0: all), widths from the texts,
    // values typed by their text. Asks before replacing an existing file.
    void exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas);
    // Prints the report into a PDF file; asks before replacing an existing file.
    void exportar_pdf(report::Report& ppRelatorio, const std::string& caminho);
    // Opens the export dialog on the query and the report.
    void exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);

    // After the screen's creation steps: the export and send buttons without
    // an action are hidden.
    void afterConstruction() override;

private:
    void MostraSoBotoesQueAgem();
    bool podeSobrescrever(const std::string& caminho);
};

// The global print form the export dialog creates and frees (cleared when it
// is freed).
extern TF_Print_Form5* F_Print_Form5;
