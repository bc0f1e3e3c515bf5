// The form-of-payment combos and form-of-posting selectors of the payment-
// modality screen on the fixture database: the form a choice writes, the
// columns it sets and clears, its messages and the page it leads to.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <map>

#include <gtest/gtest.h>

#include "framework/testing/RoboTelas.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;

// One choice on one row: how the screen is opened, the columns set beforehand, the control and
// item picked, and what must hold afterwards. The maps name just the columns of interest; others
// are not looked at.
struct Caso {
    const char* passo;
    int banco;
    const char* leiaute;
    const char* forma;            // the row's form before the choice
    bool novo;                    // the row is being inserted
    const char* controle;         // combo or selector
    int item;
    std::map<std::string, std::string> antes;     // columns set before the choice ("" : Null)
    std::map<std::string, std::string> depois;    // columns after it ("" : Null)
    const char* mensagem;         // fragment of the message shown, nullptr: none
    const char* pagina;           // page made active, nullptr: not looked at
};

class Formas : public Modalidade {
protected:
    // Opens a fresh screen, brings the row into the wanted state, shows the form, makes the choice
    // and compares. The row is prepared before the choice because the handlers read its state and
    // columns at that moment.
    void executa(const Caso& c) {
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = c.forma}, c.leiaute);
        // Gives the supplier the key that the "Itaú 21" case expects to find on the row and the
        // bank 1 that "Santander 1" expects back.
        if (fornecedorComChave)
            banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET TIPO_CHAVE = '03', CHAVE_PIX = '12345678909', CODIGO_BANCO = 1 "
                          "WHERE CODIGO_FORNECEDOR = :1",
                          {core::Variant(fornecedor)});
        // Replaces the opened row with one in Insert state, which is what switches the handlers'
        // defaults on. An insert starts without the old values, so the bank, form and description
        // are put back by hand.
        if (c.novo) {
            // Read before cancel(), while the opened row is still current. With its description
            // restored, the picked item differs from the row's text and counts as a user's choice.
            const std::string descricao = q->fieldByName("DESCRICAO_MODALIDADE").asString();
            q->cancel();
            q->insert();
            q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(c.banco);
            q->fieldByName("MODALIDADE_PAGAMENTO").setAsString(c.forma);
            q->fieldByName("DESCRICAO_MODALIDADE").setAsString(descricao);
            q->fieldByName("PAGAMENTO_FGTS").setValue(0);
        }
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            // Set once the form is shown, right before the choice, so that opening the screen
            // cannot alter these values.
            for (const auto& [coluna, v] : c.antes) {
                if (v.empty()) q->fieldByName(coluna).clear();
                else q->fieldByName(coluna).setAsString(v);
            }
            // Counted after the preparation, so messages of earlier cases do not enter into the
            // comparison.
            const auto mensagens = ui.messages().size();
            // Selecting the item fires OnChange and thereby runs the handler under test.
            f.Controle<ui::ComboBox>(c.controle)->selectItem(c.item);
            ASSERT_EQ(ui.messages().size(), mensagens + (c.mensagem ? 1 : 0));
            if (c.mensagem) {
                EXPECT_NE(ui.messages().back().find(c.mensagem), std::string::npos) << ui.messages().back();
            }
            // Shows that the handler took the change as a choice and stored the combo's text.
            EXPECT_EQ(q->fieldByName("DESCRICAO_MODALIDADE").asString(), f.Controle<ui::ComboBox>(c.controle)->text());
            // An empty expected string matches a Null column, because a Null field reads as empty
            // text.
            for (const auto& [coluna, v] : c.depois) EXPECT_EQ(q->fieldByName(coluna).asString(), v) << coluna;
            if (c.pagina) {
                auto* p = f.Controle<ui::TabSheet>(c.pagina);
                // Being active is not enough, since the handlers can show and hide tabs: the page
                // must be visible as well.
                EXPECT_TRUE(p->tabVisible());
                EXPECT_EQ(p->pageControl()->activePage(), p);
                EXPECT_TRUE(ui::testing::screenLooksRight(f, std::string("F_Titulo_Pagar_Detalhe_Modalidade_") + c.pagina));
            }
        });
    }
    // The title's supplier has a PIX key and bank 1.
    bool fornecedorComChave = false;
};

TEST_F(Formas, TheCombosWriteTheirItemsColumns) {
    // The two TED CIP rows make the same choice and differ in the row's state: an edited row keeps
    // its D in CAMPO_LIVRE, while a new one with an empty column gets C. The HSBC and Banco do
    // Brasil rows start with supplier data so that its clearing can be seen.
    const Caso casos[] = {
        {"a new Real row on DARF Simples", 356, "CNAB 240", "01", true, "dbFormaLancamentoReal", 7,
         {{"RAZAO_SOCIAL_FAVORECIDO", "FULANO"}},
         {{"MODALIDADE_PAGAMENTO", "18"}, {"CODIGO_RECEITA_TRIBUTO", "6106"}, {"VALOR_RECEITA_BRUTA_ACUMULADA", "0"},
          {"RAZAO_SOCIAL_FAVORECIDO", ""}, {"TIPO_PESSOA_FAVORECIDO", ""}},
         nullptr, "TabTributoReal"},
        {"PagFor TED CIP in edit", 237, "PAGFOR", "01", false, "DBComboBox1", 4, {{"CAMPO_LIVRE", "D"}},
         {{"MODALIDADE_PAGAMENTO", "07"}, {"CAMPO_LIVRE", "D"}}, nullptr, "TabSheet_doc"},
        {"PagFor TED CIP in insert", 237, "PAGFOR", "01", true, "DBComboBox1", 4, {{"CAMPO_LIVRE", ""}},
         {{"MODALIDADE_PAGAMENTO", "07"}, {"CAMPO_LIVRE", "C"}}, nullptr, nullptr},
        {"HSBC slips of other banks on a supplier bank 399", 399, "CNAB 240", "01", false, "DBComboBox2", 7,
         {{"CODIGO_BANCO_FORNECEDOR", "399"}},
         {{"MODALIDADE_PAGAMENTO", "31"}, {"CODIGO_BANCO_FORNECEDOR", ""}, {"TIPO_CONTA", "1"}, {"FINALIDADE_DOC", "1"}},
         nullptr, "TabSheet2"},
        {"a new Unibanco GPS row", 409, "CNAB 240", "01", true, "dbFormaLancamentoUnb", 8, {},
         {{"MODALIDADE_PAGAMENTO", "07"}, {"TIPO_CONTRIBUINTE", "1"}, {"FINALIDADE_DOC", "6"}, {"CODIGO_RECEITA_TRIBUTO", ""}},
         nullptr, nullptr},
        {"Banco do Brasil's payment order", 1, "CNAB 240", "01", false, "dbFormaLancamento", 5,
         {{"CODIGO_BANCO_FORNECEDOR", "1"}, {"BANCO_CREDITO", "BANCO 1"}, {"CODIGO_AGENCIA_FORNECEDOR", "1234"},
          {"CONTA_CORRENTE_FORNECEDOR", "999"}, {"DIGITO_CONTA_FORNECEDOR", "9"}},
         {{"MODALIDADE_PAGAMENTO", "10"}, {"CODIGO_BANCO_FORNECEDOR", ""}, {"BANCO_CREDITO", ""},
          {"CODIGO_AGENCIA_FORNECEDOR", ""}, {"CONTA_CORRENTE_FORNECEDOR", ""}, {"DIGITO_CONTA_FORNECEDOR", ""}},
         nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        // A fresh screen is opened for the case, so columns written by one choice cannot leak into
        // the next.
        executa(c);
    }
}

TEST_F(Formas, TheSelectorsMapThePositionAndResetTheBanksColumns) {
    // The supplier is moved to bank 1, so that bank must exist; its name, BANCO 1, is what
    // BANCO_CREDITO is expected to show after "Santander 1".
    fx.banco({.codigo = 1});
    // Has to be set before the loop, since executa looks at it for each case.
    fornecedorComChave = true;
    // The Santander rows cover both directions: position 0 turns supplier bank 1 into 33 with a
    // message and leaves 33 alone without one, and position 1 turns 33 back into 1. The Citibank
    // rows do the same for the branch, which position 2 keeps and position 0 clears.
    const Caso casos[] = {
        {"Itaú 13", 341, "CNAB 240", "01", false, "dbFormaLancamentoItau", 13, {}, {{"MODALIDADE_PAGAMENTO", "25"}}, nullptr,
         "TabIpvaItau"},
        {"Bradesco 31", 237, "CNAB 240", "01", false, "DBCBFormaLancamentoBradesco", 31, {},
         {{"MODALIDADE_PAGAMENTO", "25"}}, nullptr, "TabIpvaBradeco"},
        {"Bradesco 0", 237, "CNAB 240", "01", false, "DBCBFormaLancamentoBradesco", 0, {}, {{"MODALIDADE_PAGAMENTO", "99"}},
         nullptr, nullptr},
        {"Bradesco 2 clears the account", 237, "CNAB 240", "01", false, "DBCBFormaLancamentoBradesco", 2,
         {{"CODIGO_AGENCIA_FORNECEDOR", "1234"}, {"CONTA_CORRENTE_FORNECEDOR", "999"}},
         {{"MODALIDADE_PAGAMENTO", "02"}, {"CODIGO_AGENCIA_FORNECEDOR", ""}, {"CONTA_CORRENTE_FORNECEDOR", ""}}, nullptr,
         nullptr},
        {"Santander 0 with bank 33", 33, "CNAB 240", "03", false, "dbFormaLancamentoSantander", 0,
         {{"CODIGO_BANCO_FORNECEDOR", "33"}},
         {{"MODALIDADE_PAGAMENTO", "01"}, {"CODIGO_COMPENSACAO", "000"}, {"CODIGO_BANCO_FORNECEDOR", "33"}}, nullptr,
         nullptr},
        {"Santander 0 with another bank", 33, "CNAB 240", "03", false, "dbFormaLancamentoSantander", 0,
         {{"CODIGO_BANCO_FORNECEDOR", "1"}},
         {{"MODALIDADE_PAGAMENTO", "01"}, {"CODIGO_COMPENSACAO", "000"}, {"CODIGO_BANCO_FORNECEDOR", "33"}},
         "É necessário que o fornecedor, possua uma conta no Banco Santander", nullptr},
        {"Santander 1 restores the supplier's bank", 33, "CNAB 240", "01", false, "dbFormaLancamentoSantander", 1,
         {{"CODIGO_BANCO_FORNECEDOR", "33"}},
         {{"MODALIDADE_PAGAMENTO", "03"}, {"CODIGO_COMPENSACAO", "700"}, {"CODIGO_BANCO_FORNECEDOR", "1"},
          {"BANCO_CREDITO", "BANCO 1"}},
         nullptr, nullptr},
        {"Itaú 21 takes the supplier's key", 341, "CNAB 240", "01", false, "dbFormaLancamentoItau", 21,
         {{"CHAVE_PIX", ""}, {"TIPO_CHAVE", ""}, {"CONTA_CORRENTE_FORNECEDOR", "999"}},
         {{"MODALIDADE_PAGAMENTO", "45"}, {"CHAVE_PIX", "12345678909"}, {"TIPO_CHAVE", "03"},
          {"CONTA_CORRENTE_FORNECEDOR", ""}, {"CODIGO_BANCO_FORNECEDOR", ""}, {"FINALIDADE_DOC", "20"}},
         nullptr, "tbPIX"},
        {"Citibank 2 keeps the branch", 745, "CNAB 240", "071", false, "dbFormaLancamentoCtb", 2,
         {{"CODIGO_FILIAL", "003"}}, {{"MODALIDADE_PAGAMENTO", "073"}, {"CODIGO_FILIAL", "003"}}, nullptr, nullptr},
        {"Citibank 0 clears the branch", 745, "CNAB 240", "073", false, "dbFormaLancamentoCtb", 0,
         {{"CODIGO_FILIAL", "003"}, {"CODIGO_COMPENSACAO", "018"}},
         {{"MODALIDADE_PAGAMENTO", "071"}, {"CODIGO_FILIAL", ""}, {"CODIGO_COMPENSACAO", ""}}, nullptr, nullptr},
    };
    // An answer must be ready before the loop, because the Santander case with another bank opens
    // a message box in the middle of the choice.
    ui.onMessageContaining("Atenção").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        executa(c);
    }
}

TEST_F(Formas, SantanderWarnsOfATitlesElectronicPaymentNoteForFormsThatCannotSendIt) {
    // Pairs a selector position with whether the note warning is due.
    struct Aviso {
        int posicao;
        bool aviso;
    };
    ui.onMessageContaining("Atenção").answer(ui::mrOk).always();
    // Position 1 is among those that may carry the note (0, 1, 2, 3 and 8) and position 9 is not,
    // so the same title warns in one case and stays quiet in the other.
    for (const Aviso& a : {Aviso{9, true}, Aviso{1, false}}) {
        SCOPED_TRACE(a.posicao);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 33, .modalidade = "01", .bancoFornecedor = 33});
        // The note belongs to the title and not to the modality row, so it is handed to the screen
        // separately, before the choice looks it up.
        tela->setTituloColunas({{"OBSERVACAO_PAGFOR", "PAGAMENTO ELETRONICO"}});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            const auto antes = ui.messages().size();
            f.Controle<ui::ComboBox>("dbFormaLancamentoSantander")->selectItem(a.posicao);
            // Checks the quiet case too: position 1 must add no message.
            ASSERT_EQ(ui.messages().size(), antes + (a.aviso ? 1 : 0));
            if (a.aviso) {
                EXPECT_EQ(ui.messages().back(), "Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade "
                                                "selecionada não permite o envio.\r\nPor Favor verificar.");
                // The warning does not cancel the choice: the row still gets the form of position
                // 9.
                EXPECT_EQ(q->fieldByName("MODALIDADE_PAGAMENTO").asString(), "22");
            }
        });
    }
}

// Opening a row does not count as a choice: the combos follow the row's
// caption and write nothing.
TEST_F(Formas, OpeningARowRunsNoChoice) {
    // Form 18 at bank 356 is the one whose choice empties RAZAO_SOCIAL_FAVORECIDO in the first
    // combo case. That makes this column a good witness here.
    abre({.banco = 356, .modalidade = "18"});
    // Filled before the form is shown, so a choice run by mistake while the form opens would erase
    // it.
    q->fieldByName("RAZAO_SOCIAL_FAVORECIDO").setAsString("FULANO");
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        // The combo already shows the row's description. EscolhaDoUsuario finds both texts equal
        // and the handler stops there.
        EXPECT_EQ(f.Controle<ui::ComboBox>("dbFormaLancamentoReal")->text(), q->fieldByName("DESCRICAO_MODALIDADE").asString());
        EXPECT_EQ(q->fieldByName("RAZAO_SOCIAL_FAVORECIDO").asString(), "FULANO");
        EXPECT_TRUE(framework::testing::PasseioDaTela(f));
    });
}

} // namespace
