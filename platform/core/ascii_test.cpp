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

} // namespace
