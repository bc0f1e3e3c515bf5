// The demo's route-monitoring service, as the module sends the demo's load
// 9301 as a trip and cancels it, and what it refuses.
#include <cstdlib>

#include <gtest/gtest.h>

#include "integrations/U_IntegracaoMonitoramento.h"
#include "peers/testing/DemoServicos.h"

namespace peers::testing {
namespace {

using core::Variant;

// Has to be the same text on both sides, since the service compares the SOAPAction and the
// element's namespace with it exactly.
constexpr const char* kNamespace = "http://127.0.0.1:8095/sivirafull/Service.asmx";

class Rotas : public DemoServicos {
protected:
    // The variable is set before a test calls serve, because the service reads it once, in its
    // constructor.
    void SetUp() override {
        DemoServicos::SetUp();
        ::setenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", kNamespace, 1);
    }
    void TearDown() override {
        ::unsetenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE");
        DemoServicos::TearDown();
    }
    int empresa() {
        return valor("SELECT CODIGO_EMPRESA FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO = 'R'").toInt();
    }
    // The column name is joined into the SQL as it comes, so pass only literal names.
    std::string carga(const std::string& coluna) {
        return valor("SELECT " + coluna + " FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9301").toString();
    }
};

TEST_F(Rotas, TheLoadIsImportedAsATripOnceAndCancelledOnce) {
    serve(CriaRotas);
    sessao();
    const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(true, 9301, empresa());
    // The module's message is the answer's Id, a dash and its Mensagem. 4500 is the start of the
    // sequence, so this also relies on the demo's rows holding no protocol from 4500 up.
    EXPECT_EQ(r.mensagem, "4500 - Viagem importada com sucesso: 2 entregas, 2 notas fiscais.");
    EXPECT_EQ(carga("STATUS_MONITORAMENTO"), "A");
    EXPECT_EQ(carga("PROTOCOLO_ENVIO_MONI"), "4500");
    EXPECT_NE(carga("XML_RETORNO_MONITORAMENTO").find("<Id>4500</Id>"), std::string::npos);
    // The same load again is the trip already imported.
    EXPECT_EQ(rotas::EnviarViagemMonitoramento(false, 9301, empresa()).mensagem, "4500 - Viagem 9301 já importada.");

    const rotas::ResultadoEnvio c = rotas::CancelarViagemMonitoramento(4500, "9301", "", true, empresa());
    // 4501 shows that the repeated import took no number: the cancellation gets the one right
    // after the trip's.
    EXPECT_EQ(c.mensagem, "4501 - Viagem 4500 cancelada.");
    EXPECT_EQ(carga("STATUS_MONITORAMENTO"), "C");
    // The trip is still known after its cancellation, so the reason differs from that of the
    // unknown number 77 below.
    EXPECT_EQ(rotas::CancelarViagemMonitoramento(4500, "9301", "", true, empresa()).mensagem,
              "0 - Viagem 4500 já está cancelada.");
    EXPECT_EQ(rotas::CancelarViagemMonitoramento(77, "9301", "", false, empresa()).mensagem,
              "0 - Viagem 77 não encontrada.");
}

TEST_F(Rotas, AnotherPasswordOrNamespaceIsRefused) {
    serve(CriaRotas);
    // The order matters: the service has already read the old password when the row changes, so
    // the module sends one that the service does not hold.
    dono("UPDATE VELTA_VEN.PARAMETROS SET WEB_SERVICE_SENHA = 'outra-senha' WHERE LAYOUT_INTEGRACAO = 'R'");
    sessao();
    EXPECT_EQ(rotas::EnviarViagemMonitoramento(true, 9301, empresa()).mensagem, "0 - Login ou senha inválidos.");
    EXPECT_EQ(carga("STATUS_MONITORAMENTO"), "P");

    ::setenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", "http://outro/sivirafull/Service.asmx", 1);
    // The module picks up the new namespace on this call while the running service keeps its first
    // one. The SOAPAction check comes before the login, so the fault is about the header although
    // the password is wrong too.
    const std::string m = rotas::EnviarViagemMonitoramento(false, 9301, empresa()).mensagem;
    EXPECT_EQ(m, "Falha no envio do XML. Erro: Server did not recognize the value of HTTP Header SOAPAction: "
                 "http://outro/sivirafull/Service.asmx/ImportarViagem.");
}

// A trip without deliveries, or without its estimates, gets Id 0 and the reason.
TEST_F(Rotas, ATripWithoutItsRequiredPartsGetsIdZeroAndTheReason) {
    serve(CriaRotas);
    sessao();
    rotas::SiviraFullWebServiceSoap cliente(
        valor("SELECT WEB_SERVICE_URL FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO = 'R'").toString(), kNamespace);
    // The trip is completed one part at a time, following the order of the checks in importa, so
    // each call gets past the previous refusal and meets the next.
    auto viagem = rotas::Objeto::Viagem();
    viagem->setTexto("Identificador", "77");
    auto r = cliente.ImportarViagem("vortalix", kSenha, *viagem);
    EXPECT_EQ((*r)["Id"].inteiro, 0);
    EXPECT_EQ((*r)["Mensagem"].texto, "EstimativaInicio e EstimativaFim devem ser datas e horas válidas.");
    // Only the dates are added here, which moves the refusal on to the missing deliveries.
    viagem->setDataHora("EstimativaInicio", core::encodeDate(2026, 3, 2));
    viagem->setDataHora("EstimativaFim", core::encodeDate(2026, 3, 3));
    r = cliente.ImportarViagem("vortalix", kSenha, *viagem);
    EXPECT_EQ((*r)["Mensagem"].texto, "A viagem não tem entregas.");
    viagem->adiciona("Entregas", rotas::Objeto::Entrega());
    r = cliente.ImportarViagem("vortalix", kSenha, *viagem);
    EXPECT_EQ((*r)["Mensagem"].texto, "A entrega 1 não tem notas fiscais.");
}

} // namespace
} // namespace peers::testing
