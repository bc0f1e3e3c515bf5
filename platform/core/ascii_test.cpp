#include "core/ascii.h"

#include <gtest/gtest.h>

namespace {

// Only ASCII letters change case; UTF-8 bytes and everything else stay.
TEST(Ascii, CaseOfAsciiLettersOnly) {
    const std::pair<const char*, const char*> upper[] = {
        {"codigo_1$#", "CODIGO_1$#"}, {"ação", "AçãO"}, {"", ""}, {"MiXeD", "MIXED"}};
    for (const auto& [in, out] : upper) EXPECT_EQ(core::ascii::upper(in), out) << in;
    EXPECT_EQ(core::ascii::lower("CÓDIGO"), "cÓdigo");
}

TEST(Ascii, ComparisonsWithoutRegardToCase) {
    struct Caso {
        const char* a;
        const char* b;
        bool equal, startsWith, contains;
    };
    const Caso casos[] = {
        {"Data_Base", "DATA_BASE", true, true, true},
        {"Data_Base", "data", false, true, true},
        {"Data_Base", "_BASE", false, false, true},
        {"Data_Base", "Data_Bases", false, false, false},
        {"ação", "AÇÃO", false, false, false},   // not ASCII letters
        {"x", "", false, true, true},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(core::ascii::equalNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(core::ascii::startsWithNoCase(c.a, c.b), c.startsWith) << c.a << " / " << c.b;
        EXPECT_EQ(core::ascii::containsNoCase(c.a, c.b), c.contains) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(core::ascii::matchesAt("TO_CHAR(X, 'dd')", 12, "DD"));
    EXPECT_FALSE(core::ascii::matchesAt("ab", 3, ""));
}

// The word is found from any place its first letter stands, in either case,
// up to the very end of the text.
TEST(Ascii, ContainsFindsTheWordFromEitherCaseOfItsFirstLetter) {
    const std::pair<const char*, bool> casos[] = {
        {"eEeexceptio", false},        // only a start cut short
        {"Erro|ExCePtIoN|fim", true},  // after an upper-case E that is not it
        {"exception", true},           // the whole text
        {"ee exceptioN", true},        // at the very end
        {"EXCEPTIO", false},           // shorter than the word
        {"EXCEPÇÃO", false},
    };
    for (const auto& [texto, contem] : casos)
        EXPECT_EQ(core::ascii::containsNoCase(texto, "EXCEPTION"), contem) << texto;
    EXPECT_TRUE(core::ascii::containsNoCase("a|b||c", "||"));   // a first character without case
    EXPECT_FALSE(core::ascii::containsNoCase("a|b|c", "||"));
}

TEST(Ascii, IsAsciiIsFalseForAnyByteAbove127) {
    const std::pair<const char*, bool> casos[] = {{"", true}, {"CHAVE_123 ~", true}, {"ação", false}, {"\x7f", true},
                                                  {"abc\x80", false}};
    for (const auto& [texto, ascii] : casos) EXPECT_EQ(core::ascii::isAscii(texto), ascii) << texto;
}

} // namespace
