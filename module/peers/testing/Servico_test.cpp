// What the stand-ins share: the addresses of their rows, the checks of their
// requests' logins and documents.
#include <gtest/gtest.h>

#include "net/http.h"
#include "peers/testing/Servico.h"

namespace peers::testing {
namespace {

TEST(Servico, PortAndPathOfTheRowsAddresses) {
    struct Caso {
        const char* url;
        int porta;
        const char* base;
    } casos[] = {
        {"http://127.0.0.1:8098/checkout/", 8098, "/checkout/"},
        {"http://localhost:8091/webhooks", 8091, "/webhooks/"},
        {" http://127.0.0.1:8095/sivirafull/Service.asmx ", 8095, "/sivirafull/Service.asmx/"},
        {"http://127.0.0.1/x/", 0, "/x/"},    // no port
        {"https://127.0.0.1:8098/", 0, "/"},  // not served by a stand-in
        {"http://10.0.0.1:8098/a", 0, "/a/"}, // another host
        {"http://127.0.0.1:99999/", 0, "/"},
        {"http://127.0.0.1:8093?x=1", 8093, "/"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(PortaLocal(c.url), c.porta) << c.url;
        EXPECT_EQ(CaminhoBase(c.url), c.base) << c.url;
    }
    // Rows may share a port under different paths; two different ports count as none.
    EXPECT_EQ(PortaUnica({"http://127.0.0.1:8093/a/", "http://127.0.0.1:8093/b/"}), 8093);
    EXPECT_EQ(PortaUnica({"http://127.0.0.1:8093/a/", "http://127.0.0.1:8094/b/"}), 0);
    EXPECT_EQ(PortaUnica({}), 0);
}

TEST(Servico, PathsAfterTheBaseAndTheirParts) {
    std::string resto;
    EXPECT_TRUE(AposBase("/checkout/orders/9/capture", "/checkout/", resto));
    EXPECT_EQ(resto, "orders/9/capture");
    EXPECT_EQ(Partes(resto), (std::vector<std::string>{"orders", "9", "capture"}));
    // The base also matches without its final "/", but only as a whole segment, so "/checkoutx"
    // stays out.
    EXPECT_TRUE(AposBase("/checkout", "/checkout/", resto));
    EXPECT_EQ(resto, "");
    EXPECT_FALSE(AposBase("/checkoutx/orders", "/checkout/", resto));
    EXPECT_FALSE(AposBase("/outro/", "/checkout/", resto));
    EXPECT_EQ(Partes("a//b/"), (std::vector<std::string>{"a", "b"}));
}

TEST(Servico, CpfCheckDigitsAndLogins) {
    // For 310410496 the weights 10 to 2 sum to 128, remainder 7 by 11, digit 4; with that 4 and
    // weights 11 to 2 the sum is 164, remainder 10, digit 1.
    for (const char* bom : {"310.410.496-41", "31041049641", "545.682.469-89"}) EXPECT_TRUE(CpfValido(bom)) << bom;
    // Eleven equal digits satisfy the arithmetic and are refused by their own rule; "3104104964"
    // is one digit short.
    for (const char* ruim : {"310.410.496-40", "11111111111", "3104104964", "", "abc"})
        EXPECT_FALSE(CpfValido(ruim)) << ruim;

    RequisicaoGravada q;
    q.cabecalhos = {{"Authorization", "Basic " + net::base64("vortalix:s3nha")}};
    EXPECT_TRUE(BasicConfere(q, "vortalix", "s3nha"));
    EXPECT_FALSE(BasicConfere(q, "vortalix", "s3nhA"));
    EXPECT_FALSE(BasicConfere(q, "outro", "s3nha"));
    EXPECT_EQ(Bearer(q), "");
    // Header name and scheme match in any case, and blanks around the token are dropped.
    q.cabecalhos = {{"authorization", "bearer  tok-1 "}};
    EXPECT_EQ(Bearer(q), "tok-1");
    EXPECT_FALSE(BasicConfere(q, "vortalix", "s3nha"));
    EXPECT_TRUE(MesmoSegredo("abc", "abc"));
    EXPECT_FALSE(MesmoSegredo("abc", "abcd"));
    EXPECT_FALSE(MesmoSegredo("", "a"));
    EXPECT_NE(NovoToken("t-"), NovoToken("t-"));
}

} // namespace
} // namespace peers::testing
