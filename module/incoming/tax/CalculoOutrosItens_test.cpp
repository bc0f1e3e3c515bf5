/*
 * Checks the item tax arithmetic and the code rules behind it, mostly through tables whose rows
 * hold inputs and expected results; SCOPED_TRACE names the row that fails. The plain functions on
 * a base and a rate come first, then the ItemDescricao helpers, which change the item they are
 * given. VerificaSituacaoEspecie follows, with rows made of callbacks because each case prepares
 * and checks different fields. The CFOP check by state closes the set. Rows that need an item
 * build a fresh one, so no case depends on what an earlier row left behind.
 */
#include "incoming/tax/CalculoOutrosItens.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace CalculoItem;

TEST(LinhasDeImposto, Valores) {
    // The three results differ in rounding only: 1234.56 * 1.5 / 100 is expected unrounded,
    // 18.5184, from the credited line and the by-rate function, but as 18.52 from the by-base one.
    struct Caso { double base, aliquota, linha, outraPelaBase, outraPelaAliquota; };
    const Caso casos[] = {
        {1234.56, 1.5, 18.5184, 18.52, 18.5184},
        {100000, 1.5, 1500, 1500, 1500},
        {100.5, 1, 1.005, 1.01, 1.005},  // a tie at the cent rounds away from zero
        {0, 5, 0, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base);
        EXPECT_DOUBLE_EQ(ImpostoCreditadoLinha(c.base, c.aliquota), c.linha);
        EXPECT_DOUBLE_EQ(ImpostoOutraTributacaoPelaBase(c.base, c.aliquota), c.outraPelaBase);
        // The tolerance is absolute, which leaves room for the last bits of a small product: near
        // 18.5184 EXPECT_DOUBLE_EQ would accept a difference of only about 1.4e-14.
        EXPECT_NEAR(ImpostoOutraTributacaoPelaAliquota(c.base, c.aliquota), c.outraPelaAliquota, 1e-12);
    }
}

TEST(LinhasDeImposto, TipoImpostoEscolhido) {
    // An empty esperado means that the choice yields no line state. Type 2 without recovery gives
    // one state; with recovery the taxation decides, 1 and 5 giving a state and 2 and 4 none.
    // Types 1 and 11 give none.
    struct Caso { double tipo, recupera, tributacao; std::optional<EstadoLinhaTributacao> esperado; };
    const Caso casos[] = {
        {1, 0, 1, std::nullopt},
        {2, 0, 1, EstadoLinhaTributacao{false, true, std::nullopt}},
        {2, 1, 1, EstadoLinhaTributacao{true, false, false}},
        {2, 1, 5, EstadoLinhaTributacao{true, false, false}},
        {2, 1, 2, std::nullopt},
        {2, 1, 4, std::nullopt},
        {11, 1, 1, std::nullopt},
    };
    for (const auto& c : casos) {
        // Packs the three codes into one number for the failure message: 2, 1 and 5 show as 215.
        SCOPED_TRACE(c.tipo * 100 + c.recupera * 10 + c.tributacao);
        EXPECT_EQ(TipoImpostoEscolhido(c.tipo, c.recupera, c.tributacao), c.esperado);
    }
}

TEST(ItemDescricao, TotalPelaUnidade) {
    struct Caso { std::string unidade; double total; };
    // Only the exact unit "KG" prices by weight, 95.5 * 2 = 191. The match is case-sensitive, so
    // "kg" falls back to the quantity like the others, 10 * 2 = 20.
    const Caso casos[] = {{"KG", 95.5 * 2}, {"kg", 10 * 2}, {"UN", 10 * 2}, {"", 10 * 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.unidade);
        ItemDescricao i;
        i.unidade = c.unidade;
        i.quantidade = 10;
        i.peso = 95.5;
        i.valorUnitario = 2;
        TotalItemDescricao(i);
        EXPECT_DOUBLE_EQ(i.valorTotal, c.total);
    }
}

TEST(ItemDescricao, ImpostosPeloTotal) {
    ItemDescricao i;
    i.valorTotal = 1000;
    i.aliquotaIcms = 18;
    i.icmsDiferido = 40;
    i.aliquotaIpi = 5;
    i.aliquotaPis = 1.65;
    i.aliquotaCofins = 7.6;
    ValorIcmsItemDescricao(i);
    ValorIpiItemDescricao(i);
    ValoresPisCofinsItemDescricao(i);
    // 18% of 1000 is 180, and deferring 40% of it leaves 180 * 0.6 = 108. The other three taxes
    // are plain percentages of the same total.
    EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 108);
    EXPECT_DOUBLE_EQ(i.valorIpi, 50);
    EXPECT_DOUBLE_EQ(i.valorPis, 16.5);
    EXPECT_DOUBLE_EQ(i.valorCofins, 76);
}

TEST(ItemDescricao, HabilitacaoPorCodigos) {
    struct Caso { int tipo, diferimento; EstadoIcmsDescricao esperado; double aliquota, diferido; };
    // The rate survives only with type 1, and the deferral needs its own code as well. In the
    // third row the deferral code is 1, yet both are cleared because the type is 2.
    const Caso casos[] = {
        {1, 1, {true, true}, 18, 40},
        {1, 0, {false, true}, 18, 0},
        {2, 1, {false, false}, 0, 0},
        {3, 0, {false, false}, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo * 10 + c.diferimento);
        ItemDescricao i;
        i.aliquotaIcms = 18;
        i.icmsDiferido = 40;
        i.valorIcmsNfe = 108;
        // The call returns the state and also clears the item's fields, so it has to come before
        // the checks on the rate and the deferral.
        EXPECT_EQ(HabilitaIcmsItemDescricao(i, c.tipo, c.diferimento), c.esperado);
        EXPECT_DOUBLE_EQ(i.aliquotaIcms, c.aliquota);
        EXPECT_DOUBLE_EQ(i.icmsDiferido, c.diferido);
    }
    ItemDescricao i;
    i.aliquotaIpi = 5;
    i.valorIpi = 50;
    // One item goes through both calls in this order: code 1 must leave the 50 in place, so that
    // the clearing seen afterwards can only come from code 2.
    EXPECT_TRUE(HabilitaIpiItemDescricao(i, 1));
    EXPECT_DOUBLE_EQ(i.valorIpi, 50);
    EXPECT_FALSE(HabilitaIpiItemDescricao(i, 2));
    // Neither amount starts out negative, so a sum of 0 shows that both were cleared.
    EXPECT_DOUBLE_EQ(i.aliquotaIpi + i.valorIpi, 0);

    i.aliquotaPis = 1;
    i.aliquotaCofins = 2;
    i.valorPis = 3;
    i.valorCofins = 4;
    i.credPresumido = 5;
    EXPECT_TRUE(HabilitaAliquotasPisCofinsDescricao(i, 0));  // no row opens the edits
    EXPECT_DOUBLE_EQ(i.credPresumido, 5);
    // Code 2 closes the edits and clears all five amounts, which would otherwise add up to 15.
    EXPECT_FALSE(HabilitaAliquotasPisCofinsDescricao(i, 2));
    EXPECT_DOUBLE_EQ(i.aliquotaPis + i.aliquotaCofins + i.valorPis + i.valorCofins + i.credPresumido, 0);
}

TEST(VerificaSituacaoEspecie, TabelaDeCasos) {
    // The starting item of each case. Its plain taxes on 1000 are 120 of ICMS, 100 of IPI, 16.5 of
    // PIS and 76 of COFINS, so any other expected value comes from what the case itself changes.
    auto base = [] {
        ItemEspecie i;
        i.valorTotal = 1000;
        i.aliquotaIcms = 12;
        i.aliquotaIpiNfe = 10;
        i.aliquotaPercentualPis = 1.65;
        i.aliquotaPercentualCofins = 7.6;
        i.credPresumido = 3;
        return i;
    };
    // The values go by position, so the order of the FlagsEspecie members matters here: the first
    // stays off and the other four are on.
    const FlagsEspecie todas{false, true, true, true, true};
    // prepara fills the item, codes and flags before the call, and confere checks the item and the
    // returned state after it. resposta is the answer to the reprocessing question; without it no
    // confirmation function is passed.
    struct Caso {
        const char* nome;
        std::function<void(ItemEspecie&, CodigosEspecie&, FlagsEspecie&)> prepara;
        std::optional<bool> resposta;
        std::function<void(const ItemEspecie&, const EstadoEspecie&)> confere;
    };
    const Caso casos[] = {
        {"opening recomputes from the total",
         [&](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {1, 0, 0, 1, 1};
             f = todas;
             i.baseCalculoIcms = 500;
             i.valorIcmsNfe = 1;
         },
         std::nullopt,
         [](const ItemEspecie& i, const EstadoEspecie& e) {
             // The case put 500 in this base, so 1000 shows that a value already present is
             // overwritten, not just an empty one filled.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1000);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 120);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 1000);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 100);
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 16.5);
             EXPECT_DOUBLE_EQ(i.valorCofinsNfe, 76);
             EXPECT_TRUE(e.icmsHabilitado && e.ipiHabilitado && e.pisCofinsHabilitado);
             EXPECT_FALSE(e.reducaoHabilitada);
         }},
        {"reduction and deferral",
         [](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {1, 1, 1, 1, 1};
             f.atualiza = true;
             i.reducaoBaseIcms = 10;
             i.icmsDiferido = 50;
         },
         std::nullopt,
         [](const ItemEspecie& i, const EstadoEspecie& e) {
             // The 10% reduction takes the base from 1000 to 900; 12% of that is 108, and the 50%
             // deferral halves it to 54.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 900);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 54);
             EXPECT_TRUE(e.reducaoHabilitada && e.diferimentoHabilitado);
         }},
        {"a code without reduction forces it to 0",
         [](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {1, 0, 0, 1, 1};
             f.atualiza = true;
             i.reducaoBaseIcms = 10;
         },
         std::nullopt,
         [](const ItemEspecie& i, const EstadoEspecie&) {
             // The reduction has to be dropped before the base is computed; if the 10 were still
             // in force, the base would be 900.
             EXPECT_DOUBLE_EQ(i.reducaoBaseIcms, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1000);
         }},
        {"No to the question keeps base and value",
         [](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {1, 0, 0, 1, 1};
             f.pergunta = true;
             i.baseCalculoIcms = 500;
             i.valorIcmsNfe = 60;
         },
         false,
         [](const ItemEspecie& i, const EstadoEspecie& e) {
             // The 60 is 12% of the 500 kept, so base and value still agree after a No. The answer
             // must leave both alone, not only the base.
             EXPECT_TRUE(e.perguntou);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 500);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 60);
         }},
        {"Yes to the question recomputes",
         [](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {1, 0, 0, 1, 1};
             f.pergunta = true;
             // Keeping this base would give a value of 60; the expected 120 proves that a Yes
             // first brings the base back to 1000.
             i.baseCalculoIcms = 500;
         },
         true,
         [](const ItemEspecie& i, const EstadoEspecie&) { EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 120); }},
        {"untaxed codes",
         [&](ItemEspecie& i, CodigosEspecie& c, FlagsEspecie& f) {
             c = {2, 0, 1, 2, 3};
             f = todas;
             i.valorIpiNfe = 50;
             i.icmsDiferido = 20;
         },
         std::nullopt,
         [](const ItemEspecie& i, const EstadoEspecie& e) {
             EXPECT_DOUBLE_EQ(i.aliquotaIcms, 0);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1000);
             // The deferral rate is kept even though the ICMS rate and value are zeroed.
             EXPECT_DOUBLE_EQ(i.icmsDiferido, 20);
             // The IPI value of 50 enters the base before it is cleared itself: 1000 + 50 = 1050.
             // Clearing it first would give 1000.
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 1050);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 0);
             EXPECT_DOUBLE_EQ(i.aliquotaIpiNfe, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoPis, 1000);
             EXPECT_DOUBLE_EQ(i.aliquotaPercentualPis + i.credPresumido + i.valorCofinsNfe, 0);
             EXPECT_FALSE(e.icmsHabilitado || e.ipiHabilitado || e.pisCofinsHabilitado);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemEspecie i = base();
        CodigosEspecie codigos;
        FlagsEspecie flags;
        c.prepara(i, codigos, flags);
        std::function<bool()> confirma;
        // The answer is captured by value, so the function does not refer back to the case.
        // Without an answer confirma stays an empty std::function, which must not be called.
        if (c.resposta) confirma = [r = *c.resposta] { return r; };
        const auto e = VerificaSituacaoEspecie(i, codigos, flags, confirma);
        c.confere(i, e);
    }
}

TEST(CFOPPorUF, TabelaDeCasos) {
    // The messages are compared character by character, accents and the space before the last
    // exclamation mark of the second one included.
    const std::string dentro = "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!";
    const std::string exterior = "Não pode utilizar esta CFOP, pois não é Exportação/Importação !";
    const std::string fora = "Não pode utilizar esta CFOP, pois não é Fora do Estado!";
    struct Caso { std::string empresa, fornecedor, tipo; std::optional<std::string> mensagem; std::string esperado; };
    // The states alone fix the expected type: the same state gives DE, a supplier in EX gives EI
    // and any other state FE. A message is due whenever the type passed differs from it, an empty
    // type included.
    const Caso casos[] = {
        {"SP", "SP", "DE", std::nullopt, "DE"},
        {"SP", "SP", "FE", dentro, "DE"},
        {"SP", "EX", "EI", std::nullopt, "EI"},
        {"SP", "EX", "FE", exterior, "EI"},
        {"SP", "MG", "FE", std::nullopt, "FE"},
        {"SP", "MG", "DE", fora, "FE"},
        {"SP", "MG", "", fora, "FE"},   // an unregistered CFOP
        {"SP", "SP", "", dentro, "DE"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fornecedor + c.tipo);
        EXPECT_EQ(ValidaCFOPPorUF(c.empresa, c.fornecedor, c.tipo), c.mensagem);
        EXPECT_EQ(TipoNaturezaEsperado(c.empresa, c.fornecedor), c.esperado);
    }
    // The total of this item is quantity times unit price, 10 * 2.5 = 25, with the unit left at
    // its default.
    ItemEspecie i;
    i.quantidade = 10;
    i.valorUnitario = 2.5;
    TotalItemEspecie(i);
    EXPECT_DOUBLE_EQ(i.valorTotal, 25);
}
