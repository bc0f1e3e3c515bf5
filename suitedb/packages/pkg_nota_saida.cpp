// VELTA_VEN.PKG_NOTA_SAIDA: the billing undo of an order of a shipping list.
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

// An order can have several invoices in the list. All of them are read and checked first and only
// then deleted one by one, so a refusal on any of them leaves every table as it was.
void registerNotaSaida(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    auto& r = s.registry();
    // The order's outgoing invoices of the shipping list go away with their
    // NF-e, receivables and stock issues; the order is no longer billed. An
    // authorised NF-e is refused.
    r.addProcedure("VELTA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO", {in("SEQ_ROMANEIO"), in("SEQUENCIAL_PEDIDO")},
                   [](CallContext& ctx) {
                       auto& q = ctx.session();
                       const core::Variant romaneio = ctx.arg(0), pedido = ctx.arg(1);
                       // The inner join makes sure the order currently belongs to the given
                       // shipping list. The left join keeps invoices that have no NF-e, whose
                       // SITUACAO then comes back null and passes the state check below.
                       const auto notas = q.query(
                           "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.ID_NOTA_FISCAL, NS.NOTA_SAIDA, NS.CODIGO_EMPRESA, "
                           "NF.SITUACAO FROM VELTA_MAT.NOTA_SAIDA NS "
                           "JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
                           "LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
                           "WHERE NS.SEQUENCIAL_PEDIDO = :1 AND P.SEQUENCIAL_ROMANEIO = :2",
                           {pedido, romaneio});
                       if (notas.rows.empty())
                           db::sqlite::raiseApplicationError(20001, "Pedido não faturado neste romaneio.");
                       for (const auto& n : notas.rows)
                           if (!n[4].isNull() && (n[4].toString() == "A" || n[4].toString() == "C"))
                               db::sqlite::raiseApplicationError(
                                   20001, "A nota " + n[2].toString() + " já foi transmitida; o faturamento não pode ser desfeito.");
                       for (const auto& n : notas.rows) {
                           // The receivables must go before their links: the subquery finds them
                           // through RELACIONAMENTO_TITULO_RECEBER, so with the links deleted
                           // first it would match nothing and the receivables would stay behind.
                           q.execute("DELETE FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN "
                                     "(SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_NOTA_SAIDA = :1)",
                                     {n[0]});
                           q.execute("DELETE FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                                     {n[0]});
                           // Stock issues carry no invoice key here; they are found by company,
                           // movement type 'S' and the invoice number as text.
                           q.execute("DELETE FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE WHERE CODIGO_EMPRESA = :1 "
                                     "AND TIPO_MOVIMENTO = 'S' AND DOCUMENTO = TO_CHAR(:2)",
                                     {n[3], n[2]});
                           q.execute("DELETE FROM VELTA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1", {n[0]});
                           // The NF-e goes after the invoice that refers to it, and its items
                           // before its header, so no step leaves one of these rows pointing at a
                           // deleted one.
                           if (!n[1].isNull()) {
                               q.execute("DELETE FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {n[1]});
                               q.execute("DELETE FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {n[1]});
                           }
                       }
                       // Reached only after at least one invoice was removed; the order keeps its
                       // place in the shipping list.
                       q.execute("UPDATE VELTA_VEN.PEDIDO SET DATA_FATURAMENTO = NULL WHERE SEQUENCIAL_PEDIDO = :1",
                                 {pedido});
                   });
}

} // namespace suitedb::packages
