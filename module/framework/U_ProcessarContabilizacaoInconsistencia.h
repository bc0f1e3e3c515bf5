#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of the accounting
// inconsistencies the database recorded for a failed on-line accounting, with
// its report sent straight to the printer.
#include <memory>
#include <string>

#include "C_Single_Form5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "ui/comctrls.h"
#include "ui/data/gridview.h"

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_ProcessarContabilizacaoInconsistencia", TF_Single_Form5)
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(ui::Component* AOwner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    ui::ToolButton* ToolButton1 = nullptr;   // the divider before B_Imprime
    ui::SpeedButton* B_Imprime = nullptr;
    std::unique_ptr<db::Query> Q_Inconsistencia;
    std::unique_ptr<db::DataSource> DS_Inconsistencia;
    ui::data::Grid* cxGrid1 = nullptr;
    ui::data::GridDBTableView* cxGrid1DBTableView1 = nullptr;

    // The grid's columns (field and header), in order, and its footer.
    struct Coluna {
        std::string Caption;
        std::string FieldName;
    };
    static const std::vector<Coluna>& ColunasGrade();
    static constexpr const char* RodapeCampo = "CODIGO_EMPRESA";
    static constexpr const char* RodapeFormato = "Total:,0";

    // The report and the texts of its header.
    std::unique_ptr<report::Report> Relatorio;
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;
    std::string sEmpresaContabil;
    std::string sPeriodoContabil;

    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender);
    void RelatorioBeforePrint(report::Report& Sender);
    void B_ImprimeClick(ui::Component* Sender);

private:
    // The rows of Q_Inconsistencia as the report reads them (the pipeline).
    std::unique_ptr<report::DataSetSource> Q_Relatorio;
    void MontaRelatorio();
};

// Created on demand (by the error dialog), released after use.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
