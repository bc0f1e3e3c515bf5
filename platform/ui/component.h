#pragma once
// Components: name, owner, owned components, class name and is-a tests, tag,
// observers (the renderer's peers) and free notification.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/properties.h"

namespace ui {

class Component;

// Declares the platform class name of a class and its place in the class tree.
// Every component class of the library and of the screens uses it:
//   class SpeedButton : public GraphicControl { VELTA_UI_CLASS("TSpeedButton", GraphicControl) ... };
#define VELTA_UI_CLASS(NAME, BASE)                                                      \
public:                                                                                 \
    static constexpr const char* staticClassName() { return NAME; }                     \
    std::string className() const override { return NAME; }                             \
    bool inheritsFrom(std::string_view n) const override {                              \
        return ::ui::sameClassName(n, NAME) || BASE::inheritsFrom(n);                   \
    }                                                                                   \
                                                                                        \
private:

// Class names compare without regard to letter case, as the platform does.
bool sameClassName(std::string_view a, std::string_view b);
// Component names compare the same way.
inline bool sameName(std::string_view a, std::string_view b) { return sameClassName(a, b); }

// Something that follows a component: a renderer's peer, a test probe.
class Observer {
public:
    virtual ~Observer() = default;
    // A published property changed (prop::Text, prop::Enabled, prop::Items, ...).
    virtual void propertyChanged(Component& /*c*/, Property /*property*/) {}
    // The component is being destroyed; it is still whole while this runs.
    virtual void componentDestroying(Component& /*c*/) {}
};

enum class Operation { Insert, Remove };

// A pointer to a component that becomes null when the component is freed.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}                       // NOLINT
    Ptr(T* p) { reset(p); }                      // NOLINT
    Ptr& operator=(T* p) { reset(p); return *this; }
    Ptr& operator=(std::nullptr_t) { alive_.reset(); p_ = nullptr; return *this; }

    T* get() const { return alive_ && *alive_ ? p_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }        // NOLINT

private:
    void reset(T* p);
    std::shared_ptr<bool> alive_;
    T* p_ = nullptr;
};

class Component {
public:
    explicit Component(Component* owner = nullptr);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // --- class ------------------------------------------------------------
    static constexpr const char* staticClassName() { return "TComponent"; }
    virtual std::string className() const { return "TComponent"; }
    // True when this object's class is `name` or descends from it.
    virtual bool inheritsFrom(std::string_view name) const;
    // The exact class name test ("ClassNameIs").
    bool classNameIs(std::string_view name) const { return sameClassName(className(), name); }
    template <class T> bool is() const { return dynamic_cast<const T*>(this) != nullptr; }
    template <class T> T* as() { return dynamic_cast<T*>(this); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(this); }

    // --- name and tag -----------------------------------------------------
    const std::string& name() const { return name_; }
    // Throws core::Exception when the owner already holds a component of that name.
    void setName(const std::string& name);
    std::intptr_t tag() const { return tag_; }
    void setTag(std::intptr_t tag);

    // --- ownership --------------------------------------------------------
    Component* owner() const { return owner_; }
    const std::vector<Component*>& components() const { return components_; }
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* component(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    int componentIndex() const;   // position in the owner's list, -1 without owner
    // An owned component by name (direct children of the ownership only), or null.
    Component* findComponent(std::string_view name) const;
    template <class T> T* find(std::string_view name) const { return dynamic_cast<T*>(findComponent(name)); }
    // Searches the owned components and, recursively, what they own.
    Component* findComponentDeep(std::string_view name) const;
    void insertComponent(Component* c);   // takes ownership (removing it from its former owner)
    void removeComponent(Component* c);   // gives ownership up without freeing

    // Frees this component: runs the destroying steps (OnDestroy of forms) while the
    // object is whole, then deletes it. The owner's list and every Ptr are updated.
    void free();
    // Frees every owned component, last created first.
    void destroyComponents();
    bool destroying() const { return destroying_; }

    // --- notification -----------------------------------------------------
    // `other` is told through notification() when this component is freed.
    void freeNotification(Component* other);
    void removeFreeNotification(Component* other);
    void addObserver(Observer* o);
    void removeObserver(Observer* o);

    // Renderer data hung on the component (a widget peer); never read by the model.
    void* peerData() const { return peer_; }
    void setPeerData(void* p) { peer_ = p; }

    // Sets a text property by its published name ("Caption", "Hint", "Text");
    // false when the component has no such text property. Used by text components.
    virtual bool setTextProperty(std::string_view property, const std::string& value);

    std::shared_ptr<bool> aliveToken() const { return alive_; }

    // The creation steps that follow the constructor (see make()); forms fire
    // OnCreate here. Runs once.
    virtual void afterConstruction() {}

protected:
    // Called on `this` when a component it watches is inserted or removed.
    virtual void notification(Component* c, Operation op);
    // Runs before the destructor, while the whole object is alive.
    virtual void beforeDestruction();
    // Tells every observer that `property` changed (nobody while quiet).
    void changed(Property property) {
        if (!observers_.empty() && !quiet_) tellObservers(property);
    }
    // While quiet, changed() tells nobody: the component makes state its
    // observers were told of already (a text made when it is first read).
    bool quiet() const { return quiet_; }
    void setQuiet(bool q) { quiet_ = q; }
    // Assigns and notifies when the value differs. Returns whether it changed.
    template <class T, class V>
    bool assign(T& field, V&& value, Property property) {
        if (field == value) return false;
        field = std::forward<V>(value);
        changed(property);
        return true;
    }

private:
    friend class Application;
    void tellObservers(Property property);
    void runDestroying();
    void detachFromOwner();

    std::string name_;
    Component* owner_ = nullptr;
    std::vector<Component*> components_;
    std::vector<Component*> freeNotifies_;
    std::vector<Observer*> observers_;
    std::intptr_t tag_ = 0;
    void* peer_ = nullptr;
    bool destroying_ = false;
    bool destroyStepsRun_ = false;
    bool quiet_ = false;
    std::shared_ptr<bool> alive_;
};

template <class T>
void Ptr<T>::reset(T* p) {
    p_ = p;
    if (p) alive_ = static_cast<const Component*>(p)->aliveToken();
    else alive_.reset();
}

// Creates a component and runs its creation steps (OnCreate of forms and data
// modules): `auto* f = ui::make<TF_Erro>(&application());`
template <class T, class... A>
T* make(A&&... args) {
    T* c = new T(std::forward<A>(args)...);
    try {
        c->afterConstruction();
    } catch (...) {
        c->free();
        throw;
    }
    return c;
}

} // namespace ui
