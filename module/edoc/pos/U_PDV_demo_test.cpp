// The point-of-sale roads on a new demo database against the stand-in
// gateway: the counter's settings, a coupon sent, resolved, e-mailed,
// printed and cancelled; a program with no module connection of its own.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;

TEST(PDVDemo, TheDemoCountersCouponsGoThroughTheGateway) {
    // The module's connection and the point of sale's own, on one demo.
    suitedb::testing::DemoAberta demo(framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("pdv-demo"));
    const auto conexaoCaixa = demo.abreConexao("ConexaoCaixa");
    db::Database& caixa = *conexaoCaixa;
    ui::testing::ScriptedBackend ui;

    ManagerEDocFalso gateway;
    gateway.credenciais("DEMO", "demo", "demo-edoc");
    gateway.iniciar();
    caixa.execute("UPDATE VELTA_PDV.PARAMETROS SET EDOC_PORTA = :1", {Variant(std::to_string(gateway.porta()))});
    caixa.execute("UPDATE VELTA_PDV.PDV SET SAT_PORTA = :1 WHERE SAT_IP IS NOT NULL",
                  {Variant(std::to_string(gateway.porta()))});

    const int empresa = caixa.session().selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_PDV.PARAMETROS").toInt();
    PDV::InterfacePDV pdv(caixa);
    pdv.setarParametrosEDocNFCe(empresa, ClienteEDoc::TTipoConexao::tcDBE, 1, PDV::TOrigemEnvio_Log::oePDV);
    std::vector<std::string> impressos;
    pdv.imprimeAutorizado = [&](const std::string& k, PDV::TTipoEnvioNFCe) { impressos.push_back(k); };
    pdv.rotuloAmbiente = [] { return std::string("Homologação"); };

    auto valor = [&](const std::string& sql) { return caixa.session().selectValue(sql); };
    const double id = valor("SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE SITUACAO = 'D'").toDouble();
    ui::ProgressLog fita;
    EXPECT_TRUE(pdv.EnviarNFCe(id, &fita, ClienteEDoc::TFormaEmissao{}, PDV::TTipoEnvioNFCe::teNFCE))
        << fita.lines().text();
    const std::string chave =
        valor("SELECT CHAVE_ACESSO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = " + std::to_string(static_cast<long long>(id)))
            .toString();
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = " +
                    std::to_string(static_cast<long long>(id)))
                  .toString(),
              "A");
    EXPECT_EQ(impressos.size(), 1u);
    pdv.EnviarEmailNFCe(id, "cliente@exemplo.com.br", chave, &fita, PDV::TTipoEnvioNFCe::teNFCE);
    pdv.ImprimirNFCe(chave, &fita);
    pdv.CancelarNFCe(id, chave, "Cliente desistiu da compra", &fita, "DEMO", PDV::TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = " +
                    std::to_string(static_cast<long long>(id)))
                  .toString(),
              "C");
    // The coupon left in processing is settled by the re-send.
    const double p = valor("SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE SITUACAO = 'P'").toDouble();
    EXPECT_TRUE(pdv.ReenviarNFCe(p, &fita, ClienteEDoc::TFormaEmissao{}, "DEMO", PDV::TTipoEnvioNFCe::teNFCE, 0))
        << fita.lines().text();
    EXPECT_FALSE(pdv.ConsultarStatusNFCe(nullptr).Ambiente.empty());

    // Counter 2's coupon as CF-e through the SAT, its PDF printed on the workstation.
    std::vector<std::string> pdfs;
    pdv.fabricaSAT = [&](double idCupom, ClienteEDoc::TTipoConexao tipo) -> std::unique_ptr<SAT::ClienteSAT> {
        auto t = std::make_unique<SAT::TSAT>(idCupom, tipo, &caixa);
        t->imprimeArquivo = [&](const std::string& f) {
            pdfs.push_back(f);
            return true;
        };
        return t;
    };
    const double cfe = valor("SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE SITUACAO = 'D' AND SEQUENCIAL_PDV = 2")
                           .toDouble();
    const auto rm = pdv.EnviarCFeSAT(cfe, &fita, ClienteEDoc::TFormaEmissao{}, PDV::TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(rm.situacao, "A") << fita.lines().text();
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = " +
                    std::to_string(static_cast<long long>(cfe)))
                  .toString(),
              "A");
    EXPECT_EQ(pdfs.size(), 1u);
    EXPECT_TRUE(pdv.ReenviarCFe(cfe, &fita, ClienteEDoc::TFormaEmissao{}, "DEMO", PDV::TTipoEnvioNFCe::TeCFE));
}

// A point-of-sale program that opened only its own connection: the
// interface opens the module's connection from it (a session of its own, of
// the same user, when the program's session grants one; that session itself
// otherwise), shares it between its instances and closes it with the last of
// them; the company's settings (tcBDE) and the SAT's read through it.
TEST(PDVDemo, AProgramWithOnlyItsOwnConnectionGetsTheModulesFromIt) {
    suitedb::testing::DemoAberta demo("ConexaoCaixaSemLogin", suitedb::testing::opcoesDemoPequena("pdv-so-caixa"));
    const db::sqlite::Session sessao = demo.entra("DEMO", "papel-pdv");
    struct Caso {
        const char* nome;
        bool logado;   // the program's session is a login of its own (it grants others)
    } casos[] = {{"login do programa", true}, {"sessão que não concede outra", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Database logado("ConexaoCaixa");
        logado.adopt(sessao.handle());
        db::Database* caixa = c.logado ? &logado : &demo.banco();
        ui::testing::ScriptedBackend ui;
        ASSERT_EQ(db::Database::find(framework::kConexaoModulo), nullptr);
        auto valor = [&](db::Database& d, const std::string& sql) { return d.session().selectValue(sql).toString(); };
        const std::string empresa = valor(*caixa, "SELECT MIN(CODIGO_EMPRESA) FROM VELTA_PDV.PARAMETROS");
        const std::string porta =
            valor(*caixa, "SELECT TO_CHAR(EDOC_PORTA) FROM VELTA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = " + empresa);
        {
            PDV::InterfacePDV pdv(*caixa);
            db::Database* modulo = db::Database::find(framework::kConexaoModulo);
            ASSERT_NE(modulo, nullptr);
            EXPECT_TRUE(modulo->connected());
            EXPECT_EQ(modulo->handle() != caixa->handle(), c.logado);
            EXPECT_EQ(valor(*modulo, "SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL"),
                      valor(*caixa, "SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL"));
            {
                PDV::InterfacePDV outra(*caixa);
                EXPECT_EQ(db::Database::find(framework::kConexaoModulo), modulo);
            }
            EXPECT_EQ(db::Database::find(framework::kConexaoModulo), modulo);
            // The company's e-document settings, through the module's connection.
            pdv.setarParametrosEDocNFCe(std::stoi(empresa), ClienteEDoc::TTipoConexao::tcBDE, 0,
                                        PDV::TOrigemEnvio_Log::oePDV);
            EXPECT_EQ(pdv.ServerURL(), "http://127.0.0.1:" + porta);
            // Counter 2's SAT settings, read through the module with tcBDE.
            const double cfe = std::stod(valor(*caixa, "SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE SEQUENCIAL_PDV = 2"));
            EXPECT_NO_THROW(SAT::TSAT(cfe, ClienteEDoc::TTipoConexao::tcBDE, caixa));
            pdv.setarParametrosEDocNFCe(std::stoi(empresa), ClienteEDoc::TTipoConexao::tcDBE, 1,
                                        PDV::TOrigemEnvio_Log::oePDV);
            EXPECT_EQ(pdv.ServerURL(), "http://127.0.0.1:" + porta);
        }
        EXPECT_EQ(db::Database::find(framework::kConexaoModulo), nullptr);
        // The program's connection is left as it was.
        EXPECT_TRUE(caixa->connected());
        EXPECT_EQ(valor(*caixa, "SELECT COUNT(*) FROM DUAL"), "1");
    }
}

} // namespace
