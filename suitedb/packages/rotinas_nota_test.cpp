// The incoming-invoice routines of the stand-in, one table of cases each, and
// the views the screens read.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "suitedb/suitedb.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;
using db::sqlite::Session;
using suitedb::testing::Fixture;

// Calls the routines and views through SQL text on an in-memory SQLite session and compares the
// results with numbers worked out by hand. GoogleTest builds a new object of this class for each
// test, so no rows or session flags pass from one test to another. SetUp creates the schema, f
// adds notes, materials, suppliers or companies, and s.execute adds what the case still lacks. The
// routine then runs in a SELECT or an anonymous block, and the test reads the returned value or
// the stored rows. Within a test the steps build on each other, so moving an INSERT can change
// what later checks mean.
class Rotinas : public ::testing::Test {
protected:
    // Runs after the members are constructed, so f is built while the tables don't exist yet; it
    // can only be used for rows from the test body on.
    void SetUp() override { suitedb::createSchema(s); }
    // Reads one number and gives -1 for Null. An expected -1 in the case tables therefore means
    // "no value found", and an expected 0 proves that the routine returned a real zero. A query
    // whose genuine answer could be -1 can't be told from Null here.
    double valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        auto v = s.selectValue(sql, binds);
        return v.isNull() ? -1 : v.toDouble();
    }
    // Returns the message of a database error, or an empty text when the statement succeeds. Only
    // core::DatabaseError is caught; another exception type leaves the helper and fails the test.
    // Because the error ends here, callers can still roll back or go on with further checks.
    std::string erro(const std::string& sql, const std::vector<Variant>& binds = {}) {
        try {
            s.execute(sql, binds);
        } catch (const core::DatabaseError& e) {
            return e.what();
        }
        return "";
    }
    // Must stay declared before f: members are initialised in declaration order, and f is
    // constructed from this session.
    Session s{":memory:"};
    Fixture f{s};
};

// Gives each listed view at least one row, then selects the columns by name. A missing column
// fails in the query itself, while a join that drops its rows fails on the empty result.
TEST_F(Rotinas, ViewsHaveTheColumnsTheScreensRead) {
    f.nota();
    // The literal 1 used as key in these inserts has to match the note, company and supplier that
    // f.nota() has just created, otherwise the views that join them come back empty.
    s.execute("INSERT INTO VELTA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) VALUES (1, 1, 'CENTRAL')");
    s.execute("INSERT INTO VELTA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA_EMISSAO) "
              "VALUES (2026, 1, 1, SYSDATE)");
    s.execute("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
              "VALUES (1, 2026, 1)");
    s.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
              "NUMERO_TITULO, SEQUENCIAL_NOTA_ENTRADA, VALOR, SEQUENCIAL_ESPECIE_TITULO) VALUES (1, 1, 1, '1/1', 1, 10, 1)");
    struct Caso { const char* view; const char* colunas; };
    const Caso casos[] = {
        {"VELTA_MAT.V_ITEM_ENTRADA",
         "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, CODIGO_EMPRESA, NOME_MATERIAL, "
         "UTILIZA_LOTE_VALIDADE, NOME_ALMOXARIFADO, DESCRICAO_UNIDADE_MEDIDA, DESCRICAO_NATUREZA_OPERACAO, "
         "DESCRICAO_SITUACAO_TRIBUTARIA, DESCRICAO_SITUACAO_IPI, DESCRICAO_SITUACAO_PIS_COFINS, DESCRICAO_BASE_CREDITO, "
         "DESCRICAO_TIPO_CREDITO, DESCRICAO_CLASSIFICACAO_FISCAL, CUSTO_MEDIO, VALOR_UNITARIO, ALIQUOTA_ICMS_INTERNO, "
         "DIFERENCIAL_ALIQUOTA, ALIQUOTA_ESTADO_ORIGEM"},
        {"VELTA_MAT.V_TRIBUTACAO_ENTRADA",
         "SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
         "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, ALIQUOTA_ICMS_CORRESP, IMPOSTO_CREDITADO, DESTACADO, "
         "ID_TIPO_RETENCAO_IRRF, OBSERVACOES, DESCRICAO_IMPOSTO, TRIBUTACAO, DESCRICAO_NATUREZA_OPERACAO, "
         "CODIGO_RETENCAO, DESCRICAO_CODIGO_RETENCAO"},
        {"VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE",
         "SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_EMPENHO, CODIGO_INDICE, "
         "VALOR_TOTAL"},
        {"VELTA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO, CODIGO, CODIGO_EMPRESA, NOME"},
        {"VELTA_FIN.V_TITULO_PAGAR",
         "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, VALOR, ORIGEM, SITUACAO_APROVACAO, "
         "RAZAO_SOCIAL_FORNECEDOR, CODIGO_ESPECIE, DESCRICAO_ESPECIE_TITULO, DATA_VENCIMENTO"},
        {"VELTA_FIS.V_TIPO_LIGACAO", "CODIGO, DESCRICAO"},
        {"VELTA_FIS.V_GRUPO_TENSAO", "CODIGO, DESCRICAO"},
        {"VELTA_FIS.V_OP_ST_DIEF_ENTRADA", "CODIGO, DESCRICAO"},
        {"VELTA_FIS.VW_FORMATO_ICMS_ST_RETIDO", "CODIGO, DESCRICAO"},
        {"VELTA.EMPRESAS_PERMITIDAS", "CODIGO_EMPRESA, RAZAO_SOCIAL"},
    };
    // The view name is added to the failure message because the same expectation runs for the
    // whole table of views.
    for (const auto& c : casos) {
        auto r = s.query(std::string("SELECT ") + c.colunas + " FROM " + c.view);
        EXPECT_FALSE(r.rows.empty()) << c.view;
    }
    // Tax type 1 must give exactly one summary line for the note; the ASSERT also stops the test
    // before rows[0] is read from an empty result.
    auto t = s.query("SELECT DESCRICAO_IMPOSTO, TRIBUTACAO FROM VELTA_MAT.V_TRIBUTACAO_ENTRADA "
                     "WHERE CODIGO_TIPO_IMPOSTO = 1");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][0].toString(), "ICMS");
    EXPECT_EQ(t.rows[0][1].toString(), "TRIBUTADO");
    // The description is compared with its accents, so this also checks that UTF-8 text comes
    // through the view unchanged.
    EXPECT_EQ(s.selectValue("SELECT DESCRICAO_NATUREZA_OPERACAO FROM VELTA_MAT.V_ITEM_ENTRADA").toString(),
              "Compra para comercialização");
}

// Checks the converted quantity and the bare factor against the same table of cases. The material
// is kept in KG, with CX reached through CONVERSAO_UNIDADE and TON through UNIDADE_EQUIVALENTE.
TEST_F(Rotinas, UnitConversions) {
    long long m = f.material({.unidade = "KG"});
    // UNIDADE_COMPRA = 1 marks CX as the purchase unit, which the F_UNIDADE_COMPRA check further
    // down depends on.
    s.execute("INSERT INTO VELTA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
              "UNIDADE_COMPRA) VALUES (:1, 'CX', 12.5, 1)", {m});
    s.execute("INSERT INTO VELTA_MAT.UNIDADE_EQUIVALENTE (CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, FATOR) "
              "VALUES (:1, 'TON', 1000)", {m});
    struct Caso { const char* unidade; double quantidade; double esperado; };
    // 2 CX x 12.5 = 25 KG, in upper or lower case, and 0.5 TON x 1000 = 500 KG. The material's own
    // unit has factor 1, and so has LT, which has no conversion row: 4 stays 4.
    const Caso casos[] = {{"KG", 3, 3}, {"CX", 2, 25}, {"cx", 2, 25}, {"TON", 0.5, 500}, {"LT", 4, 4}};
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,"
                               ":UNIDADE) FROM DUAL", {m, c.quantidade, std::string(c.unidade)}), c.esperado)
            << c.unidade;
        // The factor is derived from the case as expected / quantity, for example 25 / 2 = 12.5,
        // so a case must not use quantity 0. The leading SQL comment and the mixed case of the
        // names are part of what must be accepted.
        EXPECT_DOUBLE_EQ(valor("SELECT /*PRG# 6775*/ velta_mat.f_fator_conversao_compra(:cod_material,:unidade) "
                               "FATOR_CONVERSAO FROM Dual", {m, std::string(c.unidade)}), c.esperado / c.quantidade)
            << c.unidade;
    }
    // A Null quantity gives Null, not 0, so the value is tested directly instead of through
    // valor().
    EXPECT_TRUE(s.selectValue("SELECT VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:1, NULL, 'KG') FROM DUAL",
                              {m}).isNull());
    EXPECT_EQ(s.selectValue("SELECT VELTA_MAT.F_UNIDADE_COMPRA(1, :1) FROM DUAL", {m}).toString(), "CX");
    // A material with no conversion row falls back to its own unit as the purchase unit.
    long long semCompra = f.material({.unidade = "PC"});
    EXPECT_EQ(s.selectValue("SELECT VELTA_MAT.F_UNIDADE_COMPRA(1, :1) FROM DUAL", {semCompra}).toString(), "PC");
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
              "FATOR_CONVERSAO) VALUES (1, 'P1', 'CAIXA 20 KG', :1, 20)", {m});
    // Products use the factor of their own row: 3 x 20 = 60.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(1, 3) FROM DUAL"), 60);
}

// The second argument selects what the code refers to: M for a material, F for a supplier. The
// answer is B for blocked and L for free.
TEST_F(Rotinas, BlockedMaterialsAndSuppliers) {
    long long livre = f.material(), bloqueado = f.material(), inativo = f.material();
    s.execute("UPDATE VELTA_MAT.MATERIAL SET BLOQUEADO = 1 WHERE CODIGO_MATERIAL = :1", {bloqueado});
    s.execute("UPDATE VELTA_MAT.MATERIAL SET ATIVO = 0 WHERE CODIGO_MATERIAL = :1", {inativo});
    long long fornecedorInativo = f.fornecedor();
    s.execute("UPDATE VELTA_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = :1", {fornecedorInativo});
    struct Caso { long long codigo; const char* tipo; const char* esperado; };
    // A material counts as blocked either through BLOQUEADO = 1 or through ATIVO = 0. An unknown
    // code (9999) and an unknown type (X) both answer L, so a caller can't take L as proof that
    // the record exists.
    const Caso casos[] = {{livre, "M", "L"}, {bloqueado, "M", "B"}, {inativo, "M", "B"}, {9999, "M", "L"},
                          {fornecedorInativo, "F", "B"}, {livre, "X", "L"}};
    for (const auto& c : casos)
        EXPECT_EQ(s.selectValue("SELECT VELTA.VERIFICA_BLOQUEIO(:1, :2) BLOQUEADO FROM DUAL",
                                {c.codigo, std::string(c.tipo)}).toString(), c.esperado)
            << c.codigo << c.tipo;
}

// Runs the two functions in sequence, as the value needs the base. Form U applies the rate
// difference to the goods value; form D recomputes the base with the internal rate included in it.
TEST_F(Rotinas, RateDifferenceFunctionsAsTheItemScreenCallsThem) {
    struct Caso { const char* forma; double mercadoria, diferencial, origem, interna; int libera; double base, esperadoBase, esperadoValor; };
    // Form U: 1000 x 6% = 60. Form D: 1000 x (1 - 0.12) / (1 - 0.18) = 1073.17, then 1073.17 x 18%
    // - 1000 x 12% = 73.17. With libera = 1 the given base of 900 is kept, and 900 x 6% = 54. In
    // the last case the internal rate is 0: the base is 880, and the expected value is 0 although
    // the formula would give -120.
    const Caso casos[] = {
        {"U", 1000, 6, 12, 18, 0, 0, 1000, 60},
        {"U", 500, 10, 7, 17, 0, 0, 500, 50},
        {"D", 1000, 6, 12, 18, 0, 0, 1073.17, 73.17},
        {"", 1000, 6, 12, 18, 0, 0, 1073.17, 73.17},
        {"U", 1000, 6, 12, 18, 1, 900, 900, 54},
        {"D", 1000, 6, 12, 0, 0, 0, 880, 0},
    };
    for (const auto& c : casos) {
        // The binds follow the order of the placeholders in the text. A form without a first
        // character is bound as Null and must give the same results as D.
        double base = valor("SELECT velta_mat.pkg_item_entrada.calcula_base_dif_aliquota(:p_forma_calculo_difal, "
                            ":p_valor_mercadoria, :p_diferencial_aliquota, :p_aliquota_estado_origem, "
                            ":p_aliquota_icms_interno, :p_libera_base_dif_aliquota, :p_base_diferencial_aliquota) "
                            "FROM VELTA.DUAL",
                            {c.forma[0] ? Variant(std::string(c.forma)) : Variant(), c.mercadoria, c.diferencial,
                             c.origem, c.interna, c.libera, c.base});
        EXPECT_DOUBLE_EQ(base, c.esperadoBase) << c.forma << " " << c.mercadoria;
        // Takes the base returned by the first call, not the expected one, so a wrong base shows
        // up here too. The rates are in the opposite order to the first call: internal first, then
        // that of the state of origin.
        double v = valor("SELECT velta_mat.pkg_item_entrada.calcula_valor_dif_aliquota(:p_forma_calculo_difal, "
                         ":p_valor_mercadoria, :p_base_diferencial_aliquota, :p_diferencial_aliquota, "
                         ":p_aliquota_icms_interno, :p_aliquota_estado_origem) FROM VELTA.DUAL",
                         {c.forma[0] ? Variant(std::string(c.forma)) : Variant(), c.mercadoria, base, c.diferencial,
                          c.interna, c.origem});
        EXPECT_DOUBLE_EQ(v, c.esperadoValor) << c.forma << " " << c.mercadoria;
    }
}

// Covers three lookups on shared data: whether an account has children, which ledger account
// serves a budget account, and the value of an index on a date. The ledger search is first run
// with no EMPENHO rows, so it has only the account number to go by.
TEST_F(Rotinas, AccountsIndicesAndBudgetAccountLookup) {
    // The branch points to its head office, which is what lets account 3100 of the head office be
    // found for the branch.
    int matriz = f.empresa(), filial = f.empresa({.matriz = matriz});
    // 100 (parent) > 101 (leaf of the head office); 200 a leaf of the branch linked to cost object 7.
    s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
              "VALUES (1, :1, 3000, 'DESPESAS')", {matriz});
    s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
              "CODIGO_CONTA_PAI) VALUES (2, :1, 3100, 'MATERIAL DE CONSUMO', 1)", {matriz});
    s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
              "VALUES (3, :1, 3200, 'FRETES')", {filial});
    s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
              "VALUES (4, :1, 3200, 'FRETES (OUTRO CENTRO)')", {filial});
    s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (4, 7)");
    struct Filhos { int conta; int esperado; };
    // Account 1 is the parent of 2, so only 1 has children. An unknown account answers 0 rather
    // than Null, which valor() would show as -1.
    for (const auto& c : {Filhos{1, 1}, Filhos{2, 0}, Filhos{99, 0}})
        EXPECT_EQ(valor("SELECT VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(:1) FROM DUAL", {c.conta}), c.esperado);
    struct Conta { int empenho, empresa; Variant objeto; double esperado; };
    // Expected values are CODIGO_CONTA_CONTABIL, with -1 for nothing found. Accounts 3 and 4 both
    // carry CONTA 3200 in the branch, and 3 is expected for cost objects 7 and 8 alike. Company 99
    // has no accounts and no head office to fall back on.
    const Conta contas[] = {
        {3100, filial, Variant(), 2},     // the head office's leaf serves its branch
        {3000, matriz, Variant(), -1},    // a parent account is not a ledger account
        {3200, filial, Variant(7), 3},    // no cost objects listed: any cost object
        {3200, filial, Variant(8), 3},
        {3100, 99, Variant(), -1},
    };
    for (const auto& c : contas)
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PROCURA_CONTA_EMPENHO(:1, :2, :3) FROM DUAL", {c.empenho, c.empresa, c.objeto}),
                         c.esperado) << c.empenho << "/" << c.empresa;
    // The budget account's own account, then its link's, come first.
    s.execute("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, CODIGO_CONTA_CONTABIL) VALUES (3100, 'CONSUMO', 3)");
    // Budget account 3200 gets no account of its own, so its answer must come from the
    // EMPENHO_CONTA link or, failing that, from the search by number.
    s.execute("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (3200, 'FRETES')");
    s.execute("INSERT INTO VELTA_GER.EMPENHO_CONTA VALUES (3200, :1, 8, 4)", {filial});
    // The same budget account and company gave account 2 in the table above; the account set
    // directly on EMPENHO now wins.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PROCURA_CONTA_EMPENHO(3100, :1, NULL) FROM DUAL", {filial}), 3);
    // The link holds for cost object 8 only. With 8 the linked account 4 is returned; with 7 the
    // link doesn't match and the search by number gives 3 again.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PROCURA_CONTA_EMPENHO(3200, :1, 8) FROM DUAL", {filial}), 4);
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PROCURA_CONTA_EMPENHO(3200, :1, 7) FROM DUAL", {filial}), 3);
    // Index 2 gets two dated values, so a date between them shows which one is taken.
    s.execute("INSERT INTO VELTA_FIN.VALOR_INDICE VALUES (2, :1, 5.10)", {Variant::dateTime(core::encodeDate(2026, 3, 1))});
    s.execute("INSERT INTO VELTA_FIN.VALOR_INDICE VALUES (2, :1, 5.25)", {Variant::dateTime(core::encodeDate(2026, 3, 5))});
    struct Indice { int indice; core::DateTime data; double esperado; };
    // The latest value on or before the date applies: 4 March still gives the 5.10 of 1 March, and
    // 15:00 on 5 March already gives 5.25. Before the first value there is none, hence -1. Index 1
    // has no rows here and still answers 1.
    const Indice indices[] = {{2, core::encodeDate(2026, 3, 4), 5.10}, {2, core::encodeDateTime(2026, 3, 5, 15, 0, 0), 5.25},
                              {2, core::encodeDate(2026, 2, 1), -1}, {1, core::encodeDate(2026, 2, 1), 1}};
    for (const auto& c : indices)
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.VALOR_INDICE(:1, :2) FROM DUAL", {c.indice, Variant::dateTime(c.data)}),
                         c.esperado);
}

// The flag lives in the session rather than in a transaction, so it must still be readable after
// the block has committed.
TEST_F(Rotinas, SupplyFlagIsKeptByTheSessionAndTheBlockCommits) {
    // An open transaction is needed for the next check to mean anything: the COMMIT inside the
    // block has to end the one that was started outside it.
    s.begin();
    s.execute("Begin\n  Velta_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento);\ncommit;\nEnd;", {1});
    EXPECT_FALSE(s.inTransaction());
    EXPECT_EQ(valor("SELECT VELTA_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO FROM DUAL"), 1);
    // No transaction is open this time, so the block's COMMIT must also be accepted then. Clearing
    // the flag has to read back as 0, not as Null.
    s.execute("Begin\n  Velta_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento);\ncommit;\nEnd;", {0});
    EXPECT_EQ(valor("SELECT VELTA_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO FROM DUAL"), 0);
}

// Validation compares the taxes on the items with the summary lines of the note. Each case breaks
// one side for one tax and expects the message to name that tax.
TEST_F(Rotinas, TaxValidationNamesTheTaxThatDisagrees) {
    auto nota = f.nota({.itens = {{}, {.valores = {.quantidade = 2, .valorUnitario = 50, .cstIcms = "00", .aliquotaIcms = 12}}}});
    const std::string bloco = "BEGIN\n VELTA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA);\nEND;";
    // The untouched note must pass first; otherwise the errors below could come from the starting
    // data instead of the change.
    EXPECT_EQ(erro(bloco, {double(nota.sequencial)}), "");
    struct Caso { const char* alteracao; const char* imposto; };
    // Both directions are covered: a summary line that is off by 1, a summary line that is gone,
    // and items whose value no longer matches the summary. The ICMS case picks the line with rate
    // 12, which comes from the second item (2 x 50 at 12%).
    const Caso casos[] = {
        {"UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA SET IMPOSTO_CREDITADO = IMPOSTO_CREDITADO + 1 WHERE CODIGO_TIPO_IMPOSTO = 1 AND ALIQUOTA = 12", "ICMS"},
        {"DELETE FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 4", "COFINS"},
        {"UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_PIS_NFE = 0", "PIS"},
    };
    for (const auto& c : casos) {
        // Each change is undone before the next case, so a message can only come from one
        // alteration. The rollback is reached because erro() swallows the expected error.
        s.begin();
        s.execute(c.alteracao);
        std::string e = erro(bloco, {double(nota.sequencial)});
        s.rollback();
        EXPECT_NE(e.find("ORA-20001"), std::string::npos) << c.alteracao;
        // The colon after the name ties the match to the tax label in the message, so the tax
        // being mentioned without it is not enough.
        EXPECT_NE(e.find(std::string(c.imposto) + ":"), std::string::npos) << e;
    }
}

// Spreads the note's discount in proportion to the value of the goods, then recalculates ICMS, IPI
// and the summary lines from the reduced bases.
TEST_F(Rotinas, DiscountIsSharedOverTheItemsAndTheirTaxesFollow) {
    auto nota = f.nota({.itens = {{.valores = {.quantidade = 1, .valorUnitario = 300, .cstIcms = "00", .aliquotaIcms = 10,
                                              .cstIpi = "50", .aliquotaIpi = 10}},
                                  {.valores = {.quantidade = 1, .valorUnitario = 100, .cstIcms = "00", .aliquotaIcms = 10}},
                                  {.valores = {.quantidade = 1, .valorUnitario = 100, .cstIcms = "00", .aliquotaIcms = 10}}}});
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota.sequencial});
    // Marks the items as changed by hand. The routine must recalculate them all the same and clear
    // the mark, which the loop below checks as 0.
    s.execute("UPDATE VELTA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 1");
    s.execute("begin \n velta_mat.pkg_tributacao_entrada.gera_rateio_itens( :p_sequencial_nota_entrada); \nend; ",
              {double(nota.sequencial)});
    auto r = s.query("SELECT VALOR_DESCONTO, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, VALOR_IPI, VALOR_TOTAL, "
                     "TRIBUTACAO_ALTERADA_MANUAL FROM VELTA_MAT.ITEM_ENTRADA ORDER BY SEQUENCIAL_ITEM_ENTRADA");
    struct Linha { double desconto, base, icms, ipi, total; };
    // 10 over 300/100/100: 6, 2, 2; bases net of the share.
    const Linha esperado[] = {{6, 294, 29.4, 29.4, 329.4}, {2, 98, 9.8, 0, 100}, {2, 98, 9.8, 0, 100}};
    ASSERT_EQ(r.rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(r.rows[i][0].toDouble(), esperado[i].desconto) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][1].toDouble(), esperado[i].base) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][2].toDouble(), esperado[i].icms) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][3].toDouble(), esperado[i].ipi) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][4].toDouble(), esperado[i].total) << i;
        EXPECT_EQ(r.rows[i][5].toInt(), 0);
    }
    // The three items share one summary line for ICMS: 29.4 + 9.8 + 9.8 = 49.
    EXPECT_DOUBLE_EQ(valor("SELECT IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 1 "
                           "AND CODIGO_TIPO_TRIBUTACAO = 1"), 49);
    // A share that does not divide evenly: the cent goes to the largest item.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 0.01");
    // Before rounding the shares are 0.006, 0.002 and 0.002, yet their sum must be exactly 0.01.
    // It also shows that a new run replaces the earlier shares of 6, 2 and 2 instead of adding to
    // them.
    s.execute("BEGIN velta_mat.pkg_tributacao_entrada.gera_rateio_itens(:1); END;", {double(nota.sequencial)});
    EXPECT_DOUBLE_EQ(valor("SELECT SUM(VALOR_DESCONTO) FROM VELTA_MAT.ITEM_ENTRADA"), 0.01);
}

// Follows an electronic invoice through two steps: its items become entry items, and an entry item
// then becomes a lot. Both blocks run twice, since repeating them must not create duplicates.
TEST_F(Rotinas, ItemsComeFromTheNfeItemsOnceAndLotsFromTheMaterial) {
    auto nota = f.nota({.itens = {}, .tributacao = false, .nfe = true});
    long long m = f.material({.unidade = "KG"});
    long long forn = s.selectValue("SELECT CODIGO_FORNECEDOR FROM VELTA_MAT.NOTA_ENTRADA").toInt();
    // Links the supplier's product code to the material. It needs the supplier of this very note,
    // which is why the code is read back from NOTA_ENTRADA.
    s.execute("INSERT INTO VELTA_MAT.MATERIAL_FORNECEDOR VALUES (:1, :2, 'ABC-1')", {m, forn});
    s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, CFOP, UNIDADE, "
              "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (900, :1, 1, 'ABC-1', 5102, 'KG', 40, 2.5, 100)",
              {*nota.nfe});
    // This item differs on purpose: its product code has no link to a material, its CFOP is
    // interstate, and it has no VALOR_TOTAL.
    s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, CFOP, UNIDADE, "
              "QUANTIDADE, VALOR_UNITARIO) VALUES (901, :1, 2, 'XYZ', 6102, 'UN', 3, 10)",
              {*nota.nfe});
    const std::string bloco = "BEGIN\n velta_mat.pkg_item_entrada.gera_item_entrada(:sequencial_nota);\n  COMMIT; \nEND;";
    s.execute(bloco, {double(nota.sequencial)});
    s.execute(bloco, {double(nota.sequencial)});
    auto r = s.query("SELECT CODIGO_MATERIAL, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_MERCADORIA, ID_ITEM_NOTA "
                     "FROM VELTA_MAT.ITEM_ENTRADA ORDER BY ID_ITEM_NOTA");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toInt(), m);
    // The seller's outgoing CFOP becomes the matching incoming one: 5102 turns into 1102 and, for
    // the interstate item, 6102 into 2102.
    EXPECT_EQ(r.rows[0][1].toInt(), 1102);
    EXPECT_DOUBLE_EQ(r.rows[0][3].toDouble(), 100);
    EXPECT_TRUE(r.rows[1][0].isNull());          // unknown product: the user picks the material
    EXPECT_EQ(r.rows[1][1].toInt(), 2102);
    // Without a total on the invoice item, the goods value is quantity x unit price: 3 x 10 = 30.
    EXPECT_DOUBLE_EQ(r.rows[1][3].toDouble(), 30);
    // Lots: one product of the material gives one lot of the whole quantity.
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
              "FATOR_CONVERSAO) VALUES (5, 'CX20', 'CAIXA 20 KG', :1, 20)", {m});
    long long item = s.selectValue("SELECT SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.ITEM_ENTRADA WHERE ID_ITEM_NOTA = 900").toInt();
    const std::string lote = "BEGIN velta_mat.pkg_lote_validade.gera_lote_validade(:sequencial_item, :codigo_material); "
                             "COMMIT; END;";
    s.execute(lote, {double(item), double(m)});
    s.execute(lote, {double(item), double(m)});
    auto l = s.query("SELECT SEQUENCIAL_PRODUTO, QUANTIDADE FROM VELTA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                     {item});
    ASSERT_EQ(l.rows.size(), 1u);
    EXPECT_EQ(l.rows[0][0].toInt(), 5);
    // The lot is counted in product units, not in KG: 40 KG / 20 per box = 2.
    EXPECT_DOUBLE_EQ(l.rows[0][1].toDouble(), 2);
}

// When a purchase order delivered with the note already has lots for the material, those are
// attached to the entry item. The path runs from the note to the order, to its purchase item, to
// the lots.
TEST_F(Rotinas, LotsAnnouncedByADeliveredPurchaseOrderAreTaken) {
    auto nota = f.nota();
    long long item = nota.itens[0];
    long long m = s.selectValue("SELECT CODIGO_MATERIAL FROM VELTA_MAT.ITEM_ENTRADA").toInt();
    s.execute("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
              "VALUES (:1, 2026, 9)", {nota.sequencial});
    // Purchase item 77 is the link between order 2026/9 and the material; the lots refer to it by
    // ID_ITEM_COMPRA.
    s.execute("INSERT INTO VELTA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL) "
              "VALUES (77, 2026, 9, :1)", {m});
    for (int lote : {1, 2})
        s.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_PRODUTO, QUANTIDADE, ID_ITEM_COMPRA) "
                  "VALUES (:1, 1, 5, 77)", {lote});
    // Lot 3 belongs to purchase item 78, which is not part of the order, so it must stay out. The
    // count of 2 below would become 3 if the lots were not filtered by purchase item.
    s.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_PRODUTO, QUANTIDADE, ID_ITEM_COMPRA) "
              "VALUES (3, 1, 5, 78)");
    s.execute("BEGIN velta_mat.pkg_lote_validade.gera_lote_validade(:sequencial_item, :codigo_material); END;",
              {double(item), double(m)});
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item}), 2);
    // An entry item that doesn't exist must raise an error instead of ending without effect.
    EXPECT_NE(erro("BEGIN velta_mat.pkg_lote_validade.gera_lote_validade(:1, :2); END;", {9999.0, double(m)})
                  .find("ORA-20001"), std::string::npos);
}

// The note has no entry items of its own; its totals and its tax lines have to be built from the
// items of the customer return.
TEST_F(Rotinas, ReturnNoteTakesItsTotalsFromTheReturnedItems) {
    auto nota = f.nota({.itens = {}, .devolucao = true});
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
              "VALUES (1, 'P1', 'CARNE', 'KG')");
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
              "VALUES (2, 'P2', 'CAIXA', 'UN')");
    // The items below are inserted with the literal 1 as ID_DEVOLUCAO_CLIENTE_NOTA, so the test
    // stops here if the fixture created another key.
    ASSERT_EQ(valor("SELECT ID_DEVOLUCAO_CLIENTE_NOTA FROM VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA WHERE ID_DEVOLUCAO_CLIENTE = :1",
                    {*nota.devolucao}), 1);
    // By weight for KG (12.5 kg x 20), by quantity otherwise (3 x 10).
    s.execute("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
              "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_IPI_NFE, VALOR_ICMS_ST, VALOR_FRETE, VALOR_SEGURO) "
              "VALUES (1, 1, 1, 2, 12.5, 20, 5, 0, 3, 1)");
    // The weight of 40 must be ignored because this product is sold by UN. IPI and insurance are
    // left out, and the sums below show that Null counts as 0.
    s.execute("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
              "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_ICMS_ST, VALOR_FRETE) "
              "VALUES (2, 1, 2, 3, 40, 10, 2, 1.5)");
    s.execute("begin\n  velta_ven.pkg_devolucao_cliente.atualizar_nota(:id_devolucao_cliente, :sequencial_nota_entrada);\n"
              "  commit;\nend;", {double(*nota.devolucao), double(nota.sequencial)});
    auto r = s.query("SELECT TOTAL_PRODUTOS, VALOR_IPI, SUBSTITUICAO_ICMS, FRETE, VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA");
    // 12.5 x 20 = 250 plus 3 x 10 = 30. Using the quantity for the KG item would give 40 + 30 = 70
    // instead.
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), 280);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 5);
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), 2);
    EXPECT_DOUBLE_EQ(r.rows[0][3].toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(r.rows[0][4].toDouble(), 292.5);   // 280 + 4.5 freight + 1 insurance + 5 IPI + 2 ST
    // Insurance is checked on the return itself, as the routine updates that record as well as the
    // note.
    EXPECT_DOUBLE_EQ(valor("SELECT VALOR_SEGURO FROM VELTA_VEN.DEVOLUCAO_CLIENTE"), 1);
    // The summary lines come from the returned items.
    s.execute("BEGIN velta_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:sequencial_nota_entrada); commit; END;",
              {double(nota.sequencial)});
    EXPECT_GT(valor("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                    {nota.sequencial}), 0);
    // Created only now, because the queries above read NOTA_ENTRADA without a filter and count on
    // a single note. Pairing the first return with this second note must be refused.
    auto outra = f.nota({.itens = {}, .devolucao = true});
    EXPECT_NE(erro("BEGIN velta_ven.pkg_devolucao_cliente.atualizar_nota(:1, :2); END;",
                   {double(*nota.devolucao), double(outra.sequencial)}).find("ORA-20001"), std::string::npos);
}

// Distributes over the cost objects only what the note's existing cost lines leave open, by the
// percentages of the chosen table.
TEST_F(Rotinas, ApportionmentTableSharesWhatIsLeftToDistribute) {
    auto nota = f.nota({.itens = {{.valores = {.quantidade = 1, .valorUnitario = 100.01}}}});
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (1, 'ADMINISTRATIVO')");
    // This table adds up to 60 + 40 = 100%. Table 2 stops at 50% and serves the error case at the
    // end.
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (1, 1, 10, 100, 60)");
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (2, 1, 10, 200, 40)");
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (2, 'INCOMPLETA')");
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (3, 2, 10, 100, 50)");
    // A manual line of 0.01 is already there, so 100.01 - 0.01 = 100.00 is left and the shares
    // come out as 60 and 40. It must survive the runs, as the final sum of 100.01 shows.
    s.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
              "VALOR, ORIGEM) VALUES (50, :1, 10, 0.01, 'M')", {nota.sequencial});
    const std::string bloco = " begin     \n   velta_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo("
                              ":p_id_tabela_rateio, :p_sequencial_nota_entrada); \n   commit; \n end;      ";
    // On the second run the lines of origin T from the first have to be left out of what is
    // already distributed; otherwise nothing would remain to share.
    for (int vez = 0; vez < 2; ++vez) s.execute(bloco, {1.0, double(nota.sequencial)});
    auto r = s.query("SELECT CODIGO_OBJETO_CUSTO, VALOR FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE ORIGEM = 'T' "
                     "ORDER BY CODIGO_OBJETO_CUSTO");
    ASSERT_EQ(r.rows.size(), 2u);   // applied twice, still one share per table row
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(r.rows[1][1].toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(valor("SELECT SUM(VALOR) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO"), 100.01);
    struct Erro { double tabela; const char* texto; };
    // Table 2 exists but is incomplete, and table 3 doesn't exist. The messages are told apart by
    // their text, so changing the wording of the routine breaks this check.
    for (const auto& c : {Erro{2, "não somam 100%"}, Erro{3, "não encontrada"}})
        EXPECT_NE(erro(bloco, {c.tabela, double(nota.sequencial)}).find(c.texto), std::string::npos) << c.tabela;
}

// Builds the tax lines of a livestock note from its described items, and adds FUNRURAL depending
// on the kind of person the supplier is.
TEST_F(Rotinas, LooseLivestockGivesItsTaxLinesAndTheProducersFunrural) {
    long long produtor = f.fornecedor();
    // TIPO_PESSOA is stored on the entity behind the supplier, so it is reached through the
    // supplier's ID_ENTIDADE. F, a natural person, is what brings in the withholding.
    s.execute("UPDATE VELTA_VEN.ENTIDADE SET TIPO_PESSOA = 'F' WHERE ID_ENTIDADE = "
              "(SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1)", {produtor});
    auto nota = f.nota({.fornecedor = produtor, .origem = "F", .itens = {}});
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 3000");
    s.execute("INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, "
              "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL_ITEM, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
              "ALIQUOTA_ICMS, VALOR_ICMS_NFE) VALUES (1, :1, '10 BOIS', 10, 300, 3000, 1101, '00', 12, 360)",
              {nota.sequencial});
    s.execute(" begin \n   velta_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:p_sequencial_nota_entrada, \n"
              ":p_codigo_empresa);\n end; ", {double(nota.sequencial), 1.0});
    auto r = s.query("SELECT CODIGO_TIPO_IMPOSTO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                     "ORDER BY CODIGO_TIPO_IMPOSTO");
    // Sorted by tax type, the ICMS line comes before type 10. Its 360 is 12% of 3000, and the
    // FUNRURAL of 45 is 1.5% of the same 3000.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(r.rows[0][3].toDouble(), 360);
    EXPECT_EQ(r.rows[1][0].toInt(), 10);
    EXPECT_DOUBLE_EQ(r.rows[1][3].toDouble(), 45);
    // A legal-person supplier has no FUNRURAL withheld.
    s.execute("UPDATE VELTA_VEN.ENTIDADE SET TIPO_PESSOA = 'J'");
    // Runs again on the same note after the supplier has become a legal person. The count of 0
    // also proves that the FUNRURAL line of the first run was removed.
    s.execute("BEGIN velta_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:1, :2); END;", {double(nota.sequencial), 1.0});
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 10"), 0);
}

} // namespace
