#pragma once
// TF_Relatorio_Default: the base of the module's banded reports. Every report
// gets the same page: A4 portrait in millimetres with 10 mm margins, the
// company logo and the report title on top over a line, and at the bottom a
// line, the product name, the emission date and time and the page number.
// The report is built in code on the report engine (QuickRep1); derived
// reports add their bands and printables.
#include <memory>
#include <string>

#include "report/document.h"
#include "report/model.h"
#include "ui/form.h"

namespace db {
class DataSet;
}
namespace report {
class DataSetSource;
}

class TF_Relatorio_Default : public ui::Form {
    VELTA_UI_CLASS("TF_Relatorio_Default", ui::Form)
public:
    explicit TF_Relatorio_Default(ui::Component* AOwner = nullptr);
    ~TF_Relatorio_Default() override;

    report::Report QuickRep1;
    // Page header.
    report::Band* PageHeaderBand1 = nullptr;
    report::Image* QRImage1 = nullptr;     // the company logo, stretched into its frame
    report::Label* QRLabel1 = nullptr;     // the report title
    report::Shape* QRShape1 = nullptr;     // the line under the header
    // Page footer.
    report::Band* PageFooterBand1 = nullptr;
    report::Shape* QRShape2 = nullptr;     // the line over the footer
    report::Label* QRLabelProduto = nullptr;
    report::Label* QRLabelEmissao = nullptr;
    report::SysData* QRSysDataEmissao = nullptr;
    report::Label* QRLabelPagina = nullptr;
    report::SysData* QRSysDataPagina = nullptr;

    // Set once the logo was put into QRImage1.
    bool LogotipoCarregado = false;

    // The rows the report prints (null: none). The report reads them through
    // an adapter it keeps.
    void DefineDataSet(db::DataSet* dataSet);
    db::DataSet* DataSet() const { return dataSet_; }

    // Puts the session company's logo into QRImage1 once (when the image is
    // enabled); any failure leaves the design picture.
    virtual void CarregaLogotipo();
    // Lays the report out (the logo is loaded first).
    report::Document Prepara();
    // Shows the report in the viewer (modally); prints through it on demand.
    virtual void Preview();
    // Sends the report to the default printer.
    void Print();
    // Writes the report into a PDF file.
    void ExportaPdf(const std::string& caminho);

protected:
    // The text of the product line ("VELTA - Sistemas Corporativos").
    static std::string TextoProduto();

private:
    db::DataSet* dataSet_ = nullptr;
    std::unique_ptr<report::DataSetSource> fonte_;
};
