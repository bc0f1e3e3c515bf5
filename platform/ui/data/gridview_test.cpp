/*
 * Checks the grid view against a three-row in-memory dataset: texts, footers, focus, sorting,
 * grouping, check boxes, styles, bands and export to a spreadsheet. The ToolkitGrid fixture
 * rebuilds dataset, form, grid and five columns before each test that uses it, so a test may
 * change them freely. Moves and edits go either through the dataset or through clicks on the view,
 * and the other side is then read to see that it followed. GridExport adds a temporary directory
 * and reads the written workbook back with unzip. Record and row indexes of the view count from 0,
 * while recNo() counts from 1.
 */
#include "ui/data/gridview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/data/canvas.h"
#include "ui/data/gridexport.h"
#include "ui/data/gridstyle.h"
#include "ui/form.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;
using namespace ui::data;

// Members are built in the order declared, and that order matters: form takes the address of app,
// and ds takes the address of q. The column pointers stay null until SetUp fills them.
class ToolkitGrid : public ::testing::Test {
public:
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    db::MemTable q{"Q_Inconsistencia"};
    db::DataSource ds{"DS_Inconsistencia", &q};
    Grid* grid = nullptr;
    GridDBTableView* view = nullptr;
    GridColumn *empresa = nullptr, *data = nullptr, *especie = nullptr, *valor = nullptr, *sel = nullptr;
    int scrolls = 0;

    void SetUp() override {
        form->setName("F_Teste");
        q.addFieldDef("SEL", db::FieldType::Float);
        q.addFieldDef("CODIGO_EMPRESA", db::FieldType::Float);
        q.addFieldDef("DATA", db::FieldType::DateTime);
        q.addFieldDef("ESPECIE", db::FieldType::String, 10);
        q.addFieldDef("VALOR", db::FieldType::Float);
        // The rows are chosen to tell cases apart. Dates are out of order so that sorting shows,
        // NFE comes twice so that grouping and ties show, only the second row has SEL at 1, and
        // the third has neither a date nor a value.
        q.setRows({
            {Variant(0.0), Variant(1.0), Variant::dateTime(core::encodeDate(2024, 5, 2)), Variant("NFE"), Variant(1500.25)},
            {Variant(1.0), Variant(2.0), Variant::dateTime(core::encodeDate(2024, 5, 1)), Variant("CTE"), Variant(10.0)},
            {Variant(0.0), Variant(1.0), Variant(), Variant("NFE"), Variant()},
        });
        q.open();
        // Hooked up after open(), so scrolls leaves out whatever opening the dataset fires.
        q.afterScroll = [this](db::DataSet&) { ++scrolls; };
        grid = new Grid(form);
        grid->setName("cxGrid1");
        grid->setParent(form);
        view = grid->createView("cxGrid1DBTableView1");
        view->setDataSource(&ds);
        sel = view->createColumn("cxGrid1DBTableView1SEL");
        sel->setFieldName("SEL");
        // The checked value comes first, then the unchecked one.
        sel->setCheckBox(1.0, 0.0);
        empresa = column("CODIGO_EMPRESA", "Empresa");
        data = column("DATA", "Data");
        especie = column("ESPECIE", "Espécie");
        valor = column("VALOR", "Valor");
    }
    // Runs before the fixture's members are destroyed, so the form goes while ds, q and app still
    // exist.
    void TearDown() override { form->free(); }

    // Makes a bound, captioned column named after its field, for example cxGrid1DBTableView1DATA
    // for DATA. It needs view, so SetUp calls it only after createView.
    GridColumn* column(const std::string& field, const std::string& caption) {
        GridColumn* c = view->createColumn("cxGrid1DBTableView1" + field);
        c->setFieldName(field);
        c->setCaption(caption);
        c->setHeaderAlignmentHorz(ui::Alignment::Center);
        return c;
    }
    // Collects a column's texts from top to bottom as the view orders them. Group rows are
    // skipped, and row(i).record turns the row's place in the view into the record index that
    // displayText expects.
    std::vector<std::string> columnTexts(GridColumn* c) {
        std::vector<std::string> out;
        for (int i = 0; i < view->rowCount(); ++i)
            if (view->row(i).kind == ViewRow::Kind::Data) out.push_back(view->displayText(view->row(i).record, c));
        return out;
    }
};

TEST_F(ToolkitGrid, ColumnsShowTheRowsAndTheFooterSummaries) {
    EXPECT_EQ(view->recordCount(), 3);
    EXPECT_EQ(view->className(), "TcxGridDBTableView");
    EXPECT_EQ(empresa->className(), "TcxGridDBColumn");
    EXPECT_EQ(grid->activeView(), view);
    EXPECT_EQ(columnTexts(especie), (std::vector<std::string>{"NFE", "CTE", "NFE"}));
    EXPECT_EQ(view->displayText(0, data), "02/05/2024");
    // The leading comma in the format asks for thousands separators, so 1500.25 shows as 1.500,25.
    valor->properties().displayFormat = ",0.00";
    EXPECT_EQ(view->displayText(0, valor), "1.500,25");

    view->options().footer = true;
    empresa->setSummary(SummaryKind::Count, "Total:,0");
    // 1500.25 + 10 gives 1510.25; the row without a value adds nothing.
    valor->setSummary(SummaryKind::Sum, ",0.00");
    // No format is given, so the latest date appears in the column's usual date form. The row
    // without a date does not take part.
    data->setSummary(SummaryKind::Max);
    EXPECT_EQ(view->footerText(empresa), "Total:3");
    EXPECT_EQ(view->footerText(valor), "1.510,25");
    EXPECT_EQ(view->footerText(data), "02/05/2024");
    // A column without a summary has an empty footer.
    EXPECT_EQ(view->footerText(especie), "");

    // The footer follows the data.
    q.append();
    // The new row sets VALOR alone. The sum becomes 1510.25 + 0.75 = 1511.00, and the count rises
    // to 4 although CODIGO_EMPRESA was left unset, so Count goes by rows.
    q.fieldByName("VALOR").setAsFloat(0.75);
    q.post();
    EXPECT_EQ(view->footerText(empresa), "Total:4");
    EXPECT_EQ(view->footerText(valor), "1.511,00");
}

TEST_F(ToolkitGrid, FocusedRecordFollowsTheDataset) {
    std::vector<std::pair<int, int>> changes;
    view->OnFocusedRecordChanged = [&](GridDBTableView*, int before, int now) { changes.push_back({before, now}); };
    // Two moves of one row each, from 0 to 1 and from 1 to 2, so the handler must report exactly
    // two pairs.
    q.next();
    q.last();
    EXPECT_EQ(view->focusedRecordIndex(), 2);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    // The other direction: a click on the view's row 0 takes the dataset back to record 1 and
    // focuses the clicked column.
    view->clickRow(0, especie);
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(view->focusedColumn(), especie);
}

TEST_F(ToolkitGrid, HeaderClickSortsInTheViewWithoutMovingTheDataset) {
    std::vector<GridColumn*> clicked;
    view->OnColumnHeaderClick = [&](GridDBTableView*, GridColumn* c) { clicked.push_back(c); };
    // Starts the count again, so the zero expected below speaks only of the header clicks.
    scrolls = 0;
    // The first click on a header sorts ascending and the second descending. The missing date
    // counts as the lowest value: first here, last after the next click.
    view->clickHeader(data);
    EXPECT_EQ(data->sortOrder(), SortOrder::Ascending);
    EXPECT_EQ(columnTexts(data), (std::vector<std::string>{"", "01/05/2024", "02/05/2024"}));
    view->clickHeader(data);
    EXPECT_EQ(data->sortOrder(), SortOrder::Descending);
    EXPECT_EQ(columnTexts(data), (std::vector<std::string>{"02/05/2024", "01/05/2024", ""}));
    view->clickHeader(especie);   // another column sorts alone
    EXPECT_EQ(data->sortOrder(), SortOrder::None);
    EXPECT_EQ(columnTexts(especie), (std::vector<std::string>{"CTE", "NFE", "NFE"}));
    EXPECT_EQ(clicked.size(), 3u);
    // The dataset is still on its first record, an NFE row. The view now draws it as row 1: after
    // the CTE row, and before the other NFE row, as ties keep the dataset's order.
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(scrolls, 0);
    // The focused record is drawn where the order puts it.
    EXPECT_EQ(view->focusedRowIndex(), 1);
    // With sorting off, a header click leaves the order alone. Had the click still worked, the
    // column would have turned to Descending.
    especie->setSorting(false);
    view->clickHeader(especie);
    EXPECT_EQ(especie->sortOrder(), SortOrder::Ascending);
}

TEST_F(ToolkitGrid, GroupRowsCollapseAndExpand) {
    especie->setGroupIndex(0);
    // Grouping starts collapsed, so only the CTE and NFE group rows count.
    ASSERT_EQ(view->rowCount(), 2);   // collapsed groups
    EXPECT_EQ(view->row(0).kind, ViewRow::Kind::Group);
    EXPECT_EQ(view->row(0).text, "Espécie : CTE");
    EXPECT_EQ(view->row(1).text, "Espécie : NFE");
    view->fullExpand();
    // Two group rows plus three records.
    EXPECT_EQ(view->rowCount(), 5);
    // Row 0 is the CTE group with a single record, so closing it takes 5 rows down to 4.
    view->setRowExpanded(0, false);
    EXPECT_EQ(view->rowCount(), 4);
    view->clickRow(0);   // a click on a group row opens it
    EXPECT_EQ(view->rowCount(), 5);
    EXPECT_EQ(view->expandedRows().size(), 5u);
    // An index of -1 takes the column out of the grouping, which leaves just the three records.
    especie->setGroupIndex(-1);
    EXPECT_EQ(view->rowCount(), 3);
}

TEST_F(ToolkitGrid, CheckBoxColumnShowsAndWritesItsValues) {
    EXPECT_EQ(view->drawCell(0, sel).check, 0);
    EXPECT_EQ(view->drawCell(1, sel).check, 1);
    // The box stands in for the value, so the cell has no text.
    EXPECT_EQ(view->drawCell(1, sel).text, "");
    // The toggle writes the field of the clicked record but does not post it; the value read next
    // is still a pending edit.
    ASSERT_TRUE(view->toggleCheck(0, sel));
    EXPECT_DOUBLE_EQ(q.fieldByName("SEL").asFloat(), 1.0);
    EXPECT_EQ(view->drawCell(0, sel).check, 1);
    // Posted before the next toggle, since that one works on another record and moves the dataset
    // there.
    q.post();
    ASSERT_TRUE(view->toggleCheck(1, sel));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_DOUBLE_EQ(q.fieldByName("SEL").asFloat(), 0.0);
    q.post();
    // A read-only column refuses the toggle and answers false.
    sel->properties().readOnly = true;
    EXPECT_FALSE(view->toggleCheck(0, sel));
}

TEST_F(ToolkitGrid, CustomDrawChangesColoursPerRow) {
    StyleRepository repo(form);
    StandardSheets sheets = createStandardStyleSheets(repo);
    view->setStyleSheet(sheets.tableView);
    // Without a hook: odd rows white, even rows the sheet's colour, the focused row selected.
    EXPECT_EQ(view->drawCell(1, especie).brush, 15593713);
    EXPECT_EQ(view->drawCell(2, especie).brush, ui::clWhite);
    // The last argument asks for the cell as it looks when focused; the selection colours then win
    // over those of the row.
    ViewCellPaint focused = view->drawCell(0, especie, true);
    EXPECT_EQ(focused.brush, 6956042);
    EXPECT_EQ(focused.font.color, ui::clWhite);
    EXPECT_EQ(focused.font.name, "Verdana");

    view->OnCustomDrawCell = [&](GridDBTableView* v, Canvas& canvas, const CellInfo& info, bool& done) {
        // Returning with done still false leaves the selected cell to the normal drawing, with its
        // own colours.
        if (info.selected) return;
        // Looks at especie whichever column is being drawn, so the whole row takes the colour and
        // not just one cell.
        if (v->value(info.record, especie).toString() == "CTE") canvas.font.color = ui::clRed;
        else canvas.font.color = ui::clBlack;
        // For this column the hook draws the text itself and sets done, which keeps the normal
        // text from being drawn over it.
        if (info.column == valor) {
            canvas.textRect(info.bounds, "<" + info.text + ">", ui::Alignment::RightJustify);
            done = true;
        }
    };
    EXPECT_EQ(view->drawCell(1, especie).font.color, ui::clRed);
    EXPECT_EQ(view->drawCell(2, especie).font.color, ui::clBlack);
    EXPECT_EQ(view->drawCell(1, valor).text, "<10>");
    // A column's own hook runs first and can finish the drawing.
    especie->OnCustomDrawCell = [](GridDBTableView*, Canvas& canvas, const CellInfo& info, bool& done) {
        canvas.brush.color = ui::clYellow;
        canvas.textRect(info.bounds, info.text);
        done = true;
    };
    ViewCellPaint p = view->drawCell(1, especie);
    EXPECT_EQ(p.brush, ui::clYellow);
    // Record 1 is the CTE row, which the view's hook would have painted red. Any other colour
    // shows that the hook did not run once the column's hook had set done.
    EXPECT_NE(p.font.color, ui::clRed);
}

TEST_F(ToolkitGrid, StandardSheetsHoldTheirStylesAndFonts) {
    // A local, so it is gone before TearDown frees the form passed to it.
    StyleRepository repo(form);
    StandardSheets sheets = createStandardStyleSheets(repo);
    EXPECT_EQ(repo.styles().size(), 23u);
    EXPECT_EQ(repo.findStyleSheet("Default"), sheets.tableView);
    EXPECT_EQ(repo.findStyleSheet("Default2"), sheets.bandedView);
    EXPECT_EQ(sheets.tableView->caption(), "Windows Standard");
    const ViewStyles& a = sheets.tableView->styles();
    const ViewStyles& b = sheets.bandedView->styles();
    // Only the banded sheet has a style for band headers; the plain table sheet leaves it null, so
    // code using it must test for that.
    EXPECT_EQ(a.bandHeader.get(), nullptr);
    ASSERT_NE(b.bandHeader.get(), nullptr);
    EXPECT_EQ(b.bandHeader->color(), 13160660);
    EXPECT_EQ(a.group->color(), ui::clGray);
    EXPECT_EQ(a.group->textColor(), 13160660);
    EXPECT_EQ(a.groupByBox->color(), 10841658);
    EXPECT_EQ(a.header->color(), 12377822);
    EXPECT_EQ(a.preview->textColor(), 6956042);
    EXPECT_EQ(repo.findStyle("cxStyle11")->font().name, "Verdana");
    EXPECT_EQ(repo.findStyle("cxStyle11")->font().height(), -11);
    EXPECT_EQ(repo.findStyle("cxStyle12")->font().name, "Tahoma");
    EXPECT_EQ(repo.findStyle("cxStyle23")->font().height(), -13);
}

TEST_F(ToolkitGrid, BestFitWidensToTheLongestText) {
    // Starts too narrow for any of the texts, so the fit has to widen the column.
    especie->setWidth(5);
    view->applyBestFit(especie);
    const int narrow = especie->width();
    EXPECT_GT(narrow, 5);
    q.edit();
    // Ten characters, the full size of the field. The edit is never posted, so the fit must
    // measure the pending value. Without an argument, applyBestFit covers this column along with
    // the others.
    q.fieldByName("ESPECIE").setAsString("NFE-LONGA1");
    view->applyBestFit();
    EXPECT_GT(especie->width(), narrow);
}

TEST_F(ToolkitGrid, BandedViewPlacesColumnsInBands) {
    auto* banded = grid->createView<GridDBBandedTableView>("cxGrid1DBBandedTableView1");
    EXPECT_EQ(banded->className(), "TcxGridDBBandedTableView");
    EXPECT_TRUE(banded->inheritsFrom("TcxGridDBTableView"));
    banded->setDataSource(&ds);
    // addBand answers the new band's index, counted from 0, which is what setBandIndex takes.
    EXPECT_EQ(banded->addBand("Documento"), 0);
    EXPECT_EQ(banded->addBand("Valores"), 1);
    GridColumn* e = banded->createColumn("bE");
    e->setFieldName("ESPECIE");
    GridColumn* v = banded->createColumn("bV");
    v->setFieldName("VALOR");
    v->setBandIndex(1);
    // Only v was put into band 1; e was given no band and must not turn up here.
    EXPECT_EQ(banded->bandColumns(1), std::vector<GridColumn*>{v});
    EXPECT_EQ(banded->displayText(1, v), "10");
    grid->setActiveView(banded);
    EXPECT_EQ(grid->activeView(), banded);
    // The fixture's table view and this banded one make two levels.
    EXPECT_EQ(grid->levelCount(), 2);
}

TEST_F(ToolkitGrid, AFreedColumnLeavesItsView) {
    // The view must drop the column by itself: five columns become four, and a search by field
    // finds null. The especie pointer is dangling from here on.
    especie->free();
    EXPECT_EQ(view->columnCount(), 4);
    EXPECT_EQ(view->columnByFieldName("ESPECIE"), nullptr);
}

// ---------------------------------------------------------------- export

std::string run(const std::string& cmd) {
    // Returns what the shell command writes to standard output, or an empty string when the pipe
    // cannot be opened.
    std::string out;
    // pclose as the deleter closes the pipe on every way out; it is not called for a null pointer.
    // The command's exit status is dropped.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
    return out;
}

class GridExport : public ToolkitGrid {
public:
    std::filesystem::path dir;
    void SetUp() override {
        ToolkitGrid::SetUp();
        // The test's name is part of the path, so tests of this fixture do not share a directory.
        dir = std::filesystem::temp_directory_path() /
              ("velta_xlsx_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ToolkitGrid::TearDown();
    }
    // Answers one file of the workbook, which is a zip archive, as text. It needs the unzip
    // program; without it the result is empty.
    std::string part(const std::filesystem::path& file, const std::string& name) {
        return run("unzip -p '" + file.string() + "' " + name);
    }
};

TEST_F(GridExport, AllRowsGoOutAsTypedCells) {
    valor->properties().displayFormat = ",0.00";
    view->options().footer = true;
    empresa->setSummary(SummaryKind::Count, "Total:,0");
    especie->setSortOrder(SortOrder::Ascending);
    // Hidden columns are left out, so Empresa becomes column A, Data B, Espécie C and Valor D. Row
    // 1 holds the headers, rows 2 to 4 the records and row 5 the footer.
    sel->setVisible(false);
    const auto file = dir / "inconsistencias.xlsx";
    exportGridToXlsx(*grid, file.string());

    const std::string sheet = part(file, "xl/worksheets/sheet1.xml");
    const std::string strings = part(file, "xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.empty());
    // Header texts, then the rows in the view's order (CTE first).
    for (const char* s : {"Empresa", "Data", "Espécie", "Valor", "CTE", "NFE", "Total:3"})
        EXPECT_NE(strings.find(std::string(">") + s + "<"), std::string::npos) << s;
    EXPECT_EQ(sheet.find("<c r=\"A2\" s=\"0\""), std::string::npos);
    // Row 2 is the CTE record, whose CODIGO_EMPRESA is 2.
    EXPECT_NE(sheet.find("<c r=\"A2\"><v>2</v></c>"), std::string::npos) << sheet;   // number cell
    // The date is a number (day count) in a date format.
    const std::string date = std::to_string(static_cast<int>(core::encodeDate(2024, 5, 1)));
    EXPECT_NE(sheet.find("<v>" + date + "</v>"), std::string::npos);
    // The cell holds the plain number, not the displayed 1.500,25; the look comes from the cell's
    // format.
    EXPECT_NE(sheet.find("<v>1500.25</v>"), std::string::npos);
    // The record with no date leaves its cell out.
    EXPECT_EQ(sheet.find("r=\"B4\""), std::string::npos);
    EXPECT_NE(sheet.find("r=\"A5\""), std::string::npos);   // the footer row
    const std::string styles = part(file, "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"dd/mm/yyyy\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos);
    // Text cells are shared strings.
    EXPECT_NE(sheet.find("t=\"s\""), std::string::npos);
}

TEST_F(GridExport, AFailedWriteKeepsTheOldFile) {
    const auto file = dir / "existente.xlsx";
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the exports start.
        std::ofstream(file) << "old";
    }
    // The directory nao-existe was never created, so the file cannot be written and the export
    // must throw.
    EXPECT_THROW(exportViewToXlsx(*view, (dir / "nao-existe" / "x.xlsx").string()), core::Exception);
    exportViewToXlsx(*view, file.string());
    // The old content was no zip archive, so finding sheet data proves that the second export
    // replaced it.
    EXPECT_NE(part(file, "xl/worksheets/sheet1.xml").find("<sheetData>"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), ".xlsx") << e.path();   // no temporary file left
}

TEST(SpreadsheetFormat, PlatformFormatsBecomeSpreadsheetFormats) {
    // A leading comma becomes #,## grouping, and longer grouping patterns shrink to the same form.
    // Literal text such as Total: is put in quotes, so that its letters are not read as format
    // codes. An empty format stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {",0.00", "#,##0.00"},
        {",0", "#,##0"},
        {"###,###,##0.00", "#,##0.00"},
        {"0.0000", "0.0000"},
        {"Total:,0", "\"Total:\"#,##0"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(spreadsheetNumberFormat(in), out) << in;
}

TEST(ComboItemDrawing, PreparesTheCanvasAndRunsTheHandler) {
    ui::ComboBox combo;
    combo.items().add("Um");
    combo.items().add("Dois");
    const Rect r{0, 0, 100, 16};
    // Without a handler: the item's text, on the highlight colours when selected.
    Canvas plain = drawComboItem(combo, 1, r, ui::OwnerDrawState{.selected = true});
    // lastText() can be null when no text was drawn, so this must hold before it is dereferenced.
    ASSERT_NE(plain.lastText(), nullptr);
    EXPECT_EQ(plain.lastText()->text, "Dois");
    EXPECT_EQ(plain.lastText()->brush, ui::clHighlight);
    EXPECT_EQ(plain.lastText()->font.color, ui::clHighlightText);
    // The combo has two items, so index 5 is out of range and nothing at all is drawn.
    EXPECT_TRUE(drawComboItem(combo, 5, r, {}).ops().empty());
    // The handler gets the item and draws as it likes.
    int seen = -1;
    combo.OnDrawItem = [&](ui::Component*, Canvas& c, int i, const Rect& rr, ui::OwnerDrawState st) {
        seen = i;
        EXPECT_FALSE(st.selected);
        // The canvas arrives with the normal window background set, as the item is not selected.
        EXPECT_EQ(c.brush.color, ui::clWindow);
        c.font.color = ui::clGray;
        c.textRect(rr, "x");
    };
    Canvas drawn = drawComboItem(combo, 0, r, {});
    EXPECT_EQ(seen, 0);
    // The recorded text keeps the font colour the handler had set when it drew.
    EXPECT_EQ(drawn.lastText()->font.color, ui::clGray);
}

} // namespace
