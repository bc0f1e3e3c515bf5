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
    // Cancels the CT-e in the database ('C' cancelled, 'G' denied): the CT-e
    // takes that state, its billing is undone (its receivables not yet
    // received are removed with their links) and the letter and the date
    // stay on the CT-e.
    r.addProcedure("VELTA_FIS.PKG_CTE.CANCELAR_CTE", {in("P_ID_CTE"), in("P_DATA"), in("P_TIPO")},
                   [](CallContext& ctx) {
        const std::string tipo = core::upper(core::trim(ctx.arg(2).isNull() ? std::string() : ctx.arg(2).toString()));
        if (tipo != "C" && tipo != "G")
            db::sqlite::raiseApplicationError(20001, "Tipo de cancelamento do CTe inválido: " + tipo);
        auto& se = ctx.session();
        // The date comes as a date or as its text (day/month/year and time).
        const bool texto = ctx.arg(1).kind() == core::Variant::Kind::Text;
        const auto n = se.execute(std::string("UPDATE VELTA_FIS.CTE SET SITUACAO = :1, CANCELAMENTO_BANCO_TIPO = :1, "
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
    // The MDF-e's descriptions: its state letter, its emission form (1 Normal,
    // 2 Contingência) and its issuer type.
    r.addFunction("VELTA_FIS.PKG_MDFE.DESCRICAO_SITUACAO", {in("P_SITUACAO")}, [](CallContext& ctx) {
        static const std::map<std::string, std::string> nomes = {
            {"D", "EM DIGITAÇÃO"}, {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADO"},
            {"C", "CANCELADO"},    {"G", "DENEGADO"},         {"E", "ENCERRADO"},
        };
        if (ctx.arg(0).isNull()) return ctx.setResult(core::Variant());
        const std::string s = core::upper(core::trim(ctx.arg(0).toString()));
        auto it = nomes.find(s);
        ctx.setResult(core::Variant(it == nomes.end() ? s : it->second));
    });
    r.addFunction("VELTA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO", {in("P_FORMA_EMISSAO")}, [](CallContext& ctx) {
        const int f = ctx.arg(0).isNull() ? 1 : static_cast<int>(ctx.arg(0).toDouble());
        ctx.setResult(core::Variant(f == 2 ? "CONTINGÊNCIA" : "NORMAL"));
    });
    r.addFunction("VELTA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE", {in("P_TIPO_EMITENTE")}, [](CallContext& ctx) {
        static const std::map<int, std::string> nomes = {
            {1, "PRESTADOR DE SERVIÇO DE TRANSPORTE"}, {2, "CARGA PRÓPRIA"}, {3, "CT-E GLOBALIZADO"}};
        const int t = ctx.arg(0).isNull() ? 0 : static_cast<int>(ctx.arg(0).toDouble());
        auto it = nomes.find(t);
        ctx.setResult(it == nomes.end() ? core::Variant() : core::Variant(it->second));
    });
    // The security code of an NF-e in FS-DA contingency: the state, the form
    // 5, the issuer's CNPJ and the key's month, from the NF-e's key.
    r.addFunction("VELTA_NFE.CHAVE_ACESSO_CONTINGENCIA", {in("P_ID_NOTA_FISCAL")}, [](CallContext& ctx) {
        const core::Variant chave = ctx.session().selectValue(
            "SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {ctx.arg(0)});
        const std::string k = chave.isNull() ? std::string() : core::trim(chave.toString());
        if (k.size() != 44) return ctx.setResult(core::Variant());
        ctx.setResult(core::Variant(k.substr(0, 2) + "5" + k.substr(6, 14) + std::string(14, '0') + "11" +
                                    k.substr(4, 2) + "0"));
    });
    // The incoming invoice of a freight letter's subcontracted freight: numbered
    // after the letter (series and number), valued at the subcontracted total,
    // linked by SEQUENCIAL_CARTA_FRETE; once per letter.
    r.addProcedure("VELTA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE", {in("P_ID_CTE")}, [](CallContext& ctx) {
        auto& se = ctx.session();
        auto carta = se.query("SELECT F.ID_CTE_CARTA_FRETE, C.CODIGO_EMPRESA, NVL(C.SERIE, '0') || "
                              "TO_CHAR(C.NUMERO_DOCUMENTO), NVL(F.TOTAL_SUBCONTRATACAO, 0) "
                              "FROM VELTA_FIS.CTE_CARTA_FRETE F JOIN VELTA_FIS.CTE C ON C.ID_CTE = F.ID_CTE "
                              "WHERE F.ID_CTE = :1",
                              {ctx.arg(0)});
        if (carta.rows.empty()) db::sqlite::raiseApplicationError(20001, "CTe sem carta frete.");
        const auto& l = carta.rows[0];
        const core::Variant existe = se.selectValue(
            "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1", {l[0]});
        if (!existe.isNull() && existe.toInt() > 0) return;
        const long long seq = se.nextVal("VELTA_MAT.SQ_NOTA_ENTRADA");
        se.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                   "SEQUENCIAL_CATEGORIA_ENTRADA, VALOR_TOTAL, SEQUENCIAL_CARTA_FRETE) VALUES (:1, :2, :3, 0, :4, :5)",
                   {core::Variant(seq), l[1], core::Variant(std::stod(l[2].toString())), l[3], l[0]});
    });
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
