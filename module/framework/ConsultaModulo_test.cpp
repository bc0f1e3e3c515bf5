// The module's connection: the framework names it, its queries run on it, and
// the routines below the framework run on it too without being told by a screen.
#include "framework/ConsultaModulo.h"

#include <gtest/gtest.h>

#include "framework/testing/BancoTeste.h"
#include "routines/Funcoes.h"

namespace {

using framework::testing::TelaTeste;

TEST(ConexaoModulo, TheRoutinesKnowTheFrameworksConnectionBeforeAnyScreen) {
    EXPECT_EQ(Funcoes::ConexaoModulo(), framework::kConexaoModulo);
}

class ConsultaModuloTeste : public TelaTeste {};

TEST_F(ConsultaModuloTeste, FrameworkQueriesAndRoutinesReadTheSameConnection) {
    banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (41, 'Quarenta e Um', 'PR')");

    auto q = framework::ConsultaModulo("SELECT UF FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :C", "Q_Uf");
    EXPECT_EQ(q->databaseName(), framework::kConexaoModulo);
    q->paramByName("C").setAsInteger(41);
    q->open();
    EXPECT_EQ(q->fieldByName("UF").asString(), "PR");

    db::Query propria("Q_Propria");
    EXPECT_EQ(framework::NaConexaoModulo(propria).databaseName(), framework::kConexaoModulo);

    EXPECT_EQ(Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 41).toString(),
              "Quarenta e Um");
}

} // namespace
