/*
 * Shows a dataset as a grid of rows and columns and lets the user move, select and edit in it.
 * Dataset events come in through Link, which passes them to the grid unless rows are being read
 * for display. Input goes the other way: key and mouse handlers commit the cell editor first, then
 * move the dataset, and the resulting events refresh the grid. Cell text is read by visiting each
 * row in a callback, and a copy is kept for rows that can't be read later. Selected rows are held
 * as bookmarks keyed by row id, so they don't depend on display positions.
 */
#include "ui/data/dbgrid.h"

#include <algorithm>

#include "core/errors.h"
#include "core/utf.h"
#include "ui/data/rows.h"
#include "ui/dialogs.h"

namespace ui::data {

// ---------------------------------------------------------------- link

class DBGrid::Link : public db::DataLink {
public:
    explicit Link(DBGrid& g) : grid_(g) {}

protected:
    void activeChanged() override {
        // Events raised while rows are being read are dropped, here and in the other handlers.
        // Passed on, they would start new reads in the middle of the first one: dataChanged, for
        // example, calls pruneSelection, which reads rows itself.
        if (readingRows()) return;
        // Bookmarks of another opening would name positions, not the rows selected.
        grid_.selectedRows_.clear();
        // The anchor is a display row number, so it means nothing in another opening.
        grid_.anchorRow_ = 0;
        grid_.layoutChanged();
    }
    void dataSetChanged() override {
        if (!readingRows()) grid_.dataChanged();
    }
    void recordChanged(db::Field* f) override {
        if (!readingRows()) grid_.recordChanged(f);
    }
    void dataSetScrolled() override {
        if (!readingRows()) grid_.scrolled();
    }
    void editingChanged() override {
        if (!readingRows()) grid_.editingChanged();
    }
    void layoutChanged() override {
        if (!readingRows()) grid_.layoutChanged();
    }
    void updateData() override {
        if (!readingRows()) grid_.updateData();
    }

private:
    DBGrid& grid_;
};

// ---------------------------------------------------------------- Column

Column::Column(DBGrid& grid, std::string fieldName) : grid_(grid), fieldName_(std::move(fieldName)) {}

// Searched by identity on each call, so the answer follows moves and removals. A column not in the
// grid's list, such as one still being built, gives -1.
int Column::index() const {
    for (int i = 0; i < grid_.columnCount(); ++i)
        if (grid_.column(i) == this) return i;
    return -1;
}

// The setters end here, and apart from setCheckBox they do so only when the value really differs.
// The grid then drops its remembered cell texts and announces the change.
void Column::changed() { grid_.columnChanged(); }

void Column::setFieldName(const std::string& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    changed();
}

// The field is looked up by name on each call and not kept, so a column survives the dataset being
// closed and reopened. With no dataset, a closed one or no field name the result is null, and
// callers have to test for it.
db::Field* Column::field() const {
    db::DataSet* d = grid_.dataSet();
    if (!d || !d->active() || fieldName_.empty()) return nullptr;
    return d->findField(fieldName_);
}

// The column's own caption wins, then the label of the field, then the bare field name, which is
// what shows while the dataset is closed.
std::string Column::titleCaption() const {
    if (!title_.caption.empty()) return title_.caption;
    if (db::Field* f = field()) return f->displayLabel();
    return fieldName_;
}

void Column::setTitleCaption(const std::string& c) {
    if (c == title_.caption) return;
    title_.caption = c;
    changed();
}

void Column::setTitleAlignment(Alignment a) {
    if (a == title_.alignment) return;
    title_.alignment = a;
    changed();
}

void Column::setTitleFont(const Font& f) {
    if (f == title_.font) return;
    title_.font = f;
    changed();
}

void Column::setTitleColor(Color c) {
    if (c == title_.color) return;
    title_.color = c;
    changed();
}

void Column::setAlignment(Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    changed();
}

void Column::setWidth(int w) {
    if (w == width_) return;
    width_ = w;
    changed();
}

void Column::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    changed();
}

void Column::setFillsRoom(bool v) {
    if (v == fillsRoom_) return;
    fillsRoom_ = v;
    changed();
}

void Column::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    changed();
}

void Column::setFont(const Font& f) {
    if (f == font_) return;
    font_ = f;
    changed();
}

void Column::setReadOnly(bool v) {
    if (v == readOnly_) return;
    readOnly_ = v;
    changed();
}

// The two strings are compared with the field's text: drawCell derives the tick from them and
// toggleCheck writes one of them back.
void Column::setCheckBox(const std::string& checked, const std::string& unchecked) {
    checkBox_ = true;
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    changed();
}

// ---------------------------------------------------------------- DBGrid

DBGrid::DBGrid(Component* owner) : WinControl(owner), link_(std::make_unique<Link>(*this)) {
    setTabStop(true);
    setColor(clWindow);
}

DBGrid::~DBGrid() = default;

db::DataSource* DBGrid::dataSource() const { return link_->dataSource(); }
db::DataSet* DBGrid::dataSet() const { return link_->dataSet(); }

void DBGrid::setDataSource(db::DataSource* s) {
    if (s == link_->dataSource()) return;
    // Closing the editor first means updateData finds nothing to write, so text still pending for
    // the old source is dropped and not sent to a field of the new one.
    editorMode_ = false;
    link_->setDataSource(s);   // the columns follow (activeChanged)
    changed(prop::DataSource);
}

Column* DBGrid::addColumn(const std::string& fieldName, const std::string& title) {
    // The first explicit column throws away those built from the fields. From then on custom_
    // keeps buildDefaultColumns from replacing the list, until clearColumns resets it.
    if (!custom_) {
        columns_.clear();
        custom_ = true;
    }
    columns_.push_back(std::unique_ptr<Column>(new Column(*this, fieldName)));
    Column* c = columns_.back().get();
    c->title_.caption = title;
    if (db::Field* f = c->field()) {
        // Seven pixels per character: a display width of 20 asks for 140, unless the column's
        // initial width is already larger. The members are set directly so that one notification,
        // at the end, covers them all.
        c->width_ = std::max(c->width_, f->displayWidth() * 7);
        if (db::isNumericType(f->dataType())) c->alignment_ = Alignment::RightJustify;
    }
    columnChanged();
    return c;
}

void DBGrid::removeColumn(int index) {
    if (index < 0 || index >= columnCount()) return;
    columns_.erase(columns_.begin() + index);
    // Keeps the selected index inside the list: with three columns and index 2 selected, removing
    // one leaves two columns and selects index 1. With no columns left it is 0.
    if (selected_ >= columnCount()) selected_ = std::max(0, columnCount() - 1);
    columnChanged();
}

void DBGrid::clearColumns() {
    columns_.clear();
    // Must be cleared before buildDefaultColumns, which returns at once while custom_ is set.
    custom_ = false;
    selected_ = 0;
    buildDefaultColumns();
    columnChanged();
}

Column* DBGrid::column(int index) const {
    if (index < 0 || index >= columnCount()) return nullptr;
    return columns_[static_cast<std::size_t>(index)].get();
}

// The first match wins when several columns show the same field.
Column* DBGrid::columnByField(const std::string& fieldName) const {
    for (const auto& c : columns_)
        if (sameName(c->fieldName(), fieldName)) return c.get();
    return nullptr;
}

void DBGrid::moveColumn(int from, int to) {
    if (from < 0 || from >= columnCount() || to < 0 || to >= columnCount() || from == to) return;
    auto c = std::move(columns_[static_cast<std::size_t>(from)]);
    // The target counts positions after the removal, so it is the column's final index: moving 0
    // to 2 in A B C D gives B C A D.
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(c));
    // Without this the next layout change would rebuild the columns in field order and undo the
    // move.
    custom_ = true;
    columnChanged();
}

void DBGrid::columnChanged() {
    // Remembered texts are filed by column position, so they no longer fit once the list or a
    // column changes.
    shown_.clear();
    changed(prop::Columns);
}

// Stores a cell's text under its record number, not its display row. Only the Browse state stores
// anything. Both levels grow on demand: record 5, column 2 makes shown_ at least 5 rows long and
// gives entry 4 at least 3 cells.
void DBGrid::remember(int row, int col, const std::string& text) {
    db::DataSet* d = dataSet();
    if (!d || d->state() != db::DataSetState::Browse || col < 0) return;
    const int rec = recordOfDisplayRow(*d, row);
    if (rec <= 0) return;
    if (shown_.size() < static_cast<std::size_t>(rec)) shown_.resize(static_cast<std::size_t>(rec));
    auto& r = shown_[static_cast<std::size_t>(rec - 1)];
    if (r.size() <= static_cast<std::size_t>(col)) r.resize(static_cast<std::size_t>(col) + 1);
    r[static_cast<std::size_t>(col)] = text;
}

// The reading side of remember. It works in any dataset state, and a cell never stored gives an
// empty string.
std::string DBGrid::remembered(int row, int col) const {
    db::DataSet* d = dataSet();
    if (!d || col < 0) return {};
    const int rec = recordOfDisplayRow(*d, row);
    if (rec <= 0 || static_cast<std::size_t>(rec) > shown_.size()) return {};
    const auto& r = shown_[static_cast<std::size_t>(rec - 1)];
    return static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : std::string();
}

void DBGrid::buildDefaultColumns() {
    if (custom_) return;
    columns_.clear();
    db::DataSet* d = dataSet();
    // A closed dataset leaves the grid with no columns at all, so code that uses the selected
    // column has to cope with null.
    if (!d || !d->active()) return;
    for (int i = 0; i < d->fieldCount(); ++i) {
        db::Field& f = d->field(i);
        if (!f.visible()) continue;
        auto c = std::unique_ptr<Column>(new Column(*this, f.fieldName()));
        // Wide enough for the value and for the title above it, as the platform's default columns are.
        const int title = static_cast<int>(core::toUtf16(f.displayLabel()).size());
        // The value counts for at most 40 characters, the title for its full length in UTF-16
        // units, and the result is never under 64. A field 10 wide with a 12-character title gets
        // 12 * 7 + 4 = 88; one 100 wide with a short title gets 40 * 7 + 4 = 284.
        c->width_ = std::max(64, std::max(std::min(f.displayWidth(), 40), title) * 7 + 4);
        if (db::isNumericType(f.dataType())) c->alignment_ = Alignment::RightJustify;
        columns_.push_back(std::move(c));
    }
}

void DBGrid::setOptions(GridOption o) {
    if (o == options_) return;
    options_ = o;
    // hideEditor discards text not yet written, so switching editing off abandons a pending
    // change. The same holds for setReadOnly.
    if (!has(o, GridOption::Editing)) hideEditor();
    if (!has(o, GridOption::MultiSelect)) clearSelection();
    changed(prop::Options);
}

void DBGrid::setReadOnly(bool v) {
    if (v == readOnly_) return;
    readOnly_ = v;
    if (v) hideEditor();
    changed(prop::ReadOnly);
}

// ---------------------------------------------------------------- rows

int DBGrid::rowCount() const {
    db::DataSet* d = dataSet();
    return d ? readDisplayRowCount(*d) : 0;
}

bool DBGrid::canFetchMore() const {
    db::DataSet* d = dataSet();
    return d && canFetchMoreDisplayRows(*d);
}

int DBGrid::fetchMore(int rows) {
    db::DataSet* d = dataSet();
    // A request for zero or fewer rows still asks for one.
    return d ? fetchMoreDisplayRows(*d, std::max(1, rows)) : 0;
}

int DBGrid::currentRow() const {
    db::DataSet* d = dataSet();
    return d ? currentDisplayRow(*d) : 0;
}

void DBGrid::setVisibleRowCount(int n) {
    n = std::max(1, n);
    if (n == visibleRows_) return;
    visibleRows_ = n;
    followCurrent();
    changed(prop::VisibleRowCount);
}

void DBGrid::setTopRow(int row) {
    // Rows count from 1. With 100 rows and 20 visible the last top row is 81, which leaves the
    // final page full; with fewer rows than fit it is 1. The current row isn't moved and may end
    // up out of view.
    const int maxTop = std::max(1, rowCount() - visibleRows_ + 1);
    row = std::clamp(row, 1, maxTop);
    if (assign(topRow_, row, prop::TopRow)) changed(prop::Data);
}

// Scrolls just far enough to show the current row. With 10 rows visible and top row 6, current row
// 3 makes the top 3, and current row 20 makes it 11. The last clamp pulls the view back when rows
// have gone. Callers raise their own change notification afterwards.
void DBGrid::followCurrent() {
    const int cur = currentRow();
    int top = topRow_;
    if (cur > 0 && cur < top) top = cur;
    if (cur >= top + visibleRows_) top = cur - visibleRows_ + 1;
    const int maxTop = std::max(1, rowCount() - visibleRows_ + 1);
    top = std::clamp(top, 1, maxTop);
    assign(topRow_, top, prop::TopRow);
}

void DBGrid::scrollBy(int rows) {
    db::DataSet* d = dataSet();
    if (!d || !d->active() || rows == 0) return;
    // Commit before the move, so the typed text reaches the record it was typed in.
    commitEditor();
    d->moveBy(rows);
}

void DBGrid::setSelectedIndex(int index) {
    if (columnCount() == 0) {
        selected_ = 0;
        return;
    }
    index = std::clamp(index, 0, columnCount() - 1);
    if (index == selected_) return;
    // Has to come before selected_ changes, because updateData finds the field to write through
    // selected_. OnColExit likewise still sees the old column, and OnColEnter the new one.
    // Selecting the same index again returns earlier and raises neither event.
    commitEditor();
    OnColExit(this);
    selected_ = index;
    // With AlwaysShowEditor the editor reopens on the new cell, if that cell can be edited, and is
    // loaded with the field's text as unmodified. Otherwise moving to another column closes it.
    editorMode_ = has(options_, GridOption::AlwaysShowEditor) && canEditCell();
    if (editorMode_) {
        db::Field* f = fieldOf(selected_);
        editText_ = f ? f->text() : std::string();
        editModified_ = false;
    }
    changed(prop::SelectedIndex);
    OnColEnter(this);
}

db::Field* DBGrid::selectedField() const { return fieldOf(selected_); }

void DBGrid::setSelectedField(db::Field* f) {
    if (!f) return;
    for (int i = 0; i < columnCount(); ++i)
        if (fieldOf(i) == f) {
            setSelectedIndex(i);
            return;
        }
}

db::Field* DBGrid::fieldOf(int col) const {
    Column* c = column(col);
    return c ? c->field() : nullptr;
}

int DBGrid::firstVisibleColumn() const {
    for (int i = 0; i < columnCount(); ++i)
        if (column(i)->visible()) return i;
    return 0;
}

// Looks from the neighbour of the given column onward and returns -1 at the edge, which callers
// take as staying put. The step must not be 0, or the index would never advance.
int DBGrid::nextVisibleColumn(int from, int step) const {
    for (int i = from + step; i >= 0 && i < columnCount(); i += step)
        if (column(i)->visible()) return i;
    return -1;
}

// ---------------------------------------------------------------- dataset events

void DBGrid::layoutChanged() {
    // Columns made from the fields are made again when the fields may have changed.
    if (!custom_) {
        buildDefaultColumns();
        changed(prop::Columns);
    }
    dataChanged();
}

void DBGrid::dataChanged() {
    pruneSelection();
    db::DataSet* d = dataSet();
    if (!d || !d->active()) editorMode_ = false;
    // Outside Browse the texts are kept, because remember stores nothing there and a cleared cell
    // could not be filled again while the edit lasts.
    if (!d || d->state() == db::DataSetState::Browse || !d->active()) shown_.clear();
    // Only an untouched editor is reloaded; text the user has typed survives a refresh of the
    // data.
    if (editorMode_ && !editModified_) {
        db::Field* f = selectedField();
        editText_ = f ? f->text() : std::string();
    }
    followCurrent();
    changed(prop::Data);
}

void DBGrid::recordChanged(db::Field* f) {
    // Keeps the open editor in step with a value set elsewhere, unless the user has typed
    // something. A null field leaves the text as it is.
    if (editorMode_ && !editModified_ && (!f || f == selectedField())) editText_ = f ? f->text() : editText_;
    changed(prop::Data);
}

void DBGrid::scrolled() {
    // A new row closes the editor unless AlwaysShowEditor is on, and then it is loaded from the
    // new row. The modified flag is cleared because any text belonged to the row just left; the
    // grid's own handlers commit before they move.
    editorMode_ = editorMode_ && has(options_, GridOption::AlwaysShowEditor);
    editModified_ = false;
    if (editorMode_) {
        db::Field* f = selectedField();
        editText_ = f ? f->text() : std::string();
    }
    followCurrent();
    changed(prop::Row);
}

void DBGrid::editingChanged() { changed(prop::Data); }

// ---------------------------------------------------------------- rows selected

db::Bookmark DBGrid::bookmarkOfRow(int row) const {
    db::DataSet* d = dataSet();
    db::Bookmark b;
    // The bookmark has to be taken inside the callback, while the dataset stands on that row. A
    // row that can't be read leaves the default bookmark, which is why callers check valid().
    if (d && d->active()) readDisplayRow(*d, row, [&] { b = d->bookmark(); });
    return b;
}

bool DBGrid::isSelected(const db::Bookmark& b) const {
    if (!b.valid()) return false;
    auto it = selectedRows_.find(b.rowId);
    // The row id alone isn't enough: a bookmark from another opening may carry the same id for a
    // different row.
    return it != selectedRows_.end() && it->second.opening == b.opening;
}

bool DBGrid::currentRowSelected() const {
    db::DataSet* d = dataSet();
    if (!d || !d->active() || selectedRows_.empty()) return false;
    return isSelected(d->bookmark());
}

bool DBGrid::rowSelected(int row) const {
    // Testing for an empty selection first spares drawCell an extra row read for each cell it
    // paints.
    if (!multiSelect() || selectedRows_.empty()) return false;
    return isSelected(bookmarkOfRow(row));
}

void DBGrid::selectionChanged() { changed(prop::SelectedRows); }

void DBGrid::setRowSelected(const db::Bookmark& b, bool select) {
    // Nothing happens for a row already in the wanted state, so the notification is raised only on
    // a real change.
    if (!b.valid() || select == isSelected(b)) return;
    if (select) selectedRows_[b.rowId] = b;
    else selectedRows_.erase(b.rowId);
    selectionChanged();
}

// The result tells whether there was a row to act on, not whether its state changed.
bool DBGrid::selectCurrentRow(bool select) {
    db::DataSet* d = dataSet();
    if (!multiSelect() || !d || !d->active()) return false;
    const db::Bookmark b = d->bookmark();
    if (!b.valid()) return false;
    setRowSelected(b, select);
    return true;
}

void DBGrid::selectRange(int from, int to) {
    // The ends may come in either order. Rows are only added, and each newly selected one raises
    // its own notification; rows without a valid bookmark are passed over.
    if (from > to) std::swap(from, to);
    for (int row = std::max(1, from); row <= to; ++row) setRowSelected(bookmarkOfRow(row), true);
}

void DBGrid::selectAll() {
    db::DataSet* d = dataSet();
    if (!multiSelect() || !d || !d->active()) return;
    // Rows not fetched yet can't be bookmarked, so everything is fetched first, 256 at a time. The
    // test for more than 0 ends the loop if a fetch brings nothing although more was promised.
    while (canFetchMore() && fetchMore(256) > 0) {
    }
    selectedRows_.clear();
    // Fills the map directly instead of through setRowSelected, so one notification covers all
    // rows.
    for (int row = 1; row <= rowCount(); ++row)
        if (db::Bookmark b = bookmarkOfRow(row); b.valid()) selectedRows_[b.rowId] = b;
    selectionChanged();
}

void DBGrid::clearSelection() {
    // Reset even when nothing is selected, hence before the early return: a plain click also
    // leaves an anchor.
    anchorRow_ = 0;
    if (selectedRows_.empty()) return;
    selectedRows_.clear();
    selectionChanged();
}

void DBGrid::pruneSelection() {
    db::DataSet* d = dataSet();
    if (selectedRows_.empty()) return;
    if (!d || !d->active()) {
        selectedRows_.clear();
        return;
    }
    // Rows deleted or filtered out leave the selection: what stays is what the
    // rows read still hold (a selected row is always one of them).
    std::unordered_map<std::uint64_t, db::Bookmark> kept;
    const int n = readDisplayRowCount(*d);
    // Stops as soon as all selected rows are found. If three rows are selected and the last of
    // them is row 10, ten rows are read however long the list is.
    for (int row = 1; row <= n && kept.size() < selectedRows_.size(); ++row)
        if (db::Bookmark b = bookmarkOfRow(row); isSelected(b)) kept[b.rowId] = b;
    selectedRows_ = std::move(kept);
}

std::vector<db::Bookmark> DBGrid::selectedRows() const {
    std::vector<db::Bookmark> r;
    db::DataSet* d = dataSet();
    if (!d || !d->active() || selectedRows_.empty()) return r;
    // The rows read, in order; a selected row is always one of them.
    const int n = readDisplayRowCount(*d);
    for (int row = 1; row <= n && r.size() < selectedRows_.size(); ++row)
        if (db::Bookmark b = bookmarkOfRow(row); isSelected(b)) r.push_back(b);
    return r;
}

// Runs fn with the dataset placed on each selected row in turn, in display order, then goes back
// to the starting row. The list is a copy made beforehand, so fn may change the selection without
// disturbing the walk. Attached controls stay disabled meanwhile.
void DBGrid::forEachSelectedRow(const std::function<void()>& fn) {
    db::DataSet* d = dataSet();
    if (!d || !d->active()) return;
    const std::vector<db::Bookmark> rows = selectedRows();
    if (rows.empty()) return;
    commitEditor();
    const db::Bookmark back = d->bookmark();
    d->disableControls();
    // The controls come back on however the walk ends, even when the way back
    // to the row fails (a pending edit refused on leaving it).
    struct Religa {
        db::DataSet* d;
        ~Religa() { d->enableControls(); }
    } religa{d};
    auto volta = [&] {
        // The starting row may have been deleted by fn; the dataset then stays where the walk
        // ended.
        if (back.valid() && d->bookmarkValid(back)) d->gotoBookmark(back);
    };
    try {
        for (const db::Bookmark& b : rows) {
            if (!d->bookmarkValid(b)) continue;   // gone meanwhile
            d->gotoBookmark(b);
            fn();
        }
    } catch (...) {
        // A failure on the way back is swallowed here so that the first exception is the one the
        // caller gets.
        try {
            volta();
        } catch (...) {
        }
        throw;
    }
    // Outside the try block, so after a normal walk a failure to return does reach the caller.
    volta();
}

// ---------------------------------------------------------------- drawing

Rect DBGrid::cellRect(int row, int col) const {
    // Hidden columns take no room, and each visible one adds a pixel for the grid line. With the
    // indicator and two visible columns of 64 and 100, column 2 starts at 11 + 65 + 101 = 177.
    int x = has(options_, GridOption::Indicator) ? 11 : 0;
    for (int i = 0; i < col && i < columnCount(); ++i)
        if (column(i)->visible()) x += column(i)->width() + 1;
    const int titleH = has(options_, GridOption::Titles) ? rowHeight_ + 1 : 0;
    // With titles, a row height of 17 and top row 3, row 5 starts at 18 + 2 * 18 = 54. Rows above
    // the top row come out above the data area.
    const int y = titleH + (row - topRow_) * (rowHeight_ + 1);
    const int w = column(col) ? column(col)->width() : 0;
    return {x, y, x + w, y + rowHeight_};
}

std::string DBGrid::cellText(int row, int col) {
    db::DataSet* d = dataSet();
    Column* c = column(col);
    if (!d || !c) return {};
    // The open editor's text comes first, then the field's value, then the remembered copy if the
    // row can't be read.
    if (editorMode_ && row == currentRow() && col == selected_) return editText_;
    std::string text;
    bool read = readDisplayRow(*d, row, [&] {
        if (db::Field* f = c->field()) text = f->displayText();
    });
    if (!read) return remembered(row, col);
    remember(row, col, text);
    return text;
}

CellPaint DBGrid::drawCell(int row, int col) {
    CellPaint out;
    db::DataSet* d = dataSet();
    Column* c = column(col);
    if (!d || !c) return out;
    const bool current = row == currentRow();
    const bool rowSelect = has(options_, GridOption::RowSelect);
    const bool showSel = focused() || has(options_, GridOption::AlwaysShowSelection);
    GridDrawState state = GridDrawState::None;
    if (current && (rowSelect || col == selected_)) {
        state = state | GridDrawState::Selected;
        if (focused()) state = state | GridDrawState::Focused;
    }
    // The rows selected show as selected whether or not the grid has the focus.
    const bool marked = rowSelected(row);
    if (marked) state = state | GridDrawState::Selected;
    Font font = c->font();
    Color brush = c->color();
    // The current cell is highlighted only with focus or AlwaysShowSelection, while rows in the
    // multiple selection always qualify. The state keeps Selected even when no highlight is used,
    // so a drawing handler can still tell.
    if (has(state, GridDrawState::Selected) && (showSel || marked) && !(editorMode_ && col == selected_)) {
        brush = clHighlight;
        font.color = clHighlightText;
    }
    const Rect rect = cellRect(row, col);
    bool read = readDisplayRow(*d, row, [&] {
        // Drawing happens inside the callback because fields hold this row's values only there.
        // The handler runs after the default drawing and can draw over it; with default drawing
        // off, it does all of it.
        canvas_.reset(font, brush);
        if (defaultDrawing_) defaultDrawColumnCell(rect, col, c, state);
        OnDrawColumnCell(this, rect, col, c, state);
    });
    if (!read) {
        canvas_.reset(font, brush);
        canvas_.textRect(rect, remembered(row, col), c->alignment());
    }
    out.state = state;
    if (c->isCheckBox()) {
        std::string value;
        readDisplayRow(*d, row, [&] {
            if (db::Field* f = c->field()) value = f->isNull() ? std::string() : f->asString();
        });
        // 1 is ticked, 0 unticked, 2 neither. With "Y" and "N" as the two values, "Y" gives 1, "N"
        // gives 0 and "X" gives 2.
        out.check = value == c->valueChecked() ? 1 : value == c->valueUnchecked() ? 0 : 2;
    }
    // The last text drawn is what the cell reports and remembers, so text painted by a handler
    // replaces the field's own.
    if (const Canvas::Op* op = canvas_.lastText()) {
        out.text = op->text;
        out.font = op->font;
        out.brush = op->brush;
        out.alignment = op->alignment;
        if (read) remember(row, col, op->text);
    } else {
        out.font = canvas_.font;
        out.brush = canvas_.brush.color;
        out.alignment = c->alignment();
    }
    return out;
}

void DBGrid::defaultDrawColumnCell(const Rect& rect, int dataCol, Column* column, GridDrawState) {
    std::string text;
    if (editorMode_ && dataCol == selected_ && column == this->column(selected_)) {
        text = editText_;
    } else if (db::Field* f = column ? column->field() : nullptr) {
        text = f->displayText();
    }
    canvas_.textRect(rect, text, column ? column->alignment() : Alignment::LeftJustify);
}

// ---------------------------------------------------------------- user actions

void DBGrid::clickTitle(int col) {
    Column* c = column(col);
    if (!c || !has(options_, GridOption::Titles)) return;
    OnTitleClick(this, c);
}

void DBGrid::clickCell(int row, int col, Shift shift) {
    if (canFocus() && !focused()) setFocus();
    db::DataSet* d = dataSet();
    if (!d || !d->active()) return;
    // Taken before the move, as it is the start of the range when Shift is used with no anchor
    // set.
    const int before = currentRow();
    if (row != currentRow()) {
        commitEditor();
        moveToDisplayRow(*d, row);
    }
    if (multiSelect()) {
        const bool ctrl = has(shift, Shift::Ctrl), range = has(shift, Shift::Shift);
        const int now = currentRow();
        if (range) {
            // The anchor stays put across Shift clicks. From row 3 with no anchor, Shift-click on
            // 7 selects 3 to 7 and sets the anchor to 3; Shift-click on 5 then leaves 3 to 5. With
            // Ctrl held as well, the earlier selection is kept.
            const int from = anchorRow_ > 0 ? anchorRow_ : before;
            if (!ctrl && !selectedRows_.empty()) {
                selectedRows_.clear();
                selectionChanged();
            }
            selectRange(from > 0 ? from : now, now);
            anchorRow_ = from > 0 ? from : now;
        } else if (ctrl) {
            selectCurrentRow(!currentRowSelected());
            anchorRow_ = now;
        } else {
            clearSelection();
            anchorRow_ = now;
        }
    }
    setSelectedIndex(col);
    // setSelectedIndex clamps the index, so the event reports the column actually selected, not
    // the one asked for.
    OnCellClick(this, column(selected_));
}

void DBGrid::dblClickCell(int row, int col) {
    clickCell(row, col);
    dblClick();
}

bool DBGrid::toggleCheck(int row, int col) {
    Column* c = column(col);
    db::DataSet* d = dataSet();
    if (!c || !c->isCheckBox() || c->readOnly() || readOnly_ || !d || !d->active()) return false;
    if (row != currentRow()) {
        commitEditor();
        moveToDisplayRow(*d, row);
    }
    db::Field* f = c->field();
    if (!f || !f->canModify()) return false;
    if (!link_->editing() && !link_->edit()) return false;
    // Anything but the checked value, null included, counts as unticked, so the first toggle turns
    // it into the checked value.
    const bool ticked = !f->isNull() && f->asString() == c->valueChecked();
    f->setAsString(ticked ? c->valueUnchecked() : c->valueChecked());
    return true;
}

// ---------------------------------------------------------------- editor

bool DBGrid::canEditCell() const {
    if (readOnly_ || !has(options_, GridOption::Editing) || has(options_, GridOption::RowSelect)) return false;
    Column* c = column(selected_);
    if (!c || c->readOnly()) return false;
    db::Field* f = c->field();
    if (!f || !f->canModify()) return false;
    db::DataSource* s = dataSource();
    // A dataset already in edit is enough; otherwise the source must be allowed to start the edit
    // itself.
    return s && (s->dataSet()->isEditing() || s->autoEdit());
}

// Opening the editor only loads the field's text. The dataset isn't put into edit until
// setEditText gets a change.
bool DBGrid::showEditor() {
    if (editorMode_) return true;
    if (!canEditCell()) return false;
    db::Field* f = selectedField();
    editorMode_ = true;
    editModified_ = false;
    editText_ = f ? f->text() : std::string();
    changed(prop::EditorMode);
    return true;
}

// Drops any pending text. To keep it, go through commitEditor.
void DBGrid::hideEditor() {
    if (!editorMode_) return;
    editorMode_ = false;
    editModified_ = false;
    changed(prop::EditorMode);
}

bool DBGrid::setEditText(const std::string& text) {
    if (!showEditor()) return false;
    // If the dataset refuses to edit, the editor stays open with its old text.
    if (!link_->editing() && !link_->edit()) return false;
    // The text is held in the grid only; updateData carries it to the field on a commit or when
    // the dataset asks through Link.
    editText_ = text;
    editModified_ = true;
    changed(prop::EditText);
    return true;
}

void DBGrid::updateData() {
    if (!editorMode_ || !editModified_) return;
    db::Field* f = selectedField();
    if (!f) return;
    if (!link_->editing() && !link_->edit()) return;
    editModified_ = false;   // the field's change notification must not see it pending
    try {
        f->setText(editText_);
    } catch (...) {
        // If the field refuses the text it counts as pending again, so it isn't lost. The
        // exception also keeps commitEditor from reaching hideEditor, and a caller about to move
        // stays on the row.
        editModified_ = true;
        throw;
    }
}

void DBGrid::commitEditor() {
    updateData();
    if (!has(options_, GridOption::AlwaysShowEditor)) hideEditor();
}

void DBGrid::cancelEditing() {
    // Read before hideEditor clears both flags. It makes Escape work in two steps: the first drops
    // the typed text, the next cancels the record's edit. With nothing typed, one press does both.
    const bool wasEditor = editorMode_ && editModified_;
    hideEditor();
    db::DataSet* d = dataSet();
    if (!wasEditor && d && d->isEditing()) d->cancel();
    changed(prop::Data);
}

void DBGrid::deleteRecord() {
    db::DataSet* d = dataSet();
    if (!d || !d->active() || d->isEmpty() || readOnly_ || !d->canModify()) return;
    if (has(options_, GridOption::ConfirmDelete) &&
        messageDlg("Delete record?", MsgDlgType::Confirmation, mbOKCancel) != mrOk)
        return;
    // Hidden, not committed, since the record is going away; and only after the confirmation, so
    // that cancelling leaves the editor as it was.
    hideEditor();
    d->remove();
}

// ---------------------------------------------------------------- keyboard

bool DBGrid::wantsKey(Key key, Shift shift) const {
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_DELETE: case VK_INSERT: case VK_F2:
        return true;
    case VK_TAB: return has(options_, GridOption::Tabs) && !has(shift, Shift::Ctrl);
    // Return and Escape are claimed only when they have something to act on here; otherwise they
    // are left to whoever else handles them.
    case VK_RETURN: return editorMode_;
    case VK_ESCAPE: {
        db::DataSet* d = dataSet();
        return editorMode_ || (d && d->isEditing());
    }
    default: return false;
    }
}

void DBGrid::keyDown(Key& key, Shift shift) {
    WinControl::keyDown(key, shift);
    // A key of 0 means it was already consumed by the base class. The branches below set it to 0
    // for the same purpose.
    if (key == 0) return;
    db::DataSet* d = dataSet();
    const bool ctrl = has(shift, Shift::Ctrl);
    if (multiSelect() && d && d->active()) {
        if (ctrl && (key == 'A' || key == 'a')) {
            selectAll();
            key = 0;
            return;
        }
        if (ctrl && key == VK_SPACE) {
            selectCurrentRow(!currentRowSelected());
            anchorRow_ = currentRow();
            key = 0;
            return;
        }
        if (has(shift, Shift::Shift) && (key == VK_UP || key == VK_DOWN)) {
            // The row left and the row reached are selected.
            commitEditor();
            const int from = currentRow();
            // A new row nothing was typed in goes away, as on a plain Up; a
            // typed one is posted by the move.
            if (d->state() == db::DataSetState::Insert && !d->modified()) d->cancel();
            else d->moveBy(key == VK_UP ? -1 : 1);
            // Remembers where the run began, so a later Shift click extends from there. Going back
            // doesn't deselect: Shift+Down then Shift+Up leaves both rows selected.
            if (anchorRow_ == 0) anchorRow_ = from;
            selectRange(from, currentRow());
            key = 0;
            return;
        }
    }
    auto moveCol = [&](int step) {
        int n = nextVisibleColumn(selected_, step);
        if (n >= 0) setSelectedIndex(n);
    };
    switch (key) {
    case VK_UP:
        if (d && d->active()) {
            commitEditor();
            if (d->state() == db::DataSetState::Insert && !d->modified()) d->cancel();
            else d->prior();
        }
        break;
    case VK_DOWN:
        if (d && d->active()) {
            commitEditor();
            if (d->state() == db::DataSetState::Insert && !d->modified()) break;   // the new row stays the last
            // Read before the move, which may end the edit. If the row was being edited, a move of
            // 0 rows starts a new row only when the dataset also reports eof().
            const bool wasEditing = d->isEditing();
            const int moved = d->moveBy(1);
            // Below the last row an editable grid starts a new one.
            if (moved == 0 && (d->eof() || !wasEditing) && d->recNo() == d->recordCount() && !readOnly_ &&
                has(options_, GridOption::Editing) && d->canModify())
                d->append();
        }
        break;
    case VK_PRIOR: scrollBy(-visibleRows_); break;
    case VK_NEXT: scrollBy(visibleRows_); break;
    case VK_LEFT:
        // While the editor is open, Left, Right and plain Home and End don't change the column,
        // and the key is left unconsumed.
        if (!editorMode_) moveCol(-1);
        break;
    case VK_RIGHT:
        if (!editorMode_) moveCol(1);
        break;
    case VK_HOME:
        if (ctrl && d && d->active()) {
            commitEditor();
            d->first();
        } else if (!editorMode_) {
            setSelectedIndex(firstVisibleColumn());
        }
        break;
    case VK_END:
        if (ctrl && d && d->active()) {
            commitEditor();
            d->last();
        } else if (!editorMode_) {
            for (int i = columnCount() - 1; i >= 0; --i)
                if (column(i)->visible()) {
                    setSelectedIndex(i);
                    break;
                }
        }
        break;
    case VK_TAB:
        if (has(options_, GridOption::Tabs)) {
            int n = nextVisibleColumn(selected_, has(shift, Shift::Shift) ? -1 : 1);
            if (n >= 0) setSelectedIndex(n);
            // Consumed even at the last visible column, where the selection doesn't move.
            key = 0;   // no tab character
        }
        break;
    case VK_F2:
        if (editorMode_) commitEditor();
        else showEditor();
        break;
    case VK_INSERT:
        if (d && d->active() && !readOnly_ && has(options_, GridOption::Editing) && d->canModify()) {
            commitEditor();
            d->insert();
        }
        break;
    case VK_DELETE:
        if (ctrl) deleteRecord();
        else if (editorMode_ && editText_.size()) setEditText({});
        break;
    case VK_ESCAPE:
        cancelEditing();
        key = 0;
        break;
    default: break;
    }
}

void DBGrid::defaultKeyPress(KeyChar key) {
    if (key == U'\r') {
        if (editorMode_) commitEditor();
        return;
    }
    if (key == 8) {
        if (editorMode_ && !editText_.empty()) {
            std::u16string u = core::toUtf16(editText_);
            u.pop_back();
            setEditText(core::toUtf8(u));
        }
        return;
    }
    if (key < 32) return;
    if (key == U' ' && !editorMode_) {
        // On a check box column Space toggles the box and never falls through to typing, even when
        // the toggle is refused.
        if (Column* c = column(selected_); c && c->isCheckBox()) {
            toggleCheck(currentRow(), selected_);
            return;
        }
    }
    // The first character typed replaces the cell's text, as the editor opens selected.
    std::u16string unit;
    // Characters beyond the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
    // which gives 0xD83D and 0xDE00.
    if (key >= 0x10000) {
        unit += static_cast<char16_t>(0xD800 + ((key - 0x10000) >> 10));
        unit += static_cast<char16_t>(0xDC00 + ((key - 0x10000) & 0x3FF));
    } else {
        unit += static_cast<char16_t>(key);
    }
    const std::string ch = core::toUtf8(unit);
    // On a cell holding "abc", typing x gives "x" and then y gives "xy". Once the editor's text
    // has been modified, further characters are appended.
    const bool fresh = !editorMode_ || !editModified_;
    if (!showEditor()) return;
    setEditText(fresh ? ch : editText_ + ch);
}

void DBGrid::doExit() {
    // Leaving the grid writes the pending text. If the field refuses it, the exception passes on
    // and the base class's exit handling doesn't run.
    commitEditor();
    WinControl::doExit();
}

} // namespace ui::data
