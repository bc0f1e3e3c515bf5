/*
 * Drives the multi-select search dialog through scripted modal sessions against the five materials
 * the shared fixture inserts. A test fills parametrosPesquisa, registers with ui.onModal the steps
 * to run while the form is shown, and then calls Open, which plays those steps and returns a list
 * or null. The steps therefore have to be registered before Open, and expectations inside them see
 * the form while its query is still open. The tests cover check-box marks, the active and inactive
 * filter, the one-row shortcut, cancelling, failing statements and the lifetime of the global
 * pointer.
 */
#include "U_PesquisaGlobal5Report.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal_test.h"
#include "ui/application.h"

namespace {

using pesquisa_teste::valores;

// The constant 0 SEL column supplies the check boxes, and ATIVO makes the active/inactive panel
// appear. SEL comes first in the statement but is left out when the dialog counts fields.
const std::string SQL_MARCAS = "SELECT 0 SEL, CODIGO_MATERIAL, DESCRICAO, ATIVO FROM VELTA_MAT.MATERIAL";

class PesquisaGlobal5ReportTeste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        dialogo = ui::make<TF_PesquisaGlobal5Report>(&ui::application());
    }
    void TearDown() override {
        // The lifetime test frees the dialog itself and sets the pointer to null, so the check
        // prevents a second free.
        if (dialogo) dialogo->free();
    }
    TF_PesquisaGlobal5Report* dialogo = nullptr;
};

// The fixture's dialog is freed first so that the name and the global belong to the form created
// by the application. The global must survive the destruction of an unrelated instance and become
// null when its own form goes.
TEST_F(PesquisaGlobal5ReportTeste, GlobalLimpoQuandoAAplicacaoLiberaOFormulario) {
    dialogo->free();   // it bears the global's name
    dialogo = nullptr;
    ui::application().createForm(F_PesquisaGlobal5Report);
    TF_PesquisaGlobal5Report* global = F_PesquisaGlobal5Report;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->owner(), &ui::application());
    // Freeing another instance leaves the global alone.
    ui::make<TF_PesquisaGlobal5Report>(nullptr)->free();
    EXPECT_EQ(F_PesquisaGlobal5Report, global);
    global->free();
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
}

// The modal steps receive a plain ui::Form. The cast is unchecked, so use it only in steps
// registered for this dialog.
TF_PesquisaGlobal5Report& dr(ui::Form& f) { return static_cast<TF_PesquisaGlobal5Report&>(f); }

// Turns a null list into the single text "<nil>", so a failed comparison tells a cancelled dialog
// from an empty list.
std::vector<std::string> itens(const std::unique_ptr<ui::Strings>& l) {
    return l ? std::vector<std::string>(l->begin(), l->end()) : std::vector<std::string>{"<nil>"};
}

// Follows the two situation boxes through their combinations and then the marks. The session opens
// on active rows, shows both kinds, then inactive ones, and keeps the last list when neither box
// is checked.
TEST_F(PesquisaGlobal5ReportTeste, MarcasAtivosEInativos) {
    dialogo->parametrosPesquisa.Sql = SQL_MARCAS;
    dialogo->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialogo->parametrosPesquisa.DefaultField = 2;   // DESCRICAO, counted without SEL
    ui.onModal("F_PesquisaGlobal5Report")
        .verify([](ui::Form& f) {
            auto& d = dr(f);
            EXPECT_TRUE(d.Panel_Ativo->visible());
            EXPECT_TRUE(d.Panel_Selecao->visible());
            EXPECT_TRUE(d.Colunas[0]->visible());
            EXPECT_EQ(d.Colunas[0]->caption(), "");
            EXPECT_EQ(d.CB_Campo->items().items(), (std::vector<std::string>{"CODIGO_MATERIAL", "DESCRICAO"}));
            EXPECT_EQ(d.CB_Campo->text(), "DESCRICAO");
            EXPECT_EQ(d.CB_Operador->text(), "Contendo");
            EXPECT_TRUE(d.CB_Ativos->checked());
            EXPECT_FALSE(d.CB_Inativos->checked());
            EXPECT_EQ(d.Query1->sql()[0], "SELECT T.*  FROM (");
            // With just the active box checked the filter is the last line of the wrapped
            // statement. Materials 1, 2 and 4 have ATIVO = 1.
            EXPECT_EQ(d.Query1->sql().lines().back(), " AND \"ATIVO\" = 1 ");
            EXPECT_EQ(valores(*d.Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"1", "2", "4"}));
        })
        .check("CB_Inativos")
        .verify([](ui::Form& f) {
            auto& d = dr(f);
            // With both boxes checked no condition is needed, so the last line is empty and all
            // five materials appear.
            EXPECT_EQ(d.Query1->sql().lines().back(), "");
            EXPECT_EQ(d.Query1->recordCount(), 5);
            // The focused row white on dark blue, inactive rows red, the others black.
            auto foco = d.cxGrid1DBTableView1->drawCell(0, d.Colunas[2]);
            EXPECT_EQ(foco.brush, TF_PesquisaGlobal5Report::CorLinhaFocada);
            EXPECT_EQ(foco.font.color, ui::clWhite);
            EXPECT_EQ(d.cxGrid1DBTableView1->drawCell(1, d.Colunas[2]).font.color, ui::clBlack);
            // Row 2 counts from zero and holds material 3, whose ATIVO is 0. Row 1 holds the
            // active material 2 and stays black.
            EXPECT_EQ(d.cxGrid1DBTableView1->drawCell(2, d.Colunas[2]).font.color, ui::clRed);
        })
        .check("CB_Ativos", false)
        .verify([](ui::Form& f) {
            EXPECT_EQ(valores(*dr(f).Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"3", "5"}));
        })
        .check("CB_Inativos", false)   // neither: the message, and the list stays as it was
        .verify([](ui::Form& f) { EXPECT_EQ(dr(f).Query1->recordCount(), 2); })
        .check("CB_Inativos")
        .check("CB_Ativos")
        .click("B_SelecionarTodos")
        .click("B_InverterSelecao")
        .run([](ui::Form& f) {
            // Selecting all marks five rows and inverting clears them again. Toggling rows 1 and
            // 3, counted from zero, then leaves just materials 2 and 4 marked, which is the list
            // Open must return.
            auto& d = dr(f);
            d.cxGrid1DBTableView1->toggleCheck(1, d.Colunas[0]);
            d.cxGrid1DBTableView1->toggleCheck(3, d.Colunas[0]);
        })
        .click("B_OK");
    // The expected message is registered before Open because it appears while the modal session
    // runs.
    ui.onMessage("Informe uma das situações, \"Ativo\" ou \"Inativo\" !").ofType(ui::MsgDlgType::Information);
    EXPECT_EQ(itens(dialogo->Open()), (std::vector<std::string>{"2", "4"}));
    // Reset after OK; nothing was written.
    EXPECT_EQ(dialogo->parametrosPesquisa.Sql, "");
    EXPECT_FALSE(dialogo->parametrosPesquisa.utilizaMultiplasSelecao);
    // Materials 1, 2 and 4 are still the active ones, so changing SEL in the dialog did not reach
    // the table.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.MATERIAL WHERE ATIVO = 1"), 3);
}

// The search for "chapa" leaves one row, material 4. The script neither marks it nor clicks B_OK,
// yet its code comes back.
TEST_F(PesquisaGlobal5ReportTeste, UmaLinhaVoltaMesmoSemMarca) {
    dialogo->parametrosPesquisa.Sql = SQL_MARCAS;
    dialogo->parametrosPesquisa.utilizaMultiplasSelecao = true;
    ui.onModal("F_PesquisaGlobal5Report").type("E_Pesquisa", "chapa").click("B_Localizar");
    EXPECT_EQ(itens(dialogo->Open()), (std::vector<std::string>{"4"}));
}

// Without a SEL column the check-box column and the selection panel stay hidden, and the result is
// the current row's value in ResultField. Here field 2 of the fifth row gives "PARAFUSO ALLEN".
TEST_F(PesquisaGlobal5ReportTeste, SemMarcasDevolveALinhaAtual) {
    dialogo->parametrosPesquisa.Sql = "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL";
    dialogo->parametrosPesquisa.ResultField = 2;
    ui.onModal("F_PesquisaGlobal5Report")
        .verify([](ui::Form& f) {
            auto& d = dr(f);
            EXPECT_FALSE(d.Panel_Ativo->visible());
            EXPECT_FALSE(d.Panel_Selecao->visible());
            EXPECT_FALSE(d.Colunas[0]->visible());
            EXPECT_EQ(d.Colunas[1]->fieldName(), "CODIGO_MATERIAL");
            EXPECT_EQ(d.Colunas[2]->fieldName(), "DESCRICAO");
            // Two fields use columns 1 and 2, so the remaining grid columns must not show.
            EXPECT_FALSE(d.Colunas[3]->visible());
            EXPECT_EQ(d.Query1->recordCount(), 5);
        })
        .run([](ui::Form& f) { dr(f).Query1->last(); })
        .run([](ui::Form& f) { dr(f).cxGrid1DBTableView1->dblClickRow(4); });
    EXPECT_EQ(itens(dialogo->Open()), (std::vector<std::string>{"PARAFUSO ALLEN"}));
}

TEST_F(PesquisaGlobal5ReportTeste, CancelaEDepoisSemParametros) {
    dialogo->parametrosPesquisa.Sql = SQL_MARCAS;
    ui.onModal("F_PesquisaGlobal5Report").press(ui::VK_ESCAPE);
    EXPECT_EQ(dialogo->Open(), nullptr);
    EXPECT_EQ(dialogo->parametrosPesquisa.Sql, "");
    // The reset record holds an empty statement: it fails without a message.
    EXPECT_EQ(dialogo->Open(), nullptr);
}

// Neither a text value 'INATIVO' nor an alias such as FLAG_ATIVO, which merely contains the word,
// may count as the active column. Both statements already choose inactive rows, so materials 3 and
// 5 must appear without any added filter.
TEST_F(PesquisaGlobal5ReportTeste, SoColunaAtivoDeVerdadeLigaOPainel) {
    const std::vector<std::string> sqls = {
        "SELECT CODIGO_MATERIAL, DESCRICAO, 'INATIVO' SITUACAO FROM VELTA_MAT.MATERIAL WHERE ATIVO = 0",
        "SELECT CODIGO_MATERIAL, DESCRICAO, ATIVO FLAG_ATIVO FROM VELTA_MAT.MATERIAL WHERE ATIVO = 0",
    };
    for (const std::string& sql : sqls) {
        SCOPED_TRACE(sql);
        dialogo->parametrosPesquisa.Sql = sql;
        ui.onModal("F_PesquisaGlobal5Report")
            .verify([](ui::Form& f) {
                EXPECT_FALSE(dr(f).Panel_Ativo->visible());
                EXPECT_EQ(valores(*dr(f).Query1, "CODIGO_MATERIAL"), (std::vector<std::string>{"3", "5"}));
            })
            .click("B_Cancela");
        EXPECT_EQ(dialogo->Open(), nullptr);
    }
    // A column the caller names must exist.
    dialogo->parametrosPesquisa.Sql = "SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL";
    // The name contains a double quote that would end a quoted identifier and continue as a
    // condition. It matches no column of the statement, so Open returns null and no modal session
    // is registered for it.
    dialogo->parametrosPesquisa.nomeCampoAtivo = "ATIVO\" = 1 OR \"X";
    EXPECT_EQ(dialogo->Open(), nullptr);
}

} // namespace
