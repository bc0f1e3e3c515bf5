/*
 * Checks the edit mask from parsing to the free functions built on it. The first tests look at the
 * parsed flags and cells, the next ones at taking a shown text apart, and the last at laying out
 * values, reading them back and converting characters. Masks that keep their literals and masks
 * that drop them are both covered, since the two follow separate branches.
 */
#include "core/editmask.h"

#include <gtest/gtest.h>

namespace {

using core::EditMask;

TEST(EditMask, FieldsAfterTheMask) {
    EditMask a("99-9999-9999;0;_");
    EXPECT_FALSE(a.saveLiterals());
    EXPECT_EQ(a.blank(), U'_');
    EXPECT_EQ(a.length(), 12);
    EditMask b("!99/99/9999;1;*");
    EXPECT_TRUE(b.saveLiterals());
    EXPECT_EQ(b.blank(), U'*');
    EXPECT_TRUE(b.reverse());
    EditMask c("000\\;0");   // an escaped ';' is a literal, no fields follow
    EXPECT_TRUE(c.saveLiterals());
    // The cells are three digits, the literal ';' and one more digit.
    EXPECT_EQ(c.cells().size(), 5u);
    EditMask d = EditMask::parse("!99/99/0000;0;");   // an empty blank field keeps '_'
    EXPECT_FALSE(d.saveLiterals());
    EXPECT_EQ(d.blank(), U'_');
    EXPECT_TRUE(EditMask("").empty());
}

TEST(EditMask, CellsKindsAndCase) {
    // Ten mask characters give only five cells: the case marks and the backslash take no position.
    EditMask m(">L<l<>c\\0_");
    ASSERT_EQ(m.length(), 5);
    const auto& c = m.cells();
    EXPECT_EQ(c[0].input, EditMask::Input::Letter);
    EXPECT_EQ(c[0].charCase, EditMask::Case::Upper);
    EXPECT_EQ(c[1].charCase, EditMask::Case::Lower);
    EXPECT_EQ(c[2].charCase, EditMask::Case::None);   // "<>" ends the case change
    EXPECT_EQ(c[3].input, EditMask::Input::None);
    EXPECT_EQ(c[3].literal, U'0');
    EXPECT_EQ(c[4].literal, U' ');                     // '_' is a literal blank
    EXPECT_TRUE(c[0].required());
    EXPECT_FALSE(c[1].required());

    EXPECT_TRUE(EditMask::accepts(c[0], U'ç'));
    EXPECT_FALSE(EditMask::accepts(c[0], U'1'));
    EXPECT_EQ(EditMask::applyCase(c[0], U'ç'), U'Ç');
    EXPECT_EQ(EditMask::applyCase(c[1], U'A'), U'a');
}

TEST(EditMask, UnformatAndComplete) {
    EditMask noLiterals("(99) 9999-9999;0;_");
    EXPECT_EQ(noLiterals.unformat(U"(51) 33__-____"), U"5133");
    EXPECT_TRUE(noLiterals.complete(U"(51) 33__-____"));   // '9' positions may stay empty
    // The same text fails once the positions are '0', because the first '_' now stands in a
    // required cell.
    EXPECT_FALSE(EditMask("(00) 0000-0000;0;_").complete(U"(51) 33__-____"));
    EXPECT_TRUE(EditMask("00/00;1;_").complete(U"12/34"));
    EXPECT_EQ(EditMask("!999;0;_").unformat(U"__7"), U"7");   // '!' trims at the start
}

TEST(EditMask, FormatMaskTextUsesSpacesForBlanks) {
    // The '/' shown is the global date separator, so the expected text holds only while that is
    // '/'.
    EXPECT_EQ(core::formatMaskText("00.000.000/0000-00;0;_", "12345678000195"), "12.345.678/0001-95");
    // The value ends after three digits, yet the literal '-' still appears in its place between
    // the untyped positions.
    EXPECT_EQ(core::formatMaskText("00000-000;0;_", "123"), "123  -   ");
    EXPECT_EQ(core::formatMaskText("", "as is"), "as is");
}

TEST(EditMask, DisplayTextShowsBlanksCaseAndWhatIsLeft) {
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
    } cases[] = {
        {"99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_",
         "43240212345678000199550010000012341000012345",
         "43-2402-12.345.678/0001-99-55-001-000001234-100001234-5"},
        {"(99) 9999-9999;0;_", "5133", "(51) 33__-____"},
        {">LL-0000;1;_", "ab-1234", "AB-1234"},
        {">LL-0000;1;_", "ab1234", "AB-1234"},        // a kept literal missing from the value
        {"000;0;_", "12345", "12345"},                 // characters beyond the mask are kept
        {">lll;0;*", "ção", "ÇÃO"},
        {"", "as is", "as is"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::maskDisplayText(c.mask, c.value), c.shown) << c.mask << " " << c.value;
}

TEST(EditMask, MaskedValueOfAShownText) {
    EXPECT_EQ(core::maskedValue("(99) 9999-9999;0;_", "(51) 33__-____"), "5133");
    // The untyped last position becomes a space and is then trimmed, while the literal stays.
    EXPECT_EQ(core::maskedValue("99/99;1;_", "12/3_"), "12/3");
    EXPECT_EQ(core::maskedValue("lll;0;_", "çã_"), "çã");
    EXPECT_EQ(core::maskedValue("", "free"), "free");
}

TEST(EditMask, Utf32RoundTrip) {
    const std::string s = "ação 𝄞";
    // Six characters although the last one needs two UTF-16 units; counting units would give 7.
    EXPECT_EQ(core::toUtf32(s).size(), 6u);
    EXPECT_EQ(core::fromUtf32(core::toUtf32(s)), s);
}

} // namespace
