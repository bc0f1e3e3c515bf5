/*
 * Checks the bank registry rules by calling them directly, mostly with tables of input and
 * expected answer. The new-bank tests go through valorNovo, which looks a column up in the shared
 * default list and answers Null when it is not there. That Null is what separates a column left
 * empty from one that starts at 0.
 */
#include "payables/CadastroBancos.h"

#include <gtest/gtest.h>

#include <map>

namespace {

core::Variant valorNovo(const std::string& coluna) {
    for (const auto& v : Pagar::ValoresNovoBanco())
        if (v.coluna == coluna) return v.valor;
    return core::Variant();
}

TEST(NovoBanco, StartsWithTheRegistryDefaults) {
    // A sample of the generated cheque columns stands for the rest: it takes in the line, the
    // plain column and both the CHEQUE2 and CHEQUE3 endings.
    const std::map<std::string, core::Variant> esperados = {
        {"BANCO_CORRESPONDENTE", 0},       {"TIPO_NUMERACAO_BOLETO", "B"},   {"NUMERO_DOCUMENTO_BOLETO", "T"},
        {"LINHA_VALOR", 0},                {"COLUNA_VALOR_CHEQUE3", 0},      {"COLUNA_EXTENSO2_CHEQUE2", 0},
        {"LINHA_NOMINAL", 0},              {"COLUNA_DATA", 0},               {"COLUNA_ANO_CHEQUE2", 0},
        {"QUANTIDADE_CHEQUES", 0},         {"IMPRESSAO_OITAVOS", 0},         {"LARGURA", 0},
        {"QUANTIDADE_LINHAS", 0},          {"ANO_QUANTIDADE_CASAS", 4},      {"DESCRICAO_VENCIMENTO", "BOM PARA "},
        {"LEIAUTE_PAGFOR", "CNAB 240"},    {"NUMERO_INICIAL_REMESSA_PAGFOR", 1}};
    for (const auto& [coluna, valor] : esperados) {
        // Adds the column name to a failure message, since the checks below do not name it.
        SCOPED_TRACE(coluna);
        const core::Variant v = valorNovo(coluna);
        // Ends the test at a column that has no default, before its text is compared.
        ASSERT_FALSE(v.isNull());
        EXPECT_EQ(v.toString(), valor.toString());
    }
}

TEST(NovoBanco, LeavesTheDueDatePositionsAndOtherColumnsEmpty) {
    // The due-date pair is absent because VENCIMENTO is not among the elements the list is
    // generated from; the other three are columns the user fills or that have no default.
    for (const char* c : {"LINHA_VENCIMENTO", "COLUNA_VENCIMENTO", "NOME", "CODIGO_ISPB", "SEQUENCIAL_CONTA_CORRENTE"})
        EXPECT_TRUE(valorNovo(c).isNull()) << c;
}

TEST(RemessaInicial, EmptyZeroOrNegativeIsStoredAsOne) {
    // Covers both forms of empty, Null and an empty text, then the values around the limit of 1,
    // and last a number held as text, which must come out as the integer 12.
    const struct {
        core::Variant entrada;
        int gravada;
    } casos[] = {{core::Variant(), 1}, {core::Variant(""), 1}, {core::Variant(0), 1},
                 {core::Variant(-5), 1}, {core::Variant(1), 1}, {core::Variant(37), 37}, {core::Variant("12"), 12}};
    for (const auto& c : casos) EXPECT_EQ(Pagar::RemessaInicialGravada(c.entrada), c.gravada) << c.entrada.toString();
}

TEST(TeclaIspb, DigitsAndBackspaceUpToEightCharacters) {
    // The pairs at 7 and 8 characters mark the limit: the eighth digit is taken and a ninth is
    // refused, while Backspace passes at 8 and also on an empty edit.
    const struct {
        char tecla;
        std::size_t tamanho;
        bool aceita;
    } casos[] = {{'0', 0, true},  {'9', 7, true},  {'5', 8, false}, {'\b', 8, true}, {'\b', 0, true},
                 {'a', 0, false}, {'Z', 3, false}, {'-', 1, false}, {' ', 0, false}, {'.', 2, false}};
    // The key is printed as its code, because Backspace would not show in the message.
    for (const auto& c : casos)
        EXPECT_EQ(Pagar::TeclaIspbAceita(c.tecla, c.tamanho), c.aceita) << int(c.tecla) << " at " << c.tamanho;
}

TEST(ProximaOrdem, CountsOnlyTheBarCodeRows) {
    using Pagar::OrdemCampo;
    const struct {
        std::vector<OrdemCampo> linhas;
        int proxima;
    } casos[] = {
        {{}, 1},
        {{{0, 1}, {0, 2}, {0, 3}}, 4},
        {{{1, 9}, {1, 4}}, 1},                 // only typed-line rows
        {{{0, 2}, {1, 7}, {0, 5}}, 6},         // gaps and unsorted
        {{{1, 10}, {0, 3}}, 4},
    };
    for (const auto& c : casos) EXPECT_EQ(Pagar::ProximaOrdemCampo(c.linhas), c.proxima);
}

TEST(ColunaProtegida, TheKeyTitleBankAndFormAreNeverMapped) {
    // The lower-case row shows that a name differing only in case is not protected.
    const struct {
        const char* nome;
        bool protegida;
    } casos[] = {{"ID_TITULO_PAGAR_MODALIDADE", true}, {"SEQUENCIAL_TITULO_PAGAR", true},
                 {"CODIGO_BANCO_MODALIDADE", true},    {"MODALIDADE_PAGAMENTO", true},
                 {"VALOR_DOCUMENTO", false},           {"NOSSO_NUMERO", false},
                 {"id_titulo_pagar_modalidade", false}, {"", false}};
    for (const auto& c : casos) EXPECT_EQ(Pagar::ColunaProtegidaMapa(c.nome), c.protegida) << c.nome;
}

} // namespace
