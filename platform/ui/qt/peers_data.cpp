// Peers of the data-aware grids and controls:
// - the data grid: a table view over the grid's display rows, each cell drawn
//   through the grid's own drawing (its colours, fonts and draw event), the
//   indicator, the title row and an in-place editor showing the editor's text;
// - the toolkit grid: its active view's rows (group rows spanning the row,
//   check boxes), header with the sort marks, band captions above, the
//   footer summaries below, looks from the view's styles;
// - the control grid: the live panel at the current row's place, the other
//   rows painted with what their data controls would show;
// - the navigator's buttons and the picture of a field.
//
// Every user action goes to the model's own operations (clickCell, clickRow,
// clickHeader, btnClick ...), so the dataset's events run as they would with
// the platform's controls; what the model does then shows through its change
// notifications.
#include "ui/qt/qt_data.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

#include "db/dataset.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/data/dbnavigator.h"
#include "ui/data/gridstyle.h"
#include "ui/data/gridview.h"
#include "ui/data/rows.h"
#include "ui/form.h"
#include "ui/stdctrls.h"
#include "ui/qt/peers.h"

namespace ui::qt {

namespace {

// ---------------------------------------------------------------- helpers

// Model code run while painting (a draw event, a panel's texts): a fault is
// told on the console and the cell is drawn empty; painting goes on.
template <class F>
bool guarded(F&& fn) {
    // Returns false when fn threw, with the fault swallowed here so that it doesn't travel up
    // through Qt's event handling. An assignment made as fn's last step is then skipped, so the
    // caller's freshly built value stays at its defaults: a cell's paint, a footer's text or a
    // panel's list of texts.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velta-ui-qt: drawing: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velta-ui-qt: drawing: unknown fault\n");
    }
    return false;
}

// Starts from the widget's font and replaces what the model's font sets. The list of families is
// read once, on the first call, so a font installed later isn't found until the program restarts.
// A family that isn't on the desktop leaves the base's family in place. Sizes under 6, including 0
// and negative ones, become 6.
QFont toQFont(const ui::Font& f, const QFont& base) {
    QFont qf = base;
    static const QStringList families = QFontDatabase::families();
    const QString family = toQString(f.name);
    if (families.contains(family, Qt::CaseInsensitive)) qf.setFamily(family);
    qf.setPointSize(std::max(6, f.size));
    qf.setBold(has(f.style, FontStyle::Bold));
    qf.setItalic(has(f.style, FontStyle::Italic));
    qf.setUnderline(has(f.style, FontStyle::Underline));
    qf.setStrikeOut(has(f.style, FontStyle::StrikeOut));
    return qf;
}

// An invalid colour becomes an empty QVariant rather than a brush. Qt's item delegate and header
// read an empty answer as "use the palette", while a brush made from the invalid colour would be
// taken as a real one.
QVariant brushOf(ui::Color c, const QWidget* w) {
    QColor q = toQColor(c, w);
    return q.isValid() ? QVariant(QBrush(q)) : QVariant();
}

// A colour the widget's style keeps its own for (the desktop's colours).
bool ownColor(ui::Color c) { return c != clNone && c != clDefault && !isSystemColor(c); }

Qt::Alignment cellAlignment(ui::Alignment a) { return toQtAlignment(a) | Qt::AlignVCenter; }

// Follows components besides the peer's own (the form for focus moves, a
// view, its columns and styles).
class Watcher : public ui::Observer {
public:
    using Handler = std::function<void(ui::Component&, ui::Property)>;
    explicit Watcher(Handler h) : handler_(std::move(h)) {}
    // Watching an empty list takes this observer off each component still held. Without it they
    // would go on notifying a freed object.
    ~Watcher() override { watch({}); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Makes the observed set equal to the list by applying the difference. With A and B watched
    // and a list of B, C, B and null, the list shrinks to B and C: A loses the observer, B is left
    // alone and C gains it. Callers may therefore pass nulls and repeats, and a component named
    // twice is still observed once.
    void watch(std::vector<ui::Component*> list) {
        // A component on its way out (a form freeing its children) is not taken up again.
        std::erase_if(list, [](ui::Component* c) { return c == nullptr || c->destroying(); });
        // Sorting by address is what lets both loops below use a binary search. The list becomes
        // watched_ afterwards, and erasing single entries keeps its order, so the old set is
        // sorted as well.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (ui::Component* c : watched_)
            if (!std::binary_search(list.begin(), list.end(), c)) c->removeObserver(this);
        for (ui::Component* c : list)
            if (!std::binary_search(watched_.begin(), watched_.end(), c)) c->addObserver(this);
        watched_ = std::move(list);
    }
    void propertyChanged(ui::Component& c, ui::Property p) override {
        if (handler_) handler_(c, p);
    }
    // The component leaves watched_ before onGone runs, so neither a later watch() nor the
    // destructor calls removeObserver on an object that has been freed.
    void componentDestroying(ui::Component& c) override {
        c.removeObserver(this);
        std::erase(watched_, &c);
        if (onGone) onGone(c);
    }
    // A watched component is being freed (it is still whole).
    std::function<void(ui::Component&)> onGone;

private:
    Handler handler_;
    // Sorted by address, without nulls or repeats; watch() depends on that order.
    std::vector<ui::Component*> watched_;
};

// A table view that tells whether its current index moves by a key, and the
// shift state of the mouse press being handled.
class GridTable : public QTableView {
public:
    // True just while the base class handles a key press. GridPeer::keyMoved() uses it to tell an
    // arrow key from a mouse press or from the peer setting the current cell itself.
    bool keyMoving() const { return key_; }
    // Meant to be read from a slot of the pressed signal, which Qt emits inside mousePressEvent.
    // Outside a press it is Shift::None.
    ui::Shift pressShift() const { return press_; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Qt moves the current index and emits its signals before the base call returns, so a flag
        // set around the call covers them.
        key_ = true;
        QTableView::keyPressEvent(e);
        key_ = false;
    }
    void mousePressEvent(QMouseEvent* e) override {
        const Qt::KeyboardModifiers m = e->modifiers();
        // Ctrl and Shift are carried over, together if both are down; other modifiers are dropped.
        // The value is set before the base call because the pressed signal comes from within it.
        press_ = (m & Qt::ControlModifier ? ui::Shift::Ctrl : ui::Shift::None) |
                 (m & Qt::ShiftModifier ? ui::Shift::Shift : ui::Shift::None);
        QTableView::mousePressEvent(e);
        press_ = ui::Shift::None;
    }

private:
    bool key_ = false;
    ui::Shift press_ = ui::Shift::None;
};

void setUpTable(QTableView* t) {
    // Qt's selection is turned off because the selected look comes from the models' own brushes.
    // Qt still keeps a current index, which the peers steer to the model's row.
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    // Scrolling by item makes the vertical scroll bar's value a row number. DBGridPeer relies on
    // this when it turns the value into the grid's top row and back; with scrolling by pixel both
    // conversions would be wrong.
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights can't be dragged and follow the default section size, which each peer sets from
    // its fonts. The low minimum size further down keeps Qt from raising that height.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setSectionsClickable(false);
    t->verticalHeader()->setHighlightSections(false);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->verticalHeader()->setFixedWidth(16);
    t->horizontalHeader()->setSectionsClickable(true);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(false);
    // The same lower bound the peers apply when they set a column's width, so Qt doesn't alter the
    // sizes they ask for.
    t->horizontalHeader()->setMinimumSectionSize(4);
}

std::uint64_t cellKey(int row, int col) {
    // The row fills the upper 32 bits and the column the lower ones: row 2, column 3 gives
    // 0x0000000200000003. Both go through a 32-bit unsigned type first, because widening a
    // negative column directly would set the upper bits and spoil the row.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
}

// Qt's rows and columns follow the model: rows added or taken at the end
// (the view keeps its scroll position), every cell drawn again.
template <class Model>
void resizeRows(Model& m, int& rows, int now) {
    // The count changes between Qt's begin and end calls, because rowCount() returns this variable
    // and Qt expects the old value before and the new one after. Going from 10 rows to 13
    // announces 10 to 12 as inserted; going back announces 10 to 12 as removed. Equal counts
    // announce nothing. A row added in the middle also shows up as one at the end, so refresh()
    // must tell the view to redraw the cells.
    if (now > rows) {
        m.beginInsert(rows, now - 1);
        rows = now;
        m.endInsert();
    } else if (now < rows) {
        m.beginRemove(now, rows - 1);
        rows = now;
        m.endRemove();
    }
}

// ---------------------------------------------------------------- data grid

class DBGridModel : public QAbstractTableModel {
public:
    // The view becomes the model's QObject parent and frees it. It also supplies the base font and
    // the palette for the colours. Rows are counted from 0 here and from 1 in the grid, and a
    // section is a position among the visible columns, not the grid's column number.
    DBGridModel(data::DBGrid& g, QWidget* view) : QAbstractTableModel(view), grid_(g), view_(view) {}

    // Answers with the count last announced to Qt, not the grid's present one. The two may differ
    // until refresh() or fetchMore() runs, and Qt must not see a change it wasn't told of.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cols_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        if (!i.isValid()) return Qt::NoItemFlags;
        data::Column* c = column(i.column());
        // The flag gives the box its enabled look. Ticking doesn't go through Qt: setData isn't
        // overridden and the base class refuses it, so the peer's press handler calls the grid's
        // toggleCheck.
        return c && c->isCheckBox() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
    }

    // Rows come as the view reaches the end of those read (the scroll bar
    // grows with them); the dataset's last reads the rest.
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && live() && grid_.canFetchMore();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid() || !live()) return;
        // The row count is read again even if the fetch failed, so rows that arrived before the
        // fault are still shown. Cells already drawn keep their cached paint, since this only adds
        // rows.
        guarded([&] { grid_.fetchMore(); });
        resizeRows(*this, rows_, grid_.rowCount());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
        switch (role) {
        // Roles not answered here leave before paint() is called, so a request for a tooltip or a
        // size hint doesn't run the grid's draw event.
        case Qt::DisplayRole: case Qt::FontRole: case Qt::BackgroundRole: case Qt::ForegroundRole:
        case Qt::TextAlignmentRole: case Qt::CheckStateRole: break;
        default: return {};
        }
        const data::CellPaint p = paint(index.row(), index.column());
        switch (role) {
        case Qt::CheckStateRole:
            // A negative check means the cell has no box. Otherwise 1 is ticked, 0 is unticked and
            // another value shows as partly ticked. The display role gives no text for such a
            // cell, so the box stands alone.
            if (p.check < 0) return {};
            return QVariant::fromValue(p.check == 1 ? Qt::Checked : p.check == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
        case Qt::DisplayRole: return p.check >= 0 ? QVariant() : QVariant(toQString(p.text));
        case Qt::FontRole: return toQFont(p.font, view_->font());
        case Qt::BackgroundRole: return brushOf(p.brush, view_);
        case Qt::ForegroundRole: return brushOf(p.font.color, view_);
        case Qt::TextAlignmentRole: return QVariant::fromValue(cellAlignment(p.alignment));
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Vertical) {
            if (role == Qt::DisplayRole) return indicator(section);
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return {};
        }
        data::Column* c = column(section);
        if (!c) return {};
        // A title font equal to a default-built Font counts as not set, and the grid's title font
        // is used in its place.
        const ui::Font& f = c->title().font != ui::Font{} ? c->title().font : grid_.titleFont();
        switch (role) {
        case Qt::DisplayRole: return toQString(c->titleCaption());
        case Qt::TextAlignmentRole: return QVariant::fromValue(cellAlignment(c->title().alignment));
        case Qt::FontRole: return toQFont(f, view_->font());
        // System colours and the default aren't passed on, so the header keeps the desktop's own
        // look unless the title has a colour of its own.
        case Qt::ForegroundRole: return ownColor(f.color) ? brushOf(f.color, view_) : QVariant();
        case Qt::BackgroundRole: return ownColor(c->title().color) ? brushOf(c->title().color, view_) : QVariant();
        default: return {};
        }
    }

    // The columns shown: when they are the same ones, only their looks and
    // the rows are told again (the view keeps its scroll and sizes).
    void reload() {
        // Builds the list of visible columns in grid order. With columns 0, 1 and 2 and column 1
        // hidden, cols is {0, 2}, so section 1 stands for grid column 2.
        std::vector<int> cols;
        std::vector<const data::Column*> ids;
        for (int i = 0; i < grid_.columnCount(); ++i) {
            if (!grid_.column(i)->visible()) continue;
            cols.push_back(i);
            ids.push_back(grid_.column(i));
        }
        // A reset makes the view drop its column sizes and scroll position, so it happens just
        // when the columns shown or their order differ. Otherwise the rows are adjusted and the
        // cells and titles redrawn in place.
        if (ids != ids_) {
            beginResetModel();
            cols_ = std::move(cols);
            ids_ = std::move(ids);
            rows_ = grid_.rowCount();
            cache_.clear();
            endResetModel();
            return;
        }
        refresh();
        if (!cols_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(cols_.size()) - 1);
    }

    void refresh() {
        // The cache goes first: the view may ask for cells as soon as rows are inserted or the
        // change is announced, and would otherwise get old paint. The checks for zero rows and
        // columns avoid announcing a range that ends at -1.
        cache_.clear();
        resizeRows(*this, rows_, grid_.rowCount());
        if (rows_ > 0 && !cols_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

    data::Column* column(int section) const {
        if (section < 0 || section >= columnCount()) return nullptr;
        return grid_.column(cols_[static_cast<std::size_t>(section)]);
    }
    int modelColumn(int section) const {
        return section >= 0 && section < columnCount() ? cols_[static_cast<std::size_t>(section)] : -1;
    }
    // Gives -1 for a column that isn't shown, which currentIndex() turns into "no current cell".
    int sectionOf(int col) const {
        auto it = std::find(cols_.begin(), cols_.end(), col);
        return it == cols_.end() ? -1 : static_cast<int>(it - cols_.begin());
    }

    // Qt's begin and end calls are protected in the base class. These forwarders let the free
    // function resizeRows() reach them.
    void beginInsert(int a, int b) { beginInsertRows({}, a, b); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int a, int b) { beginRemoveRows({}, a, b); }
    void endRemove() { endRemoveRows(); }

    // The peer whose grid this model reads (null once the peer is gone): the
    // view may still ask for rows after the grid was destroyed.
    void setPeer(const Peer* p) { peer_ = p; }

private:
    // Must be tested before grid_ is touched in the fetch calls, as the grid may already be gone
    // while the table is not.
    bool live() const { return peer_ && !peer_->detached(); }
    QVariant indicator(int section) const {
        // The section counts from 0 and the grid's current row from 1, so section 4 is marked when
        // the current row is 5. A current row of 0 matches no section. Without a dataset, or in a
        // state other than Insert and Edit, the mark is the plain arrow.
        if (section + 1 != grid_.currentRow()) return QString();
        db::DataSet* d = grid_.dataSet();
        if (d && d->state() == db::DataSetState::Insert) return QStringLiteral("*");
        if (d && d->state() == db::DataSetState::Edit) return QStringLiteral("I");
        return QStringLiteral("\u25B6");
    }
    // A drawn cell (kept until the next change of the grid).
    data::CellPaint paint(int row, int col) const {
        // Qt asks for a cell's font, colours, text and alignment in separate calls. The cache lets
        // the grid's draw event run once for the lot. A failed drawing is stored too, so a faulty
        // event is reported once per cell until the next refresh rather than at each repaint.
        const std::uint64_t key = cellKey(row, col);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        data::CellPaint p;
        guarded([&] { p = grid_.drawCell(row + 1, cols_[static_cast<std::size_t>(col)]); });
        cache_[key] = p;
        return p;
    }

    data::DBGrid& grid_;
    QWidget* view_;
    // The grid's column number for each section.
    std::vector<int> cols_;
    // The same columns as pointers, used just to compare with the next reload; they aren't
    // followed.
    std::vector<const data::Column*> ids_;
    int rows_ = 0;
    const Peer* peer_ = nullptr;
    mutable std::unordered_map<std::uint64_t, data::CellPaint> cache_;
};

// User actions reach the table as Qt signals, go to the grid through userAction() and come back as
// sync() calls, which refresh the model and then the current cell. Each handler also ends with its
// own sync, because Qt has already moved its current cell and the grid may have settled elsewhere.
// Changes the peer makes to the table run inside quietly(), and the resize and scroll handlers
// ignore what arrives while syncing() is true.
class DBGridPeer : public Peer {
public:
    DBGridPeer(Renderer& r, data::DBGrid& g)
        : Peer(r, g), grid_(g), watcher_([this](ui::Component&, ui::Property p) {
              if (detached() || !widget()) return;
              // The form's focus moved: the selected cell's look depends on it.
              if (p == prop::Focus || p == prop::ActiveControl) quietly([&] { refresh(); });
          }) {
        table_ = new GridTable;
        setUpTable(table_);
        setWidget(table_);
        model_ = new DBGridModel(g, table_);
        model_->setPeer(this);
        table_->setModel(model_);
        // The line edit is a display, not an input: it takes no focus and lets clicks through to
        // the cell below. Its text comes from the grid's editText() in placeEditor(). As a child
        // of the viewport it shares the coordinates that visualRect() returns.
        editor_ = new QLineEdit(table_->viewport());
        editor_->setObjectName(QStringLiteral("editor"));
        editor_->setFocusPolicy(Qt::NoFocus);
        editor_->setAttribute(Qt::WA_TransparentForMouseEvents);
        editor_->hide();
        watchContainer(table_->viewport());

        QHeaderView* head = table_->horizontalHeader();
        QObject::connect(head, &QHeaderView::sectionClicked, table_, [this](int s) {
            const int col = model_->modelColumn(s);
            userAction([this, col] { grid_.clickTitle(col); });
            sync(prop::Row);   // Qt moved its current cell to the column
        });
        QObject::connect(head, &QHeaderView::sectionResized, table_, [this](int s, int, int size) {
            // applyWidths() causes this signal as well. Without the test, the width worked out for
            // a column that fills the room would be written back as its own width, and it could no
            // longer shrink.
            if (syncing()) return;
            data::Column* c = model_->column(s);
            if (!c) return;
            userAction([c, size] { c->setWidth(size); });
        });
        QObject::connect(table_, &QAbstractItemView::pressed, table_, [this](const QModelIndex& i) {
            // Everything needed from the index is read before the action. The click may run
            // dataset events that reload the model, after which the index would no longer be
            // valid.
            const int row = i.row() + 1, col = model_->modelColumn(i.column());
            data::Column* c = model_->column(i.column());
            const bool box = c && c->isCheckBox();
            const ui::Shift shift = table_->pressShift();
            userAction([this, row, col, box, shift] {
                grid_.clickCell(row, col, shift);
                // The toggle follows the click, so the clicked row has been made current, where
                // the grid allows it, before its value changes.
                if (box) grid_.toggleCheck(row, col);
            });
            sync(prop::Row);
        });
        QObject::connect(table_, &QAbstractItemView::doubleClicked, table_, [this](const QModelIndex& i) {
            const int row = i.row() + 1, col = model_->modelColumn(i.column());
            userAction([this, row, col] { grid_.dblClickCell(row, col); });
            sync(prop::Row);
        });
        QObject::connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, table_, [this](int v) {
            // The bar's value is the first row counted from 0, so a value of 7 makes row 8 the top
            // row. A value set by showCurrent() isn't sent back to the grid. The editor is moved
            // in both cases, because its cell has moved either way.
            if (!syncing()) userAction([this, v] { grid_.setTopRow(v + 1); });
            placeEditor();
        });
        QObject::connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, table_, [this](int) { placeEditor(); });
    }

    ~DBGridPeer() override {
        // The table owns the model and may have been freed first; the QPointer is then null. If
        // the table lives on, clearing the peer stops the model from asking a destroyed grid for
        // more rows.
        if (model_) model_->setPeer(nullptr);
    }

    // An empty property means everything changed. Changes to looks, columns or source reload the
    // model and set the widths again; changes to data, position or editing just redraw. A mere row
    // move also needs the refresh, since the cached cells hold the old row's highlighted look.
    void sync(ui::Property p) override {
        Peer::sync(p);
        const bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Parent) watcher_.watch({grid_.parentForm()});
            const bool looks = all || p == prop::Options || p == prop::DefaultRowHeight || p == prop::Font || p == prop::ParentFont;
            // The options come before the widths: hiding the indicator or the titles changes the
            // viewport that applyWidths() shares out.
            if (looks) applyOptions();
            if (looks || p == prop::Columns || p == prop::DataSource || p == prop::TitleFont) {
                model_->reload();
                applyWidths();
            } else if (p == prop::Data || p == prop::Row || p == prop::EditorMode || p == prop::EditText || p == prop::SelectedIndex ||
                       p == prop::TopRow || p == prop::ReadOnly || p == prop::DefaultDrawing || p == prop::Color || p == prop::Enabled ||
                       p == prop::SelectedRows) {
                model_->refresh();
            }
            showCurrent();
            placeEditor();
        });
    }

    void layoutChildren() override {
        // How many rows fit is the renderer's to tell the grid.
        if (table_->isVisible()) {
            // A viewport 205 pixels high with rows of 20 gives 10 rows; the partly visible one
            // isn't counted, and the result is at least 1. The grid is told just when the number
            // differs, so a layout pass that changes nothing sends no update. A hidden table is
            // skipped, as its height needn't be the final one.
            const int h = std::max(1, table_->verticalHeader()->defaultSectionSize());
            const int n = std::max(1, table_->viewport()->height() / h);
            if (n != grid_.visibleRowCount()) grid_.setVisibleRowCount(n);
        }
        quietly([&] {
            applyWidths();
            placeEditor();
        });
    }

    QSize preferredSize(int) const override { return {320, 120}; }

    // Ctrl+A selects every row of a multi-select grid.
    bool clipboardKey(ui::Key key) override {
        if (key != 'A' || !data::has(grid_.options(), data::GridOption::MultiSelect)) return false;
        grid_.selectAll();
        return true;
    }

private:
    void refresh() {
        // The model goes first, because currentIndex() accepts just rows the model has already
        // announced.
        model_->refresh();
        showCurrent();
        placeEditor();
    }

    void applyOptions() {
        const data::GridOption o = grid_.options();
        table_->horizontalHeader()->setVisible(data::has(o, data::GridOption::Titles));
        table_->verticalHeader()->setVisible(data::has(o, data::GridOption::Indicator));
        // Qt has a single switch for its grid lines, so either of the two options shows both
        // kinds.
        table_->setShowGrid(data::has(o, data::GridOption::ColLines) || data::has(o, data::GridOption::RowLines));
        table_->horizontalHeader()->setSectionResizeMode(
            data::has(o, data::GridOption::ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
        // The row must fit the table's font even if the grid asks for less. With a default height
        // of 17 and a font 16 pixels high, the choice is between 18 and 19, and 19 wins.
        const int h = std::max(grid_.defaultRowHeight() + 1, table_->fontMetrics().height() + 3);
        table_->verticalHeader()->setDefaultSectionSize(h);
    }

    // Each column at its width; the column that fills the room takes what
    // the others leave of the cells' area, never less than its own width.
    void applyWidths() {
        QHeaderView* head = table_->horizontalHeader();
        int fill = -1, others = 0;
        for (int s = 0; s < model_->columnCount(); ++s) {
            data::Column* c = model_->column(s);
            if (!c) continue;
            // The first column that fills the room is set aside until the others have been added
            // up. A second such column is treated like an ordinary one and gets its own width.
            if (fill < 0 && c->fillsRoom()) {
                fill = s;
                continue;
            }
            head->resizeSection(s, std::max(4, c->width()));
            // Adds the size the header really gave, not the one asked for, so the remainder is
            // exact.
            others += head->sectionSize(s);
        }
        // With a viewport of 300, other columns taking 180 and an own width of 90, the column gets
        // 120. In a viewport of 200 just 20 would be left, so it keeps 90 and the table scrolls
        // sideways.
        if (fill >= 0)
            head->resizeSection(fill,
                                std::max({4, model_->column(fill)->width(), table_->viewport()->width() - others}));
    }

    // Gives an invalid index when there is no current row, when that row isn't among those read so
    // far, or when the selected column is hidden. showCurrent() then clears Qt's current cell and
    // placeEditor() hides the editor.
    QModelIndex currentIndex() const {
        const int row = grid_.currentRow() - 1;
        const int sec = model_->sectionOf(grid_.selectedIndex());
        if (row < 0 || row >= model_->rowCount() || sec < 0) return {};
        return model_->index(row, sec);
    }

    // The dataset's row is Qt's current row; the grid's top row is Qt's.
    void showCurrent() {
        const QModelIndex idx = currentIndex();
        if (table_->currentIndex() != idx) {
            // NoUpdate moves the current cell without touching Qt's selection. Qt may scroll to a
            // new current cell on its own, which is why the grid's top row is applied after this.
            table_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        }
        QScrollBar* vs = table_->verticalScrollBar();
        const int top = grid_.topRow() - 1;
        if (vs->value() != top) vs->setValue(top);
    }

    void placeEditor() {
        const QModelIndex idx = currentIndex();
        const QRect r = idx.isValid() ? table_->visualRect(idx) : QRect();
        // An empty rectangle means there is no cell to cover, so the editor is hidden even though
        // the grid is still in editor mode.
        if (!grid_.editorMode() || r.isEmpty()) {
            editor_->hide();
            return;
        }
        editor_->setGeometry(r);
        // The column's looks (the draw event is not run outside painting).
        if (data::Column* c = model_->column(idx.column())) {
            editor_->setFont(toQFont(c->font(), table_->font()));
            editor_->setAlignment(cellAlignment(c->alignment()));
        }
        const QString text = toQString(grid_.editText());
        // The text is replaced just when it differs, because setText() drops the line edit's undo
        // history and cursor. The cursor then goes to the end in either case.
        if (editor_->text() != text) editor_->setText(text);
        editor_->setCursorPosition(static_cast<int>(text.size()));
        editor_->show();
        editor_->raise();
    }

    data::DBGrid& grid_;
    GridTable* table_ = nullptr;
    // A QPointer because the table owns the model; the destructor must be able to tell whether it
    // still exists.
    QPointer<DBGridModel> model_;
    QLineEdit* editor_ = nullptr;
    Watcher watcher_;
};

// ---------------------------------------------------------------- toolkit grid

// The looks a style gives (its unassigned values leave the ones given).
void applyStyle(const data::Style* s, ui::Font& font, ui::Color& brush) {
    // A missing style changes nothing, so callers can layer several styles by calling this once
    // for each, the strongest last.
    if (!s) return;
    if (s->hasFont()) {
        // The colour inside the style's font is ignored and the colour so far is kept. A style
        // that sets a font without a text colour therefore doesn't override the colour from the
        // layer below; just textColor() does.
        const ui::Color keep = font.color;
        font = s->font();
        font.color = keep;
    }
    if (s->color() != clDefault) brush = s->color();
    if (s->textColor() != clDefault) font.color = s->textColor();
}

// Pointers to the members of ViewStyles, so rewatch() can walk the same slots of both the view's
// styles and its style sheet. A slot left out of this list isn't observed, and a change to the
// style it holds won't repaint the grid.
constexpr ui::Ptr<data::Style> data::ViewStyles::*kStyleElements[] = {
    &data::ViewStyles::content, &data::ViewStyles::contentEven, &data::ViewStyles::contentOdd,
    &data::ViewStyles::inactive, &data::ViewStyles::selection, &data::ViewStyles::footer,
    &data::ViewStyles::group, &data::ViewStyles::groupByBox, &data::ViewStyles::header,
    &data::ViewStyles::indicator, &data::ViewStyles::preview, &data::ViewStyles::bandHeader,
};

// A strip under or over the table: segments spanning columns of the table
// (band captions, footer summaries), kept in line with the header as the
// table scrolls and its columns are resized.
class Strip : public QWidget {
public:
    // Both ends are sections of the table and belong to the segment, so a single column has first
    // equal to last. An invalid back or fore colour means the strip's palette is used.
    struct Segment {
        int first = 0, last = 0;
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft;
        QFont font;
        QColor back, fore;
    };
    Strip(QTableView* table, QWidget* parent, const QString& name) : QWidget(parent), table_(table) {
        setObjectName(name);
        setFocusPolicy(Qt::NoFocus);
    }
    // The strip is as high as the tallest font in use plus 6 pixels. Its own font counts too, so
    // an empty strip keeps a height. The height is fixed so that the layout gives the remaining
    // room to the table.
    void setSegments(std::vector<Segment> s) {
        segments_ = std::move(s);
        int h = fontMetrics().height();
        for (const Segment& g : segments_) h = std::max(h, QFontMetrics(g.font).height());
        setFixedHeight(h + 6);
        update();
    }
    const std::vector<Segment>& segments() const { return segments_; }
    // The strip's rectangle of a segment.
    QRect segmentRect(const Segment& s) const {
        QHeaderView* h = table_->horizontalHeader();
        // Segments may outlive the columns they were made for until the next refresh. Ones that no
        // longer fit give an empty rectangle, which painting skips.
        if (s.first < 0 || s.last >= h->count()) return {};
        // The header's positions already include the sideways scroll and may be negative. Sections
        // starting at 40 and 100, the second 60 wide, give 40 to 160 and thus a width of 120.
        const int x0 = h->sectionViewportPosition(s.first);
        const int x1 = h->sectionViewportPosition(s.last) + h->sectionSize(s.last);
        // The strip and the viewport aren't ancestors of each other, so the point goes up to the
        // shared window and down again. This adds the indicator's width when it is shown.
        const QPoint a = mapFrom(window(), table_->viewport()->mapTo(window(), QPoint(x0, 0)));
        return {a.x(), 0, x1 - x0, height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QPoint vp = mapFrom(window(), table_->viewport()->mapTo(window(), QPoint(0, 0)));
        // Without the clip, a segment scrolled partly out at the left would be drawn over the room
        // beside the indicator, where the table shows no cells.
        p.setClipRect(QRect(vp.x(), 0, table_->viewport()->width(), height()));
        for (const Segment& s : segments_) {
            const QRect r = segmentRect(s);
            if (r.isEmpty()) continue;
            if (s.back.isValid()) p.fillRect(r, s.back);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setFont(s.font);
            p.setPen(s.fore.isValid() ? s.fore : palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -3, 0), static_cast<int>(s.alignment | Qt::AlignVCenter), s.text);
        }
    }

private:
    QTableView* table_;
    std::vector<Segment> segments_;
};

// The columns a view shows, in order: a banded view's by band (columns of
// hidden bands stay hidden), grouped columns left out (their rows show them).
std::vector<data::GridColumn*> shownColumns(const data::GridDBTableView& v, std::vector<int>* bandOf) {
    // bandOf, when given, receives one entry for each returned column, in the same order, with -1
    // for no band. If band 0 holds A and B, band 1 is hidden and holds C, and D has no band, the
    // result is A, B, D with 0, 0, -1.
    std::vector<data::GridColumn*> out;
    auto add = [&](data::GridColumn* c, int band) {
        if (c->groupIndex() >= 0) return;
        out.push_back(c);
        if (bandOf) bandOf->push_back(band);
    };
    const auto* banded = dynamic_cast<const data::GridDBBandedTableView*>(&v);
    if (banded && banded->bandCount() > 0) {
        for (int b = 0; b < banded->bandCount(); ++b) {
            if (!banded->band(b).visible) continue;
            for (data::GridColumn* c : banded->bandColumns(b)) add(c, b);
        }
        // Columns whose band number isn't valid come after the banded ones. A column of a hidden
        // band has a valid number, so this loop doesn't bring it back.
        for (data::GridColumn* c : v.visibleColumns())
            if (c->bandIndex() < 0 || c->bandIndex() >= banded->bandCount()) add(c, -1);
    } else {
        for (data::GridColumn* c : v.visibleColumns()) add(c, -1);
    }
    return out;
}

// Shows whichever view of the grid is active, or an empty table when there is none. Rows count
// from 0 here as in the view, so no shift is needed, unlike in the data grid's model. A row may be
// a group heading: just its first cell has content, and GridPeer spans it over the columns.
class ViewModel : public QAbstractTableModel {
public:
    ViewModel(data::Grid& g, QWidget* view) : QAbstractTableModel(view), grid_(g), view_(view) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cols_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        return i.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    data::GridDBTableView* view() const { return shown_.get(); }
    data::GridColumn* column(int section) const {
        return section >= 0 && section < columnCount() ? cols_[static_cast<std::size_t>(section)].get() : nullptr;
    }
    int sectionOf(const data::GridColumn* c) const {
        // The test for c keeps a null argument from matching an entry whose pointer is itself
        // null.
        for (int s = 0; s < columnCount(); ++s)
            if (c && cols_[static_cast<std::size_t>(s)].get() == c) return s;
        return -1;
    }
    int bandOf(int section) const {
        return section >= 0 && section < columnCount() ? bands_[static_cast<std::size_t>(section)] : -1;
    }
    // Checks against the view's present row count rather than the announced one, because row()
    // reads the view's present list.
    bool groupRow(int row) const {
        data::GridDBTableView* v = view();
        return v && row >= 0 && row < v->rowCount() && v->row(row).kind == data::ViewRow::Kind::Group;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        data::GridDBTableView* v = view();
        // The row is tested twice: rows_ is what Qt was told, while the view may have lost rows
        // since and not yet been refreshed. Without the second test a repaint in between could
        // read past the view's rows.
        if (!v || !index.isValid() || index.row() >= rows_ || index.row() >= v->rowCount() ||
            index.column() >= columnCount())
            return {};
        switch (role) {
        case Qt::DisplayRole: case Qt::FontRole: case Qt::BackgroundRole: case Qt::ForegroundRole:
        case Qt::TextAlignmentRole: case Qt::CheckStateRole: break;
        default: return {};
        }
        const bool group = groupRow(index.row());
        if (group && index.column() > 0) return {};
        const data::ViewCellPaint p = paint(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole: {
            if (!group) return toQString(p.text);
            const data::ViewRow& r = v->row(index.row());
            // Each group level indents by four spaces, so level 2 starts after eight. The triangle
            // points down for an open group and to the right for a closed one.
            return QString(r.level * 4, QLatin1Char(' ')) + (r.expanded ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) +
                   toQString(p.text);
        }
        case Qt::CheckStateRole:
            if (group || p.check < 0) return {};
            return QVariant::fromValue(p.check == 1 ? Qt::Checked : p.check == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
        case Qt::FontRole: return toQFont(p.font, view_->font());
        case Qt::BackgroundRole: return brushOf(p.brush, view_);
        case Qt::ForegroundRole: return brushOf(p.font.color, view_);
        case Qt::TextAlignmentRole: return QVariant::fromValue(cellAlignment(group ? ui::Alignment::LeftJustify : p.alignment));
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        data::GridDBTableView* v = view();
        if (!v) return {};
        if (o == Qt::Vertical) {
            if (role == Qt::DisplayRole) return section == v->focusedRowIndex() ? QStringLiteral("\u25B6") : QString();
            return {};
        }
        data::GridColumn* c = column(section);
        if (!c) return {};
        ui::Font font;
        ui::Color brush = clDefault;
        // The view's header style is laid down first and the column's own over it, so the column
        // wins where both set a value.
        applyStyle(v->styleOf(&data::ViewStyles::header), font, brush);
        applyStyle(c->headerStyle.get(), font, brush);
        switch (role) {
        case Qt::DisplayRole: {
            QString t = toQString(c->caption());
            if (c->sortOrder() == data::SortOrder::Ascending) t += QStringLiteral(" \u25B2");
            if (c->sortOrder() == data::SortOrder::Descending) t += QStringLiteral(" \u25BC");
            return t;
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(cellAlignment(c->headerAlignmentHorz()));
        case Qt::FontRole: return toQFont(font, view_->font());
        case Qt::ForegroundRole: return ownColor(font.color) ? brushOf(font.color, view_) : QVariant();
        case Qt::BackgroundRole: return ownColor(brush) ? brushOf(brush, view_) : QVariant();
        default: return {};
        }
    }

    // The shown view and its columns: the same ones keep the view's scroll and sizes.
    void reload() {
        data::GridDBTableView* v = grid_.activeView();
        std::vector<int> bands;
        std::vector<data::GridColumn*> cols = v ? shownColumns(*v, &bands) : std::vector<data::GridColumn*>{};
        // Bands are compared as well as columns. A column can move to another band while the order
        // stays the same, and the captions above must then be divided anew.
        bool same = v == shown_.get() && cols.size() == cols_.size() && bands == bands_;
        for (std::size_t i = 0; same && i < cols.size(); ++i) same = cols[i] == cols_[i].get();
        if (!same) {
            beginResetModel();
            shown_ = v;
            cols_.assign(cols.begin(), cols.end());
            bands_ = std::move(bands);
            rows_ = v ? v->rowCount() : 0;
            cache_.clear();
            endResetModel();
            return;
        }
        refresh();
        if (!cols_.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    void refresh() {
        cache_.clear();
        data::GridDBTableView* v = view();
        resizeRows(*this, rows_, v ? v->rowCount() : 0);
        if (rows_ > 0 && !cols_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

    void beginInsert(int a, int b) { beginInsertRows({}, a, b); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int a, int b) { beginRemoveRows({}, a, b); }
    void endRemove() { endRemoveRows(); }

private:
    data::ViewCellPaint paint(int row, int section) const {
        const std::uint64_t key = cellKey(row, section);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        data::ViewCellPaint p;
        data::GridDBTableView* v = view();
        data::GridColumn* c = column(section);
        // The grid's focus is part of the cell's look but not of the cache key. That works because
        // GridPeer::watched() refreshes, and so empties the cache, when the form's focus moves.
        const bool focused = grid_.focused();
        guarded([&] { p = v->drawCell(row, c, focused); });
        // Without a selection style the focused record shows in the desktop's
        // selection colours, as the toolkit draws it by default.
        if (p.selected && p.brush == clWindow) {
            if (focused && !v->styleOf(&data::ViewStyles::selection)) {
                p.brush = clHighlight;
                p.font.color = clHighlightText;
            } else if (!focused && !v->options().hideSelection && !v->styleOf(&data::ViewStyles::inactive)) {
                p.brush = clBtnFace;
            }
        }
        cache_[key] = p;
        return p;
    }

    data::Grid& grid_;
    QWidget* view_;
    ui::Ptr<data::GridDBTableView> shown_;
    std::vector<ui::Ptr<data::GridColumn>> cols_;
    // The band of each entry in cols_, or -1; both lists are replaced together.
    std::vector<int> bands_;
    int rows_ = 0;
    mutable std::unordered_map<std::uint64_t, data::ViewCellPaint> cache_;
};

// Stacks the band captions, the table and the footer in one frame. News comes by two ways: sync()
// brings the grid's own changes, and the watcher brings those of the form, the active view, its
// columns and its styles. Both end in refresh() for new data or focus, or in reloadAll() when the
// structure or the looks may differ; reloadAll() also renews the list of watched components.
class GridPeer : public Peer {
public:
    GridPeer(Renderer& r, data::Grid& g)
        : Peer(r, g), grid_(g), watcher_([this](ui::Component& c, ui::Property p) { watched(c, p); }) {
        frame_ = new QFrame;
        frame_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        auto* box = new QVBoxLayout(frame_);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        table_ = new GridTable;
        table_->setParent(frame_);
        table_->setFrameStyle(QFrame::NoFrame);
        setUpTable(table_);
        bands_ = new Strip(table_, frame_, QStringLiteral("bands"));
        footer_ = new Strip(table_, frame_, QStringLiteral("footer"));
        box->addWidget(bands_);
        box->addWidget(table_, 1);
        box->addWidget(footer_);
        bands_->hide();
        footer_->hide();
        setWidget(frame_);
        // The frame is the peer's widget but the table handles the keys, so focus given to the
        // frame is passed on.
        frame_->setFocusProxy(table_);
        table_->setFocusPolicy(Qt::ClickFocus);
        model_ = new ViewModel(g, table_);
        // Setting a model gives the table a new selection model, so the connection to
        // currentChanged at the end of the constructor must come after this.
        table_->setModel(model_);
        // A view or a style freed: shown again once it is gone.
        watcher_.onGone = [this](ui::Component& c) {
            if (detached() || &c == grid_.parentForm()) return;
            QTimer::singleShot(0, &life_, [this] {
                if (!detached()) quietly([&] { reloadAll(); });
            });
        };

        QHeaderView* head = table_->horizontalHeader();
        auto strips = [this] {
            bands_->update();
            footer_->update();
        };
        QObject::connect(head, &QHeaderView::sectionResized, table_, [this, strips](int s, int, int size) {
            // The strips are repainted before the syncing test, because widths set by the peer
            // move the segments just as the user's dragging does.
            strips();
            if (syncing()) return;
            data::GridColumn* c = model_->column(s);
            if (c) userAction([c, size] { c->setWidth(size); });
        });
        QObject::connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, table_, strips);
        QObject::connect(head, &QHeaderView::sectionClicked, table_, [this](int s) {
            // The column and the view are held in ui::Ptr and tested inside the action, rather
            // than captured as raw pointers and assumed to exist.
            ui::Ptr<data::GridColumn> c(model_->column(s));
            ui::Ptr<data::GridDBTableView> v(model_->view());
            userAction([c, v] {
                if (v && c) v->clickHeader(c.get());
            });
            sync(prop::FocusedRecord);   // Qt moved its current cell to the column
        });
        QObject::connect(table_, &QAbstractItemView::pressed, table_, [this](const QModelIndex& i) {
            const int row = i.row();
            // Whether the row is a group is settled before the click, because the click may open
            // or close it and change which row has this number.
            const bool group = model_->groupRow(row);
            ui::Ptr<data::GridColumn> c(model_->column(i.column()));
            ui::Ptr<data::GridDBTableView> v(model_->view());
            userAction([this, v, c, row, group] {
                if (grid_.canFocus() && !grid_.focused()) grid_.setFocus();
                if (!v) return;
                // A group row belongs to no column, so none is passed, and a check-box column
                // under the press isn't toggled.
                v->clickRow(row, group ? nullptr : c.get());
                if (!group && c && c->isCheckBox()) v->toggleCheck(row, c.get());
            });
            sync(prop::FocusedRecord);
        });
        QObject::connect(table_, &QAbstractItemView::doubleClicked, table_, [this](const QModelIndex& i) {
            const int row = i.row();
            if (model_->groupRow(row)) return;   // the press opened or closed the group
            ui::Ptr<data::GridColumn> c(model_->column(i.column()));
            ui::Ptr<data::GridDBTableView> v(model_->view());
            userAction([v, c, row] {
                if (v) v->dblClickRow(row, c.get());
            });
            sync(prop::FocusedRecord);
        });
        // The arrows move Qt's current cell (the view has no keys of its
        // own): the dataset follows it.
        QObject::connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, table_,
                         [this](const QModelIndex& now, const QModelIndex&) { keyMoved(now); });
    }

    void sync(ui::Property p) override {
        Peer::sync(p);
        const bool all = p.empty();
        quietly([&] {
            // These changes can alter which view or columns are shown or how high the rows are.
            // The other branch redraws the cells that exist.
            if (all || p == prop::Levels || p == prop::ActiveView || p == prop::Parent || p == prop::Font || p == prop::ParentFont) {
                reloadAll();
            } else if (p == prop::FocusedRecord || p == prop::Color || p == prop::Enabled) {
                refresh();
            }
        });
    }

    bool nativeKey(ui::Key k) const override {
        // The keys with which Qt's table moves its current cell. keyMoved() then carries the move
        // over to the dataset.
        return k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT || k == VK_LEFT || k == VK_RIGHT ||
               k == VK_HOME || k == VK_END;
    }

    QSize preferredSize(int) const override { return {320, 150}; }

private:
    void watched(ui::Component& c, ui::Property p) {
        if (detached() || !widget()) return;
        quietly([&] {
            // The form is handled first and leaves in any case: of its many changes just the focus
            // matters here, and it must not fall through to the full reload at the end.
            if (&c == grid_.parentForm()) {
                if (p == prop::Focus || p == prop::ActiveControl) refresh();
                return;
            }
            if (p == prop::Name || p == prop::Tag) return;
            // The frequent changes of the view, its data and its focused cell, take the cheaper
            // path. Anything else, such as a column's caption or a style's colour, ends in
            // reloadAll().
            if (&c == model_->view() && (p == prop::Data || p == prop::FocusedRecord || p == prop::FocusedColumn)) {
                refresh();
                return;
            }
            reloadAll();
        });
    }

    void keyMoved(const QModelIndex& now) {
        // Lets through just moves made by a key. Mouse presses have their own handler, and
        // showCurrent() moves the current cell itself, which would otherwise send the dataset a
        // second move.
        if (syncing() || !table_->keyMoving() || !now.isValid()) return;
        ui::Ptr<data::GridDBTableView> v(model_->view());
        ui::Ptr<data::GridColumn> c(model_->column(now.column()));
        const int row = now.row();
        const bool group = model_->groupRow(row);
        userAction([v, c, row, group] {
            if (!v) return;
            if (!group) {
                // The row is checked again inside the action because the view is read there. Its
                // record number counts from 0 and moveToDisplayRow() takes a number from 1, hence
                // the added 1. A group row has no record to move to.
                if (db::DataSet* ds = v->dataSet(); ds && ds->active() && row < v->rowCount())
                    data::moveToDisplayRow(*ds, v->row(row).record + 1);
            }
            if (c && c->focusing()) v->setFocusedColumn(c.get());
        });
        sync(prop::FocusedRecord);
    }

    // Gathers what can change the picture; empty style slots and styles used twice are sorted out
    // by watch(). columns() is used rather than visibleColumns(), so that a column that isn't
    // shown can report being made visible.
    void rewatch() {
        std::vector<ui::Component*> list{grid_.parentForm()};
        if (data::GridDBTableView* v = grid_.activeView()) {
            list.push_back(v);
            for (auto el : kStyleElements) list.push_back((v->styles().*el).get());
            if (data::GridTableViewStyleSheet* sheet = v->styleSheet()) {
                list.push_back(sheet);
                for (auto el : kStyleElements) list.push_back((sheet->styles().*el).get());
            }
            for (data::GridColumn* c : v->columns()) {
                list.push_back(c);
                list.push_back(c->contentStyle.get());
                list.push_back(c->headerStyle.get());
                list.push_back(c->footerStyle.get());
            }
        }
        watcher_.watch(std::move(list));
    }

    void reloadAll() {
        rewatch();
        // The model comes first, since the header must have its sections before their sizes and
        // modes can be set.
        model_->reload();
        data::GridDBTableView* v = model_->view();
        if (v) {
            const data::TableViewOptions& o = v->options();
            table_->horizontalHeader()->setVisible(o.header);
            table_->verticalHeader()->setVisible(o.indicator);
            table_->setShowGrid(o.gridLines);
            ui::Font font;
            ui::Color brush = clWindow;
            applyStyle(v->styleOf(&data::ViewStyles::content), font, brush);
            // The row height follows the content style's font: a height of 16 gives 20, while a
            // height of 12 gives 16 and is raised to 18.
            const int h = QFontMetrics(toQFont(font, table_->font())).height() + 4;
            table_->verticalHeader()->setDefaultSectionSize(std::max(18, h));
            QHeaderView* head = table_->horizontalHeader();
            for (int s = 0; s < model_->columnCount(); ++s) {
                data::GridColumn* c = model_->column(s);
                if (!c) continue;
                // The width is set before the mode. In Stretch mode Qt then shares out the room
                // itself; in Interactive mode this width stands and the user can drag it.
                head->resizeSection(s, std::max(4, c->width()));
                // Columns that share the view's width; a check-box column keeps its own.
                head->setSectionResizeMode(s, o.columnAutoWidth && !c->isCheckBox() ? QHeaderView::Stretch
                                                                                    : QHeaderView::Interactive);
            }
        }
        refresh();
    }

    // Rows, group spans, footer, band captions and the current cell.
    void refresh() {
        model_->refresh();
        data::GridDBTableView* v = model_->view();
        // Spans belong to row numbers, and opening or closing a group shifts the rows below. They
        // are therefore dropped and set again on each refresh; an old span would hide the cells of
        // an ordinary row. A table of one column needs none.
        table_->clearSpans();
        const int cols = model_->columnCount();
        if (v && cols > 1) {
            for (int r = 0; r < model_->rowCount(); ++r)
                if (model_->groupRow(r)) table_->setSpan(r, 0, 1, cols);
        }
        showStrips(v);
        showCurrent(v);
    }

    Strip::Segment segment(int first, int last, const std::string& text, ui::Alignment a,
                           std::initializer_list<const data::Style*> styles) const {
        ui::Font font;
        ui::Color brush = clDefault;
        // Styles are applied in the order given, so the column's footer style comes out on top of
        // the view's.
        for (const data::Style* s : styles) applyStyle(s, font, brush);
        Strip::Segment g;
        g.first = first;
        g.last = last;
        g.text = toQString(text);
        g.alignment = toQtAlignment(a);
        g.font = toQFont(font, table_->font());
        if (ownColor(brush)) g.back = toQColor(brush, table_);
        if (ownColor(font.color)) g.fore = toQColor(font.color, table_);
        return g;
    }

    void showStrips(data::GridDBTableView* v) {
        const auto* banded = dynamic_cast<const data::GridDBBandedTableView*>(v);
        std::vector<Strip::Segment> bands;
        if (banded && banded->bandCount() > 0) {
            const data::Style* st = v->styleOf(&data::ViewStyles::bandHeader);
            // Joins neighbouring columns of the same band under one caption. Bands 0, 0, 1, -1
            // give a segment over sections 0 to 1 and one over section 2; section 3 has no band
            // and stays without a caption.
            for (int s = 0; s < model_->columnCount();) {
                const int b = model_->bandOf(s);
                int e = s;
                while (e + 1 < model_->columnCount() && model_->bandOf(e + 1) == b) ++e;
                if (b >= 0) {
                    const auto& band = banded->band(b);
                    bands.push_back(segment(s, e, band.caption, band.alignment, {st}));
                }
                s = e + 1;
            }
        }
        bands_->setSegments(std::move(bands));
        bands_->setVisible(banded && banded->bandCount() > 0);

        std::vector<Strip::Segment> foot;
        if (v && v->options().footer) {
            const data::Style* st = v->styleOf(&data::ViewStyles::footer);
            for (int s = 0; s < model_->columnCount(); ++s) {
                data::GridColumn* c = model_->column(s);
                if (!c || c->summaryKind() == data::SummaryKind::None) continue;
                std::string text;
                guarded([&] { text = v->footerText(c); });
                foot.push_back(segment(s, s, text, c->properties().alignment, {st, c->footerStyle.get()}));
            }
        }
        footer_->setSegments(std::move(foot));
        footer_->setVisible(v && v->options().footer);
    }

    void showCurrent(data::GridDBTableView* v) {
        QModelIndex idx;
        if (v) {
            const int row = v->focusedRowIndex();
            int sec = model_->sectionOf(v->focusedColumn());
            // With no focused column, or with one that is grouped or hidden, the first section
            // stands in, so the focused row is still current and can be scrolled to.
            if (sec < 0 && model_->columnCount() > 0) sec = 0;
            if (row >= 0 && row < model_->rowCount() && sec >= 0) idx = model_->index(row, sec);
        }
        if (table_->currentIndex() != idx) table_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        // Scrolls just when the focused row has changed. Otherwise each refresh would pull the
        // view back to it after the user had scrolled away.
        if (idx.isValid() && idx.row() != shownRow_) table_->scrollTo(idx);
        shownRow_ = idx.isValid() ? idx.row() : -1;
    }

    data::Grid& grid_;
    QFrame* frame_ = nullptr;
    GridTable* table_ = nullptr;
    Strip* bands_ = nullptr;
    Strip* footer_ = nullptr;
    ViewModel* model_ = nullptr;
    // The row last scrolled to, -1 for none.
    int shownRow_ = -1;
    Watcher watcher_;
    QObject life_;   // calls queued by the peer go with it
};

// ---------------------------------------------------------------- control grid

class CtrlGridWidget : public QFrame {
public:
    // Both are set by the peer, which knows the grid; the widget merely passes on its painting and
    // left presses.
    std::function<void(QPainter&)> paintPanels;
    std::function<void(QPoint)> pressed;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        QPainter p(this);
        if (paintPanels) paintPanels(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (pressed && e->button() == Qt::LeftButton) pressed(e->position().toPoint());
        QFrame::mousePressEvent(e);
    }
};

// One real panel with live controls sits over the current row's place, and the other places are
// painted pictures of it. A click on a picture goes to the grid, and the following sync moves the
// live panel there.
class CtrlGridPeer : public Peer {
public:
    CtrlGridPeer(Renderer& r, data::DBCtrlGrid& g) : Peer(r, g), grid_(g) {
        w_ = new CtrlGridWidget;
        w_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        w_->setContentsMargins(1, 1, 1, 1);
        setWidget(w_);
        watchContainer(w_);
        w_->paintPanels = [this](QPainter& p) { paintPanels(p); };
        w_->pressed = [this](QPoint at) {
            // The live panel is a child widget lying over its own place, so presses on it don't
            // arrive here. A press outside the places does nothing.
            for (int i = 0; i < grid_.panelCount(); ++i) {
                if (!slot(i).contains(at)) continue;
                userAction([this, i] { grid_.clickPanel(i); });
                sync(prop::Data);
                return;
            }
        };
    }

    QWidget* container() const override { return w_; }

    void sync(ui::Property p) override {
        Peer::sync(p);
        if (p.empty() || p == prop::Data || p == prop::TopRow || p == prop::RowCount || p == prop::ColCount || p == prop::PanelHeight ||
            p == prop::DataSource) {
            quietly([&] { layoutChildren(); });
        }
    }

    // The live panel sits at the current row's place (hidden without one).
    void layoutChildren() override {
        w_->update();
        ui::Panel* panel = grid_.panel();
        Peer* pp = panel ? renderer().peerOf(panel) : nullptr;
        // The panel may have no peer or no widget yet; there is nothing to place then.
        if (!pp || !pp->widget()) return;
        const int i = grid_.panelIndex();
        if (i < 0) {
            pp->widget()->hide();
            return;
        }
        pp->widget()->setGeometry(slot(i));
        pp->widget()->setVisible(panel->visible());
    }

    QSize preferredSize(int) const override {
        return {240, grid_.panelHeight() * grid_.rowCount() + 2};
    }

private:
    QRect slot(int i) const {
        const QRect inner = w_->contentsRect();
        // Places run along a row first. With 2 columns, place 3 is in column 1 of row 1, both
        // counted from 0. A column count of 0 is treated as 1 to avoid dividing by it. Pixels left
        // over by the division stay unused at the right.
        const int cols = std::max(1, grid_.colCount());
        const int sw = inner.width() / cols;
        const int sh = grid_.panelHeight();
        return {inner.left() + (i % cols) * sw, inner.top() + (i / cols) * sh, sw, sh};
    }

    // The rows without the live panel: each control of the panel where it
    // sits on it, the data controls with their row's texts.
    void paintPanels(QPainter& p) {
        ui::Panel* panel = grid_.panel();
        if (!panel) return;
        Peer* pp = renderer().peerOf(panel);
        QWidget* pw = pp ? pp->widget() : nullptr;
        const int current = grid_.panelIndex();
        for (int i = 0; i < grid_.panelCount(); ++i) {
            const QRect r = slot(i);
            p.setPen(w_->palette().color(QPalette::Mid));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            // The current place is covered by the live panel, and a place whose row is 0 has no
            // record to show. The dividing line is drawn for these as well.
            if (i == current || grid_.rowOfPanel(i) == 0) continue;
            std::vector<std::pair<ui::Control*, std::string>> texts;
            guarded([&] { texts = grid_.panelTexts(i); });
            auto place = [&](ui::Control* c) {
                Peer* cp = renderer().peerOf(c);
                QWidget* cw = cp ? cp->widget() : nullptr;
                // The widget's real position on the panel is preferred, also for a control nested
                // deeper; the model's bounds serve where there is no widget. The rectangle is then
                // moved to this place: a control at 10, 5 in a place starting at 0, 40 is drawn at
                // 10, 45.
                QRect cr = cw && pw ? QRect(cw->mapTo(pw, QPoint(0, 0)), cw->size())
                                    : QRect(c->left(), c->top(), c->width(), c->height());
                return cr.translated(r.topLeft());
            };
            // The clip keeps a control that reaches past the panel out of the neighbouring places.
            // The restore after the texts lifts it, or the next dividing line would be cut off.
            p.save();
            p.setClipRect(r);
            paintStatic(p, *panel, place);
            for (const auto& [c, text] : texts) {
                if (!c->visible()) continue;
                const QRect cr = place(c);
                // Labels are drawn as bare text; other controls get a filled box with a border, so
                // they look like edit fields.
                const bool boxed = dynamic_cast<ui::Label*>(c) == nullptr;
                if (boxed) {
                    p.fillRect(cr, w_->palette().color(QPalette::Base));
                    p.setPen(w_->palette().color(QPalette::Mid));
                    p.drawRect(cr.adjusted(0, 0, -1, -1));
                }
                Peer* cp = renderer().peerOf(c);
                p.setFont(cp && cp->widget() ? cp->widget()->font() : w_->font());
                p.setPen(w_->palette().color(QPalette::Text));
                p.drawText(boxed ? cr.adjusted(3, 0, -3, 0) : cr, Qt::AlignLeft | Qt::AlignVCenter, toQString(text));
            }
            p.restore();
        }
    }

    // The labels of the panel (the same on every row).
    template <class Place>
    void paintStatic(QPainter& p, ui::WinControl& parent, const Place& place) {
        for (ui::Control* c : parent.controls()) {
            // Data-bound controls are left out because the texts of their row are drawn
            // separately; drawing them here too would print two texts over each other. Hidden
            // controls are skipped together with what they contain.
            if (!c->visible() || dynamic_cast<data::DataBound*>(c)) continue;
            if (auto* l = dynamic_cast<ui::Label*>(c)) {
                Peer* cp = renderer().peerOf(c);
                p.setFont(cp && cp->widget() ? cp->widget()->font() : w_->font());
                p.setPen(w_->palette().color(QPalette::WindowText));
                p.drawText(place(c), Qt::AlignLeft | Qt::AlignVCenter, labelText(l->caption(), true));
            } else if (auto* w = dynamic_cast<ui::WinControl*>(c)) {
                // Looks inside nested containers. The same place function works at any depth, as
                // it measures from the panel.
                paintStatic(p, *w, place);
            }
        }
    }

    data::DBCtrlGrid& grid_;
    CtrlGridWidget* w_ = nullptr;
};

// ---------------------------------------------------------------- navigator

class NavigatorPeer : public Peer {
public:
    NavigatorPeer(Renderer& r, data::DBNavigator& n) : Peer(r, n), nav_(n) {
        w_ = new QFrame;
        auto* box = new QHBoxLayout(w_);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        // The theme's icon of each button's meaning; its sign where the theme has none.
        static const char* const glyphs[data::navigateButtonCount] = {
            "|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+", "\u2212", "\u25B2", "\u2714", "\u2716", "\u21BB"};
        // Both tables are read with the button's number, so their order must follow that of
        // NavigateBtn. A button added to the enum needs an entry in each at the same position.
        static constexpr ui::GlyphKind kinds[data::navigateButtonCount] = {
            ui::GlyphKind::First, ui::GlyphKind::Prior,  ui::GlyphKind::Next,   ui::GlyphKind::Last,
            ui::GlyphKind::Add,   ui::GlyphKind::Remove, ui::GlyphKind::Edit,   ui::GlyphKind::Save,
            ui::GlyphKind::Cancel, ui::GlyphKind::Refresh};
        for (int i = 0; i < data::navigateButtonCount; ++i) {
            const auto b = static_cast<data::NavigateBtn>(i);
            auto* button = new QToolButton(w_);
            button->setObjectName(QString::fromLatin1(data::navigateButtonName(b)));
            const QIcon icon = themeIcon(kinds[i]);
            if (icon.isNull()) button->setText(QString::fromUtf8(glyphs[i]));
            else button->setIcon(icon);
            // A click doesn't take the focus, so the control being edited keeps it while the
            // dataset acts.
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            box->addWidget(button, 1);
            QObject::connect(button, &QToolButton::clicked, button, [this, b] {
                userAction([this, b] { nav_.btnClick(b); });
                // The action may have moved to an end of the data or changed the dataset's state,
                // so the buttons' states are read again.
                sync(prop::ButtonState);
            });
            buttons_.push_back(button);
        }
        setWidget(w_);
    }

    void sync(ui::Property p) override {
        Peer::sync(p);
        // Other properties have no effect on the buttons and end here.
        if (!(p.empty() || p == prop::ButtonState || p == prop::VisibleButtons || p == prop::Enabled || p == prop::Flat ||
              p == prop::DataSource))
            return;
        quietly([&] {
            for (int i = 0; i < data::navigateButtonCount; ++i) {
                const auto b = static_cast<data::NavigateBtn>(i);
                QToolButton* button = buttons_[static_cast<std::size_t>(i)];
                button->setVisible(nav_.visibleButtons().has(b));
                button->setEnabled(nav_.buttonEnabled(b));
                button->setAutoRaise(nav_.flat());
            }
        });
    }

    QSize preferredSize(int) const override {
        int n = 0;
        for (int i = 0; i < data::navigateButtonCount; ++i)
            if (nav_.visibleButtons().has(static_cast<data::NavigateBtn>(i))) ++n;
        // Each visible button takes 25 pixels, so four give 100 by 25. With none visible the width
        // of one is kept.
        return {std::max(1, n) * 25, 25};
    }

private:
    data::DBNavigator& nav_;
    QFrame* w_ = nullptr;
    std::vector<QToolButton*> buttons_;
};

// ---------------------------------------------------------------- picture

class PictureWidget : public QFrame {
public:
    QPixmap pixmap;
    bool stretch = false, center = true;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (pixmap.isNull()) return;
        QPainter p(this);
        const QRect r = contentsRect();
        p.setClipRect(r);
        // Stretching fills the whole area and doesn't keep the picture's proportions; otherwise
        // its own size is used.
        const QSize s = stretch ? r.size() : pixmap.size();
        QPoint at = r.topLeft();
        // A picture 60 wide in an area of 100 starts at 20. A larger one gets a negative offset,
        // so the clip cuts it on both sides and its middle stays visible.
        if (center && !stretch) at += QPoint((r.width() - s.width()) / 2, (r.height() - s.height()) / 2);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(at, s), pixmap);
    }
};

class DBImagePeer : public Peer {
public:
    DBImagePeer(Renderer& r, data::DBImage& i) : Peer(r, i), image_(i) {
        w_ = new PictureWidget;
        w_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        w_->setBackgroundRole(QPalette::Base);
        w_->setAutoFillBackground(true);
        setWidget(w_);
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            // The picture is converted just when it has changed; the flags are simply read on each
            // sync.
            if (p.empty() || p == prop::Picture) w_->pixmap = toPixmap(image_.picture());
            w_->stretch = image_.stretch();
            w_->center = image_.center();
            w_->update();
        });
    }
    QSize preferredSize(int) const override { return {105, 105}; }

private:
    data::DBImage& image_;
    PictureWidget* w_ = nullptr;
};

} // namespace

void registerDataPeers() {
    registerStandardPeers();
    PeerRegistry& reg = PeerRegistry::global();
    // The first name stands for all five, which are added together, so repeated calls don't
    // register the peers twice.
    if (reg.has("TDBGrid")) return;
    // The cast isn't checked at run time. It relies on a component being looked up under the name
    // that belongs to its class, which holds for the other entries too.
    reg.add("TDBGrid", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<DBGridPeer>(r, static_cast<data::DBGrid&>(c));
    });
    reg.add("TcxGrid", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<GridPeer>(r, static_cast<data::Grid&>(c));
    });
    reg.add("TDBCtrlGrid", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<CtrlGridPeer>(r, static_cast<data::DBCtrlGrid&>(c));
    });
    reg.add("TDBNavigator", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<NavigatorPeer>(r, static_cast<data::DBNavigator&>(c));
    });
    reg.add("TDBImage", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<DBImagePeer>(r, static_cast<data::DBImage&>(c));
    });
}

} // namespace ui::qt
