// One receivable composed through the slip form's queries on the fixture
// database: the selection row, the issuing company, the agency of the row's
// account, the bank's or the account's observation with its placeholders
// filled from the receivable's invoice and order, and the run's parameters.
#include "ComposicaoBoletoForm.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "payables/CodigoBarras.h"
#include "routines/Rotinas.h"
#include "ui/application.h"

namespace {

using core::Variant;

// The columns of the slip run's selection that this receivable needs, read
// from the receivable, its customer, bank and account.
const char* const kSelecao =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.CODIGO_EMPRESA, T.CODIGO_EMPRESA EMPRESA_LOCAL, T.CODIGO_BANCO,\n"
    "       T.NUMERO_TITULO, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR, T.MULTA, T.MORA_DIARIA,\n"
    "       6 VALOR_MULTA, 5 DIAS_PROTESTO, 4 DESCONTO_ABATIMENTO, 'DM' ESPECIE_BOLETO,\n"
    "       B.LOCAL_PAGAMENTO, '12345' CODIGO_CEDENTE, '6' DIGITO_CEDENTE, '09' CARTEIRA,\n"
    "       1 COBRANCA_REGISTRADA, 0 TIPO_COBRANCA_CARTEIRA, T.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT,\n"
    "       C.NUMERO_CONTA CONTA_CORRENTE_DEFAULT, C.DIGITO_CONTA DIGITO_CONTA_CORRENTE_DEFAULT,\n"
    "       NULL BANCO_CORRESPONDENTE, NULL SEQ_CONTA_CORRESPONDENTE,\n"
    "       K.RAZAO_SOCIAL NOME_CLIENTE, 'J' TIPO_INSCRICAO, K.CGC CNPJ_CLIENTE, K.ENDERECO, K.CEP, K.CIDADE, K.UF\n"
    "  FROM VELTA_FIN.TITULO_RECEBER T\n"
    "  JOIN VELTA_FIN.CLIENTE K ON K.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    "  JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
    "  JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

// Each test starts with one receivable (10) of customer 77 at bank 237, tied to invoice 20001 and
// order 5009, and with a form whose selection is already open on it. The inserted keys have to
// agree with one another and with the joins of kSelecao, or the selection comes back empty.
class ComposicaoPeloFormulario : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        // Company 1 serves as issuer too, because kSelecao gives CODIGO_EMPRESA a second time as
        // EMPRESA_LOCAL.
        banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, ENDERECO, BAIRRO, CIDADE, UF, "
                      "CEP) VALUES (1, 'VELTA ALIMENTOS LTDA', '11222333000181', 'RUA DAS FLORES', 'CENTRO', "
                      "'CAMPINAS', 'SP', '13010-000')");
        // With this parameter at 1, the abatement of 4 from the selection reaches the title unless
        // the observation states it.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, DESCONTO_ABATIMENTO_BOLETO) VALUES (1, 1)");
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CIDADE, UF, "
                      "ENDERECO, CEP) VALUES (77, 1, 'MERCADO BOM PRECO LTDA', '44555666000199', 'SOROCABA', 'SP', "
                      "'AV BRASIL 50', '18010-000')");
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (1, 'BOLETO')");
        // Key 9 links the rows, while 5009 is the number that replaces <numero pedido>.
        banco.executa(
            "INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (9, 5009, 1)");
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                      "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, VALOR_TOTAL) VALUES (1, 1, 20001, 77, 9, 300)");
        // The text has no "." after <dias protesto>. The placeholder is still replaced and raises
        // its flag, but its sentence never becomes a stored line.
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, OBSERVACAO_BOLETO, LOCAL_PAGAMENTO) VALUES "
                      "(237, 'BANCO BRADESCO S.A.', 'Referente a nota <numero nota>, pedido <numero pedido>. Apos o "
                      "vencimento cobrar multa de R$ <valor multa>. <dias protesto>', "
                      "'PAGAVEL EM QUALQUER BANCO ATE O VENCIMENTO')");
        // The agency, its digit and its post come back as "1234|5||||" in V_DadosAgenciaBoleto and
        // "02" in V_PostoAgencia.
        banco.executa(
            "INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, "
            "POSTO_AGENCIA) VALUES (1, 237, '1234', '5', '02')");
        // The account's own text starts switched off (UTILIZA_OBSERVACAO_BOLETO 0); the first test
        // switches it. Here every placeholder is followed by a ".", so each gives a stored line of
        // its own.
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                      "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, OBSERVACAO_BOLETO, UTILIZA_OBSERVACAO_BOLETO, "
                      "GERAR_OBS_PADRAO_VARIAVEIS) VALUES (7, 1, 1, '12345', '6', "
                      "'Cliente <codigo cliente>.<valor abatimento>. <dias protesto>.', 0, 1)");
        banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                      "CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, ID_ESPECIE_COBRANCA, "
                      "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, MULTA, MORA_DIARIA) VALUES (10, 1, 77, '20001/1', "
                      "DATE '2025-02-10', DATE '2025-03-15', 300, 1, 237, 7, 2, 0.1)");
        // The values go in by position, so they depend on the table's column order; 10 is the
        // receivable and 9 the order inserted above.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (1, 10, 1, 9)");
        form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
        form->NumeroBoletoTitulo = "2";
        auto& q = *form->Q_Impressao_Boleto_Laser;
        // The reduced select replaces the form's own SQL before the parameter is set, since the
        // parameter is named in that text.
        q.setSql(kSelecao);
        q.paramByName("SEQUENCIAL_TITULO_RECEBER").setAsInteger(10);
        q.open();
    }
    void TearDown() override {
        // Google Test runs TearDown even after a SetUp that failed, when the form may not exist
        // yet.
        if (form) form->free();
    }
    ui::Ptr<TF_eDocImpressaoBoleto> form;
};

// The bank's observation (bare values) or the account's own (sentences): the
// stored lines are its sentences, the typed line is valid and reads back as
// the bar code, the agency and company come from their queries, and the
// abatement is given only when the observation did not state it.
TEST_F(ComposicaoPeloFormulario, UmTituloComAObservacaoDoBancoOuDaConta) {
    struct Caso {
        const char* nome;
        // Written to UTILIZA_OBSERVACAO_BOLETO: 0 takes the bank's text, 1 the account's.
        int contaUsaPropria;
        std::array<std::string, 3> linhas;
        // Whether the placeholder was replaced, not whether its sentence was stored: the bank case
        // expects protest 1 with no protest line.
        int abatimentoNaObservacao, protestoNaObservacao;
        // The abatement left on the title: 4 when the text is silent about it, 0 when the text
        // already grants R$4,00, so that it is not given twice.
        double descontoAbatimento;
    };
    const Caso casos[] = {
        {"banco",
         0,
         {"Referente a nota 20001, pedido 5009.", "Apos o vencimento cobrar multa de R$ 6,00.", ""},
         0,
         1,
         4.0},
        {"conta",
         1,
         {"Cliente 77.", "Conceder Abatimento de R$4,00 sobre o Valor do Título.",
          "Sujeito a Protesto após 5 dias do Vencimento."},
         1,
         1,
         0.0},
    };
    // Both cases run on the same form, so the second one composes with the company and parameter
    // queries the first left open.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The change is seen by the next composition because Q_Observacao_Banco is opened anew for
        // each title.
        banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = :1",
                      {Variant(c.contaUsaPropria)});
        TgbTitulo titulo;
        const gb::ResultadoComposicao r = boleto::CompoeBoletoDoFormulario(
            *form, *form->Q_Impressao_Boleto_Laser, titulo, 0, core::encodeDateTime(2025, 2, 12, 9, 30, 0));

        // An assertion that stops the test, as the checks below take the 47 digits of a typed line
        // for granted.
        ASSERT_EQ(r.linhaDigitavel.size(), 47u);
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(r.linhaDigitavel)) << r.linhaDigitavel;
        // Rebuilds the bar code from the typed line and checks its own verification digit, which
        // the digits of the typed line's fields do not cover.
        EXPECT_TRUE(Rotinas::ValidaDVCodigoBarras(Pagar::LinhaDigitavelParaCodBarra(r.linhaDigitavel)));
        EXPECT_EQ(titulo.CodigoBarra().LinhaDigitavel, r.linhaDigitavel);
        // A typed line starts with the three digits of the bank code.
        EXPECT_EQ(r.linhaDigitavel.substr(0, 3), "237");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.linhas[i], c.linhas[i]) << i;
        for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(r.linhas[i], "") << i;
        EXPECT_EQ(form->ObservacaoValorAbatimento, c.abatimentoNaObservacao);
        EXPECT_EQ(form->ObservacaoDiasProtesto, c.protestoNaObservacao);
        EXPECT_DOUBLE_EQ(titulo.DescontoAbatimento, c.descontoAbatimento);

        EXPECT_EQ(titulo.LocalPagamento, "PAGAVEL EM QUALQUER BANCO ATE O VENCIMENTO");
        EXPECT_EQ(titulo.Cedente.Nome, "VELTA ALIMENTOS LTDA");
        EXPECT_EQ(titulo.Cedente.ContaBancaria.CodigoAgencia, "1234");
        EXPECT_EQ(titulo.Sacado.Nome, "MERCADO BOM PRECO LTDA");
        EXPECT_EQ(form->V_PostoAgencia, "02");
        // Six parts divided by bars; the last four belong to the correspondent and stay empty
        // because the selection gives no correspondent account.
        EXPECT_EQ(form->V_DadosAgenciaBoleto, "1234|5||||");
        EXPECT_EQ(form->Seq_Titulo, 10);
        EXPECT_EQ(form->Codigo_Banco, 237);
        // Both per-title queries must be closed again, or the next title could meet this one's
        // rows.
        EXPECT_FALSE(form->Q_AgenciaBoleto->active());
        EXPECT_FALSE(form->Q_Observacao_Banco->active());
        // The run-wide queries stay open for the next title.
        EXPECT_TRUE(form->Q_DadosCedente->active());
    }
}

// A selection without a current row, and a cedente code that is not a number,
// end the composition with their errors.
TEST_F(ComposicaoPeloFormulario, SemLinhaOuCodigoDoCedenteInvalido) {
    TgbTitulo titulo;
    auto& q = *form->Q_Impressao_Boleto_Laser;
    // A closed dataset yields no row, so the composition stops before it opens a query or touches
    // the form.
    q.close();
    EXPECT_THROW(boleto::CompoeBoletoDoFormulario(*form, q, titulo, 0, 0), core::Exception);
    std::string sql = kSelecao;
    // The 22 characters replaced are the quoted literal and its column name. If kSelecao words
    // them differently, find returns npos and replace throws std::out_of_range.
    sql.replace(sql.find("'12345' CODIGO_CEDENTE"), 22, "'12A45' CODIGO_CEDENTE");
    q.setSql(sql);
    q.paramByName("SEQUENCIAL_TITULO_RECEBER").setAsInteger(10);
    q.open();
    // The queries accept '12A45' as text; the error comes from the composition, which needs the
    // code as a number.
    EXPECT_THROW(boleto::CompoeBoletoDoFormulario(*form, q, titulo, 0, 0), core::ConvertError);
}

} // namespace
