// The demo's receivables: every outgoing invoice has receivables in the slip
// banks, some collected through the sales order only, stored slips that are
// PDF files with the receivable's nosso número and typed line, and accounts
// whose counters lie near the end of their range.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using db::sqlite::Session;
namespace demo = suitedb::demo;

TEST(DemoTitulosReceber, RecebiveisDasNotasComBoletosArmazenados) {
    suitedb::testing::TempDir dir;
    demo::Opcoes o = suitedb::testing::opcoesDemoPequena("senhaDemoTeste");
    o.dataBase = core::encodeDate(2026, 3, 10);
    demo::criarDemo(dir.file("receber.db"), o);
    Session s = suitedb::openOwner(dir.file("receber.db"), {});

    EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA").toInt(), 0);
    // Banks of each numbering and of each document kind.
    for (const char* sql : {"SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE TIPO_NUMERACAO_BOLETO = 'B'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE TIPO_NUMERACAO_BOLETO = 'C'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO = 'P'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO = 'N'",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE NUMERO_DOCUMENTO_BOLETO NOT IN ('P', 'N')",
                            "SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE SEQUENCIAL_CONTA_CORRENTE IS NOT NULL"})
        EXPECT_GT(s.selectValue(sql).toInt(), 0) << sql;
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
    EXPECT_GT(s.selectValue(
                   "SELECT COUNT(*) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA IS NULL")
                  .toInt(),
              0);
    auto q =
        s.query("SELECT B.BOLETO_IMPRESSO, T.NUMERO_TITULO_BANCO, T.LINHA_DIGITAVEL_BOLETO FROM "
                "VELTA_FIN.TITULO_RECEBER_BOLETO B JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = "
                "B.SEQUENCIAL_TITULO_RECEBER");
    ASSERT_FALSE(q.rows.empty());
    for (const auto& r : q.rows) {
        const auto pdf = r[0].toBytes();
        ASSERT_GT(pdf.size(), 5u);
        EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
        EXPECT_FALSE(r[1].isNull());
        EXPECT_FALSE(r[2].isNull());
    }
    EXPECT_GT(
        s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.BANCO B JOIN VELTA_FIN.AGENCIA A ON A.CODIGO_BANCO = "
                      "B.CODIGO_BANCO JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA "
                      "WHERE B.TIPO_NUMERACAO_BOLETO = 'C' AND C.NOSSO_NUMERO_FIM - C.NUMERO_BOLETO <= "
                      "C.QUANTIDADE_RESTA_MSG AND C.FLAG_MENSAGEM = 1")
            .toInt(),
        0);
}

} // namespace
