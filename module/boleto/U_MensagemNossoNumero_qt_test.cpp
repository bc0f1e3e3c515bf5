// The nosso-número warning under the Qt renderer with the ended warning of a
// numbering kept on the account: it passes the layout check and leaves its
// picture in the screens gallery.
#include <gtest/gtest.h>

#include "framework/testing/RoboTelas.h"
#include "U_MensagemNossoNumero.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

TEST(MensagemNossoNumeroQt, OAvisoNaGaleria) {
    ui::testing::ScriptedBackend ui;
    FaixaNossoNumero f;
    f.TipoNumeracao = "C";
    f.NumeroBoleto = 99;
    f.NomeBanco = "ITAU UNIBANCO S.A.";
    f.NomeConta = "12345-6(COBRANCA ITAU)";
    f.NossoNumeroFim = 100;
    f.NossoNumeroFimTexto = "100";
    const auto texto = TextoFaixaNossoNumero(f);
    ASSERT_TRUE(texto.has_value());
    int vistos = 0;
    ui.onModal("F_MensagemNossoNumero")
        .verify([&](ui::Form& tela) {
            ++vistos;
            EXPECT_TRUE(ui::testing::screenLooksRight(tela));
            EXPECT_TRUE(framework::testing::PasseioDaTela(tela));
        })
        .close();
    MostrarMensagemNossoNumero(*texto);
    EXPECT_EQ(vistos, 1);
}

} // namespace
