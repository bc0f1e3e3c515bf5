/*
 * Builds in its constructor a complete four-column listing over rows held in memory, so that a
 * test only has to choose the number of rows. The report reads the rows through a pointer to a
 * member of the same struct, so the Listing has to stay in place while its report is used. The
 * title and the page number are also kept as pointers, which lets a test change or inspect them
 * without a search by name.
 */
#pragma once
// Shared helpers of the report engine's tests: a listing like the module's base
// report (logo, title, column titles, detail, footer with emission and page number).
#include <string>

#include "core/datetime.h"
#include "report/model.h"

namespace report::testing {

struct Listing {
    // Declared before the report so that it is destroyed after it, as the report points to it.
    MemoryRowSource rows{{"CODIGO", "NOME", "VALOR", "DATA"}};
    Report report;
    Label* title = nullptr;
    SysData* pageNumber = nullptr;

    explicit Listing(int rowCount) {
        // Contents follow from the row number: row 1 has the value 1000.5 and row 2 has 1001. The
        // remainder keeps the date offset between 0 and 27, so dates repeat every 28 rows. A count
        // of zero leaves the data set empty.
        for (int i = 1; i <= rowCount; ++i)
            rows.addRow({i, "Fornecedor " + std::to_string(i) + " – ação", 1000.0 + i * 0.5,
                         core::Variant::dateTime(core::encodeDate(2024, 1, 1) + i % 28)});
        report.dataSet = &rows;
        report.title = "Listagem";

        Band& header = report.pageHeader();
        header.height = 40;
        title = &header.add<Label>("QRLabel1");
        title->caption = "Título do Relatório";
        title->font.size = 14;
        title->alignment = Alignment::Right;
        title->alignToBand = true;
        title->width = 200;
        title->height = 24;
        auto& line = header.add<Shape>("Linha");
        line.top = 30;
        // The band width is read once, here and for the footer items below; changing the page
        // afterwards does not move or resize them.
        line.width = report.bandWidth();
        line.height = 2;

        Band& columns = report.columnHeader();
        columns.color = colors::silver;
        columns.height = 17;
        Band& detail = report.detail();
        detail.height = 15;
        const char* names[] = {"CODIGO", "NOME", "VALOR", "DATA"};
        const char* captions[] = {"Código", "Nome", "Valor", "Data"};
        const double widths[] = {60, 250, 100, 80};
        for (int c = 0; c < 4; ++c) {
            auto& l = columns.addPrintable<Label>(std::string("Titulo") + names[c]);
            l.caption = captions[c];
            l.width = widths[c];
            l.font.bold = true;
            auto& t = detail.add<DBText>(std::string("Campo") + names[c]);
            t.field = names[c];
            // No left position is set for the titles in this loop. Each field copies the one its
            // title has after addPrintable(), which keeps title and data in line.
            t.left = l.left;
            t.width = l.width;
            t.height = 15;
        }
        // The unchecked casts rely on the loop above having made DBText fields under exactly these
        // names.
        static_cast<DBText*>(detail.find("CampoVALOR"))->displayFormat = "###,##0.00";
        static_cast<DBText*>(detail.find("CampoVALOR"))->alignment = Alignment::Right;
        static_cast<DBText*>(detail.find("CampoDATA"))->displayFormat = "dd/mm/yyyy";

        Band& footer = report.pageFooter();
        footer.height = 22;
        auto& product = footer.add<Label>("Produto");
        product.caption = "VELTA - Sistemas Corporativos";
        product.top = 4;
        product.width = 200;
        auto& emission = footer.add<Label>("LabelEmissao");
        emission.caption = "Emissão:";
        emission.left = 300;
        emission.top = 4;
        emission.width = 50;
        auto& when = footer.add<SysData>("DataHora");
        when.data = SystemData::DateTime;
        when.left = 352;
        when.top = 4;
        when.width = 120;
        auto& pageLabel = footer.add<Label>("LabelPagina");
        pageLabel.caption = "Página:";
        // The label ends 45 units from the right edge (90 - 45), which leaves a gap of 5 before
        // the page number, whose 40 units end at the edge.
        pageLabel.left = report.bandWidth() - 90;
        pageLabel.top = 4;
        pageLabel.width = 45;
        pageNumber = &footer.add<SysData>("Pagina");
        pageNumber->data = SystemData::PageNumber;
        pageNumber->alignment = Alignment::Right;
        pageNumber->left = report.bandWidth() - 40;
        pageNumber->top = 4;
        pageNumber->width = 40;
    }
};

} // namespace report::testing
