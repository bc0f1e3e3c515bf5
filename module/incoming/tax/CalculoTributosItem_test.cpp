/*
 * Pins the tax calculation of one invoice item with tables of cases, each holding an input, the
 * expected figures and a name that is printed on failure. Small cases check how invoice amounts
 * are shared out to the item, how the PIS/COFINS bases are reduced and which default rates apply.
 * The large table starts each case from the same plain scenario, changes a few fields, runs
 * VerificaSituacao and then inspects two results: the item, which the call rewrites in place, and
 * the returned state. Expected values are literal results of the percentages, so a changed rule
 * shows up as a changed number.
 */
#include "incoming/tax/CalculoTributosItem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace CalculoItem;

// Checks the item's shares of the invoice amounts and the base built from them: goods value less
// discount share plus expenses share. The two shares use different divisors: freight is spread
// over the products total alone, discount and expenses over products plus services.
TEST(CalculaParticipacoes, TabelaDeCasos) {
    struct Caso { const char* nome; double vm; NotaTributos nota; double ds, es, b; };
    // Builds an invoice from the five amounts that matter here and leaves its other fields at
    // their defaults. The argument order is products, services, freight, discount, expenses.
    auto nota = [](double produtos, double servicos, double frete, double desconto, double despesas) {
        NotaTributos n;
        n.totalProdutos = produtos;
        n.valorServico = servicos;
        n.frete = frete;
        n.descontos = desconto;
        n.despesasAcessorias = despesas;
        return n;
    };
    // In the second row the item of 400 is half of the 800 in products, so it takes 50 of the
    // freight of 100, but only 400/1000 of the discount of 50, which is 20: 400 - 20 + 50 = 430.
    // In the last row the products total is 0, so the freight is dropped instead of divided by
    // zero, while the discount still has 1000 of services to spread over: 400 - 20 = 380.
    const Caso casos[] = {
        {"no invoice amounts", 400, nota(800, 200, 0, 0, 0), 0, 0, 400},
        {"freight over products only", 400, nota(800, 200, 100, 50, 0), 20, 50, 430},
        {"expenses over products and services", 400, nota(800, 200, 0, 0, 100), 0, 40, 440},
        {"negative amounts give no share", 400, nota(800, 200, -100, -50, -10), 0, 0, 400},
        {"zero totals give no share", 400, nota(0, 0, 100, 50, 30), 0, 0, 400},
        {"services only: freight has no products total", 400, nota(0, 1000, 100, 50, 0), 20, 0, 380},
    };
    for (const auto& c : casos) {
        // The EXPECT checks don't stop the loop, so the trace is what ties a failure to its row.
        SCOPED_TRACE(c.nome);
        const auto p = CalculaParticipacoes(c.vm, c.nota);
        EXPECT_DOUBLE_EQ(p.desconto, c.ds);
        // Freight and other expenses come back in this one figure: 50 from freight in the second
        // row, 40 from expenses in the third.
        EXPECT_DOUBLE_EQ(p.despesas, c.es);
        EXPECT_DOUBLE_EQ(p.base, c.b);
    }
}

namespace {

// Holds the five arguments of VerificaSituacao together, so that a case can alter whichever it
// needs through one reference.
struct Cenario {
    ItemTributos item;
    NotaTributos nota;
    CodigosTributacao codigos;
    FlagsVerificaSituacao flags;
    ContextoVerificaSituacao contexto;
};

// An item of 100 on an invoice without discount, expenses or freight; ICMS
// "000" taxed at 18 %, IPI taxed at 10 %, PIS/COFINS taxed at 1.65 / 7.6 %.
Cenario Base() {
    Cenario c;
    c.item.valorMercadoria = 100;
    // Equal to the goods value here, so a case that must tell the two apart raises the total to
    // 110.
    c.item.valorTotal = 100;
    c.item.icms = 18;
    c.item.ipi = 10;
    c.item.aliquotaPercentualPis = 1.65;
    c.item.aliquotaPercentualCofins = 7.6;
    c.item.aliquotaIss = 5;
    // The same as the item's value, so the item carries the whole of any invoice amount unless a
    // case raises this total.
    c.nota.totalProdutos = 100;
    c.codigos.codigoIcms = "000";
    c.codigos.tipoIcms = 1;
    c.codigos.tipoIpi = 1;
    c.codigos.tipoPisCofins = 1;
    return c;
}

} // namespace

// Runs VerificaSituacao once per row and checks both the rewritten item and the returned state.
// Where a row is about something being kept or cleared, it first stores a value that the
// calculation would not produce, so that a write, or a missing one, is visible.
TEST(VerificaSituacao, TabelaDeCasos) {
    struct Caso {
        const char* nome;
        // Changes the base scenario before the call; what it doesn't touch keeps the values from
        // Base().
        std::function<void(Cenario&)> prepara;
        // Receives the item as the call left it, together with the returned state.
        std::function<void(const ItemTributos&, const EstadoTributos&)> confere;
    };
    const Caso casos[] = {
        {"empty base is computed, value with the flag",
         [](Cenario& c) { c.flags.atualizaValorImposto = true; },
         [](const ItemTributos& i, const EstadoTributos&) {
             // The base was never filled in, so it is computed from the goods value of 100
             // although the case sets no base flag; 18 % of it gives 18.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 100);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 18);
         }},
        {"reduction applies to the item total on the automatic base",
         [](Cenario& c) {
             c.item.valorTotal = 110;
             c.item.reducaoIcms = 10;
             c.codigos.tipoReducao = 1;
             c.flags.atualizaBase = true;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.reducaoHabilitada);
             // The 10 % is taken from the item total of 110, not from the base of 100: 100 - 11 =
             // 89.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 89);
         }},
        {"after Yes to the question the reduction applies to B",
         [](Cenario& c) {
             c.item.valorTotal = 110;
             c.item.reducaoIcms = 10;
             // A base that differs from the computed one; together with the flag below it leads to
             // the confirmation question.
             c.item.baseCalculoIcms = 70;
             c.codigos.tipoReducao = 1;
             c.flags.pergunta = true;
             c.flags.atualizaValorImposto = true;
             c.contexto.confirmaReprocessamento = [] { return true; };
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.perguntou);
             // Here the 10 % comes off the computed base of 100 and not off the total of 110,
             // giving 90 where the automatic path above gives 89. The value follows: 18 % of 90 is
             // 16.2.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 90);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 16.2);
         }},
        {"No keeps the base, the value still follows it",
         [](Cenario& c) {
             c.item.baseCalculoIcms = 70;
             c.flags.pergunta = true;
             c.flags.atualizaValorImposto = true;
             c.contexto.confirmaReprocessamento = [] { return false; };
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.perguntou);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 70);
             // The answer No protects only the base. The value is still recalculated from the kept
             // 70: 70 × 18 % = 12.6.
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 12.6);
         }},
        {"no question without the flag",
         [](Cenario& c) {
             c.item.baseCalculoIcms = 70;
             // The callback itself fails the test if it is called, which proves that nobody is
             // asked, beyond what the returned state says. The return is there only because the
             // callback must yield a bool.
             c.contexto.confirmaReprocessamento = [] { ADD_FAILURE() << "asked"; return true; };
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_FALSE(e.perguntou);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 70);
         }},
        {"a code without reduction zeroes it",
         [](Cenario& c) { c.item.reducaoIcms = 10; c.flags.atualizaBase = true; },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_FALSE(e.reducaoHabilitada);
             EXPECT_DOUBLE_EQ(i.reducaoIcms, 0);
             // The reduction of 10 is cleared before it can count, so the base stays at the full
             // 100.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 100);
         }},
        {"deferral reduces the value; a code without deferral zeroes it",
         [](Cenario& c) {
             c.item.icmsDiferido = 40;
             c.codigos.diferimento = 1;
             c.flags.atualizaValorImposto = true;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.diferimentoHabilitado);
             // 40 % of the 18 is deferred, leaving 18 - 7.2 = 10.8.
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 10.8);
         }},
        {"deferral is zeroed for a code that does not allow it",
         [](Cenario& c) { c.item.icmsDiferido = 40; c.flags.atualizaValorImposto = true; },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_FALSE(e.diferimentoHabilitado);
             EXPECT_DOUBLE_EQ(i.icmsDiferido, 0);
             // With the 40 cleared, the full 18 remains; a deferral that still counted would give
             // 10.8.
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 18);
         }},
        {"untaxed ICMS on an ordinary invoice: rate and value 0",
         [](Cenario& c) {
             c.codigos.codigoIcms = "090";
             c.codigos.tipoIcms = 3;
             c.item.valorIcmsNfe = 7;
             c.item.reducaoIcms = 10;
             // A remembered rate is offered on purpose: on an ordinary invoice it must be ignored
             // and the rate must end at 0, whereas the transfer case below takes it.
             c.contexto.aliquotaLembrada = 12;
             c.flags.atualizaValorImposto = true;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_DOUBLE_EQ(i.icms, 0);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 0);
             EXPECT_DOUBLE_EQ(i.reducaoIcms, 0);
             // Untaxed does not mean without a base: the base is still computed as 100, and only
             // the rate, value and reduction go to 0.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 100);
             EXPECT_FALSE(e.baseEAliquotaIcmsHabilitadas);
         }},
        {"090 on a transfer keeps its value and takes the last typed rate",
         [](Cenario& c) {
             c.codigos.codigoIcms = "090";
             c.codigos.tipoIcms = 3;
             c.nota.transferenciaICMS = 1;
             c.item.valorIcmsNfe = 7;
             c.item.baseCalculoIcms = 50;
             c.contexto.aliquotaLembrada = 12;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_DOUBLE_EQ(i.icms, 12);
             // Without the value flag the stored 7 stays, although 12 % of the base of 50 would be
             // 6.
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 7);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcms, 50);
             EXPECT_TRUE(e.baseEAliquotaIcmsHabilitadas);
         }},
        {"090 under a special regime recomputes its value with the flag",
         [](Cenario& c) {
             c.codigos.codigoIcms = "090";
             c.codigos.tipoIcms = 3;
             c.nota.regimeEspecial = 1;
             c.item.valorIcmsNfe = 7;
             c.contexto.aliquotaLembrada = 12;
             c.flags.atualizaValorImposto = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) { EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 12); }},
        {"untaxed IPI: base adds the typed IPI value",
         [](Cenario& c) {
             c.codigos.tipoIpi = 2;
             c.item.valorIpi = 5;
             // A leftover that must be overwritten with 0; the typed value of 5 above is a
             // separate field and is the one added to the base.
             c.item.valorIpiNfe = 9;
             c.flags.atualizaBaseIpi = true;
             c.flags.atualizaValorIpi = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) {
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 105);
             EXPECT_DOUBLE_EQ(i.ipi, 0);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 0);
         }},
        {"taxed IPI over B",
         [](Cenario& c) {
             c.nota.frete = 20;
             c.nota.totalProdutos = 200;
             c.flags.atualizaBaseIpi = true;
             c.flags.atualizaValorIpi = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) {
             // The item is 100 of 200 in products, so it takes half of the freight of 20: 100 + 10
             // = 110, and 10 % of that is 11.
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 110);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 11);
         }},
        {"IPI flags off leave base and value",
         [](Cenario& c) { c.item.baseCalculoIpi = 3; c.item.valorIpiNfe = 4; },
         [](const ItemTributos& i, const EstadoTributos&) {
             EXPECT_DOUBLE_EQ(i.baseCalculoIpi, 3);
             EXPECT_DOUBLE_EQ(i.valorIpiNfe, 4);
         }},
        {"substitution with credit clears the withheld columns",
         [](Cenario& c) {
             c.codigos.substituicaoTributaria = 1;
             c.item.formatoIcmsStRetido = 1;
             c.item.baseCalculoIcmsStRetido = 10;
             c.item.aliquotaIcmsStRetido = 11;
             c.item.aliquotaRedIcmsStRetido = 12;
             c.item.baseCalculoIcmsSt = 50;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.grupoComCreditoST);
             EXPECT_FALSE(e.grupoSemCreditoST);
             EXPECT_FALSE(i.formatoIcmsStRetido);
             // The seeds 10, 11 and 12 are distinct, so a column left uncleared shows in the sum;
             // the ordinary ST base of 50 must stay.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsStRetido + i.aliquotaIcmsStRetido + i.aliquotaRedIcmsStRetido, 0);
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsSt, 50);
         }},
        {"withheld format 1 without value zeroes the ST value",
         [](Cenario& c) {
             c.item.formatoIcmsStRetido = 1;
             c.item.valorIcmsSt = 30;
             c.item.baseCalculoIcmsSt = 50;
             c.item.anulacaoProporcional = 3;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_FALSE(e.grupoComCreditoST);
             EXPECT_TRUE(e.grupoSemCreditoST);
             EXPECT_TRUE(e.edicoesRetidoHabilitadas);
             EXPECT_TRUE(e.valorSTNoRetido);
             EXPECT_DOUBLE_EQ(i.valorIcmsSt, 0);
             // Without substitution the ordinary ST fields are emptied, the mirror image of the
             // case above, where the withheld ones are.
             EXPECT_DOUBLE_EQ(i.baseCalculoIcmsSt + i.anulacaoProporcional, 0);
         }},
        {"withheld format 2 keeps the ST value",
         [](Cenario& c) { c.item.formatoIcmsStRetido = 2; c.item.valorIcmsSt = 30; },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_TRUE(e.edicoesRetidoHabilitadas);
             EXPECT_DOUBLE_EQ(i.valorIcmsSt, 30);
         }},
        {"withheld format 3 disables the withheld edits",
         [](Cenario& c) { c.item.formatoIcmsStRetido = 3; c.item.valorIcmsSt = 30; },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_FALSE(e.edicoesRetidoHabilitadas);
             EXPECT_FALSE(e.valorSTNoRetido);
             EXPECT_DOUBLE_EQ(i.valorIcmsSt, 30);
         }},
        {"PIS/COFINS type 2: bases rewritten, values not",
         [](Cenario& c) {
             c.codigos.tipoPisCofins = 2;
             c.item.valorPisNfe = 1;
             c.item.valorCofinsNfe = 2;
             c.flags.atualizaBasePisCofins = true;
             c.flags.atualizaValorPis = true;
             c.flags.atualizaValorCofins = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) {
             EXPECT_DOUBLE_EQ(i.baseCalculoPis, 100);
             EXPECT_DOUBLE_EQ(i.baseCalculoCofins, 100);
             // Both value flags are on, yet the stored 1 and 2 must stay: for this type the flags
             // reach only the bases.
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 1);
             EXPECT_DOUBLE_EQ(i.valorCofinsNfe, 2);
             EXPECT_DOUBLE_EQ(i.creditaPis + i.creditaCofins + i.aliquotaPis, 0);
         }},
        {"PIS/COFINS taxed: values and crediting rates",
         [](Cenario& c) {
             c.flags.atualizaBasePisCofins = true;
             c.flags.atualizaValorPis = true;
             c.flags.atualizaValorCofins = true;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 1.65);
             EXPECT_DOUBLE_EQ(i.valorCofinsNfe, 7.6);
             EXPECT_DOUBLE_EQ(i.creditaPis, 1);
             EXPECT_DOUBLE_EQ(i.aliquotaCofins, 7.6);
             // Rewriting the crediting fields changes the cost, so the caller is told to work out
             // the unit cost again; the case outside editing expects the opposite.
             EXPECT_TRUE(e.recalculaCustoUnitario);
         }},
        {"court order deducts the highlighted ICMS even without the base flag",
         [](Cenario& c) {
             c.nota.liminarExcluirIcmsBasePis = 1;
             c.nota.empresa.icmsPis = 1;
             c.item.valorIcmsDestacadoNfe = 12;
             c.flags.atualizaValorPis = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) {
             // 100 - 12 = 88 for PIS only, because the company's flag for the COFINS side was left
             // unset.
             EXPECT_DOUBLE_EQ(i.baseCalculoPis, 88);
             EXPECT_DOUBLE_EQ(i.baseCalculoCofins, 100);
             // 88 × 1.65 % = 1.452, so the value is not rounded to cents.
             EXPECT_DOUBLE_EQ(i.valorPisNfe, 88 * 1.65 / 100);
         }},
        {"ISS base and value",
         [](Cenario& c) { c.flags.atualizaBaseIss = true; c.flags.atualizaValorIss = true; },
         [](const ItemTributos& i, const EstadoTributos&) {
             EXPECT_DOUBLE_EQ(i.baseCalculoIss, 100);
             EXPECT_DOUBLE_EQ(i.valorIss, 5);
         }},
        {"internal rate only for a CFOP from another state",
         [](Cenario& c) { c.codigos.tipoNatureza = "FE"; },
         [](const ItemTributos&, const EstadoTributos& e) { EXPECT_TRUE(e.aliquotaInternoHabilitada); }},
        {"internal rate disabled without a CFOP",
         [](Cenario&) {},
         [](const ItemTributos&, const EstadoTributos& e) { EXPECT_FALSE(e.aliquotaInternoHabilitada); }},
        {"crediting boxes untouched outside editing",
         [](Cenario& c) { c.contexto.linhaEmEdicao = false; c.item.creditaPis = 0; c.item.creditaIcms = 2; },
         [](const ItemTributos& i, const EstadoTributos& e) {
             EXPECT_DOUBLE_EQ(i.creditaPis, 0);
             EXPECT_DOUBLE_EQ(i.creditaIcms, 2);
             EXPECT_FALSE(e.recalculaCustoUnitario);
         }},
        {"special-regime split rounds both parts",
         [](Cenario& c) {
             c.item.valorMercadoria = 1000;
             c.item.valorTotal = 1000;
             c.nota.totalProdutos = 1000;
             c.nota.regimeEspecial = 1;
             c.item.aliquotaDesoneracao = 33.33;
             c.flags.atualizaValorDesoneracao = true;
             c.flags.atualizaValorImposto = true;
         },
         [](const ItemTributos& i, const EstadoTributos& e) {
             // The full ICMS is 180. The relieved part is 33.33 % of it, 59.994, rounded to 59.99,
             // and the rest, 120.006, rounds to 120.01; the two still add up to 180.
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 120.01);
             EXPECT_DOUBLE_EQ(i.valorDesoneracao, 59.99);
             EXPECT_DOUBLE_EQ(e.valorIcmsRegime, 120.01);
             EXPECT_DOUBLE_EQ(e.valorDesoneradoRegime, 59.99);
         }},
        {"special regime with relief rate 0 clears an earlier relief",
         [](Cenario& c) {
             c.nota.regimeEspecial = 1;
             c.item.valorDesoneracao = 8;
             c.flags.atualizaValorDesoneracao = true;
             c.flags.atualizaValorImposto = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) {
             // The earlier 8 must not survive: with a rate of 0 the whole 18 is due and nothing is
             // relieved.
             EXPECT_DOUBLE_EQ(i.valorDesoneracao, 0);
             EXPECT_DOUBLE_EQ(i.valorIcmsNfe, 18);
         }},
        {"no split without the special regime",
         [](Cenario& c) {
             c.item.aliquotaDesoneracao = 50;
             c.item.valorDesoneracao = 8;
             c.flags.atualizaValorDesoneracao = true;
         },
         [](const ItemTributos& i, const EstadoTributos&) { EXPECT_DOUBLE_EQ(i.valorDesoneracao, 8); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh scenario for each row, since the call writes into the item and one row's results
        // would otherwise leak into the next.
        Cenario s = Base();
        c.prepara(s);
        const auto estado = VerificaSituacao(s.item, s.nota, s.codigos, s.flags, s.contexto);
        c.confere(s.item, estado);
    }
}

// Checks which amounts leave the two bases, and whose settings decide it: the company's, or the
// item's own when it has an exception.
TEST(CalculaBasePisCofins, Deducoes) {
    struct Caso {
        const char* nome;
        double liminar, excecao;
        DeducoesPisCofins empresa, item;
        double pis, cofins;
    };
    // In the first three positions the flags stand for ICMS from PIS, ICMS from COFINS and fund
    // from PIS. With ICMS 120 and fund 20, the first row gives 1000 - 120 - 20 = 860 and 1000 -
    // 120 = 880. In the third row the company's flags would reduce both bases, but the item's set
    // replaces them and leaves only ICMS from COFINS.
    const Caso casos[] = {
        {"company deducts ICMS from both, fund from PIS", 1, 0, {1, 1, 1, 0}, {}, 860, 880},
        {"no court order", 0, 0, {1, 1, 1, 1}, {}, 1000, 1000},
        {"the item's exception wins", 1, 1, {1, 1, 1, 1}, {0, 1, 0, 0}, 1000, 880},
        {"nothing to deduct", 1, 0, {}, {}, 1000, 1000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemTributos item;
        item.baseCalculoPis = item.baseCalculoCofins = 1000;
        item.valorIcmsDestacadoNfe = 120;
        item.difalValorCombatePobreza = 20;
        item.possuiExcecaoBasePisCofins = c.excecao;
        item.deducoes = c.item;
        NotaTributos nota;
        nota.liminarExcluirIcmsBasePis = c.liminar;
        nota.empresa = c.empresa;
        // Works on the item in place, so the results are read from its fields.
        CalculaBasePisCofins(item, nota, 1000, 0, 0);
        EXPECT_DOUBLE_EQ(item.baseCalculoPis, c.pis);
        EXPECT_DOUBLE_EQ(item.baseCalculoCofins, c.cofins);
    }
}

// Covers the choice between the two pairs of default rates and a few yes/no rules that depend on a
// code.
TEST(AliquotasPadraoPisCofins, PeloRegimeDaEmpresa) {
    struct Caso { std::optional<double> incidencia; double pis, cofins; };
    // A missing regime is treated like 1 and gets the first pair; both 2 and 0 get the second.
    const Caso casos[] = {{1.0, 1.65, 7.6}, {std::nullopt, 1.65, 7.6}, {2.0, 0.65, 3.0}, {0.0, 0.65, 3.0}};
    for (const auto& c : casos) {
        const auto a = AliquotasPadraoPisCofins(c.incidencia, 1.65, 0.65, 7.6, 3.0);
        EXPECT_DOUBLE_EQ(a.pis, c.pis);
        EXPECT_DOUBLE_EQ(a.cofins, c.cofins);
    }
    EXPECT_TRUE(CreditaPisCofins(1, 1.0));
    // Unlike the default rates above, crediting does not treat a missing regime as 1: it needs the
    // value itself.
    EXPECT_FALSE(CreditaPisCofins(1, std::nullopt));
    EXPECT_FALSE(CreditaPisCofins(3, 1.0));
    EXPECT_FALSE(IcmsDestacadoHabilitado(1));
    EXPECT_TRUE(IcmsDestacadoHabilitado(2));
}
