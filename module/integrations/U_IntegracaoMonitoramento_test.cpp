// The route-monitoring SOAP service against a fake endpoint on 127.0.0.1 that
// checks the SOAPAction and parses the body: the trip of a fixture load, the
// stored copies, the replies and faults, the parameter messages.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "core/format.h"
#include "integrations/Soap.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/testing/MonitoramentoTeste.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;
using net::testing::Resposta;

const std::string kCaminho = "/sivirafull/Service.asmx";

// Builds a reply of the service in its usual nesting, operation "Response" around operation
// "Result". The id and message are pasted in without escaping, so they must not hold markup
// characters. The namespace "ns" is deliberately not the address, which lets the stored reply be
// told apart from the received one.
std::string retorno(const char* operacao, const char* id, const char* mensagem) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><)") +
           operacao + R"(Response xmlns="ns"><)" + operacao + "Result><Id>" + id + "</Id><Mensagem>" + mensagem +
           "</Mensagem><Identificador>900</Identificador></" + operacao + "Result></" + operacao +
           "Response></soap:Body></soap:Envelope>";
}

// Load 900 with two stops: orders 7001 and 7002 of customer 501 at the customer's own address, and
// order 7003 of the same customer at delivery place 61. The tests change this load through SQL and
// read the result from the request the fake service recorded or from the ROMANEIO columns.
class Rotas : public MonitoramentoTeste {
protected:
    // The base class goes first, since the rows below are added to its load and orders and the
    // address comes from its fake service.
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        url = servico.url(kCaminho);
        // The contract namespace, here the address the fake service is reached at.
        ::setenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", url.c_str(), 1);
        // Several of these values are looked for later: 77 as the Anomalia of a cancellation, -18
        // as TemperaturaMinima and the password both in the request and as absent from the stored
        // copy.
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
                "WEB_SERVICE_URL = :1, WEB_SERVICE_USUARIO = 'rotas', WEB_SERVICE_SENHA = 'senha-rotas-9', "
                "CODIGO_CANCELAMENTO = '77', TEMPERATURA_MINIMA = -18, TEMPERATURA_MAXIMA = 4, "
                "TIPO_MONITORAMENTO = 'REFRIGERADO'",
                {Variant(url)});
        executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'VELTA', '11222333000144')");
        executa("UPDATE VELTA_FIS.EMPRESA SET CODIGO_MUNICIPIO = 4115200");
        // The description of the load's sales region is what the trip sends as Destino.
        executa("INSERT INTO VELTA_FIN.REGIAO_VENDA (CODIGO_REGIAO_VENDA, DESCRICAO) VALUES (5, 'NORTE DO PARANA')");
        executa("UPDATE VELTA_VEN.ROMANEIO SET CODIGO_REGIAO_VENDA = 5");
        // The last digit of the CGC is the code modulo 10, so customer 501 gets 44555666000101 and
        // 502 gets 44555666000102. The stop of a customer is recognised by that number in the
        // tests below.
        for (int c : {501, 502})
            executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, ENDERECO, NUMERO, "
                    "BAIRRO, CIDADE, LATITUDE, LONGITUDE) VALUES (:1, 801, 'CLIENTE ' || :1, '4455566600010' || "
                    "MOD(:1, 10), 'RUA A', '10', 'CENTRO', 'MARINGA', '-23.42', '-51.93')",
                    {Variant(c)});
        executa("INSERT INTO VELTA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, CIDADE, "
                "LATITUDE, LONGITUDE) VALUES (61, 501, 'AV B', '20', 'SARANDI', '-23.44', '-51.87')");
        // Two orders of customer 501 without a place, one of 501 at place 61.
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501, ORDEM_CARREGAMENTO = 1, "
                "DATA_ENTREGA = :1",
                {Variant::dateTime(core::encodeDateTime(2024, 1, 15, 10, 30, 0))});
        // Inserted after the update of all the orders above, which has no WHERE; the other way
        // round this order would lose its customer's loading position 2 and take 1.
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                "CODIGO_CLIENTE, ID_LOCAL_ENTREGA, ORDEM_CARREGAMENTO) VALUES (7003, 7003, 1, 900, 501, 61, 2)");
        // The amounts are chosen to show the rounding: 100.25 and 200.50 add up to 300.75, which a
        // stop writes as 300.8.
        for (auto [nota, pedido, valor] : std::vector<std::tuple<int, int, double>>{
                 {1, 7001, 100.25}, {2, 7002, 200.50}, {3, 7003, 10}})
            executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                    "SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO) VALUES (:1, 1, :1, '1', :2, "
                    "'I', :3, 10, 9)",
                    {Variant(nota), Variant(pedido), Variant(valor)});
        executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
                "VALUES (31, 'P31', 'PICANHA', 'KG')");
        // Just invoice 1 gets a line, the one the item checks and the lot summary below look at.
        executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO) VALUES (1, 1, 31, 2, 2.5, 49.9)");
        // The accepted reply is the default; a test that needs another one registers the same
        // route again.
        servico.rota("POST", kCaminho, {.corpo = retorno("ImportarViagem", "123", "Viagem importada"),
                                        .tipo = "text/xml"});
        // TZ belongs to the whole process, so its former value is kept for TearDown. tzset makes
        // the C library read the changed variable.
        if (const char* tz = std::getenv("TZ")) tzAntes = tz;
        ::setenv("TZ", "Etc/GMT+3", 1); // three hours behind UTC
        ::tzset();
    }
    // Puts back what SetUp and the tests changed in the process environment, so that the next test
    // does not inherit it. ROTAS_URL is set by the namespace test alone but removed here, also
    // when that test stops early.
    void TearDown() override {
        if (tzAntes) ::setenv("TZ", tzAntes->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        ::unsetenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE");
        ::unsetenv("VELTA_NOTASENTRADA_ROTAS_URL");
        MonitoramentoTeste::TearDown();
    }
    // Reads one column of load 900. The name is pasted into the statement, so it must be a column
    // name from the test itself; null comes back as an empty string and cannot be told from one.
    std::string coluna(const char* c) {
        const Variant v = valor(std::string("SELECT ") + c + " FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 900");
        return v.isNull() ? std::string() : v.toString();
    }
    std::string url;
    // Empty means that TZ was not set at all, in which case TearDown removes it instead of setting
    // it to an empty text.
    std::optional<std::string> tzAntes;
};

pugi::xml_node filho(pugi::xml_node n, const char* nome) { return soap::Filho(n, nome); }

// Follows one accepted trip through its three forms: the request on the wire, the copy stored on
// the load and the stored reply. They differ on purpose in the password, the dates and the fields
// not assigned.
TEST_F(Rotas, AViagemDoRomaneioEASuaCopia) {
    const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(true, 900, 1);
    // The status is the Id of the reply as a number, and the message joins Id and Mensagem with "
    // - ".
    EXPECT_EQ(r.status, 123);
    EXPECT_EQ(r.mensagem, "123 - Viagem importada");
    const auto q = servico.requisicoes();
    ASSERT_EQ(q.size(), 1u);
    // The SOAPAction is the namespace, a slash and the operation, and the quotation marks are part
    // of the header's value.
    EXPECT_EQ(q[0].cabecalho("SOAPAction"), "\"" + url + "/ImportarViagem\"");
    EXPECT_EQ(q[0].cabecalho("Content-Type"), "text/xml; charset=utf-8");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(q[0].corpo.c_str()));
    pugi::xml_node op = filho(filho(filho(doc, "Envelope"), "Body"), "ImportarViagem");
    ASSERT_TRUE(op);
    EXPECT_STREQ(op.attribute("xmlns").value(), url.c_str());
    EXPECT_STREQ(filho(op, "Senha").text().as_string(), "senha-rotas-9");
    pugi::xml_node v = filho(op, "Viagem");
    EXPECT_STREQ(filho(v, "Identificador").text().as_string(), "900");
    EXPECT_STREQ(filho(v, "Destino").text().as_string(), "NORTE DO PARANA");
    EXPECT_STREQ(filho(v, "TemperaturaMinima").text().as_string(), "-18");
    // On the wire the delivery date of the orders keeps its clock time and gets a "Z", with no
    // shift for the time zone.
    EXPECT_STREQ(filho(v, "EstimativaInicio").text().as_string(), "2024-01-15T10:30:00.000Z");
    // The trip's value sums every invoice of every stop (the customer's
    // invoices count on its own stop and on its place's).
    EXPECT_STREQ(filho(v, "Valor").text().as_string(), "611.5");
    // Never assigned: absent on the wire.
    EXPECT_FALSE(filho(v, "NumeroOrdemCarregamento"));
    // Two orders of one customer are one stop; the place's stop also lists
    // the customer's invoices without place.
    std::vector<pugi::xml_node> paradas;
    for (pugi::xml_node e : filho(v, "Entregas").children("Entrega")) paradas.push_back(e);
    ASSERT_EQ(paradas.size(), 2u);
    // Invoices 1 and 2 make 300.75, written with one decimal. The trip's 611.5 is 300.75 plus the
    // 310.75 of the second stop, summed before rounding; the rounded stops would give 611.6.
    EXPECT_STREQ(filho(paradas[0], "Valor").text().as_string(), "300.8");
    EXPECT_STREQ(filho(paradas[0], "Endereco").text().as_string(), "RUA A 10");
    // The range pugixml returns for named children has no size, so the invoices are counted by the
    // distance between its iterators.
    EXPECT_EQ(std::distance(filho(paradas[0], "NotasFiscais").children("NotaFiscal").begin(),
                            filho(paradas[0], "NotasFiscais").children("NotaFiscal").end()),
              2);
    // A stop at a delivery place carries the place's ID as its Codigo, where a stop at the
    // customer's own address carries the CGC.
    EXPECT_STREQ(filho(paradas[1], "Codigo").text().as_string(), "61");
    EXPECT_EQ(std::distance(filho(paradas[1], "NotasFiscais").children("NotaFiscal").begin(),
                            filho(paradas[1], "NotasFiscais").children("NotaFiscal").end()),
              3);
    // Goes down by the first child of each name, so this is the line of invoice 1 at the first
    // stop.
    pugi::xml_node item = filho(filho(filho(filho(paradas[0], "NotasFiscais"), "NotaFiscal"), "Itens"), "Item");
    EXPECT_STREQ(filho(item, "ValorUnitario").text().as_string(), "49.9");

    // The stored copy: recorded with status "A" and the protocol; the
    // password is not in it, the date in local time, every field written.
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "A");
    EXPECT_EQ(coluna("PROTOCOLO_ENVIO_MONI"), "123");
    const std::string copia = coluna("XML_ENVIO_MONITORAMENTO");
    // The result hands back the same text that was stored, so the absence of the password proved
    // below holds for xmlEnviado too.
    EXPECT_EQ(copia, r.xmlEnviado);
    EXPECT_EQ(copia.find("senha-rotas-9"), std::string::npos);
    EXPECT_NE(copia.find(R"(<Login xmlns="">rotas</Login><Senha xmlns=""/>)"), std::string::npos);
    // The same 10:30 "Z" of the request, read as UTC and written in the zone set by SetUp: three
    // hours behind gives 07:30.
    EXPECT_NE(copia.find("<EstimativaInicio>2024-01-15 07:30:00</EstimativaInicio>"), std::string::npos);
    // Fields not assigned are present here as empty elements or default values, though
    // NumeroOrdemCarregamento was absent from the request.
    EXPECT_NE(copia.find("<NumeroOrdemCarregamento/><QtdCaixas>0</QtdCaixas>"
                         "<PossuiOrdemEspecial>False</PossuiOrdemEspecial><InicioCarregamento/>"),
              std::string::npos);
    // The stored reply is written anew and is not the received text: the namespace is the
    // company's address in place of "ns", and the inner element is named "Response" where the
    // service sent "Result".
    EXPECT_EQ(coluna("XML_RETORNO_MONITORAMENTO"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
              "envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/"
              "XMLSchema-instance\"><soap:Body><ImportarViagemResponse xmlns=\"" +
                  url +
                  "\"><ImportarViagemResponse><Id>123</Id><Mensagem>Viagem importada</Mensagem><Identificador>900"
                  "</Identificador></ImportarViagemResponse></ImportarViagemResponse></soap:Body></soap:Envelope>");
    // Numbers go out with a point although the program's own setting is a comma, so the global
    // setting must be a comma again after a send.
    EXPECT_EQ(core::FormatSettings::global().decimalSeparator, ',');
}

// The request goes to the company's address (an IP address and a path of a
// proxy here) under the contract namespace, which makes the SOAPAction; the
// stored copies keep the company's address as their namespace.
TEST_F(Rotas, ONamespaceDoContratoNaoEOEnderecoDaEmpresa) {
    const std::string ns = "http://www.provedor-rotas.com.br/sivirafull/Service.asmx";
    // One combination of the two environment variables, with null for a variable that is not set.
    struct Caso {
        const char* nome;
        const char* namespaceProprio; // VELTA_NOTASENTRADA_ROTAS_NAMESPACE
        const char* enderecoPadrao;   // VELTA_NOTASENTRADA_ROTAS_URL
        std::string esperado;         // the namespace sent; empty: the send fails
    };
    // The first case gives both variables different values, so it proves that the namespace
    // variable wins; the second proves that the default service address steps in when that
    // variable is absent.
    const Caso casos[] = {
        {"namespace of its own", ns.c_str(), "http://10.0.0.9/outro/Service.asmx", ns},
        {"the default service address", nullptr, ns.c_str(), ns},
        {"neither set", nullptr, nullptr, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both variables are written or removed in every turn, so that nothing of the former case,
        // or of SetUp, remains.
        for (auto [nome, valor] : {std::pair{"VELTA_NOTASENTRADA_ROTAS_NAMESPACE", c.namespaceProprio},
                                   std::pair{"VELTA_NOTASENTRADA_ROTAS_URL", c.enderecoPadrao}}) {
            if (valor) ::setenv(nome, valor, 1);
            else ::unsetenv(nome);
        }
        servico.limpaRequisicoes();
        // A known status before each send. In the case without a namespace it must still be there
        // afterwards.
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P'");
        const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(true, 900, 1);
        const auto q = servico.requisicoes();
        // Without a namespace the send ends before any request, with an explaining message, and
        // the load keeps its status.
        if (c.esperado.empty()) {
            EXPECT_TRUE(q.empty());
            EXPECT_EQ(r.mensagem, "Falha no envio do XML. Erro: O namespace do serviço de monitoramento de rotas não "
                                  "foi configurado (VELTA_NOTASENTRADA_ROTAS_NAMESPACE).");
            EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "P");
            continue;
        }
        EXPECT_EQ(r.status, 123);
        ASSERT_EQ(q.size(), 1u);
        // Posted to the company's address (the fake service), in the contract's namespace.
        EXPECT_EQ(q[0].cabecalho("SOAPAction"), "\"" + c.esperado + "/ImportarViagem\"");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(q[0].corpo.c_str()));
        EXPECT_STREQ(filho(filho(filho(doc, "Envelope"), "Body"), "ImportarViagem").attribute("xmlns").value(),
                     c.esperado.c_str());
        // The stored copies are compared with the company's address, even in the cases where the
        // request itself carried the contract's namespace.
        EXPECT_NE(coluna("XML_ENVIO_MONITORAMENTO").find("<ImportarViagem xmlns=\"" + url + "\">"), std::string::npos);
        EXPECT_NE(coluna("XML_RETORNO_MONITORAMENTO").find("<ImportarViagemResponse xmlns=\"" + url + "\">"),
                  std::string::npos);
    }
    // The cancellation goes the same way.
    ::setenv("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", ns.c_str(), 1);
    // Drops the requests of the loop, so that the count below covers the cancellation alone.
    servico.limpaRequisicoes();
    servico.rota("POST", kCaminho, {.corpo = retorno("CancelarViagem", "9", "Cancelada"), .tipo = "text/xml"});
    EXPECT_EQ(rotas::CancelarViagemMonitoramento(123, "900", "", false, 1).status, 9);
    ASSERT_EQ(servico.requisicoes().size(), 1u);
    EXPECT_EQ(servico.requisicoes()[0].cabecalho("SOAPAction"), "\"" + ns + "/CancelarViagem\"");
}

// How a reply decides what is stored. A positive Id is accepted and gives status "A"; zero or a
// negative Id is a refusal and gives "P"; a SOAP fault or an HTTP error gives -1 and leaves the
// load's status as it was. The fault text repeats the password, which must come back masked in the
// message.
TEST_F(Rotas, RespostasEFalhasDoServico) {
    struct Caso {
        const char* nome;
        Resposta resposta;
        int status;
        // Null where just the start of the message is checked, as for the HTTP error, whose
        // remaining text is not fixed here.
        const char* mensagem;
        const char* gravado; // STATUS_MONITORAMENTO afterwards
    } casos[] = {
        {"aceita", {.corpo = retorno("ImportarViagem", "123", "ok"), .tipo = "text/xml"}, 123, "123 - ok", "A"},
        {"zero", {.corpo = retorno("ImportarViagem", "0", "placa"), .tipo = "text/xml"}, 0, "0 - placa", "P"},
        {"negativa", {.corpo = retorno("ImportarViagem", "-1", ""), .tipo = "text/xml"}, -1, "-1 - ", "P"},
        {"falha",
         {.status = 500,
          .corpo = R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><soap:Fault>)"
                   R"(<faultcode>soap:Server</faultcode><faultstring>Login senha-rotas-9 inválido</faultstring>)"
                   R"(</soap:Fault></soap:Body></soap:Envelope>)",
          .tipo = "text/xml"},
         -1, "Falha no envio do XML. Erro: Login ******** inválido", "X"},
        {"http", {.status = 503, .corpo = "indisponível", .tipo = "text/plain"}, -1, nullptr, "X"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // 'X' is a status none of the outcomes writes, so finding it afterwards proves that the
        // load was not touched. Protocol 5 is there to be seen removed.
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'X', PROTOCOLO_ENVIO_MONI = 5");
        servico.rota("POST", kCaminho, c.resposta);
        const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(true, 900, 1);
        EXPECT_EQ(r.status, c.status);
        if (c.mensagem) {
            EXPECT_EQ(r.mensagem, c.mensagem);
        } else {
            EXPECT_EQ(r.mensagem.rfind("Falha no envio do XML. Erro: ", 0), 0u);
        }
        EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), c.gravado);
        // A refused trip must not keep the protocol of an earlier one: the 5 written above becomes
        // null, which coluna reads as an empty string.
        if (std::string(c.gravado) == "P") {
            EXPECT_EQ(coluna("PROTOCOLO_ENVIO_MONI"), "");
        }
        // Checked for every outcome, because the faults and HTTP errors must restore the separator
        // too.
        EXPECT_EQ(core::FormatSettings::global().decimalSeparator, ',');
    }
}

// The parameters are checked before anything is sent, for the trip and the cancellation alike.
// Monitoring turned off or another layout ends quietly with an empty message; a missing address,
// user or password gives its own message.
TEST_F(Rotas, MensagensDosParametrosSemRequisicao) {
    struct Caso {
        const char* nome;
        // A piece of SQL placed after "UPDATE ... SET", which spoils one parameter of a complete
        // configuration.
        const char* ajuste;
        const char* mensagem;
    } casos[] = {
        {"sem monitoramento", "UTILIZA_MONITORAMENTO_VIAGEM = 0", ""},
        {"outro layout", "LAYOUT_INTEGRACAO = 'P'", ""},
        {"sem URL", "WEB_SERVICE_URL = NULL", "URL do webservice não está parametrizado!"},
        {"sem usuário", "WEB_SERVICE_USUARIO = NULL", "O Usuário do webservice não está parametrizado!"},
        {"sem senha", "WEB_SERVICE_SENHA = NULL", "A Senha do webservice não está parametrizado!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Makes the configuration complete again in each turn. Otherwise the null address of the
        // third case would remain and answer for the missing user of the fourth.
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
                "WEB_SERVICE_URL = :1, WEB_SERVICE_USUARIO = 'rotas', WEB_SERVICE_SENHA = 'senha-rotas-9'",
                {Variant(url)});
        executa(std::string("UPDATE VELTA_VEN.PARAMETROS SET ") + c.ajuste);
        servico.limpaRequisicoes();
        const rotas::ResultadoEnvio e = rotas::EnviarViagemMonitoramento(true, 900, 1);
        // Sent with the same parameters as the trip, to show that both operations share the checks
        // and messages.
        const rotas::ResultadoEnvio k = rotas::CancelarViagemMonitoramento(5, "900", "", true, 1);
        EXPECT_EQ(e.mensagem, c.mensagem);
        EXPECT_EQ(k.mensagem, c.mensagem);
        // The status is -1 also where the message is empty, so a caller cannot tell from the
        // message alone that a trip went out.
        EXPECT_EQ(e.status, -1);
        EXPECT_TRUE(servico.requisicoes().empty());
    }
}

// An accepted cancellation and then a refused one, both starting from status "A", so that the
// change to "C" and the absence of a change can each be seen.
TEST_F(Rotas, CancelamentoDaViagem) {
    servico.rota("POST", kCaminho, {.corpo = retorno("CancelarViagem", "9", "Cancelada"), .tipo = "text/xml"});
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A'");
    const rotas::ResultadoEnvio r = rotas::CancelarViagemMonitoramento(123, "900", "", true, 1);
    EXPECT_EQ(r.status, 9);
    EXPECT_EQ(r.mensagem, "9 - Cancelada");
    const auto q = servico.requisicoes();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].cabecalho("SOAPAction"), "\"" + url + "/CancelarViagem\"");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(q[0].corpo.c_str()));
    pugi::xml_node op = filho(filho(filho(doc, "Envelope"), "Body"), "CancelarViagem");
    // The first two arguments of the call, 123 and "900", arrive as IdViagem and Identificador.
    EXPECT_STREQ(filho(op, "IdViagem").text().as_string(), "123");
    EXPECT_STREQ(filho(op, "Identificador").text().as_string(), "900");
    // The code comes from CODIGO_CANCELAMENTO of the company's parameters, set to 77 in SetUp.
    EXPECT_STREQ(filho(op, "Anomalia").text().as_string(), "77");
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "C");
    // The reply handed back to the caller is held to the same rule as the stored copy: no password
    // in it.
    EXPECT_EQ(r.xmlRetorno.find("senha-rotas-9"), std::string::npos);
    // A refused cancellation leaves the load as it was.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A'");
    // An Id of 0 is a refusal here as it is for a trip.
    servico.rota("POST", kCaminho, {.corpo = retorno("CancelarViagem", "0", "Não encontrada"), .tipo = "text/xml"});
    EXPECT_EQ(rotas::CancelarViagemMonitoramento(123, "900", "", true, 1).status, 0);
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "A");
}

// What counts for a text field is whether it was assigned, not whether it has content: Produto was
// set to an empty text and is sent, Identificador was not set and is left out. The number and the
// boolean are written with their defaults even when not assigned.
TEST_F(Rotas, CampoOpcionalVazioEnviadoENaoAtribuidoAusente) {
    auto v = rotas::Objeto::Viagem();
    v->setTexto("Produto", "");
    servico.rota("POST", kCaminho, {.corpo = retorno("ImportarViagem", "1", ""), .tipo = "text/xml"});
    // The client is used directly, without a load, so the trip holds just what the test puts in
    // it. The namespace still comes from the environment set by SetUp.
    rotas::SiviraFullWebServiceSoap cliente(url);
    cliente.ImportarViagem("rotas", "x", *v);
    pugi::xml_document doc;
    // at(0) throws when no request arrived, so the test fails there instead of reading beyond the
    // list.
    ASSERT_TRUE(doc.load_string(servico.requisicoes().at(0).corpo.c_str()));
    pugi::xml_node viagem = filho(filho(filho(filho(doc, "Envelope"), "Body"), "ImportarViagem"), "Viagem");
    EXPECT_TRUE(filho(viagem, "Produto"));
    EXPECT_STREQ(filho(viagem, "Produto").text().as_string(), "");
    EXPECT_FALSE(filho(viagem, "Identificador"));
    EXPECT_TRUE(filho(viagem, "QtdCaixas"));
    EXPECT_STREQ(filho(viagem, "PossuiOrdemEspecial").text().as_string(), "false");
}

// A load split for transshipment: load 902 names 900 as its master and takes over order 7003.
// Loading the trip of 900 must then give the stops of 902, and the orders still on 900 make none.
TEST_F(Rotas, RomaneioDivididoEnviaOsDeTransbordo) {
    executa("UPDATE VELTA_VEN.ROMANEIO SET POSSUI_ROMANEIO_TRANSBORDO = 1");
    executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO_MESTRE, "
            "TRANSBORDO_CARGA) VALUES (902, 1, 900, 1)");
    executa("UPDATE VELTA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 902 WHERE SEQUENCIAL_PEDIDO = 7003");
    // The trip is just built here, with no request, so its fields are read from the object itself.
    auto v = rotas::CarregarViagemMonitoramento(900, 1);
    const auto& entregas = (*v)["Entregas"].itens;
    ASSERT_EQ(entregas.size(), 1u);
    EXPECT_EQ((*entregas[0])["Codigo"].texto, "61");
    // DecimalCurto drops the zeros at the end, and the separator with them when nothing is left
    // after it: 1234.50 gives "1234.5" and 0 gives "0".
    EXPECT_EQ(rotas::DecimalCurto(1234.50), "1234.5");
    EXPECT_EQ(rotas::DecimalCurto(0), "0");
}

} // namespace

namespace {

// The first line of the first invoice of the first stop as sent.
std::string primeiroItemEnviado(const std::string& corpo) {
    pugi::xml_document doc;
    // By default pugixml drops text made of blanks alone; parse_ws_pcdata keeps it, so that the
    // <Lote> </Lote> of the expected lines can be compared. An unreadable body gives a marker
    // text, which shows in the failed comparison.
    if (!doc.load_string(corpo.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return "(corpo ilegível)";
    pugi::xml_node n = filho(filho(filho(filho(doc, "Envelope"), "Body"), "ImportarViagem"), "Viagem");
    // Each step takes the first child of that name, down to the first line of the first invoice.
    for (const char* nome : {"Entregas", "Entrega", "NotasFiscais", "NotaFiscal", "Itens", "Item"}) n = filho(n, nome);
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, so the text can be compared with a single
    // string.
    n.print(out, "", pugi::format_raw);
    return out.str();
}

// The clock of the workstation fixed for one test.
struct RelogioFixo {
    // The clock is global, so this object must live as long as the code that reads it.
    explicit RelogioFixo(core::DateTime agora) {
        core::Clock::set([agora] { return agora; });
    }
    // Goes back to the normal clock and not to one set before, so two of these objects must not be
    // nested.
    ~RelogioFixo() { core::Clock::set(nullptr); }
};

// The gross weight, dates and days of validity of an invoice line, summed up from the order item
// and its lots. The five cases change order item 41 alone; the net weight of 2.5 comes from the
// invoice line and stays the same in all of them.
TEST_F(Rotas, ResumoDosLotesNaLinha) {
    // DiasValidade is counted from this instant: from noon on 10 February to midnight on 20
    // February are 9.5 days, sent as 9.
    const RelogioFixo relogio(core::encodeDateTime(2024, 2, 10, 12, 0, 0));
    // Together 0.6 for each unit. Without lots the gross weight is the net 20 of the order item
    // plus 2 units times 0.6, which makes 21.2.
    executa("UPDATE VELTA_VEN.PRODUTO SET EMBALAGEM_UNITARIA = 0.1, PESO_EMBALAGEM = 0.2, TARA_PRODUCAO = 0.3 "
            "WHERE SEQUENCIAL_PRODUTO = 31");
    executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
            "QUANTIDADE, QUANTIDADE_BRUTA, QUANTIDADE_LIQUIDA) VALUES (41, 7001, 31, 2, 21, 20)");
    // Another product of the same order and an item of another order stay out.
    executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
            "QUANTIDADE, QUANTIDADE_BRUTA, QUANTIDADE_LIQUIDA) VALUES (42, 7001, 32, 1, 500, 500)");
    // Same product as item 41 but of order 7002. Its lot below, with weight 99 and a production
    // date in 2023, would change both the weight and FabricadoEm if lots were matched by product
    // alone.
    executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
            "QUANTIDADE, QUANTIDADE_BRUTA, QUANTIDADE_LIQUIDA) VALUES (43, 7002, 31, 1, 700, 700)");
    executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, "
            "PESO, TARA, DATA_PRODUCAO) VALUES (90, 43, 31, 99, 9, :1)",
            {Variant::dateTime(core::encodeDate(2023, 1, 1))});
    // Validity 52 ends before 51. The second box of a case gets 52, so the expected ValidoAte of
    // 20 February shows that the earliest date is taken and not the first one found.
    for (auto [id, validade] : std::vector<std::pair<int, core::DateTime>>{
             {51, core::encodeDate(2024, 3, 1)}, {52, core::encodeDate(2024, 2, 20)}})
        executa("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_PRODUTO, DATA_VALIDADE) "
                "VALUES (:1, 31, :2)",
                {Variant(id), Variant::dateTime(validade)});

    // One state of order item 41 and its product, with the whole line expected for it, so that an
    // unwanted change in another field is noticed as well.
    struct Caso {
        const char* nome;
        const char* modo;           // MODO_EMBARQUE of the order item
        const char* classificacao;  // of the product
        const char* lotes;          // rows "peso,tara,embalagem" of boxes, ";" between them
        const char* item;           // the line as sent
    } casos[] = {
        {"sem lotes: líquido mais embalagens por unidade faturada", "N", "", "",
         "<Item><Sequencia>1</Sequencia><Codigo>P31</Codigo><Descricao>PICANHA</Descricao><Unidade>KG</Unidade>"
         "<Quantidade>2</Quantidade><ValorUnitario>49.9</ValorUnitario><PesoUnitario>2.5</PesoUnitario>"
         "<PesoTotalBruto>21.2</PesoTotalBruto><PesoTotalLiquido>2.5</PesoTotalLiquido>"
         "<PesoLiquidoUnitario>0</PesoLiquidoUnitario><CubagemUnitaria>0</CubagemUnitaria><Lote> </Lote>"
         "<ValidoAte xsi:nil=\"true\"/><FabricadoEm xsi:nil=\"true\"/><DiasValidade>0</DiasValidade></Item>"},
        {"sem lotes, a granel: a quantidade bruta", "B", "", "",
         "<Item><Sequencia>1</Sequencia><Codigo>P31</Codigo><Descricao>PICANHA</Descricao><Unidade>KG</Unidade>"
         "<Quantidade>2</Quantidade><ValorUnitario>49.9</ValorUnitario><PesoUnitario>2.5</PesoUnitario>"
         "<PesoTotalBruto>21</PesoTotalBruto><PesoTotalLiquido>2.5</PesoTotalLiquido>"
         "<PesoLiquidoUnitario>0</PesoLiquidoUnitario><CubagemUnitaria>0</CubagemUnitaria><Lote> </Lote>"
         "<ValidoAte xsi:nil=\"true\"/><FabricadoEm xsi:nil=\"true\"/><DiasValidade>0</DiasValidade></Item>"},
        {"sem lotes, classificação CCO: só o líquido", "N", "CCO", "",
         "<Item><Sequencia>1</Sequencia><Codigo>P31</Codigo><Descricao>PICANHA</Descricao><Unidade>KG</Unidade>"
         "<Quantidade>2</Quantidade><ValorUnitario>49.9</ValorUnitario><PesoUnitario>2.5</PesoUnitario>"
         "<PesoTotalBruto>20</PesoTotalBruto><PesoTotalLiquido>2.5</PesoTotalLiquido>"
         "<PesoLiquidoUnitario>0</PesoLiquidoUnitario><CubagemUnitaria>0</CubagemUnitaria><Lote> </Lote>"
         "<ValidoAte xsi:nil=\"true\"/><FabricadoEm xsi:nil=\"true\"/><DiasValidade>0</DiasValidade></Item>"},
        {"lotes com tara: peso dos lotes mais a tara somada", "N", "", "10,0.4,0.7;12.5,,0.8",
         "<Item><Sequencia>1</Sequencia><Codigo>P31</Codigo><Descricao>PICANHA</Descricao><Unidade>KG</Unidade>"
         "<Quantidade>2</Quantidade><ValorUnitario>49.9</ValorUnitario><PesoUnitario>2.5</PesoUnitario>"
         "<PesoTotalBruto>22.9</PesoTotalBruto><PesoTotalLiquido>2.5</PesoTotalLiquido>"
         "<PesoLiquidoUnitario>0</PesoLiquidoUnitario><CubagemUnitaria>0</CubagemUnitaria><Lote> </Lote>"
         "<ValidoAte>2024-02-20T00:00:00.000Z</ValidoAte><FabricadoEm>2024-01-08T00:00:00.000Z</FabricadoEm>"
         "<DiasValidade>9</DiasValidade></Item>"},
        {"lotes sem tara: a tara das embalagens", "B", "", "10,,0.7;12.5,,0.8",
         "<Item><Sequencia>1</Sequencia><Codigo>P31</Codigo><Descricao>PICANHA</Descricao><Unidade>KG</Unidade>"
         "<Quantidade>2</Quantidade><ValorUnitario>49.9</ValorUnitario><PesoUnitario>2.5</PesoUnitario>"
         "<PesoTotalBruto>24</PesoTotalBruto><PesoTotalLiquido>2.5</PesoTotalLiquido>"
         "<PesoLiquidoUnitario>0</PesoLiquidoUnitario><CubagemUnitaria>0</CubagemUnitaria><Lote> </Lote>"
         "<ValidoAte>2024-02-20T00:00:00.000Z</ValidoAte><FabricadoEm>2024-01-08T00:00:00.000Z</FabricadoEm>"
         "<DiasValidade>9</DiasValidade></Item>"},
    };
    // With lots the order item's own quantities no longer count. The boxes weigh 10 + 12.5 = 22.5;
    // with a tare of 0.4 on one of them the gross is 22.9. With no tare on either, the packaging
    // weights 0.7 + 0.8 take its place and give 24, even in mode "B", which without lots sends the
    // gross quantity 21.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The item is used again in every case, so the boxes of the former one are removed first;
        // mode and classification are overwritten below.
        executa("DELETE FROM VELTA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 41");
        executa("UPDATE VELTA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = :1 WHERE SEQUENCIAL_ITEM_PEDIDO = 41",
                {Variant(c.modo)});
        // An empty text in the table stands for a null classification.
        executa("UPDATE VELTA_VEN.PRODUTO SET CLASSIFICACAO_PRODUTO = :1 WHERE SEQUENCIAL_PRODUTO = 31",
                {*c.classificacao ? Variant(c.classificacao) : Variant()});
        std::istringstream lotes(c.lotes);
        std::string lote;
        // Splits "10,0.4,0.7;12.5,,0.8" into two boxes. An empty text gives no turn at all, which
        // is how the cases without lots are written.
        for (int n = 0; std::getline(lotes, lote, ';'); ++n) {
            std::istringstream campos(lote);
            std::string peso, tara, embalagem;
            std::getline(campos, peso, ',');
            std::getline(campos, tara, ',');
            std::getline(campos, embalagem, ',');
            // An empty field becomes null and not zero, because a box without a tare is what the
            // last case is about.
            auto numero = [](const std::string& t) { return t.empty() ? Variant() : Variant(std::stod(t)); };
            // The first box is dated 10 January and the others 8 January, and box n takes validity
            // 51 + n. The expected FabricadoEm is thus the earliest production date, found on the
            // second box. More than two boxes would need more rows in LOTE_VALIDADE.
            executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                    "SEQUENCIAL_PRODUTO, PESO, TARA, PESO_EMBALAGEM, DATA_PRODUCAO, ID_LOTE_VALIDADE) "
                    "VALUES (:1, 41, 31, :2, :3, :4, :5, :6)",
                    {Variant(100 + n), numero(peso), numero(tara), numero(embalagem),
                     Variant::dateTime(core::encodeDate(2024, 1, n == 0 ? 10 : 8)), Variant(51 + n)});
        }
        // The requests of the former case are dropped, so that index 0 is the one just sent.
        servico.limpaRequisicoes();
        rotas::EnviarViagemMonitoramento(false, 900, 1);
        ASSERT_EQ(servico.requisicoes().size(), 1u);
        EXPECT_EQ(primeiroItemEnviado(servico.requisicoes()[0].corpo), c.item);
    }
}

// The stops as "Codigo Referencia: invoice numbers" lines.
std::string paradas(const rotas::Objeto& viagem) {
    // Writes a trip in a short form that shows the order of the stops, who receives each one and
    // which invoices it lists, so a case can be compared as one text.
    std::string r;
    for (const auto& e : viagem["Entregas"].itens) {
        r += (*e)["Codigo"].texto + " " + (*e)["Referencia"].texto + ":";
        for (const auto& n : (*e)["NotasFiscais"].itens) r += " " + (*n)["Numero"].texto;
        r += "\n";
    }
    return r;
}

// The shipment customer of an order decides its stop. Sending order 7002 to customer 502 makes a
// third stop with invoice 2, which also leaves the list at place 61. When order 7003 goes to 502,
// the stop keeps Codigo 61 but names customer 502, and the invoices of 501 no longer appear on it.
TEST_F(Rotas, OClienteDaRemessaFazAParada) {
    struct Caso {
        const char* nome;
        const char* ajuste;
        const char* paradas;
    } casos[] = {
        {"sem cliente de remessa", "UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE_REMESSA = NULL",
         "44555666000101 CLIENTE 501: 1 2\n61 CLIENTE 501: 1 2 3\n"},
        {"um pedido entregue a outro cliente",
         "UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE_REMESSA = CASE SEQUENCIAL_PEDIDO WHEN 7002 THEN 502 END",
         "44555666000101 CLIENTE 501: 1\n44555666000102 CLIENTE 502: 2\n61 CLIENTE 501: 1 3\n"},
        {"o pedido do local entregue a outro cliente",
         "UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE_REMESSA = CASE SEQUENCIAL_PEDIDO WHEN 7003 THEN 502 END",
         "44555666000101 CLIENTE 501: 1 2\n61 CLIENTE 502: 3\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each adjustment writes all the orders, and a CASE without ELSE gives null for those not
        // named, so every case also undoes the one before it.
        executa(c.ajuste);
        EXPECT_EQ(paradas(*rotas::CarregarViagemMonitoramento(900, 1)), c.paradas);
    }
}

} // namespace
