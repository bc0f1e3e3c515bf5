// The nosso-número range check on a bank, its agency and an account: the
// ended and ending warnings as a table, the account named for numbering "C",
// another numbering type, and nothing for an account without a range end or
// one of another bank; the warning dialog itself.
#include "U_MensagemNossoNumero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "framework/testing/BancoTeste.h"
#include "ui/application.h"

namespace {

using core::Variant;

class FaixaNossoNumeroTeste : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (341, 'ITAU UNIBANCO S.A.')");
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (237, 'BANCO BRADESCO S.A.')");
        banco.executa(
            "INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (1, 341, '0001')");
        banco.executa(
            "INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
            "NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA_CORRENTE) VALUES (7, 1, 1, '1234', '5', 'Conta')");
    }
    // The warning shown for the bank and account, if any.
    std::optional<std::string> verifica(double bancoCodigo = 341, double conta = 7) {
        if (!roteiro) {
            roteiro = true;
            ui.onModal("F_MensagemNossoNumero")
                .always()
                .verify([this](ui::Form& f) {
                    // The label shows the text's CR-ended lines as lines.
                    std::string t = static_cast<TF_MensagemNossoNumero&>(f).lblMensagem->caption();
                    std::replace(t.begin(), t.end(), '\n', '\r');
                    mostrado = t;
                })
                .close();
        }
        mostrado.reset();
        VerificaFaixaNossoNumero(bancoCodigo, conta);
        return mostrado;
    }
    std::optional<std::string> mostrado;
    bool roteiro = false;
};

struct Caso {
    const char* nome;
    const char* tipo; // the bank's numbering type (nullptr: Null)
    std::optional<int> numeroBanco, numeroConta;
    std::optional<int> fim;
    int flag;
    std::optional<int> resta;
    std::optional<std::string> esperado; // nothing: no warning
};

std::string acabou(const std::string& x, const std::string& atual, const std::string& limite,
                   const std::string& nomeBanco = "ITAU UNIBANCO S.A.") {
    return "A faixa de nosso-número " + x + "\rNosso-Número: \r Atual  -> " + atual + "\r Limite -> " + limite +
           "\r\rEntre em contato com o Banco " + nomeBanco + ", para obter uma nova faixa.";
}

TEST_F(FaixaNossoNumeroTeste, AvisaQuandoAFaixaAcabaOuEstaAcabando) {
    const Caso casos[] = {
        {"99 de 100 acabou", "B", 99, std::nullopt, 100, 0, std::nullopt, acabou("acabou!", "100", "100")},
        {"100 de 100 acabou", "B", 100, std::nullopt, 100, 0, std::nullopt, acabou("acabou!", "101", "100")},
        {"contador nulo conta 0", nullptr, std::nullopt, std::nullopt, 1, 0, std::nullopt, acabou("acabou!", "1", "1")},
        {"90 de 100 com aviso de 10", "B", 90, std::nullopt, 100, 1, 10, acabou("atual está acabando!!", "91", "100")},
        {"90 de 100 sem a opcao", "B", 90, std::nullopt, 100, 0, 10, std::nullopt},
        {"90 de 100 com aviso de 9", "B", 90, std::nullopt, 100, 1, 9, std::nullopt},
        {"conta nomeada em C", "C", 5, 99, 100, 0, std::nullopt,
         acabou("da conta corrente 1234-5(Conta) acabou!", "100", "100")},
        {"conta nomeada em C acabando", "C", 5, 95, 100, 1, 10,
         acabou("atual da conta corrente 1234-5(Conta) está acabando!!", "96", "100")},
        {"contador do banco ignorado em C", "C", 99, 10, 100, 1, 5, std::nullopt},
        {"outro tipo comeca em 1", "X", 99, 99, 1, 0, std::nullopt,
         acabou("da conta corrente 1234-5(Conta) acabou!", "1", "1")},
        {"outro tipo longe do fim", "X", 99, 99, 100, 1, 10, std::nullopt},
        {"sem fim da faixa", "B", 99, std::nullopt, std::nullopt, 1, 10, std::nullopt},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        auto opt = [](const std::optional<int>& v) { return v ? Variant(*v) : Variant(); };
        banco.executa(
            "UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :1, NUMERO_BOLETO = :2 WHERE CODIGO_BANCO = 341",
            {k.tipo ? Variant(k.tipo) : Variant(), opt(k.numeroBanco)});
        banco.executa(
            "UPDATE VELTA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :1, NOSSO_NUMERO_INI = 1, NOSSO_NUMERO_FIM = :2, "
            "FLAG_MENSAGEM = :3, QUANTIDADE_RESTA_MSG = :4 WHERE SEQUENCIAL_CONTA_CORRENTE = 7",
            {opt(k.numeroConta), opt(k.fim), Variant(k.flag), opt(k.resta)});
        EXPECT_EQ(verifica(), k.esperado);
    }
}

// A bank and an account that do not belong together, an unknown account, and
// a failing read: nothing is shown and nothing escapes.
TEST_F(FaixaNossoNumeroTeste, NadaForaDaFaixaDaConta) {
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 7");
    EXPECT_EQ(verifica(237, 7), std::nullopt);
    EXPECT_EQ(verifica(341, 8), std::nullopt);
    EXPECT_TRUE(verifica(341, 7).has_value());
    banco.executa("DROP TABLE VELTA_FIN.CONTA_CORRENTE");
    EXPECT_NO_THROW(EXPECT_EQ(verifica(341, 7), std::nullopt));
}

TEST(EscolherTextoFaixa, OCurtoParaOTipoDado) {
    std::string s;
    EscolherTextoFaixa("B", "B", "curto", "conta", s);
    EXPECT_EQ(s, "curto");
    EscolherTextoFaixa("C", "B", "curto", "conta", s);
    EXPECT_EQ(s, "conta");
}

// The dialog: caption, the red bold centred label with the text, the note and
// "&Ok"; released after it was shown.
TEST_F(FaixaNossoNumeroTeste, ODialogoDoAviso) {
    ui.onModal("F_MensagemNossoNumero")
        .verify([](ui::Form& f) {
            auto& m = static_cast<TF_MensagemNossoNumero&>(f);
            EXPECT_EQ(m.caption(), "Limite da Faixa de Nosso Número atingido ...");
            EXPECT_EQ(m.lblMensagem->caption(), "texto do aviso");
            EXPECT_EQ(m.lblMensagem->font().color, ui::clRed);
            EXPECT_TRUE(m.lblMensagem->font().bold());
            EXPECT_EQ(m.lblMensagem->alignment(), ui::Alignment::Center);
            EXPECT_TRUE(m.lblMensagem->wordWrap());
            EXPECT_NE(m.lblObservacao->caption().find("\"Exibir aviso de término da faixa\"."), std::string::npos);
            EXPECT_EQ(m.B_Sair->caption(), "&Ok");
            EXPECT_EQ(F_MensagemNossoNumero, &m);
        })
        .click("B_Sair");
    MostrarMensagemNossoNumero("texto do aviso");
    EXPECT_EQ(F_MensagemNossoNumero, nullptr);
}

} // namespace
