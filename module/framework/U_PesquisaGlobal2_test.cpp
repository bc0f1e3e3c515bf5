/*
 * Drives the second search dialog through scripted modal sessions against a small material table,
 * and checks the predicate builder on its own. Each session is registered before Open is called,
 * because Open blocks in the modal loop while the script types, clicks and inspects the form. The
 * checks look at the rewritten statement lines, the rows listed and the value Open returns.
 * Several tests open the same dialog more than once to show what is kept and what starts afresh.
 */
#include "U_PesquisaGlobal2.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal_test.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using pesquisa_teste::valores;

// The calls to Open count these columns from 1: result column 1 is the code, 2 the description and
// 3 the NCM. Kept on one line, the text is also a single entry in the expected statement lines.
const std::string SQL_MATERIAL = "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL";

class PesquisaGlobal2Teste : public pesquisa_teste::DadosPesquisa {
protected:
    // The base set-up runs first, so the test data is in place before the dialog and its query are
    // created.
    void SetUp() override {
        DadosPesquisa::SetUp();
        dialogo = ui::make<TF_PesquisaGlobal2>(&ui::application());
    }
    void TearDown() override { dialogo->free(); }
    TF_PesquisaGlobal2* dialogo = nullptr;
};

// Dereferences the lookup directly, so it is meant for forms that do have a DBGrid1.
ui::data::DBGrid& grade(ui::Form& f) { return *ui::findControl<ui::data::DBGrid>(f, "DBGrid1"); }

TEST_F(PesquisaGlobal2Teste, PreSelecaoECancelaDevolveNull) {
    // Here "ui." is the object that scripts the dialogs, while "ui::" still names the namespace,
    // because a name before "::" is looked up among namespaces and types.
    ui.onModal("F_PesquisaGlobal2")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_EQ(d.caption(), "Pesquisa ");
            EXPECT_EQ(d.CB_Operador->text(), "Contendo");
            EXPECT_EQ(d.CB_Campo->text(), "DESCRICAO");
            EXPECT_EQ(d.CB_Campo->items().count(), 3);
            EXPECT_TRUE(d.Panel_Pesquisa->visible());
            EXPECT_TRUE(d.Pesquisar1->enabled());
            EXPECT_EQ(d.activeControl(), d.E_Pesquisa);
            // The full list shows at once.
            EXPECT_EQ(d.Query1->recordCount(), 5);
            // Opening alone adds no condition and no ordering: the five lines are the wrapper
            // around the caller's text and the two bare markers.
            EXPECT_EQ(d.Query1->sql().lines(),
                      (std::vector<std::string>{"SELECT * FROM (", SQL_MATERIAL, ")", "/* Clausula WHERE */",
                                                "/* Clausula ORDER BY */"}));
        })
        .press(ui::VK_ESCAPE);
    // The arguments after the statement are result column 1, default field 2 (DESCRICAO) and
    // default operator 1 (Contendo), which the script above finds preselected.
    EXPECT_TRUE(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch).isNull());
    // The query is closed after a cancelled session as well.
    EXPECT_FALSE(dialogo->Query1->active());
}

TEST_F(PesquisaGlobal2Teste, TextoComAspasViajaComoParametro) {
    ui.onModal("F_PesquisaGlobal2")
        .type("E_Pesquisa", "d'agua")
        .click("B_Pesquisar")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_EQ(valores(*d.Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"2"}));
            EXPECT_EQ(d.Query1->sql()[4], "WHERE Upper(\"DESCRICAO\") LIKE :PESQUISA_VALOR");
            EXPECT_EQ(d.Query1->paramByName("PESQUISA_VALOR").asString(), "%D'AGUA%");
        })
        .click("B_OK");
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch).toInt(), 2);
    // All five rows are still there, so the quoted text did nothing beyond filtering.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.MATERIAL"), 5);
}

TEST_F(PesquisaGlobal2Teste, OperadoresEModosDeCaixa) {
    struct Caso {
        std::string operador, modo, texto;
        std::vector<std::string> codigos;
    };
    // The expected codes pin down the edge cases. " lisa " matches because the value is trimmed,
    // and "ALLEN" matches in lower-case mode because value and column are both converted. "allen"
    // finds nothing when compared as typed. An empty text matches no row with "=", but all five
    // with Contendo, whose pattern becomes "%%".
    const std::vector<Caso> casos = {
        {"Iniciado", "RB_Maiusculas", "parafuso", {"1", "5"}},
        {"Finalizado", "RB_Maiusculas", " lisa ", {"3"}},
        {"Contendo", "RB_Minusculas", "ALLEN", {"5"}},
        {"Contendo", "RB_Identico", "allen", {}},
        {"=", "RB_Identico", "CHAPA DE ACO", {"4"}},
        {"=", "RB_Maiusculas", "", {}},
        {"Contendo", "RB_Maiusculas", "", {"1", "2", "3", "4", "5"}},
        {">=", "RB_Identico", "P", {"1", "2", "5"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.operador + " " + c.modo + " [" + c.texto + "]");
        // One dialog serves all cases and keeps its controls between openings, so each script sets
        // text, operator and case mode explicitly.
        ui.onModal("F_PesquisaGlobal2")
            .setText("E_Pesquisa", c.texto)
            .choose("CB_Operador", c.operador)
            .check(c.modo)
            .click("B_Pesquisar")
            .verify([&](ui::Form& f) {
                EXPECT_EQ(valores(*static_cast<TF_PesquisaGlobal2&>(f).Query1, "CODIGO_MATERIAL"), c.codigos);
            })
            .click("B_Cancela");
        dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch);
    }
    // The case mode and the text stay from one use to the next; the list is full again.
    ui.onModal("F_PesquisaGlobal2")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_TRUE(d.RB_Identico->checked());
            // "P" was typed by the last case of the table. The text survives, but the condition
            // built from it does not, so the list has five rows again.
            EXPECT_EQ(d.E_Pesquisa->text(), "P");
            EXPECT_EQ(d.Query1->recordCount(), 5);
        })
        .click("B_Cancela");
    dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch);
}

TEST_F(PesquisaGlobal2Teste, TituloOrdenaEAPesquisaMantemAOrdem) {
    // Title positions count from 0 here, so 1 is DESCRICAO, whereas Open counts columns from 1.
    ui.onModal("F_PesquisaGlobal2")
        .run([](ui::Form& f) { grade(f).clickTitle(1); })
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_EQ(d.Query1->sql().lines().back(), "ORDER BY \"DESCRICAO\"");
            EXPECT_EQ(valores(*d.Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"3", "4", "5", "1", "2"}));
        })
        .run([](ui::Form& f) { grade(f).clickTitle(1); })   // no toggle: still ascending
        .setText("E_Pesquisa", "PA")
        .choose("CB_Operador", "Iniciado")
        .check("RB_Maiusculas")
        .click("B_Pesquisar")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            // Seven lines: three for the wrapped statement, then each marker followed by its
            // clause. The search replaced the lines between the markers and left the ordering
            // below them.
            EXPECT_EQ(d.Query1->sql().count(), 7);
            EXPECT_EQ(valores(*d.Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"5", "1"}));
        })
        .run([](ui::Form& f) { grade(f).clickTitle(0); })
        .verify([](ui::Form& f) {
            // The search condition and its value survive the new ordering.
            EXPECT_EQ(valores(*static_cast<TF_PesquisaGlobal2&>(f).Query1, "CODIGO_MATERIAL"),
                      (std::vector<std::string>{"1", "5"}));
        })
        .click("B_Cancela");
    dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch);
    // The next opening starts again from the caller's text.
    ui.onModal("F_PesquisaGlobal2")
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_PesquisaGlobal2&>(f).Query1->sql().count(), 5); })
        .click("B_Cancela");
    dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgWordSearch);
}

TEST_F(PesquisaGlobal2Teste, TeclasDaPesquisaEDaGrade) {
    ui.onModal("F_PesquisaGlobal2")
        .type("E_Pesquisa", "chapa\n")   // Enter in the edit searches and goes to the grid
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_EQ(d.activeControl(), d.DBGrid1);
            EXPECT_EQ(d.Query1->recordCount(), 1);
        })
        .press(ui::VK_RETURN);   // Enter in the grid accepts
    // Result column 2 returns the description of the one row found by "chapa".
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 2, 2, 1, pgWordSearch).toString(), "CHAPA DE ACO");

    // The edit still holds "chapa" from the first session while Open lists all rows again, so a
    // count of 1 shows that F3 searched, even with the focus on the grid.
    ui.onModal("F_PesquisaGlobal2")
        .focus("DBGrid1")
        .press(ui::VK_F3)
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_PesquisaGlobal2&>(f).Query1->recordCount(), 1); })
        .run([](ui::Form& f) { grade(f).dblClickCell(1, 0); });
    // The double click accepts the row, and the value returned comes from result column 3
    // whichever cell was clicked.
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 3, 2, 1, pgWordSearch).toString(), "7208");
}

TEST_F(PesquisaGlobal2Teste, EstiloSimplesEscondeAPesquisa) {
    ui.onModal("F_PesquisaGlobal2")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            EXPECT_FALSE(d.Panel_Pesquisa->visible());
            EXPECT_FALSE(d.B_Pesquisar->visible());
            EXPECT_FALSE(d.Pesquisar1->enabled());
        })
        .run([](ui::Form& f) { static_cast<TF_PesquisaGlobal2&>(f).Query1->last(); })
        .click("B_OK");
    EXPECT_EQ(dialogo->Open(SQL_MATERIAL, 1, 2, 1, pgSingle).toInt(), 5);
}

// Needs no fixture, since the builder works on strings alone and touches neither form nor
// database.
TEST(PesquisaGlobal2Predicado, OValorNuncaEntraNoTexto) {
    struct Caso {
        std::string operador, condicao, valor;
    };
    const std::vector<Caso> casos = {
        {"Contendo", "LIKE :PESQUISA_VALOR", "%a'b%"}, {"Iniciado", "LIKE :PESQUISA_VALOR", "a'b%"},
        {"Finalizado", "LIKE :PESQUISA_VALOR", "%a'b"}, {"=", "= :PESQUISA_VALOR", "a'b"},
        {"<>", "<> :PESQUISA_VALOR", "a'b"},          {"<=", "<= :PESQUISA_VALOR", "a'b"},
    };
    for (const Caso& c : casos) {
        // The blanks around a'b are removed before the wildcards go on, so the pattern is "%a'b%"
        // and not "%  a'b %".
        const pesquisa::Predicado p = pesquisa::MontaPredicado(c.operador, "  a'b ");
        EXPECT_EQ(p.condicao, c.condicao);
        EXPECT_EQ(p.valor, c.valor);
    }
    // An operator outside the fixed list is refused with an exception, because it would otherwise
    // become part of the statement text.
    EXPECT_THROW(pesquisa::MontaPredicado("OR 1=1", "x"), core::Exception);
}

} // namespace
