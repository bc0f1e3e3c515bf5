#include "RegrasCustos.h"

#include <gtest/gtest.h>

namespace {

using custos::EntradaObjetoCusto;

TEST(RegrasCustos, CostObjectInputFollowsTheAccount) {
    struct Caso {
        int centro, objetos;
        EntradaObjetoCusto esperado;
    };
    const Caso casos[] = {
        {1, 1, EntradaObjetoCusto::Fixa},     // one listed cost object: filled and locked
        {1, 0, EntradaObjetoCusto::Livre},    // cost centre, nothing listed: any cost object
        {1, 2, EntradaObjetoCusto::Livre},    // several listed: the user picks one of them
        {2, 1, EntradaObjetoCusto::Livre},    // a flag other than 1 still takes a cost centre
        {0, 1, EntradaObjetoCusto::Fechada},  // no cost centre, whatever is listed
        {0, 0, EntradaObjetoCusto::Fechada},  // also an account that was not found
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::EntradaDaConta(c.centro, c.objetos), c.esperado) << c.centro << "/" << c.objetos;
}

TEST(RegrasCustos, UnfoundCodeIsRefusedUnlessTheAccountDecides) {
    struct Caso {
        bool unificado;
        int objetos;
        bool recusa;
    };
    const Caso casos[] = {
        {false, 0, true}, {false, 5, true},                  // classic chart: always refused
        {true, 0, false}, {true, 1, false}, {true, 2, true},  // unified: only with several cost objects
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::RecusaNaoEncontrado(c.unificado, c.objetos), c.recusa) << c.unificado << "/" << c.objetos;
}

TEST(RegrasCustos, EntryDateBeforeTheCostStartIsRefused) {
    struct Caso {
        std::optional<double> inicio, entrada;
        bool recusa;
    };
    const Caso casos[] = {
        {46000, 45999, true},               // one day before the configured date
        {46000, 46000, false},              // the same day passes
        {46000, 46001, false},
        {std::nullopt, 45000, false},       // no configured date: no gate
        {46000, std::nullopt, false},       // no entry date yet
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::EntradaAntesDoCusto(c.inicio, c.entrada), c.recusa)
            << c.inicio.value_or(-1) << "/" << c.entrada.value_or(-1);
}

TEST(RegrasCustos, NoBalanceLeftOnlyWhenFullyDistributed) {
    struct Caso {
        double aDistribuir, distribuido;
        bool semSaldo;
    };
    const Caso casos[] = {
        {0, 100, true},
        {0.1 + 0.2 - 0.3, 100, true},   // a rest below the cent counts as none
        {0, 0, false},                  // an invoice of total 0 without rows still opens a row
        {0.01, 99.99, false},
        {-20, 120, false},              // over-distributed: adding stays allowed
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::SemSaldo(c.aDistribuir, c.distribuido), c.semSaldo) << c.aDistribuir << "/" << c.distribuido;
}

TEST(RegrasCustos, DistributionMatchesTheTotalAsShownWithTwoDecimals) {
    struct Caso {
        double distribuido, total;
        bool confere;
    };
    const Caso casos[] = {
        {100, 100, true},
        {0.1 + 0.2, 0.3, true},          // binary noise does not count
        {99.999, 100, true},             // both show 100,00
        {99.99, 100, false},
        {50, 100, false},
        {1234567.89, 1234567.89, true},  // thousands separators on both sides
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::RateioConfere(c.distribuido, c.total), c.confere) << c.distribuido << "/" << c.total;
}

TEST(RegrasCustos, ItemDistributionExpectsTheItemValueAsShown) {
    using custos::ValoresRateioItem;
    struct Caso {
        const char* nome;
        ValoresRateioItem valores;
        double distribuido;
        double esperado;
        bool confere;
    };
    // valorTotal, descontoNota, valorFrete, despesasAcessorias, descontosNota, totalProdutosNota, valorServicoNota
    const Caso casos[] = {
        {"igual", {100, 0, 0, 0, 0, 100, 0}, 100, 100, true},
        {"resto que mostra zero", {100, 0, 0, 0, 0, 100, 0}, 99.996, 100, true},
        {"resto de um centavo", {100, 0, 0, 0, 0, 100, 0}, 99.994, 100, false},
        {"frete e despesas", {100, 0, 7.5, 2.5, 0, 100, 0}, 110, 110, true},
        {"desconto da nota", {100, 10, 0, 0, 10, 100, 0}, 90, 90, true},
        // No invoice discount, or no products and services: the item's share is not taken.
        {"sem desconto na nota", {100, 10, 0, 0, 0, 100, 0}, 100, 100, true},
        {"nota sem total", {100, 10, 0, 0, 10, 0, 0}, 100, 100, true},
        {"servicos contam", {100, 10, 0, 0, 10, 0, 50}, 90, 90, true},
        {"nada distribuido", {100, 0, 0, 0, 0, 100, 0}, 0, 100, false},
    };
    for (const Caso& c : casos) {
        EXPECT_DOUBLE_EQ(custos::ValorEsperadoRateioItem(c.valores), c.esperado) << c.nome;
        const custos::ConferenciaRateio r = custos::ConfereRateioItem(c.distribuido, c.valores);
        EXPECT_EQ(r.confere, c.confere) << c.nome;
        EXPECT_EQ(r.esperado, custos::TextoRateio(c.esperado)) << c.nome;
    }
    // An item whose total is 0 expects nothing that any distribution shows.
    const custos::ConferenciaRateio zero = custos::ConfereRateioItem(0, {0, 0, 5, 0, 0, 100, 0});
    EXPECT_FALSE(zero.confere);
    EXPECT_EQ(zero.esperado, "");
    EXPECT_EQ(custos::MensagemRateioItem(zero),
              "O total do rateio custo ( " + custos::TextoRateio(0) + " ) não confere com o \r\nvalor da nota (  ) !");
}

TEST(RegrasCustos, PermissionToChangeTheDistribution) {
    using custos::PermissaoDistribuicao;
    using T = custos::TituloDistribuicao;
    struct Caso {
        const char* nome;
        std::optional<int> permite, alterar;
        bool aprovacao;
        std::vector<T> titulos;
        PermissaoDistribuicao esperado;
    };
    const std::vector<T> segundoAprovado = {{"", "T"}, {"A", "T"}};
    const Caso casos[] = {
        {"no employee row", std::nullopt, std::nullopt, false, {}, PermissaoDistribuicao::SemPermissao},
        {"delete flag off", 0, 1, false, {}, PermissaoDistribuicao::SemPermissao},
        {"delete flag on, no approval", 1, 0, false, segundoAprovado, PermissaoDistribuicao::Permitida},
        {"second title approved, change flag off", 1, 0, true, segundoAprovado, PermissaoDistribuicao::TituloAprovado},
        {"endorsed title, change flag off", 1, 0, true, {{"V", "M"}}, PermissaoDistribuicao::TituloAprovado},
        {"approved title, change flag on", 1, 1, true, segundoAprovado, PermissaoDistribuicao::Permitida},
        {"approved title of origin P", 1, 0, true, {{"A", "P"}}, PermissaoDistribuicao::Permitida},
        {"titles not approved", 1, 0, true, {{"", "T"}, {"R", "T"}}, PermissaoDistribuicao::Permitida},
        {"delete flag off wins over titles", 0, 0, true, segundoAprovado, PermissaoDistribuicao::SemPermissao},
    };
    for (const auto& c : casos)
        EXPECT_EQ(custos::PermissaoAlterarDistribuicao(c.permite, c.alterar, c.aprovacao, c.titulos), c.esperado)
            << c.nome;
}

} // namespace
