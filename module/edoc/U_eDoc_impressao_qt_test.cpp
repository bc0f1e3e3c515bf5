// The printing panel of a company that issues no NF-e, and the gateway
// printer row under the progress log, as a user sees them under the Qt
// renderer (off screen): the layout check, the gallery picture
// (TF_eDoc-Impressao.png) and the robot walk.
#include <gtest/gtest.h>

#include "edoc/U_eDoc.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

class PainelImpressaoTeste : public framework::testing::TelaTeste {
protected:
    PainelImpressaoTeste() : fx(banco.database()) {}
    suitedb::testing::Fixture fx;
};

TEST_F(PainelImpressaoTeste, PainelDeImpressaoNaGaleria) {
    const int e = fx.empresa({.uf = "SP"});
    banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {Variant(e)});
    const auto n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = "D"});
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.Pnl_Impressao->visible());
            EXPECT_TRUE(t.BtnCancelaIntegral->visible());
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Impressao"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.showModal();
    t.free();
}

} // namespace
