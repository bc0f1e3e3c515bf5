/*
 * Provides a report with a standard page: logo, title and rule at the top, product name, issue
 * time and page number at the bottom. The constructor lays this out once, and DefineDataSet
 * attaches the rows. Print and ExportaPdf go through Prepara, which loads the logo and produces
 * the pages, while Preview hands the report itself to the viewer.
 */
#include "U_Relatorio_Default.h"

#include "U_Preview.h"
#include "db/dataset.h"
#include "report/dataset_source.h"
#include "report/output.h"
#include "routines/Funcoes.h"

TF_Relatorio_Default::TF_Relatorio_Default(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Relatorio_Default");
    setCaption("Relatório");

    QuickRep1.page.paper = report::PaperSize::A4;
    QuickRep1.page.orientation = report::Orientation::Portrait;
    QuickRep1.page.leftMargin = QuickRep1.page.rightMargin = 10;
    QuickRep1.page.topMargin = QuickRep1.page.bottomMargin = 10;
    QuickRep1.pageHeaderOnFirstPage = true;
    QuickRep1.pageFooterOnLastPage = true;
    QuickRep1.printIfEmpty = false;
    QuickRep1.title = "Título do Relatório";
    // Read after paper, orientation and margins are set, since the widths and right-hand positions
    // below are derived from it.
    const double largura = QuickRep1.bandWidth();

    PageHeaderBand1 = &QuickRep1.pageHeader();
    PageHeaderBand1->name = "PageHeaderBand1";
    PageHeaderBand1->height = 52;
    QRImage1 = &PageHeaderBand1->add<report::Image>("QRImage1");
    QRImage1->left = 0;
    QRImage1->top = 0;
    QRImage1->width = 140;
    QRImage1->height = 44;
    QRImage1->fit = report::ImageFit::Stretch;
    QRLabel1 = &PageHeaderBand1->add<report::Label>("QRLabel1");
    QRLabel1->caption = "Título do Relatório";
    QRLabel1->font.size = 14;
    QRLabel1->font.bold = true;
    QRLabel1->alignment = report::Alignment::Right;
    QRLabel1->alignToBand = true;
    QRLabel1->left = 150;
    QRLabel1->top = 12;
    // Starts 10 past the logo, which is 140 wide, and reaches the right edge of the band.
    QRLabel1->width = largura - 150;
    QRLabel1->height = 24;
    QRShape1 = &PageHeaderBand1->add<report::Shape>("QRShape1");
    QRShape1->shape = report::ShapeKind::HorizontalLine;
    QRShape1->left = 0;
    QRShape1->top = 47;
    QRShape1->width = largura;
    QRShape1->height = 3;

    PageFooterBand1 = &QuickRep1.pageFooter();
    PageFooterBand1->name = "PageFooterBand1";
    PageFooterBand1->height = 24;
    QRShape2 = &PageFooterBand1->add<report::Shape>("QRShape2");
    QRShape2->shape = report::ShapeKind::HorizontalLine;
    QRShape2->left = 0;
    QRShape2->top = 0;
    QRShape2->width = largura;
    QRShape2->height = 3;
    QRLabelProduto = &PageFooterBand1->add<report::Label>("QRLabelProduto");
    QRLabelProduto->caption = TextoProduto();
    QRLabelProduto->left = 0;
    QRLabelProduto->top = 6;
    QRLabelProduto->width = 220;
    QRLabelEmissao = &PageFooterBand1->add<report::Label>("QRLabelEmissao");
    QRLabelEmissao->caption = "Emissão:";
    QRLabelEmissao->left = 300;
    QRLabelEmissao->top = 6;
    QRLabelEmissao->width = 48;
    QRSysDataEmissao = &PageFooterBand1->add<report::SysData>("QRSysDataEmissao");
    QRSysDataEmissao->data = report::SystemData::DateTime;
    QRSysDataEmissao->format = "dd/mm/yyyy hh:nn:ss";
    QRSysDataEmissao->left = 350;
    QRSysDataEmissao->top = 6;
    QRSysDataEmissao->width = 130;
    QRLabelPagina = &PageFooterBand1->add<report::Label>("QRLabelPagina");
    QRLabelPagina->caption = "Página:";
    // Measured from the right edge: with a band width of 700 the label runs from 610 to 654 and
    // the number from 658 to 700. The issue time ends at 480, so the band must be at least 570
    // wide.
    QRLabelPagina->left = largura - 90;
    QRLabelPagina->top = 6;
    QRLabelPagina->width = 44;
    QRSysDataPagina = &PageFooterBand1->add<report::SysData>("QRSysDataPagina");
    QRSysDataPagina->data = report::SystemData::PageNumber;
    QRSysDataPagina->alignment = report::Alignment::Right;
    QRSysDataPagina->left = largura - 42;
    QRSysDataPagina->top = 6;
    QRSysDataPagina->width = 42;

    // Covers runs that do not pass through Prepara, such as Preview.
    QuickRep1.beforePrint = [this](report::Report&, bool&) { CarregaLogotipo(); };
}

// Drops the report's raw pointer to fonte_ before the members are destroyed, so their order of
// destruction does not matter.
TF_Relatorio_Default::~TF_Relatorio_Default() {
    QuickRep1.dataSet = nullptr;
}

std::string TF_Relatorio_Default::TextoProduto() { return "VELTA - Sistemas Corporativos"; }

// The report is detached before the old source is destroyed, so it does not point to a freed one
// in between. Passing null leaves the report without data.
void TF_Relatorio_Default::DefineDataSet(db::DataSet* dataSet) {
    dataSet_ = dataSet;
    QuickRep1.dataSet = nullptr;
    fonte_.reset();
    if (dataSet) {
        fonte_ = std::make_unique<report::DataSetSource>(*dataSet);
        QuickRep1.dataSet = fonte_.get();
    }
}

void TF_Relatorio_Default::CarregaLogotipo() {
    if (!QRImage1 || !QRImage1->enabled || LogotipoCarregado) return;
    // Set before the attempt, so a failed or empty logo is not looked up again, and a second call
    // from beforePrint after Prepara returns at once.
    LogotipoCarregado = true;
    try {
        if (auto logo = Funcoes::LogotipoEmpresa(); logo && !logo->empty()) QRImage1->setPicture(logo->data);
    } catch (...) {
        // The design picture stays.
    }
}

report::Document TF_Relatorio_Default::Prepara() {
    CarregaLogotipo();
    return QuickRep1.prepare();
}

void TF_Relatorio_Default::Preview() { VisualizaRelatorio(QuickRep1); }

void TF_Relatorio_Default::Print() {
    report::Document d = Prepara();
    report::PrintOptions o;
    // The pages are printed apart from the report, so its printer and number of copies have to be
    // passed along.
    o.printerName = QuickRep1.printerName;
    o.copies = QuickRep1.copies;
    report::printDocument(d, o);
}

void TF_Relatorio_Default::ExportaPdf(const std::string& caminho) { report::exportPdf(Prepara(), caminho); }
