// The demo's reclassification webhook receiver, as the module's webhook sends
// the demo's reclassifications to it, and the checks of its message.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "integrations/Webhooks_API_Reclassificacao.h"
#include "peers/testing/DemoServicos.h"
#include "peers/testing/Pedido.h"

namespace peers::testing {
namespace {

using core::Variant;

// Runs the receiver behind the demo's HTTP server and checks it from two sides. Two tests go
// through TReclassificacao, the module's own sender, so the database rows, the credentials and the
// returned text are covered together. The last one posts hand-made JSON to reach refusals one by
// one. The receiver remembers ids between requests, so the order of calls within a test decides
// whether an answer says received, updated or unknown.
class Webhooks : public DemoServicos {};

TEST_F(Webhooks, TheDemosReclassificationsAreReceivedAndADeleteNeedsOneReceivedBefore) {
    serve(CriaWebhooks);
    sessao();
    // MIN picks an existing row of each operation, so the test does not depend on the ids the demo
    // generates.
    const std::string op = valor("SELECT MIN(ID_TABELA_PCP) FROM VELTA_PCP.TABELA_PCP WHERE OPERACAO = 'C'").toString();
    const std::string ep = valor("SELECT MIN(ID_TABELA_PCP) FROM VELTA_PCP.TABELA_PCP WHERE OPERACAO = 'D'").toString();
    for (const auto& [id, tipo] : {std::pair{op, "OP"}, {ep, "EP"}, {std::string("1"), "FAT"}}) {
        TReclassificacao r;
        EXPECT_EQ(r.Post_Reclassificacao(id, "I", tipo, "N"), "OK") << tipo;
    }
    // The whole reply of the load's reclassification names it and its items.
    TReclassificacao r;
    // With "S" as the last argument the sender returns the whole JSON reply; with "N", as above
    // and below, it returns "OK" or the message of the error.
    const std::string resposta = r.Post_Reclassificacao("1", "I", "FAT", "S");
    const auto j = nlohmann::json::parse(resposta);
    EXPECT_EQ(j["status"], "OK");
    // "atualizada" because the loop has already sent load 1. The text stops before the item count,
    // which depends on the demo's data.
    EXPECT_NE(j["message"].get<std::string>().find("Reclassificação 1 (ROM1) atualizada com"), std::string::npos)
        << resposta;

    TReclassificacao exclusao;
    EXPECT_EQ(exclusao.Post_Reclassificacao("1", "D", "FAT", "N"), "OK");
    TReclassificacao outra;
    // The delete before this one removed id 1, so the same call now finds nothing to erase.
    EXPECT_EQ(outra.Post_Reclassificacao("1", "D", "FAT", "N"), "Reclassificação 1 não foi recebida antes.");
}

TEST_F(Webhooks, AnotherPasswordIsRefusedAndTheCallLoggedAsPending) {
    serve(CriaWebhooks);
    // Must follow serve: the receiver read its password when it was built, so this changes what
    // the module sends and the two no longer agree.
    dono("UPDATE VELTA_MAT.INTEGRACAO_API SET SENHA = 'outra-senha' WHERE NOME = 'VortalixWebhooks'");
    sessao();
    TReclassificacao r;
    const std::string resultado = r.Post_Reclassificacao("1", "I", "FAT", "N");
    EXPECT_NE(resultado.find("Usuário ou senha inválidos."), std::string::npos) << resultado;
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_MAT.INTEGRACAO_LOG").toString(), "Integração Pendente (Cliente)");
}

// The message's checks, each answered with its reason under "status" "Erro".
TEST_F(Webhooks, EachMissingOrWrongPartOfTheMessageGetsItsReason) {
    auto& http = serve(CriaWebhooks);
    const nlohmann::json item = {
        {"codigo_produto_origem", 10}, {"codigo_produto_destino", 11}, {"quantidade", 2}, {"peso", 30.5}};
    // Id 7 must not be among the billed loads the receiver starts with, since the first case
    // expects "recebida" and not "atualizada".
    const nlohmann::json bom = {{"documento", "Reclassificacao"},
                                {"operacao", "insert"},
                                {"id_integracao", 7},
                                {"dados",
                                 {{"codigo_empresa", 1},
                                  {"data", "2026-03-02 00:00:00"},
                                  {"documento", "ROM7"},
                                  {"itens", nlohmann::json::array({item})}}}};
    // muda spoils one part of a good message, and trecho is a piece of the expected answer, so the
    // full wording is not pinned.
    struct Caso {
        const char* nome;
        std::function<void(nlohmann::json&)> muda;
        const char* situacao;
        const char* trecho;
    };
    // The untouched message comes first and is the one case that stores an entry; the others are
    // refused before anything is stored.
    const Caso casos[] = {
        {"bom", [](nlohmann::json&) {}, "OK", "Reclassificação 7 (ROM7) recebida com 1 item."},
        {"documento", [](nlohmann::json& j) { j["documento"] = "Pedido"; }, "Erro", "Documento não suportado"},
        {"operação", [](nlohmann::json& j) { j["operacao"] = "upsert"; }, "Erro", "Operação inválida"},
        {"id", [](nlohmann::json& j) { j["id_integracao"] = "7"; }, "Erro", "id_integracao deve ser um número"},
        {"empresa", [](nlohmann::json& j) { j["dados"].erase("codigo_empresa"); }, "Erro", "código da empresa"},
        {"sem itens", [](nlohmann::json& j) { j["dados"]["itens"] = nlohmann::json::array(); }, "Erro",
         "não tem itens"},
        {"mesmo produto", [](nlohmann::json& j) { j["dados"]["itens"][0]["codigo_produto_destino"] = 10; }, "Erro",
         "origem igual ao de destino"},
        {"quantidade", [](nlohmann::json& j) { j["dados"]["itens"][0]["quantidade"] = 0; }, "Erro",
         "quantidade deve ser maior que zero"},
        {"alteração desconhecida",
         [](nlohmann::json& j) {
             // Id 8 is used because 7 was received in the first case, and an update of 7 would be
             // accepted.
             j["operacao"] = "update";
             j["id_integracao"] = 8;
         },
         "Erro", "Reclassificação 8 não foi recebida antes."},
    };
    const Pedido envio{.metodo = "POST",
                       .url = http.url("/webhooks/reclassificacao"),
                       .tipo = "application/json",
                       .basic = net::BasicCredentials{"vortalix", kSenha}};
    for (const Caso& caso : casos) {
        // A fresh copy for each case keeps one case's damage out of the next.
        nlohmann::json j = bom;
        caso.muda(j);
        Pedido q = envio;
        q.corpo = j.dump();
        const auto r = Pede(q);
        // Refusals of content also come with status 200; the difference is in "status" of the
        // body.
        EXPECT_EQ(r.status, 200) << caso.nome;
        const auto resposta = nlohmann::json::parse(r.text, nullptr, false);
        EXPECT_EQ(resposta["status"], caso.situacao) << caso.nome << ": " << r.text;
        EXPECT_NE(resposta["message"].get<std::string>().find(caso.trecho), std::string::npos)
            << caso.nome << ": " << r.text;
    }
    // Not JSON, and no login at all.
    Pedido q = envio;
    q.corpo = "isto não é json";
    EXPECT_EQ(Pede(q).status, 400);
    // The bad body stays in q, so 401 instead of 400 shows that the login is checked before the
    // body.
    q.basic.reset();
    EXPECT_EQ(Pede(q).status, 401);
    // No login is given here either: an unknown path is answered 404 before credentials matter.
    EXPECT_EQ(Pede({.url = http.url("/outro")}).status, 404);
}

} // namespace
} // namespace peers::testing
