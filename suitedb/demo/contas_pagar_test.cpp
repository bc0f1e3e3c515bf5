// The demo's accounts payable: every state of a title is there, the slips' and
// collection codes' check digits hold, suppliers carry accounts and PIX keys,
// and the same seed gives the same rows.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using db::sqlite::Session;
using suitedb::testing::TempDir;
namespace demo = suitedb::demo;

// Both the seed and the base date are fixed, so what counts as overdue does not move with the
// clock. The overdue condition below spells out the same day, 10 March 2026, and must change
// together with it.
demo::Opcoes opcoes(std::uint64_t seed) {
    demo::Opcoes o = suitedb::testing::opcoesDemoPequena("senhaDemoTeste");
    o.semente = seed;
    o.dataBase = core::encodeDate(2026, 3, 10);
    return o;
}

// Check digits computed here on their own, to hold the generator to them.
int modulo10(const std::string& s) {
    // Weights run 2, 1, 2, 1 from the right, and a two-digit product counts as the sum of its
    // digits. For "18": 8*2 = 16 gives 7, 1*1 gives 1, the sum is 8 and the check digit 2.
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        const int p = (*it - '0') * peso;
        soma += p / 10 + p % 10;
        peso = 3 - peso;
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - soma % 10) % 10;
}
// Weights run from 2 to 9 from the right and then start again at 2. It returns the remainder, not
// the digit, because slips and collection codes turn remainders 0 and 1 into different digits. For
// "123": 3*2 + 2*3 + 1*4 = 16, remainder 5.
int resto11(const std::string& s) {
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma % 11;
}

// The tests share one generated database and open a session each. They only read from it, so their
// order does not matter; a test that writes would need a database of its own.
class DemoContasPagar : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The file name must stay the one that abre()
    // opens.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        demo::criarDemo(dir_->file("pagar.db"), opcoes(5));
    }
    static void TearDownTestSuite() { delete dir_; }
    Session abre() { return suitedb::openOwner(dir_->file("pagar.db"), {}); }
    static TempDir* dir_;
};
TempDir* DemoContasPagar::dir_ = nullptr;

TEST_F(DemoContasPagar, TitulosEmTodosOsEstados) {
    Session s = abre();
    // The condition is pasted into the SQL as text, which works here because the callers pass only
    // literals from this test.
    auto count = [&](const std::string& where) {
        return s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE " + where).toInt();
    };
    // Each condition must match at least one title. They may overlap: an unpaid title past its due
    // date satisfies both of the first two.
    const char* casos[] = {
        "DATA_BAIXA IS NULL AND VALOR_PAGO = 0",                  // open
        "DATA_BAIXA IS NULL AND DATA_VENCIMENTO < TO_DATE('10/03/2026', 'DD-MM-YYYY')",   // overdue
        "DATA_BAIXA IS NULL AND VALOR_PAGO > 0",                  // partly paid
        "DATA_BAIXA IS NOT NULL",                                 // settled
        "SITUACAO_APROVACAO = 'V'", "SITUACAO_APROVACAO = 'A'", "SITUACAO_APROVACAO = 'R'", "SITUACAO_APROVACAO = 'N'",
        "ABATIMENTO > 0", "DATA_VENCIMENTO > DATA_VENCIMENTO_ORIGINAL",
        "DATA_VENCIMENTO_ORIGINAL IS NULL",
        "SEQUENCIAL_NOTA_ENTRADA IS NOT NULL",
        "ORIGEM = 'P'", "ORIGEM = 'A'", "ORIGEM = 'T' AND ID_CONTRATO IS NOT NULL", "ORIGEM = 'O'", "ORIGEM = 'D'",
        "EXISTS (SELECT 1 FROM VELTA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
        "TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR)",
        "EXISTS (SELECT 1 FROM VELTA_FIN.PAGAMENTO_TITULO P JOIN VELTA_FIN.ESTORNO_PAGAMENTO_TITULO E "
        "ON E.ID_PAGAMENTO_TITULO = P.ID_PAGAMENTO_TITULO WHERE P.SEQUENCIAL_TITULO_PAGAR = "
        "TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR) AND DATA_BAIXA IS NULL",   // reversed
    };
    // EXPECT rather than ASSERT lets the loop go on after a miss, so one run names all the missing
    // states.
    for (const char* c : casos) EXPECT_GT(count(c), 0) << c;
    for (const char* m : {"30", "31", "11", "41", "45"})
        EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE MODALIDADE_PAGAMENTO = :1",
                                {core::Variant(m)}).toInt(), 0) << m;
    // A settled title's payments cover it; the cost rows of a title add up to its value.
    EXPECT_EQ(count("DATA_BAIXA IS NOT NULL AND VALOR_PAGO + ABATIMENTO < VALOR - 0.005"), 0);
    // Only titles with cost rows take part, because of the inner join. Half a cent absorbs
    // floating-point noise but not a lost cent: three shares of 33.33 against 100.00 differ by
    // 0.01 and would be counted.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM (SELECT T.SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR T "
                            "JOIN VELTA_FIN.CUSTO_TITULO_PAGAR C ON C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
                            "GROUP BY T.SEQUENCIAL_TITULO_PAGAR, T.VALOR HAVING ABS(SUM(C.VALOR) - T.VALOR) > 0.005)")
                  .toInt(),
              0);
}

TEST_F(DemoContasPagar, CodigosDosBoletosETributosConferem) {
    Session s = abre();
    auto rows = s.query("SELECT MODALIDADE_PAGAMENTO, CODIGO_BARRA_BOLETO, LINHA_DIGITAVEL_BOLETO, ID_TIPO_CODBAR "
                        "FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE CODIGO_BARRA_BOLETO IS NOT NULL");
    // Without rows the loop below would pass having checked nothing.
    ASSERT_FALSE(rows.rows.empty());
    for (const auto& row : rows.rows) {
        const std::string codigo = row[1].toString();
        // The fixed positions read below rely on this length, so a wrong one ends the test here.
        ASSERT_EQ(codigo.size(), 44u) << codigo;
        // Bills with a collection code: "11", and "13" (utilities) on Itaú, whose selector has no "11".
        if (row[0].toString() == "11" || row[0].toString() == "13") {
            ASSERT_EQ(codigo[0], '8');
            // The general check digit sits at index 3 and is left out of its own calculation,
            // which runs over the other 43 digits.
            const int r = resto11(codigo.substr(0, 3) + codigo.substr(4));
            // Remainders 0 and 1 give digit 0; a remainder of 5 gives 6.
            EXPECT_EQ(codigo[3] - '0', r < 2 ? 0 : 11 - r) << codigo;
            // What follows is the bank slip's structure, which collection codes do not share.
            continue;
        }
        const int r = resto11(codigo.substr(0, 4) + codigo.substr(5));
        // On a slip, remainders 0, 1 and 10 all give 1, so this digit is never 0. A remainder of 5
        // gives 6.
        const int dv = 11 - r >= 10 ? 1 : 11 - r;
        EXPECT_EQ(codigo[4] - '0', dv) << codigo;
        const std::string linha = row[2].toString();
        ASSERT_EQ(linha.size(), 47u);
        // The typed line opens with three fields of 9, 10 and 10 digits, each followed by its own
        // modulo 10 digit, at indexes 9, 20 and 31.
        EXPECT_EQ(linha[9] - '0', modulo10(linha.substr(0, 9))) << linha;
        EXPECT_EQ(linha[20] - '0', modulo10(linha.substr(10, 10))) << linha;
        EXPECT_EQ(linha[31] - '0', modulo10(linha.substr(21, 10))) << linha;
        // Dropping those three digits and moving the last 15 up behind the first four rebuilds the
        // bar code: 4 + 15 + 5 + 10 + 10 = 44.
        EXPECT_EQ(linha.substr(0, 4) + linha.substr(32, 15) + linha.substr(4, 5) + linha.substr(10, 10) +
                      linha.substr(21, 10),
                  codigo);
        EXPECT_FALSE(row[3].isNull());
    }
}

TEST_F(DemoContasPagar, BancosTiposEFornecedores) {
    Session s = abre();
    for (int banco : {1, 33, 41, 237, 341, 356, 399, 409, 422, 637, 745, 756}) {
        EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = :1 AND CODIGO_BARRA_PADRAO = 1",
                                {core::Variant(banco)}).toInt(), 1) << banco;
        // The map of each layout reaches a whole code: 44 for the bar code, 47 for the typed line.
        EXPECT_EQ(s.selectValue("SELECT MAX(POSICAO + TAMANHO - 1) FROM VELTA_FIN.V_CONFIG_BOLETO V WHERE V.TIPO = 0 AND "
                                "V.CODIGO_BARRA_PADRAO = 1 AND V.CODIGO_BANCO = :1",
                                {core::Variant(banco)}).toInt(), 44);
        // Start plus length minus one is the last position a field covers: one starting at 38 with
        // 10 characters ends at 47.
        EXPECT_EQ(s.selectValue("SELECT MAX(POSICAO + TAMANHO - 1) FROM VELTA_FIN.V_CONFIG_BOLETO V WHERE V.TIPO = 1 AND "
                                "V.CODIGO_BARRA_PADRAO = 1 AND V.CODIGO_BANCO = :1",
                                {core::Variant(banco)}).toInt(), 47);
    }
    // Looks each configured field name up in the catalogue, so a layout naming a column the
    // modality table lacks is counted.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO C WHERE NOT EXISTS (SELECT 1 FROM ALL_TAB_COLUMNS A "
                            "WHERE A.OWNER = 'VELTA_FIN' AND A.TABLE_NAME = 'TITULO_PAGAR_MODALIDADE' AND "
                            "A.COLUMN_NAME = C.NOME_CAMPO)").toInt(), 0);
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_BANCO IS NULL").toInt(), 0);
    for (const char* tipo : {"01", "02", "03", "04"})
        EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR WHERE TIPO_CHAVE = :1", {core::Variant(tipo)})
                      .toInt(), 0) << tipo;
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR WHERE TIPO_CHAVE = '02' AND INSTR(CHAVE_PIX, '@') = 0")
                  .toInt(), 0);
    // 11 and 14 are the digit counts of a CPF and a CNPJ.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR WHERE TIPO_CHAVE = '03' AND LENGTH(CHAVE_PIX) NOT IN (11, 14)")
                  .toInt(), 0);
}

// Every modality row pays through a bank that sends electronic remittances
// in a layout, so the modality screen accepts it.
TEST_F(DemoContasPagar, ModalidadesPagamPorBancosComRemessa) {
    Session s = abre();
    // Keeps the zero expected next from being met by an empty table.
    EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE").toInt(), 0);
    // A row is counted when its bank does not exist as well as when the bank lacks the remittance
    // or the layout.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M WHERE NOT EXISTS (SELECT 1 FROM "
                            "VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE AND "
                            "B.REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL AND TRIM(B.LEIAUTE_PAGFOR) IS NOT NULL)")
                  .toInt(),
              0);
}

// Turns five tables into one text for comparison. Sorting by key keeps the order in which rows
// happen to be read out of the result.
std::string dump(const std::string& path) {
    Session s = suitedb::openOwner(path, {});
    std::string out;
    for (const char* sql : {"SELECT * FROM VELTA_FIN.TITULO_PAGAR ORDER BY SEQUENCIAL_TITULO_PAGAR",
                            "SELECT * FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE ORDER BY ID_TITULO_PAGAR_MODALIDADE",
                            "SELECT * FROM VELTA_FIN.PAGAMENTO_TITULO ORDER BY ID_PAGAMENTO_TITULO",
                            "SELECT * FROM VELTA_FIN.CUSTO_TITULO_PAGAR ORDER BY ID_CUSTO_TITULO_PAGAR",
                            "SELECT * FROM VELTA_MAT.FORNECEDOR ORDER BY CODIGO_FORNECEDOR"})
        for (const auto& row : s.query(sql).rows) {
            // The separator keeps neighbouring values apart: "1", "23" and "12", "3" would
            // otherwise read the same.
            for (const auto& v : row) out += v.toString() + "|";
            out += "\n";
        }
    return out;
}

// The third database guards the first comparison: a generator that ignored its seed would pass the
// equality but fail the inequality.
TEST(DemoContasPagarSemente, AMesmaSementeDaOsMesmosTitulos) {
    TempDir dir;
    demo::criarDemo(dir.file("a.db"), opcoes(21));
    demo::criarDemo(dir.file("b.db"), opcoes(21));
    demo::criarDemo(dir.file("c.db"), opcoes(22));
    EXPECT_EQ(dump(dir.file("a.db")), dump(dir.file("b.db")));
    EXPECT_NE(dump(dir.file("a.db")), dump(dir.file("c.db")));
}

} // namespace
