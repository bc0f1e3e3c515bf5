// The fake service's routes, recording and closed port, seen through the
// project's HTTP client.
#include "net/testing/ServicoFalso.h"

#include <gtest/gtest.h>

namespace {

using net::testing::Resposta;
using net::testing::ServicoFalso;

// Both routes share the path /a and differ only in method, so the POST and the GET must each find
// their own reply. The last request goes to a path with no route, which the service answers with
// 404.
TEST(ServicoFalso, RoutesAnswerPerMethodAndPathAndRecordEveryRequest) {
    ServicoFalso s;
    s.rota("POST", "/a", {.status = 201, .corpo = "{\"x\":1}", .cabecalhos = {{"X-Resposta", "r"}}});
    s.rota("GET", "/a", {.status = 200, .corpo = "texto", .tipo = "text/plain"});
    net::HttpClient c;
    // The 404 below is then read as a status; a throwing client would end the test there.
    c.setThrowOnStatus(false);

    net::Request r;
    r.method = "POST";
    // The route was registered as /a alone, so the query must take no part in the match. The
    // recording keeps it apart and undecoded: %20 stays %20.
    r.url = s.url("/a?k=1&b=%20");
    r.body = "corpo";
    r.contentType = "application/json";
    r.headers = {{"X-Pedido", "p"}};
    auto resp = c.perform(r);
    EXPECT_EQ(resp.status, 201);
    EXPECT_EQ(resp.body, "{\"x\":1}");
    EXPECT_EQ(resp.header("X-Resposta"), "r");
    EXPECT_EQ(resp.contentType, "application/json");

    EXPECT_EQ(c.get(s.url("/a")).text, "texto");
    EXPECT_EQ(c.get(s.url("/sem-rota")).status, 404);

    // Requests are listed in order of arrival: 0 is the POST, 1 the GET of /a, 2 the path without
    // a route, which is recorded too.
    const auto g = s.requisicoes();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].metodo, "POST");
    EXPECT_EQ(g[0].caminho, "/a");
    EXPECT_EQ(g[0].consulta, "k=1&b=%20");
    EXPECT_EQ(g[0].corpo, "corpo");
    // The header was sent as X-Pedido, so this lookup passes only if the case of names is ignored.
    EXPECT_EQ(g[0].cabecalho("x-pedido"), "p");
    EXPECT_EQ(g[0].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(g[1].metodo, "GET");
    EXPECT_EQ(g[2].caminho, "/sem-rota");
    s.limpaRequisicoes();
    EXPECT_TRUE(s.requisicoes().empty());
}

// Two replies serve three requests: 500 first, then 200, and the third request gets the 200 again.
TEST(ServicoFalso, ASequenceAnswersInTurnAndRepeatsItsLastReply) {
    ServicoFalso s;
    s.sequencia("GET", "/s", {{.status = 500, .corpo = "1"}, {.status = 200, .corpo = "2"}});
    net::HttpClient c;
    c.setThrowOnStatus(false);
    EXPECT_EQ(c.get(s.url("/s")).status, 500);
    EXPECT_EQ(c.get(s.url("/s")).body, "2");
    EXPECT_EQ(c.get(s.url("/s")).body, "2");
}

TEST(ServicoFalso, DelayDroppedConnectionStopAndClosedPortReachTheClientAsTheirKinds) {
    ServicoFalso s;
    s.rota("GET", "/lento", {.corpo = "tarde", .atraso = std::chrono::milliseconds(600)});
    s.rota("GET", "/cai", {.corpo = "nunca", .derrubaConexao = true});
    net::HttpClient c;
    // The delay of /lento, 600 ms, lies between these two values, so its Timeout has to come from
    // the second one.
    c.setTimeouts({2000, 150});
    // Invalid stands for "nothing was thrown". No expectation below asks for it, so a request that
    // succeeds by mistake fails its comparison.
    auto kindOf = [&](const std::string& url) {
        try {
            c.get(url);
        } catch (const net::HttpError& e) {
            return e.kind();
        }
        return net::ErrorKind::Invalid;
    };
    EXPECT_EQ(kindOf(s.url("/lento")), net::ErrorKind::Timeout);
    EXPECT_EQ(kindOf(s.url("/cai")), net::ErrorKind::Transfer);
    net::testing::PortaFechada fechada;
    EXPECT_EQ(kindOf(fechada.url("/x")), net::ErrorKind::Connect);
    // The address is built while the service still listens, so the last request goes to the port
    // it has just given up.
    const std::string url = s.url("/lento");
    s.parar();
    EXPECT_EQ(kindOf(url), net::ErrorKind::Connect);
}

} // namespace

// A service with state: functions answer a route and every path without one,
// on a port of its own that a second service cannot share.
TEST(ServicoFalso, FunctionsAnswerWithStateOnAPortOfItsOwn) {
    // Declared before the service, whose function holds a reference to it, so it is destroyed
    // after the service.
    int contagem = 0;
    ServicoFalso s;
    s.atende("POST", "/conta", [&](const net::testing::RequisicaoGravada& q) {
        ++contagem;
        return Resposta{.status = 201, .corpo = q.corpo + std::to_string(contagem)};
    });
    s.atendeDemais([](const net::testing::RequisicaoGravada& q) {
        return Resposta{.status = 418, .corpo = q.metodo + " " + q.caminho, .tipo = "text/plain"};
    });
    s.rota("GET", "/fixa", {.corpo = "fixa"});
    // Turning the recording off does not keep the request from the functions: they still read its
    // body, method and path, while the list stays empty.
    s.gravaRequisicoes(false);
    net::HttpClient c;
    c.setThrowOnStatus(false);
    net::Request r;
    r.method = "POST";
    r.url = s.url("/conta");
    r.body = "n";
    r.contentType = "text/plain";
    EXPECT_EQ(c.perform(r).body, "n1");
    const auto segunda = c.perform(r);
    EXPECT_EQ(segunda.status, 201);
    EXPECT_EQ(segunda.body, "n2");
    EXPECT_EQ(c.get(s.url("/fixa")).body, "fixa");
    const auto outra = c.get(s.url("/outra/1"));
    EXPECT_EQ(outra.status, 418);
    EXPECT_EQ(outra.body, "GET /outra/1");
    EXPECT_TRUE(s.requisicoes().empty());

    // The same port again is refused while the first service listens on it.
    try {
        ServicoFalso segundo(s.porta());
        ADD_FAILURE() << "a second service shared port " << s.porta();
    } catch (const net::testing::PortaOcupada& e) {
        EXPECT_EQ(e.porta(), s.porta());
    }
    // The number is read before the stop, then reused to show that stopping frees the port.
    const int porta = s.porta();
    s.parar();
    ServicoFalso terceiro(porta);
    EXPECT_EQ(terceiro.porta(), porta);
    // The new service starts with no routes: the 418 function of the first one is gone, so the
    // answer is 404.
    EXPECT_EQ(c.get(terceiro.url("/x")).status, 404);
}
