// The code-table lookups of the validators on a suite database.
#include "incoming/tax/TabelasTributariasBanco.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "db/database.h"
#include "framework/ConsultaModulo.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"

using namespace NotaEntradaRotinas;

namespace {

// The code tables these tests fill with rows of their own.
const char* const kTabelasCodigo[] = {
    "VELTA_FIS.SITUACAO_TRIBUTARIA", "VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
    "VELTA_MAT.NATUREZA_OPERACAO", "VELTA_FIS.TIPO_CREDITO_PIS_COFINS",
    "VELTA_FIS.TIPO_CREDITO_CFOP", "VELTA_FIS.BASE_CREDITO_PIS_COFINS", "VELTA_FIS.BASE_CREDITO_CFOP",
    "VELTA_FIS.PARAMETRO_IMP_ENT_ICMS",
};

// Each test gets its own database file in a temporary folder, so it may change rows without
// disturbing another test. The members are declared in order of dependence: the path comes from
// the folder, and the connection is destroyed before both.
class TabelasBanco : public ::testing::Test {
protected:
    // The file is created and the connection hook set before the database is opened. The code
    // tables are emptied before the inserts, so that the keys used here cannot clash with rows
    // already there.
    TabelasBanco() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        for (const char* tabela : kTabelasCodigo) banco.execute(std::string("DELETE FROM ") + tabela);
        const char* const linhas[] = {
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
            "DIFERIMENTO, CODIGO_TIPO_DIFERIMENTO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) "
            "VALUES ('051', 1, 1, 2, 0, 3)",
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA) VALUES ('090')",
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
            "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('00', 'Tributado', 'E', 1, 0)",
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, "
            "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('73', 'Aliquota zero', 'E', 1, 1, NULL)",
            "INSERT INTO VELTA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, RESSARCIMENTO_ST) VALUES (907, 'A', 1)",
            "INSERT INTO VELTA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, RESSARCIMENTO_ST) VALUES (908, 'B', NULL)",
            "INSERT INTO VELTA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, OPERACAO, TIPO_NATUREZA) VALUES (1102, 'Compra', 'E', 'DE')",
            "INSERT INTO VELTA_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES ('1', 'Alíquota básica')",
            "INSERT INTO VELTA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES ('1', 1102)",
            "INSERT INTO VELTA_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES ('01', 'Revenda')",
            "INSERT INTO VELTA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES ('01', 2102)",
            "INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE) VALUES (5, 5, 'Ana', 'F')",
            "INSERT INTO VELTA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (12, 5, 'Ana')",
        };
        for (const char* sql : linhas) banco.execute(sql);
    }

    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{framework::kConexaoModulo};
};

} // namespace

TEST_F(TabelasBanco, CodigosDeSituacao) {
    TabelasTributariasBanco t(banco);
    const auto icms = t.BuscaSituacaoICMS("051");
    ASSERT_TRUE(icms);
    EXPECT_EQ(icms->tipoTributacao, 1);
    EXPECT_EQ(icms->diferimento, 1);
    EXPECT_EQ(icms->tipoDiferimento, 2);
    EXPECT_EQ(icms->tipoReducao, 3);
    // The '090' row was inserted with its code alone: a found row with empty columns answers 0 and
    // is not mistaken for a missing one.
    const auto nulos = t.BuscaSituacaoICMS("090");
    ASSERT_TRUE(nulos);
    EXPECT_EQ(nulos->tipoTributacao, 0);
    // The quotes belong to the value searched for. Bound as a parameter the text equals no code;
    // pasted into the SQL it would make the condition true and find a row.
    EXPECT_FALSE(t.BuscaSituacaoICMS("' OR '1'='1"));

    const auto ipi = t.BuscaSituacaoIPI("00");
    ASSERT_TRUE(ipi);
    EXPECT_EQ(ipi->operacao, "E");
    EXPECT_EQ(ipi->tipoTributacao, 1);
    EXPECT_FALSE(t.BuscaSituacaoIPI("99"));

    const auto pis = t.BuscaSituacaoPISCofins("73");
    ASSERT_TRUE(pis);
    EXPECT_EQ(pis->tributadoAliquotaZero, 1);
}

// The situation tables' answers (found or not) are kept until Esquece.
TEST_F(TabelasBanco, SituacoesLembradasAteEsquecer) {
    TabelasTributariasBanco t(banco);
    // These first reads fill the memory, the miss on '99' included. They have to come before the
    // updates below, or there would be no older answer to compare with.
    ASSERT_TRUE(t.BuscaSituacaoICMS("051"));
    ASSERT_TRUE(t.BuscaSituacaoIPI("00"));
    ASSERT_TRUE(t.BuscaSituacaoPISCofins("73"));
    EXPECT_FALSE(t.BuscaSituacaoIPI("99"));
    banco.execute("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA SET CODIGO_TIPO_TRIBUTACAO = 2 WHERE CODIGO_SITUACAO_TRIBUTARIA = '051'");
    // No WHERE is needed: the fixture left '00' as the only row of this table and '73' as the only
    // row of the next.
    banco.execute("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA_IPI SET CODIGO_TIPO_TRIBUTACAO = 3");
    banco.execute("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET CODIGO_TIPO_TRIBUTACAO = 4");
    banco.execute("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
                  "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('99', 'Outras', 'E', 5, 0)");
    // The database now holds types 2, 3 and 4, so an answer of 1 can only come from memory.
    EXPECT_EQ(t.BuscaSituacaoICMS("051")->tipoTributacao, 1);
    EXPECT_EQ(t.BuscaSituacaoIPI("00")->tipoTributacao, 1);
    EXPECT_EQ(t.BuscaSituacaoPISCofins("73")->tipoTributacao, 1);
    // '99' is registered by now, yet the remembered miss still answers: a code looked up too early
    // stays unknown to the object until Esquece.
    EXPECT_FALSE(t.BuscaSituacaoIPI("99"));

    t.Esquece();
    EXPECT_EQ(t.BuscaSituacaoICMS("051")->tipoTributacao, 2);
    EXPECT_EQ(t.BuscaSituacaoIPI("00")->tipoTributacao, 3);
    EXPECT_EQ(t.BuscaSituacaoPISCofins("73")->tipoTributacao, 4);
    ASSERT_TRUE(t.BuscaSituacaoIPI("99"));
    EXPECT_EQ(t.BuscaSituacaoIPI("99")->tipoTributacao, 5);
}

TEST_F(TabelasBanco, CategoriaCFOPECreditos) {
    TabelasTributariasBanco t(banco);
    EXPECT_DOUBLE_EQ(t.RessarcimentoSTCategoria(907), 1);
    // Category 908 exists with a null flag, which reads as 0. The 0 on the next line is the
    // category the ICMS validator passes when the invoice has no category text.
    EXPECT_DOUBLE_EQ(t.RessarcimentoSTCategoria(908), 0);
    EXPECT_DOUBLE_EQ(t.RessarcimentoSTCategoria(0), 0);
    EXPECT_EQ(t.OperacaoCFOP(1102), std::optional<std::string>("E"));
    EXPECT_FALSE(t.OperacaoCFOP(5102));
    EXPECT_EQ(t.TipoCreditoPermitido(1102, "1"), std::optional<std::string>("Alíquota básica"));
    // Type '1' exists but is linked only to CFOP 1102, so the link decides, not the description
    // row. The base below is linked the other way round, to 2102, and must fail for 1102.
    EXPECT_FALSE(t.TipoCreditoPermitido(2102, "1"));
    EXPECT_EQ(t.BaseCreditoPermitida(2102, "01"), std::optional<std::string>("Revenda"));
    EXPECT_FALSE(t.BaseCreditoPermitida(1102, "01"));
}

TEST_F(TabelasBanco, PessoaFisicaPeloFornecedorEPeloCodigo) {
    TabelasTributariasBanco t(banco);
    const auto linha = t.PessoaFisica("73", 12);
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->tipoEntidade, "F");
    // The row is found but its permission is null, which is not the same as no row: the two
    // lookups below, with an unknown supplier and an unknown code, answer nothing at all.
    EXPECT_FALSE(linha->permitePessoaFisica);
    EXPECT_FALSE(t.PessoaFisica("73", 13));
    EXPECT_FALSE(t.PessoaFisica("99", 12));
    // The validator refuses the code for this natural-person supplier.
    EXPECT_FALSE(ValidaPISCofinsPessoaFisica(t, "73", 12).aceito);
}

TEST_F(TabelasBanco, FormaCalculoDifalPelasFontesDoBanco) {
    banco.execute("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, FORMA_CALCULO_DIFAL, "
                  "POSSUI_EXCECAO_REGRA_DIFAL) VALUES (30, '01022990', 'M', 1)");
    banco.execute("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                  "ID_CLASSIFICACAO_FISCAL) VALUES (9, 'Boi', 'KG', 30)");
    banco.execute("UPDATE VELTA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'S' WHERE CODIGO_FORNECEDOR = 12");
    // This row fills the nature but neither the framing nor the fiscal class, so it ranks 4, ahead
    // of the material's exception (9) and the supplier's form (10).
    banco.execute("INSERT INTO VELTA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, DIFAL_FORMA_CALCULO, "
                  "NATUREZA_ESTABELECIMENTO, UF_ORIGEM, UF_DESTINO, SEQUENCIAL_CATEGORIA_ENTRADA) "
                  "VALUES (1, 'P', 1, 'SP', 'MG', 5)");
    ItemDifal item;
    item.situacaoTributaria = "000";
    item.ufOrigem = "SP";
    item.ufDestino = "MG";
    item.naturezaEstabelecimento = 1;
    item.categoria = 5;
    item.dataEntrada = 46000;

    // The entry tax is not switched on: the material's exception wins.
    EXPECT_EQ(FormaCalculoDifal(banco, item, 12, 9), "M");
    EXPECT_EQ(FormaCalculoDifal(banco, item, 12, 10), "S");   // a material without the exception
    EXPECT_EQ(FormaCalculoDifal(banco, item, 13, 10), "U");   // nothing found

    // From here on the parameter rows count, and the call that answered 'M' above answers 'P',
    // since rank 4 beats 9.
    banco.execute("UPDATE VELTA.CONFIG_VELTA SET ATIVA_NOTA_ENTRADA_UNIFICADA = 1, "
                  "INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('01/01/2025', 'DD/MM/YYYY')");
    EXPECT_EQ(FormaCalculoDifal(banco, item, 12, 9), "P");
    item.categoria = 6;  // the row is of another category
    // With category 5 in the row and 6 in the item RankParametroDifal gives no rank, which leaves
    // the exception (9) against the supplier (10).
    EXPECT_EQ(FormaCalculoDifal(banco, item, 12, 9), "M");
}
