// The module's sources stay short enough to read, and only the framework, the
// entry point and the test support name the module's connection.
#include "module_rules.h"

#include <gtest/gtest.h>

namespace {

std::string lista(const std::vector<std::string>& itens) {
    std::string out;
    for (const auto& i : itens) out += i + "\n";
    return out;
}

TEST(ModuleRules, NoModuleSourceIsOverTheLimitButTodaysScreens) {
    const auto longos = checks::longSources(VELTA_SOURCE_DIR, checks::kMaxSourceLines, checks::longSourcesOfToday());
    EXPECT_TRUE(longos.empty()) << lista(longos);
}

TEST(ModuleRules, OnlyTheFrameworkTheEntryAndTheTestSupportNameTheConnection) {
    const auto fora = checks::connectionNamedOutside(VELTA_SOURCE_DIR, checks::connectionNamesOfToday());
    EXPECT_TRUE(fora.empty()) << lista(fora);
}

TEST(ModuleRules, TheFixtureTreesOffendersAreFound) {
    // Tela.cpp alone holds more than ten lines; Consulta.cpp names the
    // connection in a screen folder and Rotina.cpp in the routines (in other
    // letters), Base.cpp in the framework, Servidor.h in testing/; Vencimento.cpp
    // only binds a parameter of that spelling.
    EXPECT_EQ(checks::longSources(VELTA_FIXTURE_DIR, 10, {}),
              (std::vector<std::string>{"module/incoming/Tela.cpp: 15 lines"}));
    EXPECT_TRUE(checks::longSources(VELTA_FIXTURE_DIR, 10, {"module/incoming/Tela.cpp"}).empty());
    EXPECT_EQ(checks::connectionNamedOutside(VELTA_FIXTURE_DIR, {}),
              (std::vector<std::string>{"module/incoming/Consulta.cpp", "module/routines/Rotina.cpp"}));
    EXPECT_TRUE(checks::connectionNamedOutside(VELTA_FIXTURE_DIR,
                                               {"module/incoming/Consulta.cpp", "module/routines/Rotina.cpp"})
                    .empty());
}

} // namespace
