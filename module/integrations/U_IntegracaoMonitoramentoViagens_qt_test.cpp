// The trip-monitoring screen under the Qt renderer on a load of two orders:
// it passes the layout check, the robot walk, and leaves its picture in the
// screens gallery.
#include <gtest/gtest.h>

#include "framework/testing/RoboTelas.h"
#include "ui/data/dbcontrols.h"
#include "integrations/testing/MonitoramentoTeste.h"
#include "ui/testing/screen_check.h"

namespace {

using monitoramento::testing::MonitoramentoTeste;

TEST_F(MonitoramentoTeste, ATelaNaGaleria) {
    executa("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T'");
    auto* t = new TF_IntegracaoMonitoramentoViagens(nullptr);
    t->vCodigoEmpresa = 1;
    t->vSequencialRomaneio = 900;
    int vistos = 0;
    ui.onModal("F_IntegracaoMonitoramentoViagens")
        .verify([&](ui::Form& f) {
            ++vistos;
            EXPECT_EQ(t->Q_Romaneio->recordCount(), 2);
            EXPECT_EQ(t->lblPlaca->caption(), "ABC1D23");
            t->exibirLog("Buscando veículo", ui::clBlack);
            t->exibirLog("Veículo encontrado, iniciando atualização do veículo", ui::clGreen);
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f, {.dialogs = {"TMessageForm"}}));
        })
        .close();
    t->showModal();
    EXPECT_EQ(vistos, 1);
    t->free();
}

} // namespace
