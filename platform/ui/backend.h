#pragma once
// What a renderer implements: running forms, dialogs, clipboard, cursor,
// message processing and timers. The Qt renderer draws real windows; the
// scripted backend of ui/testing plays a test's script.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ui {

class Form;
class Component;
class PopupMenu;
class Timer;

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };
const char* msgDlgTypeName(MsgDlgType t);   // "Warning", "Error", ...

// Buttons of a message dialog (a set of flags).
enum class MsgDlgBtn : std::uint16_t {
    None = 0, Yes = 1, No = 2, OK = 4, Cancel = 8, Abort = 16, Retry = 32, Ignore = 64,
    All = 128, NoToAll = 256, YesToAll = 512, Help = 1024, Close = 2048
};
using MsgDlgButtons = MsgDlgBtn;
constexpr MsgDlgBtn operator|(MsgDlgBtn a, MsgDlgBtn b) { return static_cast<MsgDlgBtn>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr bool has(MsgDlgBtn set, MsgDlgBtn b) { return (static_cast<int>(set) & static_cast<int>(b)) != 0; }
inline constexpr MsgDlgBtn mbYesNo = MsgDlgBtn::Yes | MsgDlgBtn::No;
inline constexpr MsgDlgBtn mbYesNoCancel = MsgDlgBtn::Yes | MsgDlgBtn::No | MsgDlgBtn::Cancel;
inline constexpr MsgDlgBtn mbOKCancel = MsgDlgBtn::OK | MsgDlgBtn::Cancel;
inline constexpr MsgDlgBtn mbAbortRetryIgnore = MsgDlgBtn::Abort | MsgDlgBtn::Retry | MsgDlgBtn::Ignore;
// The modal result a button gives (Yes -> mrYes ...).
ModalResult buttonResult(MsgDlgBtn b);
// Buttons in the order a dialog shows them.
std::vector<MsgDlgBtn> buttonList(MsgDlgButtons set);

// A message dialog or message box to show.
struct MessageRequest {
    MsgDlgType type = MsgDlgType::Information;
    std::string text;
    std::string caption;             // empty: the renderer's caption for the type
    MsgDlgButtons buttons = MsgDlgBtn::OK;
    MsgDlgBtn defaultButton = MsgDlgBtn::None;   // None: the first button
    bool messageBox = false;         // true for the platform's message box (Application.MessageBox)
    // Is `r` the answer of one of the buttons?
    bool allows(ModalResult r) const;
};

struct InputRequest {
    std::string caption;
    std::string prompt;
    std::string value;               // the default on the way in, the typed text on the way out
    bool password = false;
};

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;              // "Excel XLSX (*.xlsx)|*.XLSX|..."
    int filterIndex = 1;
    std::string defaultExt;
    std::string initialDir;
    std::string fileName;            // proposed on the way in, chosen on the way out
    bool overwritePrompt = false;
    bool fileMustExist = false;
    bool allowMultiSelect = false;
    std::vector<std::string> files;  // chosen files with multi-select
    bool folder = false;             // a folder is chosen instead of a file (fileName holds it)
};

struct PrintDialogRequest {
    bool setupOnly = false;          // the printer-setup dialog
    int copies = 1;
    int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
    bool collate = false;
    std::string printer;             // the chosen printer on the way out
    std::string outputFile;          // on the way out: print into this file instead ("" : to the printer)
    // What the dialog offers besides the printer: printing into a file (in
    // `fileFormat`, "PDF" unless told otherwise; the format chosen on the way
    // out) and keeping a copy in the archive (`toArchive` on the way out).
    bool allowPrintToFile = true;
    bool allowPrintToArchive = false;
    std::string fileFormat = "PDF";
    bool toArchive = false;
};

// Thrown by a backend for a fault of the driver itself (a form or message a
// test did not expect, a renderer that cannot run). It is not a user-event
// error: Application::dispatch() lets it through instead of reporting it.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Runs the form until `form.checkModalEnd()` answers true.
    virtual void runModal(Form& form) = 0;
    // A modeless form became visible / was hidden.
    virtual void showForm(Form& form) = 0;
    virtual void hideForm(Form& form) = 0;
    // Answers with the modal result of the button chosen.
    virtual ModalResult messageDialog(const MessageRequest& request) = 0;
    // True on OK (the request's value holds the text), false on Cancel.
    virtual bool inputQuery(InputRequest& request) = 0;
    virtual bool fileDialog(FileDialogRequest& request) = 0;
    virtual bool printDialog(PrintDialogRequest& request) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    virtual void cursorChanged(Cursor cursor) = 0;
    virtual void processMessages() = 0;
    // A timer was enabled, disabled or got another interval.
    virtual void timerChanged(Timer& timer) = 0;
    // A pop-up menu opens.
    virtual void popupMenu(PopupMenu& menu, int x, int y) = 0;
    // A file descriptor watched for input (a serial port, a pipe): `ready`
    // runs on the user-interface thread whenever data waits to be read, until
    // the descriptor is unwatched. A second watch of the same descriptor
    // replaces the first. By default nothing is watched.
    virtual void watchDescriptor(int fd, std::function<void()> ready) {
        (void)fd;
        (void)ready;
    }
    virtual void unwatchDescriptor(int fd) { (void)fd; }
};

// The backend in place when no renderer is installed: every attempt to show
// something throws BackendError naming it; the rest does nothing.
class NullBackend : public Backend {
public:
    void runModal(Form& form) override;
    void showForm(Form& form) override;
    void hideForm(Form&) override {}
    ModalResult messageDialog(const MessageRequest& request) override;
    bool inputQuery(InputRequest& request) override;
    bool fileDialog(FileDialogRequest& request) override;
    bool printDialog(PrintDialogRequest& request) override;
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    std::string clipboardText() override { return clipboard_; }
    void cursorChanged(Cursor) override {}
    void processMessages() override {}
    void timerChanged(Timer&) override {}
    void popupMenu(PopupMenu& menu, int x, int y) override;

private:
    std::string clipboard_;
};

} // namespace ui
