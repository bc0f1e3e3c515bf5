// The demo's receivables: every outgoing invoice has receivables in the slip
// banks, some collected through the sales order only, stored slips that are
// PDF files with the receivable's nosso número and typed line, and accounts
// whose counters lie near the end of their range.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using db::sqlite::Session;
namespace demo = suitedb::demo;

// The check digits of a typed line: the three fields' modulo 10 and the bar code's modulo 11.
bool linhaDigitavelValida(const std::string& formatada) {
    // Separators such as dots and spaces are dropped first, so the positions used below count
    // digits only.
    std::string l;
    for (char c : formatada)
        if (c >= '0' && c <= '9') l += c;
    // The 47 digits are three fields, each followed by its check digit (0-9, 10-20, 21-31), then
    // the bar code's own check digit at 32 and 14 more digits.
    if (l.size() != 47) return false;
    // Weights alternate 2, 1 from the right and a two-digit product counts as the sum of its
    // digits. For "19", 9*2 = 18 gives 9 and 1*1 gives 1, so the sum is 10; the outer modulo turns
    // the resulting 10 into 0.
    const auto mod10 = [](const std::string& d) {
        int soma = 0, peso = 2;
        for (auto it = d.rbegin(); it != d.rend(); ++it, peso = 3 - peso) {
            const int p = (*it - '0') * peso;
            soma += p / 10 + p % 10;
        }
        return (10 - soma % 10) % 10;
    };
    // Each pair is a field's start and length; its check digit sits right after it.
    for (const auto& [inicio, tamanho] : {std::pair{0, 9}, {10, 10}, {21, 10}})
        if (mod10(l.substr(inicio, tamanho)) != l[inicio + tamanho] - '0') return false;
    // The typed line reorders the bar code, so its 44 digits are put back in order (4 + 15 + 5 +
    // 10 + 10) without the field check digits. The 15-digit piece starts with the bar code's check
    // digit, which lands at index 4.
    const std::string codigo = l.substr(0, 4) + l.substr(32, 15) + l.substr(4, 5) + l.substr(10, 10) + l.substr(21, 10);
    int soma = 0, peso = 2;
    // Weights run 2 to 9 from the right and start over. Index 4 is the check digit itself, so it
    // is skipped without using up a weight.
    for (int i = 43; i >= 0; --i) {
        if (i == 4) continue;
        soma += (codigo[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 4 gives 7; remainders 0 and 1 give 11 and 10, which are not single digits and
    // become 1.
    const int dv = 11 - soma % 11;
    return (dv == 0 || dv >= 10 ? 1 : dv) == codigo[4] - '0';
}

TEST(DemoTitulosReceber, RecebiveisDasNotasComBoletosArmazenados) {
    suitedb::testing::TempDir dir;
    demo::Opcoes o = suitedb::testing::opcoesDemoPequena("senhaDemoTeste");
    // A fixed base date keeps the generated dates independent of the day the test runs.
    o.dataBase = core::encodeDate(2026, 3, 10);
    demo::criarDemo(dir.file("receber.db"), o);
    Session s = suitedb::openOwner(dir.file("receber.db"), {});

    // Without invoices, the zero expected below for uncovered invoices would hold trivially.
    EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA").toInt(), 0);
    // Banks of each numbering and of each document kind.
    for (const char* sql : {"SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE TIPO_NUMERACAO_BOLETO = 'B'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE TIPO_NUMERACAO_BOLETO = 'C'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO = 'P'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO = 'N'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO NOT IN ('P', 'N')",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE SEQUENCIAL_CONTA_CORRENTE IS NOT NULL"})
        EXPECT_GT(s.selectValue(sql).toInt(), 0) << sql;
    // An invoice is covered by a link that names it, or by one without an invoice that names its
    // sales order. A link to another invoice of the same order does not count.
    EXPECT_EQ(s.selectValue(
                   "SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA N WHERE NOT EXISTS (SELECT 1 FROM "
                   "VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R WHERE R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA "
                   "OR (R.SEQUENCIAL_NOTA_SAIDA IS NULL AND R.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO))")
                  .toInt(),
              0);
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER T WHERE T.CODIGO_BANCO IS NULL OR "
                            "T.SEQUENCIAL_CONTA_CORRENTE IS NULL OR T.ID_ESPECIE_COBRANCA IS NULL")
                  .toInt(),
              0);
    // Proves that links through the order alone exist, so the second branch of the coverage query
    // is really exercised.
    EXPECT_GT(s.selectValue(
                   "SELECT COUNT(*) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA IS NULL")
                  .toInt(),
              0);
    auto q =
        s.query("SELECT B.BOLETO_IMPRESSO, T.NUMERO_TITULO_BANCO, T.LINHA_DIGITAVEL_BOLETO FROM "
                "VELTA_FIN.TITULO_RECEBER_BOLETO B JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = "
                "B.SEQUENCIAL_TITULO_RECEBER");
    // An empty result would skip the loop and let every slip check pass unseen.
    ASSERT_FALSE(q.rows.empty());
    for (const auto& r : q.rows) {
        const auto pdf = r[0].toBytes();
        // This must stop the test on failure, because the next line reads the first five bytes.
        ASSERT_GT(pdf.size(), 5u);
        EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
        EXPECT_FALSE(r[1].isNull());
        ASSERT_FALSE(r[2].isNull());
        EXPECT_TRUE(linhaDigitavelValida(r[2].toString())) << r[2].toString();
    }
    // An account is near its end when the numbers left are within its warning quantity: with end
    // 1000, counter 950 and quantity 100, 50 <= 100 counts.
    EXPECT_GT(
        s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.BANCO B JOIN VELTA_FIN.AGENCIA A ON A.CODIGO_BANCO = "
                      "B.CODIGO_BANCO JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA "
                      "WHERE B.TIPO_NUMERACAO_BOLETO = 'C' AND C.NOSSO_NUMERO_FIM - C.NUMERO_BOLETO <= "
                      "C.QUANTIDADE_RESTA_MSG AND C.FLAG_MENSAGEM = 1")
            .toInt(),
        0);
}

} // namespace
