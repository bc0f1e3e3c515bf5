// The screens of the incoming-invoice list drawn by the Qt renderer on fixture
// invoices, each saved as <FormClass>.png in the screenshot folder.
#include <filesystem>

#include <gtest/gtest.h>

#include "U_HistoricoAlteracaoNFEntrada.h"
#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "edoc/U_eDoc.h"
#include "core/datetime.h"
#include "framework/testing/BancoTeste.h"
#include "edoc/operations/U_CartaCorrecaoEletronica.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/qt/qt_test_support.h"

namespace {

class Telas : public ::testing::Test {
protected:
    Telas() : fx(banco.database()) {}
    void SetUp() override {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        const core::DateTime hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        comNFe = fx.nota({.numero = 1201, .emissao = hoje - 2, .entrada = hoje, .livro = hoje, .nfe = true});
        fx.nota({.numero = 1202, .situacao = "C", .emissao = hoje, .nfe = true, .situacaoNfe = "C"});
        fx.fornecedor({.razaoSocial = "TRANSPORTES RAPIDO LTDA"});
        fx.nota({.numero = 1203, .situacao = "R", .emissao = hoje});
        fx.nota({.numero = 1204, .emissao = hoje, .itens = {{}, {}}});
        fx.nota({.numero = 1205, .emissao = hoje, .devolucao = true});
        banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIA_EVENTO, "
                      "CORRECAO, DATA_EVENTO, PROTOCOLO) VALUES (1, :1, 1, 'Corrige o endereço do destinatário', "
                      "SYSDATE, '135260000012345')",
                      {core::Variant(*comNFe.nfe)});
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'Conferida com o pedido', CONFERIDA = 'S' "
                      "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(comNFe.sequencial)});
    }
    // The screens gallery of the build: <FormClass>.png.
    void grava(ui::Form& f) {
        ui::application().processMessages();
        std::filesystem::create_directories(PASTA_TELAS);
        const std::string arquivo = (std::filesystem::path(PASTA_TELAS) / (f.className() + ".png")).string();
        EXPECT_TRUE(ui::qt::grab(f, arquivo)) << f.className();
        EXPECT_TRUE(std::filesystem::exists(arquivo));
    }

    framework::testing::BancoTeste banco;
    suitedb::testing::Fixture fx;
    int empresa = 0;
    suitedb::testing::NotaCriada comNFe;
};

TEST_F(Telas, ListaCabecalhoHistoricoEDocECartas) {
    ui::Application& app = ui::application();
    app.createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    lista->show();
    EXPECT_EQ(lista->Q_Nota_Entrada->recordCount(), 5);
    lista->Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(double(comNFe.sequencial)));
    grava(*lista);

    TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe;
    cabecalho->MainTable = lista->Q_Nota_Entrada;
    cabecalho->show();
    grava(*cabecalho);
    cabecalho->hide();

    app.createForm(F_HistoricoAlteracaoNFEntrada);
    F_HistoricoAlteracaoNFEntrada->SetSequencialNota(double(comNFe.sequencial));
    F_HistoricoAlteracaoNFEntrada->show();
    EXPECT_EQ(F_HistoricoAlteracaoNFEntrada->Q_Historico->recordCount(), 2);
    grava(*F_HistoricoAlteracaoNFEntrada);
    F_HistoricoAlteracaoNFEntrada->free();

    app.createForm(F_eDoc);
    ASSERT_TRUE(F_eDoc->preparaNFe(static_cast<int>(*comNFe.nfe)));
    F_eDoc->show();
    grava(*F_eDoc);
    F_eDoc->free();

    app.createForm(F_CartaCorrecaoEletronica);
    ASSERT_TRUE(F_CartaCorrecaoEletronica->preparaCCe(static_cast<int>(*comNFe.nfe)));
    F_CartaCorrecaoEletronica->show();
    EXPECT_EQ(F_CartaCorrecaoEletronica->MainTable->recordCount(), 1);
    grava(*F_CartaCorrecaoEletronica);
    F_CartaCorrecaoEletronica->free();

    lista->free();
}

} // namespace
