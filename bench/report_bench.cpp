// Pages per second of a 1,000-row listing written to PDF by the report engine
// (layout + drawing), side by side with Qt painting the same texts straight onto a
// PDF writer (the floor any engine on Qt's PDF writer pays).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <string>

#include "core/datetime.h"
#include "report/document.h"
#include "report/model.h"
#include "report/output.h"

namespace {

// Shared by the report fixture and the raw Qt loop. Their pages/s compare only while both also
// keep the same row height, 15, and a like page area.
constexpr int kRows = 1000;

// QGuiApplication keeps references to argc and argv, so these are static and live as long as the
// application. The platform is chosen in its constructor, so the variable has to be set before
// that; a value already in the environment is kept.
QGuiApplication& app() {
    static int argc = 1;
    static char arg0[] = "report_bench";
    static char* argv[] = {arg0, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication a(argc, argv);
    return a;
}

// Both sides take the name from here, so they draw the same non-ASCII text.
std::string nameOf(int i) { return "Fornecedor " + std::to_string(i) + " – ação"; }

// The report holds a pointer to the rows beside it, so a copied fixture would still read the
// original's rows. Built once per benchmark, outside the timed loop.
struct ListingFixture {
    report::MemoryRowSource rows{{"CODIGO", "NOME", "VALOR", "DATA"}};
    report::Report r;
    ListingFixture() {
        for (int i = 1; i <= kRows; ++i)
            rows.addRow({i, nameOf(i), 1000.0 + i * 0.5, core::Variant::dateTime(45000.0 + i % 28)});
        r.dataSet = &rows;
        auto& header = r.pageHeader();
        header.height = 30;
        auto& title = header.add<report::Label>("Titulo");
        title.caption = "Listagem de Fornecedores";
        title.font.size = 14;
        title.width = 400;
        title.height = 24;
        auto& detail = r.detail();
        detail.height = 15;
        const char* fields[] = {"CODIGO", "NOME", "VALOR", "DATA"};
        const double widths[] = {60, 250, 100, 80};
        for (int c = 0; c < 4; ++c) {
            auto& t = detail.addPrintable<report::DBText>();
            t.field = fields[c];
            t.width = widths[c];
            t.height = 15;
        }
        // The indexes follow the order of the fields array, 2 for VALOR and 3 for DATA. The cast
        // is unchecked, so a column inserted earlier must move them.
        static_cast<report::DBText*>(detail.printables()[2].get())->displayFormat = "###,##0.00";
        static_cast<report::DBText*>(detail.printables()[3].get())->displayFormat = "dd/mm/yyyy";
        auto& footer = r.pageFooter();
        footer.height = 20;
        auto& label = footer.add<report::Label>();
        label.caption = "Página:";
        label.left = 600;
        auto& page = footer.add<report::SysData>();
        page.left = 660;
        page.width = 50;
    }
};

void BM_ReportListingPdf(benchmark::State& state) {
    app();
    ListingFixture f;
    int pages = 0;
    for (auto _ : state) {
        report::Document doc = f.r.prepare();
        auto pdf = report::renderPdf(doc);
        benchmark::DoNotOptimize(pdf.data());
        // Summed over every iteration, since kIsRate divides the total by the elapsed time of the
        // whole run.
        pages += doc.pageCount();
    }
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportListingPdf)->Unit(benchmark::kMillisecond);

void BM_RawQtPdf(benchmark::State& state) {
    app();
    int pages = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Layout units are 96 to the inch and the writer's 1200, so one unit is 12.5 device units.
        const double s = 1200.0 / 96.0;
        QFont body("DejaVu Sans");
        body.setPointSizeF(8);
        QFont big("DejaVu Sans");
        big.setPointSizeF(14);
        QPainter p(&writer);
        // Rows start at 67.8 and must end by 1064.7, which fits 66 of height 15; 1000 rows
        // therefore take 16 pages, the last with 10.
        const double top = 37.8, bottom = 1122.5 - 37.8 - 20;
        double y = top + 30;
        int page = 1;
        // Captures page by reference, so each call prints the current number. It leaves the body
        // font set, which the rows drawn next rely on.
        auto headerAndFooter = [&] {
            p.setFont(big);
            p.drawText(QPointF(37.8 * s, (top + 18) * s), QStringLiteral("Listagem de Fornecedores"));
            p.setFont(body);
            p.drawText(QPointF(637.8 * s, (bottom + 12) * s), QStringLiteral("Página:"));
            p.drawText(QPointF(697.8 * s, (bottom + 12) * s), QString::number(page));
        };
        headerAndFooter();
        for (int i = 1; i <= kRows; ++i) {
            // Tested before drawing, so no page is opened after the last row.
            if (y + 15 > bottom) {
                writer.newPage();
                ++page;
                y = top + 30;
                headerAndFooter();
            }
            const double base = (y + 11) * s;
            // The x positions are the 37.8 margin plus 0, 70, 330 and 440: the fixture's column
            // widths with 10 between them.
            p.drawText(QPointF(37.8 * s, base), QString::number(i));
            p.drawText(QPointF(107.8 * s, base), QString::fromStdString(nameOf(i)));
            p.drawText(QPointF(367.8 * s, base), QString::number(1000.0 + i * 0.5, 'f', 2));
            p.drawText(QPointF(477.8 * s, base), QStringLiteral("01/03/2023"));
            y += 15;
        }
        // Ending the painter completes the PDF in the buffer, so it comes before the bytes are
        // used.
        p.end();
        benchmark::DoNotOptimize(bytes.data());
        pages += page;
    }
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawQtPdf)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The layout alone (no drawing), to see where the time of a listing goes.
void BM_ReportListingLayout(benchmark::State& state) {
    app();
    ListingFixture f;
    int pages = 0;
    for (auto _ : state) {
        report::Document doc = f.r.prepare();
        benchmark::DoNotOptimize(doc.pages.data());
        pages += doc.pageCount();
    }
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportListingLayout)->Unit(benchmark::kMillisecond);

} // namespace
