/*
 * Tests the detail screen against a real list screen and its dataset. Each test first queues
 * scripts for the modal screens and answers for the message boxes, then makes the call that opens
 * or runs them, since a modal call returns after its script has ended. Two views of the data are
 * compared throughout: the dataset with its cached changes, and the stored rows read by SQL. The
 * groups follow a row's life: the composed list and detail, freezing by rights, closing, saving,
 * deleting and the Enter key.
 */
#include "C_DetailGrid2.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/database.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "ui/application.h"

namespace {

using framework::testing::TelaTeste;
using framework::testing::TF_DetalheSituacao;
using framework::testing::TF_ListaSituacao;

// Takes the code as its one bound parameter, so a test reads a row's stored text without touching
// the dataset's cursor or cache.
const char* const DescricaoDe =
    "SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :1";

// Fixture with a list screen, the detail screen it holds and the list's query. The tests count on
// three seeded rows: 00 "Tributada integralmente", 10 "Com substituição" and 40 "Isenta".
class TF_DetailGrid2Teste : public TelaTeste {
protected:
    // The rows are inserted before the query opens, so that it fetches them. The detail screen and
    // the query are taken from the list, so both screens work on the same dataset.
    void SetUp() override {
        framework::testing::InsereSituacoes(banco);
        lista = ui::make<TF_ListaSituacao>(&ui::application());
        detalhe = lista->F_DetalheSituacao;
        // The list is open as when it is shown; the detail screen works on its row.
        DefinePrograma("F_ListaSituacao");
        lista->Q_Situacao->open();
        tabela = lista->Q_Situacao;
    }
    // The check covers a SetUp that stopped before the list was made. Only the list is freed here;
    // `detalhe` and `tabela` were borrowed from it and must not be used afterwards.
    void TearDown() override {
        if (lista) lista->free();
    }
    // Reads the database, not the dataset, so a change still in the cache doesn't show here. A
    // missing row and a null description both give "<nenhuma>".
    std::string descricao(const std::string& codigo) {
        auto v = banco.valor(DescricaoDe, {core::Variant(codigo)});
        return v.isNull() ? std::string("<nenhuma>") : v.toString();
    }
    // Moves the dataset's cursor, which decides the row the entry points work on. Callers assert
    // the result: going on after a failed search would test whatever row happened to be current.
    bool vaiPara(const std::string& codigo) {
        return tabela->locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant(codigo));
    }
    // The enabled state of the commands a freeze touches.
    std::vector<bool> comandos() const {
        // The order matters: the four commands a freeze disables come first, then the two exit
        // commands it spares. `Livres` and `Congelados` are compared by position and must follow
        // any change made here.
        return {detalhe->B_Novo->enabled(), detalhe->B_Grava->enabled(), detalhe->Novo1->enabled(),
                detalhe->Grava1->enabled(),  detalhe->B_Sair->enabled(),  detalhe->Sair1->enabled()};
    }

    // Holds the screen that SetUp makes and TearDown frees.
    ui::Ptr<TF_ListaSituacao> lista;
    TF_DetalheSituacao* detalhe = nullptr;
    db::Query* tabela = nullptr;
};

const std::vector<bool> Livres{true, true, true, true, true, true};
// Novo and Grava, as button and as menu item, are off; both ways of leaving stay on, so a frozen
// screen can still be closed.
const std::vector<bool> Congelados{false, false, false, false, true, true};

// ---------------------------------------------------------------- the composed example

TEST_F(TF_DetailGrid2Teste, ListaComDetalheIncluiAlteraEExclui) {
    // Undoes the open of SetUp, so the list's own showing has to open the query.
    tabela->close();
    // Each verify step runs once the detail screen opened by the click before it has closed again,
    // so it sees the finished operation. Deleting shows no detail screen and needs just the answer
    // queued below.
    ui.onModal("F_ListaSituacao")
        .click("B_Novo")
        .verify([&](ui::Form&) {
            EXPECT_EQ(descricao("99"), "Nova situação");
            EXPECT_FALSE(tabela->updatesPending());
            EXPECT_EQ(tabela->state(), db::DataSetState::Browse);
            EXPECT_EQ(tabela->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "99");
        })
        .click("B_Altera")
        .verify([&](ui::Form&) {
            EXPECT_EQ(descricao("99"), "Situação alterada");
            EXPECT_EQ(descricao("00"), "Tributada integralmente");
        })
        .click("B_Exclui")
        .verify([&](ui::Form&) {
            EXPECT_EQ(descricao("99"), "<nenhuma>");
            EXPECT_EQ(tabela->recordCount(), 3);
            EXPECT_FALSE(banco.database().inTransaction());
        })
        .close();
    // The two detail scripts are used in the order they are queued: this one for B_Novo, the next
    // for B_Altera. Neither has a close step, because a successful B_Grava ends the screen.
    ui.onModal("F_DetalheSituacao")
        .verify([&](ui::Form&) {
            EXPECT_EQ(tabela->state(), db::DataSetState::Insert);
            EXPECT_TRUE(detalhe->Edit_Codigo->focused()) << "FirstTabField takes the focus";
        })
        .type("Edit_Codigo", "99")
        .type("Edit_Descricao", "Nova situação")
        .click("B_Grava");
    ui.onModal("F_DetalheSituacao")
        .verify([&](ui::Form&) { EXPECT_EQ(tabela->state(), db::DataSetState::Edit); })
        .setText("Edit_Descricao", "Situação alterada")
        .click("B_Grava");
    ui.onMessage("Deseja excluir registro?").ofType(ui::MsgDlgType::Confirmation).answer(ui::mrYes);
    lista->showModal();
    // 99 was inserted, changed and deleted again, so the count is back at the three seeded rows.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.SITUACAO_TRIBUTARIA"), 3);
}

TEST_F(TF_DetailGrid2Teste, NovoGravaEComecaOutraLinha) {
    int exibicoes = 0;
    // Counts the showings and passes the call on to FormShow, which the replaced handler would
    // otherwise no longer run. The opening makes it 1; B_Novo saves row 50 and shows the screen
    // again for the next row, making it 2.
    detalhe->OnShow = [&](ui::Component* s) {
        ++exibicoes;
        detalhe->FormShow(s);
    };
    ui.onModal("F_DetalheSituacao")
        .type("Edit_Codigo", "50")
        .type("Edit_Descricao", "Primeira")
        .click("B_Novo")
        .verify([&](ui::Form&) {
            EXPECT_EQ(descricao("50"), "Primeira");
            EXPECT_EQ(tabela->state(), db::DataSetState::Insert);
            EXPECT_EQ(exibicoes, 2);
        })
        .close();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    detalhe->NovoRegistro(tabela);
    EXPECT_EQ(tabela->state(), db::DataSetState::Browse) << "the row not posted is dropped";
    // Three seeded rows plus 50; the second, unsaved row left nothing behind.
    EXPECT_EQ(tabela->recordCount(), 4);
}

// ---------------------------------------------------------------- freezing

TEST_F(TF_DetailGrid2Teste, SemDireitoDeAlterarCongelaEONovoRegistroDescongela) {
    // The three flags deny inserting, updating and deleting, in that order; 1 takes the right
    // away. Here just the update is denied.
    banco.direitos("F_ListaSituacao", 0, 1, 0);
    ASSERT_TRUE(vaiPara("10"));
    ui.onModal("F_DetalheSituacao")
        .verify([&](ui::Form&) {
            EXPECT_EQ(comandos(), Congelados);
            EXPECT_TRUE(detalhe->Edit_Descricao->enabled()) << "edits are left alone";
            // The freeze detaches the show handler and keeps it in entry 0 of the saved objects
            // until the thaw.
            EXPECT_FALSE(detalhe->OnShow.assigned());
        })
        .times(2)
        .close();
    detalhe->AlteraRegistro(tabela);
    // A second read-only opening is frozen again.
    detalhe->AlteraRegistro(tabela);

    // NovoRegistro has to thaw what two freezes left. Had the second freeze recorded the already
    // disabled commands as their original state, they would still be off here.
    ui.onModal("F_DetalheSituacao").verify([&](ui::Form&) { EXPECT_EQ(comandos(), Livres); }).close();
    detalhe->NovoRegistro(tabela);
    EXPECT_EQ(detalhe->SavedObjectsCount, 0);
    EXPECT_TRUE(detalhe->OnShow.assigned());
}

TEST_F(TF_DetailGrid2Teste, AlteraRegistroComDireitoDescongelaTelaCongelada) {
    banco.direitos("F_ListaSituacao", 0, 1, 0);
    ui.onModal("F_DetalheSituacao").close();
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(comandos(), Congelados);

    // Gives the update right back while the screen still carries the freeze of the previous
    // opening.
    banco.direitos("F_ListaSituacao", 0, 0, 0);
    // Not a count of showings: it becomes 1 if the show handler is attached while the screen is
    // open. Starting at 0, it also fails the test when the verify step never ran.
    int exibicoes = 0;
    ui.onModal("F_DetalheSituacao")
        .verify([&](ui::Form&) {
            EXPECT_EQ(comandos(), Livres);
            exibicoes = detalhe->OnShow.assigned() ? 1 : 0;
        })
        .close();
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(exibicoes, 1);
}

// A frozen screen drops typed text on closing without asking, so no answer is queued for the
// question.
TEST_F(TF_DetailGrid2Teste, TelaCongeladaNaoPerguntaAoFechar) {
    banco.direitos("F_ListaSituacao", 0, 1, 0);
    ASSERT_TRUE(vaiPara("10"));
    ui.onModal("F_DetalheSituacao").setText("Edit_Descricao", "digitado").close();
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(descricao("10"), "Com substituição");
    EXPECT_EQ(tabela->state(), db::DataSetState::Browse);
}

// Consultation disables the commands although no right is denied, and the row never enters edit.
// They must be enabled again once the call returns, or the next opening would start with dead
// buttons.
TEST_F(TF_DetailGrid2Teste, ConsultaDesligaEReligaOsComandos) {
    ui.onModal("F_DetalheSituacao")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(detalhe->B_Grava->enabled());
            EXPECT_FALSE(detalhe->B_Novo->enabled());
            EXPECT_FALSE(detalhe->Grava1->enabled());
            EXPECT_FALSE(detalhe->Novo1->enabled());
            EXPECT_EQ(tabela->state(), db::DataSetState::Browse);
        })
        .setText("Edit_Descricao", "não gravar")
        .close();
    detalhe->ConsultaRegistro(tabela);
    EXPECT_EQ(comandos(), Livres);
    EXPECT_EQ(tabela->state(), db::DataSetState::Browse);
    EXPECT_FALSE(tabela->updatesPending());
}

// ---------------------------------------------------------------- closing

TEST_F(TF_DetailGrid2Teste, FecharComCancelarMantemATelaEComNaoDesfaz) {
    ASSERT_TRUE(vaiPara("40"));
    // The focus moves to Edit_Livre so that the close starts from a value already left by the
    // user. The text still in its edit is covered by FecharPerguntaSoPelaLinhaMostrada.
    ui.onModal("F_DetalheSituacao")
        .setText("Edit_Descricao", "Isenta alterada")
        .focus("Edit_Livre")
        .close()
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(f.visible()) << "Cancelar keeps the screen open";
            EXPECT_EQ(tabela->state(), db::DataSetState::Edit);
        })
        .close();
    // The answers are used in order: Cancel for the first close, No for the second.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrCancel);
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(tabela->fieldByName("DESCRICAO").asString(), "Isenta");
    EXPECT_FALSE(tabela->updatesPending());
    EXPECT_EQ(descricao("40"), "Isenta");
}

TEST_F(TF_DetailGrid2Teste, FecharComSimGrava) {
    ASSERT_TRUE(vaiPara("40"));
    ui.onModal("F_DetalheSituacao").setText("Edit_Descricao", "Isenta gravada").focus("Edit_Livre").close();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrYes);
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(descricao("40"), "Isenta gravada");
}

// The close question is about the shown row: a change the cache holds for
// another row asks nothing (and stays); what the opening put in the row
// (GuardaLinhaAberta) is given up unasked; a value typed and not yet left is
// asked about.
TEST_F(TF_DetailGrid2Teste, FecharPerguntaSoPelaLinhaMostrada) {
    const char* pergunta = "Dados alterados. Deseja gravar o registro?";
    ASSERT_TRUE(vaiPara("00"));
    // Posting puts the change in the dataset's cache, not in the database, so updatesPending is
    // already true when row 40 is opened.
    tabela->edit();
    tabela->fieldByName("DESCRICAO").setAsString("Pendente em outra linha");
    tabela->post();
    ASSERT_TRUE(vaiPara("40"));
    ui.onModal("F_DetalheSituacao").close();
    detalhe->AlteraRegistro(tabela);
    EXPECT_TRUE(tabela->updatesPending()) << "the other row's change is left alone";

    struct Caso {
        const char* nome;
        bool digita;    // a text typed after the opening, still in its edit
        bool pergunta;
    } casos[] = {{"only the opening's value", false, false}, {"typed after it", true, true}};
    // The first run step plays the opening: it sets a value and has it kept. In the first case the
    // row still equals the kept values at closing, so the edit is cancelled unasked. In the
    // second, "Digitada" is still in its edit and must reach the row first; the row then differs
    // and the question comes. Both end with "Isenta" back in the row.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(vaiPara("40"));
        ui.onModal("F_DetalheSituacao")
            .run([&](ui::Form&) {
                tabela->fieldByName("DESCRICAO").setAsString("Posta pela abertura");
                detalhe->GuardaLinhaAberta();
            })
            .run([&](ui::Form&) {
                if (c.digita) detalhe->Edit_Descricao->setText("Digitada");
            })
            .close();
        // Queued just for the case that should ask.
        if (c.pergunta) ui.onMessage(pergunta).answer(ui::mrNo);
        detalhe->AlteraRegistro(tabela);
        EXPECT_EQ(tabela->fieldByName("DESCRICAO").asString(), "Isenta");
        EXPECT_EQ(descricao("40"), "Isenta");
    }
}

// ---------------------------------------------------------------- saving

TEST_F(TF_DetailGrid2Teste, OnCommitQueFalhaDesfazETelaFicaEmEdicao) {
    ASSERT_TRUE(vaiPara("00"));
    // The hook runs after the update is applied and before the commit, so the query already reads
    // "Tentativa" inside the open transaction. Throwing here forces the rollback.
    detalhe->OnCommit = [&](int operacao) {
        EXPECT_EQ(operacao, 0);
        EXPECT_TRUE(banco.database().inTransaction());
        EXPECT_EQ(descricao("00"), "Tentativa") << "the update ran inside the transaction";
        throw core::Exception("falha no commit");
    };
    ui.onModal("F_DetalheSituacao")
        .setText("Edit_Descricao", "Tentativa")
        .click("B_Grava")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(f.visible());
            EXPECT_EQ(tabela->state(), db::DataSetState::Edit);
            // The rollback restores the stored text while the row keeps the typed one in edit, so
            // the user can save again. The script then swaps in a hook that accepts, and the
            // second B_Grava stores "Tentativa".
            EXPECT_EQ(tabela->fieldByName("DESCRICAO").asString(), "Tentativa");
            EXPECT_FALSE(banco.database().inTransaction());
            EXPECT_EQ(descricao("00"), "Tributada integralmente");
        })
        .run([&](ui::Form&) { detalhe->OnCommit = [](int) {}; })
        .click("B_Grava");
    // Raised within a button click, the exception ends as an error box instead of reaching the
    // test.
    ui.onMessageContaining("falha no commit").ofType(ui::MsgDlgType::Error);
    detalhe->AlteraRegistro(tabela);
    EXPECT_EQ(descricao("00"), "Tentativa");
}

TEST_F(TF_DetailGrid2Teste, GravaCompartilhaETerminaATransacaoDoChamador) {
    ASSERT_TRUE(vaiPara("10"));
    // Grava joins a transaction that is already open and commits it as well. The caller's own
    // change to row 40 is therefore stored along with row 10, and the caller must not commit
    // again.
    banco.database().startTransaction();
    banco.executa("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA SET DESCRICAO = 'do chamador' "
                  "WHERE CODIGO_SITUACAO_TRIBUTARIA = '40'");
    tabela->edit();
    tabela->fieldByName("DESCRICAO").setAsString("gravada");
    // Set by hand because Grava is called directly, with none of the entry points having run
    // before it.
    detalhe->MainTable = tabela;
    detalhe->Grava();
    EXPECT_FALSE(banco.database().inTransaction());
    EXPECT_EQ(descricao("40"), "do chamador");
    EXPECT_EQ(descricao("10"), "gravada");
}

TEST_F(TF_DetailGrid2Teste, AbortoSilenciosoDoBeforePostNaoMostraNada) {
    ASSERT_TRUE(vaiPara("10"));
    tabela->beforePost = [](db::DataSet&) { core::abort(); };
    ui.onModal("F_DetalheSituacao")
        .setText("Edit_Descricao", "recusada")
        .click("B_Grava")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(f.visible());
            EXPECT_EQ(tabela->state(), db::DataSetState::Edit);
        })
        .run([&](ui::Form&) { tabela->beforePost = nullptr; })
        .close();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    detalhe->AlteraRegistro(tabela);
    // The one message is the close question, so the abort itself showed nothing.
    EXPECT_TRUE(ui.messages().size() == 1);
}

TEST_F(TF_DetailGrid2Teste, GravaRecusaInclusaoSemDireito) {
    banco.direitos("F_ListaSituacao", 1, 0, 0);
    // The refusal comes before the post, which is why the row is still in Insert afterwards.
    // Closing then asks about it, and No drops it, leaving the three seeded rows.
    ui.onModal("F_DetalheSituacao")
        .type("Edit_Codigo", "77")
        .click("B_Grava")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(f.visible());
            EXPECT_EQ(tabela->state(), db::DataSetState::Insert);
        })
        .close();
    ui.onMessageContaining("Atenção!").ofType(ui::MsgDlgType::Warning);
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    detalhe->NovoRegistro(tabela);
    EXPECT_EQ(descricao("77"), "<nenhuma>");
    EXPECT_EQ(tabela->recordCount(), 3);
}

TEST_F(TF_DetailGrid2Teste, GravaLevaOUltimoValorDigitadoESaidaRodaUmaVez) {
    ASSERT_TRUE(vaiPara("10"));
    // The exit counter is zeroed once the edit has the focus, so it counts just what the save
    // causes. Grava is called directly, with no click on another control, and has to bring the
    // typed text into the row by running the exit logic itself.
    ui.onModal("F_DetalheSituacao")
        .focus("Edit_Descricao")
        .verify([&](ui::Form&) { detalhe->saidasDescricao = 0; })
        .type("Edit_Descricao", "Digitada por último")
        .run([&](ui::Form&) { detalhe->Grava(); })
        .verify([&](ui::Form&) {
            EXPECT_EQ(descricao("10"), "Digitada por último");
            EXPECT_EQ(detalhe->saidasDescricao, 1);
            EXPECT_TRUE(detalhe->Edit_Descricao->focused()) << "the focus comes back";
            EXPECT_TRUE(detalhe->Edit_Descricao->OnExit.assigned());
        })
        .close();
    // No answer is queued for the close question: after the save the row has nothing left to ask
    // about.
    detalhe->AlteraRegistro(tabela);
}

// ---------------------------------------------------------------- deleting

TEST_F(TF_DetailGrid2Teste, ExclusaoRespondidaNaoNadaMuda) {
    ASSERT_TRUE(vaiPara("10"));
    // Set by the commit hook, so false means the deletion never got as far as its commit step.
    bool transacao = false;
    detalhe->OnCommit = [&](int) { transacao = true; };
    ui.onMessage("Deseja excluir registro?").answer(ui::mrNo);
    detalhe->ExcluiRegistro(tabela);
    EXPECT_FALSE(transacao);
    EXPECT_FALSE(banco.database().inTransaction());
    EXPECT_EQ(tabela->recordCount(), 3);
    EXPECT_EQ(descricao("10"), "Com substituição");
}

TEST_F(TF_DetailGrid2Teste, ExclusaoSemDireitoRecusada) {
    banco.direitos("F_ListaSituacao", 0, 0, 1);
    ASSERT_TRUE(vaiPara("10"));
    ui.onMessageContaining("Atenção!").ofType(ui::MsgDlgType::Warning);
    // Only the warning is queued, as the right is checked before the user is asked to confirm.
    // Called outside a click, the silent abort reaches the caller.
    EXPECT_THROW(detalhe->ExcluiRegistro(tabela), core::Abort);
    EXPECT_EQ(descricao("10"), "Com substituição");
}

TEST_F(TF_DetailGrid2Teste, ExclusaoQueFalhaDevolveSoALinhaExcluida) {
    // Another row holds a pending change of the dataset.
    ASSERT_TRUE(vaiPara("40"));
    tabela->edit();
    tabela->fieldByName("DESCRICAO").setAsString("pendente");
    tabela->post();
    ASSERT_TRUE(vaiPara("10"));
    // Operation 1 marks a deletion, where a save passes 0. By now the delete has been applied, so
    // the failure must undo both the database and the dataset.
    detalhe->OnCommit = [&](int operacao) {
        EXPECT_EQ(operacao, 1);
        throw core::Exception("falha na exclusão");
    };
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
    EXPECT_THROW(detalhe->ExcluiRegistro(tabela), core::Exception);

    EXPECT_FALSE(banco.database().inTransaction());
    EXPECT_EQ(descricao("10"), "Com substituição");
    EXPECT_EQ(descricao("40"), "Isenta");
    EXPECT_EQ(tabela->recordCount(), 3);
    // Checked before the cursor is moved again: the restored row is also the current one.
    EXPECT_EQ(tabela->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "10");
    ASSERT_TRUE(vaiPara("40"));
    EXPECT_EQ(tabela->fieldByName("DESCRICAO").asString(), "pendente");
    EXPECT_EQ(tabela->updateStatus(), db::UpdateStatus::Modified);
    // Shows that the surviving change is still usable: applying it writes "pendente" to the
    // database, and commitUpdates then clears it from the cache.
    tabela->applyUpdates();
    tabela->commitUpdates();
    EXPECT_EQ(descricao("40"), "pendente");
}

TEST_F(TF_DetailGrid2Teste, ExclusaoQueFalhaDevolveALinhaAindaNaoGravada) {
    // A row only in the cache, beside a pending change of another row.
    ASSERT_TRUE(vaiPara("40"));
    tabela->edit();
    tabela->fieldByName("DESCRICAO").setAsString("pendente");
    tabela->post();
    // Row 77 is posted to the cache alone and stays current, so it is the row ExcluiRegistro
    // deletes.
    tabela->append();
    tabela->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").setAsString("77");
    tabela->fieldByName("DESCRICAO").setAsString("Só no cache");
    tabela->post();
    detalhe->OnCommit = [&](int) { throw core::Exception("falha na exclusão"); };
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
    EXPECT_THROW(detalhe->ExcluiRegistro(tabela), core::Exception);

    EXPECT_FALSE(banco.database().inTransaction());
    EXPECT_EQ(descricao("77"), "<nenhuma>");
    // Three seeded rows plus 77, which exists in the dataset but not in the database.
    EXPECT_EQ(tabela->recordCount(), 4);
    ASSERT_TRUE(vaiPara("77"));
    EXPECT_EQ(tabela->fieldByName("DESCRICAO").asString(), "Só no cache");
    // The row must come back as Inserted, not merely present: a later apply has to insert it, as
    // there is no stored row to update.
    EXPECT_EQ(tabela->updateStatus(), db::UpdateStatus::Inserted);
    ASSERT_TRUE(vaiPara("40"));
    EXPECT_EQ(tabela->updateStatus(), db::UpdateStatus::Modified);
}

TEST_F(TF_DetailGrid2Teste, EnterAvancaEMemoGuardaOEnter) {
    auto* memo = new ui::Memo(detalhe);
    // The script steps find controls by name, so the memo needs one before "Memo1" can be used.
    memo->setName("Memo1");
    memo->setParent(detalhe);
    memo->setTabStop(true);
    ui.onModal("F_DetalheSituacao")
        .focus("Edit_Codigo")
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) { EXPECT_TRUE(detalhe->Edit_Descricao->focused()); })
        .focus("Memo1")
        .type("Memo1", "a\nb")
        .verify([&](ui::Form&) {
            EXPECT_TRUE(memo->focused());
            // Enter moves the focus from Edit_Codigo to the next edit, but in a memo it belongs to
            // the text: "a\nb" gives two lines and the focus stays.
            EXPECT_EQ(memo->lines().count(), 2);
        })
        .close();
    // Consultation keeps the row out of edit, so closing needs no answer.
    detalhe->ConsultaRegistro(tabela);
}

} // namespace
