/*
 * Runs any of the demonstration services from a command line and gives them their common parts.
 * Executa reads the arguments, builds the chosen service from the database's rows, settles the
 * port, opens the HTTP server, hands it to the service and waits for a signal to stop. Services
 * configured by rows fill one list of addresses and one of logins while being built; the port, the
 * request's login, the start-up summary and the secrets to mask all come from these. The free
 * functions at the end deal with addresses, credentials, JSON, CPF numbers, paths and times for
 * the services' request handlers.
 */
#include "peers/testing/Servico.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <random>

#include <pthread.h>

#include "core/utf.h"
#include "net/http.h"

namespace peers::testing {

namespace {

// The program's output: every secret of the service masked.
class Saida {
public:
    // Secrets under three characters are not kept. That also shuts out the empty string, which
    // find would match at every position, so that the loop in oculta would not end.
    Saida(std::string nome, std::vector<std::string> segredos) : nome_(std::move(nome)) {
        for (auto& s : segredos)
            if (s.size() >= 3) segredos_.insert(std::move(s));
    }
    std::string oculta(std::string texto) const {
        for (const auto& s : segredos_)
            for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 4))
                texto.replace(p, s.size(), "****");
        return texto;
    }
    // The whole line is masked, whatever part of it the secret came in, and endl flushes it so
    // that a reader of a pipe sees it at once.
    void linha(const std::string& texto) const { std::cout << oculta("velta-" + nome_ + ": " + texto) << std::endl; }
    void erro(const std::string& texto) const { std::cerr << oculta("velta-" + nome_ + ": " + texto) << std::endl; }

private:
    std::string nome_;
    std::set<std::string> segredos_;
};

bool lePorta(const std::string& texto, int& porta) {
    // Five digits at most keep stoi within range; 99999 still converts and is refused by the limit
    // below. By then porta has been written, so callers must not use it after a false.
    if (texto.empty() || texto.size() > 5 || texto.find_first_not_of("0123456789") != std::string::npos) return false;
    porta = std::stoi(texto);
    return porta <= 65535;
}

std::string ajuda(const Definicao& d) {
    return std::string("usage: velta-") + d.nome + " --db FILE [--port N] [--print-port] [--print-secret-ids]\n\n" +
           d.descricao +
           "\n"
           "  --db FILE      the suite database whose rows configure the service (read once at start)\n"
           "  --port N       the port of 127.0.0.1 to listen on (0: a free one); by default the\n"
           "                 port that the rows give\n"
           "  --print-port   prints the port it would listen on and exits\n"
           "  --print-secret-ids  prints the ids of the rows whose password the environment\n"
           "                 gives, one a line, and exits\n"
           "  --help         this text\n"
           "\n"
           "What it registers is kept in memory only: a restart forgets it. Exit status: 0 when\n"
           "stopped, 1 when the database cannot be read or the port is taken, 2 for a wrong\n"
           "command line.\n";
}

} // namespace

const std::vector<Definicao>& Servicos() {
    // Built on the first call and kept until the program ends, so the pointers that Procura
    // returns stay valid.
    static const std::vector<Definicao> lista = {
        {"webhooks",
         "A stand-in of the reclassification webhook receiver for demonstrations, on 127.0.0.1\n"
         "only: the API rows named VortalixWebhooks give its address and its Basic login.\n",
         CriaWebhooks},
        {"checkout",
         "A stand-in of the card payment-link checkout for demonstrations, on 127.0.0.1 only:\n"
         "the API rows of the checkout's charge kinds give its address and its login. Nothing\n"
         "it authorises moves money.\n",
         CriaCheckout},
        {"trafegus",
         "A stand-in of the Trafegus trip-monitoring provider for demonstrations, on 127.0.0.1\n"
         "only: the companies' Trafegus API rows give its address and Basic login, and\n"
         "VELTA_NOTASENTRADA_TRAFEGUS_APP the application code its requests must carry.\n",
         CriaTrafegus},
        {"pathfind",
         "A stand-in of the Pathfind trip-monitoring provider for demonstrations, on 127.0.0.1\n"
         "only: the companies' Pathfind API rows give its address and login, the orders' route\n"
         "ids and points the routes it knows.\n",
         CriaPathfind},
        {"ravex",
         "A stand-in of the Ravex trip-monitoring REST API for demonstrations, on 127.0.0.1\n"
         "only: the companies' Ravex API rows give its address and password-grant login.\n",
         CriaRavex},
        {"rotas",
         "A stand-in of the route-monitoring SOAP service for demonstrations, on 127.0.0.1\n"
         "only: the sales parameters of layout R give its address, login and password; its\n"
         "namespace is VELTA_NOTASENTRADA_ROTAS_NAMESPACE (else its address).\n",
         CriaRotas},
        {"averbacao",
         "A stand-in of the cargo insurer's registration service (SOAP) for demonstrations, on\n"
         "127.0.0.1 only: the insurers' web-service rows give the user and ATM code,\n"
         "VELTA_NOTASENTRADA_AVERBACAO_SENHA_<insurer id> the password, and\n"
         "VELTA_NOTASENTRADA_AVERBACAO_URL its address. Nothing it registers insures a load.\n",
         CriaAverbacao},
    };
    return lista;
}

// Gives null for an unknown name, which the caller has to test before calling Executa.
const Definicao* Procura(const std::string& nome) {
    for (const auto& d : Servicos())
        if (nome == d.nome) return &d;
    return nullptr;
}

// Returns the exit status described in ajuda. The steps are ordered so that the printing options
// end the run before a port is opened.
int Executa(const Definicao& definicao, int argc, char** argv) {
    std::string banco, portaTexto;
    bool soPorta = false, soIds = false;
    // Arguments are taken from left to right: --help ends the run even without --db, but a wrong
    // argument before it gives status 2 first. A repeated --db or --port keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << ajuda(definicao);
            return 0;
        }
        if (a == "--print-port") {
            soPorta = true;
        } else if (a == "--print-secret-ids") {
            soIds = true;
        } else if ((a == "--db" || a == "--port") && i + 1 < argc) {
            (a == "--db" ? banco : portaTexto) = argv[++i];
        } else {
            std::cerr << "velta-" << definicao.nome << ": unknown or incomplete argument: " << a << "\n"
                      << ajuda(definicao);
            return 2;
        }
    }
    if (banco.empty()) {
        std::cerr << "velta-" << definicao.nome << ": --db FILE is required\n" << ajuda(definicao);
        return 2;
    }
    int porta = 0;
    // Whether --port was given is judged by the text, not the number, because 0 is a valid choice
    // meaning any free port.
    if (!portaTexto.empty() && !lePorta(portaTexto, porta)) {
        std::cerr << "velta-" << definicao.nome << ": --port takes a number from 0 to 65535, not " << portaTexto
                  << "\n";
        return 2;
    }
    // The signals that stop the service are taken by this thread only, from the start: one
    // that comes while the rows are read stops it once it listens.
    sigset_t sinais;
    // Threads started later inherit this mask, so it has to be set before the server exists.
    // Otherwise one of its threads could receive the signal and end the process without the
    // orderly stop.
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    std::unique_ptr<Servico> servico;
    try {
        servico = definicao.cria(banco);
    } catch (const std::exception& e) {
        // No service exists yet to name its secrets, so this output is made with an empty list.
        Saida({definicao.nome}, {}).erro("cannot read the rows of " + banco + ": " + e.what());
        return 1;
    }
    Saida log(definicao.nome, servico->segredos());
    // Comes before the port is settled, so the ids can be listed even when the rows give no single
    // address. They go out without the log's prefix, one a line.
    if (soIds) {
        for (const auto& id : servico->idsComSenhaNoAmbiente()) std::cout << id << "\n";
        std::cout.flush();
        return 0;
    }
    if (portaTexto.empty()) {
        porta = servico->portaDasLinhas();
        // From the rows, 0 means no single local port, unlike an explicit --port 0, which skips
        // this branch.
        if (porta == 0) {
            log.erro("neither the rows of " + banco +
                     " nor the settings give this service one address on 127.0.0.1: give --port N");
            return 2;
        }
    }
    if (soPorta) {
        std::cout << porta << std::endl;
        return 0;
    }

    // Declared after servico and log, and so destroyed before them: the functions it holds refer
    // to both.
    std::unique_ptr<net::testing::ServicoFalso> http;
    try {
        http = std::make_unique<net::testing::ServicoFalso>(porta);
    } catch (const net::testing::PortaOcupada& e) {
        log.erro(std::string(e.what()) + "; is another one running? Give another port with --port N.");
        return 1;
    } catch (const std::exception& e) {
        log.erro(e.what());
        return 1;
    }
    http->gravaRequisicoes(false);
    // Logs the method, path and status only. Headers and bodies, where logins travel, are left
    // out, and the line is still masked.
    http->aoResponder([&log](const RequisicaoGravada& q, int status) {
        log.linha(q.metodo + " " + q.caminho + " " + std::to_string(status));
    });
    servico->instala(*http);
    for (const auto& l : servico->resumo()) log.linha(l);
    log.linha("what it registers is kept in memory only: a restart forgets it");
    // Printed once the handlers are installed, so whoever waits for this line finds the service
    // ready to answer.
    log.linha("listening on " + http->url());

    int sinal = 0;
    // Blocks this thread while requests are answered on others. Which of the three signals came
    // makes no difference.
    sigwait(&sinais, &sinal);
    log.linha("stopping");
    http->parar();
    return 0;
}

// ---- services of rows -----------------------------------------------------------------------

int ServicoDeLinhas::portaDasLinhas() const { return PortaUnica(urls_); }

std::vector<std::string> ServicoDeLinhas::segredos() const {
    std::vector<std::string> r;
    for (const auto& l : logins_) r.push_back(l.senha);
    return r;
}

// The handler keeps this object's address, so the service has to outlive the server it is
// installed on.
void ServicoDeLinhas::instala(net::testing::ServicoFalso& http) {
    http.atendeDemais([this](const RequisicaoGravada& q) { return atende(q); });
}

// The query's columns count by position: address, user, password and, if there is one, operator. A
// null or absent column becomes empty text, so a query of three columns leaves the operator empty.
void ServicoDeLinhas::leLogins(db::sqlite::Session& s, const std::string& sql) {
    const auto r = s.query(sql);
    for (const auto& l : r.rows) {
        const auto texto = [&](std::size_t i) { return i < l.size() && !l[i].isNull() ? l[i].toString() : ""; };
        adiciona(texto(0), Login{"", texto(1), texto(2), texto(3)});
    }
}

// Keeps urls_ and logins_ in step, one entry each per row. The base is worked out from the
// address, and whatever the login brought in that field is overwritten.
void ServicoDeLinhas::adiciona(const std::string& url, Login login) {
    urls_.push_back(url);
    login.base = CaminhoBase(url);
    logins_.push_back(std::move(login));
}

// Returns the first row, in the query's order, whose base begins the path, with what follows it in
// resto. The pointer leads into logins_, so it holds only while no row is added.
const Login* ServicoDeLinhas::login(const std::string& caminho, std::string& resto) const {
    for (const auto& l : logins_)
        if (AposBase(caminho, l.base, resto)) return &l;
    return nullptr;
}

// Rows of the same address may have different users, so the credentials are tried against each of
// them, not only against the row that login() found.
bool ServicoDeLinhas::basicDeAlgum(const RequisicaoGravada& q, const Login& de) const {
    bool confere = false;
    for (const auto& l : logins_)
        if (l.base == de.base && BasicConfere(q, l.usuario, l.senha)) confere = true;
    return confere;
}

// Shows the address, operator and user but not the password. semLinhas is the line to give when
// there is no row at all.
std::vector<std::string> ServicoDeLinhas::resumoLogins(const std::string& oQue, const std::string& semLinhas) const {
    std::vector<std::string> r;
    for (const auto& l : logins_)
        r.push_back(oQue + " at " + l.base + (l.operador.empty() ? "" : ", operator " + l.operador) + ", user " +
                    l.usuario);
    if (r.empty()) r.push_back(semLinhas);
    return r;
}

std::string Tokens::emite() {
    const long long agora = std::time(nullptr);
    // Clearing expired tokens at each issue keeps the map from growing without end. A token in its
    // last second stays, in line with vale: issued at 1000 for 60 seconds, it is good up to and
    // including 1060.
    std::erase_if(tokens_, [agora](const auto& t) { return t.second < agora; });
    const std::string token = NovoToken(prefixo_);
    tokens_[token] = agora + validade_;
    return token;
}

bool Tokens::vale(const RequisicaoGravada& q) const {
    const std::string token = Bearer(q);
    const auto t = tokens_.find(token);
    // Bearer gives empty text when the header is missing or of another scheme, and that is refused
    // whatever the map holds.
    return !token.empty() && t != tokens_.end() && t->second >= std::time(nullptr);
}

// ---- helpers --------------------------------------------------------------------------------

int PortaLocal(const std::string& url) {
    const std::string u = core::lower(core::trim(url));
    std::size_t i = 0;
    if (u.rfind("http://", 0) == 0)
        i = 7;
    else
        return 0;
    const std::size_t fimHost = u.find_first_of(":/?", i);
    const std::string host = u.substr(i, fimHost == std::string::npos ? std::string::npos : fimHost - i);
    if (host != "127.0.0.1" && host != "localhost") return 0;
    if (fimHost == std::string::npos || u[fimHost] != ':') return 0;
    const std::size_t fimPorta = u.find_first_of("/?", fimHost + 1);
    int porta = 0;
    if (!lePorta(u.substr(fimHost + 1, fimPorta == std::string::npos ? std::string::npos : fimPorta - fimHost - 1),
                 porta))
        return 0;
    return porta;
}

// The result starts and ends with "/", which AposBase relies on. Letter case is kept, unlike in
// PortaLocal, because paths are compared exactly.
std::string CaminhoBase(const std::string& url) {
    const std::string u = core::trim(url);
    const std::size_t esquema = u.find("://");
    const std::size_t inicio = u.find('/', esquema == std::string::npos ? 0 : esquema + 3);
    if (inicio == std::string::npos) return "/";
    std::string caminho = u.substr(inicio);
    if (const std::size_t q = caminho.find('?'); q != std::string::npos) caminho.erase(q);
    if (caminho.empty() || caminho.back() != '/') caminho += '/';
    return caminho;
}

int PortaUnica(const std::vector<std::string>& urls) {
    std::set<int> portas;
    // Equal ports merge in the set, and an address that is not local adds 0. One remote address
    // among local ones therefore makes two entries and the result 0, as does an empty list.
    for (const auto& u : urls) portas.insert(PortaLocal(u));
    if (portas.size() != 1) return 0;
    return *portas.begin();
}

bool MesmoSegredo(const std::string& a, const std::string& b) {
    // The loop runs over the longer text without leaving early, so the time taken does not tell
    // where the first difference lies. Starting at 1 for unequal lengths matters because missing
    // characters count as 0, which would otherwise equal a real zero byte.
    unsigned char diferenca = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diferenca |= static_cast<unsigned char>(x ^ y);
    }
    return diferenca == 0;
}

bool BasicConfere(const RequisicaoGravada& q, const std::string& usuario, const std::string& senha) {
    const std::string h = core::trim(q.cabecalho("Authorization"));
    if (h.size() < 6 || core::lower(h.substr(0, 6)) != "basic ") return false;
    // The expected pair is encoded and compared, instead of decoding what came, so malformed
    // base64 simply fails to match. The scheme's name may be in any case.
    return MesmoSegredo(core::trim(h.substr(6)), net::base64(usuario + ":" + senha));
}

std::string Bearer(const RequisicaoGravada& q) {
    const std::string h = core::trim(q.cabecalho("Authorization"));
    if (h.size() < 7 || core::lower(h.substr(0, 7)) != "bearer ") return {};
    return core::trim(h.substr(7));
}

std::string NovoToken(const std::string& prefixo) {
    // The generator is shared by all callers and changes with each draw, hence the lock.
    static std::mutex m;
    static std::mt19937_64 gerador{std::random_device{}()};
    std::lock_guard<std::mutex> g(m);
    char b[40];
    // Two 64-bit draws of 16 hexadecimal digits each make 32 characters after the prefix; the
    // buffer also has room for the closing zero.
    std::snprintf(b, sizeof b, "%016llx%016llx", static_cast<unsigned long long>(gerador()),
                  static_cast<unsigned long long>(gerador()));
    return prefixo + b;
}

// ordered_json keeps members in the order they were added. dump throws if a string is not valid
// UTF-8.
Resposta Json(int status, const nlohmann::ordered_json& corpo) {
    return Resposta{.status = status, .corpo = corpo.dump(), .tipo = "application/json; charset=utf-8"};
}

// With exceptions off, a malformed body gives a discarded value instead of throwing. It is not an
// object, so Texto reads each member of it as empty.
nlohmann::json LeJson(const RequisicaoGravada& q) { return nlohmann::json::parse(q.corpo, nullptr, false); }

// Accepts a number where text is expected: both 12 and "12" give "12". A missing member, null, a
// boolean, an array or an object gives empty text, so callers cannot tell these from an empty
// string.
std::string Texto(const nlohmann::json& j, const char* membro) {
    if (!j.is_object() || !j.contains(membro)) return {};
    const auto& v = j[membro];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return v.dump();
    return {};
}

std::string Digitos(const std::string& texto) {
    std::string r;
    for (char c : texto)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

bool CpfValido(const std::string& texto) {
    const std::string d = Digitos(texto);
    // Numbers of one repeated digit have to be refused by hand because they pass the sums: eleven
    // ones give 54 * 10 % 11 = 1 for the first check digit. The length test comes first, so d[0]
    // exists.
    if (d.size() != 11 || d.find_first_not_of(d[0]) == std::string::npos) return false;
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        // Weights fall from n + 1 to 2. For 111444777 the sum is 162 and 1620 % 11 gives 3; with
        // that 3 added it is 204 and 2040 % 11 gives 5, so the number ends in 35. A remainder of
        // 10 counts as 0.
        for (int i = 0; i < n; ++i) soma += (d[static_cast<std::size_t>(i)] - '0') * (n + 1 - i);
        const int resto = (soma * 10) % 11 % 10;
        if (resto != d[static_cast<std::size_t>(n)] - '0') return false;
    }
    return true;
}

// Expects a base ending in "/", so that "/x/" does not take "/xy". With that base, "/x/trips/7"
// leaves "trips/7" and "/x" leaves nothing. On false, resto is as it was.
bool AposBase(const std::string& caminho, const std::string& base, std::string& resto) {
    if (caminho.size() < base.size() || caminho.compare(0, base.size(), base) != 0) {
        // The base without its last "/" is the service's own root.
        if (caminho + "/" != base) return false;
        resto.clear();
        return true;
    }
    resto = caminho.substr(base.size());
    return true;
}

std::vector<std::string> Partes(const std::string& caminho) {
    std::vector<std::string> r;
    std::size_t i = 0;
    // After a closing "/" the index equals the length, where substr still gives empty text, which
    // is dropped. "a//b/" therefore yields "a" and "b".
    while (i <= caminho.size()) {
        const std::size_t fim = caminho.find('/', i);
        const std::string parte = caminho.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
        if (!parte.empty()) r.push_back(parte);
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return r;
}

// The time is in UTC, shifted by the given seconds, which may be negative; the milliseconds are
// always written as zeros.
std::string AgoraIso(long long segundos) {
    const std::time_t t = std::time(nullptr) + segundos;
    std::tm u{};
    // gmtime_r fills the caller's own structure, so requests answered at the same time do not
    // share a buffer as they would with gmtime.
    gmtime_r(&t, &u);
    char b[40];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S.000Z", &u);
    return b;
}

} // namespace peers::testing
