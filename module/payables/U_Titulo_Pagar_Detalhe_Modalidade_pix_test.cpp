// Field steps of the payment-modality screen on the fixture database: the PIX
// key edits of four banks, the Banrisul compensation choice, the payee and DOC
// fields, the INSS payment codes and the GPS code list.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <map>

#include <gtest/gtest.h>

#include "CodigosGPS.h"
#include "core/errors.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/testing/RoboTelas.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;

// Adds three helpers to Modalidade for tests that walk through a table of cases within one TEST_F.
// A case reopens the screen with reabre, puts values into the controls or into the row q, fires
// the step with sai, digita or a click, and then reads the row back.
class Campos : public Modalidade {
protected:
    // The old form is freed and the pointer cleared before abre runs, so a second case starts on a
    // new screen and tela never points at a freed form. On the first call tela may still be null
    // and only abre runs.
    void reabre(suitedb::testing::ModalidadeTitulo m, const std::string& leiaute = "CNAB 240") {
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre(std::move(m), leiaute);
    }
    // Runs the exit handler alone, without moving the focus. Text that a data-bound control would
    // hand to the row on a real exit has to be passed on by the test itself, as the QR code test
    // does with updateRecord.
    void sai(const char* nome) {
        ui::Control* c = tela->controles.at(nome);
        c->OnExit(c);
    }
    // Types the characters into the control as the keyboard does.
    void digita(const char* nome, const std::string& texto) {
        // Each character goes in its own variable because the key handler takes it by reference:
        // setting it to 0 drops the character, and the handler may also rewrite the control's text
        // before the character is inserted.
        for (char ch : texto) {
            ui::KeyChar k = static_cast<ui::KeyChar>(ch);
            tela->Controle<ui::WinControl>(nome)->keyPress(k);
        }
    }
};

// Each bank gets one screen that carries its state through four stages: leaving the edit with good
// and bad keys, typing a phone key, a kind that comes from the column, and kinds chosen in the
// radio group. A later stage therefore sets the key or kind it depends on first.
TEST_F(Campos, EachBanksKeyEditChecksFormatsAndLimitsTheKey) {
    struct Banco {
        int banco;
        const char* chave;
        const char* tipo;
        // Matches esvaziaAoTrocar in kChaves, which is set for memoChave alone.
        bool esvazia;
    };
    const Banco bancos[] = {{41, "edt_Banrisul_chave_pix", "ckb_Banrisul_tipo_chave_pix", false},
                            {341, "memoChave", "cxTipoChave", true},
                            {237, "DBM_chave_pix", "cxDBRG_tipo_chave_pix", false},
                            {637, "edt_Sofisa_chave_pix", "ckb_Sofisa_tipo_chave_pix", false}};
    struct Caso {
        int tipo;             // the key kind's position
        const char* chave;
        const char* recusa;   // fragment of the refusal, nullptr: accepted
        const char* gravada;  // CHAVE_PIX after leaving
    };
    // The 12-digit key falls between the two accepted lengths, 11 and 14. An empty key is
    // accepted, and the e-mail key shows the upper case that is stored.
    const Caso casos[] = {
        {1, "fornecedor.com.br", "O padrão do Tipo Chave E-mail está incorreto", nullptr},
        {2, "123456789012", "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!", nullptr},
        {2, "", nullptr, ""},
        {1, "pix@fornecedor.com.br", nullptr, "PIX@FORNECEDOR.COM.BR"},
        {2, "12345678909", nullptr, "12345678909"},
    };
    // The empty fragment matches any message, so an unexpected one would be answered silently; the
    // message counts below are what notice it.
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Banco& b : bancos) {
        SCOPED_TRACE(b.chave);
        reabre({.banco = b.banco, .modalidade = "45"});
        auto* tipo = tela->Controle<ui::RadioGroup>(b.tipo);
        auto* chave = tela->Controle<ui::CustomEdit>(b.chave);
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.chave);
            // The kind is set before the text. On Itaú a changed kind empties the edit, so the
            // other order would lose the key under test.
            tipo->setItemIndex(c.tipo);
            chave->setText(c.chave);
            const auto antes = ui.messages().size();
            if (c.recusa) {
                // SaidaChavePix shows the message, returns the focus and then aborts, so the
                // exception also means that the write to CHAVE_PIX was not reached.
                EXPECT_THROW(sai(b.chave), core::Abort);
                // ASSERT rather than EXPECT, because the next line reads back(), which needs at
                // least one message.
                ASSERT_EQ(ui.messages().size(), antes + 1);
                EXPECT_NE(ui.messages().back().find(c.recusa), std::string::npos) << ui.messages().back();
                EXPECT_EQ(chave->text(), c.chave);
            } else {
                sai(b.chave);
                EXPECT_EQ(ui.messages().size(), antes);
                EXPECT_EQ(q->fieldByName("CHAVE_PIX").asString(), c.gravada);
            }
        }
        // Typing a phone key: the country code comes before the second digit; letters are dropped.
        tipo->setItemIndex(0);
        chave->setText("");
        // Position 0 is the phone kind. "1" goes in as typed, "a" is set to 0 and dropped, and at
        // "9" the handler turns "1" into "+551" with the caret at its end, which gives "+5519".
        digita(b.chave, "1a9");
        EXPECT_EQ(chave->text(), "+5519");
        // A kind that arrives with the row (another tab's choice, a row read) empties nothing.
        q->fieldByName("CHAVE_PIX").setAsString("+5519");
        // The column moves the group to position 3. By then the group's value equals TIPO_CHAVE,
        // so TrocaTipoChave does not take it for a user's choice and keeps the key, even on Itaú.
        q->fieldByName("TIPO_CHAVE").setAsString("04");
        EXPECT_EQ(tipo->itemIndex(), 3);
        EXPECT_EQ(q->fieldByName("CHAVE_PIX").asString(), "+5519");
        // The maximum length follows the kind; Itaú empties the key on a new kind.
        const std::pair<int, int> tamanhos[] = {{1, 77}, {2, 14}, {3, 36}, {0, 14}};
        for (auto [posicao, tamanho] : tamanhos) {
            // Put back in each round, since on Itaú the round before has cleared it and the null
            // check would otherwise prove nothing.
            q->fieldByName("CHAVE_PIX").setAsString("+5519");
            tipo->setItemIndex(posicao);
            EXPECT_EQ(chave->maxLength(), tamanho) << posicao;
            EXPECT_EQ(q->fieldByName("CHAVE_PIX").isNull(), b.esvazia) << posicao;
            EXPECT_EQ(chave->text().empty(), b.esvazia) << posicao;
        }
    }
}

// These memos are not in kChaves, so the upper-casing done for keys must not reach them.
TEST_F(Campos, TheQrCodeMemosKeepTheirTextAsTyped) {
    for (auto [banco, memo] : {std::pair{341, "memoQRCode"}, std::pair{237, "DBM_pix_qrcode"}}) {
        SCOPED_TRACE(memo);
        reabre({.banco = banco, .modalidade = "47"});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            // Lower case, inner spaces and two trailing spaces would each reveal a trim or a case
            // change.
            const std::string qr = "00020126 br.gov.bcb.pix abc  ";
            f.Controle<ui::CustomEdit>(memo)->setText(qr);
            f.Controle<ui::data::DBMemo>(memo)->updateRecord();
            sai(memo);
            EXPECT_EQ(q->fieldByName("PIX_QRCODE").asString(), qr);
        });
    }
}

// Position 2 is the PIX choice. Form 41 gets the message and loses key and kind; form 45 keeps
// both and stays silent.
TEST_F(Campos, BanrisulPixCompensationIsForThePixFormOnly) {
    struct Caso {
        const char* forma;
        bool mensagem;
        bool chaveLimpa;
    };
    const Caso casos[] = {{"41", true, true}, {"45", false, false}};
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        reabre({.banco = 41, .modalidade = c.forma, .tipoChave = "02", .chavePix = "PIX@X.COM"});
        auto* camara = tela->Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao");
        // CamaraCompensacaoClick switches the key controls only while the group itself is enabled,
        // so the checks on them below depend on this.
        camara->setEnabled(true);
        // Starting at 0 makes the step to 2 a change. The clearing looks at the form and not at
        // the position, so on form 41 the key may already go here; the message count is taken
        // afterwards.
        camara->setItemIndex(0);
        const auto antes = ui.messages().size();
        camara->setItemIndex(2);
        ASSERT_EQ(ui.messages().size(), antes + (c.mensagem ? 1 : 0));
        if (c.mensagem) {
            const ui::testing::Record m = ui.records(ui::testing::Record::Kind::Message).back();
            EXPECT_EQ(m.text, "Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
            EXPECT_EQ(m.caption, ".:: Opção Não Disponível ::.");
            EXPECT_EQ(m.type, ui::MsgDlgType::Information);
        }
        EXPECT_EQ(camara->itemIndex(), 2);   // the clicked value stays
        EXPECT_EQ(q->fieldByName("CHAVE_PIX").isNull(), c.chaveLimpa);
        EXPECT_EQ(q->fieldByName("TIPO_CHAVE").isNull(), c.chaveLimpa);
        // Holds for the refused form 41 as well: the controls follow the chosen position, not the
        // form.
        EXPECT_TRUE(tela->controles.at("pnlBanrisulPix")->enabled());
        camara->setItemIndex(1);
        EXPECT_FALSE(tela->controles.at("edt_Banrisul_chave_pix")->enabled());
    }
}

// The values go straight into the row, because the exit handlers read the row and not the control.
// Only the columns listed in depois are checked, not the focus moves that some of these exits also
// make.
TEST_F(Campos, PayeeAndDocFieldsFillWhatIsStillEmpty) {
    struct Caso {
        int banco;
        const char* leiaute;
        const char* controle;
        std::map<std::string, std::string> antes;
        std::map<std::string, std::string> depois;
    };
    // The pairs mark the limits of each rule: an empty name leaves "J" alone, a filled purpose
    // "95" is not replaced by "20", and account type "1" becomes "01" while "11" stays, since the
    // handler compares the whole value.
    const Caso casos[] = {
        {237, "PAGFOR", "DBEdit32", {{"RAZAO_SOCIAL_FAVORECIDO", "JOSE"}, {"TIPO_PESSOA_FAVORECIDO", "J"}},
         {{"TIPO_PESSOA_FAVORECIDO", "F"}}},
        {637, "CNAB 240", "edtSofisaFavorecido", {{"RAZAO_SOCIAL_FAVORECIDO", ""}, {"TIPO_PESSOA_FAVORECIDO", "J"}},
         {{"TIPO_PESSOA_FAVORECIDO", "J"}}},
        {399, "CNAB 240", "DBEdit4", {{"RAZAO_SOCIAL_FAVORECIDO", "MARIA"}}, {{"TIPO_PESSOA_FAVORECIDO", "F"}}},
        {399, "CNAB 240", "DBEdit5", {{"FINALIDADE_DOC", ""}}, {{"FINALIDADE_DOC", "20"}}},
        {399, "CNAB 240", "rgTipoContaHSBC", {{"FINALIDADE_DOC", "95"}}, {{"FINALIDADE_DOC", "95"}}},
        {237, "PAGFOR", "dbeHoraConsultaSaldo", {{"CAMPO_LIVRE", "D"}}, {{"CAMPO_LIVRE", "D"}}},
        {237, "PAGFOR", "dbeHoraConsultaSaldo", {{"CAMPO_LIVRE", ""}}, {{"CAMPO_LIVRE", "C"}}},
        {237, "PAGFOR", "rgFinalidadePagFor", {{"TIPO_CONTA", "1"}}, {{"TIPO_CONTA", "01"}}},
        {237, "PAGFOR", "rgFinalidadePagFor", {{"TIPO_CONTA", "11"}}, {{"TIPO_CONTA", "11"}}},
        {237, "PAGFOR", "rgTitularidadePagFor", {{"FINALIDADE_DOC", ""}}, {{"FINALIDADE_DOC", "1"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.controle);
        reabre({.banco = c.banco, .modalidade = "03"}, c.leiaute);
        for (const auto& [coluna, v] : c.antes) q->fieldByName(coluna).setAsString(v);
        sai(c.controle);
        for (const auto& [coluna, v] : c.depois) EXPECT_EQ(q->fieldByName(coluna).asString(), v) << coluna;
    }
}

TEST_F(Campos, TheDocSearchRunsTheCreditBanksExitWhenItHoldsABank) {
    reabre({.banco = 237, .modalidade = "03", .bancoFornecedor = 1}, "PAGFOR");
    fx.banco({.codigo = 104, .nome = "CAIXA"});
    ui.onModal("TF_PesquisaGlobal")
        .verify([&](ui::Form& f) {
            db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
            // The search selects NOME, CODIGO_BANCO and returns column 2 counted from one, which
            // is field(1) here. A failing ASSERT leaves only this lambda, not the test.
            ASSERT_TRUE(l.locate(l.field(1).fieldName(), core::Variant(104)));
        })
        .click("B_OK");
    tela->Controle<ui::SpeedButton>("SpeedButton3")->click();
    EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 104);
    // SpeedButton3Click writes only the bank code; the name can come only through the credit
    // bank's exit that it calls, so this line proves the chained step.
    EXPECT_EQ(q->fieldByName("BANCO_CREDITO").asString(), "CAIXA");
}

TEST_F(Campos, PaymentCodesTakeTheirParameterOrAreCleared) {
    struct Caso {
        int banco;
        const char* edit;
        const char* codigo;     // "" : empty
        bool mensagem;
        const char* id;         // ID_PARAMETRO_PAGAMENTO_INSS afterwards ("" empty)
        const char* descricao;
    };
    // Codes "0" and "" return before the lookup and leave the old pair. The unknown 7777 clears
    // both columns on either page, but DBEdit11 has avisa false and says nothing. Known codes
    // replace the pair.
    const Caso casos[] = {
        {41, "edtBanrisulTributoCodPagamento", "0", false, "9", "ANTIGA"},
        {41, "edtBanrisulTributoCodPagamento", "", false, "9", "ANTIGA"},
        {41, "edtBanrisulTributoCodPagamento", "7777", true, "", ""},
        {399, "DBEdit11", "7777", false, "", ""},
        {756, "Edt_CodigoPagamentoSicoob", "2100", false, "3", "Empresas em Geral CNPJ"},
        {341, "dbeCodigoPagamentoItau", "2208", false, "4", "Empresas em Geral CEI"},
    };
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.codigo);
        reabre({.banco = c.banco, .modalidade = "16"});
        q->fieldByName("CODIGO_PARAMETRO_PAG_INSS").setAsString(c.codigo);
        // A stale pair, 9 and "ANTIGA", tells the three outcomes apart: left alone, cleared or
        // replaced.
        q->fieldByName("ID_PARAMETRO_PAGAMENTO_INSS").setValue(9);
        q->fieldByName("DESCRICAO_PARAMETRO_PAG_INSS").setAsString("ANTIGA");
        const auto antes = ui.messages().size();
        sai(c.edit);
        ASSERT_EQ(ui.messages().size(), antes + (c.mensagem ? 1 : 0));
        if (c.mensagem) {
            EXPECT_EQ(ui.messages().back(), "Atenção! \rCódigo de Pagamento não localizado!");
        }
        EXPECT_EQ(q->fieldByName("ID_PARAMETRO_PAGAMENTO_INSS").asString(), c.id);
        EXPECT_EQ(q->fieldByName("DESCRICAO_PARAMETRO_PAG_INSS").asString(), c.descricao);
    }
}

TEST_F(Campos, ThePaymentCodeSearchStoresTheCodeAndF3NeedsTheButton) {
    reabre({.banco = 637, .modalidade = "16"});
    ui.onModal("TF_PesquisaGlobal")
        .verify([&](ui::Form& f) {
            db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
            ASSERT_TRUE(l.locate(l.field(0).fieldName(), core::Variant(2003)));
        })
        .click("B_OK");
    ui::Key f3 = ui::VK_F3;
    // F3 clicks the search button, BuscaCodigoPagamento stores the chosen code and then runs the
    // edit's exit step, which looks up the parameter id checked below.
    tela->Controle<ui::WinControl>("edtSofisaTributoCodPagamento")->keyDown(f3, {});
    EXPECT_EQ(q->fieldByName("CODIGO_PARAMETRO_PAG_INSS").asInteger(), 2003);
    EXPECT_EQ(q->fieldByName("ID_PARAMETRO_PAGAMENTO_INSS").asInteger(), 2);
    // A disabled button opens nothing (no dialog is scripted).
    tela->Controle<ui::SpeedButton>("btnSofisaTributoCodPagamento")->setEnabled(false);
    // Set again because the first press left the variable at 0.
    f3 = ui::VK_F3;
    tela->Controle<ui::WinControl>("edtSofisaTributoCodPagamento")->keyDown(f3, {});
    // The handler consumes F3 before it looks at the button, so the key is 0 even though nothing
    // opened.
    EXPECT_EQ(f3, 0);
}

TEST_F(Campos, TheGpsListByDocumentKindAndItsTwoSearches) {
    std::map<std::string, int> porTipo;
    for (const Pagar::CodigoGPS& c : Pagar::CodigosGPS()) ++porTipo[c.tipoDocumento];
    // The counts add up to 75, the number of rows the search dialog must show below. Kinds 4 and 5
    // have no codes.
    EXPECT_EQ(porTipo, (std::map<std::string, int>{{"1", 4}, {"2", 13}, {"3", 30}, {"6", 11}, {"7", 12}, {"8", 3}, {"9", 2}}));
    reabre({.banco = 409, .modalidade = "07"});
    // Scripts the dialog's answer, so it has to be called before the click or key press that opens
    // the dialog.
    auto escolhe = [&](const char* codigo) {
        ui.onModal("TF_PesquisaGlobal")
            .verify([codigo](ui::Form& f) {
                db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
                EXPECT_EQ(l.recordCount(), 75);
                ASSERT_TRUE(l.locate(l.field(0).fieldName(), core::Variant(codigo)));
            })
            .click("B_OK");
    };
    escolhe("2100");
    tela->Controle<ui::SpeedButton>("psqTipoDocUnb")->click();
    // This search returns column 3, the document kind of the chosen code, and not the code 2100
    // itself.
    EXPECT_EQ(q->fieldByName("TIPO_DOCUMENTO").asString(), "3");
    escolhe("1007");
    ui::Key f3 = ui::VK_F3;
    // On this page F3 needs the button to be visible but not enabled, unlike the payment-code
    // edits. The search returns column 1, so the code itself is stored.
    tela->Controle<ui::WinControl>("dbeCodReceitaUnb")->keyDown(f3, {});
    EXPECT_EQ(q->fieldByName("CODIGO_RECEITA_TRIBUTO").asString(), "1007");
}

TEST_F(Campos, TheSofisaPixPageAndTheUnibancoTaxPageLookRight) {
    struct Caso {
        int banco;
        const char* forma;
        const char* pagina;
    };
    const Caso casos[] = {{637, "45", "tabSofisaPIX"}, {409, "07", "TabTributoUnb"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pagina);
        reabre({.banco = c.banco, .modalidade = c.forma});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            auto* pagina = f.Controle<ui::TabSheet>(c.pagina);
            // Checked before the picture, so that a wrong page chosen for the bank and form is
            // reported as such.
            EXPECT_EQ(pagina->pageControl()->activePage(), pagina);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, std::string("F_Titulo_Pagar_Detalhe_Modalidade_") + c.pagina));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        });
    }
}

} // namespace
