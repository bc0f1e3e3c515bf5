// The Qt renderer with real widgets on the offscreen platform: each mapped
// class renders, model changes reach the widgets, user input reaches the
// model, modal forms run real loops. Screenshots go to VELTA_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "ui/ui.h"
#include "ui/data/canvas.h"
#include "ui/qt/peer.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_test_support.h"
#include "ui/testing/screen_check.h"

namespace {

using qt_test::shotPath;

// Types characters as a keyboard layout delivers them (also letters that
// have no key of their own).
void typeText(QWidget* w, const QString& text) {
    // One press and one release per character, with key code 0, so the text is all the renderer
    // has to go by. sendEvent delivers synchronously, so the model is up to date when the loop
    // ends.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A form freed at the end of each test; shown modeless.
class QtRendererTest : public ::testing::Test {
protected:
    // The form is prepared but not shown, so a test can add its controls first and then call
    // show(), or show the form modally instead.
    void SetUp() override {
        form = ui::make<ui::Form>(&ui::application());
        form->setName("F_Test");
        form->setCaption("Teste");
        form->setClientWidth(420);
        form->setClientHeight(240);
    }
    void TearDown() override {
        // Tested first because a test may have freed the form itself, as
        // WidgetsFollowTheLifeOfTheirComponents does.
        if (form) form->free();
        QCoreApplication::processEvents();
        // Deferred deletions are not delivered by processEvents outside a running loop; sending
        // them here destroys the old widgets before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T>
    T* add(const std::string& name, ui::WinControl* parent = nullptr) {
        return qt_test::add<T>(*form, name, parent);
    }
    // Handles the pending events after showing, so layout and visibility have settled before a
    // test reads the widgets.
    void show() {
        form->show();
        QCoreApplication::processEvents();
    }
    template <class W = QWidget>
    W* widget(const ui::Component& c) {
        // Null means either no widget or a widget of another Qt class, so a wrong mapping shows up
        // as a failed cast. Called without a type it yields the plain QWidget.
        return qobject_cast<W*>(ui::qt::widgetOf(c));
    }
    ui::Ptr<ui::Form> form;
};

// ---------------------------------------------------------------- every class

struct ClassCase {
    // Also used as the test's suffix and in the screenshot's name, so it has to be unique and a
    // valid identifier part.
    const char* name;
    std::function<ui::Control*(ui::Form&)> make;
    const char* qtClass;   // the widget's Qt class (or a base of it)
};

// Makes a control owned by the form and placed directly on it. An empty caption leaves the
// control's own one untouched instead of clearing it.
template <class T>
T* child(ui::Form& f, const char* name, const char* caption = "") {
    auto* c = new T(&f);
    c->setName(name);
    c->setParent(&f);
    if (*caption) c->setCaption(caption);
    return c;
}

// Makes GoogleTest print the class name for a failing case rather than the raw bytes of the
// struct.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because QtRendererTest already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class EveryClass : public QtRendererTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(EveryClass, RendersAsItsWidget) {
    const ClassCase& cc = GetParam();
    ui::Control* c = cc.make(*form);
    show();
    // Looked up after show(), once the form and its controls have been rendered.
    QWidget* w = ui::qt::widgetOf(*c);
    ASSERT_NE(w, nullptr) << cc.name;
    // inherits() accepts the named class and any class derived from it, so a renderer's own
    // subclass of, say, QLineEdit passes.
    EXPECT_TRUE(w->inherits(cc.qtClass)) << cc.name << " is a " << w->metaObject()->className();
    // Compared with the model's own flag instead of true, so a control that starts hidden would
    // have to stay hidden on the screen.
    EXPECT_EQ(w->isVisible(), c->visible()) << cc.name;
    EXPECT_GT(w->width(), 0) << cc.name;
    EXPECT_GT(w->height(), 0) << cc.name;
    EXPECT_TRUE(ui::qt::grab(*form, shotPath(std::string("class_") + cc.name))) << cc.name;
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, EveryClass,
    ::testing::Values(
        ClassCase{"TLabel", [](ui::Form& f) { return child<ui::Label>(f, "Label1", "&Fornecedor:"); }, "QLabel"},
        ClassCase{"TButton", [](ui::Form& f) { return child<ui::Button>(f, "Button1", "&OK"); }, "QPushButton"},
        ClassCase{"TBitBtn", [](ui::Form& f) {
                      auto* b = child<ui::BitBtn>(f, "BitBtn1");
                      // The kind supplies the button's caption and icon, so neither is set here.
                      b->setKind(ui::BitBtn::Kind::Cancel);
                      return b;
                  }, "QPushButton"},
        ClassCase{"TSpeedButton", [](ui::Form& f) { return child<ui::SpeedButton>(f, "B_Novo", "&Novo"); }, "QToolButton"},
        ClassCase{"TEdit", [](ui::Form& f) {
                      auto* e = child<ui::Edit>(f, "Edit1");
                      e->setText("Texto");
                      return e;
                  }, "QLineEdit"},
        ClassCase{"TMaskEdit", [](ui::Form& f) {
                      auto* e = child<ui::MaskEdit>(f, "MaskEdit1");
                      e->setEditMask("99.999.999/9999-99;0;_");
                      return e;
                  }, "QLineEdit"},
        ClassCase{"TDateEdit", [](ui::Form& f) {
                      auto* e = child<ui::DateEdit>(f, "DateEdit1");
                      e->setText("25/12/2024");
                      return e;
                  }, "QLineEdit"},
        ClassCase{"TMemo", [](ui::Form& f) {
                      auto* m = child<ui::Memo>(f, "Memo1");
                      m->setText("linha 1\r\nlinha 2");
                      return m;
                  }, "QPlainTextEdit"},
        ClassCase{"TCheckBox", [](ui::Form& f) { return child<ui::CheckBox>(f, "CB_Ativo", "Ativo"); }, "QCheckBox"},
        ClassCase{"TRadioButton", [](ui::Form& f) { return child<ui::RadioButton>(f, "RB_1", "Opção"); }, "QRadioButton"},
        ClassCase{"TRadioGroup", [](ui::Form& f) {
                      auto* g = child<ui::RadioGroup>(f, "RG_Tipo", "Tipo");
                      g->items().setCommaText("Entrada,Saída,Ambos");
                      // Index 1 selects the second of the three items, so the picture shows a
                      // group with a choice made.
                      g->setItemIndex(1);
                      return g;
                  }, "QGroupBox"},
        ClassCase{"TComboBox", [](ui::Form& f) {
                      auto* c = child<ui::ComboBox>(f, "CB_Estado");
                      c->items().setCommaText("SP,RJ,MG");
                      c->setItemIndex(0);
                      return c;
                  }, "QComboBox"},
        ClassCase{"TListBox", [](ui::Form& f) {
                      auto* l = child<ui::ListBox>(f, "ListBox1");
                      l->items().setCommaText("Um,Dois,Três");
                      return l;
                  }, "QListWidget"},
        ClassCase{"TListView", [](ui::Form& f) {
                      auto* l = child<ui::ListView>(f, "ListView1");
                      l->setViewStyle(ui::ListView::ViewStyle::Report);
                      l->addColumn("Código", 60);
                      l->addColumn("Nome", 150);
                      l->addItem("1", {"Alfa"});
                      l->addItem("2", {"Beta"});
                      return l;
                  }, "QTreeWidget"},
        ClassCase{"TPageControl", [](ui::Form& f) {
                      auto* pc = child<ui::PageControl>(f, "PageControl1");
                      pc->setAlign(ui::Align::Client);
                      for (const char* cap : {"Geral", "Itens"}) {
                          auto* s = new ui::TabSheet(&f);
                          s->setName(std::string("TS_") + cap);
                          s->setCaption(cap);
                          // A sheet is attached through its page control, not through setParent;
                          // the form merely owns it.
                          s->setPageControl(pc);
                      }
                      pc->setActivePageIndex(0);
                      return pc;
                  }, "QTabWidget"},
        ClassCase{"TPanel", [](ui::Form& f) {
                      auto* p = child<ui::Panel>(f, "Panel1", "Painel");
                      p->setAlign(ui::Align::Top);
                      return p;
                  }, "QFrame"},
        ClassCase{"TGroupBox", [](ui::Form& f) { return child<ui::GroupBox>(f, "GroupBox1", "Operadores"); }, "QGroupBox"},
        ClassCase{"TScrollBox", [](ui::Form& f) { return child<ui::ScrollBox>(f, "ScrollBox1"); }, "QScrollArea"},
        ClassCase{"TBevel", [](ui::Form& f) {
                      auto* b = child<ui::Bevel>(f, "Bevel1");
                      b->setShape(ui::Bevel::Shape::TopLine);
                      // A height of 2 leaves room for just the line, the smallest widget in this
                      // table that must still report a size above zero.
                      b->setBounds(8, 8, 200, 2);
                      return b;
                  }, "QFrame"},
        ClassCase{"TSplitter", [](ui::Form& f) { return child<ui::Splitter>(f, "Splitter1"); }, "QFrame"},
        ClassCase{"TImage", [](ui::Form& f) { return child<ui::Image>(f, "Image1"); }, "QWidget"},
        ClassCase{"TStatusBar", [](ui::Form& f) {
                      auto* s = child<ui::StatusBar>(f, "StatusBar1");
                      s->addPanel("Empresa 1", 120);
                      s->addPanel("Pronto", 100);
                      return s;
                  }, "QFrame"},
        ClassCase{"TProgressBar", [](ui::Form& f) {
                      auto* p = child<ui::ProgressBar>(f, "ProgressBar1");
                      p->setPosition(40);
                      return p;
                  }, "QProgressBar"},
        ClassCase{"TToolBar", [](ui::Form& f) {
                      auto* t = child<ui::ToolBar>(f, "ToolBar1");
                      t->setShowCaptions(true);
                      t->setButtonWidth(60);
                      t->setButtonHeight(40);
                      for (const char* cap : {"&Novo", "&Altera", "&Exclui"}) {
                          auto* b = new ui::ToolButton(&f);
                          // The + 1 skips the ampersand of the caption, so "&Novo" gives the
                          // component name TB_Novo.
                          b->setName(std::string("TB_") + (cap + 1));
                          b->setCaption(cap);
                          b->setParent(t);
                      }
                      return t;
                  }, "QFrame"},
        ClassCase{"TToolButton", [](ui::Form& f) { return child<ui::ToolButton>(f, "ToolButton1", "Imprime"); }, "QToolButton"},
        ClassCase{"TRichEdit", [](ui::Form& f) {
                      // Made from the progress log class, whose lines can carry their own colour
                      // and style; that is why a QTextEdit is expected and not the memo's plain
                      // text widget.
                      auto* l = child<ui::ProgressLog>(f, "Log1");
                      l->setAlign(ui::Align::Client);
                      l->addLine("Processando notas...");
                      l->addLine("Nota 123 gravada", ui::clGreen);
                      l->addLine("Nota 124 com erro", ui::clRed, ui::FontStyle::Bold);
                      return l;
                  }, "QTextEdit"}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

TEST(QtRegistry, FallsBackToTheNearestRegisteredBaseClass) {
    // No form is shown in this test, so it registers the factories itself before it asks the
    // registry for them.
    ui::qt::registerStandardPeers();
    auto& reg = ui::qt::PeerRegistry::global();
    ui::MaskEdit mask;   // no factory of its own: the edit's
    ui::ProgressLog log;  // a memo with a factory of its own
    ASSERT_NE(reg.find(mask), nullptr);
    // Comparing what find returns shows which factory was picked: the masked edit must end up at
    // the very one the edit uses, while the log below must not end up at the memo's.
    EXPECT_EQ(reg.find(mask), reg.find(ui::Edit()));
    EXPECT_NE(reg.find(log), reg.find(ui::Memo()));
    ui::Timer timer;       // not a control: no widget
    EXPECT_EQ(reg.find(timer), nullptr);
}

// ---------------------------------------------------------------- model -> widget

TEST_F(QtRendererTest, ModelChangesShowAtOnce) {
    auto* edit = add<ui::Edit>("Edit1");
    auto* label = add<ui::Label>("Label1");
    auto* combo = add<ui::ComboBox>("Combo1");
    auto* check = add<ui::CheckBox>("Check1");
    auto* bar = add<ui::ProgressBar>("Bar1");
    // Shown before the changes start, so each setter below has to reach a widget that already
    // exists. No events are processed in between: the effect must be there when the setter
    // returns.
    show();
    auto* le = widget<QLineEdit>(*edit);
    ASSERT_NE(le, nullptr);

    edit->setText("abc");
    EXPECT_EQ(le->text(), "abc");
    // The changes pile up on the same edit. It stays disabled, read-only and hidden from here on,
    // and the colour, font and hint must still arrive.
    edit->setEnabled(false);
    EXPECT_FALSE(le->isEnabled());
    edit->setReadOnly(true);
    EXPECT_TRUE(le->isReadOnly());
    edit->setVisible(false);
    EXPECT_FALSE(le->isVisible());
    edit->setColor(ui::clYellow);
    EXPECT_EQ(le->palette().color(le->backgroundRole()), QColor(255, 255, 0));
    // Works on a copy and hands it back whole; setFont is what tells the renderer. Changing the
    // copy alone would show nothing.
    ui::Font f = edit->font();
    f.style = ui::FontStyle::Bold;
    f.color = ui::clNavy;
    edit->setFont(f);
    EXPECT_TRUE(le->font().bold());
    EXPECT_EQ(le->palette().color(QPalette::Text), QColor(0, 0, 128));
    edit->setHint("Nome do fornecedor");
    EXPECT_EQ(le->toolTip(), "Nome do fornecedor");

    label->setCaption("&Razão social:");
    // The ampersand marks the accelerator in the model's caption and must not appear as text in
    // the label.
    EXPECT_EQ(widget<QLabel>(*label)->text(), "Razão social:");

    combo->items().setCommaText("SP,RJ,MG");
    // Index 2 is the third item, so the widget has to have taken over the new list before it can
    // show "MG".
    combo->setItemIndex(2);
    auto* cb = widget<QComboBox>(*combo);
    EXPECT_EQ(cb->count(), 3);
    EXPECT_EQ(cb->currentText(), "MG");

    check->setChecked(true);
    EXPECT_TRUE(widget<QCheckBox>(*check)->isChecked());
    bar->setPosition(70);
    EXPECT_EQ(widget<QProgressBar>(*bar)->value(), 70);

    form->setCaption("Notas de entrada");
    EXPECT_EQ(ui::qt::widgetOf(*form)->windowTitle(), "Notas de entrada");
}

// A progress log wraps its long lines at its width (a gateway failure with
// its text reads whole, with no horizontal bar) unless it is told not to.
TEST_F(QtRendererTest, AProgressLogWrapsItsLongLines) {
    auto* log = add<ui::ProgressLog>("Log1");
    log->setBounds(8, 8, 240, 120);
    log->setScrollBars(ui::ScrollStyle::Vertical);
    show();
    // A message far longer than the 240 pixel log, added while the widget is showing, so the
    // wrapping of live text is what gets tested.
    log->addLine("Problemas ao setar a NFe para Autorizada: ORA-01400: não é possível inserir NULL em "
                 "VELTA_NFE.NOTA_FISCAL.NUMERO_PROTOCOLO",
                 ui::clRed, ui::FontStyle::Bold);
    QCoreApplication::processEvents();
    auto* te = widget<QTextEdit>(*log);
    ASSERT_NE(te, nullptr);
    EXPECT_EQ(te->lineWrapMode(), QTextEdit::WidgetWidth);
    // A horizontal bar with a maximum of 0 has nowhere to scroll, which means that no line is
    // wider than the visible area.
    EXPECT_EQ(te->horizontalScrollBar()->maximum(), 0) << "nothing hides to the right";
    log->setWordWrap(false);
    EXPECT_EQ(te->lineWrapMode(), QTextEdit::NoWrap);
}

// The system colours the model names are painted from the desktop palette:
// an edit locked in clBtnFace with a grey font looks like a button's face
// with grey text, a label or panel in clInfoBk like a tool tip, and a colour
// put back to the class's own shows the desktop's again.
TEST_F(QtRendererTest, SystemColoursArePaintedFromTheDesktopPalette) {
    // With the focus here, the edit under test is painted without a caret or a focus frame that
    // could disturb the pixels read below.
    add<ui::Edit>("Edt_Quantidade")->setBounds(240, 40, 80, 24);   // takes the focus
    auto* edit = add<ui::Edit>("Edt_Base");
    edit->setBounds(8, 8, 120, 24);
    edit->setText("550,80");
    edit->setReadOnly(true);
    edit->setColor(ui::clBtnFace);
    // fontRef changes the font in place and tells nobody, so fontChanged must follow or the widget
    // keeps its old colour.
    edit->fontRef().color = ui::clGrayText;
    edit->fontChanged();
    auto* panel = add<ui::Panel>("Pnl_Aviso");
    panel->setBounds(8, 40, 120, 30);
    panel->setCaption("");
    panel->setColor(ui::clInfoBk);
    auto* memo = add<ui::Memo>("Mem_Obs");
    memo->setBounds(8, 80, 120, 50);
    memo->setColor(ui::clMenu);
    auto* label = add<ui::Label>("Lbl_Nota");
    label->setBounds(140, 8, 80, 16);
    label->setCaption("Nota");
    label->setColor(ui::clInfoBk);
    label->fontRef().color = ui::clHighlight;
    label->fontChanged();
    show();
    const QPalette desktop = QApplication::palette();
    // Paints the widget into an image and reads one pixel, so the test sees what is really drawn,
    // where the palette alone would tell what was asked for.
    auto background = [](QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); };

    auto* le = widget<QLineEdit>(*edit);
    ASSERT_NE(le, nullptr);
    // Qt can hold a separate palette per widget class, so the expected colours are taken from the
    // one that applies to this edit and not from the general palette.
    const QColor face = QApplication::palette(le).color(QPalette::Button);
    const QColor grey = QApplication::palette(le).color(QPalette::Disabled, QPalette::Text);
    // If both colours were equal, a locked edit would look right even with its colour ignored, so
    // the test stops here instead of passing for nothing.
    ASSERT_NE(face, QApplication::palette(le).color(QPalette::Base)) << "the desktop tells face and window apart";
    EXPECT_EQ(le->palette().color(QPalette::Base), face);
    EXPECT_EQ(le->palette().color(QPalette::Text), grey);
    // Six pixels in from the right and halfway down lies clear of the frame and of the short,
    // left-aligned value, so this is pure background.
    EXPECT_EQ(background(le, le->width() - 6, le->height() / 2), face);
    const QImage shot = le->grab().toImage();
    // The text's darkest (least blended) pixels are its colour: grey, not black.
    int darkest = 255;
    // Skips a 3 pixel border to keep the frame out and scans just the left half, where the value
    // stands.
    for (int y = 3; y < shot.height() - 3; ++y)
        for (int x = 3; x < shot.width() / 2; ++x) darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, face.lightness()) << "the value is written";
    // The margin of 12 allows for the blending of letter edges. Black text would fall far below
    // it, since a value close to 0 cannot reach the grey's lightness less 12 on a normal light
    // desktop.
    EXPECT_GE(darkest, grey.lightness() - 12) << "the value is written in grey";

    QWidget* pw = ui::qt::widgetOf(*panel);
    EXPECT_EQ(background(pw, pw->width() / 2, pw->height() / 2), desktop.color(QPalette::ToolTipBase));
    QWidget* me = ui::qt::widgetOf(*memo);
    // In a memo, clMenu is expected to come out as the palette's button colour, the same role that
    // clBtnFace has in the edit above.
    EXPECT_EQ(background(me, me->width() / 2, me->height() / 2), QApplication::palette(me).color(QPalette::Button));
    auto* lb = widget<QLabel>(*label);
    EXPECT_EQ(lb->palette().color(QPalette::Window), desktop.color(QPalette::ToolTipBase));
    EXPECT_EQ(lb->palette().color(QPalette::WindowText), desktop.color(QPalette::Highlight));
    // The gallery's picture of a value locked by an unchecked override.
    EXPECT_TRUE(ui::testing::screenLooksRight(*form, "QtRenderer_ValorTravado"));

    // Going back to the window colours must restore the desktop's palette entries, not leave the
    // earlier ones behind.
    edit->setColor(ui::clWindow);
    edit->fontRef().color = ui::clWindowText;
    edit->fontChanged();
    EXPECT_EQ(le->palette().color(QPalette::Base), QApplication::palette(le).color(QPalette::Base));
    EXPECT_EQ(le->palette().color(QPalette::Text), QApplication::palette(le).color(QPalette::Text));
}

// Qt's own dialogs and buttons speak Brazilian Portuguese, and dates and
// numbers follow the Brazilian locale.
TEST_F(QtRendererTest, QtsOwnTextsAreInPortuguese) {
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // The accelerator mark is removed first, as its position in the word does not matter to this
    // test.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), "Cancelar");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Imprimir");
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 19), QLocale::ShortFormat), "19/12/2026");
    // A dot groups the thousands and a comma starts the decimals, so 1234.5 with two places reads
    // "1.234,50".
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1.234,50");
}

// Qt's print dialog offers printing into a file only when asked to, and the
// archive as a tab of its own whose box answers the request.
TEST_F(QtRendererTest, ThePrintDialogOffersFileAndArchiveAsAsked) {
    struct Caso {
        bool arquivoPdf, arquivamento;
    };
    // One round with both options and one with neither, so a box shown regardless of the request
    // would be caught as well as a missing one.
    for (const Caso& c : {Caso{true, true}, Caso{false, false}}) {
        SCOPED_TRACE(c.arquivamento);
        ui::PrintDialogRequest rq;
        rq.allowPrintToFile = c.arquivoPdf;
        rq.allowPrintToArchive = c.arquivamento;
        bool visto = false;
        // Queued before the call because printDialog blocks: the timer fires inside the dialog's
        // own event loop and finds it as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            // Proves that the dialog was found. Without it, a round whose dialog did not appear
            // could pass unnoticed.
            visto = true;
            EXPECT_EQ(dlg->testOption(QAbstractPrintDialog::PrintToFile), c.arquivoPdf);
            // The box is looked up by its object name, so that name is part of what the renderer
            // has to keep.
            auto* caixa = dlg->findChild<QCheckBox*>("toArchive");
            EXPECT_EQ(caixa != nullptr, c.arquivamento);
            if (caixa) caixa->setChecked(true);
            // The same flag decides how the dialog ends: the round with the archive accepts it,
            // the other cancels. The call's result is therefore compared with that flag below.
            if (c.arquivamento) dlg->accept();
            else dlg->reject();
        });
        EXPECT_EQ(ui::application().backend().printDialog(rq), c.arquivamento);
        EXPECT_TRUE(visto);
        EXPECT_EQ(rq.toArchive, c.arquivamento) << "the box ticked in an accepted dialog; nothing in a cancelled one";
    }
}

// Every file choice lists a folder's type and the modification dates in
// Portuguese, whatever the system's locale.
TEST_F(QtRendererTest, TheFileDialogListsTypesAndDatesInPortuguese) {
    // The process id in the name keeps test programs that run side by side out of each other's
    // folder.
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("velta-dialogo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta / "boletos");
    ui::FileDialogRequest rq;
    rq.initialDir = pasta.string();
    bool visto = false;
    // Runs inside the dialog's loop, which starts when fileDialog is called further down.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        visto = true;
        // The texts shown come from the proxy model, while files are found in the file system
        // model beneath it, so indexes have to be mapped from the second to the first.
        QAbstractProxyModel* lista = dlg->proxyModel();
        ASSERT_NE(lista, nullptr);
        auto* arquivos = qobject_cast<QFileSystemModel*>(lista->sourceModel());
        ASSERT_NE(arquivos, nullptr);
        const QString caminho = QString::fromStdString((pasta / "boletos").string());
        // The file system model fills itself in the background, so the new folder's index may not
        // be valid right after the dialog opens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return arquivos->index(caminho).isValid(); }));
        const QModelIndex origem = arquivos->index(caminho);
        // Column 2 holds the type and column 3 the modification date. The source index is mapped
        // so that the proxy's wording is read, not the source's.
        const QModelIndex tipo = lista->mapFromSource(origem.siblingAtColumn(2));
        const QModelIndex data = lista->mapFromSource(origem.siblingAtColumn(3));
        EXPECT_EQ(lista->data(tipo, Qt::DisplayRole).toString(), QStringLiteral("Pasta"));
        EXPECT_EQ(lista->data(data, Qt::DisplayRole).toString(),
                  QLocale(QLocale::Portuguese, QLocale::Brazil)
                      .toString(arquivos->lastModified(origem), QLocale::ShortFormat));
        // Checks the shape on its own: two-digit day and month and a four-digit year, as in
        // 19/12/2026. The comparison above takes its expected text from the same locale and would
        // follow a change in it.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}"))
                        .match(lista->data(data, Qt::DisplayRole).toString())
                        .hasMatch());
        // Cancelling ends the blocking call, which must then return false.
        dlg->reject();
    });
    EXPECT_FALSE(ui::application().backend().fileDialog(rq));
    EXPECT_TRUE(visto);
    std::filesystem::remove_all(pasta);
}

TEST_F(QtRendererTest, ComboCloseUpFollowsTheChoiceAndOwnerDrawnItemsPaintTheCanvas) {
    auto* combo = add<ui::ComboBox>("Combo1");
    combo->items().setCommaText("A,B,C");
    // Each entry also records the item index at that moment, so the test sees the order of the
    // events and whether the choice was already in the model.
    std::vector<std::string> seen;
    combo->OnChange = [&](ui::Component*) { seen.push_back("change " + std::to_string(combo->itemIndex())); };
    combo->OnCloseUp = [&](ui::Component*) { seen.push_back("closeup " + std::to_string(combo->itemIndex())); };
    show();
    auto* cb = widget<QComboBox>(*combo);
    ASSERT_NE(cb, nullptr);
    cb->showPopup();
    EXPECT_TRUE(combo->droppedDown());
    // Qt closes the list before it reports the choice.
    cb->hidePopup();
    // Emitted by hand as Qt would after a click on the third item. The close-up must wait for it,
    // otherwise it would come first and report the old index.
    emit cb->activated(2);
    // Gives a close-up that was put off until after the choice its turn to run.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"change 2", "closeup 2"}));
    EXPECT_FALSE(combo->droppedDown());

    combo->setStyle(ui::ComboBox::Style::OwnerDrawFixed);
    EXPECT_FALSE(cb->isEditable());
    combo->OnDrawItem = [](ui::Component*, ui::data::Canvas& c, int i, const ui::data::Rect& r, ui::OwnerDrawState) {
        c.brush.color = i == 1 ? ui::clRed : ui::clLime;
        c.fillRect(r);
    };
    // Paints one row through the combo's item delegate into a white image and returns a pixel well
    // inside it. White would mean that the handler's canvas did not reach the painter.
    auto pinta = [&](int row) {
        QImage img(50, 16, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 50, 16);
        o.font = cb->font();
        cb->itemDelegate()->paint(&p, o, cb->model()->index(row, 0));
        p.end();
        return img.pixelColor(10, 8);
    };
    // Row 1 is red and row 0 lime, which also proves that the handler gets the index of the row
    // being painted.
    EXPECT_EQ(pinta(1), QColor(255, 0, 0));
    EXPECT_EQ(pinta(0), QColor(0, 255, 0));
}

TEST_F(QtRendererTest, ActivePageFollowsTheModelAndTheUser) {
    auto* pc = add<ui::PageControl>("PC");
    pc->setAlign(ui::Align::Client);
    std::vector<ui::TabSheet*> sheets;
    for (const char* cap : {"Geral", "Itens", "Títulos"}) {
        auto* s = new ui::TabSheet(form.get());
        s->setName(std::string("TS") + std::to_string(sheets.size()));
        s->setCaption(cap);
        s->setPageControl(pc);
        sheets.push_back(s);
    }
    // Chosen before OnChange is attached, so this first choice does not enter the count.
    pc->setActivePage(sheets[0]);
    int changes = 0;
    pc->OnChange = [&](ui::Component*) { ++changes; };
    show();
    auto* tabs = widget<QTabWidget>(*pc);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), "Títulos");

    // A change made by the model moves the tab but fires no OnChange: the count is still expected
    // to be 1 after the user's change below.
    pc->setActivePage(sheets[1]);
    EXPECT_EQ(tabs->currentIndex(), 1);

    tabs->setCurrentIndex(2);   // as a click on the tab
    EXPECT_EQ(pc->activePage(), sheets[2]);
    EXPECT_EQ(changes, 1);

    bool allow = false;
    // The flag is passed by reference, so setting it to false refuses the change. The widget has
    // already moved to its new tab by then and must be brought back to index 2.
    pc->OnChanging = [&](ui::Component*, bool& ok) { ok = allow; };
    tabs->setCurrentIndex(0);
    EXPECT_EQ(pc->activePage(), sheets[2]);
    EXPECT_EQ(tabs->currentIndex(), 2) << "a refused change shows the page that stayed";
}

// ---------------------------------------------------------------- widget -> model

TEST_F(QtRendererTest, TypedTextReachesTheModelThroughItsKeyHandling) {
    auto* edit = add<ui::Edit>("Edit1");
    edit->setCharCase(ui::CharCase::UpperCase);
    int changes = 0;
    edit->OnChange = [&](ui::Component*) { ++changes; };
    // The handler sees the lower-case 'x' although the edit stores capitals, so the case change
    // has to come after it. Setting the key to 0 drops the character.
    edit->OnKeyPress = [](ui::Component*, ui::KeyChar& k) {
        if (k == U'x') k = 0;   // the screen refuses this letter
    };
    show();
    edit->setFocus();
    auto* le = widget<QLineEdit>(*edit);
    // Five characters are typed in two ways: "abx" by key and "ç1" as bare text. The x is refused
    // and the rest is put in capitals, which gives "ABÇ1" and four changes.
    QTest::keyClicks(le, "abx");
    typeText(le, QStringLiteral("ç1"));
    EXPECT_EQ(edit->text(), "ABÇ1");
    EXPECT_EQ(le->text(), "ABÇ1");
    EXPECT_EQ(changes, 4);
    // Takes away the 1 and leaves the accented letter whole.
    QTest::keyClick(le, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "ABÇ");
}

// Sends one key as a keyboard layout delivers it: the Qt key, its
// modifiers and the text the layout typed.
void pressAndRelease(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    // Press and release carry the same key, modifiers and text, and go straight to the widget
    // without passing through a window.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

TEST_F(QtRendererTest, LayoutCharactersTakeTheModelsWholeKeyPath) {
    auto* edit = add<ui::Edit>("Edit1");
    // Records the events in the order they occur, so one comparison checks the key codes, the
    // typed character and the sequence.
    std::vector<std::string> steps;
    edit->OnKeyDown = [&](ui::Component*, ui::Key& k, ui::Shift) { steps.push_back("down " + std::to_string(k)); };
    edit->OnKeyPress = [&](ui::Component*, ui::KeyChar& c) { steps.push_back("press " + std::to_string(c)); };
    edit->OnKeyUp = [&](ui::Component*, ui::Key& k, ui::Shift) { steps.push_back("up " + std::to_string(k)); };
    show();
    edit->setFocus();
    auto* le = widget<QLineEdit>(*edit);

    struct Case {
        const char* what;
        int qtKey;
        Qt::KeyboardModifiers mods;
        const char* text;   // UTF-8
        ui::Key key;        // what OnKeyDown and OnKeyUp see
        char32_t typed;     // what OnKeyPress sees
    };
    // The key and the character are two different values: a shifted 1 must give "down 49", "press
    // 33", "up 49". Accented letters are expected under their base letter, so ã comes as the key
    // 'A' and the character ã.
    const Case cases[] = {
        {"ç, a key of its own", Qt::Key_Ccedilla, Qt::NoModifier, "ç", ui::VK_OEM_1, U'ç'},
        {"ã, composed with a dead key", Qt::Key_Atilde, Qt::NoModifier, "ã", 'A', U'ã'},
        {"a letter under Caps Lock", Qt::Key_A, Qt::NoModifier, "A", 'A', U'A'},
        {"a shifted digit", Qt::Key_Exclam, Qt::ShiftModifier, "!", '1', U'!'},
        {"punctuation", Qt::Key_Comma, Qt::NoModifier, ",", ui::VK_OEM_COMMA, U','},
        {"a keypad digit", Qt::Key_5, Qt::KeypadModifier, "5", ui::VK_NUMPAD0 + 5, U'5'},
        {"a text without a Qt key", 0, Qt::NoModifier, "é", 'E', U'é'},
    };
    for (const Case& c : cases) {
        // Text and log are emptied so that each case is judged on its own.
        edit->clear();
        steps.clear();
        pressAndRelease(le, c.qtKey, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(edit->text(), c.text) << c.what;
        EXPECT_EQ(le->text(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(steps, (std::vector<std::string>{"down " + std::to_string(c.key), "press " + std::to_string(c.typed),
                                                   "up " + std::to_string(c.key)}))
            << c.what;
    }

    // A shortcut on a punctuation key reaches the menus; Delete types nothing.
    auto* menu = new ui::PopupMenu(form.get());
    edit->setPopupMenu(menu);
    int zoomed = 0;
    // The shortcut is registered under the model's plus key, while Qt reports that key as
    // Key_Equal; the translation between the two is what is being tested.
    menu->addItem("Zoom1", "Ampliar", ui::makeShortCut(ui::VK_OEM_PLUS, ui::Shift::Ctrl))->OnClick =
        [&](ui::Component*) { ++zoomed; };
    edit->setText("ab");
    // Once the shortcut is taken the "=" must not be typed as well. The final text of "b" would
    // show it if it were.
    pressAndRelease(le, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="));
    EXPECT_EQ(zoomed, 1);
    // Qt attaches the character 0x7f to Delete, which must not end up in the text. The caret is at
    // the start after setText, so Delete removes the "a" of "ab".
    pressAndRelease(le, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    EXPECT_EQ(edit->text(), "b");
}

TEST_F(QtRendererTest, PasteAndCopyWorkOnTheModel) {
    auto* edit = add<ui::Edit>("Edit1");
    edit->setMaxLength(5);
    show();
    edit->setFocus();
    ui::clipboard().setAsText("1234567");
    // The paste goes through the model and stops at the limit of five: "1234567" is cut to
    // "12345".
    QTest::keyClick(widget<QLineEdit>(*edit), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "12345") << "pasted text is typed, so the length limit holds";
    // Selects the whole text first, as the copy takes the selection. The clipboard held seven
    // digits before, so reading five proves that the copy took place.
    QTest::keyClick(widget<QLineEdit>(*edit), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget<QLineEdit>(*edit), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ui::clipboard().asText(), "12345");
}

TEST_F(QtRendererTest, ClicksRunTheHandlers) {
    auto* button = add<ui::Button>("B_OK");
    button->setCaption("&OK");
    auto* speed = add<ui::SpeedButton>("B_Novo");
    speed->setCaption("&Novo");
    auto* check = add<ui::CheckBox>("CB");
    check->setCaption("Ativo");
    auto* list = add<ui::ListView>("LV");
    list->setViewStyle(ui::ListView::ViewStyle::Report);
    list->addColumn("Nota", 80);
    for (const char* n : {"100", "101", "102"}) list->addItem(n);
    std::vector<std::string> log;
    button->OnClick = [&](ui::Component*) { log.push_back("B_OK"); };
    speed->OnClick = [&](ui::Component*) { log.push_back("B_Novo"); };
    check->OnClick = [&](ui::Component*) { log.push_back("CB"); };
    // The row's index goes into the entry, so "LV1" in the log stands for the second row.
    list->OnSelectItem = [&](ui::Component*, int i, bool) { log.push_back("LV" + std::to_string(i)); };
    show();

    QTest::mouseClick(widget<QAbstractButton>(*button), Qt::LeftButton);
    QTest::mouseClick(widget<QAbstractButton>(*speed), Qt::LeftButton);
    QTest::mouseClick(widget<QAbstractButton>(*check), Qt::LeftButton);
    auto* tree = widget<QTreeWidget>(*list);
    // visualItemRect is in the viewport's coordinates, so the click below is sent to the viewport
    // and not to the tree itself.
    QRect row = tree->visualItemRect(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());

    // Compares the whole log, so a handler that runs twice for one click fails the test just as
    // one that does not run.
    EXPECT_EQ(log, (std::vector<std::string>{"B_OK", "B_Novo", "CB", "LV1"}));
    EXPECT_TRUE(check->checked());
    EXPECT_EQ(list->itemIndex(), 1);
    EXPECT_EQ(form->activeControl(), list) << "a click on a windowed control focuses it in the model";
}

TEST_F(QtRendererTest, TheMouseOnAPanelReachesItsEventsThroughABevel) {
    auto* panel = add<ui::Panel>("Panel_Superficie");
    panel->setBounds(10, 10, 300, 200);
    auto* bevel = new ui::Bevel(form);
    bevel->setName("Bevel_Item");
    bevel->setParent(panel);
    bevel->setBounds(20, 20, 100, 50);
    std::vector<std::string> log;
    // Builds one handler for each of the three events. The label is captured by value because the
    // parameter is gone when the handler runs, and the log by reference because it must be shared.
    auto anota = [&](const char* o) {
        return [&log, o](ui::Component*, int button, ui::ShiftState s, int x, int y) {
            log.push_back(std::string(o) + " " + std::to_string(button) + " " + std::to_string(x) + "," +
                          std::to_string(y) + (ui::has(s, ui::Shift::Left) ? " L" : ""));
        };
    };
    panel->OnMouseDown = anota("down");
    panel->OnMouseMove = anota("move");
    panel->OnMouseUp = anota("up");
    show();
    // Through the window, so that the widget under the mouse takes it: the bevel lets it through.
    QWidget* w = widget<QWidget>(*panel);
    QWindow* janela = w->window()->windowHandle();
    ASSERT_NE(janela, nullptr);
    // Turns panel coordinates into window coordinates, as the events are sent to the window.
    auto em = [&](int x, int y) { return w->mapTo(w->window(), QPoint(x, y)); };
    // The bevel covers 20 to 120 across and 20 to 70 down, so both points used here, 30,30 and
    // 60,45, lie on top of it.
    QTest::mousePress(janela, Qt::LeftButton, {}, em(30, 30));
    QTest::mouseMove(janela, em(60, 45));
    QTest::mouseRelease(janela, Qt::LeftButton, {}, em(60, 45));
    // Positions are the panel's, so the press reads 30,30 and not the bevel's 10,10. A move has no
    // button of its own and reports -1; at the release the left button is already up, so its flag
    // is missing.
    EXPECT_EQ(log, (std::vector<std::string>{"down 0 30,30 L", "move -1 60,45 L", "up 0 60,45"}));
    EXPECT_TRUE(widget<QWidget>(*bevel)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(QtRendererTest, EnterAndTabMoveThroughTheModel) {
    auto* e1 = add<ui::Edit>("Edit1");
    auto* e2 = add<ui::Edit>("Edit2");
    auto* e3 = add<ui::Edit>("Edit3");
    // As the base screens do: Enter goes to the next control.
    form->setKeyPreview(true);
    // With key preview on, the form sees the key before the edit does. Setting it to 0 after
    // moving on keeps Enter from reaching the edit.
    form->OnKeyPress = [&](ui::Component*, ui::KeyChar& k) {
        if (k == U'\r') {
            form->selectNext(form->activeControl(), true, true);
            k = 0;
        }
    };
    std::vector<std::string> exits;
    e1->OnExit = [&](ui::Component* c) { exits.push_back(c->name()); };
    show();
    e1->setFocus();
    QTest::keyClick(widget(*e1), Qt::Key_Return);
    EXPECT_EQ(form->activeControl(), e2);
    // One entry means that leaving by Enter ran the exit step exactly once.
    EXPECT_EQ(exits, std::vector<std::string>{"Edit1"});
    QTest::keyClick(widget(*e2), Qt::Key_Tab);
    EXPECT_EQ(form->activeControl(), e3);
    // Qt reports Shift+Tab as a key of its own, Backtab, and the model has to take it as a step
    // backwards.
    QTest::keyClick(widget(*e3), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form->activeControl(), e2);
}

TEST_F(QtRendererTest, AnExitThatMovesTheFocusRunsOnceUnderARealTabAndClick) {
    auto* e1 = add<ui::Edit>("Edit1");
    auto* e2 = add<ui::Edit>("Edit2");
    auto* e3 = add<ui::Edit>("Edit3");
    e2->setTop(30);
    e3->setTop(60);
    int exits = 0, depth = 0, deepest = 0;
    bool stay = false;
    // depth counts how many runs of this handler are nested and deepest keeps the highest value.
    // Moving the focus from within an exit could set off the exit again; the limit of 3 ends such
    // a chain so that the test fails instead of hanging.
    e1->OnExit = [&](ui::Component*) {
        ++exits;
        deepest = std::max(deepest, ++depth);
        if (depth < 3) (stay ? e1 : e3)->setFocus();
        --depth;
    };
    show();
    e1->setFocus();
    // Tab heads for Edit2, but the exit step sends the focus to Edit3. Model and widget must both
    // end there after a single exit.
    QTest::keyClick(widget(*e1), Qt::Key_Tab);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(form->activeControl(), e3);
    EXPECT_TRUE(widget(*e3)->hasFocus());

    e1->setFocus();   // the exit of Edit3 has nothing to do
    // Reset after the focus is back on Edit1, so the second part counts just the exit that the
    // click causes.
    exits = 0;
    stay = true;   // now it keeps the focus: the click on Edit2 does not take it
    QTest::mouseClick(widget(*e2), Qt::LeftButton);
    // The click may have given Qt's focus to Edit2 for a moment; pending events are handled before
    // the final place is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(form->activeControl(), e1);
    EXPECT_TRUE(widget(*e1)->hasFocus());
}

// Under a real Tab too, an exit that disables the control the Tab heads for
// passes the focus on to the next one, in the model and on the screen.
TEST_F(QtRendererTest, AnExitThatDisablesTheTargetPassesTheFocusOnUnderARealTab) {
    auto* e1 = add<ui::Edit>("Edit1");
    auto* e2 = add<ui::Edit>("Edit2");
    auto* e3 = add<ui::Edit>("Edit3");
    e2->setTop(30);
    e3->setTop(60);
    // By the time the exit runs, Tab has already picked Edit2 as its target, so the target has to
    // be examined again afterwards.
    e1->OnExit = [&](ui::Component*) { e2->setEnabled(false); };
    show();
    e1->setFocus();
    QTest::keyClick(widget(*e1), Qt::Key_Tab);
    EXPECT_EQ(form->activeControl(), e3);
    EXPECT_TRUE(widget(*e3)->hasFocus());
    EXPECT_FALSE(widget(*e2)->isEnabled());
}

// A scroll box tells the model the size it shows its contents in, after the
// layout, whenever the window changes it (a maximized window among them).
TEST_F(QtRendererTest, AScrollBoxTellsTheSizeItShows) {
    auto* box = add<ui::ScrollBox>("SB_Pagina");
    box->setAlign(ui::Align::Client);
    int avisos = 0;
    // Attached before show(), so the notice from the first layout is counted together with the one
    // from the resize.
    box->OnResize = [&](ui::Component*) { ++avisos; };
    show();
    QCoreApplication::processEvents();
    EXPECT_GT(box->viewportWidth(), 0);
    // Taken as the base for the later comparison, since the visible size also depends on the
    // style's frame.
    const int antes = box->viewportWidth();
    QWidget* janela = widget(*form)->window();
    janela->resize(janela->width() + 300, janela->height() + 100);
    // The new size reaches the model after the layout, so events are processed twice to let both
    // steps finish.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The box fills the form, so a window 300 pixels wider widens the view by as much, give or
    // take a few pixels for rounding and frames.
    EXPECT_NEAR(box->viewportWidth(), antes + 300, 4);
    EXPECT_GE(avisos, 2);
}

TEST_F(QtRendererTest, FocusMovedOutsideAnEventShowsAtOnce) {
    auto* e1 = add<ui::Edit>("Edit1");
    auto* e2 = add<ui::Edit>("Edit2");
    auto* e3 = add<ui::Edit>("Edit3");
    show();
    e1->setFocus();
    // Settles the starting point once. From here on no events are processed, so each focus change
    // must show when setFocus returns.
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget(*e1)->hasFocus());
    // Code run outside the renderer's events (a queued call, a host): no
    // event is handled between the move and the check.
    e2->setFocus();
    EXPECT_TRUE(widget(*e2)->hasFocus());
    // Edit2 now hands the focus on while it is still being entered, so the widget must follow to
    // the last control chosen and not stop at the first.
    e2->OnEnter = [&](ui::Component*) { e3->setFocus(); };   // an enter step moves on
    e1->setFocus();
    e2->setFocus();
    EXPECT_TRUE(widget(*e3)->hasFocus());
    form->setActiveControl(nullptr);
    EXPECT_FALSE(widget(*e3)->hasFocus()) << "no control has the focus";
    // With no active control, keys go to the form itself.
    EXPECT_EQ(form->keyTarget(), form.get());
}

TEST_F(QtRendererTest, AClickInsideAMaskedEditHandsTheCaretToTheModel) {
    auto* edit = add<ui::MaskEdit>("Fone");
    edit->setEditMask("(99) 9999-9999;0;_");
    show();
    auto* le = widget<QLineEdit>(*edit);
    QPoint at;
    // Searches along the middle line for the first pixel that belongs to caret position 5, so the
    // test does not depend on the font. Position 5 comes right after "(__) ".
    for (int x = 0; x < le->width() && at.isNull(); ++x)
        if (le->cursorPositionAt(QPoint(x, le->height() / 2)) == 5) at = QPoint(x, le->height() / 2);
    // A null point is 0,0, while a hit has half the widget's height as y, so a null point means
    // that nothing was found.
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(le, Qt::LeftButton, {}, at);
    EXPECT_EQ(form->activeControl(), edit);
    // The click moves just the widget's caret; the model learns the position when the next key is
    // handled. A function key leaves it where it is.
    QTest::keyClick(le, Qt::Key_F2);   // a key that neither types nor moves
    EXPECT_EQ(edit->selStart(), 5);
    EXPECT_EQ(edit->selLength(), 0);
}

// Runs once CustomMaskEdit overrides setSelStart to move its typing caret.
TEST_F(QtRendererTest, TypingGoesWhereTheClickPutTheMaskedCaret) {
    auto* edit = add<ui::MaskEdit>("Fone");
    edit->setEditMask("(99) 9999-9999;0;_");
    show();
    auto* le = widget<QLineEdit>(*edit);
    QPoint at;
    // The same search as in the test above: the pixel for position 5, the first blank after the
    // area code.
    for (int x = 0; x < le->width() && at.isNull(); ++x)
        if (le->cursorPositionAt(QPoint(x, le->height() / 2)) == 5) at = QPoint(x, le->height() / 2);
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(le, Qt::LeftButton, {}, at);
    // The digits must fill positions 5 and 6 and leave the area code blank. Had the model kept its
    // own caret at the start, they would land inside the brackets.
    QTest::keyClicks(le, "34");
    EXPECT_EQ(edit->editText(), "(__) 34__-____");
    EXPECT_EQ(le->text(), "(__) 34__-____");
    // Two digits typed from position 5 leave the caret at 7, in the widget as in the model.
    EXPECT_EQ(le->cursorPosition(), 7);
}

TEST_F(QtRendererTest, ShortcutsAndAcceleratorsGoThroughTheModel) {
    auto* edit = add<ui::Edit>("Edit1");
    auto* button = add<ui::Button>("B_Novo");
    button->setCaption("&Novo");
    auto* menu = new ui::PopupMenu(form.get());
    menu->setName("PopupMenu1");
    edit->setPopupMenu(menu);
    std::vector<std::string> log;
    // The menu is tied to the edit and is not opened; its shortcut must work while the edit has
    // the focus.
    auto* filtro = menu->addItem("Filtro1", "&Filtro", ui::textToShortCut("Ctrl+F"));
    filtro->OnClick = [&](ui::Component*) { log.push_back("Filtro1"); };
    button->OnClick = [&](ui::Component*) { log.push_back("B_Novo"); };
    edit->OnKeyDown = [&](ui::Component*, ui::Key& k, ui::Shift) {
        if (k == ui::VK_F3) log.push_back("F3");
    };
    show();
    edit->setFocus();
    QWidget* le = widget(*edit);
    QTest::keyClick(le, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(le, Qt::Key_F3);
    // The letter comes from the ampersand in "&Novo". The button does not have the focus, so the
    // form has to find it by its accelerator.
    QTest::keyClick(le, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"Filtro1", "F3", "B_Novo"}));
    EXPECT_EQ(edit->text(), "") << "no key typed a character";
}

TEST_F(QtRendererTest, ModalFormReturnsTheResultOfTheButtonClicked) {
    auto* ok = add<ui::Button>("B_OK");
    ok->setCaption("OK");
    // No click handler is needed: the result stored on the button is what ends the modal loop and
    // becomes the return value of showModal.
    ok->setModalResult(ui::mrOk);
    auto* edit = add<ui::Edit>("Edit1");
    edit->setBounds(8, 8, 150, 21);
    ok->setBounds(8, 40, 75, 25);
    bool grabbed = false;
    // showModal blocks until the form closes, so the user's part is queued first and runs inside
    // its event loop.
    QTimer::singleShot(0, [&] {
        QWidget* w = ui::qt::widgetOf(*form);
        EXPECT_TRUE(w && w->isVisible() && w->isModal());
        // The picture is taken while the form is open, and the outcome is checked after the loop
        // has ended.
        grabbed = ui::qt::grab(*form, shotPath("modal_form"));
        QTest::mouseClick(widget(*edit), Qt::LeftButton);
        EXPECT_EQ(form->activeControl(), edit);
        QTest::keyClicks(widget(*edit), "Nota");
        QTest::mouseClick(widget<QAbstractButton>(*ok), Qt::LeftButton);
    });
    EXPECT_EQ(form->showModal(), ui::mrOk);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(edit->text(), "Nota");
    // Closing hides the window but keeps its widget, which lets the same form be shown again
    // below.
    EXPECT_FALSE(ui::qt::widgetOf(*form)->isVisible());

    // Closing the window is the model's close: Cancel.
    QTimer::singleShot(0, [&] { ui::qt::widgetOf(*form)->close(); });
    EXPECT_EQ(form->showModal(), ui::mrCancel);
}

TEST_F(QtRendererTest, CloseQueryCanKeepAModalFormOpen) {
    int asked = 0;
    // The first question gives 1 > 1, so the close is refused; the second gives 2 > 1 and is
    // allowed.
    form->OnCloseQuery = [&](ui::Component*, bool& ok) { ok = ++asked > 1; };
    QTimer::singleShot(0, [&] {
        ui::qt::widgetOf(*form)->close();   // refused
        // Queued from within the first timer, so it runs in a later turn of the same loop. That
        // the turn comes at all shows that the refused close left the loop running.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(ui::qt::widgetOf(*form)->isVisible());
            ui::qt::widgetOf(*form)->close();
        });
    });
    EXPECT_EQ(form->showModal(), ui::mrCancel);
    // Two closes must lead to exactly two questions: none left out and none asked twice.
    EXPECT_EQ(asked, 2);
}

TEST_F(QtRendererTest, MessageDialogAnswersTheButtonChosen) {
    struct Case {
        const char* button;
        ui::ModalResult expected;
    };
    for (const Case& c : {Case{"Não", ui::mrNo}, Case{"Sim", ui::mrYes}, Case{"Cancelar", ui::mrCancel}}) {
        // Queued before messageDlg, which blocks until a button is chosen. The lambda refers to
        // the loop's case, still alive because the call returns within the same round.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Dados alterados. Deseja gravar o registro?");
            EXPECT_EQ(box->windowTitle(), "Confirmação");
            // Buttons are found by object name, here the Portuguese label, so that name has to
            // stay in step with the caption.
            auto* b = box->findChild<QAbstractButton*>(c.button);
            ASSERT_NE(b, nullptr) << c.button;
            // One of the three rounds is enough for a picture of the form behind the box.
            if (std::string(c.button) == "Sim") ui::qt::grab(*form, shotPath("message_owner"));
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(ui::messageDlg("Dados alterados. Deseja gravar o registro?", ui::MsgDlgType::Confirmation,
                                 ui::mbYesNoCancel),
                  c.expected)
            << c.button;
    }
}

TEST_F(QtRendererTest, TimersFireInTheEventLoop) {
    auto* t = new ui::Timer(form.get());
    t->setInterval(5);
    int fired = 0;
    t->OnTimer = [&](ui::Component*) {
        // Stops itself from within its own handler, on the second run, so disabling a timer while
        // it is firing is covered too.
        if (++fired == 2) t->setEnabled(false);
    };
    show();   // an enabled timer of a form starts with the form's window
    // Waits for the condition with a generous limit of five seconds, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 2; }, 5000));
    // Thirty milliseconds are about six intervals of 5, enough for a timer that had not stopped to
    // raise the count.
    QTest::qWait(30);
    EXPECT_EQ(fired, 2) << "a disabled timer stops";
}

TEST_F(QtRendererTest, WidgetsFollowTheLifeOfTheirComponents) {
    auto* panel = add<ui::Panel>("Panel1");
    auto* edit = add<ui::Edit>("Edit1", panel);
    show();
    // A QPointer turns null when its widget is destroyed, so the checks below can ask about
    // deleted widgets without touching them.
    QPointer<QWidget> pw = ui::qt::widgetOf(*panel);
    QPointer<QWidget> ew = ui::qt::widgetOf(*edit);
    ASSERT_TRUE(pw && ew);
    // The widget tree must follow the model's parents: the edit's widget sits directly inside the
    // panel's.
    EXPECT_EQ(ew->parentWidget(), pw.data());

    auto* late = add<ui::Button>("B_Late", panel);   // added while shown
    // The button is added to a form already on the screen; its widget is expected once the pending
    // events are handled.
    QCoreApplication::processEvents();
    ASSERT_NE(ui::qt::widgetOf(*late), nullptr);
    EXPECT_TRUE(ui::qt::widgetOf(*late)->isVisible());

    edit->free();
    // The widget is removed through a deferred deletion, which has to be delivered before the
    // pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ew.isNull());
    QPointer<QWidget> fw = ui::qt::widgetOf(*form);
    form->free();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fw.isNull());
    // The panel was not freed on its own; its widget has to go together with the form's.
    EXPECT_TRUE(pw.isNull());
}

TEST_F(QtRendererTest, AlignLaysOutStripsAndClient) {
    form->setClientWidth(400);
    form->setClientHeight(300);
    auto* top = add<ui::Panel>("Top");
    top->setAlign(ui::Align::Top);
    top->setHeight(40);
    // No alignment is set: a status bar takes the bottom edge by itself, as the checks below
    // require.
    auto* bottom = add<ui::StatusBar>("Status");
    auto* left = add<ui::Panel>("Left");
    left->setAlign(ui::Align::Left);
    left->setWidth(100);
    auto* client = add<ui::Memo>("Client");
    client->setAlign(ui::Align::Client);
    show();
    QRect t = ui::qt::widgetOf(*top)->geometry();
    QRect b = ui::qt::widgetOf(*bottom)->geometry();
    QRect l = ui::qt::widgetOf(*left)->geometry();
    QRect c = ui::qt::widgetOf(*client)->geometry();
    EXPECT_EQ(t, QRect(0, 0, 400, 40));
    // QRect counts the last pixel as inside, so the bottom of a rectangle ending at a height of
    // 300 is 299.
    EXPECT_EQ(b.bottom(), 299);
    EXPECT_EQ(b.width(), 400);
    // The strips at top and bottom are laid out first and take the full width. The left panel gets
    // the height between them, and the status bar's own height is read because it depends on the
    // style.
    EXPECT_EQ(l, QRect(0, 40, 100, 300 - 40 - b.height()));
    // The client takes the remainder: it starts at 100, 40 and is 400 - 100 = 300 wide.
    EXPECT_EQ(c, QRect(100, 40, 300, 300 - 40 - b.height()));

    // No events are processed between this line and the check, so the new layout must be in place
    // when the setter returns.
    top->setHeight(60);   // a model change lays out again
    EXPECT_EQ(ui::qt::widgetOf(*client)->geometry().top(), 60);
}

// ---------------------------------------------------------------- a composed screen

TEST_F(QtRendererTest, ComposedListScreen) {
    form->setCaption("Notas Fiscais de Entrada");
    form->setClientWidth(640);
    form->setClientHeight(360);
    auto* toolPanel = qt_test::addListToolBar(*form);
    auto* bevel = add<ui::Bevel>("Bevel_Panel", toolPanel);
    bevel->setAlign(ui::Align::Bottom);
    bevel->setShape(ui::Bevel::Shape::BottomLine);
    bevel->setHeight(2);

    auto* filter = add<ui::Panel>("Panel_Filtro");
    filter->setAlign(ui::Align::Top);
    filter->setBevelOuter(ui::BevelCut::None);
    filter->setHeight(38);
    // Labels and fields on this panel get at most a width and no position. Placing them in a row
    // is left to the renderer, which the checks further down confirm.
    auto* lFornecedor = add<ui::Label>("L_Fornecedor", filter);
    lFornecedor->setCaption("&Fornecedor:");
    auto* eFornecedor = add<ui::Edit>("E_Fornecedor", filter);
    eFornecedor->setWidth(200);
    lFornecedor->setFocusControl(eFornecedor);
    auto* lData = add<ui::Label>("L_Data", filter);
    lData->setCaption("&Emissão:");
    auto* eData = add<ui::DateEdit>("E_Data", filter);
    eData->setWidth(90);
    lData->setFocusControl(eData);
    auto* bFiltrar = add<ui::Button>("B_Filtrar", filter);
    bFiltrar->setCaption("&Filtrar");

    auto* grid = add<ui::ListView>("Grid");
    grid->setAlign(ui::Align::Client);
    grid->setViewStyle(ui::ListView::ViewStyle::Report);
    grid->setRowSelect(true);
    grid->setGridLines(true);
    grid->addColumn("Nota", 70);
    grid->addColumn("Série", 50);
    grid->addColumn("Emissão", 90);
    grid->addColumn("Fornecedor", 250);
    grid->addColumn("Valor", 100, ui::Alignment::RightJustify);
    // The first text fills the Nota column and the list fills the remaining four in order, so each
    // row needs four texts here.
    grid->addItem("1001", {"1", "02/01/2025", "ACME Indústria Ltda", "1.234,56"});
    grid->addItem("1002", {"1", "03/01/2025", "Borges & Filhos S.A.", "89,90"});
    grid->addItem("1003", {"2", "05/01/2025", "Comercial Silva", "12.000,00"});
    grid->addItem("1004", {"1", "07/01/2025", "Distribuidora Norte", "450,00"});
    // Selects the second row, so the picture shows a selection against the grid lines.
    grid->setItemIndex(1);
    auto* status = add<ui::StatusBar>("StatusBar1");
    status->addPanel("4 registros", 120);
    status->addPanel("Empresa 1 - Matriz", 200);

    auto* menu = new ui::PopupMenu(form.get());
    menu->setName("PopupMenu1");
    menu->addItem("Novo1", "&Novo", ui::textToShortCut("Ins"));
    menu->addItem("Altera1", "&Altera", ui::textToShortCut("Alt+Enter"));
    menu->addItem("Exclui1", "&Exclui", ui::textToShortCut("Ctrl+Del"));
    menu->addSeparator();
    menu->addItem("Filtro1", "&Filtro", ui::textToShortCut("Ctrl+F"));
    // A disabled entry still has its place in the menu and counts among the actions expected
    // below.
    menu->addItem("Imprime1", "&Imprime", ui::textToShortCut("Ctrl+P"))->setEnabled(false);
    menu->addItem("Sair1", "&Sair", ui::textToShortCut("Alt+F4"));
    grid->setPopupMenu(menu);
    show();
    ASSERT_TRUE(ui::qt::grab(*form, shotPath("composed_list_screen")));
    EXPECT_TRUE(ui::testing::screenLooksRight(*form, "ComposedListScreen"));

    // The label sits on the left of its edit, on the same row.
    QRect lr = ui::qt::widgetOf(*lFornecedor)->geometry();
    QRect er = ui::qt::widgetOf(*eFornecedor)->geometry();
    EXPECT_LT(lr.right(), er.left());
    // Compares the centres, because a label and an edit differ in height; up to 2 pixels of
    // difference are accepted.
    EXPECT_LT(std::abs(lr.center().y() - er.center().y()), 3);

    // The grid's pop-up menu, drawn over the form.
    QWidget* fw = ui::qt::widgetOf(*form);
    // Taken before the menu opens. The menu is a window of its own and would not be in the form's
    // picture, so it is painted over this one later.
    QPixmap shot = fw->grab();
    bool menuShown = false;
    // The menu runs its own loop while it is open, so the work on it is queued before the event
    // that opens it.
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        menuShown = true;
        // Six entries and one separator make seven actions.
        EXPECT_EQ(m->actions().size(), 7);
        QPixmap mp = m->grab();
        QPainter p(&shot);
        // The menu's position is global, so it is mapped to the form to be drawn where it really
        // appeared.
        p.drawPixmap(fw->mapFromGlobal(m->pos()), mp);
        p.end();
        // Closing the menu ends its loop and lets the sendEvent below return.
        m->close();
    });
    QWidget* gw = ui::qt::widgetOf(*grid);
    QPoint at = gw->mapToGlobal(QPoint(200, 60));
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(200, 60), at);
    // In a scrolling view the viewport receives the mouse's context menu event, and the point
    // 200,60 is meant in its coordinates.
    QApplication::sendEvent(qobject_cast<QTreeWidget*>(gw)->viewport(), &ev);
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(shot.save(QString::fromStdString(shotPath("composed_list_screen_popup")), "PNG"));
}

// A watched descriptor: the handler runs from the event loop while input
// waits, and no more once the descriptor is unwatched.
TEST_F(QtRendererTest, AWatchedDescriptorRunsItsHandlerWhenInputWaits) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int vezes = 0;
    std::string lido;
    // The handler reads what has arrived. If it did not, the descriptor would stay readable and
    // the handler would be called again and again.
    ui::application().backend().watchDescriptor(p[0], [&] {
        char b[16];
        const ssize_t n = ::read(p[0], b, sizeof b);
        if (n > 0) lido.append(b, static_cast<std::size_t>(n));
        ++vezes;
    });
    ASSERT_EQ(::write(p[1], "abc", 3), 3);
    // Ends as soon as something was read, and after 200 turns of the event loop at the latest, so
    // a handler that does not run fails the test instead of hanging it.
    for (int i = 0; i < 200 && lido.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(lido, "abc");
    ui::application().backend().unwatchDescriptor(p[0]);
    // This byte stays unread in the pipe, so a descriptor still being watched would call the
    // handler during the turns below.
    ASSERT_EQ(::write(p[1], "x", 1), 1);
    const int antes = vezes;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(vezes, antes);
    ::close(p[0]);
    ::close(p[1]);
}

} // namespace
