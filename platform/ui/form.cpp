/*
 * Runs a form's life: showing and hiding, modal runs, closing, focus moves and the path of a key.
 * pressKey() tries menu shortcuts first, then dialog keys, then the key handlers of the focused
 * control, and looks up the focus again between steps because a handler may move it. On an active
 * form a focus move goes through changeFocus(), where leaving_ marks an exit still running so that
 * a nested move can take it over. showModal() blocks in the backend, whose loop asks
 * checkModalEnd() after each event; the run goes on while modalResult_ is mrNone. created_ and
 * destroyed_ keep the create and destroy steps from running twice, also in the data module at the
 * end.
 */
#include "ui/form.h"

#include <cctype>

#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"

namespace ui {

Form::Form(Component* owner) : WinControl(owner) {
    // Set directly, not through setVisible(), so no show or hide steps run during construction.
    visible_ = false;
    setColor(clBtnFace);
    setParentFont(false);
}

Form::~Form() {
    if (!destroyed_) {
        destroyed_ = true;
        // Handlers may refer to the derived form, already gone: not run here.
    }
    Application& app = application();
    // A form freed in the middle of its modal run is taken off the application's modal forms here;
    // showModal() then finds its Ptr empty and touches no member.
    if (modal_) app.popModal(this);
    // Owned components go while the members of Form still exist; menu_, focused_ and the others
    // are destroyed right after this body.
    destroyComponents();
}

void Form::afterConstruction() {
    if (created_) return;
    // Set before doCreate(), so a create handler that leads back here does not start the steps
    // again.
    created_ = true;
    doCreate();
}

void Form::beforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    // Only a modeless form was handed to the backend by showForm(), so only that is taken back.
    // OnHide does not run on this path, which bypasses showingChanged().
    if (visible_ && !modal_) {
        visible_ = false;
        application().backend().hideForm(*this);
        application().formHidden(this);
    }
    doDestroy();
}

void Form::notification(Component* c, Operation op) {
    WinControl::notification(c, op);
}

MainMenu* Form::menu() const { return menu_.get(); }

void Form::setMenu(MainMenu* m) {
    if (m == menu_.get()) return;
    menu_ = m;
    changed(prop::Menu);
}

// ---------------------------------------------------------------- focus

WinControl* Form::activeControl() const { return activeControl_.get(); }

// The checks come first, so a refused target leaves the focus as it was. On an active form the
// move runs the exit and enter steps; otherwise the control is only remembered and activated()
// gives it the focus later. Naming the form itself counts as null.
void Form::setActiveControl(WinControl* c) {
    if (c == this) c = nullptr;
    if (c && c->parentForm() != this) throw core::Exception("Invalid focus target '" + c->name() + "'");
    // Tested only on a visible form: controls of a hidden one cannot take the focus yet, but a
    // start control may be chosen before the show.
    if (c && visible_ && !c->canFocus()) throw core::Exception("Cannot focus a disabled or invisible window");
    if (active()) {
        changeFocus(c);
    } else {
        activeControl_ = c;
    }
    // Told even when an exit step cancelled or redirected the move, since changeFocus() returns
    // normally then; a throwing exit skips it.
    changed(prop::ActiveControl);
}

// The exit handler may call back in here, so the state of the outer move is a local Leave that
// leaving_ points to. Example: leaving A for B, the exit of A focuses C. The inner call sets
// moved, clears leaving_ and enters C; the outer call sees moved and returns, so B is not entered.
void Form::changeFocus(WinControl* c) {
    if (leaving_) {
        // Moved by the exit of the control being left: this move replaces the
        // one under way, without a second exit. Back onto the control being
        // left, it cancels the move.
        leaving_->moved = true;
        // Cleared before enterFocus(), so a move made by the enter steps counts as a new leave
        // with its own exit.
        leaving_ = nullptr;
        if (focused_.get() == c) {
            activeControl_ = c;
            return;
        }
        enterFocus(c);
        return;
    }
    WinControl* old = focused_.get();
    // Already there: no exit, no enter and no Focus notice.
    if (old == c) {
        activeControl_ = c;
        return;
    }
    if (old) {
        Leave leave;
        leaving_ = &leave;
        try {
            old->doExit();   // a failing exit keeps the focus where it is
        } catch (...) {
            // leave is a local, so leaving_ must not keep pointing to it once the exception has
            // left this block.
            if (leaving_ == &leave) leaving_ = nullptr;
            throw;
        }
        if (leaving_ == &leave) leaving_ = nullptr;
        if (leave.moved) return;
        // An exit that freed, hid or disabled its control lets the move go on;
        // one that got the focus elsewhere by other means wins.
        if (WinControl* now = focused_.get(); now && now != old) return;
        // An exit that disabled or hid the target: the move goes on to the
        // next control in tab order that can take the focus.
        if (c && !c->canFocus()) c = findNextControl(c, !tabBackward_, true, false);
    }
    // c may be null, when the caller asked for no control; both pointers then become null and
    // keyTarget() falls back to the form.
    enterFocus(c);
}

// Both pointers are set before anyone is told, so an observer that asks keyTarget() already gets
// the new control.
void Form::enterFocus(WinControl* c) {
    focused_ = c;
    activeControl_ = c;
    // Told before the enter steps run: an enter handler that moves the focus
    // on tells its own move afterwards, so the last word is the right one.
    changed(prop::Focus);
    if (c) c->doEnter();
}

// Drops the focus without exit steps and without a notice. The two pointers are tested apart,
// because activeControl_ may name a control that has not been entered yet.
void Form::defocus(Control* c) {
    if (!c) return;
    if (WinControl* f = focused_.get(); f && f->hasParentChain(c)) focused_ = nullptr;
    if (WinControl* a = activeControl_.get(); a && a->hasParentChain(c)) activeControl_ = nullptr;
}

// Does not return null, so callers use the result unchecked. activeControl_ stands in while no
// control has had its enter steps.
WinControl* Form::keyTarget() {
    if (WinControl* f = focused_.get()) return f;
    if (WinControl* a = activeControl_.get()) return a;
    return this;
}

void Form::activated() {
    // Without a chosen control the tab order supplies one. A control that cannot take the focus by
    // now is dropped, which leaves the keyboard with the form.
    if (!activeControl_) activeControl_ = findNextControl(nullptr, true, true, false);
    if (WinControl* a = activeControl_.get(); a && !a->canFocus()) activeControl_ = nullptr;
    // Back from a modal dialog an exit showed: the move under way goes on.
    if (!leaving_) changeFocus(activeControl_.get());
    OnActivate(this);
}

void Form::deactivated() { OnDeactivate(this); }

bool Form::active() const { return application().activeForm() == this; }

void Form::bringToFrontAndActivate() {
    if (visible_) application().activate(this);
}

// ---------------------------------------------------------------- keys

bool Form::isShortCut(ShortCut sc) {
    if (sc == scNone) return false;
    // Keeps a menu from being asked twice: one pop-up can hang on several controls and also be
    // among the form's own components.
    std::vector<Menu*> tried;
    auto tryMenu = [&](Menu* m) {
        if (!m) return false;
        for (Menu* t : tried)
            if (t == m) return false;
        tried.push_back(m);
        return m->isShortCut(sc);
    };
    // Goes from the focused control outwards, so with the same shortcut in two pop-up menus the
    // nearer one wins.
    for (Control* c = keyTarget(); c; c = c->parent()) {
        if (tryMenu(c->popupMenu())) return true;
    }
    if (tryMenu(menu_.get())) return true;
    for (Component* c : components()) {
        if (auto* m = dynamic_cast<Menu*>(c)) {
            if (tryMenu(m)) return true;
        }
    }
    return false;
}

namespace {

// Returns 0 for "no character". Letter keys have the codes of upper case letters, so 'A' (65)
// gives 97, 'a', without Shift and stays 65 with it. Digits ignore Shift: Shift+1 gives '1' here.
KeyChar charOfKey(Key key, Shift shift) {
    if (has(shift, Shift::Ctrl) || has(shift, Shift::Alt)) return 0;
    switch (key) {
    case VK_RETURN: return U'\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return U'\t';
    case VK_SPACE: return U' ';
    default: break;
    }
    if (key >= 'A' && key <= 'Z') return has(shift, Shift::Shift) ? key : static_cast<KeyChar>(key + 32);
    if (key >= '0' && key <= '9') return key;
    return 0;
}

// Controls that answer an "&" accelerator, in z-order of the form.
Control* findAccelerator(WinControl* root, char32_t ch) {
    for (Control* c : root->controls()) {
        // A hidden or disabled container is skipped together with everything in it.
        if (!c->visible() || !c->enabled()) continue;
        auto* label = dynamic_cast<Label*>(c);
        bool answers = dynamic_cast<ButtonControl*>(c) || dynamic_cast<SpeedButton*>(c) ||
                       (label && label->showAccelChar());
        if (answers && acceleratorOf(c->caption()) == ch) return c;
        if (auto* w = dynamic_cast<WinControl*>(c)) {
            if (Control* r = findAccelerator(w, ch)) return r;
        }
    }
    return nullptr;
}

// Searches depth first and takes the first match. canFocus() is part of the test, so a disabled or
// hidden button is passed over and a later one may answer.
Button* findDialogButton(WinControl* root, bool cancel) {
    for (Control* c : root->controls()) {
        if (auto* b = dynamic_cast<Button*>(c)) {
            if ((cancel ? b->cancel() : b->isDefault()) && b->canFocus()) return b;
        }
        if (auto* w = dynamic_cast<WinControl*>(c)) {
            if (Button* r = findDialogButton(w, cancel)) return r;
        }
    }
    return nullptr;
}

} // namespace

// True means the key is used up; false lets pressKey() go on to the key handlers.
bool Form::dispatchDialogKey(WinControl* target, Key key, Shift shift) {
    if (key == VK_TAB && !has(shift, Shift::Ctrl) && !has(shift, Shift::Alt)) {
        const bool backward = has(shift, Shift::Shift);
        // changeFocus() reads tabBackward_ when an exit disables the target. The old value is
        // restored, not cleared, because a handler run by selectNext() may press another Tab.
        const bool before = tabBackward_;
        tabBackward_ = backward;
        try {
            selectNext(target == this ? nullptr : target, !backward, true);
        } catch (...) {
            tabBackward_ = before;
            throw;
        }
        tabBackward_ = before;
        return true;
    }
    if (has(shift, Shift::Alt) && !has(shift, Shift::Ctrl) &&
        ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
        if (Control* c = findAccelerator(this, key)) {
            if (auto* l = dynamic_cast<Label*>(c)) {
                if (WinControl* fc = l->focusControl(); fc && fc->canFocus()) fc->setFocus();
            } else if (auto* cb = dynamic_cast<CheckBox*>(c)) {
                if (cb->canFocus()) cb->setFocus();
                cb->toggle();
            } else {
                // The focus moves before the click, so an exit that throws stops the click too. A
                // control that is no WinControl is clicked without a focus move.
                if (auto* w = dynamic_cast<WinControl*>(c); w && w->canFocus()) w->setFocus();
                c->click();
            }
            return true;
        }
        return false;
    }
    if ((key == VK_RETURN || key == VK_ESCAPE) && shift == Shift::None) {
        // A focused button answers Enter itself; else the default button does.
        if (key == VK_RETURN && dynamic_cast<Button*>(target)) {
            target->click();
            return true;
        }
        if (Button* b = findDialogButton(this, key == VK_ESCAPE)) {
            b->click();
            return true;
        }
    }
    return false;
}

// Each stage can end the key: a shortcut or dialog key takes it, or a handler sets it to 0.
// Handlers change only the copy k. If one turns VK_OEM_PERIOD into VK_SPACE, the given '.' is
// dropped and charOfKey() supplies the space.
void Form::pressKey(Key key, Shift shift, KeyChar typed) {
    WinControl* target = keyTarget();
    if (isShortCut(makeShortCut(key, shift))) return;
    if (!target->wantsKey(key, shift) && dispatchDialogKey(target, key, shift)) return;
    Key k = key;
    if (keyPreview_ && target != this) {
        OnKeyDown(this, k, shift);
        if (k == 0) return;
    }
    target->keyDown(k, shift);
    if (k == 0) return;
    if (KeyChar ch = (typed != 0 && k == key) ? typed : charOfKey(k, shift)) {
        // A handler may have closed the form or moved the focus: the character
        // goes to whoever has the focus now.
        keyChar(ch);
    }
    Key up = k;
    // Looked up again: when Enter moved the focus from one edit to the next, the key-up goes to
    // the next one.
    if (WinControl* t = keyTarget()) {
        if (keyPreview_ && t != this) {
            OnKeyUp(this, up, shift);
            if (up == 0) return;
        }
        t->keyUp(up, shift);
    }
}

void Form::keyChar(KeyChar ch) {
    WinControl* target = keyTarget();
    KeyChar c = ch;
    if (keyPreview_ && target != this) {
        OnKeyPress(this, c);
        if (c == 0) return;
    }
    target->keyPress(c);
}

void Form::typeText(std::string_view text) {
    std::u16string u = core::toUtf16(text);
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        if (c == U'\n' || c == U'\r') {
            // CR LF counts as one Enter.
            if (c == U'\r' && i + 1 < u.size() && u[i + 1] == u'\n') ++i;
            pressKey(VK_RETURN);
        } else if (c == U'\t') {
            pressKey(VK_TAB);
        } else {
            // Goes straight to the character step: no shortcut, dialog key, OnKeyDown or OnKeyUp,
            // unlike Enter and Tab above.
            keyChar(c);
        }
    }
}

// ---------------------------------------------------------------- showing

void Form::showingChanged(bool v, bool modal) {
    Application& app = application();
    // Changed before the handlers run, so OnShow already finds the form visible.
    visible_ = v;
    changed(prop::Visible);
    if (v) {
        doShow();
        if (!modal) app.backend().showForm(*this);
        // OnShow may have hidden the form again; it is not activated then.
        if (visible_) app.activate(this);
    } else {
        doHide();
        if (!modal) app.backend().hideForm(*this);
        app.formHidden(this);
    }
}

void Form::setVisible(bool v) {
    if (v == visible_) return;
    // showModal() is still waiting in the backend at this point: checkModalEnd() finds visible_
    // false and turns a missing result into mrCancel.
    if (modal_ && !v) {
        // Hiding a modal form ends its run.
        showingChanged(false, true);
        return;
    }
    showingChanged(v, false);
}

ModalResult Form::showModal() {
    if (visible_ || modal_) throw core::Exception("Cannot make a visible window modal");
    if (!enabled_) throw core::Exception("Cannot make a disabled window modal");
    Application& app = application();
    Form* previous = app.activeForm();
    modal_ = true;
    modalResult_ = mrNone;
    app.pushModal(this);
    // Notices when a handler frees the form during the run; it must be tested before any member is
    // used again.
    Ptr<Form> self(this);
    try {
        showingChanged(true, true);
        // Cleared a second time, because OnShow may have set a result that would end the run at
        // its first check.
        modalResult_ = mrNone;
        app.backend().runModal(*this);
    } catch (...) {
        if (self) {
            modal_ = false;
            app.popModal(this);
            if (visible_) showingChanged(false, true);
        }
        if (previous && previous->visible()) app.activate(previous);
        throw;
    }
    if (!self) throw core::Exception("Form freed while it ran modally");
    // Copied before the form is hidden, since an OnHide handler can still change modalResult_.
    ModalResult result = modalResult_;
    modal_ = false;
    app.popModal(this);
    // Skipped when hiding the form is what ended the run: OnHide has run by then.
    if (visible_) showingChanged(false, true);
    if (previous && previous != this && previous->visible()) app.activate(previous);
    return result;
}

void Form::setModalResult(ModalResult r) { assign(modalResult_, r, prop::ModalResult); }

bool Form::closeQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void Form::close() {
    if (modal_) {
        // The close query and OnClose follow later, from checkModalEnd(), so the close can still
        // be refused after this call returns.
        setModalResult(mrCancel);
        return;
    }
    if (!closeQuery()) return;
    CloseAction action = CloseAction::Hide;
    if (formStyle_ == FormStyle::MDIChild)
        action = has(borderIcons_, BorderIcon::Minimize) ? CloseAction::Minimize : CloseAction::None;
    doClose(action);
    switch (action) {
    case CloseAction::None: break;
    case CloseAction::Hide: hide(); break;
    case CloseAction::Minimize: setWindowState(WindowState::Minimized); break;
    // release() only queues the form, so the handler that called close() can still return into it.
    case CloseAction::Free: hide(); release(); break;
    }
}

// A refusal by the query and an OnClose that picks None both end in None, which clears the result
// and keeps the run going. Hide needs no step here, as showModal() hides the form after the loop.
void Form::closeModal() {
    CloseAction action = CloseAction::None;
    if (closeQuery()) {
        action = CloseAction::Hide;
        doClose(action);
    }
    if (action == CloseAction::None) modalResult_ = mrNone;
    else if (action == CloseAction::Free) release();
}

bool Form::checkModalEnd() {
    Application& app = application();
    // Termination and a hidden form end the run without asking OnCloseQuery or OnClose.
    if (app.terminated()) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return true;
    }
    if (!visible_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return true;
    }
    if (modalResult_ == mrNone) return false;
    try {
        closeModal();
    } catch (...) {
        // Cleared so that the result behind the failed close does not end the run at the next
        // check.
        modalResult_ = mrNone;
        app.handleException(this, std::current_exception());
    }
    // Read again, because closeModal() resets the result when the close was refused.
    return modalResult_ != mrNone;
}

void Form::release() { application().queueRelease(this); }

// ---------------------------------------------------------------- DataModule

void DataModule::afterConstruction() {
    if (created_) return;
    created_ = true;
    doCreate();
}

// Nothing to hide here, unlike a form: the guard and OnDestroy are the whole work.
void DataModule::beforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    doDestroy();
}

} // namespace ui
