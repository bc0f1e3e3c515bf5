/*
 * Tests the list screen against a test database with scripted user actions: command states, the
 * filter round trip, the print title, sorting and the Enter key. The fixture creates a concrete
 * list form, and most tests run their checks while it is shown modally, after its show event has
 * opened the datasets. The row copy is tested without a form. A fake dialog stands behind the
 * filter factory, and tests that replace a shared hook reset it before they end.
 */
#include "C_EntryGrid5.h"

#include <gtest/gtest.h>

#include "routines/Funcoes.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"

namespace {

using framework::testing::TelaTeste;
using framework::testing::TF_ListaSituacao5;

class TF_EntryGrid5Teste : public TelaTeste {
protected:
    void SetUp() override { lista = ui::make<TF_ListaSituacao5>(&ui::application()); }
    // The ui::Ptr reads as null once its object is gone, so a list already released is not freed
    // twice.
    void TearDown() override {
        if (lista) lista->free();
    }
    // The script has to be registered before showModal, which does not return until the script
    // closes the form. The steps therefore run on a visible list, and code after mostra sees it
    // closed but still alive.
    void mostra(std::function<void(TF_ListaSituacao5&)> passos) {
        ui.onModal("F_ListaSituacao5").verify([&](ui::Form&) { passos(*lista); }).close();
        lista->showModal();
    }
    // The order is new, change, delete, print, first for the buttons and then for the menu items,
    // so the second half of an expected vector should mirror the first.
    std::vector<bool> estados(TF_ListaSituacao5& l) {
        return {l.B_Novo->enabled(),  l.B_Altera->enabled(), l.B_Exclui->enabled(), l.B_Print->enabled(),
                l.Novo1->enabled(),   l.Altera1->enabled(),  l.Exclui1->enabled(),  l.Imprime1->enabled()};
    }
    ui::Ptr<TF_ListaSituacao5> lista;
};

TEST_F(TF_EntryGrid5Teste, ListaVaziaDesligaOsComandosDaLinha) {
    mostra([&](TF_ListaSituacao5& l) {
        EXPECT_TRUE(Funcoes::ListaCriada);
        // With no rows just the new command stays on, at position 0 for the button and 4 for the
        // menu item.
        EXPECT_EQ(estados(l), (std::vector<bool>{true, false, false, false, true, false, false, false}));
        EXPECT_TRUE(l.Q_Criterio_Filtro2->active());
        EXPECT_EQ(banco.programaAtual(), "F_LISTASITUACAO5");
    });
    EXPECT_FALSE(lista->Q_Criterio_Filtro2->active()) << "closing closes the criteria";
}

TEST_F(TF_EntryGrid5Teste, ComLinhasOsDireitosDecidem) {
    framework::testing::InsereSituacoes(banco);
    // A 1 withholds a right: with rows present, new and delete go off while change and print stay
    // on.
    banco.direitos("F_ListaSituacao5", 1, 1, 1);
    mostra([&](TF_ListaSituacao5& l) {
        // The update right does not disable B_Altera in this family.
        EXPECT_EQ(estados(l), (std::vector<bool>{false, true, false, true, false, true, false, true}));
    });
    // The same form is shown again, so this also checks that the rights are read afresh on each
    // show and not just on the first.
    banco.direitos("F_ListaSituacao5", 0, 0, 0);
    mostra([&](TF_ListaSituacao5& l) {
        EXPECT_EQ(estados(l), (std::vector<bool>{true, true, true, true, true, true, true, true}));
        // A hidden button keeps its state; the others follow the rows.
        l.B_Exclui->setVisible(false);
        // No call refreshes the buttons directly; reopening on an empty result fires afterOpen,
        // which does it. B_Exclui was enabled when it was hidden, so it must still be enabled
        // afterwards.
        l.MainTable->close();
        l.MainTable->setSql(std::string(framework::testing::SQL_Situacao) + " WHERE 1 = 0");
        l.MainTable->open();
        EXPECT_TRUE(l.B_Exclui->enabled());
        EXPECT_FALSE(l.B_Altera->enabled());
    });
}

TEST_F(TF_EntryGrid5Teste, ExclusaoNaListaReativaOsBotoes) {
    framework::testing::InsereSituacoes(banco);
    ui.onModal("F_ListaSituacao5")
        .verify([&](ui::Form&) {
            lista->MainTable->last();
        })
        .close();
    lista->showModal();
    // Deleting every row in the cache leaves the row commands off.
    lista->MainTable->open();
    while (!lista->MainTable->isEmpty()) lista->MainTable->remove();
    // Removing the last row fires afterDelete with the dataset empty, which turns off the button
    // and then its menu item. Closing the form leaves MainTable usable, so this works after
    // showModal has returned.
    EXPECT_FALSE(lista->B_Altera->enabled());
    EXPECT_FALSE(lista->Exclui1->enabled());
}

TEST(CopiaRegistros, CopiaCadaLinhaPorPosicao) {
    framework::testing::BancoTeste banco;
    framework::testing::InsereSituacoes(banco);
    db::Query origem, destino;
    origem.setDatabaseName("Data_Base");
    origem.setSql("SELECT CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA");
    origem.open();
    destino.setDatabaseName("Data_Base");
    // The column names A and B differ from those of the source, so the copy can succeed by
    // position alone.
    destino.setSql("SELECT rpad(' ', 3) A, rpad(' ', 60) B FROM DUAL WHERE 1 = 0");
    destino.setCachedUpdates(true);
    destino.open();
    // This old cached row must vanish when the copy reopens the target: three source rows must
    // give a count of 3, not 4.
    destino.append();
    destino.field(0).setValue(core::Variant("velho"));
    destino.post();
    CopiaRegistros(destino, origem);
    ASSERT_EQ(destino.recordCount(), 3);
    destino.first();
    EXPECT_EQ(destino.field(0).asString(), "00");
    destino.last();
    EXPECT_EQ(destino.field(1).asString(), "Isenta");
}

// ---------------------------------------------------------------- criteria filter

class FiltroCriterioFalso : public ui::Form, public IFiltroGlobal2 {
    VELTA_UI_CLASS("TF_FiltroCriterioFalso", ui::Form)
public:
    // The select repeats the five criteria columns in the screen's order, because rows are
    // exchanged with it by position.
    explicit FiltroCriterioFalso(ui::Component* owner) : ui::Form(owner) {
        q.setDatabaseName("Data_Base");
        q.setCachedUpdates(true);
        q.setSql("select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, rpad(' ',40) valor1, "
                 "rpad(' ',40) valor2 from dual where 1 = 0");
        upd.modifySql().setText("/* alterar */");
        upd.insertSql().setText("/* inserir */");
        upd.deleteSql().setText("/* excluir */");
        upd.setDataSet(&q);
    }
    db::Query& GetQ_Criterio() override { return q; }
    void Filtro(db::Query*& tabela) override {
        linhasRecebidas = q.recordCount();
        // Cancelling returns before any change, so ok stays false and neither the criteria nor the
        // table is touched.
        if (!confirma) return;
        q.append();
        q.fieldByName("CONECTOR").setAsString("E");
        q.fieldByName("CAMPO").setAsString("CODIGO_TIPO_TRIBUTACAO");
        q.fieldByName("OPERADOR").setAsString("IGUAL");
        q.fieldByName("VALOR1").setAsString("2");
        q.post();
        // The fake keeps the interface's contract: it installs the statement in the table and
        // reopens it itself, with the parameter set before the open. Just then does it report
        // success through ok.
        tabela->close();
        tabela->setSql(std::string(framework::testing::SQL_Situacao) + "\n/* Clausula WHERE */\nWHERE CODIGO_TIPO_TRIBUTACAO = :P1");
        tabela->paramByName("P1").setAsString("2");
        tabela->open();
        ok = true;
    }
    bool GetOK() const override { return ok; }

    db::Query q;
    db::UpdateSql upd;
    bool confirma = true;
    bool ok = false;
    int linhasRecebidas = -1;
};

TEST_F(TF_EntryGrid5Teste, FiltroDeCriteriosGuardaAsLinhasQuandoConfirmado) {
    framework::testing::InsereSituacoes(banco);
    bool confirma = true;
    std::vector<int> recebidas;
    ui::Ptr<FiltroCriterioFalso> dialogo;
    // The lambda captures locals of this test by reference, so the factory must be cleared before
    // they go out of scope.
    FabricaFiltroGlobal2() = [&](ui::Component* owner) {
        EXPECT_EQ(owner, lista.get());
        auto* f = ui::make<FiltroCriterioFalso>(owner);
        f->confirma = confirma;
        // This pointer does not keep the dialog alive; it turns null on release, which lets the
        // test see that the click handler let go of it.
        dialogo = f;
        return f;
    };
    mostra([&](TF_ListaSituacao5& l) {
        l.B_Filtro->click();
        EXPECT_FALSE(dialogo) << "released";
        // The screen started with no criteria and the fake added one, so one row comes back. The
        // new statement keeps the single situation whose CODIGO_TIPO_TRIBUTACAO is 2.
        EXPECT_EQ(l.Q_Criterio_Filtro2->recordCount(), 1);
        EXPECT_EQ(l.MainTable->recordCount(), 1);
        EXPECT_EQ(l.F_FiltroGlobal2, nullptr);

        // The next filter starts from the kept rows; a cancelled one keeps them.
        confirma = false;
        // The new dialog is given the one kept row and cancels. GetOK is false, so nothing is
        // copied back and the count stays 1.
        l.B_Filtro->click();
        EXPECT_EQ(l.Q_Criterio_Filtro2->recordCount(), 1);
    });
    FabricaFiltroGlobal2() = nullptr;
}

TEST_F(TF_EntryGrid5Teste, ImpressaoTraduzOTitulo) {
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setName("DBGrid1");
    grade->setParent(lista.get());
    grade->setDataSource(lista->DS_MainTable);
    lista->Grid = grade;
    std::vector<PedidoListagem> pedidos;
    // Replacing the print hook captures the request, so the title can be checked without printing.
    // The handler is called directly, without showing the form.
    ImpressaoListagem() = [&](const PedidoListagem& p) { pedidos.push_back(p); };
    lista->siLang_F_EntryGrid5->setActiveLanguage(3);
    lista->B_PrintClick(lista->B_Print);
    ImpressaoListagem() = nullptr;
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Titulo, "ReportSituações Tributárias");
    EXPECT_TRUE(pedidos[0].Listagem5);
}

TEST_F(TF_EntryGrid5Teste, CliqueTituloPoeMarcadoresUmaVez) {
    framework::testing::InsereSituacoes(banco);
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setParent(lista.get());
    grade->setDataSource(lista->DS_MainTable);
    mostra([&](TF_ListaSituacao5& l) {
        // Two sorts in a row check that the second rewrites the statement left by the first
        // instead of adding to it.
        l.CliqueTitulo(grade->columnByField("DESCRICAO"));
        l.CliqueTitulo(grade->columnByField("CODIGO_SITUACAO_TRIBUTARIA"));
        const db::SqlLines& sql = l.MainTable->sql();
        // Equal first and last positions mean the marker does not occur twice.
        EXPECT_EQ(sql.indexOf("/* Clausula WHERE */"), sql.lastIndexOf("/* Clausula WHERE */"));
        EXPECT_EQ(sql.line(sql.count() - 1), "ORDER BY \"CODIGO_SITUACAO_TRIBUTARIA\"");
        l.MainTable->first();
        EXPECT_EQ(l.MainTable->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "00");
    });
}

TEST_F(TF_EntryGrid5Teste, CliqueTituloCxGridInverteADirecaoDaColunaFocada) {
    framework::testing::InsereSituacoes(banco);
    auto* grade = new ui::data::Grid(lista.get());
    grade->setName("cxGrid1");
    grade->setParent(lista.get());
    auto* visao = grade->createView("cxGrid1DBTableView1");
    visao->setDataSource(lista->DS_MainTable);
    ui::data::GridColumn* descricao = visao->createColumn("cxGrid1DBTableView1DESCRICAO");
    descricao->setFieldName("DESCRICAO");
    // The handler sorts by the view's focused column and ignores its column argument, so the focus
    // has to be set here.
    visao->setFocusedColumn(descricao);
    mostra([&](TF_ListaSituacao5& l) {
        // The column has no sort order yet, so the first click gives ASC.
        l.CliqueTituloCxGrid(visao, descricao);
        EXPECT_EQ(l.MainTable->sql().line(l.MainTable->sql().count() - 1), "ORDER BY \"DESCRICAO\" ASC");
        // The handler does not update the column's sort order, so the test sets it to make the
        // next click turn to DESC.
        descricao->setSortOrder(ui::data::SortOrder::Ascending);
        // The grid control itself names the screen's view through its active view.
        l.CliqueTituloCxGrid(grade, descricao);
        EXPECT_EQ(l.MainTable->sql().line(l.MainTable->sql().count() - 1), "ORDER BY \"DESCRICAO\" DESC");
        l.MainTable->first();
        // Code "00" has the description that sorts last, so descending order puts it first.
        EXPECT_EQ(l.MainTable->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "00");
    });
}

TEST_F(TF_EntryGrid5Teste, EnterNaGradeAvancaAColunaEDaUltimaVoltaAPrimeira) {
    framework::testing::InsereSituacoes(banco);
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setName("DBGrid1");
    grade->setParent(lista.get());
    grade->setTabStop(true);
    grade->setDataSource(lista->DS_MainTable);
    std::vector<int> colunas;
    ui.onModal("F_ListaSituacao5")
        .focus("DBGrid1")
        .verify([&](ui::Form&) { grade->setSelectedIndex(0); })
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) { colunas.push_back(grade->selectedIndex()); })
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) { colunas.push_back(grade->selectedIndex()); })
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) {
            colunas.push_back(grade->selectedIndex());
            // Enter must stay within the grid and not move the focus to another control.
            EXPECT_TRUE(grade->focused());
        })
        .close();
    lista->showModal();
    // From column 0, three presses give 1, 2 and then 0: the grid has three columns, and the last
    // one wraps to the first.
    EXPECT_EQ(colunas, (std::vector<int>{1, 2, 0}));
}

} // namespace
