// The cancellation dialog as a user sees it, under the Qt renderer (off
// screen): over one document and over several documents with reader items,
// and over documents without reader items (only the justification asked),
// each passing the layout check, leaving its picture in the screens gallery
// (TF_eDocCancelamento.png, TF_eDocCancelamento-Varios.png,
// TF_eDocCancelamento-Justificativa.png) and walked by the screen robot.
#include <gtest/gtest.h>

#include "edoc/operations/U_eDocCancelamento.h"
#include "edoc/U_eDoc.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

class CancelamentoQt : public framework::testing::TelaTeste {
protected:
    CancelamentoQt() : fx(banco.database()) {
        e_ = fx.empresa({.razaoSocial = "FRIGORIFICO VELTA LTDA", .uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, EXIGE_RECEPCAO_CANCELAMENTO) "
                      "VALUES (:1, 1, 1)",
                      {Variant(e_)});
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        tela->TabSheetRomaneio->setTabVisible(true);
    }
    ~CancelamentoQt() override {
        if (tela) tela->free();
    }
    void notas(int n, bool leitor = true) {
        Funcoes::LimpaClausulaIn(1);
        for (int i = 0; i < n; ++i) {
            const auto nota = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "A", .emitente = 1});
            const long long pedido = 800 + i;
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) "
                          "VALUES (:1, :1, :2)",
                          {Variant(pedido), Variant(e_)});
            banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                          "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :1, 1, 1, :2)",
                          {Variant(pedido), Variant(std::string(leitor ? "L" : "M"))});
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(pedido), Variant(*nota.nfe)});
            Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(*nota.nfe)));
        }
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
    }
    // `alturaMaxima`: the client height the dialog may take at most (0: any).
    void mostra(const std::string& nome, int alturaMaxima = 0) {
        auto* dlg = new TF_eDocCancelamento(*tela);
        dlg->transferir = [](double, double) { return true; };
        dlg->desfazer = [](double, double) { return true; };
        ui.onModal("F_eDocCancelamento")
            .type("MemoJustificativaCancelamento", "Cliente desistiu da compra antes do embarque")
            .verify([&](ui::Form& f) {
                EXPECT_TRUE(nome.empty() ? ui::testing::screenLooksRight(f) : ui::testing::screenLooksRight(f, nome));
                EXPECT_TRUE(framework::testing::PasseioDaTela(f));
                if (alturaMaxima > 0) {
                    EXPECT_LE(f.clientHeight(), alturaMaxima);
                }
            })
            .close();
        dlg->showModal();
        dlg->free();
    }
    suitedb::testing::Fixture fx;
    TF_eDoc* tela = nullptr;
    int e_ = 0;
};

TEST_F(CancelamentoQt, UmDocumento) {
    notas(1);
    mostra("");
}

// Only the justification: no room is left where the hidden panels were.
TEST_F(CancelamentoQt, SoAJustificativa) {
    notas(2, false);
    mostra("TF_eDocCancelamento-Justificativa", 160);
}

TEST_F(CancelamentoQt, VariosDocumentos) {
    notas(3);
    mostra("TF_eDocCancelamento-Varios");
}

} // namespace
