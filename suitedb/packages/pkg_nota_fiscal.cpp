// VELTA_NFE.PKG_NOTA_FISCAL: the carrier rule, the emission form and the
// denial of an outgoing note.
#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

void registerNotaFiscal(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    auto& r = s.registry();
    // Raises ORA-20001 with the block's message when the note's carrier is blocked.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA", {in("P_ID_NOTA")}, [](CallContext& ctx) {
        const core::Variant msg = ctx.session().selectValue(
            "SELECT B.MENSAGEM FROM VELTA_NFE.NOTA_FISCAL NF "
            "JOIN VELTA_NFE.TRANSPORTADORA_BLOQUEADA B ON B.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA "
            "WHERE NF.ID_NOTA_FISCAL = :1",
            {ctx.arg(0)});
        if (!msg.isNull()) db::sqlite::raiseApplicationError(20001, msg.toString());
    });
    // The emission form and its justification on the note.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO",
                   {in("P_ID_NOTA"), in("P_FORMA_EMISSAO"), in("P_JUSTIFICATIVA")}, [](CallContext& ctx) {
                       ctx.session().execute("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :1, "
                                             "JUSTIFICATIVA_CONTINGENCIA = :2 WHERE ID_NOTA_FISCAL = :3",
                                             {ctx.arg(1), ctx.arg(2), ctx.arg(0)});
                   });
    // A denied note: state G and the date of the denial.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE", {in("P_ID_NOTA")}, [](CallContext& ctx) {
        const auto n = ctx.session().execute(
            "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'G', DATA_DENEGACAO = SYSDATE WHERE ID_NOTA_FISCAL = :1",
            {ctx.arg(0)});
        if (n == 0) db::sqlite::raiseApplicationError(20001, "Nota fiscal não encontrada.");
    });
}

} // namespace suitedb::packages
