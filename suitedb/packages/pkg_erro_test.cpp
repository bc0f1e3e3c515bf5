/*
 * Checks the translation of database errors on two paths: by calling mensagemErro directly on a
 * table of messages, and through SQL on an in-memory database prepared by createSchema. The table
 * mixes translated codes, application errors and texts that must come back unchanged. The SQL test
 * adds what the direct call cannot show: both function names answer, and Null stays Null.
 */
#include <gtest/gtest.h>

#include "suitedb/packages/pkg_erro.h"
#include "suitedb/suitedb.h"

namespace {

using suitedb::packages::mensagemErro;

TEST(PkgErro, TranslatesTheErrorsTheModuleMeets) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"ORA-00001: unique constraint (VELTA_MAT.PK_NOTA_ENTRADA) violated",
         "Registro duplicado: já existe um registro com esta chave. (VELTA_MAT.PK_NOTA_ENTRADA)"},
        {"ORA-01400: cannot insert NULL into (\"VELTA_MAT\".\"NOTA_ENTRADA\".\"SERIE\")",
         "Campo obrigatório não informado. (\"VELTA_MAT\".\"NOTA_ENTRADA\".\"SERIE\")"},
        {"ORA-02292: integrity constraint (VELTA_FIN.FK_TITULO) violated - child record found",
         "O registro não pode ser excluído: existem registros que dependem dele. (VELTA_FIN.FK_TITULO)"},
        {"ORA-00054: resource busy and acquire with NOWAIT specified",
         "O registro está sendo alterado por outro usuário. Tente novamente em instantes."},
        {"ORA-01722: invalid number", "Número inválido."},
        {"ORA-12899: value too large for column \"X\" (actual: 5, maximum: 2)", "Valor maior que o tamanho do campo."},
        // Application errors: their own text, without code and call stack.
        {"ORA-20001: Nota fiscal já escriturada!\nORA-06512: at line 3", "Nota fiscal já escriturada!"},
        {"Erro ao gravar: ORA-20100: Título sem vencimento", "Título sem vencimento"},
        // Anything else as it is.
        {"ORA-99999: something else", "ORA-99999: something else"},
        {"Falha de comunicação", "Falha de comunicação"},
        {"ORA-1: curto demais", "ORA-1: curto demais"},
        {"", ""},
    };
    // The input is streamed into the assertion so that a failing row names itself, and EXPECT_EQ
    // lets the remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(mensagemErro(c.in), c.out) << c.in;
}

TEST(PkgErro, AnswersThroughSqlUnderBothNames) {
    db::sqlite::Session s(":memory:");
    suitedb::createSchema(s);
    EXPECT_EQ(s.selectValue("select velta.pkg_erro.mensagem_erro(:1) mensagem from dual", {"ORA-01722: invalid number"})
                  .toString(),
              "Número inválido.");
    // Free text carries no code, so it comes back as it went in.
    EXPECT_EQ(s.selectValue("select velta.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual", {"texto livre"}).toString(),
              "texto livre");
    // Null has to come back as Null, not as an empty string, which the registered function ensures
    // before it calls mensagemErro.
    EXPECT_TRUE(s.selectValue("select velta.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual", {core::Variant()}).isNull());
}

} // namespace
