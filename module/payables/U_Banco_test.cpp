// The bank registry screens on the fixture database under the scripted
// backend: new banks and their save, the code exit, the homologation lock,
// the statement rows, the products written at once, the bar-code types with
// their field rows and the copy of a type; each screen passes the layout
// check and leaves its picture in the gallery.
#include "U_Banco.h"
#include "U_TipoCodBar.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "payables/CadastroBancos.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using suitedb::testing::CampoBoleto;

// Base fixture of the tests here. `fx` and `banco` put rows straight into the database, while
// `ui`, inherited from TelaTeste, holds the scripted answers for modal screens and messages. A
// show call such as showModal, AlteraRegistro or ChamaExtrato plays its script before it returns,
// so each script and each message answer has to be registered before the call that needs it, and
// checks on the stored result come after that call.
class Bancos : public framework::testing::TelaTeste {
protected:
    // `fx` works on the database of `banco`, which belongs to the base class and is therefore
    // constructed before it.
    Bancos() : fx(banco.database()) {}

    // F_Banco shown modally; `passos` run while it shows; destroyed afterwards.
    void naLista(const std::function<void(TF_Banco&)>& passos) {
        // The list is owned by the application and freed by hand below. The raw pointer `l` is
        // what the verify step hands to `passos`, and the detail screen is reached through it as
        // F_Banco_Detalhe.
        ui::Ptr<TF_Banco> lista = ui::make<TF_Banco>(&ui::application());
        TF_Banco* l = lista.get();
        ui.onModal("F_Banco").verify([&](ui::Form&) { passos(*l); }).close();
        // An exception out of the show frees the list as well and is then rethrown, so the failing
        // test still reports it.
        try {
            l->showModal();
        } catch (...) {
            l->free();
            throw;
        }
        l->free();
    }
    // Moves the list to the bank.
    static void vaiPara(TF_Banco& l, int codigo) { ASSERT_TRUE(l.Q_Banco->locate("CODIGO_BANCO", codigo)); }
    // The detail screen on the list's current bank, with `passos` while it shows.
    void noDetalhe(TF_Banco& l, const std::function<void(TF_Banco_Detalhe&)>& passos) {
        TF_Banco_Detalhe* d = l.F_Banco_Detalhe;
        // The script runs `passos` first and closes the detail afterwards, so whatever `passos`
        // does happens while the bank row is open for editing.
        ui.onModal("F_Banco_Detalhe").verify([&](ui::Form&) { passos(*d); }).close();
        // Closing with a changed bank row raises this question, and No throws the change away.
        // Tests that go through here may alter the bank's fields freely without storing them. A
        // test that wants the bank saved scripts F_Banco_Detalhe itself and clicks B_Grava.
        // always() leaves the answer standing for any later close too.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        l.F_Banco_Detalhe->AlteraRegistro(l.MainTable);
    }
    // The column name is joined into the SQL text because an identifier cannot be a bind variable;
    // the bank code is bound. The value is read from the table, not from an open dataset of the
    // screens.
    core::Variant coluna(int codigo, const std::string& c) {
        return banco.valor("SELECT " + c + " FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {core::Variant(codigo)});
    }
    // A stored bank with an agency and one account; the account's key.
    long long conta(int codigoBanco, long long correspondente = 0) {
        // Tests call this in a loop with the same code, so it relies on fx.banco accepting a bank
        // that is already stored.
        fx.banco({.codigo = codigoBanco});
        // Keys come from the shared counter. In a fresh test the first call gives the agency 101
        // and its account 102.
        const long long agencia = ++chave;
        banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (:1, :2, '0001')",
                      {core::Variant(agencia), core::Variant(codigoBanco)});
        const long long c = ++chave;
        // A `correspondente` of 0 means none and is stored as NULL. Any other value must be the
        // key of an existing account, as returned by an earlier call.
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
                      "NUMERO_CONTA, SEQ_CONTA_CORRESPONDENTE) VALUES (:1, :2, 1, '12345', :3)",
                      {core::Variant(c), core::Variant(agencia),
                       correspondente ? core::Variant(correspondente) : core::Variant()});
        return c;
    }
    // Marks the account as homologated by adding one row with HOMOLOGADO = 1. The argument is the
    // account's key, not the bank code.
    void homologa(long long contaCorrente) {
        banco.executa("INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
                      "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (:1, :2, 1, 1)",
                      {core::Variant(++chave), core::Variant(contaCorrente)});
    }
    suitedb::testing::Fixture fx;
    // One counter serves the agencies, accounts and homologation rows written by this fixture. It
    // is incremented before use, so the first key is 101 and a number is not handed out twice
    // within a test.
    long long chave = 100;
};

TEST_F(Bancos, NewBankStartsWithTheDefaultsAndSavesThem) {
    naLista([&](TF_Banco& l) {
        ui.onModal("F_Banco_Detalhe")
            .verify([&](ui::Form&) {
                // The expected values come from the program's own list of defaults, compared as
                // text. A default added to that list is therefore covered here without a change to
                // the test.
                for (const auto& v : Pagar::ValoresNovoBanco())
                    EXPECT_EQ(l.Q_Banco->fieldByName(v.coluna).asString(), v.valor.toString()) << v.coluna;
                EXPECT_TRUE(l.Q_Banco->fieldByName("LINHA_VENCIMENTO").isNull());
                // A new bank has no homologated account, so its code must be open for typing.
                EXPECT_FALSE(l.F_Banco_Detalhe->DBEdit_Codigo->readOnly());
            })
            .setText("DBEdit_Codigo", "77")
            .setText("DBEdit_Nome", "BANCO NOVO")
            .click("B_Grava");
        // NovoRegistro plays the script above. That script ends on B_Grava with no close(),
        // because an accepted save ends the show by itself; scripts that expect a refusal add
        // close().
        l.F_Banco_Detalhe->NovoRegistro(l.MainTable);
    });
    // Apart from the typed name, these are defaults that must survive the save into the table.
    // They are written out literally, unlike the check before the save. The trailing blank in 'BOM
    // PARA ' is part of the value.
    const std::map<std::string, std::string> gravados = {
        {"NOME", "BANCO NOVO"},          {"TIPO_NUMERACAO_BOLETO", "B"}, {"NUMERO_DOCUMENTO_BOLETO", "T"},
        {"DESCRICAO_VENCIMENTO", "BOM PARA "}, {"LEIAUTE_PAGFOR", "CNAB 240"}, {"ANO_QUANTIDADE_CASAS", "4"},
        {"NUMERO_INICIAL_REMESSA_PAGFOR", "1"}, {"COLUNA_NOMINAL_CHEQUE2", "0"}, {"BANCO_CORRESPONDENTE", "0"}};
    for (const auto& [c, v] : gravados) EXPECT_EQ(coluna(77, c).toString(), v) << c;
}

TEST_F(Bancos, AnEmptyOrZeroFirstRemittanceIsSavedAsOne) {
    for (const char* digitado : {"", "0"}) {
        SCOPED_TRACE(std::string("typed '") + digitado + "'");
        fx.banco({.codigo = 341});
        // The stored 9 makes the result meaningful. The first pass leaves a 1 behind, so without
        // going back to 9 the second pass would succeed even if the typed '0' had no effect.
        banco.executa("UPDATE VELTA_FIN.BANCO SET NUMERO_INICIAL_REMESSA_PAGFOR = 9 WHERE CODIGO_BANCO = 341");
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            // Both an emptied edit and a typed 0 go through the same save, and the table must hold
            // 1 after either of them.
            ui.onModal("F_Banco_Detalhe").setText("DBEdit_RemessaInicial", digitado).click("B_Grava");
            l.F_Banco_Detalhe->AlteraRegistro(l.MainTable);
        });
        EXPECT_EQ(coluna(341, "NUMERO_INICIAL_REMESSA_PAGFOR").toInt(), 1);
    }
}

TEST_F(Bancos, SavingWritesOnlyTheColumnsOfTheRegistry) {
    fx.banco({.codigo = 341});
    // These are the values the list reads when it opens. They become stale in the open row once
    // the second update below has run.
    banco.executa("UPDATE VELTA_FIN.BANCO SET PREFIXO_REMESSA = 'ITAU', NUMERO_BOLETO = 500 WHERE CODIGO_BANCO = 341");
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        // Another program changes the columns kept elsewhere while the row is open here.
        banco.executa("UPDATE VELTA_FIN.BANCO SET PREFIXO_REMESSA = 'NOVO', NUMERO_BOLETO = 501 WHERE CODIGO_BANCO = 341");
        // The save touches HOME_PAGE alone. If it wrote the whole row back, the stale 'ITAU' and
        // 500 would replace the 'NOVO' and 501 stored meanwhile, and the last two checks would
        // fail.
        ui.onModal("F_Banco_Detalhe").setText("DBEdit_HomePage", "www.itau.com.br").click("B_Grava");
        l.F_Banco_Detalhe->AlteraRegistro(l.MainTable);
    });
    EXPECT_EQ(coluna(341, "HOME_PAGE").toString(), "www.itau.com.br");
    EXPECT_EQ(coluna(341, "PREFIXO_REMESSA").toString(), "NOVO");
    EXPECT_EQ(coluna(341, "NUMERO_BOLETO").toInt(), 501);
}

TEST_F(Bancos, TheCodeExitTakesNameAndSiteOfTheStoredBank) {
    fx.banco({.codigo = 1, .nome = "BANCO DO BRASIL"});
    fx.banco({.codigo = 237, .nome = "BRADESCO"});
    banco.executa("UPDATE VELTA_FIN.BANCO SET HOME_PAGE = 'www.bradesco.com.br' WHERE CODIGO_BANCO = 237");
    // 237 is stored, so its name and site must replace those of the open row. 999 is not stored,
    // so both fields must end up empty and not keep what bank 1 had.
    const struct {
        const char* codigo;
        const char* nome;
        const char* site;
    } casos[] = {{"237", "BRADESCO", "www.bradesco.com.br"}, {"999", "", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        naLista([&](TF_Banco& l) {
            // The list starts on bank 1, whose name differs from both expected results, so a code
            // exit that did nothing would be noticed.
            vaiPara(l, 1);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                d.DBEdit_Codigo->setText(c.codigo);
                // Setting the text changes the edit; updateRecord passes it on to the row. The
                // exit handler is then called directly, since no focus change takes place in this
                // step.
                d.DBEdit_Codigo->updateRecord();
                d.DBEdit_CodigoExit(d.DBEdit_Codigo);
                EXPECT_EQ(l.Q_Banco->fieldByName("NOME").asString(), c.nome);
                EXPECT_EQ(l.Q_Banco->fieldByName("HOME_PAGE").asString(), c.site);
            });
        });
    }
}

TEST_F(Bancos, AHomologatedAccountLocksCodeAndName) {
    enum Caso { Nenhuma, Direta, Correspondente };
    const struct {
        Caso caso;
        bool travado;
    } casos[] = {{Nenhuma, false}, {Direta, true}, {Correspondente, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.caso));
        // Homologations of the previous pass are removed, while its accounts stay. Those leftovers
        // do not matter, because an account without a homologation does not lock the bank, as the
        // first case shows.
        banco.executa("DELETE FROM VELTA_FIN.HOMOLOGACAO_BOLETO");
        // The account is needed in all three cases: directly as the homologated one, or as the
        // account that another bank's account points to. In the first pass it has key 102, in the
        // second 104 and in the third 107.
        const long long propria = conta(341);
        // Direct case: the homologation row hangs on the bank's own account, for example row 105
        // on account 104.
        if (c.caso == Direta) homologa(propria);
        // The inner call runs first and stores bank 748 with account 109, whose correspondent is
        // 107 of bank 341. Homologation row 110 then refers to 109, so bank 341 has none of its
        // own and must still be locked.
        if (c.caso == Correspondente) homologa(conta(748, propria));   // an account of another bank, correspondent of 341
        // The rule is checked on its own before the screen is opened. If this passes and the
        // checks below fail, the trouble lies in how the screen applies the lock.
        EXPECT_EQ(TF_Banco_Detalhe::ContaHomologadaBanco(341), c.travado);
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                // The lock covers the code, the name and the correspondent check box together. The
                // name's colour changes with it, so the user can see the lock.
                EXPECT_EQ(d.DBEdit_Codigo->readOnly(), c.travado);
                EXPECT_EQ(d.DBEdit_Nome->readOnly(), c.travado);
                EXPECT_EQ(d.DBEdit_Nome->color(), c.travado ? ui::clMenu : ui::clWindow);
                EXPECT_EQ(d.DBCheckBox_Correspondente->enabled(), !c.travado);
            });
        });
    }
}

TEST_F(Bancos, TheIspbEditTakesOnlyEightDigits) {
    fx.banco({.codigo = 341});
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        // The typed text holds nine digits among a letter, a dash and a blank. The filter drops
        // the other characters, giving 123456789, and the limit of eight cuts the last digit,
        // leaving 12345678.
        ui.onModal("F_Banco_Detalhe").type("DBEdit_Ispb", "12a3-b4567 89").verify([&](ui::Form&) {
            EXPECT_EQ(l.F_Banco_Detalhe->DBEdit_Ispb->text(), "12345678");
        }).close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        l.F_Banco_Detalhe->AlteraRegistro(l.MainTable);
    });
}

// ---- statement rows

class Extrato : public Bancos {
protected:
    // The two histories differ in their last column: code 10, with 1, is accepted on the credit
    // side and code 20, with 3, on the debit side. The tests swap them to provoke the refusals by
    // kind.
    void SetUp() override {
        fx.banco({.codigo = 341});
        banco.executa("INSERT INTO VELTA_FIN.HISTORICO_BANCARIO VALUES (10, 'DEPOSITO EM CONTA', 1)");
        banco.executa("INSERT INTO VELTA_FIN.HISTORICO_BANCARIO VALUES (20, 'TARIFA DOC', 3)");
    }
};

TEST_F(Extrato, EachRefusalOfAStatementRowKeepsItInEdit) {
    // Each case breaks one rule and keeps the others, so the expected message can come from that
    // rule alone. 99 does not exist, 20 is no credit, 10 is no debit, and the last case has two
    // valid codes but no description.
    const struct {
        const char* descricao;
        const char* credito;
        const char* debito;
        const char* mensagem;
    } casos[] = {
        {"DEP", "99", "", "Histórico Bancário Inexistente."},
        {"DEP", "20", "", "Histórico Bancário não é do tipo 'Crédito'."},
        {"DEP", "", "10", "Histórico Bancário não é do tipo 'Débito'."},
        {"", "10", "20", "Campo descrição precisa ser preenchido."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                // The state is verified after B_Grava and before close(). Insert at that point
                // means the row was neither posted nor dropped, so the user can correct it.
                ui.onModal("F_Banco_Detalhe_Extrato_Bancario")
                    .setText("DBEdit_Descricao", c.descricao)
                    .setText("DBEdit_Credito", c.credito)
                    .setText("DBEdit_Debito", c.debito)
                    .click("B_Grava")
                    .verify([&](ui::Form&) { EXPECT_EQ(d.Q_HistConcBanco->state(), db::DataSetState::Insert); })
                    .close();
                // always() keeps the answer valid however often the message comes up during one
                // show.
                ui.onMessage(c.mensagem).answer(ui::mrOk).always();
                // In these tests the argument 0 opens the statement screen on a new row.
                d.ChamaExtrato(0);
            });
        });
        // The count runs after both screens have closed, so it also shows that leaving the refused
        // row did not store it.
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO"), 0);
    }
}

TEST_F(Extrato, AValidRowIsStoredWithItsDefaultsAndDescriptions) {
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            // Focus goes back to the description before the check, so the debit edit has been left
            // and both history names have been looked up. The save comes last, once the looked-up
            // names are confirmed.
            ui.onModal("F_Banco_Detalhe_Extrato_Bancario")
                .type("DBEdit_Descricao", "dep dinheiro")
                .setText("DBEdit_Credito", "10")
                .setText("DBEdit_Debito", "20")
                .focus("DBEdit_Descricao")
                .verify([&](ui::Form&) {
                    EXPECT_EQ(d.Q_HistConcBanco->fieldByName("DESC_HIST_CRE").asString(), "DEPOSITO EM CONTA");
                    EXPECT_EQ(d.Q_HistConcBanco->fieldByName("DESC_HIST_DEB").asString(), "TARIFA DOC");
                })
                .click("B_Grava");
            d.ChamaExtrato(0);
        });
    });
    // The four columns are joined into one string so that a single comparison covers them. The
    // description typed in lower case is stored in capitals, 341 comes from the open bank, and the
    // final 1 and 0 are defaults the script did not touch.
    EXPECT_EQ(banco.valor("SELECT HISTORICO_CORRESPONDENTE || '/' || CODIGO_BANCO || '/' || ATUALIZA_EXTRATO || '/' || "
                          "FORMA_BUSCA_HIST_BANCARIO FROM VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO")
                  .toString(),
              "DEP DINHEIRO/341/1/0");
}

// ---- financial products

class Produtos : public Bancos {
protected:
    // Product 1 is the first one the search offers and product 2 the next. The tests depend on
    // this, because they press OK without choosing a row.
    void SetUp() override {
        fx.banco({.codigo = 341});
        banco.executa("INSERT INTO VELTA_FIN.PRODUTO_FINANCEIRO VALUES (1, 'CDB')");
        banco.executa("INSERT INTO VELTA_FIN.PRODUTO_FINANCEIRO VALUES (2, 'FUNDO DI')");
    }
    // Counts the links in the table itself. Called while the bank is still being edited, it tells
    // whether a product has already been written, whatever the grid shows.
    int vinculos() { return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 341"); }
};

TEST_F(Produtos, AddedAndRemovedAtOnceAndKeptAfterACancelledBankEdit) {
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            // OK takes the offered row, CDB, and the count right after it must be 1 although the
            // bank has not been saved. The second search is cancelled and must leave both the
            // count and the grid as they were.
            ui.onModal("F_PesquisaGlobal5").click("B_OK");
            d.AdicionaProduto();
            EXPECT_EQ(vinculos(), 1);
            ui.onModal("F_PesquisaGlobal5").click("B_Cancela");
            d.AdicionaProduto();
            EXPECT_EQ(vinculos(), 1);
            EXPECT_EQ(d.Q_ProdutoFinanceiro->recordCount(), 1);
            EXPECT_EQ(d.Q_ProdutoFinanceiro->fieldByName("DESCRICAO").asString(), "CDB");
            // The bank's own edit is then given up.
            l.Q_Banco->fieldByName("NOME").setAsString("OUTRO NOME");
        });
    });
    // The closing question was answered No, so the new name is gone and the bank keeps 'BANCO
    // 341'. The product link stays, because it does not depend on the bank's own save.
    EXPECT_EQ(vinculos(), 1);
    EXPECT_EQ(coluna(341, "NOME").toString(), "BANCO 341");
    // The screens are opened afresh, so the one product in the grid has been read from the
    // database and is not left over from the earlier show.
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ASSERT_EQ(d.Q_ProdutoFinanceiro->recordCount(), 1);
            ui.onMessage("Deseja excluir o registro ?").answer(ui::mrYes);
            d.ExcluiProduto();
            EXPECT_EQ(vinculos(), 0);
        });
    });
}

TEST_F(Produtos, TheSearchOffersOnlyProductsNotYetLinked) {
    // Product 1 is already linked, so pressing OK on the first offered row must take product 2. If
    // the search still listed product 1, the count for product 2 would stay 0.
    banco.executa("INSERT INTO VELTA_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (50, 1, 341, 'CDB')");
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ui.onModal("F_PesquisaGlobal5").click("B_OK");
            d.AdicionaProduto();
        });
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE ID_PRODUTO_FINANCEIRO = 2"), 1);
    EXPECT_EQ(vinculos(), 2);
}

TEST_F(Produtos, WritesAtOnceAreRefusedWithoutTheRights) {
    // One link and one type with a field row give each refused deletion something to act on;
    // otherwise the commands could stop earlier for lack of a row.
    banco.executa("INSERT INTO VELTA_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (50, 1, 341, 'CDB')");
    fx.tipoCodBar(341, "BOLETO", false, {{.nomeCampo = "NOSSO_NUMERO"}});
    // With these rights the bank screen still opens, but the commands that write at once must
    // refuse both changing and deleting.
    banco.direitos("F_Banco", 0, 1, 1);
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            // Each refusal shows its message and then leaves the command by core::Abort, which the
            // test has to catch itself because it calls the methods directly.
            ui.onMessage("Atenção! Você não tem permissão para alterar registros nesta tela.").answer(ui::mrOk);
            EXPECT_THROW(d.AdicionaProduto(), core::Abort);
            // The confirmation comes before the check of the right, so both messages need an
            // answer, in this order.
            ui.onMessage("Deseja excluir o registro ?").answer(ui::mrYes);
            ui.onMessage("Atenção! Você não tem permissão para excluir registros nesta tela.").answer(ui::mrOk);
            EXPECT_THROW(d.ExcluiProduto(), core::Abort);
            // The type has a field row, so the question about its rows comes first. The right is
            // refused after the Yes, and the rows must survive that Yes.
            ui.onMessageContaining("Existem registros de campos").answer(ui::mrYes);
            ui.onMessage("Atenção! Você não tem permissão para excluir registros nesta tela.").answer(ui::mrOk);
            EXPECT_THROW(d.ExcluiTipo(), core::Abort);
        });
    });
    EXPECT_EQ(vinculos(), 1);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO"), 1);
}

// ---- bar-code types and field rows

class Tipos : public Bancos {
protected:
    void SetUp() override {
        // No bank 341 is stored explicitly here; the tests rely on tipoCodBar to provide it.
        // `padrao` is the bank's default type and has no field rows.
        padrao = fx.tipoCodBar(341, "PADRAO", true, {});
        // The orders are chosen for the test of the next order: the rows with tipo 0 end at 2, the
        // row with tipo 1 has 7, and there are three rows in all. The highest order of either tipo
        // and the row count thus lead to different next numbers.
        outro = fx.tipoCodBar(341, "OUTRO", false,
                              {{.tipo = 0, .ordem = 1, .nomeCampo = "NOSSO_NUMERO", .posicao = 1, .tamanho = 8},
                               {.tipo = 0, .ordem = 2, .nomeCampo = "VALOR_DOCUMENTO", .posicao = 9, .tamanho = 10},
                               {.tipo = 1, .ordem = 7, .nomeCampo = "CAMPO_LIVRE", .posicao = 1, .tamanho = 5}});
        fx.banco({.codigo = 237, .nome = "BRADESCO"});
    }
    // NVL makes NULL and 0 read alike, as both mean that the type is not the default. Copied types
    // hold NULL here, while types created on the screen hold 0.
    int padraoDe(long long tipo) {
        return banco.valor("SELECT NVL(CODIGO_BARRA_PADRAO, 0) FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1",
                           {core::Variant(tipo)})
            .toInt();
    }
    // The type screen on the type, with `passos` while it shows.
    void noTipo(long long tipo, const std::function<void(TF_Banco_Detalhe&, TF_TipoCodBar&)>& passos) {
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                // A failed ASSERT leaves this lambda, so the type screen is not opened on a wrong
                // type.
                ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", tipo));
                // `passos` gets the detail and the type screen together, because the field rows
                // belong to the second while the query of types belongs to the first.
                ui.onModal("F_TipoCodBar").verify([&](ui::Form&) { passos(d, *d.F_TipoCodBar); }).close();
                d.ModificaTipo();
            });
        });
    }
    int campos(long long tipo) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :1", {core::Variant(tipo)});
    }
    long long padrao = 0, outro = 0;
};

TEST_F(Tipos, ASecondDefaultIsRefusedUnmarkThenMarkIsAccepted) {
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
            // The save is refused, so the script has to close the screen itself. The question
            // about changed data is answered by the standing No from noDetalhe, which discards the
            // tick.
            ui.onModal("F_TipoCodBar").check("DBCheckBox_Padrao").click("B_Grava").close();
            ui.onMessage("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.")
                .answer(ui::mrOk);
            d.ModificaTipo();
            EXPECT_EQ(padraoDe(outro), 0);
            ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", padrao));
            // Removing the mark is accepted and leaves the bank without a default for a moment.
            // That is what allows the next step to mark the other type.
            ui.onModal("F_TipoCodBar").check("DBCheckBox_Padrao", false).click("B_Grava");
            d.ModificaTipo();
            ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
            ui.onModal("F_TipoCodBar").check("DBCheckBox_Padrao").click("B_Grava");
            d.ModificaTipo();
        });
    });
    // Checked after all screens are closed: the mark has moved from one type to the other, so the
    // bank again has a single default.
    EXPECT_EQ(padraoDe(padrao), 0);
    EXPECT_EQ(padraoDe(outro), 1);
}

TEST_F(Tipos, ANewTypeStartsNotDefaultForTheBank) {
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            // The script fills in the description alone. The bank code and the 0 in the default
            // column, checked below as '341/0', must therefore come from the screen.
            ui.onModal("F_TipoCodBar").setText("DBEdit_Descricao", "NOVO TIPO").click("B_Grava");
            d.AdicionaTipo();
        });
    });
    EXPECT_EQ(banco.valor("SELECT CODIGO_BANCO || '/' || CODIGO_BARRA_PADRAO FROM VELTA_FIN.TIPO_CODBAR "
                          "WHERE DESCRICAO = 'NOVO TIPO'")
                  .toString(),
              "341/0");
}

TEST_F(Tipos, ANewFieldRowTakesTheNextBarCodeOrderWhateverItsTipoBecomes) {
    noTipo(outro, [&](TF_Banco_Detalhe&, TF_TipoCodBar& t) {
        EXPECT_EQ(t.Q_Config_Boleto->recordCount(), 3);
        // The order starts at 3, one above the highest order among the rows with tipo 0, which is
        // 2. Counting all rows would give 4 and the overall highest would give 8. Changing TIPO to
        // 1 afterwards must not recompute it, and leaving the column name fills the empty
        // description with the same text.
        ui.onModal("F_Config_Boleto")
            .verify([&](ui::Form&) { EXPECT_EQ(t.Q_Config_Boleto->fieldByName("ORDEM").asInteger(), 3); })
            .run([&](ui::Form&) { t.Q_Config_Boleto->fieldByName("TIPO").setAsInteger(1); })
            .verify([&](ui::Form&) { EXPECT_EQ(t.Q_Config_Boleto->fieldByName("ORDEM").asInteger(), 3); })
            .setText("DBEdit_NomeCampo", "CARTEIRA")
            .focus("DBEdit_Posicao")
            .verify([&](ui::Form&) { EXPECT_EQ(t.Q_Config_Boleto->fieldByName("DESCRICAO").asString(), "CARTEIRA"); })
            .setText("DBEdit_Posicao", "20")
            .setText("DBEdit_Tamanho", "3")
            .click("B_Grava");
        // The button passed as sender makes this an addition, so the screen opens on a new row.
        t.ChamaCadastroConfigBoleto(t.B_Adiciona);
        EXPECT_EQ(t.Q_Config_Boleto->recordCount(), 4);
    });
    // The row is stored with the changed tipo and the order it got at the start. A recomputed
    // order would read '1/8', since the existing row with tipo 1 has order 7.
    EXPECT_EQ(banco.valor("SELECT TIPO || '/' || ORDEM FROM VELTA_FIN.CONFIG_BOLETO WHERE NOME_CAMPO = 'CARTEIRA'")
                  .toString(),
              "1/3");
}

TEST_F(Tipos, ColumnNamesAreCheckedExactlyAgainstTheCatalogue) {
    // The comparison is exact, so lower or mixed case fails although the capital form is valid. An
    // empty name fails too, and the text with quotes is taken as one whole name that matches no
    // column. The last four are refused although they are written in capitals.
    const struct {
        const char* nome;
        bool valido;
    } casos[] = {{"NOSSO_NUMERO", true},         {"VALOR_DOCUMENTO", true},
                 {"nosso_numero", false},        {"Nosso_Numero", false},
                 {"NAO_EXISTE", false},          {"", false},
                 {"NOSSO_NUMERO' OR '1'='1", false},
                 {"ID_TITULO_PAGAR_MODALIDADE", false}, {"SEQUENCIAL_TITULO_PAGAR", false},
                 {"CODIGO_BANCO_MODALIDADE", false},    {"MODALIDADE_PAGAMENTO", false}};
    for (const auto& c : casos) EXPECT_EQ(NomeCampoValido(c.nome), c.valido) << c.nome;
}

TEST_F(Tipos, ARefusedColumnNameKeepsTheRowUnsaved) {
    for (const char* nome : {"carteira", "MODALIDADE_PAGAMENTO"}) {
        SCOPED_TRACE(nome);
        noTipo(outro, [&](TF_Banco_Detalhe&, TF_TipoCodBar& t) {
            // After the refusal the row must still be in Insert and hold the name exactly as
            // typed. The lower-case 'carteira' has to stay as it is, so that the user sees what
            // was refused.
            ui.onModal("F_Config_Boleto")
                .setText("DBEdit_NomeCampo", nome)
                .setText("DBEdit_Posicao", "20")
                .setText("DBEdit_Tamanho", "3")
                .click("B_Grava")
                .verify([&](ui::Form&) {
                    EXPECT_EQ(t.Q_Config_Boleto->state(), db::DataSetState::Insert);
                    EXPECT_EQ(t.Q_Config_Boleto->fieldByName("NOME_CAMPO").asString(), nome);
                })
                .close();
            ui.onMessage("Nome de Campo Inválido!").answer(ui::mrOk).always();
            t.ChamaCadastroConfigBoleto(t.B_Adiciona);
        });
        // The three rows of the setup are still all there is, so neither the refused save nor the
        // closing afterwards has added one.
        EXPECT_EQ(campos(outro), 3);
    }
}

TEST_F(Tipos, DeletingATypeAsksForItsRowsFirst) {
    // The cases build on each other. No to the first question ends the command with all three rows
    // kept. Yes and then No deletes the rows but keeps the type, so the rows are not restored when
    // the second question is declined. The block after the loop needs the type in that state, so
    // the order matters.
    const struct {
        ui::ModalResult campos, tipo;
        int camposDepois;
        bool tipoExiste;
    } casos[] = {{ui::mrNo, ui::mrNone, 3, true}, {ui::mrYes, ui::mrNo, 0, true}};
    for (const auto& c : casos) {
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
                ui.onMessage("Existem registros de campos para esse tipo de CodBar.\rDeseja excluir eles para poder "
                             "continuar?")
                    .answer(c.campos);
                // mrNone marks a question that should not come up. No answer is registered for it,
                // which keeps the expectation visible in the case table.
                if (c.tipo != ui::mrNone) ui.onMessage("Deseja excluir registro?").answer(c.tipo);
                d.ExcluiTipo();
            });
        });
        EXPECT_EQ(campos(outro), c.camposDepois);
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1",
                              {core::Variant(outro)}),
                  c.tipoExiste ? 1 : 0);
    }
    // Without rows the type goes after its own confirmation.
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
            // The second case has removed the rows, so the question about them is not scripted and
            // the type's own confirmation is the first one.
            ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
            d.ExcluiTipo();
        });
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1", {core::Variant(outro)}), 0);
}

TEST_F(Tipos, CopiesToTheOwnBankAndToAMissingOne) {
    // The expected counts add up over the passes. Bank 341 starts with two types: the missing bank
    // 999 changes nothing, the copy onto 341 itself makes three, and the copy to 237 leaves 341 at
    // three and gives 237 its first.
    const struct {
        const char* destino;
        const char* aviso;
        int tipos341, tipos237;
    } casos[] = {{"999", "Banco Destino informado (999) não encontrado !\nInforme um Banco válido!", 2, 0},
                 {"341", nullptr, 3, 0},
                 {"237", nullptr, 3, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.destino);
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
                ui.onModal("F_Copia_Config_Boleto").setText("E_BancoDestino", c.destino).click("B_OK");
                // The warning is registered for the missing bank alone; the two successful copies
                // are expected to finish without a message.
                if (c.aviso) ui.onMessage(c.aviso).answer(ui::mrOk);
                d.CopiaTipo();
                // The grid must be back on the source type after the command, also when the copy
                // went to the same bank and added a row to this list.
                EXPECT_EQ(d.Q_TipoCodBar->fieldByName("ID_TIPO_CODBAR").asLargeInt(), outro);
            });
        });
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341"), c.tipos341);
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"), c.tipos237);
    }
    // Each copy is a non-default type with the source's rows, the destination bank filled in.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE DESCRICAO = 'OUTRO' AND "
                          "CODIGO_BARRA_PADRAO IS NULL"),
              2);
    // Two copies with three rows each make 6. The join counts a row only if its bank equals that
    // of its type, so rows copied to 237 that still carried 341 would be missing from the total.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO C, VELTA_FIN.TIPO_CODBAR T WHERE "
                          "T.ID_TIPO_CODBAR = C.ID_TIPO_CODBAR AND T.ID_TIPO_CODBAR <> :1 AND C.CODIGO_BANCO = T.CODIGO_BANCO "
                          "AND T.DESCRICAO = 'OUTRO'",
                          {core::Variant(outro)}),
              6);
    // One source row and its two copies make 3. This row has tipo 1 and order 7, which shows that
    // the order is copied and not numbered anew.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO WHERE NOME_CAMPO = 'CAMPO_LIVRE' AND TIPO = 1 "
                          "AND ORDEM = 7 AND POSICAO = 1 AND TAMANHO = 5"),
              3);
}

TEST_F(Tipos, AFailingCopyLeavesNothing) {
    // The missing sequence makes the copy fail on its way. The checks at the end expect no type at
    // bank 237 and just the three original field rows, so a copy has to be undone as a whole.
    banco.executa("DROP SEQUENCE VELTA_FIN.SQ_CONFIG_BOLETO");
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
            ui.onModal("F_Copia_Config_Boleto").setText("E_BancoDestino", "237").click("B_OK");
            // The fixed first part of the message is matched; the text that follows it is left
            // open.
            ui.onMessageContaining("Problemas ao Copiar Tipo. Processo Cancelado!\n\n").answer(ui::mrOk);
            d.CopiaTipo();
        });
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"), 0);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CONFIG_BOLETO"), 3);
}

// ---- the screens as the user sees them

TEST_F(Tipos, AddingATypeToABankBeingInsertedSavesTheBankFirst) {
    naLista([&](TF_Banco& l) {
        ui.onModal("F_Banco_Detalhe")
            .setText("DBEdit_Codigo", "104")
            .setText("DBEdit_Nome", "CAIXA")
            .run([&](ui::Form&) {
                // The script for the type screen is registered inside the running bank screen,
                // just before the call that opens it.
                ui.onModal("F_TipoCodBar").setText("DBEdit_Descricao", "ARRECADACAO").click("B_Grava");
                l.F_Banco_Detalhe->AdicionaTipo();
                // Adding a type needs a stored bank, so the new one is saved first and then
                // reopened. Its state has changed from Insert to Edit although the user did not
                // press B_Grava.
                EXPECT_EQ(l.Q_Banco->state(), db::DataSetState::Edit);
                EXPECT_EQ(l.F_Banco_Detalhe->Q_TipoCodBar->recordCount(), 1);
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        l.F_Banco_Detalhe->NovoRegistro(l.MainTable);
    });
    // The closing question is answered No, yet the bank and its type remain, because both were
    // stored before the screen was closed.
    EXPECT_EQ(coluna(104, "NOME").toString(), "CAIXA");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 104"), 1);
}

TEST_F(Tipos, GalleryOfTheRegistryScreens) {
    fx.banco({.codigo = 1, .nome = "BANCO DO BRASIL S.A."});
    fx.banco({.codigo = 237, .nome = "BRADESCO"});
    banco.executa("UPDATE VELTA_FIN.BANCO SET HOME_PAGE = 'www.' || CODIGO_BANCO || '.com.br', CODIGO_ISPB = '60746948', "
                  "REMESSA_PAGAMENTO_ELETRONICO = 'c:\\remessa', RETORNO_PAGAMENTO_ELETRONICO = 'c:\\retorno'");
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_BANCARIO VALUES (10, 'DEPOSITO EM CONTA', 1)");
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_BANCARIO VALUES (20, 'TARIFA DOC', 3)");
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO VALUES (1, 341, 'DEP DINHEIRO', 10, 20, 1, 0)");
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO VALUES (2, 341, 'TAR DOC', NULL, 20, 1, 1)");
    banco.executa("INSERT INTO VELTA_FIN.PRODUTO_FINANCEIRO VALUES (1, 'CDB')");
    banco.executa("INSERT INTO VELTA_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (50, 1, 341, 'CDB')");
    auto confere = [](ui::Form& f, const std::string& foto = {}) { EXPECT_TRUE(ui::testing::screenLooksRight(f, foto)); };
    naLista([&](TF_Banco& l) {
        confere(l);
        vaiPara(l, 341);
        TF_Banco_Detalhe& d = *l.F_Banco_Detalhe;
        // The detail is not opened through AlteraRegistro here. The row is put in edit, bound as
        // the main table and its dependent queries opened by hand, so that the pages have data to
        // show. The cancel at the end of the test gives this edit up.
        l.Q_Banco->edit();
        d.MainTable = l.Q_Banco;
        d.AbreDependentes();
        const struct {
            ui::TabSheet* aba;
            const char* foto;
        } abas[] = {{d.TS_PagamentoEletronico, "TF_Banco_Detalhe"},
                    {d.TS_Cheque, "TF_Banco_Detalhe_Cheque"},
                    {d.TS_TipoCodBar, "TF_Banco_Detalhe_TiposCodigoBarra"},
                    {d.TS_Extrato, "TF_Banco_Detalhe_ExtratoBancario"},
                    {d.TS_Produtos, "TF_Banco_Detalhe_ProdutosFinanceiros"}};
        // The pages share one form, so each has to be made active before its picture is taken, and
        // each has its own picture name.
        for (const auto& a : abas) {
            d.PageControl1->setActivePage(a.aba);
            confere(d, a.foto);
        }
        // The default type's row is drawn in blue, the others in black.
        ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", padrao));
        EXPECT_EQ(d.Grid_TipoCodBar->drawCell(1, 1).font.color, ui::clBlue);
        EXPECT_EQ(d.Grid_TipoCodBar->drawCell(2, 1).font.color, ui::clBlack);

        // The sub-screens are checked without being shown modally, so their main table is assigned
        // directly.
        d.F_Extrato->MainTable = d.Q_HistConcBanco;
        confere(*d.F_Extrato);
        ASSERT_TRUE(d.Q_TipoCodBar->locate("ID_TIPO_CODBAR", outro));
        TF_TipoCodBar& t = *d.F_TipoCodBar;
        // The main table has to be set, and the query has to stand on `outro`, before AbreCampos
        // reads the field rows; the default type has none to show.
        t.MainTable = d.Q_TipoCodBar;
        t.AbreCampos();
        // Grouped by the code each row cuts, every group expanded: two group rows and three data rows.
        EXPECT_EQ(t.TV_Campos->rowCount(), 5);
        confere(t);
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
        t.F_Config_Boleto->MainTable = t.Q_Config_Boleto;
        confere(*t.F_Config_Boleto);
        EXPECT_TRUE(framework::testing::PasseioDaTela(*t.F_Config_Boleto));
        // The copy dialog is built directly and not through CopiaTipo, so the test fills in the
        // two source captions. The destination name is not set by hand: the exit handler finds it
        // from the typed code.
        ui::Ptr<TF_Copia_Config_Boleto> copia = ui::make<TF_Copia_Config_Boleto>(&d);
        copia->Label_BancoOrigem->setCaption("341 - BANCO 341");
        copia->Label_TipoOrigem->setCaption(std::to_string(outro) + " - OUTRO");
        copia->E_BancoDestino->setText("237");
        copia->E_BancoDestinoExit(nullptr);
        EXPECT_EQ(copia->Label_NomeDestino->caption(), "BRADESCO");
        confere(*copia);
        copia->free();
        // The dialogs work on the list's data source, whose row was put in edit above. They share
        // one base class, so a single loop can check them all.
        std::vector<ui::Ptr<TF_Detalhe_Banco_Cheque>> dialogos = {
            ui::make<TF_Detalhe_Banco_Cheque_Valores>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Extenso>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Extenso2>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Nominal>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Data>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Vencimento>(&d, l.DS_Banco),
            ui::make<TF_Detalhe_Banco_Cheque_Ano>(&d, l.DS_Banco)};
        for (auto& c : dialogos) {
            // The show handler is called by hand because the dialog is not shown modally. Each
            // dialog is freed right after its check, before the bank's edit is cancelled.
            c->FormShow(c.get());
            confere(*c);
            c->free();
        }
        l.Q_Banco->cancel();
    });
}

TEST_F(Bancos, AChequeDialogWritesItsPositionsIntoTheBankRow) {
    fx.banco({.codigo = 341});
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            ui.onModal("F_Detalhe_Banco_Cheque_Ano")
                .verify([](ui::Form& f) {
                    // The cast gives access to the radio group of this particular dialog. Its two
                    // choices are checked by position, four digits first and two digits second.
                    auto& a = static_cast<TF_Detalhe_Banco_Cheque_Ano&>(f);
                    ASSERT_EQ(a.RG_Casas->items().count(), 2);
                    EXPECT_EQ(a.RG_Casas->items()[0], "4 - AAAA");
                    EXPECT_EQ(a.RG_Casas->items()[1], "2 - AA");
                })
                .type("SpinEdit_Linha", "12")
                .type("SpinEdit_Coluna", "40")
                .click("B_Sair");
            // The click opens the dialog and returns once B_Sair has closed it. The positions then
            // stand in the open bank row, not yet in the table, and the standing No of noDetalhe
            // drops them when the detail closes.
            d.B_Ano->click();
            EXPECT_EQ(l.Q_Banco->fieldByName("LINHA_ANO").asInteger(), 12);
            EXPECT_EQ(l.Q_Banco->fieldByName("COLUNA_ANO").asInteger(), 40);
            EXPECT_EQ(d.findComponent("F_Detalhe_Banco_Cheque_Ano"), nullptr);   // released after the show
        });
    });
}

// ---- searches

TEST_F(Extrato, EachHistorySearchOffersOnlyItsMovementKind) {
    // Each kind has exactly one matching history in the setup. A search that ignored the kind
    // would list two rows and fail the count.
    const struct {
        char tipo;
        const char* descricao;
        int codigo;
    } casos[] = {{'C', "DEPOSITO EM CONTA", 10}, {'D', "TARIFA DOC", 20}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        naLista([&](TF_Banco& l) {
            vaiPara(l, 341);
            noDetalhe(l, [&](TF_Banco_Detalhe& d) {
                ui.onModal("F_Banco_Detalhe_Extrato_Bancario")
                    .setText("DBEdit_Descricao", "TEXTO")
                    .run([&](ui::Form& f) {
                        // The search is scripted inside the statement screen, because
                        // PesquisaHistorico opens it from there.
                        ui.onModal("F_PesquisaGlobal")
                            .verify([&](ui::Form& p) {
                                db::Query& q = *static_cast<TF_PesquisaGlobal&>(p).Query;
                                EXPECT_EQ(q.recordCount(), 1);
                                EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), c.descricao);
                            })
                            .click("B_OK");
                        static_cast<TF_Banco_Detalhe_Extrato_Bancario&>(f).PesquisaHistorico(c.tipo);
                        // Credit and debit have separate code and name fields in the same row, so
                        // the kind also decides which pair the search must fill.
                        const bool credito = c.tipo == 'C';
                        EXPECT_EQ(d.Q_HistConcBanco->fieldByName(credito ? "CODIGO_HISTORICO_BANCARIO"
                                                                         : "CODIGO_HISTORICO_BANCARIO_DEB")
                                      .asInteger(),
                                  c.codigo);
                        EXPECT_EQ(d.Q_HistConcBanco->fieldByName(credito ? "DESC_HIST_CRE" : "DESC_HIST_DEB").asString(),
                                  c.descricao);
                    })
                    .close();
                ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
                d.ChamaExtrato(0);
            });
        });
    }
}

TEST_F(Tipos, TheColumnSearchListsTheModalityColumnsOfTheCatalogue) {
    noTipo(outro, [&](TF_Banco_Detalhe&, TF_TipoCodBar& t) {
        ui.onModal("F_Config_Boleto")
            .run([&](ui::Form& f) {
                ui.onModal("F_PesquisaGlobal")
                    .verify([&](ui::Form& p) {
                        db::Query& q = *static_cast<TF_PesquisaGlobal&>(p).Query;
                        // The expected number is counted in the catalogue itself, so the test
                        // holds when columns are added to the table.
                        EXPECT_EQ(q.recordCount(),
                                  banco.conta("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'VELTA_FIN' AND "
                                              "TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'"));
                        // The locate moves the search to the wanted column and the OK that follows
                        // takes that row. This ordering is what puts NOSSO_NUMERO into the field
                        // row.
                        ASSERT_TRUE(q.locate("Nome do Campo", "NOSSO_NUMERO"));
                    })
                    .click("B_OK");
                static_cast<TF_Config_Boleto&>(f).PesquisaCampo();
                EXPECT_EQ(t.Q_Config_Boleto->fieldByName("NOME_CAMPO").asString(), "NOSSO_NUMERO");
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        t.ChamaCadastroConfigBoleto(t.B_Adiciona);
    });
}

TEST_F(Tipos, TheDestinationSearchFillsCodeAndName) {
    // The dialog is created without the bank list, which shows that its search and code lookup
    // work on their own.
    ui::Ptr<TF_Copia_Config_Boleto> copia = ui::make<TF_Copia_Config_Boleto>(&ui::application());
    ui.onModal("F_PesquisaGlobal").click("B_OK");   // the first bank by name
    copia->PesquisaBanco();
    EXPECT_EQ(copia->E_BancoDestino->text(), "341");
    EXPECT_EQ(copia->Label_NomeDestino->caption(), "BANCO 341");
    // A code of 0 must clear the name found by the search, so the label does not keep a bank that
    // no longer matches the edit.
    copia->E_BancoDestino->setText("0");
    copia->E_BancoDestinoExit(nullptr);
    EXPECT_EQ(copia->Label_NomeDestino->caption(), "");
    copia->free();
}

TEST_F(Bancos, TypeCommandsWithoutATypeWarnAndStop) {
    fx.banco({.codigo = 341});
    // Both commands take no arguments and return nothing, so they can be held as member pointers
    // and run through the same steps. The bank has no type, and each command must stop at its own
    // warning.
    const struct {
        void (TF_Banco_Detalhe::*comando)();
        const char* aviso;
    } casos[] = {{&TF_Banco_Detalhe::ExcluiTipo, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"},
                 {&TF_Banco_Detalhe::CopiaTipo, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"}};
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            for (const auto& c : casos) {
                ui.onMessage(c.aviso).answer(ui::mrOk);
                (d.*c.comando)();
            }
        });
    });
    // Exactly two messages means one warning per command: no confirmation followed, and closing
    // the detail did not ask about changed data either.
    EXPECT_EQ(ui.messages().size(), 2u);
}

TEST_F(Tipos, TheGridMenuActsOnlyWhileItsButtonIsEnabled) {
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            // The menu entry is found by its component name, and the check for null stops the step
            // before the pointer is used.
            ui::MenuItem* copia = static_cast<ui::MenuItem*>(d.findComponentDeep("Copia2"));
            ASSERT_NE(copia, nullptr);
            // No screen is scripted for this first click, so the entry has to follow the state of
            // its button and do nothing. The second click differs only in that the button is
            // enabled again.
            d.B_CopiaTipo->setEnabled(false);
            copia->click();   // nothing opens
            d.B_CopiaTipo->setEnabled(true);
            ui.onModal("F_Copia_Config_Boleto").click("B_Cancela");
            copia->click();
        });
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR"), 2);
}

// Every command that saves a new bank first refuses one without its code
// with the bank's own message and the focus on the code; nothing reaches the
// database.
TEST_F(Bancos, CommandsThatSaveFirstRefuseABankWithoutCode) {
    const struct {
        const char* nome;
        std::function<void(TF_Banco_Detalhe&)> clica;
    } botoes[] = {
        {"Adiciona tipo", [](TF_Banco_Detalhe& d) { d.B_AdicionaTipo->click(); }},
        {"Modifica tipo", [](TF_Banco_Detalhe& d) { d.B_ModificaTipo->click(); }},
        {"Adiciona extrato", [](TF_Banco_Detalhe& d) { d.B_AdicionaExtrato->click(); }},
        {"Modifica extrato", [](TF_Banco_Detalhe& d) { d.B_ModificaExtrato->click(); }},
        {"Adiciona produto", [](TF_Banco_Detalhe& d) { d.B_AdicionaProduto->click(); }},
        {"Novo", [](TF_Banco_Detalhe& d) { d.B_Novo->click(); }},
        {"Grava", [](TF_Banco_Detalhe& d) { d.B_Grava->click(); }},
    };
    // This answer is registered once, ahead of the loop. The clearRecords call in each pass is
    // meant to drop the recorded messages, and the later passes still depend on this standing
    // answer.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    naLista([&](TF_Banco& l) {
        TF_Banco_Detalhe* d = l.F_Banco_Detalhe;
        for (const auto& b : botoes) {
            SCOPED_TRACE(b.nome);
            ui.clearRecords();
            ui.onMessage("Campo Banco precisa ser preenchido.").answer(ui::mrOk);
            // Only the name is typed, so the missing code is the one thing to refuse. Afterwards
            // the row must still be in Insert with the name kept, which lets the user add the code
            // and go on.
            ui.onModal("F_Banco_Detalhe")
                .setText("DBEdit_Nome", "CAIXA")
                .run([&](ui::Form&) { b.clica(*d); })
                .verify([&](ui::Form&) {
                    EXPECT_EQ(l.Q_Banco->state(), db::DataSetState::Insert);
                    EXPECT_EQ(d->activeControl(), d->DBEdit_Codigo);
                    EXPECT_EQ(l.Q_Banco->fieldByName("NOME").asString(), "CAIXA");
                })
                .close();
            l.F_Banco_Detalhe->NovoRegistro(l.MainTable);
            const std::vector<std::string> vistas = ui.messages();
            // One message is expected per button: a command must stop at the refusal and not check
            // the bank a second time. ORA- begins Oracle's error codes, so its absence shows that
            // the screen refused the bank before the database did.
            EXPECT_EQ(std::count(vistas.begin(), vistas.end(), "Campo Banco precisa ser preenchido."), 1);
            for (const std::string& m : vistas) EXPECT_EQ(m.find("ORA-"), std::string::npos) << m;
        }
    });
    // The test stores no bank itself, so 0 proves that none of the seven buttons wrote one.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.BANCO"), 0);
}

// The field-row buttons save a new type first: one without a description is
// refused with the type's own message and the focus on the description.
TEST_F(Tipos, FieldRowButtonsRefuseATypeWithoutDescription) {
    const char* const botoes[] = {"B_Adiciona", "B_Modifica", "B_Exclui"};
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    // Compared with the count at the end, so the test does not depend on how many types the setup
    // creates.
    const int antes = banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR");
    naLista([&](TF_Banco& l) {
        vaiPara(l, 341);
        noDetalhe(l, [&](TF_Banco_Detalhe& d) {
            TF_TipoCodBar* t = d.F_TipoCodBar;
            for (const char* b : botoes) {
                SCOPED_TRACE(b);
                ui.clearRecords();
                const bool gravaAntes = std::string(b) != "B_Exclui";   // a new type has no row to delete
                if (gravaAntes) ui.onMessage("Campo Descrição precisa ser preenchido.").answer(ui::mrOk);
                ui.onModal("F_TipoCodBar")
                    .click(b)
                    .verify([&](ui::Form&) {
                        // The new type stays in Insert for all three buttons. For the two that
                        // save first, the focus must also go to the empty description.
                        EXPECT_EQ(d.Q_TipoCodBar->state(), db::DataSetState::Insert);
                        if (gravaAntes) {
                            EXPECT_EQ(t->activeControl(), t->DBEdit_Descricao);
                        }
                    })
                    .close();
                d.AdicionaTipo();
                const std::vector<std::string> vistas = ui.messages();
                // B_Exclui is expected to produce no such message, since it does not try to save
                // the type.
                EXPECT_EQ(std::count(vistas.begin(), vistas.end(), "Campo Descrição precisa ser preenchido."),
                          gravaAntes ? 1 : 0);
                for (const std::string& m : vistas) EXPECT_EQ(m.find("ORA-"), std::string::npos) << m;
            }
        });
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TIPO_CODBAR"), antes);
}

TEST_F(Bancos, ADuplicateCodeFailsTheSaveAndKeepsTheTypedValues) {
    fx.banco({.codigo = 341, .nome = "ITAU UNIBANCO"});
    naLista([&](TF_Banco& l) {
        ui.onModal("F_Banco_Detalhe")
            .setText("DBEdit_Codigo", "341")
            .setText("DBEdit_Nome", "OUTRO ITAU")
            .focus("DBEdit_HomePage")   // the code exit takes the stored bank's name ...
            .setText("DBEdit_Nome", "OUTRO ITAU")   // ... and the user types another one
            .click("B_Grava")
            .verify([&](ui::Form&) {
                // The failed save must leave the row open with the typed name and also the default
                // layout, so the user can change the code and save again without retyping the
                // rest.
                EXPECT_TRUE(l.Q_Banco->isEditing());
                EXPECT_EQ(l.Q_Banco->fieldByName("CODIGO_BANCO").asInteger(), 341);
                EXPECT_EQ(l.Q_Banco->fieldByName("NOME").asString(), "OUTRO ITAU");
                EXPECT_EQ(l.Q_Banco->fieldByName("LEIAUTE_PAGFOR").asString(), "CNAB 240");
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        ui.onMessageContaining("").answer(ui::mrOk).always();   // the database's refusal
        l.F_Banco_Detalhe->NovoRegistro(l.MainTable);
    });
    EXPECT_FALSE(ui.messages().empty());
    // There is still one bank with its original name, so the failed insert neither added a second
    // row nor overwrote the stored one.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.BANCO"), 1);
    EXPECT_EQ(coluna(341, "NOME").toString(), "ITAU UNIBANCO");
}

// The bank list walked by the robot on two fixture banks.
TEST_F(Bancos, PasseioDoRoboPelaLista) {
    fx.banco({.codigo = 1, .nome = "BANCO DO BRASIL S.A."});
    fx.banco({.codigo = 237, .nome = "BRADESCO"});
    // The walk runs while the list is shown modally by naLista, with both banks in it.
    naLista([&](TF_Banco& l) { EXPECT_TRUE(framework::testing::PasseioDaTela(l)); });
}

} // namespace
