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
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/operations/U_eDocDialogos.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/ProcessoGateway.h"
#include "edoc/testing/TabelaNFSe.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/LeituraPdf.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/connector.h"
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

// A port that no other test takes while the program starts.
int portaLivre() { return net::testing::portaParaPrograma(); }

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

    ClienteManagerEDoc cliente{"Data_Base"};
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
    ClienteManagerEDoc cliente{"Data_Base"};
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

// ---- The demo's own documents, known at start ----------------------------------------

namespace leitura = ClienteEDoc::testing::autoridade::leitura;
namespace exemplos = ClienteEDoc::testing::autoridade::exemplos;
using ClienteEDoc::testing::autoridade::validaEsquema;

// The fresh small demo with company 1's own NF-e in every state the gateway
// holds: authorised, cancelled (its protocol and date), denied, and its two
// EPEC notes in processing and refused. The demo's EPEC notes lack what the
// authority checks when they are transmitted (items, the company's CNPJ in
// their keys, a final consumer without a state registration, the company's
// registration of its state's length): the fixture gives them that. Its
// MDF-e is made a closed one with its vehicle and driver.
class DemoConhecida : public GatewayPrograma {
protected:
    void prepara() {
        caminho = pasta.file("demo.db");
        demo(caminho);
        db::sqlite::Session s = suitedb::openOwner(caminho, suitedb::Settings{});
        cnpj = s.selectValue("SELECT VELTA.SO_NUMERO(CGC) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        razao = s.selectValue("SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        const auto proprias = s.query("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 AND "
                                      "CODIGO_EMPRESA = 1 AND SITUACAO = 'A' AND ESPECIE = 'NFE' AND FORMA_EMISSAO = 1 "
                                      "AND CHAVE_ACESSO IS NOT NULL ORDER BY ID_NOTA_FISCAL");
        ASSERT_GE(proprias.rows.size(), 3u);
        auto chaveDe = [&](const Variant& id) {
            return s.selectValue("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id})
                .toString();
        };
        autorizada = chaveDe(proprias.rows[0][0]);
        protocoloAutorizada = s.selectValue("SELECT NUMERO_PROTOCOLO FROM VELTA_NFE.NOTA_FISCAL "
                                            "WHERE ID_NOTA_FISCAL = :1",
                                            {proprias.rows[0][0]})
                                  .toString();
        cancelada = chaveDe(proprias.rows[1][0]);
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'C', NUMERO_PROTOCOLO_CANCELAMENTO = '123260000000777', "
                  "DATA_CANCELAMENTO = DATA_AUTORIZACAO + 1, JUSTIFICATIVA_CANCELAMENTO = 'Nota emitida em duplicidade' "
                  "WHERE ID_NOTA_FISCAL = :1",
                  {proprias.rows[1][0]});
        denegada = chaveDe(proprias.rows[2][0]);
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :1", {proprias.rows[2][0]});

        s.execute("UPDATE VELTA_FIS.EMPRESA SET INSCRICAO_ESTADUAL = '06.123456-7' WHERE CODIGO_EMPRESA = 1");
        const std::string cUF = s.selectValue("SELECT CODIGO_UF FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        for (const auto& l : s.query("SELECT ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, VALOR_TOTAL, "
                                     "TO_CHAR(DATA_EMISSAO, 'YYMM') FROM VELTA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 "
                                     "AND SITUACAO IN ('P', 'R') ORDER BY ID_NOTA_FISCAL")
                               .rows) {
            const std::string chave = exemplos::chave(cUF, l[4].toString(), cnpj, "55", "1",
                                                      std::to_string(l[2].toInt64()), "4", std::to_string(l[0].toInt64()));
            s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1, CONSUMIDOR_FINAL = 1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(chave), l[0]});
            s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                      "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, CST_PIS, "
                      "CST_COFINS) SELECT VELTA_NFE.SQ_ITEM_NOTA.NEXTVAL, :1, 1, 'P100', 'CORTE BOVINO RESFRIADO', "
                      "'02013000', 5102, 'KG', 10, :2 / 10, :2, '041', '07', '07' FROM VELTA.DUAL WHERE NOT EXISTS "
                      "(SELECT 1 FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :1)",
                      {l[0], l[3]});
            (l[1].toString() == "P" ? epecProcessamento : epecRecusada) = chave;
        }
        ASSERT_FALSE(epecProcessamento.empty());
        ASSERT_FALSE(epecRecusada.empty());

        manifesto = s.selectValue("SELECT MIN(CHAVE_ACESSO) FROM VELTA_FIS.MDFE").toString();
        s.execute("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'E', DATA_EMISSAO = SYSDATE - 1, DATA_AUTORIZACAO = SYSDATE - 1, "
                  "NUMERO_PROTOCOLO = '123260000000301', DATA_ENCERRAMENTO = SYSDATE, "
                  "NUMERO_PROTOCOLO_ENCERRAMENTO = '123260000000302', UF_INICIO = 'CE', UF_FIM = 'CE', "
                  "PESO_BRUTO = 1000, TOTAL_VALOR_MERCADORIA_TRANSP = 25000 WHERE CHAVE_ACESSO = :1",
                  {Variant(manifesto)});
        s.execute("INSERT INTO VELTA_FIS.MDFE_VEICULO (ID_MDFE_VEICULO, ID_MDFE, ORDEM, PLACA, TARA, CAPACIDADE_KG, "
                  "TIPO_RODADO, TIPO_CARROCERIA, UF) SELECT (SELECT NVL(MAX(ID_MDFE_VEICULO), 0) + 1 FROM VELTA_FIS.MDFE_VEICULO), "
                  "ID_MDFE, 1, 'ABC1D23', 8000, 20000, '03', '02', 'CE' FROM VELTA_FIS.MDFE M WHERE CHAVE_ACESSO = :1 "
                  "AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.MDFE_VEICULO V WHERE V.ID_MDFE = M.ID_MDFE)",
                  {Variant(manifesto)});
        s.execute("INSERT INTO VELTA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
                  "SELECT (SELECT NVL(MAX(ID_MDFE_MOTORISTA), 0) + 1 FROM VELTA_FIS.MDFE_MOTORISTA), ID_MDFE, "
                  "'JOAO DA SILVA', '111.444.777-35' FROM VELTA_FIS.MDFE M WHERE CHAVE_ACESSO = :1 AND NOT EXISTS "
                  "(SELECT 1 FROM VELTA_FIS.MDFE_MOTORISTA D WHERE D.ID_MDFE = M.ID_MDFE)",
                  {Variant(manifesto)});
        placa = s.selectValue("SELECT MIN(V.PLACA) FROM VELTA_FIS.MDFE_VEICULO V JOIN VELTA_FIS.MDFE M "
                              "ON M.ID_MDFE = V.ID_MDFE WHERE M.CHAVE_ACESSO = :1",
                              {Variant(manifesto)})
                    .toString();
        conhecimento = s.selectValue("SELECT MIN(CHAVE_ACESSO) FROM VELTA_FIS.CTE WHERE SITUACAO = 'A'").toString();
        cupom = s.selectValue("SELECT MIN(CHAVE_ACESSO) FROM VELTA_PDV.CUPOM WHERE SITUACAO = 'A'").toString();
    }
    std::unique_ptr<Processo> iniciaComNFSe() {
        auto p = std::make_unique<Processo>(
            std::vector<std::string>{kPrograma, "--db", caminho, "--port", "0", "--nfse-db", arquivoNFSe});
        EXPECT_TRUE(p->esperaTexto("listening on")) << p->saida();
        porta = portaEscutada(p->saida());
        banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(porta)});
        return p;
    }
    // The document's PDF as the screen downloads it, read back.
    std::string textoDoPdf(ClienteManagerEDoc& cliente, TipoDocumento tipo, const std::string& chave,
                           const std::string& query = {}) {
        const std::string url = query.empty() ? cliente.enderecoPdf(tipo, chave)
                                              : cliente.obter(std::string(tipo == TipoDocumento::NFe ? "nfe" : "mdfe") +
                                                                  "/imprime",
                                                              ClienteEDoc::ParametrosURL(query));
        cliente.validaException(url);
        const auto destino = pasta.path() / (chave + std::to_string(++pdfs) + ".pdf");
        cliente.baixar(url, destino);
        return leitura::textoDoPdf(destino.string());
    }

    std::string caminho, arquivoNFSe = pasta.file("demo-nfse.db"), cnpj, razao;
    std::string autorizada, protocoloAutorizada, cancelada, denegada, epecProcessamento, epecRecusada;
    std::string manifesto, placa, conhecimento, cupom, guardada, outraChave;
    int pdfs = 0;
};

// Each own NF-e in the state the database has it, read by key as the screen
// reads it; the authorised, cancelled and denied ones with their proc (valid
// against the published schema) and their DANFE (the emitter and the key).
TEST_F(DemoConhecida, EachOwnNFeIsKnownInItsStateWithItsXmlAndItsDanfe) {
    prepara();
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ASSERT_GT(porta, 0);
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(1, Variant());
    struct Caso {
        const std::string& chave;
        const char* lido;   // the state letter the module reads
        bool comXml;
    };
    for (const Caso& c : {Caso{autorizada, "A", true}, Caso{cancelada, "C", true}, Caso{denegada, "G", true},
                          Caso{epecProcessamento, "P", false}, Caso{epecRecusada, "P", false}}) {
        SCOPED_TRACE(c.chave);
        TRetornoManager r;
        cliente.consultarNFePorChave(c.chave, r, 1);
        EXPECT_EQ(r.situacao, c.lido) << r.descricaoRetorno;
        if (!c.comXml) continue;
        EXPECT_EQ(r.protocolo.size(), 15u) << r.protocolo;
        const std::string xml = cliente.xml(TipoDocumento::NFe, c.chave);
        const auto erro = validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xml);
        EXPECT_FALSE(erro) << (erro ? erro->mensagem : "") << "\n" << xml;
        EXPECT_NE(xml.find("<nProt>" + r.protocolo + "</nProt>"), std::string::npos);
        const std::string texto = textoDoPdf(cliente, TipoDocumento::NFe, c.chave);
        EXPECT_NE(leitura::semEspacos(texto).find(c.chave), std::string::npos) << texto;
        EXPECT_NE(leitura::semEspacos(texto).find(leitura::semEspacos(razao.substr(0, 20))), std::string::npos) << texto;
    }
    // The protocols and dates of the rows.
    TRetornoManager a, c;
    cliente.consultarNFePorChave(autorizada, a, 1);
    EXPECT_EQ(a.protocolo, protocoloAutorizada);
    cliente.consultarNFePorChave(cancelada, c, 1);
    EXPECT_EQ(c.protocoloCancelamento, "123260000000777");
    EXPECT_FALSE(c.dataCancelamento.empty());
    gateway->para();
}

// Cancel refused at the authority, then resolve: the note stays authorised;
// a correction letter and the cancellation then go through.
TEST_F(DemoConhecida, AnAuthorisedNoteTakesItsEventsAndStaysAuthorisedAfterAFailedCancel) {
    prepara();
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(1, Variant());
    const auto recusa = cliente.lerRetornoEvento(cliente.cancela(TipoDocumento::NFe, autorizada, "Curta"));
    EXPECT_EQ(recusa.codigo, "215") << recusa.mensagem;
    TRetornoManager r;
    cliente.consultarNFePorChave(autorizada, r, 1);
    EXPECT_EQ(r.situacao, "A");
    const std::string resolvido = cliente.resolve(TipoDocumento::NFe, autorizada);
    cliente.validaException(resolvido);
    cliente.tratarRetornoManager(1, autorizada, r, true, "", resolvido);
    EXPECT_EQ(r.situacao, "A") << resolvido;

    const std::string carta =
        cliente.cartaCorrecao(autorizada, exemplos::antes(60).iso().substr(0, 19), "23", 1,
                              "Correção do endereço de entrega do destinatário", "-03:00");
    EXPECT_EQ(carta.rfind("AUTORIZADA|", 0), 0u) << carta;
    const std::string texto =
        textoDoPdf(cliente, TipoDocumento::NFe, autorizada, "?DOCUMENTO=CCE&ChaveNota=" + autorizada + "&url=1&ModoImpressao=PDF");
    EXPECT_NE(texto.find("CARTA DE CORREÇÃO"), std::string::npos) << texto;

    const std::string cancelamento =
        cliente.cancela(TipoDocumento::NFe, autorizada, "Nota emitida com erro de digitação");
    EXPECT_NE(cancelamento.find("|135|"), std::string::npos) << cancelamento;
    cliente.consultarNFePorChave(autorizada, r, 1);
    EXPECT_EQ(r.situacao, "C");
    EXPECT_EQ(r.protocoloCancelamento.size(), 15u);
    gateway->para();
}

// The EPEC list's transmission resolves its notes: both are authorised by the authority.
TEST_F(DemoConhecida, TheEpecNotesAreAuthorisedWhenTransmitted) {
    prepara();
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(1, Variant());
    for (const std::string& chave : {epecProcessamento, epecRecusada}) {
        SCOPED_TRACE(chave);
        TRetornoManager r;
        cliente.consultarNFePorChave(chave, r, 1);
        EXPECT_TRUE(r.EPEC);
        const std::string resolvido = cliente.resolve(TipoDocumento::NFe, chave);
        cliente.validaException(resolvido);
        cliente.tratarRetornoManager(1, chave, r, true, "", resolvido);
        EXPECT_EQ(r.situacao, "A") << r.codigoRetorno << " " << r.descricaoRetorno;
        EXPECT_EQ(r.codigoRetorno, "100");
        const std::string xml = cliente.xml(TipoDocumento::NFe, chave);
        EXPECT_FALSE(validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xml)) << xml;
        EXPECT_NE(xml.find("<tpEmis>4</tpEmis>"), std::string::npos);
    }
    gateway->para();
}

// The demo's authorised CT-e and coupon and its closed MDF-e with their XML and printed forms.
TEST_F(DemoConhecida, TheCTeCouponAndMDFeComeWithTheirXmlAndForms) {
    prepara();
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(1, Variant());
    const std::string saida = gateway->saida();
    EXPECT_EQ(saida.find("MDF-e 301"), std::string::npos) << saida;

    TRetornoManager r;
    cliente.consultarCTePorChave(conhecimento, r, 1);
    EXPECT_EQ(r.situacao, "A");
    const std::string cte = cliente.xml(TipoDocumento::CTe, conhecimento);
    EXPECT_FALSE(validaEsquema("cte-4.00/procCTe_v4.00.xsd", cte)) << cte;
    // The authorised CT-e without a stored XML now keeps the one served, as the
    // module stores it on the authorisation.
    const auto guardado = [&] {
        return banco.session()
            .selectValue("SELECT ARQUIVO_CTE FROM VELTA_FIS.CTE WHERE CHAVE_ACESSO = :1", {Variant(conhecimento)})
            .toString();
    };
    EXPECT_EQ(guardado(), cte);
    EXPECT_NE(leitura::semEspacos(textoDoPdf(cliente, TipoDocumento::CTe, conhecimento)).find(conhecimento),
              std::string::npos);

    cliente.consultarMDFePorChave(manifesto, r, 1);
    EXPECT_EQ(r.situacao, "E");
    const std::string mdfe = cliente.xml(TipoDocumento::MDFe, manifesto);
    EXPECT_FALSE(validaEsquema("mdfe-3.00/procMDFe_v3.00.xsd", mdfe)) << mdfe;
    ASSERT_FALSE(placa.empty());
    EXPECT_NE(mdfe.find("<placa>" + placa + "</placa>"), std::string::npos);
    EXPECT_NE(leitura::semEspacos(textoDoPdf(cliente, TipoDocumento::MDFe, manifesto)).find(manifesto),
              std::string::npos);

    const std::string xmlCupom =
        ClienteManagerEDoc::extrairXmlProc(cliente.consultarXmlAutorizado(TipoDocumento::NFCe, cupom));
    EXPECT_FALSE(validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xmlCupom)) << xmlCupom;
    EXPECT_NE(xmlCupom.find("<mod>65</mod>"), std::string::npos);
    EXPECT_NE(leitura::semEspacos(textoDoPdf(cliente, TipoDocumento::NFCe, cupom)).find(cupom), std::string::npos);
    gateway->para();

    // One that keeps an XML of its own keeps it at the next start.
    banco.execute("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = '<guardado/>' WHERE CHAVE_ACESSO = :1",
                  {Variant(conhecimento)});
    iniciaComNFSe()->para();
    EXPECT_EQ(guardado(), "<guardado/>");
}

// A note whose row stored the TX2 text it was sent with: its XML is made from
// that text; a text of another key leaves the note known by its key only.
TEST_F(DemoConhecida, AStoredTx2TextMakesTheNotesXml) {
    prepara();
    {
        db::sqlite::Session s = suitedb::openOwner(caminho, suitedb::Settings{});
        const std::string cnpj2 =
            s.selectValue("SELECT VELTA.SO_NUMERO(CGC) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").toString();
        const auto notas = s.query("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 "
                                   "AND CODIGO_EMPRESA = 2 AND SITUACAO = 'A' AND ESPECIE = 'NFE' ORDER BY ID_NOTA_FISCAL");
        ASSERT_GE(notas.rows.size(), 2u);
        const exemplos::Tx2 texto =
            exemplos::nfe({.cnpj = cnpj2, .numero = std::to_string(notas.rows[0][1].toInt64()), .segundosAntes = 7200});
        guardada = texto.chave;
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1, ARQUIVO_TX2 = :2 WHERE ID_NOTA_FISCAL = :3",
                  {Variant(texto.chave), Variant(texto.texto()), notas.rows[0][0]});
        outraChave = s.selectValue("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                   {notas.rows[1][0]})
                         .toString();
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(exemplos::nfe({.cnpj = cnpj2, .numero = "999"}).texto()), notas.rows[1][0]});
    }
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(2, Variant());
    const std::string xml = cliente.xml(TipoDocumento::NFe, guardada);
    EXPECT_FALSE(validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xml)) << xml;
    EXPECT_NE(xml.find("<infCpl>PEDIDO 12|3</infCpl>"), std::string::npos) << xml;
    EXPECT_NE(gateway->saida().find("1 from the TX2 text their rows stored"), std::string::npos) << gateway->saida();
    EXPECT_NE(gateway->saida().find("not of its own; known by its key only"), std::string::npos) << gateway->saida();
    TRetornoManager r;
    cliente.consultarNFePorChave(outraChave, r, 1);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_TRUE(cliente.validaExceptionSemRetornarExcecao(cliente.xml(TipoDocumento::NFe, outraChave)));
    gateway->para();
}

// An RPS the municipality returned no key for: the key dialog saves the key
// into the gateway's NFS-e table, the resolve then authorises it with that
// key, and the gateway still holds it after a restart. The demo's NFS-e in
// processing reads authorised.
TEST_F(DemoConhecida, TheNFSeKeyDialogSavesIntoTheGatewaysTable) {
    prepara();
    abre(caminho);
    auto gateway = iniciaComNFSe();
    ClienteManagerEDoc cliente{"Data_Base"};
    cliente.configurar(1, Variant());
    const std::string processamento = valor("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE ESPECIE = "
                                            "'NFSE' AND SITUACAO = 'P'")
                                          .toString();
    EXPECT_NE(cliente.consultarNFSePorIntegracao(processamento).find("|AUTORIZADA|"), std::string::npos);

    const auto nota = banco.session().query("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL "
                                            "WHERE ESPECIE = 'NFSE' AND SITUACAO = 'D' ORDER BY ID_NOTA_FISCAL");
    ASSERT_FALSE(nota.rows.empty());
    const std::string id = std::to_string(nota.rows[0][0].toInt64()), numero = std::to_string(nota.rows[0][1].toInt64());
    const std::string resposta = cliente.envia(
        TipoDocumento::NFSe, "formato=tx2\r\npadrao=TecnoNFSe\r\nnomecidade=Fortaleza\r\nINCLUIRRPS\r\nNumeroRps=" +
                                 numero + "\r\nSerieRps=S1\r\nidIntegracao=" + id + "\r\nSALVARRPS\r\n");
    const std::string handle = resposta.substr(0, resposta.find('|'));
    EXPECT_NE(resposta.find("|REJEITADA|"), std::string::npos) << resposta;

    // The dialog on the host's connections, the gateway's file named by the setting.
    ::setenv("VELTA_EDOC_NFSE_DATABASE", arquivoNFSe.c_str(), 1);
    db::Database::setConnector(suitedb::connector(suitedb::Settings{}));
    ui.onMessage("Ok, chave aplicada!").answer(ui::mrOk);
    auto* dialogo = new TF_eDocSetaChaveNFSe(nullptr);
    dialogo->edNFSe->setText(numero);
    dialogo->edChave->setText("abcd-xyzw");
    EXPECT_NO_THROW(dialogo->B_OKClick(dialogo->B_OK));
    dialogo->free();
    if (db::Database* d = db::Database::find(kAliasEdocNFSe)) d->close();
    db::Database::setConnector(nullptr);
    ::unsetenv("VELTA_EDOC_NFSE_DATABASE");

    cliente.validaException(cliente.resolveNFSe("BiriguiSP", handle));
    const std::string linha = cliente.consultarNFSePorHandle(handle);
    // The key typed is the protocol, as the module's protocol column holds it.
    EXPECT_EQ(linha.rfind("ABCD-XYZW|", 0), 0u) << linha;
    EXPECT_NE(linha.find("|AUTORIZADA|"), std::string::npos) << linha;

    gateway->para();
    auto outro = iniciaComNFSe();
    cliente.configurar(1, Variant());
    EXPECT_EQ(cliente.consultarNFSePorHandle(handle), linha);
    outro->para();
}

// The gateway's NFS-e table: made when missing, a row per document held
// before the start (once), and written back without undoing what another
// program wrote to its other rows.
TEST(TabelaNFSe, KeepsItsRowsAndLeavesOthersWritesInPlace) {
    suitedb::testing::TempDir pasta;
    const std::string arquivo = pasta.file("nfse.db");
    ClienteEDoc::testing::TabelaNFSe tabela(arquivo);
    ClienteEDoc::testing::DocumentoFalso d;
    d.idintegracao = "53";
    d.cnpj = "85846377000119";
    d.numero = "9004";
    d.serie = "S1";
    d.situacao = "AUTORIZADA";
    d.dtAutorizacao = "22/12/2026 10:30:00";
    EXPECT_TRUE(tabela.acrescenta(d));
    EXPECT_FALSE(tabela.acrescenta(d));
    d.idintegracao = "54";
    d.numero = "9005";
    d.situacao = "REJEITADA";
    EXPECT_TRUE(tabela.acrescenta(d));
    auto lidos = tabela.le();
    ASSERT_EQ(lidos.size(), 2u);
    EXPECT_EQ(lidos[0].dtAutorizacao, "22/12/2026 10:30:00");
    EXPECT_EQ(lidos[0].chave, "53");
    // Another program sets the second's key while the first changes here.
    {
        db::sqlite::Session outro(arquivo);
        outro.execute("UPDATE \"TspdNFSe\" SET \"situacao\" = 'ENVIADA', \"nnota\" = '9005' WHERE \"nrps\" = '9005'");
    }
    lidos[0].situacao = "CANCELADA";
    tabela.grava(lidos);
    lidos = tabela.le();
    EXPECT_EQ(lidos[0].situacao, "CANCELADA");
    EXPECT_EQ(lidos[1].situacao, "ENVIADA");
    // A row no longer held is deleted.
    lidos.erase(lidos.begin());
    tabela.grava(lidos);
    EXPECT_EQ(tabela.le().size(), 1u);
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
        ClienteManagerEDoc cliente{"Data_Base"};
        cliente.configurar(empresa, Variant());
        EXPECT_NO_THROW(cliente.validaException(cliente.status(TipoDocumento::NFe))) << empresa;
    }
    banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_SENHA = 'Segunda#Senha2' WHERE CODIGO_EMPRESA = 1");
    ClienteManagerEDoc cliente{"Data_Base"};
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
    // Its NFS-e table, beside the demo database, where the host's key dialog finds it.
    EXPECT_TRUE(std::filesystem::exists(pasta.path() / "velta" / "demo-nfse.db")) << p->saida();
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
