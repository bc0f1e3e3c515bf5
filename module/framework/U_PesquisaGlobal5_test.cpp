/*
 * Tests the single-result search dialog, whose Open takes the statement, the result and default
 * fields, the operator, the style and the ordering column, and returns the chosen value or Null.
 * Each modal script is registered before Open and inspects the form while it is shown. The checks
 * rest on the fixture's five materials, so the expected codes follow from their descriptions and
 * the requested order. They cover initial selections, automatic acceptance of one row, hidden
 * ROWID, the simple style and the ways an ordering column can be named.
 */
#include "U_PesquisaGlobal5.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal_test.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using pesquisa_teste::valores;

// Field positions in Open count from 1 over this list: 1 is CODIGO_MATERIAL, 2 is DESCRICAO and 3
// is NCM.
const std::string SQL_MATERIAL = "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL";

class PesquisaGlobal5Teste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        dialogo = ui::make<TF_PesquisaGlobal5>(&ui::application());
    }
    void TearDown() override { dialogo->free(); }
    TF_PesquisaGlobal5* dialogo = nullptr;
};

TF_PesquisaGlobal5& d5(ui::Form& f) { return static_cast<TF_PesquisaGlobal5&>(f); }

// Checks the state before any search: operator 1 is "Iniciado", default field 2 is DESCRICAO, and
// searching stays disabled while the edit is empty.
TEST_F(PesquisaGlobal5Teste, PreSelecaoOrdemInicialECancela) {
    ui.onModal("F_PesquisaGlobal5")
        .verify([](ui::Form& f) {
            auto& d = d5(f);
            EXPECT_EQ(d.CB_Operador->text(), "Iniciado");
            EXPECT_EQ(d.CB_Campo->text(), "DESCRICAO");
            EXPECT_EQ(d.tag(), 1);
            EXPECT_EQ(d.activeControl(), d.E_Pesquisa);
            EXPECT_FALSE(d.B_Localizar->enabled());
            EXPECT_EQ(d.Query1->sql().lines().back(), "ORDER BY \"DESCRICAO\"");
            // Ordered by description the rows are ARRUELA (3), CHAPA (4), PARAFUSO ALLEN (5),
            // PARAFUSO SEXTAVADO (1) and PORCA (2).
            EXPECT_EQ(valores(*d.Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"3", "4", "5", "1", "2"}));
        })
        .click("B_Cancela");
    // The blanks round the ordering name must not stop it from matching the column. Cancelling
    // gives a Null variant.
    EXPECT_TRUE(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch, " DESCRICAO ").isNull());
}

// One match closes the dialog without B_OK. The lower-case "chapa" finds the upper-case
// description, and result field 2 returns that description instead of the code.
TEST_F(PesquisaGlobal5Teste, UmaLinhaEncontradaEAceitaSemClique) {
    ui.onModal("F_PesquisaGlobal5")
        .type("E_Pesquisa", "chapa")
        .verify([](ui::Form& f) { EXPECT_TRUE(d5(f).B_Localizar->enabled()); })
        .click("B_Localizar");
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 2, 2, 1, pgWordSearch, "").toString(), "CHAPA DE ACO");
}

// Two matches keep the dialog open, with the focus moved to the grid on the first row. The first
// Return therefore searches and the second, now in the grid, accepts.
TEST_F(PesquisaGlobal5Teste, DuasLinhasFicamAbertasNaPrimeira) {
    ui.onModal("F_PesquisaGlobal5")
        .type("E_Pesquisa", "parafuso")
        .press(ui::VK_RETURN)   // the edit's own menu item "Localizar"
        .verify([](ui::Form& f) {
            auto& d = d5(f);
            EXPECT_EQ(d.modalResult(), ui::mrNone);
            EXPECT_EQ(d.Query1->recordCount(), 2);
            EXPECT_EQ(d.Query1->recNo(), 1);
            EXPECT_EQ(d.activeControl(), d.DBGrid1);
        })
        .run([](ui::Form& f) { d5(f).Query1->next(); })
        .press(ui::VK_RETURN);
    // Ordering by code puts material 1 before material 5, so a single next() reaches 5.
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch, "CODIGO_MATERIAL").toInt(), 5);
}

// ROWID is missing from the field list and the visible columns but still takes position 1 in the
// numbers the caller passes. Result field 2 is therefore CODIGO_MATERIAL and default field 3 is
// DESCRICAO.
TEST_F(PesquisaGlobal5Teste, RowidEscondidoMasContado) {
    const std::string sql = "SELECT ROWID, CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL";
    ui.onModal("F_PesquisaGlobal5")
        .verify([](ui::Form& f) {
            auto& d = d5(f);
            EXPECT_EQ(d.CB_Campo->items().indexOf("ROWID"), -1);
            EXPECT_EQ(d.CB_Campo->items().count(), 2);
            EXPECT_EQ(d.CB_Campo->text(), "DESCRICAO");   // DefaultField 3 counts ROWID
            ui::data::Column* c = d.DBGrid1->columnByField("ROWID");
            // Leaving the column out of the grid and adding it hidden are both accepted.
            EXPECT_TRUE(c == nullptr || !c->visible());
            for (int i = 0; i < d.DBGrid1->columnCount(); ++i) {
                if (d.DBGrid1->column(i)->visible()) {
                    EXPECT_NE(d.DBGrid1->column(i)->fieldName(), "ROWID");
                }
            }
        })
        .setText("E_Pesquisa", "arruela")
        .click("B_Localizar");
    EXPECT_EQ(dialogo->Open(sql, 2, 3, 3, pgWordSearch, "").toInt(), 3);
}

// With pgSingle there is no search panel, so the focus starts in the grid and Return accepts the
// first row at once.
TEST_F(PesquisaGlobal5Teste, EstiloSimplesFocaAGrade) {
    ui.onModal("F_PesquisaGlobal5")
        .verify([](ui::Form& f) {
            auto& d = d5(f);
            EXPECT_EQ(d.tag(), 0);
            EXPECT_FALSE(d.Panel_Pesquisa->visible());
            EXPECT_FALSE(d.B_Localizar->visible());
            EXPECT_FALSE(d.Localizar1->enabled());
            EXPECT_EQ(d.activeControl(), d.DBGrid1);
        })
        .press(ui::VK_RETURN);
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgSingle, "").toInt(), 1);
}

// The screens name the ordering column as the caller's list gives it a
// caption, in double quotes, or by the table's column the caption stands
// for: each orders the wrapped statement by the caption.
TEST_F(PesquisaGlobal5Teste, ColunaDeOrdenacaoPeloTituloEntreAspasOuPelaColunaDaTabela) {
    // Two columns have accented captions and NCM has none. The table's own name, a qualified name
    // and the caption, with or without quotes, must all lead to the quoted caption.
    const std::string sql = "SELECT M.CODIGO_MATERIAL \"Código\", DESCRICAO \"Descrição\", NCM FROM VELTA_MAT.MATERIAL M";
    struct Caso {
        const char* ordem;
        const char* linha;
    } casos[] = {
        {"DESCRICAO", "ORDER BY \"Descrição\""},
        {"\"Descrição\"", "ORDER BY \"Descrição\""},
        {"Descrição", "ORDER BY \"Descrição\""},
        {"CODIGO_MATERIAL", "ORDER BY \"Código\""},
        {"M.CODIGO_MATERIAL", "ORDER BY \"Código\""},
        {" \"Código\" ", "ORDER BY \"Código\""},
        {"ncm", "ORDER BY \"NCM\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ordem);
        ui.onModal("F_PesquisaGlobal5")
            .verify([&](ui::Form& f) {
                auto& d = d5(f);
                EXPECT_EQ(d.Query1->sql().lines().back(), c.linha);
                // An active query shows that the database accepted the ORDER BY, beyond the text
                // being as expected.
                EXPECT_TRUE(d.Query1->active());
            })
            .click("B_Cancela");
        EXPECT_TRUE(dialogo->Open(sql, 1, 2, 1, pgWordSearch, c.ordem).isNull());
    }
    ui.onModal("F_PesquisaGlobal5")
        .verify([&](ui::Form& f) {
            // The wrapped statement exposes the caption as its field name, hence "Código". The
            // codes follow the same description order as in the first test.
            EXPECT_EQ(valores(*d5(f).Query1, "Código"), (std::vector<std::string>{"3", "4", "5", "1", "2"}));
        })
        .click("B_Cancela");
    dialogo->Open(sql, 1, 2, 1, pgWordSearch, "DESCRICAO");
}

TEST_F(PesquisaGlobal5Teste, ColunaDeOrdenacaoForaDaConsultaERecusada) {
    // An ordering text that names no column of the statement raises an error instead of returning
    // Null. It is refused before the query opens, and no modal session is registered for it.
    EXPECT_THROW(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch, "ATIVO\" DESC, \"NCM"), std::exception);
    EXPECT_FALSE(dialogo->Query1->active());
}

} // namespace
