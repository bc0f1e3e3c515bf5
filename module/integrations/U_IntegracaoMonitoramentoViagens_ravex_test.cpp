// The Ravex invoiced trip against a fake provider on 127.0.0.1: the trip, its
// deliveries in descending loading order, the NF-e (with and without CT-e)
// and their items, each addressed under its own keys; the resumed send and
// the cancellation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integrations/testing/MonitoramentoTeste.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;
using net::testing::Resposta;

// Path shared by the trip routes. The resources in SetUp omit the leading "/api/", while the
// expected requests include it.
const std::string kV = "/api/viagem-faturada";

// Fixture for a complete send that succeeds except for one refused item: two orders, one invoice
// each, four items, and an answer for each request the send makes. A test that needs another
// outcome registers the route again, and the new answer replaces the one set here.
class Ravex : public MonitoramentoTeste {
protected:
    // The base SetUp has to run first. The updates below change rows it must already have created,
    // such as orders 7001 and 7002, and would otherwise match nothing.
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        // The shipper id 88 comes back as "remetenteId" in the invoice body that the first test
        // compares.
        executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X', ID_EMBARCADOR_RAVEX = 88, "
                "ID_EMPRESA_RAVEX = 44");
        executa("UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = 'token' WHERE ID_INTEGRACAO_RECURSO = 1");
        // Names in the templates are filled from stored keys: :id_viagem_monitoramento becomes
        // VF-1, :id_integracao_ravex_pedido becomes PR501 or PR502, and :id_entrega_monitoramento
        // becomes E-1 or E-2. The first resource has no placeholder and ends in a slash, so the
        // trip identifier 900 follows it directly.
        recursos({{"localizarViagemFaturadaIdentificador", "viagem-faturada/identificador/"},
                  {"enviarViagemFaturada", "viagem-faturada"},
                  {"localizarEntrega", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_integracao_ravex_pedido"},
                  {"enviarEntregas", "viagem-faturada/:id_viagem_monitoramento/entrega"},
                  {"enviarNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_entrega_monitoramento/nota"},
                  {"enviarItensNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/"
                                              ":id_entrega_monitoramento/nota/:id_integracao_monitoramento_nota/item"},
                  {"cancelarViagemFaturada", "viagem-faturada/:id_viagem_monitoramento/cancelar"}});
        executa("INSERT INTO VELTA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (3, 'VAREJO')");
        // Each client gets its own ID_INTEGRACAO_RAVEX, PR501 or PR502, which is the last segment
        // of the delivery lookup. City and state are joined in the delivery body as "MARINGA/PR".
        for (int c : {501, 502})
            executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF, BAIRRO, "
                    "LATITUDE, LONGITUDE, ID_INTEGRACAO_RAVEX, SEQUENCIAL_TIPO_CLIENTE) VALUES (:1, 801, 'CLIENTE', "
                    "'MARINGA', 'PR', 'CENTRO', '-23.4', '-51.9', 'PR' || :1, 3)",
                    {Variant(c)});
        // Loading order runs opposite to order number, so the tests can tell the two apart: 7002
        // (order 2) is sent first and receives E-1, then 7001 (order 1) receives E-2.
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501, ORDEM_CARREGAMENTO = 1 WHERE SEQUENCIAL_PEDIDO = 7001");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 502, ORDEM_CARREGAMENTO = 2 WHERE SEQUENCIAL_PEDIDO = 7002");
        // The weights differ so that a body can be traced to its order: 12.5 belongs to 7001 and 3
        // to 7002. The same number serves as key and document number of each invoice.
        for (auto [nota, pedido, peso] : std::vector<std::tuple<int, int, double>>{{1001, 7001, 12.5}, {1002, 7002, 3}}) {
            executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                    "SEQUENCIAL_PEDIDO, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO, QUANTIDADE_VOLUMES) "
                    "VALUES (:1, 1, :1, :2, 100, :3, :3, 4)",
                    {Variant(nota), Variant(pedido), Variant(peso)});
            executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                    "SITUACAO, TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA, VALOR_TOTAL) "
                    "VALUES (:1, 1, :1, '1', 'A', 1, :2, :1, 100)",
                    {Variant(nota), Variant(pedido)});
        }
        // Item 12 starts with a key, so the send must skip it; nullptr is stored as a null key and
        // marks an item still to be sent. Invoice 1001 therefore has two items to send, 11 and 13,
        // and invoice 1002 has one, 21.
        for (auto [item, nota, integrado] : std::vector<std::tuple<int, int, const char*>>{
                 {11, 1001, nullptr}, {12, 1001, "I-12"}, {13, 1001, nullptr}, {21, 1002, nullptr}})
            executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, DESCRICAO, UNIDADE, "
                    "QUANTIDADE, VALOR_UNITARIO, ID_INTEGRACAO_MONITORAMENTO) VALUES (:1, :2, 'P' || :1, 'CORTE', "
                    "'KG', 2.5, 10.25, :3)",
                    {Variant(item), Variant(nota), integrado ? Variant(integrado) : Variant()});
        executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, DATA_EMISSAO, "
                "VALOR_CARGA) VALUES (31, 1, 555, 'A', :1, 1500.5)",
                {Variant::dateTime(core::encodeDateTime(2024, 1, 15, 10, 30, 0))});
        // Only order 7001 is linked to the CT-e, so only invoice 1001 carries the CT-e members.
        executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO) "
                "VALUES (1, 31, 7001)");

        servico.rota("POST", "/api/token", {.corpo = R"({"access_token":"rvx-tok-1"})"});
        // The 404 means the provider does not know the trip, which leads to the POST that creates
        // it. The delivery lookups below work the same way.
        servico.rota("GET", kV + "/identificador/900", {.status = 404, .corpo = ""});
        servico.rota("POST", kV, {.corpo = R"({"success":true,"data":"VF-1"})"});
        servico.rota("GET", kV + "/VF-1/entrega/PR501", {.status = 404, .corpo = "{}"});
        servico.rota("GET", kV + "/VF-1/entrega/PR502", {.status = 404, .corpo = "{}"});
        // Both deliveries post to the same path, so the answers are matched by arrival: the first
        // POST, for order 7002, gets E-1 and the second, for 7001, gets E-2.
        servico.sequencia("POST", kV + "/VF-1/entrega",
                          {{.corpo = R"({"success":true,"data":"E-1"})"}, {.corpo = R"({"success":true,"data":"E-2"})"}});
        servico.rota("POST", kV + "/VF-1/entrega/E-2/nota", {.corpo = R"({"success":true,"data":"N-A"})"});
        servico.rota("POST", kV + "/VF-1/entrega/E-1/nota", {.corpo = R"({"success":true,"data":"N-B"})"});
        // Three answers for two unsent items: item 11 is refused, item 13 gets I-13, then item 11
        // is sent again and gets I-11. Changing the order of these answers changes which key each
        // item ends up with.
        servico.sequencia("POST", kV + "/VF-1/entrega/E-2/nota/N-A/item",
                          {{.status = 400, .corpo = R"({"success":false,"message":"produto sem cadastro"})"},
                           {.corpo = R"({"success":true,"data":"I-13"})"},
                           {.corpo = R"({"success":true,"data":"I-11"})"}});
        servico.rota("POST", kV + "/VF-1/entrega/E-1/nota/N-B/item", {.corpo = R"({"success":true,"data":"I-21"})"});
    }
    // Method and path of each request in arrival order, so a test can compare the whole sequence
    // or count one exact request.
    std::vector<std::string> feitas() {
        std::vector<std::string> r;
        for (const auto& q : servico.requisicoes()) r.push_back(q.metodo + " " + q.alvo);
        return r;
    }
    std::string coluna(const std::string& sql) { return valor(sql).toString(); }
};

TEST_F(Ravex, ViagemEntregasNotasEItensCadaUmSobSuasChaves) {
    auto t = abreTela();
    t->btn_EnviaClick(t.get());
    EXPECT_FALSE(t->vErro);
    // Comparing the complete list also proves what was not sent: there is no request for item 12,
    // and nothing is repeated except the refused item. The positions in this list are the indexes
    // used on r below.
    EXPECT_EQ(feitas(), (std::vector<std::string>{
                            "POST /api/token",
                            "GET " + kV + "/identificador/900",
                            "POST " + kV,
                            "GET " + kV + "/VF-1/entrega/PR502",
                            "POST " + kV + "/VF-1/entrega",
                            "GET " + kV + "/VF-1/entrega/PR501",
                            "POST " + kV + "/VF-1/entrega",
                            "POST " + kV + "/VF-1/entrega/E-2/nota",
                            "POST " + kV + "/VF-1/entrega/E-2/nota/N-A/item",
                            "POST " + kV + "/VF-1/entrega/E-2/nota/N-A/item",
                            "POST " + kV + "/VF-1/entrega/E-2/nota/N-A/item",
                            "POST " + kV + "/VF-1/entrega/E-1/nota",
                            "POST " + kV + "/VF-1/entrega/E-1/nota/N-B/item",
                        }));
    // This is a copy, so clearing the recorded requests later does not affect it. Index 4 is the
    // first delivery, 7 the invoice of E-2, 8 to 10 its items, and 11 the invoice of E-1.
    const auto r = servico.requisicoes();
    // Deliveries in descending loading order, numbered from 1.
    const auto e1 = nlohmann::ordered_json::parse(r[4].corpo);
    const auto e2 = nlohmann::ordered_json::parse(r[6].corpo);
    // "sequencia" counts the sending order, not ORDEM_CARREGAMENTO: order 7002 has loading order 2
    // but is sent as "1".
    EXPECT_EQ(e1["sequencia"], "1");
    EXPECT_EQ(e1["pesoBruto"], "3");
    EXPECT_EQ(e2["sequencia"], "2");
    EXPECT_EQ(e2["pesoBruto"], "12.5");
    EXPECT_EQ(e2["tipoCliente"], "VAREJO");
    EXPECT_EQ(e2["cidade"], "MARINGA/PR");
    EXPECT_TRUE(e2["dataEstimadaInicioEntrega"].is_null());
    // The NF-e with a CT-e carries its three members after "ordemEspecial";
    // the other has none.
    EXPECT_EQ(r[7].corpo,
              R"({"sequencia":"1","numero":"1001","serie":"1","tipoOperacao":"E","estimativaInicio":null,)"
              R"("estimativaFim":null,"pesoBruto":"12.5","pesoLiquido":"12.5","cubagem":0,"valor":"100",)"
              R"("quantidadeCaixas":"4","observacoes":null,"numeroOrdem":null,"ordemEspecial":false,)"
              R"("numeroCte":"555","dataEmissaoCte":"2024-01-15T10:30:00.000Z","valorCte":"1500.5",)"
              R"("remetenteId":"88","quantidadeEstimadaItens":"4","gerenteId":0,"supervisorId":0,"vendedorId":0,)"
              R"("numeroPedido":"E-2"})");
    EXPECT_FALSE(nlohmann::ordered_json::parse(r[11].corpo).contains("numeroCte"));
    EXPECT_EQ(nlohmann::ordered_json::parse(r[8].corpo)["referenciaItem"], "P11");
    EXPECT_EQ(nlohmann::ordered_json::parse(r[8].corpo)["valorUnitario"], "10.25");
    // Item 13 follows item 11 directly: item 12 is skipped, and the refusal of item 11 does not
    // hold back the rest.
    EXPECT_EQ(nlohmann::ordered_json::parse(r[9].corpo)["referenciaItem"], "P13");
    // The token from the login answer is used on the very next request.
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer rvx-tok-1");

    EXPECT_EQ(coluna("SELECT ID_VIAGEM_MONITORAMENTO FROM VELTA_VEN.ROMANEIO"), "VF-1");
    EXPECT_EQ(coluna("SELECT ID_ENTREGA_MONITORAMENTO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7002"), "E-1");
    EXPECT_EQ(coluna("SELECT ID_ENTREGA_MONITORAMENTO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001"), "E-2");
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1002"),
              "N-B");
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 11"), "I-11");
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 13"), "I-13");
    // The key that item 12 had before the send is left as it was.
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 12"), "I-12");
    const auto l = linhas(*t, false);
    EXPECT_NE(std::find(l.begin(), l.end(), "Item Nota Fiscal: 12 já está integrado com Ravex"), l.end());
    // A refused item leaves the provider's answer in the log as received, yet the send still ends
    // with its normal closing line.
    EXPECT_NE(std::find(l.begin(), l.end(), R"({"success":false,"message":"produto sem cadastro"})"), l.end());
    EXPECT_EQ(l.back(), "Notas Fiscal Concluída");

    // Everything keyed: a second send only looks up the trip's deliveries.
    servico.limpaRequisicoes();
    auto t2 = abreTela();
    t2->btn_EnviaClick(t2.get());
    // The lookups still answer 404, but nothing is created again, because the stored keys decide
    // what is left to send. No new login appears either, so the earlier token is reused.
    EXPECT_EQ(feitas(), (std::vector<std::string>{"GET " + kV + "/identificador/900",
                                                  "GET " + kV + "/VF-1/entrega/PR502",
                                                  "GET " + kV + "/VF-1/entrega/PR501"}));

    // A cancellation answered "success" false clears nothing; true clears every key.
    servico.rota("PUT", kV + "/VF-1/cancelar", {.corpo = R"({"success":false})"});
    t2->actionButton = "Cancela";
    t2->OperacaoCancela(t2->vIdApi, "X");
    EXPECT_EQ(servico.requisicoes().back().corpo, R"({"motivoId":20020})");
    EXPECT_EQ(coluna("SELECT ID_VIAGEM_MONITORAMENTO FROM VELTA_VEN.ROMANEIO"), "VF-1");
    servico.rota("PUT", kV + "/VF-1/cancelar", {.corpo = R"({"success":true})"});
    t2->OperacaoCancela(t2->vIdApi, "X");
    EXPECT_TRUE(valor("SELECT ID_VIAGEM_MONITORAMENTO FROM VELTA_VEN.ROMANEIO").isNull());
    // COUNT over a column skips nulls, so 0 means no row holds a key any more. For the items this
    // includes I-12, which was there before the first send.
    EXPECT_EQ(valor("SELECT COUNT(ID_ENTREGA_MONITORAMENTO) FROM VELTA_VEN.PEDIDO").toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(ID_INTEGRACAO_MONITORAMENTO) FROM VELTA_NFE.NOTA_FISCAL").toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(ID_INTEGRACAO_MONITORAMENTO) FROM VELTA_NFE.ITEM_NOTA").toInt(), 0);
}

// An invoice the provider accepts without an id gets a line of its own; its
// items, addressed under that id, are not sent; the next invoice goes on.
TEST_F(Ravex, NotaAceitaSemIdNaoEnviaOsItens) {
    servico.rota("POST", kV + "/VF-1/entrega/E-2/nota", {.corpo = R"({"success":true})"});
    auto t = abreTela();
    t->btn_EnviaClick(t.get());
    const auto f = feitas();
    // An empty id in the item template would produce "/nota//item", so that fragment must not
    // appear in any request.
    for (const auto& q : f) EXPECT_EQ(q.find("/nota//item"), std::string::npos) << q;
    EXPECT_EQ(std::count(f.begin(), f.end(), "POST " + kV + "/VF-1/entrega/E-2/nota"), 1);
    EXPECT_EQ(std::count(f.begin(), f.end(), "POST " + kV + "/VF-1/entrega/E-1/nota/N-B/item"), 1);
    EXPECT_TRUE(valor("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1001")
                    .isNull());
    // The one key left is I-12 on item 12, set by the fixture; items 11 and 13 stay without one.
    EXPECT_EQ(valor("SELECT COUNT(ID_INTEGRACAO_MONITORAMENTO) FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 1001")
                  .toInt(),
              1);
    const auto l = linhas(*t, false);
    EXPECT_NE(std::find(l.begin(), l.end(),
                        "Nota Fiscal Documento: 1001 Série: 1 aceita pelo Ravex sem id: os itens da nota não foram "
                        "enviados"),
              l.end());
    // An invoice accepted without an id must not be reported as already integrated, since no key
    // was stored for it.
    EXPECT_EQ(std::find(l.begin(), l.end(), "Nota Fiscal Documento: 1001 Série: 1 já está integrado com Ravex"),
              l.end());
    EXPECT_EQ(l.back(), "Notas Fiscal Concluída");
}

TEST_F(Ravex, EnvioQueParaNoMeioEContinuaNoSeguinte) {
    // The status is 200 on purpose: the "success" member of the body, not the HTTP status, makes
    // this a failure.
    servico.rota("POST", kV + "/VF-1/entrega/E-1/nota", {.status = 200, .corpo = R"({"success":false})"});
    auto t = abreTela();
    t->btn_EnviaClick(t.get());
    // The second invoice failed: its line in red, the first stays keyed.
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1001"),
              "N-A");
    EXPECT_TRUE(valor("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1002")
                    .isNull());
    EXPECT_EQ(linhasVermelhas(*t).back(),
              R"(Atenção! Falha no Envio de Notas Fiscais - {"success":false}, verique no console de integração)");
    // The provider now accepts the invoice, so the next send can complete what the first left
    // open.
    servico.rota("POST", kV + "/VF-1/entrega/E-1/nota", {.corpo = R"({"success":true,"data":"N-B"})"});
    servico.limpaRequisicoes();
    auto t2 = abreTela();
    t2->btn_EnviaClick(t2.get());
    const auto f = feitas();
    EXPECT_EQ(std::count(f.begin(), f.end(), "POST " + kV + "/VF-1/entrega/E-1/nota"), 1);
    // The count matches the whole string, so longer paths under the trip are not included: zero
    // means the trip itself was not created a second time.
    EXPECT_EQ(std::count(f.begin(), f.end(), "POST " + kV), 0);
    EXPECT_EQ(coluna("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1002"),
              "N-B");
}

} // namespace
