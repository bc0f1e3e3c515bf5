#pragma once
// The renderer's inside, for code that extends it (more control classes) and
// for its tests. It shows Qt types: screens and the module never include it.
//
// Every model component that is shown has a peer: an object that owns the
// component's widget, follows the component's property changes (it is one of
// the component's observers) and hands the user's actions back to the model
// through Renderer::dispatch, so that they run as the model's own events.
//
// Which peer a component gets is decided by a registry of factories keyed by
// the platform class name. A component takes the factory of its exact class
// when there is one, else the factory of the most recently registered class
// it descends from; so the base classes register first and a later layer
// (data-aware controls, grids) adds one factory per class of its own.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/component.h"
#include "ui/control.h"
#include "ui/types.h"

class QKeyEvent;
class QMenu;

namespace ui {
class Form;
class MenuItem;
class PopupMenu;
class Timer;
} // namespace ui

namespace ui::qt {

class Renderer;

class Peer : public ui::Observer {
public:
    Peer(Renderer& renderer, ui::Component& component);
    ~Peer() override;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    ui::Component& component() const { return *component_; }
    // The component as a control (null for components that are not controls).
    ui::Control* control() const { return control_; }
    Renderer& renderer() const { return renderer_; }
    // The outer widget of the component.
    QWidget* widget() const { return widget_; }
    // Where the children's widgets go (null: the component holds no children).
    virtual QWidget* container() const { return nullptr; }

    // Takes a child's widget into this one. The default puts it into container().
    virtual void adoptChild(Peer& child);
    // Shows one property of the model (prop::Text, prop::Enabled ...; none: every one) on the widget.
    // The base handles what every control has; classes add their own.
    virtual void sync(ui::Property property);
    // Shows every property (after the widget was made).
    virtual void syncAll();
    // Places the children's widgets by the model's Align, bounds and order.
    virtual void layoutChildren();
    // The area of container() the children are laid out in (empty when the
    // peer holds no children).
    virtual QRect clientArea() const;
    // Where the children's own positions count from (container coordinates).
    virtual QPoint childOrigin() const { return {0, 0}; }
    // True when the children may lie beyond the client area on purpose
    // (scrolled, stacked as pages).
    virtual bool placesChildrenFreely() const { return false; }
    // The size the widget wants for a given width (0: any width).
    virtual QSize preferredSize(int width) const;
    // Before a key goes to the model: the peer hands over what the widget
    // changed by itself (the caret of an edit).
    virtual void beforeKey() {}
    // Should Qt handle this key as well, after the model had it? (Lists and
    // combos move their selection with the arrows.)
    virtual bool nativeKey(ui::Key /*key*/) const { return false; }
    // Does this peer want the window to take keys for its control? False for
    // peers whose widget types by itself (none of the standard ones).
    virtual bool routesKeys() const { return true; }
    // Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A that no menu took: an edit copies,
    // cuts, pastes or selects in the model. True when the peer handled it.
    virtual bool clipboardKey(ui::Key /*key*/) { return false; }
    // The peer's component is gone; the peer waits to be deleted.
    bool detached() const { return detached_; }

    // Observer
    void propertyChanged(ui::Component& c, ui::Property property) override;
    void componentDestroying(ui::Component& c) override;

    // True while the peer writes into its widget (the widget's signals are
    // then not user actions).
    bool syncing() const { return syncing_ > 0; }
    // The control's text changed while its widget was hidden and is left to
    // be made (see ui::Control::textStale) until the widget is shown or
    // painted; then showWaitingText shows it.
    bool textWaiting() const { return textWaiting_; }
    void showWaitingText();

protected:
    void setWidget(QWidget* w);
    // Lays the children out again whenever `w` (the container) is resized.
    void watchContainer(QWidget* w);
    // Runs `fn` with syncing() true.
    template <class F> void quietly(F&& fn) {
        ++syncing_;
        try {
            fn();
        } catch (...) {
            --syncing_;
            throw;
        }
        --syncing_;
    }
    // A user action: runs `fn` as a model event (see Renderer::dispatch),
    // unless the peer is writing into its widget, then shows the model again.
    void userAction(const std::function<void()>& fn);
    // Applies the model's colour to the widget (background role, text colour).
    virtual void applyColor();
    virtual void applyFont();

private:
    Renderer& renderer_;
    ui::Component* component_;
    ui::Control* control_;
    friend class Renderer;
    QPointer<QWidget> widget_;
    QPointer<QObject> hook_;
    int syncing_ = 0;
    bool detached_ = false;
    bool textWaiting_ = false;
};

using PeerFactory = std::function<std::unique_ptr<Peer>(Renderer&, ui::Component&)>;

class PeerRegistry {
public:
    static PeerRegistry& global();
    // Registers (or replaces) the factory of a class name ("TEdit").
    void add(const std::string& className, PeerFactory factory);
    // The factory for a component (exact class, else the latest registered
    // base class), or null.
    const PeerFactory* find(const ui::Component& c) const;
    bool has(std::string_view className) const;

private:
    struct Entry {
        std::string className;
        PeerFactory factory;
    };
    std::vector<Entry> entries_;
};

// Registers the factories of the standard controls of platform/ui (done by
// the backend; calling it again does nothing).
void registerStandardPeers();

// Owns the peers, the key and focus routing and the timers.
class Renderer : public QObject {
public:
    Renderer();
    ~Renderer() override;
    static Renderer* instance();

    // The peer of a component, or null.
    Peer* peerOf(const ui::Component* c) const;
    // Makes the peer of a control (and of its children) when it has none.
    Peer* ensurePeer(ui::Control& c);
    // Peer of the control that holds a widget (walking up the widget's parents).
    Peer* peerOfWidget(QWidget* w) const;
    void dropPeer(Peer* p);

    // Makes a form's window (and every child) without showing it.
    Peer* ensureForm(ui::Form& form);

    // Runs a user action the way the message loop runs events (errors go to
    // the application's exception handling), then lines the Qt focus up with
    // the model's.
    void dispatch(ui::Component* sender, const std::function<void()>& fn);
    // Puts the Qt focus on the model's focused control of a form.
    void syncFocus(ui::Form& form);
    bool movingFocus() const { return movingFocus_ > 0; }

    // Builds a Qt menu from menu items (rebuilt each time it opens).
    void fillMenu(QMenu* qmenu, ui::MenuItem& parent);
    // Opens a pop-up menu and runs the chosen item.
    void popupMenu(ui::PopupMenu& menu, int x, int y);

    // Timers of the model.
    void timerChanged(ui::Timer& t);
    void watchTimers(ui::Component& root);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class Peer;
    void registerWidget(QWidget* w, Peer* p);
    void unregisterWidget(QWidget* w);
    bool keyEvent(Peer& p, class QKeyEvent* e);

    int waitingTexts_ = 0;   // peers whose textWaiting()
    std::unordered_map<const ui::Component*, std::unique_ptr<Peer>> peers_;
    std::unordered_map<const QWidget*, Peer*> widgets_;
    std::unordered_map<ui::Timer*, std::unique_ptr<class QTimer>> timers_;
    std::vector<std::unique_ptr<Peer>> dropped_;
    int movingFocus_ = 0;
};

// The widget of a component's peer (null when it has none); for tests.
QWidget* widgetOf(const ui::Component& c);

// Conversions.
QColor toQColor(ui::Color c, const QWidget* w = nullptr);
QString toQString(const std::string& s);
std::string fromQString(const QString& s);
// A Qt key as the platform's virtual key; 0 when none. Qt's codes of Latin-1
// characters (punctuation, accented letters) go through keyOfCharacter.
ui::Key toVirtualKey(int qtKey);
// The key of a Qt key event: the keypad's keys by their own codes, then the
// Qt key, then (for events that carry only a text) the key of its character.
ui::Key toVirtualKey(const QKeyEvent& e);
// The key that types a character on the Brazilian ABNT2 layout (0: none).
// Letters typed with a dead key ("ã", "é") come with their letter's key.
ui::Key keyOfCharacter(char32_t ch);
ui::Shift toShift(Qt::KeyboardModifiers m);
Qt::CursorShape toCursorShape(ui::Cursor c);

} // namespace ui::qt
