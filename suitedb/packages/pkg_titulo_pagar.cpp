// VELTA_FIN.PKG_TITULO_PAGAR.
#include "core/utf.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

void registerTituloPagar(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    // 1 when a shorter term was released for this title, its due date and the
    // given user (VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR), else 0.
    s.registry().addFunction(
        "VELTA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR",
        {in("P_CODIGO_EMPRESA"), in("P_CODIGO_FORNECEDOR"), in("P_NUMERO_TITULO"), in("P_USUARIO_LIBERADO"),
         in("P_DATA_VENCIMENTO")},
        [](CallContext& ctx) {
            // All five arguments are required; one null answers 0 without running the query.
            for (std::size_t i = 0; i < 5; ++i)
                if (ctx.arg(i).isNull()) { ctx.setResult(core::Variant(0)); return; }
            // The user is compared in upper case on both sides, and TRUNC drops the time from both
            // dates, so a release for 10 May matches an argument of 10 May 14:30. Title number and
            // user lose their outer spaces before they are bound.
            auto found = ctx.session().selectValue(
                "SELECT COUNT(*) FROM VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR "
                "WHERE CODIGO_EMPRESA = :1 AND CODIGO_FORNECEDOR = :2 AND NUMERO_TITULO = :3 "
                "AND UPPER(USUARIO_LIBERADO) = :4 AND TRUNC(DATA_VENCIMENTO) = TRUNC(:5)",
                {ctx.arg(0).toDouble(), ctx.arg(1).toDouble(), core::trim(ctx.arg(2).toString()),
                 core::upper(core::trim(ctx.arg(3).toString())), core::Variant::dateTime(ctx.arg(4).toDateTime())});
            // Several matching releases still give 1.
            ctx.setResult(core::Variant(!found.isNull() && found.toInt() > 0 ? 1 : 0));
        });
}

} // namespace suitedb::packages
