/*
 * Checks the bank tables through both lookups, first with chosen pairs and then with the
 * structural rules that the lookups depend on.
 */
#include "payables/FormasLancamento.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FormasLancamento, PosicoesECodigos) {
    struct Caso { int banco, posicao; const char* codigo; };
    const Caso casos[] = {
        {341, 0, "01"}, {341, 16, "30"}, {341, 21, "45"}, {341, 22, "47"},
        {33, 4, "11"}, {33, 17, "35"}, {237, 0, "99"}, {237, 17, "47"}, {237, 18, "45"}, {237, 32, "26"},
        {745, 3, "081"}, {745, 4, "083"},
    };
    for (const auto& c : casos) {
        // Running both directions on the same pair proves that the position and the code lead back
        // to each other.
        EXPECT_EQ(Pagar::CodigoDaPosicao(c.banco, c.posicao), c.codigo) << c.banco << " " << c.posicao;
        EXPECT_EQ(Pagar::PosicaoDoCodigo(c.banco, c.codigo), c.posicao) << c.banco << " " << c.codigo;
    }
    // The last position of bank 341 is 22, so 23 is the first one outside.
    EXPECT_EQ(Pagar::CodigoDaPosicao(341, 23), std::nullopt);
    EXPECT_EQ(Pagar::CodigoDaPosicao(1, 0), std::nullopt);
    // Bank 745 has three-digit codes, so a two-digit code that other banks use must not match.
    EXPECT_EQ(Pagar::PosicaoDoCodigo(745, "01"), std::nullopt);
    // Each selector lists its positions in order, each code once.
    for (int banco : {341, 33, 237, 745}) {
        const auto& formas = Pagar::FormasLancamento(banco);
        std::set<std::string> codigos;
        for (std::size_t i = 0; i < formas.size(); ++i) {
            EXPECT_EQ(formas[i].posicao, static_cast<int>(i)) << banco;
            // insert reports false in second when the code is already in the set, which exposes a
            // duplicate.
            EXPECT_TRUE(codigos.insert(formas[i].codigo).second) << banco << " " << formas[i].codigo;
        }
    }
}

} // namespace
