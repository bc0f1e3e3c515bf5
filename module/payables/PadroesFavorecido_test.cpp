// The payee defaults of a modality row after its bank's configuration.
#include "PadroesFavorecido.h"

#include <gtest/gtest.h>

namespace {

using namespace modalidade_banco;

// Supplier and payee carry different texts, so an expected value shows which of the two it came
// from. The default "0" stands for a title without a payee; the tests pass "7" for one that has a
// payee.
TituloFavorecido titulo(const std::string& favorecido = "0") {
    TituloFavorecido t;
    t.titulo = {{"RAZAO_SOCIAL_FORNECEDOR", "FORNECEDOR SA"}, {"TIPO_PESSOA_FORNECEDOR", "J"},
                {"CGC_FORNECEDOR", "11222333000181"},        {"CODIGO_FAVORECIDO", favorecido},
                {"CGC_FAVORECIDO", "98765432100"},           {"RAZAO_FAVORECIDO", "FAVORECIDO LTDA"},
                {"CODIGO_BANCO_FAVORECIDO_CCE", "237"},      {"AGENCIA_FAVORECIDO_CCE", "1234"},
                {"CONTA_FAVORECIDO_CCE", "55555"},           {"DIGITO_AGENCIA_CCE", "5"},
                {"DIGITO_CONTA_FAVORECIDO_CCE", "X"}};
    return t;
}

// Each case compares the whole returned map, so an extra column fails as surely as a missing one.
// An empty map means that nothing is written, while a column mapped to "" is a write that clears.
TEST(PadroesFavorecido, ANewRowTakesTheSupplierWhereThePayeeIsShownAndLosesItWhereHidden) {
    struct Caso {
        const char* nome;
        bool insere, nomeVisivel, dadosVisiveis, nomeOculto, dadosOcultos;
        Linha linha;
        Linha esperado;
    };
    // In "typed values stay" the row has no person kind, yet none is expected: once the CNPJ/CPF
    // is filled, the kind is not taken from the supplier on its own. In "name shown, data hidden"
    // the kind is cleared although the row never held it, because kind and number are cleared as a
    // pair. The last case differs from the clearing one in that the row is not new, and that alone
    // keeps its text.
    const Caso casos[] = {
        {"new row, both shown", true, true, true, false, false, {},
         {{"RAZAO_SOCIAL_FAVORECIDO", "FORNECEDOR SA"}, {"TIPO_PESSOA_FAVORECIDO", "J"},
          {"CNPJ_CPF_FAVORECIDO", "11222333000181"}}},
        {"typed values stay", true, true, true, false, false,
         {{"RAZAO_SOCIAL_FAVORECIDO", "OUTRO"}, {"CNPJ_CPF_FAVORECIDO", "1"}}, {}},
        {"edited row keeps its own", false, true, true, false, false, {}, {}},
        {"new row of a hidden payee clears what it had", true, false, false, true, true,
         {{"RAZAO_SOCIAL_FAVORECIDO", "OUTRO"}, {"TIPO_PESSOA_FAVORECIDO", "F"}, {"CNPJ_CPF_FAVORECIDO", "1"}},
         {{"RAZAO_SOCIAL_FAVORECIDO", ""}, {"TIPO_PESSOA_FAVORECIDO", ""}, {"CNPJ_CPF_FAVORECIDO", ""}}},
        {"name shown, data hidden", true, true, false, false, true, {{"CNPJ_CPF_FAVORECIDO", "1"}},
         {{"RAZAO_SOCIAL_FAVORECIDO", "FORNECEDOR SA"}, {"TIPO_PESSOA_FAVORECIDO", ""}, {"CNPJ_CPF_FAVORECIDO", ""}}},
        {"edited hidden row is not cleared", false, false, false, true, true, {{"RAZAO_SOCIAL_FAVORECIDO", "OUTRO"}},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SituacaoFavorecido s;
        s.insere = c.insere;
        s.nomeVisivel = c.nomeVisivel;
        s.dadosVisiveis = c.dadosVisiveis;
        s.nomeOculto = c.nomeOculto;
        s.dadosOcultos = c.dadosOcultos;
        EXPECT_EQ(PadroesFavorecido(c.linha, s, titulo()), c.esperado);
    }
}

// Unlike a typed name, bank data already in the row does not hold: 341 and 999 give way to the
// payee's 237 and 55555. The agency and both digits, absent from the row, are written too.
TEST(PadroesFavorecido, ANewRowOfATitleWithAPayeeTakesThePayeesAccountOverTheSuppliers) {
    SituacaoFavorecido s;
    s.insere = true;
    s.nomeVisivel = s.dadosVisiveis = true;
    const Linha linha = {{"CODIGO_BANCO_FORNECEDOR", "341"}, {"CONTA_CORRENTE_FORNECEDOR", "999"}};
    const Linha l = PadroesFavorecido(linha, s, titulo("7"));
    // at() throws for a column that was not written, so a missing default fails the test instead
    // of reading as empty.
    EXPECT_EQ(l.at("CODIGO_BANCO_FORNECEDOR"), "237");
    EXPECT_EQ(l.at("CODIGO_AGENCIA_FORNECEDOR"), "1234");
    EXPECT_EQ(l.at("CONTA_CORRENTE_FORNECEDOR"), "55555");
    EXPECT_EQ(l.at("DIGITO_AGENCIA_FORNECEDOR"), "5");
    EXPECT_EQ(l.at("DIGITO_CONTA_FORNECEDOR"), "X");
    EXPECT_EQ(l.at("RAZAO_SOCIAL_FAVORECIDO"), "FAVORECIDO LTDA");
    EXPECT_EQ(l.at("CNPJ_CPF_FAVORECIDO"), "98765432100");
    // The same title and row, no longer new, must yield no write at all.
    s.insere = false;
    EXPECT_TRUE(PadroesFavorecido(linha, s, titulo("7")).empty());
}

TEST(PadroesFavorecido, ItauDrawerAndPayerFollowThePayeeAndTheCompany) {
    SituacaoFavorecido s;
    s.insere = true;
    s.painelItau = s.nomeVisivel = s.dadosVisiveis = true;
    // Without a payee the new row's payee is the supplier, and the drawer is expected to follow
    // it.
    TituloFavorecido t = titulo();
    t.empresaAchada = true;
    t.empresaRazao = "EMPRESA PAGADORA";
    t.empresaTipo = "J";
    t.empresaCgc = "00111222000133";
    Linha l = PadroesFavorecido({}, s, t);
    EXPECT_EQ(l.at("RAZAO_SOCIAL_SACADOR"), "FORNECEDOR SA");
    EXPECT_EQ(l.at("CNPJ_CPF_SACADOR"), "11222333000181");
    EXPECT_EQ(l.at("TIPO_PESSOA_SACADOR"), "J");
    EXPECT_EQ(l.at("RAZAO_SOCIAL_PAGADOR"), "EMPRESA PAGADORA");
    EXPECT_EQ(l.at("CNPJ_CPF_PAGADOR"), "00111222000133");
    // A stored drawer and payer stay; a company not found writes no payer.
    t.empresaAchada = false;
    // The company's texts are still set in t, so the absent payer shows that empresaAchada
    // decides, not whether the texts are empty.
    l = PadroesFavorecido({{"RAZAO_SOCIAL_SACADOR", "S"}, {"CNPJ_CPF_SACADOR", "1"}}, s, t);
    EXPECT_EQ(l.count("RAZAO_SOCIAL_SACADOR"), 0u);
    EXPECT_EQ(l.count("CNPJ_CPF_SACADOR"), 0u);
    EXPECT_EQ(l.count("RAZAO_SOCIAL_PAGADOR"), 0u);
}

} // namespace
