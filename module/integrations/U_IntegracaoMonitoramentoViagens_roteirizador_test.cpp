// The Ravex route planner's return against a fake provider on 127.0.0.1: the
// routes of a day imported as loads with the orders the checks accept, the
// plate without vehicle, and a route rolled back as a whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "integrations/testing/MonitoramentoTeste.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;
using net::testing::Resposta;

class Roteirizador : public MonitoramentoTeste {
protected:
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X'");
        recursos({{"obterRotas", "rotas?"}, {"obterItensRota", "rotas/:id_rota/itens"}});
        servico.rota("POST", "/api/login", {.corpo = R"({"access_token":"rvx-tok-2"})"});
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (7101, 7101, 1)");
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (7102, 7102, 2)");
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SITUACAO) "
                "VALUES (7103, 7103, 1, 'C')");
    }
    void rotas(const std::string& placa) {
        servico.rota("GET", "/api/rotas",
                     {.corpo = R"({"success":true,"id":"RET-1","data":[{"id":"R1","veiculo":{"Placa":")" + placa +
                               R"("},"distanciaAjustadaemMetros":123456}]})"});
    }
    void itens(const std::string& lista) {
        servico.rota("GET", "/api/rotas/R1/itens", {.corpo = R"({"success":true,"id":"IT-1","data":[)" + lista + "]}"});
    }
    int n(const std::string& sql) { return valor(sql).toInt(); }
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> processa() {
        auto t = abreTela();
        t->vFretePadrao = "1";
        t->btnProcessaRetornoClick(t.get());
        return t;
    }
    std::vector<std::string> identificadores() {
        std::vector<std::string> r;
        for (const auto& l : logs()) r.push_back(l.identificador);
        return r;
    }
};

TEST_F(Roteirizador, UmDiaSemRotas) {
    servico.rota("GET", "/api/rotas", {.corpo = R"({"success":true,"id":"RET-0","data":[]})"});
    auto t = processa();
    const auto r = servico.requisicoes();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].consulta, "pDataInicial=1899-12-30T00:00:00.000Z&pDataFinal=1899-12-31T00:00:00.000Z");
    EXPECT_EQ(linhas(*t, false).back(), "Nenhuma Roteirização Disponível...");
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO"), 1);
    EXPECT_EQ(identificadores().back(), "Rotas finalizada e Concluído INCLUSÃO");
}

TEST_F(Roteirizador, PlacaSemVeiculoAtivo) {
    rotas("ZZZ-9999");
    auto t = processa();
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS WHERE SEQUENCIAL_PEDIDO = 0 AND "
                "DESCRICAO_INCONSISTENCIA = 'Veículo não cadastrado.' AND PLACA = 'ZZZ-9999'"),
              1);
    const auto v = linhasVermelhas(*t);
    ASSERT_GE(v.size(), 1u);
    EXPECT_EQ(v[0], "Atenção! Veículo não cadastrado, verifique no console de integração");
}

TEST_F(Roteirizador, PedidosRecusadosEAceitos) {
    // A hyphenated plate matches the stored plate with a blank.
    rotas("ABC-1D23");
    itens(R"({"pedido":{"numero":7102},"ordemCarregamento":1},{"pedido":{"numero":7001},"ordemCarregamento":2},)"
          R"({"pedido":{"numero":7103},"ordemCarregamento":3})");
    auto t = processa();
    EXPECT_EQ(linhasVermelhas(*t), (std::vector<std::string>{"Pedido não é da empresa corrente",
                                                             "Pedido já está vinculado a um romaneio",
                                                             "Pedido cancelado"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 900"), 2);
    const auto ids = identificadores();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Rotas finalizada e Concluído INCLUSÃO"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Atualização de Ítens Rotas Pendente INCLUSÃO"), 3);

    // An accepted order goes onto the new load with the route's row.
    executa("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
    itens(R"({"pedido":{"numero":7101},"ordemCarregamento":4})");
    auto t2 = processa();
    const double novo = t2->vSequencialRomaneio;
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7101 AND SEQUENCIAL_ROMANEIO = " +
                std::to_string(static_cast<long long>(novo))),
              1);
    EXPECT_EQ(valor("SELECT KM_FINAL FROM VELTA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX = 'R1' AND "
                    "SEQUENCIAL_ROMANEIO = :1",
                    {Variant(novo)})
                  .toDouble(),
              123.46); // the column keeps two decimals
    EXPECT_EQ(valor("SELECT CODIGO_MODALIDADE_FRETE FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :1",
                    {Variant(novo)})
                  .toString(),
              "1");
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO WHERE SEQUENCIAL_PEDIDO = 7101 AND "
                "ORDEM_CARREGAMENTO = 4"),
              1);
    EXPECT_EQ(linhas(*t2, false).back(), "Roteirização id: R1 concluída...");
    EXPECT_EQ(identificadores().back(), "Rotas finalizada e Concluído INCLUSÃO");
}

TEST_F(Roteirizador, ErroNoSegundoPedidoDesfazARota) {
    rotas("ABC 1D23");
    // The second order's loading order does not fit its column: the route's
    // load, return row and first order are undone together.
    itens(R"({"pedido":{"numero":7101},"ordemCarregamento":4},{"pedido":{"numero":7103},"ordemCarregamento":1234567})");
    executa("UPDATE VELTA_VEN.PEDIDO SET SITUACAO = NULL WHERE SEQUENCIAL_PEDIDO = 7103");
    auto t = processa();
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR"), 0);
    EXPECT_TRUE(valor("SELECT SEQUENCIAL_ROMANEIO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7101").isNull());
    EXPECT_EQ(t->vRecurso, "obterRotas");
    EXPECT_NE(linhasVermelhas(*t).back().find("Atenção! Falha na Atualização de Rotas - "), std::string::npos);
}

} // namespace

namespace {

class Carga : public Roteirizador {
protected:
    void SetUp() override {
        Roteirizador::SetUp();
        recursos({{"enviarTipoVeiculo", "tipos-veiculo"}, {"localizarTransportadora", "transportadoras/"},
                  {"enviarVeiculo", "veiculos"}});
        executa("INSERT INTO VELTA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, CAPACIDADE_M3, CAPACIDADE_KG) "
                "VALUES (3, 'TRUCK', 40, 12000)");
        executa("INSERT INTO VELTA_FRO.PROPRIETARIO (ID_PROPRIETARIO, NOME, CPF_CNPJ) "
                "VALUES (8, 'TRANSPORTES RAPIDOS', '12345678000190')");
        executa("UPDATE VELTA_FRO.EQUIPAMENTO SET CODIGO_TIPO = 3, ID_PROPRIETARIO = 8, FROTA = 'F-61', TARA = 7500.5");
        servico.rota("POST", "/api/tipos-veiculo", {.corpo = R"({"success":true,"data":"TV-3"})"});
        servico.rota("POST", "/api/veiculos", {.corpo = R"({"success":true,"data":"VE-61"})"});
    }
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> enviaCarga() {
        auto t = abreTela();
        t->vCodigoVeiculoRoteirizacao = 61;
        t->btnEnviaCargaClick(t.get());
        return t;
    }
};

TEST_F(Carga, TipoTransportadoraEVeiculoPorRodado) {
    struct Caso {
        const char* rodado;
        const char* eixos;
    } casos[] = {{"05", "2"}, {"01", "3"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rodado);
        executa("UPDATE VELTA_FRO.EQUIPAMENTO SET TIPO_RODADO = :1, ID_INTEGRACAO_RAVEX = NULL", {Variant(c.rodado)});
        servico.limpaRequisicoes();
        servico.rota("GET", "/api/transportadoras/12345678000190", {.corpo = R"({"success":true,"data":{"id":"TR-8"}})"});
        auto t = enviaCarga();
        EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.TIPO_FROTA").toString(), "TV-3");
        EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.PROPRIETARIO").toString(), "TR-8");
        EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.EQUIPAMENTO").toString(), "VE-61");
        const auto r = servico.requisicoes();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back().corpo, std::string(R"({"transportadoraId":"TR-8","tipoVeiculoId":"TV-3","frota":"F-61",)") +
                                      R"("placa":"ABC 1D23","peso":"40","cubagem":"12000","tara":"7500.5","eixos":")" +
                                      c.eixos + R"(","spot":false,"estrangeiro":false})");
    }
}

// The vehicle's alteration, which no code calls: PUT to the resource plus the
// equipment's provider id, its body, line, stored id and log row; a refusal
// ends in its red line and a silent abort.
TEST_F(Carga, AlteracaoDoVeiculo) {
    recursos({{"alterarVeiculo", "veiculos/"}});
    executa("UPDATE VELTA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = 'TV-3'");
    executa("UPDATE VELTA_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = 'TR-8'");
    executa("UPDATE VELTA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = 'VE-61'");
    struct Caso {
        const char* nome;
        Resposta resposta;
        bool aborta;
        const char* gravado;
        const char* linha;
    };
    const Caso casos[] = {
        {"accepted", {.corpo = R"({"success":true,"data":"VE-61B"})"}, false, "VE-61B", "Veículo enviado com sucesso..."},
        {"refused", {.status = 400, .corpo = R"({"success":false})"}, true, "VE-61B",
         R"(Atenção! Falha na Atualização do Veículo - {"success":false}, verifique no console de integração)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servico.rota("PUT", "/api/veiculos/VE-61", c.resposta);
        servico.rota("PUT", "/api/veiculos/VE-61B", c.resposta);
        servico.limpaRequisicoes();
        auto t = abreTela();
        t->vCodigoVeiculoRoteirizacao = 61;
        ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
        t->AbreVeiculoRoteirizacao();
        const std::string alvo = "/api/veiculos/" + valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.EQUIPAMENTO").toString();
        bool abortou = false;
        try {
            EXPECT_TRUE(t->alterarVeiculoRavex(1, "alterarVeiculo"));
        } catch (const core::Abort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.aborta);
        const auto r = servico.requisicoes();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back().metodo + " " + r.back().caminho, "PUT " + alvo);
        EXPECT_EQ(r.back().corpo,
                  R"({"tipoVeiculoId":"TV-3","frota":"F-61","peso":"40","cubagem":"12000","tara":"7500,5","spot":true})");
        EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.EQUIPAMENTO").toString(), c.gravado);
        const auto l = linhas(*t, false);
        EXPECT_NE(std::find(l.begin(), l.end(), "Enviando Atualização Veículo..."), l.end());
        EXPECT_EQ(l.back(), c.linha);
        if (!c.aborta) {
            EXPECT_EQ(logs().back().identificador, "VE-61B INCLUSÃO");
            EXPECT_EQ(logs().back().chave, "61");
            EXPECT_EQ(logs().back().recurso, "alterarVeiculo");
        } else {
            EXPECT_EQ(t->vIdentificador, "Atualização de Veículo Pendente");
        }
    }
}

TEST_F(Carga, TransportadoraNaoEncontrada) {
    servico.rota("GET", "/api/transportadoras/12345678000190", {.status = 404, .corpo = ""});
    auto t = enviaCarga();
    EXPECT_FALSE(t->vExisteTransportadora);
    EXPECT_EQ(linhas(*t, false).back(), "Transportadora não localizada");
    EXPECT_TRUE(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FRO.EQUIPAMENTO").isNull());
    for (const auto& q : servico.requisicoes()) EXPECT_NE(q.caminho, "/api/veiculos");
}

} // namespace

namespace {

class Pedido : public Roteirizador {
protected:
    void SetUp() override {
        Roteirizador::SetUp();
        recursos({{"enviarGrupoReferencia", "grupos"}, {"enviarPontoReferencia", "pontos"},
                  {"obterEstado", "estados?sigla=:sigla&pais=:pais"}, {"obterCidade", "estados/:estadoId/cidades?nome=:nome"},
                  {"enviarProdutos", "produtos"}, {"enviarPedido", "pedidos"}, {"enviarItensPedido", "pedidos/:id_pedido/itens"}});
        executa("UPDATE VELTA_VEN.PARAMETROS SET ID_EMPRESA_RAVEX = 44");
        executa("INSERT INTO VELTA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (3, 'VAREJO')");
        executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, UF, CIDADE, ENDERECO, "
                "NUMERO, CEP, SEQUENCIAL_TIPO_CLIENTE) VALUES (501, 801, 'MERCADO BOM PRECO LTDA', '44.555.666/0001-77', "
                "'PR', 'MARINGA', 'RUA A', '10', '87000-000', 3)");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501 WHERE SEQUENCIAL_PEDIDO = 7101");
        for (auto [p, codigo, qtd] : std::vector<std::tuple<int, const char*, double>>{{41, "A1", 10}, {42, "B2", 20}, {43, "C3", 30}}) {
            executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
                    "VALUES (:1, :2, 'PRODUTO', 'KG')",
                    {Variant(p), Variant(codigo)});
            executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                    "QUANTIDADE, VALOR_UNITARIO) VALUES (:1, 7101, :1, :2, 2.5)",
                    {Variant(p), Variant(qtd)});
        }
        servico.rota("POST", "/api/grupos", {.corpo = R"({"success":true,"data":"G-3"})"});
        servico.rota("GET", "/api/estados", {.corpo = R"({"success":true,"data":{"id":"UF-41"}})"});
        servico.rota("GET", "/api/estados/cidades", {.corpo = "{}"});
        servico.rota("POST", "/api/pontos", {.corpo = R"({"success":true,"data":"PT-501"})"});
        servico.rota("POST", "/api/produtos", {.corpo = R"({"success":true,"data":"PR-X"})"});
        servico.rota("POST", "/api/pedidos", {.corpo = R"({"success":true,"data":"PD-7101"})"});
        servico.sequencia("POST", "/api/pedidos/PD-7101/itens",
                          {{.corpo = R"({"success":true,"data":"IT-1"})"},
                           {.status = 400, .corpo = R"({"success":false,"message":"x"})"}});
    }
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> envia() {
        auto t = abreTela();
        t->vPedidoRoteirizacao = 7101;
        t->vDescricaoTipoCliente = "VAREJO";
        t->btnEnviaPedidosClick(t.get());
        return t;
    }
    const net::testing::RequisicaoGravada* para(const std::string& metodo, const std::string& caminho) {
        for (const auto& q : ultimas)
            if (q.metodo == metodo && q.caminho == caminho) return &q;
        return nullptr;
    }
    std::vector<net::testing::RequisicaoGravada> ultimas;
};

TEST_F(Pedido, ClienteProdutosPedidoEItens) {
    auto t = envia();
    ultimas = servico.requisicoes();
    ASSERT_TRUE(para("POST", "/api/pontos"));
    const auto ponto = nlohmann::ordered_json::parse(para("POST", "/api/pontos")->corpo);
    EXPECT_EQ(ponto["tipoPessoa"], "F");
    EXPECT_EQ(ponto["email"], "");
    EXPECT_EQ(ponto["contato"], "");
    EXPECT_EQ(ponto["cep"], "87000000");
    EXPECT_EQ(ponto["endereco"], "RUA A, 10");
    EXPECT_EQ(ponto["grupoReferenciaId"], "G-3");
    EXPECT_EQ(para("GET", "/api/estados")->consulta, "sigla=PR&pais=Brasil");
    ASSERT_TRUE(para("POST", "/api/pedidos"));
    const auto pedido = nlohmann::ordered_json::parse(para("POST", "/api/pedidos")->corpo);
    EXPECT_EQ(pedido["pesoBruto"], "10.00");
    EXPECT_EQ(pedido["pesoLiquido"], "10.00");
    EXPECT_TRUE(pedido["estimativaEntrega"].is_null());
    EXPECT_EQ(pedido["unidadeId"], "44");
    EXPECT_EQ(pedido["pontoReferenciaId"], "PT-501");
    EXPECT_EQ(valor("SELECT ID_UF_RAVEX FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 501").toString(), "UF-41");
    // The second item answered 400: no line, no log row, the walk stops.
    EXPECT_EQ(valor("SELECT COUNT(ID_INTEGRACAO_RAVEX) FROM VELTA_VEN.ITEM_PEDIDO").toInt(), 1);
    EXPECT_TRUE(linhasVermelhas(*t).empty());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO_INTEGRACAO").toInt(), 0);
    EXPECT_NE(linhas(*t, false).back(), "Pedido integrado com sucesso...");
}

// An order shipped to another customer registers that customer's point.
TEST_F(Pedido, OClienteDaRemessaEOPontoDeReferencia) {
    executa("UPDATE VELTA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = 'G-3'");
    executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, UF, CIDADE, ENDERECO, "
            "NUMERO, CEP, SEQUENCIAL_TIPO_CLIENTE, ID_CIDADE_RAVEX) VALUES (502, 801, 'FILIAL PALMAS', "
            "'44.555.666/0002-58', 'TO', 'PALMAS', 'QUADRA 104', '5', '77006-020', 3, 'CID-TO')");
    executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE_REMESSA = 502 WHERE SEQUENCIAL_PEDIDO = 7101");
    auto t = envia();
    ultimas = servico.requisicoes();
    ASSERT_TRUE(para("POST", "/api/pontos"));
    const auto ponto = nlohmann::ordered_json::parse(para("POST", "/api/pontos")->corpo);
    EXPECT_EQ(ponto["codigo"], "502");
    EXPECT_EQ(ponto["nome"], "FILIAL PALMAS");
    EXPECT_EQ(ponto["cidadeId"], "CID-TO");
    EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 502").toString(), "PT-501");
    EXPECT_TRUE(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 501").isNull());
}

// The reference point's alteration, which no code calls: PUT to the resource
// plus the customer's provider id, the point's members without the city, the
// reply's "id" stored; a refusal shows the reply and ends in a silent abort.
TEST_F(Pedido, AlteracaoDoPontoDeReferencia) {
    recursos({{"AlterarPontoReferencia", "pontos/"}});
    executa("UPDATE VELTA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = 'PT-501'");
    executa("UPDATE VELTA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = 'G-3'");
    servico.rota("PUT", "/api/pontos/PT-501", {.corpo = R"({"success":true,"data":{"id":"PT-501B"}})"});
    auto t = abreTela();
    t->vPedidoRoteirizacao = 7101;
    ASSERT_TRUE(t->Autenticacao(1, "Authenticate"));
    t->openQuerys("EnviaPedidoRavex");
    EXPECT_TRUE(t->alterarPontoReferencia(1, "AlterarPontoReferencia"));
    const auto r = servico.requisicoes().back();
    EXPECT_EQ(r.metodo + " " + r.caminho, "PUT /api/pontos/PT-501");
    EXPECT_EQ(r.corpo, R"({"codigo":"501","tipoPessoa":"F","cnPjCpf":"44.555.666/0001-77","numeroIdentificacao":"",)"
                       R"("nome":"MERCADO BOM PRECO LTDA","telefone":"","email":"","contato":"","endereco":"RUA A, 10",)"
                       R"("complemento":"","bairro":" ","cep":"87000000","latitude":"0","longitude":"0",)"
                       R"("grupoReferenciaId":"G-3"})");
    EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 501").toString(), "PT-501B");
    EXPECT_EQ(linhas(*t, false).back(), "Ponto de Referência alterado com sucesso...");
    const auto l = logs().back();
    EXPECT_EQ(l.identificador, "Update de Ponto de Referência Concluído INCLUSÃO");
    EXPECT_EQ(l.chave, "PT-501B");
    EXPECT_EQ(l.envio, r.corpo);
    EXPECT_EQ(l.recurso, "AlterarPontoReferencia");

    servico.rota("PUT", "/api/pontos/PT-501B", {.status = 404, .corpo = R"({"success":false})"});
    t->openQuerys("EnviaPedidoRavex");
    EXPECT_THROW(t->alterarPontoReferencia(1, "AlterarPontoReferencia"), core::Abort);
    EXPECT_EQ(linhasVermelhas(*t).back(), R"(Atenção! Falha na Alteração do Ponto de Referência - {"success":false})");
    EXPECT_EQ(t->vIdentificador, "900");
    EXPECT_EQ(valor("SELECT ID_INTEGRACAO_RAVEX FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 501").toString(), "PT-501B");
}

TEST_F(Pedido, ClienteConhecidoPulaCidadeEstadoEPonto) {
    executa("UPDATE VELTA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = 'PT-501'");
    executa("UPDATE VELTA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = 'G-3'");
    executa("UPDATE VELTA_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = 'PR-X'");
    executa("UPDATE VELTA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = 'IT-0'");
    executa("INSERT INTO VELTA_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, SITUACAO_INTEGRACAO) "
            "VALUES (5, 7101, 'E')");
    auto t = envia();
    ultimas = servico.requisicoes();
    EXPECT_FALSE(para("GET", "/api/estados"));
    EXPECT_FALSE(para("POST", "/api/pontos"));
    EXPECT_FALSE(para("POST", "/api/produtos"));
    EXPECT_TRUE(para("POST", "/api/pedidos"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO_INTEGRACAO").toInt(), 1);
    EXPECT_EQ(linhas(*t, false).back(), "Pedido integrado com sucesso...");
}

} // namespace

namespace {

TEST_F(Roteirizador, CancelamentoDaRoteirizacao) {
    recursos({{"cancelarRota", "roteiros/:roteiro_integracao_ravex/cancelar"},
              {"cancelarPedido", "roteiros/:roteiro_integracao_ravex/pedidos/cancelar"}});
    servico.rota("PUT", "/api/roteiros/77/cancelar", {.corpo = R"({"success":true,"data":"CR-1"})"});
    servico.rota("PUT", "/api/roteiros/77/pedidos/cancelar", {.corpo = R"({"success":true,"data":"CP-1"})"});
    auto t = abreTela();
    t->vidRetornoRoteirizador = 77;
    t->btnCancelaRotaClick(t.get());
    std::vector<std::string> feitas;
    for (const auto& q : servico.requisicoes()) feitas.push_back(q.metodo + " " + q.caminho);
    EXPECT_EQ(feitas, (std::vector<std::string>{"POST /api/login", "PUT /api/roteiros/77/cancelar",
                                                "PUT /api/roteiros/77/pedidos/cancelar"}));
    EXPECT_EQ(identificadores(), (std::vector<std::string>{"Atualização Token INCLUSÃO", "CP-1 INCLUSÃO", "CR-1 INCLUSÃO"}));
    // The orders' cancellation refused: its red line, then the route's (the
    // inner abort passes through the outer failure path, whose context stays).
    servico.rota("PUT", "/api/roteiros/77/pedidos/cancelar", {.status = 409, .corpo = R"({"success":false})"});
    t->btnCancelaRotaClick(t.get());
    const auto v = linhasVermelhas(*t);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], R"(Atenção! Falha no Cancelamento dos Pedidos da Roteirização - {"success":false}, verifique no console de integração)");
    EXPECT_EQ(v[1].rfind("Atenção! Falha no Cancelamento da Roteirização - ", 0), 0u);
    EXPECT_EQ(t->vRecurso, "cancelarRota");
}

} // namespace
