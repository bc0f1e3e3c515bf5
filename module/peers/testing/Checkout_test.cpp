// The demo's card checkout, as the module's card payment links use it on the
// demo's orders: the token, the link paid on its page, the payment queries,
// the capture and the void, and what it refuses.
#include <gtest/gtest.h>

#include "integrations/Cielo_API_Checkout.h"
#include "peers/testing/DemoServicos.h"
#include "peers/testing/Pedido.h"

namespace peers::testing {
namespace {

using core::Variant;

// Bears the same name as the service class in Checkout.cpp. The two do not clash because each is
// in the unnamed namespace of its own file.
class Checkout : public DemoServicos {
protected:
    // The demo's order of the checkout in that card situation.
    std::string pedido(const char* cartao) {
        // The lowest number makes the choice the same in each run. The tests use "A" for
        // authorised, "R" for denied and "P" for a link not yet paid.
        return valor("SELECT MIN(SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO WHERE CARTAO_SITUACAO = :1",
                     {Variant(cartao)})
            .toString();
    }
    // A column name cannot be a bound parameter, so it is joined into the text; the order number
    // is bound.
    std::string coluna(const std::string& seq, const std::string& nome) {
        return valor("SELECT " + nome + " FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1", {Variant(seq)})
            .toString();
    }
    // The latest history row of the order: operation and status.
    std::string ultimo(const std::string& seq) {
        // The two columns come joined by a space, so "V 2" is operation V with status 2, the
        // checkout's code for paid.
        return valor("SELECT OPERACAO || ' ' || STATUS FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO "
                     "WHERE ID_HISTORICO_TRANSACAO_CARTAO = (SELECT MAX(ID_HISTORICO_TRANSACAO_CARTAO) "
                     "FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :1)",
                     {Variant(seq)})
            .toString();
    }
};

TEST_F(Checkout, TheDemosPaidOrderIsQueriedAndCapturedAndTheDeniedOneIsNot) {
    serve(CriaCheckout);
    sessao();
    const std::string pago = pedido("A"), negado = pedido("R");
    TCieloCheckout cielo;
    std::string retorno;
    EXPECT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber(pago, retorno), "OK") << retorno;
    EXPECT_EQ(ultimo(pago), "F 2");
    // The query had to ask for a token first, and the module keeps it in the API's row.
    EXPECT_FALSE(valor("SELECT TOKEN FROM VELTA_MAT.INTEGRACAO_API WHERE NOME = 'CieloCheckout'").isNull());
    EXPECT_EQ(cielo.CapturarTransacao(pago, retorno), "OK") << retorno;
    EXPECT_EQ(ultimo(pago), "V 2");
    // The refusal must also leave the order's card situation alone, which the next line checks.
    EXPECT_EQ(cielo.CapturarTransacao(negado, retorno), "Erro ao capturar a transação: Transação não autorizada");
    EXPECT_EQ(coluna(negado, "CARTAO_SITUACAO"), "R");
}

// Follows one order through its whole life, each step resting on the one before: its card
// situation goes from P to A on payment and to C on the void.
TEST_F(Checkout, ALinkPaidOnItsPageIsAuthorisedThenCapturedVoidedAndDeleted) {
    auto& http = serve(CriaCheckout);
    sessao();
    const std::string seq = pedido("P");
    TCieloCheckout cielo;
    std::string retorno;
    ASSERT_EQ(cielo.CriarLinkPagamento(seq, retorno), "OK") << retorno;
    const std::string link = coluna(seq, "ID_LINK");
    const std::string pagina = coluna(seq, "URL_LINK");
    EXPECT_EQ(link.rfind("LNK-", 0), 0u) << link;
    // The module stores the shortUrl of the answer, which must be the very address that serves the
    // page.
    EXPECT_EQ(pagina, http.url("/checkout/pagar/" + link));
    // Not paid yet: the payments of the link are none, and nothing is recorded.
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(seq, retorno), "OK") << retorno;
    EXPECT_EQ(coluna(seq, "CARTAO_SITUACAO"), "P");

    // The payer opens the link's page and pays with the demo's card.
    EXPECT_NE(Pede({.url = pagina}).text.find("Pagar com o cartão de demonstração"), std::string::npos);
    const auto paga = Pede({.metodo = "POST", .url = pagina});
    EXPECT_NE(paga.text.find("Pagamento autorizado"), std::string::npos) << paga.text;

    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(seq, retorno), "OK") << retorno;
    EXPECT_EQ(coluna(seq, "CARTAO_SITUACAO"), "A");
    EXPECT_EQ(coluna(seq, "ORDER_NUMBER_LINK").rfind("ORD-", 0), 0u);
    // The checkout answers with the word "Authorized", and the history keeps its number, 7.
    EXPECT_EQ(ultimo(seq), "P 7");
    EXPECT_EQ(cielo.CapturarTransacao(seq, retorno), "OK") << retorno;
    EXPECT_EQ(ultimo(seq), "V 2");
    // The order is already captured here, so this covers the void from status 2, not only from 7.
    EXPECT_EQ(cielo.CancelarTransacao(seq, retorno), "OK") << retorno;
    EXPECT_EQ(coluna(seq, "CARTAO_SITUACAO"), "C");
    EXPECT_EQ(ultimo(seq), "C 5");
    // A paid link is not changed any more; deleted, it is gone.
    const std::string alteracao = cielo.AtualizarLinkPagamento(seq, retorno);
    EXPECT_NE(alteracao.find("já foi pago"), std::string::npos) << alteracao;
    EXPECT_EQ(cielo.ExcluirLinkPagamento(seq, retorno), "OK") << retorno;
    EXPECT_EQ(Pede({.url = pagina}).status, 404);
}

TEST_F(Checkout, AnotherPasswordGetsNoTokenAndNoTokenGetsNothing) {
    auto& http = serve(CriaCheckout);
    dono("UPDATE VELTA_MAT.INTEGRACAO_API SET SENHA = 'outra-senha' WHERE NOME = 'CieloCheckout'");
    sessao();
    TCieloCheckout cielo;
    std::string retorno;
    EXPECT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber(pedido("A"), retorno), "Falha ao gerar novo token.");
    // The order x does not exist, yet the answer is 401 and not 404: the token is checked before
    // anything is looked up.
    for (const char* caminho : {"/checkout/products", "/checkout/orders/x"}) {
        const auto r = Pede({.url = http.url(caminho)});
        EXPECT_EQ(r.status, 401) << caminho;
        EXPECT_NE(r.text.find("Token de acesso"), std::string::npos) << r.text;
    }
}

// A link's product object: what the checkout refuses, each with its reason.
TEST_F(Checkout, ALinkWithoutItsRequiredFieldsIsRefused) {
    auto& http = serve(CriaCheckout);
    const auto t = nlohmann::json::parse(Pede({.metodo = "POST",
                                               .url = http.url("/checkout/oauth/token"),
                                               .corpo = "{}",
                                               .tipo = "application/json",
                                               .basic = net::BasicCredentials{"vortalix", kSenha}})
                                             .text);
    ASSERT_TRUE(t.contains("access_token"));
    // The same 20 minutes as kValidadeToken in Checkout.cpp; the two must change together.
    EXPECT_EQ(t["expires_in"], 1200);
    // A body that passes all the checks. Price and weight are texts of digits, which the checkout
    // reads as well as numbers.
    const nlohmann::json bom = {
        {"Type", "Asset"},  {"name", "Pedido (1)"},           {"description", "x"},         {"price", "12345"},
        {"weight", "1000"}, {"shipping", {{"type", "Free"}}}, {"SoftDescriptor", "Pedido1"}};
    // Each case replaces one member of the good body, so a refusal can only come from that member.
    // An empty name leaves the body whole and expects the link to be created. The price "12,50" is
    // refused for its comma, and the descriptor of 17 characters passes the limit of 13.
    struct Caso {
        const char* membro;
        nlohmann::json valor;
        int status;
        const char* trecho;
    } casos[] = {
        {"", nullptr, 201, "\"shortUrl\""},
        {"Type", "Coisa", 400, "Type deve ser"},
        {"name", " ", 400, "Informe o nome"},
        {"price", "0", 400, "maior que zero"},
        {"price", "12,50", 400, "centavos"},
        {"shipping", nlohmann::json::object(), 400, "shipping.type"},
        {"SoftDescriptor", "PedidoMuitoLongo1", 400, "13 caracteres"},
    };
    for (const auto& caso : casos) {
        // A fresh copy for each case keeps one replaced member from carrying over into the next.
        nlohmann::json j = bom;
        if (*caso.membro) j[caso.membro] = caso.valor;
        const auto r = Pede({.metodo = "POST",
                             .url = http.url("/checkout/products"),
                             .corpo = j.dump(),
                             .tipo = "application/json",
                             .bearer = t["access_token"].get<std::string>()});
        EXPECT_EQ(r.status, caso.status) << caso.membro;
        EXPECT_NE(r.text.find(caso.trecho), std::string::npos) << caso.membro << ": " << r.text;
    }
}

} // namespace
} // namespace peers::testing
