// The payment-modality screen on the fixture database under the scripted
// backend: the bank tab of each paying bank (with its picture), the refusal of
// a paying bank without electronic remittance, the opening defaults, the
// Banrisul PIX rules of the save and the copy to the supplier.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <functional>

#include <gtest/gtest.h>

#include "FormasLancamento.h"
#include "ModalidadeBanco.h"
#include "U_Banco.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;
using modalidade_teste::SQL_Modalidade;

// Drives the payment-modality screen through a shared fixture and checks what it shows, writes and
// refuses. In the usual path, abre stores a row and opens it for editing in the dataset q, the
// test adjusts q or titulo, and mostra shows the screen and runs the checks while it is up. Checks
// on save, copy and exit handlers call the screen's methods directly and look at the messages that
// the scripted backend recorded. Tests that loop over cases free tela and null it before opening
// again. The last fixture does without these helpers and builds its own query and screen for each
// paying bank of the demo database.
TEST_F(Modalidade, EachPayingBankOpensOnItsOwnTabAlone) {
    for (const modalidade_banco::TabBanco& t : modalidade_banco::Tabs()) {
        SCOPED_TRACE(t.nome);
        abreNoBanco(t);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            // The whole list is compared, so a second bank tab left visible fails the check just
            // as a missing one does.
            EXPECT_EQ(tabsVisiveis(), std::vector<std::string>{t.nome});
            EXPECT_EQ(f.PageControl1->activePage(), f.Tab(t.nome));
            EXPECT_TRUE(ui::testing::screenLooksRight(f, std::string("F_Titulo_Pagar_Detalhe_Modalidade_") + t.nome));
        });
    }
}

// A bank is refused when its remittance value is Null, even with a good layout, and also when the
// remittance is there but the layout is empty or holds just blanks. The refusal is a message
// followed by core::Abort, and it leaves no bank tab visible.
TEST_F(Modalidade, APayingBankWithoutRemittanceOrLayoutIsRefused) {
    struct Caso {
        const char* remessa;   // nullptr: Null
        const char* leiaute;
    };
    const Caso casos[] = {{nullptr, "CNAB 240"}, {"REM", "  "}, {"REM", ""}};
    // The empty fragment matches whatever text comes up, so each message is answered with OK and
    // does not stop the test. The exact wording is checked afterwards in ui.messages().
    ui.onMessageContaining("").answer(ui::mrOk).always();
    int codigo = 900;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.remessa ? c.remessa : "null") + "/" + c.leiaute);
        // One screen serves all three cases: the refusal aborts the exit handler but leaves the
        // screen and its row usable, so the next code can simply be set in the same field.
        if (!tela) abre({.banco = 341, .modalidade = "01"});
        // Every case inserts a bank of its own, 901, 902 and 903, so the codes never collide and
        // no case sees the remittance or layout of the one before.
        ++codigo;
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, LEIAUTE_PAGFOR, REMESSA_PAGAMENTO_ELETRONICO) "
                      "VALUES (:1, 'OUTRO', :2, :3)",
                      {core::Variant(codigo), core::Variant(c.leiaute),
                       c.remessa ? core::Variant(c.remessa) : core::Variant()});
        q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(codigo);
        const auto antes = ui.messages().size();
        EXPECT_THROW(tela->DBEdit2Exit(tela->DBEdit2), core::Abort);
        // An ASSERT is needed here, because the next line reads the last message and that is only
        // meaningful when this exit has just added one.
        ASSERT_EQ(ui.messages().size(), antes + 1);
        EXPECT_EQ(ui.messages().back(), "Banco não Localizado! Por favor, verifique!");
        EXPECT_TRUE(tabsVisiveis().empty());
    }
}

// The stored row has supplier bank 1, and 104 is set only in the open dataset. Leaving the paying
// bank reads the stored value again, so the unsaved 104 gives way to 1. Whoever changes this
// handler must expect unsaved edits of the supplier bank to be overwritten here.
TEST_F(Modalidade, LeavingThePayingBankInEditTakesTheStoredSupplierBank) {
    abre({.banco = 341, .modalidade = "01", .bancoFornecedor = 1});
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(104);
    tela->DBEdit2Exit(tela->DBEdit2);
    EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 1);
    EXPECT_EQ(tabsVisiveis(), std::vector<std::string>{"TabItau"});
}

TEST_F(Modalidade, OpeningAPixRowClearsTheAccountAndLocksTheCopyWhenFrozen) {
    struct Caso {
        const char* forma;
        bool fechada;
        bool contaLimpa, chaveLimpa, copia;
    };
    // Both PIX forms lose the supplier bank on opening, but only "47" loses the key as well; "45"
    // keeps it because that form pays by key. Form "01" keeps both, even when the title is closed.
    // In these cases the copy button depends on the closed flag alone, not on the form.
    const Caso casos[] = {{"45", false, true, false, true}, {"47", false, true, true, true},
                          {"01", false, false, false, true}, {"01", true, false, false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + (c.fechada ? " fechada" : ""));
        // The screen of the previous case must go before abre makes the next one, and the pointer
        // is nulled so that nothing can reach the freed screen.
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 341, .modalidade = c.forma, .bancoFornecedor = 1, .tipoChave = "03", .chavePix = "12345678909"});
        // The flag is changed on the fixture's titulo, so the title has to be handed to the screen
        // again, and before the show, whose result the checks below read.
        titulo.notaEntradaFechada = c.fechada;
        tela->setTitulo(titulo);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").isNull(), c.contaLimpa);
            EXPECT_EQ(q->fieldByName("CHAVE_PIX").isNull(), c.chaveLimpa);
            EXPECT_EQ(f.B_AtualizaCadForn->enabled(), c.copia);
            EXPECT_EQ(f.B_Grava->enabled(), !c.fechada);
            EXPECT_EQ(f.B_Leitor->enabled(), !c.fechada);
            EXPECT_EQ(f.DBEdit2->enabled(), !c.fechada);
            // the bank pages are switched off: their edits read-only, the other controls disabled
            EXPECT_EQ(f.Controle<ui::data::DBEdit>("dbeCodBancoFornItau")->readOnly(), c.fechada);
            EXPECT_EQ(f.controles.at("rgTipoServicoItau")->enabled(), !c.fechada);
        });
    }
}

// The save checks the chamber, the form, the key type and the key, and stops at the first rule
// that fails with one message and core::Abort. The row stays in Edit, so the user can correct it
// and save again, which is also why a single screen can run all the cases.
TEST_F(Modalidade, BanrisulPixRulesRefuseTheSave) {
    struct Caso {
        int camara;
        const char* forma;
        const char* tipo;
        const char* chave;
        const char* mensagem;   // fragment of the refusal
    };
    // The first case pairs chamber item 2 with the non-PIX form "01". The next two use form "45",
    // first without a key type and then with a key of two blanks, which counts as empty. The last
    // one moves to chamber item 0 and is still refused, so the key is required for form "45"
    // whatever the chamber.
    const Caso casos[] = {
        {2, "01", "", "", "Somente é permitido PIX"},
        {2, "45", "", "", "\"Tipo PIX\""},
        {2, "45", "01", "  ", "\"CHAVE PIX\""},
        {0, "45", "04", "", "\"CHAVE PIX\""},
    };
    abre({.banco = 41, .modalidade = "45"});
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + "/" + c.tipo);
        tela->Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao")->setItemIndex(c.camara);
        q->fieldByName("MODALIDADE_PAGAMENTO").setValue(std::string(c.forma));
        // The first character tells whether the text is empty: an empty type is stored as Null,
        // while the key below is stored as text even when it is empty or blank.
        q->fieldByName("TIPO_CHAVE").setValue(*c.tipo ? core::Variant(c.tipo) : core::Variant());
        q->fieldByName("CHAVE_PIX").setValue(std::string(c.chave));
        const auto antes = ui.messages().size();
        EXPECT_THROW(tela->Grava(), core::Abort);
        ASSERT_EQ(ui.messages().size(), antes + 1);
        EXPECT_NE(ui.messages().back().find(c.mensagem), std::string::npos) << ui.messages().back();
        EXPECT_EQ(q->state(), db::DataSetState::Edit);
    }
}

// The copy sends either the bank account or the PIX key to the supplier's record, depending on the
// form. With form "47" and no key it aborts and leaves both the supplier's old key and bank as
// they were.
TEST_F(Modalidade, TheSupplierCopyWritesTheAccountOrTheKeyButNeverAnEmptyKey) {
    struct Caso {
        const char* forma;
        const char* tipo;
        const char* chave;
        const char* mensagem;
        const char* chaveGravada;   // supplier's key afterwards
        int bancoGravado;
    };
    // For "01" the supplier ends with bank 1 and the old key ANTIGA. For "47" without a key
    // nothing changes, so the bank reads 0 and the key is still ANTIGA. For "45" the key becomes
    // 12345678909 and the bank stays unset, because a key copy does not carry the account.
    const Caso casos[] = {
        {"01", "", "", "Dados atualizados!", "ANTIGA", 1},
        {"47", "", "", "Não foi possível atualizar os dados no cad. do forncedor!", "ANTIGA", 0},
        {"45", "03", "12345678909", nullptr, "12345678909", 0},
    };
    ui.onMessageContaining("Confirma a atualização").answer(ui::mrYes).always();
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 341, .modalidade = c.forma, .bancoFornecedor = 1});
        // The supplier starts every case with a known old key and no bank. A key that was wrongly
        // blanked or a bank that was wrongly written then shows up in the two queries at the end.
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CHAVE_PIX = 'ANTIGA', TIPO_CHAVE = '02', CODIGO_BANCO = NULL "
                      "WHERE CODIGO_FORNECEDOR = :1",
                      {core::Variant(fornecedor)});
        q->fieldByName("TIPO_CHAVE").setValue(*c.tipo ? core::Variant(c.tipo) : core::Variant());
        q->fieldByName("CHAVE_PIX").setValue(*c.chave ? core::Variant(c.chave) : core::Variant());
        const auto antes = ui.messages().size();
        // Just the "47" case meets both conditions: "01" expects bank 1, and "45" has no closing
        // message. The abort is therefore expected there alone, and an exception in the other two
        // fails the test.
        if (c.bancoGravado == 0 && c.mensagem)
            EXPECT_THROW(tela->B_AtualizaCadFornClick(nullptr), core::Abort);
        else
            tela->B_AtualizaCadFornClick(nullptr);
        // Without an expected closing text the copy may raise one message in all, which leaves
        // room for the confirmation question and nothing after it.
        if (c.mensagem) EXPECT_EQ(ui.messages().back(), c.mensagem);
        else EXPECT_EQ(ui.messages().size(), antes + 1);
        EXPECT_EQ(banco.valor("SELECT CHAVE_PIX FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                              {core::Variant(fornecedor)})
                      .toString(),
                  c.chaveGravada);
        const core::Variant b = banco.valor("SELECT CODIGO_BANCO FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                            {core::Variant(fornecedor)});
        // A Null bank is read as 0, the value the cases use for a supplier whose bank was not
        // written.
        EXPECT_EQ(b.isNull() ? 0 : b.toInt(), c.bancoGravado);
    }
}

// What the visible bank tab shows after the show's configuration run.
TEST_F(Modalidade, TheShowArrangesTheBankTabForTheStoredForm) {
    struct Caso {
        int banco;
        const char* forma;
        const char* pagina;                      // the active inner page, alone on its control unless noted
        std::vector<const char*> visiveis;       // shown on screen
        std::vector<const char*> ocultos;        // not shown
    };
    // The same bank can change page or just panels with the form. Bank 1 goes from the tax page
    // for "16" to the bills page for "11", where the payee panel and the FGTS box appear. Bank 33
    // stays on its credit page for "01" and "35", and what changes is the note panel. Add a case
    // here when a form gets a different arrangement.
    const Caso casos[] = {
        {1, "16", "TabTributoBB", {"pnlExercicioBB", "pnlOutrasEntidadesBB"},
         {"pnlFavorecidoBB", "pnlDadosFavorecidoBB", "pnlParcelaBB", "pnlFGTSBB", "TabCreditoCCBB"}},
        {1, "11", "TabDupBancariaBB", {"pnlFavorecidoBB", "ckPagFGTSBB"}, {"pnlDadosFavorecidoBB", "TabTributoBB"}},
        {33, "01", "TabCreditoCCSantander", {"pnlObservacao", "pnlTipoServicoSantander"},
         {"pnlTipoContaSantander", "pnlFGTSSantander"}},
        {33, "35", "TabCreditoCCSantander", {"pnlTipoServicoSantander"}, {"pnlObservacao"}},
        {341, "45", "tbPIX", {"TabCreditoItau"}, {"TabDupBancariaItau", "TabTributoItau", "TabIpvaItau"}},
        {341, "22", "TabTributoItau", {"pnlFavorecidoItau", "pnlHonorarioItau"},
         {"pnlDadosFavorecidoItau", "pnlOutrasEntidadesItau", "pnlPagadorItau"}},
        {745, "073", "TabCreditoCCCtb", {"pnlFilialCCCtb"}, {"TabDupBancariaCtb"}},
        {237, "45", "TabPix", {}, {"TabCreditoCCBradesco"}},
        {41, "17", "tabBanrisulTributo", {"LblExercicioBanrisul"},
         {"PnlBanrisulFavorecido", "edtReferenciaBanrisul", "btnBanrisulTributoCodPagamento"}},
        {756, "30", "TbSDupBancariaSicoob", {"PnlFavorecidoCPF_CNPJSicoob"}, {"TbSCreditoCCSicoob"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.forma);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = c.forma});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            auto* pagina = f.Controle<ui::TabSheet>(c.pagina);
            EXPECT_TRUE(pagina->tabVisible());
            // The page is compared on its own inner page control, not on PageControl1, which holds
            // the bank tabs.
            EXPECT_EQ(pagina->pageControl()->activePage(), pagina);
            // The names in a case may be pages or ordinary controls. Controle gives null when the
            // name is not a TabSheet, so a page is judged by its tab and any other control by its
            // visible flag. A page that is merely not the active one still counts as shown.
            auto mostrado = [&](const char* nome) {
                if (auto* t = f.Controle<ui::TabSheet>(nome)) return t->tabVisible();
                return f.controles.at(nome)->visible();
            };
            for (const char* v : c.visiveis) EXPECT_TRUE(mostrado(v)) << v;
            for (const char* o : c.ocultos) EXPECT_FALSE(mostrado(o)) << o;
        });
    }
}

// A picture of the slip, bills, tax, vehicle and PIX pages as a form opens them.
TEST_F(Modalidade, EachKindOfFormPageLooksRight) {
    struct Caso {
        int banco;
        const char* forma;
        const char* leiaute;
    };
    // Bank 237 appears twice with form "30", once for each layout, because its layout decides
    // which of two different tabs is opened.
    const Caso casos[] = {{1, "16", "CNAB 240"},  {33, "11", "CNAB 240"}, {341, "45", "CNAB 240"},
                          {356, "25", "CNAB 240"}, {237, "30", "CNAB 240"}, {237, "30", "PAGFOR"},
                          {41, "45", "CNAB 240"},  {637, "11", "CNAB 240"}, {756, "16", "CNAB 240"},
                          {399, "31", "CNAB 240"}, {422, "CAB", "CNAB 240"}};
    for (const Caso& c : casos) {
        // The name identifies the reference picture, so it has to be unique for each case. Bank
        // 237 with form "30" gives 237_30 for CNAB 240 and 237_30_pagfor for PAGFOR; without the
        // suffix both would be compared with one picture.
        const std::string nome = std::to_string(c.banco) + "_" + c.forma + (std::string(c.leiaute) == "PAGFOR" ? "_pagfor" : "");
        SCOPED_TRACE(nome);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = c.forma}, c.leiaute);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "F_Titulo_Pagar_Detalhe_Modalidade_forma_" + nome));
        });
    }
}

// Opening a form also sets captions, input limits and which service types can be picked, not just
// which pages are visible. Both banks here are opened on a tax form.
TEST_F(Modalidade, CaptionsLimitsAndItemsFollowTheForm) {
    abre({.banco = 341, .modalidade = "18"});
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(f.Controle<ui::Label>("lblExercicioItau")->caption(), "Exercício (DDMMAAAA)");
        auto* servico = f.Controle<ui::RadioGroup>("rgTipoServicoItau");
        EXPECT_TRUE(servico->buttonEnabled(3));    // "22" for the taxes
        EXPECT_FALSE(servico->buttonEnabled(0));   // "10" for credits only
        EXPECT_FALSE(servico->buttonEnabled(8));   // the ninth item, "80"
        EXPECT_TRUE(servico->buttonEnabled(9));    // later items keep their design state
    });
    tela->free();
    tela = nullptr;
    abre({.banco = 41, .modalidade = "16"});
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(f.Controle<ui::data::DBEdit>("edtExercicioBanrisul")->maxLength(), 8);
        // Form "16" shows the reference edit, while form "17" of the same bank hides it, as the
        // arrangement cases above check.
        EXPECT_TRUE(f.controles.at("edtReferenciaBanrisul")->visible());
    });
}

// With form "45" the screen fills in chamber 009 by itself and disables the chamber choice, so the
// two cannot disagree. Form "41" gets 018 and has the PIX panel switched off. The account edits
// depend on the key type: a real key locks them, and the bank-data type opens them again.
TEST_F(Modalidade, BanrisulPixInEditSetsTheChamberAndTheKeyKindLocksTheAccount) {
    abre({.banco = 41, .modalidade = "45", .bancoFornecedor = 1, .tipoChave = "03", .chavePix = "12345678909"});
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(q->fieldByName("CODIGO_COMPENSACAO").asString(), "009");
        EXPECT_TRUE(f.controles.at("pnlBanrisulPix")->enabled());
        EXPECT_FALSE(f.controles.at("rgpBanrisulCamaraCompensacao")->enabled());
        EXPECT_FALSE(f.controles.at("edtBanrisulBancoFornecedor")->enabled());   // the key stands for the account
        // Items count from zero and the stored types from "01", so item 4 writes "05". The choice
        // goes through the control, so the handler that unlocks the account runs as it does for a
        // user.
        ASSERT_TRUE(f.Controle<ui::RadioGroup>("ckb_Banrisul_tipo_chave_pix")->chooseItem(4));   // bank data
        EXPECT_EQ(q->fieldByName("TIPO_CHAVE").asString(), "05");
        EXPECT_TRUE(f.controles.at("edtBanrisulBancoFornecedor")->enabled());
    });
    tela->free();
    tela = nullptr;
    abre({.banco = 41, .modalidade = "41"});
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(q->fieldByName("CODIGO_COMPENSACAO").asString(), "018");
        EXPECT_FALSE(f.controles.at("pnlBanrisulPix")->enabled());
        EXPECT_TRUE(f.controles.at("edtBanrisulBancoFornecedor")->enabled());
    });
}

// A new row takes the supplier as payee where the tab shows one and loses it
// where the tab hides it; a title with a payee gives the payee's account.
TEST_F(Modalidade, ANewRowGetsThePayeeDefaultsOfItsTab) {
    const modalidade_banco::Linha colunas = {{"RAZAO_SOCIAL_FORNECEDOR", "FORNECEDOR SA"},
                                             {"TIPO_PESSOA_FORNECEDOR", "J"},
                                             {"CGC_FORNECEDOR", "11222333000181"},
                                             {"RAZAO_FAVORECIDO", "FAVORECIDO LTDA"},
                                             {"CGC_FAVORECIDO", "98765432100"},
                                             {"CODIGO_BANCO_FAVORECIDO_CCE", "237"},
                                             {"AGENCIA_FAVORECIDO_CCE", "1234"},
                                             {"CONTA_FAVORECIDO_CCE", "555"}};
    struct Caso {
        int banco;
        const char* forma;
        long long favorecido;
        const char* nome;   // RAZAO_SOCIAL_FAVORECIDO afterwards ("" empty)
        const char* cnpj;
        int bancoFornecedor;   // 0: not checked
    };
    // With bank 356 and form "01" the supplier's own name and number become the payee. In the last
    // case the title has payee 9, so name, number and bank come from the FAVORECIDO columns
    // instead, and the text "237" arrives in the row as the number 237.
    const Caso casos[] = {
        {356, "01", 0, "FORNECEDOR SA", "11222333000181", 0},
        {356, "25", 0, "", "", 0},   // the vehicle page hides both payee panels
        {1, "01", 9, "FAVORECIDO LTDA", "98765432100", 237},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.forma);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = c.forma});
        // The opened row is dropped for an inserted one, because these defaults are meant for new
        // rows. The bank and the form must be set again before the show, as they decide which tab
        // and panels apply.
        q->cancel();
        q->insert();
        q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(c.banco);
        q->fieldByName("MODALIDADE_PAGAMENTO").setValue(std::string(c.forma));
        titulo.favorecido = c.favorecido;
        tela->setTitulo(titulo);
        // Each case works on its own copy of the columns, so the payee code of one case does not
        // carry over to the next. Code 0 stands for a title without a payee.
        modalidade_banco::Linha t = colunas;
        t["CODIGO_FAVORECIDO"] = std::to_string(c.favorecido);
        tela->setTituloColunas(t);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade&) {
            EXPECT_EQ(q->fieldByName("RAZAO_SOCIAL_FAVORECIDO").asString(), c.nome);
            EXPECT_EQ(q->fieldByName("CNPJ_CPF_FAVORECIDO").asString(), c.cnpj);
            if (c.bancoFornecedor) {
                EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), c.bancoFornecedor);
            }
        });
    }
}

// When the title has a payee, the account and the payee's data belong to that payee, so the edits
// turn read-only, and the bank search and the copy to the supplier are disabled. The paying bank
// is still the user's choice and stays editable.
TEST_F(Modalidade, ATitleWithAPayeeLocksTheAccountAndThePayeeData) {
    abre({.banco = 1, .modalidade = "01"});
    titulo.favorecido = 9;
    tela->setTitulo(titulo);
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_TRUE(f.Controle<ui::data::DBEdit>("dbeCodBancoForn")->readOnly());
        EXPECT_TRUE(f.Controle<ui::data::DBEdit>("dbeFavorecidoBB")->readOnly());
        EXPECT_TRUE(f.Controle<ui::data::DBRadioGroup>("rgTipoPessoaFavorecidoBB")->readOnly());
        EXPECT_FALSE(f.controles.at("psqBancoBB1")->enabled());
        EXPECT_FALSE(f.B_AtualizaCadForn->enabled());
        EXPECT_FALSE(f.DBEdit2->readOnly());
    });
}

// Every grid row names a column of the modality row in NOME_CAMPO and brings its value in
// VALOR_CAMPO. SetaValorCampoBoleto writes one row or all of them, and does nothing when the
// modality row is not being edited or the grid is closed.
TEST_F(Modalidade, TheFieldGridWritesItsValuesBackIntoTheRow) {
    abre({.banco = 341, .modalidade = "30"});
    // The grid's row template takes its values as bound parameters.
    db::Query linha("Q_Linha");
    framework::NaConexaoModulo(linha);
    linha.setSql(tela->SQL_Boleto);
    // The quote inside the value would end a literal if the text were pasted into the statement.
    // As a parameter it comes back unchanged.
    linha.paramByName("DESCRICAO_CAMPO").setValue(core::Variant("Moeda'; DROP"));
    linha.paramByName("VALOR_CAMPO").setValue(core::Variant("9"));
    linha.paramByName("NOME_CAMPO").setValue(core::Variant("MOEDA"));
    linha.open();
    EXPECT_EQ(linha.fieldByName("DESCRICAO_CAMPO").asString(), "Moeda'; DROP");
    tela->Q_Grid->setSql("SELECT 'Moeda' DESCRICAO_CAMPO, '9' VALOR_CAMPO, 'MOEDA' NOME_CAMPO FROM DUAL\n"
                         "UNION ALL SELECT 'Campo livre', 'ABC', 'CAMPO_LIVRE' FROM DUAL");
    tela->Q_Grid->open();
    // The grid stands on its first row, so MOEDA receives 9 and CAMPO_LIVRE, which belongs to the
    // second row, must still be Null. The call with true then goes through the remaining row as
    // well.
    tela->SetaValorCampoBoleto(false);   // the current grid row only
    EXPECT_EQ(q->fieldByName("MOEDA").asString(), "9");
    EXPECT_TRUE(q->fieldByName("CAMPO_LIVRE").isNull());
    tela->SetaValorCampoBoleto(true);
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "ABC");
    q->post();
    // The grid goes back to its first row so that it has something to write; the call then has no
    // effect purely because the row has been posted.
    tela->Q_Grid->first();
    tela->SetaValorCampoBoleto(true);   // a row not being edited is left alone
    EXPECT_EQ(q->state(), db::DataSetState::Browse);
    q->edit();
    // XYZ differs from the grid's ABC, so a write from the closed grid would be noticed.
    q->fieldByName("CAMPO_LIVRE").setAsString("XYZ");
    tela->Q_Grid->close();
    tela->SetaValorCampoBoleto(true);   // a closed grid writes nothing
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "XYZ");
}

// The title's modality rows focus the screen's value edit and description
// combo after a refused value.
TEST_F(Modalidade, TheValueEditAndDescriptionComboTakeTheFocusOfARefusal) {
    abre({.banco = 237, .modalidade = "01"});
    // The edits are reached through the base type, the way the caller that moves the focus sees
    // them. The casts check that real data controls come back, and the asserts stop the test
    // before a null pointer is used.
    TelaModalidadeTitulo& t = *tela;
    auto* valor = dynamic_cast<ui::data::DBEdit*>(t.EditValorModalidade());
    auto* descricao = dynamic_cast<ui::data::DBComboBox*>(t.EditDescricaoModalidade());
    ASSERT_NE(valor, nullptr);
    ASSERT_NE(descricao, nullptr);
    EXPECT_EQ(valor->dataField(), "VALOR");
    EXPECT_EQ(descricao->dataField(), "DESCRICAO_MODALIDADE");
}

// The PagFor and HSBC tabs open on the page of the stored form and write
// none of its columns; a slip form takes its bank's default bar-code type.
TEST_F(Modalidade, PagForAndHsbcOpenOnTheirFormsPageWritingNothingButTheSlipType) {
    struct Caso {
        int banco;
        const char* forma;
        const char* pagina;
        const char* caption;
        const char* rotuloBanco;   // nullptr: no slip bank step
    };
    // Both banks have one ordinary form and one slip form, "31". Only the slip forms carry a bank
    // label name, and that selects the checks: with it the row must hold the default bar-code
    // type, and without it the type must stay Null even though a default already exists.
    const Caso casos[] = {
        {399, "05", "TabSheet1", "Crédito em Conta Poupança", nullptr},
        {399, "31", "TabSheet2", "Liquidação de Títulos em Carteira em outros Bancos", "Label21"},
        {237, "07", "TabSheet_doc", "TED CIP", nullptr},
        {237, "31", "TabSheet_terceiro", "Títulos de Terceiros", "lbbanco"},
    };
    // The bar-code type is created once, during the first case, and its id is kept for the later
    // ones. Zero means it has not been created yet.
    long long tipo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.forma);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = c.forma, .bancoFornecedor = 1}, "PAGFOR");
        if (!tipo) tipo = fx.tipoCodBar(1, "BOLETO PADRAO", true, {});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            auto* pagina = f.Controle<ui::TabSheet>(c.pagina);
            EXPECT_EQ(pagina->pageControl()->activePage(), pagina);
            EXPECT_EQ(pagina->caption(), c.caption);
            for (const char* col : {"TIPO_CONTA", "FINALIDADE_DOC", "CAMPO_LIVRE"}) EXPECT_TRUE(q->fieldByName(col).isNull()) << col;
            EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 1);
            if (c.rotuloBanco) {
                EXPECT_EQ(q->fieldByName("ID_TIPO_CODBAR").asInteger(), tipo);
                EXPECT_FALSE(f.Controle<ui::Label>(c.rotuloBanco)->caption().empty());
            } else {
                EXPECT_TRUE(q->fieldByName("ID_TIPO_CODBAR").isNull());
            }
        });
    }
}

// The Bradesco CNAB 240 key check runs before a PIX save and before a key
// copy; a refused key leaves the row and the supplier as they were.
TEST_F(Modalidade, TheBradescoKeyCheckGuardsTheSaveAndTheSupplierCopy) {
    struct Caso {
        const char* tipo;
        const char* chave;
        const char* recusa;   // nullptr: accepted
        const char* gravada;
    };
    const Caso casos[] = {
        {"02", "fornecedor.com.br", "O padrão do Tipo Chave E-mail está incorreto", nullptr},
        {"03", "123456789012", "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!", nullptr},
        {"02", "pix@fornecedor.com.br", nullptr, "PIX@FORNECEDOR.COM.BR"},
    };
    ui.onMessageContaining("Confirma a atualização").answer(ui::mrYes).always();
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 237, .modalidade = "45", .tipoChave = c.tipo, .chavePix = c.chave});
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CHAVE_PIX = 'ANTIGA' WHERE CODIGO_FORNECEDOR = :1",
                      {core::Variant(fornecedor)});
        // The same refused key is tried through the copy and then through the save, so both paths
        // are shown to run the check. Afterwards the key is still as typed, without capitals, and
        // the row is still in Edit.
        if (c.recusa) {
            EXPECT_THROW(tela->B_AtualizaCadFornClick(nullptr), core::Abort);
            EXPECT_NE(ui.messages().back().find(c.recusa), std::string::npos) << ui.messages().back();
            EXPECT_THROW(tela->B_GravaClick(tela->B_Grava), core::Abort);
            EXPECT_EQ(q->fieldByName("CHAVE_PIX").asString(), c.chave);
            EXPECT_EQ(q->state(), db::DataSetState::Edit);
            EXPECT_EQ(banco.valor("SELECT CHAVE_PIX FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                  {core::Variant(fornecedor)})
                          .toString(),
                      "ANTIGA");
        } else {
            tela->B_AtualizaCadFornClick(nullptr);
            EXPECT_EQ(q->fieldByName("CHAVE_PIX").asString(), c.gravada);
            EXPECT_EQ(banco.valor("SELECT CHAVE_PIX FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                  {core::Variant(fornecedor)})
                          .toString(),
                      c.gravada);
        }
    }
}

// On a bill, the FGTS box decides whether the tax tab is there at all. Ticking it writes 1 to the
// row, gives contributor kind "2" and rearranges the pages at once, without the screen being
// opened again.
TEST_F(Modalidade, TheFgtsBoxShowsTheTaxTabAndANewFgtsBillTakesAContributorKind) {
    abre({.banco = 1, .modalidade = "11"});
    q->cancel();
    q->insert();
    q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(1);
    q->fieldByName("MODALIDADE_PAGAMENTO").setValue(std::string("11"));
    // The flag is set to 0 explicitly so that the new row starts with the box clear and the tax
    // tab hidden.
    q->fieldByName("PAGAMENTO_FGTS").setValue(0);
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_FALSE(f.Controle<ui::TabSheet>("TabTributoBB")->tabVisible());
        EXPECT_EQ(q->fieldByName("FINALIDADE_DOC").asString(), "98");
        f.Controle<ui::data::DBCheckBox>("ckPagFGTSBB")->setChecked(true);
        EXPECT_EQ(q->fieldByName("PAGAMENTO_FGTS").asInteger(), 1);
        EXPECT_EQ(q->fieldByName("TIPO_CONTRIBUINTE").asString(), "2");
        EXPECT_TRUE(f.Controle<ui::TabSheet>("TabTributoBB")->tabVisible());
        EXPECT_TRUE(f.controles.at("pnlFGTSBB")->visible());
    });
}

// The form list of a newer bank: the caption follows the choice and the tab
// follows the form.
TEST_F(Modalidade, ChoosingAFormInTheBanrisulListReconfiguresTheTab) {
    abre({.banco = 41, .modalidade = "01"});
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        auto* lista = f.Controle<ui::data::DBLookupComboBox>("cmbBanrisulModalidade");
        // The form is picked through the list and not set in the field, because the choice itself
        // has to update the description and the pages. If the key is not in the list, the test
        // stops here, since the checks below would have nothing to show.
        ASSERT_TRUE(lista->selectKey(core::Variant("30")));
        EXPECT_EQ(q->fieldByName("MODALIDADE_PAGAMENTO").asString(), "30");
        EXPECT_EQ(q->fieldByName("DESCRICAO_MODALIDADE").asString(), "LIQUIDACAO DE TITULOS DO PROPRIO BANCO");
        auto* tt = f.Controle<ui::TabSheet>("tabBanrisulTT");
        EXPECT_EQ(tt->pageControl()->activePage(), tt);
        EXPECT_FALSE(f.Controle<ui::TabSheet>("tabBanrisulContaCorrente")->tabVisible());
        ASSERT_TRUE(lista->selectKey(core::Variant("45")));
        // Changing to "45" on the open screen gives the same chamber 009 and the same PIX panel as
        // opening a stored "45" row does.
        EXPECT_EQ(q->fieldByName("CODIGO_COMPENSACAO").asString(), "009");
        EXPECT_TRUE(f.controles.at("pnlBanrisulPix")->enabled());
    });
}

// Leaving a credit page's supplier bank names it; Banrisul and Sicoob refuse
// an unknown bank, Banco do Brasil's own bank needs no clearing chamber.
TEST_F(Modalidade, LeavingACreditPagesSupplierBankNamesOrRefusesIt) {
    struct Caso {
        int banco;
        const char* edit;
        int fornecedor;        // 0: empty
        const char* nome;      // BANCO_CREDITO afterwards ("" empty)
        bool recusa;
        bool camaraLimpa;
    };
    // Bank 1 paying into bank 1 loses its clearing chamber, while bank 1 paying into 104 keeps the
    // 700. An empty supplier bank clears the name without complaint. The unknown code 998 is
    // refused, and its old name is cleared too, so a wrong code never keeps the name of another
    // bank.
    const Caso casos[] = {
        {1, "dbeCodBancoForn", 1, "BANCO 1", false, true},
        {1, "dbeCodBancoForn", 104, "CAIXA", false, false},
        {356, "dbeCodBancoFornReal", 0, "", false, false},
        {41, "edtBanrisulBancoFornecedor", 998, "", true, false},
        {41, "edtBanrisulBancoFornecedor", 104, "CAIXA", false, false},
        {756, "DBEdit156", 998, "", true, false},
    };
    ui.onMessageContaining("").answer(ui::mrOk).always();
    bool caixa = false;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.edit) + " " + std::to_string(c.fornecedor));
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = "03"});
        // Bank 104 is registered once for the whole test, after the first abre; the flag keeps
        // later cases from inserting the same code again.
        if (!caixa) fx.banco({.codigo = 104, .nome = "CAIXA"});
        caixa = true;
        q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(c.fornecedor ? core::Variant(c.fornecedor) : core::Variant());
        // The old name and chamber 700 are planted so that a handler that did nothing would be
        // caught: the name must be replaced or emptied, and the chamber may vanish in the first
        // case alone.
        q->fieldByName("BANCO_CREDITO").setAsString("ANTIGO");
        q->fieldByName("CODIGO_COMPENSACAO").setAsString("700");
        const auto antes = ui.messages().size();
        if (c.recusa) {
            EXPECT_THROW(tela->SaidaBancoCredito(c.edit), core::Abort);
            ASSERT_EQ(ui.messages().size(), antes + 1);
            EXPECT_EQ(ui.messages().back(), "Banco do Fornecedor não Localizado! Por favor, verifique!");
        } else {
            tela->SaidaBancoCredito(c.edit);
            EXPECT_EQ(ui.messages().size(), antes);
        }
        EXPECT_EQ(q->fieldByName("BANCO_CREDITO").asString(), c.nome);
        EXPECT_EQ(q->fieldByName("CODIGO_COMPENSACAO").isNull(), c.camaraLimpa);
    }
}

// A new row takes each empty account column from the supplier; a filled one stays.
TEST_F(Modalidade, ANewRowTakesTheSuppliersAccountWhereItHasNone) {
    abre({.banco = 341, .modalidade = "01"});
    // The supplier's account is changed before the show, which is when the new row takes it over.
    // The account digit is a letter here, so that column has to be handled as text.
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CODIGO_BANCO = 104, CODIGO_AGENCIA = 1234, DIGITO_AGENCIA = '5',\n"
                  "       CONTA_CORRENTE_FORNECEDOR = 999, DIGITO_CONTA_CORRENTE = 'X' WHERE CODIGO_FORNECEDOR = :1",
                  {core::Variant(fornecedor)});
    q->cancel();
    q->insert();
    q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(341);
    q->fieldByName("MODALIDADE_PAGAMENTO").setValue(std::string("01"));
    // The branch is filled beforehand with 42 and has to survive, although the supplier has 1234.
    // The columns are decided one by one, so a row can mix its own branch with the supplier's bank
    // and account.
    q->fieldByName("CODIGO_AGENCIA_FORNECEDOR").setValue(42);
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 104);
        EXPECT_EQ(q->fieldByName("CODIGO_AGENCIA_FORNECEDOR").asInteger(), 42);
        EXPECT_EQ(q->fieldByName("DIGITO_AGENCIA_FORNECEDOR").asString(), "5");
        EXPECT_EQ(q->fieldByName("CONTA_CORRENTE_FORNECEDOR").asInteger(), 999);
        EXPECT_EQ(q->fieldByName("DIGITO_CONTA_FORNECEDOR").asString(), "X");
        EXPECT_EQ(f.NovoCodBanco, 104);
    });
}

// Citibank's cheque shows the branch panel and the branch's name from the fixed list.
TEST_F(Modalidade, CitibankChequeShowsTheBranchByName) {
    struct Caso {
        const char* filial;
        const char* nome;
    };
    // The first two codes are in the list. "999" is not, and gives an empty caption instead of an
    // error or the name of another branch.
    const Caso casos[] = {{"003", "RIO DE JANEIRO"}, {"021", "CAMPO GRANDE"}, {"999", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.filial);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 745, .modalidade = "073"});
        q->fieldByName("CODIGO_FILIAL").setAsString(c.filial);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            EXPECT_TRUE(f.controles.at("pnlFilialCCCtb")->visible());
            EXPECT_EQ(f.Controle<ui::Label>("lblFilialCitiBank")->caption(), c.nome);
        });
    }
}

// Each "Cadastrar Bancos" opens a bank list of its own and releases it.
TEST_F(Modalidade, EachBankRegistryButtonOpensAFreshBankList) {
    abre({.banco = 1, .modalidade = "01"});
    // The addresses serve just to count the openings. They are not dereferenced or compared, since
    // each list is closed by then and a later one may get the same address.
    std::vector<const ui::Form*> vistas;
    ui.onModal("F_Banco").verify([&](ui::Form& f) { vistas.push_back(&f); }).close().always();
    for (const char* nome : {"SpeedButton5", "SpeedButton36", "btnCadastraBancoSafra", "btnCadastraBancoPagador"}) {
        SCOPED_TRACE(nome);
        const auto antes = vistas.size();
        // Buttons registered by name are taken from controles. A name that is not found there
        // falls back to the member btnCadastraBancoPagador, so that button can be tested in the
        // same loop.
        dynamic_cast<ui::SpeedButton*>(tela->controles.count(nome) ? tela->controles.at(nome) : tela->btnCadastraBancoPagador)
            ->click();
        EXPECT_EQ(vistas.size(), antes + 1);
        // The global pointer must be null again after every click, because a leftover one would
        // point to a released list.
        EXPECT_EQ(F_Banco, nullptr);
    }
}

// Opening a PagFor row fills the supplier bank's name from its code.
TEST_F(Modalidade, OpeningAPagForRowNamesTheSupplierBank) {
    abre({.banco = 237, .modalidade = "01"}, "PAGFOR");
    fx.banco({.codigo = 104, .nome = "CAIXA"});
    // The code and the name disagree on purpose. The show trusts the code, so OUTRO is replaced by
    // CAIXA, and the bank has to be registered before that for the name to be found.
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(104);
    q->fieldByName("BANCO_CREDITO").setAsString("OUTRO");
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade&) {
        EXPECT_EQ(q->fieldByName("BANCO_CREDITO").asString(), "CAIXA");
    });
}

// Three combos swallow keyboard input, so their value cannot change by an arrow key or a typed
// letter, while the Itaú form combo lets the keys through. The second part checks that coming back
// to the Brasil tab removes a bold font left on its controls.
TEST_F(Modalidade, SomeCombosChangeByMouseOnlyAndBrasilTabsResetTheirFonts) {
    abre({.banco = 1, .modalidade = "01"});
    for (const char* nome : {"DBComboBox1", "DBComboBox2", "dbFormaLancamento"}) {
        SCOPED_TRACE(nome);
        // The handler takes the key by reference and sets it to 0 to swallow it, so the variable
        // has to be read after the call.
        ui::Key k = 40;   // arrow down
        tela->Controle<ui::WinControl>(nome)->keyDown(k, {});
        EXPECT_EQ(k, 0);
        ui::KeyChar c = 'a';
        tela->Controle<ui::WinControl>(nome)->keyPress(c);
        EXPECT_EQ(c, 0);
    }
    ui::Key k = 40;
    tela->Controle<ui::WinControl>("dbFormaLancamentoItau")->keyDown(k, {});
    EXPECT_EQ(k, 40);
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        ui::Control* g = f.controles.at("rgTipoServicoBB");
        ui::Font negrito = g->font();
        negrito.style = ui::FontStyle::Bold;
        g->setFont(negrito);
        // The font is reset by the change of page, so the test has to leave the tab and return to
        // it.
        f.PageControl1->setActivePage(f.Tab("TabItau"));
        f.PageControl1->setActivePage(f.Tab("TabBrasil"));
        EXPECT_FALSE(g->font().bold());
    });
}

// The paying-bank search and a credit page's supplier-bank search narrow the
// banks by the typed word and title their columns for the user.
TEST_F(Modalidade, BankSearchesNarrowByTheTypedWord) {
    abre({.banco = 637, .modalidade = "01"});
    // The word is typed in small letters and must match both UNIBANCO and ITAU UNIBANCO S.A., so
    // case is ignored and the word may stand anywhere in the name. CAIXA ECONOMICA FEDERAL must
    // drop out, which leaves two rows.
    fx.banco({.codigo = 341, .nome = "ITAU UNIBANCO S.A."});
    fx.banco({.codigo = 409, .nome = "UNIBANCO"});
    fx.banco({.codigo = 104, .nome = "CAIXA ECONOMICA FEDERAL"});
    // The two matching banks get a remittance value, as the screen does not accept a paying bank
    // without one.
    for (int b : {341, 409})
        banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM' WHERE CODIGO_BANCO = :1",
                      {core::Variant(b)});
    struct Caso {
        const char* botao;
        const char* coluna;   // the row's column the chosen bank goes to
    };
    for (const Caso& c : {Caso{"SpeedButton6", "CODIGO_BANCO_MODALIDADE"}, Caso{"btnSofisaBancoFornecedor", "CODIGO_BANCO_FORNECEDOR"}}) {
        SCOPED_TRACE(c.botao);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            // Starting at -1 makes a search window that never opened different from one that found
            // no rows.
            int linhas = -1;
            std::vector<std::string> titulos;
            ui.onModal("TF_PesquisaGlobal")
                .type("E_Pesquisa", "unibanco\n")
                .verify([&](ui::Form& d) {
                    auto* grade = d.find<ui::data::DBGrid>("DBGrid1");
                    linhas = grade->dataSet()->recordCount();
                    for (int i = 0; i < grade->columnCount(); ++i) titulos.push_back(grade->column(i)->titleCaption());
                    // The wanted bank is located explicitly before OK, so the result does not
                    // depend on the order of the rows. Row count and titles are copied out here
                    // because the grid exists only while the window is open.
                    grade->dataSet()->locate("Código", core::Variant(409));
                })
                .click("B_OK");
            ui.onMessageContaining("").answer(ui::mrOk).always();
            auto* botao = std::string(c.botao) == "SpeedButton6" ? static_cast<ui::Control*>(f.SpeedButton6)
                                                                 : f.controles.at(c.botao);
            botao->click();
            EXPECT_EQ(linhas, 2);
            EXPECT_EQ(titulos, (std::vector<std::string>{"Nome", "Código"}));
            EXPECT_EQ(q->fieldByName(c.coluna).asInteger(), 409);
        });
    }
}

// The modality screen walked by the robot on the first paying bank's tab.
TEST_F(Modalidade, PasseioDoRoboPelaTela) {
    abreNoBanco(modalidade_banco::Tabs().front());
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); });
}

// The robot walks every paying bank's tab, on a stored row of the bank.
TEST_F(Modalidade, PasseioDoRoboPorCadaBanco) {
    for (const modalidade_banco::TabBanco& t : modalidade_banco::Tabs()) {
        SCOPED_TRACE(t.nome);
        abreNoBanco(t, 1);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); });
    }
}

// On the demo database: the paying bank of a modality row of each demo
// company's bank is accepted when the user tabs out of it, and its tab shows.
class ModalidadeDemo : public ::testing::Test {
protected:
    // The demo database has to be declared before the reference taken from it, since members are
    // built in this order. They are destroyed in reverse, so the backend goes before the database.
    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("modalidade-demo")};
    db::Database& banco = demo.banco();
    ui::testing::ScriptedBackend ui;
};

// Tabbing out of the paying-bank edit runs the same exit check that refuses banks without
// remittance or layout. Here it has to pass silently: the focus moves on, the bank's tab appears
// and its name is filled in.
TEST_F(ModalidadeDemo, OBancoPagadorDoDemoEhAceitoAoSair) {
    db::Query bancos("Q_Bancos");
    framework::NaConexaoModulo(bancos);
    // Grouping gives one line per paying bank, and MIN picks a single modality row to stand for
    // it, so each bank is tried once however many rows it has.
    bancos.setSql("SELECT CODIGO_BANCO_MODALIDADE, MIN(ID_TITULO_PAGAR_MODALIDADE) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE "
                  "GROUP BY CODIGO_BANCO_MODALIDADE ORDER BY 1");
    bancos.open();
    // Without this check a demo database with no modality rows would pass, because the loop below
    // would not run at all.
    ASSERT_FALSE(bancos.isEmpty());
    for (bancos.first(); !bancos.eof(); bancos.next()) {
        const int codigo = bancos.field(0).asInteger();
        SCOPED_TRACE(codigo);
        db::Query q("Q_Titulo_Modalidade");
        framework::NaConexaoModulo(q);
        q.setSql(SQL_Modalidade);
        q.setCachedUpdates(true);
        q.paramByName("ID").setValue(bancos.field(1).value());
        q.open();
        q.edit();
        // The query and the data source live in the loop body and the screen works on them, so the
        // screen is freed at the end of each pass, before they go out of scope.
        db::DataSource ds("DS_Titulo_Modalidade", &q);
        ui::Ptr<TF_Titulo_Pagar_Detalhe_Modalidade> tela =
            ui::make<TF_Titulo_Pagar_Detalhe_Modalidade>(&ui::application(), &ds);
        TituloDaModalidade titulo;
        titulo.sequencial = q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asLargeInt();
        tela->setTitulo(titulo);
        // No message is scripted: one would fail the test.
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
            .focus("DBEdit2")
            .press(ui::VK_TAB)
            .verify([&](ui::Form&) {
                // A refused exit would keep the focus on the paying bank, so the moved focus shows
                // that the code was accepted.
                EXPECT_NE(tela->activeControl(), tela->DBEdit2);
                // Only banks 341 and 237 have a tab assigned here. A demo row with another paying
                // bank gives an empty name and fails the next check, so a new demo bank needs its
                // tab added to this line.
                const std::string aba = codigo == 341 ? "TabItau" : codigo == 237 ? "TabBradescoCNAB240" : "";
                ASSERT_FALSE(aba.empty());
                EXPECT_TRUE(tela->Tab(aba)->tabVisible());
                EXPECT_FALSE(q.fieldByName("BANCO_MODALIDADE").isNull());
            })
            .close();
        // Closing with the row still in edit may bring up the question whether to save. The answer
        // is No, so the demo rows are not changed. It has to be scripted before showModal, which
        // returns only once the screen is closed.
        ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
        tela->showModal();
        tela->free();
    }
}

} // namespace
