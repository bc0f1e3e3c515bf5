#pragma once
// Forms and data modules.
#include <string>

#include "ui/control.h"
#include "ui/graphics.h"

namespace ui {

class MainMenu;
class Menu;

class Form : public WinControl {
    VELTA_UI_CLASS("TForm", WinControl)
public:
    explicit Form(Component* owner = nullptr);
    ~Form() override;

    // --- appearance -------------------------------------------------------
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle s) { assign(borderStyle_, s, prop::BorderStyle); }
    BorderIcon borderIcons() const { return borderIcons_; }
    void setBorderIcons(BorderIcon i) { assign(borderIcons_, i, prop::BorderIcons); }
    Position position() const { return position_; }
    void setPosition(Position p) { assign(position_, p, prop::Position); }
    WindowState windowState() const { return windowState_; }
    void setWindowState(WindowState s) { assign(windowState_, s, prop::WindowState); }
    FormStyle formStyle() const { return formStyle_; }
    void setFormStyle(FormStyle s) { assign(formStyle_, s, prop::FormStyle); }
    const Picture& icon() const { return icon_; }
    void setIcon(const Picture& p) { assign(icon_, p, prop::Icon); }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setClientWidth(int w) { assign(clientWidth_, w, prop::ClientWidth); }
    void setClientHeight(int h) { assign(clientHeight_, h, prop::ClientHeight); }
    MainMenu* menu() const;
    void setMenu(MainMenu* m);

    // --- keyboard and focus -----------------------------------------------
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool v) { assign(keyPreview_, v, prop::KeyPreview); }
    // The control that has (or will get, when the form activates) the focus.
    // Every move of the focus (setFocus, setActiveControl while active, the
    // form's activation) tells the form's observers "Focus", whoever made it
    // (a key, a click, a timer, code), before the new control's OnEnter. A
    // control that is hidden, disabled or freed loses the focus untold.
    WinControl* activeControl() const;
    // Null takes the focus off the current control (its exit steps run when
    // the form is active). Throws when the form is visible and the control
    // cannot take the focus.
    void setActiveControl(WinControl* c);
    // The focus target of the keyboard: the active control, else the form.
    WinControl* keyTarget();
    // True while the exit steps of the control being left run. A focus move
    // made meanwhile (by the exit or what it calls) takes the leave over: the
    // exit does not run again, and moving back to the control being left
    // cancels the move. The form's own reactivation (after a modal dialog
    // shown by the exit) leaves the focus alone.
    bool leavingFocus() const { return leaving_ != nullptr; }
    // A key pressed on the form (the focused control gets it): menu shortcuts
    // first, then the dialog keys (Tab, default and cancel buttons, "&"
    // accelerators with Alt), then OnKeyDown (the form's first when
    // KeyPreview), then the character it types through keyChar(), then
    // OnKeyUp. The character is derived from the key: letters (upper case
    // with Shift), digits, space, Enter, Esc, Backspace and Tab, none with
    // Ctrl or Alt.
    void pressKey(Key key, Shift shift = Shift::None) { pressKey(key, shift, 0); }
    // The same with the character the keyboard layout produced for the key
    // (punctuation, accented letters, letters under Caps Lock); 0 derives it
    // as above. When an OnKeyDown handler replaces the key by another, the
    // character is derived from the new key.
    void pressKey(Key key, Shift shift, KeyChar typed);
    // A typed character: the form's OnKeyPress first when KeyPreview, then the
    // focused control's OnKeyPress and its own handling.
    void keyChar(KeyChar ch);
    // Types a UTF-8 text character by character ("\r" or "\n" types Enter).
    void typeText(std::string_view text);
    // Runs the shortcut through the pop-up menus of the focused control and its
    // parents, the main menu and then every other menu the form owns; true
    // when an item took it.
    bool isShortCut(ShortCut sc);

    // --- showing ------------------------------------------------------------
    // Modeless show: OnShow, the backend shows it, then it activates (OnActivate).
    void setVisible(bool v) override;
    void showModeless() { setVisible(true); }
    // Runs the form modally through the application's backend; returns the
    // modal result. Throws core::Exception when the form is already visible.
    ModalResult showModal();
    bool modal() const { return modal_; }
    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult r);
    // Modal: sets the modal result Cancel. Modeless: OnCloseQuery, OnClose with
    // the close action (Hide by default), then hides, frees or minimises.
    void close();
    // Asks OnCloseQuery.
    virtual bool closeQuery();
    // Frees the form once the current event has been handled.
    void release();
    bool active() const;
    // Called by the modal loop of a backend after each event it handled: true
    // when the modal run is over (the modal result is set and the close steps
    // accepted it). A failing close step keeps the form open and goes to the
    // application's exception handling.
    bool checkModalEnd();
    // Brings the form to the front and activates it.
    void bringToFrontAndActivate();

    // --- events -------------------------------------------------------------
    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    NotifyEvent OnHide;
    NotifyEvent OnActivate;
    NotifyEvent OnDeactivate;
    CloseEvent OnClose;
    CloseQueryEvent OnCloseQuery;
    NotifyEvent OnDestroy;

    void afterConstruction() override;

protected:
    void beforeDestruction() override;
    void notification(Component* c, Operation op) override;
    virtual void doCreate() { OnCreate(this); }
    virtual void doShow() { OnShow(this); }
    virtual void doHide() { OnHide(this); }
    virtual void doClose(CloseAction& action) { OnClose(this, action); }
    virtual void doDestroy() { OnDestroy(this); }

private:
    friend class Application;
    friend class Control;
    friend class WinControl;
    void activated();      // by the application
    void deactivated();
    void changeFocus(WinControl* c);
    void enterFocus(WinControl* c);
    void defocus(Control* c);   // c is hidden, disabled or going
    bool dispatchDialogKey(WinControl* target, Key key, Shift shift);
    void closeModal();
    void showingChanged(bool visible, bool modal);

    BorderStyle borderStyle_ = BorderStyle::Sizeable;
    BorderIcon borderIcons_ = BorderIcon::SystemMenu | BorderIcon::Minimize | BorderIcon::Maximize;
    Position position_ = Position::Designed;
    WindowState windowState_ = WindowState::Normal;
    FormStyle formStyle_ = FormStyle::Normal;
    Picture icon_;
    int clientWidth_ = 0, clientHeight_ = 0;
    Ptr<MainMenu> menu_;
    bool keyPreview_ = false;
    Ptr<WinControl> activeControl_;
    Ptr<WinControl> focused_;   // the control that had its enter steps
    struct Leave {
        bool moved = false;   // a move made during the exit took the leave over
    };
    Leave* leaving_ = nullptr;
    bool tabBackward_ = false;   // the move under way is a Shift+Tab
    bool modal_ = false;
    ModalResult modalResult_ = mrNone;
    bool created_ = false;
    bool destroyed_ = false;
};

// A non-visual container of components (connections, queries, texts).
class DataModule : public Component {
    VELTA_UI_CLASS("TDataModule", Component)
public:
    explicit DataModule(Component* owner = nullptr) : Component(owner) {}
    NotifyEvent OnCreate;
    NotifyEvent OnDestroy;
    void afterConstruction() override;

protected:
    void beforeDestruction() override;
    virtual void doCreate() { OnCreate(this); }
    virtual void doDestroy() { OnDestroy(this); }

private:
    bool created_ = false;
    bool destroyed_ = false;
};

} // namespace ui
