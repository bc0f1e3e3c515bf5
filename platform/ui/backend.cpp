/*
 * Translates message buttons into modal results and display order, and supplies the backend used
 * when no renderer is installed. That backend cannot answer for a user, so each request that would
 * show something throws a BackendError saying what was asked. Application::dispatch() lets that
 * error through, so it reaches the caller of the event.
 */
#include "ui/backend.h"

#include "ui/form.h"
#include "ui/menus.h"

namespace ui {

const char* msgDlgTypeName(MsgDlgType t) {
    switch (t) {
    case MsgDlgType::Warning: return "Warning";
    case MsgDlgType::Error: return "Error";
    case MsgDlgType::Information: return "Information";
    case MsgDlgType::Confirmation: return "Confirmation";
    case MsgDlgType::Custom: return "Custom";
    }
    return "?";
}

const char* modalResultName(ModalResult r) {
    // Indexed by the modal result's number, so the order has to follow those values. Results
    // outside 0 to 11 give "mr?".
    static const char* names[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore",
                                  "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll", "mrClose"};
    return r >= 0 && r <= 11 ? names[r] : "mr?";
}

ModalResult buttonResult(MsgDlgBtn b) {
    switch (b) {
    case MsgDlgBtn::Yes: return mrYes;
    case MsgDlgBtn::No: return mrNo;
    case MsgDlgBtn::OK: return mrOk;
    case MsgDlgBtn::Cancel: return mrCancel;
    case MsgDlgBtn::Abort: return mrAbort;
    case MsgDlgBtn::Retry: return mrRetry;
    case MsgDlgBtn::Ignore: return mrIgnore;
    case MsgDlgBtn::All: return mrAll;
    case MsgDlgBtn::NoToAll: return mrNoToAll;
    case MsgDlgBtn::YesToAll: return mrYesToAll;
    case MsgDlgBtn::Close: return mrClose;
    // Help closes no dialog with a result and ends up here, as do None and combined sets such as
    // Yes | No.
    default: return mrNone;
    }
}

std::vector<MsgDlgBtn> buttonList(MsgDlgButtons set) {
    // This order also fixes what a default-button index means in Application::messageBox(). For
    // mbOKCancel the list is OK, then Cancel.
    static constexpr MsgDlgBtn order[] = {MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::OK, MsgDlgBtn::Cancel,
                                          MsgDlgBtn::Abort, MsgDlgBtn::Retry, MsgDlgBtn::Ignore, MsgDlgBtn::All,
                                          MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll, MsgDlgBtn::Help, MsgDlgBtn::Close};
    std::vector<MsgDlgBtn> r;
    for (MsgDlgBtn b : order)
        if (has(set, b)) r.push_back(b);
    return r;
}

bool MessageRequest::allows(ModalResult r) const {
    // With mbYesNo, mrYes and mrNo are accepted and mrCancel is not.
    for (MsgDlgBtn b : buttonList(buttons))
        if (buttonResult(b) == r) return true;
    return false;
}

void NullBackend::runModal(Form& form) {
    throw BackendError("No user interface to run the form " + form.name() + " (" + form.className() + ")");
}

void NullBackend::showForm(Form& form) {
    throw BackendError("No user interface to show the form " + form.name() + " (" + form.className() + ")");
}

ModalResult NullBackend::messageDialog(const MessageRequest& request) {
    // The text goes into the error, so an exception reported through showException() without a
    // renderer still surfaces with its own message.
    throw BackendError(std::string("No user interface to show the message (") + msgDlgTypeName(request.type) +
                       "): " + request.text);
}

bool NullBackend::inputQuery(InputRequest& request) {
    throw BackendError("No user interface to ask: " + request.caption + " " + request.prompt);
}

bool NullBackend::fileDialog(FileDialogRequest& request) {
    throw BackendError("No user interface for the file dialog " + request.title);
}

bool NullBackend::printDialog(PrintDialogRequest&) {
    throw BackendError("No user interface for the print dialog");
}

void NullBackend::popupMenu(PopupMenu& menu, int, int) {
    throw BackendError("No user interface to open the menu " + menu.name());
}

} // namespace ui
