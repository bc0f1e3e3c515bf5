#pragma once
// The application object: owner of module-wide objects, the active form, the
// exception hook of user events, message processing, the screen cursor.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/component.h"
#include "ui/event.h"
#include "ui/types.h"

namespace ui {

class Form;

class Application : public Component {
    VELTA_UI_CLASS("TApplication", Component)
public:
    // The first application created becomes the current one until it is
    // destroyed; later ones stack on top of it.
    Application();
    ~Application() override;

    // The current application (created on first use when none exists).
    static Application& current();

    // --- backend --------------------------------------------------------------
    Backend& backend();
    // Installs a backend (not owned); null restores the null backend.
    void setBackend(Backend* b);

    // --- forms -------------------------------------------------------------
    // Creates a form owned by the application; `ref` is set before OnCreate runs.
    template <class T>
    T* createForm(T*& ref) {
        ref = new T(this);
        try {
            ref->afterConstruction();
        } catch (...) {
            T* f = ref;
            ref = nullptr;
            f->free();
            throw;
        }
        return ref;
    }
    Form* activeForm() const;
    Form* mainForm() const;
    void setMainForm(Form* f);
    // The forms that are running modally, innermost last.
    const std::vector<Form*>& modalForms() const { return modalStack_; }
    // Every existing form, in creation order.
    std::vector<Form*> forms() const;

    // --- events and errors ----------------------------------------------------
    // Runs a user event (a click, a key, a timer) the way the message loop does:
    // an exception that leaves it goes to handleException(); the silent abort
    // ends it quietly. BackendError passes through. Forms released meanwhile
    // are freed when the outermost dispatch ends.
    void dispatch(Component* sender, const std::function<void()>& event);
    // The hook that every unhandled exception of an event reaches (never
    // core::Abort). Without a hook the exception's message is shown as an error.
    Event<Component*, const std::exception&> OnException;
    void handleException(Component* sender, std::exception_ptr e);
    void showException(const std::exception& e);

    // --- messages -------------------------------------------------------------
    void processMessages();
    bool terminated() const { return terminated_; }
    void terminate();
    // Forms whose release() was called are freed here (and after dispatches).
    void freeReleased();

    // --- cursor -------------------------------------------------------------
    Cursor cursor() const { return cursor_; }
    void setCursor(Cursor c);

    // --- process ------------------------------------------------------------
    // Full path of the program (read from the system unless set) and its folder.
    std::string exeName() const;
    void setExeName(const std::string& path) { exeName_ = path; }
    std::string exeFolder() const;
    const std::string& title() const { return title_; }
    void setTitle(const std::string& t) { assign(title_, t, prop::Title); }
    bool showHint() const { return showHint_; }
    void setShowHint(bool v) { assign(showHint_, v, prop::ShowHint); }
    // A handle the host gave (kept, never used by the model).
    void* handle() const { return handle_; }
    void setHandle(void* h) { handle_ = h; }

    // The platform's message box: buttons and icon packed in flags as the
    // platform packs them (MB_YESNO | MB_ICONQUESTION ...). Answers IDOK .. IDNO.
    int messageBox(const std::string& text, const std::string& caption, unsigned flags = 0);

private:
    friend class Form;
    void activate(Form* f);
    void formHidden(Form* f);
    void pushModal(Form* f);
    void popModal(Form* f);
    void queueRelease(Form* f);
    void notification(Component* c, Operation op) override;

    Backend* backend_ = nullptr;
    NullBackend null_;
    Ptr<Form> active_;
    Ptr<Form> mainForm_;
    std::vector<Form*> modalStack_;
    std::vector<Ptr<Form>> released_;
    std::vector<Ptr<Form>> activationOrder_;   // most recently active last
    int dispatchDepth_ = 0;
    bool terminated_ = false;
    Cursor cursor_ = crDefault;
    std::string exeName_;
    std::string title_;
    bool showHint_ = true;
    void* handle_ = nullptr;
    Application* previous_ = nullptr;
};

// The current application.
inline Application& application() { return Application::current(); }

// Shows a cursor on the screen while it lives and puts the previous one back
// when it goes, also when an exception passes.
class CursorScope {
public:
    explicit CursorScope(Cursor c = crHourGlass);
    ~CursorScope();
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    Cursor previous_;
};

// Message-box flags (the platform's values).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

} // namespace ui
