/*
 * Pins the text helpers on short literals: accented Portuguese letters, the euro sign, an emoji
 * and malformed bytes. The cases are independent and share no state. Narrow literals are handed
 * over as UTF-8, so the source must be compiled with that encoding. Malformed input is written as
 * hex escapes, since no character can stand for it.
 */
#include "core/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf16, LengthCountsCodeUnits) {
    struct Case { const char* text; std::size_t units; } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ação", 4},
        {"São Paulo", 9},
        {"€", 1},             // three UTF-8 bytes, one unit
        {"a😀b", 4},          // outside the BMP: a surrogate pair
        {"\xC3", 1},          // truncated sequence: one replacement character
    };
    // "ação" takes six bytes but four units, as ç and ã need two bytes and one unit each.
    for (const auto& c : cases) EXPECT_EQ(core::utf16Length(c.text), c.units) << c.text;
}

// Only valid text can come back unchanged, since a replaced byte is lost. The size check ties
// utf16Length to what toUtf16 really produces.
TEST(Utf16, RoundTripsThroughUtf16) {
    for (const char* text : {"", "plain", "ação çÇ ñ", "€ 10,00", "😀 emoji", "日本"}) {
        const std::u16string u = core::toUtf16(text);
        EXPECT_EQ(u.size(), core::utf16Length(text));
        EXPECT_EQ(core::toUtf8(u), text);
    }
    // U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
    // DE00.
    EXPECT_EQ(core::toUtf16("😀"), std::u16string(u"\xD83D\xDE00"));
}

TEST(Utf16, InvalidInputBecomesReplacementCharacter) {
    // The literal is split because a hex escape would take the following b as another digit.
    EXPECT_EQ(core::toUtf16("a\xFF" "b"), std::u16string(u"a\xFFFD" "b"));
    EXPECT_EQ(core::toUtf16("\xC0\xAF"), std::u16string(u"\xFFFD\xFFFD"));  // overlong form
    EXPECT_EQ(core::toUtf16("\xED\xA0\x80"), std::u16string(u"\xFFFD\xFFFD\xFFFD"));  // encoded surrogate
    EXPECT_EQ(core::toUtf8(std::u16string(u"x\xD800y")), "x\xEF\xBF\xBDy");  // lone surrogate
}

TEST(Utf16, LittleEndianBytes) {
    // The length is explicit because the expected text holds zero bytes, where a plain C string
    // would end.
    EXPECT_EQ(core::utf16leBytes("Aç"), std::string("A\0\xE7\0", 4));
    EXPECT_EQ(core::utf16leBytes("😀"), std::string("\x3D\xD8\x00\xDE", 4));
}

// A start of 0 is read as 1 with the count kept whole, hence "aç" and not "a". The emoji fills
// units 2 and 3, so b is at 4.
TEST(Utf16, CopyByCodeUnitsClamps) {
    struct Case { const char* text; long start, count; const char* expected; } cases[] = {
        {"ação", 2, 2, "çã"},
        {"ação", 1, 100, "ação"},
        {"ação", 0, 2, "aç"},
        {"ação", 4, 1, "o"},
        {"ação", 5, 1, ""},
        {"ação", 2, 0, ""},
        {"ação", 2, -1, ""},
        {"a😀b", 2, 2, "😀"},
        {"a😀b", 4, 1, "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::copyUtf16(c.text, c.start, c.count), c.expected) << c.text << ' ' << c.start << ' ' << c.count;
}

TEST(CaseMapping, CoversPortugueseLetters) {
    EXPECT_EQ(core::upper("áàâãä éê í óôõö úü ç ñ"), "ÁÀÂÃÄ ÉÊ Í ÓÔÕÖ ÚÜ Ç Ñ");
    EXPECT_EQ(core::lower("ÁÀÂÃÄ ÉÊ Í ÓÔÕÖ ÚÜ Ç Ñ"), "áàâãä éê í óôõö úü ç ñ");
    EXPECT_EQ(core::upper("São João, nº 10"), "SÃO JOÃO, Nº 10");
    EXPECT_EQ(core::lower("AVENIDA PAULISTA"), "avenida paulista");
}

// × and ÷ lie 0x20 apart among the Latin-1 letters, so shifting the whole range would turn one
// into the other.
TEST(CaseMapping, LeavesOtherCharactersAlone) {
    EXPECT_EQ(core::upper("× ÷ ß 😀 €"), "× ÷ ß 😀 €");
    EXPECT_EQ(core::lower("× ÷ ß 😀 €"), "× ÷ ß 😀 €");
    EXPECT_EQ(core::upper("a\xFF" "b"), "A\xFF" "B");  // invalid bytes kept as they are
}

TEST(Trim, RemovesBlanksAndControlCharacters) {
    EXPECT_EQ(core::trim("  \t a b \r\n"), "a b");
    EXPECT_EQ(core::trimLeft("  a  "), "a  ");
    EXPECT_EQ(core::trimRight("  a  "), "  a");
    EXPECT_EQ(core::trim("   "), "");
    EXPECT_EQ(core::trim(" ação "), "ação");
}

// CR LF is one break, CR and LF alone are one each; a break at the end opens
// no further line.
TEST(Lines, EachBreakEndsOneLine) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\nthree\rfour\r\n", {"one", "two", "three", "four"}},
        {"\n", {""}},
        {"\r\r", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        // The view is copied into a string of its own for the comparison. In "a\n\r\nb" the LF
        // ends "a", then CR LF ends an empty line.
        core::forEachLine(c.text, [&](std::string_view l) { seen.emplace_back(l); });
        EXPECT_EQ(seen, c.lines) << c.text;
    }
}

} // namespace
