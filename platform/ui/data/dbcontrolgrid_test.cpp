/*
 * Tests the control grid and the navigator together, as a filter dialog would use them. Both are
 * bound to one data source over an in-memory table, so a navigator click changes the table and the
 * grid and the controls on its panel follow without being called. Most checks therefore act on one
 * side and read the other. Rows are created through insert or append followed by post, with
 * defaults supplied by the table's new-record handler.
 */
#include "ui/data/dbcontrolgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbnavigator.h"
#include "ui/form.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;
using namespace ui::data;

// The criteria rows of a filter dialog: a panel per row with a connector
// combo, a column combo, an operator combo and two value edits, and a
// navigator offering insert and delete.
class CriteriaRows : public ::testing::Test {
public:
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    db::MemTable criterio{"Q_Criterio"};
    db::DataSource ds{"DS_Criterio", &criterio};
    DBCtrlGrid* grid = nullptr;
    DBNavigator* nav = nullptr;
    DBComboBox* conector = nullptr;
    DBComboBox* operador = nullptr;
    DBEdit* valor1 = nullptr;

    void SetUp() override {
        form->setName("F_FiltroGlobal2");
        // The first pair fixes the element type of the list, which lets the others be written as
        // bare braces.
        for (auto [name, size] : {std::pair{"CONECTOR", 2}, {"CAMPO", 30}, {"OPERADOR", 15}, {"VALOR1", 40}, {"VALOR2", 40}})
            criterio.addFieldDef(name, db::FieldType::String, size);
        // Runs for each new record, which is why the tests can post a row without filling in any
        // field.
        criterio.onNewRecord = [](db::DataSet& d) {
            d.fieldByName("CONECTOR").setAsString("E");
            d.fieldByName("OPERADOR").setAsString("IGUAL");
        };
        criterio.open();

        grid = new DBCtrlGrid(form);
        grid->setName("DBCtrlGrid1");
        grid->setParent(form);
        grid->setRowCount(8);
        conector = place<DBComboBox>("CB_Conector", "CONECTOR");
        conector->items().assign({"E", "OU"});
        place<DBComboBox>("CB_Campo", "CAMPO");
        operador = place<DBComboBox>("CB_Operador", "OPERADOR");
        operador->items().assign({"IGUAL", "ENTRE", "NULO"});
        valor1 = place<DBEdit>("ED_Valor1", "VALOR1");
        place<DBEdit>("ED_Valor2", "VALOR2");
        // Comes after the controls are placed: the grid passes the source on to the data controls
        // it finds on its panel, and place() sets only their field.
        grid->setDataSource(&ds);

        nav = new DBNavigator(form);
        nav->setName("DBNavigator1");
        nav->setParent(form);
        nav->setDataSource(&ds);
        nav->setVisibleButtons({NavigateBtn::Insert, NavigateBtn::Delete});
        nav->setConfirmDelete(false);
    }
    // The form goes first, while ds and criterio still exist. Members are destroyed after
    // TearDown, and the controls would otherwise outlive the source they are bound to.
    void TearDown() override { form->free(); }

    template <class T>
    T* place(const std::string& name, const std::string& field) {
        auto* c = new T(form);
        c->setName(name);
        c->setParent(grid->panel());
        c->setDataField(field);
        return c;
    }
};

TEST_F(CriteriaRows, TheNavigatorInsertsAndDeletesRowsWithoutAsking) {
    EXPECT_TRUE(nav->buttonEnabled(NavigateBtn::Insert));
    EXPECT_FALSE(nav->buttonEnabled(NavigateBtn::Delete));   // nothing to delete yet
    EXPECT_FALSE(nav->buttonEnabled(NavigateBtn::Next));     // not among the visible buttons
    nav->btnClick(NavigateBtn::Insert);
    EXPECT_EQ(criterio.state(), db::DataSetState::Insert);
    EXPECT_EQ(conector->text(), "E");   // the panel's controls show the new row at once
    EXPECT_EQ(operador->text(), "IGUAL");
    criterio.post();
    nav->btnClick(NavigateBtn::Insert);
    criterio.post();
    EXPECT_EQ(criterio.recordCount(), 2);
    nav->btnClick(NavigateBtn::Delete);   // no confirmation is scripted: none may show
    EXPECT_EQ(criterio.recordCount(), 1);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(CriteriaRows, ConfirmedDeleteAndAbortedActions) {
    // A hidden button reports itself disabled, so Edit, Post and Cancel must be visible for the
    // checks below.
    nav->setVisibleButtons(NavigateButtons::all());
    nav->btnClick(NavigateBtn::Insert);
    criterio.post();
    nav->setConfirmDelete(true);
    // Answering Cancel must leave the record in place, hence the count of 1 after the click.
    ui.onMessage("Delete record?").answer(ui::mrCancel);
    nav->btnClick(NavigateBtn::Delete);
    EXPECT_EQ(criterio.recordCount(), 1);
    std::vector<NavigateBtn> done;
    nav->OnNavClick = [&](ui::Component*, NavigateBtn b) { done.push_back(b); };
    nav->BeforeAction = [](ui::Component*, NavigateBtn b) {
        // Abort ends the action quietly: it doesn't escape btnClick, the table stays in Browse,
        // and OnNavClick isn't raised, so Insert is absent from the list checked below.
        if (b == NavigateBtn::Insert) throw core::Abort();
    };
    nav->btnClick(NavigateBtn::Insert);
    EXPECT_EQ(criterio.state(), db::DataSetState::Browse);
    nav->btnClick(NavigateBtn::Edit);
    EXPECT_TRUE(nav->buttonEnabled(NavigateBtn::Post));
    EXPECT_FALSE(nav->buttonEnabled(NavigateBtn::Edit));
    nav->btnClick(NavigateBtn::Cancel);
    EXPECT_EQ(done, (std::vector<NavigateBtn>{NavigateBtn::Edit, NavigateBtn::Cancel}));
    nav->setEnabled(false);
    EXPECT_FALSE(nav->buttonEnabled(NavigateBtn::Insert));
}

TEST_F(CriteriaRows, EachPanelShowsItsRowAndTheCurrentOneIsLive) {
    for (const char* v : {"1", "2", "3"}) {
        nav->btnClick(NavigateBtn::Insert);
        criterio.fieldByName("VALOR1").setAsString(v);
        criterio.post();
    }
    // Inserted before the current row each time: the rows read 3, 2, 1.
    EXPECT_EQ(grid->panelIndex(), 0);
    // Panel 2 shows display row 3, the first one inserted, with value "1". Entry 3 is valor1, as
    // the controls come in the order they were placed.
    auto texts = grid->panelTexts(2);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[3].first, valor1);
    EXPECT_EQ(texts[3].second, "1");
    EXPECT_EQ(grid->rowOfPanel(3), 0);   // no row for the fourth panel
    EXPECT_EQ(criterio.recNo(), 1);       // reading the panels moved nothing

    form->showModeless();
    // Panel 1 is display row 2, so the table moves there and the live edit shows "2".
    grid->clickPanel(1);
    EXPECT_EQ(criterio.recNo(), 2);
    EXPECT_EQ(grid->panelIndex(), 1);
    EXPECT_EQ(valor1->text(), "2");
    valor1->setFocus();
    // With the whole text selected, typing replaces "2"; otherwise "20" would be added to it.
    valor1->selectAll();
    form->typeText("20");
    operador->setFocus();
    // Item 1 of the operator list is ENTRE.
    operador->selectItem(1);
    // Takes the focus off the panel's editors before the row is posted.
    grid->setFocus();
    criterio.post();
    EXPECT_EQ(criterio.fieldByName("VALOR1").asString(), "20");
    EXPECT_EQ(criterio.fieldByName("OPERADOR").asString(), "ENTRE");
}

TEST_F(CriteriaRows, MoreRowsThanPanelsScrollTheGrid) {
    grid->setRowCount(2);
    for (int i = 0; i < 4; ++i) {
        criterio.append();
        criterio.post();
    }
    EXPECT_EQ(criterio.recNo(), 4);
    // Four rows on two panels: the window covers rows 3 and 4, with the current row in the second
    // panel.
    EXPECT_EQ(grid->topRow(), 3);
    EXPECT_EQ(grid->panelIndex(), 1);
    form->showModeless();
    grid->setFocus();
    form->pressKey(ui::VK_UP);
    // The first Up goes to row 3, still in view, so the top stays at 3. The second goes to row 2,
    // above the window, and the top follows to 2.
    form->pressKey(ui::VK_UP);
    EXPECT_EQ(grid->topRow(), 2);
    EXPECT_EQ(grid->panelIndex(), 0);
}

TEST_F(CriteriaRows, ClassNames) {
    EXPECT_EQ(grid->className(), "TDBCtrlGrid");
    EXPECT_EQ(nav->className(), "TDBNavigator");
    EXPECT_STREQ(navigateButtonName(NavigateBtn::Insert), "nbInsert");
}

} // namespace
