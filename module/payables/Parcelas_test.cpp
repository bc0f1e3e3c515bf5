/*
 * Checks installment numbering, month arithmetic, due dates and amounts against tables of fixed
 * inputs and expected results. Dates are built from day, month and year by one helper and compared
 * exactly. The cases concentrate on the edges: missing or non-numeric installment parts, month
 * ends, a count of zero and invoices with nothing left over.
 */
#include "payables/Parcelas.h"

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

core::DateTime dia(int d, int m, int a) { return core::encodeDate(a, m, d); }

TEST(Parcelas, Numeros) {
    struct Caso { const char* numero; int n; std::vector<std::string> esperado; };
    // "NF-X" has no whole number to count from and starts at 1, while the blank part of "55- " is
    // read as 1 and so continues with 2. "55-3-" ends in an empty suffix, which adds no trailing
    // "/".
    const Caso casos[] = {
        {"123-1", 2, {"123-2", "123-3"}},
        {"123/1/A", 2, {"123-2/A", "123-3/A"}},
        {"123/1/A/B", 1, {"123-2/A/B"}},
        {"123", 1, {"-124"}},
        {"NF-X", 2, {"NF-1", "NF-2"}},
        {"55- ", 1, {"55-2"}},
        {"55-3-", 1, {"55-4"}},
        {"9", 0, {}},
    };
    for (const auto& c : casos) EXPECT_EQ(Pagar::NumerosParcelas(c.numero, c.n), c.esperado) << c.numero;
    const auto p = Pagar::DivideNumeroTitulo("A- 7 /B-C");
    EXPECT_EQ(p.prefixo, "A");
    EXPECT_EQ(p.parcela, "7");
    EXPECT_EQ(p.sufixo, "B-C");
}

TEST(Parcelas, MesesComoOBanco) {
    struct Caso { core::DateTime inicio; int meses; core::DateTime esperado; };
    // 30 April is a month's last day, so two months back lands on 28 February; 30 March is not, so
    // it stays on day 30 in April.
    const Caso casos[] = {
        {dia(31, 1, 2023), 1, dia(28, 2, 2023)},
        {dia(31, 1, 2023), 2, dia(31, 3, 2023)},
        {dia(28, 2, 2023), 1, dia(31, 3, 2023)},   // a month's last day stays the last day
        {dia(29, 2, 2024), 12, dia(28, 2, 2025)},
        {dia(15, 11, 2023), 3, dia(15, 2, 2024)},
        {dia(30, 4, 2023), -2, dia(28, 2, 2023)},
        {dia(30, 3, 2023), 1, dia(30, 4, 2023)},
    };
    for (const auto& c : casos) EXPECT_EQ(Pagar::AdicionaMeses(c.inicio, c.meses), c.esperado) << c.inicio;
}

TEST(Parcelas, Vencimentos) {
    using T = Pagar::TipoVencimento;
    // The days accumulate: 10 January plus 30 is 9 February, and 30 more is 11 March. The other
    // two kinds get the same 30 and must ignore it.
    EXPECT_EQ(Pagar::VencimentosParcelas(T::ProjecaoDias, dia(10, 1, 2023), 2, 30),
              (std::vector<core::DateTime>{dia(9, 2, 2023), dia(11, 3, 2023)}));
    EXPECT_EQ(Pagar::VencimentosParcelas(T::DiaFixo, dia(31, 1, 2023), 2, 30),
              (std::vector<core::DateTime>{dia(28, 2, 2023), dia(31, 3, 2023)}));
    EXPECT_EQ(Pagar::VencimentosParcelas(T::DataFixa, dia(5, 5, 2023), 3, 30),
              (std::vector<core::DateTime>{dia(5, 5, 2023), dia(5, 5, 2023), dia(5, 5, 2023)}));
    EXPECT_TRUE(Pagar::VencimentosParcelas(T::DataFixa, dia(5, 5, 2023), 0, 30).empty());
}

TEST(Parcelas, ValoresDaUltimaParcelaEDosCustos) {
    // An invoice of 1000.00 with a title of 333.33: the second installment takes 333.34.
    EXPECT_DOUBLE_EQ(Pagar::ValorUltimaParcela(1000.00, 666.66, 333.33), 333.34);
    EXPECT_DOUBLE_EQ(Pagar::ValorUltimaParcela(1000.00, 1000.00, 333.33), 333.33);
    // Titles beyond the invoice total leave -200.00, so the given value is returned, just as when
    // exactly nothing is left.
    EXPECT_DOUBLE_EQ(Pagar::ValorUltimaParcela(1000.00, 1200.00, 333.33), 333.33);

    struct Caso { std::vector<double> custos; double valor; std::vector<double> esperado; };
    const Caso casos[] = {
        {{60, 40}, 100, {60, 40}},
        {{60, 40}, 90, {60, 30}},
        {{60, 40}, 120, {60, 60}},
        {{33.33, 33.33, 33.33}, 100, {33.33, 33.33, 33.34}},
        {{}, 100, {}},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::CustosParcela(c.custos, c.valor);
        // The sizes must match before the loop indexes both vectors; ASSERT_EQ stops the test here
        // if they do not.
        ASSERT_EQ(r.size(), c.esperado.size());
        for (std::size_t i = 0; i < r.size(); ++i) EXPECT_DOUBLE_EQ(r[i], c.esperado[i]);
    }
}

} // namespace
