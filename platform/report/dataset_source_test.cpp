#include "report/dataset_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/memtable.h"
#include "report/document.h"

namespace report {
namespace {

// A dataset of the database layer drives a grouped report: details per row, group
// footers reading the last row of their group, the summary the last row.
TEST(DataSetSource, ReportOverADataSet) {
    db::MemTable table("Q_Notas");
    table.addFieldDef("FORNECEDOR", db::FieldType::String, 40);
    table.addFieldDef("VALOR", db::FieldType::Float);
    table.setRows({{"Alfa", 10.5}, {"Alfa", 2.0}, {"Beta", 7.25}});
    table.open();
    DataSetSource rows(table);

    Report r;
    r.dataSet = &rows;
    Group& g = r.addGroup("PorFornecedor");
    g.fields = {"FORNECEDOR"};
    g.header().add<DBText>("Cabecalho").field = "fornecedor";
    auto& rodape = g.footer().add<DBText>("Rodape");
    rodape.field = "VALOR";
    rodape.displayFormat = "#,##0.00";
    auto& valor = r.detail().add<DBText>("Valor");
    valor.field = "VALOR";
    valor.displayFormat = "#,##0.00";
    r.summary().add<DBText>("Ultimo").field = "FORNECEDOR";

    Document doc = r.prepare();
    std::vector<std::string> seen;
    for (const PageItem& it : doc.pages.at(0).items) seen.push_back(it.name + "=" + it.text());
    EXPECT_THAT(seen, ::testing::ElementsAre("Cabecalho=Alfa", "Valor=10,50", "Valor=2,00", "Rodape=2,00",
                                             "Cabecalho=Beta", "Valor=7,25", "Rodape=7,25", "Ultimo=Beta"));
    EXPECT_TRUE(rows.hasField("valor"));
    EXPECT_FALSE(rows.hasField("NAO_EXISTE"));
}

} // namespace
} // namespace report
