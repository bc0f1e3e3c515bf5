// The integration registry and log, the webhook connection and the
// reclassification webhook against a fake receiver on 127.0.0.1.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConexaoPropria.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoRegistro.h"
#include "integrations/Webhooks_API_Conn.h"
#include "integrations/Webhooks_API_Reclassificacao.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"
#include "suitedb/users.h"

namespace {

using core::Variant;
using net::testing::Resposta;

// SetUp gives the same value to the environment variable and to ANA's session, because the
// connection that TConexao opens has to enable the role again by itself.
constexpr const char* kPapel = "Papel-Teste-9";
constexpr const char* kSenhaAna = "Senha-Da-Ana-1";
// The fixture stores user and password with a stray blank, so the header check in the status test
// shows that both are trimmed.
constexpr const char* kUsuarioApi = "usuario-da-api";
constexpr const char* kSenhaApi = "senha-da-api-secreta";
constexpr const char* kCaminho = "webhooks/reclassificacao";
// The registered address ends in "/api/" and the resource path is relative, so a request must
// arrive at the two joined.
const std::string kRota = std::string("/api/") + kCaminho;

// The module's connection adopted from an authenticated session of ANA (as the
// host hands it over), the registry row "VortalixWebhooks" / "Reclassificacao"
// pointing at the fake receiver, and the role password in the module's setting.
class Webhooks : public ::testing::Test {
protected:
    // The order matters: the database must exist before the user, the user before the session, and
    // the session before the module connection that adopts its handle. The registry rows come
    // last, since they are inserted through that session.
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        suitedb::create(caminho);
        {
            // The owner's session ends with this block, before ANA connects.
            db::sqlite::Session dono = suitedb::openOwner(caminho, {});
            suitedb::createUser(dono, "ANA", kSenhaAna, true, suitedb::testing::kTestIterations);
        }
        sessao.emplace(suitedb::connect(caminho, "ANA", kSenhaAna, suitedb::testing::withRolePassword(kPapel)));
        // The name is how the code under test finds the module's connection, so this object must
        // exist before a TConexao is built.
        modulo = std::make_unique<db::Database>(framework::kConexaoModulo);
        // Both objects now work on one handle, so statements run through sessao take part in a
        // transaction started on modulo.
        modulo->adopt(sessao->handle());
        api(1, "VortalixWebhooks", servico.url("/api/"));
        recurso(1, 1, "Reclassificacao", kCaminho);
    }
    void TearDown() override {
        // The clock is global, and a test may have installed a lambda that refers to its own local
        // variables; it must go before the next test asks for the time.
        core::Clock::set(nullptr);
        // The module connection borrows the session's handle, so it is released first.
        modulo.reset();
        sessao.reset();
        ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    }

    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { sessao->execute(sql, binds); }
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return sessao->selectValue(sql, binds);
    }
    // Without a url the column is Null, which the lookups treat as an API that cannot be used. The
    // blanks around user and password are deliberate.
    void api(int id, const std::string& nome, const std::optional<std::string>& url) {
        executa("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                "VALUES (:1, :2, :3, :4, :5)",
                {Variant(id), Variant(nome), url ? Variant(*url) : Variant(), Variant(std::string(" ") + kUsuarioApi),
                 Variant(std::string(kSenhaApi) + " ")});
    }
    // The service path lives in the column STORED_PROCEDURE.
    void recurso(int id, int idApi, const std::string& nome, const std::string& caminhoRecurso) {
        executa("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                "STORED_PROCEDURE) VALUES (:1, :2, :3, :4)",
                {Variant(id), Variant(idApi), Variant(nome), Variant(caminhoRecurso)});
    }

    // A log row as the tests see it: resolve is 1 while the call is still pending and 0 once it is
    // settled, and resolvidoPor is the id of the later row that settled it.
    struct Linha {
        long long id;
        std::string identificador, chave, situacao, envio, retorno, mensagem;
        int resolve;
        std::optional<long long> resolvidoPor;
    };
    // Sorted by id, so an index equals the order of writing. The rows are read on the module's
    // session, which finds them because the webhook connection commits its own at once.
    std::vector<Linha> logs() {
        std::vector<Linha> r;
        for (const auto& l : sessao
                                 ->query("SELECT ID_INTEGRACAO_LOG, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, "
                                         "JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO, ID_RESOLVE_INTEGRACAO "
                                         "FROM VELTA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG")
                                 .rows)
            r.push_back({l[0].toInt64(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(),
                         l[5].toString(), l[6].toString(), l[7].toInt(),
                         l[8].isNull() ? std::nullopt : std::optional<long long>(l[8].toInt64())});
        return r;
    }

    // One RequestJson of the reclassification resource; the raised message,
    // when there is one, in `erro`.
    std::string chama(const std::string& chave, const std::string& metodoLog, const std::string& retorno, int& status,
                      std::string* erro = nullptr) {
        // Each call gets a fresh connection, opened outside the try block: failing to open it
        // breaks the test instead of passing for an error of the request.
        TConexao c;
        // The nested braces make an object with one member, {"id":1}, which is the text the log
        // checks expect.
        nlohmann::ordered_json corpo = {{"id", 1}};
        try {
            return c.RequestJson("VortalixWebhooks", "I", kCaminho, chave, corpo, status, metodoLog, retorno);
        } catch (const core::Exception& e) {
            // Written only when something was raised; after a normal return the caller's string
            // still holds its former text.
            if (erro) *erro = e.what();
            return "<erro>";
        }
    }

    // The folder is declared first because the next member's initialiser uses it, and so it is
    // also destroyed last, after the session on the file inside it.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    std::optional<db::sqlite::Session> sessao;
    std::unique_ptr<db::Database> modulo;
    net::testing::ServicoFalso servico;
};

// These functions need no database, which is why the test does without the fixture.
TEST(Registro, OutcomeOperationWordsAndLocalErrorObject) {
    // The rows sit on the edges of the ranges: 299 still succeeds and 300 is pending at the
    // client, 414 is the last known client status and 511 the last known server status. 415, 512
    // and 0 fall outside and are unknown, yet stay to be resolved.
    struct Caso {
        int status;
        const char* situacao;
        const char* ultima;
        int resolve;
    } casos[] = {
        {200, "Integração Concluida", "Integração OK", 0},
        {299, "Integração Concluida", "Integração OK", 0},
        {300, "Integração Pendente (Cliente)", "Integração com pendências", 1},
        {414, "Integração Pendente (Cliente)", "Integração com pendências", 1},
        {415, "ERRO DESCONHECIDO", "Integração com pendências", 1},
        {500, "Integração Pendente (Servidor)", "Integração com pendências", 1},
        {511, "Integração Pendente (Servidor)", "Integração com pendências", 1},
        {512, "ERRO DESCONHECIDO", "Integração com pendências", 1},
        {0, "ERRO DESCONHECIDO", "Integração com pendências", 1},
        {10061, "Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1},
    };
    for (const auto& k : casos) {
        const auto d = integracoes::DesfechoPorStatus(k.status);
        EXPECT_EQ(d.situacao, k.situacao) << k.status;
        EXPECT_EQ(d.ultimaMensagem, k.ultima) << k.status;
        EXPECT_EQ(d.resolve, k.resolve) << k.status;
    }
    // Only the first letter counts, so "Update" is read as "U". A letter without a word of its own
    // and the empty text both end at "PATCH".
    const std::pair<const char*, const char*> operacoes[] = {{"I", "INCLUSÃO"}, {"Update", "ALTERAÇÃO"},
                                                             {"G", "CONSULTA"}, {"D", "EXCLUSÃO"},
                                                             {"P", "PATCH"},    {"", "PATCH"}};
    for (const auto& [letra, palavra] : operacoes)
        EXPECT_EQ(integracoes::PalavraOperacao(integracoes::IndiceOperacao(letra)), palavra) << letra;
    // An empty identifier leaves the operation word alone, without a leading blank.
    EXPECT_EQ(integracoes::IdentificadorLog("", 0), "INCLUSÃO");
    EXPECT_EQ(integracoes::IdentificadorLog("Pedido 5", 3), "Pedido 5 EXCLUSÃO");
    EXPECT_EQ(integracoes::RetornaOperacao("D"), "delete");
    EXPECT_EQ(integracoes::RetornaOperacao("Inserir"), "insert");
    EXPECT_EQ(integracoes::RetornaOperacao("U"), "update");
    // An unknown letter means "update" here, unlike the log's operation word, and an empty
    // operation raises instead of falling back.
    EXPECT_EQ(integracoes::RetornaOperacao("X"), "update");
    EXPECT_THROW(integracoes::RetornaOperacao(""), core::Exception);
    // Quotes inside the message are escaped, and "errorCode" is the text "404" although no status
    // is passed in.
    EXPECT_EQ(integracoes::JsonErro("falhou \"x\""), R"({"errorCode":"404","status":"Erro","message":"falhou \"x\""})");
    EXPECT_EQ(integracoes::RetornaHeadJson("Doc", "insert", "42").dump(),
              R"({"documento":"Doc","operacao":"insert","id_integracao":42})");
    // The id is sent as a number, so text that is not numeric becomes 0.
    EXPECT_EQ(integracoes::RetornaHeadJson("Doc", "insert", "abc").dump(),
              R"({"documento":"Doc","operacao":"insert","id_integracao":0})");
}

// The second API has a resource but no address, which separates a missing resource from an API
// that cannot be called.
TEST_F(Webhooks, LookupsNameTheApiByAFragmentAndNeedItsAddress) {
    api(2, "OutraApi", std::nullopt);
    recurso(2, 2, "Token", "auth/token");
    TConexao c;
    EXPECT_TRUE(c.RecursoHabilitado("vortalix", "RECLASSIFICACAO"));
    // "Token" exists, but under the other API: a resource counts only for the API it belongs to.
    EXPECT_FALSE(c.RecursoHabilitado("vortalix", "Token"));
    EXPECT_FALSE(c.RecursoHabilitado("OutraApi", "Token")); // no address
    EXPECT_EQ(c.RetornaNomeServico("VortalixWebhooks", "reclassificacao"), kCaminho);
    // A resource that is not registered gives back its own name as the path instead of raising.
    EXPECT_EQ(c.RetornaNomeServico("VortalixWebhooks", "NaoExiste"), "NaoExiste");
    EXPECT_EQ(c.RetornaOperacao("X"), "update");
}

// Without the switch "N" the body is returned as it came. The exception is the empty body of the
// 403, for which a local error object with the status and its text is built; its "errorCode" still
// reads "404".
TEST_F(Webhooks, EachHttpStatusGivesItsOutcomeRowAndResult) {
    struct Caso {
        int status;
        const char* corpo;
        const char* situacao;
        const char* resultado;
    } casos[] = {
        {200, R"({"status":"OK","message":"feito"})", "Integração Concluida", R"({"status":"OK","message":"feito"})"},
        {300, "movido", "Integração Pendente (Cliente)", "movido"},
        {415, "tipo", "ERRO DESCONHECIDO", "tipo"},
        {500, R"({"erro":"servidor"})", "Integração Pendente (Servidor)", R"({"erro":"servidor"})"},
        {403, "", "Integração Pendente (Cliente)",
         R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})"},
    };
    int chave = 0;
    for (const auto& k : casos) {
        servico.rota("POST", kRota, {.status = k.status, .corpo = k.corpo});
        // A value no reply can have, so the check below proves that the call sets it.
        int status = -1;
        std::string erro;
        // The key grows with each round, so no row closes an earlier one and the number of rows
        // equals the number of calls.
        EXPECT_EQ(chama(std::to_string(++chave), "I", "S", status, &erro), k.resultado) << k.status << erro;
        EXPECT_EQ(status, k.status);
        const auto l = logs();
        ASSERT_EQ(l.size(), static_cast<std::size_t>(chave));
        EXPECT_EQ(l.back().situacao, k.situacao) << k.status;
        EXPECT_EQ(l.back().chave, std::to_string(chave));
        EXPECT_EQ(l.back().identificador, "INCLUSÃO");
        EXPECT_EQ(l.back().envio, R"({"id":1})");
        EXPECT_EQ(l.back().resolve, k.status == 200 ? 0 : 1);
        // A refused request is logged without the error body.
        EXPECT_EQ(l.back().retorno, k.status == 200 ? k.corpo : "");
    }
    const auto pedido = servico.requisicoes().at(0);
    EXPECT_EQ(pedido.metodo, "POST");
    EXPECT_EQ(pedido.cabecalho("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(pedido.cabecalho("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(pedido.cabecalho("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // User and password read trimmed, sent with the first request.
    EXPECT_EQ(pedido.cabecalho("Authorization"), "Basic " + net::base64(std::string(kUsuarioApi) + ":" + kSenhaApi));
}

// The rule under test: a new call closes the open row that has the same resource, identifier and
// key, and notes its own id there. A call that closes an older row leaves the resource's pointer
// and last message alone.
TEST_F(Webhooks, ALaterCallSupersedesTheOpenRowsOfItsResourceIdentifierAndKey) {
    double agora = core::encodeDateTime(2026, 3, 1, 10, 0, 0);
    // Captured by reference, so raising agora later moves the clock for the code under test. The
    // unit is the day.
    core::Clock::set([&] { return agora; });
    // The replies are used up one per request, four failures and then a success.
    servico.sequencia("POST", kRota,
                      {{.status = 500, .corpo = "1"},
                       {.status = 500, .corpo = "2"},
                       {.status = 500, .corpo = "3"},
                       {.status = 500, .corpo = "4"},
                       {.corpo = R"({"status":"OK","message":""})"}});
    int status = 0;
    chama("7", "I", "S", status); // row 1: key 7, open; sets the pointer
    agora += 1.0;
    chama("8", "I", "S", status); // row 2: another key, open
    chama("7", "U", "S", status); // row 3: another operation word, open
    chama("7", "I", "S", status); // row 4: closes row 1
    chama("7", "I", "S", status); // row 5: success, closes row 4
    const auto l = logs();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0].resolve, 0);
    // The fourth call repeats the key "7" and the word "INCLUSÃO" of the first, so it takes over
    // that row even though it fails itself.
    EXPECT_EQ(l[0].resolvidoPor, l[3].id);
    // Nobody called again with the key "8", so this row stays pending.
    EXPECT_EQ(l[1].resolve, 1);
    EXPECT_FALSE(l[1].resolvidoPor);
    EXPECT_EQ(l[2].identificador, "ALTERAÇÃO");
    EXPECT_EQ(l[2].resolve, 1);
    EXPECT_EQ(l[3].resolve, 0);
    EXPECT_EQ(l[3].resolvidoPor, l[4].id);
    // Settled by its own success, not by a later call, hence no id of another row.
    EXPECT_EQ(l[4].resolve, 0);
    EXPECT_FALSE(l[4].resolvidoPor);
    EXPECT_EQ(l[4].situacao, "Integração Concluida");
    // Rows 2 and 3 closed nothing, so they moved the pointer; rows 4 and 5 did
    // not, and the last message stays that of the pending call.
    EXPECT_EQ(
        valor("SELECT ULTIMA_MENSAGEM FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 1").toString(),
        "Integração com pendências");
    // The clock went from 1 to 2 March before the second call, so this date shows that the pointer
    // moved after the first. Calls four and five share the same time; it is the message above that
    // shows the success did not touch the resource.
    EXPECT_DOUBLE_EQ(
        valor("SELECT PONTEIRO_INTEGRACAO FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 1")
            .toDateTime(),
        core::encodeDateTime(2026, 3, 2, 10, 0, 0));
}

TEST_F(Webhooks, TheFirstSuccessfulCallSetsThePointerAndAnUnregisteredServiceLogsNothing) {
    // Four tenths of a second are added as a fraction of a day. The pointer is expected at
    // 10:00:00 exactly, so it is kept in whole seconds.
    core::Clock::set([] { return core::encodeDateTime(2026, 3, 1, 10, 0, 0) + 0.4 / 86400.0; });
    servico.rota("POST", kRota, {.corpo = R"({"status":"OK","message":""})"});
    servico.rota("POST", "/api/outro/caminho", {.corpo = R"({"status":"OK","message":""})"});
    int status = 0;
    chama("1", "I", "S", status);
    EXPECT_EQ(valor("SELECT ULTIMA_MENSAGEM FROM VELTA_MAT.INTEGRACAO_RECURSO").toString(), "Integração OK");
    EXPECT_DOUBLE_EQ(valor("SELECT PONTEIRO_INTEGRACAO FROM VELTA_MAT.INTEGRACAO_RECURSO").toDateTime(),
                     core::encodeDateTime(2026, 3, 1, 10, 0, 0));
    {
        TConexao c;
        // This path has no registry row. The request is sent and its reply checked as usual; only
        // the log is left out, so two requests stand against one row.
        EXPECT_EQ(c.RequestJson("VortalixWebhooks", "I", "outro/caminho", "2", {{"a", 1}}, status, "I", "N"), "OK");
    }
    EXPECT_EQ(logs().size(), 1u);
    EXPECT_EQ(servico.requisicoes().size(), 2u);
}

// Under "N" the reply must be an object with "status" and "message", and a status other than "OK"
// turns into an exception.
TEST_F(Webhooks, TheJsonConventionUnderTheSwitchN) {
    int status = 0;
    std::string erro;
    // "mensagem" is read as "message".
    servico.rota("POST", kRota, {.corpo = R"({"status":"OK","mensagem":"recebido"})"});
    EXPECT_EQ(chama("1", "I", "N", status, &erro), "OK") << erro;
    auto l = logs();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].situacao, "Integração Concluida");
    // The log keeps the reply in its normalised form, with the member already renamed.
    EXPECT_EQ(l[0].retorno, R"({"status":"OK","message":"recebido"})");

    // Another status: its message is raised; the call's row and the failure's row.
    servico.rota("POST", kRota, {.corpo = R"({"status":"ERRO","message":"produto inexistente"})"});
    // One call, two rows: the HTTP exchange succeeded with 200 and is logged as concluded, then
    // the refusal inside the reply is logged as a failure of its own. The count goes from 1 to 3.
    EXPECT_EQ(chama("2", "I", "N", status, &erro), "<erro>");
    EXPECT_EQ(erro, "produto inexistente");
    l = logs();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1].situacao, "Integração Concluida");
    EXPECT_EQ(l[2].situacao, "Integração Pendente (Cliente)"); // status 404
    EXPECT_EQ(l[2].resolve, 1);
    EXPECT_EQ(l[2].retorno, integracoes::JsonErro("produto inexistente"));
    EXPECT_EQ(l[2].mensagem, integracoes::JsonErro("produto inexistente"));

    // Without the switch the reply is the result.
    EXPECT_EQ(chama("3", "I", "S", status), R"({"status":"ERRO","message":"produto inexistente"})");

    // {} is malformed: one row with status 404 and the convention's message.
    servico.rota("POST", kRota, {.corpo = "{}"});
    // Emptied so that the text checked below can only come from this call.
    erro.clear();
    EXPECT_EQ(chama("4", "I", "N", status, &erro), "<erro>");
    EXPECT_NE(erro.find("Json fora do padrão"), std::string::npos) << erro;
    l = logs();
    // Three rows so far, one for the call with the key "3" and one for this one: a malformed reply
    // is logged once, not twice like a refusal.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[4].situacao, "Integração Pendente (Cliente)"); // status 404
    EXPECT_EQ(l[4].retorno, "{}");
    EXPECT_EQ(l[4].mensagem, erro);
}

TEST_F(Webhooks, NothingListeningLogsARefusedConnectionAndRaises) {
    // Holds a port on which nothing listens, so the connection is refused at once and no timeout
    // is needed.
    net::testing::PortaFechada fechada;
    executa("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = :1", {Variant(fechada.url("/api"))});
    int status = 0;
    std::string erro;
    EXPECT_EQ(chama("9", "I", "N", status, &erro), "<erro>");
    EXPECT_FALSE(erro.empty());
    const auto l = logs();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].situacao, "Conexão Recusada (Servidor não está online)");
    EXPECT_EQ(l[0].resolve, 1);
    // No reply was received, so the resource's message differs from that of a call the receiver
    // rejected.
    EXPECT_EQ(valor("SELECT ULTIMA_MENSAGEM FROM VELTA_MAT.INTEGRACAO_RECURSO").toString(), "Não Houve Integração");
}

// The error object is the return value even under "N": chama would give "<erro>" if it had been
// raised.
TEST_F(Webhooks, AnApiWithoutAddressIsTheLocalErrorWithoutRequestOrRow) {
    executa("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = NULL");
    int status = 0;
    EXPECT_EQ(chama("1", "I", "N", status), integracoes::JsonErro("URL API não informado."));
    EXPECT_TRUE(logs().empty());
    EXPECT_TRUE(servico.requisicoes().empty());
}

TEST_F(Webhooks, NoSecretReachesARowOrAResultOfAFailingRun) {
    // The encoded pair is searched for as well, since Base64 can be turned back into user and
    // password by anyone.
    const std::string basic = net::base64(std::string(kUsuarioApi) + ":" + kSenhaApi);
    // A receiver that echoes what it got, credentials included.
    servico.sequencia("POST", kRota,
                      {{.status = 401, .corpo = std::string("negado para Basic ") + basic + " / " + kSenhaApi},
                       {.corpo = std::string("eco ") + kSenhaApi},
                       {.corpo = std::string(R"({"status":"X","message":")") + kSenhaApi + "\"}"}});
    std::vector<std::string> resultados;
    int status = 0;
    std::string erro;
    for (int i = 0; i < 3; ++i) {
        resultados.push_back(chama("1", "I", "N", status, &erro));
        resultados.push_back(erro);
    }
    // The fourth way is an exception from the connection itself, whose text must not carry the
    // credentials either.
    net::testing::PortaFechada fechada;
    executa("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = :1", {Variant(fechada.url("/api"))});
    resultados.push_back(chama("1", "I", "N", status, &erro));
    resultados.push_back(erro);
    const auto l = logs();
    // Four calls must have left a row each at least; without this the loops below would pass on an
    // empty log.
    ASSERT_GE(l.size(), 4u);
    for (const auto& s : {std::string(kUsuarioApi), std::string(kSenhaApi), basic}) {
        for (const auto& r : l)
            for (const auto& t : {r.identificador, r.chave, r.situacao, r.envio, r.retorno, r.mensagem})
                EXPECT_EQ(t.find(s), std::string::npos) << t;
        for (const auto& r : resultados) EXPECT_EQ(r.find(s), std::string::npos) << r;
    }
}

// The module's session gets a company, a rolled back change and a committed one, and the second
// connection must show the user, role and company together with the committed value only.
TEST_F(Webhooks, TheConnectionOfItsOwnIsTheSameUserWithTheRoleAndSeesWhatTheModuleCommitted) {
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(3); END;");
    modulo->startTransaction();
    // Runs inside the transaction of modulo because both share one handle, so the rollback undoes
    // it.
    executa("UPDATE VELTA_MAT.INTEGRACAO_API SET DOMINIO = 'desfeito'");
    modulo->rollback();
    executa("UPDATE VELTA_MAT.INTEGRACAO_API SET DOMINIO = 'gravado'");
    auto propria = framework::AbreConexaoPropria("Teste");
    // The parameters can be read by whoever holds the connection, so the password must not stay
    // among them.
    EXPECT_FALSE(propria->hasParam("PASSWORD"));
    EXPECT_EQ(propria->paramValue("DEFAULT COMPANY"), "3");
    auto& s = propria->session();
    // A different handle proves a real second connection; an adopted one would pass most of the
    // checks that follow.
    EXPECT_NE(s.handle(), sessao->handle());
    EXPECT_EQ(s.state().user, "ANA");
    EXPECT_EQ(s.state().role, "VELTA_USER");
    EXPECT_EQ(s.selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").toInt(), 3);
    EXPECT_EQ(s.selectValue("SELECT DOMINIO FROM VELTA_MAT.INTEGRACAO_API").toString(), "gravado");
    // What it writes is there for the module's connection at once.
    propria->execute("UPDATE VELTA_MAT.INTEGRACAO_API SET DOMINIO = 'proprio'");
    EXPECT_EQ(valor("SELECT DOMINIO FROM VELTA_MAT.INTEGRACAO_API").toString(), "proprio");
}

TEST_F(Webhooks, TheConnectionOfItsOwnNeedsTheRolePassword) {
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    EXPECT_THROW(framework::AbreConexaoPropria("Teste"), core::Exception);
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", "senha-errada", 1);
    // Caught by hand rather than with EXPECT_THROW because the text matters too: it must not
    // repeat the password that was tried.
    try {
        framework::AbreConexaoPropria("Teste");
        ADD_FAILURE() << "connected with a wrong role password";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()).find("senha-errada"), std::string::npos) << e.what();
    }
}

// This variant takes the API's id as text instead of a fragment of its name, and works on a
// connection that the caller supplies.
TEST_F(Webhooks, TheCheckoutVariantNamesTheApiByItsIdAndItsWriterNeverFails) {
    api(2, "CieloCheckout", "https://checkout.exemplo/");
    recurso(2, 2, "CapturarTransacao", "v1/capturar");
    auto conexao = framework::AbreConexaoPropria("Checkout");
    EXPECT_TRUE(integracoes::RecursoHabilitadoCheckout(*conexao, "2", "capturartransacao"));
    // The resource belongs to API 2, so asking under API 1 finds nothing.
    EXPECT_FALSE(integracoes::RecursoHabilitadoCheckout(*conexao, "1", "CapturarTransacao"));
    EXPECT_EQ(integracoes::RetornaNomeServicoCheckout(*conexao, "2", "CAPTURARTRANSACAO"), "v1/capturar");
    EXPECT_EQ(integracoes::RetornaNomeServicoCheckout(*conexao, "2", "Token"), "Token");
    // The id must be numeric. Unlike an unknown resource, which falls back to its own name, this
    // raises.
    EXPECT_THROW(integracoes::RetornaNomeServicoCheckout(*conexao, "dois", "Token"), core::Exception);

    // Rows are never superseded by this writer, and every row moves the pointer.
    integracoes::GravarLogIntegracaoCheckout(*conexao, "2", "CapturarTransacao", 0, "", "{\"r\":1}", "{\"e\":1}", "P1",
                                             500);
    integracoes::GravarLogIntegracaoCheckout(*conexao, "2", "CapturarTransacao", 0, "Pedido", "{\"r\":2}", "{\"e\":2}",
                                             "P1", 201);
    integracoes::GravarLogIntegracaoCheckout(*conexao, "1", "CapturarTransacao", 0, "", "x", "y", "P1",
                                             200); // not registered
    // Three calls, two rows: the pair of API 1 and this resource is not registered, so the last
    // call leaves no trace.
    const auto l = logs();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].identificador, "INCLUSÃO");
    EXPECT_EQ(l[0].situacao, "Integração Pendente (Servidor)");
    EXPECT_EQ(l[0].resolve, 1);
    EXPECT_FALSE(l[0].resolvidoPor);
    // The writer takes the received text before the sent one, and the received text also fills the
    // message column.
    EXPECT_EQ(l[0].envio, "{\"e\":1}");
    EXPECT_EQ(l[0].retorno, "{\"r\":1}");
    EXPECT_EQ(l[0].mensagem, "{\"r\":1}");
    EXPECT_EQ(l[1].identificador, "Pedido INCLUSÃO");
    EXPECT_EQ(
        valor("SELECT ULTIMA_MENSAGEM FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 2").toString(),
        "Integração OK");
    // A failure inside the writer stays there.
    conexao->close();
    // With its connection closed the writer cannot store the row. It swallows the error, so a lost
    // log entry does not break the caller's own work.
    EXPECT_NO_THROW(
        integracoes::GravarLogIntegracaoCheckout(*conexao, "2", "CapturarTransacao", 0, "", "", "", "P2", 200));
    EXPECT_EQ(logs().size(), 2u);
}

// The connection is opened straight from its parameters and never adopts an authenticated session,
// so there is no login that a second connection could take over. That holds while it is open and
// after it is closed.
TEST(ConexaoPropria, AModuleConnectionThatWasNotAuthenticatedGrantsNone) {
    suitedb::testing::TempDir pasta;
    const std::string caminho = pasta.file("suite.db");
    suitedb::create(caminho);
    db::Database modulo(framework::kConexaoModulo);
    modulo.setParams({"SERVER NAME=" + caminho, "USER NAME=ANA"});
    modulo.open();
    EXPECT_THROW(framework::AbreConexaoPropria("Teste"), core::Exception);
    modulo.close();
    EXPECT_THROW(framework::AbreConexaoPropria("Teste"), core::Exception);
}

} // namespace
