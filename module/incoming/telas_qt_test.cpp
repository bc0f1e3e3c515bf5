// The screens of the incoming-invoice list drawn by the Qt renderer on fixture
// invoices, each saved as <FormClass>.png in the screenshot folder.
#include <filesystem>

#include <gtest/gtest.h>

#include "incoming/header/U_HistoricoAlteracaoNFEntrada.h"
#include "incoming/header/U_NotasEntrada.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "edoc/U_eDoc.h"
#include "core/datetime.h"
#include "framework/testing/BancoTeste.h"
#include "edoc/operations/U_CartaCorrecaoEletronica.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/qt/qt_test_support.h"
#include "ui/testing/screen_check.h"
#include "incoming/header/U_NotasEntradaDetalheOutraTributacao.h"
#include "incoming/header/U_NotasEntradaDetalheTributacao.h"

namespace {

// Prepares the same company, suppliers and five invoices before each test. The tests depend on
// these rows by number and by count, so changing one here means checking the record counts
// expected below.
class Telas : public ::testing::Test {
protected:
    Telas() : fx(banco.database()) {}
    void SetUp() override {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        // Takes today from the database clock and drops the time, so the invoice dates agree with
        // the SYSDATE values written next to them even if the test machine's clock differs.
        const core::DateTime hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        // The only invoice whose keys are kept, because the correction letter, the history and the
        // cost row all refer to it. The others differ in situation, number of items or being a
        // return, so the list has varied rows to draw.
        comNFe = fx.nota({.numero = 1201, .emissao = hoje - 2, .entrada = hoje, .livro = hoje, .nfe = true});
        fx.nota({.numero = 1202, .situacao = "C", .emissao = hoje, .nfe = true, .situacaoNfe = "C"});
        fx.fornecedor({.razaoSocial = "TRANSPORTES RAPIDO LTDA"});
        fx.nota({.numero = 1203, .situacao = "R", .emissao = hoje});
        fx.nota({.numero = 1204, .emissao = hoje, .itens = {{}, {}}});
        fx.nota({.numero = 1205, .emissao = hoje, .devolucao = true});
        // Dereferencing nfe relies on the invoice having been created with .nfe = true. This one
        // letter is the single record that the correction-letter screen is expected to show.
        banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, "
                      "TEXTO_CORRECAO, DATA_REGISTRO_EVENTO, NUMERO_PROTOCOLO) VALUES (1, :1, 1, 'Corrige o endereço do destinatário', "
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

    // Must stay declared before fx: members are constructed in declaration order, and fx is built
    // from banco.database().
    framework::testing::BancoTeste banco;
    suitedb::testing::Fixture fx;
    int empresa = 0;
    suitedb::testing::NotaCriada comNFe;
};

// One walk through the screens that share the list's current invoice. Each header stage puts the
// row in edit state, runs FormShow, checks the picture and then cancels, so nothing typed or
// changed on a screen is saved for the next stage.
TEST_F(Telas, ListaCabecalhoHistoricoECartas) {
    ui::Application& app = ui::application();
    app.createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    lista->show();
    // The five invoices from SetUp, the cancelled one included.
    EXPECT_EQ(lista->Q_Nota_Entrada->recordCount(), 5);
    lista->Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(double(comNFe.sequencial)));
    EXPECT_TRUE(ui::testing::screenLooksRight(*lista));
    lista->hide();

    // The header on the invoice with its NF-e, one picture per page shown.
    TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe;
    // The header works on the list's own query, so the row located above is the one it shows. The
    // test does not create this form itself; it relies on it being there once the list form has
    // been created.
    cabecalho->MainTable = lista->Q_Nota_Entrada;
    lista->Q_Nota_Entrada->edit();
    // The show handler is called directly, without opening the window, and after edit() so that it
    // runs with the row already in edit state.
    cabecalho->FormShow(cabecalho);
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho));
    for (ui::TabSheet* p : {cabecalho->TabSheet2, cabecalho->TabSheet3}) {
        // A hidden page stops the test here, before it is activated and compared.
        ASSERT_TRUE(p->tabVisible()) << p->name();
        cabecalho->PageControl1->setActivePage(p);
        // The page caption goes into the picture name, so the pages do not share the name used for
        // the whole form.
        EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho, cabecalho->className() + "_" + p->caption()));
    }
    cabecalho->PageControl1->setActivePage(cabecalho->TabSheet1);
    lista->Q_Nota_Entrada->cancel();

    // The financial page of a supply note once the cost distribution is configured.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = SYSDATE");
    // Gives the invoice the one cost row that the financial page must list.
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
                  "VALUES (1, :1, 100)",
                  {core::Variant(comNFe.sequencial)});
    lista->Q_Nota_Entrada->edit();
    // The handler has to run again because the configuration and the cost row were written after
    // the first showing, and the page's visibility is checked against the new state.
    cabecalho->FormShow(cabecalho);
    ASSERT_TRUE(cabecalho->TabSheet9->tabVisible());
    cabecalho->PageControl1->setActivePage(cabecalho->TabSheet9);
    // Run by hand after the page is activated, so that the page's change handling has taken place
    // before the cost rows are counted.
    cabecalho->PageControl1Change(cabecalho->PageControl1);
    EXPECT_EQ(cabecalho->Q_DistribuicaoCusto->recordCount(), 1);
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho, cabecalho->className() + "_Financeiro"));
    cabecalho->PageControl1->setActivePage(cabecalho->TabSheet1);

    // The tax-line and other-tax screens on the invoice's lines.
    ASSERT_FALSE(cabecalho->Q_Grid_Tributacao->isEmpty());
    // The check above guarantees a tax line to edit. The detail screen works on the header's query
    // through MainTable, just as the header works on the list's.
    cabecalho->Q_Grid_Tributacao->edit();
    cabecalho->TelaTributacao->MainTable = cabecalho->Q_Grid_Tributacao;
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho->TelaTributacao));
    cabecalho->Q_Grid_Tributacao->cancel();
    // A new line is filled in memory only to give the screen something to draw. It is never
    // posted, and the cancel below discards it.
    cabecalho->Q_Outra_Tributacao->insert();
    cabecalho->Q_Outra_Tributacao->fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(5);
    cabecalho->Q_Outra_Tributacao->fieldByName("NOME_IMPOSTO").setAsString("IRRF");
    cabecalho->Q_Outra_Tributacao->fieldByName("BASE_CALCULO").setAsFloat(1234.56);
    cabecalho->Q_Outra_Tributacao->fieldByName("ALIQUOTA").setAsFloat(1.5);
    // Agrees with the base and rate above: 1234.56 at 1.5% is 18.5184, or 18.52 in cents.
    cabecalho->Q_Outra_Tributacao->fieldByName("IMPOSTO_CREDITADO").setAsFloat(18.52);
    cabecalho->TelaOutraTributacao->MainTable = cabecalho->Q_Outra_Tributacao;
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho->TelaOutraTributacao));
    cabecalho->Q_Outra_Tributacao->cancel();
    // The invoice is cancelled after its tax lines, closing the inner edit before the outer one.
    lista->Q_Nota_Entrada->cancel();

    // A customer return shows its own item page.
    lista->Q_Nota_Entrada->locate("NOTA_ENTRADA", core::Variant(1205.0));
    lista->Q_Nota_Entrada->edit();
    cabecalho->FormShow(cabecalho);
    ASSERT_TRUE(cabecalho->TabSheet4->tabVisible());
    cabecalho->PageControl1->setActivePage(cabecalho->TabSheet4);
    EXPECT_GT(cabecalho->Q_Item_Devolucao->recordCount(), 0);
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho, cabecalho->className() + "_Devolucao"));
    cabecalho->PageControl1->setActivePage(cabecalho->TabSheet1);
    lista->Q_Nota_Entrada->cancel();

    app.createForm(F_HistoricoAlteracaoNFEntrada);
    // The invoice has to be given before show(), so that the history is opened for it.
    F_HistoricoAlteracaoNFEntrada->SetSequencialNota(double(comNFe.sequencial));
    F_HistoricoAlteracaoNFEntrada->show();
    EXPECT_EQ(F_HistoricoAlteracaoNFEntrada->Q_Historico->recordCount(), 2);
    EXPECT_TRUE(ui::testing::screenLooksRight(*F_HistoricoAlteracaoNFEntrada));
    F_HistoricoAlteracaoNFEntrada->free();

    // The e-document screen has its own picture test, with a gateway to answer its show.

    app.createForm(F_CartaCorrecaoEletronica);
    // The form is prepared for the NF-e before it is shown, and a refusal ends the test instead of
    // drawing a screen with no document.
    ASSERT_TRUE(F_CartaCorrecaoEletronica->preparaCCe(static_cast<int>(*comNFe.nfe)));
    F_CartaCorrecaoEletronica->show();
    EXPECT_EQ(F_CartaCorrecaoEletronica->MainTable->recordCount(), 1);
    EXPECT_TRUE(ui::testing::screenLooksRight(*F_CartaCorrecaoEletronica));
    F_CartaCorrecaoEletronica->free();

    // Freed last, since its invoice query served as the header's MainTable throughout the test.
    lista->free();
}

// An import category shows the whole complement group; the freight mode with the
// longest description must be read in full.
TEST_F(Telas, CabecalhoComplementoDeImportacao) {
    const long long categoria = fx.categoria({.descricao = "IMPORTACAO DE MERCADORIAS"});
    // The import flag is set on the category, not on the invoice; the invoice created next picks
    // it up through its category.
    banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                  {core::Variant(categoria)});
    const long long nota = fx.nota({.categoria = categoria, .numero = 1208}).sequencial;
    // Written before the list form is created, so its query already reads the freight and vehicle
    // data.
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET TIPO_FRETE = 'F', PLACA_VEICULO = 'ABC1D23', UF_PLACA = 'SP' "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {core::Variant(nota)});
    ui::Application& app = ui::application();
    app.createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    lista->show();
    lista->hide();
    TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe;
    cabecalho->MainTable = lista->Q_Nota_Entrada;
    // Asserted because a missed locate would leave another invoice current, and the checks below
    // would then judge the wrong one.
    ASSERT_TRUE(lista->Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(double(nota))));
    lista->Q_Nota_Entrada->edit();
    cabecalho->FormShow(cabecalho);
    ASSERT_TRUE(cabecalho->GroupBoxComplemento->visible());
    ASSERT_TRUE(cabecalho->PanelTransporte->visible());
    ASSERT_TRUE(cabecalho->DBEdit_ModalidadeTransporte->visible());
    // The stored code F must appear as this full description, so the comparison covers both the
    // mapping and a text that is not cut short.
    EXPECT_EQ(cabecalho->DBCombo_ModalidadeFrete->text(), "1 - Contratação do Frete por conta do Destinatário (FOB)");
    EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho, cabecalho->className() + "_Complemento"));
    lista->Q_Nota_Entrada->cancel();
    lista->free();
}

// The producer-note pages: description items (origin F) and species items (origin E).
TEST_F(Telas, CabecalhoPaginasDoProdutor) {
    // Both item rows below refer to item 9001, so it is inserted first.
    banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, NUMERO_ITEM, NCM) VALUES (9001, 1, '01022990')");
    // The empty item list is deliberate: the invoice's item is the description row inserted next.
    const long long descricao = fx.nota({.numero = 1206, .origem = "F", .itens = {}}).sequencial;
    // The total follows the weight, not the quantity: 540 at 9.5 is 5130, while the quantity is 2.
    banco.executa("INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                  "ID_ITEM_NOTA, DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL_ITEM, "
                  "ALIQUOTA_ICMS, REDUCAO_ICMS) VALUES (1, :1, 9001, 'BOI GORDO PARA ABATE', 'KG', 2, 540, 9.5, 5130, "
                  "12, 0)",
                  {core::Variant(descricao)});
    const long long especie = fx.nota({.numero = 1207, .origem = "E", .itens = {}}).sequencial;
    // Here the total follows the quantity: 12 head at 2350 make 28200.
    banco.executa("INSERT INTO VELTA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                  "ID_ESPECIE_GADO, ID_ITEM_NOTA, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, "
                  "ALIQUOTA_ICMS, CODIGO_NATUREZA_OPERACAO) VALUES (1, :1, 1, 9001, 'CB', 12, 2350, 28200, 12, 1101)",
                  {core::Variant(especie)});
    ui::Application& app = ui::application();
    app.createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    lista->show();
    lista->hide();
    TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe;
    cabecalho->MainTable = lista->Q_Nota_Entrada;
    // Ties an invoice to the page that must appear for its origin, the query that feeds that page
    // and the suffix of its picture.
    struct Pagina {
        long long nota;
        ui::TabSheet* aba;
        db::Query* itens;
        const char* nome;
    };
    // Both origins go through the same header form, so each pass locates its invoice, runs the
    // show handler again and checks that the matching page has become visible.
    for (const Pagina& p : {Pagina{descricao, cabecalho->TabSheet7, cabecalho->Q_ItemNotaServico, "_Descricao"},
                            Pagina{especie, cabecalho->TabSheet8, cabecalho->Q_ItemEspecieNota, "_Especie"}}) {
        ASSERT_TRUE(lista->Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(double(p.nota))));
        lista->Q_Nota_Entrada->edit();
        cabecalho->FormShow(cabecalho);
        ASSERT_TRUE(p.aba->tabVisible()) << p.nome;
        cabecalho->PageControl1->setActivePage(p.aba);
        // Exactly the row inserted above for this invoice.
        EXPECT_EQ(p.itens->recordCount(), 1);
        EXPECT_TRUE(ui::testing::screenLooksRight(*cabecalho, cabecalho->className() + p.nome));
        // Returns to the first page and drops the edit, so the next pass can move to another
        // invoice with no edit pending.
        cabecalho->PageControl1->setActivePage(cabecalho->TabSheet1);
        lista->Q_Nota_Entrada->cancel();
    }
    lista->free();
}

} // namespace
