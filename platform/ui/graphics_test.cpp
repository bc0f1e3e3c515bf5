/*
 * Checks three small text conversions: colour names and numbers, shortcut texts, and the
 * ampersands that mark a caption's access key. The first two tests walk tables of text and value
 * pairs, so a new case is one more row. Colours are mostly tested from text to value, while each
 * shortcut row is tested in both directions.
 */
#include "ui/graphics.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "ui/shortcut.h"

namespace {

TEST(Color, NamesAndNumbers) {
    // The lowest byte of a colour is red and the third is blue, so "255" and "0x0000FF" are clRed
    // while "$00FF0000" is clBlue. Names match in either case, with or without "cl".
    struct Case {
        const char* text;
        ui::Color color;
    } cases[] = {
        {"clRed", ui::clRed},           {"CLWINDOW", ui::clWindow},   {"clBtnFace", ui::clBtnFace},
        {"clMenu", ui::clMenu},         {"clInactiveBorder", ui::clInactiveBorder},
        {"Red", ui::clRed},             {"255", 0x0000FF},            {"15593713", 15593713},
        {"$00FF0000", ui::clBlue},      {"0x0000FF", ui::clRed},      {"-16777201", ui::clBtnFace},
        {" clWhite ", ui::clWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::stringToColor(c.text), c.color) << c.text;
    // Text that is neither a known name nor a whole number must throw; "12ab" may not pass as 12.
    for (const char* bad : {"", "clNoSuchColour", "12ab", "$"})
        EXPECT_THROW(ui::stringToColor(bad), core::ConvertError) << bad;
    EXPECT_EQ(ui::colorToString(ui::clMenu), "clMenu");
    // 6956042 is 0x6A240A: red 0x0A, green 0x24, blue 0x6A, the same number that rgb() builds
    // below.
    EXPECT_EQ(ui::colorToString(6956042), "$006A240A");
    EXPECT_EQ(ui::colorToRGB(ui::clWindow), 0xFFFFFFu);
    EXPECT_EQ(ui::colorToRGB(13160660), 13160660u);
    EXPECT_EQ(ui::rgb(0x0A, 0x24, 0x6A), 6956042);
}

TEST(ShortCut, TextsOfTheMenus) {
    struct Case {
        const char* text;
        ui::ShortCut sc;
    } cases[] = {
        {"Ins", ui::VK_INSERT},
        {"Alt+Enter", static_cast<ui::ShortCut>(ui::scAlt | ui::VK_RETURN)},
        {"Ctrl+Del", static_cast<ui::ShortCut>(ui::scCtrl | ui::VK_DELETE)},
        {"Ctrl+F", static_cast<ui::ShortCut>(ui::scCtrl | 'F')},
        {"Esc", ui::VK_ESCAPE},
        {"F3", ui::VK_F3},
        {"F9", ui::VK_F9},
        {"Ctrl+E", static_cast<ui::ShortCut>(ui::scCtrl | 'E')},
        {"Alt+F4", static_cast<ui::ShortCut>(ui::scAlt | ui::VK_F4)},
        {"Shift+Ctrl+S", static_cast<ui::ShortCut>(ui::scShift | ui::scCtrl | 'S')},
        {"Enter", ui::VK_RETURN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::textToShortCut(c.text), c.sc) << c.text;
        // The way back yields one fixed spelling, so the rows must use it: Shift stands before
        // Ctrl.
        EXPECT_EQ(ui::shortCutToText(c.sc), c.text);
    }
    EXPECT_EQ(ui::textToShortCut("ctrl+f"), ui::textToShortCut("Ctrl+F"));
    // Unlike a bad colour, an unknown modifier gives scNone instead of throwing.
    EXPECT_EQ(ui::textToShortCut("Hyper+X"), ui::scNone);
    EXPECT_EQ(ui::textToShortCut(""), ui::scNone);
}

TEST(Accelerator, CaptionsWithAmpersands) {
    EXPECT_EQ(ui::stripAccelerator("&Novo"), "Novo");
    EXPECT_EQ(ui::stripAccelerator("P&&D &Salvar"), "P&D Salvar");
    EXPECT_EQ(ui::acceleratorOf("&Novo"), U'N');
    EXPECT_EQ(ui::acceleratorOf("Mi&núsculas"), U'N');
    EXPECT_EQ(ui::acceleratorOf("&Idêntico"), U'I');
    // A doubled ampersand is a literal one and marks no key, hence 0.
    EXPECT_EQ(ui::acceleratorOf("&&Plain"), 0u);
    // The marked letter is a whole code point, not a UTF-8 byte, and comes back in upper case.
    EXPECT_EQ(ui::acceleratorOf("Inconsist&ências"), U'Ê');
}

} // namespace
