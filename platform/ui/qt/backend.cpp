// The backend: forms as Qt windows with real modal loops, and Qt's message
// boxes, input boxes, file and printer dialogs, clipboard, cursor and timers.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <memory>

#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_data.h"

namespace ui::qt {

namespace {

// The file dialog's list as Qt's own model gives it, with the modification
// date in the Brazilian format (Qt writes it in the system's locale) and a
// folder's type in Portuguese (Qt's catalogue has the word under the file
// dialog's name only).
class ListaDeArquivos : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Replaces the display text of two columns and leaves the rest to the base class: other roles
    // such as icons and alignment, invalid indexes, and any source that is not a QFileSystemModel.
    QVariant data(const QModelIndex& index, int role) const override {
        auto* arquivos = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!arquivos || !index.isValid() || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, while lastModified() and isDir() expect one of the file
        // model's own, hence the mapping first.
        const QModelIndex origem = mapToSource(index);
        // Column 3 is the modification date. QLocale() is the default locale, which
        // speakPortuguese() has set to Brazilian Portuguese.
        if (index.column() == 3) return QLocale().toString(arquivos->lastModified(origem), QLocale::ShortFormat);
        if (index.column() == 2 && arquivos->isDir(origem)) {
            const bool raiz = arquivos->fileInfo(origem).isRoot();
            // The context must be "QFileDialog", as the catalogue files both words under it.
            // Without a loaded catalogue the English word is shown.
            return QCoreApplication::translate("QFileDialog", raiz ? "Drive" : "Folder");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Picks the parent for dialogs. A form that has no visible window is passed over in favour of Qt's
// active window, which may be null; the dialog then has no parent.
QWidget* activeWindow() {
    if (ui::Form* f = application().activeForm()) {
        if (QWidget* w = widgetOf(*f); w && w->isVisible()) return w;
    }
    return QApplication::activeWindow();
}

// Types without a word of their own give "", which lets messageDialog() go on to its next
// fallback.
const char* defaultCaption(MsgDlgType t) {
    switch (t) {
    case MsgDlgType::Warning: return "Aviso";
    case MsgDlgType::Error: return "Erro";
    case MsgDlgType::Information: return "Informação";
    case MsgDlgType::Confirmation: return "Confirmação";
    default: return "";
    }
}

// The & marks the access key. The texts are UTF-8, so callers convert them with fromUtf8.
const char* buttonCaption(MsgDlgBtn b) {
    switch (b) {
    case MsgDlgBtn::Yes: return "&Sim";
    case MsgDlgBtn::No: return "&Não";
    case MsgDlgBtn::OK: return "OK";
    case MsgDlgBtn::Cancel: return "Cancelar";
    case MsgDlgBtn::Abort: return "&Abortar";
    case MsgDlgBtn::Retry: return "&Repetir";
    case MsgDlgBtn::Ignore: return "&Ignorar";
    case MsgDlgBtn::All: return "&Todos";
    case MsgDlgBtn::NoToAll: return "N&ão para todos";
    case MsgDlgBtn::YesToAll: return "Sim para &todos";
    case MsgDlgBtn::Help: return "&Ajuda";
    case MsgDlgBtn::Close: return "&Fechar";
    default: return "";
    }
}

// Qt arranges the buttons by role in the platform's order, so they may not appear in the order
// they were added. The dialog's result does not depend on the role.
QMessageBox::ButtonRole buttonRole(MsgDlgBtn b) {
    switch (b) {
    case MsgDlgBtn::Yes: case MsgDlgBtn::OK: case MsgDlgBtn::YesToAll: case MsgDlgBtn::All: return QMessageBox::AcceptRole;
    case MsgDlgBtn::No: case MsgDlgBtn::NoToAll: return QMessageBox::NoRole;
    case MsgDlgBtn::Cancel: case MsgDlgBtn::Abort: case MsgDlgBtn::Close: return QMessageBox::RejectRole;
    case MsgDlgBtn::Help: return QMessageBox::HelpRole;
    default: return QMessageBox::ActionRole;
    }
}

// "Excel XLSX (*.xlsx)|*.XLSX|Todos (*.*)|*.*" as Qt's ";;"-separated filters.
QString toQtFilter(const std::string& filter, int index, QString* selected) {
    QStringList parts = toQString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs; a last description without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of a filter.
        QString entry = desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << entry;
        // index counts from 1: for index 2 the match comes at i = 2, since 2 / 2 + 1 = 2. An index
        // outside the list leaves *selected untouched.
        if (i / 2 + 1 == index && selected) *selected = entry;
    }
    return out.join(QStringLiteral(";;"));
}

class QtBackend : public ui::Backend {
public:
    QtBackend(int& argc, char** argv) {
        // An application object made by the host is reused and stays the host's. QApplication
        // keeps a reference to argc, so the caller's variable must outlive it.
        if (!QApplication::instance()) {
            ownApp_ = std::make_unique<QApplication>(argc, argv);
        }
        // Hiding the last window must not make Qt quit; exec() below decides when the program
        // ends.
        QApplication::setQuitOnLastWindowClosed(false);
        speakPortuguese();
        registerDataPeers();  // the standard peers and those of the data-aware controls
        renderer_ = std::make_unique<Renderer>();
    }
    ~QtBackend() override {
        // Qt stacks override cursors on the application, which may outlive this backend, so those
        // pushed here are popped.
        while (overrides_ > 0) {
            QApplication::restoreOverrideCursor();
            --overrides_;
        }
        renderer_.reset();
    }

    void runModal(Form& form) override {
        Peer* p = prepareFormShow(*renderer_, form, true);
        if (!p) throw BackendError("No window for the form '" + form.name() + "'");
        // Both the window and the form can be destroyed by an event handled in the loop. The two
        // guarded pointers let the loop stop and the clean-up be skipped in that case.
        QPointer<QWidget> w = p->widget();
        w->show();
        w->raise();
        w->activateWindow();
        renderer_->syncFocus(form);
        Ptr<Form> self(&form);
        while (self && !self->checkModalEnd()) {
            // Sleeps until an event arrives, so the wait costs no processor time. The end of the
            // modal state is tested after each batch of events.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        if (w) {
            w->hide();
            // The window is kept for later use, so its modality is taken back; otherwise a later
            // plain show could still block the other windows.
            w->setWindowModality(Qt::NonModal);
        }
    }
    // Unlike runModal(), returns at once and leaves the events to whichever loop is running.
    void showForm(Form& form) override {
        Peer* p = prepareFormShow(*renderer_, form, false);
        if (!p) throw BackendError("No window for the form '" + form.name() + "'");
        p->widget()->show();
        p->widget()->raise();
        p->widget()->activateWindow();
        renderer_->syncFocus(form);
    }
    void hideForm(Form& form) override {
        if (QWidget* w = widgetOf(form)) w->hide();
    }

    ModalResult messageDialog(const MessageRequest& rq) override {
        QMessageBox box(activeWindow());
        box.setText(toQString(rq.text));
        std::string caption = rq.caption;
        // A Warning without a caption becomes "Aviso". A type without a default word falls to the
        // application's title, and to "Mensagem" when that is empty too.
        if (caption.empty()) caption = rq.messageBox ? application().title() : defaultCaption(rq.type);
        if (caption.empty()) caption = application().title();
        if (caption.empty()) caption = "Mensagem";   // a message box always has its title
        box.setWindowTitle(toQString(caption));
        switch (rq.type) {
        case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
        case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        std::vector<std::pair<QAbstractButton*, MsgDlgBtn>> buttons;
        std::vector<MsgDlgBtn> list = buttonList(rq.buttons);
        if (list.empty()) list.push_back(MsgDlgBtn::OK);
        for (MsgDlgBtn b : list) {
            QPushButton* qb = box.addButton(QString::fromUtf8(buttonCaption(b)), buttonRole(b));
            // The name is the caption without its access key mark, "Sim" for "&Sim", so that a
            // button can be found by name.
            qb->setObjectName(QString::fromUtf8(buttonCaption(b)).remove(QLatin1Char('&')));
            buttons.emplace_back(qb, b);
            // With no default requested, the first button added gets it, as the list then has size
            // 1.
            if ((rq.defaultButton == MsgDlgBtn::None && buttons.size() == 1) || rq.defaultButton == b) box.setDefaultButton(qb);
            // Escape maps to Cancel, or to OK when it is the sole button. For other sets, such as
            // Yes and No, Qt applies its own rule.
            if (b == MsgDlgBtn::Cancel || (b == MsgDlgBtn::OK && !has(rq.buttons, MsgDlgBtn::Cancel) && list.size() == 1))
                box.setEscapeButton(qb);
        }
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // Matched by pointer, because several buttons share a role. With no match the answer is
        // Cancel if it was offered, else mrNone.
        for (const auto& [qb, b] : buttons)
            if (qb == clicked) return buttonResult(b);
        return has(rq.buttons, MsgDlgBtn::Cancel) ? mrCancel : mrNone;
    }

    // rq.value changes only on acceptance; after a cancel the caller still has its old text.
    bool inputQuery(InputRequest& rq) override {
        QInputDialog dlg(activeWindow());
        dlg.setWindowTitle(toQString(rq.caption));
        dlg.setLabelText(toQString(rq.prompt));
        dlg.setTextValue(toQString(rq.value));
        dlg.setTextEchoMode(rq.password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("Cancelar"));
        if (dlg.exec() != QDialog::Accepted) return false;
        rq.value = fromQString(dlg.textValue());
        return true;
    }

    bool fileDialog(FileDialogRequest& rq) override {
        QFileDialog dlg(activeWindow(), toQString(rq.title), toQString(rq.initialDir));
        // The dialog is the parent of the proxy and deletes it.
        dlg.setProxyModel(new ListaDeArquivos(&dlg));
        QString selected;
        QString filter = toQtFilter(rq.filter, rq.filterIndex, &selected);
        if (!filter.isEmpty()) dlg.setNameFilter(filter);
        if (!selected.isEmpty()) dlg.selectNameFilter(selected);
        dlg.setAcceptMode(rq.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A folder request takes precedence over save. Otherwise saving accepts a new name, and
        // for opening multiple selection outranks fileMustExist.
        if (rq.folder) {
            dlg.setFileMode(QFileDialog::Directory);
            dlg.setOption(QFileDialog::ShowDirsOnly, true);
        } else if (rq.save) dlg.setFileMode(QFileDialog::AnyFile);
        else dlg.setFileMode(rq.allowMultiSelect ? QFileDialog::ExistingFiles
                                                 : rq.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!rq.defaultExt.empty()) dlg.setDefaultSuffix(toQString(rq.defaultExt));
        if (!rq.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!rq.fileName.empty()) dlg.selectFile(toQString(rq.fileName));
        if (dlg.exec() != QDialog::Accepted) return false;
        QStringList files = dlg.selectedFiles();
        if (files.isEmpty()) return false;
        // From here on the request is overwritten; the early returns above leave it as it came.
        // fileName repeats the first entry of files.
        rq.fileName = fromQString(files.front());
        rq.files.clear();
        for (const QString& f : files) rq.files.push_back(fromQString(f));
        QStringList filters = dlg.nameFilters();
        int idx = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
        // Back to counting from 1, as toQtFilter() expects. An unknown filter keeps the old index.
        if (idx >= 0) rq.filterIndex = idx + 1;
        return true;
    }

    bool printDialog(PrintDialogRequest& rq) override {
        QPrinter printer;
        printer.setCopyCount(rq.copies);
        printer.setCollateCopies(rq.collate);
        QPrintDialog dlg(&printer, activeWindow());
        // Without a maximum no range is offered. A fromPage of 0 leaves the printer without a
        // range, which Qt also reports as 0 when all pages are chosen.
        if (rq.maxPage > 0) {
            dlg.setMinMax(rq.minPage, rq.maxPage);
            if (rq.fromPage > 0) printer.setFromTo(rq.fromPage, rq.toPage);
        }
        // Printing into a file is Qt's own PDF output, offered only when asked for.
        dlg.setOption(QAbstractPrintDialog::PrintToFile, rq.allowPrintToFile);
        QCheckBox* archive = nullptr;
        if (rq.allowPrintToArchive) {
            auto* tab = new QWidget;
            tab->setWindowTitle(QStringLiteral("Arquivo"));
            auto* box = new QVBoxLayout(tab);
            archive = new QCheckBox(QStringLiteral("Guardar uma cópia no arquivo"), tab);
            archive->setObjectName(QStringLiteral("toArchive"));
            box->addWidget(archive);
            box->addStretch();
            dlg.setOptionTabs({tab});
        }
        if (dlg.exec() != QDialog::Accepted) return false;
        // archive is null unless the option was requested, and must be read while dlg still owns
        // the tab.
        rq.toArchive = archive && archive->isChecked();
        rq.copies = printer.copyCount();
        rq.collate = printer.collateCopies();
        rq.fromPage = printer.fromPage();
        rq.toPage = printer.toPage();
        rq.printer = fromQString(printer.printerName());
        // "Print to file": Qt's own PDF output, which needs no printer.
        rq.outputFile = rq.allowPrintToFile && printer.outputFormat() == QPrinter::PdfFormat
                            ? fromQString(printer.outputFileName())
                            : std::string();
        if (!rq.outputFile.empty()) rq.fileFormat = "PDF";
        return true;
    }

    void setClipboardText(const std::string& text) override { QGuiApplication::clipboard()->setText(toQString(text)); }
    std::string clipboardText() override { return fromQString(QGuiApplication::clipboard()->text()); }

    // Clears the earlier override before pushing the new one, so at most one is active. For
    // crDefault none is pushed and each widget shows its own cursor again.
    void cursorChanged(Cursor c) override {
        while (overrides_ > 0) {
            QApplication::restoreOverrideCursor();
            --overrides_;
        }
        if (c != crDefault) {
            QApplication::setOverrideCursor(QCursor(toCursorShape(c)));
            ++overrides_;
        }
    }
    void processMessages() override { QCoreApplication::processEvents(); }
    void timerChanged(Timer& t) override { renderer_->timerChanged(t); }
    void popupMenu(PopupMenu& menu, int x, int y) override { renderer_->popupMenu(menu, x, y); }
    // Holds one callback per descriptor: watching the same fd again replaces the earlier notifier.
    // The callback runs through application().dispatch from the event loop, so it needs a running
    // loop.
    void watchDescriptor(int fd, std::function<void()> ready) override {
        auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, [ready = std::move(ready)] {
            application().dispatch(nullptr, ready);
        });
        watches_[fd] = std::move(n);
    }
    // Destroying the notifier also ends its connection; an unknown fd is ignored.
    void unwatchDescriptor(int fd) override { watches_.erase(fd); }

private:
    std::map<int, std::unique_ptr<QSocketNotifier>> watches_;
    // Qt's own texts (print and file dialogs, standard buttons, context
    // menus of the edits) in Brazilian Portuguese, and the Brazilian date and
    // number formats for every widget. Once per application object.
    static void speakPortuguese() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCoreApplication* app = QCoreApplication::instance();
        // The mark sits on the application object, so a second backend on the same application
        // does not install the translator twice.
        if (!app || app->property("velta.translated").toBool()) return;
        app->setProperty("velta.translated", true);
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const char* catalogue : {"qtbase_pt_BR"}) {
            // Qt keeps using an installed translator, so it belongs to the application and not to
            // this function.
            auto* t = new QTranslator(app);
            if (t->load(QString::fromLatin1(catalogue), folder)) QCoreApplication::installTranslator(t);
            else delete t;
        }
    }

    // Declared before renderer_ and therefore destroyed after it: widgets must be gone before the
    // QApplication. Null when the host made the application.
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<Renderer> renderer_;
    int overrides_ = 0;
};

} // namespace

std::unique_ptr<ui::Backend> makeBackend(int& argc, char** argv) { return std::make_unique<QtBackend>(argc, argv); }

// Saves a picture of the form as PNG, creating its window if needed. Returns false without a
// renderer or window, or when the file cannot be written.
bool grab(ui::Form& form, const std::string& path) {
    Renderer* r = Renderer::instance();
    if (!r) return false;
    Peer* p = r->peerOf(&form);
    if (!p) p = prepareFormShow(*r, form, false);
    if (!p || !p->widget()) return false;
    QWidget* w = p->widget();
    if (!w->isVisible()) {
        w->ensurePolished();
        // Lets show() run the full layout without anything appearing on the screen. It is reset
        // after the grab, or a later show would stay invisible.
        w->setAttribute(Qt::WA_DontShowOnScreen, true);
        w->show();
        QCoreApplication::processEvents();
        // Placed after the events, which deliver the resizes that the children's layout depends
        // on.
        p->layoutChildren();
        QPixmap pm = w->grab();
        w->hide();
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
        return pm.save(toQString(path), "PNG");
    }
    p->layoutChildren();
    QCoreApplication::processEvents();
    return w->grab().save(toQString(path), "PNG");
}

// Runs until the application is terminated or no form is visible, and returns 0. If no form was
// shown beforehand it ends at once; without a QApplication it returns 1.
int exec() {
    if (!QApplication::instance()) return 1;
    while (!application().terminated()) {
        bool anyVisible = false;
        for (ui::Form* f : application().forms())
            if (f->visible()) anyVisible = true;
        if (!anyVisible) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return 0;
}

} // namespace ui::qt
