// scripts/run on the demo database with the programs of this build: every
// stand-in of an outside service started on the port the demo's rows give it,
// answering there while the host runs, and stopped by its process id when the
// host exits; and the demo's settings as the host gets them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/utf.h"
#include "core/variant.h"
#include "edoc/testing/ProcessoGateway.h"
#include "net/http.h"
#include "net/testing/ServicoFalso.h"
#include "peers/testing/Pedido.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using ClienteEDoc::testing::Processo;
using ClienteEDoc::testing::processoExiste;
using core::Variant;
using peers::testing::Pede;

// Drives scripts/run as a child process against a demo database built afresh for each test, and
// judges it by its output, its exit code and the processes it leaves. The fixture moves the
// addresses in the database to free ports and remembers them in portas; inicia then starts the
// script with a controlled environment, and iniciados reads back which services came up, with
// process id and port. One test lets the host end by itself, one talks to the services and
// interrupts the run, and one swaps the host for a shell script that records its settings.
constexpr const char* kSenhaDemo = "servicos-demo";
// The services a run must start, by the names in its output. velta-plugboleto has to be the last
// to start, because a test waits for its line and then expects the complete list.
constexpr const char* kServicos[] = {"velta-webhooks", "velta-checkout", "velta-trafegus",  "velta-pathfind",
                                     "velta-ravex",    "velta-rotas",    "velta-averbacao", "velta-plugboleto"};

// A port of 127.0.0.1 that no other test takes while scripts/run starts.
int portaLivre() { return net::testing::portaParaPrograma(); }

struct Iniciado {
    pid_t pid = 0;
    int porta = 0;
};

// The "run: demo service NAME started (process N) on http://127.0.0.1:P." lines.
std::map<std::string, Iniciado> iniciados(const std::string& saida) {
    std::map<std::string, Iniciado> r;
    static const std::regex linha(
        R"(run: demo service (velta-[a-z]+) started \(process (\d+)\) on http://127\.0\.0\.1:(\d+)\.)");
    // fim is default-constructed, which is the end mark of a regex iterator. A service reported
    // twice keeps its later line.
    for (std::sregex_iterator i(saida.begin(), saida.end(), linha), fim; i != fim; ++i)
        r[(*i)[1]] = {static_cast<pid_t>(std::stol((*i)[2])), std::stoi((*i)[3])};
    return r;
}

class RunServicos : public ::testing::Test {
protected:
    RunServicos() {
        // The folder has to exist before the two databases are created in it.
        std::filesystem::create_directories(pasta.path() / "velta");
        auto opcoes = suitedb::testing::opcoesDemoPequena(kSenhaDemo);
        // The medium demo: a company for every trip provider.
        opcoes.tamanho = suitedb::demo::tamanhoPorNome("medium");
        suitedb::demo::criarDemo(banco, opcoes);
        suitedb::demo::criarMasterDemo(banco, pasta.file("velta/demo-master.db"));
        // Every address of the demo's rows on a free port of this machine; an insurer of the web service.
        db::sqlite::Session s = suitedb::openOwner(banco, suitedb::Settings{});
        // The port is stored in portas as well as in the row, so that a test can compare it with
        // the port the script reports.
        portas["velta-gateway"] = portaLivre();
        s.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(portas["velta-gateway"])});
        // The API rows by the demo's own ports.
        const std::pair<int, const char*> apis[] = {{8091, "velta-webhooks"},
                                                    {8098, "velta-checkout"},
                                                    {8093, "velta-trafegus"},
                                                    {8092, "velta-pathfind"},
                                                    {8094, "velta-ravex"}};
        for (const auto& [demo, servico] : apis) {
            portas[servico] = portaLivre();
            s.execute("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = REPLACE(URL, :1, :2)",
                      {Variant("127.0.0.1:" + std::to_string(demo) + "/"),
                       Variant("127.0.0.1:" + std::to_string(portas[servico]) + "/")});
        }
        // Must come before url("velta-rotas", ...), which reads the port from portas.
        portas["velta-rotas"] = portaLivre();
        s.execute("UPDATE VELTA_VEN.PARAMETROS SET WEB_SERVICE_URL = :1 WHERE LAYOUT_INTEGRACAO = 'R'",
                  {Variant(url("velta-rotas", "/sivirafull/Service.asmx"))});
        portas["velta-averbacao"] = portaLivre();
        // The user and the ATM code must stay equal to those in the averbaCTe20 request of the
        // second test. The insurer's address is not in this row; inicia passes it through the
        // environment.
        s.execute("INSERT INTO VELTA_FIS.SEGURADORA_WEB_SERVICE (ID_SEGURADORA, UTILIZA_WEB_SERVICE, "
                  "USUARIO_WEB_SERVICE, CODIGO_ATM) VALUES (1, 1, 'transportadora-demo', 'ATM-DEMO')");
    }
    std::string url(const std::string& servico, const std::string& caminho) {
        // Use it for services the constructor gave a port: operator[] would add an unknown name
        // with port 0, and a later portas.count would then find it. velta-plugboleto has no entry.
        return "http://127.0.0.1:" + std::to_string(portas[servico]) + caminho;
    }
    // scripts/run with the programs of `bin` and the demo's settings left to it.
    std::unique_ptr<Processo> inicia(std::vector<std::string> argumentos, const std::string& bin = VELTA_BIN_DIR,
                                     std::vector<std::pair<std::string, std::string>> mais = {}) {
        // The script's path goes in front of the caller's arguments as the program to run.
        argumentos.insert(argumentos.begin(), std::string(VELTA_SOURCE_DIR) + "/scripts/run");
        // XDG_DATA_HOME is the test's own folder, so the script works on the velta/demo.db made
        // there and not on the data of whoever runs the tests.
        std::vector<std::pair<std::string, std::string>> ambiente = {
            {"XDG_DATA_HOME", pasta.path().string()},
            {"VELTA_BIN_DIR", bin},
            {"VELTA_PASSWORD", kSenhaDemo},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"VELTA_DEMO_GATEWAY", "1"},
            {"VELTA_DEMO_PEERS", "1"},
            {"VELTA_NOTASENTRADA_AVERBACAO_URL", url("velta-averbacao", "/index.soap")},
        };
        // The third test expects the host to receive demo values for these names, so the values
        // come from scripts/run and not from here.
        for (const char* v : {"VELTA_ROLE_PASSWORD", "VELTA_NOTASENTRADA_ROLE_PASSWORD", "VELTA_MASTER_DATABASE",
                              "VELTA_NOTASENTRADA_TRAFEGUS_APP", "VELTA_NOTASENTRADA_ROTAS_NAMESPACE",
                              "VELTA_PLUGBOLETO_CONFIG", "VELTA_NOTASENTRADA_AVERBACAO_SENHA_1"})
            ambiente.emplace_back(v, "");
        // Replaces entries and adds none, so a name in mais must already be listed in ambiente;
        // this is why VELTA_ROLE_PASSWORD appears above.
        for (auto& [nome, valor] : mais)
            for (auto& a : ambiente)
                if (a.first == nome) a.second = valor;
        return std::make_unique<Processo>(std::move(argumentos), std::move(ambiente));
    }

    // Must be declared before banco, whose initializer asks it for a path; members are initialized
    // in the order of their declaration.
    suitedb::testing::TempDir pasta;
    std::string banco = pasta.file("velta/demo.db");
    // Ports by service name, filled by the constructor. A missing name means the port is chosen by
    // the run and has to be read from its output.
    std::map<std::string, int> portas;
};

TEST_F(RunServicos, StartsEveryServiceOnItsPortAndStopsEachByItsProcessId) {
    const std::string figura = pasta.file("lista.png");
    // With --screenshot the host writes the picture and exits, so termina can wait for a normal
    // end without a signal.
    auto p = inicia({"--screenshot", figura});
    EXPECT_EQ(p->termina(), 0) << p->saida();
    EXPECT_TRUE(std::filesystem::exists(figura)) << p->saida();
    // Read after the run has ended, when the output holds both the started and the stopped lines.
    const auto lista = iniciados(p->saida());
    for (const char* servico : kServicos) {
        SCOPED_TRACE(servico);
        const auto it = lista.find(servico);
        ASSERT_NE(it, lista.end()) << p->saida();
        // velta-plugboleto has no port in portas, so its port is not compared.
        if (portas.count(servico)) {
            EXPECT_EQ(it->second.porta, portas[servico]);
        }
        // The process id in the stopped line must be the one from the started line, which ties the
        // stop to this very process.
        EXPECT_NE(p->saida().find("run: demo service " + std::string(servico) + " stopped (process " +
                                  std::to_string(it->second.pid) + ")."),
                  std::string::npos)
            << p->saida();
        // The message alone would not prove it, so the process itself is looked up too.
        EXPECT_FALSE(processoExiste(it->second.pid));
    }
    // Searches the whole output, so a failure of a service outside kServicos would show up as
    // well.
    EXPECT_EQ(p->saida().find("not started"), std::string::npos) << p->saida();
}

TEST_F(RunServicos, EveryServiceAnswersWhileTheHostRunsAndCtrlCStopsThem) {
    // Without --screenshot the host keeps running, which leaves time to talk to the services until
    // SIGINT.
    auto p = inicia({});
    ASSERT_TRUE(p->esperaTexto("demo service velta-plugboleto started", 120000)) << p->saida();
    const auto lista = iniciados(p->saida());
    // The size is asserted because lista.at further down throws when a service is missing.
    ASSERT_EQ(lista.size(), std::size(kServicos)) << p->saida();
    const net::BasicCredentials demo{"vortalix", kSenhaDemo};
    // basic is switched off for the calls that carry their login in the body, so that the body's
    // login is what gets tested.
    auto pede = [&](const std::string& metodo, const std::string& endereco, const std::string& corpo,
                    const std::string& tipo, std::vector<net::Header> cabecalhos = {}, bool basic = true) {
        return Pede({.metodo = metodo,
                     .url = endereco,
                     .corpo = corpo,
                     .tipo = tipo,
                     .cabecalhos = std::move(cabecalhos),
                     .basic = basic ? std::optional(demo) : std::nullopt});
    };
    // Parses without exceptions: text that is not JSON gives a discarded value.
    const auto json = [](const net::Response& r) { return nlohmann::json::parse(r.text, nullptr, false); };

    // The status is OK whether or not load 1 was known at start, since the receiver accepts an
    // insert for a known id. The extra pair of braces around the item makes itens an array of one
    // object.
    const nlohmann::json reclassificacao = {
        {"documento", "Reclassificacao"},
        {"operacao", "insert"},
        {"id_integracao", 1},
        {"dados",
         {{"codigo_empresa", 1},
          {"data", "2026-03-02 00:00:00"},
          {"documento", "ROM1"},
          {"itens", {{{"codigo_produto_origem", 1}, {"codigo_produto_destino", 2}, {"quantidade", 1}, {"peso", 2}}}}}}};
    EXPECT_EQ(json(pede("POST", url("velta-webhooks", "/webhooks/reclassificacao"), reclassificacao.dump(),
                        "application/json"))["status"],
              "OK");
    EXPECT_TRUE(json(pede("POST", url("velta-checkout", "/checkout/oauth/token"), "{}", "application/json"))
                    .contains("access_token"));
    // With the demo's application code, an unknown vehicle is not found (not refused).
    const auto veiculo =
        pede("GET", url("velta-trafegus", "/monitoramento/T/veiculo/XYZ1234"), "", "", {{"X-App-Trafegus", "101"}});
    EXPECT_EQ(veiculo.status, 404) << veiculo.text;
    EXPECT_NE(veiculo.text.find("Veículo XYZ1234 não encontrado."), std::string::npos) << veiculo.text;
    EXPECT_TRUE(
        json(pede("POST", url("velta-pathfind", "/monitoramento/P/login"),
                  nlohmann::json{{"operationCode", "DEMO"}, {"userCode", "vortalix"}, {"uuid", kSenhaDemo}}.dump(),
                  "application/json", {}, false))
            .contains("token"));
    EXPECT_TRUE(json(pede("POST", url("velta-ravex", "/monitoramento/X/token"),
                          std::string("password=") + kSenhaDemo + "&username=vortalix&grant_type=password",
                          "application/x-www-form-urlencoded", {}, false))
                    .contains("access_token"));
    // The route service in the namespace that scripts/run gives the module.
    const std::string ns = "http://127.0.0.1:8095/sivirafull/Service.asmx";
    const auto rota = pede("POST", url("velta-rotas", "/sivirafull/Service.asmx"),
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><CancelarViagem "
                           "xmlns=\"" +
                               ns + "\"><Login>vortalix</Login><Senha>" + kSenhaDemo +
                               "</Senha><IdViagem>1</IdViagem><Identificador/><Cnpj/><Anomalia>1</Anomalia>"
                               "</CancelarViagem></soap:Body></soap:Envelope>",
                           "text/xml; charset=utf-8", {{"SOAPAction", "\"" + ns + "/CancelarViagem\""}}, false);
    // The answer about an unknown trip shows that the request was understood and processed,
    // without needing a trip in the demo.
    EXPECT_NE(rota.text.find("<Mensagem>Viagem 1 não encontrada.</Mensagem>"), std::string::npos) << rota.text;
    // The insurer takes the demo's password that scripts/run gives the module (an empty CT-e is refused).
    const auto seguro = pede("POST", url("velta-averbacao", "/index.soap"),
                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
                             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:ns1=\"urn:ATMWebSvr\"><SOAP-ENV:Body><ns1:averbaCTe20><usuario>"
                             "transportadora-demo</usuario><senha>velta-demo-seguradora</senha><codatm>ATM-DEMO"
                             "</codatm><xmlCTe></xmlCTe></ns1:averbaCTe20></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                             "text/xml; charset=ISO-8859-1", {{"SOAPAction", "\"urn:ATMWebSvr#averbaCTe20\""}}, false);
    // The insurer's own XML travels as escaped text inside the SOAP reply, hence the &lt; and &gt;
    // in the searched text.
    EXPECT_NE(seguro.text.find("&lt;CODIGO&gt;002&lt;/CODIGO&gt;"), std::string::npos) << seguro.text;
    // The port comes from the run's output, the one place where it is known.
    const auto boleto = pede("GET",
                             "http://127.0.0.1:" + std::to_string(lista.at("velta-plugboleto").porta) +
                                 "/api/v1/boletos?IdIntegracao=PB-DEMO",
                             "", "", {}, false);
    EXPECT_EQ(json(boleto)["_status"], "sucesso") << boleto.text;

    p->sinaliza(SIGINT);
    // 130 is the shell's convention for an end by signal: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(p->termina(120000), 130) << p->saida();
    // lista was read before the signal, so it still holds the process ids that must be gone now.
    for (const auto& [servico, i] : lista) EXPECT_FALSE(processoExiste(i.pid)) << servico;
}

// The settings the demo's roads read, as the host gets them from scripts/run:
// a stand-in host in a folder of the build's programs writes them down.
TEST_F(RunServicos, TheDemosSettingsReachTheHostAndAGivenOneIsKept) {
    const std::filesystem::path bin = pasta.path() / "bin";
    std::filesystem::create_directories(bin);
    // The host is left out of the links on purpose: opening a linked velta-host for writing would
    // follow the link and overwrite the real program.
    for (const auto& e : std::filesystem::directory_iterator(VELTA_BIN_DIR))
        if (e.path().filename() != "velta-host") std::filesystem::create_symlink(e.path(), bin / e.path().filename());
    const std::string registro = pasta.file("ambiente.txt");
    {
        // The inner block closes the stream, so the script is complete on disk before it is run.
        std::ofstream host(bin / "velta-host");
        // The first redirection truncates the record, so le sees the latest run alone. The slip
        // service's settings file is copied in while the host runs, because it no longer exists
        // afterwards.
        host << "#!/bin/sh\nenv | grep '^VELTA_' | sort > '" << registro << "'\n"
             << "cat \"$VELTA_PLUGBOLETO_CONFIG\" >> '" << registro << "' 2>/dev/null\nexit 0\n";
    }
    // A file made by ofstream has no execute permission, and the script could not be started
    // without it.
    std::filesystem::permissions(bin / "velta-host", std::filesystem::perms::owner_all);
    // Splits at the first "=", so a value may contain more of them, and trims both sides for "name
    // = value" lines of the settings file. It has to be called again after each run.
    const auto le = [&] {
        std::ifstream f(registro);
        std::map<std::string, std::string> r;
        for (std::string l; std::getline(f, l);)
            if (const auto igual = l.find('='); igual != std::string::npos)
                r[core::trim(l.substr(0, igual))] = core::trim(l.substr(igual + 1));
        return r;
    };

    auto p = inicia({"--screenshot", pasta.file("x.png")}, bin.string());
    ASSERT_EQ(p->termina(), 0) << p->saida();
    auto v = le();
    EXPECT_EQ(v["VELTA_ROLE_PASSWORD"], "velta-demo-papel");
    EXPECT_EQ(v["VELTA_NOTASENTRADA_ROLE_PASSWORD"], "velta-demo-papel");
    EXPECT_EQ(v["VELTA_MASTER_DATABASE"], pasta.file("velta/demo-master.db"));
    EXPECT_EQ(v["VELTA_NOTASENTRADA_TRAFEGUS_APP"], "101");
    EXPECT_EQ(v["VELTA_NOTASENTRADA_ROTAS_NAMESPACE"], "http://127.0.0.1:8095/sivirafull/Service.asmx");
    // This one was given by inicia, with the free port of this test, and must arrive unchanged.
    EXPECT_EQ(v["VELTA_NOTASENTRADA_AVERBACAO_URL"], url("velta-averbacao", "/index.soap"));
    EXPECT_EQ(v["VELTA_NOTASENTRADA_AVERBACAO_SENHA_1"], "velta-demo-seguradora");
    // The slip service's settings file names the stand-in's port; it is gone after the run.
    const auto lista = iniciados(p->saida());
    ASSERT_TRUE(lista.count("velta-plugboleto")) << p->saida();
    // url_registro is a line of the copied settings file, not a variable of the environment, so
    // finding it proves that the file existed while the host ran.
    EXPECT_EQ(v["url_registro"], "http://127.0.0.1:" + std::to_string(lista.at("velta-plugboleto").porta));
    EXPECT_FALSE(v["VELTA_PLUGBOLETO_CONFIG"].empty());
    EXPECT_FALSE(std::filesystem::exists(v["VELTA_PLUGBOLETO_CONFIG"]));

    // A role password of the user's own is the one of both.
    auto q = inicia({"--screenshot", pasta.file("x.png")}, bin.string(), {{"VELTA_ROLE_PASSWORD", "Papel-Do-Usuario"}});
    ASSERT_EQ(q->termina(), 0) << q->saida();
    v = le();
    EXPECT_EQ(v["VELTA_ROLE_PASSWORD"], "Papel-Do-Usuario");
    EXPECT_EQ(v["VELTA_NOTASENTRADA_ROLE_PASSWORD"], "Papel-Do-Usuario");

    // Another database gets none of the demo's settings and no stand-in.
    auto o = inicia({"--db", banco, "--screenshot", pasta.file("x.png")}, bin.string());
    ASSERT_EQ(o->termina(), 0) << o->saida();
    v = le();
    EXPECT_EQ(v["VELTA_ROLE_PASSWORD"], "");
    EXPECT_EQ(v["VELTA_NOTASENTRADA_TRAFEGUS_APP"], "");
    EXPECT_TRUE(iniciados(o->saida()).empty()) << o->saida();
}

} // namespace
