// The shipping-list page as a user sees it: opened on the demo's shipping
// lists (a new small demo database), with the stand-in gateway answering for
// the demo's gateway row, under the Qt renderer (off screen). The page passes
// the layout check before and after a send, which queues the carrier e-mail
// and the expedition file and registers the notes' slips at the slip service,
// and the robot walks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/testing/DemoComGateway.h"
#include "edoc/testing/ServicoBoletosDemo.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

TEST(PaginaRomaneioDemo, ListasDoDemoEnviadas) {
    ClienteEDoc::testing::DemoComGateway ambiente;
    db::Database& banco = ambiente.banco;

    // The caller lists the demo's two shipping lists.
    Funcoes::InsereClausulaIn(14, Variant(9101.0));
    Funcoes::InsereClausulaIn(14, Variant(9102.0));
    ui::testing::ScriptedBackend ui;
    // The demo's slip account is not homologated: the slips after the send stop with the warning.
    ui.onMessageContaining("Não está homologada a impressão de boleto").ofType(ui::MsgDlgType::Warning).always();
    // The lists' notes are collected through the demo's slip-service account: the
    // slips after the send are registered at a stand-in of the service, and what
    // the screen prints of them is kept here.
    ClienteEDoc::testing::ServicoBoletosDemo boletos;
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    boletos.guardaImpressoes(t);
    EDocEnvio::ligarEnvio(t);
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.TabSheetRomaneio->tabVisible());
            EXPECT_EQ(t.paginaRomaneio().Q_Romaneio->recordCount(), 6);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-RomaneioDemo"));
            t.btnEnvia->click();
            EXPECT_EQ(banco.session()
                          .selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_MAT.NOTA_SAIDA S "
                                       "ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE S.NOTA_SAIDA BETWEEN 31001 AND 31006 "
                                       "AND N.SITUACAO = 'A'")
                          .toInt(),
                      6);
            // One carrier message per list and carrier address, the expedition file of the first customer.
            const int enderecos = banco.session()
                                      .selectValue("SELECT COUNT(*) FROM VELTA_VEN.ENTIDADE_EMAIL E "
                                                   "JOIN VELTA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE "
                                                   "WHERE T.ENVIAR_EMAIL_TRANSPORTADORA = 1")
                                      .toInt();
            EXPECT_GE(enderecos, 1);
            EXPECT_EQ(banco.session()
                          .selectValue("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE ASSUNTO LIKE 'Romaneio 910%'")
                          .toInt(),
                      2 * enderecos);
            EXPECT_EQ(banco.session()
                          .selectValue("SELECT COUNT(DISTINCT ASSUNTO) FROM VELTA.NOTIFICACAO "
                                       "WHERE ASSUNTO LIKE 'Romaneio 910%'")
                          .toInt(),
                      2);
            EXPECT_EQ(banco.session().selectValue("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO").toInt(), 1);
            // Every open slip receivable of the lists' notes registered at the service, then printed.
            EXPECT_EQ(banco.session()
                          .selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER T JOIN "
                                       "VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = "
                                       "T.SEQUENCIAL_TITULO_RECEBER JOIN VELTA_MAT.NOTA_SAIDA S ON "
                                       "S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA WHERE S.NOTA_SAIDA BETWEEN "
                                       "31001 AND 31006 AND T.DATA_BAIXA IS NULL AND (T.ID_INTEGRACAO_PLUGBOLETO IS "
                                       "NULL OR T.TIPO_REMESSA <> 'PM')")
                          .toInt(),
                      0);
            EXPECT_FALSE(boletos.servico.requisicoes().empty());
            EXPECT_EQ(boletos.impressoes, (std::vector<std::string>{"GESTAO_VENDAS", "Print"}));
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-RomaneioEnviado"));
            // Maximised, the billing undo keeps to the window's right edge.
            const ui::testing::ShownAt largo =
                ui::testing::showAt(f, 1600, 900, *t.paginaRomaneio().btnDesfazer, "TF_eDoc-RomaneioMaximizado");
            EXPECT_TRUE(largo.faults.empty()) << ui::testing::describe(largo.faults);
            EXPECT_EQ(largo.bounds.right, 1600 - 8);
            EXPECT_EQ(largo.bounds.width(), 150);
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarRomaneio();
    EXPECT_EQ(banco.session().selectValue("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 14").toInt(), 0);
    t.free();
}

// The demo's list 9103 of the company that prints on pre-printed forms: the
// print panel instead of the gateway's, no communication failure, the layout
// check and the robot walk.
TEST(PaginaRomaneioDemo, ListaDaEmpresaSemNFe) {
    ClienteEDoc::testing::DemoComGateway ambiente;
    Funcoes::InsereClausulaIn(14, Variant(9103.0));
    ui::testing::ScriptedBackend ui;
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    EDocEnvio::ligarEnvio(t);
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_EQ(t.paginaRomaneio().Q_Romaneio->recordCount(), 2);
            EXPECT_TRUE(t.Pnl_Impressao->visible());
            EXPECT_FALSE(t.Panel1->visible());
            EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
            EXPECT_FALSE(t.FSemControle);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-RomaneioFormulario"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarRomaneio();
    t.free();
}

// The purchase-order page on the demo's livestock order: its notes, the
// layout check and the robot walk.
TEST(PaginaOrdemCompraDemo, OrdemDoDemo) {
    ClienteEDoc::testing::DemoComGateway ambiente;
    ui::testing::ScriptedBackend ui;
    // The demo's slip account is not homologated: the slips after the send stop with the warning.
    ui.onMessageContaining("Não está homologada a impressão de boleto").ofType(ui::MsgDlgType::Warning).always();
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    EDocEnvio::ligarEnvio(t);
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.TabSheetOrdemCompra->tabVisible());
            EXPECT_EQ(t.paginaOrdemCompra().Q_OrdemCompra->recordCount(), 2);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-OrdemCompraDemo"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarOrdemCompra(9201);
    t.free();
}

} // namespace
