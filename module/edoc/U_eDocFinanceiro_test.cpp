// The financing and card steps of the NF-e send on fixture notes selected
// under key 1, with the financing package's stand-in and a recording checkout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDocFinanceiro.h"
#include "edoc/U_eDocIntegracoes.h"
#include "edoc/U_eDoc_operacoes.h"
#include "integrations/IntegracoesLogistica.h"
#include "integrations/testing/MonitoramentoTeste.h"
#include "ui/application.h"

namespace {

using core::Variant;
using monitoramento::testing::MonitoramentoTeste;

// Writes each call into a vector owned by the fixture, because the steps create and drop their own
// client and the record has to outlive it.
class CheckoutGravador : public logistica::Checkout {
public:
    explicit CheckoutGravador(std::vector<std::string>& chamadas) : chamadas_(chamadas) {}
    std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string&) override {
        chamadas_.push_back("consulta " + pedido);
        return "OK";
    }
    std::string CapturarTransacao(const std::string& pedido, std::string&) override {
        chamadas_.push_back("captura " + pedido);
        // Order 7002 is refused at capture only; its payment query still answers "OK". The text
        // takes the step's non-"OK" path.
        return pedido == "7002" ? "Transação não encontrada" : "OK";
    }

private:
    std::vector<std::string>& chamadas_;
};

// Builds three notes that between them reach the branches of the selections: 1001 and 1002 are
// authorised card sales, and 1003 is a form 5 note still at 'P'. The tests then change single
// columns and call the steps directly.
class Financeiro : public MonitoramentoTeste {
protected:
    void SetUp() override {
        MonitoramentoTeste::SetUp();
        executa("INSERT INTO VELTA_FIN.TIPO_ANALISE_CREDITO (ID_TIPO_ANALISE_CREDITO, SUPPLIER_ENVIO_NFE_FSDA) "
                "VALUES (1, 0)");
        executa("INSERT INTO VELTA_FIN.TIPO_ANALISE_CREDITO (ID_TIPO_ANALISE_CREDITO, SUPPLIER_ENVIO_NFE_FSDA) "
                "VALUES (2, 1)");
        // Both clients have FORMA_ANALISE_CREDITO 2, which the Supplier Pay queries require. They
        // differ in the analysis type: 501 has the FS-DA flag at 0, 502 has it at 1.
        for (auto [c, tipo] : std::vector<std::pair<int, int>>{{501, 1}, {502, 2}})
            executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, FORMA_ANALISE_CREDITO, "
                    "ID_TIPO_ANALISE_CREDITO) VALUES (:1, 801, 'CLIENTE', 2, :2)",
                    {Variant(c), Variant(tipo)});
        // TIPO 'CT' with TIPO_INTEGRACAO_API 1 is the pair the card query asks for.
        executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API) "
                "VALUES (9, 'CARTAO', 'CT', 1)");
        // Only 7003 is added here; orders 7001 and 7002 have to exist already from the base SetUp.
        executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) "
                "VALUES (7003, 7003, 1, 900)");
        // Has no WHERE on purpose of reaching every order, so it must come before the next update,
        // which moves 7003 to client 502.
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 501, ID_ESPECIE_COBRANCA = 9");
        executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = 502 WHERE SEQUENCIAL_PEDIDO = 7003");
        // All three orders are card sales, but 1003 stays out of the card steps because it is at
        // 'P'. Its form 5 and client 502 let it into the billing.
        for (auto [nota, pedido, situacao, forma, total] : std::vector<std::tuple<int, int, const char*, int, double>>{
                 {1001, 7001, "A", 1, 100}, {1002, 7002, "A", 1, 50}, {1003, 7003, "P", 5, 10}}) {
            executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, ESPECIE, "
                    "SITUACAO, TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, FORMA_EMISSAO, VALOR_TOTAL) "
                    "VALUES (:1, 1, :1, 'NFE', :2, 1, :3, :4, :5)",
                    {Variant(nota), Variant(situacao), Variant(pedido), Variant(forma), Variant(total)});
            executa("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :1)", {Variant(nota)});
        }
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // The factory captures this and runs each time a step asks for a checkout, so it must not
        // stay installed after the fixture is gone.
        logistica::DefineCheckout([this] { return std::make_unique<CheckoutGravador>(chamadas); });
    }
    void TearDown() override {
        // Removed first, while the fixture it points to still exists.
        logistica::DefineCheckout({});
        if (tela) tela->free();
        MonitoramentoTeste::TearDown();
    }
    std::string situacao(int nota) {
        return valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(nota)}).toString();
    }
    std::string chamadasNota(int nota) {
        const Variant v = valor("SELECT SUPPLIER_PAY_CHAMADAS FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                {Variant(nota)});
        return v.isNull() ? std::string() : v.toString();
    }
    // Failures are told from progress by colour alone, so the tests count and compare the red
    // lines.
    std::vector<std::string> vermelhas() {
        std::vector<std::string> r;
        for (const auto& l : tela->RichProgresso->logLines())
            if (l.color == ui::clRed) r.push_back(l.text);
        return r;
    }
    // dias is counted from the database's SYSDATE, the clock the step compares with: -1 expired
    // yesterday, 1 expires tomorrow. OPERACAO is 'F' because the step reads no other.
    void historico(int pedido, int status, double valorAutorizado, double dias) {
        executa("INSERT INTO VELTA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
                "OPERACAO, VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES (VELTA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, "
                ":1, 'F', SYSDATE + :2, :3, :4)",
                {Variant(pedido), Variant(dias), Variant(valorAutorizado), Variant(status)});
    }
    TF_eDoc* tela = nullptr;
    std::vector<std::string> chamadas;
};

// Each case varies order 7001 against its note of 100.00, while 7002 stays good (status 7, 50
// against 50) to show that one refusal does not touch the next note. The expired case has a good
// status and value, so only the date can refuse it.
TEST_F(Financeiro, VerificacaoDoCartaoPorStatusValorEVigencia) {
    struct Caso {
        const char* nome;
        int status;
        double autorizado;
        double dias;
        const char* vermelha; // "" none
        const char* situacao;
    } casos[] = {
        {"autorizado igual", 7, 100, 1, "", "A"},
        {"pago", 2, 150, 1, "", "A"},
        {"um centavo a mais", 7, 99.99, 1,
         "O Valor da Nota Fiscal (100,00) ultrapassa o valor Pré Autorizado no Cartão de Crédito (99,99)", "P"},
        {"vencida ontem", 7, 100, -1, "A Pré Autorização do Cartão de Crédito do Pedido 7001 expirou!", "P"},
        {"negado", 3, 100, 1, "A Pré Autorização do Cartão de Crédito do Pedido 7001 está com status (Negado)", "P"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Leaves one history row per order, so the case's own row is the one read.
        executa("DELETE FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO");
        // A refused case leaves 1001 at 'P', and the card query would skip it in the next round.
        executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (1001, 1002)");
        historico(7001, c.status, c.autorizado, c.dias);
        historico(7002, 7, 50, 1);
        tela->RichProgresso->clearLog();
        chamadas.clear();
        EDocFinanceiro::consultarPagamentosCartao(*tela);
        EXPECT_EQ(chamadas, (std::vector<std::string>{"consulta 7001", "consulta 7002"}));
        // Compares the whole list, so an extra red line from 7002 would fail the case too.
        EXPECT_EQ(vermelhas(), *c.vermelha ? std::vector<std::string>{c.vermelha} : std::vector<std::string>{});
        EXPECT_EQ(situacao(1001), c.situacao);
        EXPECT_EQ(situacao(1002), "A");
    }
    // A capture that fails puts its note back in processing.
    chamadas.clear();
    // The last case ended with 1001 at 'P'; without this reset the capture would select 1002
    // alone.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (1001, 1002)");
    EDocFinanceiro::capturarTransacoesCartao(*tela);
    EXPECT_EQ(chamadas, (std::vector<std::string>{"captura 7001", "captura 7002"}));
    EXPECT_EQ(situacao(1001), "A");
    EXPECT_EQ(situacao(1002), "P");
}

// With no client installed the failure is handled per note, like a refusal: the step does not
// raise, and the note goes to 'P' with a red line.
TEST_F(Financeiro, SemCheckoutInstaladoAVendaNoCartaoVoltaAProcessamento) {
    logistica::DefineCheckout({});
    // One note is left so that exactly one red line can be expected.
    executa("DELETE FROM VELTA.CLAUSULA_IN WHERE NUMERO <> 1001");
    EDocFinanceiro::consultarPagamentosCartao(*tela);
    EXPECT_EQ(situacao(1001), "P");
    EXPECT_EQ(vermelhas().size(), 1u);
}

// Follows the notes through validation and billing, where a refusal has opposite effects: the
// first raises and changes nothing, the second marks the note and goes on.
TEST_F(Financeiro, PreAutorizacaoFaturamentoEFSDA) {
    // A refused pre-authorisation stops the send: raised, no note changed.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (1001, 1002)");
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_FALHA = 'revalidarpreautorizacao' WHERE ID_NOTA_FISCAL = 1002");
    EXPECT_THROW(EDocFinanceiro::validarPreAutorizacaoSupplierPay(*tela), core::Exception);
    // 'D' is neither 'A' nor 'P', so reaching the refusal on 1002 also shows that validation
    // ignores the situation.
    EXPECT_EQ(situacao(1001), "D");
    EXPECT_EQ(situacao(1002), "D");

    // A refused billing of the first note: back to processing, the second billed.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A', SUPPLIER_PAY_FALHA = NULL, SUPPLIER_PAY_CHAMADAS = NULL "
            "WHERE ID_NOTA_FISCAL IN (1001, 1002)");
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_FALHA = 'enviarfaturamento' WHERE ID_NOTA_FISCAL = 1001");
    EDocFinanceiro::enviarFaturamentoSupplierPay(*tela);
    EXPECT_EQ(situacao(1001), "P");
    EXPECT_EQ(chamadasNota(1002), "enviarfaturamento");
    // The log was not cleared after the validation, so a count of one also shows that the raised
    // refusal wrote no red line.
    EXPECT_EQ(vermelhas().size(), 1u);
    // The FS-DA note in processing was billed: its analysis type sends them.
    EXPECT_EQ(chamadasNota(1003), "enviarfaturamento");
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_CHAMADAS = NULL");
    // With the flag at 0 a form 5 note needs 'A', and 1003 is still at 'P', so the second billing
    // passes it by.
    executa("UPDATE VELTA_FIN.TIPO_ANALISE_CREDITO SET SUPPLIER_ENVIO_NFE_FSDA = 0");
    EDocFinanceiro::enviarFaturamentoSupplierPay(*tela);
    EXPECT_EQ(chamadasNota(1003), "");
}

// Covers the three outcomes of a cancellation: nothing to do, accepted and refused.
TEST_F(Financeiro, CancelamentoDoFaturamento) {
    // The transaction code here and the cancellation date below are both needed for 1001 to be
    // found.
    executa("UPDATE VELTA_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'TX1' WHERE SEQUENCIAL_PEDIDO = 7001");
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE, SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 1001");
    EDocFinanceiro::cancelarFaturamentoSupplierPay(*tela, 1002); // no transaction code: nothing
    EXPECT_EQ(chamadasNota(1002), "");
    EDocFinanceiro::cancelarFaturamentoSupplierPay(*tela, 1001);
    EXPECT_EQ(chamadasNota(1001), "cancelarfaturamento");
    // The accepted call fills this date, which is what keeps the note out of later cancellations;
    // it is cleared below so that the refusal can be reached.
    EXPECT_FALSE(valor("SELECT SUPPLIER_PAY_DATA_CANCELADA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1001")
                     .isNull());
    // Already cancelled there: not again. A refusal sets processing and is raised.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = NULL, SUPPLIER_PAY_FALHA = "
            "'cancelarfaturamento' WHERE ID_NOTA_FISCAL = 1001");
    EXPECT_THROW(EDocFinanceiro::cancelarFaturamentoSupplierPay(*tela, 1001), core::Exception);
    // The note was at 'C' before the call, so the change to 'P' was made by the failure path.
    EXPECT_EQ(situacao(1001), "P");
}

// The resolve's and cancellation's follow-up hooks run the financing and card
// steps on the selection and the financing cancellation on the note given.
TEST_F(Financeiro, GanchosDaResolucaoEDoCancelamento) {
    EDocEnvio::EnvioNFe envio(*tela);
    EDocOperacoes::OperacoesNFe operacoes(*tela, envio);
    // Fills operacoes.ganchos; the hooks are empty to the test until this has run.
    EDocIntegracoes::ligarOperacoesIntegracoes(*tela, operacoes);
    const EDocOperacoes::Ganchos& g = operacoes.ganchos;
    // ASSERT, not EXPECT: calling an empty hook below would throw and hide the cause.
    ASSERT_TRUE(g.aposResolver && g.cancelamentoIntegracao && g.cancelamentoViagem);

    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_FALHA = 'solicitarboletos' WHERE ID_NOTA_FISCAL = 1002");
    g.aposResolver(*tela->Q_NFeSelecionada);
    EXPECT_EQ(chamadasNota(1001), "enviarfaturamento,solicitarboletos");
    // The refused slip request leaves no entry, so only the billing shows.
    EXPECT_EQ(chamadasNota(1002), "enviarfaturamento");
    // 7002 is still captured because refused slips leave its note at 'A'. There is no "consulta"
    // entry: this hook captures without repeating the payment check.
    EXPECT_EQ(chamadas, (std::vector<std::string>{"captura 7001", "captura 7002"}));
    // The refused slips are a red line; the refused capture puts its note back.
    EXPECT_EQ(vermelhas().size(), 2u);
    EXPECT_EQ(situacao(1001), "A");
    EXPECT_EQ(situacao(1002), "P");

    // Clears the calls of the first half, so what follows can come only from the cancellation
    // hook.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_CHAMADAS = NULL");
    executa("UPDATE VELTA_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'TX1' WHERE SEQUENCIAL_PEDIDO = 7001");
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE, SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 1001");
    g.cancelamentoIntegracao(1001);
    EXPECT_EQ(chamadasNota(1001), "cancelarfaturamento");
    // The hook works on the note it is given, not on the selection, which still holds 1002.
    EXPECT_EQ(chamadasNota(1002), "");
}

} // namespace
