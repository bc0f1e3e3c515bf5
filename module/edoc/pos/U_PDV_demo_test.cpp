// The point-of-sale roads on a new demo database against the stand-in
// gateway: the counter's settings, a coupon sent, resolved, e-mailed,
// printed and cancelled.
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

} // namespace
