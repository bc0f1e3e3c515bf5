/*
 * Implements what visual components share: state setters, the parent tree, text made on demand,
 * focus and tab order. A parent's controls_ and tabList_ and the child's parent_ change together
 * in insertControl() and removeControl(). Walking parent_ upwards tells whether a control is
 * showing or enabled and finds the form, which keeps the focus. A control that is hidden,
 * disabled, moved or destroyed therefore releases the focus first, while that path still leads to
 * the form.
 */
#include "ui/control.h"

#include <algorithm>

#include "core/errors.h"
#include "ui/form.h"
#include "ui/menus.h"

namespace ui {

// ---------------------------------------------------------------- Control

Control::Control(Component* owner) : Component(owner) {}

Control::~Control() {
    // Owned components go while this control is still whole.
    destroyComponents();
    // Must come before removeControl(), which clears the parent_ link that leads to the form.
    releaseFocus();
    if (parent_) parent_->removeControl(this);
}

void Control::setParent(WinControl* parent) {
    if (parent == parent_) return;
    // The chain includes the parent itself, so both a control placed in itself and one placed in
    // its own descendant are refused. Such a loop would make the walks over parent_ endless.
    if (parent && parent->hasParentChain(this)) throw core::Exception("Control cannot be its own parent");
    releaseFocus();
    if (parent_) parent_->removeControl(this);
    if (parent) parent->insertControl(this);
    changed(prop::Parent);
}

Form* Control::parentForm() const {
    const Control* c = this;
    while (c) {
        // The search starts at the control itself and stops at the nearest form.
        if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
        c = c->parent_;
    }
    return nullptr;
}

bool Control::hasParentChain(const Control* ancestor) const {
    for (const Control* c = this; c; c = c->parent_)
        if (c == ancestor) return true;
    return false;
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    if (!v) releaseFocus();
    visible_ = v;
    changed(prop::Visible);
}

bool Control::showing() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void Control::setEnabled(bool v) {
    if (v == enabled_) return;
    if (!v) releaseFocus();
    enabled_ = v;
    changed(prop::Enabled);
}

bool Control::effectiveEnabled() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void Control::setTextStale() {
    // Several source changes before the next read thus give the observers one "Text".
    if (textStale_) return;
    textStale_ = true;
    changed(prop::Text);
}

void Control::makeStaleText() const {
    // A reader of a const control makes what it would have read had the
    // text been set when its source changed.
    auto* self = const_cast<Control*>(this);
    // Cleared before makeText(), because setText() calls freshenText() and would come back here
    // without end if the flag were still set.
    self->textStale_ = false;
    const bool wasQuiet = self->quiet();
    self->setQuiet(true);
    try {
        self->makeText();
    } catch (...) {
        // Restores the former state even on failure; otherwise later changes would go unheard.
        self->setQuiet(wasQuiet);
        throw;
    }
    self->setQuiet(wasQuiet);
}

void Control::setText(const std::string& t) {
    // A waiting text is made first so that the comparison uses the current value. With "A" stored
    // and "B" waiting, setText("A") would otherwise return early and the next read would give "B".
    freshenText();
    if (t == text_) return;
    text_ = t;
    changed(prop::Text);
    // Runs even while the control is quiet, since quiet silences only the observers.
    textChanged();
}

void Control::setColor(Color c) {
    bool pc = parentColor_;
    parentColor_ = false;
    // Setting the colour it already has still ends ParentColor, and only then is that announced; a
    // new colour is announced as Color alone.
    if (!assign(color_, c, prop::Color) && pc) changed(prop::ParentColor);
}

void Control::setFont(const Font& f) {
    bool pf = parentFont_;
    parentFont_ = false;
    // The font counts as the parent's by default, so setting an equal font can still change the
    // one drawn and has to be announced.
    if (!assign(font_, f, prop::Font) && pf) changed(prop::ParentFont);
}

const Font& Control::effectiveFont() const {
    if (parentFont_ && parent_) return parent_->effectiveFont();
    return font_;
}

void Control::setBounds(int l, int t, int w, int h) {
    if (l == left_ && t == top_ && w == width_ && h == height_) return;
    // Compared before the fields are overwritten. A plain move announces Bounds but does not run
    // OnResize.
    bool resized = w != width_ || h != height_;
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    changed(prop::Bounds);
    if (resized) OnResize(this);
}

PopupMenu* Control::popupMenu() const { return popupMenu_.get(); }

void Control::setPopupMenu(PopupMenu* m) {
    // A freed menu reads as null, so clearing it afterwards is no change.
    if (m == popupMenu_.get()) return;
    popupMenu_ = m;
    changed(prop::PopupMenu);
}

void Control::click() { OnClick(this); }
void Control::dblClick() { OnDblClick(this); }
void Control::mouseDown(int button, Shift shift, int x, int y) { OnMouseDown(this, button, shift, x, y); }
void Control::mouseMove(Shift shift, int x, int y) { OnMouseMove(this, -1, shift, x, y); }
void Control::mouseUp(int button, Shift shift, int x, int y) { OnMouseUp(this, button, shift, x, y); }

void Control::bringToFront() {
    if (!parent_) return;
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // The end of the list is the front. The tab order is kept in tabList_ and stays as it was.
    v.push_back(this);
    parent_->changed(prop::Controls);
}

void Control::sendToBack() {
    if (!parent_) return;
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.insert(v.begin(), this);
    parent_->changed(prop::Controls);
}

bool Control::setTextProperty(std::string_view property, const std::string& value) {
    if (sameName(property, prop::Caption.name()) || sameName(property, prop::Text.name())) {
        setText(value);
        return true;
    }
    if (sameName(property, prop::Hint.name())) {
        setHint(value);
        return true;
    }
    return false;
}

void Control::notification(Component* c, Operation op) {
    Component::notification(c, op);
}

void Control::releaseFocus() {
    if (Form* f = parentForm()) {
        // A form is its own parent form, so it is not asked to take the focus from itself.
        if (f != this) f->defocus(this);
    }
}

// ---------------------------------------------------------------- WinControl

WinControl::WinControl(Component* owner) : Control(owner) {}

WinControl::~WinControl() {
    destroyComponents();
    // Children that belong to other owners lose their parent.
    while (!controls_.empty()) {
        Control* c = controls_.back();
        controls_.pop_back();
        // Without this, the child's own destructor would later call into a parent that is gone.
        c->parent_ = nullptr;
    }
    tabList_.clear();
}

void WinControl::insertControl(Control* c) {
    controls_.push_back(c);
    c->parent_ = this;
    if (auto* w = dynamic_cast<WinControl*>(c)) tabList_.push_back(w);
    changed(prop::Controls);
}

void WinControl::removeControl(Control* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    // Matched by address without a cast: when ~Control calls this, the WinControl part of c is
    // already destroyed and dynamic_cast would fail.
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
    c->parent_ = nullptr;
    if (!destroying()) changed(prop::Controls);
}

int WinControl::tabOrder() const {
    WinControl* p = parent();
    if (!p) return -1;
    auto it = std::find(p->tabList_.begin(), p->tabList_.end(), this);
    return it == p->tabList_.end() ? -1 : static_cast<int>(it - p->tabList_.begin());
}

void WinControl::setTabOrder(int order) {
    WinControl* p = parent();
    if (!p) return;
    auto& v = p->tabList_;
    int cur = tabOrder();
    int n = static_cast<int>(v.size());
    // A position out of range means the last place.
    if (order < 0 || order >= n) order = n - 1;
    if (order == cur) return;
    v.erase(v.begin() + cur);
    // The position counts after the removal: in A, B, C, D, moving A to 2 leaves B, C, D and gives
    // B, C, A, D.
    v.insert(v.begin() + order, this);
    changed(prop::TabOrder);
}

void WinControl::tabOrderList(std::vector<WinControl*>& out) const {
    for (WinControl* c : tabList_) {
        out.push_back(c);
        c->tabOrderList(out);
    }
}

WinControl* WinControl::findNextControl(WinControl* current, bool goForward, bool checkTabStop,
                                        bool checkParent) const {
    std::vector<WinControl*> list;
    tabOrderList(list);
    if (list.empty()) return nullptr;
    int n = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // An unknown current starts one step outside, so the first control tried is the first going
    // forward and the last going backward.
    int start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (goForward) {
            if (++i == n) i = 0;
        } else {
            if (i == 0) i = n;
            --i;
        }
        WinControl* c = list[static_cast<std::size_t>(i)];
        if (c->canFocus() && (!checkTabStop || c->tabStop()) && (!checkParent || c->parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void WinControl::selectNext(WinControl* current, bool goForward, bool checkTabStop) {
    // When tab stops are ignored, the search is limited to direct children.
    if (WinControl* c = findNextControl(current, goForward, checkTabStop, !checkTabStop)) c->setFocus();
}

bool WinControl::canFocus() const {
    Form* f = parentForm();
    if (!f || !f->visible() || !f->enabled()) return false;
    // Stops at the form, whose own state was checked above; parents beyond it do not count.
    for (const Control* c = this; c && c != f; c = c->parent())
        if (!c->visible() || !c->enabled()) return false;
    return true;
}

bool WinControl::focused() const {
    Form* f = parentForm();
    if (!f) return false;
    // The form itself has the focus only while none of its controls holds it.
    if (f == this) return f->active() && !f->focused_;
    return f->active() && f->focused_.get() == this;
}

void WinControl::setFocus() {
    Form* f = parentForm();
    if (!f) throw core::Exception("Control '" + name() + "' has no parent window");
    if (f == this) {
        f->bringToFrontAndActivate();
        return;
    }
    if (!canFocus()) throw core::Exception("Cannot focus a disabled or invisible window");
    // Chosen before an inactive form is activated, so the activation finds the control already
    // set.
    f->setActiveControl(this);
    if (!f->active() && f->visible()) f->bringToFrontAndActivate();
}

bool WinControl::wantsKey(Key, Shift) const { return false; }

void WinControl::keyDown(Key& key, Shift shift) { OnKeyDown(this, key, shift); }
void WinControl::keyUp(Key& key, Shift shift) { OnKeyUp(this, key, shift); }

void WinControl::keyPress(KeyChar& key) {
    OnKeyPress(this, key);
    // A handler swallows the character by setting it to 0; if it puts another in its place, that
    // one is handled.
    if (key != 0) defaultKeyPress(key);
}

void WinControl::doEnter() { OnEnter(this); }
void WinControl::doExit() { OnExit(this); }

} // namespace ui
