#pragma once
// The scripted backend: tests run screens without a display. A test says,
// per form (by name or class name), the steps to play while that form runs
// modally, and per message (or input box, file or print dialog) the answer.
// Everything shown is recorded. A modal form or a message the test did not
// expect fails the test at once with its name and text, so no test can hang.
//
//   ui::testing::ScriptedBackend ui;
//   ui.onModal("TF_Filtro").type("Edit1", "abc").click("B_OK");
//   ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
//   form->showModal();
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/form.h"
#include "ui/types.h"

namespace ui::testing {

class ScriptedBackend;

// What the backend saw, in order.
struct Record {
    enum class Kind { ShowModal, Show, Hide, Message, Input, FileDialog, PrintDialog, Popup };
    Kind kind;
    std::string name;        // form or menu name
    std::string className;   // form class
    std::string caption;     // form caption, dialog caption or title
    std::string text;        // message text, input prompt, file name chosen
    MsgDlgType type = MsgDlgType::Information;
    ModalResult answer = mrNone;
};
const char* recordKindName(Record::Kind k);

// Helper handed to the steps of a form's script.
class Driver {
public:
    Driver(ScriptedBackend& backend, Form& form) : backend_(backend), form_(form) {}
    Form& form() { return form_; }
    // A component of the form by name (searched deeply); fails the test when absent.
    Component& component(const std::string& name);
    template <class T> T& get(const std::string& name);
    [[noreturn]] void fail(const std::string& message);

private:
    ScriptedBackend& backend_;
    Form& form_;
};

// The steps for one modal run of a form.
class FormScript {
public:
    using Step = std::function<void(Driver&)>;

    // Focuses the control and types the text key by key ("\n" types Enter).
    FormScript& type(const std::string& control, const std::string& text);
    // Focuses the control and replaces its text at once (a paste): OnChange runs.
    FormScript& setText(const std::string& control, const std::string& text);
    // A key on the focused control.
    FormScript& press(Key key, Shift shift = Shift::None);
    FormScript& focus(const std::string& control);
    // A click on a control or a menu item, which must be visible and enabled.
    // Windowed controls take the focus first (the focused control's exit runs).
    FormScript& click(const std::string& name);
    FormScript& dblClick(const std::string& name);
    // The mouse on a control (visible and enabled) at (x, y) of its client
    // area: the left button down, a move with it held, the button up.
    FormScript& mouseDown(const std::string& control, int x, int y, Shift shift = Shift::None);
    FormScript& mouseMove(const std::string& control, int x, int y, Shift shift = Shift::None);
    FormScript& mouseUp(const std::string& control, int x, int y, Shift shift = Shift::None);
    // A drag with the left button: down at (x0, y0), moves half way and to
    // (x1, y1), up there.
    FormScript& drag(const std::string& control, int x0, int y0, int x1, int y1, Shift shift = Shift::None);
    // Picks an item by its text: combo box, list box, radio group, list view,
    // or a page of a page control by its caption or name.
    FormScript& choose(const std::string& control, const std::string& item);
    FormScript& check(const std::string& control, bool checked = true);
    FormScript& fireTimer(const std::string& timer);
    FormScript& close();
    FormScript& modalResult(ModalResult r);
    // Runs code as a user event (exceptions go to the application's handling).
    FormScript& run(std::function<void(Form&)> fn);
    // Runs code directly (for assertions on the form as it stands).
    FormScript& verify(std::function<void(Form&)> fn);
    FormScript& step(Step s, bool asEvent = true);
    // How many modal runs this script serves (1 by default); always() serves every one.
    FormScript& times(int n);
    FormScript& always();

private:
    friend class ScriptedBackend;
    explicit FormScript(std::string key) : key_(std::move(key)) {}
    std::string key_;
    std::vector<std::pair<Step, bool>> steps_;
    int remaining_ = 1;
    bool always_ = false;
    int used_ = 0;
};

class MessageScript {
public:
    MessageScript& answer(ModalResult r);
    MessageScript& ofType(MsgDlgType t);
    MessageScript& times(int n);
    MessageScript& always();
    // Runs when the message shows (before it is answered).
    MessageScript& then(std::function<void(const MessageRequest&)> fn);

private:
    friend class ScriptedBackend;
    MessageScript(std::string text, bool contains) : text_(std::move(text)), contains_(contains) {}
    bool matches(const MessageRequest& r) const;
    std::string text_;
    bool contains_;
    bool typed_ = false;
    MsgDlgType type_ = MsgDlgType::Information;
    ModalResult answer_ = mrOk;
    std::function<void(const MessageRequest&)> then_;
    int remaining_ = 1;
    bool always_ = false;
    int used_ = 0;
};

// Input boxes, file dialogs and print dialogs.
class DialogScript {
public:
    // Input box: the typed text. File dialog: the chosen file. Print dialog: the printer.
    DialogScript& answer(const std::string& value);
    // Print dialog: prints into this PDF file ("Print to file") instead of a printer.
    DialogScript& toFile(const std::string& path);
    // Print dialog: also keeps a copy in the archive.
    DialogScript& toArchive();
    DialogScript& cancel();
    DialogScript& times(int n);
    DialogScript& always();

private:
    friend class ScriptedBackend;
    enum class Kind { Input, File, Print };
    DialogScript(Kind k, std::string match) : kind_(k), match_(std::move(match)) {}
    Kind kind_;
    std::string match_;   // caption/prompt/title fragment; empty matches any
    bool ok_ = true;
    std::string value_;
    std::string file_;
    bool archive_ = false;
    int remaining_ = 1;
    bool always_ = false;
    int used_ = 0;
};

class ScriptedBackend : public Backend {
public:
    // Installs itself as the application's backend; the destructor puts the
    // previous one back and reports scripts that were never used.
    explicit ScriptedBackend(Application& app = application());
    ~ScriptedBackend() override;
    ScriptedBackend(const ScriptedBackend&) = delete;
    ScriptedBackend& operator=(const ScriptedBackend&) = delete;

    // Scripts. A form key is its name or class name ("*" matches any form).
    FormScript& onModal(const std::string& formNameOrClass);
    MessageScript& onMessage(const std::string& exactText);
    MessageScript& onMessageContaining(const std::string& fragment);
    DialogScript& onInput(const std::string& captionOrPrompt = {});
    DialogScript& onFileDialog(const std::string& title = {});
    DialogScript& onPrintDialog();

    // Fires every enabled timer of the application's components once, as user events.
    void fireTimers();

    // What happened.
    const std::vector<Record>& records() const { return records_; }
    // The last print dialog as it was asked for (what it offered); null before any.
    const PrintDialogRequest* lastPrintDialog() const { return lastPrint_ ? &*lastPrint_ : nullptr; }
    std::vector<Record> records(Record::Kind k) const;
    std::vector<std::string> messages() const;   // texts of the messages, in order
    std::vector<std::string> formsShown() const; // names of the forms shown (modal or not)
    const std::vector<Cursor>& cursorHistory() const { return cursors_; }
    int processMessagesCount() const { return processed_; }
    void clearRecords() { records_.clear(); }

    // Failure reporting: by default a test failure (GoogleTest) with the text,
    // then BackendError to unwind. Tests of the driver itself replace it.
    void setFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }
    [[noreturn]] void fail(const std::string& message);
    // Scripts not yet used (always() ones excluded), described.
    std::vector<std::string> unused() const;
    void setReportUnused(bool v) { reportUnused_ = v; }

    // Backend.
    void runModal(Form& form) override;
    void showForm(Form& form) override;
    void hideForm(Form& form) override;
    ModalResult messageDialog(const MessageRequest& request) override;
    bool inputQuery(InputRequest& request) override;
    bool fileDialog(FileDialogRequest& request) override;
    bool printDialog(PrintDialogRequest& request) override;
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    std::string clipboardText() override { return clipboard_; }
    void cursorChanged(Cursor c) override { cursors_.push_back(c); }
    void processMessages() override { ++processed_; }
    void timerChanged(Timer&) override {}
    void popupMenu(PopupMenu& menu, int x, int y) override;
    void watchDescriptor(int fd, std::function<void()> ready) override { watches_[fd] = std::move(ready); }
    void unwatchDescriptor(int fd) override { watches_.erase(fd); }
    // Runs the watch of every descriptor that has input waiting, as an event
    // loop would, until none has; answers how many times a watch ran.
    int pumpDescriptors();
    bool watching(int fd) const { return watches_.count(fd) != 0; }

private:
    DialogScript* findDialog(DialogScript::Kind k, const std::string& a, const std::string& b);
    Application& app_;
    Backend* previous_;
    std::vector<std::unique_ptr<FormScript>> forms_;
    std::vector<std::unique_ptr<MessageScript>> messages_;
    std::vector<std::unique_ptr<DialogScript>> dialogs_;
    std::vector<Record> records_;
    std::optional<PrintDialogRequest> lastPrint_;
    std::vector<Cursor> cursors_;
    std::string clipboard_;
    int processed_ = 0;
    bool reportUnused_ = true;
    std::function<void(const std::string&)> onFailure_;
    std::map<int, std::function<void()>> watches_;
};

template <class T>
T& Driver::get(const std::string& name) {
    Component& c = component(name);
    auto* t = dynamic_cast<T*>(&c);
    if (!t) fail("Component " + name + " of " + form_.name() + " is a " + c.className() + ", not a " + T::staticClassName());
    return *t;
}

} // namespace ui::testing
