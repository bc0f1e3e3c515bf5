// The Trafegus and Pathfind operations and the dispatchers of the
// trip-monitoring screen against fake providers on 127.0.0.1: headers, bodies,
// stored codes, log rows and the load's status machine.
#include <cstdlib>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "integrations/testing/MonitoramentoTeste.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;
using net::testing::Resposta;
using Tela = TF_IntegracaoMonitoramentoViagens;

class Trafegus : public MonitoramentoTeste {
protected:
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T'");
        transportadorEAjudante();
        recursosTrafegus();
        notaDeSaida();
    }
    std::unique_ptr<Tela> telaAutenticada() {
        auto t = abreTela();
        EXPECT_TRUE(t->Autenticacao(1, "Authenticate"));
        return t;
    }
    std::vector<std::string> caminhos() {
        std::vector<std::string> r;
        for (const auto& q : servico.requisicoes()) r.push_back(q.metodo + " " + q.alvo);
        return r;
    }
};

TEST_F(Trafegus, TransportadorEncontradoOuCadastrado) {
    servico.rota("GET", "/api/transportador/12345678000190", {.corpo = R"({"data":{"codigo":"77"}})"});
    {
        auto t = telaAutenticada();
        EXPECT_TRUE(t->BuscarTransportador(1, "BuscarTransportador"));
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].cabecalho("X-App-Trafegus"), "123");
        EXPECT_EQ(r[0].cabecalho("Authorization"), "Basic dXN1YXJpby1hcGk6c2VuaGEtYXBpLXNlY3JldGE=");
        EXPECT_EQ(linhas(*t, false),
                  (std::vector<std::string>{"Buscando Transportador", "Transportador encontrado"}));
        const auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].identificador, "BuscarTransportador Romaneio: 900 CONSULTA");
        EXPECT_EQ(l[0].chave, "12345678000190");
        EXPECT_EQ(l[0].envio, servico.url("/api/transportador/12345678000190"));
    }
    executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
    servico.limpaRequisicoes();
    servico.rota("GET", "/api/transportador/12345678000190", {.status = 404, .corpo = "{}"});
    servico.rota("POST", "/api/transportador", {.corpo = R"({"codigo_transportador":"55"})"});
    auto t = telaAutenticada();
    EXPECT_TRUE(t->BuscarTransportador(1, "BuscarTransportador"));
    const auto r = servico.requisicoes();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].corpo, R"({"transportador":[{"documento_transportador":"12345678000190","tipo_pessoa":"pjur",)"
                          R"("nome":"TRANSPORTES RAPIDOS LTDA","razao_social":"TRANSPORTES RAPIDOS LTDA"}]})");
    EXPECT_EQ(linhas(*t, false),
              (std::vector<std::string>{"Buscando Transportador",
                                        "Transportador não encontrado, iniciando inclusão do transportador",
                                        "Enviando Transportador", "Transportador enviado com sucesso!"}));
    const auto l = logs();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].situacao, "Integração Pendente (Cliente)");
    EXPECT_EQ(l[1].identificador, "EnviarTransportador Romaneio: 900 INCLUSÃO");
}

// Without the provider's application code no Trafegus request is sent: the
// red line says so and the operation takes its failure path.
TEST_F(Trafegus, SemOCodigoDaAplicacaoNadaEEnviado) {
    for (const char* codigo : {static_cast<const char*>(nullptr), "  "}) {
        SCOPED_TRACE(codigo ? "blank" : "unset");
        if (codigo) ::setenv("VELTA_NOTASENTRADA_TRAFEGUS_APP", codigo, 1);
        else ::unsetenv("VELTA_NOTASENTRADA_TRAFEGUS_APP");
        servico.limpaRequisicoes();
        auto t = abreTela();
        t->btn_EnviaClick(t.get());
        EXPECT_TRUE(servico.requisicoes().empty());
        const auto v = linhasVermelhas(*t);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0], "Atenção, código da aplicação Trafegus não configurado (VELTA_NOTASENTRADA_TRAFEGUS_APP): a "
                        "requisição não foi enviada");
        EXPECT_EQ(v[1], "Atenção! Falha na Busca de Veículo - ");
        EXPECT_EQ(t->vRecurso, "BuscarVeiculo");
        // The trip's cancellation neither.
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1, ID_VIAGEM_TRAFEGUS = '4455'");
        t->actionButton = "Cancela";
        EXPECT_FALSE(t->CancelarViagem(1, "cancelarViagem"));
        EXPECT_TRUE(servico.requisicoes().empty());
        EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 1);
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL, ID_VIAGEM_TRAFEGUS = NULL");
    }
}

TEST_F(Trafegus, RespostasDoCadastroDoMotorista) {
    struct Caso {
        const char* nome;
        int status;
        const char* corpo;
        bool aborta;
        const char* gravado; // ID_MOTORISTA_TRAFEGUS afterwards ("" null)
        bool vErro;
        const char* vermelha; // last red line ("" none)
        std::vector<int> statusLog;
    } casos[] = {
        {"cadastrado", 200, R"({"data":{"codigo_motorista":"M-9"}})", false, "M-9", false, "", {200}},
        {"recusado", 400, R"({"error":["CPF inválido"]})", false, "", true, R"(Falha! ["CPF inválido"])", {999}},
        {"lista", 200, R"([{"codigo_motorista":"M-9"}])", true, "", false,
         R"(Atenção! Falha no Envio do Motorista - [{"codigo_motorista":"M-9"}])", {}},
        {"erro nulo", 200, R"({"codigo_motorista":"M-9","error":null})", true, "", false,
         R"(Atenção! Falha no Envio do Motorista - {"codigo_motorista":"M-9","error":null})", {}},
        {"sem código nem erro", 200, R"({"ok":true})", true, "", false,
         R"(Atenção! Falha no Envio do Motorista - {"ok":true})", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = NULL");
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.limpaRequisicoes();
        servico.rota("POST", "/api/motorista", {.status = c.status, .corpo = c.corpo});
        auto t = telaAutenticada();
        bool abortou = false;
        try {
            EXPECT_TRUE(t->EnviarMotorista(1, "EnviarMotorista"));
        } catch (const core::Abort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.aborta);
        ASSERT_EQ(servico.requisicoes().size(), 1u);
        EXPECT_EQ(servico.requisicoes()[0].corpo,
                  R"({"motorista":[{"cpf_motorista":"12345678901","nome":"JOSE DA SILVA MOTORISTA"}]})");
        EXPECT_EQ(valor("SELECT ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 81")
                      .toString(),
                  c.gravado);
        EXPECT_EQ(t->vErro, c.vErro);
        const auto v = linhasVermelhas(*t);
        EXPECT_EQ(v.empty() ? "" : v.back(), std::string(c.vermelha));
        std::vector<int> status;
        for (const auto& l : logs())
            status.push_back(l.situacao == "Integração Pendente (Falha)" ? 999 : l.resolve == 0 ? 200 : -1);
        EXPECT_EQ(status, c.statusLog);
        if (c.aborta) {
            EXPECT_EQ(t->vIdentificador, "EnviarMotorista Romaneio: 900");
            EXPECT_EQ(t->vRecurso, "EnviarMotorista");
        }
    }
}

TEST_F(Trafegus, AjudanteRecusadoDeixaDuasLinhasEVeiculoGuardaOCodigo) {
    servico.rota("POST", "/api/ajudante", {.status = 400, .corpo = R"({"error":"CPF do ajudante inválido"})"});
    servico.rota("POST", "/api/veiculo", {.corpo = R"({"veiculo":{"codigo_veiculo":"V-31"}})"});
    auto t = telaAutenticada();
    EXPECT_TRUE(t->EnviarAjudante(1, "EnviarAjudante"));
    EXPECT_FALSE(t->vErro);
    auto l = logs();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].situacao, "Integração Pendente (Cliente)");
    EXPECT_EQ(l[1].situacao, "Integração Pendente (Falha)");
    EXPECT_EQ(l[1].chave, "802");
    // The key finder reads the reply as ASCII.
    EXPECT_EQ(linhasVermelhas(*t).back(), "Falha! CPF do ajudante inv?lido");
    EXPECT_EQ(servico.requisicoes()[0].corpo,
              R"({"ajudante":[{"cpf_ajudante":"98765432100","nome":"PEDRO AJUDANTE"}]})");

    EXPECT_TRUE(t->EnviarVeiculoTrafegus(1, "EnviarVeiculo"));
    EXPECT_EQ(servico.requisicoes()[1].corpo, R"({"veiculo":[{"placa":"ABC1D23","tipo_veiculo":"2"}]})");
    EXPECT_EQ(valor("SELECT ID_INTEGRACAO_TRAFEGUS FROM VELTA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 61")
                  .toString(),
              "V-31");
}

TEST_F(Trafegus, AtualizacaoDaViagemPorStatusDaResposta) {
    struct Caso {
        const char* idViagem; // null when empty
        int status;
        const char* caminho;
        int statusRomaneio;
        const char* situacao;
    } casos[] = {
        {"4455", 201, "/api/viagem/4455", 2, "Integração Concluida"},
        {"4455", 200, "/api/viagem/4455", 1, "Integração Concluida"},
        {"", 201, "/api/viagem/0", 2, "Integração Concluida"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho + std::to_string(c.status));
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1, ID_VIAGEM_TRAFEGUS = :1",
                {*c.idViagem ? Variant(c.idViagem) : Variant()});
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.limpaRequisicoes();
        servico.rota("PUT", c.caminho, {.status = c.status, .corpo = R"({"ok":1})"});
        auto t = telaAutenticada();
        EXPECT_TRUE(t->AtualizarViagem(1, "AtualizarViagem"));
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].corpo, R"( {"status_viagem":{"id_novo_status":1}})");
        EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), c.statusRomaneio);
        const auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].situacao, c.situacao);
        EXPECT_EQ(l[0].identificador, "Efetivando viagem INCLUSÃO");
        if (c.status != 201) {
            EXPECT_EQ(linhasVermelhas(*t).back(), R"({"ok":1})");
        }
    }
}

// The driver, assistant and vehicle updates: only a 200 reply stores the
// provider's code (the driver's and the assistant's read at the top of the
// reply, where a missing one is a request failure; the vehicle's anywhere).
TEST_F(Trafegus, AtualizacoesGuardamOCodigoDeUmaResposta200) {
    using Operacao = bool (Tela::*)(double, const std::string&);
    const char* motorista = "SELECT ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 81";
    const char* ajudante = "SELECT ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 82";
    const char* veiculo = "SELECT ID_INTEGRACAO_TRAFEGUS FROM VELTA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 61";
    struct Caso {
        const char* nome;
        Operacao operacao;
        const char* recurso;
        const char* caminho;
        const char* corpoEnviado;
        int status;
        const char* resposta;
        const char* consulta;
        const char* gravado; // "" when nothing was stored
        bool aborta;
        std::size_t logs;
    } casos[] = {
        {"motorista", &Tela::AtualizarMotorista, "AtualizarMotorista", "/api/motorista/M-7",
         R"({"cpf_motorista":"12345678901","nome":"JOSE DA SILVA MOTORISTA"})", 200, R"({"codigo":"M-8"})", motorista,
         "M-8", false, 1},
        {"motorista sem código no topo", &Tela::AtualizarMotorista, "AtualizarMotorista", "/api/motorista/M-7",
         R"({"cpf_motorista":"12345678901","nome":"JOSE DA SILVA MOTORISTA"})", 200, R"({"data":{"codigo":"M-8"}})",
         motorista, "M-7", true, 0},
        {"motorista recusado", &Tela::AtualizarMotorista, "AtualizarMotorista", "/api/motorista/M-7",
         R"({"cpf_motorista":"12345678901","nome":"JOSE DA SILVA MOTORISTA"})", 404, R"({"codigo":"M-8"})", motorista,
         "M-7", false, 0},
        {"ajudante", &Tela::AtualizarAjudante, "AtualizarAjudante", "/api/ajudante/98765432100",
         R"({"cpf_ajudante":"98765432100","nome":"PEDRO AJUDANTE"})", 200, R"({"codigo_embarcador":"A-3"})", ajudante,
         "A-3", false, 1},
        {"veículo com o código dentro da resposta", &Tela::AtualizarVeiculo, "AtualizarVeiculo",
         "/api/veiculo/ABC1D23", R"({"placa":"ABC1D23","tipo_veiculo":"2"})", 200, R"({"data":{"codigo":"V-9"}})",
         veiculo, "V-9", false, 1},
        {"veículo recusado", &Tela::AtualizarVeiculo, "AtualizarVeiculo", "/api/veiculo/ABC1D23",
         R"({"placa":"ABC1D23","tipo_veiculo":"2"})", 400, R"({"codigo":"V-9"})", veiculo, "", false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = CASE WHEN CODIGO_FUNCIONARIO = 81 "
                "THEN 'M-7' END");
        executa("UPDATE VELTA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = NULL");
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.limpaRequisicoes();
        servico.rota("PUT", c.caminho, {.status = c.status, .corpo = c.resposta});
        auto t = telaAutenticada();
        bool abortou = false;
        try {
            EXPECT_TRUE((t.get()->*c.operacao)(1, c.recurso));
        } catch (const core::Abort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.aborta);
        ASSERT_EQ(servico.requisicoes().size(), 1u);
        EXPECT_EQ(servico.requisicoes()[0].corpo, c.corpoEnviado);
        EXPECT_EQ(valor(c.consulta).toString(), c.gravado);
        EXPECT_EQ(logs().size(), c.logs);
    }
}

// ---- the status machine of the dispatchers -------------------------------------------

class Maquina : public MonitoramentoTeste {
protected:
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        transportadorEAjudante();
        executa("UPDATE VELTA_VEN.ROMANEIO SET CODIGO_ENTREGADOR = NULL");
        recursosTrafegus();
        recursos({});
        int id = 40;
        for (auto [n, c] : std::vector<std::pair<const char*, const char*>>{
                 {"confirmarCarregamento", "carregamento"},
                 {"consultarliberacaoViagem", "rota/:idRoute/liberar"},
                 {"liberarViagem", "rota/:idRoute/liberar"},
                 {"consultaliberacaoViagem", "rota/:idRoute"},
                 {"reverterliberacaoViagem", "rota/:idRoute/reverter"}})
            recurso(id++, 1, n, c);
        servico.rota("POST", "/api/login", {.corpo = R"({"token":"tok-123456"})"});
        servico.rota("GET", "/api/veiculo/ABC1D23", {.corpo = R"({"codigo":"V1"})"});
        servico.rota("GET", "/api/motorista/12345678901", {.corpo = R"({"codigo":"M1"})"});
        servico.rota("GET", "/api/transportador/12345678000190", {.corpo = R"({"codigo":"T1"})"});
        servico.rota("POST", "/api/viagem", {.corpo = R"({"viagem":{"cod_viagem":4455}})"});
        servico.rota("PUT", "/api/viagem/4455", {.status = 201, .corpo = "{}"});
        servico.rota("PUT", "/api/viagem/4455/status", {.status = 201, .corpo = "{}"});
        servico.rota("POST", "/api/carregamento", {.corpo = "{}"});
        servico.rota("POST", "/api/rota/R7001/liberar", {.status = 202, .corpo = "{}"});
        servico.rota("GET", "/api/rota/R7001", {.corpo = R"({"status":"DONE"})"});
        servico.rota("POST", "/api/rota/R7001/reverter", {.corpo = R"({"status":"REVERTED"})"});
    }
};

TEST_F(Maquina, EstadoDoRomaneioPorProvedorStatusEAcao) {
    notaDeSaida();
    struct Caso {
        const char* layout;
        int status;
        const char* acao;
        std::vector<std::string> requisicoes;
        int novo;
        bool faturada;
    } casos[] = {
        {"P", 0, "Envia", {"POST /api/login", "POST /api/carregamento", "POST /api/rota/R7001/liberar"}, 2, false},
        {"P", 1, "Resolve", {"POST /api/login", "POST /api/rota/R7001/liberar"}, 2, false},
        {"P", 2, "Resolve", {"POST /api/login", "GET /api/rota/R7001"}, 3, false},
        {"P", 3, "Cancela", {"POST /api/login", "POST /api/rota/R7001/reverter"}, 0, false},
        {"P", 2, "Envia", {}, 2, false},
        {"P", 0, "Cancela", {}, 0, false},
        {"T", 0, "Envia",
         {"GET /api/veiculo/ABC1D23", "GET /api/motorista/12345678901", "GET /api/transportador/12345678000190",
          "POST /api/viagem", "PUT /api/viagem/4455"},
         2, true},
        {"T", 1, "Resolve", {"PUT /api/viagem/4455"}, 2, false},
        {"T", 2, "Cancela", {"PUT /api/viagem/4455/status"}, 3, false},
        {"T", 1, "Cancela", {"PUT /api/viagem/4455/status"}, 3, false},
        {"T", 0, "Cancela", {}, 0, false},
        {"T", 3, "Envia", {}, 3, false},
        {"T", 1, "Envia", {}, 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.status) + " " + c.acao);
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1", {Variant(c.layout)});
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :1, ID_VIAGEM_TRAFEGUS = :2",
                {Variant(c.status), c.status > 0 ? Variant("4455") : Variant()});
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.limpaRequisicoes();
        auto t = abreTela();
        t->actionButton = c.acao;
        const std::string acao = c.acao;
        try {
            if (acao == "Envia") t->OperacaoEnvia(t->vIdApi, c.layout);
            else if (acao == "Resolve") t->OperacaoResolve(t->vIdApi, c.layout);
            else t->OperacaoCancela(t->vIdApi, c.layout);
        } catch (const core::Abort&) {
            ADD_FAILURE() << ::testing::PrintToString(linhas(*t, false));
        }
        std::vector<std::string> feitas;
        for (const auto& q : servico.requisicoes()) feitas.push_back(q.metodo + " " + q.alvo);
        EXPECT_EQ(feitas, c.requisicoes);
        EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), c.novo);
        EXPECT_EQ(t->vViagemFaturada, c.faturada);
    }
    // The Trafegus send stored the provider's codes and the trip code.
    EXPECT_EQ(valor("SELECT ID_INTEGRACAO_TRAFEGUS FROM VELTA_FRO.EQUIPAMENTO").toString(), "V1");
    EXPECT_EQ(valor("SELECT ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 81")
                  .toString(),
              "M1");
}

TEST_F(Maquina, PathfindConfirmaTodosOsPontosELiberacaoPendente) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P'");
    executa("UPDATE VELTA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = 'R7001'");
    executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
            "ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) VALUES (7003, 7003, 1, 900, 'R7001', 'POI7003')");
    auto t = abreTela();
    t->actionButton = "Envia";
    t->OperacaoEnvia(t->vIdApi, "P");
    auto r = servico.requisicoes();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[1].corpo, R"([{"idRoute":"R7001","pois":["POI7001","POI7002","POI7003"]}])");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer tok-123456");
    auto l = logs();
    ASSERT_EQ(l.size(), 3u); // log-in, confirmation, release
    EXPECT_EQ(l[1].recurso, "confirmarCarregamento");
    EXPECT_EQ(l[2].recurso, "consultarliberacaoViagem");
    EXPECT_EQ(l[2].envio, servico.url("/api/rota/R7001/liberar"));

    // "done" in lower case: the pending notice, the status stays at 2.
    servico.rota("GET", "/api/rota/R7001", {.corpo = R"({"status":"done"})"});
    t->actionButton = "Resolve";
    t->OperacaoResolve(t->vIdApi, "P");
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 2);
    EXPECT_EQ(linhas(*t, false).back(), "Processo de Liberação Viagem pendente no Pathfind");

    // A confirmation answered 201 fails with its status; the load stays where it was.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 0");
    servico.rota("POST", "/api/carregamento", {.status = 201, .corpo = "{}"});
    auto t2 = abreTela();
    t2->btn_EnviaClick(t2.get());
    EXPECT_EQ(t2->vStatusCode, 201);
    EXPECT_EQ(t2->vRecurso, "confirmarCarregamento");
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 0);
    EXPECT_EQ(linhasVermelhas(*t2).back(),
              "Atenção! Falha na Confirmação do Carregamento de Pedidos - {}, verique no console de integração");
    // The button wrote the failure's log row under the resource called.
    l = logs();
    EXPECT_EQ(l.back().recurso, "confirmarCarregamento");
    EXPECT_EQ(l.back().identificador, "Confirmação de Careregamento Pendente INCLUSÃO");

    // The revert answered other than "REVERTED" leaves the load released.
    executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 3");
    servico.rota("POST", "/api/rota/R7001/reverter", {.status = 409, .corpo = R"({"status":"RUNNING"})"});
    auto t3 = abreTela();
    t3->actionButton = "Cancela";
    t3->OperacaoCancela(t3->vIdApi, "P");
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 3);
    EXPECT_EQ(linhasVermelhas(*t3).back(), R"(statuscode: 409 error: {"status":"RUNNING"})");
}

// A failed step is logged as pending, also when the provider answered with a
// success status the step does not take: the release answered 200, not 202.
TEST_F(Maquina, LiberacaoRespondida200FicaPendenteNoLog) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P'");
    servico.rota("POST", "/api/rota/R7001/liberar", {.status = 200, .corpo = R"({"ok":true})"});
    auto t = abreTela();
    t->btn_EnviaClick(t.get());
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 1);
    EXPECT_EQ(t->vStatusCode, 200);
    EXPECT_EQ(linhasVermelhas(*t).back(), R"(Atenção! Falha na Liberação da Viagem - {"ok":true})");
    const auto l = logs();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().recurso, "consultarliberacaoViagem");
    EXPECT_EQ(l.back().identificador, "Liberação de Viagem Pendente INCLUSÃO");
    EXPECT_EQ(l.back().situacao, "Integração Pendente (Falha)");
    EXPECT_EQ(l.back().resolve, 1);
    // The confirmation before it stays concluded.
    EXPECT_EQ(l[l.size() - 2].recurso, "confirmarCarregamento");
    EXPECT_EQ(l[l.size() - 2].situacao, "Integração Concluida");
}

} // namespace

namespace {

// The trip document of a fixture load: two places (one in another state, the
// third order's in "EX" left out), a CT-e on the first order's customer, the
// workstation in UTC at a fixed moment.
class DocumentoViagem : public Maquina {
protected:
    void SetUp() override {
        Maquina::SetUp();
        if (const char* tz = std::getenv("TZ")) tzAntes = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 10, 12, 0, 0); });
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T'");
        executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, ENDERECO, NUMERO, "
                "BAIRRO, CIDADE, UF, CEP) VALUES (1, 'VELTA ALIMENTOS SA', 'VELTA ALIMENTOS', '11222333000144', "
                "'RUA DAS INDUSTRIAS', '100', 'DISTRITO INDUSTRIAL', 'MARINGA', 'PR', '87000-000')");
        for (auto [id, uf] : std::vector<std::pair<int, const char*>>{{901, "PR"}, {902, "SP"}, {903, "EX"}})
            executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, UF) VALUES (:1, :1, 'D', :2)",
                    {Variant(id), Variant(uf)});
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, "
                "ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, LATITUDE, LONGITUDE, CODIGO_MUNICIPIO_IBGE) VALUES "
                "(500, 900, 'VELTA ALIMENTOS SA', 'VELTA', '11222333000144', 'X', '1', 'B', 'MARINGA', 'PR', "
                "'87000000', '-23.4100', '-51.9300', '4115200')");
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, "
                "ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, LATITUDE, LONGITUDE, CODIGO_MUNICIPIO_IBGE) VALUES "
                "(501, 901, 'ACOUGUE', 'AÇOUGUE SÃO JOÃO DAS NAÇÕES LTDA ME', '44.555.666/0001-77', "
                "'AVENIDA BRASIL DOS TRABALHADORES DA INDUSTRIA SA', '1234', 'ZONA 07 JARDIM UNIVERSITARIO NORTE', "
                "'MARINGA', 'PR', '87050-100', '-23.4205551234', '-51.9333331234', '4115200')");
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, "
                "ENDERECO, NUMERO, CIDADE, UF) VALUES (502, 902, 'MERCADO PAULISTA', 'MERCADO PAULISTA', "
                "'55666777000188', 'RUA VELHA', '9', 'ASSIS', 'PR')");
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, UF) "
                "VALUES (503, 903, 'IMPORTADOR', '1', 'EX')");
        executa("INSERT INTO VELTA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, "
                "CIDADE, UF, CEP, LATITUDE, LONGITUDE, CODIGO_MUNICIPIO_IBGE) VALUES (61, 502, 'AV PAULISTA', "
                "'1000', 'BELA VISTA', 'SAO PAULO', 'SP', '01310-100', '-23.5614', '-46.6559', '3550308')");
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) "
                "VALUES (7003, 7003, 1, 900)");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501, ORDEM_CARREGAMENTO = 2 WHERE SEQUENCIAL_PEDIDO = 7001");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 502, ORDEM_CARREGAMENTO = 1, ID_LOCAL_ENTREGA = 61 "
                "WHERE SEQUENCIAL_PEDIDO = 7002");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 503, ORDEM_CARREGAMENTO = 0 WHERE SEQUENCIAL_PEDIDO = 7003");
        executa("UPDATE VELTA_VEN.ROMANEIO SET POLYLINE_ROTEIRIZADOR = 'abc~12'");
        for (auto [id, pedido, valor, dest] :
             std::vector<std::tuple<int, int, double, int>>{{1001, 7001, 1000.25, 901}, {1002, 7002, 500, 902}})
            executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, "
                    "TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, VALOR_TOTAL, ID_ENTIDADE_DEST) VALUES (:1, 1, :1, 'A', 1, :2, "
                    ":3, :4)",
                    {Variant(id), Variant(pedido), Variant(valor), Variant(dest)});
        executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, VALOR_TOTAL_SERVICO) "
                "VALUES (31, 1, 555, 'A', 150.5)");
        executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO) "
                "VALUES (1, 31, 7001)");
    }
    void TearDown() override {
        core::Clock::set(nullptr);
        if (tzAntes) ::setenv("TZ", tzAntes->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        Maquina::TearDown();
    }
    std::optional<std::string> tzAntes;
};

TEST_F(DocumentoViagem, ODocumentoDaViagemEOCodigoGravado) {
    auto t = abreTela();
    ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
    EXPECT_TRUE(t->InserirViagem(1, "InserirViagem"));
    const auto r = servico.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    const std::string esperado = nlohmann::ordered_json::parse(R"({"viagem":[{
        "viag_codigo_externo":"900","viag_ttra_codigo":"2","viag_pgpg_codigo":"5",
        "documento_transportador":"12345678000190","viag_valor_carga":"1500.25",
        "veiculos":[{"placa":"ABC1D23"}],"motoristas":[{"cpf_moto":"12345678901"}],
        "viag_previsao_inicio":"2024-03-10T12:10:00.000Z","viag_previsao_fim":"2024-03-11T12:00:00.000Z",
        "coordenadas":"abc~12",
        "origem":{"vloc_descricao":"VELTA ALIMENTOS","logradouro":"RUA DAS INDUSTRIAS","complemento":"",
                  "cep":"87000-000","numero":"100","bairro":"DISTRITO INDUSTRIAL","cida_descricao_ibge":"MARINGA",
                  "sigla_estado":"PR","pais":"","refe_latitude":"-23.4100","refe_longitude":"-51.9300"},
        "locais":[
          {"vloc_descricao":"MERCADO PAULISTA","logradouro":"AV PAULISTA,1000","complemento":"","cep":"01310100",
           "numero":"1000","bairro":"BELA VISTA","cida_descricao_ibge":"3550308","sigla_estado":"SP","pais":"",
           "refe_latitude":"-23.5614","refe_longitude":"-46.6559"},
          {"vloc_descricao":"ACOUGUE SAO JOAO DAS NACOES LT",
           "logradouro":"AVENIDA BRASIL DOS TRABALHADORES DA INDUSTRIA,1234","complemento":"","cep":"87050100",
           "numero":"1234","bairro":"ZONA 07 JARDIM UNIVERSITARIO N","cida_descricao_ibge":"4115200",
           "sigla_estado":"PR","pais":"","refe_latitude":"-23.420555","refe_longitude":"-51.933333",
           "conhecimentos":[{"vlco_numero":"555","vlco_valor":"150,5",
                             "notas_fiscais":[{"vnfi_numero":"1001","vnfi_pedido":"7001","vnfi_valor":"1000,25"}]}]}],
        "destino":{"vloc_descricao":"MERCADO PAULISTA","logradouro":"AV PAULISTA","complemento":"","cep":"01310100",
           "numero":"1000","bairro":"BELA VISTA","cida_descricao_ibge":"3550308","sigla_estado":"SP","pais":"",
           "refe_latitude":"-23.5614","refe_longitude":"-46.6559",
           "conhecimentos":[{"vlco_numero":"555","vlco_valor":"150,5",
                             "notas_fiscais":[{"vnfi_numero":"1001","vnfi_pedido":"7001","vnfi_valor":"1000,25"}]}]}
        }]})")
                                      .dump(2);
    EXPECT_EQ(r[0].corpo, esperado);
    EXPECT_EQ(valor("SELECT ID_VIAGEM_TRAFEGUS FROM VELTA_VEN.ROMANEIO").toString(), "4455");
    EXPECT_EQ(valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").toInt(), 1);
    EXPECT_TRUE(t->vViagemFaturada);
}

// An order shipped to another customer than the one billed: its place, its
// CT-e and the destination are the shipment customer's.
TEST_F(DocumentoViagem, OClienteDaRemessaFazOLocalEOsConhecimentos) {
    executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, "
            "ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, LATITUDE, LONGITUDE, CODIGO_MUNICIPIO_IBGE) VALUES "
            "(504, 901, 'SUPERMERCADO TOCANTINS LTDA', 'SUPERMERCADO TOCANTINS', '66.777.888/0001-99', "
            "'QUADRA 104 NORTE', '5', 'PLANO DIRETOR NORTE', 'PALMAS', 'TO', '77006-020', '-10.1840', '-48.3336', "
            "'1721000')");
    executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE_REMESSA = 504, ORDEM_CARREGAMENTO = 1 "
            "WHERE SEQUENCIAL_PEDIDO = 7001");
    executa("UPDATE VELTA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = 3 WHERE SEQUENCIAL_PEDIDO = 7002");
    auto t = abreTela();
    const auto conhecimentos = nlohmann::ordered_json::parse(R"([{"vlco_numero":"555","vlco_valor":"150,5",
        "notas_fiscais":[{"vnfi_numero":"1001","vnfi_pedido":"7001","vnfi_valor":"1000,25"}]}])");
    auto local = [&](const char* logradouro, bool comConhecimentos) {
        auto l = nlohmann::ordered_json::parse(R"({"vloc_descricao":"SUPERMERCADO TOCANTINS","logradouro":"",
            "complemento":"","cep":"77006020","numero":"5","bairro":"PLANO DIRETOR NORTE",
            "cida_descricao_ibge":"1721000","sigla_estado":"TO","pais":"","refe_latitude":"-10.1840",
            "refe_longitude":"-48.3336"})");
        l["logradouro"] = logradouro;
        if (comConhecimentos) l["conhecimentos"] = conhecimentos;
        return l;
    };
    const auto viagem = nlohmann::ordered_json::parse(t->DocumentoViagemTrafegus())["viagem"][0];
    // The places in loading order: the shipment customer (with the CT-e of its
    // order), then the other order's delivery place; the destination is the first.
    const nlohmann::ordered_json locais = {
        local("QUADRA 104 NORTE,5", true),
        nlohmann::ordered_json::parse(R"({"vloc_descricao":"MERCADO PAULISTA","logradouro":"AV PAULISTA,1000",
            "complemento":"","cep":"01310100","numero":"1000","bairro":"BELA VISTA","cida_descricao_ibge":"3550308",
            "sigla_estado":"SP","pais":"","refe_latitude":"-23.5614","refe_longitude":"-46.6559"})")};
    EXPECT_EQ(viagem["locais"].dump(2), locais.dump(2));
    EXPECT_EQ(viagem["destino"].dump(2), local("QUADRA 104 NORTE", true).dump(2));
    EXPECT_EQ(viagem["viag_valor_carga"], "1500.25");
}

// Only a load that is not cancelled and has outgoing invoices makes a trip.
TEST_F(DocumentoViagem, CargaCanceladaOuSemNotasNaoFazViagem) {
    struct Caso {
        const char* nome;
        const char* ajuste;
        std::size_t viagens;
    };
    const Caso casos[] = {
        {"load as it is", "UPDATE VELTA_VEN.ROMANEIO SET SITUACAO = NULL", 1},
        {"cancelled load", "UPDATE VELTA_VEN.ROMANEIO SET SITUACAO = 'C'", 0},
        {"invoices cancelled", "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'C'", 0},
        {"incoming invoices only", "UPDATE VELTA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0", 0},
    };
    auto t = abreTela();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_VEN.ROMANEIO SET SITUACAO = NULL");
        executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A', TIPO_DOCUMENTO = 1");
        executa(c.ajuste);
        const auto d = nlohmann::ordered_json::parse(t->DocumentoViagemTrafegus());
        EXPECT_EQ(d["viagem"].size(), c.viagens);
    }
}

TEST_F(DocumentoViagem, SoUmaListaDeErrosNaResposta) {
    servico.rota("POST", "/api/viagem", {.status = 400, .corpo = R"({"error":["Veículo sem rastreador"]})"});
    auto t = abreTela();
    ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
    EXPECT_TRUE(t->InserirViagem(1, "InserirViagem"));
    EXPECT_TRUE(t->vErro);
    EXPECT_FALSE(t->vViagemFaturada);
    EXPECT_EQ(linhasVermelhas(*t).back(), R"(["Veículo sem rastreador"])");
    EXPECT_TRUE(valor("SELECT ID_VIAGEM_TRAFEGUS FROM VELTA_VEN.ROMANEIO").isNull());
    EXPECT_EQ(logs().back().situacao, "Integração Pendente (Falha)");
    // Within one state the trip is of kind "1".
    executa("UPDATE VELTA_VEN.ENTIDADE SET UF = 'PR'");
    EXPECT_EQ(nlohmann::ordered_json::parse(t->DocumentoViagemTrafegus())["viagem"][0]["viag_ttra_codigo"], "1");
}

} // namespace
