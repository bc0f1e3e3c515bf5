#pragma once
// The demo's stand-ins of the outside services the module calls (the card
// checkout, the trip-monitoring providers, the route-monitoring service, the
// reclassification webhook receiver, the cargo insurer): small servers on
// 127.0.0.1 that read what the demo's rows configure for them from a suite
// database at start, check what the service checks (credentials, required
// fields) and answer as it would, keeping what they register in memory.
//
// Each one is a Servico; the program velta-<nome> (Executa) serves one of
// them until it is stopped.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sqlite/session.h"
#include "net/testing/ServicoFalso.h"

namespace peers::testing {

using net::testing::RequisicaoGravada;
using net::testing::Resposta;

class Servico {
public:
    virtual ~Servico() = default;
    // The port that the database's rows give the service (0: they give none,
    // or not one); the program listens there unless told another port.
    virtual int portaDasLinhas() const = 0;
    // Its routes on the HTTP server.
    virtual void instala(net::testing::ServicoFalso& http) = 0;
    // What it serves, one line each, without a secret.
    virtual std::vector<std::string> resumo() const = 0;
    // Texts that its output never shows (passwords, tokens it issues).
    virtual std::vector<std::string> segredos() const { return {}; }
    // The ids of the rows whose password the environment gives (the insurers).
    virtual std::vector<std::string> idsComSenhaNoAmbiente() const { return {}; }
};

// A login that the rows give: the path of the row's address ("/checkout/"),
// its user and password, and the operator code where the service has one.
struct Login {
    std::string base, usuario, senha, operador;
};

// A service that the rows of a suite database configure: their addresses give
// its port and the paths it serves, their credentials the logins it takes, and
// every request goes to `atende`.
class ServicoDeLinhas : public Servico {
public:
    int portaDasLinhas() const override;
    std::vector<std::string> segredos() const override;
    void instala(net::testing::ServicoFalso& http) override;

protected:
    // One login per row of the query: address, user, password (trimmed by the
    // query), and operator when the query has a fourth column.
    void leLogins(db::sqlite::Session& s, const std::string& sql);
    void adiciona(const std::string& url, Login login);
    // The first login whose path begins the request's path, and what follows it there.
    const Login* login(const std::string& caminho, std::string& resto) const;
    // The request carries HTTP Basic with one of the logins of that path.
    bool basicDeAlgum(const RequisicaoGravada& q, const Login& de) const;
    // One line per login ("<oQue> at <path>, user <user>"), or `semLinhas` without any.
    std::vector<std::string> resumoLogins(const std::string& oQue, const std::string& semLinhas) const;
    virtual Resposta atende(const RequisicaoGravada& q) = 0;

    std::vector<std::string> urls_;
    std::vector<Login> logins_;
};

// Bearer tokens issued for a number of seconds; the service holds its own lock.
class Tokens {
public:
    Tokens(std::string prefixo, long long validade) : prefixo_(std::move(prefixo)), validade_(validade) {}
    // A new token; the expired ones are forgotten.
    std::string emite();
    // The request's bearer token is one issued and not expired.
    bool vale(const RequisicaoGravada& q) const;
    long long validade() const { return validade_; }

private:
    std::string prefixo_;
    long long validade_;
    std::map<std::string, long long> tokens_;
};

// One program: velta-<nome>.
struct Definicao {
    const char* nome;
    const char* descricao; // the lines of --help after the usage
    std::function<std::unique_ptr<Servico>(const std::string& banco)> cria;
};
const std::vector<Definicao>& Servicos();
const Definicao* Procura(const std::string& nome);

// The program's main: --db FILE [--port N] [--print-port] [--print-secret-ids]
// [--help]. Exit status 0 when stopped (SIGINT, SIGTERM, SIGHUP), 1 when the
// database cannot be read or the port is taken, 2 for a wrong command line.
int Executa(const Definicao& definicao, int argc, char** argv);

// ---- what the services share ------------------------------------------------------------

// The port of an address on this machine ("http://127.0.0.1:8098/x",
// "http://localhost:8098"); 0 for another host or no port.
int PortaLocal(const std::string& url);
// The path of an address, ending with "/" ("/checkout/"; "/" when none).
std::string CaminhoBase(const std::string& url);
// The one port of a set of addresses, 0 when they give none or more than one.
int PortaUnica(const std::vector<std::string>& urls);

// Whether two secrets are equal, in a time that does not depend on where they differ.
bool MesmoSegredo(const std::string& a, const std::string& b);
// The request carries HTTP Basic authentication with this user and password.
bool BasicConfere(const RequisicaoGravada& q, const std::string& usuario, const std::string& senha);
// The bearer token of the request; empty without one.
std::string Bearer(const RequisicaoGravada& q);
// A new random token (hexadecimal) that starts with `prefixo`.
std::string NovoToken(const std::string& prefixo);

// A JSON reply.
Resposta Json(int status, const nlohmann::ordered_json& corpo);
// The request's body as JSON; discarded (is_discarded) when it is not JSON.
nlohmann::json LeJson(const RequisicaoGravada& q);
// The text of a member that is a string or a number; empty otherwise.
std::string Texto(const nlohmann::json& j, const char* membro);
// Only the digits of a text.
std::string Digitos(const std::string& texto);
// A CPF with its two check digits right (11 digits, not all equal).
bool CpfValido(const std::string& texto);
// The path after `base` when the request's path starts with it; none otherwise.
bool AposBase(const std::string& caminho, const std::string& base, std::string& resto);
// The parts of a path between its "/" ("a/b/c" gives a, b, c; empty parts dropped).
std::vector<std::string> Partes(const std::string& caminho);
// The date and time now, in ISO 8601 with milliseconds and "Z" (UTC), moved by `segundos`.
std::string AgoraIso(long long segundos = 0);

// ---- the services (each reads its rows from the suite database `banco`) ------------------

std::unique_ptr<Servico> CriaWebhooks(const std::string& banco);
std::unique_ptr<Servico> CriaCheckout(const std::string& banco);
std::unique_ptr<Servico> CriaTrafegus(const std::string& banco);
std::unique_ptr<Servico> CriaPathfind(const std::string& banco);
std::unique_ptr<Servico> CriaRavex(const std::string& banco);
std::unique_ptr<Servico> CriaRotas(const std::string& banco);
std::unique_ptr<Servico> CriaAverbacao(const std::string& banco);

} // namespace peers::testing
