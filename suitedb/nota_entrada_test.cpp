// The incoming-invoice database: schema objects, routines, the change-history
// triggers and the fixture builder.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "suitedb/documentos.h"
#include "suitedb/packages/nota_entrada.h"
#include "suitedb/packages/tributacao.h"
#include "suitedb/suitedb.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;
using db::sqlite::Session;
using suitedb::testing::Fixture;
namespace trib = suitedb::tributacao;

// Gives each test its own in-memory database with the full schema, a clock the test controls and a
// builder for invoices. GoogleTest creates a new object per test, so rows, session user and time
// never carry over from one test to the next.
class NotaEntradaDb : public ::testing::Test {
protected:
    void SetUp() override {
        suitedb::createSchema(s);
        // The lambda reads agora at each call instead of copying it, so a test that changes agora
        // moves the time stamped on later history rows.
        s.setServerClock([this] { return agora; });
    }
    // Returns the single value of a query as an integer. Despite the name it also serves for plain
    // columns, such as a document number or a LENGTH.
    long long count(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return s.selectValue(sql, binds).toInt();
    }
    // The order of these members matters: the session must exist before f is built on it, and it
    // is destroyed after f. All three are constructed before SetUp runs, so the builder is created
    // while the schema is still missing and can be used for data only from the test body on.
    Session s{":memory:"};
    core::DateTime agora = core::encodeDateTime(2026, 3, 10, 14, 30, 0);
    Fixture f{s};
};

// Each case names its columns explicitly, so a column dropped or renamed in a view makes the query
// fail here rather than on a screen. One invoice must be enough for all four queries to return
// rows.
TEST_F(NotaEntradaDb, ViewsAnswerTheColumnsTheScreensRead) {
    auto nota = f.nota({.nfe = true});
    struct Caso { const char* sql; };
    const Caso casos[] = {
        {"SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, SERIE, ESPECIE, SITUACAO, ORIGEM, CODIGO_EMPRESA, "
         "RAZAO_SOCIAL_EMPRESA, UF_EMPRESA, CGC_MATRIZ, CGC_FORNECEDOR, RAZAO_SOCIAL_FORNECEDOR, UF_FORNECEDOR, "
         "NOME_CATEGORIA, EH_FRETE, DESCRICAO_EMPENHO, DESCRICAO_OBJETO_CUSTO, DATA_LIVRO, ID_NOTA_FISCAL, "
         "CHAVE_ACESSO_NFE, VALOR_TOTAL, CODIGO_INDICE FROM VELTA_MAT.V_NOTA_ENTRADA"},
        {"SELECT CODIGO, DESCRICAO FROM VELTA_FIS.V_TIPO_LIGACAO"},
        {"SELECT CODIGO, DESCRICAO FROM VELTA_FIS.V_GRUPO_TENSAO"},
        {"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VELTA.EMPRESAS_PERMITIDAS"},
    };
    for (const auto& c : casos) {
        auto r = s.query(c.sql);
        EXPECT_FALSE(r.rows.empty()) << c.sql;
    }
    // The second query looks at values rather than names: the invoice is made with defaults, so
    // its company has no head office above it and its category is the ordinary purchase one, which
    // is not freight.
    auto r = s.query("SELECT CGC_FORNECEDOR, CGC_MATRIZ, CGC_EMPRESA, NOME_CATEGORIA, EH_FRETE "
                     "FROM VELTA_MAT.V_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                     {Variant(nota.sequencial)});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_FALSE(r.rows[0][0].isNull());
    EXPECT_EQ(r.rows[0][1].toString(), r.rows[0][2].toString());   // a head office is its own head office
    EXPECT_EQ(r.rows[0][3].toString(), "COMPRA PARA COMERCIALIZACAO");
    EXPECT_EQ(r.rows[0][4].toInt(), 0);
}

// The branch has its own CNPJ ending in 0002-62 and points to the head office through matriz. The
// view must follow that link, so an invoice booked at the branch shows the number ending in
// 0001-81.
TEST_F(NotaEntradaDb, ABranchShowsTheHeadOfficeCnpj) {
    int matriz = f.empresa({.cnpj = "11.222.333/0001-81"});
    int filial = f.empresa({.cnpj = "11.222.333/0002-62", .matriz = matriz});
    auto nota = f.nota({.empresa = filial});
    EXPECT_EQ(s.selectValue("SELECT CGC_MATRIZ FROM VELTA_MAT.V_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                            {Variant(nota.sequencial)}).toString(),
              "11.222.333/0001-81");
}

// The same letter means different things by document kind, which is why the routine takes both: D
// is DIVERGÊNCIAS for NE but EM DIGITAÇÃO for NF, and R is DENEGADA for NE but REJEITADA for NF.
// The X row fixes the fallback: a letter without a text comes back unchanged.
TEST(NotaEntradaRotinas, StatusTextsByKind) {
    struct Caso { const char* letra; const char* tipo; const char* texto; };
    const Caso casos[] = {
        {"A", "NE", "ABERTA"}, {"D", "NE", "DIVERGÊNCIAS"}, {"V", "NE", "ADVERTÊNCIAS"}, {"F", "NE", "FECHADA"},
        {"C", "NE", "CANCELADA"}, {"R", "NE", "DENEGADA"}, {"A", "NF", "AUTORIZADA"}, {"D", "NF", "EM DIGITAÇÃO"},
        {"P", "NF", "EM PROCESSAMENTO"}, {"G", "NF", "DENEGADA"}, {"E", "NF", "ENCERRADA"}, {"C", "NF", "CANCELADA"},
        {"R", "NF", "REJEITADA"},
        {"X", "NE", "X"},
    };
    Session s(":memory:");
    suitedb::createSchema(s);
    for (const auto& c : casos)
        EXPECT_EQ(s.selectValue("SELECT SUBSTR(VELTA_NFE.DESCRICAO_SITUACAO(:1, :2), 1, 255) FROM DUAL",
                                {std::string(c.letra), std::string(c.tipo)}).toString(),
                  c.texto)
            << c.letra << " " << c.tipo;
    // A null letter stays null; it does not take the fallback path into some text.
    EXPECT_TRUE(s.selectValue("SELECT VELTA_NFE.DESCRICAO_SITUACAO(NULL, 'NE') FROM DUAL").isNull());
}

// SITUACAO is both input and output: it goes in as a letter and is overwritten with the caption.
// COR_LABEL is output only, so it is read after execute without having been bound.
TEST(NotaEntradaRotinas, FilterBoxCaptionsAndColoursComeBackThroughTheOutParameters) {
    struct Caso { const char* letra; const char* texto; const char* cor; };
    const Caso casos[] = {{"C", "* Canceladas", "clRed"}, {"R", "* Denegadas", "clPurple"}, {"F", "* Fechadas", "clNavy"}};
    Session s(":memory:");
    suitedb::createSchema(s);
    for (const auto& c : casos) {
        // A new statement is prepared for each case, so no caption or colour left by the case
        // before can satisfy the checks.
        auto st = s.prepare("BEGIN VELTA_NFE.DESCRICAO_SITUACAO_TELAS(:SITUACAO, :COR_LABEL); END;");
        st.bind("SITUACAO", std::string(c.letra));
        st.execute();
        EXPECT_EQ(st.param("SITUACAO").toString(), c.texto);
        EXPECT_EQ(st.param("COR_LABEL").toString(), c.cor);
    }
}

// The query wraps the code in NVL, as a caller with an optional form would need: a null form is
// described as code 1, NORMAL.
TEST(NotaEntradaRotinas, EmissionFormTexts) {
    Session s(":memory:");
    suitedb::createSchema(s);
    struct Caso { int forma; const char* texto; };
    for (const auto& c : {Caso{1, "NORMAL"}, Caso{4, "CONTINGÊNCIA EPEC"}, Caso{5, "CONTINGÊNCIA FS-DA"},
                          Caso{6, "CONTINGÊNCIA SVC-AN"}, Caso{7, "CONTINGÊNCIA SVC-RS"}})
        EXPECT_EQ(s.selectValue("SELECT VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(:1, 1)) FROM DUAL", {c.forma}).toString(),
                  c.texto);
}

// Covers the two duties of the procedure called after an invoice is posted: it raises an error for
// a key that has no invoice, and it copies the invoice number to the electronic document, but only
// when that document was received and not issued by the company.
TEST_F(NotaEntradaDb, AfterPostProcedureRefusesAnUnknownInvoiceAndMirrorsAReceivedDocument) {
    try {
        // No invoice exists yet, so key 999 cannot match. FAIL leaves the test at once if the call
        // returns normally; the handler then checks the error number inside the message, not
        // merely that something was thrown.
        s.execute("BEGIN\n VELTA_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA);\nEND;", {999.0});
        FAIL() << "no error";
    } catch (const core::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-20001"), std::string::npos);
    }
    auto recebida = f.nota({.numero = 10, .nfe = true, .emitente = 0});
    auto emitida = f.nota({.numero = 20, .nfe = true, .emitente = 1});
    // Renumbers both invoices, 10 to 11 and 20 to 21, so that each differs from its electronic
    // document before the procedure runs.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = NOTA_ENTRADA + 1");
    for (const auto& n : {recebida, emitida})
        s.execute("BEGIN\n VELTA_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA);\nEND;", {double(n.sequencial)});
    // The received document follows its invoice to 11. The issued one keeps 20 although its
    // invoice now says 21, because the number of a document the company issued must not be changed
    // from the invoice side.
    EXPECT_EQ(count("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {*recebida.nfe}), 11);
    EXPECT_EQ(count("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {*emitida.nfe}), 20);
}

// The history viewer's query, as the dialog runs it.
const char* kHistorico =
    "SELECT * FROM (SELECT DATA, USUARIO, NOME_TABELA, NOME_CAMPO, SUBSTR(VALOR_ANTERIOR, 1, 255) VALOR_ANTERIOR, "
    "SUBSTR(VALOR_NOVO, 1, 255) VALOR_NOVO FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA "
    "WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada ORDER BY DATA, NOME_TABELA, NOME_CAMPO)";

// One UPDATE must give one history row per column whose value really changed, stamped with the
// session user and the server clock. Creating the invoice gives none, since exactly three rows are
// expected in total.
TEST_F(NotaEntradaDb, InvoiceChangesBecomeHistoryRowsPerColumn) {
    auto nota = f.nota({.numero = 77, .emissao = core::encodeDate(2026, 3, 2)});
    s.state().user = "ANA";
    // SERIE is assigned to itself on purpose: being named in the SET list must not be enough to
    // record a change.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 78, OBSERVACOES = 'conferida', "
              "DATA_EMISSAO = :1, SERIE = SERIE WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
              {Variant::dateTime(core::encodeDate(2026, 3, 3)), Variant(nota.sequencial)});
    auto r = s.query(kHistorico, {Variant(nota.sequencial)});
    ASSERT_EQ(r.rows.size(), 3u);
    struct Linha { const char* campo; Variant antes; const char* depois; };
    // The rows follow the ORDER BY of the viewer's query. Date and table are equal for all three,
    // so the column names decide, alphabetically. Dates are kept as day/month/year text with the
    // time, and a column that was empty has a null old value.
    const Linha esperado[] = {{"DATA_EMISSAO", Variant("02/03/2026 00:00:00"), "03/03/2026 00:00:00"},
                              {"NOTA_ENTRADA", Variant("77"), "78"},
                              {"OBSERVACOES", Variant(), "conferida"}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Exact equality works because the clock stands still: the trigger stamps the same number
        // agora holds.
        EXPECT_DOUBLE_EQ(r.rows[i][0].toDouble(), agora);
        EXPECT_EQ(r.rows[i][1].toString(), "ANA");
        EXPECT_EQ(r.rows[i][2].toString(), "NOTA_ENTRADA");
        EXPECT_EQ(r.rows[i][3].toString(), esperado[i].campo);
        // Nullness is compared apart from the text, so that an old value that was missing cannot
        // pass for an empty one.
        EXPECT_EQ(r.rows[i][4].isNull(), esperado[i].antes.isNull()) << esperado[i].campo;
        if (!esperado[i].antes.isNull()) { EXPECT_EQ(r.rows[i][4].toString(), esperado[i].antes.toString()); }
        EXPECT_EQ(r.rows[i][5].toString(), esperado[i].depois);
    }
    // Writing the same values again records nothing; clearing a value does.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 78 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {Variant(nota.sequencial)});
    // Still the three rows of the first UPDATE: the number was already 78.
    EXPECT_EQ(count("SELECT COUNT(1) qtde FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                    {Variant(nota.sequencial)}), 3);
    // Clearing a column is a change like any other: the row keeps 'conferida' as the old value and
    // has null as the new one.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {Variant(nota.sequencial)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA WHERE NOME_CAMPO = 'OBSERVACOES' "
                    "AND VALOR_NOVO IS NULL AND VALOR_ANTERIOR = 'conferida'"), 1);
}

// Item rows are recorded under the invoice and also carry the item key, so that changes to
// different items of one invoice can be told apart. An UPDATE is recorded per column, while a
// DELETE leaves a single row for the whole item.
TEST_F(NotaEntradaDb, ItemChangesAndDeletionsAreRecordedWithTheItemKey) {
    auto nota = f.nota({.itens = {{}, {}}});
    // Date values count days, so 1.0 / 24 moves the server clock one hour ahead, from 14:30 to
    // 15:30.
    agora += 1.0 / 24;
    s.execute("UPDATE VELTA_MAT.ITEM_ENTRADA SET QUANTIDADE = 3 WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {nota.itens[0]});
    s.execute("DELETE FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {nota.itens[1]});
    auto r = s.query("SELECT SEQUENCIAL_ITEM_ENTRADA, NOME_TABELA, NOME_CAMPO, VALOR_ANTERIOR, VALOR_NOVO "
                     "FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "ORDER BY SEQUENCIAL_ITEM_ENTRADA",
                     {Variant(nota.sequencial)});
    // Two rows in all: one for the quantity and one for the deletion. Adding the items left no
    // history. Sorting by item key puts the updated item first, because the builder numbered it
    // before the deleted one.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toInt(), nota.itens[0]);
    EXPECT_EQ(r.rows[0][1].toString(), "ITEM_ENTRADA");
    EXPECT_EQ(r.rows[0][2].toString(), "QUANTIDADE");
    EXPECT_EQ(r.rows[0][3].toString(), "1");
    EXPECT_EQ(r.rows[0][4].toString(), "3");
    EXPECT_EQ(r.rows[1][0].toInt(), nota.itens[1]);
    // For a deletion the old value is the key of the removed item and the new value is null, so
    // the item can still be identified after its row is gone.
    EXPECT_EQ(r.rows[1][3].toString(), std::to_string(nota.itens[1]));
    EXPECT_TRUE(r.rows[1][4].isNull());
}

// The column is added when the schema and the invoice already exist. A change to it must still be
// recorded, so the history cannot depend on a list of columns fixed when createSchema ran.
TEST_F(NotaEntradaDb, ColumnsALaterScriptAddsAreFollowedToo) {
    auto nota = f.nota();
    suitedb::runSchemaScript(s, "ALTER TABLE VELTA_MAT.NOTA_ENTRADA ADD (PROTOCOLO_RECEBIMENTO VARCHAR2(30));");
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET PROTOCOLO_RECEBIMENTO = 'R-1' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {Variant(nota.sequencial)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA WHERE NOME_CAMPO = 'PROTOCOLO_RECEBIMENTO' "
                    "AND VALOR_NOVO = 'R-1'"), 1);
}

// Stock movements carry the invoice number as text in DOCUMENTO, so a renumbered invoice must take
// its movements along. The second invoice is the control: it is updated too, but not in its
// number.
TEST_F(NotaEntradaDb, RenumberingAnInvoiceRenumbersItsStockMovements) {
    auto nota = f.nota({.numero = 500});
    auto outra = f.nota({.numero = 600});
    // The movements are copied from the invoice's items, which gives one row per invoice here
    // because an invoice built without an item list gets one item. DOCUMENTO starts as 500 or 600,
    // matching each invoice.
    for (const auto& n : {nota, outra})
        s.execute("INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, CODIGO_MATERIAL, "
                  "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, DOCUMENTO, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_ITEM_ENTRADA) "
                  "SELECT VELTA_MAT.SQ_CONTA_CORRENTE_ESTOQUE.NEXTVAL, 1, CODIGO_MATERIAL, SYSDATE, 'E', QUANTIDADE, :1, "
                  "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
                  {std::to_string(n.sequencial == nota.sequencial ? 500 : 600), Variant(n.sequencial)});
    // Number and remarks change together, so the movement must be updated even when the number is
    // not the only column written.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 501, OBSERVACOES = 'x' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {Variant(nota.sequencial)});
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'y' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {Variant(outra.sequencial)});
    auto r = s.query("SELECT DOCUMENTO FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE ORDER BY SEQUENCIAL_NOTA_ENTRADA");
    // Sorted by invoice key, the first invoice comes first: its movement went from 500 to 501, and
    // the other one kept 600.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toString(), "501");
    EXPECT_EQ(r.rows[1][0].toString(), "600");
}

// The cut belongs to the viewer's query, not to the recording: the query returns 255 of the 600
// characters, while the history table holds them all. Moving the cut into the trigger would lose
// data and break the last check.
TEST_F(NotaEntradaDb, LongHistoryValuesAreCutToTheViewerWidth) {
    auto nota = f.nota();
    std::string longo(600, 'x');
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
              {longo, Variant(nota.sequencial)});
    auto r = s.query(kHistorico, {Variant(nota.sequencial)});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][5].toString().size(), 255u);
    EXPECT_EQ(count("SELECT LENGTH(VALOR_NOVO) FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA"), 600);
}

// The three items cover the cases that differ in ICMS: fully taxed, exempt, and taxed on a reduced
// base. Only the first has IPI, PIS and COFINS, so the lines of those taxes come from it alone.
TEST_F(NotaEntradaDb, FixtureInvoiceTotalsAgreeWithItemsAndTaxLines) {
    auto nota = f.nota({.itens = {
        {.valores = {.quantidade = 2, .valorUnitario = 150.5, .cstIcms = "00", .aliquotaIcms = 12, .cstIpi = "50",
                     .aliquotaIpi = 5, .cstPisCofins = "50", .aliquotaPis = 1.65, .aliquotaCofins = 7.6}},
        {.valores = {.quantidade = 3, .valorUnitario = 10, .cstIcms = "40"}},
        {.valores = {.quantidade = 1, .valorUnitario = 1000, .cstIcms = "20", .aliquotaIcms = 18, .reducaoIcms = 10}},
    }, .frete = 10});
    // 301 + 30 + 1000 goods, IPI 15.05, freight 10.
    EXPECT_DOUBLE_EQ(nota.totalProdutos, 1331);
    // Only IPI and freight are added to the goods, 1331 + 15.05 + 10. ICMS, PIS and COFINS are
    // already part of the price and do not raise the total.
    EXPECT_DOUBLE_EQ(nota.valorTotal, 1356.05);
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {Variant(nota.sequencial)}).toDouble(), 1356.05);
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT SUM(VALOR_MERCADORIA) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {Variant(nota.sequencial)}).toDouble(), 1331);
    struct Linha { int imposto, tipo; double aliquota, base, valor; };
    // ICMS is kind 1, IPI 2, PIS 3 and COFINS 4. The 10 percent reduction leaves 900 of the third
    // item taxed, 900 x 18% = 162. The other 100 joins the 30 of the exempt item in one untaxed
    // line of type 2 with base 130. Amounts are rounded to cents: 301 x 1.65% = 4.9665 becomes
    // 4.97, and 301 x 7.6% = 22.876 becomes 22.88.
    const Linha esperado[] = {
        {1, 1, 12, 301, 36.12}, {1, 1, 18, 900, 162}, {1, 2, 0, 130, 0},
        {2, 1, 5, 301, 15.05}, {3, 1, 1.65, 301, 4.97}, {4, 1, 7.6, 301, 22.88},
    };
    // The sort must match the order of esperado, since rows are compared by position: kind, then
    // type, then rate, which puts the 12 percent line before the 18 percent one.
    auto r = s.query("SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, BASE_CALCULO, IMPOSTO_CREDITADO "
                     "FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "ORDER BY CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA",
                     {Variant(nota.sequencial)});
    // Must stop the test on a mismatch, because the loop uses the row index to read esperado.
    ASSERT_EQ(r.rows.size(), std::size(esperado));
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        EXPECT_EQ(r.rows[i][0].toInt(), esperado[i].imposto) << i;
        EXPECT_EQ(r.rows[i][1].toInt(), esperado[i].tipo) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][2].toDouble(), esperado[i].aliquota) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][3].toDouble(), esperado[i].base) << i;
        EXPECT_DOUBLE_EQ(r.rows[i][4].toDouble(), esperado[i].valor) << i;
    }
}

// The routine rebuilds the tax lines from the items, but it must not lose what people entered: a
// line of a kind it does not derive, here kind 5, and the remarks written on a line it does
// derive.
TEST_F(NotaEntradaDb, RegeneratingTaxLinesKeepsOtherTaxesAndObservations) {
    auto nota = f.nota();
    s.execute("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
              "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) "
              "VALUES (VELTA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :1, 5, 1, 100, 1.5, 1.5)",
              {Variant(nota.sequencial)});
    s.execute("UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA SET OBSERVACOES = 'ver contrato' "
              "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 1", {Variant(nota.sequencial)});
    // Changes the items after their tax lines were made, so a line that was really recomputed,
    // with base 200 and tax 36, can be told from one merely left in place.
    s.execute("UPDATE VELTA_MAT.ITEM_ENTRADA SET BASE_CALCULO_ICMS = 200, VALOR_ICMS_NFE = 36, VALOR_MERCADORIA = 200 "
              "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(nota.sequencial)});
    // The block is written in lower case and commits inside itself, so name lookup and transaction
    // handling are exercised along with the routine.
    s.execute("BEGIN\n velta_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);\n  COMMIT; \nEND;",
              {double(nota.sequencial)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                    "AND CODIGO_TIPO_IMPOSTO = 5", {Variant(nota.sequencial)}), 1);
    auto r = s.query("SELECT BASE_CALCULO, IMPOSTO_CREDITADO, OBSERVACOES FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 1", {Variant(nota.sequencial)});
    // Exactly one ICMS line: the rebuilt line takes the place of the old one instead of being
    // added beside it, and the remark moves over to it.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), 200);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 36);
    EXPECT_EQ(r.rows[0][2].toString(), "ver contrato");
}

// The supplier is created first and the invoice does not name it. Finding its CNPJ in the key
// shows that the builder used this supplier, and the key's first two digits must come from its
// state.
TEST_F(NotaEntradaDb, FixtureAccessKeyAgreesWithTheInvoice) {
    f.fornecedor({.cnpj = "11.222.333/0001-81", .uf = "PR"});
    auto nota = f.nota({.numero = 4567, .serie = "3", .emissao = core::encodeDate(2026, 2, 14), .nfe = true});
    const std::string& k = nota.chaveAcesso;
    ASSERT_EQ(k.size(), 44u);
    // The offsets follow the format string of chaveAcesso: state at 0, year and month at 2, CNPJ
    // at 6, model at 20, series at 22 and number at 25. State PR has code 41, and series 3 and
    // number 4567 are filled with zeros on the left.
    EXPECT_EQ(k.substr(0, 2), "41");
    EXPECT_EQ(k.substr(2, 4), "2602");
    EXPECT_EQ(k.substr(6, 14), "11222333000181");
    EXPECT_EQ(k.substr(20, 2), "55");
    EXPECT_EQ(k.substr(22, 3), "003");
    EXPECT_EQ(k.substr(25, 9), "000004567");
    EXPECT_EQ(k[43] - '0', suitedb::digitoChaveAcesso(k.substr(0, 43)));
    // The key handed back by the builder must be the one stored with the electronic document, not
    // a second computation that could drift from it.
    EXPECT_EQ(s.selectValue("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {*nota.nfe})
                  .toString(), k);
}

// A customer return keeps its items in the return tables, so the invoice itself has no
// ITEM_ENTRADA rows although it has totals and tax lines. It has origin D and names a customer in
// place of a supplier.
TEST_F(NotaEntradaDb, FixtureReturnNoteCarriesReturnedItems) {
    auto nota = f.nota({.itens = {{.valores = {.quantidade = 4, .valorUnitario = 25, .valorDesconto = 5, .cstIcms = "00",
                                                .aliquotaIcms = 12}}},
                        .devolucao = true});
    // Stops the test when there is no return, because the key is dereferenced further down.
    ASSERT_TRUE(nota.devolucao.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota.sequencial}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM"), 1);
    EXPECT_DOUBLE_EQ(nota.totalProdutos, 100);   // returned at the price it was sold, without the discount
    auto r = s.query("SELECT ORIGEM, CODIGO_FORNECEDOR, CODIGO_CLIENTE FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                     "SEQUENCIAL_NOTA_ENTRADA = :1", {nota.sequencial});
    EXPECT_EQ(r.rows[0][0].toString(), "D");
    EXPECT_TRUE(r.rows[0][1].isNull());
    EXPECT_FALSE(r.rows[0][2].isNull());
    // The tax follows the same undiscounted base: 12 percent of 4 x 25 is 12, whereas deducting
    // the discount of 5 would give 11.40.
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA "
                                   "= :1 AND CODIGO_TIPO_IMPOSTO = 1", {nota.sequencial}).toDouble(), 12);
    // The return routine agrees with the fixture's totals.
    s.execute("BEGIN velta_ven.pkg_devolucao_cliente.atualizar_nota(:1, :2); END;",
              {double(*nota.devolucao), double(nota.sequencial)});
    // Recomputing the total from the returned items must leave it unchanged; otherwise the fixture
    // would build invoices that the routine itself would never produce.
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {nota.sequencial}).toDouble(), nota.valorTotal);
}

// The list screen's query as the screen composes it, over the schema: which
// invoices a user sees for the status boxes.
const char* kLista = R"(
SELECT * FROM (
SELECT /*PRG# 6773*/ N.*,
       DECODE(N.DATA_BAIXA_DIVERGENCIA, NULL, DECODE(N.SITUACAO, 'A', 'ABERTA', 'C', 'CANCELADA', 'R', 'DENEGADA',
              'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', 'FECHADA'), 'FECHADA') DESCRICAO_SITUACAO,
       CL.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, CL.CGC CGC_CLIENTE,
       (SELECT DECODE(COUNT(*), 0, 0, 1) FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H
         WHERE H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) HISTORICO,
       NVL(CI.UF, DECODE(N.CGC_FORNECEDOR, NULL, CL.UF, N.UF_FORNECEDOR)) UF_CLIENTE_FORNECEDOR,
       DECODE(N.CGC_FORNECEDOR, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,
       (SELECT COUNT(*) FROM VELTA_MAT.ENTRADA_TRANSFERENCIA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) TRANSFERENCIA,
       I.DESCRICAO DESCRICAO_INDICE, F.ID_ENTIDADE, PR.DESCRICAO PROPRIEDADE_RURAL, TR.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA,
       ES.DESCRICAO DESCRICAO_UF, '' DESC_ORIGEM, 0 ID_DEVOLUCAO_CLIENTE, EM.INCIDE_IPI, NF.SITUACAO SITUACAO_NFE,
       NF.EMITENTE, NF.FORMA_EMISSAO, NF.USUARIO_CRIACAO, NF.DATA_CRIACAO,
       MT.CODIGO_MODALIDADE_TRANSPORTE, MT.DESCRICAO DESCRICAO_MODALIDADE_TRANSP, MT.UTILIZA_PLACA,
       C.IMPRIME_NOTA_DEVOLUCAO IMPRIME_NOTA, NVL(MD.CODIGO_MODELO_DOCUMENTO, MC.CODIGO_MODELO_DOCUMENTO) CODIGO_MODELO_DOCUMENTO,
       MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO, CT.NUMERO_TIMBRADO, CT.DATA_VALIDADE, TL.DESCRICAO DESC_TIPO_LIGACAO,
       GT.DESCRICAO DESC_GRUPO_TENSAO, CO.DESCRICAO CID_ORIG_DESC, CD.DESCRICAO CID_DEST_DESC,
       NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL
  FROM VELTA_MAT.V_NOTA_ENTRADA N
  JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = N.CODIGO_INDICE
  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE
  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
  LEFT JOIN VELTA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL
  LEFT JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = PR.ID_CIDADE
  LEFT JOIN VELTA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VELTA_MAT.ESTADO ES ON ES.UF = N.UF
  LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  LEFT JOIN VELTA_MAT.MODALIDADE_TRANSPORTE MT ON MT.ID_MODALIDADE_TRANSPORTE = N.ID_MODALIDADE_TRANSPORTE
  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD
  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD MC ON MC.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD
  LEFT JOIN VELTA_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO
  LEFT JOIN VELTA_FIS.V_TIPO_LIGACAO TL ON TL.CODIGO = N.CODIGO_TIPO_LIGACAO
  LEFT JOIN VELTA_FIS.V_GRUPO_TENSAO GT ON GT.CODIGO = N.CODIGO_GRUPO_TENSAO
  LEFT JOIN VELTA_FIN.CIDADE CO ON CO.ID_CIDADE = N.ORIGEM_FRETE
  LEFT JOIN VELTA_FIN.CIDADE CD ON CD.ID_CIDADE = N.DESTINO_FRETE
 WHERE (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
   AND N.DATA_LIVRO BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND N.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS)
   AND (N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE OR :CHAVE = 0)
   AND (C.UTILIZA_PERMISSAO_USUARIO = 0 OR EXISTS (SELECT 1 FROM VELTA_MAT.CATEGORIA_ENTRADA_USUARIO U
        WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA AND U.USUARIO = USER))
   AND N.ORIGEM IN ('M', 'D', 'R', 'F', 'E', 'A') AND N.SITUACAO IN ('F', 'D', 'C', 'R')
) X
 WHERE ((:CANCELADA = 'S' AND X.SITUACAO = 'C') OR (:DENEGADA = 'S' AND X.SITUACAO = 'R')
        OR (:FECHADA = 'S' AND (X.SITUACAO = 'F' OR X.DATA_BAIXA_DIVERGENCIA IS NOT NULL)))
   AND X.SITUACAO NOT IN ('A', 'D', 'V')
)";

// Runs the list query over one invoice for each status, two settled ones and one of a company the
// user may not see, then checks which numbers survive each combination of the three status boxes.
TEST_F(NotaEntradaDb, TheListSeesClosedCancelledAndDeniedInvoicesOfItsCompanies) {
    int minha = f.empresa();
    int outra = f.empresa({.permitirDemo = false});
    // Midnight of the test day serves as both ends of the book date range, so the invoices must be
    // booked on exactly that day to appear.
    core::DateTime hoje = core::dateOf(agora);
    struct Nota { int empresa; const char* situacao; bool baixa; long long numero; };
    // Numbers 4 to 6 are open, divergent or with warnings and must stay hidden. Number 7 is
    // divergent but settled: it passes the closed box through its settlement date, yet the final
    // status condition still removes it. Number 8 is cancelled and settled, so either the
    // cancelled or the closed box shows it.
    const Nota notas[] = {{minha, "F", false, 1}, {minha, "C", false, 2}, {minha, "R", false, 3}, {minha, "A", false, 4},
                          {minha, "D", false, 5}, {minha, "V", false, 6}, {minha, "D", true, 7}, {minha, "C", true, 8},
                          {outra, "F", false, 9}};
    for (const auto& n : notas)
        f.nota({.empresa = n.empresa, .numero = n.numero, .situacao = n.situacao,
                .baixaDivergencia = n.baixa ? std::optional<core::DateTime>(hoje) : std::nullopt});
    // The query depends on the session user twice, through the view of permitted companies and
    // through USER in the category check. ANA is granted only the first company, which keeps
    // number 9 out of every result.
    s.state().user = "ANA";
    f.permitirEmpresa("ANA", minha);
    struct Caso { const char* cancelada; const char* denegada; const char* fechada; const char* numeros; };
    // With all boxes off nothing is listed, because each branch of the status condition needs its
    // own box. With only the closed box on, 1 comes by its status and 8 by its settlement date.
    const Caso casos[] = {
        {"S", "S", "S", "1,2,3,8"}, {"N", "N", "N", ""}, {"S", "N", "S", "1,2,8"}, {"N", "N", "S", "1,8"},
        {"S", "N", "N", "2,8"},
    };
    for (const auto& c : casos) {
        // Seven values serve all parameters, in the order their names first appear; a repeated
        // name such as CODIGO_EMPRESA takes one value for all its uses. The two zeros switch off
        // the company and the single-invoice filters.
        auto r = s.query(std::string("SELECT NOTA_ENTRADA FROM (") + kLista + ") ORDER BY NOTA_ENTRADA",
                         {0.0, Variant::dateTime(hoje), Variant::dateTime(hoje), 0.0, std::string(c.cancelada),
                          std::string(c.denegada), std::string(c.fechada)});
        std::string numeros;
        for (const auto& row : r.rows) numeros += (numeros.empty() ? "" : ",") + std::to_string(row[0].toInt());
        EXPECT_EQ(numeros, c.numeros) << c.cancelada << c.denegada << c.fechada;
    }
    // A category that restricts its users shows its invoices only to the users listed for it.
    long long restrita = f.categoria({.utilizaPermissaoUsuario = 1, .usuarios = {"BIA"}});
    f.nota({.empresa = minha, .categoria = restrita, .numero = 10});
    // BIA needs the company too. Without it the company filter would hide invoice 10 from her as
    // well, and the category rule could not be told apart from it.
    f.permitirEmpresa("BIA", minha);
    // Both users now have the company and all boxes are on, so the category's user list is the
    // only thing that can separate them.
    for (const char* usuario : {"ANA", "BIA"}) {
        s.state().user = usuario;
        auto n = s.selectValue(std::string("SELECT COUNT(*) FROM (") + kLista + ") WHERE NOTA_ENTRADA = 10",
                               {0.0, Variant::dateTime(hoje), Variant::dateTime(hoje), 0.0, std::string("S"),
                                std::string("S"), std::string("S")});
        EXPECT_EQ(n.toInt(), std::string(usuario) == "BIA" ? 1 : 0) << usuario;
    }
}

TEST(NotaEntradaChave, CheckDigitOfPublishedExamples) {
    // Modulo 11, weights 2..9 from the right; remainders 0 and 1 give 0.
    struct Caso { const char* digitos; int dv; };
    // The first key sums to 644, which leaves 6 when divided by 11, so the digit is 11 - 6 = 5.
    // All zeros leave 0 and take the special case. The last key sums to 1 x 2 = 2 and gives 9,
    // which also fixes that the weights start with 2 at the right end.
    const Caso casos[] = {
        {"5206043300991100250655012000000780026730161", 5},
        {"0000000000000000000000000000000000000000000", 0},
        {"0000000000000000000000000000000000000000001", 9},
    };
    for (const auto& c : casos) EXPECT_EQ(suitedb::digitoChaveAcesso(c.digitos), c.dv) << c.digitos;
}

// Shows that the builder can also work on a db::Database and not just on a session. An in-memory
// database belongs to its connection, so d has to adopt the handle of host; a connection of its
// own would find no schema. host is declared first and therefore outlives d.
TEST(NotaEntradaFixture, WorksThroughTheModulesConnection) {
    Session host(":memory:");
    suitedb::createSchema(host);
    db::Database d("Data_Base_Fixture");
    d.adopt(host.handle());
    Fixture f(d);
    auto nota = f.nota({.situacao = "C"});
    EXPECT_EQ(d.session().selectValue("SELECT SITUACAO FROM VELTA_MAT.V_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                      {Variant(nota.sequencial)}).toString(), "C");
}

TEST(NotaEntradaTributos, TaxLinesSumPerTaxKindCfopAndRate) {
    std::vector<trib::ItemFiscal> itens(3);
    itens[0] = {.cfop = 1102, .valorMercadoria = 100, .cstIcms = "00", .aliquotaIcms = 18, .baseIcms = 100, .valorIcms = 18};
    itens[1] = {.cfop = 1102, .valorMercadoria = 50.5, .cstIcms = "00", .aliquotaIcms = 18, .baseIcms = 50.5, .valorIcms = 9.09};
    itens[2] = {.cfop = 2102, .valorMercadoria = 70, .cstIcms = "60", .cstPisCofins = "70"};
    auto l = trib::linhasTributacao(itens);
    // The fields are tax kind, type, CFOP, rate, base and tax. The first two items share CFOP and
    // rate and merge: 100 + 50.5 = 150.5 and 18 + 9.09 = 27.09. The third gets a line of type 3
    // for ICMS and lines of type 2 for PIS and COFINS. A tax for which an item has no CST gives no
    // line, so there is no IPI. The order of the lines is compared too.
    std::vector<trib::LinhaTributacao> esperado = {
        {1, 1, 1102, 18, 150.5, 27.09}, {1, 3, 2102, 0, 70, 0}, {3, 2, 2102, 0, 70, 0}, {4, 2, 2102, 0, 70, 0}};
    EXPECT_EQ(l, esperado);
}

// With form U the base is the goods value and the tax is the plain rate difference, 1000 x 6% =
// 60. With form D the base is first raised to include the internal rate: 1000 x 0.88 / 0.82 =
// 1073.17, and the tax is 1073.17 x 18% less 1000 x 12%, which is 73.17. Both results are rounded
// to cents.
TEST(NotaEntradaTributos, RateDifferenceSingleAndDoubleBase) {
    struct Caso { const char* forma; double mercadoria, origem, interna; double base, valor; };
    const Caso casos[] = {
        {"U", 1000, 12, 18, 1000, 60},
        {"U", 1000, 7, 17, 1000, 100},
        {"D", 1000, 12, 18, 1073.17, 73.17},
        {"", 1000, 12, 18, 1073.17, 73.17},
    };
    for (const auto& c : casos) {
        double dif = c.interna - c.origem;
        double base = trib::baseDifal(c.forma, c.mercadoria, dif, c.origem, c.interna, false, 0);
        EXPECT_DOUBLE_EQ(base, c.base) << c.forma;
        // The two functions take the rates in opposite order: baseDifal wants origin before
        // internal, valorDifal internal before origin. All are plain doubles, so the compiler
        // would not notice a swap.
        EXPECT_DOUBLE_EQ(trib::valorDifal(c.forma, c.mercadoria, base, dif, c.interna, c.origem), c.valor) << c.forma;
    }
    // With the flag set, the last argument wins over the computed base, which would be 1000 for
    // form U.
    EXPECT_DOUBLE_EQ(trib::baseDifal("U", 1000, 6, 12, 18, true, 850), 850);   // the user's base stays
}

} // namespace
