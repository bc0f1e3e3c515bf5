/*
 * Checks the rules that keep the charges of a payable title consistent, the choice and layout of
 * the currency panels, and the automatic cost value. The charge rules change an Encargos in place,
 * so their cases hold the state before and after; the other functions return a value that is
 * compared directly. Where cases sit in a table, a new one needs only a new row. The tests share
 * no state and can run in any order.
 */
#include "payables/EncargosTitulo.h"

#include <gtest/gtest.h>

namespace {

using Pagar::Encargos;

// The percent rules compute from valor: 2 percent of 500 gives a fine of 10, and 0.1 percent gives
// 0.5 a day. A percent of 0 leaves a typed amount alone instead of clearing it. The other rules
// make two kinds of charge exclude each other, and the rule that is called decides which one
// stays.
TEST(EncargosTitulo, RegrasDosCampos) {
    struct Caso {
        const char* nome;
        void (*regra)(Encargos&);
        Encargos antes, depois;
    } casos[] = {
        {"fine percent gives the fine", Pagar::AplicaPercentualMulta, {.valor = 500, .jurosMulta = 2},
         {.valor = 500, .multa = 10, .jurosMulta = 2}},
        {"fine percent 0 keeps a typed fine", Pagar::AplicaPercentualMulta, {.valor = 500, .multa = 7},
         {.valor = 500, .multa = 7}},
        {"interest percent gives the daily amount and drops the fixed interest", Pagar::AplicaPercentualMora,
         {.valor = 500, .jurosMora = 0.1, .valorJuros = 4}, {.valor = 500, .moraDiaria = 0.5, .jurosMora = 0.1}},
        {"interest percent 0 and no daily amount keep the fixed interest", Pagar::AplicaPercentualMora,
         {.valor = 500, .valorJuros = 4}, {.valor = 500, .valorJuros = 4}},
        {"fixed interest drops the daily interest and its percent", Pagar::AplicaValorJuros,
         {.valor = 500, .moraDiaria = 0.5, .jurosMora = 0.1, .valorJuros = 4}, {.valor = 500, .valorJuros = 4}},
        {"daily discount drops the discount and its date", Pagar::AplicaDescontoDiario,
         {.desconto = 5, .descontoDiario = 1}, {.descontoDiario = 1, .limpaDataDesconto = true}},
        {"daily discount alone changes nothing", Pagar::AplicaDescontoDiario, {.descontoDiario = 1},
         {.descontoDiario = 1}},
        {"discount drops the daily discount", Pagar::AplicaDesconto, {.desconto = 5, .descontoDiario = 1},
         {.desconto = 5}},
        {"no discount: its date goes", Pagar::AplicaDesconto, {.descontoDiario = 1},
         {.descontoDiario = 1, .limpaDataDesconto = true}},
    };
    for (auto& c : casos) {
        // The rule writes to its argument, so it gets a copy and the table row stays as written.
        Encargos e = c.antes;
        c.regra(e);
        // The expectations below print only the two numbers; the trace adds the case name to a
        // failure. All seven fields are compared for each case, so a rule that also changes an
        // unrelated charge fails too.
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(e.multa, c.depois.multa);
        EXPECT_DOUBLE_EQ(e.moraDiaria, c.depois.moraDiaria);
        EXPECT_DOUBLE_EQ(e.jurosMora, c.depois.jurosMora);
        EXPECT_DOUBLE_EQ(e.valorJuros, c.depois.valorJuros);
        EXPECT_DOUBLE_EQ(e.desconto, c.depois.desconto);
        EXPECT_DOUBLE_EQ(e.descontoDiario, c.depois.descontoDiario);
        EXPECT_EQ(e.limpaDataDesconto, c.depois.limpaDataDesconto);
    }
}

TEST(EncargosTitulo, DataDoDescontoEMoedas) {
    // Dates count in days, so adding 0.75 moves d10 to 18:00 of the same day. The comparison must
    // go by calendar day and be true only when the second date falls on a later one.
    const core::DateTime d10 = core::encodeDate(2026, 6, 10), d11 = core::encodeDate(2026, 6, 11);
    EXPECT_TRUE(Pagar::DescontoDepoisDoVencimento(d10, d11));
    EXPECT_FALSE(Pagar::DescontoDepoisDoVencimento(d10, d10 + 0.75));   // same day, any hour
    EXPECT_FALSE(Pagar::DescontoDepoisDoVencimento(std::nullopt, d11));

    // The closing panel needs a known national currency and an index other than it; a missing
    // index counts as different. The rate of the day needs a known index that matches neither the
    // national nor the foreign currency, which is why index 3 shows it and index 2 does not.
    struct Caso {
        std::optional<int> indice, nacional, estrangeira;
        bool fechamento, cotacao;
    } casos[] = {
        {1, 1, 2, false, false},
        {2, 1, 2, true, false},             // first foreign currency: no rate of the day
        {3, 1, 2, true, true},
        {std::nullopt, 1, 2, true, false},  // no index
        {3, std::nullopt, 2, false, true},  // configuration unread: panel hidden
    };
    for (const auto& c : casos) {
        // The two functions take the index and the national currency in opposite order, and both
        // are optional integers, so a swap would compile. The -1 only labels a missing index in
        // the failure text.
        EXPECT_EQ(Pagar::MostraFechamentoCambio(c.nacional, c.indice), c.fechamento) << c.indice.value_or(-1);
        EXPECT_EQ(Pagar::MostraCotacaoDia(c.indice, c.nacional, c.estrangeira), c.cotacao) << c.indice.value_or(-1);
    }
    // The rate has three decimals after a comma, so 5.1234 loses its last digit and the 1,000
    // below means one, not a thousand.
    EXPECT_EQ(Pagar::TextoCotacaoDia(d10, 5.1234), "10/06/2026 - 5,123");
    EXPECT_EQ(Pagar::TextoCotacaoDia(d10, 1), "10/06/2026 - 1,000");
}

TEST(EncargosTitulo, PaineisMoeda) {
    const auto e = Pagar::DisposicaoPaineisMoeda(true);
    EXPECT_TRUE(e.cotacao.visivel && e.estrangeira.visivel && e.legenda.visivel && e.nacional.visivel);
    EXPECT_EQ(e.cotacao.esquerda, 602);
    EXPECT_EQ(e.estrangeira.esquerda, 680);
    EXPECT_EQ(e.nacional.esquerda, 185);
    EXPECT_EQ(e.legenda.esquerda, 0);
    // 185 + 409 = 594, which leaves 8 units before the rate panel at 602.
    EXPECT_EQ(e.nacional.largura, 409);
    // the national panel ends before the rate panel starts
    EXPECT_LE(*e.nacional.esquerda + *e.nacional.largura, *e.cotacao.esquerda);
    const auto n = Pagar::DisposicaoPaineisMoeda(false);
    EXPECT_FALSE(n.cotacao.visivel || n.estrangeira.visivel);
    EXPECT_TRUE(n.legenda.visivel && n.nacional.visivel);
    // With the rate and foreign panels hidden, the national panel grows from 409 to 608 to use
    // their room.
    EXPECT_EQ(n.nacional.largura, 608);
}

// The cost is the title's share of the order: titulo * ordem * indice / nota, rounded to the cent.
// With an order of 100 at 5.25, an invoice of 1000 and a title of 400 that is 400 * 525 / 1000 =
// 210.
TEST(EncargosTitulo, CustoAutomatico) {
    struct Caso {
        double ordem;
        std::optional<double> indice;
        double nota, titulo;
        std::optional<double> valor;
    } casos[] = {
        {1000, 1, 1000, 1000, 1000},
        {500, 1, 1000, 1000, 500},          // the order is half of the invoice
        {100, 5.25, 1000, 400, 210},        // order in a foreign currency
        {100, 0, 1000, 400, 40},            // a rate of 0 counts as 1
        {100, std::nullopt, 1000, 400, 40}, // so does a missing one
        {1, 1, 3, 100, 33.33},
        {2, 1, 3, 100, 66.67},
        {100, 1, 0, 100, std::nullopt},     // no invoice total: no row
    };
    for (const auto& c : casos) {
        const auto v = Pagar::ValorCustoAutomatico(c.ordem, c.indice, c.nota, c.titulo);
        // ASSERT leaves the test on a mismatch, so *c.valor below is not read when the row expects
        // no value.
        ASSERT_EQ(v.has_value(), c.valor.has_value()) << c.ordem << "/" << c.nota;
        if (v) {
            // The comparison tolerates only a few units in the last binary place, so an unrounded
            // 33.333... would not match 33.33.
            EXPECT_DOUBLE_EQ(*v, *c.valor) << c.ordem << "/" << c.nota;
        }
    }
}

}  // namespace
