#include "db/datasource.h"

#include <algorithm>
#include <utility>

namespace db {

// --- DataLink ------------------------------------------------------------------

DataLink::~DataLink() {
    if (source_) source_->removeLink(this);
}

void DataLink::setDataSource(DataSource* s) {
    if (s == source_) return;
    shownField_ = nullptr;
    stopWaiting();
    if (source_) source_->removeLink(this);
    source_ = s;
    if (source_) source_->addLink(this);
    wasActive_ = active();
    wasEditing_ = editing();
    activeChanged();
}

bool DataLink::active() const {
    DataSet* d = dataSet();
    return d && d->active();
}

bool DataLink::editing() const {
    DataSet* d = dataSet();
    return d && d->isEditing();
}

void DataLink::heardFieldsChanged() {
    if (source_) source_->hearingValid_ = false;
}

void DataLink::showsValueOf(const Field* f) {
    const DataSet* d = dataSet();
    shownField_ = nullptr;
    stopWaiting();
    if (!f || !d || &f->dataSet() != d || !d->active()) return;
    if (!d->storedRow().read(f->index(), shownKind_, shownBits_, shownChars_)) return;
    shownField_ = f;
    shownIndex_ = f->index();
    shownVersion_ = d->fieldsVersion();
}

void DataLink::setShowsLater(const std::uint64_t* token) {
    shownField_ = nullptr;
    if (showsLater_ && laterToken_ == token && (!token || laterValue_ == *token)) return;   // waits as it did
    stopWaiting();
    showsLater_ = true;
    laterToken_ = token;
    laterValue_ = token ? *token : 0;
    if (!source_ || !token) return;
    // The source counts the links that wait on the token's latest value.
    if (source_->waitingToken_ != token || source_->waitingValue_ != *token) {
        source_->waitingToken_ = token;
        source_->waitingValue_ = *token;
        source_->waitingLinks_ = 0;
        for (DataLink* l : source_->links_) l->countedWaiting_ = false;
    }
    ++source_->waitingLinks_;
    countedWaiting_ = true;
}

void DataLink::stopWaiting() {
    if (countedWaiting_ && source_) --source_->waitingLinks_;
    countedWaiting_ = false;
    showsLater_ = false;
}

void DataLink::setUpdatePending(bool pending) {
    if (pending == updatePending_) return;
    updatePending_ = pending;
    if (source_) source_->pendingLinks_ += pending ? 1 : -1;
}

void DataLink::setHearsEditing(bool hears) {
    if (hears == hearsEditing_) return;
    hearsEditing_ = hears;
    if (hears) wasEditing_ = editing();   // heard from now on, nothing made up
    if (source_) source_->editingLinks_ += hears ? 1 : -1;
}

bool DataLink::edit() {
    if (readOnly_ || !source_) return false;
    return source_->edit();
}

void DataLink::dispatch(DataEvent e, Field* f) {
    switch (e) {
    case DataEvent::ActiveChanged:
        if (wasActive_ != active()) {
            wasActive_ = active();
            activeChanged();
        }
        break;
    case DataEvent::DataSetChanged: dataSetChanged(); break;
    case DataEvent::RecordChanged: recordChanged(f); break;
    case DataEvent::Scrolled: dataSetScrolled(); break;
    case DataEvent::LayoutChanged: layoutChanged(); break;
    case DataEvent::UpdateRecord: updateData(); break;
    case DataEvent::StateChanged: dispatchState(editing(), active()); break;
    }
}

void DataLink::dispatchState(bool editing, bool active) {
    if (wasEditing_ != editing) {
        wasEditing_ = editing;
        editingChanged();
    }
    if (wasActive_ != active) {
        wasActive_ = active;
        activeChanged();
    }
}

// --- DataSource ----------------------------------------------------------------

DataSource::DataSource(std::string name, DataSet* dataSet) : name_(std::move(name)) { setDataSet(dataSet); }

DataSource::~DataSource() {
    // Only the links hear of the end; the handlers' owners may be gone.
    onDataChange = nullptr;
    onStateChange = nullptr;
    onUpdateData = nullptr;
    observers_.clear();
    // Observers that asked for it hear of the end.
    const auto destroyed = std::exchange(destroyedObservers_, {});
    for (const auto& o : destroyed)
        if (o.second) o.second();
    setDataSet(nullptr);
    const auto links = links_;
    for (DataLink* l : links) l->source_ = nullptr;
}

void DataSource::setDataSet(DataSet* d) {
    if (d == dataSet_) return;
    if (dataSet_) dataSet_->detachSource(this);
    // What the links showed was of the dataset that goes.
    for (DataLink* l : links_) {
        l->shownField_ = nullptr;
        l->stopWaiting();
    }
    dataSet_ = d;
    hearingValid_ = false;
    if (dataSet_) dataSet_->attachSource(this);
    dataEvent(DataEvent::ActiveChanged, nullptr);
    dataEvent(DataEvent::StateChanged, nullptr);
    dataEvent(DataEvent::DataSetChanged, nullptr);
}

void DataSource::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    dataEvent(DataEvent::ActiveChanged, nullptr);
    dataEvent(DataEvent::DataSetChanged, nullptr);
}

DataSetState DataSource::state() const { return dataSet_ ? dataSet_->state() : DataSetState::Inactive; }

bool DataSource::edit() {
    if (!dataSet_ || !dataSet_->active()) return false;
    if (autoEdit_ && dataSet_->state() == DataSetState::Browse) dataSet_->edit();
    return dataSet_->isEditing();
}

int DataSource::addObserver(Observer o) {
    const int id = nextObserver_++;
    observers_.emplace_back(id, std::move(o));
    return id;
}

int DataSource::addObserver(Observer o, std::function<void()> destroyed) {
    const int id = addObserver(std::move(o));
    destroyedObservers_.emplace_back(id, std::move(destroyed));
    return id;
}

void DataSource::removeObserver(int id) {
    std::erase_if(observers_, [id](const auto& p) { return p.first == id; });
    std::erase_if(destroyedObservers_, [id](const auto& p) { return p.first == id; });
}

void DataSource::addLink(DataLink* l) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) {
        links_.push_back(l);
        pendingLinks_ += l->updatePending_ ? 1 : 0;
        editingLinks_ += l->hearsEditing_ ? 1 : 0;
    }
    hearingValid_ = false;
}

void DataSource::removeLink(DataLink* l) {
    const auto before = links_.size();
    std::erase(links_, l);
    if (links_.size() != before) {
        if (l->countedWaiting_) --waitingLinks_;
        l->countedWaiting_ = false;
        pendingLinks_ -= l->updatePending_ ? 1 : 0;
        editingLinks_ -= l->hearsEditing_ ? 1 : 0;
    }
    ++linksRemoved_;
    hearingValid_ = false;
}

const std::vector<DataLink*>& DataSource::linksHearing(Field* f) {
    const std::uint64_t version = dataSet_ ? dataSet_->fieldsVersion() : 0;
    if (!hearingValid_ || hearingSet_ != dataSet_ || hearingVersion_ != version) {
        hearing_.clear();
        hearingSet_ = dataSet_;
        hearingVersion_ = version;
        hearingValid_ = true;
    }
    auto it = hearing_.find(f);
    if (it == hearing_.end()) {
        std::vector<DataLink*> heard;
        for (DataLink* l : links_)
            if (l->hearsField(f)) heard.push_back(l);
        it = hearing_.emplace(f, std::move(heard)).first;
    }
    return it->second;
}

void DataSource::dataEvent(DataEvent e, Field* f) {
    if (!enabled_ && e != DataEvent::ActiveChanged) return;
    if (!skipsLinks(e)) tellLinks(e, f);
    if (!observers_.empty()) {
        const auto observers = observers_;
        for (const auto& o : observers) o.second(e, f);
    }
    switch (e) {
    case DataEvent::DataSetChanged:
    case DataEvent::Scrolled:
        if (onDataChange) onDataChange(*this, nullptr);
        break;
    case DataEvent::RecordChanged:
        if (onDataChange) onDataChange(*this, f);
        break;
    case DataEvent::StateChanged:
        if (onStateChange) onStateChange(*this);
        break;
    case DataEvent::ActiveChanged: break;
    case DataEvent::UpdateRecord:
        if (onUpdateData) onUpdateData(*this);
        break;
    case DataEvent::LayoutChanged: break;
    }
}

bool DataSource::skipsLinks(DataEvent e) const {
    switch (e) {
    // No link has a value to hand over.
    case DataEvent::UpdateRecord: return pendingLinks_ == 0;
    // No link hears editing, and the dataset stays as open as they were told.
    case DataEvent::StateChanged:
        return editingLinks_ == 0 && activeTold_ == (dataSet_ && dataSet_->active());
    default: return false;
    }
}

void DataSource::tellLinks(DataEvent e, Field* f) {
    // A change of one field goes to the links of that field only. The links
    // are taken as they are now (a handler may add or remove links): on the
    // stack for a screenful of controls, else on the heap.
    const std::vector<DataLink*>& current = e == DataEvent::RecordChanged && f ? linksHearing(f) : links_;
    constexpr std::size_t kOnStack = 256;
    DataLink* onStack[kOnStack];
    std::vector<DataLink*> onHeap;
    DataLink** links = onStack;
    const std::size_t n = current.size();
    if (n > kOnStack) {
        onHeap = current;
        links = onHeap.data();
    } else {
        std::copy(current.begin(), current.end(), onStack);
    }
    const std::uint64_t removed = linksRemoved_;
    // A link removed by an earlier one's handler hears nothing more.
    const auto gone = [&](DataLink* l) {
        return linksRemoved_ != removed && std::find(links_.begin(), links_.end(), l) == links_.end();
    };
    if (e == DataEvent::DataSetChanged || e == DataEvent::Scrolled || e == DataEvent::RecordChanged) {
        // A scroll, a change of the rows as a whole or a write of a field
        // passes by the links that show a value it leaves stored as it was
        // (a field written with the value it had) and those that show what
        // they hear only when looked at: the row is found once, and again
        // after each link told (its handler may have moved the dataset).
        // Every link waits to show what it hears: none is looked at.
        if (&current == &links_ && waitingToken_ && waitingLinks_ == static_cast<int>(n) &&
            *waitingToken_ == waitingValue_)
            return;
        std::size_t i = 0;
        while (i < n) {
            DataSet::StoredRow stored;
            std::uint64_t version = 0;
            if (dataSet_ && dataSet_->active()) {
                stored = dataSet_->storedRow();
                version = dataSet_->fieldsVersion();
            }
            if (linksRemoved_ == removed) {
                while (i < n && (links[i]->passesLater() || links[i]->showsStored(stored, version))) ++i;
            } else {
                while (i < n && (gone(links[i]) || links[i]->passesLater() ||
                                  links[i]->showsStored(stored, version))) ++i;
            }
            if (i == n) break;
            links[i++]->dispatch(e, f);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        DataLink* l = links[i];
        if (gone(l)) continue;
        switch (e) {
        case DataEvent::StateChanged: {
            // The state as it is now: a handler before may have changed it.
            const bool editing = dataSet_ && dataSet_->isEditing();
            const bool active = dataSet_ && dataSet_->active();
            if (l->wasActive_ != active || (l->hearsEditing_ && l->wasEditing_ != editing))
                l->dispatchState(l->hearsEditing_ ? editing : l->wasEditing_, active);
            break;
        }
        case DataEvent::UpdateRecord:
            if (l->updatePending_) l->dispatch(e, f);
            break;
        default: l->dispatch(e, f); break;
        }
    }
    if (e == DataEvent::StateChanged || e == DataEvent::ActiveChanged) activeTold_ = dataSet_ && dataSet_->active();
}

} // namespace db
