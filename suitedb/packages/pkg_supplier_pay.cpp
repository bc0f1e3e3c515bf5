// VELTA_VEN.PKG_SUPPLIER_PAY: stand-ins of the receivables-financing service's
// four procedures. Each records its call on the note (SUPPLIER_PAY_CHAMADAS,
// the names in call order) and fails with ORA-20001 when the note's
// SUPPLIER_PAY_FALHA names it; the cancellation also dates it.
#include <cmath>

#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {
namespace {

using core::Variant;
using db::sqlite::CallContext;
using db::sqlite::in;

void chamada(CallContext& ctx, const std::string& nome) {
    const long long nota = ctx.argCount() == 0 || ctx.arg(0).isNull()
                               ? 0
                               : static_cast<long long>(std::llround(ctx.arg(0).toDouble()));
    auto& s = ctx.session();
    auto q = s.query("SELECT SUPPLIER_PAY_FALHA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(nota)});
    if (!q.rows.empty() && !q.rows[0][0].isNull() && core::upper(q.rows[0][0].toString()) == core::upper(nome))
        db::sqlite::raiseApplicationError(20001, "Supplier Pay recusou " + nome + " da nota " + std::to_string(nota));
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_CHAMADAS = "
              "  CASE WHEN SUPPLIER_PAY_CHAMADAS IS NULL THEN :1 ELSE SUPPLIER_PAY_CHAMADAS || ',' || :1 END "
              " WHERE ID_NOTA_FISCAL = :2",
              {Variant(nome), Variant(nota)});
    if (nome == "cancelarfaturamento")
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = SYSDATE WHERE ID_NOTA_FISCAL = :1",
                  {Variant(nota)});
}

} // namespace

void registerSupplierPay(db::sqlite::Session& s) {
    auto& r = s.registry();
    for (const char* nome : {"revalidarpreautorizacao", "enviarfaturamento", "solicitarboletos", "cancelarfaturamento"})
        r.addProcedure(std::string("VELTA_VEN.PKG_SUPPLIER_PAY.") + core::upper(nome), {in("P_ID_NOTA_FISCAL")},
                       [n = std::string(nome)](CallContext& ctx) { chamada(ctx, n); });
}

} // namespace suitedb::packages
