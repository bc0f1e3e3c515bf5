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

} // namespace
