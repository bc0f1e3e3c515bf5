// The card payment links of an order against a fake checkout on 127.0.0.1:
// the checkout connection's request and log, the token renewal, each
// operation's checks, request and record on the order and its history.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/Cielo_API_Checkout.h"
#include "integrations/VortalixCheckout_API_Conn.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "suitedb/users.h"

namespace {

using core::Variant;
using json = nlohmann::json;

// Goes both into the environment variable set by SetUp and into the options of ANA's session, so
// the two places agree. The demo test at the end reuses it in the same two ways.
constexpr const char* kPapel = "Papel-Teste-9";
constexpr const char* kSenhaAna = "Senha-Da-Ana-1";
constexpr const char* kSenhaApi = "Senha-Da-Api-77";
// The token stored in the API row with a validity one day ahead, so a test that doesn't touch
// VALIDADE_TOKEN sends it as Bearer without asking for a new one first.
constexpr const char* kToken = "Token-Vigente-ABC123";
// Must differ from kToken: the renewal test tells by the value which of the two went out with the
// request that follows.
constexpr const char* kTokenNovo = "Token-Renovado-XYZ789";

// Fixture for one client and one connection pair: the test writes rows through sessao, cielo finds
// the module's connection by its name, sends to servico, and writes its result back to the same
// database, where v, col and ultimoHistorico read it. Checks therefore compare three things: the
// returned text, the requests the server recorded, and the rows left behind.
class Checkout : public ::testing::Test {
protected:
    // The order matters: the database file is created first, the user in it second, the user's
    // session third, and only then the module's connection, which borrows that session's handle.
    // The rows inserted afterwards describe one API, its resources, two kinds of charge and order
    // 100.
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        suitedb::create(caminho);
        {
            // The block ends the owner's session before ANA connects, so only her session stays
            // open during a test.
            db::sqlite::Session dono = suitedb::openOwner(caminho, {});
            suitedb::createUser(dono, "ANA", kSenhaAna, true, suitedb::testing::kTestIterations);
        }
        sessao.emplace(suitedb::connect(caminho, "ANA", kSenhaAna, suitedb::testing::withRolePassword(kPapel)));
        // The client is never handed a connection. It depends on one registered under this name,
        // as WithoutTheModulesConnection shows by removing it.
        modulo = std::make_unique<db::Database>(framework::kConexaoModulo);
        // Both objects now work on one handle, so what the client writes is visible to the test's
        // queries, and the rows set up by x are visible to the client.
        modulo->adopt(sessao->handle());
        // The trailing slash of the URL and the blanks around the user name are deliberate input:
        // requests are expected at /api/products with a single slash, and the Basic header is
        // expected to hold the name trimmed. SYSDATE + 1 keeps the token valid for a day.
        x("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN, "
          "VALIDADE_TOKEN) VALUES (1, 'CieloCheckout', :1, ' cliente ', :2, :3, SYSDATE + 1)",
          {Variant(servico.url("/api/")), Variant(kSenhaApi), Variant(kToken)});
        int id = 1;
        // Each pair is a resource name and the path put after the API's URL; the path sits in the
        // STORED_PROCEDURE column. The name is the key: removing a row makes the client's
        // operation of that name skip its request, as ResourceNotEnabledLeavesTheOrderUntouched
        // checks. Several names share a path because the HTTP method and the path parameter tell
        // them apart.
        for (const auto& [nome, caminhoRecurso] : std::vector<std::pair<std::string, std::string>>{
                 {"Token", "oauth/token"},
                 {"CriarLinkPagamento", "products"},
                 {"AtualizarLinkPagamento", "products"},
                 {"ConsultarLinkPagamento", "products"},
                 {"ExcluirLinkPagamento", "products"},
                 {"ConsultarPagamentoIDLink", "products"},
                 {"ConsultarPagamentoCheckoutOrderNumber", "orders"},
                 {"CapturarTransacao", "orders"},
                 {"CancelarTransacao", "orders"}})
            x("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
              "STORED_PROCEDURE) VALUES (:1, 1, :2, :3)",
              {Variant(id++), Variant(nome), Variant(caminhoRecurso)});
        // The 10 is a percentage added to the order's total before the link is created: 100,00 of
        // items becomes 110,00, the amount used as the authorised value throughout these tests.
        x("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, PREC_ACRESC_PRE_AUTORIZADO, "
          "TIPO_INTEGRACAO_API, ID_INTEGRACAO_API) VALUES (1, 'CARTAO', 10, 1, 1)");
        // Points to the same API but has another integration kind, so an order using it must be
        // refused by the kind alone.
        x("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, "
          "ID_INTEGRACAO_API) VALUES (2, 'OUTRA', 2, 1)");
        // The description is longer than 20 characters on purpose, so that the cut made for the
        // link's text shows. The net weight of 1.5 gives a fraction that has to end up as whole
        // grams.
        x("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
          "PESO_LIQUIDO) VALUES (1, 'P1', 'QUEIJO MINAS FRESCAL ESPECIAL', 'UN', 1.5)");
        // Order 100 starts without link, order number or card situation, the state a link is
        // created from.
        pedido(100, 1);
        // Two units at 50 give the total of 100 and, with the product's 1.5, a weight of 3 kg.
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
          "QUANTIDADE, VALOR_UNITARIO, TIPO_UNIDADE) VALUES (1, 100, 1, 2, 50, 'U')");
    }
    // The module's connection goes first because it uses the handle owned by sessao; the other
    // order would leave it holding a handle already closed.
    void TearDown() override {
        modulo.reset();
        sessao.reset();
        ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    }

    void x(const std::string& sql, const std::vector<Variant>& binds = {}) { sessao->execute(sql, binds); }
    // For queries whose first row and column are the answer. With an ORDER BY ... DESC that is the
    // newest row.
    Variant v(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return sessao->selectValue(sql, binds);
    }
    int n(const std::string& sql) { return v(sql).toInt(); }
    // Inserts an order in the state a test needs. An empty argument is stored as Null, not as
    // empty text, which is how an order without a link or order number looks to the checks. The
    // visible number is the key plus 5000, so order 100 is shown as 5100.
    void pedido(int seq, int especie, const std::string& link = "", const std::string& orderNumber = "",
                const std::string& cartao = "") {
        x("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA, "
          "ID_LINK, ORDER_NUMBER_LINK, CARTAO_SITUACAO, URL_LINK) VALUES (:1, :2, 1, :3, :4, :5, :6, :7)",
          {Variant(seq), Variant(seq + 5000), Variant(especie), link.empty() ? Variant() : Variant(link),
           orderNumber.empty() ? Variant() : Variant(orderNumber), cartao.empty() ? Variant() : Variant(cartao),
           link.empty() ? Variant() : Variant("https://pag.link/" + link)});
    }
    // A history row of the order as its link or payment left it.
    void historico(int seqPedido, const char* operacao, double valor, double vigenciaDias) {
        // The binds follow the SQL, not the parameters: :3 is the validity and :4 the value. The
        // validity is in days from now, so 10 is still open and -5 has lapsed. The key comes from
        // the sequence, which keeps this row older than one the client adds later.
        x("INSERT INTO VELTA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
          "OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES "
          "(VELTA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :1, :2, SYSDATE, SYSDATE, SYSDATE + :3, :4, 1)",
          {Variant(seqPedido), Variant(operacao), Variant(vigenciaDias), Variant(valor)});
    }
    // Makes a receivable of the order. The value lies on the receivable while the link to the
    // order is a separate row, so both are needed before the capture can find an invoiced total.
    void titulo(int seq, int seqPedido, double valor) {
        x("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
          "VALUES (:1, 1, :2)",
          {Variant(seq), Variant(valor)});
        // :1 appears twice and is bound once, so the relationship row takes the same key as its
        // receivable. A test must therefore use a new seq for each one.
        x("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, SEQUENCIAL_TITULO_RECEBER, "
          "SEQUENCIAL_PEDIDO) VALUES (:1, :1, :2)",
          {Variant(seq), Variant(seqPedido)});
    }
    // The column name is joined into the SQL, so pass only fixed names from the tests. Null and
    // empty text both come back as "", which makes an expected "" mean that the column holds
    // nothing.
    std::string col(int seqPedido, const std::string& coluna) {
        const Variant r = v("SELECT " + coluna + " FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1",
                            {Variant(seqPedido)});
        return r.isNull() ? std::string() : r.toString();
    }
    // The order's latest history row: OPERACAO, STATUS, VALOR.
    std::string ultimoHistorico(int seqPedido) {
        // The text also carries BANDEIRA and LINK_PREAUTORIZACAO after the three values, giving
        // five parts such as "F 2 110 Visa null". The descending key puts the newest row first.
        const auto r = sessao->query(
            "SELECT OPERACAO, STATUS, VALOR, BANDEIRA, LINK_PREAUTORIZACAO FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO "
            "WHERE SEQUENCIAL_PEDIDO = :1 ORDER BY ID_HISTORICO_TRANSACAO_CARTAO DESC",
            {Variant(seqPedido)});
        // A lone dash stands for an order with no history, so it can't be confused with a row of
        // Nulls.
        if (r.rows.empty()) return "-";
        std::string t;
        // Null is spelled out so that the five positions stay countable: "C 5 null null null"
        // shows a row whose value, brand and link are missing.
        for (const auto& c : r.rows[0]) t += (t.empty() ? "" : " ") + (c.isNull() ? std::string("null") : c.toString());
        return t;
    }
    int historicos(int seqPedido) {
        return v("SELECT COUNT(*) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :1",
                 {Variant(seqPedido)})
            .toInt();
    }
    // Counts the whole table, not the rows of one order, so a test that loops over cases empties
    // it at the start of each round.
    int logs() { return n("SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG"); }
    // These are the HTTP requests the fake server has received so far, oldest first, not the
    // orders that pedido inserts. They add up until limpaRequisicoes is called.
    std::vector<net::testing::RequisicaoGravada> pedidos() { return servico.requisicoes(); }

    // Must stay above caminho, whose initialiser calls it. Being declared first, it is also
    // destroyed last, after the session and the connection on the file inside it.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    // Optional because the session can be opened only after SetUp has created the database and its
    // user.
    std::optional<db::sqlite::Session> sessao;
    std::unique_ptr<db::Database> modulo;
    net::testing::ServicoFalso servico;
    // Built together with the fixture, before SetUp makes the module's connection, so it has to
    // look the connection up when an operation runs.
    TCieloCheckout cielo;
};

// Pins the rules of the word table: English and Portuguese words share codes, case is ignored for
// ASCII letters only, blanks are not trimmed, and an unknown or empty word gives 0. So "pAiD"
// gives 2 but "PAID " gives 0. The operations rely on 0 to leave an order as it is.
TEST(CheckoutStatus, WordsGiveTheirCodes) {
    const std::vector<std::pair<std::string, int>> casos = {
        {"PENDENTE", 1},     {"pending", 1},        {"Pago", 2},          {"PAID", 2},
        {"paid", 2},         {"negado", 3},         {"Denied", 3},        {"EXPIRADO", 4},
        {"expired", 4},      {"cancelado", 5},      {"CANCELED", 5},      {"anulado", 5},
        {"Voided", 5},       {"NÃO FINALIZADO", 6}, {"not finished", 6},  {"Não Finalizado", 0},
        {"não finalizado", 0}, // the lower-case "ã" is not upper-cased
        {"autorizado", 7},   {"AUTHORIZED", 7},     {"chargeback", 8},    {"", 0},
        {"PAID ", 0},        {"REFUNDED", 0},
    };
    for (const auto& [palavra, codigo] : casos)
        EXPECT_EQ(TCieloCheckout::CodigoStatusPagamento(palavra), codigo) << palavra;
}

// The search goes into nested objects and arrays, ignores case and trims the name asked for. Asked
// for " STATUS ", it gives "PAGO" from inside "a" before reaching the "fim" at the top level.
// Numbers come back as text, a non-ASCII letter as "?", and a missing name, an array of plain
// numbers or text that isn't JSON as empty text.
TEST(CheckoutJson, FirstMemberByName) {
    const std::string t = R"({"a":{"b":[{"Status":"PAGO"},{"status":"x"}]},"c":1,"status":"fim","nome":"Joãozinho"})";
    const std::vector<std::tuple<std::string, std::string, std::string>> casos = {
        {t, " STATUS ", "PAGO"}, {t, "c", "1"}, {t, "nome", "Jo?ozinho"}, {t, "falta", ""},
        {"[1,2]", "a", ""},      {"não é json", "a", ""},
    };
    for (const auto& [texto, nome, esperado] : casos)
        EXPECT_EQ(TCieloCheckout::getCamposJsonString(texto, nome), esperado) << nome;
}

// ---- the checkout connection ---------------------------------------------------

TEST_F(Checkout, RequestMethodBodyAndPathParameter) {
    // PUT and GET are answered differently on the same path, so the reply alone shows which method
    // was used.
    servico.rota("PUT", "/api/products/L-1/payments", {.status = 200, .corpo = R"({"ok":1})"});
    servico.rota("GET", "/api/products/L-1/payments", {.status = 200, .corpo = R"({"ok":2})"});
    TVortalixCheckoutConn conn;
    int status = 0;
    std::string retorno;
    // An ordered object keeps its members in the order they were added, where plain nlohmann json
    // sorts them by name.
    const nlohmann::ordered_json corpo = {{"a", "b"}};
    // The address is built from the API's URL, the resource path and the parameter. The slash
    // inside "L-1/payments" separates two segments, so a stored link has to be encoded before it
    // is joined with the rest; the test of the stored link covers that.
    EXPECT_EQ(conn.RequestJson("1", "U", "products", "ConsultarLinkPagamento", "100", corpo, "L-1/payments", status,
                               retorno, "U", TAutenticacao::OAUTH2, false, false),
              "OK");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(retorno, R"({"ok":1})");
    // The same body is passed again, but for a GET it must not be sent, which the empty corpo of
    // the second recorded request confirms.
    EXPECT_EQ(conn.RequestJson("1", "G", "products", "ConsultarLinkPagamento", "100", corpo, "L-1/payments", status,
                               retorno, "G", TAutenticacao::OAUTH2, false, false),
              "OK");
    const auto g = pedidos();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].metodo, "PUT");
    EXPECT_EQ(g[0].corpo, R"({"a":"b"})");
    EXPECT_EQ(g[0].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(g[0].cabecalho("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(g[1].metodo, "GET");
    EXPECT_EQ(g[1].corpo, "");
    EXPECT_EQ(logs(), 2);
    // The lowest key is the first request's row, so this checks that the PUT's own reply was
    // logged and not the later one.
    EXPECT_EQ(v("SELECT JSON_RETORNO FROM VELTA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = "
                "(SELECT MIN(ID_INTEGRACAO_LOG) FROM VELTA_MAT.INTEGRACAO_LOG)")
                  .toString(),
              R"({"ok":1})");
    conn.Fecha();
}

// Without a URL nothing can be sent, yet the caller still gets a status and the attempt leaves a
// log row in its pending state.
TEST_F(Checkout, RequestWithoutUrlFailsWith500AndOneLogRow) {
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = NULL");
    TVortalixCheckoutConn conn;
    int status = 0;
    std::string retorno;
    const std::string r = conn.RequestJson("1", "G", "products", "ConsultarLinkPagamento", "100", json::object(), "",
                                           status, retorno, "G", TAutenticacao::OAUTH2, false, false);
    // The errorCode inside the text is 404 although the status handed back is 500. The other
    // connection failures below carry the same 404, even for an HTTP 400, so a caller needs status
    // to know what happened.
    EXPECT_EQ(r, R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
    EXPECT_EQ(status, 500);
    EXPECT_TRUE(pedidos().empty());
    EXPECT_EQ(logs(), 1);
    EXPECT_EQ(v("SELECT SITUACAO FROM VELTA_MAT.INTEGRACAO_LOG").toString(), "Integração Pendente (Servidor)");
    conn.Fecha();
}

// Only one combination turns a 404 into a success: an empty body, a caller that asked for the
// check, and a link no longer valid. The connection then makes up a reply in the service's format.
// Any other failure returns an error text ending in the received body.
TEST_F(Checkout, RequestFailuresAndTheExpiredLinkAnswer) {
    struct Caso {
        const char* nome;
        int status;
        const char* corpo;
        // The last two arguments of RequestJson: whether to treat an empty 404 as a possibly
        // lapsed link, and whether the link is still within its validity.
        bool verifica, vigente;
        std::string resultado;
        // The word "erro" means that the log is expected to hold the error text returned to the
        // caller instead of the raw body.
        std::string recebidoNoLog; // "" = the reply, as received
    };
    // The blank before the closing quote stays because the received body, empty here, is appended
    // to the message.
    const std::string erroVazio = R"({"errorCode":"404","status":"Erro","message":"Erro ao executar "})";
    const std::vector<Caso> casos = {
        {"400 with a body", 400, "campo invalido", false, false,
         R"({"errorCode":"404","status":"Erro","message":"Erro ao executar campo invalido"})", "erro"},
        {"404 empty, lapsed", 404, "", true, false, "OK", ""},
        {"404 empty, still valid", 404, "", true, true, erroVazio, "erro"},
        {"404 empty, no check", 404, "", false, false, erroVazio, "erro"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each round expects exactly one log row, so the previous round's row has to go.
        x("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        servico.rota("GET", "/api/products/L-9/payments", {.status = c.status, .corpo = c.corpo});
        TVortalixCheckoutConn conn;
        int status = 0;
        std::string retorno;
        const std::string r = conn.RequestJson("1", "G", "products", "ConsultarPagamentoIDLink", "100",
                                               json::object(), "L-9/payments", status, retorno, "G",
                                               TAutenticacao::OAUTH2, c.verifica, c.vigente);
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(logs(), 1);
        const std::string recebido = v("SELECT NVL(JSON_RETORNO, '') FROM VELTA_MAT.INTEGRACAO_LOG").toString();
        // For the lapsed link the log keeps the empty body that really arrived, not the made-up
        // reply handed to the caller.
        EXPECT_EQ(recebido, c.recebidoNoLog == "erro" ? c.resultado : std::string(c.corpo));
        if (r == "OK") {
            // The made-up reply must have the shape of a real one, since the same code reads it
            // afterwards: one order with an empty number, a price of "0" given as text and the
            // status EXPIRED, which the word table turns into code 4.
            const json j = json::parse(retorno);
            ASSERT_EQ(j["orders"].size(), 1u);
            EXPECT_EQ(j["$id"], "1");
            EXPECT_EQ(j["productId"], "");
            EXPECT_EQ(j["orders"][0]["orderNumber"], "");
            EXPECT_EQ(j["orders"][0]["payment"]["price"], "0");
            EXPECT_EQ(j["orders"][0]["payment"]["numberOfPayments"], "1");
            EXPECT_EQ(j["orders"][0]["payment"]["status"], "EXPIRED");
            EXPECT_EQ(j["createdDate"].get<std::string>().back(), 'Z');
        } else {
            // On failure retorno keeps the raw body while the result is the error text, so the two
            // must not be mixed up.
            EXPECT_EQ(retorno, c.corpo);
        }
        conn.Fecha();
    }
}

TEST_F(Checkout, ExpiredLinkAnswerMembersInOrder) {
    // Compared as text because parsing into json would sort the members and hide their order. The
    // values 1, 2 and 3 of "$id" mark the outer object, the order and the payment, and each must
    // come before the members it identifies.
    const std::string t = TVortalixCheckoutConn::RetornoLinkExpirado();
    const auto p = [&](const char* s) { return t.find(s); };
    EXPECT_LT(p("\"$id\":\"1\""), p("\"productId\""));
    EXPECT_LT(p("\"productId\""), p("\"orders\""));
    EXPECT_LT(p("\"$id\":\"2\""), p("\"orderNumber\""));
    EXPECT_LT(p("\"$id\":\"3\""), p("\"price\":\"0\""));
    EXPECT_LT(p("\"price\":\"0\""), p("\"status\":\"EXPIRED\""));
}

TEST_F(Checkout, UnregisteredResourceIsSentWithoutLogRow) {
    // The resource row is needed for the log, not for sending: the connection sends without it and
    // just writes no row. The client's operations are stricter and send nothing when their row is
    // gone.
    servico.rota("GET", "/api/outro", {.status = 200, .corpo = "{}"});
    TVortalixCheckoutConn conn;
    int status = 0;
    std::string retorno;
    EXPECT_EQ(conn.RequestJson("1", "G", "outro", "NaoRegistrado", "100", json::object(), "", status, retorno, "G",
                               TAutenticacao::OAUTH2, false, false),
              "OK");
    EXPECT_EQ(pedidos().size(), 1u);
    EXPECT_EQ(logs(), 0);
    conn.Fecha();
}

TEST_F(Checkout, RefusedConnectionFails) {
    net::testing::PortaFechada fechada;
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = :1", {Variant(fechada.url("/api"))});
    TVortalixCheckoutConn conn;
    // A value no server sends, to show that status is left untouched when no reply arrives. A
    // caller should therefore set it before the call.
    int status = -7;
    std::string retorno;
    EXPECT_EQ(conn.RequestJson("1", "G", "products", "ConsultarLinkPagamento", "100", json::object(), "", status,
                               retorno, "G", TAutenticacao::OAUTH2, false, false),
              R"({"errorCode":"404","status":"Erro","message":"Erro ao executar "})");
    EXPECT_EQ(status, -7);
    // A refused connection still leaves its log row, so the attempt can be traced.
    EXPECT_EQ(logs(), 1);
    conn.Fecha();
}

// ---- operations ------------------------------------------------------------------

TEST_F(Checkout, CreateLinkSendsTheProductAndRecordsTheLink) {
    // The price in the reply is in cents and is what the history takes as its value: 11000 is
    // recorded as 110.
    servico.rota("POST", "/api/products",
                 {.status = 201,
                  .corpo = R"({"id":"L-1","shortUrl":"https://pag.link/L-1","price":11000,)"
                           R"("expirationDate":"2030-01-02T03:04:05Z"})"});
    std::string retorno;
    ASSERT_EQ(cielo.CriarLinkPagamento("100", retorno), "OK");
    const auto g = pedidos();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].cabecalho("Authorization"), std::string("Bearer ") + kToken);
    const json corpo = json::parse(g[0].corpo);
    // The start of the raw body is compared because the member order counts and json::parse would
    // lose it. The literal needs the x delimiter since the text itself contains a closing bracket
    // followed by a quote, which would end a plain raw string.
    EXPECT_EQ(g[0].corpo.find(R"x({"Type":"Asset","name":"Pedido (5100)","description":)x"), 0u) << g[0].corpo;
    EXPECT_EQ(corpo["showDescription"], "true");
    EXPECT_EQ(corpo["price"], "11000"); // 2 x 50,00 raised by 10 %
    EXPECT_EQ(corpo["weight"], "3000"); // 2 x 1,5 kg in grams
    EXPECT_EQ(corpo["shipping"], json({{"type", "Free"}}));
    EXPECT_EQ(corpo["SoftDescriptor"], "Pedido5100");
    // Per item: the description cut to 20 characters, the weight 2 x 1.5 with a decimal comma, and
    // the value 2 x 50. The value is the item's own, without the 10 % that the price includes. The
    // padding is part of the expected text.
    EXPECT_EQ(corpo["description"], "QUEIJO MINAS FRESCAL -      3,000(KG) -      R$100,00|");
    EXPECT_EQ(col(100, "ID_LINK"), "L-1");
    EXPECT_EQ(col(100, "URL_LINK"), "https://pag.link/L-1");
    EXPECT_EQ(col(100, "SITUACAO"), "E");
    EXPECT_EQ(col(100, "CARTAO_SITUACAO"), "P");
    // Status 1 is the code of a pending payment, the value is 110 from 11000 cents, and the brand
    // is still unknown when the link is created.
    EXPECT_EQ(ultimoHistorico(100), "A 1 110 null https://pag.link/L-1");
    // The validity comes from expirationDate and keeps its clock time: 03:04:05Z is stored as
    // 03:04:05, with no shift to a local zone.
    EXPECT_EQ(v("SELECT TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') FROM "
                "VELTA_VEN.HISTORICO_TRANSACAO_CARTAO")
                  .toString(),
              "02/01/2030 03:04:05");
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE CHAVE = '100' AND MENSAGEM LIKE '%pag.link/L-1%'"), 1);
}

// The id is the only handle on the link, so a reply without a usable one must change nothing on
// the order, even though the server answered 201. Only a text that isn't blank counts; the number
// 77 is refused as well.
TEST_F(Checkout, ACreateReplyWithoutALinkIdIsRefused) {
    struct Caso {
        const char* nome;
        std::string corpo;
        bool aceito;
        // Shared by the cases where the member exists but can't be used. A missing member is
        // caught by another check, with its own text.
        std::string recusa = "Retorno da API sem o id do link de pagamento.";
    };
    const Caso casos[] = {
        {"id null", R"({"id":null,"shortUrl":"https://pag.link/x","price":11000})", false},
        {"id empty", R"({"id":" ","shortUrl":"https://pag.link/x","price":11000})", false},
        {"id a number", R"({"id":77,"shortUrl":"https://pag.link/x","price":11000})", false},
        {"no id", R"({"shortUrl":"https://pag.link/x","price":11000})", false, "Retorno da API sem id."},
        {"id a text", R"({"id":"L-9","shortUrl":"https://pag.link/L-9","price":11000})", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts order 100 back to having no link, so that an empty column after a refusal is the
        // result of this round.
        x("UPDATE VELTA_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, SITUACAO = NULL, CARTAO_SITUACAO = NULL "
          "WHERE SEQUENCIAL_PEDIDO = 100");
        x("DELETE FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO");
        servico.rota("POST", "/api/products", {.status = 201, .corpo = c.corpo});
        std::string retorno;
        const std::string r = cielo.CriarLinkPagamento("100", retorno);
        if (c.aceito) {
            EXPECT_EQ(r, "OK");
            EXPECT_EQ(col(100, "ID_LINK"), "L-9");
            EXPECT_EQ(historicos(100), 1);
        } else {
            EXPECT_EQ(r, c.recusa);
            EXPECT_EQ(col(100, "ID_LINK"), "");
            EXPECT_EQ(col(100, "URL_LINK"), "");
            EXPECT_EQ(col(100, "CARTAO_SITUACAO"), "");
            EXPECT_EQ(historicos(100), 0);
        }
    }
}

// A stored link or order number goes into the path, so its slashes, "?" and "#" must be encoded or
// the request would reach another resource or gain a query. The first case would otherwise turn a
// deletion under products into a call under orders.
TEST_F(Checkout, StoredLinkAndOrderNumberStayOneSegmentOfThePath) {
    struct Caso {
        const char* nome;
        std::string link, orderNumber;
        // A callable per case, as each one runs a different operation on the same order 600.
        std::function<std::string(TCieloCheckout&, std::string&)> chamada;
        std::string metodo, alvo;
    };
    // Encoded, this becomes "..%2Forders%2FORD-7%2Fvoid%3Famount%3D1%23". The dots stay because
    // they are only part of a segment; a value that is nothing but ".." becomes "%2E%2E", since a
    // bare dot segment would be resolved as a step up the path.
    const std::string ruim = "../orders/ORD-7/void?amount=1#";
    const Caso casos[] = {
        {"Excluir link", ruim, "ON-1",
         [](TCieloCheckout& c, std::string& r) { return c.ExcluirLinkPagamento("600", r); }, "DELETE",
         "/api/products/..%2Forders%2FORD-7%2Fvoid%3Famount%3D1%23"},
        {"Consultar pagamento pelo link", ruim, "ON-1",
         [](TCieloCheckout& c, std::string& r) { return c.ConsultarPagamentoIDLink("600", r); }, "GET",
         "/api/products/..%2Forders%2FORD-7%2Fvoid%3Famount%3D1%23/payments"},
        {"Capturar", "L-1", "../products/L-1",
         [](TCieloCheckout& c, std::string& r) { return c.CapturarTransacao("600", r); }, "PUT",
         "/api/orders/..%2Fproducts%2FL-1/capture"},
        {"Consultar pelo order number de pontos", "L-1", "..",
         [](TCieloCheckout& c, std::string& r) { return c.ConsultarPagamentoCheckoutOrderNumber("600", r); }, "GET",
         "/api/orders/%2E%2E"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        x("DELETE FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 600");
        pedido(600, 1, c.link, c.orderNumber, "P");
        servico.limpaRequisicoes();
        std::string retorno;
        // The result is ignored: no route is registered for these paths, and only the request that
        // went out matters.
        c.chamada(cielo, retorno);
        const auto g = pedidos();
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].metodo, c.metodo);
        // The target is compared with its escapes still in place, where a decoded path would hide
        // the difference.
        EXPECT_EQ(g[0].alvo, c.alvo);
    }
}

// An HTTP 200 is not enough for a capture or cancellation to count. The status inside the reply
// must be a known success; otherwise the order and its history stay as they were and the result
// names the problem.
TEST_F(Checkout, UnknownCaptureStatusAndUnreadableRepliesAreNoSuccess) {
    struct Caso {
        const char* nome;
        bool captura;
        std::string corpo;
        std::string resultado;
        // A readable reply closes the log row as concluded even when its status fails the
        // operation, because the exchange itself worked. An unreadable page doesn't.
        bool logConcluido;
    };
    const Caso casos[] = {
        {"capture, status 99", true, R"({"status":99})", "Erro ao capturar a transação: situação 99 desconhecida.",
         true},
        {"cancellation, status 0", false, R"({"status":0})", "Erro ao cancelar a transação: situação 0 desconhecida.",
         true},
        {"capture, an HTML page", true, "<html>manutenção</html>",
         R"({"errorCode":"404","status":"Erro","message":"Erro ao executar: retorno da API ilegível. <html>manutenção</html>"})",
         false},
    };
    // A new order for each case keeps the history count at the single row inserted by historico.
    int seq = 700;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        x("DELETE FROM VELTA_MAT.INTEGRACAO_LOG");
        pedido(seq, 1, "L", "ON-" + std::to_string(seq), "P");
        historico(seq, "A", 110.0, 10);
        // The content type follows the body, so the HTML page is served as a real error page would
        // be.
        servico.rota("PUT", "/api/orders/ON-" + std::to_string(seq) + (c.captura ? "/capture" : "/void"),
                     {.status = 200, .corpo = c.corpo, .tipo = c.corpo[0] == '<' ? "text/html" : "application/json"});
        std::string retorno;
        const std::string r =
            c.captura ? cielo.CapturarTransacao(std::to_string(seq), retorno) : cielo.CancelarTransacao(std::to_string(seq), retorno);
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(col(seq, "CARTAO_SITUACAO"), "P");
        EXPECT_EQ(historicos(seq), 1);
        ASSERT_EQ(logs(), 1);
        EXPECT_EQ(v("SELECT SITUACAO FROM VELTA_MAT.INTEGRACAO_LOG").toString() == "Integração Concluida",
                  c.logConcluido);
        ++seq;
    }
}

// Each order lacks exactly one condition: 200 has the other integration kind, 201 has no link, 202
// is already cancelled and 203 has a link but no order number. A key that isn't a number gets the
// same answer as an unknown order.
TEST_F(Checkout, ChecksRefuseBeforeSending) {
    pedido(200, 2, "L-2", "ON-2");
    pedido(201, 1);
    pedido(202, 1, "L-3", "ON-3", "C");
    pedido(203, 1, "L-4");
    struct Caso {
        const char* nome;
        // The operations share one signature, order key in and reply out with the result as return
        // value, so a member pointer can pick one for each case.
        std::string (TCieloCheckout::*op)(const std::string&, std::string&);
        std::string pedido, mensagem;
    };
    const std::vector<Caso> casos = {
        {"unknown order", &TCieloCheckout::ConsultarLinkPagamento, "999", "Pedido não foi encontrado, Verifique."},
        {"not a number", &TCieloCheckout::ConsultarLinkPagamento, "abc", "Pedido não foi encontrado, Verifique."},
        {"other integration kind", &TCieloCheckout::ConsultarLinkPagamento, "200",
         "Espécie de Cobrança não configurada para Checkout Cielo, Verifique."},
        {"no link", &TCieloCheckout::ExcluirLinkPagamento, "201", "ID Link Checkout Cielo não localizado, Verifique."},
        {"no order number", &TCieloCheckout::CapturarTransacao, "203",
         "Order Number Link não gerado para o pedido, Verifique."},
        {"already cancelled", &TCieloCheckout::CancelarTransacao, "202",
         "A Transação já está cancelado no sistema Cielo, Verifique."},
    };
    for (const auto& c : casos) {
        std::string retorno;
        EXPECT_EQ((cielo.*c.op)(c.pedido, retorno), c.mensagem) << c.nome;
    }
    // The checks run before any request, so a refusal leaves no trace on the server or in the log.
    EXPECT_TRUE(pedidos().empty());
    EXPECT_EQ(logs(), 0);
}

// The receivables' total is set against the 110 authorised in the history. When equal, or without
// receivables, the capture goes without an amount. A smaller total is sent in cents, 99.5 as
// amount=9950. A larger one is refused before sending, because more than was authorised can't be
// captured.
TEST_F(Checkout, CaptureAmountsInThePath) {
    struct Caso {
        const char* nome;
        double titulos; // < 0: no receivable
        std::string consulta;
        bool recusa;
    };
    const std::vector<Caso> casos = {
        {"equal totals", 110.0, "", false},
        {"no receivables", -1, "", false},
        {"smaller note total", 99.5, "amount=9950", false},
        {"larger note total", 120.0, "", true},
    };
    int seq = 300;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Requests pile up across rounds, so the list is emptied for the count of one below to
        // hold.
        servico.limpaRequisicoes();
        pedido(seq, 1, "L", "ON-" + std::to_string(seq), "P");
        historico(seq, "A", 110.0, 10);
        if (c.titulos >= 0) titulo(seq, seq, c.titulos);
        const std::string caminhoCaptura = "/api/orders/ON-" + std::to_string(seq) + "/capture";
        servico.rota("PUT", caminhoCaptura, {.status = 200, .corpo = R"({"status":2})"});
        std::string retorno;
        const std::string r = cielo.CapturarTransacao(std::to_string(seq), retorno);
        if (c.recusa) {
            // Only the start is compared, as the message continues after it.
            EXPECT_EQ(r.rfind("O Valor Total da Nota Fiscal é maior que o Valor enviado", 0), 0u) << r;
            EXPECT_TRUE(pedidos().empty());
            EXPECT_EQ(col(seq, "CARTAO_SITUACAO"), "P");
        } else {
            EXPECT_EQ(r, "OK");
            const auto g = pedidos();
            ASSERT_EQ(g.size(), 1u);
            EXPECT_EQ(g[0].caminho, caminhoCaptura);
            EXPECT_EQ(g[0].consulta, c.consulta);
            // A capture carries no data in its body, but an empty JSON object is still sent.
            EXPECT_EQ(g[0].corpo, "{}");
            EXPECT_EQ(col(seq, "CARTAO_SITUACAO"), "A");
            // The recorded value is the captured one: the receivables' total or, without
            // receivables, the authorised 110.
            const double nota = c.titulos >= 0 ? c.titulos : 110.0;
            // The number is formatted by Variant, as ultimoHistorico does it, so the decimal
            // separator matches on both sides.
            EXPECT_EQ(ultimoHistorico(seq), "V 2 " + Variant(nota).toString() + " null null");
        }
        ++seq;
    }
}

// Status 6 means that the capture is still being processed, so it can't be recorded as done. The
// caller gets a message and the raw reply, the order keeps its situation and the history its one
// row, but the exchange is logged.
TEST_F(Checkout, CaptureAnsweredSixRecordsNothing) {
    pedido(400, 1, "L", "ON-400", "P");
    historico(400, "A", 110.0, 10);
    servico.rota("PUT", "/api/orders/ON-400/capture", {.status = 200, .corpo = R"({"status":6})"});
    std::string retorno;
    EXPECT_EQ(cielo.CapturarTransacao("400", retorno), "Erro ao capturar a transação: Transação em processamento");
    EXPECT_EQ(retorno, R"({"status":6})");
    EXPECT_EQ(col(400, "CARTAO_SITUACAO"), "P");
    EXPECT_EQ(historicos(400), 1);
    EXPECT_EQ(logs(), 1);
}

TEST_F(Checkout, CancellationAnsweredOneIsRecorded) {
    pedido(410, 1, "L", "ON-410", "A");
    historico(410, "A", 110.0, 10);
    // The status comes as text here and as a number in other replies; both must be read alike.
    servico.rota("PUT", "/api/orders/ON-410/void", {.status = 200, .corpo = R"({"status":"1"})"});
    std::string retorno;
    EXPECT_EQ(cielo.CancelarTransacao("410", retorno), "OK");
    EXPECT_EQ(col(410, "CARTAO_SITUACAO"), "C");
    // The reply holds no amount, so the 110 is taken from the order's earlier history row.
    EXPECT_EQ(ultimoHistorico(410), "C 1 110 null null");
}

// The value comes from the cart's unitPrice, 11000 cents giving 110, and the mixed-case status is
// still recognised. Asking again isn't filtered: the second query adds a second history row and
// leaves the situation unchanged.
TEST_F(Checkout, PaidTwiceByOrderNumber) {
    pedido(420, 1, "L", "ON-420", "P");
    servico.rota("GET", "/api/orders/ON-420",
                 {.status = 200,
                  .corpo = R"({"cart":{"items":[{"unitPrice":11000}]},"payment":{"createdDate":"2026-12-01T10:00:00Z",)"
                           R"("finishedDate":"2026-12-01T10:05:00Z","status":"pAiD","brand":"Visa",)"
                           R"("authorizationCode":"AUT-1"}})"});
    std::string retorno;
    ASSERT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber("420", retorno), "OK");
    EXPECT_EQ(col(420, "CARTAO_SITUACAO"), "A");
    EXPECT_EQ(ultimoHistorico(420), "F 2 110 Visa null");
    // The validity is finishedDate plus 15 days, 01/12 10:05 giving 16/12 10:05, while the event
    // date is createdDate at 10:00. The two times differ by five minutes so that a mix-up would
    // show.
    EXPECT_EQ(v("SELECT TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI') || ' ' || CODIGO_AUTORIZACAO || ' ' || "
                "TO_CHAR(DATA_EVENTO, 'DD/MM/YYYY HH24:MI') FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO")
                  .toString(),
              "16/12/2026 10:05 AUT-1 01/12/2026 10:00");
    ASSERT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber("420", retorno), "OK");
    EXPECT_EQ(col(420, "CARTAO_SITUACAO"), "A");
    EXPECT_EQ(historicos(420), 2);
}

TEST_F(Checkout, PaymentByOrderNumberCodes) {
    // Each entry has the word received, the card situation expected afterwards and the start of
    // the history row. A dash means no row: pending, not finished and unknown words (codes 1, 6
    // and 0) leave the order at P.
    const std::vector<std::tuple<const char*, std::string, std::string>> casos = {
        {"NEGADO", "R", "C 3"}, {"expired", "C", "C 4"}, {"VOIDED", "C", "C 5"},
        {"ChargeBack", "C", "C 8"}, {"AUTORIZADO", "A", "F 7"}, {"PENDING", "P", "-"},
        {"NOT FINISHED", "P", "-"}, {"OUTRO", "P", "-"},
    };
    int seq = 430;
    for (const auto& [palavra, cartao, hist] : casos) {
        SCOPED_TRACE(palavra);
        pedido(seq, 1, "L", "ON-" + std::to_string(seq), "P");
        // The cart item has no unitPrice, so the recorded value must fall back to 0 instead of
        // failing.
        servico.rota("GET", "/api/orders/ON-" + std::to_string(seq),
                     {.status = 200,
                      .corpo = std::string(R"({"cart":{"items":[{}]},"payment":{"createdDate":"2026-12-01T10:00:00Z",)"
                                           R"("finishedDate":"2026-12-01T10:05:00Z","status":")") +
                               palavra + R"("}})"});
        std::string retorno;
        EXPECT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber(std::to_string(seq), retorno), "OK");
        EXPECT_EQ(col(seq, "CARTAO_SITUACAO"), cartao);
        const std::string h = ultimoHistorico(seq);
        EXPECT_EQ(h.substr(0, hist.size()), hist);
        if (hist != "-") {
            EXPECT_EQ(h, hist + " 0 null null");
        }
        ++seq;
    }
}

TEST_F(Checkout, ExpiredTokenIsRenewedFirst) {
    // One day in the past makes the stored token unusable before the first request.
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = SYSDATE - 1");
    pedido(500, 1, "L-5", "ON-5", "P");
    servico.rota("POST", "/api/oauth/token",
                 {.status = 201,
                  .corpo = std::string(R"({"access_token":")") + kTokenNovo +
                           R"(","token_type":"bearer","expires_in":1200})"});
    servico.rota("GET", "/api/products/L-5",
                 {.status = 200, .corpo = R"({"id":"L-5","shortUrl":"https://pag.link/L-5","price":"11000"})"});
    std::string retorno;
    ASSERT_EQ(cielo.ConsultarLinkPagamento("500", retorno), "OK");
    const auto g = pedidos();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].caminho, "/api/oauth/token");
    // The user name appears without the blanks it is stored with, joined to the password by a
    // colon and encoded, as HTTP Basic requires.
    EXPECT_EQ(g[0].cabecalho("Authorization"), "Basic " + net::base64(std::string("cliente:") + kSenhaApi));
    EXPECT_EQ(g[0].corpo, "{}");
    EXPECT_EQ(g[1].cabecalho("Authorization"), std::string("Bearer ") + kTokenNovo);
    EXPECT_EQ(v("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), kTokenNovo);
    // 1/96 of a day is 15 minutes. The token lasts 1200 seconds, 20 minutes, so the stored
    // validity may be up to 5 minutes short of that and still pass.
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_API WHERE VALIDADE_TOKEN > SYSDATE + 1/96"), 1);
    // The token request writes no log row; the link query writes one.
    EXPECT_EQ(logs(), 1);
    // The price came as the text "11000" in this reply and is recorded as 110, the same as a
    // numeric price.
    EXPECT_EQ(ultimoHistorico(500), "A 1 110 null https://pag.link/L-5");
}

// A service may hand out the current token again, and this must count as a successful renewal
// rather than as no change made.
TEST_F(Checkout, RenewalAnsweringTheSameTokenKeepsIt) {
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = SYSDATE - 1");
    pedido(505, 1, "L-6", "ON-6", "P");
    servico.rota("POST", "/api/oauth/token",
                 {.corpo = std::string(R"({"access_token":")") + kToken + R"(","expires_in":600})"});
    servico.rota("GET", "/api/products/L-6", {.corpo = R"({"id":"L-6","shortUrl":"https://pag.link/L-6","price":1})"});
    std::string retorno;
    ASSERT_EQ(cielo.ConsultarLinkPagamento("505", retorno), "OK");
    EXPECT_EQ(v("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), kToken);
    // at() throws if the second request is missing, so the test fails cleanly instead of reading
    // past the end.
    EXPECT_EQ(pedidos().at(1).cabecalho("Authorization"), std::string("Bearer ") + kToken);
}

TEST_F(Checkout, FailedRenewalSendsNothing) {
    const std::vector<std::pair<const char*, net::testing::Resposta>> casos = {
        {"refused", {.status = 401, .corpo = R"({"error":"invalid_client"})"}},
        {"no token in the reply", {.status = 200, .corpo = R"({"token_type":"bearer"})"}},
    };
    // A Null validity is treated like an expired one, so the operation asks for a token first.
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL");
    pedido(510, 1, "L-51", "ON-51", "P");
    for (const auto& [nome, resposta] : casos) {
        SCOPED_TRACE(nome);
        servico.limpaRequisicoes();
        servico.rota("POST", "/api/oauth/token", resposta);
        std::string retorno;
        EXPECT_EQ(cielo.ExcluirLinkPagamento("510", retorno), "Falha ao gerar novo token.");
        const auto g = pedidos();
        // The only request is the one for the token; the deletion must not go out with the old
        // one. The order keeps its link, and the stored token is not overwritten by the failure.
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].caminho, "/api/oauth/token");
        EXPECT_EQ(col(510, "ID_LINK"), "L-51");
        EXPECT_EQ(historicos(510), 0);
    }
    EXPECT_EQ(v("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API").toString(), kToken);
}

// An empty 204 is a success for a deletion, whereas querying a link with an empty reply fails.
// Link and URL are cleared together, and the history gets code 5, cancelled, with no value because
// the reply has none.
TEST_F(Checkout, DeleteLinkEmptiesTheOrdersLink) {
    pedido(520, 1, "L-52", "ON-52", "P");
    servico.rota("DELETE", "/api/products/L-52", {.status = 204});
    std::string retorno;
    ASSERT_EQ(cielo.ExcluirLinkPagamento("520", retorno), "OK");
    EXPECT_EQ(pedidos().at(0).corpo, "");
    EXPECT_EQ(col(520, "ID_LINK"), "");
    EXPECT_EQ(col(520, "URL_LINK"), "");
    EXPECT_EQ(col(520, "CARTAO_SITUACAO"), "C");
    EXPECT_EQ(ultimoHistorico(520), "C 5 null null null");
}

// An operation whose resource row is missing answers "OK" without doing anything, so that result
// alone doesn't prove that a request was sent.
TEST_F(Checkout, ResourceNotEnabledLeavesTheOrderUntouched) {
    x("DELETE FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO IN ('ExcluirLinkPagamento', 'CriarLinkPagamento')");
    pedido(530, 1, "L-53", "ON-53", "P");
    // A stale reply the caller still holds must not be recorded.
    std::string retorno = R"({"id":"L-X","shortUrl":"https://x","price":1})";
    EXPECT_EQ(cielo.ExcluirLinkPagamento("530", retorno), "OK");
    EXPECT_EQ(cielo.CriarLinkPagamento("530", retorno), "OK");
    EXPECT_TRUE(pedidos().empty());
    EXPECT_EQ(col(530, "ID_LINK"), "L-53");
    EXPECT_EQ(col(530, "CARTAO_SITUACAO"), "P");
    EXPECT_EQ(historicos(530), 0);
    EXPECT_EQ(logs(), 0);
}

TEST_F(Checkout, PaymentByLinkIdGoneWhileValidOrLapsed) {
    // Still valid: the request fails and nothing is recorded.
    pedido(540, 1, "L-54", "ON-54", "P");
    // Five days of validity left: an empty 404 is then an error, because the link should still
    // exist.
    historico(540, "A", 110.0, 5);
    servico.rota("GET", "/api/products/L-54/payments", {.status = 404});
    std::string retorno;
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink("540", retorno),
              R"({"errorCode":"404","status":"Erro","message":"Erro ao executar "})");
    EXPECT_EQ(col(540, "CARTAO_SITUACAO"), "P");
    EXPECT_EQ(historicos(540), 1);

    // Lapsed: recorded as cancelled (code 4), the order number kept.
    pedido(541, 1, "L-55", "ON-55", "P");
    // Same reply from the server, but the validity ended five days ago. This history row alone
    // turns the failure into a recorded expiry.
    historico(541, "A", 110.0, -5);
    servico.rota("GET", "/api/products/L-55/payments", {.status = 404});
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink("541", retorno), "OK");
    EXPECT_EQ(col(541, "SITUACAO"), "C");
    EXPECT_EQ(col(541, "CARTAO_SITUACAO"), "C");
    // The made-up reply has an empty orderNumber, which must not overwrite the one already stored.
    EXPECT_EQ(col(541, "ORDER_NUMBER_LINK"), "ON-55");
    EXPECT_FALSE(col(541, "DATA_ALTERACAO").empty());
    EXPECT_EQ(ultimoHistorico(541), "C 4 0 null null");
    // Replication mode must read as off once the operation is over, or later writes on the same
    // session would still run under it.
    EXPECT_EQ(n("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL"), 0);
}

TEST_F(Checkout, PaymentByLinkIdPaidTakesTheOrderNumber) {
    // The order starts without an order number; this query is where it gets one, and capture and
    // cancellation need it.
    pedido(550, 1, "L-56", "", "P");
    servico.rota("GET", "/api/products/L-56/payments",
                 {.status = 200,
                  .corpo = R"({"productId":"L-56","orders":[{"orderNumber":"ON-NOVO","payment":)"
                           R"({"createdDate":"2026-12-01T10:00:00Z","status":"Paid","price":"5050"}}]})"});
    std::string retorno;
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink("550", retorno), "OK");
    EXPECT_EQ(col(550, "ORDER_NUMBER_LINK"), "ON-NOVO");
    EXPECT_EQ(col(550, "SITUACAO"), "A");
    EXPECT_EQ(col(550, "CARTAO_SITUACAO"), "A");
    // The price "5050" is cents given as text and becomes 50,5. The row has operation P, where the
    // query by order number records F for a paid order.
    EXPECT_EQ(ultimoHistorico(550), "P 2 50,5 null null");

    // No orders yet: nothing recorded.
    servico.rota("GET", "/api/products/L-56/payments", {.status = 200, .corpo = R"({"orders":[]})"});
    // An empty order list means that nobody has paid yet: the result is a success, and the history
    // keeps the single row from before.
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink("550", retorno), "OK");
    EXPECT_EQ(historicos(550), 1);
}

// The request itself succeeds with 200, so the log row exists, but there is nothing to record and
// the operation reports the empty reply.
TEST_F(Checkout, EmptyReplyFailsTheWriter) {
    pedido(560, 1, "L-57", "ON-57", "P");
    servico.rota("GET", "/api/products/L-57", {.status = 200});
    std::string retorno;
    EXPECT_EQ(cielo.ConsultarLinkPagamento("560", retorno), "Retorno da API vazio. Por favor verifique.");
    EXPECT_EQ(historicos(560), 0);
    EXPECT_EQ(logs(), 1);
}

TEST_F(Checkout, NoSecretInLogRowsOrResults) {
    // Forces a renewal, so that both the password and a fresh token pass through the client in one
    // operation.
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = SYSDATE - 1");
    pedido(570, 1, "L-58", "ON-58", "P");
    servico.rota("POST", "/api/oauth/token",
                 {.status = 200, .corpo = std::string(R"({"access_token":")") + kTokenNovo + R"(","expires_in":60})"});
    // A server that echoes the credentials it was sent.
    servico.rota("GET", "/api/products/L-58",
                 {.status = 400, .corpo = std::string("token ") + kTokenNovo + " senha " + kSenhaApi});
    std::string retorno;
    const std::string r = cielo.ConsultarLinkPagamento("570", retorno);
    EXPECT_EQ(r.find(kTokenNovo), std::string::npos) << r;
    EXPECT_EQ(retorno.find(kTokenNovo), std::string::npos) << retorno;
    // In SQLite joining a Null gives Null, which would empty the whole text and let the searches
    // below pass without checking anything, hence the NVL on each column.
    const auto linhas = sessao->query("SELECT NVL(JSON_ENVIO, '') || NVL(JSON_RETORNO, '') || "
                                      "NVL(MENSAGEM_RETORNO, '') || NVL(IDENTIFICADOR, '') FROM VELTA_MAT.INTEGRACAO_LOG");
    // The token request, which carries the password, writes no row; the one row belongs to the
    // failed link query.
    ASSERT_EQ(linhas.rows.size(), 1u);
    const std::string t = linhas.rows[0][0].toString();
    EXPECT_EQ(t.find(kTokenNovo), std::string::npos) << t;
    EXPECT_EQ(t.find(kSenhaApi), std::string::npos) << t;
    // The encoded pair reveals the password as plainly as the text does, so it is searched for
    // too.
    EXPECT_EQ(t.find(net::base64(std::string("cliente:") + kSenhaApi)), std::string::npos);
}

TEST_F(Checkout, WithoutTheModulesConnection) {
    modulo.reset();
    TVortalixCheckoutConn conn;
    // The inner catch checks the message and throws again, because EXPECT_THROW needs to see the
    // exception itself.
    EXPECT_THROW(
        {
            try {
                conn.FDConnection();
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Não foi possível conectar ao banco de dados.");
                throw;
            }
        },
        std::exception);
    std::string retorno;
    // The connection object throws, but an operation turns the same failure into its result text,
    // so callers of the client need no catch for it.
    EXPECT_EQ(cielo.ConsultarLinkPagamento("100", retorno), "Não foi possível conectar ao banco de dados.");
}

// The demo holds an order in each card situation; its authorised order is
// invoiced below its pre-authorised value and captured through the checkout
// for the invoice's value (a token asked for first).
TEST(CheckoutDemo, OrdersInEachCardSituationAndACapture) {
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
    auto opcoes = suitedb::testing::opcoesDemoPequena(kSenhaAna);
    opcoes.dataBase = core::Clock::today();
    suitedb::testing::DemoPequena demo(opcoes);
    net::testing::ServicoFalso servico;
    {
        // The demo's API row is redirected to the fake server by the owner, in a block of its own,
        // before the user's session is opened.
        db::sqlite::Session dono = demo.dono();
        dono.execute("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = :1 WHERE NOME = 'CieloCheckout'",
                     {Variant(servico.url("/checkout/"))});
    }
    auto sessao = demo.entra("DEMO", kPapel);
    // Declared after the session, so it is destroyed before the session whose handle it uses.
    db::Database modulo(framework::kConexaoModulo);
    modulo.adopt(sessao.handle());
    std::string situacoes;
    for (const auto& r : sessao.query("SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE ID_ESPECIE_COBRANCA IS "
                                      "NOT NULL ORDER BY SEQUENCIAL_PEDIDO")
                             .rows)
        situacoes += r[0].toString();
    // One letter per order, joined in key order: four orders with a charge kind, each in a
    // different situation.
    EXPECT_EQ(situacoes, "PARC");
    const auto a = sessao.query("SELECT SEQUENCIAL_PEDIDO, ORDER_NUMBER_LINK FROM VELTA_VEN.PEDIDO "
                                "WHERE CARTAO_SITUACAO = 'A' AND ID_ESPECIE_COBRANCA IS NOT NULL");
    ASSERT_EQ(a.rows.size(), 1u);
    servico.rota("POST", "/checkout/oauth/token",
                 {.corpo = R"({"access_token":"demo-token-1","token_type":"bearer","expires_in":1200})"});
    // The path is built from the order number found in the demo, so the route holds whichever
    // order is the authorised one.
    servico.rota("PUT", "/checkout/orders/" + a.rows[0][1].toString() + "/capture", {.corpo = R"({"status":2})"});
    TCieloCheckout cielo;
    std::string retorno;
    EXPECT_EQ(cielo.CapturarTransacao(a.rows[0][0].toString(), retorno), "OK");
    // The token request comes first and the capture second, which is why the amount is read from
    // index 1.
    ASSERT_EQ(servico.requisicoes().size(), 2u);
    // The invoice total is summed here from the receivables independently of the client, to
    // compare with what it sent.
    const double fatura =
        sessao
            .selectValue("SELECT SUM(T.VALOR) FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER "
                         "R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER WHERE R.SEQUENCIAL_PEDIDO = :1",
                         {a.rows[0][0]})
            .toDouble();
    // Without a positive total, the comparison of the amount would prove nothing about an invoice.
    ASSERT_GT(fatura, 0);
    // Rounding matters when turning a double into cents: 19.99 * 100 lies just below 1999 and a
    // plain cast would give 1998.
    EXPECT_EQ(servico.requisicoes()[1].consulta, "amount=" + std::to_string(std::llround(fatura * 100)));
    EXPECT_EQ(sessao
                  .selectValue("SELECT OPERACAO FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :1 "
                               "ORDER BY ID_HISTORICO_TRANSACAO_CARTAO DESC",
                               {a.rows[0][0]})
                  .toString(),
              "V");
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

} // namespace
