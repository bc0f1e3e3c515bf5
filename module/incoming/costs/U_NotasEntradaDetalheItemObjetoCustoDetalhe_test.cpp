// The item cost-object row screen over an item's cost rows held by a stand-in
// owner: the show gate under both charts, the fuel layout, the exits of the
// budget-account and cost-object edits, the searches and the save through
// the owner's cached updates.
#include "U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/U_PesquisaGlobal.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "ui/application.h"

namespace {

using incoming::testing::CadastroCustos;
using incoming::testing::DonoItemTeste;

// Runs code as a user event does: an abort ends it silently, other errors go
// to the application's error handling.
void evento(const std::function<void()>& f) {
    // A refusal leaves an exit handler by throwing. Catching it here and passing it to the
    // application lets the test go on and look at the focus and the row afterwards.
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Each test gets a note with two items, one of ordinary material and one of fuel, and puts its own
// cost rows on one of them. The form is kept as a member because abre replaces it for each case of
// a table.
class ObjetoCustoItem : public framework::testing::TelaTeste {
protected:
    ObjetoCustoItem() : fx(banco.database()) {
        cad.cria(banco, fx);
        nota = fx.nota({.empresa = cad.empresa, .itens = {{.material = cad.material}, {.material = cad.combustivel}}});
    }
    ~ObjetoCustoItem() override {
        // The search dialog lives in a global of its own and is not owned by the fixture, so it is
        // freed here as well; otherwise its state would carry over to the next test.
        if (tela) tela->free();
        if (F_PesquisaGlobal) F_PesquisaGlobal->free();
    }

    // A cost row of the item with the material (warehouse 1).
    void linha(long long material, const core::Variant& empenho, const core::Variant& objeto, double valor) {
        // The fuel quantity is fixed at 12.5 for each row, also for ordinary material, so the fuel
        // layout is decided by the material and not by a quantity being present.
        banco.executa("INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                      "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, "
                      "CODIGO_OBJETO_CUSTO, VALOR, QUANTIDADE_COMBUSTIVEL) VALUES "
                      "(VELTA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL, :1, :2, 1, :3, :4, :5, 12.5)",
                      {core::Variant(static_cast<double>(nota.sequencial)), core::Variant(static_cast<double>(material)),
                       empenho, objeto, core::Variant(valor)});
    }

    // The screen on the owner's current row, `passos` run while it shows.
    void abre(DonoItemTeste& dono, const std::function<void(TF_NotasEntradaDetalheItemObjetoCustoDetalhe&)>& passos,
              bool fecha = true) {
        if (tela) tela->free();
        tela = ui::make<TF_NotasEntradaDetalheItemObjetoCustoDetalhe>(&ui::application(), &dono);
        // The script has to be registered before AlteraRegistro, which shows the form modally: the
        // steps run from inside that call, and abre returns once the form has closed.
        auto& roteiro = ui.onModal("TF_NotasEntradaDetalheItemObjetoCustoDetalhe")
                            .verify([&](ui::Form&) { passos(*tela); });
        // By default the form is cancelled after the steps, so what they typed is not saved. A
        // test that saves passes false, because the save closes the form itself.
        if (fecha) roteiro.run([&](ui::Form&) { tela->Cancela(); }).close();
        db::Query* q = dono.Q_Objeto_Custo_Empenho.get();
        tela->AlteraRegistro(q);
    }

    suitedb::testing::Fixture fx;
    CadastroCustos cad;
    suitedb::testing::NotaCriada nota;
    ui::Ptr<TF_NotasEntradaDetalheItemObjetoCustoDetalhe> tela;
};

TEST_F(ObjetoCustoItem, ShowSetsTheCostObjectInputFromTheAccount) {
    // The row starts with objetoAntes and is read again while the form shows. Equal before and
    // after values mean the account left the cost object alone.
    struct Caso {
        bool unificado;
        int empenho;
        core::Variant objetoAntes;
        core::Variant objetoDepois;
        bool travado;
        const char* rotulo;
    };
    const Caso casos[] = {
        {true, 3101, core::Variant(20), core::Variant(10), true, "Conta Contábil"},   // one listed: filled, locked
        {true, 3103, core::Variant(20), core::Variant(), true, "Conta Contábil"},     // no cost centre: cleared
        {true, 3102, core::Variant(20), core::Variant(20), false, "Conta Contábil"},  // several listed: free
        {true, 500, core::Variant(20), core::Variant(20), false, "Conta Contábil"},   // the company's account
        {false, 3101, core::Variant(20), core::Variant(20), false, "Empenho"},        // classic: nothing decided
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.empenho);
        // The cases share one database, so the previous case's row is removed first; the owner
        // then finds exactly one row.
        banco.executa("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        linha(cad.material, core::Variant(c.empenho), c.objetoAntes, 60);
        // The chart is set before the form is shown because FormShow reads it then.
        incoming::testing::PlanoUnificado(banco, c.unificado);
        DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            db::Query& q = *dono.Q_Objeto_Custo_Empenho;
            EXPECT_EQ(q.fieldByName("CODIGO_OBJETO_CUSTO").value(), c.objetoDepois);
            if (c.objetoDepois.isNull()) {
                EXPECT_TRUE(q.fieldByName("DESCRICAO_OBJETO_CUSTO").isNull());
            }
            // The description is checked where the form filled the cost object by itself: 20 was
            // replaced by 10, and the description has to change with it.
            if (c.unificado && c.travado && !c.objetoDepois.isNull()) {
                EXPECT_EQ(q.fieldByName("DESCRICAO_OBJETO_CUSTO").asString(), "ADMINISTRATIVO");
            }
            EXPECT_EQ(t.DBEdit1->readOnly(), c.travado);
            EXPECT_EQ(t.b_objeto_custo->enabled(), !c.travado);
            EXPECT_EQ(t.Label_Empenho->caption(), c.rotulo);
            // The owner's totals are on show: 60 of the item's 100 distributed.
            EXPECT_GT(dono.atualizacoes, 0);
            // The item is worth 100 and its one row takes 60, which leaves 40 to distribute. The
            // captions carry the decimal comma of the display format.
            EXPECT_EQ(t.DBText_Distribuido->caption(), "60,00");
            EXPECT_EQ(t.DBText_ADistribuir->caption(), "40,00");
        });
    }
}

TEST_F(ObjetoCustoItem, FleetGroupShowsOnlyForFuel) {
    struct Caso {
        bool combustivel;
        bool grupo;
        int altura;
    };
    // The fuel case comes first, so the second has to come out smaller with the group hidden. The
    // client height is 34 less in both: 291 and 206.
    for (const auto& c : {Caso{true, true, 325}, Caso{false, false, 240}}) {
        banco.executa("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        const long long material = c.combustivel ? cad.combustivel : cad.material;
        linha(material, core::Variant(500), core::Variant(10), 50);
        DonoItemTeste dono(nota.sequencial, material, 1, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            EXPECT_EQ(t.MaterialCombustivel(), c.combustivel);
            EXPECT_EQ(t.GroupBox_Frotas->visible(), c.grupo);
            EXPECT_EQ(t.height(), c.altura);
            EXPECT_EQ(t.clientHeight(), c.altura - 34);
        });
    }
}

TEST_F(ObjetoCustoItem, LeavingTheBudgetAccountEdit) {
    // The row starts on budget account 500. A code refused by the permission check must leave that
    // account's description in place, while 510 and 520 pass it and are refused later, when their
    // own description is already written.
    struct Caso {
        bool unificado;
        std::string metodo;
        std::string digitado;
        std::string mensagem;   // "" : accepted
        std::string descricao;  // DESCRICAO_EMPENHO afterwards
    };
    // Account 530 shows what METODO_C changes: refused without it, accepted with it. 3106 and 9999
    // show the unified rule for a code the permission query does not return: refused when the
    // account has several cost objects, let through when there is no account.
    const Caso casos[] = {
        {false, "", "500", "", "MATERIAL DE ESCRITORIO"},
        {false, "", "999", "Empenho não cadastrado ou não permitido para o usuário!", "MATERIAL DE ESCRITORIO"},
        {false, "", "530", "Empenho não cadastrado ou não permitido para o usuário!", "MATERIAL DE ESCRITORIO"},
        {false, "METODO_C", "530", "", "DIRETORIA"},   // only has to exist
        {false, "METODO_C", "999", "Empenho não cadastrado ou não permitido para o usuário!", "MATERIAL DE ESCRITORIO"},
        {false, "", "510", "Empenho Desativado!!", "VIAGENS"},
        {false, "", "520", "Empenho não ativado para Financeiro!!", "ADIANTAMENTOS"},
        {false, "", "", "", "MATERIAL DE ESCRITORIO"},   // empty: nothing checked, description kept
        {true, "", "3102", "", "MANUTENCAO"},
        {true, "", "3106", "Empenho não cadastrado ou não permitido para o usuário!", "MATERIAL DE ESCRITORIO"},
        {true, "", "9999", "", ""},   // no account and no budget account: the owner's save decides
        {true, "", "3105", "", "CONTA DE OUTRA EMPRESA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado + " " + c.metodo + (c.unificado ? " unified" : " classic"));
        banco.executa("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        linha(cad.material, core::Variant(500), core::Variant(10), 60);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        incoming::testing::CalculoFaturamento(banco, c.metodo);
        // Only a case that expects a refusal registers a message, and it has to be a warning with
        // exactly this text.
        if (!c.mensagem.empty()) ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Warning);
        DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            t.DBEdit2->setFocus();
            t.DBEdit2->setText(c.digitado);
            // Moving the focus to another edit is what fires the exit handler; setting the text
            // alone would check nothing.
            evento([&] { t.DBEdit3->setFocus(); });
            db::Query& q = *dono.Q_Objeto_Custo_Empenho;
            // A refusal keeps the user in the edit with the bad code, and an accepted code lets
            // the focus move on to the value.
            EXPECT_EQ(t.activeControl(), c.mensagem.empty() ? t.DBEdit3 : t.DBEdit2);
            EXPECT_EQ(q.fieldByName("DESCRICAO_EMPENHO").asString(), c.descricao);
            EXPECT_TRUE(q.isEditing());
            // A refused code stays as typed.
            EXPECT_EQ(t.DBEdit2->text(), c.digitado);
        });
    }
}

TEST_F(ObjetoCustoItem, LeavingTheCostObjectEdit) {
    struct Caso {
        bool unificado;
        std::string metodo;
        int empenho;
        std::string digitado;
        std::string mensagem;
    };
    // Under the classic chart 40, 99 and 30 fail for different reasons: 40 is not the user's, 99
    // does not exist and 30 is inactive. The first two share one message. 30 is linked and belongs
    // to the user, so it passes the looser statement and reaches the test of the active flag.
    const Caso casos[] = {
        {false, "", 500, "20", ""},
        {false, "", 500, "40", "Objeto Custo não cadastrado ou não permitido para o usuário!"},   // not the user's
        {false, "", 500, "99", "Objeto Custo não cadastrado ou não permitido para o usuário!"},   // does not exist
        {false, "", 500, "30", "Objeto de Custo não esta Ativo!!"},        // the user's, linked, inactive
        {false, "METODO_C", 500, "40", ""},
        {false, "METODO_C", 500, "99", "Objeto Custo não cadastrado ou não permitido para o usuário!"},
        {true, "", 3102, "20", ""},
        {true, "", 3106, "40", "Objeto Custo não cadastrado ou não permitido para o usuário!"},   // account of several cost objects
        {true, "", 3104, "99", "Objeto de Custo não esta Ativo!!"},        // at most one: the code passes, then no row
        {true, "", 3104, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado + " on " + std::to_string(c.empenho));
        banco.executa("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        linha(cad.material, core::Variant(c.empenho), core::Variant(10), 60);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        incoming::testing::CalculoFaturamento(banco, c.metodo);
        if (!c.mensagem.empty()) ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Warning);
        DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            // The check is only meaningful if the user can type here, so a case whose account
            // locks the cost object stops at once instead of giving a misleading result.
            ASSERT_FALSE(t.DBEdit1->readOnly());
            t.DBEdit1->setFocus();
            t.DBEdit1->setText(c.digitado);
            evento([&] { t.DBEdit3->setFocus(); });
            EXPECT_EQ(t.activeControl(), c.mensagem.empty() ? t.DBEdit3 : t.DBEdit1);
            const std::string descricao = dono.Q_Objeto_Custo_Empenho->fieldByName("DESCRICAO_OBJETO_CUSTO").asString();
            if (c.mensagem.empty() && !c.digitado.empty()) {
                EXPECT_FALSE(descricao.empty());
            }
            if (c.digitado.empty()) {
                // The row was created with cost object 10. Leaving the edit empty returns before
                // anything is written, so the description of 10 is still there.
                EXPECT_EQ(descricao, "ADMINISTRATIVO");
            }
        });
    }
}

// The rows the search dialog offers, by the result column.
std::vector<std::string> oferecidos() {
    // Walks the dialog's query to its end, so the caller has to position it again before
    // confirming. Field 1 is the second column, which holds the code in each of the search
    // statements.
    std::vector<std::string> r;
    db::Query& q = *F_PesquisaGlobal->Query;
    for (q.first(); !q.eof(); q.next()) r.push_back(q.field(1).asString());
    return r;
}

TEST_F(ObjetoCustoItem, SearchesOfferWhatTheChartAllowsAndFillTheRow) {
    struct Caso {
        bool unificado;
        int empenho;
        const char* botao;
        std::vector<std::string> oferta;
        std::string escolha;
    };
    // The unified account search offers 3106, although the exit handler refuses it when typed,
    // because that statement does not look at the user's rights. 3105 is absent since it belongs
    // to another company. The choices are therefore codes that also pass the exit check run after
    // the pick.
    const Caso casos[] = {
        {false, 500, "b_empenho", {"500"}, "500"},
        {true, 500, "b_empenho", {"500", "3101", "3102", "3103", "3104", "3106"}, "3102"},
        {false, 500, "b_objeto_custo", {"10", "20"}, "20"},
        {true, 3102, "b_objeto_custo", {"10", "20"}, "20"},
        {true, 3104, "b_objeto_custo", {"10", "20"}, "10"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.botao) + " " + std::to_string(c.empenho));
        banco.executa("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        linha(cad.material, core::Variant(c.empenho), core::Variant(), 60);
        incoming::testing::PlanoUnificado(banco, c.unificado);
        // The dialog opens while the row form is already modal, so its script is registered before
        // abre; it compares the offer, moves to the wanted row and confirms.
        ui.onModal("F_PesquisaGlobal")
            .verify([&](ui::Form&) {
                auto o = oferecidos();
                auto esperado = c.oferta;
                // The search statements have no ORDER BY, so both lists are sorted and only their
                // content is compared.
                std::sort(o.begin(), o.end());
                std::sort(esperado.begin(), esperado.end());
                EXPECT_EQ(o, esperado);
                // The code column has a different title in each statement, so its name is taken
                // from the query by position.
                F_PesquisaGlobal->Query->locate(F_PesquisaGlobal->Query->field(1).fieldName(),
                                                core::Variant(std::stod(c.escolha)));
            })
            .click("B_OK");
        DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
        abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            evento([&] { t.find<ui::SpeedButton>(c.botao)->click(); });
            db::Query& q = *dono.Q_Objeto_Custo_Empenho;
            const char* campo = std::string(c.botao) == "b_empenho" ? "CODIGO_EMPENHO" : "CODIGO_OBJETO_CUSTO";
            EXPECT_EQ(q.fieldByName(campo).asString(), c.escolha);
            const char* descricao = std::string(c.botao) == "b_empenho" ? "DESCRICAO_EMPENHO" : "DESCRICAO_OBJETO_CUSTO";
            // The dialog hands back only a code. A filled description shows that the click went on
            // to run the exit handler.
            EXPECT_FALSE(q.fieldByName(descricao).asString().empty());
        });
    }
}

TEST_F(ObjetoCustoItem, CancelledSearchAndF3OnALockedCostObjectChangeNothing) {
    linha(cad.material, core::Variant(3101), core::Variant(10), 60);
    incoming::testing::PlanoUnificado(banco, true);
    // One answer is scripted although F3 is pressed twice: the first press opens the account
    // search, which is cancelled, and the second must open nothing.
    ui.onModal("F_PesquisaGlobal").click("B_Cancela");
    DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
    abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
        ui::Key f3 = ui::VK_F3;
        t.DBEdit2KeyDown(t.DBEdit2, f3, {});   // the budget-account search always opens
        EXPECT_EQ(dono.Q_Objeto_Custo_Empenho->fieldByName("CODIGO_EMPENHO").asInteger(), 3101);
        // Account 3101 lists a single cost object, which locks the input on show; the second key
        // press below depends on that.
        ASSERT_FALSE(t.b_objeto_custo->enabled());
        t.DBEdit1KeyDown(t.DBEdit1, f3, {});   // locked: no search
    });
}

TEST_F(ObjetoCustoItem, SaveGoesThroughTheOwnersCachedUpdates) {
    linha(cad.material, core::Variant(500), core::Variant(10), 60);
    DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
    abre(
        dono,
        [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
            t.DBEdit3->setFocus();
            t.DBEdit3->setText("75");
            // The count is taken after the typing, so the difference of one belongs to leaving the
            // value edit alone and not to the refresh made on show.
            const int antes = dono.atualizacoes;
            t.DBEdit1->setFocus();
            EXPECT_EQ(dono.atualizacoes, antes + 1);   // leaving the value refreshes the totals
            t.DBEdit1->setText("20");
            // The save starts with the focus still in the cost-object edit, so the 20 just typed
            // has to reach the row as well.
            evento([&] { t.B_Grava->click(); });
        },
        false);
    // The values are read from the table and not from the owner's query, which would show them
    // even if the cached updates had not been applied.
    EXPECT_EQ(banco.valor("SELECT VALOR FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA").toDouble(), 75.0);
    EXPECT_EQ(banco.valor("SELECT CODIGO_OBJETO_CUSTO FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA").toInt(), 20);
    // Nothing may stay in the cache after a successful save, or a later one would send the same
    // change again.
    EXPECT_FALSE(dono.Q_Objeto_Custo_Empenho->updatesPending());
}

TEST_F(ObjetoCustoItem, RefusedSaveRollsBackAndKeepsTheTypedValues) {
    linha(cad.material, core::Variant(500), core::Variant(10), 60);
    DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
    // The owner's row check refuses the post.
    dono.Q_Objeto_Custo_Empenho->beforePost = [](db::DataSet& d) {
        // The limit of 100 lies between the stored 60 and the typed 175, so only the changed row
        // is refused.
        if (d.fieldByName("VALOR").asFloat() > 100) throw core::Exception("Valor acima do item");
    };
    ui.onMessageContaining("Valor acima do item");
    abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
        t.DBEdit3->setFocus();
        t.DBEdit3->setText("175");
        evento([&] { t.B_Grava->click(); });
        EXPECT_TRUE(t.visible());
        // After the refused post the row must still be in edit with 175 in it, so the user can
        // correct the value without typing the rest again.
        EXPECT_TRUE(dono.Q_Objeto_Custo_Empenho->isEditing());
        EXPECT_EQ(dono.Q_Objeto_Custo_Empenho->fieldByName("VALOR").asFloat(), 175.0);
    });
    // The table still holds 60: the refused save wrote nothing, and cancelling the form afterwards
    // did not either.
    EXPECT_EQ(banco.valor("SELECT VALOR FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA").toDouble(), 60.0);
}

// The item's cost object screen walked by the robot on the item's line.
TEST_F(ObjetoCustoItem, PasseioDoRoboPelaTela) {
    // The row has no cost object, so the robot also meets that edit while it is empty.
    linha(cad.material, core::Variant(500), core::Variant(), 60);
    DonoItemTeste dono(nota.sequencial, cad.material, 1, cad.empresa);
    // The robot may bring up the save question more than once, so the answer is registered for
    // each time it appears; answering no keeps the walk from saving.
    ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
    abre(dono, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& t) {
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
    });
}

} // namespace
