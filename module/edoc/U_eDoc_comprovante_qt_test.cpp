// The receipts' print dialog and the forms' number confirmation opened from
// the electronic-document screen on the demo's meat sale, with the dialogs
// the host binds, under the Qt renderer (off screen): each dialog passes the
// layout check and the robot walk and lands in the gallery; the preview shows
// the receipt and its traceability page (TF_eDoc-Rastreabilidade.png); the
// note in typing is printed on its category's form and marked printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/testing/DemoComGateway.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "framework/testing/RoboTelas.h"
#include "report/output.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

class ComprovanteDemo : public ClienteEDoc::testing::TesteDemoComGateway {
protected:
    void TearDown() override {
        if (F_eDoc) {
            F_eDoc->free();
            F_eDoc = nullptr;
        }
        banco.close();
    }
    Variant valor(const std::string& sql) { return banco.session().selectValue(sql); }
    int idDaNota(int numero) {
        return valor("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = " +
                     std::to_string(numero))
            .toInt();
    }
    // The screen on the note, with the dialogs as the host binds them.
    TF_eDoc& telaNaNota(int numero) {
        ui::application().createForm(F_eDoc);
        F_eDoc->ligarDialogosImpressao();
        EXPECT_TRUE(F_eDoc->preparaNFe(idDaNota(numero)));
        return *F_eDoc;
    }

    ui::testing::ScriptedBackend ui;
};

TEST_F(ComprovanteDemo, ComprovanteComRastreabilidadeNoVisualizador) {
    // The logo of the demo's company heads the traceability page.
    banco.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;",
                  {valor("SELECT CODIGO_EMPRESA FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = 32001")});
    TF_eDoc& t = telaNaNota(32001);
    std::string texto;
    ui.onModal("F_eDoc_Impressao_Comprovantes")
        .verify([](ui::Form& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc_Impressao_Comprovantes-Demo"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .check("cbxRelacaoCanhotos", false)
        .click("B_Visualiza");
    ui.onModal("TF_Preview")
        .verify([&](ui::Form& f) {
            auto& visualizador = static_cast<TF_Preview&>(f);
            texto = report::toText(visualizador.Documento());
            // The traceability page, last.
            visualizador.B_Ultima->click();
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Rastreabilidade"));
        })
        .click("B_Sair");
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            t.btnComprovante->click();
            // The screen on the demo's note, the dialogs bound, walked after the receipt.
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.showModal();
    EXPECT_NE(texto.find("Comprovante de Entrega"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Comprovante de entrega de mercadorias"), std::string::npos) << texto;
    for (const char* v : {"TRASEIRO BOVINO", "DIANTEIRO BOVINO", "215", "216", "14 - 14/28 DIAS", "18,420", "62,90",
                          "1.158,62", "PB200"})
        EXPECT_NE(texto.find(v), std::string::npos) << v << "\n" << texto;
    // Only the receipts were asked for: no stub list.
    EXPECT_EQ(texto.find("Relação de Canhotos"), std::string::npos);
}

TEST_F(ComprovanteDemo, NotaEmDigitacaoNoFormularioDaCategoria) {
    banco.execute("UPDATE VELTA_VEN.PARAMETROS SET UTILIZA_NFE = 0");
    TF_eDoc& t = telaNaNota(32002);
    std::vector<report::Document> impressos;
    t.imprimeFormulario = [&](report::Report& r) { impressos.push_back(r.prepare()); };
    ui.onModal("F_eDocValidaNumeroNota")
        .verify([](ui::Form& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDocValidaNumeroNota-Demo"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .setText("Edit1", "32002")
        .click("SpeedButton2");
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.Pnl_Impressao->visible());
            // No gateway for this company: no word of a failed communication.
            EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
            t.btnImprimeNota->click();
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-ImpressaoDemo"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.showModal();
    ASSERT_EQ(impressos.size(), 1u);
    const std::string texto = report::toText(impressos[0]);
    EXPECT_NE(texto.find("32002"), std::string::npos) << texto;
    EXPECT_NE(texto.find("PICANHA BOVINA RESFRIADA"), std::string::npos) << texto;
    EXPECT_DOUBLE_EQ(impressos[0].page.widthMm(), 180);
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = 32002").toString(), "A");
}

} // namespace
