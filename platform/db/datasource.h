#pragma once
// The link between a dataset and the data-aware controls that show it.
//
// A data source passes the dataset's events on to its data links (one per
// control) and to its own handlers: data changed (a whole change, a field of
// the current row, or a scroll), state changed, update data (controls write
// their pending values before a post). AutoEdit puts the dataset in edit when
// a control starts changing a field.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/dataset.h"

namespace db {

class DataSource;

// Base of a data-aware party. Override the notifications of interest.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* s);
    inline DataSet* dataSet() const;
    // The dataset is open.
    bool active() const;
    // The dataset is in edit or insert state.
    bool editing() const;
    // Puts the dataset in edit (AutoEdit of the source); true when it is editing.
    bool edit();
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    // The link's party shows what it heard only when it is next looked at
    // (see setShowsLater).
    bool showsLater() const { return showsLater_; }

protected:
    // Whether a change of the field `f` of the current row concerns this link
    // (a link of one field hears only its own field's changes). The source
    // keeps the answers until the dataset's fields change (fieldsVersion) or
    // the link calls heardFieldsChanged.
    virtual bool hearsField(const Field* /*f*/) const { return true; }
    // The answers of hearsField may differ from now on (another field name).
    void heardFieldsChanged();
    // A link that has just shown the value of `f` and nothing else says so:
    // while that value stays stored exactly as it is, a scroll, a change of
    // the rows as a whole or a write of the field passes the link by (it
    // would show the same). Any other event still reaches it (a change of
    // the field's presentation is a layout change), and so does every event
    // while the field has a text
    // event of its own (onGetText). nullptr (or forgetShownValue): the link
    // shows more than a value now, and hears every event again.
    void showsValueOf(const Field* f);
    void forgetShownValue() {
        shownField_ = nullptr;
        stopWaiting();
    }
    // The link's party was told that what it shows changed and makes it only
    // when it is next looked at, from the rows as they are then: until it
    // shows again (showsValueOf, forgetShownValue), a scroll, a change of the
    // rows as a whole or a write of a field passes the link by (it would
    // only learn again that it waits), while `*token` (when given: something
    // the party's choice hangs on) keeps the value it has now. Any other
    // event still reaches it.
    void setShowsLater(const std::uint64_t* token);
    // Whether the link may have a value to hand to its field (updateData);
    // while false, UpdateRecord passes it by. True unless the link says.
    void setUpdatePending(bool pending);
    // Whether the link does anything when the dataset enters or leaves edit
    // (editingChanged); while false, a state change that leaves the dataset
    // open passes it by. True unless the link says.
    void setHearsEditing(bool hears);
    virtual void activeChanged() {}
    virtual void dataSetChanged() {}
    // A field of the current row changed; nullptr: the whole row.
    virtual void recordChanged(Field* /*field*/) {}
    virtual void dataSetScrolled() {}
    virtual void editingChanged() {}
    virtual void layoutChanged() {}
    // Write the control's pending value into its field.
    virtual void updateData() {}

private:
    friend class DataSource;
    void dispatch(DataEvent e, Field* f);
    void dispatchState(bool editing, bool active);
    // What showsValueOf left is still stored in `row` (of the dataset whose
    // fields are at `fieldsVersion`).
    // setShowsLater's condition still holds.
    bool passesLater() const { return showsLater_ && (!laterToken_ || *laterToken_ == laterValue_); }
    // The link waits no more (its source counts it no more).
    void stopWaiting();
    bool showsStored(const DataSet::StoredRow& row, std::uint64_t fieldsVersion) const {
        return shownField_ && shownVersion_ == fieldsVersion && !shownField_->onGetText &&
               row.holds(shownIndex_, shownKind_, shownBits_, shownChars_);
    }
    DataSource* source_ = nullptr;
    bool readOnly_ = false;
    bool wasEditing_ = false;
    bool wasActive_ = false;
    bool updatePending_ = true;
    bool hearsEditing_ = true;
    bool showsLater_ = false;
    bool countedWaiting_ = false;   // among the source's waitingLinks_
    const std::uint64_t* laterToken_ = nullptr;
    std::uint64_t laterValue_ = 0;
    // showsValueOf's record: the field and its value as it was stored.
    const Field* shownField_ = nullptr;
    int shownIndex_ = 0;
    core::Variant::Kind shownKind_ = core::Variant::Kind::Null;
    std::uint64_t shownVersion_ = 0;
    std::uint64_t shownBits_ = 0;
    std::string shownChars_;
};

class DataSource {
public:
    explicit DataSource(std::string name = {}, DataSet* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const char* className() const { return "TDataSource"; }

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* d);
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool a) { autoEdit_ = a; }
    // A disabled source tells its links nothing.
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    DataSetState state() const;
    // With AutoEdit and a browsing dataset: edit(). Returns whether the dataset
    // is in edit or insert state afterwards.
    bool edit();

    const std::vector<DataLink*>& links() const { return links_; }

    // Handlers: data changed (field given for a change of one field, nullptr
    // for a whole change or a scroll), state changed, update data.
    std::function<void(DataSource&, Field*)> onDataChange;
    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&)> onUpdateData;

    // Any other observer of every event (for example a grid): returns an id
    // for removeObserver.
    using Observer = std::function<void(DataEvent, Field*)>;
    int addObserver(Observer o);
    // The same, and `destroyed` runs once when the source is destroyed (no
    // event reaches `o` any more by then; the id is gone with the source).
    int addObserver(Observer o, std::function<void()> destroyed);
    void removeObserver(int id);

private:
    friend class DataSet;
    friend class DataLink;
    void dataEvent(DataEvent e, Field* f);
    // Whether no link needs to hear `e` (then the links are not visited).
    bool skipsLinks(DataEvent e) const;
    void tellLinks(DataEvent e, Field* f);
    void addLink(DataLink* l);
    void removeLink(DataLink* l);
    // The links that hear a change of the field `f`, in link order.
    const std::vector<DataLink*>& linksHearing(Field* f);

    std::string name_;
    DataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    bool enabled_ = true;
    std::vector<DataLink*> links_;
    std::uint64_t linksRemoved_ = 0;   // counts removals, so a dispatch skips its checks while none happen
    int pendingLinks_ = 0;             // links with updatePending_
    int editingLinks_ = 0;             // links with hearsEditing_
    // Links that wait to show (setShowsLater) on waitingToken_ at the value
    // waitingValue_: while all of them do, a scroll or a change of the rows
    // passes every link by without a look at each.
    int waitingLinks_ = 0;
    const std::uint64_t* waitingToken_ = nullptr;
    std::uint64_t waitingValue_ = 0;
    bool activeTold_ = false;          // the open state every link was last told
    // linksHearing's lists, good for the dataset, its fields' version and the
    // links as they were when they were made.
    std::unordered_map<const Field*, std::vector<DataLink*>> hearing_;
    const DataSet* hearingSet_ = nullptr;
    std::uint64_t hearingVersion_ = 0;
    bool hearingValid_ = false;
    std::vector<std::pair<int, Observer>> observers_;
    std::vector<std::pair<int, std::function<void()>>> destroyedObservers_;
    int nextObserver_ = 1;
};

inline DataSet* DataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

} // namespace db
