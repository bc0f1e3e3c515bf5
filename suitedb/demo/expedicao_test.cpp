// The demo's master database: boxes on both sides, reached through the link
// MASTER, and a second run refused without touching the file.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/errors.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

using db::sqlite::Session;
namespace demo = suitedb::demo;

TEST(DemoMaster, OrdersWithBoxesOnBothSidesOfTheLink) {
    suitedb::testing::TempDir dir;
    const demo::Opcoes o = suitedb::testing::opcoesDemoPequena("senhaDemoTeste");
    const std::string local = dir.file("demo.db"), master = dir.file("demo-master.db");
    demo::criarDemo(local, o);
    demo::criarMasterDemo(local, master);
    suitedb::Settings cfg;
    cfg.masterDatabase = master;
    Session s = suitedb::openOwner(local, cfg);
    const char* caixas =
        "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE%s L JOIN VELTA_VEN.ITEM_PEDIDO%s I "
        "ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.QUANTIDADE_EXPEDIDA = 3 AND I.SEQUENCIAL_PEDIDO > 1000";
    for (const char* l : {"", "@MASTER"}) {
        char sql[512];
        std::snprintf(sql, sizeof sql, caixas, l, l);
        EXPECT_EQ(s.selectValue(sql).toInt(), 3) << l;
    }
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO@MASTER P JOIN VELTA_FIN.CLIENTE@MASTER C "
                            "ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE")
                  .toInt(),
              2);
    EXPECT_THROW(demo::criarMasterDemo(local, master), core::Exception);
    // The orders written on both sides leave the sequences past them: the next
    // order a user adds takes a key of its own.
    for (const std::string& banco : {local, master}) {
        Session b = suitedb::openOwner(banco, {});
        for (const auto& [seq, sql] :
             {std::pair{"VELTA_VEN.SQ_PEDIDO", "SELECT MAX(SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO"},
              std::pair{"VELTA_VEN.SQ_ITEM_PEDIDO", "SELECT MAX(SEQUENCIAL_ITEM_PEDIDO) FROM VELTA_VEN.ITEM_PEDIDO"}})
            EXPECT_GT(b.nextVal(seq), b.selectValue(sql).toInt64()) << banco << " " << seq;
    }
}

} // namespace
