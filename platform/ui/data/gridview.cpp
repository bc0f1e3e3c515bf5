/*
 * Keeps a snapshot of a dataset's rows and derives from it what a grid shows: order, groups, cell
 * texts, footer and painted cells. A data link turns dataset events into a full load, a reload of
 * the current record or a focus check. load fills records_, reorder sorts indexes to them into
 * order_, and buildRows turns those into rows_, so a change to records, sorting or grouping must
 * go through reorder before rows_ is read. Record indexes count snapshot entries, while row
 * indexes count shown rows, group rows included. Edits go to the dataset's field, not to the
 * snapshot.
 */
#include "ui/data/gridview.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "ui/data/rows.h"

namespace ui::data {

// ---------------------------------------------------------------- link

class GridDBTableView::Link : public db::DataLink {
public:
    explicit Link(GridDBTableView& v) : view_(v) {}

protected:
    void activeChanged() override {
        // load itself walks the dataset, so events raised while rows are being read are ignored
        // here and below; otherwise load could re-enter itself.
        if (!readingRows()) view_.load();
    }
    void dataSetChanged() override {
        if (!readingRows()) view_.load();
    }
    void layoutChanged() override {
        if (!readingRows()) view_.load();
    }
    void recordChanged(db::Field* f) override {
        // A null field means that the whole record is to be read again.
        if (!readingRows()) view_.loadCurrent(f);
    }
    void dataSetScrolled() override {
        if (!readingRows()) view_.focusChanged();
    }
    void editingChanged() override {
        // Entering or leaving an edit only asks for a repaint; the snapshot is kept.
        if (!readingRows()) view_.changed(prop::Data);
    }

private:
    GridDBTableView& view_;
};

namespace {

std::string upper(const std::string& s) { return core::upper(s); }

// Orders two values: Null first, numbers and dates by value, texts without regard to case.
int compareValues(const core::Variant& a, const core::Variant& b) {
    // Two Nulls are equal, and otherwise Null is the smaller. A descending sort flips the sign, so
    // there the Nulls come last.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // A date and a number can be compared with each other as doubles. Any other mix is compared as
    // text, where "10" sorts before "9".
    if ((a.isNumeric() || a.isDateTime()) && (b.isNumeric() || b.isDateTime())) {
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    std::string x = upper(a.toString()), y = upper(b.toString());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Tells whether a cell holds a check box's checked or unchecked value. Null matches only Null,
// numbers match by value, and a Boolean on either side converts the other. Unlike compareValues,
// texts must match in case.
bool sameValue(const core::Variant& a, const core::Variant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a.isNumeric() && b.isNumeric()) return a.toDouble() == b.toDouble();
    if (a.kind() == core::Variant::Kind::Boolean || b.kind() == core::Variant::Kind::Boolean) {
        try {
            return a.toBool() == b.toBool();
        } catch (const core::Exception&) {
            // A value that cannot be read as a Boolean counts as different, not as an error.
            return false;
        }
    }
    return a.toString() == b.toString();
}

} // namespace

int averageCharWidth(const Font& f) {
    const int px = -f.height();
    // A font height of -13 gives 13 * 0.6 = 7.8, rounded to 8. The floor of 5 also covers heights
    // that are zero or positive.
    return std::max(5, static_cast<int>(std::lround(px * 0.6)));
}

// ---------------------------------------------------------------- GridColumn

GridColumn::~GridColumn() {
    if (view_) view_->removeColumn(this);
}

void GridColumn::beforeDestruction() {
    // Leaves the view before destruction goes on. removeColumn clears view_, so the destructor
    // then finds nothing left to do.
    if (view_) view_->removeColumn(this);
    Component::beforeDestruction();
}

void GridColumn::setGridView(GridDBTableView* v) {
    if (v == view_) return;
    // removeColumn and addColumn keep view_ and the views' column lists in step; leaving the old
    // view first means that a column is never listed in two.
    if (view_) view_->removeColumn(this);
    if (v) v->addColumn(this);
    changed(prop::GridView);
}

int GridColumn::index() const {
    if (!view_) return -1;
    const auto& cs = view_->columns();
    auto it = std::find(cs.begin(), cs.end(), this);
    return it == cs.end() ? -1 : static_cast<int>(it - cs.begin());
}

void GridColumn::changedInView(ui::Property what) {
    if (view_) view_->columnChanged(this, what);
}

void GridColumn::setFieldName(const std::string& f) {
    // A changed field needs a full load, since load fetches display texts only for fields that a
    // column is bound to.
    if (assign(fieldName_, f, prop::DataBindingFieldName) && view_) view_->load();
}

// Looks the field up on each call, so no pointer is kept across a closed or replaced dataset.
// Returns null without a view, an active dataset or a field name.
db::Field* GridColumn::field() const {
    db::DataSet* d = view_ ? view_->dataSet() : nullptr;
    if (!d || !d->active() || fieldName_.empty()) return nullptr;
    return d->findField(fieldName_);
}

void GridColumn::setSortOrder(SortOrder s) {
    if (s == sortOrder_) return;
    sortOrder_ = s;
    if (s == SortOrder::None) {
        sortIndex_ = -1;
    } else if (sortIndex_ < 0) {
        // A newly sorted column becomes the last key: with two other columns sorted it gets index
        // 2. A column that already has an index keeps it.
        int n = 0;
        if (view_)
            for (GridColumn* c : view_->columns())
                if (c != this && c->sortOrder_ != SortOrder::None) ++n;
        sortIndex_ = n;
    }
    changed(prop::SortOrder);
    changedInView(prop::Sort);
}

void GridColumn::setSortIndex(int i) {
    if (i == sortIndex_) return;
    sortIndex_ = i;
    // Keeps index and order consistent: a negative index ends the sorting, and an index given to
    // an unsorted column starts it ascending. The indexes of other columns are not renumbered.
    if (i < 0) sortOrder_ = SortOrder::None;
    else if (sortOrder_ == SortOrder::None) sortOrder_ = SortOrder::Ascending;
    changed(prop::SortIndex);
    changedInView(prop::Sort);
}

void GridColumn::setGroupIndex(int i) {
    if (i == groupIndex_) return;
    groupIndex_ = i;
    changed(prop::GroupIndex);
    // Grouping is reported as a Sort change because columnChanged rebuilds the order and the rows
    // only for that property.
    changedInView(prop::Sort);
}

void GridColumn::setProperties(const ColumnProperties& p) {
    properties_ = p;
    changed(prop::Properties);
    changedInView(prop::Data);
}

// Switches the column to a centred check box; the remaining properties, such as readOnly, keep
// their values.
void GridColumn::setCheckBox(const core::Variant& checked, const core::Variant& unchecked) {
    properties_.kind = ColumnProperties::Kind::CheckBox;
    properties_.valueChecked = checked;
    properties_.valueUnchecked = unchecked;
    properties_.alignment = Alignment::Center;
    changed(prop::Properties);
    changedInView(prop::Data);
}

void GridColumn::setSummary(SummaryKind k, const std::string& format) {
    summaryKind_ = k;
    summaryFormat_ = format;
    changed(prop::Summary);
    changedInView(prop::Footer);
}

// ---------------------------------------------------------------- GridDBTableView

GridDBTableView::GridDBTableView(Component* owner) : Component(owner), link_(std::make_unique<Link>(*this)) {}

GridDBTableView::~GridDBTableView() {
    // Columns may belong to another owner and outlive the view, so their back pointers are
    // cleared; their destructors would otherwise call into a destroyed view.
    for (GridColumn* c : columns_) c->view_ = nullptr;
    columns_.clear();
}

db::DataSource* GridDBTableView::dataSource() const { return link_->dataSource(); }
db::DataSet* GridDBTableView::dataSet() const { return link_->dataSet(); }

void GridDBTableView::setDataSource(db::DataSource* s) {
    if (s == link_->dataSource()) return;
    link_->setDataSource(s);
    changed(prop::DataSource);
    load();
}

void GridDBTableView::refresh() { load(); }

void GridDBTableView::notification(Component* c, Operation op) {
    Component::notification(c, op);
}

GridColumn* GridDBTableView::createColumn(const std::string& name) {
    // The column belongs to the view's owner when there is one, and to the view itself otherwise.
    auto* c = new GridColumn(owner() ? owner() : this);
    if (!name.empty()) c->setName(name);
    c->setGridView(this);
    return c;
}

void GridDBTableView::addColumn(GridColumn* c) {
    columns_.push_back(c);
    c->view_ = this;
    changed(prop::Columns);
    // While load is running no second load is started from here.
    if (!loading_) load();
}

void GridDBTableView::removeColumn(GridColumn* c) {
    auto it = std::find(columns_.begin(), columns_.end(), c);
    // A column that is not listed is ignored, which makes a repeated detach harmless.
    if (it == columns_.end()) return;
    columns_.erase(it);
    c->view_ = nullptr;
    if (focusedColumn_.get() == c) focusedColumn_ = nullptr;
    if (!destroying()) {
        changed(prop::Columns);
        // The column may have been a sort or group key. The snapshot holds the values of all
        // fields, so nothing has to be read again.
        reorder();
    }
}

GridColumn* GridDBTableView::column(int index) const {
    if (index < 0 || index >= columnCount()) return nullptr;
    return columns_[static_cast<std::size_t>(index)];
}

GridColumn* GridDBTableView::columnByFieldName(const std::string& fieldName) const {
    for (GridColumn* c : columns_)
        if (sameName(c->fieldName(), fieldName)) return c;
    return nullptr;
}

std::vector<GridColumn*> GridDBTableView::visibleColumns() const {
    std::vector<GridColumn*> out;
    for (GridColumn* c : columns_)
        if (c->visible()) out.push_back(c);
    return out;
}

void GridDBTableView::moveColumn(GridColumn* c, int index) {
    auto it = std::find(columns_.begin(), columns_.end(), c);
    if (it == columns_.end()) return;
    columns_.erase(it);
    // The index is the position after the column has been taken out. With A, B, C, moving A to 2
    // gives B, C, A; a larger index is clamped to the same place.
    index = std::clamp(index, 0, columnCount());
    columns_.insert(columns_.begin() + index, c);
    changed(prop::Columns);
}

void GridDBTableView::setFocusedColumn(GridColumn* c) {
    // Null is accepted and clears the focus; a column of another view is ignored.
    if (c && c->gridView() != this) return;
    GridColumn* old = focusedColumn_.get();
    if (old == c) return;
    focusedColumn_ = c;
    changed(prop::FocusedColumn);
    OnFocusedItemChanged(this, old, c);
}

void GridDBTableView::columnChanged(GridColumn*, ui::Property what) {
    // The rows are rebuilt before the change is announced, so listeners already see the new order.
    if (what == prop::Sort) reorder();
    changed(what == prop::Footer ? prop::Footer : prop::Data);
}

// Gives the position of the column's field within a record's values and texts, or -1 if it is
// unbound or the field is not in the snapshot. fieldNames_ holds upper-case names, so case does
// not matter.
int GridDBTableView::fieldIndexOf(const GridColumn* c) const {
    if (!c || c->fieldName().empty()) return -1;
    const std::string u = upper(c->fieldName());
    for (std::size_t i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i] == u) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- loading

void GridDBTableView::load() {
    // Rows are gathered in a local list and replace records_ only after the whole read has
    // succeeded.
    db::DataSet* ds = dataSet();
    std::vector<Record> recs;
    // The names are rebuilt first because fieldIndexOf, used below to mark the bound fields,
    // searches them.
    fieldNames_.clear();
    if (ds && ds->active()) {
        const int n = ds->fieldCount();
        // Values are kept for all fields, but display texts only for those marked here, which
        // saves formatting texts that no column shows.
        std::vector<bool> bound(static_cast<std::size_t>(n), false);
        for (int i = 0; i < n; ++i) fieldNames_.push_back(upper(ds->field(i).fieldName()));
        for (GridColumn* c : columns_)
            if (int i = fieldIndexOf(c); i >= 0) bound[static_cast<std::size_t>(i)] = true;
        const bool browse = ds->state() == db::DataSetState::Browse;
        loading_ = true;
        try {
            forEachDisplayRow(*ds, [&](int row, bool readable) {
                Record r;
                if (readable) {
                    r.values.resize(static_cast<std::size_t>(n));
                    r.texts.resize(static_cast<std::size_t>(n));
                    for (int i = 0; i < n; ++i) {
                        db::Field& f = ds->field(i);
                        r.values[static_cast<std::size_t>(i)] = f.value();
                        if (bound[static_cast<std::size_t>(i)]) r.texts[static_cast<std::size_t>(i)] = f.displayText();
                    }
                } else {
                    // A row that cannot be read now is taken from the last snapshot made in browse
                    // state. Record numbers count from 1, so record 3 is entry 2; a number outside
                    // the range leaves the record empty.
                    const int rec = recordOfDisplayRow(*ds, row);
                    if (rec > 0 && static_cast<std::size_t>(rec) <= browseRecords_.size())
                        r = browseRecords_[static_cast<std::size_t>(rec - 1)];
                }
                recs.push_back(std::move(r));
            });
        } catch (...) {
            // Without this reset a failed read would leave loading_ set, and columns added later
            // would no longer trigger a load.
            loading_ = false;
            throw;
        }
        loading_ = false;
        // Only a load in browse state renews the fallback copy; loads during an edit or insert
        // draw on it and must not overwrite it.
        if (browse) browseRecords_ = recs;
    } else {
        browseRecords_.clear();
    }
    records_ = std::move(recs);
    // The order matters: reorder indexes the new records_, and focusChanged comes last so that its
    // handler finds finished rows.
    reorder();
    changed(prop::Data);
    focusChanged();
}

void GridDBTableView::loadCurrent(db::Field* field) {
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active()) return;
    // Display rows count from 1 and snapshot records from 0.
    const int idx = currentDisplayRow(*ds) - 1;
    if (idx < 0 || idx >= recordCount()) {
        // The current row lies outside the snapshot, so patching one record is not enough.
        load();
        return;
    }
    Record& r = records_[static_cast<std::size_t>(idx)];
    // A record that was left empty by load has no values, and the smaller count keeps the loop
    // inside it.
    const int n = std::min(ds->fieldCount(), static_cast<int>(r.values.size()));
    for (int i = 0; i < n; ++i) {
        db::Field& f = ds->field(i);
        if (field && &f != field) continue;
        r.values[static_cast<std::size_t>(i)] = f.value();
        // A text is renewed if it was filled before or if a column shows the field, in line with
        // load, which leaves the texts of unbound fields empty.
        if (!r.texts[static_cast<std::size_t>(i)].empty() || fieldIndexOf(columnByFieldName(f.fieldName())) == i)
            r.texts[static_cast<std::size_t>(i)] = f.displayText();
    }
    // The changed value may be a sort key or a group text, so the record may have to move.
    reorder();
    changed(prop::Data);
}

void GridDBTableView::focusChanged() {
    const int now = focusedRecordIndex();
    if (now == lastFocused_) return;
    const int before = lastFocused_;
    // Stored before the event, so a handler that leads back here does not report the same move
    // twice.
    lastFocused_ = now;
    changed(prop::FocusedRecord);
    OnFocusedRecordChanged(this, before, now);
}

int GridDBTableView::focusedRecordIndex() const {
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active()) return -1;
    const int r = currentDisplayRow(*ds) - 1;
    // Gives -1 when the dataset has no current display row or when that row is not in the
    // snapshot.
    return r < recordCount() ? r : -1;
}

int GridDBTableView::focusedRowIndex() const {
    const int rec = focusedRecordIndex();
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].kind == ViewRow::Kind::Data && rows_[static_cast<std::size_t>(i)].record == rec)
            return i;
    return -1;
}

// Takes a record index, not a row index. A bad index, an unbound column or an empty record gives
// Null.
core::Variant GridDBTableView::value(int record, const GridColumn* c) const {
    if (record < 0 || record >= recordCount()) return {};
    const int i = fieldIndexOf(c);
    const Record& r = records_[static_cast<std::size_t>(record)];
    if (i < 0 || static_cast<std::size_t>(i) >= r.values.size()) return {};
    return r.values[static_cast<std::size_t>(i)];
}

std::string GridDBTableView::formatValue(const GridColumn* c, const core::Variant& v, const std::string& text) const {
    const std::string& fmt = c->properties().displayFormat;
    // The column's own format applies only to dates and numbers that are not Null; everything else
    // shows the text the field supplied.
    if (!fmt.empty() && !v.isNull()) {
        if (v.isDateTime()) return core::formatDateTime(fmt, v.toDateTime());
        if (v.isNumeric()) return core::formatFloat(fmt, v.toDouble());
    }
    return text;
}

std::string GridDBTableView::displayText(int record, const GridColumn* c) const {
    if (record < 0 || record >= recordCount() || !c) return {};
    const int i = fieldIndexOf(c);
    const Record& r = records_[static_cast<std::size_t>(record)];
    if (i < 0 || static_cast<std::size_t>(i) >= r.values.size()) return {};
    return formatValue(c, r.values[static_cast<std::size_t>(i)], r.texts[static_cast<std::size_t>(i)]);
}

// Returns 1 for checked, 0 for unchecked and 2 for a value that matches neither. The checked value
// is tested first and wins if both are the same.
int GridDBTableView::checkStateOf(const GridColumn* c, const core::Variant& v) const {
    if (sameValue(v, c->properties().valueChecked)) return 1;
    if (sameValue(v, c->properties().valueUnchecked)) return 0;
    return 2;
}

// ---------------------------------------------------------------- order and groups

std::vector<GridColumn*> GridDBTableView::groupedColumns() const {
    std::vector<GridColumn*> g;
    for (GridColumn* c : columns_)
        if (c->groupIndex() >= 0) g.push_back(c);
    // Columns with equal group indexes keep their order in the view.
    std::stable_sort(g.begin(), g.end(), [](GridColumn* a, GridColumn* b) { return a->groupIndex() < b->groupIndex(); });
    return g;
}

std::vector<GridColumn*> GridDBTableView::sortedColumns() const {
    // Group columns always come first as keys, so records of one group lie next to each other;
    // buildRows depends on that.
    std::vector<GridColumn*> out = groupedColumns();
    std::vector<GridColumn*> s;
    for (GridColumn* c : columns_)
        if (c->sortOrder() != SortOrder::None && c->groupIndex() < 0) s.push_back(c);
    std::stable_sort(s.begin(), s.end(), [](GridColumn* a, GridColumn* b) { return a->sortIndex() < b->sortIndex(); });
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

void GridDBTableView::clearSorting() {
    for (GridColumn* c : columns_) {
        // The members are written directly, since the setters would reorder once per column.
        // Grouped columns keep their groups, which then run ascending.
        c->sortOrder_ = SortOrder::None;
        c->sortIndex_ = -1;
    }
    reorder();
    changed(prop::Data);
}

void GridDBTableView::reorder() {
    const int n = recordCount();
    order_.resize(static_cast<std::size_t>(n));
    // Starting from record order and sorting stably leaves equal records in dataset order, and
    // restores that order when no keys remain.
    for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
    const std::vector<GridColumn*> keys = sortedColumns();
    if (!keys.empty()) {
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            for (GridColumn* c : keys) {
                int r = compareValues(value(a, c), value(b, c));
                // Only Descending flips the result, so a grouped column without a sort order sorts
                // ascending.
                if (c->sortOrder() == SortOrder::Descending) r = -r;
                if (r != 0) return r < 0;
            }
            return false;
        });
    }
    rows_ = buildRows(false);
}

std::vector<ViewRow> GridDBTableView::expandedRows() const { return buildRows(true); }

// Walks the sorted records and compares each one's group texts with those of the record before.
// From the first level that differs, new group rows are added: after A/X, a record in A/Y gets a
// group row only for Y. Passing true opens all groups without touching the stored state.
std::vector<ViewRow> GridDBTableView::buildRows(bool allExpanded) const {
    std::vector<ViewRow> rows;
    const std::vector<GridColumn*> groups = groupedColumns();
    if (groups.empty()) {
        for (int rec : order_) rows.push_back({ViewRow::Kind::Data, rec, 0, {}, true});
        return rows;
    }
    std::vector<std::string> prev;
    for (int rec : order_) {
        std::vector<std::string> path;
        for (GridColumn* c : groups) path.push_back(displayText(rec, c));
        std::size_t firstDiff = 0;
        while (firstDiff < prev.size() && firstDiff < path.size() && prev[firstDiff] == path[firstDiff]) ++firstDiff;
        bool visible = true;
        std::string id;
        for (std::size_t l = 0; l < groups.size(); ++l) {
            // A group is identified by the texts from the outermost level down, each ended by a
            // separator, so "A", "BC" and "AB", "C" stay distinct. setRowExpanded must build its
            // ids in the same way.
            id += path[l] + '\x1f';
            const bool expanded = allExpanded || expandAll_ ||
                                  std::find(expandedGroups_.begin(), expandedGroups_.end(), id) != expandedGroups_.end();
            if (l >= firstDiff && visible) {
                GridColumn* c = groups[l];
                std::string caption = c->caption().empty() ? c->fieldName() : c->caption();
                // The group row keeps its first record, from which setRowExpanded works out the
                // group's texts again.
                rows.push_back({ViewRow::Kind::Group, rec, static_cast<int>(l), caption + " : " + path[l], expanded});
            }
            // A collapsed level hides all deeper group rows and the data row.
            visible = visible && expanded;
        }
        if (visible) rows.push_back({ViewRow::Kind::Data, rec, static_cast<int>(groups.size()), {}, true});
        prev = std::move(path);
    }
    return rows;
}

void GridDBTableView::fullExpand() {
    // A flag instead of a list, so groups that appear later are open as well.
    expandAll_ = true;
    expandedGroups_.clear();
    reorder();
    changed(prop::Data);
}

void GridDBTableView::fullCollapse() {
    expandAll_ = false;
    expandedGroups_.clear();
    reorder();
    changed(prop::Data);
}

void GridDBTableView::setRowExpanded(int row, bool expanded) {
    if (row < 0 || row >= rowCount()) return;
    // This reference points into rows_ and is valid only until reorder rebuilds the list; it is
    // not used after that.
    const ViewRow& r = rows_[static_cast<std::size_t>(row)];
    if (r.kind != ViewRow::Kind::Group || r.expanded == expanded) return;
    const std::vector<GridColumn*> groups = groupedColumns();
    std::string id;
    for (int l = 0; l <= r.level && l < static_cast<int>(groups.size()); ++l)
        id += displayText(r.record, groups[static_cast<std::size_t>(l)]) + '\x1f';
    if (expandAll_) {
        // Going from "all expanded" to a list: every group but this one stays open.
        expandAll_ = false;
        // With everything expanded rows_ contains each group, so the list built here is complete.
        for (const ViewRow& g : rows_) {
            if (g.kind != ViewRow::Kind::Group) continue;
            std::string gid;
            for (int l = 0; l <= g.level && l < static_cast<int>(groups.size()); ++l)
                gid += displayText(g.record, groups[static_cast<std::size_t>(l)]) + '\x1f';
            expandedGroups_.push_back(gid);
        }
    }
    // Removing the id first prevents duplicates. Ids of inner groups stay listed, so reopening an
    // outer group shows them as they were.
    std::erase(expandedGroups_, id);
    if (expanded) expandedGroups_.push_back(id);
    reorder();
    changed(prop::Data);
}

void GridDBTableView::clickHeader(GridColumn* c) {
    if (!c || c->gridView() != this) return;
    // The event is raised even when sorting is switched off for the view or the column.
    OnColumnHeaderClick(this, c);
    if (!options_.columnSorting || !c->sorting()) return;
    // An ascending column turns descending; an unsorted or descending one turns ascending.
    const SortOrder next = c->sortOrder() == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    for (GridColumn* o : columns_)
        if (o != c && o->groupIndex() < 0) {
            // A header click leaves one sort key besides the grouped columns, which keep theirs.
            // Direct writes here and below let a single reorder do the work.
            o->sortOrder_ = SortOrder::None;
            o->sortIndex_ = -1;
        }
    c->sortIndex_ = 0;
    c->sortOrder_ = next;
    c->changed(prop::SortOrder);
    reorder();
    changed(prop::Data);
}

// ---------------------------------------------------------------- rows: user actions

void GridDBTableView::clickRow(int row, GridColumn* column) {
    if (row < 0 || row >= rowCount()) return;
    // A copy, because moving the dataset or expanding a group can rebuild rows_.
    const ViewRow r = rows_[static_cast<std::size_t>(row)];
    if (r.kind == ViewRow::Kind::Group) {
        setRowExpanded(row, !r.expanded);
        return;
    }
    // Record 0 is display row 1.
    if (db::DataSet* ds = dataSet(); ds && ds->active()) moveToDisplayRow(*ds, r.record + 1);
    if (column && column->focusing()) setFocusedColumn(column);
    OnCellClick(this, row, column);
}

void GridDBTableView::dblClickRow(int row, GridColumn* column) {
    // A double click does all that a single click does, so on a group row it toggles the group
    // once.
    clickRow(row, column);
    OnCellDblClick(this, row, column);
}

bool GridDBTableView::toggleCheck(int row, GridColumn* c) {
    if (!c || !c->isCheckBox() || row < 0 || row >= rowCount()) return false;
    const ViewRow r = rows_[static_cast<std::size_t>(row)];
    if (r.kind != ViewRow::Kind::Data) return false;
    if (!options_.editing || !c->editing() || c->properties().readOnly) return false;
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active()) return false;
    // The dataset moves first because the field reads and writes the current record.
    moveToDisplayRow(*ds, r.record + 1);
    db::Field* f = c->field();
    if (!f || !f->canModify()) return false;
    if (!ds->isEditing() && !link_->edit()) return false;
    // The state comes from the live field, not from the snapshot, so a pending change is taken
    // into account.
    const int state = checkStateOf(c, f->value());
    // A value that matches neither state becomes checked. With 1 and 0 as the two values, 1 turns
    // into 0, while 0 and Null turn into 1.
    f->setValue(state == 1 ? c->properties().valueUnchecked : c->properties().valueChecked);
    OnEditValueChanged(this, c);
    // The change is not posted here; the record stays in edit.
    return true;
}

// Follows the same checks and order as toggleCheck, then hands the text to the field for
// conversion. False means that no text was set.
bool GridDBTableView::setCellText(int row, GridColumn* c, const std::string& text) {
    if (!c || row < 0 || row >= rowCount()) return false;
    const ViewRow r = rows_[static_cast<std::size_t>(row)];
    if (r.kind != ViewRow::Kind::Data) return false;
    if (!options_.editing || !c->editing() || c->properties().readOnly) return false;
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active()) return false;
    moveToDisplayRow(*ds, r.record + 1);
    db::Field* f = c->field();
    if (!f || !f->canModify()) return false;
    if (!ds->isEditing() && !link_->edit()) return false;
    f->setText(text);
    OnEditValueChanged(this, c);
    return true;
}

// ---------------------------------------------------------------- footer

core::Variant GridDBTableView::footerValue(const GridColumn* c) const {
    if (!c) return {};
    // Summaries cover all records in the snapshot, including those in collapsed groups.
    const int n = recordCount();
    switch (c->summaryKind()) {
    case SummaryKind::None: return {};
    // Count includes records whose value is Null; the other kinds skip them.
    case SummaryKind::Count: return core::Variant(n);
    default: break;
    }
    double sum = 0;
    int count = 0;
    core::Variant best;
    for (int i = 0; i < n; ++i) {
        core::Variant v = value(i, c);
        if (v.isNull()) continue;
        if (c->summaryKind() == SummaryKind::Min || c->summaryKind() == SummaryKind::Max) {
            // The first value that is not Null starts the comparison, so no artificial limit is
            // needed and texts and dates work too.
            if (best.isNull()) best = v;
            int r = compareValues(v, best);
            if ((c->summaryKind() == SummaryKind::Min && r < 0) || (c->summaryKind() == SummaryKind::Max && r > 0)) best = v;
            continue;
        }
        sum += v.toDouble();
        ++count;
    }
    switch (c->summaryKind()) {
    // For 4, Null and 8 the sum is 12 and the average 12 / 2 = 6. With no values the sum is 0, but
    // the average is Null and shows as empty.
    case SummaryKind::Sum: return core::Variant(sum);
    case SummaryKind::Average: return count ? core::Variant(sum / count) : core::Variant();
    default: return best;
    }
}

std::string GridDBTableView::footerText(const GridColumn* c) const {
    core::Variant v = footerValue(c);
    // A null column also ends here, because footerValue returns Null for it; below this point c
    // can be used.
    if (v.isNull()) return {};
    const std::string& fmt = c->summaryFormat();
    if (v.isDateTime()) return fmt.empty() ? core::dateToStr(v.toDateTime()) : core::formatDateTime(fmt, v.toDateTime());
    if (!v.isNumeric()) return v.toString();
    if (!fmt.empty()) return core::formatFloat(fmt, v.toDouble());
    // A count is printed as an integer; the other numbers go through the general number
    // conversion.
    if (c->summaryKind() == SummaryKind::Count) return core::intToStr(v.toInt64());
    return core::floatToStr(v.toDouble());
}

// ---------------------------------------------------------------- appearance

void GridDBTableView::setOptions(const TableViewOptions& o) {
    if (o == options_) return;
    options_ = o;
    changed(prop::Options);
}

void GridDBTableView::setStyleSheet(GridTableViewStyleSheet* s) {
    if (s == styleSheet_.get()) return;
    styleSheet_ = s;
    changed(prop::Styles);
}

namespace {

void applyStyle(const Style* s, Font& font, Color& brush) {
    if (!s) return;
    if (s->hasFont()) {
        // The style's font replaces everything but the colour, which only the style's text colour
        // may change.
        Color keep = font.color;
        font = s->font();
        font.color = keep;
    }
    if (s->color() != clDefault) brush = s->color();
    if (s->textColor() != clDefault) font.color = s->textColor();
}

// The view's own style wins over the sheet's. The member pointer names the element, so one
// function serves all of them.
Style* pick(const Ptr<Style>& own, const GridTableViewStyleSheet* sheet, Ptr<Style> ViewStyles::*element) {
    if (Style* s = own.get()) return s;
    if (sheet) return (sheet->styles().*element).get();
    return nullptr;
}

} // namespace

Style* GridDBTableView::styleOf(Ptr<Style> ViewStyles::*element) const {
    return pick(styles_.*element, styleSheet_.get(), element);
}

ViewCellPaint GridDBTableView::drawCell(int row, GridColumn* c, bool viewFocused) {
    ViewCellPaint out;
    if (row < 0 || row >= rowCount() || !c) return out;
    const ViewRow r = rows_[static_cast<std::size_t>(row)];
    const GridTableViewStyleSheet* sheet = styleSheet_.get();
    Font font;
    Color brush = clWindow;
    // Each use lays another style over the previous ones and replaces only what that style sets,
    // so the order of the calls below is the order of precedence.
    auto use = [&](Ptr<Style> ViewStyles::*el) { applyStyle(pick(styles_.*el, sheet, el), font, brush); };

    CellInfo info;
    info.row = row;
    info.column = c;
    info.groupRow = r.kind == ViewRow::Kind::Group;
    info.record = info.groupRow ? -1 : r.record;
    info.selected = !info.groupRow && r.record == focusedRecordIndex();
    info.focused = info.selected && viewFocused;
    if (info.groupRow) {
        use(&ViewStyles::group);
        info.text = r.text;
        info.value = value(r.record, c);
    } else {
        use(&ViewStyles::content);
        // Even rows are the second, fourth ... data rows shown.
        int dataRow = 0;
        // Counts data rows up to and including this one, so the first is 1 and odd. Group rows do
        // not disturb the alternation.
        for (int i = 0; i <= row; ++i)
            if (rows_[static_cast<std::size_t>(i)].kind == ViewRow::Kind::Data) ++dataRow;
        use(dataRow % 2 == 0 ? &ViewStyles::contentEven : &ViewStyles::contentOdd);
        // The column's style covers the even and odd styles but gives way to the selection.
        applyStyle(c->contentStyle.get(), font, brush);
        if (info.selected) {
            if (viewFocused) use(&ViewStyles::selection);
            else if (!options_.hideSelection) use(&ViewStyles::inactive);
        }
        info.value = value(r.record, c);
        info.text = c->isCheckBox() ? std::string() : displayText(r.record, c);
    }
    int x = 0;
    for (GridColumn* v : visibleColumns()) {
        if (v == c) break;
        x += v->width();
    }
    // Rows are 18 apart and 17 high: row 2 runs from 36 to 53.
    info.bounds = {x, row * 18, x + c->width(), row * 18 + 17};

    Canvas canvas;
    canvas.reset(font, brush);
    bool done = false;
    c->OnCustomDrawCell(this, canvas, info, done);
    // The column's handler goes first; the view's handler runs only if that one did not set done,
    // and the default text only if neither did.
    if (!done) OnCustomDrawCell(this, canvas, info, done);
    const Alignment align = info.groupRow ? Alignment::LeftJustify : c->properties().alignment;
    if (!done) canvas.textRect(info.bounds, info.text, align);
    // The result reflects the last text actually drawn, so fonts, colours or texts changed by a
    // handler show up in it.
    if (const Canvas::Op* op = canvas.lastText()) {
        out.text = op->text;
        out.font = op->font;
        out.brush = op->brush;
        out.alignment = op->alignment;
    } else {
        out.font = canvas.font;
        out.brush = canvas.brush.color;
        out.alignment = align;
    }
    if (c->isCheckBox() && !info.groupRow) out.check = checkStateOf(c, info.value);
    out.selected = info.selected;
    return out;
}

// A null argument fits all visible columns. The widest of caption, cell texts and, if shown,
// footer text decides.
void GridDBTableView::applyBestFit(GridColumn* only) {
    for (GridColumn* c : visibleColumns()) {
        if (only && c != only) continue;
        // Measured with the default font, not with the styles' fonts.
        const int cw = averageCharWidth(Font{});
        std::size_t chars = core::utf16Length(c->caption());
        for (int i = 0; i < recordCount(); ++i) chars = std::max(chars, core::utf16Length(displayText(i, c)));
        if (options_.footer) chars = std::max(chars, core::utf16Length(footerText(c)));
        // Ten characters at a width of 7 give 10 * 7 + 12 = 82.
        int w = static_cast<int>(chars) * cw + 12;
        if (c->isCheckBox()) w = std::max(w, 24);
        c->setWidth(w);
    }
    changed(prop::Columns);
}

// ---------------------------------------------------------------- banded view

int GridDBBandedTableView::addBand(const std::string& caption, int width) {
    Band b;
    b.caption = caption;
    b.width = width;
    bands_.push_back(b);
    changed(prop::Bands);
    // The new band is the last one, so this is the index to use with setBand and bandColumns.
    return bandCount() - 1;
}

void GridDBBandedTableView::setBand(int i, const Band& b) {
    if (i < 0 || i >= bandCount()) return;
    bands_[static_cast<std::size_t>(i)] = b;
    changed(prop::Bands);
}

std::vector<GridColumn*> GridDBBandedTableView::bandColumns(int band) const {
    std::vector<GridColumn*> out;
    for (GridColumn* c : visibleColumns())
        if (c->bandIndex() == band) out.push_back(c);
    // Within one row of the band the columns keep their order in the view.
    std::stable_sort(out.begin(), out.end(), [](GridColumn* a, GridColumn* b) { return a->rowIndex() < b->rowIndex(); });
    return out;
}

// ---------------------------------------------------------------- Grid

Grid::Grid(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
}

void Grid::addLevel(GridDBTableView* view) {
    if (!view) return;
    levels_.emplace_back(view);
    // The first view added becomes the active one, unless one was set before.
    if (!active_) active_ = view;
    changed(prop::Levels);
}

GridDBTableView* Grid::level(int i) const {
    if (i < 0 || i >= levelCount()) return nullptr;
    return levels_[static_cast<std::size_t>(i)].get();
}

GridDBTableView* Grid::activeView() const {
    if (GridDBTableView* v = active_.get()) return v;
    // With no active view set, the first level that still has a view stands in for it.
    for (const auto& l : levels_)
        if (GridDBTableView* v = l.get()) return v;
    return nullptr;
}

void Grid::setActiveView(GridDBTableView* v) {
    if (v == active_.get()) return;
    // Null is allowed and brings back that fallback; whether the view is one of the levels is not
    // checked.
    active_ = v;
    changed(prop::ActiveView);
}

void Grid::notification(Component* c, Operation op) { WinControl::notification(c, op); }

} // namespace ui::data
