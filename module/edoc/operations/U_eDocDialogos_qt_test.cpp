// The NFS-e key, number check and receipt dialogs under the Qt renderer (off
// screen): each passes the layout check, leaves its picture in the screens
// gallery and is walked by the screen robot.
#include <gtest/gtest.h>

#include "U_eDocDialogos.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "ui/testing/screen_check.h"

namespace {

class DialogosQt : public framework::testing::TelaTeste {};

TEST_F(DialogosQt, CadaDialogo) {
    auto* chave = new TF_eDocSetaChaveNFSe(nullptr);
    chave->edNFSe->setText("15");
    auto* numero = new TF_eDocValidaNumeroNota(nullptr);
    numero->v_numero_nota = 15;
    auto* comprovantes = new TF_eDoc_Impressao_Comprovantes(nullptr);
    for (ui::Form* f : {static_cast<ui::Form*>(chave), static_cast<ui::Form*>(numero),
                        static_cast<ui::Form*>(comprovantes)}) {
        ui.onModal(f->name())
            .verify([](ui::Form& form) {
                EXPECT_TRUE(ui::testing::screenLooksRight(form));
                EXPECT_TRUE(framework::testing::PasseioDaTela(form));
            })
            .close();
        f->showModal();
        f->free();
    }
}

} // namespace
