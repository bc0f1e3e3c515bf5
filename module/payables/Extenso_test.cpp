/*
 * Pins the wording of amounts and dates by comparing complete texts, so a misplaced "e" or a wrong
 * plural fails.
 */
#include "payables/Extenso.h"

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

// The rows cover the places where the wording changes: singular against plural, 100 against 101,
// "mil" without "um", "de reais" after whole millions, and "e" before a last group that is short
// or a whole hundred. 0.005 must round up to one centavo, and -5 covers the sign.
TEST(Extenso, Valores) {
    const std::pair<double, const char*> casos[] = {
        {0, "zero reais"},
        {0.01, "um centavo"},
        {0.5, "cinquenta centavos"},
        {1, "um real"},
        {1.01, "um real e um centavo"},
        {2, "dois reais"},
        {15.75, "quinze reais e setenta e cinco centavos"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {1000, "mil reais"},
        {1001, "mil e um reais"},
        {1100, "mil e cem reais"},
        {1234.56, "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        {2500, "dois mil e quinhentos reais"},
        {21000, "vinte e um mil reais"},
        {999999.99, "novecentos e noventa e nove mil novecentos e noventa e nove reais e noventa e nove centavos"},
        {1000000, "um milhão de reais"},
        {2000000, "dois milhões de reais"},
        {1200000, "um milhão e duzentos mil reais"},
        {1000001, "um milhão e um reais"},
        {3014016.1, "três milhões quatorze mil e dezesseis reais e dez centavos"},
        {1000000000, "um bilhão de reais"},
        {-5, "menos cinco reais"},
        {0.005, "um centavo"},
    };
    for (auto [valor, texto] : casos) EXPECT_EQ(Pagar::ValorPorExtenso(valor), texto) << valor;
}

// The day is written without a leading zero, and the last case shows that a time of day does not
// change the text.
TEST(Extenso, Datas) {
    EXPECT_EQ(Pagar::DataPorExtenso(core::encodeDate(2024, 1, 5)), "5 de janeiro de 2024");
    EXPECT_EQ(Pagar::DataPorExtenso(core::encodeDate(2026, 3, 31)), "31 de março de 2026");
    EXPECT_EQ(Pagar::DataPorExtenso(core::encodeDateTime(2026, 12, 19, 10, 30, 0)), "19 de dezembro de 2026");
}

} // namespace
