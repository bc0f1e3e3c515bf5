// The slip e-mail of the bank-slip form on the fixture database: a company
// that did not opt in queues nothing; the notification of the receivable's
// own company with its tags replaced in the message, with the given PDF or
// without attachment when no slip is stored; missing recipients reported
// once per run in the electronic-document log, naming the NF-e and series.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "U_EdocImpressaoBoleto.h"
#include "core/datetime.h"
#include "core/format.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"

namespace {

using core::Variant;

// Prepares a complete chain from receivable to invoice, NF-e, customer and e-mail text, but no
// recipient addresses. Tests that need a message to be queued must call emailFinanceiro first.
class NotificacaoBoleto : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        // The two companies differ in every column, so a message built with the wrong company's
        // data is caught by the text comparison.
        banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, ENDERECO, CEP, UF, CIDADE) "
                      "VALUES (1, 'PRIMEIRA LTDA', '11111111000111', 'RUA UM', '11111-111', 'SP', 'CAMPINAS')");
        banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, ENDERECO, CEP, UF, CIDADE) "
                      "VALUES (2, 'SEGUNDA SA', '22222222000122', 'AV DOIS', '22222-222', 'MG', 'UBERABA')");
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (5, 5, 'MERCADO')");
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC) "
                      "VALUES (77, 5, 'MERCADO BOM PRECO LTDA', '44555666000199')");
        // The sender comes from this process row; one test sets it to NULL to provoke the
        // missing-sender report.
        banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                      "VALUES (1, 'BOLETO', 'financeiro@segunda.com.br')");
        // The message lists the tags separated by "|", so a single comparison of the stored text
        // checks each replacement and its position. The subject has a tag of its own because it is
        // replaced as well.
        banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                      "VALUES (3, 1, 'Boleto <EMPRESA_RAZAO_SOCIAL>', :1)",
                      {Variant("<EMPRESA_CNPJ>|<EMPRESA_RAZAO_SOCIAL>|<EMPRESA_ENDERECO>|<EMPRESA_CEP>|<EMPRESA_UF>|"
                               "<EMPRESA_CIDADE>|<CLIENTE_CNPJ>|<CLIENTE_RAZAO_SOCIAL>|<CLIENTE_TOTAL_ATRASADOS>|"
                               "<TITULO_DATA_VENCIMENTO>|<TITULO_NUMERO_NOTA>|<LISTA_ANEXO>")});
        // Both companies use the same text and differ in the opt-in: 0 for company 1, 1 for
        // company 2. Whether something is queued therefore depends on the receivable's company.
        banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO, ID_AUTO_TEXTO) "
                      "VALUES (1, 0, 3)");
        banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO, ID_AUTO_TEXTO) "
                      "VALUES (2, 1, 3)");
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                      "CODIGO_CLIENTE, SITUACAO) VALUES (1, 2, 20001, 77, 'I')");
        // The NF-e is tied to the invoice by SEQUENCIAL_NOTA 1, the link through which the log
        // messages can name number 20001 and series 2.
        banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                      "SITUACAO, SEQUENCIAL_NOTA) VALUES (900, 2, 20001, '2', 'A', 1)");
        // Receivable 10 of company 2 (opted in), 20 of company 1 (not).
        for (auto [titulo, empresa] : {std::pair{10, 2}, std::pair{11, 2}, std::pair{20, 1}}) {
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                          "CODIGO_CLIENTE, NUMERO_TITULO, DATA_VENCIMENTO, VALOR) VALUES (:1, :2, 77, 'T', :3, 100)",
                          {Variant(titulo), Variant(empresa), Variant::dateTime(core::encodeDate(2026, 4, 1))});
            // The receivable number serves as the link's own key too, which keeps the keys
            // distinct. The three receivables point to invoice 1, and the order is left NULL.
            banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (:1, :1, 1, NULL)",
                          {Variant(titulo)});
        }
        form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
        // Placed beside the test database file. The bare file name matters, since it is expected
        // both in the attachment row and in the message.
        pdf = (std::filesystem::path(banco.caminho()).parent_path() / "boleto_10.pdf").string();
        std::ofstream(pdf) << "%PDF-1.4 boleto";
    }
    void TearDown() override {
        // Removes the log callback before anything else: tests install lambdas that refer to a
        // vector local to the test body, which no longer exists at this point.
        boleto::DefineLogEDoc(nullptr);
        if (form) form->free();
    }
    // Two addresses of type FI surround one of type CO. The expected recipient list skips the
    // middle one and joins the others with ";", which checks both the filter and the separator.
    void emailFinanceiro() {
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (1, 5, 'FI', 'contas@mercado.com.br')");
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (2, 5, 'CO', 'vendas@mercado.com.br')");
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (3, 5, 'FI', 'tesouraria@mercado.com.br')");
    }
    int notificacoes() { return banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"); }
    int anexos() { return banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO"); }

    // Held by the fixture, but a test may free it and make another to begin a new run; TearDown
    // frees whichever one is current.
    ui::Ptr<TF_eDocImpressaoBoleto> form;
    std::string pdf;
};

// Having nothing to send counts as success: both calls return true and the queue stays empty.
// Receivable 20 stops at its company's opt-in, receivable 10 at the false argument.
TEST_F(NotificacaoBoleto, EmpresaSemOpcaoOuSemEnviarNaoEnfileira) {
    emailFinanceiro();
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(20, pdf, true));
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(10, pdf, false));
    EXPECT_EQ(notificacoes(), 0);
}

TEST_F(NotificacaoBoleto, NotificacaoDaEmpresaDoTituloComAnexo) {
    emailFinanceiro();
    EXPECT_EQ(form->EmailsFinanceirosEntidade(5), "contas@mercado.com.br;tesouraria@mercado.com.br");
    // An entity without addresses gives empty text, not an error.
    EXPECT_EQ(form->EmailsFinanceirosEntidade(6), "");
    ASSERT_TRUE(form->GerarNotificacaoEnvioBoleto(10, pdf, true));
    ASSERT_EQ(notificacoes(), 1);
    // Reads a column without a WHERE clause, which is sound here because exactly one notification
    // was asserted just before.
    auto coluna = [&](const std::string& c) {
        return banco.valor("SELECT " + c + " FROM VELTA.NOTIFICACAO").toString();
    };
    EXPECT_EQ(coluna("REMETENTE"), "financeiro@segunda.com.br");
    EXPECT_EQ(coluna("DESTINATARIO"), "contas@mercado.com.br;tesouraria@mercado.com.br");
    EXPECT_EQ(coluna("TABELA"), "VELTA_FIN.TITULO_RECEBER");
    EXPECT_EQ(coluna("CHAVE"), "10");
    EXPECT_EQ(coluna("CODIGO_EMPRESA"), "2");
    EXPECT_EQ(coluna("ID_PROCESSO_NOTIFICACAO"), "1");
    EXPECT_EQ(coluna("ENVIADO"), "0");
    EXPECT_EQ(coluna("ASSUNTO"), "Boleto SEGUNDA SA");
    // The customer has no overdue total in this data, so that tag is replaced by empty text and
    // leaves "||". The date goes through dateToStr so that the expectation follows the configured
    // date format.
    EXPECT_EQ(coluna("MENSAGEM"), "22222222000122|SEGUNDA SA|AV DOIS|22222-222|MG|UBERABA|44555666000199|"
                                  "MERCADO BOM PRECO LTDA||" +
                                      core::dateToStr(core::encodeDate(2026, 4, 1)) + "|20001|boleto_10.pdf");
    EXPECT_EQ(anexos(), 1);
    EXPECT_EQ(banco.valor("SELECT NOME_ARQUIVO FROM VELTA.NOTIFICACAO_ANEXO").toString(), "boleto_10.pdf");
}

TEST_F(NotificacaoBoleto, SemBoletoArmazenadoSemAnexo) {
    emailFinanceiro();
    // This overload takes no PDF path and looks for a stored slip instead. With none stored, the
    // e-mail is still queued, just without an attachment.
    ASSERT_TRUE(form->GerarNotificacaoEnvioBoleto(10, true));
    EXPECT_EQ(notificacoes(), 1);
    EXPECT_EQ(anexos(), 0);
    // Without an attachment the attachment tag is not added, so its placeholder is left as it stands.
    EXPECT_NE(banco.valor("SELECT MENSAGEM FROM VELTA.NOTIFICACAO").toString().find("|20001|<LISTA_ANEXO>"),
              std::string::npos);
}

TEST_F(NotificacaoBoleto, BoletoArmazenadoQueNaoPodeSerGravadoNaoVaiSemAnexo) {
    emailFinanceiro();
    // A stored slip now exists, which changes the outcome from the previous test: if it cannot be
    // written out, sending must fail instead of going on without the attachment.
    banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
                  "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (1, 10, 'boleto_10.pdf', :1, SYSDATE)",
                  {Variant(core::Bytes{'%', 'P', 'D', 'F', '-'})});
    // A folder where the stored slip would be written: carregarBoleto cannot write it.
    std::filesystem::create_directories(TF_eDocImpressaoBoleto::PastaBoletos() + "boleto_10.pdf");
    std::vector<std::pair<std::string, ui::Color>> log;
    boleto::DefineLogEDoc([&](const std::string& t, ui::Color c) { log.emplace_back(t, c); });
    // False signals the failure, and the empty queue proves that no notification was left half
    // made.
    EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(10, true));
    EXPECT_EQ(notificacoes(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (std::pair<std::string, ui::Color>{
                          "Não foi possível gravar o boleto armazenado do título 10; o e-mail do boleto não foi enviado.",
                          ui::clRed}));
    // Clears the obstacle so that the same form can succeed on a second attempt; the earlier
    // failure must not block it.
    std::filesystem::remove_all(TF_eDocImpressaoBoleto::PastaBoletos() + "boleto_10.pdf");
    // Written out, it goes as the attachment.
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(10, true));
    EXPECT_EQ(notificacoes(), 1);
    EXPECT_EQ(anexos(), 1);
}

// No addresses are inserted here, so the recipient is missing throughout. The sequence of calls
// matters, as each result depends on what the current form has already reported.
TEST_F(NotificacaoBoleto, SemDestinatarioAvisaUmaVezPorProcesso) {
    std::vector<std::pair<std::string, ui::Color>> log;
    boleto::DefineLogEDoc([&](const std::string& t, ui::Color c) { log.emplace_back(t, c); });
    // The first problem of a run returns false and writes one red line to the log.
    EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(10, pdf, true));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, "É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) "
                            "para a NFe 20001 série 2");
    EXPECT_EQ(log[0].second, ui::clRed);
    // Later receivables of the same run are skipped silently.
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(11, pdf, true));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(notificacoes(), 0);
    // A new run reports again; without the screen nothing is reported.
    form->free();
    // The memory of having reported belongs to the form, so a new instance starts a new run.
    form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    // With the sender removed as well, two things are missing at once.
    banco.executa("UPDATE VELTA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = NULL");
    EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(11, pdf, true));
    // One line from the first run plus two from this call: a missing sender does not stop the
    // remaining checks. The sender line comes first and names process 1.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].first,
              "É necessário informar o email do remetente(Processo Notificação 1) para a NFe 20001 série 2");
    form->free();
    form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    // With no log callback there is nowhere to report, and the call returns true although the
    // sender and recipients are still missing; nothing is queued.
    boleto::DefineLogEDoc(nullptr);
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(10, pdf, true));
    EXPECT_EQ(notificacoes(), 0);
}

} // namespace
