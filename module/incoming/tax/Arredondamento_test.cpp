/*
 * Runs the same amounts through both rounding rules and pins where they part, which is at ties and
 * at products that fall just below one in binary. A second test checks the comparison of amounts
 * by their formatted texts.
 */
#include "incoming/tax/Arredondamento.h"

#include <gtest/gtest.h>

using namespace CalculoItem;

TEST(Arredondamento, AsDuasRegrasNosEmpates) {
    // `banco` is the result expected from Redonda and `memoria` the one from RedondaValores.
    struct Caso { int casas; double valor, banco, memoria; };
    const Caso casos[] = {
        {2, 1.005, 1.01, 1.00},      // 1.005 × 100 is 100.49999... in binary
        {2, 0.285, 0.29, 0.28},      // 28.499999...
        {2, 2.675, 2.68, 2.68},      // the product rounds to exactly 267.5: odd 267 goes up
        {2, 2.665, 2.67, 2.66},      // 266.5: the even neighbour is 266
        {2, 8.345, 8.35, 8.35},      // 834.5000000000001 is above the tie
        {2, 0.125, 0.13, 0.12},      // an exact tie: even neighbour in memory
        {2, 0.375, 0.38, 0.38},
        {2, -0.125, -0.13, -0.12},
        {2, 318.3015, 318.30, 318.30},
        {2, 120.006, 120.01, 120.01},
        {2, 59.994, 59.99, 59.99},
        {0, 2.5, 3.0, 2.0},
        {0, 3.5, 4.0, 4.0},
        {4, 1.00005, 1.0001, 1.0001},  // 10000.500000000002
        {4, 1.015, 1.015, 1.015},
        {2, 0.0, 0.0, 0.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_DOUBLE_EQ(Redonda(c.casas, c.valor), c.banco);
        EXPECT_DOUBLE_EQ(RedondaValores(c.casas, c.valor), c.memoria);
    }
}

TEST(Arredondamento, ConferenciaPelosTextos) {
    struct Caso { double a, b; bool conferem; };
    // 100.004 formats as 100,00 and matches, while 100.006 becomes 100,01 and does not.
    const Caso casos[] = {
        {100.0, 100.004, true},
        {100.0, 100.006, false},
        {1234.5, 1234.50, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.b);
        EXPECT_EQ(ValoresConferem(c.a, c.b), c.conferem);
    }
    // The format string uses comma and dot in the opposite roles; the text follows the regional
    // separators.
    EXPECT_EQ(TextoValor(1234567.891), "1.234.567,89");
}
