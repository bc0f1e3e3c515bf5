// The demo's three trip-monitoring providers, as the trip-monitoring screen
// sends, resolves and cancels the demo's loads through them: each load moves
// through the states the provider answers, and a wrong login or application
// code stops at the provider.
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "peers/testing/DemoServicos.h"
#include "peers/testing/Pedido.h"
#include "ui/testing/scripted_backend.h"

namespace peers::testing {
namespace {

using core::Variant;

class Monitoramento : public DemoServicos {
protected:
    // Clears the application code even after tests that never set it, which unsetenv accepts. Left
    // in place, it would carry over to later tests of the same process.
    void TearDown() override {
        ::unsetenv("VELTA_NOTASENTRADA_TRAFEGUS_APP");
        DemoServicos::TearDown();
    }
    // The screen as the e-document screen prepares it for a load, then one button.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(int empresa, int romaneio) {
        auto t = std::make_unique<TF_IntegracaoMonitoramentoViagens>(nullptr);
        t->vCodigoEmpresa = empresa;
        t->vSequencialRomaneio = romaneio;
        // The event is called by hand, after the company and load are set, so that it runs with
        // both in place.
        t->FormShow(t.get());
        return t;
    }
    void envia(TF_IntegracaoMonitoramentoViagens& t) { t.btn_EnviaClick(nullptr); }
    void resolve(TF_IntegracaoMonitoramentoViagens& t) { t.btnCorrigeClick(nullptr); }
    void cancela(TF_IntegracaoMonitoramentoViagens& t) {
        // The answer is scripted before the click because the question comes up inside
        // btnCancelaClick.
        ui.onMessage("Atenção! Confirma o cancelamento?!").answer(ui::mrYes);
        t.btnCancelaClick(nullptr);
    }
    // Joins the log entries with nothing between them. Tests search the result for a message and
    // print it when a check fails, so that a failure shows what the form logged.
    static std::string linhas(const TF_IntegracaoMonitoramentoViagens& t) {
        std::string r;
        for (const auto& l : t.memoRetorno->logLines()) r += l.text;
        return r;
    }
    // The column name is joined into the SQL because a bind can only stand for a value; callers
    // pass literal names. The load number is bound.
    std::string romaneio(int seq, const std::string& coluna) {
        return valor("SELECT " + coluna + " FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :1", {Variant(seq)})
            .toString();
    }
    // A null status reads as 0, so an unsent load compares equal to 0 either way. The other
    // numbers depend on the provider: after a cancellation Trafegus leaves 3, while for Pathfind 3
    // is a released route and a cancellation goes back to 0.
    int status(int seq) {
        return valor("SELECT NVL(STATUS_MONITORAMENTO, '0') FROM VELTA_VEN.ROMANEIO "
                     "WHERE SEQUENCIAL_ROMANEIO = :1",
                     {Variant(seq)})
            .toInt();
    }

    ui::testing::ScriptedBackend ui;
};

// Trafegus: the demo's load 101 of company 1, with a carrier and an invoice in typing.
class Trafegus : public Monitoramento {
protected:
    void SetUp() override {
        // The base comes first because it creates the demo that dono() writes to.
        Monitoramento::SetUp();
        ::setenv("VELTA_NOTASENTRADA_TRAFEGUS_APP", "101", 1);
        dono("UPDATE VELTA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = (SELECT MIN(SEQUENCIAL_TRANSPORTADORA) "
             "FROM VELTA_VEN.TRANSPORTADORA) WHERE SEQUENCIAL_ROMANEIO = 101");
        // MIN without GROUP BY yields exactly one row, so one invoice is inserted however many
        // orders the load has, tied to the order with the lowest number.
        dono("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, "
             "TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, VALOR_TOTAL) SELECT 990101, 1, 990101, 'D', 1, "
             "MIN(SEQUENCIAL_PEDIDO), 1520.4 FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 101");
    }
};

TEST_F(Trafegus, TheLoadBecomesATripThatIsUpdatedAndCancelled) {
    serve(CriaTrafegus);
    sessao();
    auto t = tela(1, 101);
    envia(*t);
    EXPECT_TRUE(t->vViagemFaturada) << linhas(*t);
    EXPECT_EQ(status(101), 2) << linhas(*t);
    EXPECT_NE(linhas(*t).find("Viagem enviado com sucesso!"), std::string::npos);
    const std::string viagem = romaneio(101, "ID_VIAGEM_TRAFEGUS");
    // atoll gives 0 for an empty text, so a trip id that was never stored fails this check too.
    EXPECT_GT(std::atoll(viagem.c_str()), 7000) << viagem;
    // The provider's codes of the vehicle and the driver stay on their rows.
    EXPECT_FALSE(valor("SELECT E.ID_INTEGRACAO_TRAFEGUS FROM VELTA_FRO.EQUIPAMENTO E JOIN VELTA_VEN.ROMANEIO R "
                       "ON R.CODIGO_VEICULO = E.CODIGO_EQUIPAMENTO WHERE R.SEQUENCIAL_ROMANEIO = 101")
                     .isNull());
    EXPECT_FALSE(valor("SELECT F.ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO F JOIN VELTA_VEN.ROMANEIO R "
                       "ON R.CODIGO_MOTORISTA = F.CODIGO_FUNCIONARIO WHERE R.SEQUENCIAL_ROMANEIO = 101")
                     .isNull());

    // A second form for the same load: it has to find the trip through the database, not through
    // fields left over from sending.
    auto c = tela(1, 101);
    cancela(*c);
    EXPECT_EQ(status(101), 3) << linhas(*c);
    EXPECT_NE(linhas(*c).find("Viagem Cancelada com sucesso!"), std::string::npos) << linhas(*c);
}

TEST_F(Trafegus, AnotherApplicationCodeIsRefusedAndTheLoadStaysUnsent) {
    serve(CriaTrafegus);
    ::setenv("VELTA_NOTASENTRADA_TRAFEGUS_APP", "999", 1);
    sessao();
    auto t = tela(1, 101);
    envia(*t);
    EXPECT_EQ(status(101), 0);
    EXPECT_FALSE(t->vViagemFaturada);
    EXPECT_NE(linhas(*t).find("Aplicação não autorizada (X-App-Trafegus)."), std::string::npos) << linhas(*t);
}

// Pathfind: the demo's load 102 of company 2, whose orders carry route ROTA-102.
class Pathfind : public Monitoramento {
protected:
    void SetUp() override {
        Monitoramento::SetUp();
        // Only company 2 is switched to this layout; the other companies keep the one the demo
        // gave them.
        dono("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P' WHERE CODIGO_EMPRESA = 2");
    }
};

TEST_F(Pathfind, TheRouteIsConfirmedReleasedAndReverted) {
    serve(CriaPathfind);
    sessao();
    auto t = tela(2, 102);
    envia(*t);
    EXPECT_EQ(status(102), 2) << linhas(*t);
    EXPECT_NE(linhas(*t).find("Carregamento de Pedidos confirmado"), std::string::npos) << linhas(*t);
    auto r = tela(2, 102);
    resolve(*r);
    EXPECT_EQ(status(102), 3) << linhas(*r);
    EXPECT_NE(linhas(*r).find("Processo de Liberação de Viagem Concluído"), std::string::npos);
    auto c = tela(2, 102);
    cancela(*c);
    EXPECT_EQ(status(102), 0) << linhas(*c);
    EXPECT_NE(linhas(*c).find("Liberação de Viagem Cancelada"), std::string::npos);
}

TEST_F(Pathfind, AnotherPasswordGetsNoTokenAndARouteOfNoOrderIsUnknown) {
    serve(CriaPathfind);
    dono("UPDATE VELTA_MAT.INTEGRACAO_API SET SENHA = 'outra-senha' WHERE NOME = 'Pathfind'");
    sessao();
    auto t = tela(2, 102);
    envia(*t);
    EXPECT_EQ(status(102), 0);
    EXPECT_NE(linhas(*t).find("Operador, usuário ou chave inválidos."), std::string::npos) << linhas(*t);

    // Puts the right password back and clears the stored token, so that the second form has no
    // earlier token to reuse.
    dono("UPDATE VELTA_MAT.INTEGRACAO_API SET SENHA = :1, TOKEN = NULL WHERE NOME = 'Pathfind'", {Variant(kSenha)});
    dono("UPDATE VELTA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = 'ROTA-OUTRA' WHERE SEQUENCIAL_ROMANEIO = 102");
    auto o = tela(2, 102);
    envia(*o);
    EXPECT_EQ(status(102), 0);
    EXPECT_NE(linhas(*o).find("Rota ROTA-OUTRA não encontrada."), std::string::npos) << linhas(*o);
}

// Ravex: the medium demo's load 103 of company 3.
class Ravex : public Monitoramento {
protected:
    // Replaces the base SetUp instead of calling it, because the size has to be chosen before the
    // demo is built. The role password is therefore set here again.
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        auto opcoes = suitedb::testing::opcoesDemoPequena(kSenha);
        opcoes.tamanho = suitedb::demo::tamanhoPorNome("medium");
        demo_ = std::make_unique<suitedb::testing::DemoPequena>(opcoes);
    }
};

TEST_F(Ravex, TheInvoicedTripAndItsDeliveriesAreRegisteredThenCancelled) {
    serve(CriaRavex);
    sessao();
    auto t = tela(3, 103);
    envia(*t);
    EXPECT_NE(linhas(*t).find("Viagem Faturada enviada com sucesso"), std::string::npos) << linhas(*t);
    EXPECT_NE(linhas(*t).find("Notas Fiscal Concluída"), std::string::npos) << linhas(*t);
    EXPECT_GE(std::atoll(romaneio(103, "ID_VIAGEM_MONITORAMENTO").c_str()), 50000);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 103 "
                    "AND ID_ENTREGA_MONITORAMENTO IS NOT NULL")
                  .toInt(),
              2);
    // Sent again, the trip is found and nothing is registered twice.
    auto d = tela(3, 103);
    // The form has to recognise the stored trip and deliveries; the two messages below show that
    // it took that path.
    envia(*d);
    EXPECT_NE(linhas(*d).find("Viagem Faturada encontrada"), std::string::npos) << linhas(*d);
    EXPECT_NE(linhas(*d).find("já está integrado com Ravex"), std::string::npos) << linhas(*d);

    auto c = tela(3, 103);
    cancela(*c);
    EXPECT_NE(linhas(*c).find("Viagem Faturada cancelada com sucesso"), std::string::npos) << linhas(*c);
    // Read with valor rather than romaneio(), which returns text and would lose the difference
    // between null and empty.
    EXPECT_TRUE(
        valor("SELECT ID_VIAGEM_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 103").isNull());
    // Counts over the orders of every load, so no delivery id may remain anywhere in the demo.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE ID_ENTREGA_MONITORAMENTO IS NOT NULL").toInt(), 0);
}

// Ravex's route planning as the routing screen's requests reach it on the
// small demo: the registrations answer their new id and refuse a body
// without what they need, the carrier the database knows is found by its
// masked CNPJ (its "/" sent encoded), the day's route carries the order known
// there on its vehicle, and a routing is cancelled.
TEST_F(Monitoramento, ARavexRegistraOQueARoteirizacaoEnviaEDevolveARotaPlanejada) {
    auto& http = serve(CriaRavex);
    sessao();
    const std::string base = "/monitoramento/X/";
    const auto token = nlohmann::json::parse(
        Pede({.metodo = "POST",
              .url = http.url(base + "token"),
              .corpo = "grant_type=password&username=vortalix&password=" + std::string(kSenha),
              .tipo = "application/x-www-form-urlencoded"})
            .text)["access_token"]
                           .get<std::string>();
    const std::string placa =
        valor("SELECT MIN(E.PLACA) FROM VELTA_FRO.EQUIPAMENTO E JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = "
              "E.CODIGO_EMPRESA WHERE P.LAYOUT_INTEGRACAO = 'X' AND E.ID_INTEGRACAO_RAVEX IS NOT NULL")
            .toString();
    const std::string pedido = valor("SELECT MIN(SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO WHERE "
                                     "ID_INTEGRACAO_RAVEX IS NOT NULL AND SEQUENCIAL_ROMANEIO IS NULL")
                                   .toString();
    // An empty plate or order would make the later searches meaningless, so the test stops here.
    ASSERT_FALSE(placa.empty());
    ASSERT_FALSE(pedido.empty());
    struct Caso {
        const char* metodo;
        std::string caminho;
        std::string corpo;
        int status;
        std::string trecho; // in the reply
    };
    const Caso casos[] = {
        {"POST", "tipos-veiculo", R"({"nome":"TRUCK","peso":"48"})", 200, R"("success":true)"},
        {"POST", "tipos-veiculo", R"({"peso":"48"})", 200, "Informe nome"},
        {"GET", "transportadoras/11.444.777%2F0001-61", "", 200, R"("cnpjCpf":"11444777000161")"},
        {"GET", "transportadoras/99.999.999%2F0001-91", "", 404, "não encontrada"},
        {"POST", "veiculos", R"({"placa":"ABC 1D23","tipoVeiculoId":"7"})", 200, R"("success":true)"},
        {"POST", "veiculos", R"({"placa":"ABC 1D23"})", 200, "Informe a placa e o tipo"},
        {"GET", "estados?sigla=PR&pais=Brasil", "", 200, R"("sigla":"PR")"},
        {"GET", "cidades?estadoId=&nome=Londrina", "", 200, R"("nome":"Londrina")"},
        {"POST", "pedidos", R"({"numero":"1","pontoReferenciaId":"9"})", 200, R"("success":true)"},
        {"POST", "pedidos/0/itens", R"({"produtoId":"1","quantidade":"2"})", 404, "não encontrado"},
        {"GET", "rotas?pDataInicial=2026-01-01T00:00:00.000Z&pDataFinal=2026-01-02T00:00:00.000Z", "", 200,
         R"("veiculo":{"Placa":")" + placa + "\"}"},
        {"GET", "rotas", "", 400, "pDataInicial"},
        {"PUT", "roteirizacoes/12/cancelar", "{}", 200, "Roteirização 12 cancelada"},
        {"PUT", "roteirizacoes/12/pedidos/cancelar", "{}", 200, "Pedidos da roteirização 12 cancelada"},
        {"PUT", "roteirizacoes/0/cancelar", "{}", 404, "não encontrada"},
    };
    for (const Caso& c : casos) {
        // A content type is sent only with a body.
        const auto r = Pede({.metodo = c.metodo,
                             .url = http.url(base + c.caminho),
                             .corpo = c.corpo,
                             .tipo = c.corpo.empty() ? "" : "application/json",
                             .bearer = token});
        // EXPECT lets the remaining rows run after a failure. Missing fields are often answered
        // with status 200, so the reply text is what tells a refusal from a registration.
        EXPECT_EQ(r.status, c.status) << c.metodo << " " << c.caminho << ": " << r.text;
        EXPECT_NE(r.text.find(c.trecho), std::string::npos) << c.metodo << " " << c.caminho << ": " << r.text;
    }
    // The route's orders: the order known at Ravex that is on no load.
    const auto rotas = nlohmann::json::parse(
        Pede({.url = http.url(base + "rotas?pDataInicial=a&pDataFinal=b"), .bearer = token}).text);
    // ASSERT, because the next request indexes the first route and needs it to exist.
    ASSERT_EQ(rotas["data"].size(), 1u) << rotas.dump();
    const auto itens = Pede({.url = http.url(base + "rotas/" + rotas["data"][0]["id"].dump() + "/itens"),
                             .bearer = token});
    // The closing brace pins the whole number: order 12 would not match a reply that holds 123.
    EXPECT_NE(itens.text.find(R"("pedido":{"numero":)" + pedido + "}"), std::string::npos) << itens.text;
    // Without the token nothing of it answers.
    EXPECT_EQ(Pede({.url = http.url(base + "rotas?pDataInicial=a&pDataFinal=b")}).status, 401);
}

} // namespace
} // namespace peers::testing
