/*
 * Checks the return-item calculations against hand-worked numbers: the rounded total, the SUFRAMA
 * date rule, the clearing of columns by tax code and the full tax computation. The two larger
 * tests are tables whose rows carry lambdas, one to alter the inputs where needed and one to check
 * the columns that matter to that row. Rows start from a fresh baseline item, so they do not
 * depend on each other or on their order. Columns preset to small odd values serve as markers that
 * show whether the code wrote to them.
 */
#include "incoming/tax/CalculoDevolucao.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace CalculoItem;

// At 3.333 a unit, 10 units come to 33.33 and 95.5 of weight to 318.30, so the total tells which
// measure was used. The weight needs "FRIG", "KG" and a positive weight together.
TEST(ValorTotalDevolucao, PeloRamoEPelaUnidade) {
    struct Caso { std::string ramo, unidade; double peso, total; };
    const Caso casos[] = {
        {"COM", "KG", 95.5, 33.33},
        {"FRIG", "KG", 95.5, 318.30},  // 318.3015
        {"FRIG", "KG", 0, 33.33},      // no weight: the quantity
        {"FRIG", "UN", 95.5, 33.33},
        {"SOAP", "KG", 95.5, 33.33},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ramo + c.unidade);
        ItemDevolucao i;
        i.quantidade = 10;
        i.peso = c.peso;
        i.unidade = c.unidade;
        i.valorUnitario = 3.333;
        ValorTotalDevolucao(i, c.ramo);
        EXPECT_DOUBLE_EQ(i.valorTotal, c.total);
    }
    ItemDevolucao i;
    i.quantidade = 1;
    i.valorUnitario = 0.125;  // an exact tie goes to the even cent
    ValorTotalDevolucao(i, "COM");
    EXPECT_DOUBLE_EQ(i.valorTotal, 0.12);
}

TEST(SuframaValido, PelaDataSemHora) {
    // The validity is earlier by the clock but on the same day, 100, so it still holds.
    EXPECT_TRUE(SuframaValido(std::string("1"), 100.2, 100.9));
    EXPECT_TRUE(SuframaValido(std::string("1"), 101, 100.9));
    // Just 0.2 of a day apart, yet the dates are 99 and 100, so the registration has expired.
    EXPECT_FALSE(SuframaValido(std::string("1"), 99.9, 100.1));
    // An empty registration fails like a missing one, even with a validity that would cover the
    // emission.
    EXPECT_FALSE(SuframaValido(std::string(""), 101, 100));
    EXPECT_FALSE(SuframaValido(std::nullopt, 101, 100));
    EXPECT_FALSE(SuframaValido(std::string("1"), std::nullopt, 100));
}

TEST(HabilitaCamposTributacao, TabelaDeCasos) {
    // Starts with every tax filled in, so a row can tell a cleared column from a kept one. The
    // ICMS value of 108 is 12 % of 1000 reduced by 10 %.
    auto base = [] {
        ItemDevolucao i;
        i.valorTotal = 1000;
        i.aliquotaIcmsNfe = 12;
        i.reducaoBaseIcms = 10;
        i.valorIcmsNfe = 108;
        i.icmsDiferido = 30;
        i.aliquotaIpiNfe = 10;
        i.aliquotaPercentualPis = 1.65;
        i.aliquotaPercentualCofins = 7.6;
        // Markers for the ICMS ST columns: they survive a code with substitution and turn to 0
        // without one.
        i.baseCalculoIcmsSt = 1;
        i.aliquotaIcmsSt = 2;
        i.valorIcmsSt = 3;
        return i;
    };
    struct Caso {
        const char* nome;
        CodigosDevolucao codigos;
        bool recalcula;
        // Receives both results of the call, the rewritten item and the enabled flags.
        std::function<void(const ItemDevolucao&, const EstadoDevolucao&)> confere;
    };
    const Caso casos[] = {
        {"taxed codes", {1, 1, 1, 1, 1, 1}, true,
         [](const ItemDevolucao& i, const EstadoDevolucao& e) {
             EXPECT_TRUE(e.reducaoHabilitada && e.diferimentoHabilitado && e.stHabilitado && e.baseIcmsHabilitada);
             EXPECT_DOUBLE_EQ(i.reducaoBaseIcms, 10);
             EXPECT_DOUBLE_EQ(i.icmsDiferido, 30);
             // The baseline leaves this at 0, so the 1 comes from the code.
             EXPECT_DOUBLE_EQ(i.substituicaoTributaria, 1);
             EXPECT_DOUBLE_EQ(i.valorIcmsSt, 3);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 1000);
             // 10 % of the total of 1000; the base itself was 0 before the recalculation.
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 100);
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 16.5);
             EXPECT_DOUBLE_EQ(i.valorCofinsNfe, 76);
         }},
        {"untaxed codes", {2, 0, 1, 0, 2, 2}, true,
         [](const ItemDevolucao& i, const EstadoDevolucao& e) {
             // The row has a reduction type of 1, but that opens the reduction only when the ICMS
             // type is also 1.
             EXPECT_FALSE(e.reducaoHabilitada || e.diferimentoHabilitado || e.stHabilitado);
             EXPECT_EQ(i.tipoTributacaoIcms, 2);
             // None of the four can be negative here, so a sum of 0 means each was cleared.
             EXPECT_DOUBLE_EQ(i.aliquotaIcmsNfe + i.reducaoBaseIcms + i.valorIcmsNfe + i.icmsDiferido, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsSt + i.aliquotaIcmsSt + i.valorIcmsSt, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 1000);
             EXPECT_DOUBLE_EQ(i.aliquotaIpiNfe + i.valorIpiNfe, 0);
             // The base is rewritten from the total even though the type carries no PIS or COFINS
             // and the rates go to 0.
             EXPECT_DOUBLE_EQ(i.baseCalculoPis, 1000);
             EXPECT_DOUBLE_EQ(i.aliquotaPercentualPis + i.valorCofinsNfe, 0);
         }},
        {"taxed ICMS without a reduction type zeroes the reduction", {1, 0, 0, 0, 1, 3}, true,
         [](const ItemDevolucao& i, const EstadoDevolucao& e) {
             EXPECT_FALSE(e.reducaoHabilitada);
             EXPECT_DOUBLE_EQ(i.reducaoBaseIcms, 0);
             // Clearing the reduction leaves the rate alone; the rate is lost only when the ICMS
             // type is not 1.
             EXPECT_DOUBLE_EQ(i.aliquotaIcmsNfe, 12);
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 16.5);  // type 3 carries a value
         }},
        {"without the flag only the IPI rate of an untaxed code goes", {1, 1, 1, 1, 2, 2}, false,
         [](const ItemDevolucao& i, const EstadoDevolucao&) {
             EXPECT_DOUBLE_EQ(i.aliquotaIpiNfe, 0);
             // Still the default 0, since the total is copied into the base only with recalcula.
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 0);
             // PIS type 2 would clear this rate too, but that step also belongs to the
             // recalculation.
             EXPECT_DOUBLE_EQ(i.aliquotaPercentualPis, 1.65);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new copy per row, because the call rewrites the item in place.
        ItemDevolucao i = base();
        const auto e = HabilitaCamposTributacao(i, c.codigos, c.recalcula);
        c.confere(i, e);
    }
}

namespace {

// A taxed item of 10 × 100.00 with 12 % ICMS and a taxed IPI code at 10 %.
ItemDevolucao Item() {
    // The round figures give easy results to vary: a base of 1000, ICMS 120, IPI 100, PIS 16.5 and
    // COFINS 76. Weight, insurance, freight, discounts and SUFRAMA stay off until a row sets them.
    ItemDevolucao i;
    i.quantidade = 10;
    i.valorUnitario = 100;
    i.unidade = "UN";
    i.aliquotaIcmsNfe = 12;
    i.tipoTributacaoIcms = 1;
    i.tipoTributacaoIpi = 1;
    i.aliquotaIpiNfe = 10;
    i.aliquotaPercentualPis = 1.65;
    i.aliquotaPercentualCofins = 7.6;
    return i;
}

// Every tax may be written, so a column that stays unchanged in a row does so because of a rule
// and not a flag.
const FlagsImpostos kTodos{true, true, true, true, true};

} // namespace

TEST(CalculaImpostos, TabelaDeCasos) {
    struct Caso {
        const char* nome;
        // May change any input of the call, including the note types and the flags.
        std::function<void(ItemDevolucao&, NotaDevolucao&, std::vector<int>&, FlagsImpostos&)> prepara;
        std::function<void(const ItemDevolucao&)> confere;
    };
    const Caso casos[] = {
        {"ordinary branch with insurance and promotional discount",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             i.valorSeguro = 10;
             i.descontoPromocional = 5;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.valorTotal, 1000);
             // 1000 less 5 % is 950, plus 10 of insurance is 960; discounting the insurance as
             // well would give 959.5.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 960);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 115.2);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 960);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 96);
             // This column follows the ICMS base whatever the tax type, so it is filled for a
             // taxed item too.
             EXPECT_DOUBLE_EQ(i.baseIcmsIsentasOutras, 960);
         }},
        {"a reduced base only off public-body sales",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) { i.reducaoBaseIcms = 20; },
         [](const ItemDevolucao& i) {
             // The 20 % comes off before the rate applies: 12 % of 800 is 96, not 120.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 800);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 96);
             EXPECT_DOUBLE_EQ(i.baseReducao, 0);  // D is only set by the list-price branches
         }},
        {"meat packer, list price above the net price",
         [](ItemDevolucao& i, NotaDevolucao& n, std::vector<int>&, FlagsImpostos&) {
             n.ramoAtividade = "FRIG";
             i.valorUnitario = 20;
             i.valorUnitarioPauta = 25;
         },
         [](const ItemDevolucao& i) {
             // The list price rules the ICMS base, 25 × 10, while the IPI base below stays at the
             // net 20 × 10.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 250);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 30);
             EXPECT_EQ(i.modalidadeIcms, 1.0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 200);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 20);
         }},
        {"meat packer, list price below the net price",
         [](ItemDevolucao& i, NotaDevolucao& n, std::vector<int>&, FlagsImpostos&) {
             n.ramoAtividade = "FRIG";
             i.valorUnitario = 20;
             i.valorUnitarioPauta = 18;
         },
         [](const ItemDevolucao& i) {
             // 18 does not exceed the net price of 20, so the base is the operation's own 20 × 10.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 200);
             EXPECT_EQ(i.modalidadeIcms, 3.0);
         }},
        {"soap maker adds IPI to the ICMS base, less the reduction",
         [](ItemDevolucao& i, NotaDevolucao& n, std::vector<int>&, FlagsImpostos&) {
             n.ramoAtividade = "SOAP";
             i.agregarIpiIcms = 1;
             i.reducaoBaseIcms = 10;
         },
         [](const ItemDevolucao& i) {
             // The 10 % is taken from 1000 and not from 1100, so it cancels the 100 of IPI
             // exactly.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1000 + 100 - 100);
             EXPECT_DOUBLE_EQ(i.baseReducao, 100);
         }},
        {"public-body sale: rate 0, value 0, full base",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             i.vendaOrgaoPublico = 1;
             i.reducaoBaseIcms = 20;
         },
         [](const ItemDevolucao& i) {
             // The item came in with 12; the computation overwrites the rate as well as the value.
             EXPECT_DOUBLE_EQ(i.aliquotaIcmsNfe, 0);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 0);
             // The reduction of 20 % set above is ignored for a public body, otherwise the base
             // would be 800.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1000);
         }},
        {"no ICMS with the PIS/COFINS benefit and a valid SUFRAMA",
         [](ItemDevolucao& i, NotaDevolucao& n, std::vector<int>&, FlagsImpostos&) {
             // Leads to the path without ICMS while the rate of 12 is still on the item, which the
             // SUFRAMA deduction needs.
             i.vendaOrgaoPublico = 1;
             n.beneficioPisCofins = 1;
             n.suframaValidoNota = true;
             // Markers: the IPI code is taxed, so the early zeroing does not touch them, and the
             // invoice's valid registration blocks the later write.
             i.valorIpiNfe = 7;
             i.baseCalculoIpi = 8;
         },
         [](const ItemDevolucao& i) {
             // 1000 − 16.5 − 76 = 907.5, less 12 % of it.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 907.5 - 907.5 * 12 / 100);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 7);  // IPI left as it was
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 8);
         }},
        {"exempt ICMS: value 0 and the exempt discount",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             // The rate of 12 still yields 60 on the base of 500, but a type other than 1 discards
             // it; type 2 gets the discount instead, 7 % of 500.
             i.tipoTributacaoIcms = 2;
             i.valorUnitario = 50;
             i.aliquotaDescontoIcmsIsento = 7;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 0);
             EXPECT_DOUBLE_EQ(i.valorDescontoIcmsIsento, 35);
         }},
        {"deferred share reduces the ICMS value",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) { i.icmsDiferido = 50; },
         [](const ItemDevolucao& i) { EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 60); }},
        {"untaxed IPI without SUFRAMA zeroes it",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             // Both SUFRAMA flags are false by default, so the rate of 10 and the marker 9 are
             // removed before IPI is computed.
             i.tipoTributacaoIpi = 2;
             i.valorIpiNfe = 9;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 0);
             EXPECT_DOUBLE_EQ(i.aliquotaIpiNfe, 0);
             // An untaxed code still receives its base, because that write depends on the flag and
             // the invoice's registration and not on the code.
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 1000);
         }},
        {"weight of a KG item counts; weight 0 uses the quantity",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) { i.unidade = "KG"; },
         [](const ItemDevolucao& i) { EXPECT_DOUBLE_EQ(i.valorTotal, 1000); }},
        {"ICMS ST with margin",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             i.substituicaoTributaria = 1;
             i.margemLucro = 30;
             i.aliquotaIcmsSt = 18;
             // Freight enters the ICMS ST base alone, so the 1000 used for the ordinary ICMS does
             // not move.
             i.valorFrete = 50;
         },
         [](const ItemDevolucao& i) {
             // (1000 + 50 + 100) × 1.3 = 1495; 18 % less 12 % of 1000.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsSt, 1495);
             EXPECT_NEAR(i.valorIcmsSt, 269.1 - 120, 1e-9);
         }},
        {"ICMS ST without rate keeps the columns",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) {
             // The ST rate stays at 0; the base would be 1100, but both a positive base and a
             // positive rate are needed before anything is written.
             i.substituicaoTributaria = 1;
             i.baseCalculoIcmsSt = 4;
             i.valorIcmsSt = 5;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsSt, 4);
             EXPECT_DOUBLE_EQ(i.valorIcmsSt, 5);
         }},
        {"PIS and COFINS notes, ICMS deducted from COFINS",
         [](ItemDevolucao&, NotaDevolucao& n, std::vector<int>& notas, FlagsImpostos&) {
             // 3 selects PIS and 4, like any type other than 3, selects COFINS.
             notas = {3, 4};
             n.deduzIcmsCofins = 1;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.baseCalculoPis, 1000);
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 16.5);
             // The ICMS of 120 comes off 1000, and 7.6 % of 880 is 66.88. PIS keeps the full 1000
             // because its own deduction switch is off.
             EXPECT_DOUBLE_EQ(i.baseCalculoCofins, 880);
             EXPECT_DOUBLE_EQ(i.valorCofinsNfe, 66.88);
         }},
        {"no notes leave PIS and COFINS",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>&, FlagsImpostos&) { i.valorPisNfe = 3; },
         [](const ItemDevolucao& i) {
             // The PIS flag is on, so it is the empty list of notes that protects the marker 3.
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 3);
             EXPECT_DOUBLE_EQ(i.baseCalculoCofins, 0);
         }},
        {"flags off write nothing of their tax",
         [](ItemDevolucao& i, NotaDevolucao&, std::vector<int>& notas, FlagsImpostos& f) {
             f = FlagsImpostos{};
             // Notes are supplied so that only the flags can hold PIS and COFINS back.
             notas = {3, 4};
             i.baseCalculoIcms = 1;
             i.baseCalculoIpi = 2;
         },
         [](const ItemDevolucao& i) {
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 1);
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 2);
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 0);
             EXPECT_DOUBLE_EQ(i.valorTotal, 1000);  // the total is always rewritten
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemDevolucao i = Item();
        NotaDevolucao n;
        // Neither "FRIG" nor "SOAP", so rows use the ordinary rules unless they change the
        // business.
        n.ramoAtividade = "COM";
        std::vector<int> notas;
        FlagsImpostos f = kTodos;
        // Has to run before the call, and may replace the default flags and the empty note list.
        c.prepara(i, n, notas, f);
        CalculaImpostos(i, n, notas, f);
        c.confere(i);
    }
}
