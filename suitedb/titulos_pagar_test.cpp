// The payables database: the value functions of titles, the rules the
// database keeps on them, the catalogue view, cost generation and the text
// routines, through the fixture builder.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "suitedb/packages/contas_pagar.h"
#include "suitedb/suitedb.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;
using db::sqlite::Session;
using suitedb::testing::Fixture;

// Gives each test its own in-memory database with the full schema and a clock that stands still,
// so results depending on today's date can be written as fixed numbers. Tests create rows through
// f and then read what the database made of them through s.
class TitulosPagarDb : public ::testing::Test {
protected:
    void SetUp() override {
        suitedb::createSchema(s);
        // The clock reads agora at each call, not once here, so a test that changed the member
        // would move the server's time with it.
        s.setServerClock([this] { return agora; });
    }
    double valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        auto v = s.selectValue(sql, binds);
        // Null becomes -1, a value no test here expects, so a function that returns nothing fails
        // the comparison and cannot pass for a zero balance.
        return v.isNull() ? -1 : v.toDouble();
    }
    Variant coluna(long long titulo, const std::string& nome) {
        // A column name cannot be a bind variable, so it is joined into the text; the key is still
        // bound.
        return s.selectValue("SELECT " + nome + " FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                             {Variant(titulo)});
    }
    // The order of these members matters: they are initialised from top to bottom, agora is
    // computed from hoje, and the fixture is built on the session.
    Session s{":memory:"};
    core::DateTime hoje = core::encodeDate(2026, 3, 10);
    // Dates count in days, so 0.6 is 14:24. A time in the middle of the day shows up code that
    // forgets to cut the time off before comparing dates.
    core::DateTime agora = hoje + 0.6;
    Fixture f{s};
};

// Checks that the open value is the face value less abatement and payments, while the updated
// value also takes in fine, interest, fee and discount as of the given day.
TEST_F(TitulosPagarDb, ValoresDoTitulo) {
    struct Caso {
        const char* nome;
        suitedb::testing::TituloPagar t;
        double aberto, atualizado;
    };
    // The late title owes 1000 + 20 fine + 5 days at 1 = 1025. With an abatement, 1000 - 100
    // leaves 900 open, and 5 interest and 2.5 fee make 907.5. Two percent off 1000 gives 980,
    // because a discount still holds on its last day; the one that ended yesterday is lost.
    const Caso casos[] = {
        {"due in ten days", {.valor = 1000, .vencimento = hoje + 10, .multa = 20, .moraDiaria = 1}, 1000, 1000},
        {"five days late", {.valor = 1000, .vencimento = hoje - 5, .multa = 20, .moraDiaria = 1}, 1000, 1025},
        {"no due date: no fine or interest",
         {.valor = 1000, .semVencimento = true, .multa = 20, .moraDiaria = 1}, 1000, 1000},
        {"abatement, fixed interest and slip fee",
         {.valor = 1000, .vencimento = hoje + 1, .valorJuros = 5, .abatimento = 100, .taxaBoleto = 2.5}, 900, 907.5},
        {"valid percent discount",
         {.valor = 1000, .vencimento = hoje + 1, .desconto = 2, .tipoDesconto = "P", .dataDesconto = hoje}, 1000, 980},
        {"discount of yesterday",
         {.valor = 1000, .vencimento = hoje + 1, .desconto = 30, .dataDesconto = hoje - 1}, 1000, 1000},
    };
    for (const auto& c : casos) {
        const long long t = f.titulo(c.t);
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), c.aberto)
            << c.nome;
        // SYSDATE carries the 14:24 of the test clock, so TRUNC reduces it to the day before late
        // days are counted.
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL",
                               {Variant(t)}),
                         c.atualizado)
            << c.nome;
        // VALOR_LIQUIDO_PAGAR takes no date and must agree with the updated value of the current
        // day.
        EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.VALOR_LIQUIDO_PAGAR(:1) FROM DUAL", {Variant(t)}), c.atualizado)
            << c.nome;
    }
}

// Follows one title through part payment, settlement and reversal, reading the columns the
// database maintains next to the functions that compute the same state from the payments.
TEST_F(TitulosPagarDb, PagamentosLiquidamEEstornosReabrem) {
    const long long t = f.titulo({.valor = 500, .vencimento = hoje});
    const long long p1 = f.pagamento(t, {.valor = 200, .data = hoje - 2});
    EXPECT_DOUBLE_EQ(coluna(t, "VALOR_PAGO").toDouble(), 200);
    // A part payment raises the amount paid but must not set the settlement date, which is what
    // marks a title as closed.
    EXPECT_TRUE(coluna(t, "DATA_BAIXA").isNull());
    // Liquidated and open values by date.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(:1, :2, 1) FROM DUAL",
                           {Variant(t), Variant::dateTime(hoje - 3)}), 0);
    // The payment of two days ago is counted by today: 500 - 200 = 300. Three days ago, just
    // above, it did not yet exist.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1, :2) FROM DUAL",
                           {Variant(t), Variant::dateTime(hoje)}), 300);

    // 200 + 300 reaches the full 500, so this payment closes the title, and its day becomes the
    // settlement date.
    f.pagamento(t, {.valor = 300, .data = hoje});
    EXPECT_DOUBLE_EQ(coluna(t, "VALOR_PAGO").toDouble(), 500);
    EXPECT_DOUBLE_EQ(coluna(t, "DATA_BAIXA").toDateTime(), hoje);
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), 0);
    // Once settled, the title is worth nothing even when asked for a day forty days past its due
    // date.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, :2) FROM DUAL",
                           {Variant(t), Variant::dateTime(hoje + 40)}), 0);
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(:1) FROM DUAL", {Variant(t)}), 500);

    EXPECT_EQ(s.selectValue("SELECT SITUACAO_VENCIMENTO FROM VELTA_FIN.V_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                            {Variant(t)}).toString(),
              "LIQUIDADO");

    // Taking back the first payment leaves 500 - 200 = 300 paid. The title is open again for 200,
    // so the settlement date has to be cleared as well.
    f.estorno(p1, 200);
    EXPECT_DOUBLE_EQ(coluna(t, "VALOR_PAGO").toDouble(), 300);
    EXPECT_TRUE(coluna(t, "DATA_BAIXA").isNull());
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), 200);

    // An abatement counts towards the settlement.
    const long long t2 = f.titulo({.valor = 100, .abatimento = 10});
    // 90 paid and 10 abated make up the 100, which is enough to close the title.
    f.pagamento(t2, {.valor = 90});
    EXPECT_FALSE(coluna(t2, "DATA_BAIXA").isNull());
}

// Each payment of a foreign title counts at the quotations of its own day, in
// whatever index is asked for; the open value is the title's index, the
// updated value national.
TEST_F(TitulosPagarDb, PagamentosEmOutraMoedaConvertidosPelaCotacaoDoDia) {
    // Index 2 is quoted at 4 from ten days ago and at 5 from three days ago, index 3 at 6 from ten
    // days ago. Days in between have no row, so a payment relies on the latest quotation before
    // it: five days ago index 2 still counts at 4.
    for (auto [indice, dias, cotacao] : {std::tuple{2, 10, 4.0}, std::tuple{2, 3, 5.0}, std::tuple{3, 10, 6.0}})
        s.execute("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (:1, :2, :3)",
                  {Variant(indice), Variant::dateTime(hoje - dias), Variant(cotacao)});
    // The payments below come to 10 + 15 + 20 + 100 = 145 in the title's index. They use four
    // routes: national currency, a third currency, an invoice payment without a currency of its
    // own, and the title's own index.
    const long long t = f.titulo({.valor = 1000, .indice = 2});
    const long long real = f.pagamento(t, {.valor = 40, .data = hoje - 5, .moeda = 1});   // US$ 10 at 4
    f.pagamento(t, {.valor = 10, .data = hoje - 5, .moeda = 3});                          // US$ 15: 60 reais
    f.pagamentoFatura(t, {.valor = 20, .data = hoje - 2});                                // the title's US$
    f.pagamento(t, {.valor = 100, .data = hoje - 1, .moeda = 2});
    // In reais the payments are 40 + 60 + 100 + 500 = 700, the last two at the quotation of 5. In
    // euros each is divided by 6 on its own day, about 116.67 together. Four days ago only the
    // first two had been made, 10 + 15 = 25.
    const struct {
        const char* nome;
        core::DateTime data;
        int indice;   // 0: none given
        double liquidado;
    } casos[] = {
        {"in the title's index", hoje, 0, 145},   {"in dollars", hoje, 2, 145},
        {"in reais", hoje, 1, 40 + 60 + 20 * 5 + 100 * 5}, {"in euros", hoje, 3, 40.0 / 6 + 10 + 20 * 5.0 / 6 + 100 * 5.0 / 6},
        {"before the later payments", hoje - 4, 2, 25},
    };
    for (const auto& c : casos) {
        const std::string sql = c.indice ? "SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(:1, :2, :3) FROM DUAL"
                                         : "SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(:1, :2) FROM DUAL";
        std::vector<Variant> binds = {Variant(t), Variant::dateTime(c.data)};
        // The third value is bound only when the statement has a third placeholder, so that the
        // call without an index really tests the function's default.
        if (c.indice) binds.push_back(Variant(c.indice));
        // Division by 6 has no exact result, hence a tolerance of half a cent where other checks
        // compare for equality.
        EXPECT_NEAR(valor(sql, binds), c.liquidado, 0.005) << c.nome;
    }
    // 1000 - 145 = 855 in the title's index; the updated value turns that into national currency
    // at the latest quotation, 855 * 5 = 4275.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), 855);
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL",
                           {Variant(t)}),
                     855 * 5);
    EXPECT_DOUBLE_EQ(coluna(t, "VALOR_PAGO").toDouble(), 145);
    EXPECT_TRUE(coluna(t, "DATA_BAIXA").isNull());
    // A reversal takes back its payment at the payment's quotation.
    f.estorno(real, 40);
    // The 40 reais were worth 10 when paid at 4, so the open value goes from 855 to 865. At
    // today's quotation of 5 they would give back only 8 and leave a remainder.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), 865);
    EXPECT_DOUBLE_EQ(coluna(t, "VALOR_PAGO").toDouble(), 135);
    // Reais settle a dollar title only when they are worth its value.
    const long long pouco = f.titulo({.valor = 100, .indice = 2});
    // 100 reais at today's 5 are worth 20, so equal figures in different currencies must not close
    // the title.
    f.pagamento(pouco, {.valor = 100, .data = hoje, .moeda = 1});
    EXPECT_DOUBLE_EQ(coluna(pouco, "VALOR_PAGO").toDouble(), 20);
    EXPECT_TRUE(coluna(pouco, "DATA_BAIXA").isNull());
    // A further 400 reais are worth 80, and 20 + 80 reaches the 100 that settles it.
    f.pagamento(pouco, {.valor = 400, .data = hoje, .moeda = 1});
    EXPECT_DOUBLE_EQ(coluna(pouco, "DATA_BAIXA").toDateTime(), hoje);
}

// Approvals and occurrences are rows of their own, and the title's columns are derived from them.
// The test therefore checks deletions as well as insertions.
TEST_F(TitulosPagarDb, AprovacaoEOcorrenciasAtualizamOTitulo) {
    const long long t = f.titulo({.numero = "NF-1", .valor = 800});
    EXPECT_EQ(coluna(t, "SITUACAO_APROVACAO").toString(), "N");
    // The status follows the steps as they come in: V after the first, A after the second, which
    // also records the approving user on the title.
    f.aprovacao(t, "V");
    EXPECT_EQ(coluna(t, "SITUACAO_APROVACAO").toString(), "V");
    f.aprovacao(t, "A");
    EXPECT_EQ(coluna(t, "SITUACAO_APROVACAO").toString(), "A");
    EXPECT_FALSE(coluna(t, "USUARIO_APROVACAO_PAGTO").isNull());
    // With no approval rows left, the title has to return to its starting status.
    s.execute("DELETE FROM VELTA_FIN.TITULO_PAGAR_APROVACAO WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(t)});
    EXPECT_EQ(coluna(t, "SITUACAO_APROVACAO").toString(), "N");

    // Complements use Brazilian notation, with a comma for decimals: "12,50" is 12.5.
    const long long abat = f.ocorrencia(t, 2, "12,50");   // abatement
    EXPECT_DOUBLE_EQ(coluna(t, "ABATIMENTO").toDouble(), 12.5);
    // The dot separates thousands, so this adds 1000, not 1. Abatements add up instead of
    // replacing one another: 12.5 + 1000 = 1012.5.
    f.ocorrencia(t, 2, "1.000,00");
    EXPECT_DOUBLE_EQ(coluna(t, "ABATIMENTO").toDouble(), 1012.5);
    // Deleting the first occurrence takes back just its own 12.5 and keeps the later 1000.
    s.execute("DELETE FROM VELTA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :1", {Variant(abat)});
    EXPECT_DOUBLE_EQ(coluna(t, "ABATIMENTO").toDouble(), 1000);
    f.ocorrencia(t, 3, "NF-1A");   // title number
    f.ocorrencia(t, 4, "BCO-77");  // bank's number
    f.ocorrencia(t, 5, "");        // a note changes nothing
    f.ocorrencia(t, 1, "20/03/2026");
    EXPECT_EQ(coluna(t, "NUMERO_TITULO").toString(), "NF-1A");
    EXPECT_EQ(coluna(t, "NUMERO_TITULO_BANCO").toString(), "BCO-77");
    // The later occurrences of other types, among them one with an empty complement, must leave
    // the abatement as it was.
    EXPECT_DOUBLE_EQ(coluna(t, "ABATIMENTO").toDouble(), 1000);
}

// A type restricted to named users admits only those users, and an unknown type is refused.
TEST_F(TitulosPagarDb, PermissaoDeOcorrencia) {
    s.execute("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (2, 'OUTRO')");
    // Type 1 has no user listed by this test and is allowed, type 2 now belongs to OUTRO alone,
    // and 99 is not a known type.
    const std::pair<int, int> casos[] = {{1, 1}, {2, 0}, {99, 0}};
    for (auto [tipo, esperado] : casos)
        EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:1) FROM DUAL", {Variant(tipo)})
                      .toInt(),
                  esperado)
            << tipo;
    // Listing the session's own user next to OUTRO opens type 2, which shows that the first
    // refusal came from the list and not from the type.
    s.execute("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (2, :1)",
              {Variant(s.state().user)});
    EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(2) FROM DUAL").toInt(), 1);
}

// ALL_TAB_COLUMNS is Oracle's dictionary view, answered here over an SQLite session. Code that
// asks whether a column exists depends on its names and its case matching Oracle's.
TEST_F(TitulosPagarDb, CatalogoDeColunas) {
    auto n = [this](const char* coluna) {
        return s.selectValue("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'VELTA_FIN' AND "
                             "TABLE_NAME = 'TITULO_PAGAR_MODALIDADE' AND COLUMN_NAME = :1",
                             {Variant(coluna)})
            .toInt();
    };
    EXPECT_EQ(n("CODIGO_BARRA_BOLETO"), 1);
    EXPECT_EQ(n("VALOR_DOCUMENTO"), 1);
    EXPECT_EQ(n("codigo_barra_boleto"), 0);   // the catalogue holds upper-case names
    EXPECT_EQ(n("NAO_EXISTE"), 0);
}

// Nothing is inserted in this test, so the rows it counts come from createSchema. A change to the
// modality or purpose lists there has to be matched by these numbers.
TEST_F(TitulosPagarDb, ListasDasAbasDosBancos) {
    auto n = [this](const std::string& sql) { return s.selectValue(sql).toInt(); };
    // Six codes are asked for and six rows must come back, so a missing code or a duplicate row
    // alters the count.
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_FIN.V_DESCRICAO_MODALIDADE_PAGTO WHERE CODIGO_BANCO = 422 AND "
                "MODALIDADE_PAGAMENTO IN ('CC', 'DOC', 'TED', 'CHQ', 'CAB', 'COB')"), 6);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_FIN.V_DESCRICAO_MODALIDADE_PAGTO WHERE CODIGO_BANCO = 637 AND TIPO = 'P'"), 2);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VELTA_FIN.V_DESCRICAO_MODALIDADE_PAGTO WHERE CODIGO_BANCO = 756 AND "
                "MODALIDADE_PAGAMENTO = '45'"), 0);
    // The view name is joined into the statement since it cannot be bound, and it is also printed
    // on failure to tell the three views apart.
    for (const char* v : {"V_FINALIDADE_DOC_PAGTO", "V_FINALIDADE_TED_PAGTO", "V_COMP_TIPO_SERVICO_PAGTO"})
        EXPECT_GT(n(std::string("SELECT COUNT(*) FROM VELTA_FIN.") + v + " WHERE CODIGO_BANCO = 41"), 0) << v;
    // One known entry is read in full, since a count above zero would not show wrong texts.
    EXPECT_EQ(s.selectValue("SELECT DESCRICAO_FINALIDADE_DOC FROM VELTA_FIN.V_FINALIDADE_DOC_PAGTO WHERE CODIGO_BANCO = 41 "
                            "AND FINALIDADE_DOC = '20'").toString(),
              "PAGAMENTO A FORNECEDORES");
}

// Covers the field map of a bar code type, from the fixture's rows to the view that sorts and
// labels them.
TEST_F(TitulosPagarDb, MapaDoTipoDeCodigoDeBarras) {
    // The fields are given in reverse order, so the query's ORDER BY has something to sort. The
    // last one has type 1 and must be kept out by the TIPO = 0 filter, leaving two rows.
    const long long tipo = f.tipoCodBar(237, "BRADESCO", true,
                                        {{.ordem = 2, .nomeCampo = "VALOR_DOCUMENTO", .posicao = 10, .tamanho = 10},
                                         {.ordem = 1, .nomeCampo = "CODIGO_BANCO", .posicao = 1, .tamanho = 3},
                                         {.tipo = 1, .ordem = 1, .nomeCampo = "CODIGO_BANCO", .posicao = 1, .tamanho = 3}});
    auto r = s.query("SELECT NOME_CAMPO, DESCRICAO_TIPO FROM VELTA_FIN.V_CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :1 "
                     "AND TIPO = 0 ORDER BY ORDEM",
                     {Variant(tipo)});
    // An ASSERT stops the test here if the count is wrong; carrying on would index rows that do
    // not exist.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toString(), "CODIGO_BANCO");
    EXPECT_EQ(r.rows[0][1].toString(), "Código Barra");
    // The bank's default type is found by its flag, which the fixture set from the true passed
    // above.
    EXPECT_EQ(s.selectValue("SELECT ID_TIPO_CODBAR FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237 AND "
                            "CODIGO_BARRA_PADRAO = 1").toInt(),
              tipo);
}

// Costs reach a title in two ways, from the cost lines of its entry note or from an apportionment
// table. In both cases the parts have to add up to the title's value.
TEST_F(TitulosPagarDb, CustosDoTitulo) {
    auto nota = f.nota();
    s.execute("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (901, 'A')");
    s.execute("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (902, 'B')");
    // The note's costs serve as weights, not amounts: with 2 and 1 the title's 100 is split into
    // two thirds and one third, 66.67 and 33.33.
    s.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
              "VALOR, ORIGEM) VALUES (1, :1, 901, 2, 'M')",
              {Variant(nota.sequencial)});
    s.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
              "VALOR, ORIGEM) VALUES (2, :1, 902, 1, 'M')",
              {Variant(nota.sequencial)});
    const long long t = f.titulo({.nota = nota.sequencial, .valor = 100});
    s.execute("BEGIN VELTA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:1, :2, :3); END;",
              {Variant(nota.sequencial), Variant(t), Variant::dateTime(hoje)});
    auto custos = s.query("SELECT CODIGO_EMPENHO, VALOR FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 "
                          "ORDER BY CODIGO_EMPENHO",
                          {Variant(t)});
    ASSERT_EQ(custos.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(custos.rows[0][1].toDouble(), 66.67);
    EXPECT_DOUBLE_EQ(custos.rows[1][1].toDouble(), 33.33);

    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (1, 'METADE')");
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, PERCENTUAL) "
              "VALUES (1, 1, 901, 50)");
    s.execute("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, PERCENTUAL) "
              "VALUES (2, 1, 902, 50)");
    // Half of 99.99 is 49.995, which does not fit into cents. Rounding both halves up would give
    // 100.00, so the odd value proves that the rounding difference is absorbed.
    const long long t2 = f.titulo({.valor = 99.99});
    s.execute("BEGIN VELTA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(1, :1); END;", {Variant(t2)});
    EXPECT_DOUBLE_EQ(valor("SELECT SUM(VALOR) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {Variant(t2)}), 99.99);
    // Table 7 was not created, and the procedure must raise an error instead of leaving the title
    // without costs unnoticed.
    EXPECT_THROW(s.execute("BEGIN VELTA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(7, :1); END;", {Variant(t2)}),
                 core::DatabaseError);
}

// The text functions work on a selection of titles, so the test prepares that selection before it
// calls them, and then checks the formatting routines on their own.
TEST_F(TitulosPagarDb, TextosDoTituloEDoRecibo) {
    const long long forn = f.fornecedor({.razaoSocial = "FORNECEDOR RECIBO"});
    const long long t1 = f.titulo({.fornecedor = forn, .numero = "A-1", .emissao = hoje - 1});
    const long long t2 = f.titulo({.fornecedor = forn, .numero = "A-2", .emissao = hoje});
    f.titulo({.fornecedor = forn, .numero = "A-3"});   // not selected
    // Titles are selected by their keys in CLAUSULA_IN under key 0. The third title belongs to the
    // same supplier but is not listed there, so it must not turn up in the texts.
    for (long long t : {t1, t2})
        s.execute("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :1)", {Variant(t)});
    // Only A-2 gets a payment on this day, which gives the date argument something to tell the two
    // titles apart by.
    f.pagamento(t2, {.valor = 10, .data = hoje});
    // The function name is joined in and the arguments are bound. A null date means no restriction
    // by payment day, so both selected titles are listed; with today's date only A-2 remains.
    auto texto = [this, forn](const char* funcao, Variant data) {
        return s.selectValue(std::string("SELECT VELTA_FIN.PKG_TITULO_PAGAR.") + funcao + "(:1, :2) FROM DUAL",
                             {Variant(forn), data}).toString();
    };
    EXPECT_EQ(texto("CONCATENA_NUMERO_TITULO", Variant()), "A-1, A-2");
    EXPECT_EQ(texto("CONCATENA_NUMERO_TITULO", Variant::dateTime(hoje)), "A-2");
    EXPECT_EQ(texto("CONCATENA_DATA_EMISSAO", Variant()), "09/03/2026, 10/03/2026");
    EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.DESCRICAO_TITULO(:1) FROM DUAL", {Variant(t1)}).toString(),
              "DUP A-1 - FORNECEDOR RECIBO");

    struct Formato { const char* funcao; const char* entrada; const char* saida; };
    // Input that does not fit the pattern, such as a CNPJ of three digits or the word ISENTO,
    // comes back unchanged, so a screen can pass on whatever the column holds.
    const Formato formatos[] = {
        {"VELTA.FORMATA_CNPJ", "11222333000181", "11.222.333/0001-81"},
        {"VELTA.FORMATA_CNPJ", "123", "123"},
        {"VELTA.FORMATA_CPF", "11144477735", "111.444.777-35"},
        {"VELTA.FORMATA_RG_INSCRICAO", "123456789", "123.456.78-9"},
        {"VELTA.FORMATA_RG_INSCRICAO", "ISENTO", "ISENTO"},
    };
    for (const auto& c : formatos)
        EXPECT_EQ(s.selectValue(std::string("SELECT ") + c.funcao + "(:1) FROM DUAL", {Variant(c.entrada)}).toString(),
                  c.saida)
            << c.funcao << " " << c.entrada;
    EXPECT_EQ(s.selectValue("SELECT VELTA_MAT.SITUACAO_FORNECEDOR(:1) FROM DUAL", {Variant(forn)}).toString(), "A");
}

// The payable-title list's query in the shape the list screen reads it: every
// join and derived column it names runs over this schema.
TEST_F(TitulosPagarDb, AConsultaDaListaRodaSobreOEsquema) {
    // Both titles share one company and supplier, so the result differs only by what is done to
    // the second title.
    const int empresa = f.empresa();
    const long long forn = f.fornecedor();
    const long long aberto = f.titulo({.empresa = empresa, .fornecedor = forn, .valor = 300, .vencimento = hoje + 5});
    const long long pago = f.titulo({.empresa = empresa, .fornecedor = forn, .valor = 200, .vencimento = hoje - 5});
    // The full 200 settles this title, which sets DATA_BAIXA and so takes it out of the
    // open-titles block of the query.
    f.pagamento(pago, {.valor = 200});
    f.aprovacao(pago, "V");
    f.aprovacao(pago, "A");
    // Two modalities with different descriptions are needed for the list to say DIVERSAS; with one
    // it would show that description.
    f.modalidade(pago, {.banco = 341, .modalidade = "45", .descricao = "PIX"});
    f.modalidade(pago, {.banco = 341, .modalidade = "30", .descricao = "BOLETO", .valor = 1});
    // The checks below read columns by position, so inserting or moving one shifts them: 3 is the
    // title's value, 13 the open value, 29 the approval status and 33 the modality. Inner joins
    // demand a species, an index and both companies, while the left joins keep titles that have no
    // client, bank or exchange contract. CONFIG_VELTA is cross joined and must hold exactly one
    // row, or titles would vanish or repeat.
    const char* sql =
        "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, SUBSTR(T.OBSERVACAO, 1, 255) AS OBSERVACAO, "
        "CASE WHEN T.CODIGO_INDICE <> C.MOEDA_NACIONAL THEN T.VALOR * NVL(CC.VALOR_CAMBIO, "
        "VELTA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)) ELSE T.VALOR END AS VALOR_TITULO, "
        "E.CODIGO_ESPECIE, E.DESCRICAO AS DESCRICAO_ESPECIE_TITULO, F.RAZAO_SOCIAL AS FAVORECIDO, I.MASCARA, I.CIFRA, "
        "I.DESCRICAO AS DESCRICAO_INDICE, "
        "TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(VELTA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE), 'FM9990D000') "
        "AS COTACAO_DIA, "
        "VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) AS VALOR_LIQUIDO, "
        "ROUND(VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2) "
        "AS VALOR_LIQUIDO_DOLAR, "
        "VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) AS VALOR_ABERTO, "
        "NVL(CL.CGC, F.CGC) AS CGC_FORNECEDOR, NVL(CL.RAZAO_SOCIAL, F.RAZAO_SOCIAL) AS RAZAO_SOCIAL_FORNECEDOR, "
        "F.TIPO_PESSOA AS TIPO_PESSOA_FORNECEDOR, "
        "(SELECT MAX(A.USUARIO) FROM VELTA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = "
        "T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') AS USUARIO_VISTO, "
        "(SELECT TO_CHAR(MAX(A.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM VELTA_FIN.TITULO_PAGAR_APROVACAO A "
        "WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') AS DATA_APROVACAO, "
        "F.CODIGO_BANCO AS CODIGO_BANCO_F, F.CODIGO_AGENCIA AS CODIGO_AGENCIA_F, F.DIGITO_AGENCIA AS DIGITO_AGENCIA_F, "
        "F.CONTA_CORRENTE_FORNECEDOR AS CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE AS DIGITO_CONTA_CORRENTE_F, "
        "F.NOME_FANTASIA AS NOME_FANTASIA_FORNECEDOR, FAV.RAZAO_SOCIAL AS RAZAO_FAVORECIDO, "
        "EMP.RAZAO_SOCIAL AS RAZAO_SOCIAL_EMPRESA, LOC.RAZAO_SOCIAL AS RAZAO_SOCIAL_LOCAL, B.NOME AS NOME_BANCO, "
        "DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') AS SITUACAO, "
        "CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO P "
        "WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND P.RETORNO IS NULL) THEN 1 ELSE 0 END AS RETORNO, "
        "TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') AS DATA_HORA_REDIRECIONAMENTO, "
        "DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') AS DESC_TIPO_DESCONTO, "
        "CASE WHEN (SELECT COUNT(DISTINCT M.DESCRICAO_MODALIDADE) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M "
        "WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS' ELSE "
        "(SELECT MAX(M.DESCRICAO_MODALIDADE) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M "
        "WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END AS DESCRICAO_MODALIDADE_PAGAMENTO, "
        "(SELECT COUNT(DISTINCT NVL(AG.CODIGO_BANCO, 0)) FROM VELTA_FIN.PAGAMENTO_TITULO P "
        "LEFT JOIN VELTA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO "
        "LEFT JOIN VELTA_FIN.CONTA_CORRENTE CO ON CO.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE "
        "LEFT JOIN VELTA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CO.SEQUENCIAL_AGENCIA "
        "WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) AS BANCOS_PAGAMENTO, "
        "(SELECT COUNT(*) FROM VELTA_FIN.CONTRATO_CAMBIO X WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
        "AS CONTRATO_CAMBIO, "
        "NVL(CCE.CODIGO_BANCO, FAVCCE.CODIGO_BANCO) AS CODIGO_BANCO_FAVORECIDO_CCE, "
        "NVL(CCE.TIPO_PESSOA_FAVORECIDO, FAVCCE.TIPO_PESSOA) AS TIPO_PESSOA_FAVORECIDO_CCE "
        "FROM VELTA_FIN.TITULO_PAGAR T "
        "JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
        "JOIN VELTA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
        "JOIN VELTA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA "
        "JOIN VELTA_FIS.EMPRESA LOC ON LOC.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL "
        "LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
        "LEFT JOIN VELTA_MAT.FORNECEDOR FAV ON FAV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO "
        "LEFT JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
        "LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO "
        "LEFT JOIN VELTA_FIN.CONTRATO_CAMBIO CC ON CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
        "LEFT JOIN VELTA_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE "
        "LEFT JOIN VELTA_MAT.FORNECEDOR FAVCCE ON FAVCCE.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO "
        "CROSS JOIN VELTA.CONFIG_VELTA C "
        "WHERE T.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS) "
        "AND T.CODIGO_EMPRESA_LOCAL IN (SELECT CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS) "
        "/*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/ "
        "ORDER BY T.SEQUENCIAL_TITULO_PAGAR";
    // :HOJE occurs many times in the text but is one named variable, so a single value is passed.
    auto r = s.query(sql, {Variant::dateTime(hoje)});
    ASSERT_EQ(r.rows.size(), 1u);   // the settled title is left out by the open-titles block
    EXPECT_EQ(r.rows[0][0].toInt(), aberto);
    EXPECT_DOUBLE_EQ(r.rows[0][3].toDouble(), 300);
    EXPECT_EQ(r.rows[0][29].toString(), "Pendente");

    // Cuts out the text from the opening marker to the closing one, to read the list without its
    // open-titles condition. The length is taken from a copy of the block, which has to match the
    // query character for character or the cut would end in the wrong place.
    const std::string semBloco = std::string(sql).replace(std::string(sql).find("/*CRITERIO-A(I)*/"),
                                                          std::string("/*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/").size(),
                                                          "");
    auto todos = s.query(semBloco, {Variant::dateTime(hoje)});
    // The rows are sorted by key, and the settled title was created second, so it is row 1 here.
    ASSERT_EQ(todos.rows.size(), 2u);
    EXPECT_EQ(todos.rows[1][29].toString(), "Aprovado");
    EXPECT_EQ(todos.rows[1][33].toString(), "DIVERSAS");
    EXPECT_DOUBLE_EQ(todos.rows[1][13].toDouble(), 0);   // nothing open on the settled title
}

// The payment history in the shape the detail screen reads it: the title's
// payments, its invoice payments, those waiting for approval and reversals.
TEST_F(TitulosPagarDb, OHistoricoDePagamentosRodaSobreOEsquema) {
    const long long t = f.titulo({.valor = 500});
    const long long p = f.pagamento(t, {.valor = 100, .data = hoje - 1});
    f.estorno(p, 100, hoje);
    s.execute("INSERT INTO VELTA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, "
              "DATA, VALOR_BRUTO, VALOR_LIQUIDO) VALUES (1, :1, 2, :2, 50, 50)",
              {Variant(t), Variant::dateTime(hoje)});
    // SITUACAO is not given, so the row is found only if the table's default is the 'P' that the
    // query filters on.
    s.execute("INSERT INTO VELTA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO, "
              "VALOR_LIQUIDO) VALUES (1, :1, :2, 20, 20)",
              {Variant(t), Variant::dateTime(hoje)});
    // The four SELECTs are matched by position, so a column added to one must be added to the
    // others in the same place. The first column marks reversals with 1. ORDER BY 3, 6 also goes
    // by position and means the payment date, then the creation time.
    const char* sql =
        "SELECT 0 AS ESTORNO, 'Aprovado' AS SITUACAO, P.DATA, P.CODIGO_TIPO_BAIXA, P.USUARIO, P.DATA_CRIACAO, "
        "NVL(AG.CODIGO_BANCO, 0) AS CODIGO_BANCO, NVL(CO.NUMERO_CONTA, '0') AS NUMERO_CONTA, "
        "'(' || EM.SIGLA || ') ' || MB.DOCUMENTO AS DOCUMENTO, P.JUROS + P.MULTA AS ACRESCIMOS, "
        "P.DESCONTO + P.ABATIMENTO AS DESCONTOS, P.VALOR_LIQUIDO, P.VALOR_BRUTO, "
        "CASE WHEN MB.SITUACAO = 'C' THEN '*' END AS CONCILIADO, P.OBSERVACAO "
        "FROM VELTA_FIN.PAGAMENTO_TITULO P "
        "LEFT JOIN VELTA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO "
        "LEFT JOIN VELTA_FIN.ESPECIE_MOVIMENTO EM ON EM.CODIGO_ESPECIE_MOVIMENTO = MB.CODIGO_ESPECIE_MOVIMENTO "
        "LEFT JOIN VELTA_FIN.CONTA_CORRENTE CO ON CO.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE "
        "LEFT JOIN VELTA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CO.SEQUENCIAL_AGENCIA "
        "WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial /*FILTRO*/ "
        "UNION ALL "
        "SELECT 0, 'Aprovado', PF.DATA, PF.CODIGO_TIPO_BAIXA, PF.USUARIO, PF.DATA_CRIACAO, 0, '0', "
        "NVL2(ND.ID_NOTA_DEVOLUCAO, '(DEV-NF: ' || ND.NUMERO_NOTA_SAIDA || ')', '(' || E.CODIGO_ESPECIE || ') ' || "
        "T.NUMERO_TITULO), PF.ACRESCIMO, PF.DESCONTO, PF.VALOR_LIQUIDO, PF.VALOR_BRUTO, NULL, NULL "
        "FROM VELTA_FIN.PAGAMENTO_FATURA PF JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = "
        "PF.SEQUENCIAL_TITULO_PAGAR LEFT JOIN VELTA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = "
        "T.SEQUENCIAL_ESPECIE_TITULO LEFT JOIN VELTA_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = PF.ID_NOTA_DEVOLUCAO "
        "WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial "
        "UNION ALL "
        "SELECT 0, 'Aguardando Aprovação', W.DATA, NULL, W.USUARIO, W.DATA_CRIACAO, 0, '0', NULL, 0, 0, W.VALOR_LIQUIDO, "
        "W.VALOR_BRUTO, NULL, NULL FROM VELTA_GER.PAGAMENTO_FATURA_WF W "
        "WHERE W.SEQUENCIAL_TITULO_PAGAR = :sequencial AND W.SITUACAO = 'P' "
        "UNION ALL "
        "SELECT 1, 'Aprovado', EP.DATA, P.CODIGO_TIPO_BAIXA, EP.USUARIO, EP.DATA_CRIACAO, 0, '0', NULL, 0, 0, X.VALOR, "
        "X.VALOR, NULL, NULL FROM VELTA_FIN.ESTORNO_PAGAMENTO EP "
        "JOIN VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X ON X.ID_ESTORNO_PAGAMENTO = EP.ID_ESTORNO_PAGAMENTO "
        "JOIN VELTA_FIN.PAGAMENTO_TITULO P ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO "
        "WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial "
        "ORDER BY 3, 6";
    // The four uses of :sequencial are one named variable and take a single value.
    auto r = s.query(sql, {Variant(t)});
    ASSERT_EQ(r.rows.size(), 4u);
    double total = 0;
    for (const auto& row : r.rows)
        if (row[1].toString() == "Aprovado") total += row[0].toInt() ? -row[12].toDouble() : row[12].toDouble();
    EXPECT_DOUBLE_EQ(total, 50);   // 100 paid, 100 reversed, 50 by the invoice payment
    // Only the invoice payment of 50 still counts, leaving 500 - 50 = 450 open; the 20 awaiting
    // approval must not reduce it.
    EXPECT_DOUBLE_EQ(valor("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:1) FROM DUAL", {Variant(t)}), 450);
}

} // namespace
