// The trip-monitoring screen: the parameter and status rules, the key finder,
// the log writer, the providers' log-in and the request skeleton, against a
// fake provider on 127.0.0.1.
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/BancoTeste.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/testing/MonitoramentoTeste.h"
#include "net/testing/ServicoFalso.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;
using net::testing::Resposta;
using Tela = TF_IntegracaoMonitoramentoViagens;

// ---- rules ------------------------------------------------------------------

TEST_F(MonitoramentoTeste, RegrasDeParametrosEStatusPorLayoutStatusEAcao) {
    struct Caso {
        const char* nome;
        const char* layout;
        std::function<void(MonitoramentoTeste&)> prepara;
        int status;
        const char* acao;
        bool resultado;
        std::vector<std::string> linhas; // the red lines, in order
        const char* recurso;             // vRecurso after the rules
        const char* identificador;
    };
    const std::string M1 =
        "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos Parâmetros "
        "Comerciais, aba Sistema Monitoramento";
    const std::string M2 =
        "Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
        "Parâmetros Comerciais, aba Sistema Monitoramento";
    auto semApiP = [](MonitoramentoTeste& t) { t.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_API_CARGA_PATHFIND = NULL"); };
    auto semRota = [](MonitoramentoTeste& t) {
        t.executa("UPDATE VELTA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = NULL WHERE SEQUENCIAL_PEDIDO = 7002");
    };
    auto semPoi = [](MonitoramentoTeste& t) { t.executa("UPDATE VELTA_VEN.PEDIDO SET ROTA_MONITORAMENTO_POI = NULL"); };
    auto semPgr = [](MonitoramentoTeste& t) { t.executa("UPDATE VELTA_VEN.PARAMETROS SET CODIGO_PGR_PADRAO = NULL"); };
    auto semApiT = [](MonitoramentoTeste& t) { t.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_API_CARGA_TRAFEGUS = NULL"); };
    auto semApiX = [](MonitoramentoTeste& t) { t.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_API_RAVEX = NULL"); };
    const Caso casos[] = {
        {"P envia limpo", "P", nullptr, 0, "Envia", true, {}, "", ""},
        {"T status 2 envia", "T", nullptr, 2, "Envia", false, {"Atenção Viagem Enviada!"}, "Validação Romaneio Trafegus",
         "900"},
        {"P status 2 envia", "P", nullptr, 2, "Envia", false, {"Viagem em Liberação, utilize a opção Resolve"},
         "Validação Romaneio Pathfind", "900"},
        {"P cancela não liberada", "P", nullptr, 2, "Cancela", false, {"Atenção viagem não liberada!"},
         "Validação Romaneio ", "Viagem não liberada"},
        {"T cancela cancelada", "T", nullptr, 3, "Cancela", false, {"Atenção, Viagem Cancelada"},
         "Validação Romaneio Trafegus", "900"},
        {"T agendada envia", "T", nullptr, 1, "Envia", false, {"Atenção Viagem Agendada, utilize a opção resolve!"},
         "Validação Romaneio Trafegus", "900"},
        {"P resolve não enviada", "P", nullptr, 0, "Resolve", false,
         {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Pathfind", "900"},
        {"T resolve não enviada", "T", nullptr, 0, "Resolve", false,
         {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Trafegus", "900"},
        {"X resolve não enviada", "X", nullptr, 0, "Resolve", true, {}, "", ""},
        {"P liberada envia", "P", nullptr, 3, "Envia", false, {"Viagem Liberada"}, "Validação Romaneio Pathfind",
         "900"},
        {"T cancelada resolve", "T", nullptr, 3, "Resolve", false, {"Atenção Viagem Cancelada"},
         "Validação Romaneio Trafegus", "900"},
        // Without its API id a Pathfind load still runs the status rules and
        // rule 11, not the cancellation rule nor the POI rule.
        {"P sem API", "P",
         [&](MonitoramentoTeste& t) {
             semApiP(t);
             semRota(t);
             semPoi(t);
         },
         2, "Cancela", false, {M1, "Atenção, pedido 7002 não possui id de monitoramento informado "},
         "Validação Romaneio", "Pedido sem id de monitoramento"},
        {"P sem API resolve", "P", semApiP, 0, "Resolve", false,
         {M1, "Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Pathfind", "900"},
        {"P pedido sem rota pula POI", "P",
         [&](MonitoramentoTeste& t) {
             semRota(t);
             semPoi(t);
         },
         0, "Envia", false, {"Atenção, pedido 7002 não possui id de monitoramento informado "},
         "Validação Romaneio", "Pedido sem id de monitoramento"},
        {"P sem POI", "P", semPoi, 0, "Envia", false,
         {"Atenção, pedido 7001 não possui poi de monitoramento informado "}, "Validação Romaneio",
         "Pedido sem poi de monitoramento"},
        {"T sem API", "T", semApiT, 0, "Envia", false, {M1}, "Parametrização", "API não encontrada"},
        {"T sem PGR", "T", semPgr, 0, "Envia", false, {M2}, "Parametrização", "Código PGR Padrão não encontrada"},
        {"X sem API", "X", semApiX, 0, "Envia", false, {M1}, "Parametrização", "API não encontrada"},
        {"ações da roteirização passam o status", "T", nullptr, 2, "Envia Carga", true, {}, "", ""},
        {"R passa tudo", "R", nullptr, 3, "Cancela", true, {}, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1, ID_API_CARGA_PATHFIND = 1, "
                "ID_API_CARGA_TRAFEGUS = 1, ID_API_RAVEX = 1, CODIGO_PGR_PADRAO = 5",
                {Variant(c.layout)});
        executa("UPDATE VELTA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = 'R' || SEQUENCIAL_PEDIDO, "
                "ROTA_MONITORAMENTO_POI = 'POI' || SEQUENCIAL_PEDIDO");
        executa("UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :1", {Variant(c.status)});
        if (c.prepara) c.prepara(*this);
        auto t = abreTela();
        t->actionButton = c.acao;
        EXPECT_EQ(t->ValidaParametrizacao(t->vIdApi, c.layout), c.resultado);
        EXPECT_EQ(linhasVermelhas(*t), c.linhas);
        EXPECT_EQ(t->vRecurso, c.recurso);
        EXPECT_EQ(t->vIdentificador, c.identificador);
        EXPECT_EQ(t->vErro, !c.resultado);
        if (!c.resultado) {
            EXPECT_EQ(t->vStatusCode, 999);
        }
    }
}

TEST(MonitoramentoChave, OLocalizadorDeChavesDaResposta) {
    struct Caso {
        const char* json;
        const char* chave;
        const char* esperado;
    } casos[] = {
        {R"({"data":{"success":true}})", "success", "true"},
        {R"({"ID":42,"nome":"x"})", "id", "42"},
        {R"({" codigo ":"A1"})", "codigo", "A1"},
        {R"([{"id":1}])", "id", ""},
        {R"({"itens":[{"a":1},{"id":9}]})", "id", ""},
        {R"({"itens":[{"id":7}],"id":8})", "id", "7"},
        {R"({"itens":[],"id":8})", "id", ""},
        {R"({"itens":[1],"id":8})", "id", ""},
        {"<html>erro</html>", "id", ""},
        {R"({"status":"DONE","ok":false})", "ok", "false"},
        {R"({"a":{"b":{"cod_viagem":123}}})", "cod_viagem", "123"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Tela::getCamposJsonString(c.json, c.chave), c.esperado) << c.json << " / " << c.chave;
}

// ---- the log writer -----------------------------------------------------------

TEST_F(MonitoramentoTeste, OEscritorDoLogDaTela) {
    recurso(10, 1, "confirmarCarregamento", "carregamento");
    auto t = abreTela();
    const std::string longo(2500, 'x');
    struct Caso {
        int status;
        int operacao;
        const char* identificador;
        std::string retorno;
        const char* situacao;
        int resolve;
        const char* gravado;
    } casos[] = {
        {999, 0, "Falhou", "{}", "Integração Pendente (Falha)", 1, "Falhou INCLUSÃO"},
        {10061, 2, "", "{}", "ERRO DESCONHECIDO", 1, "CONSULTA"},
        {201, 1, "Ok", longo, "Integração Concluida", 0, "Ok ALTERAÇÃO"},
        {404, 3, "Nada", "{}", "Integração Pendente (Cliente)", 1, "Nada EXCLUSÃO"},
        {503, 4, "Servidor", "{}", "Integração Pendente (Servidor)", 1, "Servidor PATCH"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        t->GravarLogIntegracao("CONFIRMARCARREGAMENTO", c.operacao, c.identificador, c.retorno, "{\"a\":1}", "900",
                               c.status, 1);
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].identificador, c.gravado);
        EXPECT_EQ(l[0].situacao, c.situacao);
        EXPECT_EQ(l[0].resolve, c.resolve);
        EXPECT_EQ(l[0].retorno, c.retorno);
        EXPECT_EQ(l[0].mensagem, c.retorno.substr(0, 2000));
        EXPECT_EQ(l[0].chave, "900");
        EXPECT_EQ(l[0].envio, "{\"a\":1}");
    }
    EXPECT_FALSE(valor("SELECT PONTEIRO_INTEGRACAO FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 10")
                     .isNull());
    // A resource the API lacks: nothing written.
    executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
    t->GravarLogIntegracao("naoExiste", 0, "x", "{}", "{}", "", 200, 1);
    EXPECT_TRUE(logs().empty());
}

// ---- progress lines ------------------------------------------------------------

TEST_F(MonitoramentoTeste, LinhasVaoAoLogDoEDocQuandoEleEstaVisivel) {
    std::vector<std::pair<std::string, ui::Color>> edoc;
    bool visivel = true;
    monitoramento::DefineLogEDoc([&](const std::string& texto, ui::Color cor) {
        if (!visivel) return false;
        edoc.emplace_back(texto, cor);
        return true;
    });
    auto t = abreTela();
    t->exibirLog("um", ui::clGreen);
    EXPECT_TRUE(t->memoRetorno->logLines().empty());
    ASSERT_EQ(edoc.size(), 1u);
    EXPECT_EQ(edoc[0].first, "um");
    EXPECT_EQ(edoc[0].second, ui::clGreen);
    visivel = false;
    t->exibirLog("dois", ui::clBlack);
    t->exibirLog("tres", ui::clRed);
    monitoramento::DefineLogEDoc({});
    t->exibirLog("quatro", ui::clGreen);
    const auto& l = t->memoRetorno->logLines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].text, "dois\n");
    EXPECT_EQ(l[0].style, ui::FontStyle::None);
    EXPECT_EQ(l[1].text, "tres\n");
    EXPECT_EQ(l[1].color, ui::clRed);
    EXPECT_EQ(l[1].style, ui::FontStyle::Bold);
    EXPECT_EQ(l[2].text, "quatro\n");
    EXPECT_EQ(edoc.size(), 1u);
}

// ---- log-in --------------------------------------------------------------------

TEST_F(MonitoramentoTeste, TokenReusadoDentroDeDuasHorasDoUltimoLoginBemSucedido) {
    struct Caso {
        const char* nome;
        double minutos; // age of the last successful log-in row; < 0: none
        bool falhaDepois; // a failed log-in row written after it, just now
        bool pedeLogin;
    } casos[] = {
        {"119 minutos", 119, false, false},
        {"121 minutos", 121, false, true},
        {"sem registro", -1, false, true},
        {"falha recente não prolonga", 121, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P'");
        executa("UPDATE VELTA_MAT.INTEGRACAO_API SET TOKEN = 'token-antigo-1'");
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        const core::DateTime agora = core::Clock::now();
        if (c.minutos >= 0) logLogin(agora - c.minutos / 1440.0, 200);
        if (c.falhaDepois) logLogin(agora - 1.0 / 1440.0, 999);
        servico.limpaRequisicoes();
        servico.rota("POST", "/api/login", {.status = 200, .corpo = R"({"token":"token-novo-22"})"});
        auto t = abreTela();
        EXPECT_TRUE(t->Autenticacao(1, "Authenticate"));
        EXPECT_EQ(servico.requisicoes().size(), c.pedeLogin ? 1u : 0u);
        EXPECT_EQ(t->accessToken, c.pedeLogin ? "token-novo-22" : "token-antigo-1");
    }
}

TEST_F(MonitoramentoTeste, LoginPorProvedorESegredosMascarados) {
    // Pathfind: the JSON log-in, the new token stored and sent as bearer.
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P'");
    servico.rota("POST", "/api/login", {.status = 200, .corpo = R"({"token":"tok-pathfind-123"})"});
    {
        auto t = abreTela();
        ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].corpo, R"({"operationCode":"OPER9","userCode":"usuario-api","uuid":"senha-api-secreta"})");
        EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/json");
        EXPECT_EQ(r[0].cabecalho("Authorization"), "");
        EXPECT_EQ(valor("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), "tok-pathfind-123");
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].identificador, "Atualização Token INCLUSÃO");
        EXPECT_EQ(l[0].envio.find("senha-api-secreta"), std::string::npos);
        EXPECT_EQ(l[0].retorno.find("tok-pathfind-123"), std::string::npos);
        EXPECT_NE(l[0].envio.find("userCode"), std::string::npos);

        recurso(11, 1, "confirmarCarregamento", "carga");
        servico.rota("POST", "/api/carga", {.status = 200, .corpo = "{}"});
        Tela::Chamada ch;
        ch.corpo = "{}";
        ch.avalia = [](int, const std::string&) { return Tela::Desfecho{.tipo = Tela::Desfecho::Sucesso}; };
        EXPECT_TRUE(t->ExecutaRecurso("ConfirmarCarregamento", 1, "confirmarCarregamento", ch));
        EXPECT_EQ(servico.requisicoes().back().cabecalho("Authorization"), "Bearer tok-pathfind-123");
    }
    // Ravex: the password grant as a form; a reply without a token fails and
    // keeps the stored token.
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X'");
    executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
    servico.limpaRequisicoes();
    servico.rota("POST", "/api/login", {.status = 401, .corpo = R"({"error":"senha-api-secreta inválida"})"});
    {
        auto t = abreTela();
        EXPECT_FALSE(t->Autenticacao(1, "Authenticate"));
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].corpo, "password=senha-api-secreta&username=usuario-api&grant_type=password");
        EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(t->vErro);
        EXPECT_EQ(t->vStatusCode, 401);
        EXPECT_EQ(t->vIdentificador, "Validação Token Pendente");
        EXPECT_EQ(t->vJsonEnvio, "{}");
        EXPECT_EQ(valor("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), "tok-pathfind-123");
        const auto vermelhas = linhasVermelhas(*t);
        ASSERT_EQ(vermelhas.size(), 1u);
        EXPECT_EQ(vermelhas[0].rfind("Erro ao executar ", 0), 0u);
        EXPECT_EQ(vermelhas[0].find("senha-api-secreta"), std::string::npos);
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].identificador, "Atualização Token Falha INCLUSÃO");
        EXPECT_EQ(l[0].situacao, "Integração Pendente (Falha)");
        EXPECT_EQ(l[0].retorno.find("senha-api-secreta"), std::string::npos);
    }
    // Trafegus: Basic, no log-in request, the stored token untouched.
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T'");
    servico.limpaRequisicoes();
    {
        auto t = abreTela();
        EXPECT_TRUE(t->Autenticacao(1, "Authenticate"));
        EXPECT_TRUE(servico.requisicoes().empty());
        recurso(12, 1, "EnviarTransportador", "transportador");
        servico.rota("POST", "/api/transportador", {.status = 200, .corpo = "{}"});
        Tela::Chamada ch;
        ch.corpo = "{}";
        ch.avalia = [](int, const std::string&) { return Tela::Desfecho{.tipo = Tela::Desfecho::Sucesso}; };
        EXPECT_TRUE(t->ExecutaRecurso("EnviarTransportador", 1, "EnviarTransportador", ch));
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].cabecalho("Authorization"), "Basic dXN1YXJpby1hcGk6c2VuaGEtYXBpLXNlY3JldGE=");
        EXPECT_EQ(r[0].cabecalho("X-App-Trafegus"), "123");
    }
    EXPECT_EQ(valor("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), "tok-pathfind-123");
}

TEST_F(MonitoramentoTeste, LoginLogsNoCredentialOfTheReply) {
    struct Caso {
        const char* nome;
        const char* layout;
        int status;
        std::string corpo;
        std::vector<std::string> segredos;
        bool aceito;
    };
    const Caso casos[] = {
        {"Ravex with a refresh token", "X", 200,
         R"({"access_token":"tok-ravex-1234","refresh_token":"ref-9876-secret","token_type":"bearer",)"
         R"("expires_in":3600})",
         {"tok-ravex-1234", "ref-9876-secret"}, true},
        {"Pathfind with nested credentials", "P", 200,
         R"({"token":"tok-pf-5555","data":{"refreshToken":"rt-77","client_secret":"cs-abc"}})",
         {"tok-pf-5555", "rt-77", "cs-abc"}, true},
        {"a refusal quoting a refresh token", "X", 401, R"({"error":"expirado","refresh_token":"ref-old-4321"})",
         {"ref-old-4321"}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1", {Variant(std::string(c.layout))});
        executa("UPDATE VELTA_MAT.INTEGRACAO_API SET TOKEN = NULL");
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.rota("POST", "/api/login", {.status = c.status, .corpo = c.corpo});
        auto t = abreTela();
        EXPECT_EQ(t->Autenticacao(1, "Authenticate"), c.aceito);
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        std::vector<std::string> textos = {l[0].retorno, l[0].envio};
        for (const std::string& v : linhasVermelhas(*t)) textos.push_back(v);
        for (const std::string& segredo : c.segredos)
            for (const std::string& x : textos) EXPECT_EQ(x.find(segredo), std::string::npos) << x;
        EXPECT_NE(l[0].retorno.find("********"), std::string::npos) << l[0].retorno;
        if (c.layout == std::string("X") && c.aceito) {
            EXPECT_NE(l[0].retorno.find("\"expires_in\":3600"), std::string::npos) << l[0].retorno;
            EXPECT_NE(l[0].retorno.find("\"token_type\":\"bearer\""), std::string::npos) << l[0].retorno;
            EXPECT_EQ(t->accessToken, "tok-ravex-1234");
        }
    }
}

TEST_F(MonitoramentoTeste, LoginSemRecursoNoRegistro) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X'");
    executa("DELETE FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'Authenticate'");
    auto t = abreTela();
    EXPECT_FALSE(t->Autenticacao(1, "Authenticate"));
    EXPECT_EQ(linhasVermelhas(*t),
              (std::vector<std::string>{"Atenção, recurso login não parametrizado no Console de Integração",
                                        "Atenção, recurso Authenticate não parametrizado na API 1, verifique no "
                                        "console de Integração."}));
    EXPECT_TRUE(servico.requisicoes().empty());
}

// ---- the skeleton against a generic fake provider ---------------------------------

TEST_F(MonitoramentoTeste, FalhasDasConferenciasPorEstilo) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X'");
    struct Caso {
        const char* operacao;
        const char* recurso;
        bool semLogin; // the API without user; else the resource missing
        bool aborta;
        const char* falha;
    } casos[] = {
        {"enviarGrupoReferencia", "enviarGrupoReferencia", true, true, "enviarGrupoReferencia"},
        {"enviarProdutos", "enviarProdutos", true, true, "enviarProdutos"},
        {"localizarEntrega", "localizarEntrega", true, false, "localizarEntrega"},
        {"enviarGrupoReferencia", "naoRegistrado", false, true, "enviarGrupoReferencia"},
        {"enviarProdutos", "naoRegistrado", false, true, "enviarProdutos"},
        {"localizarEntrega", "naoRegistrado", false, false, "localizarEntrega"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.operacao) + " " + c.recurso);
        executa("DELETE FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO >= 10");
        recurso(10, 1, c.operacao == std::string("enviarGrupoReferencia") ? "enviarGrupoReferencia"
                       : c.operacao == std::string("enviarProdutos")      ? "enviarProdutos"
                                                                          : "localizarEntrega",
                "x");
        executa("UPDATE VELTA_MAT.INTEGRACAO_API SET USUARIO = :1", {c.semLogin ? Variant() : Variant("usuario-api")});
        auto t = abreTela();
        Tela::Chamada ch;
        ch.avalia = [](int, const std::string&) { return Tela::Desfecho{.tipo = Tela::Desfecho::Sucesso}; };
        bool abortou = false, r = true;
        try {
            r = t->ExecutaRecurso(c.operacao, 1, c.recurso, ch);
        } catch (const core::Abort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.aborta);
        if (!c.aborta) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(t->vErro);
        }
        EXPECT_EQ(t->vStatusCode, 999);
        EXPECT_EQ(t->vRecurso, c.falha);
        EXPECT_EQ(t->vIdentificador, "Autenticação Pendente");
        EXPECT_EQ(linhasVermelhas(*t),
                  std::vector<std::string>{"Atenção, recurso login não parametrizado no Console de Integração"});
        EXPECT_TRUE(servico.requisicoes().empty());
    }
}

TEST_F(MonitoramentoTeste, RequisicaoEnderecosCorpoERespostas) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X'");
    recurso(10, 1, "enviarItensNotasFiscais", "viagem/:id_viagem/entrega/:id_entrega/nota/:id_viagem");
    recurso(11, 1, "localizarTransportadora", "transportadora/");
    recurso(12, 1, "enviarProdutos", "produtos");
    servico.rota("POST", "/api/login", {.status = 200, .corpo = R"({"access_token":"token-ravex-1"})"});
    auto t = abreTela();
    ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));

    // Placeholders replaced at every place, values encoded as path segments.
    servico.rota("POST", "/api/viagem/7/1/entrega/a b/nota/7/1", {.status = 201, .corpo = R"({"id":"N9"})"});
    Tela::Chamada ch;
    ch.marcadores = {{":id_viagem", "7/1"}, {":id_entrega", "a b"}};
    ch.corpo = monitoramento::CorpoJson({{"peso", monitoramento::Tipo::Decimal, "12,5"},
                                         {"nome", monitoramento::Tipo::Texto, ""},
                                         {"obs", monitoramento::Tipo::Nulo},
                                         {"ativo", monitoramento::Tipo::Verdadeiro},
                                         {"bloqueado", monitoramento::Tipo::Falso},
                                         {"qtd", monitoramento::Tipo::Zero},
                                         {"vazio", monitoramento::Tipo::Vazio}});
    ch.avalia = [](int status, const std::string& texto) {
        Tela::Desfecho d;
        d.tipo = status == 201 ? Tela::Desfecho::Sucesso : Tela::Desfecho::Falha;
        d.idProvedor = Tela::getCamposJsonString(texto, "id");
        d.atualizacao = "UPDATE VELTA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :ID WHERE SEQUENCIAL_PEDIDO = 7001";
        d.valores = {{"ID", Variant(d.idProvedor)}};
        d.linha = "Item enviado";
        d.identificador = "Item";
        d.chave = "7001";
        return d;
    };
    EXPECT_TRUE(t->ExecutaRecurso("enviarItensNotasFiscais", 1, "enviarItensNotasFiscais", ch));
    auto r = servico.requisicoes();
    ASSERT_EQ(r.size(), 2u); // log-in and the call
    EXPECT_EQ(r[1].alvo, "/api/viagem/7%2F1/entrega/a%20b/nota/7%2F1");
    EXPECT_EQ(r[1].corpo, R"({"peso":"12.5","nome":"","obs":null,"ativo":true,"bloqueado":false,"qtd":0,"vazio":""})");
    EXPECT_EQ(r[1].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer token-ravex-1");
    EXPECT_EQ(valor("SELECT ID_ENTREGA_MONITORAMENTO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001").toString(),
              "N9");
    ASSERT_FALSE(logs().empty());
    EXPECT_EQ(logs().back().envio, r[1].corpo);

    // A value appended to an address that ends with "/" is appended directly;
    // GET carries no body and its request text is "{}".
    servico.rota("GET", "/api/transportadora/12.345.678/0001-90", {.status = 200, .corpo = R"({"data":{"id":5}})"});
    Tela::Chamada busca;
    busca.sufixo = "12.345.678/0001-90";
    busca.avalia = [](int, const std::string&) {
        return Tela::Desfecho{.tipo = Tela::Desfecho::Aviso, .linha = "achou", .identificador = "Busca"};
    };
    EXPECT_TRUE(t->ExecutaRecurso("localizarTransportadora", 1, "localizarTransportadora", busca));
    r = servico.requisicoes();
    EXPECT_EQ(r.back().metodo, "GET");
    EXPECT_EQ(r.back().alvo, "/api/transportadora/12.345.678%2F0001-90");
    EXPECT_EQ(r.back().corpo, "");
    EXPECT_EQ(logs().back().envio, "{}");

    // A server error: status 0 and an empty reply text in the red line (style B: False).
    servico.rota("POST", "/api/produtos", {.status = 500, .corpo = R"({"erro":"interno"})"});
    Tela::Chamada produto;
    produto.corpo = "{}";
    produto.pendente = "Produto Pendente";
    produto.linhaFalha = "Atenção! Falha no envio do produto - ";
    produto.avalia = [](int, const std::string&) { return Tela::Desfecho{.tipo = Tela::Desfecho::Sucesso}; };
    EXPECT_FALSE(t->ExecutaRecurso("enviarProdutos", 1, "enviarProdutos", produto));
    EXPECT_EQ(t->vStatusCode, 0);
    EXPECT_EQ(t->vIdentificador, "Produto Pendente");
    EXPECT_EQ(t->vJsonEnvio, "{}");
    EXPECT_EQ(linhasVermelhas(*t).back(), "Atenção! Falha no envio do produto - ");

    // A JSON reply that is not an object takes the failure path with its status.
    servico.rota("POST", "/api/produtos", {.status = 200, .corpo = R"([{"id":1}])"});
    EXPECT_FALSE(t->ExecutaRecurso("enviarProdutos", 1, "enviarProdutos", produto));
    EXPECT_EQ(t->vStatusCode, 200);
    EXPECT_EQ(linhasVermelhas(*t).back(), R"(Atenção! Falha no envio do produto - [{"id":1}])");
}

TEST_F(MonitoramentoTeste, FalhaDepoisDeAceitaGuardaOIdEORecursoChamado) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T'");
    // The resource name that the caller passes differs from the operation's
    // failure name: the failure is recorded under the resource called.
    recurso(10, 1, "AtualizarViagem", "viagem/:id_viagem");
    servico.rota("PUT", "/api/viagem/55", {.status = 200, .corpo = R"({"codigo":"PROV-77"})"});
    auto t = abreTela();
    ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
    Tela::Chamada ch;
    ch.marcadores = {{":id_viagem", "55"}};
    ch.corpo = "{}";
    ch.pendente = "Viagem Pendente";
    ch.linhaFalha = "Atenção! Falha - ";
    ch.avalia = [](int, const std::string& texto) {
        Tela::Desfecho d{.tipo = Tela::Desfecho::Sucesso};
        d.idProvedor = Tela::getCamposJsonString(texto, "codigo");
        d.atualizacao = "UPDATE VELTA_VEN.TABELA_QUE_NAO_EXISTE SET X = :ID";
        d.valores = {{"ID", Variant(d.idProvedor)}};
        return d;
    };
    EXPECT_THROW(t->ExecutaRecurso("AtualizarViagem", 1, "AtualizarViagem", ch), core::Abort);
    EXPECT_EQ(t->vRecurso, "AtualizarViagem");
    EXPECT_EQ(t->vStatusCode, 200);
    EXPECT_NE(t->vIdentificador.find("PROV-77"), std::string::npos);
    EXPECT_NE(linhasVermelhas(*t).back().find("PROV-77"), std::string::npos);
}

} // namespace
