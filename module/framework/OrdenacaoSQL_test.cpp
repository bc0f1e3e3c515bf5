/*
 * Pins the exact text that the sort rewrites produce, covering identifier quoting, the text form,
 * the alternating direction and the line form. The text-form tests feed each result back into the
 * next call, as repeated title clicks would, so they also show that orders do not pile up. The
 * line form runs from a table of before and after line lists.
 */
#include "OrdenacaoSQL.h"

#include <gtest/gtest.h>

namespace {

using ordenacao::MarcadorWhereQuando;

db::SqlLines linhas(std::initializer_list<std::string> l) { return db::SqlLines(l); }

TEST(OrdenacaoSQL, AspasDobramAspasInternas) {
    EXPECT_EQ(ordenacao::AspasIdentificador("NOME"), "\"NOME\"");
    // Three characters become six: the two outer quotes, A, the inner quote twice, and B.
    EXPECT_EQ(ordenacao::AspasIdentificador("A\"B"), "\"A\"\"B\"");
    // The quote in the name comes out doubled, so the rest of the text stays inside the
    // identifier.
    EXPECT_EQ(ordenacao::AspasIdentificador("x\"; DROP TABLE t; --"), "\"x\"\"; DROP TABLE t; --\"");
}

TEST(OrdenacaoSQL, TextoSemMarcadorEnvolveEComMarcadorSoTrocaOrdem) {
    db::SqlLines sql = linhas({"SELECT A, B", "  FROM T"});
    ordenacao::OrdenaPorTexto(sql, "ORDER BY \"A\"");
    EXPECT_EQ(sql.text(), "SELECT * FROM (SELECT A, B\n  FROM T\n) X\n/* Clausula ORDER BY */\nORDER BY \"A\"\n");
    // The second sort finds the marker left by the first, so it cuts there and adds no second
    // wrapper.
    ordenacao::OrdenaPorTexto(sql, "ORDER BY \"B\"");
    EXPECT_EQ(sql.text(), "SELECT * FROM (SELECT A, B\n  FROM T\n) X\n/* Clausula ORDER BY */\nORDER BY \"B\"\n");
}

TEST(OrdenacaoSQL, DirecaoAlternaNoMesmoCampoEComecaAscendenteEmOutro) {
    db::SqlLines sql = linhas({"SELECT A, B FROM T"});
    std::vector<std::string> vistos;
    // A goes ascending, descending, ascending; B then starts ascending because the text is ordered
    // by A.
    for (const char* campo : {"\"A\"", "\"A\"", "\"A\"", "\"B\""}) {
        const std::string direcao = ordenacao::DirecaoAlternada(sql, campo);
        vistos.push_back(direcao);
        ordenacao::OrdenaPorTexto(sql, std::string("ORDER BY ") + campo + direcao);
    }
    EXPECT_EQ(vistos, (std::vector<std::string>{ordenacao::SufixoAsc, ordenacao::SufixoDesc, ordenacao::SufixoAsc,
                                                ordenacao::SufixoAsc}));
    // The wrapped select takes two lines, as its own line ends before the closing parenthesis; the
    // marker and the order line make four, putting the order at index 3.
    EXPECT_EQ(sql.count(), 4);
    EXPECT_EQ(sql.line(3), "ORDER BY \"B\" ASC /* ORDER ASC */");
}

struct CasoLinhas {
    const char* nome;
    std::vector<std::string> antes;
    MarcadorWhereQuando quando;
    std::vector<std::string> depois;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages.
void PrintTo(const CasoLinhas& c, std::ostream* os) { *os << c.nome; }

class OrdenacaoPorLinhas : public ::testing::TestWithParam<CasoLinhas> {};

TEST_P(OrdenacaoPorLinhas, Reescreve) {
    const CasoLinhas& c = GetParam();
    db::SqlLines sql;
    for (const auto& l : c.antes) sql.add(l);
    ordenacao::OrdenaPorLinhas(sql, "ORDER BY \"X\"", c.quando);
    EXPECT_EQ(sql.lines(), c.depois);
}

// The last lambda names each test after its case, so the names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, OrdenacaoPorLinhas,
    ::testing::Values(
        // The list form: the WHERE marker goes in only when the text has none.
        CasoLinhas{"SemMarcadores", {"SELECT * FROM T"}, MarcadorWhereQuando::TextoSemMarcador,
                   {"SELECT * FROM T", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"X\""}},
        CasoLinhas{"ComWhereEOrderBy",
                   {"SELECT * FROM T", "/* Clausula WHERE */", "WHERE A = 1", "/* Clausula ORDER BY */",
                    "ORDER BY \"Y\""},
                   MarcadorWhereQuando::TextoSemMarcador,
                   {"SELECT * FROM T", "/* Clausula WHERE */", "WHERE A = 1", "/* Clausula ORDER BY */",
                    "ORDER BY \"X\""}},
        // A marker on the very first line is not cut.
        CasoLinhas{"MarcadorNaPrimeiraLinha", {"/* Clausula ORDER BY */ SELECT * FROM T"},
                   MarcadorWhereQuando::TextoSemMarcador,
                   {"/* Clausula ORDER BY */ SELECT * FROM T", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                    "ORDER BY \"X\""}},
        // The detail form: the WHERE marker goes in exactly when nothing was cut.
        CasoLinhas{"DetalheSemCorte", {"SELECT * FROM T", "/* Clausula WHERE */"},
                   MarcadorWhereQuando::OrderBySemCorte,
                   {"SELECT * FROM T", "/* Clausula WHERE */", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                    "ORDER BY \"X\""}},
        CasoLinhas{"DetalheComCorte", {"SELECT * FROM T", "/* Clausula ORDER BY */", "ORDER BY \"Y\""},
                   MarcadorWhereQuando::OrderBySemCorte,
                   {"SELECT * FROM T", "/* Clausula ORDER BY */", "ORDER BY \"X\""}}),
    [](const ::testing::TestParamInfo<CasoLinhas>& i) { return std::string(i.param.nome); });

} // namespace
