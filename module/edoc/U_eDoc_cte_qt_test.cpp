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
#include "edoc/U_eDoc_cte_carta.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

class PaginasCTeDemo : public ::testing::Test {
protected:
    void SetUp() override {
        suitedb::demo::Opcoes o;
        o.tamanho = suitedb::demo::tamanhoPorNome("small");
        o.senhaUsuarios = "galeria-demo";
        o.iteracoesSenha = 1000;
        suitedb::demo::criarDemo(caminho, o);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=DEMO"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        gateway.credenciais("DEMO", "demo", "demo-edoc");
        gateway.vencimentoCertificado("30/06/2027 23:59:59");
        gateway.status("cte", ClienteEDoc::testing::ManagerEDocFalso::textoStatus("Normal", "\r\n", "Homologação"));
        gateway.iniciar();
        banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(gateway.porta())});
    }
    void chaves(int chave, const std::string& sql) {
        Funcoes::LimpaClausulaIn(chave);
        db::Query q("Q_Ids");
        framework::NaConexaoModulo(q);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next()) Funcoes::InsereClausulaIn(chave, Variant(q.field(0).asFloat()));
    }

    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("demo.db");
    db::Database banco{framework::kConexaoModulo};
    ClienteEDoc::testing::ManagerEDocFalso gateway;
    ui::testing::ScriptedBackend ui;
};

TEST_F(PaginasCTeDemo, PaginaCTeComOsConhecimentosDoDemo) {
    chaves(15, "SELECT ID_CTE FROM VELTA_FIS.CTE");
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    // The walk presses the preview button: the joined PDFs are not handed to the desktop.
    t.abrirArquivoEDoc = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.Q_Cte->recordCount(), 6);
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
    t.abrirArquivoEDoc = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.Q_Viagem->recordCount(), 6);
            EXPECT_TRUE(t.btnObservacoesViagem->visible());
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
    t.abrirArquivoEDoc = [](const std::string&) { return true; };
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_GE(t.Q_MDFe->recordCount(), 1);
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

