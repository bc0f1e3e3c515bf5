// VELTA_FIS.PKG_CTE: the description of a CT-e state and the database
// cancellation of a CT-e.
#include <map>

#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

namespace {

core::Variant descricaoSituacaoCTe(const core::Variant& situacao) {
    if (situacao.isNull()) return {};
    static const std::map<std::string, std::string> nomes = {
        {"D", "EM DIGITAÇÃO"}, {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADO"},
        {"C", "CANCELADO"},    {"G", "DENEGADO"},         {"I", "INUTILIZADO"},
    };
    const std::string s = core::upper(core::trim(situacao.toString()));
    auto it = nomes.find(s);
    return core::Variant(it == nomes.end() ? s : it->second);
}

} // namespace

void registerCTe(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    auto& r = s.registry();
    r.addFunction("VELTA_FIS.PKG_CTE.DESCRICAO_SITUACAO", {in("P_SITUACAO")},
                  [](CallContext& ctx) { ctx.setResult(descricaoSituacaoCTe(ctx.arg(0))); });
    // Undoes the CT-e's billing: its receivables not yet received are removed
    // with their links ('C' cancelled, 'G' denied); the letter and the date
    // stay on the CT-e.
    r.addProcedure("VELTA_FIS.PKG_CTE.CANCELAR_CTE", {in("P_ID_CTE"), in("P_DATA"), in("P_TIPO")},
                   [](CallContext& ctx) {
        const std::string tipo = core::upper(core::trim(ctx.arg(2).isNull() ? std::string() : ctx.arg(2).toString()));
        if (tipo != "C" && tipo != "G")
            db::sqlite::raiseApplicationError(20001, "Tipo de cancelamento do CTe inválido: " + tipo);
        auto& se = ctx.session();
        // The date comes as a date or as its text (day/month/year and time).
        const bool texto = ctx.arg(1).kind() == core::Variant::Kind::Text;
        const auto n = se.execute(std::string("UPDATE VELTA_FIS.CTE SET CANCELAMENTO_BANCO_TIPO = :1, "
                                              "CANCELAMENTO_BANCO_DATA = ") +
                                      (texto ? "TO_DATE(:2, 'DD/MM/YYYY HH24:MI:SS')" : ":2") + " WHERE ID_CTE = :3",
                                  {core::Variant(tipo), ctx.arg(1), ctx.arg(0)});
        if (n == 0) db::sqlite::raiseApplicationError(20001, "CTe não encontrado.");
        se.execute("DELETE FROM VELTA_FIN.TITULO_RECEBER WHERE NVL(VALOR_PAGO, 0) = 0 AND "
                   "SEQUENCIAL_TITULO_RECEBER IN (SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIS.CTE_TITULO_RECEBER "
                   "WHERE ID_CTE = :1)",
                   {ctx.arg(0)});
        se.execute("DELETE FROM VELTA_FIS.CTE_TITULO_RECEBER WHERE ID_CTE = :1 AND SEQUENCIAL_TITULO_RECEBER NOT IN "
                   "(SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.TITULO_RECEBER)",
                   {ctx.arg(0)});
    });
    // The billing undo of a CT-e still in typing (of a trip, or of a shipping
    // list with trip 0): its receivables not yet received go with their links
    // and the CT-e reads unbilled.
    auto desfaturar = [](CallContext& ctx) {
        auto& se = ctx.session();
        const core::Variant id = ctx.arg(1);
        const std::string situacao = [&] {
            const core::Variant v = se.selectValue("SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id});
            return v.isNull() ? std::string() : v.toString();
        }();
        if (situacao.empty()) db::sqlite::raiseApplicationError(20001, "CTe não encontrado.");
        if (situacao != "D")
            db::sqlite::raiseApplicationError(20001, "Somente é permitido desfazer o faturamento de CTe em digitação.");
        se.execute("DELETE FROM VELTA_FIN.TITULO_RECEBER WHERE NVL(VALOR_PAGO, 0) = 0 AND "
                   "SEQUENCIAL_TITULO_RECEBER IN (SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIS.CTE_TITULO_RECEBER "
                   "WHERE ID_CTE = :1)",
                   {id});
        se.execute("DELETE FROM VELTA_FIS.CTE_TITULO_RECEBER WHERE ID_CTE = :1 AND SEQUENCIAL_TITULO_RECEBER NOT IN "
                   "(SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.TITULO_RECEBER)",
                   {id});
        se.execute("UPDATE VELTA_FIS.CTE SET FATURADO = 0 WHERE ID_CTE = :1", {id});
    };
    r.addProcedure("VELTA_FIS.PKG_CTE.DESFATURAR_CTE", {in("P_ID_VIAGEM"), in("P_ID_CTE")}, desfaturar);
    r.addProcedure("VELTA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO", {in("P_ID_ROMANEIO"), in("P_ID_CTE")}, desfaturar);
    // The session's user for the database's audit; kept where another package already names it.
    if (!r.contains("VELTA.PKG_VELTA.SET_USUARIO"))
        r.addProcedure("VELTA.PKG_VELTA.SET_USUARIO", {in("P_USUARIO")}, [](CallContext&) {});
    // What was received of a receivable (its payments).
    if (!r.contains("VELTA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS"))
        r.addFunction("VELTA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS", {in("P_SEQUENCIAL_TITULO_RECEBER")},
                      [](CallContext& ctx) {
                          const core::Variant v = ctx.session().selectValue(
                              "SELECT NVL(VALOR_PAGO, 0) FROM VELTA_FIN.TITULO_RECEBER "
                              "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                              {ctx.arg(0)});
                          ctx.setResult(v.isNull() ? core::Variant(0) : v);
                      });
}

} // namespace suitedb::packages
