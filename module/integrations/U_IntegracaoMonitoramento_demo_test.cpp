// The demo's load of the route-monitoring SOAP service, sent to a fake
// endpoint on 127.0.0.1 in place of the demo address: the trip, its stops by
// shipment customer and the lot summary of the boxed line.
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "core/datetime.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/Soap.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using core::Variant;

constexpr const char* kPapel = "Papel-Rotas-4";
constexpr const char* kSenha = "Senha-Demo-Rotas-7";

// One send from end to end: the demo database, the address in PARAMETROS, a session of the DEMO
// user, then the request as received and the status stored on the load.
TEST(RotasDemo, ORomaneioDoDemoEnviaAViagem) {
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
    auto opcoes = suitedb::testing::opcoesDemoPequena(kSenha);
    // The expected expiry further down is a fixed text, 2026-03-30, so the demo's base date is
    // fixed as well and does not follow the day of the run.
    opcoes.dataBase = core::encodeDate(2026, 3, 2);
    suitedb::testing::DemoPequena demo(opcoes);

    net::testing::ServicoFalso servico;
    const std::string url = servico.url("/monitoramento/R/Service.asmx");
    ::setenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", "http://www.provedor-rotas.com.br/sivirafull/Service.asmx", 1);
    // The Id and Mensagem of this reply come back joined in the result's message, "4512 - Viagem
    // importada".
    servico.rota("POST", "/monitoramento/R/Service.asmx",
                 {.corpo = R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
                           R"(<ImportarViagemResponse xmlns="x"><ImportarViagemResult><Id>4512</Id>)"
                           R"(<Mensagem>Viagem importada</Mensagem></ImportarViagemResult></ImportarViagemResponse>)"
                           R"(</soap:Body></soap:Envelope>)",
                  .tipo = "text/xml"});
    int empresa = 0;
    {
        // The owner's session is needed to change PARAMETROS and lives just in this block, closed
        // before the DEMO user enters. The update points the company to the fake service.
        db::sqlite::Session dono = demo.dono();
        empresa = dono.selectValue("SELECT CODIGO_EMPRESA FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO = 'R'")
                      .toInt();
        dono.execute("UPDATE VELTA_VEN.PARAMETROS SET WEB_SERVICE_URL = :1 WHERE LAYOUT_INTEGRACAO = 'R'",
                     {Variant(url)});
    }
    ASSERT_GT(empresa, 0);
    auto sessao = demo.entra("DEMO", kPapel);
    // The module's connection name is tied to the DEMO user's session, so the send runs with that
    // user's rights and not the owner's.
    db::Database modulo(framework::kConexaoModulo);
    modulo.adopt(sessao.handle());

    const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(true, 9301, empresa);
    EXPECT_EQ(r.mensagem, "4512 - Viagem importada");
    // An ASSERT and not an EXPECT, because the next lines read the first request by its index.
    ASSERT_EQ(servico.requisicoes().size(), 1u);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(servico.requisicoes()[0].corpo.c_str()));
    pugi::xml_node viagem =
        soap::Filho(soap::Filho(soap::Filho(soap::Filho(doc, "Envelope"), "Body"), "ImportarViagem"), "Viagem");
    // Two stops (the second order goes to its shipment customer) with their
    // invoice and line: the boxed line weighs its lots and their tare, the
    // other its shipped quantity and packaging weights.
    std::ostringstream resumo;
    // One line for each item: stop, invoice, gross weight and expiry, separated by blanks. An
    // extra or missing stop, invoice or item therefore shows up in the one comparison below.
    for (pugi::xml_node e : soap::Filho(viagem, "Entregas").children("Entrega"))
        for (pugi::xml_node n : soap::Filho(e, "NotasFiscais").children("NotaFiscal"))
            for (pugi::xml_node i : soap::Filho(n, "Itens").children("Item"))
                resumo << soap::Filho(e, "Sequencia").text().as_string() << " "
                       << soap::Filho(n, "Numero").text().as_string() << " "
                       << soap::Filho(i, "PesoTotalBruto").text().as_string() << " "
                       << soap::Filho(i, "ValidoAte").text().as_string() << "\n";
    // The blank at the end of the second line is wanted: its item has an empty ValidoAte, and the
    // separator is written all the same.
    EXPECT_EQ(resumo.str(), "1 33001 49.8 2026-03-30T00:00:00.000Z\n"
                            "2 33002 35.1 \n");
    EXPECT_EQ(sessao.selectValue("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9301")
                  .toString(),
              "A");
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    ::unsetenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE");
}

} // namespace
