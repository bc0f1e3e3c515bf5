#pragma once
// A scripted HTTP service on 127.0.0.1 for the tests of the module's service
// clients: routes per method and path answer with a status, headers, a body,
// after a delay or by dropping the connection; every request that arrives is
// recorded as it came (method, path, query, headers, body).
//
//   net::testing::ServicoFalso s;
//   s.rota("POST", "/api/reclassificacao", {.status = 200, .corpo = R"({"status":"OK","message":""})"});
//   ... client posts to s.url("/api/reclassificacao") ...
//   EXPECT_EQ(s.requisicoes().at(0).corpo, "...");
//
// A path without a route answers 404 with an empty body. A service with state
// (the demo's stand-ins of outside services) answers through functions of the
// request instead, on a port of its own. PortaFechada gives a loopback port
// where nothing listens (a connection to it is refused).
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"

namespace net::testing {

struct Resposta {
    int status = 200;
    std::string corpo;
    std::string tipo = "application/json"; // Content-Type; none when empty
    std::vector<Header> cabecalhos;
    std::chrono::milliseconds atraso{0}; // waited before the reply is written
    // The status line and headers go out, then the connection is closed
    // before the body (the client sees a broken transfer).
    bool derrubaConexao = false;
};

struct RequisicaoGravada {
    std::string metodo;
    std::string caminho;  // without the query, percent-decoded
    std::string alvo;     // the request target as sent (path and query, still encoded)
    std::string consulta; // the text after "?", as sent; empty when none
    std::vector<Header> cabecalhos;
    std::string corpo; // the raw bytes

    // The first header of that name (case-insensitive); empty when absent.
    std::string cabecalho(std::string_view nome) const;
};

// The reply that a function makes of a request.
using Atendente = std::function<Resposta(const RequisicaoGravada&)>;

// The port asked for is taken (another server listens on it) or not available.
class PortaOcupada : public std::runtime_error {
public:
    explicit PortaOcupada(int porta);
    int porta() const { return porta_; }

private:
    int porta_;
};

class ServicoFalso {
public:
    // Starts listening on a free port of 127.0.0.1.
    ServicoFalso();
    // Starts listening on that port of 127.0.0.1 (0: a free one); PortaOcupada
    // when another server listens on it.
    explicit ServicoFalso(int porta);
    ~ServicoFalso();
    ServicoFalso(const ServicoFalso&) = delete;
    ServicoFalso& operator=(const ServicoFalso&) = delete;

    // The reply of a method ("GET", "POST" ...) and path; replaces an earlier one.
    void rota(const std::string& metodo, const std::string& caminho, Resposta resposta);
    // Replies given in turn, the last one repeated once the others are used.
    void sequencia(const std::string& metodo, const std::string& caminho, std::vector<Resposta> respostas);
    // The reply of a method and path made by a function (called on the
    // service's threads, one call per request, outside the service's lock).
    void atende(const std::string& metodo, const std::string& caminho, Atendente atendente);
    // The function that answers every request without a route (404 without one).
    void atendeDemais(Atendente atendente);
    // Whether requests are recorded (they are by default); a long-running
    // service keeps none.
    void gravaRequisicoes(bool grava);
    // Told of every request answered, with the status of its reply.
    void aoResponder(std::function<void(const RequisicaoGravada&, int status)> observador);

    std::vector<RequisicaoGravada> requisicoes() const;
    void limpaRequisicoes();

    int porta() const;
    // "http://127.0.0.1:<port>" + caminho.
    std::string url(const std::string& caminho = "") const;
    // Stops listening (the port then refuses connections).
    void parar();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback port bound but never listening: connections to it are refused
// for as long as the object lives (no other program can take the port).
class PortaFechada {
public:
    PortaFechada();
    ~PortaFechada();
    PortaFechada(const PortaFechada&) = delete;
    PortaFechada& operator=(const PortaFechada&) = delete;
    int porta() const { return porta_; }
    std::string url(const std::string& caminho = "") const;

private:
    int socket_ = -1;
    int porta_ = 0;
};

// A loopback port free when asked, for a program a test starts later and
// tells to listen there. It is drawn below the range the kernel hands out for
// outgoing connections and for binds to port 0, so no other test's client or
// server takes it while the program starts; each call of a process gives a
// port it has not given before. Throws when none is free.
int portaParaPrograma();

} // namespace net::testing
