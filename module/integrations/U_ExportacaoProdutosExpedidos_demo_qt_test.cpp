// The box transfer on the demo database with its master, driven as the
// cancellation dialog drives it: the demo's local order with boxes of two
// products, given a similar product, goes item by item. "P1" typed in the
// item fields shows that product and moves only its boxes; the screen then
// closes without an error. Its picture goes to the screens gallery.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

constexpr const char* kPapel = "Papel-Caixas-3";
constexpr const char* kSenha = "Senha-Demo-Caixas-5";

TEST(ExportacaoProdutosExpedidosDemo, P1NoItemDeOrigemMoveSoAsSuasCaixasEATelaFecha) {
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
    suitedb::testing::DemoPequena demo(suitedb::testing::opcoesDemoPequena(kSenha));
    const std::string master = demo.pasta().file("demo-master.db");
    suitedb::demo::criarMasterDemo(demo.caminho(), master);
    auto cfg = suitedb::testing::withRolePassword(kPapel);
    cfg.masterDatabase = master;
    db::sqlite::Session sessao = suitedb::connect(demo.caminho(), "DEMO", kSenha, cfg);
    db::Database modulo(framework::kConexaoModulo);
    modulo.adopt(sessao.handle());

    // The demo's two local orders with boxes are the last ones written: the
    // first holds the boxes, the second receives them.
    const auto pedidos = sessao.query("SELECT SEQUENCIAL_PEDIDO FROM VELTA_VEN.PEDIDO ORDER BY SEQUENCIAL_PEDIDO DESC");
    ASSERT_GE(pedidos.rows.size(), 2u);
    const long long destino = pedidos.rows[0][0].toInt64(), origem = pedidos.rows[1][0].toInt64();
    const auto produtos = sessao.query("SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO "
                                       "FROM VELTA_VEN.ITEM_PEDIDO I JOIN VELTA_VEN.PRODUTO PR "
                                       "ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                       "WHERE I.SEQUENCIAL_PEDIDO = :1 ORDER BY I.SEQUENCIAL_ITEM_PEDIDO",
                                       {Variant(origem)});
    ASSERT_EQ(produtos.rows.size(), 2u);
    ASSERT_EQ(produtos.rows[0][1].toString(), "P1");
    const std::string descricao = produtos.rows[0][2].toString();
    // The similar product that makes the origin go item by item.
    sessao.execute("INSERT INTO VELTA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) "
                   "VALUES (1, :1, :2)",
                   {produtos.rows[0][0], produtos.rows[1][0]});
    auto caixas = [&](long long pedido, const Variant& produto) {
        return sessao
            .selectValue("SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE L JOIN VELTA_VEN.ITEM_PEDIDO I "
                         "ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
                         "WHERE I.SEQUENCIAL_PEDIDO = :1 AND I.SEQUENCIAL_PRODUTO = :2",
                         {Variant(pedido), produto})
            .toInt();
    };
    ASSERT_EQ(caixas(origem, produtos.rows[0][0]), 3);
    ASSERT_EQ(caixas(origem, produtos.rows[1][0]), 2);

    ui::testing::ScriptedBackend ui;
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> tela(ui::make<TF_ExportacaoProdutosExpedidos>(nullptr));
    tela->FormCreate(tela.get());
    int vistos = 0;
    ui.onModal("F_ExportacaoProdutosExpedidos")
        .setText("Edt_ItemOrigem", "P1")
        .focus("Edt_ItemDestino")
        .setText("Edt_ItemDestino", "P1")
        .focus("cxGridOrigem")
        .verify([&](ui::Form& f) {
            ++vistos;
            EXPECT_EQ(tela->lb_ItemOrigem->caption(), descricao);
            EXPECT_EQ(tela->Lb_ItemDestino->caption(), descricao);
            // Only P1's boxes are listed and moved.
            EXPECT_EQ(tela->Q_Origem->recordCount(), 3);
            // A code that is not all digits is shown as it stands.
            EXPECT_EQ(tela->Q_Origem->fieldByName("PRODUTO").asString(), "P1 - " + descricao);
            EXPECT_TRUE(tela->btnOrigemDestinoTodos->enabled());
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_ExportacaoProdutosExpedidos_demo_P1"));
        })
        .click("btnOrigemDestinoTodos")
        .verify([&](ui::Form& f) {
            EXPECT_EQ(tela->Q_Origem->recordCount(), 0);
            EXPECT_EQ(tela->Q_Destino->recordCount(), 3);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_ExportacaoProdutosExpedidos_demo_P1_movidas"));
        })
        .close();
    tela->SetarPedidoOrigemDestino(static_cast<double>(origem), static_cast<double>(destino));
    EXPECT_EQ(vistos, 1);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_FALSE(tela->visible());
    EXPECT_EQ(caixas(destino, produtos.rows[0][0]), 3);
    EXPECT_EQ(caixas(origem, produtos.rows[0][0]), 0);
    // The other product's boxes stay: the transfer is not finished.
    EXPECT_EQ(caixas(origem, produtos.rows[1][0]), 2);
    EXPECT_FALSE(tela->vFinalizadaTransferencia);
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

} // namespace
