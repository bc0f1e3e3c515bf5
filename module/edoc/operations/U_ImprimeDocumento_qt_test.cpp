// The document-model screen under the Qt renderer with a panel of every kind of
// parameter: it passes the layout check and leaves its picture in the gallery.
#include <gtest/gtest.h>

#include "framework/testing/RoboTelas.h"
#include "U_ImprimeDocumento.h"
#include "framework/testing/BancoTeste.h"
#include "ui/testing/screen_check.h"

namespace {

using framework::testing::TelaTeste;

// Each test builds a screen from the rows or control states it sets itself, since the fixture adds
// nothing to TelaTeste. The finished screen goes first through screenLooksRight and then through
// PasseioDaTela.
class ImprimeDocumentoQt : public TelaTeste {};

TEST_F(ImprimeDocumentoQt, ThePanelInTheGallery) {
    banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Contratos')");
    banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (1, 1)");
    // Model 5 lies in folder 1 of group 1, so this row lets the current user reach it. Without it
    // edtDocumentoExit would not find the model and no panel would be built.
    banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, :1)",
                  {banco.usuario()});
    banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, ID_GRUPO_DOCUMENTO_PASTA) "
                  "VALUES (5, 'Termo de compromisso de carga', 'D', 1)");
    const char* parametros[][4] = {{"CLIENTE", "Cliente", "Caracter", "1"},
                                   {"DATA_INICIO", "Data inicial", "Data", "0"},
                                   {"ROMANEIOS", "Romaneios", "Lista de Valores", "1"}};
    // ORDEM starts at 1 because ++ordem runs before the value is stored, so CLIENTE, DATA_INICIO
    // and ROMANEIOS get 1, 2 and 3.
    int ordem = 0;
    for (const auto& p : parametros)
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, "
                      "ORDEM, PESQUISA_DESCRICAO) VALUES (5, :1, :2, :3, 120, :4, :5)",
                      {p[0], p[1], p[2], ++ordem, std::stoi(p[3])});
    TF_ImprimeDocumento tela;
    tela.edtDocumento->setText("5");
    // No focus moves here, so the exit handler is called by hand. It builds the parameter panel,
    // and the checks below must follow it.
    tela.edtDocumentoExit(tela.edtDocumento);
    EXPECT_TRUE(ui::testing::screenLooksRight(tela));
    EXPECT_TRUE(framework::testing::PasseioDaTela(tela));
}

} // namespace

#include "U_eDocImpressaoDocumentos.h"

namespace {

TEST_F(ImprimeDocumentoQt, TheTripDocumentsInTheGallery) {
    TF_eDocImpressaoDocumentos tela;
    // One box is ticked and the other only enabled, so the picture shows both states.
    tela.chkContrato->setEnabled(true);
    tela.chkContrato->setChecked(true);
    tela.chkCartaFrete->setEnabled(true);
    EXPECT_TRUE(ui::testing::screenLooksRight(tela));
    EXPECT_TRUE(framework::testing::PasseioDaTela(tela));
}

} // namespace
