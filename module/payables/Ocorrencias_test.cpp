/*
 * Checks the occurrence rules through fixed cases: the state of the complement edit for each kind,
 * the exact refusal texts, and the comparison of the cost distribution with the title's value.
 */
#include "payables/Ocorrencias.h"

#include <gtest/gtest.h>

namespace {

TEST(Ocorrencias, ComplementoSegueOTipo) {
    struct Caso { Pagar::TipoOcorrencia tipo; bool habilitado; const char* mascara; bool preenche; const char* valor; };
    // "C" is tried with U, R, G and an unknown "X", which must leave the edit free and unfilled.
    // The last case has a type and a field but takes no complement, so the flag must win over
    // both.
    const Caso casos[] = {
        {{true, "D", "", "PRORROGACAO"}, true, "!99/99/0000;0;", false, ""},
        {{true, "C", "U", "NUMERO"}, true, "", true, "123-1"},
        {{true, "C", "R", "BANCO"}, true, "", true, "BCO-9"},
        {{true, "C", "G", "G"}, false, "", true, "."},
        {{true, "C", "X", "TEXTO"}, true, "", false, ""},
        {{true, "V", "", "V"}, false, "", true, "."},
        {{true, "N", "A", "ABATIMENTO"}, true, "", false, ""},
        {{false, "N", "A", "NOTA"}, false, "", true, "."},
    };
    for (const auto& c : casos) {
        const auto e = Pagar::ComplementoDaOcorrencia(c.tipo, "123-1", "BCO-9");
        EXPECT_EQ(e.habilitado, c.habilitado) << c.tipo.descricao;
        EXPECT_EQ(e.mascara, c.mascara) << c.tipo.descricao;
        EXPECT_EQ(e.preenche, c.preenche) << c.tipo.descricao;
        // The value counts only when it is to be written into the edit, so it is not compared
        // otherwise.
        if (c.preenche) {
            EXPECT_EQ(e.valor, c.valor) << c.tipo.descricao;
        }
    }
}

TEST(Ocorrencias, MensagensEComplementoObrigatorio) {
    // The whole text is compared, spelling and double spaces included, so any change to the
    // message must be made here too.
    EXPECT_EQ(Pagar::SemPermissaoOcorrencia("JOAO", "ABATIMENTO").mensagem,
              "Operação não permitida! Usuário: \"JOAO\", não tem permissão na oocorrencia a pagar: \"ABATIMENTO\".  Por "
              "favor, verifique!");
    EXPECT_EQ(Pagar::SemPermissaoExcluirOcorrencia("JOAO").mensagem,
              "Operação não permitida! Usuário: \"JOAO\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!");
    EXPECT_TRUE(Pagar::VerificaComplemento("").has_value());
    // The "." that fills a disabled edit must count as a complement.
    EXPECT_EQ(Pagar::VerificaComplemento("."), std::nullopt);
}

TEST(Ocorrencias, RateioConfereComOValor) {
    struct Caso { bool obrigatorio; double valor, soma; bool aceita; };
    // A distribution of 50 against a title of 0 passes because a title without value is not
    // checked, and 10 against 1000.00 passes because none is required.
    const Caso casos[] = {
        {true, 1000.00, 1000.004, true},   // compared as shown
        {true, 1000.00, 999.99, false},
        {true, 0, 50, true},
        {false, 1000.00, 10, true},
        {true, 1234567.89, 1234567.89, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(!Pagar::VerificaRateio(c.obrigatorio, c.valor, c.soma).has_value(), c.aceita) << c.valor << " " << c.soma;
    // Fixes the number format, dot for thousands and comma for decimals, and the carriage return
    // inside the message.
    EXPECT_EQ(Pagar::VerificaRateio(true, 1000, 999.99)->mensagem,
              "O total do rateio custo ( 999,99 ) não confere com o \rvalor do título ( 1.000,00 ) !");
}

} // namespace
