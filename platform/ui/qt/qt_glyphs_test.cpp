// Standard button pictures: every glyph kind has an icon in the installed
// theme, buttons of each class draw it, and a button whose icon cannot be had
// shows its caption or the kind's short text instead of nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>

#include "ui/ui.h"
#include "ui/qt/peer.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_test_support.h"

namespace {

// Holds one fresh form per test. The tests that loop over button classes also call SetUp and
// TearDown themselves, so both must work more than once within a single test.
class QtGlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = ui::make<ui::Form>(&ui::application());
        // The counter is raised before use, so the first form is F_Glyphs1 and each later SetUp,
        // in this test or the next, gives a new name.
        form->setName("F_Glyphs" + std::to_string(++count_));
        form->setClientWidth(300);
        form->setClientHeight(120);
    }
    void TearDown() override {
        // A looping test has already run TearDown when the framework calls it again, so the
        // pointer is tested before the form is freed.
        if (form) form->free();
        QCoreApplication::processEvents();
        // processEvents alone does not deliver deferred deletions outside a running event loop, so
        // they are sent explicitly; widgets then do not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A button of one of the three classes that draw glyph kinds, at (8, 8).
    ui::Control* button(int cls, const std::string& caption, ui::GlyphKind kind) {
        ui::Control* c = nullptr;
        if (cls == 0) {
            auto* b = qt_test::add<ui::SpeedButton>(*form, "B_Speed");
            b->setGlyphKind(kind);
            c = b;
        } else if (cls == 1) {
            auto* b = qt_test::add<ui::BitBtn>(*form, "B_Bit");
            b->setGlyphKind(kind);
            c = b;
        } else {
            // A tool button is placed on a tool bar, so this branch makes the bar first and passes
            // it as the parent.
            auto* bar = qt_test::add<ui::ToolBar>(*form, "ToolBar1");
            bar->setAlign(ui::Align::Top);
            auto* b = qt_test::add<ui::ToolButton>(*form, "B_Tool", bar);
            b->setGlyphKind(kind);
            c = b;
        }
        c->setCaption(caption);
        c->setBounds(8, 8, 75, 25);
        // The form is shown after kind, caption and bounds are set, so the widget is read in the
        // state those settings lead to.
        form->show();
        QCoreApplication::processEvents();
        return c;
    }
    // Gives null both when the control has no widget and when its widget is not a button, which is
    // why callers assert on the result before using it.
    QAbstractButton* widget(const ui::Control& c) { return qobject_cast<QAbstractButton*>(ui::qt::widgetOf(c)); }
    ui::Ptr<ui::Form> form;
    static inline int count_ = 0;
};

// Kept by hand: a kind added to the enumeration is tested once it is listed here. None is left out
// because it is the kind expected to have no icon.
constexpr ui::GlyphKind kEveryKind[] = {
    ui::GlyphKind::First,  ui::GlyphKind::Prior,   ui::GlyphKind::Next,    ui::GlyphKind::Last,
    ui::GlyphKind::Search, ui::GlyphKind::Filter,  ui::GlyphKind::Refresh, ui::GlyphKind::Add,
    ui::GlyphKind::Remove, ui::GlyphKind::Edit,    ui::GlyphKind::Delete,  ui::GlyphKind::Attach,
    ui::GlyphKind::Open,   ui::GlyphKind::Folder,  ui::GlyphKind::Save,    ui::GlyphKind::Print,
    ui::GlyphKind::Preview, ui::GlyphKind::Export, ui::GlyphKind::Mail,    ui::GlyphKind::Send,
    ui::GlyphKind::OK,     ui::GlyphKind::Cancel,  ui::GlyphKind::Exit,    ui::GlyphKind::Help,
    ui::GlyphKind::Yes,    ui::GlyphKind::No,      ui::GlyphKind::SelectAll, ui::GlyphKind::SelectNone,
    ui::GlyphKind::InvertSelection, ui::GlyphKind::Error, ui::GlyphKind::Warning, ui::GlyphKind::Information,
};

TEST(QtGlyphs, EveryKindHasAnIconInTheInstalledThemeAndAShortText) {
    for (ui::GlyphKind k : kEveryKind) {
        SCOPED_TRACE(std::string(ui::glyphKindName(k)));
        EXPECT_FALSE(ui::qt::themeIcon(k).isNull());
        EXPECT_FALSE(ui::glyphFallbackText(k).empty());
    }
    // The opposite case: the kind that stands for no picture must give a null icon, not a
    // placeholder.
    EXPECT_TRUE(ui::qt::themeIcon(ui::GlyphKind::None).isNull());
}

TEST_F(QtGlyphTest, EachButtonClassDrawsTheThemeIconOfItsKind) {
    for (int cls = 0; cls < 3; ++cls) {
        SCOPED_TRACE(cls);
        // A new form for each class keeps the button under test the sole one, away from the
        // controls of the previous round.
        SetUp();
        ui::Control* b = button(cls, "", ui::GlyphKind::Next);
        QAbstractButton* w = widget(*b);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->icon().isNull());
        // With an icon at hand and an empty caption, the kind's short text must stay out of the
        // button.
        EXPECT_TRUE(w->text().isEmpty());
        TearDown();
    }
}

TEST_F(QtGlyphTest, ABitButtonsKindBringsItsIcon) {
    auto* b = qt_test::add<ui::BitBtn>(*form, "B_OK");
    // No caption or glyph is set here: the kind alone must supply both. The control's name plays
    // no part, as B_OK still reads "Cancel".
    b->setKind(ui::BitBtn::Kind::Cancel);
    b->setBounds(8, 8, 75, 25);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_NE(widget(*b), nullptr);
    EXPECT_FALSE(widget(*b)->icon().isNull());
    EXPECT_EQ(widget(*b)->text(), "Cancel");
}

TEST_F(QtGlyphTest, AMissingIconFallsBackToTheCaptionThenToTheKindsText) {
    (void)ui::qt::themeIcon(ui::GlyphKind::First);   // the theme is chosen
    // Read after the themeIcon call above, since that call settles the theme; names read earlier
    // could differ from the ones the other tests run under.
    const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
    QIcon::setThemeName(QStringLiteral("velta-no-such-theme"));
    // The fallback theme is replaced too, otherwise it could still supply the icon and the text
    // path would not be reached.
    QIcon::setFallbackThemeName(QStringLiteral("velta-no-such-theme"));
    struct Case {
        const char* caption;
        ui::GlyphKind kind;
        const char* shown;
    };
    // A caption wins and keeps its ampersand. With an empty caption the kind's text steps in: Next
    // gives ">" and Folder gives "...".
    const Case cases[] = {
        {"&Anexar", ui::GlyphKind::Attach, "&Anexar"},
        {"", ui::GlyphKind::Next, ">"},
        {"", ui::GlyphKind::Folder, "..."},
    };
    for (int cls = 0; cls < 3; ++cls) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(cls) + " " + c.shown);
            SetUp();
            ui::Control* b = button(cls, c.caption, c.kind);
            ASSERT_NE(widget(*b), nullptr);
            EXPECT_TRUE(widget(*b)->icon().isNull());
            EXPECT_EQ(widget(*b)->text(), QString::fromUtf8(c.shown));
            TearDown();
        }
    }
    // Theme names belong to the whole process, so they are put back for the tests that run
    // afterwards.
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

} // namespace
