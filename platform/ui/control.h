#pragma once
// Controls: the visual components. `Control` carries what every control has
// (parent, visibility, enabled state, caption, hint, colour, font, geometry,
// cursor, pop-up menu, events); `WinControl` adds children, focus and the tab
// order; `GraphicControl` is a control that never takes the focus.
//
// Every setter notifies the component's observers with the property's
// published name, so a renderer can follow the model. User actions reach the
// model through the public operations (click(), the forms' key operations,
// setText() ...), called through Application::dispatch().
#include <string>
#include <string_view>
#include <vector>

#include "ui/component.h"
#include "ui/event.h"
#include "ui/graphics.h"
#include "ui/types.h"

namespace ui {

class WinControl;
class Form;
class PopupMenu;

class Control : public Component {
    VELTA_UI_CLASS("TControl", Component)
public:
    explicit Control(Component* owner = nullptr);
    ~Control() override;

    // --- parent -----------------------------------------------------------
    WinControl* parent() const { return parent_; }
    virtual void setParent(WinControl* parent);
    // The form this control sits on (walking the parents), or null. A form is its own parent form.
    Form* parentForm() const;
    bool hasParentChain(const Control* ancestor) const;   // ancestor is this control or one of its parents

    // --- state ------------------------------------------------------------
    bool visible() const { return visible_; }
    virtual void setVisible(bool v);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Visible together with all its parents.
    bool showing() const;
    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool v);
    // Enabled together with all its parents.
    bool effectiveEnabled() const;

    // Caption and Text are one property (notified as "Text"). caption() is
    // what the control shows; text() is the value (they differ only where a
    // control formats its value, as the masked edits do).
    const std::string& caption() const {
        freshenText();
        return text_;
    }
    void setCaption(const std::string& c) { setText(c); }
    virtual std::string text() const {
        freshenText();
        return text_;
    }
    virtual void setText(const std::string& t);
    // The text waits to be made until it is next read (a data-aware control
    // told that its field changed): caption(), text() and every other reader
    // of it make it first.
    bool textStale() const { return textStale_; }

    const std::string& hint() const { return hint_; }
    void setHint(const std::string& h) { assign(hint_, h, prop::Hint); }
    bool showHint() const { return showHint_; }
    void setShowHint(bool v) { assign(showHint_, v, prop::ShowHint); }

    Color color() const { return color_; }
    void setColor(Color c);
    bool parentColor() const { return parentColor_; }
    void setParentColor(bool v) { assign(parentColor_, v, prop::ParentColor); }
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Font& fontRef() { return font_; }          // edit in place, then call fontChanged()
    void fontChanged() { parentFont_ = false; changed(prop::Font); }
    bool parentFont() const { return parentFont_; }
    void setParentFont(bool v) { assign(parentFont_, v, prop::ParentFont); }
    // The font drawn: the parent's when ParentFont is set, else its own.
    const Font& effectiveFont() const;

    // --- geometry ---------------------------------------------------------
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setLeft(int v) { setBounds(v, top_, width_, height_); }
    void setTop(int v) { setBounds(left_, v, width_, height_); }
    void setWidth(int v) { setBounds(left_, top_, v, height_); }
    void setHeight(int v) { setBounds(left_, top_, width_, v); }
    void setBounds(int l, int t, int w, int h);
    Align align() const { return align_; }
    void setAlign(Align a) { assign(align_, a, prop::Align); }
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool v) { assign(autoSize_, v, prop::AutoSize); }

    Cursor cursor() const { return cursor_; }
    void setCursor(Cursor c) { assign(cursor_, c, prop::Cursor); }
    PopupMenu* popupMenu() const;
    void setPopupMenu(PopupMenu* m);

    // --- focus (overridden by WinControl) ---------------------------------
    virtual bool canFocus() const { return false; }
    virtual bool focused() const { return false; }

    // --- actions ----------------------------------------------------------
    // Runs OnClick (whatever the enabled state, as the platform's Click does).
    virtual void click();
    virtual void dblClick();
    // The mouse on the control, at (x, y) of its client area: a button goes
    // down, the mouse moves (with or without a button held), a button comes
    // up. Each runs its event; button is 0 for the left one, 1 the right one,
    // 2 the middle one.
    void mouseDown(int button, Shift shift, int x, int y);
    void mouseMove(Shift shift, int x, int y);
    void mouseUp(int button, Shift shift, int x, int y);
    // Brings the control to the front/back of its parent's z-order (children order).
    void bringToFront();
    void sendToBack();

    bool setTextProperty(std::string_view property, const std::string& value) override;

    // --- events -----------------------------------------------------------
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    NotifyEvent OnChange;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    KeyPressEvent OnKeyPress;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    MouseEvent OnMouseMove;   // button: -1 (Shift says which buttons are held)
    NotifyEvent OnResize;

protected:
    void notification(Component* c, Operation op) override;
    // The text changed (programmatically or by the user); edits fire OnChange here.
    virtual void textChanged() {}
    // Leaves the text to be made when it is next read (makeText); the
    // observers hear "Text" now, once until it is made.
    void setTextStale();
    // Forgets that the text waits (its maker is about to set it itself).
    void dropTextStale() { textStale_ = false; }
    // Makes a waiting text now; every reader of text_ calls it first.
    void freshenText() const {
        if (textStale_) makeStaleText();
    }
    // Sets the text that waited (through setText, as when it is shown at
    // once); the observers, told already, hear nothing meanwhile.
    virtual void makeText() {}
    // Lets the form drop the focus from this control (or from one it contains).
    void releaseFocus();

    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;

private:
    friend class WinControl;
    void makeStaleText() const;
    bool textStale_ = false;
    WinControl* parent_ = nullptr;
    std::string hint_;
    bool showHint_ = false;
    Color color_ = clBtnFace;
    bool parentColor_ = false;
    Font font_;
    bool parentFont_ = true;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    Align align_ = Align::None;
    bool autoSize_ = false;
    Cursor cursor_ = crDefault;
    Ptr<PopupMenu> popupMenu_;
};

class WinControl : public Control {
    VELTA_UI_CLASS("TWinControl", Control)
public:
    explicit WinControl(Component* owner = nullptr);
    ~WinControl() override;

    // Children in creation (z) order.
    const std::vector<Control*>& controls() const { return controls_; }
    int controlCount() const { return static_cast<int>(controls_.size()); }
    Control* control(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
    bool containsControl(const Control* c) const { return c && c->hasParentChain(this); }

    // --- tab order --------------------------------------------------------
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool v) { assign(tabStop_, v, prop::TabStop); }
    // Position among the windowed children of the parent; -1 without a parent.
    int tabOrder() const;
    void setTabOrder(int order);
    // The windowed children, in tab order.
    const std::vector<WinControl*>& tabList() const { return tabList_; }
    // Every windowed control inside this one, depth first in tab order.
    void tabOrderList(std::vector<WinControl*>& out) const;
    // The next control in tab order that can take the focus (and has TabStop
    // when checkTabStop; and is a direct child when checkParent), wrapping round.
    WinControl* findNextControl(WinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    // Focuses that next control (what Tab and, on the base screens, Enter do).
    void selectNext(WinControl* current, bool goForward, bool checkTabStop);

    // --- focus ------------------------------------------------------------
    // Visible and enabled, with every parent, on a visible and enabled form.
    bool canFocus() const override;
    bool focused() const override;
    // Throws core::Exception "Cannot focus a disabled or invisible window" when it cannot.
    virtual void setFocus();

    // --- keyboard (the form routes keys here) ------------------------------
    // Does the control handle this key itself (so that the form does not treat
    // it as a dialog key)? Memos want Enter when WantReturns, grids want Enter.
    virtual bool wantsKey(Key key, Shift shift) const;
    // Runs OnKeyDown; a handler may set the key to 0.
    virtual void keyDown(Key& key, Shift shift);
    virtual void keyUp(Key& key, Shift shift);
    // Runs OnKeyPress, then the control's own handling of the character unless swallowed.
    virtual void keyPress(KeyChar& key);
    // Focus arrives / leaves. Data-aware controls hook here (before OnExit runs).
    virtual void doEnter();
    virtual void doExit();

protected:
    // The control's own handling of a typed character (edits insert it).
    virtual void defaultKeyPress(KeyChar /*key*/) {}

private:
    friend class Control;
    void insertControl(Control* c);
    void removeControl(Control* c);

    std::vector<Control*> controls_;
    std::vector<WinControl*> tabList_;
    bool tabStop_ = false;
};

class GraphicControl : public Control {
    VELTA_UI_CLASS("TGraphicControl", Control)
public:
    explicit GraphicControl(Component* owner = nullptr) : Control(owner) {}
};

// Finds a control of a form by name (owned components, searched deeply).
template <class T = Control>
T* findControl(const Component& root, std::string_view name) {
    return dynamic_cast<T*>(root.findComponentDeep(name));
}

} // namespace ui
