// The Qt mappings of the data-aware grids and controls on the offscreen
// platform: each class renders, the dataset's moves and changes and the draw
// events reach the widgets, clicks and keys reach the model's operations.
// Screenshots go to VELTA_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "db/datasource.h"
#include "db/memtable.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/data/dbnavigator.h"
#include "ui/data/gridstyle.h"
#include "ui/data/gridview.h"
#include "ui/ui.h"
#include "ui/testing/screen_check.h"
#include "ui/qt/peer.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_test_support.h"
#include "ui/qt/qt_data.h"

namespace {

using core::Variant;
namespace data = ui::data;

using qt_test::shotPath;

// Encodes a 48 by 36 image of one colour as PNG bytes in memory, the form in which a Blob field
// holds a picture. One solid colour lets the picture test judge by a single pixel.
Variant pngOf(QColor color) {
    QImage img(48, 36, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes the picture's content
    // defined.
    img.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes has to be declared first
    // and outlive it.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return Variant(core::Bytes(bytes.begin(), bytes.end()));
}

// A screen of incoming invoices over an in-memory table; the form is freed
// at the end of each test.
class DataScreen : public ::testing::Test {
protected:
    // Builds the form and the open dataset, but no control: each test or derived fixture adds its
    // own. The field definitions come before setRows() because the values in a row are matched to
    // them by position.
    void SetUp() override {
        form = ui::make<ui::Form>(&ui::application());
        form->setName("F_Notas");
        form->setCaption("Notas de entrada");
        form->setClientWidth(560);
        form->setClientHeight(260);
        notas.addFieldDef("SEL", db::FieldType::Float);
        notas.addFieldDef("NOTA", db::FieldType::Float);
        notas.addFieldDef("EMISSAO", db::FieldType::DateTime);
        notas.addFieldDef("FORNECEDOR", db::FieldType::String, 40);
        notas.addFieldDef("VALOR", db::FieldType::Float);
        notas.addFieldDef("SITUACAO", db::FieldType::String, 1);
        notas.addFieldDef("FOTO", db::FieldType::Blob);
        // Days are in January 2025: day(2) is 2 January, which the grid tests expect to read as
        // "02/01/2025".
        auto day = [](int d) { return Variant::dateTime(core::encodeDate(2025, 1, d)); };
        // Many expected values below come from these rows. Record numbers start at 1 and table
        // rows at 0, so record 3 (Comercial Silva, 12000.0) is table row 2. Record 1 alone has a
        // picture, record 2 alone has situation "C", and SEL is 1 in records 2 and 5. Changing a
        // value here changes the expected sort order, group contents and check marks.
        notas.setRows({
            {Variant(0.0), Variant(1001.0), day(2), Variant("ACME Indústria Ltda"), Variant(1234.56), Variant("F"), pngOf(Qt::red)},
            {Variant(1.0), Variant(1002.0), day(3), Variant("Borges & Filhos S.A."), Variant(89.9), Variant("C"), Variant()},
            {Variant(0.0), Variant(1003.0), day(5), Variant("Comercial Silva"), Variant(12000.0), Variant("F"), Variant()},
            {Variant(0.0), Variant(1004.0), day(7), Variant("Distribuidora Norte"), Variant(450.0), Variant("R"), Variant()},
            {Variant(1.0), Variant(1005.0), day(9), Variant("Elétrica Oeste"), Variant(75.25), Variant("F"), Variant()},
        });
        notas.open();
        // Attached after open(), so opening the table is not counted. The click tests also read
        // the counter just before they click and compare the difference.
        notas.afterScroll = [this](db::DataSet&) { ++scrolls; };
    }
    // Runs before the fixture's members are destroyed, so the form and its controls go while the
    // data source and table they point to still exist. The test of form covers a test that has
    // already freed it.
    void TearDown() override {
        if (form) form->free();
        QCoreApplication::processEvents();
        // processEvents() does not carry out deleteLater() requests when no event loop is running,
        // so the deferred deletions are delivered by hand. Without this, widgets of one test could
        // live on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Handles the pending events after showing, so that layout and sizes have settled before a
    // test measures sections, clicks cells or takes pictures.
    void show() {
        form->show();
        QCoreApplication::processEvents();
    }
    template <class T>
    T* add(const std::string& name, ui::WinControl* parent = nullptr) {
        return qt_test::add<T>(*form, name, parent);
    }

    ui::Ptr<ui::Form> form;
    db::MemTable notas{"Q_Nota_Entrada"};
    // Takes the address of notas, so it must stay declared after it: members are built in this
    // order and destroyed in reverse, and the source never outlives its table.
    db::DataSource source{"DS_Nota_Entrada", &notas};
    int scrolls = 0;
};

// Column indexes 0 to 3 are NOTA, EMISSAO, FORNECEDOR and VALOR, and the tests address them by
// number. The widths add up to 430, less than the form's 560, which leaves spare room for the
// column-filling test to hand out.
data::DBGrid* makeDBGrid(ui::Form& f, db::DataSource& s) {
    auto* g = new data::DBGrid(&f);
    g->setName("DBGrid1");
    g->setParent(&f);
    g->setAlign(ui::Align::Client);
    g->setDataSource(&s);
    g->addColumn("NOTA", "Nota")->setWidth(60);
    g->addColumn("EMISSAO", "Emissão")->setWidth(80);
    g->addColumn("FORNECEDOR", "Fornecedor")->setWidth(200);
    g->addColumn("VALOR", "Valor")->setWidth(90);
    g->column(3)->setTitleAlignment(ui::Alignment::RightJustify);
    return g;
}

// The toolkit grid with its standard sheets, a check-box column and a footer sum.
template <class View = data::GridDBTableView>
View* makeToolkitGrid(ui::Form& f, db::DataSource& s) {
    // The type of view is the template argument, so plain and banded grids share this set-up. The
    // function returns the view; callers that need the grid itself look it up on the form by the
    // name "cxGrid1".
    auto* repo = new data::StyleRepository(&f);
    repo->setName("cxStyleRepository1");
    data::StandardSheets sheets = data::createStandardStyleSheets(*repo);
    auto* g = new data::Grid(&f);
    g->setName("cxGrid1");
    g->setParent(&f);
    g->setAlign(ui::Align::Client);
    View* v = g->createView<View>("cxGrid1DBTableView1");
    v->setDataSource(&s);
    // The options are a copy: the flags set on it reach the view through setOptions(), and the
    // options not named here keep the values they had.
    data::TableViewOptions o = v->options();
    o.footer = true;
    o.indicator = true;
    v->setOptions(o);
    // Tells the two view types apart at run time, since the same code is compiled for both and
    // each has its own style sheet.
    const bool banded = dynamic_cast<data::GridDBBandedTableView*>(v) != nullptr;
    v->setStyleSheet(banded ? sheets.bandedView : sheets.tableView);
    struct Def {
        const char* field;
        const char* caption;
        int width;
        int band;
    };
    // Creation order fixes the column indexes used below and in the tests: 0 SEL, 1 NOTA, 2
    // FORNECEDOR, 3 VALOR, 4 SITUACAO. The last number of an entry is the band; it is set on a
    // plain view's columns too, where no bands are added.
    for (const Def& d : {Def{"SEL", "", 24, 0}, Def{"NOTA", "Nota", 60, 0}, Def{"FORNECEDOR", "Fornecedor", 200, 0},
                         Def{"VALOR", "Valor", 90, 1}, Def{"SITUACAO", "Situação", 60, 1}}) {
        data::GridColumn* c = v->createColumn(std::string("cxGrid1DBTableView1") + d.field);
        c->setFieldName(d.field);
        c->setCaption(d.caption);
        c->setWidth(d.width);
        c->setBandIndex(d.band);
    }
    // The first value means ticked and the second unticked. They are doubles because SEL is a
    // Float field, and a click on the box writes one of them back to it.
    v->column(0)->setCheckBox(1.0, 0.0);
    data::ColumnProperties p = v->column(3)->properties();
    p.alignment = ui::Alignment::RightJustify;
    p.displayFormat = "#,##0.00";
    v->column(3)->setProperties(p);
    // The alignment in the properties is for the cells; the header has a setting of its own, so
    // both are needed to line the title up with its numbers.
    v->column(3)->setHeaderAlignmentHorz(ui::Alignment::RightJustify);
    v->column(3)->setSummary(data::SummaryKind::Sum, "#,##0.00");
    // The band widths are the sums of their columns: 24 + 60 + 200 = 284 for band 0 and 90 + 60 =
    // 150 for band 1. Change them together with the widths in the table above.
    if (auto* b = dynamic_cast<data::GridDBBandedTableView*>(v)) {
        b->addBand("Nota fiscal", 284);
        b->addBand("Valores", 150);
    }
    return v;
}

// The child controls are placed on g->panel(), not on the grid. The edit and the bound text are
// given a field but no data source; the grid alone receives one, and its panel's controls show the
// grid's current record. The panel height of 34 is the step by which the live panel moves from row
// to row in the test.
data::DBCtrlGrid* makeCtrlGrid(ui::Form& f, db::DataSource& s) {
    auto* g = new data::DBCtrlGrid(&f);
    g->setName("DBCtrlGrid1");
    g->setParent(&f);
    g->setAlign(ui::Align::Client);
    g->setRowCount(4);
    g->setPanelHeight(34);
    auto* label = new ui::Label(&f);
    label->setName("L_Fornecedor");
    label->setCaption("Fornecedor:");
    label->setParent(g->panel());
    label->setBounds(8, 8, 70, 17);
    auto* nota = new data::DBText(&f);
    nota->setName("DBText_Nota");
    nota->setParent(g->panel());
    nota->setBounds(300, 8, 60, 17);
    nota->setDataField("NOTA");
    auto* edit = new data::DBEdit(&f);
    edit->setName("DBEdit_Fornecedor");
    edit->setParent(g->panel());
    edit->setBounds(84, 6, 200, 21);
    edit->setDataField("FORNECEDOR");
    g->setDataSource(&s);
    return g;
}

// The data grid's widget is itself a table, while the toolkit grid's is a frame with the table
// inside, so the widget is tried first and then its children. Returns null when the control has no
// widget or no table is found; callers assert on that.
QTableView* tableOf(const ui::Component& c) {
    QWidget* w = ui::qt::widgetOf(c);
    if (auto* t = qobject_cast<QTableView*>(w)) return t;
    return w ? w->findChild<QTableView*>() : nullptr;
}

// Reads the model and not the painted pixels, so it works for rows that are scrolled out of view.
QString cellText(QTableView* t, int row, int col) { return t->model()->index(row, col).data().toString(); }
// When the model gives no background, the conversion yields a default brush, whose colour is
// black. Comparisons with EXPECT_NE therefore also pass for a cell that has no colour of its own.
QColor cellBrush(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
}

// Takes a table row and a visible column, both from 0. visualRect() answers in viewport
// coordinates, so the click goes to the viewport and not to the table; the cell must be scrolled
// into view to be hit.
void clickCell(QTableView* t, int row, int col, bool twice = false) {
    const QRect r = t->visualRect(t->model()->index(row, col));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    // A double click comes as a click and then the double-click event.
    if (twice) QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
}

// Clicks 6 pixels inside the left edge of the section, because a press right on the border between
// two sections can start a resize instead of a click. The section counts visible columns, which
// differs from the grid's column index once a column is hidden.
void clickTitle(QTableView* t, int section) {
    QHeaderView* h = t->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 6, h->height() / 2));
}

// ---------------------------------------------------------------- every class

struct ClassCase {
    // Serves as the test's name suffix and as part of the screenshot's file name, so it must be
    // unique and made of letters, digits and underscores, as GoogleTest demands of parameter
    // names.
    const char* name;
    std::function<ui::Control*(ui::Form&, db::DataSource&)> make;
    // Compared through QObject::inherits(), so a renderer class derived from this one passes as
    // well.
    const char* qtClass;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class EveryDataClass : public DataScreen, public ::testing::WithParamInterface<ClassCase> {};

// Runs once per entry of the list below: builds the control, moves the dataset, shows the form and
// checks the kind and size of the widget. The dataset stands on record 2 except for the picture,
// since that record has none and the control would be drawn empty.
TEST_P(EveryDataClass, RendersAsItsWidget) {
    const ClassCase& cc = GetParam();
    ui::Control* c = cc.make(*form, source);
    notas.setRecNo(2);
    if (std::string(cc.name) == "TDBImage") notas.first();   // the row with a picture
    show();
    QWidget* w = ui::qt::widgetOf(*c);
    ASSERT_NE(w, nullptr) << cc.name;
    EXPECT_TRUE(w->inherits(cc.qtClass)) << cc.name << " is a " << w->metaObject()->className();
    EXPECT_TRUE(w->isVisible()) << cc.name;
    EXPECT_GT(w->width(), 0) << cc.name;
    EXPECT_GT(w->height(), 0) << cc.name;
    EXPECT_TRUE(ui::qt::grab(*form, shotPath(std::string("class_") + cc.name))) << cc.name;
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, EveryDataClass,
    ::testing::Values(
        ClassCase{"TDBGrid", [](ui::Form& f, db::DataSource& s) { return makeDBGrid(f, s); }, "QTableView"},
        ClassCase{"TcxGrid", [](ui::Form& f, db::DataSource& s) -> ui::Control* {
                      // The helper returns the view, but the case must hand back a control that
                      // has a widget, so the grid is fetched from the form by name.
                      makeToolkitGrid(f, s);
                      return static_cast<data::Grid*>(f.findComponent("cxGrid1"));
                  }, "QFrame"},
        ClassCase{"TcxGridBanded", [](ui::Form& f, db::DataSource& s) -> ui::Control* {
                      makeToolkitGrid<data::GridDBBandedTableView>(f, s);
                      return static_cast<data::Grid*>(f.findComponent("cxGrid1"));
                  }, "QFrame"},
        ClassCase{"TDBCtrlGrid", [](ui::Form& f, db::DataSource& s) { return makeCtrlGrid(f, s); }, "QFrame"},
        ClassCase{"TDBNavigator", [](ui::Form& f, db::DataSource& s) {
                      auto* n = new data::DBNavigator(&f);
                      n->setName("DBNavigator1");
                      n->setParent(&f);
                      n->setDataSource(&s);
                      n->setBounds(8, 8, 240, 25);
                      return n;
                  }, "QFrame"},
        ClassCase{"TDBImage", [](ui::Form& f, db::DataSource& s) {
                      auto* i = new data::DBImage(&f);
                      i->setName("DBImage1");
                      i->setParent(&f);
                      i->setBounds(8, 8, 120, 90);
                      i->setDataField("FOTO");
                      i->setDataSource(&s);
                      return i;
                  }, "QFrame"}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

// Needs no form and no backend: find() is asked with bare controls, and its answers are compared
// with each other. Grids must get a factory other than the plain panel's, while a control without
// an entry of its own must fall back to that of its base class.
TEST(QtDataRegistry, DataControlsTakeTheirOwnFactoriesOrTheirBaseClasses) {
    ui::qt::registerDataPeers();
    ui::qt::registerDataPeers();   // a second call changes nothing
    auto& reg = ui::qt::PeerRegistry::global();
    data::DBGrid grid;
    data::Grid toolkit;
    data::DBEdit dbEdit;
    ui::Edit edit;
    ui::Panel panel;
    EXPECT_NE(reg.find(grid), reg.find(panel));
    EXPECT_NE(reg.find(toolkit), reg.find(panel));
    EXPECT_NE(reg.find(toolkit), reg.find(grid));
    EXPECT_EQ(reg.find(dbEdit), reg.find(edit)) << "a data edit is drawn as the edit it is";
}

// ---------------------------------------------------------------- data grid

class DBGridScreen : public DataScreen {
protected:
    void SetUp() override {
        // The base set-up has to run first, because it creates the form and opens the table that
        // the grid is attached to.
        DataScreen::SetUp();
        grid = makeDBGrid(*form, source);
    }
    QTableView* table() { return tableOf(*grid); }
    data::DBGrid* grid = nullptr;
};

TEST_F(DBGridScreen, ShowsTheRowsTitlesAndAlignment) {
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 5);
    ASSERT_EQ(t->model()->columnCount(), 4);
    EXPECT_EQ(cellText(t, 1, 2), "Borges & Filhos S.A.");
    EXPECT_EQ(cellText(t, 0, 1), "02/01/2025");
    EXPECT_EQ(t->model()->headerData(1, Qt::Horizontal).toString(), "Emissão");
    // The role's value also carries the vertical alignment. Masking leaves the horizontal part, so
    // that a right-aligned and vertically centred cell still compares equal to AlignRight.
    auto align = [&](int row, int col) {
        return t->model()->index(row, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(0, 3), Qt::AlignRight) << "numbers are right-aligned";
    EXPECT_EQ(align(0, 2), Qt::AlignLeft);
    EXPECT_EQ(t->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(t->horizontalHeader()->sectionSize(2), 200);
    EXPECT_EQ(t->model()->headerData(0, Qt::Vertical).toString(), "\u25B6") << "the indicator marks the current row";
    EXPECT_TRUE(t->model()->headerData(1, Qt::Vertical).toString().isEmpty());
}

TEST_F(DBGridScreen, ModelChangesReachTheTable) {
    // Sets the brush first and then calls the default drawing, which uses it. The model reports
    // the colour found this way as the cell's background, so cellBrush() can check the event
    // without looking at pixels. Only the red case touches the brush; the other rows keep what the
    // grid prepared.
    grid->OnDrawColumnCell = [this](ui::Component*, const data::Rect& rect, int col, data::Column* column,
                                    data::GridDrawState state) {
        // The fields read the row being drawn.
        if (notas.fieldByName("SITUACAO").asString() == "C") grid->canvas().brush.color = ui::clRed;
        grid->defaultDrawColumnCell(rect, col, column, state);
    };
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cellBrush(t, 1, 2), QColor(255, 0, 0)) << "the draw event colours the cancelled note";
    EXPECT_NE(cellBrush(t, 2, 2), QColor(255, 0, 0));

    // The dataset moves: the current row follows.
    notas.last();
    EXPECT_EQ(t->currentIndex().row(), 4);
    notas.first();
    EXPECT_EQ(t->currentIndex().row(), 0);

    // A field changes by code: the cell and the draw event's colour follow.
    notas.setRecNo(3);
    notas.edit();
    notas.fieldByName("FORNECEDOR").setAsString("Comercial Souza");
    notas.fieldByName("SITUACAO").setAsString("C");
    notas.post();
    EXPECT_EQ(cellText(t, 2, 2), "Comercial Souza");
    EXPECT_EQ(cellBrush(t, 2, 2), QColor(255, 0, 0));

    // Rows added and removed, columns hidden and retitled.
    notas.append();
    notas.fieldByName("NOTA").setAsFloat(1006);
    notas.post();
    EXPECT_EQ(t->model()->rowCount(), 6);
    notas.remove();
    EXPECT_EQ(t->model()->rowCount(), 5);
    // A hidden column leaves the table's model altogether, so later columns move up: grid column 2
    // (FORNECEDOR) becomes table section 1, which is where the new title is looked for.
    grid->column(1)->setVisible(false);
    EXPECT_EQ(t->model()->columnCount(), 3);
    grid->column(2)->setTitleCaption("Razão social");
    EXPECT_EQ(t->model()->headerData(1, Qt::Horizontal).toString(), "Razão social");
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("dbgrid_draw_event")));
}

// The other three columns take 60 + 80 + 90 = 230. At a form width of 380 less than 150 remains
// for the filling column, below its own 200, so it stays at 200 and the table is wider than its
// view. At the larger widths it takes the whole remainder and the total equals the viewport's
// width.
TEST_F(DBGridScreen, TheColumnThatFillsTheRoomTakesWhatTheOthersLeave) {
    grid->column(2)->setFillsRoom(true);
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    QHeaderView* head = t->horizontalHeader();
    const auto total = [&] {
        int w = 0;
        for (int s = 0; s < head->count(); ++s) w += head->sectionSize(s);
        return w;
    };
    struct Caso {
        int largura;   // of the form's client area
        bool preenche; // the columns fill the cells' area exactly
    };
    // The narrow width sits between wider ones on purpose of order: the column must shrink back to
    // 200 after 1200 and grow again at 900, so the result may not depend on the size before.
    for (const Caso& c : {Caso{560, true}, Caso{1200, true}, Caso{380, false}, Caso{900, true}}) {
        SCOPED_TRACE(c.largura);
        form->setClientWidth(c.largura);
        QCoreApplication::processEvents();
        for (int s : {0, 1, 3}) EXPECT_EQ(head->sectionSize(s), grid->column(s)->width());
        if (c.preenche) {
            EXPECT_EQ(total(), t->viewport()->width());
            EXPECT_GT(head->sectionSize(2), 200);
        } else {
            EXPECT_EQ(head->sectionSize(2), 200) << "never narrower than its own width";
        }
        EXPECT_EQ(grid->column(2)->width(), 200) << "the design width stays the column's";
    }
}

TEST_F(DBGridScreen, ARowClickMovesTheDatasetWithItsEvents) {
    std::vector<std::string> clicks;
    grid->OnCellClick = [&](ui::Component*, data::Column* c) { clicks.push_back(c->fieldName()); };
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    // The first display may have moved the dataset already, so the count starts here.
    const int before = scrolls;
    clickCell(t, 3, 2);
    EXPECT_EQ(notas.recNo(), 4);
    EXPECT_EQ(scrolls, before + 1) << "the move is the dataset's own, with its scroll events";
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(form->activeControl(), grid);
    EXPECT_EQ(t->currentIndex(), t->model()->index(3, 2));
    EXPECT_EQ(clicks, std::vector<std::string>{"FORNECEDOR"});
    // With a hidden column the click names the grid's own column.
    grid->column(1)->setVisible(false);
    // With Emissão hidden the sections are Nota, Fornecedor and Valor. Section 2 is therefore
    // VALOR, whose index in the grid is still 3.
    clickCell(t, 0, 2);
    EXPECT_EQ(notas.recNo(), 1);
    EXPECT_EQ(grid->selectedIndex(), 3);
}

TEST_F(DBGridScreen, ACheckBoxColumnIsDrawnAsTicksAndAClickFlipsIt) {
    grid->addColumn("SEL", " ")->setCheckBox("1", "0");
    // addColumn() appends after the four existing columns, so the new one has index 4 and is moved
    // to the front, where the clicks below expect it.
    grid->moveColumn(4, 0);
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    auto state = [&](int row) { return t->model()->index(row, 0).data(Qt::CheckStateRole); };
    EXPECT_EQ(state(0).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(state(1).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_TRUE(t->model()->index(1, 0).data(Qt::DisplayRole).toString().isEmpty()) << "no 0/1 beside the box";
    // The box column's state is valid, so this holds only if the next column returns none. An item
    // view draws a check box wherever the role has a value, even for "unchecked", so ordinary
    // columns have to return an empty variant.
    EXPECT_FALSE(state(0).isValid() && t->model()->index(0, 1).data(Qt::CheckStateRole).isValid());
    // One click does both things: it moves the dataset from record 1 to record 3 and flips that
    // record's box from 0 to 1. The second click finds the record already current and flips it
    // back.
    clickCell(t, 2, 0);
    EXPECT_EQ(notas.recNo(), 3);
    EXPECT_EQ(notas.fieldByName("SEL").asInteger(), 1);
    EXPECT_EQ(state(2).value<Qt::CheckState>(), Qt::Checked);
    clickCell(t, 2, 0);
    EXPECT_EQ(notas.fieldByName("SEL").asInteger(), 0);
    clickCell(t, 3, 1);   // another column: no flip
    EXPECT_EQ(notas.fieldByName("SEL").asInteger(), 0);
}

TEST_F(DBGridScreen, TitleAndDoubleClicksReachTheHandlers) {
    std::vector<std::string> log;
    grid->OnTitleClick = [&](ui::Component*, data::Column* c) { log.push_back("title " + c->titleCaption()); };
    grid->OnDblClick = [&](ui::Component*) { log.push_back("dbl " + notas.fieldByName("NOTA").asString()); };
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    clickTitle(t, 1);
    // The first click of the pair moves the dataset to record 3, so the double-click handler reads
    // 1003 from the current record. The log must hold one entry for the pair.
    clickCell(t, 2, 0, true);
    EXPECT_EQ(log, (std::vector<std::string>{"title Emissão", "dbl 1003"}));
}

TEST_F(DBGridScreen, KeysTakeTheModelsKeyPath) {
    show();
    grid->setFocus();
    QCoreApplication::processEvents();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(notas.recNo(), 2);
    EXPECT_EQ(t->currentIndex().row(), 1);
    QTest::keyClick(t, Qt::Key_Right);
    QTest::keyClick(t, Qt::Key_Right);
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(t->currentIndex().column(), 2);

    // Typing opens the in-place editor; its text shows over the cell.
    QTest::keyClicks(t, "Nova");
    ASSERT_TRUE(grid->editorMode());
    auto* editor = t->viewport()->findChild<QLineEdit*>("editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "Nova");
    // The editor is a child of the viewport, so its geometry and the cell's visualRect() use the
    // same coordinates and can be compared directly. The next check shows that the model returns
    // the pending text before the field has it.
    EXPECT_EQ(editor->geometry(), t->visualRect(t->model()->index(1, 2)));
    EXPECT_EQ(cellText(t, 1, 2), "Nova");
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("dbgrid_editor")));

    // Escape drops the text; the field keeps its value.
    QTest::keyClick(t, Qt::Key_Escape);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(cellText(t, 1, 2), "Borges & Filhos S.A.");

    // Enter hands the text to the field.
    QTest::keyClicks(t, "Borges Ltda");
    QTest::keyClick(t, Qt::Key_Return);
    // Leaves the row so that the edit has to be kept by the dataset. Going back with prior() then
    // reads the value from the record and not from an open editor.
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(notas.recNo(), 3);
    notas.prior();
    EXPECT_EQ(notas.fieldByName("FORNECEDOR").asString(), "Borges Ltda");
}

TEST_F(DBGridScreen, CtrlAndShiftClicksAndCtrlASelectRowsDrawnHighlighted) {
    grid->setOptions(grid->options() | data::GridOption::MultiSelect);
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    // Clicks in column 0 with the given modifier keys. Table rows 1 and 3 are records 2 and 4, the
    // numbers that rowSelected() takes.
    auto click = [&](int row, Qt::KeyboardModifiers m) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, m, t->visualRect(t->model()->index(row, 0)).center());
    };
    const QColor highlight = ui::qt::toQColor(ui::clHighlight, t);
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRowCount(), 2);
    EXPECT_TRUE(grid->currentRowSelected());
    EXPECT_EQ(notas.recNo(), 4);
    grid->setFocus();
    notas.first();   // the current row elsewhere: the selected rows still show
    QCoreApplication::processEvents();
    EXPECT_EQ(cellBrush(t, 1, 2), highlight);
    EXPECT_EQ(cellBrush(t, 3, 1), highlight);
    EXPECT_NE(cellBrush(t, 2, 2), highlight);
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("dbgrid_multiselect")));

    click(4, Qt::ShiftModifier);   // from the last row clicked (row 4 of the grid) to row 5
    // The range replaces the earlier selection: records 4 and 5 are in and record 2 is out. Had
    // the range been added to it, the count would be 3.
    EXPECT_EQ(grid->selectedRowCount(), 2);
    EXPECT_TRUE(grid->rowSelected(4) && grid->rowSelected(5));
    click(2, {});
    EXPECT_EQ(grid->selectedRowCount(), 0);
    EXPECT_NE(cellBrush(t, 3, 1), highlight);
    QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRowCount(), 5);
    // Takes the current row out of the selection, 5 to 4. With Ctrl held the space is a command,
    // so it must not open the in-place editor as typed text would.
    QTest::keyClick(t, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRowCount(), 4);
    EXPECT_FALSE(grid->currentRowSelected());
    EXPECT_FALSE(grid->editorMode());
}

TEST_F(DBGridScreen, TheViewFollowsTheGridsTopRow) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({Variant(0.0), Variant(2000.0 + i), Variant(), Variant("Fornecedor " + std::to_string(i)),
                        Variant(1.0 * i), Variant("F"), Variant()});
    // The rows are exchanged while the table is closed, and the grid meets the new 60 rows on
    // reopening. That is far more than fit in the form, so scrolling is needed.
    notas.close();
    notas.setRows(rows);
    notas.open();
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_GT(grid->visibleRowCount(), 3) << "the renderer tells the grid how many rows fit";
    EXPECT_LT(grid->visibleRowCount(), 60);
    notas.setRecNo(40);
    // topRow() is a record number from 1 and the scroll bar counts rows from 0, hence the
    // difference of one: with record 31 on top the bar stands at 30. The two checks after it say
    // that record 40 lies between the top row and the last visible one.
    EXPECT_EQ(t->verticalScrollBar()->value(), grid->topRow() - 1);
    EXPECT_LE(grid->topRow(), 40);
    EXPECT_GT(grid->topRow() + grid->visibleRowCount(), 40);
    EXPECT_TRUE(t->viewport()->rect().contains(t->visualRect(t->model()->index(39, 0)).center()));
}

// Rows handed over a packet at a time, as a query reads them.
class RowsOnDemand : public db::DataSet {
public:
    // The total is known here but is not told to the grid; a reader learns of further rows only
    // through setMoreRows(). NOTA holds the row's own number, so a cell's text proves which row
    // was delivered.
    explicit RowsOnDemand(int rows) : db::DataSet("Q_Itens"), rows_(rows) {}
    int delivered = 0;

protected:
    void openCursor() override {
        // Starts again from the first row on each opening; the count would otherwise carry on from
        // the last run and the first packet would begin in the middle.
        delivered = 0;
        beginLoad({db::FieldDef{"NOTA", db::FieldType::Float}});
        fetchRows(kPacketRows);
    }
    void fetchRows(int count) override {
        // The counter is raised before its value is used, so the first row is 1. The loop ends at
        // the requested count or at the end of the data: with 10 rows left and 50 asked for, it
        // loads 10.
        for (int i = 0; i < count && delivered < rows_; ++i) loadRow({Variant(static_cast<double>(++delivered))});
        // Must be brought up to date after each packet. Once delivered reaches rows_ this reports
        // false, and the grid's model then answers canFetchMore() with false.
        setMoreRows(delivered < rows_);
    }

private:
    int rows_;
};

TEST_F(DataScreen, TheGridModelFetchesRowsAsTheViewScrollsAndEndReadsTheRest) {
    RowsOnDemand itens(5000);
    db::DataSource itensSource("DS_Itens", &itens);
    itens.open();
    // This dataset has NOTA alone, so the helper's other columns name fields it does not have. The
    // test therefore reads column 0.
    data::DBGrid* grid = makeDBGrid(*form, itensSource);
    show();
    QTableView* t = tableOf(*grid);
    ASSERT_NE(t, nullptr);
    const int first = t->model()->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 5000) << "the first screen does not read every row";
    EXPECT_EQ(itens.delivered, first);
    EXPECT_TRUE(t->model()->canFetchMore({}));
    t->model()->fetchMore({});
    const int second = t->model()->rowCount();
    EXPECT_GT(second, first);
    // Rows are numbered from 1, so the last of the rows now present must show the row count
    // itself. A gap or a packet read twice would show a different number.
    EXPECT_EQ(cellText(t, second - 1, 0), QString::number(second));
    EXPECT_EQ(itens.recNo(), 1);
    // Moving to the last record forces the remaining rows to be read, since the dataset cannot
    // know its end before. The model must then hold all 5000 and have nothing left to fetch.
    itens.last();
    QCoreApplication::processEvents();
    EXPECT_EQ(t->model()->rowCount(), 5000);
    EXPECT_FALSE(t->model()->canFetchMore({}));
    EXPECT_EQ(t->verticalScrollBar()->value(), grid->topRow() - 1);
    // The dataset and its source are locals and end with this function, while the form lives until
    // TearDown(). The grid has to let go of them first, or it would keep pointers to destroyed
    // objects.
    grid->setDataSource(nullptr);
}

// What the user does: the scroll bar dragged to its end reads the next rows
// (and grows), Ctrl+End reads the rest and shows the last row.
TEST_F(DataScreen, ScrollingToTheEndReadsMoreRowsAndCtrlEndReadsTheRest) {
    RowsOnDemand itens(3000);
    db::DataSource itensSource("DS_Itens", &itens);
    itens.open();
    data::DBGrid* grid = makeDBGrid(*form, itensSource);
    show();
    grid->setFocus();
    QCoreApplication::processEvents();
    QTableView* t = tableOf(*grid);
    ASSERT_NE(t, nullptr);
    QScrollBar* bar = t->verticalScrollBar();
    const int first = t->model()->rowCount();
    ASSERT_LT(first, 3000);
    const int maximum = bar->maximum();
    // Qt's item views ask the model for more rows when the vertical bar reaches its maximum. The
    // bar's old maximum was saved above, because the added rows raise it.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(t->model()->rowCount(), first);
    // The rows the dataset has handed over and the rows in the table must agree: a fetch may not
    // read rows that the table is not told about.
    EXPECT_EQ(itens.delivered, t->model()->rowCount());
    EXPECT_GT(bar->maximum(), maximum) << "the scroll bar grows with the rows read";
    EXPECT_EQ(itens.recNo(), 1) << "reading rows does not move the dataset";

    QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(itens.recNo(), 3000);
    EXPECT_EQ(t->model()->rowCount(), 3000);
    EXPECT_FALSE(t->model()->canFetchMore({}));
    EXPECT_EQ(t->currentIndex().row(), 2999);
    EXPECT_EQ(cellText(t, 2999, 0), "3000");
    EXPECT_TRUE(t->viewport()->rect().contains(t->visualRect(t->model()->index(2999, 0)).center()));
    // Detaches the grid from the local data source before that goes out of scope; the form is
    // freed later, in TearDown().
    grid->setDataSource(nullptr);
}

// ---------------------------------------------------------------- toolkit grid

class ToolkitScreen : public DataScreen {
protected:
    void SetUp() override {
        DataScreen::SetUp();
        view = makeToolkitGrid(*form, source);
        grid = static_cast<data::Grid*>(form->findComponent("cxGrid1"));
    }
    QTableView* table() { return tableOf(*grid); }
    data::GridDBTableView* view = nullptr;
    data::Grid* grid = nullptr;
};

TEST_F(ToolkitScreen, ShowsRowsCheckBoxesFooterAndStyles) {
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 5);
    ASSERT_EQ(t->model()->columnCount(), 5);
    // The comma and point in "#,##0.00" stand for the thousands and decimal separators. The text
    // uses the separators of the Brazilian notation, so 12000.0 becomes "12.000,00".
    EXPECT_EQ(cellText(t, 2, 3), "12.000,00");
    EXPECT_EQ(t->model()->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(t->model()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_TRUE(cellText(t, 1, 0).isEmpty()) << "a check box has no text";
    EXPECT_EQ(t->model()->headerData(3, Qt::Horizontal).toString(), "Valor");

    // The sheet's even-row colour; the focused row in the selection style's.
    EXPECT_EQ(cellBrush(t, 1, 2), ui::qt::toQColor(view->styleOf(&data::ViewStyles::contentEven)->color()));
    const ui::Color sel = view->styleOf(&data::ViewStyles::inactive)->color();
    EXPECT_EQ(cellBrush(t, 0, 2), ui::qt::toQColor(sel));

    // Found by its object name, which the renderer must keep. The footer is there because the
    // helper switched it on in the view's options.
    auto* footer = ui::qt::widgetOf(*grid)->findChild<QWidget*>("footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    // A style changed by code shows at once.
    view->styleOf(&data::ViewStyles::contentEven)->setColor(ui::clYellow);
    EXPECT_EQ(cellBrush(t, 1, 2), QColor(255, 255, 0));
}

TEST_F(ToolkitScreen, ARowClickMovesTheDatasetAndACheckBoxClickTicks) {
    std::vector<int> clicks;
    view->OnCellClick = [&](data::GridDBTableView*, int row, data::GridColumn*) { clicks.push_back(row); };
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    const int before = scrolls;
    clickCell(t, 3, 2);
    EXPECT_EQ(notas.recNo(), 4);
    EXPECT_EQ(scrolls, before + 1);
    // The handler receives the view's row, counted from 0, so the click on record 4 is reported as
    // 3.
    EXPECT_EQ(clicks, std::vector<int>{3});
    EXPECT_EQ(t->currentIndex().row(), 3);
    EXPECT_EQ(form->activeControl(), grid);
    EXPECT_EQ(t->model()->headerData(3, Qt::Vertical).toString(), "\u25B6");

    // A click on a check box in a row that is not current both moves the dataset there and ticks
    // the box. SEL of record 3 goes from 0.0 to 1.0, the ticked value given to setCheckBox().
    clickCell(t, 2, 0);
    EXPECT_EQ(notas.recNo(), 3);
    EXPECT_EQ(notas.fieldByName("SEL").asFloat(), 1.0) << "the check box's field takes the ticked value";
    EXPECT_EQ(t->model()->index(2, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    // The dataset moved by code: the current row follows.
    notas.first();
    EXPECT_EQ(t->currentIndex().row(), 0);
    // The arrows move through the dataset.
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(notas.recNo(), 2);
}

TEST_F(ToolkitScreen, HeaderClicksSortAndReachTheHandler) {
    std::vector<std::string> log;
    view->OnColumnHeaderClick = [&](data::GridDBTableView*, data::GridColumn* c) { log.push_back(c->caption()); };
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    clickTitle(t, 3);
    EXPECT_EQ(log, std::vector<std::string>{"Valor"});
    EXPECT_EQ(cellText(t, 0, 3), "75,25") << "sorted by value, ascending";
    // The sort arrow is part of the header's text, so code that looks for a column by its title
    // has to allow for it.
    EXPECT_EQ(t->model()->headerData(3, Qt::Horizontal).toString(), "Valor \u25B2");
    clickTitle(t, 3);
    EXPECT_EQ(cellText(t, 0, 3), "12.000,00");
    EXPECT_EQ(notas.recNo(), 1) << "sorting does not move the dataset";
    // Descending by value the rows are 12000, 1234.56, 450, 89.9 and 75.25. The dataset is still
    // on record 1, whose value is 1234.56, so the current table row is 1. With sorting, a table
    // row no longer equals the record number less one.
    EXPECT_EQ(t->currentIndex().row(), 1) << "the focused record is where the sort put it";
}

TEST_F(ToolkitScreen, GroupRowsSpanTheRowAndOpenOnAClick) {
    view->column(4)->setGroupIndex(0);   // by situation
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->columnCount(), 4) << "the grouped column shows in its group rows";
    const int groups = t->model()->rowCount();
    ASSERT_EQ(groups, view->rowCount());
    // Remembers the first closed group while the loop checks them all; -1 means that none was
    // found, and the assertion below then stops the test before the index is used.
    int closed = -1;
    for (int r = 0; r < groups; ++r) {
        if (view->row(r).kind != data::ViewRow::Kind::Group) continue;
        // Grouping takes one of the five columns away, so a group row must cover the remaining
        // four to show its caption across the full width.
        EXPECT_EQ(t->columnSpan(r, 0), 4);
        if (!view->row(r).expanded && closed < 0) closed = r;
    }
    ASSERT_GE(closed, 0);
    EXPECT_TRUE(cellText(t, closed, 0).contains("Situação : ")) << cellText(t, closed, 0).toStdString();
    clickCell(t, closed, 0);
    // Opening a group inserts its records below it: three for "F", one for "C" or "R". Which group
    // is first does not matter here, so the check asks only for growth.
    EXPECT_GT(t->model()->rowCount(), groups);
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("cxgrid_groups")));
}

TEST_F(ToolkitScreen, FreedColumnsViewsAndGridsLeaveTheWidgetsConsistent) {
    data::DBGrid* dbgrid = makeDBGrid(*form, source);
    dbgrid->setAlign(ui::Align::Bottom);
    show();
    QTableView* t = table();
    ASSERT_NE(t, nullptr);
    // Frees FORNECEDOR, so VALOR moves from section 3 to section 2. The table has to follow at
    // once, with no events processed in between.
    view->column(2)->free();
    EXPECT_EQ(t->model()->columnCount(), 4);
    EXPECT_EQ(t->model()->headerData(2, Qt::Horizontal).toString(), "Valor");
    view->free();
    QCoreApplication::processEvents();
    EXPECT_EQ(t->model()->columnCount(), 0);
    notas.next();   // nothing left to follow it
    // The widgets are looked up while the grids still exist, as widgetOf() needs the component.
    // QPointer turns null when its widget is destroyed, so it can be tested afterwards where a
    // plain pointer would dangle.
    QPointer<QWidget> gw = ui::qt::widgetOf(*grid);
    QPointer<QWidget> dw = ui::qt::widgetOf(*dbgrid);
    grid->free();
    dbgrid->free();
    // Moves the dataset after both grids are gone but before the deferred deletions run: widgets
    // that still wait for deletion must no longer react to it.
    notas.next();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gw.isNull());
    EXPECT_TRUE(dw.isNull());
}

// Works without the fixture, on a table with just the five fields that makeToolkitGrid() names.
// One row is enough, since the position of the bands is what is checked.
TEST(ToolkitBands, BandCaptionsSpanTheirColumns) {
    ui::Ptr<ui::Form> form = ui::make<ui::Form>(&ui::application());
    form->setClientWidth(560);
    form->setClientHeight(200);
    db::MemTable t{"Q"};
    t.addFieldDef("SEL", db::FieldType::Float);
    t.addFieldDef("NOTA", db::FieldType::Float);
    t.addFieldDef("FORNECEDOR", db::FieldType::String, 40);
    t.addFieldDef("VALOR", db::FieldType::Float);
    t.addFieldDef("SITUACAO", db::FieldType::String, 1);
    t.setRows({{Variant(0.0), Variant(1.0), Variant("A"), Variant(2.0), Variant("F")}});
    t.open();
    db::DataSource s{"DS", &t};
    auto* v = makeToolkitGrid<data::GridDBBandedTableView>(*form, s);
    form->show();
    QCoreApplication::processEvents();
    auto* grid = static_cast<data::Grid*>(form->findComponent("cxGrid1"));
    QWidget* bands = ui::qt::widgetOf(*grid)->findChild<QWidget*>("bands");
    ASSERT_NE(bands, nullptr);
    EXPECT_TRUE(bands->isVisible());
    QTableView* table = tableOf(*grid);
    // The band strip sits above the header, the footer below the rows.
    EXPECT_LT(bands->mapTo(ui::qt::widgetOf(*form), QPoint(0, 0)).y(),
              table->mapTo(ui::qt::widgetOf(*form), QPoint(0, 0)).y());
    // Replaces the second band while the form is visible, so the picture that follows shows the
    // new, centred caption over Valor and Situação.
    v->setBand(1, {"Totais", 150, true, ui::Alignment::Center});
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("cxgrid_bands")));
    // Frees the form while the table and the data source, both locals of this test, still exist.
    form->free();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- control grid, navigator, picture

// The layout check at the design size: a bound edit or combo too narrow for
// the value it shows, and a grid column narrower than its title, are named;
// wide enough ones are not.
TEST_F(DataScreen, TheLayoutCheckNamesBoundTextsAndColumnTitlesThatAreCut) {
    form->setBorderStyle(ui::BorderStyle::Dialog);
    auto* estreito = add<data::DBEdit>("E_Fornecedor");
    // The same field is bound twice at different widths: 60 pixels cut "ACME Indústria Ltda", 240
    // hold it. The wide edit must stay unnamed in the result.
    estreito->setBounds(8, 8, 60, 21);
    estreito->setDataSource(&source);
    estreito->setDataField("FORNECEDOR");
    auto* largo = add<data::DBEdit>("E_FornecedorInteiro");
    largo->setBounds(80, 8, 240, 21);
    largo->setDataSource(&source);
    largo->setDataField("FORNECEDOR");
    auto* g = new data::DBGrid(form.get());
    g->setName("DBGrid1");
    g->setParent(form.get());
    g->setBounds(8, 40, 540, 200);
    g->setDataSource(&source);
    g->addColumn("NOTA", "Nota")->setWidth(60);
    // Made narrow for its title on purpose of the check: 40 pixels for "Fornecedor da nota", while
    // the neighbours' short titles fit.
    g->addColumn("FORNECEDOR", "Fornecedor da nota")->setWidth(40);
    g->addColumn("VALOR", "Valor")->setWidth(90);
    const ui::testing::ScreenCheck c = ui::testing::checkScreen(*form, "LayoutCheck_TextosCortados");
    std::set<std::pair<ui::testing::LayoutFaultKind, std::string>> got;
    // A set makes the comparison independent of the order of the faults, but it also merges
    // repeats. That is why the number of faults is checked separately: a second cut title in the
    // same grid would have the same kind and control name.
    for (const auto& f : c.faults) got.emplace(f.kind, f.control);
    const std::set<std::pair<ui::testing::LayoutFaultKind, std::string>> want = {
        {ui::testing::LayoutFaultKind::TextCut, "F_Notas.E_Fornecedor"},
        {ui::testing::LayoutFaultKind::HeaderCut, "F_Notas.DBGrid1"},
    };
    EXPECT_EQ(got, want) << ui::testing::describe(c.faults);
    ASSERT_EQ(c.faults.size(), 2u) << "one column title is cut";
}

TEST_F(DataScreen, TheControlGridPutsTheLivePanelOnTheCurrentRow) {
    data::DBCtrlGrid* g = makeCtrlGrid(*form, source);
    show();
    QWidget* panel = ui::qt::widgetOf(*g->panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const int top0 = panel->geometry().top();
    notas.next();
    // The panel moves by exactly one panel height, the 34 given in makeCtrlGrid(). Its controls
    // are not recreated, so the edit found here is checked again after the click.
    EXPECT_EQ(panel->geometry().top(), top0 + 34);
    auto* edit = qobject_cast<QLineEdit*>(ui::qt::widgetOf(*form->findComponent("DBEdit_Fornecedor")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Borges & Filhos S.A.");
    // A click on another row's panel moves the dataset there.
    QWidget* w = ui::qt::widgetOf(*g);
    // The point is 10 pixels into the fourth row, which starts 3 * 34 = 102 below the first, and
    // near the right edge, clear of the child controls. The live panel is on row 2 by now, so the
    // grid itself receives the click.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 20, top0 + 3 * 34 + 10));
    EXPECT_EQ(notas.recNo(), 4);
    EXPECT_EQ(panel->geometry().top(), top0 + 3 * 34);
    EXPECT_EQ(edit->text(), "Distribuidora Norte");
    EXPECT_TRUE(ui::qt::grab(*form, shotPath("dbctrlgrid_row4")));
}

TEST_F(DataScreen, NavigatorButtonsFollowTheDatasetAndMoveIt) {
    auto* nav = add<data::DBNavigator>("DBNavigator1");
    nav->setDataSource(&source);
    nav->setBounds(8, 8, 250, 25);
    std::vector<data::NavigateBtn> clicks;
    nav->OnNavClick = [&](ui::Component*, data::NavigateBtn b) { clicks.push_back(b); };
    show();
    QWidget* w = ui::qt::widgetOf(*nav);
    ASSERT_NE(w, nullptr);
    // The buttons are found by object name, which makes the names nbFirst, nbNext and so on part
    // of what the renderer must keep.
    auto button = [&](const char* name) { return w->findChild<QToolButton*>(name); };
    ASSERT_NE(button("nbNext"), nullptr);
    EXPECT_FALSE(button("nbFirst")->isEnabled());
    EXPECT_TRUE(button("nbNext")->isEnabled());
    EXPECT_FALSE(button("nbPost")->isEnabled());
    QTest::mouseClick(button("nbNext"), Qt::LeftButton);
    EXPECT_EQ(notas.recNo(), 2);
    EXPECT_TRUE(button("nbFirst")->isEnabled());
    QTest::mouseClick(button("nbLast"), Qt::LeftButton);
    EXPECT_EQ(notas.recNo(), 5);
    EXPECT_FALSE(button("nbNext")->isEnabled());
    // Editing by code switches the buttons too: Post becomes available and Edit does not, as the
    // record is already being edited. cancel() ends this again without changing the record.
    notas.edit();
    EXPECT_TRUE(button("nbPost")->isEnabled());
    EXPECT_FALSE(button("nbEdit")->isEnabled());
    notas.cancel();
    // The event reports clicks on the buttons. The edit() and cancel() called on the dataset
    // directly leave no entry.
    EXPECT_EQ(clicks, (std::vector<data::NavigateBtn>{data::NavigateBtn::Next, data::NavigateBtn::Last}));
    nav->setVisibleButtons({data::NavigateBtn::Insert, data::NavigateBtn::Delete});
    // A button left out of the set is hidden and not destroyed: it is still found by name and
    // answers isVisible().
    EXPECT_FALSE(button("nbNext")->isVisible());
    EXPECT_TRUE(button("nbInsert")->isVisible());
}

TEST_F(DataScreen, ThePictureFollowsTheRecord) {
    auto* img = add<data::DBImage>("DBImage1");
    img->setBounds(8, 8, 120, 90);
    img->setDataField("FOTO");
    img->setDataSource(&source);
    show();
    QWidget* w = ui::qt::widgetOf(*img);
    ASSERT_NE(w, nullptr);
    // Takes a new picture of the widget at each call and reads its middle pixel, (60, 45) for this
    // size. The frame around the picture does not reach there.
    auto centre = [&] { return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2); };
    EXPECT_EQ(centre(), QColor(Qt::red));
    notas.next();   // no picture
    // An empty field has to clear the picture; keeping the one from the record before would leave
    // this pixel red.
    EXPECT_NE(centre(), QColor(Qt::red));
    notas.first();
    EXPECT_EQ(centre(), QColor(Qt::red));
}

// Edits and texts on a hidden panel follow the rows without being drawn:
// once the panel shows, or the hidden widget is drawn into a picture, each
// shows the current row's field.
TEST_F(DataScreen, HiddenDataControlsShowTheCurrentRowWhenTheyAreShown) {
    auto* painel = add<ui::Panel>("Painel");
    painel->setBounds(8, 8, 400, 60);
    auto* e = add<data::DBEdit>("DBEdit_Fornecedor", painel);
    e->setBounds(8, 8, 240, 21);
    e->setDataSource(&source);
    e->setDataField("FORNECEDOR");
    auto* t = add<data::DBText>("DBText_Fornecedor", painel);
    t->setBounds(8, 34, 240, 17);
    t->setDataSource(&source);
    t->setDataField("FORNECEDOR");
    show();
    auto* edit = qobject_cast<QLineEdit*>(ui::qt::widgetOf(*e));
    auto* label = qobject_cast<QLabel*>(ui::qt::widgetOf(*t));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("ACME Indústria Ltda"));
    painel->hide();
    notas.next();
    notas.next();
    // Drawn while hidden (a picture of the widget): the current row.
    EXPECT_FALSE(edit->isVisible());
    // Painting a widget into a picture makes a hidden one catch up as well. The two moves above
    // led to record 3, so its supplier is expected.
    edit->grab();
    EXPECT_EQ(edit->text(), QStringLiteral("Comercial Silva"));
    notas.next();
    painel->show();
    // Read straight after show(), with no events processed in between: the texts must be up to
    // date as soon as the panel is visible. The dataset is on record 4.
    EXPECT_EQ(edit->text(), QStringLiteral("Distribuidora Norte"));
    EXPECT_EQ(label->text(), QStringLiteral("Distribuidora Norte"));
    // Shown, they follow at once again.
    notas.next();
    EXPECT_EQ(edit->text(), QStringLiteral("Elétrica Oeste"));
    EXPECT_EQ(label->text(), QStringLiteral("Elétrica Oeste"));
}

// A data-bound text draws its field as stored: the "&" of "Borges & Filhos"
// shows, it is no accelerator.
TEST_F(DataScreen, ABoundTextDrawsAnAmpersandAsStored) {
    form->setBorderStyle(ui::BorderStyle::Dialog);
    auto* t = add<data::DBText>("DBText_Fornecedor");
    t->setBounds(8, 8, 240, 17);
    t->setDataSource(&source);
    t->setDataField("FORNECEDOR");
    // Record 2 is the one whose supplier contains an ampersand.
    notas.next();
    show();
    auto* l = qobject_cast<QLabel*>(ui::qt::widgetOf(*t));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), QStringLiteral("Borges & Filhos S.A."));
    EXPECT_TRUE(ui::testing::screenLooksRight(*form, "QtData_TextoComE"));
}

// ---------------------------------------------------------------- a composed screen

TEST_F(DataScreen, ComposedGridScreen) {
    form->setCaption("Notas Fiscais de Entrada");
    form->setClientWidth(640);
    form->setClientHeight(320);
    qt_test::addListToolBar(*form);
    auto* filter = add<ui::Panel>("Panel_Filtro");
    filter->setAlign(ui::Align::Top);
    filter->setBevelOuter(ui::BevelCut::None);
    filter->setHeight(38);
    auto* lFornecedor = add<ui::Label>("L_Fornecedor", filter);
    lFornecedor->setCaption("&Fornecedor:");
    auto* eFornecedor = add<ui::Edit>("E_Fornecedor", filter);
    eFornecedor->setWidth(200);
    lFornecedor->setFocusControl(eFornecedor);
    auto* bFiltrar = add<ui::Button>("B_Filtrar", filter);
    bFiltrar->setCaption("&Filtrar");
    auto* nav = add<data::DBNavigator>("DBNavigator1", filter);
    nav->setDataSource(&source);
    nav->setVisibleButtons({data::NavigateBtn::First, data::NavigateBtn::Prior, data::NavigateBtn::Next,
                            data::NavigateBtn::Last});
    nav->setWidth(100);

    data::DBGrid* grid = makeDBGrid(*form, source);
    // Adds to the grid's options and leaves the rest on. With RowSelect the highlight covers the
    // whole current row, which the text colour check below relies on.
    grid->setOptions(grid->options() | data::GridOption::RowSelect | data::GridOption::AlwaysShowSelection);
    grid->OnDrawColumnCell = [&](ui::Component*, const data::Rect& rect, int col, data::Column* column,
                                 data::GridDrawState st) {
        // Leaves selected cells alone, because red text would replace the highlight's own text
        // colour. The default drawing is called just for the rows changed here.
        if (!data::has(st, data::GridDrawState::Selected) && notas.fieldByName("SITUACAO").asString() == "C") {
            grid->canvas().font.color = ui::clRed;
            grid->defaultDrawColumnCell(rect, col, column, st);
        }
    };
    auto* status = add<ui::StatusBar>("StatusBar1");
    status->addPanel("5 registros", 120);
    status->addPanel("Empresa 1 - Matriz", 200);

    auto* menu = new ui::PopupMenu(form.get());
    menu->setName("PopupMenu1");
    menu->addItem("Novo1", "&Novo", ui::textToShortCut("Ins"));
    menu->addItem("Altera1", "&Altera", ui::textToShortCut("Alt+Enter"));
    menu->addItem("Exclui1", "&Exclui", ui::textToShortCut("Ctrl+Del"));
    menu->addSeparator();
    menu->addItem("Imprime1", "&Imprime", ui::textToShortCut("Ctrl+P"));
    grid->setPopupMenu(menu);
    notas.setRecNo(2);
    show();
    ASSERT_TRUE(ui::qt::grab(*form, shotPath("composed_grid_screen")));
    EXPECT_TRUE(ui::testing::screenLooksRight(*form, "ComposedGridScreen"));
    QTableView* t = tableOf(*grid);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->currentIndex().row(), 1);
    // Record 2 is both cancelled and current, so it would be red if the handler ignored the
    // selection. The highlight's text colour shows that the selected state was passed to it.
    EXPECT_EQ(t->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              ui::qt::toQColor(ui::clHighlightText, t));

    // The grid's pop-up menu, drawn over the form.
    QWidget* fw = ui::qt::widgetOf(*form);
    // Taken before the menu opens; the menu is a window of its own and is painted into this
    // picture later.
    QPixmap shot = fw->grab();
    bool menuShown = false;
    // The pop-up runs its own event loop and holds up sendEvent() below until it closes. The timer
    // therefore has to be set beforehand; it fires inside that loop, draws the menu and closes it,
    // or the test would wait for ever.
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        menuShown = true;
        // Four commands and the separator, which counts as an action too.
        EXPECT_EQ(m->actions().size(), 5);
        QPixmap mp = m->grab();
        QPainter p(&shot);
        // The menu's position is in screen coordinates, so it is converted to the form's before
        // drawing.
        p.drawPixmap(fw->mapFromGlobal(m->pos()), mp);
        // Ends the painting before the picture is used again; a pixmap should not be saved or
        // changed while a painter is active on it.
        p.end();
        m->close();
    });
    const QPoint local(200, 60);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, local, t->viewport()->mapToGlobal(local));
    QApplication::sendEvent(t->viewport(), &ev);
    // Set inside the timer's function, so it proves that the menu really opened. Without it, the
    // checks in there could be skipped unnoticed.
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(shot.save(QString::fromStdString(shotPath("composed_grid_screen_popup")), "PNG"));
}

} // namespace
