#pragma once
// Dialog services: message dialogs, input boxes, file and printer dialogs,
// the clipboard. All of them go through the application's backend.
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/component.h"
#include "ui/event.h"

namespace ui {

// A message dialog of a kind with buttons; answers the modal result of the
// button chosen (mrYes, mrNo, ...).
ModalResult messageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton = MsgDlgBtn::None);
// The same with a caption of its own.
ModalResult messageDlgCaption(const std::string& caption, const std::string& text, MsgDlgType type,
                              MsgDlgButtons buttons, MsgDlgBtn defaultButton = MsgDlgBtn::None);
// An information box with OK.
void showMessage(const std::string& text);
// The platform's message box (see Application::messageBox).
int messageBox(const std::string& text, const std::string& caption, unsigned flags);

// Asks for a text; the default when the user cancels.
std::string inputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);
// Asks for a text; true on OK with `value` holding it, false on Cancel (value unchanged).
bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// The folder dialog: true when a folder was chosen; `folder` (the proposed
// one on the way in) then holds its path without a trailing separator.
bool selectFolder(const std::string& title, std::string& folder);

// Open and save dialogs as components.
class OpenDialog : public Component {
    VELTA_UI_CLASS("TOpenDialog", Component)
public:
    explicit OpenDialog(Component* owner = nullptr) : Component(owner) {}
    std::string title, filter, defaultExt, initialDir, fileName;
    int filterIndex = 1;
    bool allowMultiSelect = false;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    std::vector<std::string> files;
    // Shows the dialog; true when a file was chosen (fileName holds it).
    virtual bool execute();

protected:
    virtual bool isSave() const { return false; }
};

class SaveDialog : public OpenDialog {
    VELTA_UI_CLASS("TSaveDialog", OpenDialog)
public:
    explicit SaveDialog(Component* owner = nullptr) : OpenDialog(owner) {}

protected:
    bool isSave() const override { return true; }
};

class PrintDialog : public Component {
    VELTA_UI_CLASS("TPrintDialog", Component)
public:
    explicit PrintDialog(Component* owner = nullptr) : Component(owner) {}
    int copies = 1;
    int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
    bool collate = false;
    std::string printer;      // the chosen printer after execute()
    std::string outputFile;   // after execute(): the file chosen to print into ("" : the printer)
    // Whether the dialog offers printing into a file (in `fileFormat`, the
    // format chosen after execute()) and keeping a copy in the archive
    // (`toArchive` after execute()).
    bool allowPrintToFile = true;
    bool allowPrintToArchive = false;
    std::string fileFormat = "PDF";
    bool toArchive = false;
    virtual bool execute();
};

class PrinterSetupDialog : public Component {
    VELTA_UI_CLASS("TPrinterSetupDialog", Component)
public:
    explicit PrinterSetupDialog(Component* owner = nullptr) : Component(owner) {}
    std::string printer;
    bool execute();
};

// The clipboard.
class Clipboard {
public:
    std::string asText() const;
    void setAsText(const std::string& text);
};
Clipboard clipboard();

} // namespace ui
