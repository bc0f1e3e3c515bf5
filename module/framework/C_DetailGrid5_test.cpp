/*
 * Exercises the detail window through a sample list that supplies both the window and its open
 * dataset, against a test database holding three rows. Each test scripts the expected dialogs
 * first, then calls an entry point such as ExcluiRegistro or AlteraRegistro, and finally compares
 * the stored rows or the state of the controls. The script has to come before the call, because
 * the modal window and the questions are answered while that call is still running.
 */
#include "C_DetailGrid5.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/database.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using framework::testing::TelaTeste;
using framework::testing::TF_DetalheSituacao5;
using framework::testing::TF_ListaSituacao5;

// The detail window and the query are borrowed from the list, so TearDown frees just the list. The
// list's dataset is opened here by hand, since these tests do not show the list itself.
class TF_DetailGrid5Teste : public TelaTeste {
protected:
    void SetUp() override {
        framework::testing::InsereSituacoes(banco);
        lista = ui::make<TF_ListaSituacao5>(&ui::application());
        detalhe = lista->F_DetalheSituacao5;
        DefinePrograma("F_ListaSituacao5");
        lista->MainTable->open();
        tabela = lista->MainTable;
    }
    void TearDown() override {
        if (lista) lista->free();
    }
    int linhas() { return banco.conta("SELECT COUNT(*) FROM VELTA_FIS.SITUACAO_TRIBUTARIA"); }
    bool vaiPara(const std::string& codigo) {
        return tabela->locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant(codigo));
    }

    ui::Ptr<TF_ListaSituacao5> lista;
    TF_DetalheSituacao5* detalhe = nullptr;
    db::Query* tabela = nullptr;
};

// One way of calling ExcluiRegistro: the two arguments, the answer given to the question, and
// whether the row should be gone afterwards.
struct CasoExclusao {
    bool pergunta;
    int retorno;
    ui::ModalResult resposta;   // mrNone: no question expected
    bool exclui;
};

TEST_F(TF_DetailGrid5Teste, ExcluiRegistroPerguntaOuUsaORetorno) {
    const CasoExclusao casos[] = {
        {false, ui::mrYes, ui::mrNone, true},
        {false, ui::mrNo, ui::mrNone, false},
        {true, 0, ui::mrNo, false},
        {true, 0, ui::mrYes, true},
    };
    for (const CasoExclusao& c : casos) {
        SCOPED_TRACE(std::to_string(c.pergunta) + "/" + std::to_string(c.retorno));
        const int antes = linhas();
        bool transacao = false;
        // The callback refers to locals of this pass, so it is installed afresh for each case. It
        // has to report operation 1, and it must stay silent when the deletion is refused.
        detalhe->OnCommit = [&](int op) {
            EXPECT_EQ(op, 1);
            transacao = true;
        };
        if (c.resposta != ui::mrNone) ui.onMessage("Deseja excluir registro?").answer(c.resposta);
        tabela->first();
        detalhe->ExcluiRegistro(tabela, c.pergunta, c.retorno);
        EXPECT_EQ(linhas(), c.exclui ? antes - 1 : antes);
        EXPECT_EQ(transacao, c.exclui);
        EXPECT_FALSE(banco.database().inTransaction());
    }
    // Of the three starting rows, the first and last cases delete one each: 3 - 1 - 1 = 1.
    EXPECT_EQ(linhas(), 1);
}

TEST_F(TF_DetailGrid5Teste, PerguntaSegueOIdiomaAtivo) {
    detalhe->siLang_F_DetailGrid5->setActiveLanguage(2);
    ui.onMessage("Desea borrar el registro?").answer(ui::mrNo);
    detalhe->ExcluiRegistro(tabela, true, 0);
    // The answer was no, so the three rows are all still there. The Spanish text must match for
    // the scripted answer to be found.
    EXPECT_EQ(linhas(), 3);
}

TEST_F(TF_DetailGrid5Teste, ConsultaDevolveACadaComandoOSeuEstado) {
    // One button is disabled beforehand to tell restoring from plain enabling: after the
    // consultation B_Novo must still be disabled, while its menu twin Novo1 comes back enabled.
    detalhe->B_Novo->setEnabled(false);
    ui.onModal("F_DetalheSituacao5")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(detalhe->B_Grava->enabled());
            EXPECT_FALSE(detalhe->Grava1->enabled());
        })
        .close();
    detalhe->ConsultaRegistro(tabela);
    EXPECT_FALSE(detalhe->B_Novo->enabled());
    EXPECT_TRUE(detalhe->B_Grava->enabled());
    EXPECT_TRUE(detalhe->Grava1->enabled());
    EXPECT_TRUE(detalhe->Novo1->enabled());
}

TEST_F(TF_DetailGrid5Teste, FecharLevaOValorDigitadoEPerguntaComOTextoTraduzido) {
    ASSERT_TRUE(vaiPara("40"));
    detalhe->siLang_F_DetailGrid5->setActiveLanguage(3);
    // The text is set and the window closed without pressing the save button, so the value can
    // reach the table just through the closing steps and the yes to the question.
    ui.onModal("F_DetalheSituacao5").setText("Edit_Descricao", "Exempt").close();
    ui.onMessage("Do you save record?").answer(ui::mrYes);
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(banco.valor("SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '40'")
                  .toString(),
              "Exempt");
}

TEST_F(TF_DetailGrid5Teste, NovoRegistroGravaPelaListaEReativaBotoes) {
    ui.onModal("F_DetalheSituacao5")
        .type("Edit_Codigo", "60")
        .type("Edit_Descricao", "Sessenta")
        .click("B_Grava");
    detalhe->NovoRegistro(tabela);
    // Three rows plus the typed one make four, and the shared dataset must be standing on the new
    // row, 60.
    EXPECT_EQ(linhas(), 4);
    EXPECT_EQ(tabela->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "60");
    EXPECT_TRUE(lista->B_Altera->enabled()) << "the list's after-post step enabled its buttons";
}

TEST_F(TF_DetailGrid5Teste, SemDireitoDeAlterarCongelaSoOsComandosDeClasseExata) {
    // Inserting and deleting stay allowed and changing is denied, so AlteraRegistro must freeze
    // the window while the later NovoRegistro must release it.
    banco.direitos("F_ListaSituacao5", 0, 1, 0);
    auto* grade = new ui::data::DBGrid(detalhe);
    grade->setName("DBGrid1");
    grade->setParent(detalhe);
    ui.onModal("F_DetalheSituacao5")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(detalhe->B_Novo->enabled());
            EXPECT_FALSE(detalhe->B_Grava->enabled());
            EXPECT_FALSE(detalhe->Adiciona1->enabled());
            EXPECT_TRUE(detalhe->B_Sair->enabled());
            EXPECT_TRUE(detalhe->Sair1->enabled());
            EXPECT_TRUE(grade->readOnly());
            EXPECT_TRUE(detalhe->ToolButton1->enabled()) << "other classes are left alone";
        })
        .close();
    detalhe->AlteraRegistro(tabela);
    ui.onModal("F_DetalheSituacao5").close();
    detalhe->NovoRegistro(tabela);
    EXPECT_TRUE(detalhe->B_Grava->enabled());
    EXPECT_TRUE(detalhe->Adiciona1->enabled());
    EXPECT_FALSE(grade->readOnly());
}

TEST_F(TF_DetailGrid5Teste, CliqueTituloPoeOMarcadorWhereSoSemCorte) {
    auto* grade = new ui::data::DBGrid(detalhe);
    grade->setParent(detalhe);
    grade->setDataSource(lista->DS_MainTable);
    detalhe->CliqueTitulo(grade->columnByField("DESCRICAO"));
    detalhe->CliqueTitulo(grade->columnByField("DESCRICAO"));
    const db::SqlLines& sql = tabela->sql();
    // Equal first and last positions mean that the marker was not added a second time by the
    // second click.
    EXPECT_EQ(sql.indexOf("/* Clausula WHERE */"), sql.lastIndexOf("/* Clausula WHERE */"));
    tabela->first();
    // Row 10 comes first when DESCRICAO ascends, so the second click on the same title has not
    // reversed the order.
    EXPECT_EQ(tabela->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "10");
}

} // namespace
