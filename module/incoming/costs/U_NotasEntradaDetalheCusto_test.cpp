// The invoice cost-distribution row screen over an invoice's cost rows held
// by a stand-in owner: the show gate, the exits of the budget-account,
// cost-object and account edits under both charts, the account taken from
// the budget account, the searches and the save through the owner's cache.
#include "U_NotasEntradaDetalheCusto.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "framework/U_PesquisaGlobal2.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "ui/application.h"
#include "ui/graphics.h"

namespace {

using incoming::testing::CadastroCustos;
using incoming::testing::DonoNotaTeste;

// The refusal texts are written out here and not taken from the program's constants, so changing
// the wording the user sees makes these tests fail. The budget-account text depends on the chart.
const char* const MsgEmpenhoClassico =
    "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não ser "
    "um empenho financeiro! Verifique no cadastro de empenho!";
const char* const MsgEmpenhoUnificado =
    "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como visível para o "
    "módulo financeiro! Verifique o cadastro de Conta Contábil!";
const char* const MsgObjeto = "Objeto Custo não cadastrado ou não permitido para o usuário!";
const char* const MsgInativo = "Objeto de Custo não esta Ativo!!";
const char* const MsgConta = "Conta contábil não cadastrada ou inativa!";

// Runs a step the way the application's event loop would: an exception leaving a handler goes to
// the application's handler, which shows its message. Without this, a refusal would end the test
// instead of producing the message it expects.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Sets up the database, the cost master data and one invoice, then opens the screen on a cost row
// of that invoice. A test usually writes the row with linha, creates an owner and passes its steps
// to abre, typing through digita.
class CustoNota : public framework::testing::TelaTeste {
protected:
    CustoNota() : fx(banco.database()) {
        // The master data comes first because the invoice is created for the company it sets up.
        cad.cria(banco, fx);
        nota = fx.nota({.empresa = cad.empresa});
    }
    // The screen belongs to the application object, which outlives the test, and the search form
    // stays reachable through its global. Both are freed here so that the next test starts without
    // them.
    ~CustoNota() override {
        if (tela) tela->free();
        if (F_PesquisaGlobal2) F_PesquisaGlobal2->free();
    }

    // Leaves exactly one cost row in the table, so a test can call it again for another case. The
    // conta argument is the account's key and not its number: 7 stands for the account numbered
    // 500.
    void linha(const core::Variant& empenho, const core::Variant& objeto, const core::Variant& conta, double valor) {
        banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
        banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                      "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) "
                      "VALUES (1, :1, :2, :3, :4, :5, 'M')",
                      {core::Variant(static_cast<double>(nota.sequencial)), empenho, objeto, conta, core::Variant(valor)});
    }

    // Opens the screen on the owner's current row and runs the steps while it is shown, then
    // cancels it. An earlier screen is freed first, since the table-driven tests call this once
    // per case.
    void abre(DonoNotaTeste& dono, const std::function<void(TF_NotasEntradaDetalheCusto&)>& passos) {
        if (tela) tela->free();
        tela = ui::make<TF_NotasEntradaDetalheCusto>(&ui::application(), &dono);
        // The modal script has to be registered before AlteraRegistro, which shows the form and so
        // needs the steps ready.
        ui.onModal("TF_NotasEntradaDetalheCusto")
            .verify([&](ui::Form&) { passos(*tela); })
            .run([&](ui::Form&) { tela->Cancela(); })
            .close();
        db::Query* q = dono.Q_DistribuicaoCusto.get();
        // Does what the real owner does before handing over a row, so the show puts the focus on
        // the value edit.
        tela->vchecaFormShow = false;
        tela->AlteraRegistro(q);
    }

    // Types into an edit and leaves it for the value edit.
    static void digita(TF_NotasEntradaDetalheCusto& t, ui::data::DBEdit* e, const std::string& texto) {
        e->setFocus();
        e->setText(texto);
        // Moving the focus fires the exit check of the edit. A refusal leaves the focus where it
        // was, which is how the tests recognise it.
        evento([&] { t.DBEdit4->setFocus(); });
    }

    suitedb::testing::Fixture fx;
    CadastroCustos cad;
    suitedb::testing::NotaCriada nota;
    ui::Ptr<TF_NotasEntradaDetalheCusto> tela;
};

// The three codes put in the row would be refused if they were checked, so silence proves that the
// flag holds the checks back. The second half opens the screen properly and shows that 999 is then
// refused.
TEST_F(CustoNota, ExitsCheckNothingUntilTheShowHasRun) {
    linha(core::Variant(500), core::Variant(10), core::Variant(7), 40);
    DonoNotaTeste dono(nota.sequencial, cad.empresa);
    tela = ui::make<TF_NotasEntradaDetalheCusto>(&ui::application(), &dono);
    db::Query& q = *dono.Q_DistribuicaoCusto;
    q.edit();
    q.fieldByName("CODIGO_EMPENHO").setAsFloat(999);
    q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(99);
    q.fieldByName("CONTA").setAsFloat(99);
    ASSERT_FALSE(tela->vchecaFormShow);
    // No message is expected: an unexpected one fails the test.
    tela->DBEdit2Exit(tela->DBEdit2);
    tela->DBEdit1Exit(tela->DBEdit1);
    tela->DBEdit3Exit(tela->DBEdit3);
    q.cancel();

    // Registered only now, so that a message during the direct calls above would still count as
    // unexpected.
    ui.onMessage(MsgEmpenhoClassico).ofType(ui::MsgDlgType::Warning);
    abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
        EXPECT_TRUE(t.vchecaFormShow);
        digita(t, t.DBEdit2, "999");
        EXPECT_EQ(t.activeControl(), t.DBEdit2);
    });
}

// The row starts with cost object 20 in every case, so the expected value shows what the show did
// to it: kept under the classic chart and for 3102, replaced by 10 for 3101, cleared for 3103.
TEST_F(CustoNota, ShowFollowsTheChart) {
    struct Caso {
        bool unificado;
        int empenho;
        bool painelConta;
        bool objetoHabilitado;
        core::Variant objeto;
    };
    const Caso casos[] = {
        {false, 500, true, true, core::Variant(20)},
        {true, 3101, false, false, core::Variant(10)},   // one cost object: filled and disabled
        {true, 3103, false, false, core::Variant()},     // no cost centre: cleared and disabled
        {true, 3102, false, true, core::Variant(20)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.empenho);
        linha(core::Variant(c.empenho), core::Variant(20), core::Variant(), 40);
        // The chart is set before the screen opens because FormShow reads it and sets up the
        // labels, the panel and the cost-object input from it.
        incoming::testing::PlanoUnificado(banco, c.unificado);
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            db::Query& q = *dono.Q_DistribuicaoCusto;
            EXPECT_EQ(t.Panel_Conta->visible(), c.painelConta);
            EXPECT_EQ(t.Label_Empenho->caption(), c.unificado ? "Conta Contábil" : "Empenho");
            EXPECT_EQ(t.DBEdit1->enabled(), c.objetoHabilitado);
            EXPECT_EQ(t.b_ObjetoCusto->enabled(), c.objetoHabilitado);
            EXPECT_EQ(t.DBEdit1->color(), c.objetoHabilitado ? ui::clWindow : ui::clMenu);
            EXPECT_EQ(q.fieldByName("CODIGO_OBJETO_CUSTO").value(), c.objeto);
            // Under the unified chart the account is the code itself.
            if (c.unificado) {
                EXPECT_EQ(q.fieldByName("CONTA").asInteger(), c.empenho);
            }
            // The invoice has 100 to distribute and the row takes 40, which leaves 60, shown with
            // a decimal comma.
            EXPECT_EQ(t.DBText_ADistribuir->caption(), "60,00");
        });
    }
}

// Covers accepted and refused codes under both charts. The two differ in what a refusal leaves in
// CONTA: the unified chart copies the code before validating it, so 3105 stays, while for the
// refused classic codes no account is found and CONTA remains empty.
TEST_F(CustoNota, LeavingTheBudgetAccountEdit) {
    struct Caso {
        bool unificado;
        std::string digitado;
        std::string mensagem;
        std::string descricao;
        std::string conta;   // CONTA afterwards
    };
    const Caso casos[] = {
        {false, "500", "", "MATERIAL DE ESCRITORIO", "500"},   // the account numbered like it
        {false, "530", MsgEmpenhoClassico, "", ""},           // only through a cost object of another user
        {false, "510", MsgEmpenhoClassico, "", ""},           // inactive
        {false, "520", MsgEmpenhoClassico, "", ""},           // not financial
        {false, "600", MsgEmpenhoClassico, "", ""},           // group of another type
        {false, "999", MsgEmpenhoClassico, "", ""},
        {true, "3102", "", "MANUTENCAO", "3102"},
        {true, "3000", MsgEmpenhoUnificado, "", "3000"},      // an account with child accounts
        {true, "3105", MsgEmpenhoUnificado, "", "3105"},      // another company's account
        {true, "9999", MsgEmpenhoUnificado, "", "9999"},
        {true, "", "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado + (c.unificado ? " unified" : " classic"));
        // The row starts without any code, so whatever the test finds afterwards comes from the
        // typing.
        linha(core::Variant(), core::Variant(), core::Variant(), 40);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        // A message is announced only for the refused cases; in the others an unexpected one fails
        // the test.
        if (!c.mensagem.empty()) ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Warning);
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            digita(t, t.DBEdit2, c.digitado);
            db::Query& q = *dono.Q_DistribuicaoCusto;
            EXPECT_EQ(t.activeControl(), c.mensagem.empty() ? t.DBEdit4 : t.DBEdit2);
            EXPECT_EQ(q.fieldByName("DESCRICAO_EMPENHO").asString(), c.descricao);
            EXPECT_EQ(q.fieldByName("CONTA").asString(), c.conta);
            // A refused code stays in the edit for the user to correct.
            EXPECT_EQ(t.DBEdit2->text(), c.digitado);
        });
    }
}

// Separates the two refusals: 30 may be used by the user but is inactive, while 40 is not
// permitted, and this holds under both charts.
TEST_F(CustoNota, LeavingTheCostObjectEdit) {
    struct Caso {
        bool unificado;
        int empenho;
        std::string digitado;
        std::string mensagem;
    };
    const Caso casos[] = {
        {false, 500, "20", ""},
        {false, 500, "30", MsgInativo},   // the user's but inactive: not the permission message
        {false, 500, "40", MsgObjeto},
        {false, 500, "99", MsgObjeto},
        {true, 3102, "20", ""},
        {true, 3106, "50", MsgObjeto},
        {true, 3104, "30", MsgInativo},
        {true, 3104, "40", MsgObjeto},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado + " on " + std::to_string(c.empenho));
        linha(core::Variant(c.empenho), core::Variant(), core::Variant(), 40);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        if (!c.mensagem.empty()) ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Warning);
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            // An account that fills or clears the cost object would disable this edit and leave
            // nothing to type into, so the unified cases use accounts that keep it enabled.
            ASSERT_TRUE(t.DBEdit1->enabled());
            digita(t, t.DBEdit1, c.digitado);
            EXPECT_EQ(t.activeControl(), c.mensagem.empty() ? t.DBEdit4 : t.DBEdit1);
            const std::string descricao = dono.Q_DistribuicaoCusto->fieldByName("DESCRICAO_OBJETO_CUSTO").asString();
            // The description must be filled exactly when no message was expected.
            EXPECT_EQ(descricao.empty(), !c.mensagem.empty());
        });
    }
}

// The cases run in rising order of precedence and their updates stay in the database. In the last
// one the link still names key 5, yet the budget account's own key 4 wins and gives account 3103.
TEST_F(CustoNota, ClassicCostObjectBringsTheBudgetAccountsLedgerAccount) {
    struct Caso {
        const char* preparo;   // what names the account
        int conta, chave;
    };
    const Caso casos[] = {
        {"", 500, 7},   // the account numbered like the budget account
        {"UPDATE VELTA_GER.EMPENHO_CONTA SET CODIGO_CONTA_CONTABIL = 5 WHERE CODIGO_EMPENHO = 500 "
         "AND CODIGO_OBJETO_CUSTO = 20",
         3104, 5},   // its link for the company and cost object
        {"UPDATE VELTA_GER.EMPENHO SET CODIGO_CONTA_CONTABIL = 4 WHERE CODIGO_EMPENHO = 500", 3103, 4},   // its own
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.conta);
        // An empty text means that nothing is prepared, which leaves only the account with the
        // same number to be found.
        if (*c.preparo) banco.executa(c.preparo);
        linha(core::Variant(500), core::Variant(), core::Variant(), 40);
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            // Only the cost object is typed; number, key and description of the account must all
            // follow from it.
            digita(t, t.DBEdit1, "20");
            db::Query& q = *dono.Q_DistribuicaoCusto;
            EXPECT_EQ(q.fieldByName("CONTA").asInteger(), c.conta);
            EXPECT_EQ(q.fieldByName("CODIGO_CONTA_CONTABIL").asInteger(), c.chave);
            EXPECT_FALSE(q.fieldByName("DESCRICAO_CONTA_CONTABIL").asString().empty());
        });
    }
}

// Adds an inactive account of the user's own company, so that 3107 can be refused for being
// inactive and for no other reason.
TEST_F(CustoNota, LeavingTheAccountEdit) {
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                  "ATIVA) VALUES (9, :1, 3107, 'INATIVA', 0)",
                  {core::Variant(cad.empresa)});
    struct Caso {
        std::string digitado;
        int chave;   // 0: refused
    };
    const Caso casos[] = {
        {"3104", 5},   // the company's
        {"3101", 2},   // the head office's: the company is its branch
        {"3105", 0},   // another company's
        {"3000", 0},   // has child accounts
        {"3107", 0},   // inactive
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        linha(core::Variant(500), core::Variant(10), core::Variant(), 40);
        // A key of 0 marks a refused case, which needs the warning announced before the screen
        // opens.
        if (!c.chave) ui.onMessage(MsgConta).ofType(ui::MsgDlgType::Warning);
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            digita(t, t.DBEdit3, c.digitado);
            db::Query& q = *dono.Q_DistribuicaoCusto;
            EXPECT_EQ(t.activeControl(), c.chave ? t.DBEdit4 : t.DBEdit3);
            if (c.chave) {
                EXPECT_EQ(q.fieldByName("CODIGO_CONTA_CONTABIL").asInteger(), c.chave);
            } else {
                // The row began without an account key, so null here means that the refused number
                // wrote none.
                EXPECT_TRUE(q.fieldByName("CODIGO_CONTA_CONTABIL").isNull());
            }
        });
    }
}

// Reads the given column of the open search and sorts it as text, so the expected lists do not
// depend on the query's order. As text, 500 comes after 3106. The query is left past its last row,
// so a caller has to position it again before choosing.
std::vector<std::string> oferecidos(int coluna) {
    std::vector<std::string> r;
    db::Query& q = *F_PesquisaGlobal2->Query1;
    for (q.first(); !q.eof(); q.next()) r.push_back(q.field(coluna).asString());
    std::sort(r.begin(), r.end());
    return r;
}

// Opens a search from its button, compares what is offered and picks one code, which must arrive
// in the row. Codes refused when typed are missing from the lists: accounts 3000 and 3105, and the
// inactive cost object 30. The account search is tried only under the classic chart, since its
// panel is hidden under the other.
TEST_F(CustoNota, SearchesBindTheCompanyAndFillTheRow) {
    // Fills the column the account search displays and sorts by, for example 3.1.3104 for account
    // 3104.
    banco.executa("UPDATE VELTA_FIS.CONTA_CONTABIL SET CLASSIFICACAO = '3.1.' || CONTA");
    struct Caso {
        bool unificado;
        int empenho;
        const char* botao;
        // It is 1 where the description comes first and 0 for the account search, whose code is
        // the first column.
        int coluna;   // of the offered code
        std::vector<std::string> oferta;
        std::string escolha;
        const char* campo;
    };
    const Caso casos[] = {
        {false, 500, "b_empenho", 1, {"500"}, "500", "CODIGO_EMPENHO"},
        {true, 500, "b_empenho", 1, {"3101", "3102", "3103", "3104", "3106", "500"}, "3104", "CODIGO_EMPENHO"},
        {false, 500, "b_ObjetoCusto", 1, {"10", "20"}, "20", "CODIGO_OBJETO_CUSTO"},
        {true, 3102, "b_ObjetoCusto", 1, {"10", "20"}, "10", "CODIGO_OBJETO_CUSTO"},
        {false, 500, "b_ContaContabil", 0, {"3101", "3102", "3103", "3104", "3106", "500"}, "3104", "CONTA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.botao) + " " + std::to_string(c.empenho));
        linha(core::Variant(c.empenho), core::Variant(), core::Variant(), 40);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        ui.onModal("F_PesquisaGlobal2")
            .verify([&](ui::Form&) {
                EXPECT_EQ(oferecidos(c.coluna), c.oferta);
                db::Query& q = *F_PesquisaGlobal2->Query1;
                // Moves to the chosen code after the comparison has run through the list; B_OK
                // then takes the current row.
                q.locate(q.field(c.coluna).fieldName(), core::Variant(std::stod(c.escolha)));
            })
            .click("B_OK");
        DonoNotaTeste dono(nota.sequencial, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheCusto& t) {
            evento([&] { t.find<ui::SpeedButton>(c.botao)->click(); });
            EXPECT_EQ(dono.Q_DistribuicaoCusto->fieldByName(c.campo).asString(), c.escolha);
        });
    }
}

// Follows a new row from the owner's defaults to the table: typed codes, the looked-up account,
// the save button and the owner's cached updates.
TEST_F(CustoNota, NewRowIsSavedThroughTheOwnersCachedUpdates) {
    banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
    DonoNotaTeste dono(nota.sequencial, cad.empresa);
    // What the owner gives a new row.
    dono.Q_DistribuicaoCusto->onNewRecord = [&](db::DataSet& d) {
        d.fieldByName("ID_NOTA_ENTRADA_CUSTO").setAsFloat(1);
        d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(static_cast<double>(nota.sequencial));
        d.fieldByName("ORIGEM").setAsString("M");
        // The table was emptied, so the amount still to distribute is the invoice's full 100 and
        // the new row proposes it.
        d.fieldByName("VALOR").setAsFloat(dono.Q_Total_Custo->fieldByName("A_DISTRIBUIR").asFloat());
    };
    tela = ui::make<TF_NotasEntradaDetalheCusto>(&ui::application(), &dono);
    ui.onModal("TF_NotasEntradaDetalheCusto").verify([&](ui::Form&) {
        TF_NotasEntradaDetalheCusto& t = *tela;
        EXPECT_EQ(dono.Q_DistribuicaoCusto->fieldByName("VALOR").asFloat(), 100.0);
        digita(t, t.DBEdit2, "500");
        digita(t, t.DBEdit1, "20");
        // Saving ends the dialog, so this script has no cancel or close step, unlike the one in
        // abre.
        evento([&] { t.B_Grava->click(); });
    });
    db::Query* q = dono.Q_DistribuicaoCusto.get();
    tela->NovoRegistro(q);
    // Counts in the database and not in the owner's dataset, so a row left in the cache would not
    // pass. Key 7 was never typed; it comes from account 500, found by its number.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE CODIGO_EMPENHO = 500 AND "
                          "CODIGO_OBJETO_CUSTO = 20 AND CODIGO_CONTA_CONTABIL = 7 AND VALOR = 100"),
              1);
}

// The cost line screen walked by the robot on a line of the invoice.
TEST_F(CustoNota, PasseioDoRoboPelaTela) {
    linha(core::Variant(500), core::Variant(10), core::Variant(7), 40);
    DonoNotaTeste dono(nota.sequencial, cad.empresa);
    // The robot may bring up the save question any number of times, so the answer is set for the
    // whole walk; it is No, so that the question does not lead to a save.
    ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
    abre(dono, [&](TF_NotasEntradaDetalheCusto& t) { EXPECT_TRUE(framework::testing::PasseioDaTela(t)); });
}

} // namespace
