// The error dialog as the application's exception hook, and the list of
// accounting inconsistencies it shows for a failed on-line accounting.
#include "U_Erro.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "core/errors.h"
#include "report/document.h"
#include "testing/BancoTeste.h"
#include "ui/application.h"

namespace {

// The tests raise errors the way the application does: falha throws inside dispatch, and the
// OnException handler hands the exception to F_Erro->Translate. Dialogs open while falha is still
// running, so their clicks and checks must be scripted with ui.onModal before it is called.
class TF_Erro_Teste : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        ui::application().createForm(F_Erro);
        // The handler captures nothing and reads the global F_Erro on each call, so it may only
        // stay installed while that pointer is valid.
        ui::application().OnException = [](ui::Component* s, const std::exception& e) { F_Erro->Translate(s, e); };
    }
    void TearDown() override {
        // The handler goes first because it dereferences F_Erro, which is null from the next lines
        // on.
        ui::application().OnException = nullptr;
        if (TF_Erro* f = F_Erro) {
            F_Erro = nullptr;
            f->free();
        }
    }
    // The exception has to leave a function run by dispatch; thrown directly in a test it would
    // not pass through OnException. The code may stay 0 for a message that carries no ORA number.
    void falha(const std::string& mensagem, int codigo = 0) {
        ui::application().dispatch(nullptr, [&] { throw core::DatabaseError(codigo, mensagem); });
    }
    int inconsistencias() { return banco.conta("SELECT COUNT(*) FROM VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO"); }
    // Goes through the database package instead of inserting the row directly. The fourth value is
    // derived from the document: "100" is registered with the key "CH-100", which the report test
    // searches for later.
    void registra(int empresa, const std::string& especie, const std::string& documento) {
        banco.executa("BEGIN VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(:1, :2, :3, :4, :5); END;",
                      {empresa, especie, documento, "CH-" + documento, "Conta sem centro de custo"});
    }
};

TEST_F(TF_Erro_Teste, ShowsTheDatabaseTextAndCopiesBothTexts) {
    ui.onModal("F_Erro")
        .verify([](ui::Form&) {
            // The memo holds the translated text, while sMensagemTecnica keeps the database's own
            // wording for support.
            EXPECT_EQ(F_Erro->Memo1->text(), "Nenhum registro encontrado.");
            EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-01403: no data found");
        })
        .click("Copiarinformaestcnicas1")
        .press(ui::VK_RETURN);   // Fechar1
    falha("ORA-01403: no data found", 1403);
    // Each text stands under its own heading with CRLF line ends, and one blank line separates the
    // two blocks.
    EXPECT_EQ(ui.clipboardText(),
              "****** Mensagem Exibida ******\r\nNenhum registro encontrado.\r\n\r\n"
              "****** Mensagem Técnica ******\r\nORA-01403: no data found\r\n");
    // Closing only hides the dialog, so the form and its result can still be read here.
    EXPECT_EQ(F_Erro->modalResult(), ui::mrOk);
    EXPECT_FALSE(F_Erro->visible());
}

TEST_F(TF_Erro_Teste, TheDesignedDialog) {
    EXPECT_EQ(F_Erro->caption(), "Mensagem");
    EXPECT_EQ(F_Erro->borderStyle(), ui::BorderStyle::None);
    EXPECT_EQ(F_Erro->color(), ui::clWhite);
    EXPECT_EQ(F_Erro->SpeedButton1->caption(), "&OK");
    EXPECT_EQ(F_Erro->SpeedButton1->cursor(), ui::crHandPoint);
    EXPECT_TRUE(F_Erro->Memo1->readOnly());
    EXPECT_EQ(F_Erro->Memo1->font().color, ui::clNavy);
    EXPECT_EQ(F_Erro->Memo1->popupMenu(), F_Erro->PopupMenu1);
    EXPECT_EQ(F_Erro->Fechar1->shortCut(), ui::textToShortCut("Enter"));
    EXPECT_EQ(F_Erro->Copiarinformaestcnicas1->caption(), "Copiar informações técnicas");
}

TEST_F(TF_Erro_Teste, WhenTheTranslationFailsTheOriginalMessageIsShown) {
    // Translating needs a query. With the connection closed and its parameters emptied that query
    // fails, and the raw message must reach the user instead of a second error.
    banco.database().close();
    banco.database().setParams({});   // the query cannot reach any database now
    ui.onModal("F_Erro")
        .verify([](ui::Form&) { EXPECT_EQ(F_Erro->Memo1->text(), "ORA-00942: table or view does not exist"); })
        .click("SpeedButton1");
    falha("ORA-00942: table or view does not exist", 942);
    EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-00942: table or view does not exist");
}

TEST_F(TF_Erro_Teste, NoSecretOfTheConnectionIsShown) {
    // The two secrets come from different places, the connection parameters and an environment
    // variable, and each of them has to be masked in both texts.
    banco.database().setParamValue("PASSWORD", "Conexao_S3gredo");
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", "Papel_S3gredo", 1);
    ui.onModal("F_Erro")
        .verify([](ui::Form&) {
            // Both values contain the searched fragment, so this one search covers the two of
            // them.
            EXPECT_EQ(F_Erro->Memo1->text().find("S3gredo"), std::string::npos);
            EXPECT_EQ(F_Erro->sMensagemTecnica, "falha ao conectar com ******** e ********");
        })
        .click("SpeedButton1");
    falha("falha ao conectar com Conexao_S3gredo e Papel_S3gredo");
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

TEST_F(TF_Erro_Teste, OnlineAccountingWithoutRecordsShowsNothingAndClears) {
    // Error 20998 with the CTB_ONLINE text belongs to the inconsistency list, not to the message
    // dialog. With no rows registered, neither form opens.
    falha("ORA-20998: CTB_ONLINE - lançamento sem conta", 20998);
    EXPECT_TRUE(ui.formsShown().empty());
    EXPECT_EQ(inconsistencias(), 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

TEST_F(TF_Erro_Teste, OnlineAccountingShowsTheInconsistenciesPrintsAndClears) {
    banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Velta Alimentos')");
    banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(1); END;");
    registra(1, "NFE", "100");
    registra(1, "NFE", "101");
    const std::string pdf = (std::filesystem::temp_directory_path() / "inconsistencias-teste.pdf").string();
    // A file left by an earlier run would make the exists check below pass without any printing.
    std::filesystem::remove(pdf);

    ui.onModal("F_ProcessarContabilizacaoInconsistencia")
        .verify([this](ui::Form&) {
            auto* f = F_ProcessarContabilizacaoInconsistencia;
            // ASSERT_NE returns from this lambda only, which is enough to protect the dereferences
            // that follow it.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->caption(), "Inconsistências Contábeis");
            EXPECT_EQ(f->Q_Inconsistencia->recordCount(), 2);
            EXPECT_EQ(f->cxGrid1DBTableView1->columnCount(), 6);
            EXPECT_EQ(f->cxGrid1DBTableView1->column(5)->fieldName(), "DESCRICAO");
            EXPECT_EQ(f->cxGrid1DBTableView1->column(0)->summaryFormat(), "Total:,0");
            // The company was inserted as 'Velta Alimentos'; the form is expected to hold it in
            // upper case.
            EXPECT_EQ(f->sEmpresaContabil, "VELTA ALIMENTOS");
            // The rows must still exist while the list is open. The count of 0 after falha shows
            // that they are cleared only later.
            EXPECT_EQ(inconsistencias(), 2);
        })
        .run([pdf](ui::Form&) {
            // Has to be set before the B_Imprime click, so that the printout goes to this file.
            F_ProcessarContabilizacaoInconsistencia->Relatorio->outputFileName = pdf;
        })
        .click("B_Imprime")
        .verify([pdf](ui::Form&) {
            auto* f = F_ProcessarContabilizacaoInconsistencia;
            EXPECT_EQ(f->Relatorio->device, report::OutputDevice::Printer);
            EXPECT_EQ(f->pplbEmpresa->caption, "VELTA ALIMENTOS");
            EXPECT_EQ(f->pplbPeriodo->caption, f->sPeriodoContabil);
            EXPECT_TRUE(std::filesystem::exists(pdf));
            // The report reads the rows of Q_Inconsistencia, one detail each.
            const report::Document d = f->Relatorio->prepare();
            // Asserted, not just expected, because pages[0] is read next.
            ASSERT_EQ(d.pages.size(), 1u);
            for (const char* chave : {"CH-100", "CH-101"})
                EXPECT_EQ(d.pages[0].findText(chave).size(), 1u) << chave;
        })
        .click("B_Sair");
    falha("ORA-20998: CTB_ONLINE - lançamento sem conta", 20998);
    // A single entry also proves that F_Erro did not open in addition to the list.
    EXPECT_EQ(ui.formsShown(), (std::vector<std::string>{"F_ProcessarContabilizacaoInconsistencia"}));
    EXPECT_EQ(inconsistencias(), 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    std::filesystem::remove(pdf);
}

} // namespace
