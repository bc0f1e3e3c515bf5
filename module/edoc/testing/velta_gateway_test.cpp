// velta-gateway started as a process: served to the client from a suite
// database's gateway rows, strict as the authority is, refusing a busy port,
// and started and stopped by scripts/run on the demo database.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/format.h"
#include "db/database.h"
#include "edoc/U_ClienteManagerEDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/ProcessoGateway.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/LeituraPdf.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ClienteEDoc::ClienteManagerEDoc;
using ClienteEDoc::ErroManagerEDoc;
using ClienteEDoc::TipoDocumento;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::Processo;
using ClienteEDoc::testing::portaEscutada;
using ClienteEDoc::testing::processoExiste;
using core::Variant;

const std::string kPrograma = VELTA_GATEWAY_PROGRAM;

// A listening socket on 127.0.0.1 (a free port): the port is taken while it lives.
class Ocupante {
public:
    Ocupante() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("no listening socket");
        porta_ = ntohs(a.sin_port);
    }
    ~Ocupante() { ::close(fd_); }
    int porta() const { return porta_; }

private:
    int fd_ = -1;
    int porta_ = 0;
};

// A port that was free a moment ago.
int portaLivre() { return Ocupante().porta(); }

void demo(const std::string& caminho) {
    suitedb::demo::criarDemo(caminho, suitedb::testing::opcoesDemoPequena("gateway-demo"));
}

class GatewayPrograma : public ::testing::Test {
protected:
    void abre(const std::string& caminho) {
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=DEMO"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
    }
    // The gateway on a free port; the companies' rows then name that port.
    std::unique_ptr<Processo> inicia(const std::string& caminho) {
        auto p = std::make_unique<Processo>(std::vector<std::string>{kPrograma, "--db", caminho, "--port", "0"});
        EXPECT_TRUE(p->esperaTexto("listening on")) << p->saida();
        porta = portaEscutada(p->saida());
        banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(porta)});
        return p;
    }
    Variant valor(const std::string& sql) { return banco.session().query(sql).rows.at(0).at(0); }

    suitedb::testing::TempDir pasta;
    db::Database banco{"Data_Base"};
    ui::testing::ScriptedBackend ui;
    int porta = 0;
};

TEST_F(GatewayPrograma, ServesADemoCompanyStatusAndAuthorisesItsBatch) {
    const std::string caminho = pasta.file("demo.db");
    demo(caminho);
    abre(caminho);
    auto gateway = inicia(caminho);
    ASSERT_GT(porta, 0);

    ClienteManagerEDoc cliente;
    cliente.configurar(valor("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_NFE.PARAMETROS"), Variant());
    const std::string status = cliente.status(TipoDocumento::NFe);
    EXPECT_NE(status.find("AMBIENTE=Homologação"), std::string::npos) << status;
    EXPECT_NE(status.find("MODOATUAL=Normal"), std::string::npos) << status;
    // The certificate expires a year from today, not on a date that passes.
    const std::string vencimento = cliente.obter("nfe/modo", ClienteEDoc::ParametrosURL("?GETVENCIMENTOCERTIFICADO"));
    EXPECT_NE(vencimento.find(core::formatDateTime("dd/mm/yyyy", core::Clock::today() + 365)), std::string::npos)
        << vencimento;

    // A complete note of the demo's company, sent as the module sends its batch.
    namespace exemplos = ClienteEDoc::testing::autoridade::exemplos;
    const std::string cnpj = valor("SELECT VELTA.SO_NUMERO(E.CGC) FROM VELTA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = "
                                   "(SELECT MIN(CODIGO_EMPRESA) FROM VELTA_NFE.PARAMETROS)")
                                 .toString();
    const exemplos::Tx2 nota = exemplos::nfe({.cnpj = cnpj, .numero = "456"});
    const std::string chave = nota.chave;
    cliente.validaException(cliente.envia(TipoDocumento::NFe, exemplos::lote("91", {nota})));
    const std::string linhas = cliente.consultarLote(
        TipoDocumento::NFe,
        "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
        "xmldestinatario",
        "91");
    TRetornoManager r;
    cliente.interpretarRetornoManager(linhas.substr(0, linhas.find("\r\n")), r, 1);
    EXPECT_EQ(r.chaveAcesso, chave);
    EXPECT_EQ(r.codigoRetorno, "100") << r.descricaoRetorno;
    EXPECT_EQ(r.situacao, "A");
    // The note with its authorisation, valid against the published proc schema, dated now and not before its emission.
    const auto erro = ClienteEDoc::testing::autoridade::validaEsquema("nfe-4.00/procNFe_v4.00.xsd", r.xmlDestinatario);
    EXPECT_FALSE(erro) << (erro ? erro->mensagem : "") << "\n" << r.xmlDestinatario;
    EXPECT_LE(std::abs(core::strToDateTime(r.dataAutorizacao) - core::Clock::now()) * 86400.0, 60.0) << r.dataAutorizacao;
    const auto inicio = r.xmlDestinatario.find("<dhRecbto>") + 10;
    const auto recebido = ClienteEDoc::testing::autoridade::leIsoUtc(r.xmlDestinatario.substr(inicio, 25));
    ASSERT_TRUE(recebido.has_value());
    EXPECT_GE(*recebido, *ClienteEDoc::testing::autoridade::leIsoUtc(nota.valor("dhEmi_B09")));

    // The DANFE, drawn from that XML: its text and its bar code read back.
    const std::string pdf = cliente.obter("nfe/imprime", ClienteEDoc::ParametrosURL("?ChaveNota=" + chave + "&url=1"));
    const auto destino = pasta.path() / "nota.pdf";
    cliente.baixar(pdf, destino);
    ASSERT_TRUE(std::filesystem::exists(destino));
    namespace leitura = ClienteEDoc::testing::autoridade::leitura;
    const std::string texto = leitura::textoDoPdf(destino.string());
    EXPECT_NE(texto.find("VELTA ALIMENTOS LTDA"), std::string::npos) << texto;
    EXPECT_NE(texto.find("37,25"), std::string::npos) << texto;
    EXPECT_NE(leitura::semEspacos(texto).find(chave), std::string::npos) << texto;
    EXPECT_EQ(leitura::semEspacos(leitura::barrasDoPdf(destino.string())), chave);

    // The same note with a key whose tpEmis differs from its tpEmis_B22 is refused with 502.
    exemplos::Tx2 epec = exemplos::nfe({.cnpj = cnpj, .numero = "457"}).troca("tpEmis_B22", "4");
    epec.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(1800).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    cliente.validaException(cliente.envia(TipoDocumento::NFe, exemplos::lote("92", {epec})));
    const std::string recusa = cliente.consultarLote(TipoDocumento::NFe, ClienteEDoc::CamposNFeLote, "92");
    TRetornoManager rr;
    cliente.interpretarRetornoManager(recusa.substr(0, recusa.find("\r\n")), rr, 1);
    EXPECT_EQ(rr.codigoRetorno, "502") << rr.descricaoRetorno;
    EXPECT_EQ(rr.situacao, "D");
    gateway->para();
}

// The demo's CT-e and MDF-e that were already sent are known by key, in the
// state the database has them; those in typing are not.
TEST_F(GatewayPrograma, KnowsTheDemosSentCTeAndMDFe) {
    const std::string caminho = pasta.file("demo.db");
    demo(caminho);
    abre(caminho);
    auto gateway = inicia(caminho);
    ASSERT_GT(porta, 0);
    EXPECT_NE(gateway->saida().find("documents of the database known at start"), std::string::npos);
    ClienteManagerEDoc cliente;
    cliente.configurar(valor("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_NFE.PARAMETROS"), Variant());
    struct Caso {
        const char* situacao;
        const char* lido;
    };
    for (const Caso& c : {Caso{"A", "A"}, Caso{"C", "C"}, Caso{"P", "P"}}) {
        const Variant chave = valor(std::string("SELECT MIN(CHAVE_ACESSO) FROM VELTA_FIS.CTE WHERE SITUACAO = '") +
                                    c.situacao + "' AND ESPECIE = 'CTe'");
        ASSERT_FALSE(chave.isNull()) << c.situacao;
        TRetornoManager r;
        cliente.consultarCTePorChave(chave.toString(), r, 1);
        EXPECT_EQ(r.situacao, c.lido) << c.situacao;
    }
    const Variant digitacao = valor("SELECT MIN(CHAVE_ACESSO) FROM VELTA_FIS.CTE WHERE SITUACAO = 'D'");
    TRetornoManager r;
    EXPECT_ANY_THROW(cliente.consultarCTePorChave(digitacao.toString(), r, 1));
    gateway->para();
}

TEST_F(GatewayPrograma, EachCompanyOnlyWithItsOwnPasswordAndNoPasswordInItsOutput) {
    const std::string caminho = pasta.file("duas.db");
    suitedb::create(caminho);
    abre(caminho);
    banco.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE) VALUES "
                  "(1, 'Um', '12.345.678/0001-95', 'RS', 'Porto Alegre')");
    banco.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE) VALUES "
                  "(2, 'Dois', '98.765.432/0001-98', 'PR', 'Curitiba')");
    for (const auto& [empresa, senha] : {std::pair{1, "Primeira#Senha1"}, std::pair{2, "Segunda#Senha2"}})
        banco.execute("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR) VALUES (:1, 'edoc', '127.0.0.1', 1, 'GRUPO', :2, '|')",
                      {Variant(empresa), Variant(senha)});
    auto gateway = inicia(caminho);
    ASSERT_GT(porta, 0);

    // Each company with its own row; then company 1's cookie with company 2's password.
    for (int empresa : {1, 2}) {
        ClienteManagerEDoc cliente;
        cliente.configurar(empresa, Variant());
        EXPECT_NO_THROW(cliente.validaException(cliente.status(TipoDocumento::NFe))) << empresa;
    }
    banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_SENHA = 'Segunda#Senha2' WHERE CODIGO_EMPRESA = 1");
    ClienteManagerEDoc cliente;
    cliente.configurar(1, Variant());
    EXPECT_THROW(cliente.validaException(cliente.status(TipoDocumento::NFe)), ErroManagerEDoc);

    gateway->para();
    const std::string saida = gateway->saida();
    EXPECT_NE(saida.find("company 2 (CNPJ 98765432000198)"), std::string::npos) << saida;
    EXPECT_NE(saida.find("GET nfe/status"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("Senha"), std::string::npos) << saida;
}

TEST_F(GatewayPrograma, ATakenPortEndsWithStatusOneAndNamesIt) {
    const std::string caminho = pasta.file("demo.db");
    demo(caminho);
    // A plain listener, and another gateway (which must not share the port with it).
    const Ocupante ocupante;
    ManagerEDocFalso outro;
    outro.iniciar();
    for (int taken : {ocupante.porta(), outro.porta()}) {
        Processo p({kPrograma, "--db", caminho, "--port", std::to_string(taken)});
        // A gateway that got the port anyway would run on: it is stopped after a while.
        EXPECT_EQ(p.termina(60000), 1) << p.saida();
        EXPECT_NE(p.saida().find("port " + std::to_string(taken)), std::string::npos) << p.saida();
    }

    // The rows' port by default, when every company has the same one.
    Processo q({kPrograma, "--db", caminho, "--print-port"});
    EXPECT_EQ(q.termina(), 0);
    EXPECT_EQ(q.saida(), "8099\n");
}

// ---- scripts/run on the demo database ----------------------------------------------

class RunDemo : public ::testing::Test {
protected:
    RunDemo() {
        std::filesystem::create_directories(pasta.path() / "velta");
        demo(banco);
        // The demo companies' gateway on a free port of this machine.
        db::sqlite::Session s = suitedb::openOwner(banco, suitedb::Settings{});
        porta = portaLivre();
        s.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(porta)});
    }
    // scripts/run with the programs of this build; the host logs in with the demo password.
    std::unique_ptr<Processo> inicia(std::vector<std::string> argumentos) {
        argumentos.insert(argumentos.begin(), std::string(VELTA_SOURCE_DIR) + "/scripts/run");
        return std::make_unique<Processo>(
            std::move(argumentos),
            std::vector<std::pair<std::string, std::string>>{{"XDG_DATA_HOME", pasta.path().string()},
                                                             {"VELTA_BIN_DIR", VELTA_BIN_DIR},
                                                             {"VELTA_PASSWORD", "gateway-demo"},
                                                             {"QT_QPA_PLATFORM", "offscreen"},
                                                             {"VELTA_DEMO_GATEWAY", "1"}});
    }
    int roda(Processo*& p, const std::string& figura, std::unique_ptr<Processo>& dono) {
        dono = inicia({"--screenshot", figura});
        p = dono.get();
        return p->termina();
    }
    // The process id of "run: demo gateway started (process N)".
    static pid_t pidIniciado(const std::string& saida) {
        const std::string marca = "demo gateway started (process ";
        const auto i = saida.find(marca);
        return i == std::string::npos ? 0 : static_cast<pid_t>(std::atol(saida.c_str() + i + marca.size()));
    }

    suitedb::testing::TempDir pasta;
    std::string banco = pasta.file("velta/demo.db");
    int porta = 0;
};

TEST_F(RunDemo, StartsTheGatewayForTheHostAndStopsItAfterwards) {
    const std::string figura = pasta.file("lista.png");
    Processo* p = nullptr;
    std::unique_ptr<Processo> dono;
    EXPECT_EQ(roda(p, figura, dono), 0) << p->saida();
    EXPECT_TRUE(std::filesystem::exists(figura)) << p->saida();
    const pid_t gateway = pidIniciado(p->saida());
    ASSERT_GT(gateway, 0) << p->saida();
    EXPECT_NE(p->saida().find("http://127.0.0.1:" + std::to_string(porta)), std::string::npos) << p->saida();
    EXPECT_NE(p->saida().find("demo gateway stopped"), std::string::npos) << p->saida();
    EXPECT_FALSE(processoExiste(gateway)) << p->saida();
}

// A Ctrl-C while the screen is open ends the host, then the script stops the gateway.
TEST_F(RunDemo, CtrlCEndsTheHostAndStopsTheGateway) {
    auto p = inicia({});
    ASSERT_TRUE(p->esperaTexto("demo gateway started")) << p->saida();
    const pid_t gateway = pidIniciado(p->saida());
    ASSERT_GT(gateway, 0);
    p->sinaliza(SIGINT);
    EXPECT_EQ(p->termina(120000), 130) << p->saida();
    EXPECT_FALSE(processoExiste(gateway)) << p->saida();
}

TEST_F(RunDemo, ATakenPortIsReportedAndTheHostStillRuns) {
    // Something else holds the demo companies' port.
    const Ocupante ocupante;
    {
        db::sqlite::Session s = suitedb::openOwner(banco, suitedb::Settings{});
        s.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(ocupante.porta())});
    }
    const std::string figura = pasta.file("lista.png");
    Processo* p = nullptr;
    std::unique_ptr<Processo> dono;
    EXPECT_EQ(roda(p, figura, dono), 0) << p->saida();
    EXPECT_TRUE(std::filesystem::exists(figura)) << p->saida();
    EXPECT_NE(p->saida().find("port " + std::to_string(ocupante.porta()) + " on 127.0.0.1 is already taken"),
              std::string::npos)
        << p->saida();
    EXPECT_EQ(pidIniciado(p->saida()), 0) << p->saida();
}

} // namespace
