/*
 * Turns each dialog call into a request, hands it to the application's backend and reads the
 * answer back from the same request. Where the backend reports a cancel with false, the function
 * returns at once and the caller's values stay as they were. The message functions pass on a
 * result instead, and the clipboard calls go straight through.
 */
#include "ui/dialogs.h"

#include "ui/application.h"

namespace ui {

ModalResult messageDlgCaption(const std::string& caption, const std::string& text, MsgDlgType type,
                              MsgDlgButtons buttons, MsgDlgBtn defaultButton) {
    MessageRequest req;
    req.type = type;
    req.text = text;
    req.caption = caption;
    req.buttons = buttons;
    req.defaultButton = defaultButton;
    return application().backend().messageDialog(req);
}

ModalResult messageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton) {
    // Passes an empty caption on, whereas showMessage fills in the application's title.
    return messageDlgCaption({}, text, type, buttons, defaultButton);
}

void showMessage(const std::string& text) {
    MessageRequest req;
    req.type = MsgDlgType::Custom;
    req.text = text;
    req.caption = application().title();
    req.buttons = MsgDlgBtn::OK;
    // OK is the only button, so the answer is dropped.
    application().backend().messageDialog(req);
}

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return application().messageBox(text, caption, flags);
}

bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    InputRequest req;
    req.caption = caption;
    req.prompt = prompt;
    // The current value goes in as the text first proposed to the user.
    req.value = value;
    if (!application().backend().inputQuery(req)) return false;
    value = req.value;
    return true;
}

std::string inputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string v = defaultValue;
    // The result can be ignored, because a cancel leaves v at the default. The caller therefore
    // cannot tell a cancel from an accepted default.
    inputQuery(caption, prompt, v);
    return v;
}

bool selectFolder(const std::string& title, std::string& folder) {
    FileDialogRequest req;
    req.folder = true;
    req.title = title;
    req.initialDir = folder;
    if (!application().backend().fileDialog(req)) return false;
    // Trailing separators are cut from a copy, down to one character at the least: /tmp// becomes
    // /tmp, while / stays as it is.
    std::string r = req.fileName;
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
    folder = r;
    return true;
}

bool OpenDialog::execute() {
    FileDialogRequest req;
    // The one point where open and save dialogs differ; SaveDialog overrides isSave() and inherits
    // the rest of this method.
    req.save = isSave();
    req.title = title;
    req.filter = filter;
    req.filterIndex = filterIndex;
    req.defaultExt = defaultExt;
    req.initialDir = initialDir;
    req.fileName = fileName;
    req.overwritePrompt = overwritePrompt;
    req.fileMustExist = fileMustExist;
    req.allowMultiSelect = allowMultiSelect;
    if (!application().backend().fileDialog(req)) return false;
    fileName = req.fileName;
    filterIndex = req.filterIndex;
    files = req.files;
    // When the backend fills in just fileName, the list still gets that one entry, so callers can
    // loop over files in either case.
    if (files.empty() && !fileName.empty()) files.push_back(fileName);
    return true;
}

bool PrintDialog::execute() {
    PrintDialogRequest req;
    req.copies = copies;
    req.fromPage = fromPage;
    req.toPage = toPage;
    req.minPage = minPage;
    req.maxPage = maxPage;
    req.collate = collate;
    req.allowPrintToFile = allowPrintToFile;
    req.allowPrintToArchive = allowPrintToArchive;
    req.fileFormat = fileFormat;
    // On a cancel the members stay as they were, including a printer or output file from an
    // earlier run.
    if (!application().backend().printDialog(req)) return false;
    // A file or an archive copy the dialog did not offer is not taken.
    if (!allowPrintToFile) req.outputFile.clear();
    if (!allowPrintToArchive) req.toArchive = false;
    // Copied only after the two checks above, so a choice that was not allowed never reaches the
    // members. The page limits minPage and maxPage go in but are not read back.
    fileFormat = req.fileFormat;
    toArchive = req.toArchive;
    copies = req.copies;
    fromPage = req.fromPage;
    toPage = req.toPage;
    collate = req.collate;
    printer = req.printer;
    outputFile = req.outputFile;
    return true;
}

bool PrinterSetupDialog::execute() {
    PrintDialogRequest req;
    // Asks for the setup form of the print dialog; the chosen printer is the one answer used.
    req.setupOnly = true;
    if (!application().backend().printDialog(req)) return false;
    printer = req.printer;
    return true;
}

std::string Clipboard::asText() const { return application().backend().clipboardText(); }
void Clipboard::setAsText(const std::string& text) { application().backend().setClipboardText(text); }
// A Clipboard holds no data, so a fresh one for each call is enough; the text is asked from the
// backend every time.
Clipboard clipboard() { return {}; }

} // namespace ui
