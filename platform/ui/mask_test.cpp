/*
 * Checks masked edits first without a window, by setting values and reading both texts back, then
 * through a form that receives typed keys and focus changes. The typing tests share a fixture with
 * a masked edit and a plain one, the latter serving as the place the focus tries to go. The date
 * edit is tested last, on the same form.
 */
#include "ui/mask.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/testing/scripted_backend.h"

namespace {

// The middle field of the mask decides what text() returns: with 0 the bare value, with 1 the
// literals as well. Unfilled cells show as "_" but read back as spaces, so the empty value under
// "99-9999-9999;1;_" gives "  -    -    ".
TEST(MaskEdit, TextAndEditTextOfAMaskedValue) {
    struct Case {
        const char* mask;
        const char* value;
        const char* editText;
        const char* text;
    } cases[] = {
        {"99-9999-9999;0;_", "1234567890", "12-3456-7890", "1234567890"},
        {"99-9999-9999;0;_", "123", "12-3___-____", "123"},
        {"99-9999-9999;1;_", "12-3456-7890", "12-3456-7890", "12-3456-7890"},
        {"99-9999-9999;1;_", "", "__-____-____", "  -    -    "},
        {"00000-000;0;_", "12345678", "12345-678", "12345678"},
        {"00.000.000/0000-00;0;_", "12345678000195", "12.345.678/0001-95", "12345678000195"},
        {"(99) 9999-9999;0;_", "4733334444", "(47) 3333-4444", "4733334444"},
        {"!99/99/9999;1;_", "05/03/2024", "05/03/2024", "05/03/2024"},
        {"", "free text", "free text", "free text"},
    };
    ui::Form form;
    for (const auto& c : cases) {
        auto* e = new ui::MaskEdit(&form);
        e->setEditMask(c.mask);
        e->setText(c.value);
        EXPECT_EQ(e->editText(), c.editText) << c.mask << " " << c.value;
        EXPECT_EQ(e->text(), c.text) << c.mask << " " << c.value;
    }
}

TEST(MaskEdit, FormatMaskTextIsThePlatformOne) {
    // Spaces stand for blanks even though the mask names "_": three digits, two spaces, the
    // hyphen, three spaces.
    EXPECT_EQ(ui::formatMaskText("00000-000;0;_", "123"), "123  -   ");
}

class MaskTyping : public ::testing::Test {
protected:
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    ui::MaskEdit* edit = new ui::MaskEdit(form);
    ui::Edit* other = new ui::Edit(form);
    void SetUp() override {
        // The constructor argument only sets the owner; the parent that places the edit on the
        // form is set separately.
        edit->setParent(form);
        other->setParent(form);
        ui.setReportUnused(false);
    }
};

TEST_F(MaskTyping, TypedCharactersSkipLiteralsRefuseWrongKindsAndFollowCase) {
    edit->setEditMask(">LL-000;0;_");
    form->showModeless();
    edit->setFocus();
    // After "b" the caret has already jumped over the hyphen to cell 3, which is why a typed "-"
    // meets a digit cell. The "2" then lands there.
    form->typeText("a1b-x2");   // the 1 refused for a letter, "-" and "x" refused for digits
    EXPECT_EQ(edit->editText(), "AB-2__");
    EXPECT_EQ(edit->text(), "AB2");
    form->pressKey(ui::VK_BACK);
    EXPECT_EQ(edit->editText(), "AB-___");
}

TEST_F(MaskTyping, AnIncompleteRequiredTextKeepsTheFocus) {
    edit->setEditMask("00000-000;0;_");
    form->showModeless();
    edit->setFocus();
    form->typeText("123");
    // Moving the focus runs the edit's doExit(), which throws because the text is modified and
    // five required digits are missing.
    EXPECT_THROW(other->setFocus(), core::Exception);
    EXPECT_TRUE(edit->focused());
    // Typing resumes at cell 3: "45" fills the first group, the caret skips the hyphen, and "678"
    // completes the second.
    form->typeText("45678");
    other->setFocus();
    EXPECT_TRUE(other->focused());
    EXPECT_EQ(edit->text(), "12345678");
}

TEST_F(MaskTyping, DateEditReadsAndWritesDates) {
    auto* d = new ui::DateEdit(form);
    d->setParent(form);
    EXPECT_TRUE(d->empty());
    EXPECT_EQ(d->date(), 0);
    d->setDate(core::encodeDate(2024, 3, 5));
    EXPECT_EQ(d->text(), "05/03/2024");
    EXPECT_EQ(d->date(), core::encodeDate(2024, 3, 5));
    // The digits fit the mask, so setting the text succeeds; only reading it as a date fails.
    d->setText("31/02/2024");
    EXPECT_THROW(d->date(), core::ConvertError);
    d->setDate(0);
    EXPECT_TRUE(d->empty());
    EXPECT_EQ(d->className(), "TDateEdit");
    EXPECT_TRUE(d->inheritsFrom("TCustomMaskEdit"));
}

} // namespace
