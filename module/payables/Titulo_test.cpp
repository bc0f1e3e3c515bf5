#include "payables/Titulo.h"

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

core::DateTime dia(int d, int m, int a) { return core::encodeDate(a, m, d); }

TEST(Titulo, NumeroNormalizado) {
    const std::pair<const char*, const char*> casos[] = {
        {"NF$123@4", "NF.123.4"},
        {"A^B`C~D", "A.B.C.D"},
        {"1ª-2º´", "1.-2.."},
        {"ÁÉÍÓÚ-àèìòù", "AEIOU-aeiou"},
        {"ÃÕÂÊÎÔÛÄËÏÖÜ", "AOAEIOUAEIOU"},
        {"Çç/Ññ 12", "Çç/Ññ 12"},
    };
    for (auto [entrada, saida] : casos) EXPECT_EQ(Pagar::NormalizaNumeroTitulo(entrada), saida) << entrada;
}

// 2026-06-13 is a Saturday, 2026-06-15 a Monday.
TEST(Titulo, VencimentoNoFimDeSemana) {
    Pagar::ValoresTitulo t;
    t.valor = 1000;
    t.multa = 20;
    t.moraDiaria = 1;
    struct Caso { core::DateTime vencimento, hoje; double liquido; };
    const Caso casos[] = {
        {dia(13, 6, 2026), dia(15, 6, 2026), 1000},          // Saturday due, paid Monday: not late
        {dia(14, 6, 2026), dia(15, 6, 2026), 1000},          // Sunday due, paid Monday
        {dia(13, 6, 2026), dia(16, 6, 2026), 1000 + 20 + 3}, // Tuesday: late, counted from Saturday
        {dia(12, 6, 2026), dia(15, 6, 2026), 1000 + 20 + 3}, // Friday due, paid Monday
        {dia(15, 6, 2026), dia(15, 6, 2026), 1000},          // due today
    };
    for (const auto& c : casos) {
        t.dataVencimentoOriginal = c.vencimento;
        EXPECT_DOUBLE_EQ(Pagar::CalculaValorLiquidoTitulo(t, c.hoje), c.liquido) << c.vencimento;
    }
}

TEST(Titulo, ValorLiquidoComEncargosEDescontos) {
    const core::DateTime hoje = dia(10, 6, 2026);   // a Wednesday
    auto base = [&] {
        Pagar::ValoresTitulo t;
        t.valor = 1000;
        t.dataVencimentoOriginal = dia(13, 6, 2026);   // three days ahead
        return t;
    };
    struct Caso { const char* nome; Pagar::ValoresTitulo t; double liquido; };
    std::vector<Caso> casos;
    {
        auto t = base();
        t.dataBaixa = hoje;
        t.multa = 50;
        casos.push_back({"settled", t, 0});
    }
    {
        auto t = base();
        t.abatimento = 10;
        t.desconto = 5;
        t.dataDesconto = hoje;
        t.descontoDiario = 1;
        casos.push_back({"abatement, discount wins", t, 1000 - 10 - 5});
        t.desconto = 0;
        casos.push_back({"abatement, daily discount", t, 1000 - 10 - 3});
        t.abatimento = 0;
        t.desconto = 5;
        casos.push_back({"no abatement, both", t, 1000 - 5 - 3});
    }
    {
        auto t = base();
        t.desconto = 2;
        t.descTipoDesconto = "%";
        t.dataDesconto = hoje;
        casos.push_back({"percent discount", t, 980});
        t.dataDesconto = hoje - 1;
        casos.push_back({"discount of yesterday", t, 1000});
    }
    {
        auto t = base();
        t.dataVencimentoOriginal = hoje;
        t.descontoDiario = 1;
        casos.push_back({"daily discount on the due date", t, 1000});
    }
    {
        auto t = base();
        t.valorJuros = 7.5;
        t.taxaBoleto = 2.5;
        casos.push_back({"fixed interest and slip fee", t, 1010});
    }
    {
        auto t = base();
        t.dataVencimentoOriginal = dia(1, 6, 2026);   // nine days late
        t.multa = 20;
        t.moraDiaria = 0.5;
        casos.push_back({"late", t, 1000 + 20 + 4.5});
        t.dataVencimentoOriginal.reset();
        casos.push_back({"no original due date: no fine or interest", t, 1000});
    }
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(Pagar::CalculaValorLiquidoTitulo(c.t, hoje), c.liquido) << c.nome;
}

TEST(Titulo, TotalBaixasEMoeda) {
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({{100, false}, {100, true}}), 0);
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({{100, false}, {50.5, false}, {20, true}}), 130.5);
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({}), 0);

    const auto dolar = Pagar::ConverteValorTitulo(2, 100, 5.25);
    EXPECT_DOUBLE_EQ(dolar.valorTotal, 100);
    EXPECT_DOUBLE_EQ(dolar.valorTitulo, 525);
    EXPECT_DOUBLE_EQ(dolar.valorAtualizado, 525);
    EXPECT_DOUBLE_EQ(dolar.valorAberto, 100);
    const auto real = Pagar::ConverteValorTitulo(1, 100, 1);
    EXPECT_DOUBLE_EQ(real.valorTotal, 100);
    EXPECT_DOUBLE_EQ(real.valorTitulo, 100);
}

} // namespace
