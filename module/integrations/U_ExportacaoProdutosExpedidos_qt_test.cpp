// The shipped-box export screen under the Qt renderer: it passes the layout
// check and leaves its picture in the screens gallery.
#include <gtest/gtest.h>

#include "framework/testing/RoboTelas.h"
#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

TEST(ExportacaoProdutosExpedidosQt, ATelaNaGaleria) {
    ui::testing::ScriptedBackend ui;
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> tela(ui::make<TF_ExportacaoProdutosExpedidos>(nullptr));
    int vistos = 0;
    ui.onModal("F_ExportacaoProdutosExpedidos")
        .verify([&](ui::Form& f) {
            ++vistos;
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    tela->showModal();
    EXPECT_EQ(vistos, 1);
}

} // namespace
