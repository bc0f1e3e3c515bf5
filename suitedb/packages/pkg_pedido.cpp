// VELTA_VEN.PKG_PEDIDO: the card pre-authorisation value of an order, the
// update of its percentage and the notification of a payment link.
#include <cmath>

#include "core/round.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {
namespace {

using core::Variant;
using db::sqlite::CallContext;
using db::sqlite::in;
using db::sqlite::Session;

long long chavePedido(CallContext& ctx) {
    if (ctx.argCount() == 0 || ctx.arg(0).isNull()) return 0;
    return static_cast<long long>(std::llround(ctx.arg(0).toDouble()));
}

// The order's total (its items' quantity times unit value) raised by the
// order's pre-authorisation percentage (the charge kind's until one was
// taken); null for an unknown order or one without items.
Variant valorPreAutorizacao(Session& s, long long pedido) {
    auto q = s.query("SELECT (SELECT SUM(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0)) "
                     "          FROM VELTA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO), "
                     "       NVL(P.PERC_PRE_AUTORIZACAO, NVL(E.PREC_ACRESC_PRE_AUTORIZADO, 0)) "
                     "  FROM VELTA_VEN.PEDIDO P "
                     "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
                     " WHERE P.SEQUENCIAL_PEDIDO = :1",
                     {Variant(pedido)});
    if (q.rows.empty() || q.rows[0][0].isNull()) return Variant();
    const double total = q.rows[0][0].toDouble();
    const double perc = q.rows[0][1].isNull() ? 0.0 : q.rows[0][1].toDouble();
    return Variant(core::roundTo(total * (1.0 + perc / 100.0), 2));
}

} // namespace

void registerPedido(Session& s) {
    auto& r = s.registry();
    r.addFunction("VELTA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO", {in("P_SEQUENCIAL_PEDIDO")},
                  [](CallContext& ctx) { ctx.setResult(valorPreAutorizacao(ctx.session(), chavePedido(ctx))); });
    // The order takes its charge kind's current pre-authorisation percentage.
    r.addProcedure("VELTA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO", {in("P_SEQUENCIAL_PEDIDO")},
                   [](CallContext& ctx) {
                       ctx.session().execute(
                           "UPDATE VELTA_VEN.PEDIDO P SET PERC_PRE_AUTORIZACAO = "
                           "  (SELECT NVL(E.PREC_ACRESC_PRE_AUTORIZADO, 0) FROM VELTA_FIN.ESPECIE_COBRANCA E "
                           "    WHERE E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA) "
                           " WHERE P.SEQUENCIAL_PEDIDO = :1",
                           {Variant(chavePedido(ctx))});
                   });
    // One e-mail notification with the order's payment link, to be sent.
    r.addProcedure("VELTA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO", {in("P_SEQUENCIAL_PEDIDO")},
                   [](CallContext& ctx) {
                       Session& s = ctx.session();
                       const long long pedido = chavePedido(ctx);
                       auto q = s.query("SELECT NUMERO_PEDIDO, URL_LINK, CODIGO_EMPRESA FROM VELTA_VEN.PEDIDO "
                                        " WHERE SEQUENCIAL_PEDIDO = :1",
                                        {Variant(pedido)});
                       if (q.rows.empty()) return;
                       const auto& p = q.rows[0];
                       s.execute("INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, ASSUNTO, "
                                 "MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
                                 "VALUES (VELTA.SQ_NOTIFICACAO.NEXTVAL, SYSDATE, 'E', :1, :2, 0, "
                                 "'VELTA_VEN.PEDIDO', :3, :4)",
                                 {Variant("Link de pagamento do pedido " + p[0].toString()),
                                  Variant("Link para pagamento: " + (p[1].isNull() ? std::string() : p[1].toString())),
                                  Variant(std::to_string(pedido)), p[2]});
                   });
}

} // namespace suitedb::packages
