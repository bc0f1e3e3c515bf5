// The demo's cargo insurer, as the module registers the demo's authorised
// CT-e with it and cancels the registration, and what it refuses.
#include <cstdlib>

#include <gtest/gtest.h>

#include "edoc/operations/U_Averbacao.h"
#include "peers/testing/DemoServicos.h"

namespace peers::testing {
namespace {

using Averbacao::TTipoRetorno;
using Averbacao::TXMLAverbacao;
using core::Variant;

constexpr const char* kSenhaSeguradora = "velta-demo-seguradora";

// A CT-e of the key as the gateway stores it once authorised.
std::string xmlCTe(const std::string& chave, const char* ambiente) {
    return "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte Id=\"CTe" + chave +
           "\" versao=\"3.00\"><ide><nCT>" + std::to_string(std::atoll(chave.substr(25, 9).c_str())) +
           "</nCT><serie>1</serie><tpAmb>" + ambiente + "</tpAmb><xObs>Açúcar €</xObs></ide><emit><CNPJ>" +
           chave.substr(6, 14) +
           "</CNPJ></emit></infCte></CTe><protCTe><infProt><cStat>100</cStat></infProt>"
           "</protCTe></cteProc>";
}
std::string xmlCancelamento(const std::string& chave) {
    return "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe><infEvento><tpAmb>2</tpAmb>"
           "<chCTe>" +
           chave + "</chCTe><tpEvento>110111</tpEvento></infEvento></eventoCTe></procEventoCTe>";
}

class Seguradora : public DemoServicos {
protected:
    void SetUp() override {
        DemoServicos::SetUp();
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_1", kSenhaSeguradora, 1);
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_URL", "http://127.0.0.1:8096/index.soap", 1);
        // The demo's insurer registers through the web service; its first authorised CT-e is pending.
        dono("INSERT INTO VELTA_FIS.SEGURADORA (ID_SEGURADORA, NOME, CNPJ) VALUES (1, 'SEGURADORA DEMO', "
             "'11.222.333/0001-81')");
        dono("INSERT INTO VELTA_FIS.SEGURADORA_WEB_SERVICE (ID_SEGURADORA, UTILIZA_WEB_SERVICE, USUARIO_WEB_SERVICE, "
             "CODIGO_ATM) VALUES (1, 1, 'transportadora-demo', 'ATM-DEMO')");
        {
            db::sqlite::Session s = demo_->dono();
            id =
                s.selectValue("SELECT MIN(ID_CTE) FROM VELTA_FIS.CTE WHERE SITUACAO = 'A' AND CHAVE_ACESSO IS NOT NULL")
                    .toInt();
            chave = s.selectValue("SELECT CHAVE_ACESSO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(id)}).toString();
        }
        dono("UPDATE VELTA_FIS.CTE_SEGURO SET ID_SEGURADORA = 1, SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL "
             "WHERE ID_CTE = :1",
             {Variant(id)});
        dono("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :1, XML_CANCELAMENTO = :2 WHERE ID_CTE = :3",
             {Variant(xmlCTe(chave, "2")), Variant(xmlCancelamento(chave)), Variant(id)});
    }
    void TearDown() override {
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_1");
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_URL");
        DemoServicos::TearDown();
    }
    // The stand-in, and the module's setting pointed at its port. Without
    // `comEndereco` the stand-in starts with no address set, as the demo's walk
    // starts it before giving the module the port it took.
    void inicia(bool comEndereco = true) {
        if (!comEndereco) ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_URL");
        auto& http = serve(CriaAverbacao);
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_URL", http.url("/index.soap").c_str(), 1);
        sessao();
    }
    TXMLAverbacao averba(int operacao) {
        TXMLAverbacao r;
        Averbacao::AverbarCTe(operacao, r, id, {});
        return r;
    }

    int id = 0;
    std::string chave;
};

TEST_F(Seguradora, ACTeIsRegisteredOnceAndItsRegistrationCancelledOnce) {
    inicia();
    const TXMLAverbacao r = averba(Averbacao::kAverbar);
    // The CT-e of the test environment gets the test answer, with a protocol.
    EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trTeste) << r.XML;
    EXPECT_EQ(r.NumDoc, std::to_string(std::atoll(chave.substr(25, 9).c_str())));
    EXPECT_EQ(r.CNPJEmissor, chave.substr(6, 14));
    EXPECT_EQ(r.ProtocoloAverbacao.size(), 18u) << r.ProtocoloAverbacao;
    EXPECT_EQ(r.DataAverbacao.size(), 10u) << r.DataAverbacao; // dd/mm/yyyy
    // Registered again: error 001 with the first protocol, which the module takes as registered.
    const TXMLAverbacao outra = averba(Averbacao::kAverbar);
    EXPECT_EQ(outra.CodigoErro, "001");
    EXPECT_EQ(outra.tipoRetorno, TTipoRetorno::trAverbado);
    EXPECT_EQ(outra.ProtocoloAverbacao, r.ProtocoloAverbacao);

    const TXMLAverbacao c = averba(Averbacao::kCancelarAverbacao);
    EXPECT_EQ(c.tipoRetorno, TTipoRetorno::trTeste) << c.XML;
    EXPECT_NE(c.ProtocoloAverbacao, r.ProtocoloAverbacao);
    const TXMLAverbacao deNovo = averba(Averbacao::kCancelarAverbacao);
    EXPECT_EQ(deNovo.tipoRetorno, TTipoRetorno::trErroAverbacao);
    EXPECT_EQ(deNovo.CodigoErro, "007");
}

// Started with no address set, the stand-in serves the module's default path.
TEST_F(Seguradora, WithNoAddressSetTheDefaultPathIsServed) {
    inicia(false);
    const TXMLAverbacao r = averba(Averbacao::kAverbar);
    EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trTeste) << r.XML;
    EXPECT_EQ(r.ProtocoloAverbacao.size(), 18u) << r.ProtocoloAverbacao;
}

TEST_F(Seguradora, TheProductionEnvironmentIsRegisteredAndWhatIsWrongIsRefused) {
    dono("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :1 WHERE ID_CTE = :2", {Variant(xmlCTe(chave, "1")), Variant(id)});
    inicia();
    EXPECT_EQ(averba(Averbacao::kAverbar).tipoRetorno, TTipoRetorno::trAverbado);

    struct Caso {
        const char* nome;
        std::string arquivo;
        const char* senha;
        const char* codigo;
    } casos[] = {
        {"senha", xmlCTe(chave, "1"), "outra", "910"},
        {"não XML", "isto não é XML", kSenhaSeguradora, "002"},
        {"sem infCte", "<cteProc><CTe/></cteProc>", kSenhaSeguradora, "003"},
        {"não autorizado",
         "<cteProc><CTe><infCte Id=\"CTe" + chave +
             "\"><ide><nCT>1</nCT><serie>1</serie></ide><emit><CNPJ>1</CNPJ>"
             "</emit></infCte></CTe><protCTe><infProt><cStat>110</cStat></infProt></protCTe></cteProc>",
         kSenhaSeguradora, "005"},
    };
    for (const Caso& caso : casos) {
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_1", caso.senha, 1);
        dono("UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :1 WHERE ID_CTE = :2", {Variant(caso.arquivo), Variant(id)});
        const TXMLAverbacao r = averba(Averbacao::kAverbar);
        EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trErroAverbacao) << caso.nome;
        EXPECT_EQ(r.CodigoErro, caso.codigo) << caso.nome << ": " << r.XML;
        EXPECT_FALSE(r.DescCompletaErro.empty()) << caso.nome;
    }
}

} // namespace
} // namespace peers::testing
