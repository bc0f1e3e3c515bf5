/*
 * Tests the older search dialog, where the caller sets the query, ResultField and WordSearch on
 * the form itself, and the shared routine that reorders a grid's query by a column. The dialog
 * tests register a modal script and then call Open, checking the parameter built from the typed
 * text and the values kept in Results. The ordering tests use a bare form with a grid, a data
 * source and a query, and compare the rewritten statement text exactly. They also check that a
 * failed reordering restores the statement and its rows, and that other kinds of dataset are left
 * alone.
 */
#include "U_PesquisaGlobal.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal_test.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using pesquisa_teste::valores;

class PesquisaGlobalTeste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        dialogo = ui::make<TF_PesquisaGlobal>(&ui::application());
        // The search text travels through the :WordSearch parameter. A statement used with
        // WordSearch = true has to contain it.
        dialogo->Query->setSql(
            "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL WHERE DESCRICAO LIKE :WordSearch");
        dialogo->ResultField = 1;
        dialogo->WordSearch = true;
    }
    void TearDown() override { dialogo->free(); }
    TF_PesquisaGlobal* dialogo = nullptr;
};

TF_PesquisaGlobal& d1(ui::Form& f) { return static_cast<TF_PesquisaGlobal&>(f); }

// Typing ends with a line feed that starts the search, after which the focus is in the grid.
// Results keeps every column of the accepted row, counted from 1 by GetResults.
TEST_F(PesquisaGlobalTeste, ModoDePesquisaEResultados) {
    ui.onModal("F_PesquisaGlobal")
        .verify([](ui::Form& f) {
            auto& d = d1(f);
            EXPECT_EQ(d.caption(), "Pesquisa ");
            EXPECT_EQ(d.RG_Modo->itemIndex(), 0);
            EXPECT_TRUE(d.Panel_Pesquisa->visible());
            EXPECT_EQ(d.Query->recordCount(), 5);   // "%%" from the empty text
        })
        .choose("RG_Modo", "Finalizado por")
        .type("E_Pesquisa", " allen \n")
        .verify([](ui::Form& f) {
            auto& d = d1(f);
            // The typed " allen " is trimmed and put in upper case, and the "Finalizado por" mode
            // places the wildcard in front. "%ALLEN" matches just material 5.
            EXPECT_EQ(d.Query->paramByName("WordSearch").asString(), "%ALLEN");
            EXPECT_EQ(d.activeControl(), d.DBGrid1);
        })
        .click("B_OK");
    EXPECT_EQ(dialogo->Open().toInt(), 5);
    ASSERT_EQ(dialogo->Results.size(), 3u);
    EXPECT_EQ(dialogo->GetResults(2).toString(), "PARAFUSO ALLEN");
    EXPECT_EQ(dialogo->GetResults(3).toString(), "7318");
    // Open closes the query before returning, so the values have to be read from Results and not
    // from the query.
    EXPECT_FALSE(dialogo->Query->active());

    // Cancel: Null; the edit starts empty again; the last results stay.
    ui.onModal("F_PesquisaGlobal")
        .verify([](ui::Form& f) { EXPECT_EQ(d1(f).E_Pesquisa->text(), ""); })
        .press(ui::VK_ESCAPE);
    EXPECT_TRUE(dialogo->Open().isNull());
    // A cancelled Open leaves Results alone, so this is still the row accepted in the first
    // session.
    EXPECT_EQ(dialogo->GetResults(1).toInt(), 5);
}

// Without word search the panel and its menu item are off and the statement needs no parameter.
// The double-click goes to the third record in code order, ARRUELA LISA.
TEST_F(PesquisaGlobalTeste, SemPesquisaPorPalavra) {
    dialogo->WordSearch = false;
    dialogo->Query->setSql("SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL ORDER BY CODIGO_MATERIAL");
    ui.onModal("F_PesquisaGlobal")
        .verify([](ui::Form& f) {
            EXPECT_FALSE(d1(f).Panel_Pesquisa->visible());
            EXPECT_FALSE(d1(f).Pesquisar1->enabled());
        })
        .run([](ui::Form& f) { ui::findControl<ui::data::DBGrid>(f, "DBGrid1")->dblClickCell(3, 0); });
    // Setting the field after registering the script is still in time, since the script runs
    // inside Open.
    dialogo->ResultField = 2;
    EXPECT_EQ(dialogo->Open().toString(), "ARRUELA LISA");
}

// The first ordering by a column is ascending and later title clicks alternate. The letter "a"
// occurs in all five descriptions, while "par" leaves the two screws, materials 1 and 5.
TEST_F(PesquisaGlobalTeste, TitulosAlternamAscendenteEDescendente) {
    ui.onModal("F_PesquisaGlobal")
        .type("E_Pesquisa", "a")
        .click("B_Pesquisar")
        .verify([](ui::Form& f) { EXPECT_EQ(d1(f).Query->recordCount(), 5); })
        .setText("E_Pesquisa", "par")
        .click("B_Pesquisar")
        .run([](ui::Form& f) { OrdenaConsultaPorColuna(d1(f).DBGrid1, d1(f).DBGrid1->column(1)); })
        .verify([](ui::Form& f) {
            auto& d = d1(f);
            // The routine rebuilds the statement, so its own WHERE returns in lower case. The
            // trailing comment records the direction within the statement text.
            EXPECT_EQ(d.Query->sql().text(),
                      "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL  where DESCRICAO LIKE "
                      ":WordSearch order by \"DESCRICAO\" ASC /* ORDER ASC */\n");
            // The parameter kept its value.
            EXPECT_EQ(valores(*d.Query, "CODIGO_MATERIAL"), (std::vector<std::string>{"5", "1"}));
        })
        .run([](ui::Form& f) { d1(f).DBGrid1->clickTitle(1); })
        .verify([](ui::Form& f) {
            EXPECT_EQ(valores(*d1(f).Query, "CODIGO_MATERIAL"), (std::vector<std::string>{"1", "5"}));
        })
        .run([](ui::Form& f) { d1(f).DBGrid1->clickTitle(1); })
        .verify([](ui::Form& f) {
            EXPECT_EQ(valores(*d1(f).Query, "CODIGO_MATERIAL"), (std::vector<std::string>{"5", "1"}));
        })
        .click("B_Cancela");
    dialogo->Open();
}

// A data grid of a screen over a query, ordered through the shared routine.
class OrdenaConsultaTeste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        tela = new ui::Form(&ui::application());
        grade = new ui::data::DBGrid(tela);
        grade->setParent(tela);
        consulta.setDatabaseName("Data_Base");
        fonte.setDataSet(&consulta);
        grade->setDataSource(&fonte);
    }
    void TearDown() override {
        // The grid is detached before its form is freed, while the data source, a member of the
        // fixture, still exists.
        grade->setDataSource(nullptr);
        tela->free();
    }
    // Closes the query before replacing its statement, so a case in the loop can follow the one
    // before it.
    void abre(const std::string& sql) {
        consulta.close();
        consulta.setSql(sql);
        consulta.open();
    }
    ui::data::Column* coluna(const std::string& campo) { return grade->columnByField(campo); }

    // Members are destroyed in reverse order, so the data source goes before the query it points
    // to.
    db::Query consulta{"Consulta"};
    db::DataSource fonte;
    ui::Form* tela = nullptr;
    ui::data::DBGrid* grade = nullptr;
};

// The statement's own WHERE and ORDER BY are cut; those of a sub-select, a
// text or a comment (the markers of the wrapped statements) are left alone.
struct OrdenacaoCaso {
    // The name labels failures, sql is the statement opened, and esperado is the text after one
    // ascending ordering without the final line break.
    const char* nome;
    const char* sql;
    const char* esperado;
};

TEST_F(OrdenaConsultaTeste, CortaSoAsClausulasDaPropriaConsulta) {
    // Each case hides a clause word where a plain text search would find it: in comments, in a
    // sub-select, inside a quoted text and in a condition's sub-select. In the third case just the
    // last ORDER BY may go, while 'order by' in the comparison stays.
    const OrdenacaoCaso casos[] = {
        {"marcadores em comentario",
         "SELECT * FROM (\nSELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL\n)\n/* Clausula WHERE */\n"
         "/* Clausula ORDER BY */\n",
         "SELECT * FROM (\nSELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL\n)\n/* Clausula WHERE */\n"
         "/* Clausula ORDER BY */\n order by \"DESCRICAO\" ASC /* ORDER ASC */"},
        {"order by da subconsulta antes do where",
         "SELECT * FROM (SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL ORDER BY CODIGO_MATERIAL) "
         "WHERE CODIGO_MATERIAL >= 2\n",
         "SELECT * FROM (SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL ORDER BY CODIGO_MATERIAL)  where "
         "CODIGO_MATERIAL >= 2 order by \"DESCRICAO\" ASC /* ORDER ASC */"},
        {"texto com as palavras",
         "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL WHERE DESCRICAO <> 'order by' "
         "ORDER BY CODIGO_MATERIAL\n",
         "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL  where DESCRICAO <> 'order by' order by "
         "\"DESCRICAO\" ASC /* ORDER ASC */"},
        {"where em subconsulta da condicao",
         "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL IN "
         "(SELECT CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL > 1)\n",
         "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL  where CODIGO_MATERIAL IN "
         "(SELECT CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL > 1) order by \"DESCRICAO\" ASC "
         "/* ORDER ASC */"},
    };
    for (const OrdenacaoCaso& c : casos) {
        abre(c.sql);
        OrdenaConsultaPorColuna(grade, coluna("DESCRICAO"));
        // The text of the statement list ends with a line break, which the expected strings leave
        // out.
        EXPECT_EQ(consulta.sql().text(), std::string(c.esperado) + "\n") << c.nome;
        EXPECT_TRUE(consulta.active()) << c.nome;
        EXPECT_TRUE(ui.messages().empty()) << c.nome << ": no \"Erro no filtro!\"";
    }
}

TEST_F(OrdenaConsultaTeste, FalhaRestauraAConsultaAnterior) {
    // A grid column whose field the statement does not have: the reordered statement fails.
    const std::string sql =
        "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL >= :MINIMO\n";
    consulta.setSql(sql);
    // With MINIMO = 4 the rows are materials 4 and 5. Seeing them again afterwards proves that the
    // parameter value was restored together with the statement.
    consulta.paramByName("MINIMO").setAsInteger(4);
    consulta.open();
    ui::data::Column* fantasma = grade->addColumn("NAO_EXISTE");
    // The error message is part of the expected behaviour, so it is registered before the call
    // that shows it.
    ui.onMessage("Erro no filtro!").ofType(ui::MsgDlgType::Error);
    OrdenaConsultaPorColuna(grade, fantasma);
    EXPECT_EQ(consulta.sql().text(), sql);
    EXPECT_EQ(valores(consulta, "CODIGO_MATERIAL"), (std::vector<std::string>{"4", "5"}));
}

// An in-memory table has no statement to rewrite. The routine must leave it open and raise no
// error.
TEST_F(OrdenaConsultaTeste, ConjuntoQueNaoEConsultaFicaComoEsta) {
    db::MemTable memoria;
    memoria.addFieldDef("A", db::FieldType::String, 10);
    memoria.open();
    fonte.setDataSet(&memoria);
    OrdenaConsultaPorColuna(grade, grade->column(0));
    EXPECT_TRUE(memoria.active());
    // The in-memory table is local and ends with this test, so the source must point back to the
    // fixture's query before then.
    fonte.setDataSet(&consulta);
}

} // namespace
