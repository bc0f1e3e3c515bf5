// The occurrences of a payable title on its detail screen: the complement
// each kind asks for, the permission refusals, the order in which
// title-updating occurrences leave, the two locks on deleting, an abatement
// that the re-read title shows, and the history of cancelled settlements.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/graphics.h"
#include "ui/testing/screen_check.h"

namespace {

// Serves both as the message the robot answers and as the expected result, so it has to match the
// text in Q_HistoricoOcorrenciaBeforeDelete letter for letter.
const char* const MsgOrdem =
    "Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem ser excluídas "
    "de acordo com a ordem de criação das mesmas, a última criada deverá ser a primeira a ser excluída.";

// Holds one title with its list and detail screens. A test calls criaTitulo first, adds
// occurrences straight to the database if it needs them, registers the answers to messages and
// dialogs, and then calls altera, which opens the screen and runs the test's steps inside it.
class OcorrenciasTitulo : public framework::testing::TelaTeste {
protected:
    // Leaves the user with the rights a deletion needs: an employee row with
    // PERMITE_EXCLUIR_OCORRENCIA = 1. Tests of a refusal take a right away from this starting
    // point.
    OcorrenciasTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                      "PERMITE_EXCLUIR_OCORRENCIA) VALUES (1, 'TESTE', :1, 1)",
                      {core::Variant(banco.usuario())});
        // Kinds of type V and of field G, and one kept for another user.
        banco.executa("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR VALUES (6, 'CONFIRMACAO', 1, 'V', NULL, NULL, 0)");
        banco.executa("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR VALUES (7, 'GERAL', 1, 'C', 'G', NULL, 0)");
        banco.executa("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR VALUES (8, 'BAIXA DIRETORIA', 1, 'N', NULL, NULL, 0)");
        // Naming another user for kind 8 is what closes it to the test user; kinds 6 and 7 get no
        // such row and stay open.
        banco.executa("INSERT INTO VELTA_FIN.OCORRENCIA_PAGAR_USUARIO VALUES (8, 'DIRETOR')");
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 0, CALCULO_FATURAMENTO = NULL, "
                      "APROVACAO_PAGAMENTO = 0");
    }
    // The detail screen goes first because it was built on the list screen and registered with it.
    // The null checks cover a test that ends before criaTitulo has created them.
    ~OcorrenciasTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    void criaTitulo(const suitedb::testing::TituloPagar& t) {
        titulo = fx.titulo(t);
        // Gives the title a bank number, so that choosing kind 4 has something to copy into the
        // complement.
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET NUMERO_TITULO_BANCO = 'BCO-77' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                      {core::Variant(double(titulo))});
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
        // Reopens the list query on this one title, so the row the detail screen works on is
        // known.
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // The steps run while the detail screen is open modally, so the handler has to be registered
    // before AlteraRegistro, which opens it. The screen closes after the steps return.
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); }).close();
        // Marks the screen as open for alteration, which is what makes the add and delete handlers
        // put the title back into editing after a re-read.
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    // An occurrence created `segundos` after a fixed moment.
    long long ocorrencia(long long tipo, const std::string& complemento, int segundos) {
        const long long id = fx.ocorrencia(titulo, tipo, complemento);
        // The fixture's own creation time is replaced, so the deletion order does not depend on
        // how fast the test runs: segundos = 2 gives 10:00:02. The value is the seconds part, so
        // it must stay between 0 and 59.
        banco.executa("UPDATE VELTA_FIN.HISTORICO_OCORRENCIA SET DATA_CRIACAO = :1 WHERE ID_HISTORICO_OCORRENCIA = :2",
                      {core::Variant::dateTime(core::encodeDateTime(2024, 3, 1, 10, 0, segundos)),
                       core::Variant(double(id))});
        return id;
    }
    // Counts in the table rather than in the screen's dataset, so changes that were cached but not
    // applied do not show.
    int ocorrencias() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(double(titulo))});
    }
    // Deletes the occurrence `id` from the tab; the last message shown ("" when none).
    std::string exclui(TF_Titulo_Pagar_Detalhe& t, long long id) {
        t.AbreOcorrencias();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(t.Q_HistoricoOcorrencia->locate("ID_HISTORICO_OCORRENCIA", core::Variant(double(id))));
        // Remembering the count keeps a message from an earlier deletion from being taken for this
        // one's.
        const std::size_t antes = ui.messages().size();
        try {
            t.b_del_ocorrenciaClick(t.b_del_ocorrencia);
        } catch (const core::Abort&) {
        }
        const auto m = ui.messages();
        // The confirmation question counts as a message too, so a deletion that goes through
        // returns "Deseja excluir registro?" and a later refusal returns its own text.
        return m.size() > antes ? m.back() : std::string();
    }
    // Reads the list's row, which is also the one the detail screen edits, so it shows whether the
    // title was read again.
    double abatimentoNaLista() { return F_Titulo_Pagar->Q_TituloPagar->fieldByName("ABATIMENTO").asFloat(); }

    // Built from the inherited banco, which is ready by then because base classes are constructed
    // before members.
    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long titulo = 0;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// Goes through the kinds inside a single open dialog, then tries the kind search, and cancels at
// the end so that nothing is stored.
TEST_F(OcorrenciasTitulo, EachKindSetsUpItsComplement) {
    criaTitulo({.numero = "NF-900", .valor = 300});
    struct Caso {
        const char* nome;
        int tipo;
        bool habilitado;
        std::string mascara;
        std::string complemento;   // what the row holds after the choice ("" untouched)
        ui::Color cor;
        std::string descricao;
    };
    // Kinds 3 and 4 copy the title's current numbers, NF-900 and BCO-77. Kinds that take no
    // complement disable the field and fill in ".", which satisfies the mandatory check on
    // posting. Kind 99 does not exist and must leave the field as it was.
    const Caso casos[] = {
        {"date", 1, true, "!99/99/0000;0;", "", ui::clWindow, "PRORROGACAO DE VENCIMENTO"},
        {"number", 2, true, "", "", ui::clWindow, "ABATIMENTO"},
        {"title number", 3, true, "", "NF-900", ui::clWindow, "ALTERACAO DO NUMERO DO TITULO"},
        {"bank number", 4, true, "", "BCO-77", ui::clWindow, "ALTERACAO DO NUMERO NO BANCO"},
        {"no complement", 5, false, "", ".", ui::clMenu, "OBSERVACAO"},
        {"type V", 6, false, "", ".", ui::clBtnFace, "CONFIRMACAO"},
        {"field G", 7, false, "", ".", ui::clBtnFace, "GERAL"},
        {"unknown kind", 99, true, "", "", ui::clWindow, ""},
    };
    ui.onModal("TF_Titulo_Pagar_Detalhe_Ocorrencia").verify([&](ui::Form& f) {
        auto& o = static_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
        db::DataSet& h = *tela->Q_HistoricoOcorrencia;
        EXPECT_FALSE(o.DBDateEdit1->enabled());
        EXPECT_EQ(h.fieldByName("DATA").asDateTime(), core::Clock::today());
        EXPECT_EQ(h.fieldByName("USUARIO").asString(), banco.usuario());
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // Each case starts from the same neutral state. Without the reset, the disabled field
            // and grey colour of kind 7 would carry over into kind 99, which is expected to change
            // nothing.
            o.edtComplemento->setEditMask("");
            o.edtComplemento->setEnabled(true);
            o.edtComplemento->setColor(ui::clWindow);
            h.fieldByName("COMPLEMENTO").clear();
            h.fieldByName("ID_OCORRENCIA_PAGAR").setAsInteger(c.tipo);
            // Calls the exit handler directly, in place of typing the code and leaving the field.
            o.DBEdit1Exit(o.DBEdit1);
            EXPECT_EQ(o.edtComplemento->enabled(), c.habilitado);
            EXPECT_EQ(o.edtComplemento->editMask(), c.mascara);
            EXPECT_EQ(o.edtComplemento->color(), c.cor);
            EXPECT_EQ(h.fieldByName("COMPLEMENTO").asString(), c.complemento);
            EXPECT_EQ(h.fieldByName("DESCRICAO_OCORRENCIA").asString(), c.descricao);
        }
        EXPECT_TRUE(ui::testing::screenLooksRight(o, "TF_Titulo_Pagar_Detalhe_Ocorrencia"));
        // The search offers the kinds the user may use; the first by description is taken.
        ui.onModal("F_PesquisaGlobal")
            .verify([&](ui::Form& p) {
                db::Query& q = *static_cast<TF_PesquisaGlobal&>(p).Query;
                std::vector<int> codigos;
                for (q.first(); !q.eof(); q.next()) codigos.push_back(q.field(1).asInteger());
                EXPECT_EQ(std::count(codigos.begin(), codigos.end(), 8), 0) << "kept for another user";
                // Kinds 1 to 7 are open to the user; kind 8 is the one left out.
                EXPECT_EQ(codigos.size(), 7u);
                // The loop ends past the last row, so the query returns to the first one for B_OK
                // to pick. By description that is ABATIMENTO, kind 2.
                q.first();
            })
            .click("B_OK");
        o.b_ocorrenciaClick(o.b_ocorrencia);
        EXPECT_EQ(h.fieldByName("ID_OCORRENCIA_PAGAR").asInteger(), 2);
        EXPECT_EQ(h.fieldByName("DESCRICAO_OCORRENCIA").asString(), "ABATIMENTO");
        h.fieldByName("ID_OCORRENCIA_PAGAR").setAsInteger(1);
        EXPECT_TRUE(framework::testing::PasseioDaTela(o));
        o.Cancela();
    }).close();
    altera([&](TF_Titulo_Pagar_Detalhe& t) { t.b_add_ocorrenciaClick(t.b_add_ocorrencia); });
    // The insert was cancelled in the dialog, so no row may reach the table.
    EXPECT_EQ(ocorrencias(), 0);
}

// Follows one abatement from the dialog to the stored title, checking the list row before and
// after, and uses the stored row to try the observation dialog.
TEST_F(OcorrenciasTitulo, AnAbatementIsStoredAndTheRereadTitleShowsIt) {
    criaTitulo({.valor = 300});
    ui.onModal("TF_Titulo_Pagar_Detalhe_Ocorrencia")
        .verify([&](ui::Form& f) {
            auto& o = static_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
            tela->Q_HistoricoOcorrencia->fieldByName("ID_OCORRENCIA_PAGAR").setAsInteger(2);
            o.DBEdit1Exit(o.DBEdit1);
            // The complement is text with a decimal comma; "12,50" must become 12.5 in the title.
            o.edtComplemento->setText("12,50");
            tela->Q_HistoricoOcorrencia->fieldByName("OBSERVACAO").setAsString("abatimento combinado por telefone");
        })
        .click("B_Grava");
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_DOUBLE_EQ(abatimentoNaLista(), 0);
        t.b_add_ocorrenciaClick(t.b_add_ocorrencia);
        EXPECT_DOUBLE_EQ(abatimentoNaLista(), 12.5);
        // The title was read again after the save, so this shows that the add handler put it back
        // into editing.
        EXPECT_TRUE(F_Titulo_Pagar->Q_TituloPagar->isEditing());
        // The re-read title keeps its identity, dates and value.
        EXPECT_FALSE(t.DBEdit7->enabled());
        EXPECT_FALSE(t.b_Fornecedor->enabled());
        ASSERT_EQ(t.Q_HistoricoOcorrencia->recordCount(), 1);
        EXPECT_EQ(t.Q_HistoricoOcorrencia->fieldByName("COMPLEMENTO").asString(), "12,50");
        t.PageControl1->setActivePage(t.TS_Ocorrencias);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Ocorrencias"));
        // The observation dialog from the "Descrição" column.
        ui.onModal("TF_Titulo_Pagar_Ocorrencia").verify([&](ui::Form& f) {
            auto& d = static_cast<TF_Titulo_Pagar_Ocorrencia&>(f);
            EXPECT_EQ(d.mObservacao->text(), "abatimento combinado por telefone");
            EXPECT_TRUE(d.mObservacao->readOnly());
            EXPECT_TRUE(ui::testing::screenLooksRight(d, "TF_Titulo_Pagar_Ocorrencia"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(d));
        }).close();
        // Index 4 is "Descrição", the column that opens the observation dialog. Its handler has to
        // be registered before the click, which blocks until the dialog closes.
        t.DBGridOcorrencias->clickCell(0, 4);
        EXPECT_EQ(t.Q_HistoricoOcorrencia->state(), db::DataSetState::Edit);
        // The click leaves the occurrence in edit state; the edit is dropped before the screen is
        // cancelled.
        t.Q_HistoricoOcorrencia->cancel();
        t.Cancela();
    });
    // Read from the table after the title's edit was cancelled: the abatement was stored with the
    // occurrence and does not depend on saving the title.
    EXPECT_DOUBLE_EQ(banco.valor("SELECT ABATIMENTO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                 {core::Variant(double(titulo))})
                         .toDouble(),
                     12.5);
}

// Covers the refusals at three moments: choosing a kind, posting the row and deleting it.
TEST_F(OcorrenciasTitulo, PermissionRefusalsOnChoosingPostingAndDeleting) {
    criaTitulo({.valor = 300});
    const std::string semPermissao = "Operação não permitida! Usuário: \"" + banco.usuario() +
                                     "\", não tem permissão na oocorrencia a pagar: \"BAIXA DIRETORIA\".  Por favor, "
                                     "verifique!";
    // Expected twice: once on leaving the code field and once on posting the same kind.
    ui.onMessage(semPermissao).answer(ui::mrOk).times(2);
    ui.onMessage("Por Favor informe o Complemento!").answer(ui::mrOk);
    ui.onModal("TF_Titulo_Pagar_Detalhe_Ocorrencia").verify([&](ui::Form& f) {
        auto& o = static_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
        db::Query& h = *tela->Q_HistoricoOcorrencia;
        h.fieldByName("ID_OCORRENCIA_PAGAR").setAsInteger(8);
        EXPECT_THROW(o.DBEdit1Exit(o.DBEdit1), core::Abort);
        // With a complement filled in, the post can be refused for the kind alone. The next step
        // turns it round: kind 1 is allowed, so the empty complement is what stops it.
        h.fieldByName("COMPLEMENTO").setAsString("1");
        EXPECT_THROW(h.post(), core::Abort);
        h.fieldByName("ID_OCORRENCIA_PAGAR").setAsInteger(1);
        h.fieldByName("COMPLEMENTO").clear();
        EXPECT_THROW(h.post(), core::Abort);
        o.Cancela();
    }).close();
    // Inserted straight into the database, which goes round the dataset's post rules; the user
    // could not have created one of kind 8 on the screen.
    const long long restrita = ocorrencia(8, "5", 1);
    const long long livre = ocorrencia(5, ".", 2);
    ui.onMessage("Usuário não possui permissão para excluir a Ocorrência !").answer(ui::mrOk);
    ui.onMessage("Operação não permitida! Usuário: \"" + banco.usuario() +
                 "\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!")
        .answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.b_add_ocorrenciaClick(t.b_add_ocorrencia);
        // The user's own right is still 1 here, so the deletion passes the first check and is
        // refused by the second, for the kind.
        EXPECT_EQ(exclui(t, restrita), "Operação não permitida! Usuário: \"" + banco.usuario() +
                                           "\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!");
        // Withdrawing the user's right isolates the first check: kind 5 is open to this user, so
        // nothing else would refuse the deletion.
        banco.executa("UPDATE VELTA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 0");
        EXPECT_EQ(exclui(t, livre), "Usuário não possui permissão para excluir a Ocorrência !");
        t.Cancela();
    });
    EXPECT_EQ(ocorrencias(), 2);
}

// Two abatements and a plain note show that the order binds title-updating kinds and that undoing
// each one gives its value back to the title.
TEST_F(OcorrenciasTitulo, TitleUpdatingOccurrencesLeaveLastInFirstOut) {
    criaTitulo({.valor = 300});
    const long long primeira = ocorrencia(2, "10,00", 1);
    const long long segunda = ocorrencia(2, "5,00", 2);
    const long long nota = ocorrencia(5, ".", 3);   // not title-updating: no order
    // Brings the title to 10,00 + 5,00 = 15, the total the two abatements inserted above stand
    // for.
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET ABATIMENTO = 15 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(double(titulo))});
    ui.onMessage(MsgOrdem).answer(ui::mrOk);
    // The order is checked once the delete is confirmed.
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes).times(4);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        // Refused after the confirmation, so this attempt uses one of the four confirmations; the
        // three successful deletions use the others.
        EXPECT_EQ(exclui(t, primeira), MsgOrdem);
        // The note created at second 3 is newer but does not block this one, because the latest is
        // sought among title-updating kinds.
        EXPECT_EQ(exclui(t, segunda), "Deseja excluir registro?");
        // 15 less the deleted 5,00 leaves 10; deleting the first abatement then brings it to 0.
        EXPECT_DOUBLE_EQ(abatimentoNaLista(), 10);
        EXPECT_EQ(exclui(t, primeira), "Deseja excluir registro?");
        EXPECT_DOUBLE_EQ(abatimentoNaLista(), 0);
        EXPECT_EQ(exclui(t, nota), "Deseja excluir registro?");
        t.Cancela();
    });
    EXPECT_EQ(ocorrencias(), 0);
}

TEST_F(OcorrenciasTitulo, LogisticsAndFixedDayOccurrencesStay) {
    // The fixed-day lock needs an entry invoice and origin "A" as well as the "(CVF)" prefix, so
    // the title is created with both.
    const long long nota = fx.nota({.empresa = empresa}).sequencial;
    criaTitulo({.nota = nota, .origem = "A", .valor = 300});
    const long long logistica = ocorrencia(5, ".", 1);
    // This link is what locks the first occurrence; the 41 must appear in the refusal message.
    banco.executa("INSERT INTO VELTA_FIN.OCORRENCIA_LOGISTICA VALUES (41, :1)", {core::Variant(double(logistica))});
    const long long cvf = ocorrencia(5, ".", 2);
    banco.executa("UPDATE VELTA_FIN.HISTORICO_OCORRENCIA SET OBSERVACAO = '(CVF) vencimento fixo' "
                  "WHERE ID_HISTORICO_OCORRENCIA = :1",
                  {core::Variant(double(cvf))});
    const char* msgLogistica = "Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (41). Por "
                               "favor, efetue a exclusão pela tela de Ocorrência de Logística.";
    const char* msgCvf = "Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de "
                         "Vencimento em dias Fixo. Por favor verifique.";
    ui.onMessage(msgLogistica).answer(ui::mrOk);
    // Asked once, for the fixed-day occurrence. The logistics refusal comes before the dialog is
    // reached, while the fixed-day one comes from the before-delete rule, after the user has
    // confirmed.
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
    ui.onMessage(msgCvf).answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_EQ(exclui(t, logistica), msgLogistica);
        EXPECT_EQ(exclui(t, cvf), msgCvf);
        t.Cancela();
    });
    EXPECT_EQ(ocorrencias(), 2);
}

TEST_F(OcorrenciasTitulo, CancelledSettlementsTabAndWalk) {
    criaTitulo({.valor = 300});
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (ID_HISTORICO_CANCELAMENTO, TIPO, ID_DOCUMENTO, "
                  "DATA, VALOR, USUARIO, DATA_CRIACAO) VALUES (1, 'P', :1, :2, 1234.5, 'ANA', :3)",
                  {core::Variant(double(titulo)), core::Variant::dateTime(core::encodeDate(2024, 2, 1)),
                   core::Variant::dateTime(core::encodeDateTime(2024, 2, 3, 9, 0, 0))});
    // Has the same document number under TIPO 'R', so it would appear on the tab if the query
    // filtered by the number alone.
    banco.executa("INSERT INTO VELTA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (ID_HISTORICO_CANCELAMENTO, TIPO, ID_DOCUMENTO, "
                  "DATA, VALOR, USUARIO, DATA_CRIACAO) VALUES (2, 'R', :1, :2, 99, 'RECEBER', :3)",
                  {core::Variant(double(titulo)), core::Variant::dateTime(core::encodeDate(2024, 2, 1)),
                   core::Variant::dateTime(core::encodeDateTime(2024, 2, 4, 9, 0, 0))});
    // Gives the occurrence list a row, so the walk through the screen has something to act on.
    ocorrencia(5, ".", 1);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        ASSERT_EQ(t.Q_HistoricoCancelamento->recordCount(), 1) << "payable cancellations only";
        // Checks the format applied when the query opens: 1234.5 with thousands and decimal
        // separators.
        EXPECT_EQ(t.Q_HistoricoCancelamento->fieldByName("VALOR").displayText(), "1.234,50");
        EXPECT_EQ(t.Q_HistoricoCancelamento->fieldByName("USUARIO").asString(), "ANA");
        t.PageControl1->setActivePage(t.TS_CancelamentoBaixa);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_CancelamentoBaixa"));
        t.PageControl1->setActivePage(t.TS_Ocorrencias);
        ui::testing::WalkOptions opcoes;
        opcoes.dialogs = {"TF_Titulo_Pagar_Detalhe_Ocorrencia", "TF_Titulo_Pagar_Ocorrencia",
                          "TF_GerarParcelasContasPagar", "TF_Titulo_Pagar_Detalhe_Custo",
                          "TF_Titulo_Pagar_Detalhe_Modalidade"};
        EXPECT_TRUE(framework::testing::PasseioDaTela(t, opcoes));
        t.Cancela();
    });
}

} // namespace
