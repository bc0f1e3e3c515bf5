// The environment that velta_test(... ENV ...) lists reaches the test whole:
// every entry, in its own variable, with its value as written.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Entrada {
    const char* nome;
    const char* valor;
};

TEST(VeltaTestEnvironment, EveryEntryReachesTheTest) {
    const Entrada entradas[] = {
        {"VELTA_ENV_FIRST", "one"}, {"VELTA_ENV_SECOND", "two"}, {"VELTA_ENV_THIRD", "a b"}};
    for (const Entrada& e : entradas) {
        SCOPED_TRACE(e.nome);
        const char* v = std::getenv(e.nome);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(v), e.valor);
    }
}

} // namespace
