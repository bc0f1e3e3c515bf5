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
    if (source_) source_->removeLink(this);
    source_ = s;
    if (source_) source_->addLink(this);
    wasActive_ = active();
    wasEditing_ = editing();
    activeChanged();
}

DataSet* DataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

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
    case DataEvent::StateChanged:
        if (wasEditing_ != editing()) {
            wasEditing_ = editing();
            editingChanged();
        }
        if (wasActive_ != active()) {
            wasActive_ = active();
            activeChanged();
        }
        break;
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
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
    hearingValid_ = false;
}

void DataSource::removeLink(DataLink* l) {
    std::erase(links_, l);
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
    // A change of one field goes to the links of that field only.
    const auto links = e == DataEvent::RecordChanged && f ? linksHearing(f) : links_;
    const std::uint64_t removed = linksRemoved_;
    for (DataLink* l : links) {
        // A link removed by an earlier one's handler hears nothing more.
        if (linksRemoved_ != removed && std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
        l->dispatch(e, f);
    }
    const auto observers = observers_;
    for (const auto& o : observers) o.second(e, f);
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

} // namespace db
