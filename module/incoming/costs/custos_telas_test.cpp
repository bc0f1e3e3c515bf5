// The cost row and freight link screens as a user sees them: each one on a
// stand-in owner's row, shown off screen under the Qt renderer, checked at its
// design size and its smallest size, and photographed into the screens gallery.
#include <gtest/gtest.h>

#include "U_NotasEntradaDetalheCusto.h"
#include "U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "U_NotasEntradaFrete.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

class GaleriaCustos : public framework::testing::TelaTeste {
protected:
    GaleriaCustos() : fx(banco.database()) {
        cad.cria(banco, fx);
        nota = fx.nota({.empresa = cad.empresa, .itens = {{.material = cad.combustivel}}});
    }
    suitedb::testing::Fixture fx;
    incoming::testing::CadastroCustos cad;
    suitedb::testing::NotaCriada nota;
};

TEST_F(GaleriaCustos, ItemCostObjectRowOfAFuelItem) {
    incoming::testing::PlanoUnificado(banco, true);
    banco.executa("INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                  "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, "
                  "VALOR, KM_ATUAL, QUANTIDADE_COMBUSTIVEL) VALUES (1, :1, :2, 1, 3101, 10, 62.5, 185230, 48.2)",
                  {core::Variant(static_cast<double>(nota.sequencial)),
                   core::Variant(static_cast<double>(cad.combustivel))});
    incoming::testing::DonoItemTeste dono(nota.sequencial, cad.combustivel, 1, cad.empresa);
    auto* tela = ui::make<TF_NotasEntradaDetalheItemObjetoCustoDetalhe>(&ui::application(), &dono);
    tela->MainTable = dono.Q_Objeto_Custo_Empenho.get();
    tela->MainTable->edit();
    // The owner opens the screen with AlteraRegistro, whose show fills it.
    tela->FormShow(tela);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela));
    EXPECT_TRUE(tela->GroupBox_Frotas->visible());
    tela->MainTable->cancel();
    tela->free();
}

TEST_F(GaleriaCustos, InvoiceCostRowUnderTheClassicChart) {
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                  "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) "
                  "VALUES (1, :1, 500, 20, 7, 35, 'M')",
                  {core::Variant(static_cast<double>(nota.sequencial))});
    incoming::testing::DonoNotaTeste dono(nota.sequencial, cad.empresa);
    auto* tela = ui::make<TF_NotasEntradaDetalheCusto>(&ui::application(), &dono);
    tela->MainTable = dono.Q_DistribuicaoCusto.get();
    tela->MainTable->edit();
    // The owner opens the screen with AlteraRegistro, whose show fills it.
    tela->FormShow(tela);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela));
    EXPECT_TRUE(tela->Panel_Conta->visible());
    tela->MainTable->cancel();
    tela->free();
}

TEST_F(GaleriaCustos, FreightLink) {
    auto outra = fx.nota({.empresa = cad.empresa, .numero = 4521});
    banco.executa("INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA VALUES (1, :1, :2)",
                  {core::Variant(static_cast<double>(nota.sequencial)),
                   core::Variant(static_cast<double>(outra.sequencial))});
    incoming::testing::DonoFreteTeste dono(nota.sequencial, cad.empresa);
    auto* tela = ui::make<TF_NotasEntradaFrete>(&ui::application(), &dono);
    tela->MainTable = dono.Q_Frete_Nota.get();
    tela->MainTable->edit();
    // The owner opens the screen with AlteraRegistro, whose show fills it.
    tela->FormShow(tela);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela));
    tela->MainTable->cancel();
    tela->free();
}

} // namespace
