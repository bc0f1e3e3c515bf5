/*
 * Turns button presses into calls on the linked dataset and announces when the buttons' state may
 * have changed. A private data link forwards dataset events to the navigator, which publishes them
 * as one ButtonState change. No enabled state is stored: buttonEnabled works it out from the
 * dataset on each call, and btnClick applies the same test before it acts.
 */
#include "ui/data/dbnavigator.h"

#include "core/errors.h"
#include "ui/data/rows.h"
#include "ui/dialogs.h"

namespace ui::data {

const char* navigateButtonName(NavigateBtn b) {
    switch (b) {
    case NavigateBtn::First: return "nbFirst";
    case NavigateBtn::Prior: return "nbPrior";
    case NavigateBtn::Next: return "nbNext";
    case NavigateBtn::Last: return "nbLast";
    case NavigateBtn::Insert: return "nbInsert";
    case NavigateBtn::Delete: return "nbDelete";
    case NavigateBtn::Edit: return "nbEdit";
    case NavigateBtn::Post: return "nbPost";
    case NavigateBtn::Cancel: return "nbCancel";
    case NavigateBtn::Refresh: return "nbRefresh";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "nb?";
}

class DBNavigator::Link : public db::DataLink {
public:
    explicit Link(DBNavigator& n) : nav_(n) {}

protected:
    void activeChanged() override { tell(); }
    void dataSetChanged() override { tell(); }
    void dataSetScrolled() override { tell(); }
    void editingChanged() override { tell(); }

private:
    // Events that arrive while readingRows() is true are dropped, so reading rows does not set off
    // button updates.
    void tell() {
        if (!readingRows()) nav_.stateChanged();
    }
    DBNavigator& nav_;
};

DBNavigator::DBNavigator(Component* owner) : WinControl(owner), link_(std::make_unique<Link>(*this)) {}

DBNavigator::~DBNavigator() = default;

db::DataSource* DBNavigator::dataSource() const { return link_->dataSource(); }

void DBNavigator::setDataSource(db::DataSource* s) {
    if (s == link_->dataSource()) return;
    link_->setDataSource(s);
    changed(prop::DataSource);
    stateChanged();
}

void DBNavigator::setVisibleButtons(NavigateButtons b) {
    if (b == visible_) return;
    visible_ = b;
    changed(prop::VisibleButtons);
}

void DBNavigator::stateChanged() { changed(prop::ButtonState); }

bool DBNavigator::buttonEnabled(NavigateBtn b) const {
    if (!visible_.has(b) || !effectiveEnabled()) return false;
    db::DataSet* d = link_->dataSet();
    if (!d || !d->active()) return false;
    const bool editing = d->isEditing();
    // Both the dataset and the link can forbid changes; either one turns off Insert, Delete and
    // Edit.
    const bool canModify = d->canModify() && !link_->readOnly();
    switch (b) {
    case NavigateBtn::First:
    // During an edit the movement buttons stay enabled even at the first or last record.
    case NavigateBtn::Prior: return !d->bof() || editing;
    case NavigateBtn::Next:
    case NavigateBtn::Last: return !d->eof() || editing;
    case NavigateBtn::Insert: return canModify;
    case NavigateBtn::Delete: return canModify && !d->isEmpty();
    case NavigateBtn::Edit: return canModify && !editing;
    case NavigateBtn::Post:
    case NavigateBtn::Cancel: return editing;
    case NavigateBtn::Refresh: return !editing;
    }
    return false;
}

void DBNavigator::btnClick(NavigateBtn b) {
    if (!buttonEnabled(b)) return;
    try {
        // A handler that throws core::Abort ends the press quietly, before the dataset is touched;
        // other exceptions reach the caller.
        BeforeAction(this, b);
    } catch (const core::Abort&) {
        return;
    }
    db::DataSet* d = link_->dataSet();
    switch (b) {
    case NavigateBtn::First: d->first(); break;
    case NavigateBtn::Prior: d->prior(); break;
    case NavigateBtn::Next: d->next(); break;
    case NavigateBtn::Last: d->last(); break;
    case NavigateBtn::Insert: d->insert(); break;
    case NavigateBtn::Delete:
        // Any answer but OK returns here, so OnNavClick is not raised for a declined delete.
        if (confirmDelete_ && messageDlg("Delete record?", MsgDlgType::Confirmation, mbOKCancel) != mrOk) return;
        d->remove();
        break;
    case NavigateBtn::Edit: d->edit(); break;
    case NavigateBtn::Post: d->post(); break;
    case NavigateBtn::Cancel: d->cancel(); break;
    case NavigateBtn::Refresh: d->refresh(); break;
    }
    // Raised only after the dataset call returned normally; an exception from it, say from post,
    // skips the event.
    OnNavClick(this, b);
}

} // namespace ui::data
