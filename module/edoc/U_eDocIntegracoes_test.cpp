// The logistics steps of the electronic-document screen over the loads of the
// selected notes: the REST trip send run end to end against a fake Trafegus
// provider, the route service and the traceability export through recording
// implementations, and their failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocIntegracoes.h"
#include "edoc/U_eDoc_operacoes.h"
#include "integrations/IntegracoesLogistica.h"
#include "integrations/testing/MonitoramentoTeste.h"
#include "ui/application.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;

// Runs the steps against a database with two loads: 900, which comes from the base fixture, and
// 901, added here. Both start out eligible for every export, so each test changes just the column
// whose effect it checks. The screen is created but never shown, which matters for where the trip
// lines end up.
class Integracoes : public MonitoramentoTeste {
protected:
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        transportadorEAjudante();
        executa("UPDATE VELTA_VEN.ROMANEIO SET CODIGO_ENTREGADOR = NULL");
        recursosTrafegus();
        // Layout 'T' together with the switch opens the REST step; the carrier's switch in the
        // next statement opens the route-service step. With both on, one fixture serves both kinds
        // of trip.
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T', UTILIZA_MONITORAMENTO_VIAGEM = 1");
        executa("UPDATE VELTA_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1");
        // The traceability query demands this client flag, and every order is moved to this client
        // below so that both loads pass it.
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, ATIVO_SAFE_TRACE) "
                "VALUES (501, 801, 'CLIENTE', 1)");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501");
        // A second load with one order, for the lists that take several loads.
        executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, "
                "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA) VALUES (901, 1, 61, 81, 71)");
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                "CODIGO_CLIENTE) VALUES (7101, 7101, 1, 901, 501)");
        // Three notes over two loads: 1001 and 1002 fall under load 900, 1101 under load 901. The
        // tests that expect exactly {900, 901} therefore also check that a load with two selected
        // notes is processed once. State 'I' satisfies the traceability query and blocks a trip
        // cancellation until a test changes it.
        for (auto [nota, pedido] : std::vector<std::pair<int, int>>{{1001, 7001}, {1002, 7002}, {1101, 7101}}) {
            executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, "
                    "TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, VALOR_TOTAL) VALUES (:1, 1, :1, 'A', 1, :2, 10)",
                    {Variant(nota), Variant(pedido)});
            executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                    "SEQUENCIAL_PEDIDO, SITUACAO) VALUES (:1, 1, :1, :2, 'I')",
                    {Variant(nota), Variant(pedido)});
            // Key 1 is the selection the queries read; without these rows every step would find no
            // load.
            executa("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :1)", {Variant(nota)});
        }
        servico.rota("GET", "/api/veiculo/ABC1D23", {.corpo = R"({"codigo":"V1"})"});
        servico.rota("GET", "/api/motorista/12345678901", {.corpo = R"({"codigo":"M1"})"});
        servico.rota("GET", "/api/transportador/12345678000190", {.corpo = R"({"codigo":"T1"})"});
        // The trip code in this reply, 4455, comes back in the path of the PUT that follows, so
        // the two routes must agree on it.
        servico.rota("POST", "/api/viagem", {.corpo = R"({"cod_viagem":4455})"});
        servico.rota("PUT", "/api/viagem/4455", {.status = 201, .corpo = "{}"});
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
    }
    void TearDown() override {
        // The recording functions capture local variables of the test body by reference. Resetting
        // them here keeps a later test from calling into variables that no longer exist.
        logistica::DefineEnviarViagemMonitoramento({});
        logistica::DefineCancelarViagemMonitoramento({});
        logistica::DefineEnviarIntegracaoSafeTrace({});
        // The pointer is still null if SetUp stopped before creating the form.
        if (tela) tela->free();
        MonitoramentoTeste::TearDown();
    }
    // Returns the log's texts in order, or just the red ones, which is how the tests count
    // failures.
    std::vector<std::string> log(bool soVermelhas = false) {
        std::vector<std::string> r;
        for (const auto& l : tela->RichProgresso->logLines())
            if (!soVermelhas || l.color == ui::clRed) r.push_back(l.text);
        return r;
    }
    TF_eDoc* tela = nullptr;
};

TEST_F(Integracoes, AViagemDeCadaRomaneioPendenteVaiAoProvedor) {
    // Status 'A' takes load 901 out of the step, so the request list below must hold the calls of
    // one trip only.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A' WHERE SEQUENCIAL_ROMANEIO = 901");
    EDocIntegracoes::exportarIntegracaoViagem(*tela);
    // Only load 900 (pending) was sent; the screen is not shown, so the trip
    // screen's lines came back as its reply.
    std::vector<std::string> feitas;
    for (const auto& q : servico.requisicoes()) feitas.push_back(q.metodo + " " + q.alvo);
    // Compares the whole sequence: the vehicle, driver and carrier are looked up before the trip
    // is posted, and the PUT needs the code the POST returned.
    EXPECT_EQ(feitas, (std::vector<std::string>{"GET /api/veiculo/ABC1D23", "GET /api/motorista/12345678901",
                                                "GET /api/transportador/12345678000190", "POST /api/viagem",
                                                "PUT /api/viagem/4455"}));
    const auto l = log();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "Iniciando Integração Trafegus");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "Envio da Integração da Viagem Concluída!");
    EXPECT_NE(l[3].find("Viagem enviado com sucesso!"), std::string::npos);
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 900").toInt(), 2);

    // A refused trip: "Erro: " and the reply, the next load still runs.
    tela->RichProgresso->clearLog();
    // Puts both loads in '0', the second status the step accepts. The 400 reply then yields one
    // red line per load, two in all, which shows that the first refusal does not end the loop.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0'");
    servico.rota("POST", "/api/viagem", {.status = 400, .corpo = R"({"error":["placa bloqueada"]})"});
    servico.limpaRequisicoes();
    EDocIntegracoes::exportarIntegracaoViagem(*tela);
    const auto v = log(true);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].rfind("Erro: ", 0), 0u);
    EXPECT_NE(v[0].find("placa bloqueada"), std::string::npos);
    // A load with a pending outgoing note is not sent.
    executa("UPDATE VELTA_MAT.NOTA_SAIDA SET SITUACAO = 'G'");
    // The recorded requests must be emptied first, or those of the refused trips would make the
    // next check fail.
    servico.limpaRequisicoes();
    EDocIntegracoes::exportarIntegracaoViagem(*tela);
    EXPECT_TRUE(servico.requisicoes().empty());
}

// A company of the route service ("R") whose send left the load in "P" runs
// no REST trip step: no log-in line of a provider it does not use.
TEST_F(Integracoes, EmpresaDoServicoDeRotasNaoRodaOPassoRest) {
    struct Caso {
        const char* layout;
        bool enviado;
    };
    for (const Caso c : {Caso{"R", false}, Caso{"", false}, Caso{"T", true}}) {
        SCOPED_TRACE(c.layout);
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1", {Variant(c.layout)});
        // Set again in every round so that the layout alone decides; a load already sent in an
        // earlier round would be skipped by its status.
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P'");
        tela->RichProgresso->clearLog();
        servico.limpaRequisicoes();
        EDocIntegracoes::exportarIntegracaoViagem(*tela);
        EXPECT_EQ(servico.requisicoes().empty(), !c.enviado);
        const auto l = log();
        EXPECT_EQ(l.front(), "Iniciando Integração Trafegus");
        // For the layouts that are not sent, the opening line must be the only one in the log,
        // with nothing in red.
        if (!c.enviado) {
            EXPECT_EQ(l.size(), 1u);
            EXPECT_TRUE(log(true).empty());
        }
    }
}

TEST_F(Integracoes, ServicoDeRotasPorEstadoDoRomaneio) {
    std::vector<double> enviados, cancelados;
    // Records the load and answers 123, a success because it is above zero. It writes nothing to
    // the database, so load 900 stays pending for the last part of this test.
    logistica::DefineEnviarViagemMonitoramento([&](bool gravar, double romaneio, double) {
        EXPECT_TRUE(gravar);
        enviados.push_back(romaneio);
        return logistica::RespostaRota{.status = 123, .mensagem = "123 - Viagem importada"};
    });
    logistica::DefineCancelarViagemMonitoramento([&](int protocolo, const std::string& romaneio, bool, double) {
        EXPECT_EQ(protocolo, 77);
        cancelados.push_back(std::stod(romaneio));
        return logistica::RespostaRota{.status = 1, .mensagem = "1 - Cancelada"};
    });
    // Load 901 now looks like a sent trip with protocol 77, the value the cancellation must pass
    // on.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 77 "
            "WHERE SEQUENCIAL_ROMANEIO = 901");
    EDocIntegracoes::exportarXmlViagem(*tela);
    EXPECT_EQ(enviados, std::vector<double>{900});
    {
        const auto l = log();
        EXPECT_NE(std::find(l.begin(), l.end(), "123 - Viagem importada"), l.end());
    }

    // The cancellation takes the sent load only while none of its notes is in 'I'.
    EDocIntegracoes::cancelarExportacaoViagem(*tela);
    // The note of load 901 is still in 'I', so aprovadas is 1 and no cancellation goes out. Load
    // 900 is left out by its pending status alone.
    EXPECT_TRUE(cancelados.empty());
    // Order 7101 is the only order added to load 901, so this brings its count of 'I' notes to 0
    // and the next call cancels it.
    executa("UPDATE VELTA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 7101");
    EDocIntegracoes::cancelarExportacaoViagem(*tela);
    EXPECT_EQ(cancelados, std::vector<double>{901});
    {
        const auto l = log();
        EXPECT_NE(std::find(l.begin(), l.end(), "Integração Viagem Cancelada! 1 - Cancelada"), l.end());
    }

    // The route service itself: a company of layout "R" without the service's
    // address gets the parameter message in red.
    logistica::DefineEnviarViagemMonitoramento({});
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R'");
    tela->RichProgresso->clearLog();
    // Load 900 is still pending and 901 is in 'A', so exactly one load reaches the service and
    // exactly one red line is expected.
    EDocIntegracoes::exportarXmlViagem(*tela);
    EXPECT_EQ(log(true), std::vector<std::string>{"Erro: URL do webservice não está parametrizado!"});
}

TEST_F(Integracoes, FalhasDaRastreabilidadeNumaLinhaVermelha) {
    std::vector<double> enviados;
    // Throws after recording, so the list of loads proves that the second one was tried although
    // the first had failed.
    logistica::DefineEnviarIntegracaoSafeTrace([&](int, double romaneio, double) {
        enviados.push_back(romaneio);
        throw core::Exception("Falha de autenticação");
    });
    EDocIntegracoes::exportarRastreabilidade(*tela);
    EXPECT_EQ(enviados, (std::vector<double>{900, 901}));
    EXPECT_EQ(log(true), std::vector<std::string>{"Falha no envio da rastreabilidade. Romaneio 900: Falha de "
                                                  "autenticação; Romaneio 901: Falha de autenticação"});
    // No implementation: still one red line, never a silent success.
    logistica::DefineEnviarIntegracaoSafeTrace({});
    tela->RichProgresso->clearLog();
    EDocIntegracoes::exportarRastreabilidade(*tela);
    ASSERT_EQ(log(true).size(), 1u);
    EXPECT_NE(log(true)[0].find(logistica::NaoDisponivel("de rastreabilidade")), std::string::npos);
}

TEST_F(Integracoes, OsGanchosDoEnvioChamamOsPassos) {
    EDocEnvio::Ganchos g;
    EDocIntegracoes::ligarIntegracoes(*tela, g);
    ASSERT_TRUE(g.exportarViagem && g.exportarRastreabilidade && g.verificarLogMonitoramento);
    int chamadas = 0;
    logistica::DefineEnviarIntegracaoSafeTrace([&](int, double, double) { ++chamadas; });
    // The hook's signature asks for a dataset, but the step does not read it; the two calls
    // counted below come from the two loads behind VELTA.CLAUSULA_IN.
    db::DataSet* selecao = tela->Q_NFeSelecionada;
    g.exportarRastreabilidade(*selecao);
    EXPECT_EQ(chamadas, 2);
}

// The cancellation's trip hook cancels the sent trips of the selection's loads.
TEST_F(Integracoes, GanchoDeViagemDoCancelamento) {
    std::vector<double> cancelados;
    logistica::DefineCancelarViagemMonitoramento([&](int protocolo, const std::string& romaneio, bool, double) {
        EXPECT_EQ(protocolo, 77);
        cancelados.push_back(std::stod(romaneio));
        return logistica::RespostaRota{.status = 1, .mensagem = "1 - Cancelada"};
    });
    EDocEnvio::EnvioNFe envio(*tela);
    EDocOperacoes::OperacoesNFe operacoes(*tela, envio);
    EDocIntegracoes::ligarOperacoesIntegracoes(*tela, operacoes);
    ASSERT_TRUE(operacoes.ganchos.cancelamentoViagem);
    // Prepares load 901 as sent and, with the next statement, without notes in 'I'. Load 900 stays
    // pending, so the hook must cancel 901 alone.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 77 "
            "WHERE SEQUENCIAL_ROMANEIO = 901");
    executa("UPDATE VELTA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 7101");
    operacoes.ganchos.cancelamentoViagem(*tela->Q_NFeSelecionada);
    EXPECT_EQ(cancelados, std::vector<double>{901});
}

} // namespace
