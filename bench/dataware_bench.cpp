// The toolkit view copying a dataset's rows against a plain loop reading the
// same fields through the cursor; the data grid drawing a screenful of cells
// against reading their display texts; the XLSX export of a view against
// libxlsxwriter writing the same cells directly.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/datetime.h"
#include "db/datasource.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridexport.h"
#include "ui/data/gridview.h"
#include "ui/form.h"

namespace {

// makeTable() supplies identical in-memory rows to the benchmarks here, so each pair differs in
// the path the data takes: through a view or grid, or straight from the cursor. ViewFixture joins
// table, data source and view in the order they depend on each other. The kind of a column follows
// from its index modulo 3, a rule repeated where the table is defined, where it is filled and
// where the raw export picks a cell type; the three places must agree.
constexpr int kColumns = 10;

std::unique_ptr<db::MemTable> makeTable(int rows) {
    auto t = std::make_unique<db::MemTable>("Q_Bench");
    for (int c = 0; c < kColumns; ++c) {
        // Columns 0, 3, 6 and 9 are numbers, 1, 4 and 7 texts, and 2, 5 and 8 dates.
        db::FieldType type = c % 3 == 0 ? db::FieldType::Float : (c % 3 == 1 ? db::FieldType::String : db::FieldType::DateTime);
        t->addFieldDef("C" + std::to_string(c), type, 20);
    }
    std::vector<std::vector<core::Variant>> data;
    data.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<core::Variant> row;
        for (int c = 0; c < kColumns; ++c) {
            if (c % 3 == 0) row.emplace_back(r * 1.25 + c);
            else if (c % 3 == 1) row.emplace_back("TEXTO " + std::to_string(r));
            else row.push_back(core::Variant::dateTime(core::encodeDate(2024, 1, 1) + r % 365));
        }
        data.push_back(std::move(row));
    }
    t->setRows(std::move(data));
    t->open();
    return t;
}

// Member order is part of the design: the form needs app, and source needs table. The destructor
// body frees the form, which owns the view, before the members are destroyed, so the view doesn't
// outlive the source it points to.
struct ViewFixture {
    ui::Application app;
    ui::Form* form = new ui::Form(&app);
    std::unique_ptr<db::MemTable> table;
    db::DataSource source;
    ui::data::GridDBTableView* view = nullptr;
    explicit ViewFixture(int rows) : table(makeTable(rows)), source("DS_Bench", table.get()) {
        view = new ui::data::GridDBTableView(form);
        for (int c = 0; c < kColumns; ++c) view->createColumn()->setFieldName("C" + std::to_string(c));
        view->setDataSource(&source);
    }
    ~ViewFixture() { form->free(); }
};

void BM_ViewReadsRows(benchmark::State& state) {
    ViewFixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Makes the view read the dataset again; without it later passes would find the rows
        // already loaded.
        f.view->refresh();
        benchmark::DoNotOptimize(f.view->recordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ViewReadsRows)->Arg(1000)->Arg(10000);

// The floor: every field's value and display text read through the cursor.
void BM_CursorReadsRows(benchmark::State& state) {
    auto t = makeTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        for (t->first(); !t->eof(); t->next())
            for (int c = 0; c < kColumns; ++c) {
                core::Variant v = t->field(c).value();
                // Display text is fetched besides the value, so the cost of formatting is part of
                // this floor.
                n += t->field(c).displayText().size();
                benchmark::DoNotOptimize(v);
            }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CursorReadsRows)->Arg(1000)->Arg(10000);

void BM_GridDrawsScreenful(benchmark::State& state) {
    ui::Application app;
    ui::Form* form = new ui::Form(&app);
    auto t = makeTable(1000);
    db::DataSource source("DS_Bench", t.get());
    auto* grid = new ui::data::DBGrid(form);
    grid->setDataSource(&source);
    for (auto _ : state) {
        // Thirty rows of ten columns, 300 cells a pass, which is the count the items figure uses.
        // Rows are numbered from 1 and columns from 0.
        for (int r = 1; r <= 30; ++r)
            for (int c = 0; c < kColumns; ++c) benchmark::DoNotOptimize(grid->drawCell(r, c));
    }
    state.SetItemsProcessed(state.iterations() * 30 * kColumns);
    // Frees the grid with its form while source and t are still alive, since locals are destroyed
    // after this line.
    form->free();
}
BENCHMARK(BM_GridDrawsScreenful);

std::string benchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_ExportView(benchmark::State& state) {
    ViewFixture f(static_cast<int>(state.range(0)));
    const std::string path = benchPath("velta_dataware_bench.xlsx");
    // Each pass writes to the same path, and the file is removed after the loop, outside the
    // timing.
    for (auto _ : state) ui::data::exportViewToXlsx(*f.view, path);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor: the same cells written straight through libxlsxwriter.
void BM_ExportRaw(benchmark::State& state) {
    auto t = makeTable(static_cast<int>(state.range(0)));
    const std::string path = benchPath("velta_dataware_bench_raw.xlsx");
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd/mm/yyyy");
        // libxlsxwriter counts rows from 0, so data starts on the sheet's second row and the first
        // stays empty.
        lxw_row_t r = 1;
        for (t->first(); !t->eof(); t->next(), ++r)
            for (int c = 0; c < kColumns; ++c) {
                const db::Field& f = t->field(c);
                // Dates are written as plain serial numbers; the cell format is what makes them
                // show as days.
                if (c % 3 == 1) worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), f.asString().c_str(), nullptr);
                else worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), f.asFloat(), c % 3 == 2 ? date : nullptr);
            }
        // Closing is what writes the file, and it also frees the workbook with its sheet and
        // format, so it belongs inside the timed loop.
        workbook_close(wb);
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportRaw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
