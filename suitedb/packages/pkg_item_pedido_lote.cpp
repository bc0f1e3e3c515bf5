// VELTA_VEN.PKG_ITEM_PEDIDO_LOTE: what the shipped boxes of an order item add
// up to, and the receiving-consistency rows that follow a box. Called through a
// link ("...@MASTER") the routines work on the link's tables.
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

void registerItemPedidoLote(db::sqlite::Session& s) {
    auto& r = s.registry();
    // The item's shipped quantity and weight: the sums over its boxes.
    r.addProcedure("VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", {db::sqlite::in("P_SEQUENCIAL_ITEM_PEDIDO")},
                   [](db::sqlite::CallContext& ctx) {
                       const std::string lotes = ctx.linked("VELTA_VEN.ITEM_PEDIDO_LOTE");
                       ctx.session().execute(
                           "UPDATE " + ctx.linked("VELTA_VEN.ITEM_PEDIDO") +
                               " I SET QUANTIDADE_EXPEDIDA = (SELECT NVL(SUM(L.QUANTIDADE), 0) FROM " + lotes +
                               " L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO), "
                               "PESO_EXPEDIDO = (SELECT NVL(SUM(L.PESO), 0) FROM " + lotes +
                               " L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO) "
                               "WHERE I.SEQUENCIAL_ITEM_PEDIDO = :1",
                           {ctx.arg(0)});
                   });
    // The consistency rows of a box follow the order of the item it now lies under.
    r.addProcedure("VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO",
                   {db::sqlite::in("P_ID_ITEM_PEDIDO_LOTE")}, [](db::sqlite::CallContext& ctx) {
                       ctx.session().execute(
                           "UPDATE " + ctx.linked("VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO") +
                               " C SET SEQUENCIAL_PEDIDO = (SELECT I.SEQUENCIAL_PEDIDO FROM " +
                               ctx.linked("VELTA_VEN.ITEM_PEDIDO_LOTE") + " L, " + ctx.linked("VELTA_VEN.ITEM_PEDIDO") +
                               " I WHERE L.ID_ITEM_PEDIDO_LOTE = C.ID_ITEM_PEDIDO_LOTE AND I.SEQUENCIAL_ITEM_PEDIDO = "
                               "L.SEQUENCIAL_ITEM_PEDIDO) WHERE C.ID_ITEM_PEDIDO_LOTE = :1",
                           {ctx.arg(0)});
                   });
}

} // namespace suitedb::packages
