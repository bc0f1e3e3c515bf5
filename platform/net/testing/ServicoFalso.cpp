/*
 * Runs a scripted HTTP server on the loopback address and hands out ports for tests that need a
 * refused connection or a port for another program. The constructor sends every path to one
 * handler, binds the port and starts the listening thread. For each request the handler records
 * it, picks a reply under the mutex, and calls user functions, waits and writes after releasing
 * it. The methods that set routes or read recordings take the same mutex, so a test may call them
 * while the server runs.
 */
#include "net/testing/ServicoFalso.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/utf.h"

namespace net::testing {

using namespace std::chrono_literals;

// Compares upper-cased copies, so "content-type" finds "Content-Type". A header sent with an empty
// value gives the same result as an absent one.
std::string RequisicaoGravada::cabecalho(std::string_view nome) const {
    const std::string n = core::upper(std::string(nome));
    for (const auto& h : cabecalhos)
        if (core::upper(h.name) == n) return h.value;
    return {};
}

// The mutex guards the routes, the fallback, the observer and the recordings. The port is set once
// in the constructor and read without it.
struct ServicoFalso::Impl {
    httplib::Server srv;
    std::thread thread;
    int porta = 0;
    mutable std::mutex mutex;
    // Holds either a list of replies with the position of the next one, or a function; the
    // function wins when it is set.
    struct Roteiro {
        std::vector<Resposta> respostas;
        std::size_t proxima = 0;
        Atendente atendente;
    };
    // The key is the exact method and the decoded path without the query, so "/a?x=1" and "/a?x=2"
    // share a route.
    std::map<std::pair<std::string, std::string>, Roteiro> rotas;
    Atendente demais;
    std::function<void(const RequisicaoGravada&, int)> observador;
    bool grava = true;
    std::vector<RequisicaoGravada> gravadas;

    // Runs on the server's own threads, possibly several at a time. The locked part only copies
    // what is needed, so a slow function or a delayed reply does not hold up other requests, and a
    // function may call this service's methods without a deadlock.
    void atende(const httplib::Request& q, httplib::Response& r) {
        RequisicaoGravada g;
        g.metodo = q.method;
        g.caminho = q.path;
        g.alvo = q.target;
        // Splits at the first "?", so later ones stay in the query: "/a?b=1?c" gives "b=1?c".
        if (const auto p = q.target.find('?'); p != std::string::npos) g.consulta = q.target.substr(p + 1);
        // The library adds these four entries itself; the client did not send them.
        for (const auto& [nome, valor] : q.headers)
            if (nome != "REMOTE_ADDR" && nome != "REMOTE_PORT" && nome != "LOCAL_ADDR" && nome != "LOCAL_PORT")
                g.cabecalhos.push_back({nome, valor});
        g.corpo = q.body;
        Resposta resposta;
        bool achou = false;
        Atendente atendente;
        std::function<void(const RequisicaoGravada&, int)> observa;
        {
            std::lock_guard<std::mutex> lock(mutex);
            observa = observador;
            // Recorded before the reply is made, so a client that has its answer will find its
            // request in the list.
            if (grava) gravadas.push_back(g);
            auto it = rotas.find({q.method, q.path});
            if (it != rotas.end() && it->second.atendente) {
                atendente = it->second.atendente;
            } else if (it != rotas.end() && !it->second.respostas.empty()) {
                auto& roteiro = it->second;
                // The index stops at the last reply: with two replies, successive requests get the
                // first, the second, the second and so on. A route with an empty list is skipped
                // and falls to the general function.
                resposta = roteiro.respostas[std::min(roteiro.proxima, roteiro.respostas.size() - 1)];
                if (roteiro.proxima < roteiro.respostas.size()) ++roteiro.proxima;
                achou = true;
            } else if (demais) {
                atendente = demais;
            }
        }
        if (atendente) {
            resposta = atendente(g);
            achou = true;
        }
        if (!achou) {
            r.status = 404;
            if (observa) observa(g, 404);
            return;
        }
        // The observer hears of the request before the delay and before the reply is written, and
        // so before the client sees the answer.
        if (observa) observa(g, resposta.status);
        if (resposta.atraso.count() > 0) std::this_thread::sleep_for(resposta.atraso);
        r.status = resposta.status;
        for (const auto& h : resposta.cabecalhos) r.set_header(h.name, h.value);
        if (resposta.derrubaConexao) {
            // Promises 100 bytes more than the body and delivers none: the provider fails on its
            // first call, which closes the connection after the headers.
            r.set_content_provider(resposta.corpo.size() + 100, resposta.tipo.empty() ? "text/plain" : resposta.tipo,
                                   [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        // set_content would also set a Content-Type, so an empty tipo assigns the body directly.
        if (resposta.tipo.empty())
            r.body = resposta.corpo;
        else
            r.set_content(resposta.corpo, resposta.tipo);
    }
};

PortaOcupada::PortaOcupada(int porta)
    : std::runtime_error("port " + std::to_string(porta) + " on 127.0.0.1 is already in use (or not available)"),
      porta_(porta) {}

ServicoFalso::ServicoFalso() : ServicoFalso(0) {}

ServicoFalso::ServicoFalso(int porta) : impl_(std::make_unique<Impl>()) {
    if (porta < 0 || porta > 65535) throw std::invalid_argument("the fake service's port is out of range");
    Impl* im = impl_.get();
    // One request per connection: stopping never waits for an idle keep-alive.
    im->srv.set_keep_alive_max_count(1);
    // Address reuse only: a port that another server listens on stays taken
    // (the library's default would share it with that server).
    im->srv.set_socket_options([](socket_t s) {
        int sim = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    });
    // The raw pointer stays valid because the destructor joins the server thread before impl_ is
    // freed.
    auto handler = [im](const httplib::Request& q, httplib::Response& r) { im->atende(q, r); };
    im->srv.Get(".*", handler);
    im->srv.Post(".*", handler);
    im->srv.Put(".*", handler);
    im->srv.Delete(".*", handler);
    im->srv.Patch(".*", handler);
    im->srv.Options(".*", handler);
    // Binding happens here and not on the thread, so a taken port can be reported by an exception
    // and the number is known when the constructor returns.
    if (porta == 0) {
        im->porta = im->srv.bind_to_any_port("127.0.0.1");
        if (im->porta <= 0) throw std::runtime_error("the fake service found no free loopback port");
    } else {
        if (!im->srv.bind_to_port("127.0.0.1", porta)) throw PortaOcupada(porta);
        im->porta = porta;
    }
    im->thread = std::thread([im] { im->srv.listen_after_bind(); });
    // A loaded machine may take a while to start the thread.
    for (int i = 0; i < 2000 && !im->srv.is_running(); ++i) std::this_thread::sleep_for(5ms);
    if (!im->srv.is_running()) {
        // No destructor runs for an object whose constructor throws, and destroying a running
        // thread object would end the process, so the thread is joined first.
        parar();
        throw std::runtime_error("the fake service did not start");
    }
}

ServicoFalso::~ServicoFalso() { parar(); }

// Stops the loop before joining its thread. The destructor may call this a second time, when there
// is nothing left to join.
void ServicoFalso::parar() {
    impl_->srv.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void ServicoFalso::rota(const std::string& metodo, const std::string& caminho, Resposta resposta) {
    // A list of one reply repeats for every request.
    sequencia(metodo, caminho, {std::move(resposta)});
}

void ServicoFalso::sequencia(const std::string& metodo, const std::string& caminho, std::vector<Resposta> respostas) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replacing the whole entry starts the new list at its first reply and drops a function set
    // earlier for the same route.
    impl_->rotas[{metodo, caminho}] = Impl::Roteiro{std::move(respostas), 0};
}

void ServicoFalso::atende(const std::string& metodo, const std::string& caminho, Atendente atendente) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->rotas[{metodo, caminho}] = Impl::Roteiro{{}, 0, std::move(atendente)};
}

void ServicoFalso::atendeDemais(Atendente atendente) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->demais = std::move(atendente);
}

void ServicoFalso::gravaRequisicoes(bool grava) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->grava = grava;
    // Switching off also discards what was recorded so far.
    if (!grava) impl_->gravadas.clear();
}

void ServicoFalso::aoResponder(std::function<void(const RequisicaoGravada&, int status)> observador) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->observador = std::move(observador);
}

std::vector<RequisicaoGravada> ServicoFalso::requisicoes() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Returns a copy made under the lock, so the caller can go through it while new requests
    // arrive.
    return impl_->gravadas;
}

void ServicoFalso::limpaRequisicoes() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->gravadas.clear();
}

int ServicoFalso::porta() const { return impl_->porta; }

std::string ServicoFalso::url(const std::string& caminho) const {
    return "http://127.0.0.1:" + std::to_string(impl_->porta) + caminho;
}

// The socket is bound but never put into listening state: the port stays taken, and the system
// refuses connections to it.
PortaFechada::PortaFechada() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) throw std::runtime_error("no socket for the closed port");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // getsockname replaces the port 0 in the address with the one the system chose. On failure the
    // socket is closed before throwing, since the destructor will not run.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ::close(socket_);
        throw std::runtime_error("the closed port could not be bound");
    }
    porta_ = ntohs(a.sin_port);
}

PortaFechada::~PortaFechada() {
    if (socket_ >= 0) ::close(socket_);
}

std::string PortaFechada::url(const std::string& caminho) const {
    return "http://127.0.0.1:" + std::to_string(porta_) + caminho;
}

namespace {

// The first port of the kernel's ephemeral range (32768 when unreadable).
int inicioEfemero() {
    std::ifstream f("/proc/sys/net/ipv4/ip_local_port_range");
    int baixo = 0, alto = 0;
    // Both numbers must be readable; a range that starts at 1024 or below is ignored in favour of
    // the default.
    if (f >> baixo >> alto && baixo > 1024) return baixo;
    return 32768;
}

// Tries a bind and gives the port back at once, so the answer holds only for that moment. If no
// socket can be made, the port counts as taken.
bool livre(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

int portaParaPrograma() {
    static std::mutex m;
    static std::set<int> dadas;
    // The process id is mixed into the seed so that test processes running side by side draw
    // different ports.
    static std::mt19937 sorteio{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    // Held for the whole search, so two threads can neither share the generator nor be given the
    // same port.
    std::lock_guard<std::mutex> trava(m);
    const int fim = inicioEfemero();
    // With a range that starts at 32768, ports are drawn from 10000 to 32767. If it starts at
    // 12000 or lower, drawing begins at 1025, just above the privileged ports.
    const int inicio = fim > 12000 ? 10000 : 1025;
    std::uniform_int_distribution<int> faixa(inicio, fim - 1);
    for (int tentativa = 0; tentativa < 2000; ++tentativa) {
        const int p = faixa(sorteio);
        // Ports given earlier are skipped even when free again, because the program meant to use
        // one may not have started yet.
        if (dadas.count(p) || !livre(p)) continue;
        dadas.insert(p);
        return p;
    }
    throw std::runtime_error("no free loopback port below the ephemeral range");
}

} // namespace net::testing
