// The receivables' stand-ins: the nosso-número counters of the bank and the
// account, the updated value, the installment text, the cedente code, blank
// removal and amounts in words through the installed writer.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/suitedb.h"

namespace {

using core::Variant;
using db::sqlite::Session;

// Runs the database routines through SQL on a small set of rows whose gaps steer each case. gtest
// builds a new fixture for each test, so every test starts from a new in-memory database and
// counters moved by one test don't reach the next. The installed amount writer isn't held by the
// session and so outlives it.
class TituloReceber : public ::testing::Test {
protected:
    // The three receivables differ only in bank and account: 1 has bank 341 and account 7, 2 has
    // the bank but no account, 3 has neither. Amounts and dates are the same for all, so the
    // expected values below follow from 1000, 2 percent, 1.5 a day and 5 percent.
    void SetUp() override {
        suitedb::createSchema(s);
        s.execute("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, TIPO_NUMERACAO_BOLETO, NUMERO_BOLETO) "
                  "VALUES (341, 'ITAU', 'B', 41)");
        s.execute(
            "INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (1, 341, '1')");
        // Account 7 starts its counter at 500 and account 8 at Null, which gives both starting
        // points for numbering type "C".
        for (int c : {7, 8})
            s.execute(
                "INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
                "NUMERO_CONTA, NUMERO_BOLETO) VALUES (:1, 1, 1, :2, :3)",
                {Variant(c), Variant(std::to_string(c)), c == 7 ? Variant(500) : Variant()});
        // Makes account 8 the bank's default, the one receivable 2 falls back to.
        s.execute("UPDATE VELTA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 8");
        for (int t : {1, 2, 3})
            s.execute("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_BANCO, "
                      "SEQUENCIAL_CONTA_CORRENTE, DATA_VENCIMENTO, VALOR, MULTA, MORA_DIARIA, DESCONTO, DATA_DESCONTO) "
                      "VALUES (:1, 1, :2, :3, :4, 1000, 2, 1.5, 5, :5)",
                      {Variant(t), t == 3 ? Variant() : Variant(341), t == 1 ? Variant(7) : Variant(),
                       Variant::dateTime(core::encodeDate(2026, 3, 10)),
                       Variant::dateTime(core::encodeDate(2026, 3, 1))});
    }
    // Reads the stored column back instead of an answer of the routine, so the tests see what was
    // really written.
    std::string numero(int t) {
        return s
            .selectValue(
                "SELECT NUMERO_TITULO_BANCO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                {Variant(t)})
            .toString();
    }
    // The call names its parameter, so renaming p_sequencial_titulo_receber in the routine breaks
    // these tests. An error raised inside the block reaches the caller as core::DatabaseError.
    void gera(int t) {
        s.execute("BEGIN VELTA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(p_sequencial_titulo_receber => :1); END;",
                  {Variant(t)});
    }
    Session s{":memory:"};
};

// "B" counts on the bank; "C" on the receivable's own account, else the
// bank's default account, a Null counter from 0; another type writes nothing.
TEST_F(TituloReceber, NossoNumeroDoContadorDoBancoOuDaConta) {
    gera(1);
    EXPECT_EQ(numero(1), "42");
    // Receivable 2 goes on from 42 to 43: under "B" both draw on the bank's counter, and the
    // account of receivable 1 plays no part.
    gera(2);
    EXPECT_EQ(numero(2), "43");
    s.execute("UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C'");
    // Receivable 1 already holds 42; a second call replaces it with the next number of account 7,
    // 500 + 1.
    gera(1);
    EXPECT_EQ(numero(1), "501");
    gera(2);
    EXPECT_EQ(numero(2), "1");
    // The two draws under "C" left the bank's counter where "B" had put it.
    EXPECT_EQ(s.selectValue("SELECT NUMERO_BOLETO FROM VELTA_FIN.BANCO").toInt(), 43);
    s.execute("UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'X'");
    gera(2);
    // The "1" is still the number taken under "C", which shows that type "X" neither clears nor
    // replaces it.
    EXPECT_EQ(numero(2), "1");
    EXPECT_THROW(gera(3), core::DatabaseError); // no bank
    EXPECT_THROW(gera(9), core::DatabaseError); // no receivable
}

TEST_F(TituloReceber, ValorAtualizadoComEncargosEDesconto) {
    // Always asks for receivable 1 and passes the date, so the results don't depend on the day the
    // test runs.
    auto valor = [&](int ano, int mes, int dia) {
        return s
            .selectValue("SELECT VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(1, :1) FROM DUAL",
                         {Variant::dateTime(core::encodeDate(ano, mes, dia))})
            .toDouble();
    };
    // 1000 less 5 percent is 950; the date equals DATA_DESCONTO, so the last day still counts.
    EXPECT_DOUBLE_EQ(valor(2026, 3, 1), 950.0);          // discount still valid
    EXPECT_DOUBLE_EQ(valor(2026, 3, 10), 1000.0);        // on the due date
    // 2 percent of 1000 is 20, and 4 days at 1.5 make 6.
    EXPECT_DOUBLE_EQ(valor(2026, 3, 14), 1000 + 20 + 6); // fine and 4 days of interest
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET VALOR_PAGO = 400 WHERE SEQUENCIAL_TITULO_RECEBER = 1");
    // On the due date neither discount nor charges apply, so 600 is simply 1000 less the 400 paid.
    EXPECT_DOUBLE_EQ(valor(2026, 3, 10), 600.0);
    // VALOR_PAGO stays at 400, so the 0 that follows comes from the settlement date and not from a
    // full payment.
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER = 1");
    EXPECT_DOUBLE_EQ(valor(2026, 3, 10), 0.0);
}

TEST_F(TituloReceber, ParcelaCedenteEspacosEExtenso) {
    // Ties receivables 1 and 2 to the same invoice, 50, and leaves 3 without one.
    s.execute("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (1, 2, 50, NULL)");
    s.execute("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (2, 1, 50, NULL)");
    // Moves receivable 1 from March 10 to April 9. With equal due dates the sequence would put it
    // first; now the date has to win over the sequence.
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = DATA_VENCIMENTO + 30 WHERE "
              "SEQUENCIAL_TITULO_RECEBER = 1");
    EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.PARCELA(2) FROM DUAL").toString(), "001");
    EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.PARCELA(1) FROM DUAL").toString(), "002");
    EXPECT_EQ(s.selectValue("SELECT VELTA_FIN.PARCELA(3) FROM DUAL").toString(), "001");
    // Point and hyphen drop out, leaving the six digits 123456, and six zeros fill up to 12.
    EXPECT_EQ(
        s.selectValue("SELECT VELTA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(341, '12.345-6') FROM DUAL").toString(),
        "000000123456");
    // The blank between the digits goes as well, not just those at the ends.
    EXPECT_EQ(s.selectValue("SELECT VELTA.RETIRA_ESPACOS(' 1 0,5 ') FROM DUAL").toString(), "10,5");
    EXPECT_TRUE(s.selectValue("SELECT VELTA.RETIRA_ESPACOS('   ') FROM DUAL").isNull());

    // The writer is shared by the whole process, so it is cleared first; the error case then holds
    // whatever ran before.
    suitedb::packages::defineEscritaPorExtenso(nullptr);
    EXPECT_THROW(s.selectValue("SELECT VELTA.EXTENSO(10) FROM DUAL"), core::DatabaseError);
    // The stub puts the amount into its text, so the check proves both that the writer was called
    // and that 10 reached it.
    suitedb::packages::defineEscritaPorExtenso([](double v) { return "valor " + std::to_string(static_cast<int>(v)); });
    EXPECT_EQ(s.selectValue("SELECT VELTA.EXTENSO(10) FROM DUAL").toString(), "valor 10");
    // Takes the stub out again so that tests run later in the same process don't find it.
    suitedb::packages::defineEscritaPorExtenso(nullptr);
}

// Amounts in Spanish words as the database writes them on the invoices: the
// forms of one, hundred and twenty-one that change with what follows, the
// thousands and millions, the cents, zero, negatives and NULL.
TEST_F(TituloReceber, ExtensoEmEspanhol) {
    // The pairs sit where the wording changes: 100 against 101, 21 against 21000, and 1000000000,
    // which is read as a thousand millions. 0.005 rounds up to one cent, and 0.99 still names the
    // zero whole part.
    const struct {
        double valor;
        const char* esperado;
    } casos[] = {
        {0, "cero"},
        {1, "uno"},
        {16, "dieciséis"},
        {21, "veintiuno"},
        {31, "treinta y uno"},
        {45.5, "cuarenta y cinco con 50/100"},
        {100, "cien"},
        {101, "ciento uno"},
        {515, "quinientos quince"},
        {999, "novecientos noventa y nueve"},
        {1000, "mil"},
        {1001, "mil uno"},
        {2500.07, "dos mil quinientos con 07/100"},
        {21000, "veintiún mil"},
        {31000, "treinta y un mil"},
        {100000, "cien mil"},
        {101000, "ciento un mil"},
        {1000000, "un millón"},
        {1250000, "un millón doscientos cincuenta mil"},
        {21000021, "veintiún millones veintiuno"},
        {1000000000, "mil millones"},
        {0.99, "cero con 99/100"},
        {0.005, "cero con 01/100"},
        {-3, "menos tres"},
    };
    for (const auto& c : casos) {
        // Adds the amount to a failure message, since all cases fail on the same line.
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(s.selectValue("SELECT VELTA.EXTENSO_ESPANHOL(:1) FROM DUAL", {Variant(c.valor)}).toString(),
                  c.esperado);
    }
    EXPECT_TRUE(s.selectValue("SELECT VELTA.EXTENSO_ESPANHOL(NULL) FROM DUAL").isNull());
}

// The English amount in words, through the database function as the forms read it.
TEST_F(TituloReceber, ExtensoEmIngles) {
    // Amounts are text because they are pasted into the SQL as literals, where the Spanish test
    // binds them. 12.999 must carry into the dollars, 0.5 drops the zero dollars, and -0.004
    // rounds to zero and so loses its "minus".
    const struct {
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"0", "zero dollars"},
        {"0.004", "zero dollars"},
        {"1", "one dollar"},
        {"7", "seven dollars"},
        {"13", "thirteen dollars"},
        {"19", "nineteen dollars"},
        {"20", "twenty dollars"},
        {"45", "forty-five dollars"},
        {"100", "one hundred dollars"},
        {"110", "one hundred ten dollars"},
        {"999", "nine hundred ninety-nine dollars"},
        {"1000", "one thousand dollars"},
        {"1001", "one thousand one dollars"},
        {"1234.56", "one thousand two hundred thirty-four dollars and fifty-six cents"},
        {"20000", "twenty thousand dollars"},
        {"1000000", "one million dollars"},
        {"2000315", "two million three hundred fifteen dollars"},
        {"1000000000", "one billion dollars"},
        {"0.01", "one cent"},
        {"0.5", "fifty cents"},
        {"1.01", "one dollar and one cent"},
        {"12.999", "thirteen dollars"},
        {"-3.25", "minus three dollars and twenty-five cents"},
        {"-0.004", "zero dollars"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(s.selectValue(std::string("SELECT VELTA.EXTENSO_INGLES(") + c.valor + ") FROM DUAL").toString(),
                  c.esperado)
            << c.valor;
    EXPECT_TRUE(s.selectValue("SELECT VELTA.EXTENSO_INGLES(NULL) FROM DUAL").isNull());
}

} // namespace
