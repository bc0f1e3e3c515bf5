// The slip pages of the payment-modality screen on the fixture database: the
// field map applied to a typed code, the field grid, the slip bank and
// bar-code type exits with their searches, and the account pages' bank lookups.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/testing/RoboTelas.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;
using suitedb::testing::CampoBoleto;

// 44 characters: bank 341, currency 9, digit 1, factor 1234, value 0000015000, free field.
const std::string kCodigo44 = std::string("34191") + "1234" + "0000015000" + "1234567890123456789012345";

// Fixture for the slip tests: on top of the base's form (tela), row (q) and database helper (fx)
// it adds one Itaú setup and short accessors for the code edit, the layout choice and the field
// grid. Tests that need another bank or modality skip abreItau and call abre themselves.
class Boleto : public Modalidade {
protected:
    // An Itaú slip row and a map of the type: bank, value and free field by
    // bar code (reaching position 44), our number by typed line, and a row
    // naming the row's key.
    void abreItau() {
        abre({.banco = 341, .modalidade = "30", .bancoFornecedor = 341});
        // An entry reads layout (0 bar code, 1 typed line), order, column, start position, length
        // and description. Positions count from 1, so CAMPO_LIVRE covers 20 to 20 + 25 - 1 = 44,
        // and VALOR_DOCUMENTO covers 10 to 19. The true flag marks the type as the bank's default.
        tipo = fx.tipoCodBar(341, "MAPA ITAU", true,
                             {{0, 1, "CODIGO_BANCO", 1, 3, "Banco"},
                              {0, 2, "VALOR_DOCUMENTO", 10, 10, "Valor"},
                              {0, 3, "CAMPO_LIVRE", 20, 25, "Campo 'livre'"},
                              {0, 4, "ID_TITULO_PAGAR_MODALIDADE", 1, 3, "Chave"},
                              {1, 1, "NOSSO_NUMERO", 1, 5, "Nosso número"}});
        // The type is put straight into the row without running the type edit's exit, so a test
        // has to call CarregaCamposBoleto or SetarCodBarraBoleto itself before it reads the grid.
        q->fieldByName("ID_TIPO_CODBAR").setValue(tipo);
    }
    ui::CustomEdit* codigo() { return tela->Controle<ui::CustomEdit>("edtCodBarItau"); }
    ui::RadioGroup* leiaute() { return tela->Controle<ui::RadioGroup>("rgTipoLayoutItau"); }
    // Reads the grid as "description=value" lines in grid order. It walks the live dataset and
    // leaves it at the end, so a caller that wants to edit a line afterwards must locate it first.
    std::vector<std::string> grade() {
        std::vector<std::string> v;
        // A closed grid counts as no lines, which lets a test compare sizes without asking first
        // whether a map was loaded.
        if (!tela->Q_Grid->active()) return v;
        for (tela->Q_Grid->first(); !tela->Q_Grid->eof(); tela->Q_Grid->next())
            v.push_back(tela->Q_Grid->fieldByName("DESCRICAO_CAMPO").asString() + "=" +
                        tela->Q_Grid->fieldByName("VALOR_CAMPO").asString());
        return v;
    }
    long long tipo = 0;
};

// Runs the mapping on one open row with four codes. The cases share that row, so the loop resets
// the mapped columns, the layout and the grid before each call.
TEST_F(Boleto, TheFieldMapSplitsTheCodeOrRefusesAShortOne) {
    struct Caso {
        int leiaute;
        std::string codigo;
        const char* recusa;   // fragment of the refusal, nullptr: mapped
        const char* banco;    // CODIGO_BANCO afterwards ("" empty)
        double valor;
        const char* campoLivre;
        const char* nossoNumero;
        std::size_t grade;    // lines of the grid afterwards
    };
    // The first code has 43 characters while the map reaches 44, so nothing is written. The full
    // code gives 341 from positions 1 to 3 and 0000015000 from 10 to 19, read with two decimals as
    // 150. In the typed-line layout ABCDEFG yields ABCDE, its first five characters, and the
    // bar-code columns stay untouched. The grid counts follow the layout: four entries for 0, one
    // for 1.
    const Caso casos[] = {
        {0, kCodigo44.substr(0, 43), "até a posição 44 e o código de barras informado possui apenas 43 posições", "", 0,
         "ANTES", "ANTES", 4},
        {0, kCodigo44, nullptr, "341", 150, "1234567890123456789012345", "ANTES", 4},
        {1, "ABCDEFG", nullptr, "", 0, "ANTES", "ABCDE", 1},
        {0, "!", nullptr, "", 0, "ANTES", "ANTES", 0},
    };
    // The empty fragment matches any message, so the refusal dialog gets its answer. The message
    // counts in the loop then show which codes really raised one.
    ui.onMessageContaining("").answer(ui::mrOk).always();
    abreItau();
    // The map has an entry that would copy positions 1 to 3 into this key. With the full code that
    // would turn it into 341, so the original value is kept for comparison.
    const long long chave = q->fieldByName("ID_TITULO_PAGAR_MODALIDADE").asLargeInt();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        for (const char* col : {"CODIGO_BANCO", "VALOR_DOCUMENTO"}) q->fieldByName(col).clear();
        // ANTES is a marker: finding it afterwards proves the column was not written, which an
        // empty value could not tell apart from a mapped blank.
        q->fieldByName("CAMPO_LIVRE").setAsString("ANTES");
        q->fieldByName("NOSSO_NUMERO").setAsString("ANTES");
        leiaute()->setItemIndex(c.leiaute);
        // Closed here so that any lines found at the end of the pass come from this call and not
        // from the previous case.
        tela->Q_Grid->close();
        // The text is set and the mapping called directly, which bypasses the check digits and
        // length checks of the edit's exit. That is how a code like ABCDEFG gets as far as the
        // map.
        codigo()->setText(c.codigo);
        // Messages accumulate over the loop, so each case compares against the count taken just
        // before its call.
        const auto antes = ui.messages().size();
        if (c.recusa) {
            EXPECT_THROW(tela->SetarCodBarraBoleto(), core::Abort);
            // An assertion and not an expectation, because the next lines read the last message
            // and need one to exist.
            ASSERT_EQ(ui.messages().size(), antes + 1);
            EXPECT_NE(ui.messages().back().find(c.recusa), std::string::npos) << ui.messages().back();
            EXPECT_EQ(ui.records(ui::testing::Record::Kind::Message).back().type, ui::MsgDlgType::Error);
        } else {
            tela->SetarCodBarraBoleto();
            EXPECT_EQ(ui.messages().size(), antes);
        }
        EXPECT_EQ(q->fieldByName("CODIGO_BANCO").asString(), c.banco);
        EXPECT_DOUBLE_EQ(q->fieldByName("VALOR_DOCUMENTO").asFloat(), c.valor);
        EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), c.campoLivre);
        EXPECT_EQ(q->fieldByName("NOSSO_NUMERO").asString(), c.nossoNumero);
        EXPECT_EQ(q->fieldByName("ID_TITULO_PAGAR_MODALIDADE").asLargeInt(), chave);
        // The grid shows the map of the chosen layout, also after a refusal; "!" is left alone.
        EXPECT_EQ(grade().size(), c.grade);
    }
}

// Follows the data both ways: row to grid through CarregaCamposBoleto, then grid to row through
// edits, with the key column as the exception.
TEST_F(Boleto, TheFieldGridShowsTheRowAndWritesItsEditsBack) {
    abreItau();
    q->fieldByName("VALOR_DOCUMENTO").setValue(12.5);
    q->fieldByName("CODIGO_BANCO").clear();
    q->fieldByName("CAMPO_LIVRE").setAsString("LIVRE");
    const long long chave = q->fieldByName("ID_TITULO_PAGAR_MODALIDADE").asLargeInt();
    tela->CarregaCamposBoleto();
    // Values are shown as text: 12.5 appears with a decimal comma, and the cleared bank appears as
    // a single space rather than an empty string. The quotes inside the third description must
    // come through unchanged.
    EXPECT_EQ(grade(), (std::vector<std::string>{"Banco= ", "Valor=12,5", "Campo 'livre'=LIVRE",
                                                 "Chave=" + std::to_string(chave)}));
    // An edited value goes into the row when the grid moves on.
    db::Query& g = *tela->Q_Grid;
    ASSERT_TRUE(g.locate("NOME_CAMPO", core::Variant("CAMPO_LIVRE")));
    g.edit();
    g.fieldByName("VALOR_CAMPO").setAsString("OUTRO");
    // There is no explicit post: moving off the edited line is what stores it and carries OUTRO
    // into the row.
    g.next();
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "OUTRO");
    // The row's key is never written from the grid.
    ASSERT_TRUE(g.locate("NOME_CAMPO", core::Variant("ID_TITULO_PAGAR_MODALIDADE")));
    g.edit();
    g.fieldByName("VALOR_CAMPO").setAsString("999");
    g.post();
    // The write-back is also called directly after the post, so the key has to survive both
    // routes; 999 stays in the grid and does not reach the row.
    tela->SetaValorCampoBoleto(true);
    EXPECT_EQ(q->fieldByName("ID_TITULO_PAGAR_MODALIDADE").asLargeInt(), chave);
    // The grid takes no lines of its own, without a word.
    const auto mensagens = ui.messages().size();
    EXPECT_THROW(g.insert(), core::Abort);
    EXPECT_EQ(g.recordCount(), 4);
    EXPECT_EQ(ui.messages().size(), mensagens);
    // No type, or a type without a map: the grid stays closed.
    const long long semMapa = fx.tipoCodBar(341, "SEM MAPA", false, {});
    q->fieldByName("ID_TIPO_CODBAR").setValue(semMapa);
    tela->CarregaCamposBoleto();
    EXPECT_FALSE(g.active());
}

// Checks the Itaú page on a shown form, then looks up the value edit of the slip pages of all
// banks by name.
TEST_F(Boleto, TheSlipGridIsOnEverySlipPageAndLooksRight) {
    abreItau();
    q->fieldByName("CAMPO_LIVRE").setAsString("LIVRE");
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        f.CarregaCamposBoleto();
        auto* grid = f.Controle<ui::data::DBCtrlGrid>("grdCamposBoletoItau");
        EXPECT_EQ(grid->rowCount(), 5);
        EXPECT_EQ(grid->dataSource(), f.DS_Grid);
        // The description comes from the map and is fixed; the value beside it is the part a user
        // may change.
        EXPECT_TRUE(f.Controle<ui::data::DBEdit>("dbeDescricaoCampoBoletoItau")->readOnly());
        EXPECT_FALSE(f.Controle<ui::data::DBEdit>("dbeCampoBoletoItau")->readOnly());
        auto* pagina = f.Controle<ui::TabSheet>("TabDupBancariaItau");
        EXPECT_EQ(pagina->pageControl()->activePage(), pagina);
        EXPECT_TRUE(ui::testing::screenLooksRight(f, "F_Titulo_Pagar_Detalhe_Modalidade_GradeBoleto"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(f));
    });
    for (const modalidade_banco::BoletoTab& b : modalidade_banco::BoletosTabs()) {
        SCOPED_TRACE(b.tab);
        // Asserted first because the next line uses the returned name as a lookup key, which must
        // not be null.
        ASSERT_NE(TF_Titulo_Pagar_Detalhe_Modalidade::EditValorCampoBoleto(b.tab), nullptr);
        EXPECT_NE(tela->controles.count(TF_Titulo_Pagar_Detalhe_Modalidade::EditValorCampoBoleto(b.tab)), 0u);
    }
}

// The exit compares the row's bank with NovoCodBanco, the bank it last handled, and looks for a
// default type when the two differ.
TEST_F(Boleto, LeavingTheSlipBankTakesItsDefaultTypeOnlyWhenItChanged) {
    abre({.banco = 341, .modalidade = "30"});
    const long long padrao = fx.tipoCodBar(341, "PADRAO 341", true, {{0, 1, "CAMPO_LIVRE", 20, 25}});
    const long long outro = fx.tipoCodBar(341, "OUTRO 341", false, {});
    fx.banco({.codigo = 104, .nome = "CAIXA"});
    const long long daCaixa = fx.tipoCodBar(104, "DA CAIXA", false, {});
    struct Caso {
        const char* passo;
        int banco;
        long long tipoAntes;   // -1: leave as it is
        long long tipoDepois;
        const char* descricao;
        bool grade;
    };
    // The order matters, because NovoCodBanco carries over between cases. The first leaves it at
    // 341, which makes 341 unchanged in the second, so the hand-picked type stays. The third moves
    // to 104, a real change, but that bank has no default type to take. Of the three types only
    // PADRAO 341 has a map, so only the first case opens the grid.
    const Caso casos[] = {
        {"a new bank takes its default", 341, 0, padrao, "PADRAO 341", true},
        {"a type chosen by hand survives the unchanged bank", 341, outro, outro, "OUTRO 341", false},
        {"a bank without a default keeps the type", 104, daCaixa, daCaixa, "DA CAIXA", false},
    };
    auto* edit = tela->Controle<ui::data::DBEdit>("dbtCodBancoFornItau");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(c.banco);
        if (c.tipoAntes == 0) q->fieldByName("ID_TIPO_CODBAR").clear();
        else q->fieldByName("ID_TIPO_CODBAR").setValue(c.tipoAntes);
        // The handler is called directly, so the test does not depend on where the focus is.
        edit->OnExit(edit);
        EXPECT_EQ(q->fieldByName("ID_TIPO_CODBAR").asLargeInt(), c.tipoDepois);
        EXPECT_EQ(tela->NovoCodBanco, c.banco);
        EXPECT_FALSE(tela->Controle<ui::Label>("lblBancoFornItau")->caption().empty());
        EXPECT_EQ(tela->Controle<ui::Label>("lblTipoCodBarItau")->caption(), c.descricao);
        EXPECT_EQ(tela->Q_Grid->active(), c.grade);
    }
}

TEST_F(Boleto, AnUnknownSlipBankIsReportedByBradescoCnab240AndLeftNamelessBySafra) {
    struct Caso {
        int banco;
        const char* edit;
        const char* rotulo;
        bool mensagem;
    };
    const Caso casos[] = {{237, "dbtCodBancoFornBradesco", "lblBancoFornBradesco", true},
                          {422, "edtSafraBancoFornecedorTT", "LblBancoFornSafra", false}};
    ui.onMessageContaining("Verifique").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.edit);
        // The form of the previous bank is freed before the next is opened, and the pointer is
        // cleared so that nothing reaches the freed form through it.
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = "31"});
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(998);
            auto* edit = f.Controle<ui::data::DBEdit>(c.edit);
            // An old caption is planted so that the empty one expected below proves the exit
            // cleared the label, not that it was blank from the start.
            f.Controle<ui::Label>(c.rotulo)->setCaption("ANTIGO");
            const auto antes = ui.messages().size();
            edit->OnExit(edit);   // not refused
            ASSERT_EQ(ui.messages().size(), antes + (c.mensagem ? 1 : 0));
            if (c.mensagem) {
                EXPECT_EQ(ui.messages().back(), "Banco não encontrado. Verifique!");
            }
            EXPECT_EQ(f.Controle<ui::Label>(c.rotulo)->caption(), "");
        });
    }
}

// With the slip bank empty, the type exit warns and aborts, here on the Sicoob page.
TEST_F(Boleto, TheTypeExitNeedsASlipBank) {
    abre({.banco = 756, .modalidade = "30"});
    ui.onMessageContaining("").answer(ui::mrOk).always();
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").clear();
    auto* tipo = tela->Controle<ui::data::DBEdit>("DBEdTipoCodBarSicoob");
    EXPECT_THROW(tipo->OnExit(tipo), core::Abort);
    const ui::testing::Record m = ui.records(ui::testing::Record::Kind::Message).back();
    EXPECT_EQ(m.text, "Informe o banco do fornecedor/pagamento para continuar!");
    EXPECT_EQ(m.caption, ".:: Advertência ::.");
    EXPECT_EQ(m.type, ui::MsgDlgType::Warning);
}

// Covers three outcomes in sequence on one row: a type chosen, a bank search cancelled, a bank
// chosen. Each step starts from what the one before left, so they cannot be reordered freely.
TEST_F(Boleto, TheSearchesStoreTheChoiceAndRunTheExitOrChangeNothing) {
    abre({.banco = 341, .modalidade = "30", .bancoFornecedor = 341});
    const long long padrao = fx.tipoCodBar(341, "PADRAO 341", true, {});
    const long long outro = fx.tipoCodBar(341, "OUTRO 341", false, {{0, 1, "CAMPO_LIVRE", 20, 25}});
    fx.tipoCodBar(1, "DO BRASIL", false, {});
    // The type search lists the row's bank's types only; the choice is stored and described.
    std::vector<std::string> oferecidos;
    ui.onModal("TF_PesquisaGlobal")
        .verify([&](ui::Form& f) {
            db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
            for (l.first(); !l.eof(); l.next()) oferecidos.push_back(l.field(0).asString());
            // In this search field 0 is the description and field 1 the id. Leaving the cursor on
            // the wanted record is the selection; B_OK then takes the current one.
            l.locate(l.field(1).fieldName(), core::Variant(outro));
        })
        .click("B_OK");
    tela->Controle<ui::SpeedButton>("psqTipoCodBarItau")->click();
    // Sorted because the test is about which types are offered, not their order.
    std::sort(oferecidos.begin(), oferecidos.end());
    EXPECT_EQ(oferecidos, (std::vector<std::string>{"OUTRO 341", "PADRAO 341"}));
    EXPECT_EQ(q->fieldByName("ID_TIPO_CODBAR").asLargeInt(), outro);
    EXPECT_EQ(tela->Controle<ui::Label>("lblTipoCodBarItau")->caption(), "OUTRO 341");
    EXPECT_TRUE(tela->Q_Grid->active());
    // A cancelled bank search (through F3) changes nothing.
    ui.onModal("TF_PesquisaGlobal").click("B_Cancela");
    // The key is passed by reference and comes back as 0 once the form has handled it, so it needs
    // a variable.
    ui::Key f3 = ui::VK_F3;
    tela->Controle<ui::WinControl>("dbtCodBancoFornItau")->keyDown(f3, {});
    EXPECT_EQ(f3, 0);
    EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 341);
    EXPECT_EQ(q->fieldByName("ID_TIPO_CODBAR").asLargeInt(), outro);
    // A bank chosen runs the bank's exit: the new bank's default type.
    ui.onModal("TF_PesquisaGlobal")
        .verify([&](ui::Form& f) {
            db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
            ASSERT_TRUE(l.locate(l.field(1).fieldName(), core::Variant(341)));
        })
        .click("B_OK");
    // The bank about to be chosen is 341, the one the row already has. Resetting the remembered
    // bank makes the exit see a change; otherwise it would keep OUTRO 341 instead of taking the
    // default.
    tela->NovoCodBanco = 0;
    tela->Controle<ui::SpeedButton>("psqBancoItau")->click();
    EXPECT_EQ(q->fieldByName("ID_TIPO_CODBAR").asLargeInt(), padrao);
}

// Unlike the type exit on the Sicoob page, this search gives no warning when the bank is empty: it
// opens nothing and leaves the type null.
TEST_F(Boleto, BancoDoBrasilsTypeSearchStopsSilentlyWithoutABank) {
    abre({.banco = 1, .modalidade = "30"});
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").clear();
    // No dialog is scripted: one would fail the test.
    tela->Controle<ui::SpeedButton>("psqTipoCodBarBB")->click();
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(q->fieldByName("ID_TIPO_CODBAR").isNull());
}

TEST_F(Boleto, AccountPageBanksOfSafraSofisaBradescoAndTheDdaPage) {
    struct Caso {
        int banco;
        const char* leiaute;
        const char* edit;
        int fornecedor;
        const char* mensagem;   // nullptr: none
        bool recusa;
        const char* nome;       // BANCO_CREDITO afterwards
        int painel14;           // -1: not looked at, else whether Panel14 shows
    };
    // An unknown bank 999 empties BANCO_CREDITO everywhere, but Safra and Sofisa also abort the
    // exit while Bradesco only reports it. On the PAGFOR page Panel14 hides when the supplier's
    // bank is 237 itself and shows for another bank such as 104.
    const Caso casos[] = {
        {422, "CNAB 240", "edtSafraBancoFornecedor", 999, "Banco do Fornecedor não Localizado! Por favor, verifique!",
         true, "", -1},
        {637, "CNAB 240", "edtSofisaBancoFornecedor", 999, "Banco do Fornecedor não Localizado! Por favor, verifique!",
         true, "", -1},
        {637, "CNAB 240", "edtSofisaBancoFornecedor", 104, nullptr, false, "CAIXA", -1},
        {237, "CNAB 240", "dbeCodBancoFornBradesco", 999, "Banco não encontrado. Verifique!", false, "", -1},
        {237, "PAGFOR", "DBEdit115", 237, nullptr, false, "BANCO 237", 0},
        {237, "PAGFOR", "DBEdit115", 104, nullptr, false, "CAIXA", 1},
    };
    ui.onMessageContaining("").answer(ui::mrOk).always();
    bool caixa = false;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.edit) + " " + std::to_string(c.fornecedor));
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = c.banco, .modalidade = "01"}, c.leiaute);
        // Registered once, after the first abre: the forms are reopened for each case, but the
        // fixture database stays, so the bank is still there for later ones.
        if (!caixa) fx.banco({.codigo = 104, .nome = "CAIXA"});
        caixa = true;
        q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(c.fornecedor);
        q->fieldByName("BANCO_CREDITO").setAsString("ANTIGO");
        auto* edit = tela->Controle<ui::data::DBEdit>(c.edit);
        const auto antes = ui.messages().size();
        if (c.recusa) EXPECT_THROW(edit->OnExit(edit), core::Abort);
        else edit->OnExit(edit);
        ASSERT_EQ(ui.messages().size(), antes + (c.mensagem ? 1 : 0));
        if (c.mensagem) {
            EXPECT_EQ(ui.messages().back(), c.mensagem);
        }
        EXPECT_EQ(q->fieldByName("BANCO_CREDITO").asString(), c.nome);
        if (c.painel14 >= 0) {
            EXPECT_EQ(tela->controles.at("Panel14")->visible(), c.painel14 == 1);
        }
    }
}

// Searches the branch list twice, by F3 with a choice and by the button with a cancel; the second
// must leave 009 in place.
TEST_F(Boleto, TheCitibankBranchSearchStoresTheBranchAndNamesIt) {
    abre({.banco = 745, .modalidade = "073"});
    std::vector<std::string> filiais;
    ui.onModal("TF_PesquisaGlobal")
        .verify([&](ui::Form& f) {
            db::Query& l = *dynamic_cast<TF_PesquisaGlobal&>(f).Query;
            for (l.first(); !l.eof(); l.next()) filiais.push_back(l.field(0).asString());
            // Here field 0 is the branch code itself, compared as text so that the leading zeros
            // count. A failed assertion leaves only this callback, not the whole test.
            ASSERT_TRUE(l.locate(l.field(0).fieldName(), core::Variant("009")));
        })
        .click("B_OK");
    ui::Key f3 = ui::VK_F3;
    tela->Controle<ui::WinControl>("dbeFilialCitiBank")->keyDown(f3, {});
    EXPECT_EQ(filiais.size(), modalidade_banco::FiliaisCitibank().size());
    EXPECT_EQ(q->fieldByName("CODIGO_FILIAL").asString(), "009");
    EXPECT_EQ(tela->Controle<ui::Label>("lblFilialCitiBank")->caption(), "BELO HORIZONTE");
    ui.onModal("TF_PesquisaGlobal").click("B_Cancela");
    tela->Controle<ui::SpeedButton>("psqFilialCitiBank")->click();
    EXPECT_EQ(q->fieldByName("CODIGO_FILIAL").asString(), "009");
}

} // namespace
