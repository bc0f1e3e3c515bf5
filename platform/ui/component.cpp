/*
 * Gives components their ownership tree, their names and their notices to observers and to each
 * other. An owner destroys what it owns, newest first, and names are kept unique within one owner.
 * Destruction has two stages: runDestroying() announces it while the object is still whole, then
 * the destructor frees the owned components and breaks the remaining links. free() and
 * destroyComponents() run both stages, while a plain delete leaves the announcement to the
 * destructor.
 */
#include "ui/component.h"

#include <algorithm>
#include <cctype>

#include "core/ascii.h"
#include "core/errors.h"

namespace ui {

bool sameClassName(std::string_view a, std::string_view b) { return core::ascii::equalNoCase(a, b); }

Component::Component(Component* owner) : alive_(std::make_shared<bool>(true)) {
    if (owner) owner->insertComponent(this);
}

Component::~Component() {
    // Already set when runDestroying() came first, so observers are told once. The loop walks a
    // copy because an observer may remove itself during the call.
    if (!destroying_) {
        destroying_ = true;
        for (Observer* o : std::vector<Observer*>(observers_)) o->componentDestroying(*this);
    }
    *alive_ = false;
    destroyComponents();
    // Tell whoever asked to be told.
    std::vector<Component*> notifies;
    // The swap leaves a local list to walk, which stays fixed while the notices below edit
    // freeNotifies_. Each back link is dropped before its component is told.
    notifies.swap(freeNotifies_);
    for (Component* other : notifies) {
        auto& back = other->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        other->notification(this, Operation::Remove);
    }
    detachFromOwner();
}

bool Component::inheritsFrom(std::string_view name) const {
    return sameClassName(name, "TComponent") || sameClassName(name, "TPersistent") || sameClassName(name, "TObject");
}

void Component::setName(const std::string& name) {
    if (name == name_) return;
    if (owner_ && !name.empty()) {
        Component* other = owner_->findComponent(name);
        // Finding the component itself is no clash. Unnamed components skip this check, so an
        // owner may have several.
        if (other && other != this)
            throw core::Exception("A component named " + name + " already exists");
    }
    name_ = name;
    changed(prop::Name);
}

void Component::setTag(std::intptr_t tag) { assign(tag_, tag, prop::Tag); }

int Component::componentIndex() const {
    if (!owner_) return -1;
    auto& v = owner_->components_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

Component* Component::findComponent(std::string_view name) const {
    // Unnamed components have an empty name, which must not count as a match.
    if (name.empty()) return nullptr;
    for (Component* c : components_)
        if (sameName(c->name_, name)) return c;
    return nullptr;
}

// Looks through all direct children before going down into each of them in turn.
Component* Component::findComponentDeep(std::string_view name) const {
    if (Component* c = findComponent(name)) return c;
    for (Component* c : components_)
        if (Component* d = c->findComponentDeep(name)) return d;
    return nullptr;
}

void Component::insertComponent(Component* c) {
    if (!c || c->owner_ == this) return;
    // Checked before the component leaves its old owner, so a clash throws with nothing changed.
    if (!c->name_.empty() && findComponent(c->name_))
        throw core::Exception("A component named " + c->name_ + " already exists");
    c->detachFromOwner();
    components_.push_back(c);
    c->owner_ = this;
    notification(c, Operation::Insert);
}

void Component::removeComponent(Component* c) {
    if (!c || c->owner_ != this) return;
    // Sent while the component is still in the list and has its owner.
    notification(c, Operation::Remove);
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
    c->owner_ = nullptr;
}

void Component::detachFromOwner() {
    if (owner_) owner_->removeComponent(this);
}

void Component::runDestroying() {
    if (destroyStepsRun_) return;
    destroyStepsRun_ = true;
    // Called before anything is torn down, so overrides in derived classes still run on a whole
    // object.
    beforeDestruction();
    destroying_ = true;
    for (Observer* o : std::vector<Observer*>(observers_)) o->componentDestroying(*this);
    *alive_ = false;   // Ptr answers null from here on
}

void Component::free() {
    runDestroying();
    delete this;
}

void Component::destroyComponents() {
    // The list is read afresh each time, as destroying one component may remove others. Each is
    // detached before the delete, so its destructor finds no owner to leave.
    while (!components_.empty()) {
        Component* c = components_.back();
        c->runDestroying();
        removeComponent(c);
        delete c;
    }
}

// The link is mutual, so whichever of the two is destroyed first tells the other. Asking twice
// adds nothing.
void Component::freeNotification(Component* other) {
    if (!other || other == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
        freeNotifies_.push_back(other);
        other->freeNotifies_.push_back(this);   // both ways, as the platform does
    }
}

void Component::removeFreeNotification(Component* other) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other), freeNotifies_.end());
    if (other)
        other->freeNotifies_.erase(std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
                                   other->freeNotifies_.end());
}

void Component::addObserver(Observer* o) {
    if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void Component::removeObserver(Observer* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

bool Component::setTextProperty(std::string_view, const std::string&) { return false; }

// Passes the news down the whole tree below this component, newest first, leaving out the
// component it is about. A removal also drops any free-notification link to it.
void Component::notification(Component* c, Operation op) {
    if (op == Operation::Remove && c) removeFreeNotification(c);
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        if (*it != c) (*it)->notification(c, op);
    }
}

void Component::beforeDestruction() {}

void Component::tellObservers(Property property) {
    for (Observer* o : std::vector<Observer*>(observers_)) o->propertyChanged(*this, property);
}

} // namespace ui
