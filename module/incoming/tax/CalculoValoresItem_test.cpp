/*
 * Pins the arithmetic of an invoice item: goods value, unit price, cost, cost per unit over a
 * chain of complementary invoices, and two quantity checks. Tables of cases carry the worked
 * numbers, with a trace label to tell the failing row. The chain tests replace the invoice lookups
 * with CadeiaEmMemoria, whose maps describe the chain and whose counter bounds how long a walk may
 * go on. The edited invoice's own item is passed to CustoUnitario directly, while items of the
 * other invoices are looked up.
 */
#include "incoming/tax/CalculoValoresItem.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace CalculoItem;

TEST(ValorMercadoria, TabelaDeCasos) {
    struct Caso { double qtde, preco, perc, desc; std::optional<double> esperado; };
    const Caso casos[] = {
        {10, 2.5, 0, 0, 25.0},
        {10, 2.5, 10, 7, 22.5},          // the percentage wins over the value
        {10, 2.5, 0, 3, 22.0},
        {3, 0.335, 0, 0, 1.01},          // 1.005 rounds away from zero
        {3, 0.335, 10, 0, 1.01 - 0.101}, // the discount is not rounded again
        {0, 2.5, 0, 0, std::nullopt},    // zero gross leaves the value
        {10, 0, 0, 5, std::nullopt},
        {0.001, 1, 0, 0, std::nullopt},  // gross rounds to 0
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtde * c.preco);
        const auto v = ValorMercadoria(c.qtde, c.preco, c.perc, c.desc);
        // ASSERT ends the test on a mismatch, so when v holds a value below, esperado holds one
        // too and can be dereferenced.
        ASSERT_EQ(v.has_value(), c.esperado.has_value());
        if (v) { EXPECT_DOUBLE_EQ(*v, *c.esperado); }
    }
    EXPECT_DOUBLE_EQ(ValorTotal(100, 10, 5.5), 115.5);
}

// Works back from the goods value to a unit price by undoing the discount, and only when the price
// is zero or negative. A 100% discount would divide by 1 - 1 = 0, so that row expects no value.
TEST(ValorUnitarioItem, TabelaDeCasos) {
    struct Caso { double vm, preco, perc, desc, qtde; std::optional<double> esperado; };
    const Caso casos[] = {
        {90, 0, 10, 0, 10, 10.0},         // 90 / 0.9 / 10
        {90, 0, 0, 10, 10, 10.0},         // (90 + 10) / 10
        {90, -1, 0, 0, 9, 10.0},          // a negative price is replaced too
        {90, 5, 0, 0, 10, std::nullopt},  // a price already there stays
        {0, 0, 0, 0, 10, std::nullopt},
        {90, 0, 0, 0, 0, std::nullopt},   // no quantity to divide by
        {90, 0, 100, 0, 10, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vm + c.perc + c.qtde);
        const auto v = ValorUnitarioItem(c.vm, c.preco, c.perc, c.desc, c.qtde);
        ASSERT_EQ(v.has_value(), c.esperado.has_value());
        if (v) { EXPECT_DOUBLE_EQ(*v, *c.esperado); }
    }
}

namespace {

// The other fields keep LinhaCusto's defaults, which the goods-only row relies on to add nothing
// to the cost.
LinhaCusto Linha(double vm, double qtde) {
    LinhaCusto l;
    l.valorMercadoria = vm;
    l.quantidadeUnd = qtde;
    return l;
}

} // namespace

TEST(CustoItem, TabelaDeCasos) {
    struct Caso { const char* nome; LinhaCusto l; double custo; };
    // Starts from goods of 1000 and 10 units and lets f change a copy, so a row names only the
    // fields it is about.
    auto com = [](auto f) { LinhaCusto l = Linha(1000, 10); f(l); return l; };
    const Caso casos[] = {
        {"goods only", Linha(1000, 10), 1000},
        {"invoice shares", com([](LinhaCusto& l) {
             // The item is 1000 of 4000, a quarter of the invoice, so it takes 100 of the
             // discounts, 50 of the expenses and 25 of the freight: 975.
             l.totalProdutosNota = 4000; l.descontosNota = 400; l.despesasAcessoriasNota = 200; l.freteNota = 100;
         }), 1000 - 100 + 50 + 25},
        {"zero products total gives no shares", com([](LinhaCusto& l) {
             l.descontosNota = 400; l.despesasAcessoriasNota = 200; l.freteNota = 100;
         }), 1000},
        {"stock discount and surcharge by percentage", com([](LinhaCusto& l) {
             // Both forms are filled to show that a percentage beats a value: 5% and 2% of 1000
             // count and the two 99s do not, giving 970.
             l.percentualDesconto = 5; l.valorDesconto = 99; l.percentualAcrescimo = 2; l.valorAcrescimo = 99;
         }), 1000 - 50 + 20},
        {"stock discount and surcharge by value", com([](LinhaCusto& l) {
             l.valorDesconto = 30; l.valorAcrescimo = 12;
         }), 982},
        {"IPI added and credited", com([](LinhaCusto& l) {
             // The credit takes back what was added. Here valorIpi and 10% of 1000 are both 100,
             // so this row does not show which of them the credit comes from.
             l.valorIpi = 100; l.ipi = 10; l.creditaIpi = 1;
         }), 1000},
        {"IPI added, not credited", com([](LinhaCusto& l) { l.valorIpi = 100; l.ipi = 10; }), 1100},
        {"ICMS credit on the reduced net value", com([](LinhaCusto& l) {
             // The discount comes off before the credit: 1000 - 100 = 900, halved by the reduction
             // to 450, and 18% of that is 81, leaving 819.
             l.icms = 18; l.reducaoIcms = 50; l.creditaIcms = 1; l.valorDesconto = 100;
         }), 900 - 81},
        {"ICMS credit with a full reduction uses the net value", com([](LinhaCusto& l) {
             // A 100% reduction would leave a base of 0 and no credit; the expected 820 takes 18%
             // of the whole 1000 instead.
             l.icms = 18; l.reducaoIcms = 100; l.creditaIcms = 1;
         }), 820},
        {"a flag of 2 counts as not credited", com([](LinhaCusto& l) {
             // Only 1 switches a credit on, so testing these flags for nonzero would break this
             // row.
             l.icms = 18; l.creditaIcms = 2; l.valorPisNfe = 16.5; l.creditaPis = 2;
         }), 1000},
        {"PIS and COFINS credits", com([](LinhaCusto& l) {
             l.valorPisNfe = 16.5; l.creditaPis = 1; l.valorCofinsNfe = 76; l.creditaCofins = 1;
         }), 907.5},
        {"ICMS ST always enters", com([](LinhaCusto& l) { l.valorIcmsSt = 35; }), 1035},
        {"rate difference only when credited", com([](LinhaCusto& l) { l.valorDiferencialAliquota = 60; }), 1000},
        {"rate difference credited", com([](LinhaCusto& l) {
             l.valorDiferencialAliquota = 60; l.creditaDiferencialAliquota = 1;
         }), 1060},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(CustoItem(c.l), c.custo);
    }
}

namespace {

// Invoices keyed by their sequence; `complementa` names the invoice that each
// one complements (its origin).
class CadeiaEmMemoria : public CadeiaComplemento {
public:
    std::map<double, double> complementa;
    std::map<double, LinhaCusto> itens;
    int consultas = 0;

    // Searches the map's values, since its keys are the complements themselves. With several
    // complements of one origin, the lowest sequence is returned.
    std::optional<NotaCadeia> NotaComplementar(const NotaCadeia& n) override {
        ++consultas;
        for (const auto& [nota, origem] : complementa)
            if (origem == n.sequencial) return NotaCadeia{nota, n.empresa, n.devolucao, n.cliFor};
        return std::nullopt;
    }
    std::optional<NotaCadeia> NotaOrigem(const NotaCadeia& n) override {
        ++consultas;
        auto it = complementa.find(n.sequencial);
        if (it == complementa.end()) return std::nullopt;
        return NotaCadeia{it->second, n.empresa, n.devolucao, n.cliFor};
    }
    std::optional<LinhaCusto> ItemDaNota(double seq, const std::string& material) override {
        // A non-fatal check, because the ASSERT macros can only be used in functions that return
        // void.
        EXPECT_EQ(material, "MAT-1");
        auto it = itens.find(seq);
        if (it == itens.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace

TEST(CustoUnitario, CadeiaDeComplementos) {
    struct Caso {
        const char* nome;
        std::map<double, double> complementa;
        std::map<double, LinhaCusto> itens;
        double editada;
        LinhaCusto item;
        double esperado;
    };
    // Values and quantities are summed over the whole chain before dividing: (600 + 300 + 100) /
    // (4 + 2 + 0) = 1000 / 6 for the three invoices. A price complement brings value but no units,
    // so (1000 + 200) / 8 = 150. Only a total quantity of zero is replaced by 1: (100 + 50) / 1.
    const Caso casos[] = {
        {"no complements", {}, {}, 1, Linha(1000, 8), 125},
        {"zero stock quantity counts as 1", {}, {}, 1, Linha(1000, 0), 1000},
        {"edited invoice complemented by a price complement", {{2, 1}}, {{2, Linha(200, 0)}}, 1, Linha(1000, 8),
         150},
        {"edited complement of an origin", {{2, 1}}, {{1, Linha(1000, 8)}}, 2, Linha(200, 0), 150},
        {"three invoices, the middle one edited", {{2, 1}, {3, 2}},
         {{1, Linha(600, 4)}, {3, Linha(100, 0)}}, 2, Linha(300, 2), 1000.0 / 6},
        {"an invoice of the chain without the material", {{2, 1}}, {}, 1, Linha(1000, 8), 125},
        {"zero quantity on every invoice", {{2, 1}}, {{2, Linha(50, 0)}}, 1, Linha(100, 0), 150},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        CadeiaEmMemoria cadeia;
        cadeia.complementa = c.complementa;
        cadeia.itens = c.itens;
        EXPECT_DOUBLE_EQ(CustoUnitario(cadeia, NotaCadeia{c.editada, 1, 0, 55}, c.item, "MAT-1"), c.esperado);
    }
}

TEST(CustoUnitario, CadeiaQueVoltaParaUmaNotaParaComErro) {
    struct Caso { const char* nome; std::map<double, double> complementa; };
    const Caso casos[] = {
        {"two invoices complementing each other", {{1, 2}, {2, 1}}},
        {"a loop of three", {{1, 3}, {2, 1}, {3, 2}}},
        {"an invoice complementing itself", {{1, 1}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        CadeiaEmMemoria cadeia;
        cadeia.complementa = c.complementa;
        EXPECT_THROW(CustoUnitario(cadeia, NotaCadeia{1, 1, 0, 55}, Linha(100, 1), "MAT-1"),
                     ErroCadeiaComplemento);
        // A walk that gave up only after a large fixed number of steps would throw as well, but
        // fail here.
        EXPECT_LT(cadeia.consultas, 10);
    }
}

// Chains longer than the walk keeps on the stack: twelve invoices, each
// complementing the one before, summed whole; the same twelve closed into a
// loop are refused.
TEST(CustoUnitario, CadeiaLonga) {
    CadeiaEmMemoria cadeia;
    cadeia.itens[1] = Linha(100, 1);
    for (double n = 2; n <= 12; ++n) {
        cadeia.complementa[n] = n - 1;
        cadeia.itens[n] = Linha(100 * n, 1);
    }
    // 100 × (1 + 2 + ... + 12) over 12 units.
    EXPECT_DOUBLE_EQ(CustoUnitario(cadeia, NotaCadeia{1, 1, 0, 55}, Linha(100, 1), "MAT-1"), 100.0 * 78 / 12);
    // From invoice 7 the walk must go both ways, to 1 and to 12, and count 7 once although itens
    // holds it too.
    EXPECT_DOUBLE_EQ(CustoUnitario(cadeia, NotaCadeia{7, 1, 0, 55}, Linha(700, 1), "MAT-1"), 100.0 * 78 / 12);

    cadeia.complementa[1] = 12;
    // The two sums above also made lookups, so the count restarts before the limit is checked.
    cadeia.consultas = 0;
    EXPECT_THROW(CustoUnitario(cadeia, NotaCadeia{1, 1, 0, 55}, Linha(100, 1), "MAT-1"), ErroCadeiaComplemento);
    EXPECT_LT(cadeia.consultas, 30);
}

// The material's code is asked for once, and only when an item of another
// invoice is read.
TEST(CustoUnitario, CodigoDoMaterialSoQuandoPrecisa) {
    struct Caso {
        const char* nome;
        std::map<double, double> complementa;
        int pedidos;
    };
    const Caso casos[] = {
        {"the edited invoice alone", {}, 0},
        {"two other invoices", {{2, 1}, {3, 2}}, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        CadeiaEmMemoria cadeia;
        cadeia.complementa = c.complementa;
        int pedidos = 0;
        // A callable in place of the text lets the test count the requests. itens stays empty, so
        // the code is asked for even when no lookup finds an item.
        CustoUnitario(cadeia, NotaCadeia{1, 1, 0, 55}, Linha(100, 1), [&] {
            ++pedidos;
            return std::string("MAT-1");
        });
        EXPECT_EQ(pedidos, c.pedidos);
    }
}

// A chain whose backward walk loops although the forward walk ends.
TEST(CustoUnitario, OrigemQueVoltaParaComErro) {
    // Each direction needs its own loop check: forward ends at once, while backward alternates
    // between 1 and 2 for as long as it is asked.
    class Torta : public CadeiaEmMemoria {
        std::optional<NotaCadeia> NotaComplementar(const NotaCadeia&) override { return std::nullopt; }
        std::optional<NotaCadeia> NotaOrigem(const NotaCadeia& n) override {
            return NotaCadeia{n.sequencial == 1 ? 2.0 : 1.0, n.empresa, n.devolucao, n.cliFor};
        }
    } cadeia;
    EXPECT_THROW(CustoUnitario(cadeia, NotaCadeia{1, 1, 0, 55}, Linha(100, 1), "MAT-1"), ErroCadeiaComplemento);
}

TEST(QuantidadeCompraAlterada, ComparaComQuatroCasas) {
    // In ten-thousandths 1.00004 is 10000.4 and rounds to 10000, equal to 1.0, while 1.00005 is
    // 10000.5 and rounds up to 10001.
    EXPECT_FALSE(QuantidadeCompraAlterada(1.00004, 1.0));
    EXPECT_TRUE(QuantidadeCompraAlterada(1.00005, 1.0));
    EXPECT_TRUE(QuantidadeCompraAlterada(2, 1));
}

TEST(ValidaQuantidadeEstoque, ServicoDispensa) {
    struct Caso { double qtde; std::string tipo; bool recusa; };
    // A negative quantity is refused even with an empty type, S is exempt at zero, and 0.001
    // passes because the quantity is not rounded to two decimals first.
    const Caso casos[] = {{0, "M", true}, {-1, "", true}, {0, "S", false}, {0.001, "M", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo + std::to_string(c.qtde));
        const auto m = ValidaQuantidadeEstoque(c.qtde, c.tipo);
        EXPECT_EQ(m.has_value(), c.recusa);
        if (m) { EXPECT_EQ(*m, "Quantidade de estoque deve ser maior que ZERO !"); }
    }
}
