// The CT-e, trip and MDF-e pages as a user sees them: opened through their
// entries on the documents of a new small demo database, with the stand-in gateway
// answering for the demo's gateway row, under the Qt renderer (off screen).
// Each page passes the layout check, leaves its picture in the gallery
// (TF_eDoc-CTe.png, TF_eDoc-Viagem.png, TF_eDoc-MDFe.png) and takes the
// robot's walk.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/pages/cte/CTeEDoc_carta.h"
#include "edoc/testing/DemoComGateway.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

class PaginasCTeDemo : public ClienteEDoc::testing::TesteDemoComGateway {
protected:
    void SetUp() override {
        gateway.status("cte", ClienteEDoc::testing::ManagerEDocFalso::textoStatus("Normal", "\r\n", "Homologação"));
    }
    void chaves(int chave, const std::string& sql) {
        Funcoes::LimpaClausulaIn(chave);
        db::Query q("Q_Ids");
        framework::NaConexaoModulo(q);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next()) Funcoes::InsereClausulaIn(chave, Variant(q.field(0).asFloat()));
    }

    ui::testing::ScriptedBackend ui;
};

TEST_F(PaginasCTeDemo, PaginaCTeComOsConhecimentosDoDemo) {
    chaves(15, "SELECT ID_CTE FROM VELTA_FIS.CTE");
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    // The walk presses the preview button: the joined PDFs are not handed to the desktop.
    t.abreArquivo = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.cte().Q_Cte->recordCount(), 6);
            EXPECT_FALSE(t.FSemControle);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-CTe"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarCTe();
    t.free();
}

TEST_F(PaginasCTeDemo, PaginaViagemComOsConhecimentosDasViagensDoDemo) {
    chaves(14, "SELECT ID_CTE_VIAGEM FROM VELTA_FIS.CTE_VIAGEM");
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    // The walk presses the preview button: the joined PDFs are not handed to the desktop.
    t.abreArquivo = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.cte().Q_Viagem->recordCount(), 6);
            EXPECT_TRUE(t.cte().btnObservacoesViagem->visible());
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Viagem"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarViagem();
    t.free();
}

TEST_F(PaginasCTeDemo, PaginaMDFeComOManifestoDoDemo) {
    chaves(16, "SELECT ID_MDFE FROM VELTA_FIS.MDFE");
    gateway.status("mdfe", ClienteEDoc::testing::ManagerEDocFalso::textoStatus("Normal", "\r\n", "Homologação"));
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    // The walk presses the preview button: the joined PDFs are not handed to the desktop.
    t.abreArquivo = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.paginaMDFe().Q_MDFe->recordCount(), 1);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-MDFe"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarMDFe();
    t.free();
}

// The reprint question of freight letters, in the gallery.
TEST_F(PaginasCTeDemo, ReimpressaoDeCartaFrete) {
    auto* dlg = new TF_ReimpressaoCartaFrete(nullptr, "0000000001201, 0000000001202");
    EXPECT_TRUE(ui::testing::screenLooksRight(*dlg));
    EXPECT_TRUE(dlg->chkRascunho->checked());
    EXPECT_TRUE(framework::testing::PasseioDaTela(*dlg));
    dlg->free();
}

} // namespace

