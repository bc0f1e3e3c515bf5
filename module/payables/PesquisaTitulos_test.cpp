// The list filter of payable titles: state boxes to blocks, the search fields'
// operators and values, and the approval lock.
#include "PesquisaTitulos.h"

#include <gtest/gtest.h>

namespace {

using Pagar::CaixaPesquisa;

// Covers all eight combinations of the three boxes, so a changed branch cannot go unnoticed.
TEST(PesquisaTitulos, TabelaDosEstados) {
    struct Caso {
        bool a, l, v;
        std::vector<std::string> blocos;
    };
    const Caso casos[] = {
        {true, false, false, {"CRITERIO-A", "CRITERIO-B"}},
        {true, true, false, {"CRITERIO-F"}},
        {true, false, true, {"CRITERIO-A"}},
        {false, true, false, {"CRITERIO-D"}},
        {false, true, true, {"CRITERIO-C"}},
        {false, false, true, {"CRITERIO-A", "CRITERIO-C"}},
        {true, true, true, {}},
        {false, false, false, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Pagar::BlocosDoEstado(c.a, c.l, c.v), c.blocos) << c.a << c.l << c.v;
}

TEST(PesquisaTitulos, OperadoresPorCampo) {
    const std::vector<std::string> comparacao = {"=", "<", "<=", ">", ">=", "<>"};
    for (int i = 0; i < static_cast<int>(Pagar::CamposPesquisa().size()); ++i) {
        // The index rule is written out again here, so moving a field in the table without
        // adapting its operators fails the test.
        const bool soComparacao = i == 1 || (i >= 6 && i <= 9);
        const auto& ops = Pagar::OperadoresDoCampo(i);
        if (soComparacao) EXPECT_EQ(ops, comparacao) << i;
        else EXPECT_EQ(ops.front(), "Contendo") << i;
        // Compares only the nine characters of "CRITERIO-"; the two-digit form is checked below
        // with 7, which needs a leading zero, and 10, which does not.
        EXPECT_EQ(Pagar::BlocoDoCampo(i).substr(0, 9), "CRITERIO-");
    }
    EXPECT_EQ(Pagar::BlocoDoCampo(7), "CRITERIO-07");
    EXPECT_EQ(Pagar::BlocoDoCampo(10), "CRITERIO-10");
    // Wrapped in a string so that the text is compared and not the pointer.
    EXPECT_EQ(std::string(Pagar::CamposPesquisa()[10].nome), "Código Fornecedor");
}

TEST(PesquisaTitulos, SoOperadoresDaListaChegamAoSQL) {
    struct Caso {
        int campo;
        const char* operador;
        std::optional<std::string> sql;
    };
    // "Contendo" is refused for field 9 because the value field only compares, though field 0
    // accepts it. Field 11 is one past the last; its "=" is in the text list, so only the range
    // check can reject it. Text that merely begins with an operator is refused as well, since the
    // whole text must equal a list entry.
    const Caso casos[] = {
        {0, "Contendo", "LIKE"}, {4, "Iniciado", "LIKE"}, {5, "Finalizado", "LIKE"}, {9, ">=", ">="},
        {7, "<>", "<>"},         {1, "=", "="},            {9, "Contendo", std::nullopt},
        {0, "= 1 OR 1", std::nullopt}, {0, "", std::nullopt}, {11, "=", std::nullopt}, {-1, "=", std::nullopt},
    };
    for (const Caso& c : casos) EXPECT_EQ(Pagar::OperadorSQL(c.campo, c.operador), c.sql) << c.operador;
}

TEST(PesquisaTitulos, ValorDaPesquisa) {
    struct Caso {
        const char* texto;
        CaixaPesquisa caixa;
        const char* operador;
        const char* valor;
    };
    // The accented cases require the case change to reach beyond ASCII: "ação" becomes "AÇÃO".
    // With ">=" the value stays "100", without any "%".
    const Caso casos[] = {
        {" abc ", CaixaPesquisa::Maiusculas, "Iniciado", "ABC%"},
        {"Abç", CaixaPesquisa::Minusculas, "Contendo", "%abç%"},
        {" Ab ", CaixaPesquisa::Identico, "Finalizado", "%Ab"},
        {"100", CaixaPesquisa::Maiusculas, ">=", "100"},
        {"ação", CaixaPesquisa::Maiusculas, "=", "AÇÃO"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Pagar::ValorPesquisa(c.texto, c.caixa, c.operador), c.valor) << c.texto;
}

TEST(PesquisaTitulos, TravaDeAprovacao) {
    struct Caso {
        int aprovacoes, vistos;
        std::optional<double> parametro;
        bool editavel;
    };
    // A negative count is treated as no approval, so {-1, 0} stays editable without the parameter.
    // Once a step exists, a missing parameter and 0.0 both lock the title, and any other value,
    // such as 2.0, unlocks it.
    const Caso casos[] = {
        {0, 0, std::nullopt, true}, {1, 0, std::nullopt, false}, {0, 2, 0.0, false},
        {1, 1, 1.0, true},          {0, 1, 2.0, true},           {-1, 0, std::nullopt, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Pagar::TituloEditavel(c.aprovacoes, c.vistos, c.parametro), c.editavel) << c.aprovacoes << c.vistos;
}

TEST(PesquisaTitulos, OrigensDoDetalhe) {
    struct Caso {
        const char* origem;
        bool academico, adiantamento;
        bool grupo;
        std::array<bool, 8> itens;
    };
    // Compare the first and third cases: both run without the academic setting, but item 5 is off
    // for "D" and on for "O". Item 2 follows the last argument in each case, and items 6 and 7 are
    // always opposite.
    const Caso casos[] = {
        {"D", false, false, true, {true, true, false, true, true, false, false, true}},
        {"D", true, true, true, {true, true, true, true, true, true, true, false}},
        {"O", false, true, false, {true, true, true, true, true, true, false, true}},
        {"M", true, false, true, {true, true, false, true, true, true, true, false}},
    };
    for (const Caso& c : casos) {
        const auto r = Pagar::OrigensDoTitulo(c.origem, c.academico, c.adiantamento);
        // Group and items are checked separately, because a switched-off group still carries
        // computed items.
        EXPECT_EQ(r.grupo, c.grupo) << c.origem;
        EXPECT_EQ(r.itens, c.itens) << c.origem << c.academico << c.adiantamento;
    }
}

} // namespace
