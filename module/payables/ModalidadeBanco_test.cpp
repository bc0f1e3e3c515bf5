// The bank tab of a paying bank, the refusal of a paying bank without a
// layout and what the supplier copy writes.
#include "ModalidadeBanco.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace modalidade_banco;

// Bank 237 appears with four layouts because it is the one bank whose tab depends on it; "cnab
// 240" in lower case must land on the plain tab. Bank 41 with "CNAB 240" proves that other banks
// ignore the layout.
TEST(ModalidadeBanco, EachPayingBankShowsItsTab) {
    struct Caso {
        long long banco;
        const char* leiaute;
        const char* tab; // nullptr: no tab
    };
    const Caso casos[] = {
        {1, "", "TabBrasil"},           {33, "", "TabSantander"},      {41, "CNAB 240", "tabBanrisul"},
        {237, "PAGFOR", "TabBradesco"}, {237, "", "TabBradesco"},      {237, "CNAB 240", "TabBradescoCNAB240"},
        {237, "cnab 240", "TabBradesco"}, {341, "", "TabItau"},       {356, "", "TabReal"},
        {399, "", "TabHSBC"},           {409, "", "TabUnibanco"},      {422, "", "tabSafra"},
        {637, "", "tabSofisa"},         {745, "", "TabCitibank"},      {756, "", "TbSSicoob"},
        {0, "", nullptr},               {104, "CNAB 240", nullptr},
    };
    for (const Caso& c : casos) {
        // Adds bank and layout to a failure message, since all cases share the same expectations.
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.leiaute);
        const auto t = TabDoBanco(c.banco, c.leiaute);
        if (!c.tab) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        // ASSERT leaves the test here, before the next line would dereference an empty optional.
        ASSERT_TRUE(t.has_value());
        EXPECT_STREQ(t->nome, c.tab);
    }
}

// Names must be unique because the slip and bill lookups use them as keys and stop at the first
// match.
TEST(ModalidadeBanco, TheThirteenTabsHaveDistinctNamesAndACaption) {
    std::set<std::string> nomes;
    for (const TabBanco& t : Tabs()) {
        // insert reports false in second when the name is already in the set, which exposes a
        // duplicate.
        EXPECT_TRUE(nomes.insert(t.nome).second) << t.nome;
        EXPECT_FALSE(std::string(t.caption).empty()) << t.nome;
    }
    EXPECT_EQ(nomes.size(), 13u);
}

TEST(ModalidadeBanco, APayingBankWithABlankLayoutIsRefused) {
    EXPECT_TRUE(BancoPagadorAceito("PAGFOR"));
    EXPECT_TRUE(BancoPagadorAceito(" CNAB 240 "));
    EXPECT_FALSE(BancoPagadorAceito(""));
    EXPECT_FALSE(BancoPagadorAceito("   "));
}

// Covers the three outcomes: a key with its kind is copied, either one blank yields Nada, and
// another bank or form yields Conta whether or not a key is given.
TEST(ModalidadeBanco, TheSupplierCopyTakesTheKeyOnlyWhenThereIsOne) {
    struct Caso {
        long long banco;
        const char* forma;
        const char* tipo;
        const char* chave;
        Copia copia;
    };
    const Caso casos[] = {
        {341, "45", "03", "12345678909", Copia::Chave}, {237, "47", "02", "a@b.com", Copia::Chave},
        {41, "45", "01", "+5551999990000", Copia::Chave}, {637, "45", "04", "k", Copia::Chave},
        {341, "47", "", "", Copia::Nada},              {237, "45", "03", "  ", Copia::Nada},
        {41, "45", "", "chave", Copia::Nada},           {341, "01", "", "", Copia::Conta},
        {1, "45", "03", "12345678909", Copia::Conta},   {756, "47", "", "", Copia::Conta},
        {422, "03", "", "", Copia::Conta},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.forma + " [" + c.chave + "]");
        EXPECT_EQ(CopiaFornecedor(c.banco, c.forma, c.tipo, c.chave), c.copia);
    }
}

} // namespace
