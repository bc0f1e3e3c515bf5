#pragma once
// The invoice print layouts: the list TF_LayoutNotaFiscal ("Layout Nota
// Fiscal") over VELTA_FIS.LAYOUT_NOTA_FISCAL and its detail screen
// TF_LayoutNotaFiscalDetalhe ("Detalhes Layout Nota Fiscal"), which opens a
// layout in the report designer. A layout is a report template of this
// system's own format (docs/report-templates.md) over the sources
// "RBpp_NotaFiscal", "RBpp_ItemNota" (a detail of the note) and
// "RBpp_Imprime_Comprovante_Retencao"; a text of another format is refused.
// Each layout is designed into its own row (found by its key); a description
// another layout has is refused when saved.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "db/query.h"
#include "report/model.h"
#include "report/template.h"
#include "ui/data/dbcontrols.h"

namespace EDoc {
class TelaEDoc;
}

class TF_LayoutNotaFiscalDetalhe : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_LayoutNotaFiscalDetalhe", TF_DetailGrid5)
public:
    // The data a layout is designed over take the texts of `tela`'s invoice queries.
    TF_LayoutNotaFiscalDetalhe(ui::Component* AOwner, db::DataSource* fonte, db::Query* mainTable,
                               EDoc::TelaEDoc& tela);
    ~TF_LayoutNotaFiscalDetalhe() override;

    ui::Label* Label_Codigo = nullptr;
    ui::data::DBText* DBTextCodigo = nullptr;
    ui::Label* Label_Descricao = nullptr;
    ui::data::DBEdit* DBEditDescricao = nullptr;
    ui::GroupBox* GroupBoxLayout = nullptr;
    ui::Button* B_AbrirArquivo = nullptr;

    // The layout row by its description, and the data a layout is designed over.
    std::unique_ptr<db::Query> ppQ_Reports;
    std::unique_ptr<db::Query> Q_NotaFiscal;
    std::unique_ptr<db::Query> Q_ItemNota;
    std::unique_ptr<db::Query> Q_Imprime_Comprovante_Retencao;
    // The report being designed (with the rows its template reads).
    std::unique_ptr<report::TemplateReport> CurrentReport;
    // The designer ("Gerador de Relatórios", maximised, modal) on the report;
    // answers whether the report was changed.
    std::function<bool(report::Report&)> RB_Designer;

    virtual void B_AbrirArquivoClick(ui::Component* Sender);
    void DesignReport();
    void LoadReport();
    void NewReport();
    void DestroiFonteDados();
    void AtualizaQuerysReport();
    // After the designer closes a changed report: true closes it (Yes saves, No
    // leaves the row), false keeps it open (Cancel).
    bool DesignerClose(bool modificado);
    // Writes the report's template into the layout's row in a short
    // transaction of its own.
    void SalvarLayout();
    // The columns a layout may print, "SOURCE.COLUMN", for the designer's field list.
    std::vector<std::string> camposDasFontes();

    // The sources of a layout.
    static const char* const kFonteNota;
    static const char* const kFonteItens;
    static const char* const kFonteRetencao;

private:
    db::Query* mainTable_;
    EDoc::TelaEDoc& tela_;
};

class TF_LayoutNotaFiscal : public TF_EntryGrid5 {
    VELTA_UI_CLASS("TF_LayoutNotaFiscal", TF_EntryGrid5)
public:
    // `tela`: the e-document screen whose invoice queries the layouts print.
    TF_LayoutNotaFiscal(ui::Component* AOwner, EDoc::TelaEDoc& tela);
    ~TF_LayoutNotaFiscal() override;

    ui::data::DBGrid* DBGrid1 = nullptr;
    TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;

    void FormShow(ui::Component* Sender) override;
    virtual void MainTableAfterInsert(db::DataSet& DataSet);
    // One layout per description: another layout's description is refused.
    virtual void MainTableBeforePost(db::DataSet& DataSet);

    // The paper form of a print: its name and size in centimetres, kept for
    // the job's own page size (no form is added to the print system).
    struct Formulario {
        std::string nome;
        double larguraCm = 0, alturaCm = 0;
    };
    Formulario SetCustomForm(const std::string& FormName, int ax, int ay);
};

extern TF_LayoutNotaFiscal* F_LayoutNotaFiscal;
