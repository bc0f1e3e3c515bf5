// The NFS-e page as a user sees it: opened on the demo's service notes (a
// new small demo database), with the stand-in gateway answering for the
// demo's gateway row, under the Qt renderer (off screen). The page passes the
// layout check before and after a send and the robot walks it.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/testing/DemoComGateway.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "payables/Extenso.h"
#include "routines/Funcoes.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

TEST(PaginaNFSeDemo, NotasDeServicoDoDemoEnviadas) {
    ClienteEDoc::testing::DemoComGateway ambiente;
    db::Database& banco = ambiente.banco;
    suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);

    // The caller lists the demo's service notes under a key of its own.
    constexpr int kChave = 500;
    const auto ids = banco.session().query("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE ESPECIE = 'NFSE' "
                                           "ORDER BY ID_NOTA_FISCAL");
    ASSERT_GE(ids.rows.size(), 3u);
    for (const auto& r : ids.rows) Funcoes::InsereClausulaIn(kChave, Variant(r.at(0).toDouble()));

    ui::testing::ScriptedBackend ui;
    // Each handle of the gateway's reply opens the key-entry dialog; the walk closes it.
    ui.onModal("TF_eDocSetaChaveNFSe").close().always();
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    EDocEnvio::ligarEnvio(t);
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.TabSheetNFSe->tabVisible());
            EXPECT_EQ(t.paginaNFSe().Q_NFSe->recordCount(), static_cast<int>(ids.rows.size()));
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-NFSeDemo"));
            // The notes in typing and processing are checked; the one in
            // processing is unchecked, and the send authorises the others.
            for (t.paginaNFSe().Q_NFSe->first(); !t.paginaNFSe().Q_NFSe->eof(); t.paginaNFSe().Q_NFSe->next())
                if (t.paginaNFSe().Q_NFSe->fieldByName("SITUACAO").asString() == "P") {
                    t.paginaNFSe().Q_NFSe->edit();
                    t.paginaNFSe().Q_NFSe->fieldByName("SEL").setValue(Variant(0));
                    t.paginaNFSe().Q_NFSe->post();
                }
            t.btnEnvia->click();
            int autorizadas = 0;
            for (const auto& r : ids.rows)
                autorizadas += banco.session()
                                   .selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1 "
                                                "AND SITUACAO = 'A'",
                                                {r.at(0)})
                                   .toInt();
            EXPECT_EQ(autorizadas, 4);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-NFSeEnviada"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.gerenciarNFSe(kChave);
    EXPECT_EQ(t.comboModo->items().count(), 1);
    t.free();
    suitedb::packages::defineEscritaPorExtenso(nullptr);
}

} // namespace
