// Cargo-insurance registration of CT-e against a fake insurer on 127.0.0.1
// speaking SOAP over HTTP in ISO-8859-1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/sqlite/session.h"
#include "edoc/operations/U_Averbacao.h"
#include "framework/testing/BancoTeste.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/testing/fixture.h"

namespace {

using Averbacao::TTipoRetorno;
using Averbacao::TXMLAverbacao;
using core::Variant;
using net::testing::Resposta;
using net::testing::ServicoFalso;

// Both values are unusual strings on purpose: the failure test searches error messages for them,
// so a chance match must not be possible.
constexpr const char* kSenha = "Segredo-Seguro-9";
constexpr const char* kUsuario = "transportadora01";

// Builds the SOAP answer around an insurer reply. The reply travels as escaped text inside
// <return>, so "<ERRO>" goes out as "&lt;ERRO&gt;" and the client has to unescape it before
// parsing. Escaping works character by character, so an ampersand it has just added is not escaped
// again. Bytes are not converted to the declared ISO-8859-1, so callers pass plain ASCII.
std::string envelope(const std::string& retorno) {
    std::string r;
    for (char c : retorno) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else r += c;
    }
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><ns1:averbaCTe20Response xmlns:ns1=\"urn:ATMWebSvr\"><return>" +
           r + "</return></ns1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Document fields shared by the registered, test and error replies, which is why RepliesByKind can
// expect the same number and CNPJ in each case.
const std::string kDoc = "<NUMDOC>123</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>01</FILIALDOC>"
                         "<CNPJEMISSOR>11222333000181</CNPJEMISSOR>";
const std::string kProtocolo =
    "<PROTOCOLO><DATA>2026-12-19</DATA><HORA>10:30:00</HORA><PROTOCOLONUMERO>0651234</PROTOCOLONUMERO></PROTOCOLO>";

// An error reply. The protocol sits inside ERRODETALHE here, whereas the registered and test
// replies carry it directly under their kind element; with `protocolo` false the element is
// absent, not empty.
std::string erro(const std::string& codigo, bool protocolo) {
    return "<Resposta><ERRO>" + kDoc + "<ERRODETALHE><CODIGO>" + codigo +
           "</CODIGO><VALORENVIADO>10</VALORENVIADO><VALORESPERADO>20</VALORESPERADO><LIMITE>30</LIMITE>"
           "<DESCCOMPLETA>Documento ja averbado</DESCCOMPLETA>" +
           (protocolo ? kProtocolo : std::string()) + "</ERRODETALHE></ERRO></Resposta>";
}

// Prepares one CT-e that qualifies for registration with insurer 7 and points the real HTTP client
// at the fake insurer through environment variables. Tests then change a single condition, by
// route, SQL or environment, and call averba.
class AverbacaoTeste : public framework::testing::TelaTeste {
protected:
    // The base class has already built `banco` when `fx` takes its database, and `seguradora`
    // exists before the body asks for its address.
    AverbacaoTeste() : fx(banco.database()) {
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_7", kSenha, 1);
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_URL", seguradora.url("/index.soap").c_str(), 1);
        // Has to run before the statements below, which write columns that this database may lack.
        garanteColunas();
        cte = fx.cte({}).id;
        // The text mixes letters that ISO-8859-1 can hold with a euro sign that it cannot, so the
        // request test covers both ways of encoding. The cancellation XML differs from it, to show
        // which of the two was sent.
        banco.executa("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :1, XML_CANCELAMENTO = '<procEventoCTe/>' "
                      "WHERE ID_CTE = :2",
                      {Variant(std::string("<cteProc><xObs>Transporte de açúcar €</xObs></cteProc>")), Variant(cte)});
        // SITUACAO_AVERBACAO stays null, which counts as not cancelled; RESPONSAVEL 4 marks the
        // carrier as the insured party.
        banco.executa("INSERT INTO VELTA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL, SEGURADORA, "
                      "ID_SEGURADORA) VALUES (900, :1, 4, 'SEGURADORA X', 7)",
                      {Variant(cte)});
        // No column list is given, so the values depend on the table's column order: insurer,
        // service in use, user, ATM code.
        banco.executa("INSERT INTO VELTA_FIS.SEGURADORA_WEB_SERVICE VALUES (7, 1, :1, 'ATM99')",
                      {Variant(std::string(kUsuario))});
    }
    // Environment variables belong to the whole process; left set, they would reach tests that run
    // later.
    ~AverbacaoTeste() override {
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_7");
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_URL");
    }
    // The CT-e columns the registration reads, where this database lacks them.
    void garanteColunas() {
        // A separate connection to the same database file, closed when this method returns.
        db::sqlite::Session bruta(banco.caminho());
        // SQLite has no "add column if missing" and rejects a duplicate column, so the catalogue
        // is asked first. The name is compared in upper case, so `coluna` must be given in upper
        // case.
        auto tem = [&](const char* tabela, const char* coluna) {
            const auto r = bruta.queryRaw(std::string("SELECT COUNT(*) FROM pragma_table_info('") + tabela +
                                          "') WHERE UPPER(name) = '" + coluna + "'");
            return !r.rows.empty() && r.rows[0][0].toInt() > 0;
        };
        const std::pair<const char*, const char*> colunas[] = {
            {"VELTA_FIS.CTE", "ARQUIVO_CTE"}, {"VELTA_FIS.CTE", "XML_CANCELAMENTO"},
            {"VELTA_FIS.CTE_SEGURO", "ID_SEGURADORA"}, {"VELTA_FIS.CTE_SEGURO", "SITUACAO_AVERBACAO"}};
        // The table name is quoted as a whole because the dot is part of it: "VELTA_FIS.CTE" is
        // one SQLite table, not a schema and a table.
        for (const auto& [t, c] : colunas)
            if (!tem(t, c)) bruta.executeRaw(std::string("ALTER TABLE \"") + t + "\" ADD COLUMN " + c + " TEXT");
    }
    // No service factory is passed, so the call takes the default path through SOAP and HTTP to
    // the fake insurer.
    TXMLAverbacao averba(int operacao = Averbacao::kAverbar) {
        TXMLAverbacao r;
        Averbacao::AverbarCTe(operacao, r, static_cast<double>(cte));
        return r;
    }

    ServicoFalso seguradora;
    suitedb::testing::Fixture fx;
    long long cte = 0;
};

// Runs each reply through the whole call and checks the resulting kind along with the fields read.
TEST_F(AverbacaoTeste, RepliesByKind) {
    struct Caso {
        const char* nome;
        std::string retorno;
        TTipoRetorno tipo;
        const char* protocolo;
        const char* codigo;
    };
    // The less obvious cases: code 001 ends as registered yet keeps its code; a protocol number of
    // one blank turns a registered reply into an error; and AVERBADO wins although TESTE comes
    // first in the text.
    const std::vector<Caso> casos = {
        {"registered", "<Resposta><AVERBADO>" + kDoc + kProtocolo + "</AVERBADO></Resposta>", TTipoRetorno::trAverbado,
         "0651234", ""},
        {"test", "<Resposta><TESTE>" + kDoc + kProtocolo + "</TESTE></Resposta>", TTipoRetorno::trTeste, "0651234", ""},
        {"error 001", erro("001", true), TTipoRetorno::trAverbado, "0651234", "001"},
        {"other error", erro("107", false), TTipoRetorno::trErroAverbacao, "", "107"},
        {"registered without a protocol number",
         "<Resposta><AVERBADO>" + kDoc +
             "<PROTOCOLO><DATA>2026-12-19</DATA><HORA>10:30:00</HORA><PROTOCOLONUMERO> </PROTOCOLONUMERO>"
             "</PROTOCOLO></AVERBADO></Resposta>",
         TTipoRetorno::trErroAverbacao, "", ""},
        {"both kinds", "<Resposta><TESTE>" + kDoc + kProtocolo + "</TESTE><AVERBADO>" + kDoc + kProtocolo +
                           "</AVERBADO></Resposta>",
         TTipoRetorno::trAverbado, "0651234", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        seguradora.rota("POST", "/index.soap", {.corpo = envelope(c.retorno), .tipo = "text/xml; charset=ISO-8859-1"});
        const auto r = averba();
        EXPECT_EQ(r.tipoRetorno, c.tipo);
        EXPECT_EQ(r.ProtocoloAverbacao, c.protocolo);
        EXPECT_EQ(r.CodigoErro, c.codigo);
        EXPECT_EQ(r.NumDoc, "123");
        EXPECT_EQ(r.CNPJEmissor, "11222333000181");
        // The stored XML is the unescaped inner reply, without the SOAP envelope.
        EXPECT_EQ(r.XML, c.retorno);
        // Replies with no usable protocol number are left out: the 107 error has no PROTOCOLO
        // element to take a date from.
        if (std::string(c.protocolo) == "0651234") {
            EXPECT_EQ(r.DataAverbacao, "2026-12-19");
            EXPECT_EQ(r.HoraAverbacao, "10:30:00");
        }
        // An error kind without a code can only be the blank-protocol case, whose text comes from
        // the unit and not from the insurer.
        if (c.tipo == TTipoRetorno::trErroAverbacao && std::string(c.codigo).empty()) {
            EXPECT_EQ(r.DescCompletaErro, "A seguradora não informou o número do protocolo da averbação.");
        } else if (c.tipo == TTipoRetorno::trErroAverbacao) {
            EXPECT_EQ(r.ValorEnviado, "10");
            EXPECT_EQ(r.Limite, "30");
            EXPECT_EQ(r.DescCompletaErro, "Documento ja averbado");
        }
    }
}

// Sends a registration and then a cancellation, and inspects the bytes the fake insurer received,
// in that order.
TEST_F(AverbacaoTeste, TheRequestIsSoapInLatin1) {
    seguradora.rota("POST", "/index.soap",
                    {.corpo = envelope("<Resposta><AVERBADO>" + kDoc + kProtocolo + "</AVERBADO></Resposta>"),
                     .tipo = "text/xml; charset=ISO-8859-1"});
    averba();
    averba(Averbacao::kCancelarAverbacao);
    const auto rs = seguradora.requisicoes();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].cabecalho("SOAPAction"), "\"urn:ATMWebSvr#averbaCTe20\"");
    EXPECT_NE(rs[0].cabecalho("Content-Type").find("ISO-8859-1"), std::string::npos);
    // Compared as raw bytes: ç is E7 and ú is FA, one byte each, while the euro sign, code 8364,
    // is above 255 and becomes a numeric reference. The literal is split after \xFA because the
    // following "ca" would otherwise be read as more hex digits.
    const std::string& corpo = rs[0].corpo;
    EXPECT_NE(corpo.find("<ns1:averbaCTe20>"), std::string::npos);
    EXPECT_NE(corpo.find("xmlns:ns1=\"urn:ATMWebSvr\""), std::string::npos);
    EXPECT_NE(corpo.find(std::string("<usuario xsi:type=\"xsd:string\">") + kUsuario + "</usuario>"), std::string::npos);
    EXPECT_NE(corpo.find(std::string(">") + kSenha + "<"), std::string::npos);
    EXPECT_NE(corpo.find(">ATM99<"), std::string::npos);
    // The CT-e's XML as text of its element, in ISO-8859-1; a character
    // beyond it as a reference.
    EXPECT_NE(corpo.find("&lt;xObs&gt;Transporte de a\xE7\xFA" "car &#8364;&lt;/xObs&gt;"), std::string::npos);
    // The cancellation calls the same operation but sends the content of XML_CANCELAMENTO.
    EXPECT_NE(rs[1].corpo.find("&lt;procEventoCTe/&gt;"), std::string::npos);
}

// Each broken answer must raise core::Exception, with neither the user nor the password in its
// message.
TEST_F(AverbacaoTeste, FailuresAndNoPassword) {
    struct Caso {
        const char* nome;
        Resposta resposta;
    };
    // The fault text quotes both credentials, so passing the insurer's faultstring on unchanged
    // would fail the test.
    const std::vector<Caso> casos = {
        {"not XML", {.corpo = envelope("averbado com sucesso"), .tipo = "text/xml"}},
        {"missing element",
         {.corpo = envelope("<Resposta><AVERBADO>" + kDoc + "</AVERBADO></Resposta>"), .tipo = "text/xml"}},
        {"soap fault",
         {.status = 500,
          .corpo = std::string("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
                               "soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>Client</faultcode>"
                               "<faultstring>Usuario ") + kUsuario + " senha " + kSenha +
                   " invalidos</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
          .tipo = "text/xml"}},
        {"not SOAP", {.corpo = "<html>erro</html>", .tipo = "text/html"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        seguradora.rota("POST", "/index.soap", c.resposta);
        try {
            averba();
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.find(kSenha), std::string::npos) << m;
            EXPECT_EQ(m.find(kUsuario), std::string::npos) << m;
        }
    }
    // An unreachable insurer.
    seguradora.parar();
    // Comes last because the server is stopped by now and the cases above needed it running.
    EXPECT_THROW(averba(), core::Exception);
}

// When there is nothing to register, the result kind says why and the insurer receives no request.
TEST_F(AverbacaoTeste, NoCallWithoutTheService) {
    struct Caso {
        const char* nome;
        const char* sql;
        TTipoRetorno tipo;
    };
    // The statements add up, since nothing is restored between cases, so their order matters. The
    // fourth sets SITUACAO_AVERBACAO back to null so that RESPONSAVEL alone decides the result.
    const Caso casos[] = {
        {"insurer without the service", "UPDATE VELTA_FIS.SEGURADORA_WEB_SERVICE SET UTILIZA_WEB_SERVICE = 0",
         TTipoRetorno::trNaoUtilizaWebService},
        {"insurer without settings", "DELETE FROM VELTA_FIS.SEGURADORA_WEB_SERVICE", TTipoRetorno::trNaoUtilizaWebService},
        {"cancelled registration", "UPDATE VELTA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'C'",
         TTipoRetorno::trNaoPossuiSeguradora},
        {"someone else's insurance", "UPDATE VELTA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL, RESPONSAVEL = 0",
         TTipoRetorno::trNaoPossuiSeguradora},
        {"no insurance", "DELETE FROM VELTA_FIS.CTE_SEGURO", TTipoRetorno::trNaoPossuiSeguradora},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa(c.sql);
        EXPECT_EQ(averba().tipoRetorno, c.tipo);
        EXPECT_TRUE(seguradora.requisicoes().empty());
    }
}

// Assumes the module's configuration file has no password for insurer 7 either, as that is the
// other source.
TEST_F(AverbacaoTeste, PasswordIsADeploymentSetting) {
    ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_7");
    try {
        averba();
        ADD_FAILURE() << "no error raised";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Atenção! A senha do serviço de averbação da seguradora 7 não está configurada!");
    }
    // The password is checked before anything is sent.
    EXPECT_TRUE(seguradora.requisicoes().empty());
}

// The caller's record of the e-document screen, of the same field names.
struct RegistroTela {
    // Five values, as in TTipoRetorno, because the conversion goes by position.
    enum class Tipo { a, b, c, d, e };
    std::string XML, NumDoc, DataAverbacao, HoraAverbacao, ProtocoloAverbacao, CodigoErro, DescCompletaErro;
    // Starts at the last value, so the expected `b` shows that the call wrote it.
    Tipo tipoRetorno = Tipo::e;
};

TEST_F(AverbacaoTeste, IntoTheScreensRecord) {
    seguradora.rota("POST", "/index.soap", {.corpo = envelope(erro("107", false)), .tipo = "text/xml"});
    RegistroTela r;
    Averbacao::AverbarCTeEm(Averbacao::kAverbar, r, static_cast<double>(cte));
    // trErroAverbacao is at position 1, and so is `b`.
    EXPECT_EQ(r.tipoRetorno, RegistroTela::Tipo::b);
    EXPECT_EQ(r.CodigoErro, "107");
    EXPECT_EQ(r.NumDoc, "123");
}

} // namespace
