/*
 * Tests the data grid against in-memory datasets, driving it as a user would, through key presses,
 * clicks and cell drawing, and reading the outcome back from the grid and the dataset. The shared
 * fixture wires dataset, data source and grid on a form, and a derived fixture swaps in six rows
 * and turns on multi-selection. A separate dataset that hands out rows in packets checks how the
 * grid reads on demand. Tests that press keys show the form and focus the grid first, since keys
 * go in through the form.
 */
#include "ui/data/dbgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;
using ui::data::Column;
using ui::data::DBGrid;
using ui::data::GridDrawState;

// Three rows with a different SITUACAO each ("F", "C", "R") let a test tell from a colour, a tick
// or a text which row was read. Every test gets fresh rows, because gtest builds a new fixture
// object for each.
class DBGridCells : public ::testing::Test {
public:
    // Members are built in this order and destroyed in reverse: the form needs app as its owner,
    // and source needs the address of notas.
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    db::MemTable notas{"Q_Nota_Entrada"};
    db::DataSource source{"DS_Nota_Entrada", &notas};
    DBGrid* grid = nullptr;
    // Counts afterScroll calls, so a test can show whether an action moved the dataset.
    int scrolls = 0;

    // The dataset is opened before the grid is attached, and the afterScroll counter is hooked up
    // after the opening, so the opening itself is not counted.
    void SetUp() override {
        form->setName("F_NotasEntrada");
        notas.addFieldDef("NOTA_ENTRADA", db::FieldType::Float);
        notas.addFieldDef("SITUACAO", db::FieldType::String, 1);
        notas.addFieldDef("VALOR_TOTAL", db::FieldType::Float);
        notas.setRows({
            {Variant(101.0), Variant("F"), Variant(10.0)},
            {Variant(102.0), Variant("C"), Variant(20.0)},
            {Variant(103.0), Variant("R"), Variant(30.0)},
        });
        notas.open();
        notas.afterScroll = [this](db::DataSet&) { ++scrolls; };
        grid = new DBGrid(form);
        grid->setName("DBGrid1");
        grid->setParent(form);
        grid->setDataSource(&source);
    }
    // Runs before the members are destroyed, so source, notas and app still exist while the form
    // goes away with the grid it owns.
    void TearDown() override { form->free(); }
};

// Covers both kinds of columns. Those made from the fields are rebuilt on a reopen and lose their
// settings; those added with addColumn replace them all, so the count drops from 3 to 1, and they
// stay.
TEST_F(DBGridCells, WithoutColumnsOfItsOwnItShowsEveryField) {
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->column(0)->titleCaption(), "NOTA_ENTRADA");
    EXPECT_EQ(grid->column(2)->alignment(), ui::Alignment::RightJustify);
    // A field column is as wide as its title when the title is the longer.
    EXPECT_GE(grid->column(0)->width(), 12 * 7);   // "NOTA_ENTRADA"
    // Eight letters at 7 each make 56, which is below 64, so the least width wins; the twelve
    // letters of the first title make 84 and widen their column.
    EXPECT_EQ(grid->column(1)->width(), 64);       // "SITUACAO", one character wide: the least width
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cellText(2, 1), "C");
    // Settings of the field columns last until the dataset opens again.
    grid->column(2)->setVisible(false);
    // An edit and a post notify the grid without reopening the dataset, so the columns must not be
    // rebuilt here and the hidden one stays hidden.
    notas.edit();
    notas.post();
    EXPECT_FALSE(grid->column(2)->visible());
    notas.close();
    notas.open();
    EXPECT_TRUE(grid->column(2)->visible());
    Column* c = grid->addColumn("SITUACAO", "Situação");
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(c->titleCaption(), "Situação");
    notas.close();
    notas.open();
    EXPECT_EQ(grid->columnCount(), 1);   // its own columns survive a reopen
}

// The handler reads its colours from the dataset's fields, so drawing must make those fields show
// the row being drawn while the real current row stays put and no scroll event is fired.
TEST_F(DBGridCells, DrawHandlerColoursEachRowByItsOwnValues) {
    grid->addColumn("NOTA_ENTRADA", "Nota");
    grid->addColumn("SITUACAO", "Situação");
    grid->OnDrawColumnCell = [this](ui::Component*, const ui::data::Rect& rect, int col, Column* column,
                                    GridDrawState state) {
        // The fields read the row being drawn.
        const std::string s = notas.fieldByName("SITUACAO").asString();
        // The selected colour comes first in the chain and applies only with the focus. An
        // unfocused current row falls through to the colour of its own value.
        if (has(state, GridDrawState::Selected) && grid->focused()) grid->canvas().font.color = ui::clWhite;
        else if (s == "C") grid->canvas().font.color = ui::clRed;
        else if (s == "R") grid->canvas().font.color = ui::clBlue;
        if (s == "F") grid->canvas().brush.color = ui::clYellow;
        // Must come after the colour changes, as it draws with the canvas as it stands at that
        // moment.
        grid->defaultDrawColumnCell(rect, col, column, state);
    };
    notas.last();
    // The move to the last row has already raised the counter, so it restarts at zero and measures
    // the drawing alone.
    scrolls = 0;
    EXPECT_EQ(grid->drawCell(1, 0).brush, ui::clYellow);
    EXPECT_EQ(grid->drawCell(1, 0).text, "101");
    EXPECT_EQ(grid->drawCell(2, 1).font.color, ui::clRed);
    EXPECT_EQ(grid->drawCell(2, 1).text, "C");
    // Row 3 is current and holds "R". Without the focus the first branch is passed over and the
    // font becomes blue; once focused, the same cell turns white on the highlight brush, which the
    // handler leaves alone for "R".
    ui::data::CellPaint sel = grid->drawCell(3, 0);
    EXPECT_TRUE(has(sel.state, GridDrawState::Selected));
    EXPECT_EQ(sel.font.color, ui::clBlue);   // not focused
    EXPECT_EQ(notas.recNo(), 3);   // drawing moves nothing
    EXPECT_EQ(scrolls, 0);

    form->showModeless();
    grid->setFocus();
    ui::data::CellPaint focusedSel = grid->drawCell(3, 0);
    EXPECT_EQ(focusedSel.font.color, ui::clWhite);
    EXPECT_EQ(focusedSel.brush, ui::clHighlight);
}

// With default drawing off, the text drawn by the handler is what the cell reports, and the single
// canvas operation proves that the grid added no text of its own.
TEST_F(DBGridCells, WithoutDefaultDrawingOnlyTheHandlerDraws) {
    grid->addColumn("SITUACAO");
    grid->setDefaultDrawing(false);
    grid->OnDrawColumnCell = [this](ui::Component*, const ui::data::Rect& r, int, Column*, GridDrawState) {
        grid->canvas().textRect(r, "[" + notas.fieldByName("SITUACAO").asString() + "]");
    };
    EXPECT_EQ(grid->drawCell(2, 0).text, "[C]");
    EXPECT_EQ(grid->canvas().ops().size(), 1u);
}

// A title click reports the column clicked. A double click on a cell first moves the dataset to
// row 2 and selects column 1, so a handler finds the record and field it was aimed at.
TEST_F(DBGridCells, TitleClickAndDoubleClickReachTheirHandlers) {
    grid->addColumn("NOTA_ENTRADA");
    grid->addColumn("SITUACAO");
    std::vector<std::string> titles;
    int dbl = 0;
    grid->OnTitleClick = [&](ui::Component*, Column* c) { titles.push_back(c->fieldName()); };
    grid->OnDblClick = [&](ui::Component*) { ++dbl; };
    grid->clickTitle(1);
    grid->clickTitle(0);
    EXPECT_EQ(titles, (std::vector<std::string>{"SITUACAO", "NOTA_ENTRADA"}));
    form->showModeless();
    grid->dblClickCell(2, 1);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(notas.recNo(), 2);
    EXPECT_EQ(grid->selectedIndex(), 1);
    EXPECT_EQ(grid->selectedField(), &notas.fieldByName("SITUACAO"));
}

// Follows one edit through its stages: typing opens the editor and puts the dataset into edit,
// Enter hands the text to the field, and moving to another row posts the record.
TEST_F(DBGridCells, CellsAreEditedInPlace) {
    form->showModeless();
    grid->setFocus();
    grid->setSelectedIndex(1);
    form->typeText("x");
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(grid->cellText(1, 1), "x");
    EXPECT_EQ(notas.state(), db::DataSetState::Edit);
    // The typed text lives in the editor only; cellText already shows "x" while the field still
    // holds "F".
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "F");
    form->pressKey(ui::VK_RETURN);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "x");
    // Moving on posts the row.
    form->pressKey(ui::VK_DOWN);
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
    EXPECT_EQ(notas.recNo(), 2);
    // Going back to the first row reads the stored record, which shows that the move down posted
    // the value and did not drop it.
    notas.first();
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "x");
    // Below the last row a new one starts; leaving it untouched drops it.
    notas.last();
    // Down on the last row appends, so the grid counts 4 rows while the dataset is in insert
    // state. Up without any input cancels the new row and the count returns to 3.
    form->pressKey(ui::VK_DOWN);
    EXPECT_EQ(notas.state(), db::DataSetState::Insert);
    EXPECT_EQ(grid->rowCount(), 4);
    form->pressKey(ui::VK_UP);
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
    EXPECT_EQ(grid->rowCount(), 3);
    // In a read-only grid Down must not start a new row, so the dataset stays in browse state.
    grid->setReadOnly(true);
    form->pressKey(ui::VK_DOWN);
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
}

// Escape works in two steps. The first throws away the editor's "99" and the cell shows "10"
// again, but the dataset is still in edit; the second cancels that edit.
TEST_F(DBGridCells, EscapeDropsTheEditorThenTheRowEdit) {
    form->showModeless();
    grid->setFocus();
    grid->setSelectedIndex(2);
    form->typeText("99");
    form->pressKey(ui::VK_ESCAPE);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(grid->cellText(1, 2), "10");
    EXPECT_EQ(notas.state(), db::DataSetState::Edit);
    form->pressKey(ui::VK_ESCAPE);
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
}

// Read-only is checked on the grid and on the column separately, and either one is enough. A
// refused key must not put the dataset into edit, hence the final state check.
TEST_F(DBGridCells, ReadOnlyGridOrColumnRefusesTyping) {
    form->showModeless();
    grid->setFocus();
    grid->setReadOnly(true);
    form->typeText("z");
    EXPECT_FALSE(grid->editorMode());
    grid->setReadOnly(false);
    // Column 0 is the selected one, as nothing has moved the selection, so its own flag decides
    // about the next key.
    grid->column(0)->setReadOnly(true);
    form->typeText("z");
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
}

// The box maps "F" to ticked and "C" to unticked. Flipping goes from "C" to "F" on row 2 and back
// with the space bar, while "R" on row 3 matches neither value and becomes ticked.
TEST_F(DBGridCells, ACheckBoxColumnShowsAndFlipsItsValues) {
    grid->addColumn("SITUACAO", " ")->setCheckBox("F", "C");
    grid->addColumn("NOTA_ENTRADA");
    grid->setOptions(grid->options() | ui::data::GridOption::RowSelect);   // no in-place editor, the box still flips
    form->showModeless();
    grid->setFocus();
    const int shown[] = {1, 0, 2};   // "F" ticked, "C" unticked, "R" neither
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(grid->drawCell(row, 0).check, shown[row - 1]) << row;
    // A column without a check box reports -1, which keeps it apart from an unticked box (0).
    EXPECT_EQ(grid->drawCell(1, 1).check, -1);

    ASSERT_TRUE(grid->toggleCheck(2, 0));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "F");
    // A flip leaves the dataset in edit, so each one is posted before the next step.
    notas.post();
    form->typeText(" ");   // the space bar flips the current row's box
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "C");
    notas.post();
    ASSERT_TRUE(grid->toggleCheck(3, 0));   // neither value: ticks
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "F");
    notas.post();

    EXPECT_FALSE(grid->toggleCheck(1, 1));   // not a check box
    grid->column(0)->setReadOnly(true);
    EXPECT_FALSE(grid->toggleCheck(1, 0));
    EXPECT_EQ(notas.fieldByName("SITUACAO").asString(), "F");
}

// Three presses of Right over three columns raise OnColEnter only twice, because the press on the
// last column changes nothing.
TEST_F(DBGridCells, KeysMoveRowsAndColumns) {
    form->showModeless();
    grid->setFocus();
    int colEnters = 0;
    grid->OnColEnter = [&](ui::Component*) { ++colEnters; };
    form->pressKey(ui::VK_RIGHT);
    form->pressKey(ui::VK_RIGHT);
    form->pressKey(ui::VK_RIGHT);   // stays on the last
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(colEnters, 2);
    form->pressKey(ui::VK_HOME);
    EXPECT_EQ(grid->selectedIndex(), 0);
    // With Ctrl, End moves to the last record; Home without Ctrl moved to the first column only.
    form->pressKey(ui::VK_END, ui::Shift::Ctrl);
    EXPECT_EQ(notas.recNo(), 3);
    form->pressKey(ui::VK_UP);
    EXPECT_EQ(notas.recNo(), 2);
    grid->setSelectedIndex(7);   // clamped
    EXPECT_EQ(grid->selectedIndex(), 2);
    // With column 1 hidden, Left from column 2 lands on column 0, so indexes keep counting hidden
    // columns.
    grid->column(1)->setVisible(false);
    form->pressKey(ui::VK_LEFT);   // skips the hidden column
    EXPECT_EQ(grid->selectedIndex(), 0);
}

// The answer to the question is set up before the key press, since the press itself brings up the
// message. Cancel keeps all 3 records, OK leaves 2.
TEST_F(DBGridCells, CtrlDeleteAsksFirst) {
    form->showModeless();
    grid->setFocus();
    ui.onMessage("Delete record?").answer(ui::mrCancel);
    form->pressKey(ui::VK_DELETE, ui::Shift::Ctrl);
    EXPECT_EQ(notas.recordCount(), 3);
    ui.onMessage("Delete record?").answer(ui::mrOk);
    form->pressKey(ui::VK_DELETE, ui::Shift::Ctrl);
    EXPECT_EQ(notas.recordCount(), 2);
}

// Two rows fit. Going to row 3 puts the top at 3 - 2 + 1 = 2, the smallest shift that shows it;
// scrollBy(-2) moves the dataset itself back to row 1 and the view goes along.
TEST_F(DBGridCells, TheViewFollowsTheCurrentRow) {
    grid->setVisibleRowCount(2);
    EXPECT_EQ(grid->topRow(), 1);
    notas.last();
    EXPECT_EQ(grid->topRow(), 2);
    grid->scrollBy(-2);
    EXPECT_EQ(notas.recNo(), 1);
    EXPECT_EQ(grid->topRow(), 1);
}

// While a row is being inserted the grid cannot read the others from the dataset and shows the
// texts it remembered. The new row takes display row 2, so 102 moves to row 3 and 103 to row 4.
TEST_F(DBGridCells, TheNewRowShowsAtItsPlace) {
    // Drawing in browse state fills the remembered texts that the checks below rely on.
    for (int row = 1; row <= 3; ++row) grid->drawCell(row, 0);   // the rows in view, painted
    notas.setRecNo(2);
    notas.insert();
    notas.fieldByName("NOTA_ENTRADA").setAsFloat(999);
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->cellText(2, 0), "999");
    EXPECT_EQ(grid->cellText(1, 0), "101");
    EXPECT_EQ(grid->cellText(3, 0), "102");
    EXPECT_EQ(grid->cellText(4, 0), "103");
    notas.cancel();
    EXPECT_EQ(grid->rowCount(), 3);
}

// The run-time class name is the string given to VELTA_UI_CLASS, not the C++ name, and
// inheritsFrom goes by such strings for base classes too.
TEST_F(DBGridCells, ReadOnlyFreezeKeepsTheClassName) {
    EXPECT_EQ(grid->className(), "TDBGrid");
    EXPECT_TRUE(grid->classNameIs("TDBGrid"));
    EXPECT_TRUE(grid->inheritsFrom("TWinControl"));
}

} // namespace

// Rows handed over a packet at a time, as a query reads them.
class RowsOnDemand : public db::DataSet {
public:
    // `rows` is the total the source could deliver; how many have been loaded is kept in
    // `delivered`.
    explicit RowsOnDemand(int rows) : db::DataSet("Q_Itens"), rows_(rows) {}
    int delivered = 0;

protected:
    // Resets the counter so that a reopen starts again from row 1, declares the single field, then
    // loads just the first packet.
    void openCursor() override {
        delivered = 0;
        beginLoad({db::FieldDef{"ITEM", db::FieldType::Float}});
        fetchRows(kPacketRows);
    }
    // Loads up to `count` rows and stops at the total. Each row holds its own number, so the text
    // of row n must be "n". The flag is set after the loop, so it turns false with the very last
    // row, and the grid's canFetchMore then has nothing more to offer.
    void fetchRows(int count) override {
        for (int i = 0; i < count && delivered < rows_; ++i) loadRow({Variant(static_cast<double>(++delivered))});
        setMoreRows(delivered < rows_);
    }

private:
    int rows_;
};

// Walks through 1000 rows by every route that reads more of them: the first screen, fetchMore,
// drawing a far row, scrolling and Ctrl+End. After each step it checks how far the reading got.
TEST(DBGridRows, TheGridShowsTheRowsReadAndAsksForMoreAsTheViewNeedsThem) {
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    RowsOnDemand itens(1000);
    db::DataSource source("DS_Itens", &itens);
    itens.open();
    DBGrid* grid = new DBGrid(form);
    grid->setParent(form);
    grid->setDataSource(&source);
    grid->setVisibleRowCount(20);

    // The first screen reads one packet: the grid counts what was read.
    const int first = grid->rowCount();
    EXPECT_GE(first, 20);
    EXPECT_LT(first, 1000);
    EXPECT_EQ(grid->cellText(20, 0), "20");
    // Equal numbers mean that the grid counts just the rows read and has not read ahead unseen.
    EXPECT_EQ(itens.delivered, first);
    EXPECT_TRUE(grid->canFetchMore());

    // A view at the end of the rows asks for more; the count grows with them.
    const int more = grid->fetchMore(100);
    // The dataset may hand over more than was asked for, so the test demands at least 100 and uses
    // the returned number for the new count.
    EXPECT_GE(more, 100);
    EXPECT_EQ(grid->rowCount(), first + more);
    EXPECT_EQ(itens.recNo(), 1);   // reading is not moving

    // A row past those read is read when drawn; a move past them reads on.
    EXPECT_EQ(grid->cellText(400, 0), "400");
    EXPECT_GE(grid->rowCount(), 400);
    EXPECT_LT(grid->rowCount(), 1000);
    grid->scrollBy(450);
    // Scrolling starts from row 1, so 450 rows further is row 451.
    EXPECT_EQ(itens.recNo(), 451);
    // The last row in view is topRow + visibleRowCount - 1; it must be at least 451, hence 452
    // here.
    EXPECT_GE(grid->topRow() + grid->visibleRowCount(), 452);

    // End reads the rest.
    form->showModeless();
    grid->setFocus();
    form->pressKey(ui::VK_END, ui::Shift::Ctrl);
    EXPECT_EQ(itens.recNo(), 1000);
    EXPECT_EQ(grid->rowCount(), 1000);
    EXPECT_FALSE(grid->canFetchMore());
    EXPECT_EQ(grid->fetchMore(), 0);
    // A row past the end gives an empty text and no error, even when nothing is left to read.
    EXPECT_EQ(grid->cellText(1001, 0), "");
    // Detaches the grid while the data source, a local of this test, is still alive.
    grid->setDataSource(nullptr);
    form->free();
}

// ---------------------------------------------------------------- rows selected

class DBGridSelection : public DBGridCells {
public:
    // The rows are replaced while the dataset is closed; the field definitions from the base
    // fixture stay. Row i holds 100 + i, so note 105 is row 5 as long as nothing is inserted or
    // deleted.
    void SetUp() override {
        DBGridCells::SetUp();
        notas.close();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 6; ++i) rows.push_back({Variant(100.0 + i), Variant("F"), Variant(10.0 * i)});
        notas.setRows(rows);
        notas.open();
        grid->setOptions(grid->options() | ui::data::GridOption::MultiSelect);
    }
    // The notes of the selected rows, as the grid walks them.
    std::vector<int> walked() {
        // The walk moves the dataset, so it raises the scroll counter, and the callback reads
        // whichever record is current at that moment.
        std::vector<int> r;
        grid->forEachSelectedRow([&] { r.push_back(notas.fieldByName("NOTA_ENTRADA").asInteger()); });
        return r;
    }
    // Asks by display row, which checks the mapping from rows to bookmarks independently of the
    // walk.
    std::vector<int> selectedRowsShown() {
        std::vector<int> r;
        for (int row = 1; row <= grid->rowCount(); ++row)
            if (grid->rowSelected(row)) r.push_back(row);
        return r;
    }
};

// Each Ctrl click also sets the anchor, even one that deselects. That is why Shift on row 5
// selects from row 2, the last row clicked, and not from row 4, the only one still selected.
TEST_F(DBGridSelection, CtrlClicksFlipRowsShiftClicksTakeARangeAndAPlainClickEmptiesIt) {
    using ui::Shift;
    grid->clickCell(2, 0, Shift::Ctrl);
    grid->clickCell(4, 0, Shift::Ctrl);
    EXPECT_EQ(grid->selectedRowCount(), 2);
    EXPECT_TRUE(grid->currentRowSelected());
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{2, 4}));
    grid->clickCell(2, 0, Shift::Ctrl);   // flips back
    EXPECT_FALSE(grid->currentRowSelected());
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{4}));
    // From the last row clicked (2) to the row clicked with Shift; Ctrl+Shift adds a range.
    grid->clickCell(5, 0, Shift::Shift);
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{2, 3, 4, 5}));
    grid->clickCell(1, 0, Shift::Ctrl);
    grid->clickCell(1, 0, Shift::Ctrl);   // row 1 again off; the anchor is row 1
    grid->clickCell(6, 0, Shift::Ctrl | Shift::Shift);
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    grid->clickCell(3, 0);
    EXPECT_EQ(grid->selectedRowCount(), 0);
    EXPECT_FALSE(grid->currentRowSelected()) << "the current row is no selected row by itself";
    EXPECT_EQ(notas.recNo(), 3);

    // Without the option clicks select nothing, and taking the option away empties the selection.
    grid->clickCell(2, 0, Shift::Ctrl);
    // Removing the option has to empty the selection, otherwise rows would stay selected with no
    // way for clicks to change them.
    grid->setOptions(grid->options() & ~ui::data::GridOption::MultiSelect);
    EXPECT_EQ(grid->selectedRowCount(), 0);
    grid->clickCell(4, 0, Shift::Ctrl);
    EXPECT_EQ(grid->selectedRowCount(), 0);
    EXPECT_FALSE(grid->selectCurrentRow());
}

// Shift+Down includes the starting row, so two presses from row 1 select 1, 2 and 3. Ctrl+Space
// then takes out row 3, the current one.
TEST_F(DBGridSelection, ShiftArrowsCtrlSpaceAndCtrlASelectByKeys) {
    form->showModeless();
    grid->setFocus();
    form->pressKey(ui::VK_DOWN, ui::Shift::Shift);
    form->pressKey(ui::VK_DOWN, ui::Shift::Shift);
    EXPECT_EQ(notas.recNo(), 3);
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{1, 2, 3}));
    form->pressKey(ui::VK_SPACE, ui::Shift::Ctrl);
    EXPECT_EQ(selectedRowsShown(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(grid->editorMode()) << "the space flips the row, it types nothing";
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
    form->pressKey(ui::VK_UP);   // a plain move keeps the selection
    EXPECT_EQ(grid->selectedRowCount(), 2);
    form->pressKey('A', ui::Shift::Ctrl);
    EXPECT_EQ(grid->selectedRowCount(), 6);
    // Ctrl+A selects all six rows without moving the current row.
    EXPECT_EQ(notas.recNo(), 2);
    grid->clearSelection();
    EXPECT_EQ(grid->selectedRowCount(), 0);
}

// Extending the selection leaves the new row as a plain move would: typed input is posted and
// makes 7 records, an untouched row is dropped and the count stays at 7.
TEST_F(DBGridSelection, ShiftUpPostsANewRowTypedInAndDropsAnEmptyOne) {
    form->showModeless();
    grid->setFocus();
    notas.last();
    notas.append();
    notas.fieldByName("NOTA_ENTRADA").setAsInteger(107);
    form->pressKey(ui::VK_UP, ui::Shift::Shift);
    EXPECT_EQ(notas.state(), db::DataSetState::Browse);
    EXPECT_EQ(notas.recordCount(), 7) << "the typed row is kept";
    notas.last();
    notas.append();
    form->pressKey(ui::VK_UP, ui::Shift::Shift);
    EXPECT_EQ(notas.recordCount(), 7) << "an empty new row goes away";
}

// Whatever the callback throws must reach the caller, with the controls enabled again and the
// dataset back on row 4, the last one clicked.
TEST_F(DBGridSelection, AWalkThatFailsGivesTheControlsBack) {
    grid->clickCell(2, 0, ui::Shift::Ctrl);
    grid->clickCell(4, 0, ui::Shift::Ctrl);
    EXPECT_THROW(grid->forEachSelectedRow([] { throw std::runtime_error("recusada"); }), std::runtime_error);
    EXPECT_FALSE(notas.controlsDisabled());
    EXPECT_EQ(notas.recNo(), 4);
}

// Bookmarks, not row numbers, hold the selection, so it must survive an insert before it and
// shrink when its rows disappear.
TEST_F(DBGridSelection, TheSelectionFollowsItsRowsAndIsWalkedInTheDatasetsOrder) {
    using ui::Shift;
    grid->clickCell(5, 0, Shift::Ctrl);
    grid->clickCell(2, 0, Shift::Ctrl);
    grid->clickCell(4, 0, Shift::Ctrl);
    // The plain click empties the first three choices. Rows 5 and 2 are then selected in that
    // order, and row 3 is switched on and off again, which leaves 2 and 5.
    grid->clickCell(3, 0);
    grid->clickCell(5, 0, Shift::Ctrl);
    grid->clickCell(2, 0, Shift::Ctrl);
    grid->clickCell(3, 0, Shift::Ctrl);
    grid->clickCell(3, 0, Shift::Ctrl);
    notas.setRecNo(6);
    const int scrollsBefore = scrolls;
    EXPECT_EQ(walked(), (std::vector<int>{102, 105})) << "the order of the rows, not of the clicks";
    EXPECT_EQ(notas.recNo(), 6) << "the current row comes back";
    EXPECT_EQ(grid->selectedRows().size(), 2u);
    // The callback's walk really moved the dataset, although the current row is the same as
    // before.
    EXPECT_GT(scrolls, scrollsBefore);

    // A fault inside the walk still brings the current row back.
    EXPECT_THROW(grid->forEachSelectedRow([] { throw core::Exception("falhou"); }), core::Exception);
    EXPECT_EQ(notas.recNo(), 6);

    // A row inserted before a selected one: the selection stays on its rows.
    notas.setRecNo(1);
    notas.insert();
    notas.fieldByName("NOTA_ENTRADA").setAsFloat(99);
    notas.post();
    EXPECT_EQ(walked(), (std::vector<int>{102, 105}));
    // A selected row deleted, another filtered out: both leave the selection.
    ASSERT_TRUE(notas.locate("NOTA_ENTRADA", Variant(102.0)));
    notas.remove();
    EXPECT_EQ(grid->selectedRowCount(), 1);
    EXPECT_EQ(walked(), (std::vector<int>{105}));
    // Rows for which the filter returns false are hidden, here just note 105, the last selected
    // row.
    notas.onFilterRecord = [](db::DataSet& d) { return d.fieldByName("NOTA_ENTRADA").asInteger() != 105; };
    notas.setFiltered(true);
    EXPECT_EQ(grid->selectedRowCount(), 0);
    notas.setFiltered(false);

    // Opening the dataset again empties the selection (bookmarks would name positions only).
    grid->clickCell(2, 0, Shift::Ctrl);
    ASSERT_EQ(grid->selectedRowCount(), 1);
    notas.close();
    notas.open();
    EXPECT_EQ(grid->selectedRowCount(), 0);
    EXPECT_TRUE(walked().empty());
}

// Row 2 is selected but no longer current once the dataset goes to row 5, so its highlight can
// come only from the selection; row 3 serves as the unselected comparison.
TEST_F(DBGridSelection, SelectedRowsAreDrawnSelectedWithoutTheFocus) {
    grid->clickCell(2, 0, ui::Shift::Ctrl);
    notas.setRecNo(5);
    ui::data::CellPaint sel = grid->drawCell(2, 1);
    ui::data::CellPaint other = grid->drawCell(3, 1);
    EXPECT_TRUE(ui::data::has(sel.state, GridDrawState::Selected));
    EXPECT_EQ(sel.brush, ui::clHighlight);
    EXPECT_FALSE(ui::data::has(other.state, GridDrawState::Selected));
    EXPECT_NE(other.brush, ui::clHighlight);
}
