/*
 * Checks the relief calculation, its formulas and the enabling of the relief edits against fixed
 * numbers. The main test is a table: a row alters a baseline scenario, the calculation runs on it,
 * and the value, reason and adjustment code left in the item are compared with the row. Lambdas
 * answer the benefit query and the code lookup, and the lookup counts its calls, so the tests also
 * fix when it is consulted.
 */
#include "incoming/tax/CalculoDesoneracao.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace CalculoItem;

namespace {

constexpr core::DateTime kEntrada = 46000;

// The arguments of one call, so that a row's lambda can change whichever it needs; beneficio is
// the answer the benefit callback gives.
struct Cenario {
    DesoneracaoItem item;
    NotaDesoneracao nota;
    CodigoDesoneracao codigo;
    std::string metodo = "METODO_H";
    bool beneficio = true;
};

// An earlier relief of 5 with reason 9 and no adjustment code of its own (the
// default "K1" is looked up); the invoice requires a fiscal benefit, which the
// company has.
Cenario Base() {
    Cenario c;
    c.item.aliquota = 12;
    c.item.valor = 5;
    c.item.motivo = 9;
    // Starts at 1 so that the 0 expected after the call proves a write.
    c.item.liberaValor = 1;
    c.item.baseCalculoIcms = 1000;
    // 880 is 1000 less 12 %, so grossing up 880 and taking 12 % gives 120, the same as 12 % of the
    // base of 1000.
    c.item.valorMercadoria = 880;
    c.item.possuiResolucaoSefaz = 1;
    c.nota.dataEntrada = kEntrada;
    c.nota.exigeBeneficioFiscal = 1;
    c.codigo.tipoTributacao = 2;
    return c;
}

} // namespace

TEST(CalculaDesoneracaoIcms, TabelaDeCasos) {
    struct Caso {
        const char* nome;
        std::function<void(Cenario&)> prepara;
        double valor;
        std::optional<double> motivo;
        std::optional<std::string> codigo;
    };
    // Three outcomes recur: 5 with reason 9 is the untouched earlier relief, 0 with neither reason
    // nor code is a cleared one, and another value is a fresh calculation.
    const Caso casos[] = {
        {"SUFRAMA valid on the entry date",
         [](Cenario& c) {
             // 7 % of 1000 is 70, and the reason goes from unset to 7. The validity equals the
             // entry date, which still counts as valid.
             c.metodo = "METODO_M"; c.item.aliquota = 7; c.item.motivo.reset(); c.item.codAjuste.reset();
             c.nota.suframa = "123"; c.nota.dataValidadeSuframa = kEntrada;
         },
         70, 7.0, std::nullopt},
        {"public body without SUFRAMA",
         [](Cenario& c) {
             c.metodo = "METODO_M"; c.item.aliquota = 10; c.item.baseCalculoIcms = 500; c.nota.orgaoPublico = 1;
         },
         50, 8.0, std::nullopt},
        {"public body with an expired SUFRAMA",
         [](Cenario& c) {
             // 10 % of the base of 1000 gives 100, where grossing up 880 would give about 97.78,
             // so the row pins the simple formula. The expired registration still leads to reason
             // 7, not 8.
             c.metodo = "METODO_H"; c.item.aliquota = 10; c.nota.orgaoPublico = 1;
             c.nota.suframa = "123"; c.nota.dataValidadeSuframa = kEntrada - 1;
         },
         100, 7.0, std::nullopt},
        {"expired SUFRAMA alone goes on to the gate",
         [](Cenario& c) {
             // orgaoPublico stays 0, so the expired registration grants nothing by itself and the
             // earlier reason 9 survives the new calculation.
             c.metodo = "METODO_M"; c.nota.suframa = "123"; c.nota.dataValidadeSuframa = kEntrada - 1;
         },
         120, 9.0, "K1"},
        {"METODO_E ignores the SUFRAMA rule",
         [](Cenario& c) { c.metodo = "METODO_E"; c.nota.suframa = "123"; c.nota.dataValidadeSuframa = kEntrada; },
         120, 9.0, "K1"},
        {"gate open, exempt code, with resolution: grossed up",
         [](Cenario&) {}, 120, 9.0, "K1"},
        {"taxed code with a base reduction: rule Q, reduced base",
         [](Cenario& c) {
             // 20 % of the 120 that the full gross-up gives is 24.
             c.codigo.tipoTributacao = 1; c.codigo.tipoReducao = 1; c.item.reducaoIcms = 20;
         },
         24, 9.0, "K1"},
        {"rule Q without a reduction percentage clears",
         [](Cenario& c) { c.codigo.tipoTributacao = 1; c.codigo.tipoReducao = 1; }, 0, std::nullopt, std::nullopt},
        {"rule Q on a deferral code: grossed up",
         [](Cenario& c) { c.codigo.tipoTributacao = 1; c.codigo.diferimento = 1; }, 120, 9.0, "K1"},
        {"rule Q with no reduction type and no deferral clears",
         [](Cenario& c) { c.codigo.tipoTributacao = 1; }, 0, std::nullopt, std::nullopt},
        {"rule Q with deferral type 2 clears",
         [](Cenario& c) { c.codigo.tipoTributacao = 1; c.codigo.diferimento = 2; c.codigo.tipoReducao = 1; },
         0, std::nullopt, std::nullopt},
        {"METODO_M, gate open, no resolution: simple, code kept",
         [](Cenario& c) { c.metodo = "METODO_M"; c.item.possuiResolucaoSefaz = 0; }, 120, 9.0, std::nullopt},
        {"METODO_M, other type with resolution: grossed up",
         [](Cenario& c) { c.metodo = "METODO_M"; c.codigo.tipoTributacao = 3; }, 120, 9.0, "K1"},
        {"METODO_H without resolution changes nothing",
         [](Cenario& c) { c.item.possuiResolucaoSefaz = 0; }, 5, 9.0, std::nullopt},
        {"METODO_H with resolution 2 changes nothing",
         [](Cenario& c) { c.item.possuiResolucaoSefaz = 2; }, 5, 9.0, std::nullopt},
        {"gate closed by the company's benefit clears",
         [](Cenario& c) { c.beneficio = false; }, 0, std::nullopt, std::nullopt},
        {"gate closed by a rate of 0 clears",
         [](Cenario& c) { c.item.aliquota = 0; }, 0, std::nullopt, std::nullopt},
        {"gate closed: no benefit required",
         [](Cenario& c) { c.nota.exigeBeneficioFiscal = 0; }, 0, std::nullopt, std::nullopt},
        {"METODO_O with SUFRAMA changes nothing",
         [](Cenario& c) { c.metodo = "METODO_O"; c.nota.suframa = "9"; c.beneficio = false; }, 5, 9.0, std::nullopt},
        {"METODO_P without SUFRAMA works as METODO_H",
         [](Cenario& c) { c.metodo = "METODO_P"; }, 120, 9.0, "K1"},
        {"unknown method changes nothing",
         [](Cenario& c) { c.metodo = "METODO_X"; c.beneficio = false; }, 5, 9.0, std::nullopt},
        {"rate of 100: the whole goods value",
         [](Cenario& c) { c.item.aliquota = 100; }, 880, 9.0, "K1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Cenario s = Base();
        c.prepara(s);
        // Base leaves the code unset, so one lookup is expected in every row, also in those that
        // end without a code.
        int buscas = 0;
        CalculaDesoneracaoIcms(
            s.item, s.nota, s.codigo, s.metodo, [&] { return s.beneficio; },
            [&] { ++buscas; return std::string("K1"); });
        EXPECT_NEAR(s.item.valor, c.valor, 1e-9);
        EXPECT_EQ(s.item.motivo, c.motivo);
        EXPECT_EQ(s.item.codAjuste, c.codigo);
        // Holds in every row, even for an unknown method, so the reset must not depend on the
        // method chosen.
        EXPECT_DOUBLE_EQ(s.item.liberaValor, 0);
        EXPECT_EQ(buscas, 1);
    }
}

// The lookup would return "K1", so a replaced code would show; the relief itself is still computed
// as 120.
TEST(CalculaDesoneracaoIcms, CodigoDoItemDispensaABusca) {
    Cenario s = Base();
    s.item.codAjuste = "OLD";
    int buscas = 0;
    CalculaDesoneracaoIcms(s.item, s.nota, s.codigo, s.metodo, [] { return true; },
                           [&] { ++buscas; return std::string("K1"); });
    EXPECT_EQ(buscas, 0);
    EXPECT_EQ(s.item.codAjuste, std::optional<std::string>("OLD"));
    EXPECT_NEAR(s.item.valor, 120, 1e-9);
}

TEST(FormulasDesoneracao, PrecisaoEstendida) {
    EXPECT_NEAR(static_cast<double>(FormulaSimples(7, 1000)), 70, 1e-12);
    EXPECT_NEAR(static_cast<double>(FormulaPorDentro(12, 880)), 120, 1e-12);
    EXPECT_NEAR(static_cast<double>(FormulaBaseReduzida(12, 20, 880)), 24, 1e-12);
    // At a rate of 100 the divisor (1 - A / 100) would be 0, so the goods value must come back
    // exactly; the reduction of 20 has no effect on it either.
    EXPECT_EQ(FormulaPorDentro(100, 880), 880);
    EXPECT_EQ(FormulaBaseReduzida(100, 20, 880), 880);
}

TEST(HabilitaCamposDesoneracao, TabelaDeCasos) {
    struct Caso { double bo; bool motivo; double exige, regime; bool liberado; EstadoDesoneracao esperado; };
    // Expected flags are rate, value, zero. With bo at 1, a reason or a required benefit opens the
    // rate, and neither leaves both edits closed without zeroing. With bo at 0, the special regime
    // opens both edits even when the value is not released.
    const Caso casos[] = {
        {1, true, 0, 0, true, {true, true, false}},
        {1, false, 1, 0, false, {true, false, false}},
        {1, false, 0, 0, true, {false, false, false}},
        {0, false, 0, 1, false, {true, true, false}},
        {0, false, 0, 0, true, {false, false, true}},
        {0, true, 0, 0, false, {false, false, false}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(HabilitaCamposDesoneracao(c.bo, c.motivo, c.exige, c.regime, c.liberado), c.esperado);
    }
}
