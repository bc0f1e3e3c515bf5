/*
 * Shows the rows of a dataset in a window of panels that slides to keep the current row in view.
 * The dataset's position is the only selection: clicks and keys move the dataset, its notices
 * reach Link, and followCurrent() then adjusts topRow_. Every panel's row is worked out from
 * topRow_, so panels themselves hold no state. Reading other rows for panelTexts() raises notices
 * too, which Link ignores while readingRows() is true.
 */
#include "ui/data/dbcontrolgrid.h"

#include <algorithm>

#include "ui/data/dbcontrols.h"
#include "ui/data/rows.h"
#include "ui/form.h"

namespace ui::data {

class DBCtrlGrid::Link : public db::DataLink {
public:
    explicit Link(DBCtrlGrid& g) : grid_(g) {}

protected:
    void activeChanged() override { tell(); }
    void dataSetChanged() override { tell(); }
    void dataSetScrolled() override { tell(); }
    void recordChanged(db::Field*) override {
        // A changed field repaints but can't move the current row, so there is no need to follow
        // it.
        if (!readingRows()) grid_.changed(prop::Data);
    }

private:
    void tell() {
        // Without this, reading a row for display would scroll the grid and ask for another
        // repaint, which reads rows again.
        if (readingRows()) return;
        grid_.followCurrent();
        grid_.changed(prop::Data);
    }
    DBCtrlGrid& grid_;
};

namespace {

// The binding of a data control (null for other controls).
DataBound* boundOf(Control* c) { return dynamic_cast<DataBound*>(c); }

} // namespace

DBCtrlGrid::DBCtrlGrid(Component* owner) : WinControl(owner), link_(std::make_unique<Link>(*this)) {
    setTabStop(true);
    panel_ = new Panel(owner ? owner : this);
    panel_->setParent(this);
    panel_->setBevelOuter(BevelCut::None);
    panel_->setAlign(Align::Top);
    // The panel belongs to the grid's owner and may be freed before the grid; this asks to be
    // told, so that notification() can clear panel_.
    panel_->freeNotification(this);
}

// Defined here because unique_ptr needs the complete Link type to delete it, and the header only
// declares it.
DBCtrlGrid::~DBCtrlGrid() = default;

void DBCtrlGrid::notification(Component* c, Operation op) {
    if (op == Operation::Remove && c == panel_) panel_ = nullptr;
    WinControl::notification(c, op);
}

db::DataSource* DBCtrlGrid::dataSource() const { return link_->dataSource(); }

void DBCtrlGrid::bindControls(WinControl* parent, db::DataSource* s) {
    for (Control* c : parent->controls()) {
        if (DataBound* b = boundOf(c)) b->setDataSource(s);
        // Plain containers are searched in turn; a data control is bound but its own children are
        // left alone.
        if (auto* w = dynamic_cast<WinControl*>(c); w && !boundOf(c)) bindControls(w, s);
    }
}

void DBCtrlGrid::setDataSource(db::DataSource* s) {
    if (s == link_->dataSource()) return;
    link_->setDataSource(s);
    // Binds the controls that are on the panel at this moment, so they should be placed before the
    // source is set.
    if (panel_) bindControls(panel_, s);
    changed(prop::DataSource);
    followCurrent();
}

void DBCtrlGrid::setRowCount(int n) {
    if (assign(rowCount_, std::max(1, n), prop::RowCount)) followCurrent();
}

void DBCtrlGrid::setColCount(int n) {
    if (assign(colCount_, std::max(1, n), prop::ColCount)) followCurrent();
}

void DBCtrlGrid::followCurrent() {
    db::DataSet* d = link_->dataSet();
    const int cur = d ? currentDisplayRow(*d) : 0;
    const int count = d ? displayRowCount(*d) : 0;
    int top = topRow_;
    if (cur > 0 && cur < top) top = cur;
    // With 2 panels, top 1 and current row 4: 4 >= 3, so top becomes 4 - 2 + 1 = 3 and the row
    // lands in the last panel.
    if (cur >= top + panelCount()) top = cur - panelCount() + 1;
    // Pulls the window back when rows are removed, so no panel stays empty while rows are hidden
    // above. The inner max keeps the upper bound at 1 or more, as std::clamp requires.
    top = std::clamp(top, 1, std::max(1, count - panelCount() + 1));
    assign(topRow_, top, prop::TopRow);
}

int DBCtrlGrid::panelIndex() const {
    db::DataSet* d = link_->dataSet();
    const int cur = d ? currentDisplayRow(*d) : 0;
    if (cur <= 0) return -1;
    const int i = cur - topRow_;
    return i >= 0 && i < panelCount() ? i : -1;
}

int DBCtrlGrid::rowOfPanel(int panel) const {
    db::DataSet* d = link_->dataSet();
    if (!d || panel < 0 || panel >= panelCount()) return 0;
    const int row = topRow_ + panel;
    return row <= displayRowCount(*d) ? row : 0;
}

void DBCtrlGrid::clickPanel(int panel) {
    const int row = rowOfPanel(panel);
    db::DataSet* d = link_->dataSet();
    if (!d || row == 0) return;
    // Takes the focus only when it is outside the grid, so a click doesn't pull it away from an
    // editor on the panel.
    if (canFocus() && !focused() && !containsControl(parentForm() ? parentForm()->activeControl() : nullptr))
        setFocus();
    moveToDisplayRow(*d, row);
}

std::vector<std::pair<Control*, std::string>> DBCtrlGrid::panelTexts(int panel) {
    std::vector<std::pair<Control*, std::string>> out;
    db::DataSet* d = link_->dataSet();
    const int row = rowOfPanel(panel);
    if (!d || row == 0 || !panel_) return out;
    std::vector<Control*> controls;
    std::vector<WinControl*> stack{panel_};
    while (!stack.empty()) {
        WinControl* w = stack.back();
        stack.pop_back();
        for (Control* c : w->controls()) {
            if (boundOf(c)) controls.push_back(c);
            else if (auto* cw = dynamic_cast<WinControl*>(c)) stack.push_back(cw);
        }
    }
    readDisplayRow(*d, row, [&] {
        for (Control* c : controls) {
            db::Field* f = boundOf(c)->field();
            out.emplace_back(c, f ? f->displayText() : std::string());
        }
        // Raised inside the read, so that the handler finds the fields on this panel's row and not
        // on the current one.
        OnPaintPanel(this, panel);
    });
    return out;
}

bool DBCtrlGrid::wantsKey(Key key, Shift) const {
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_INSERT ||
           key == VK_DELETE;
}

void DBCtrlGrid::keyDown(Key& key, Shift shift) {
    WinControl::keyDown(key, shift);
    // The inherited handling runs first and may have used up the key by setting it to 0.
    if (key == 0) return;
    db::DataSet* d = link_->dataSet();
    if (!d || !d->active()) return;
    switch (key) {
    case VK_UP: d->prior(); break;
    case VK_DOWN: d->next(); break;
    case VK_PRIOR: d->moveBy(-panelCount()); break;
    case VK_NEXT: d->moveBy(panelCount()); break;
    case VK_INSERT:
        if (allowInsert_ && d->canModify()) d->insert();
        break;
    case VK_DELETE:
        // Delete alone does nothing; removing a row takes Ctrl+Delete.
        if (has(shift, Shift::Ctrl) && allowDelete_ && d->canModify() && !d->isEmpty()) d->remove();
        break;
    default: return;
    }
}

} // namespace ui::data
