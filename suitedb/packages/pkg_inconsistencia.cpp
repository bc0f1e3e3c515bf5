// VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.
#include <nlohmann/json.hpp>

#include "db/sqlite/errors.h"
#include "suitedb/packages/inconsistencia.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

namespace {

// Key of the session state under which the pending list is kept as one JSON text. A Null flag
// means an empty list.
constexpr const char* kPendentes = "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.PENDENTES";

// Null becomes an empty array, so callers can append to it or loop over it without a special case.
nlohmann::json load(const db::sqlite::Session& s) {
    auto v = s.state().flag(kPendentes);
    if (v.isNull()) return nlohmann::json::array();
    return nlohmann::json::parse(v.toString());
}

nlohmann::json toJson(const core::Variant& v) {
    if (v.isNull()) return nullptr;
    return v.toDouble();
}

// Dates and company codes are both stored as plain numbers, so the caller has to say through
// `date` which of the two it is reading back.
core::Variant fromJson(const nlohmann::json& j, bool date) {
    if (j.is_null()) return {};
    return date ? core::Variant::dateTime(j.get<double>()) : core::Variant(j.get<double>());
}

} // namespace

// Appends by rewriting: the whole list is parsed, extended and stored again, which keeps the order
// of recording.
void registraInconsistencia(db::sqlite::Session& s, const Inconsistencia& i) {
    auto list = load(s);
    // A missing date is filled in now, so it tells when the inconsistency was recorded, not when
    // GRAVA_INCONSISTENCIA writes it.
    core::Variant data = i.data.isNull() ? core::Variant::dateTime(s.serverNow()) : i.data;
    list.push_back({{"empresa", toJson(i.codigoEmpresa)}, {"data", toJson(data)}, {"chave", i.chave},
                    {"especie", i.especie}, {"documento", i.documento}, {"descricao", i.descricaoErro}});
    s.state().setFlag(kPendentes, core::Variant(list.dump()));
}

// The keys read here must be the ones registraInconsistencia writes, since a const JSON object
// cannot supply a missing key. The values follow the field order of Inconsistencia.
std::vector<Inconsistencia> inconsistenciasPendentes(const db::sqlite::Session& s) {
    std::vector<Inconsistencia> out;
    for (const auto& j : load(s))
        out.push_back({fromJson(j["empresa"], false), fromJson(j["data"], true), j["chave"].get<std::string>(),
                       j["especie"].get<std::string>(), j["documento"].get<std::string>(),
                       j["descricao"].get<std::string>()});
    return out;
}

void erroContabilizacao(const std::string& mensagem) {
    db::sqlite::raiseApplicationError(kErroContabilizacao, std::string(kMarcaContabilizacao) + " - " + mensagem);
}

void registerInconsistenciaContabil(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    auto& r = s.registry();
    const std::string pkg = "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.";

    // Writes the recorded inconsistencies of the session into the table (no commit).
    r.addProcedure(pkg + "GRAVA_INCONSISTENCIA", {}, [](CallContext& ctx) {
        auto& session = ctx.session();
        // The list is only read and stays in the session; ZERA_INCONSISTENCIA is what empties it.
        for (const auto& i : inconsistenciasPendentes(session))
            session.execute("INSERT INTO VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                            "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                            "VALUES (:1, :2, :3, :4, :5, :6)",
                            {i.codigoEmpresa, i.data, i.chave, i.especie, i.documento, i.descricaoErro});
    });
    // Forgets the recorded inconsistencies (the table is emptied by its caller).
    r.addProcedure(pkg + "ZERA_INCONSISTENCIA", {}, [](CallContext& ctx) {
        // A Null flag is what load reads as an empty list.
        ctx.state().setFlag(kPendentes, core::Variant());
    });
    // Records one inconsistency of the accounting in progress.
    r.addProcedure(pkg + "REGISTRA_INCONSISTENCIA",
                   {in("P_CODIGO_EMPRESA"), in("P_ESPECIE"), in("P_DOCUMENTO"), in("P_CHAVE"), in("P_DESCRICAO_ERRO")},
                   [](CallContext& ctx) {
                       // The procedure takes its parameters in another order than the fields of
                       // Inconsistencia, hence the indexes 0, 3, 1, 2, 4. The empty second field
                       // is the date, which registraInconsistencia fills with the server time.
                       registraInconsistencia(ctx.session(),
                                              {ctx.arg(0), {}, ctx.arg(3).toString(), ctx.arg(1).toString(),
                                               ctx.arg(2).toString(), ctx.arg(4).toString()});
                   });
    // Ends the accounting in progress with its error.
    r.addProcedure(pkg + "ERRO_CONTABILIZACAO", {in("P_MENSAGEM")}, [](CallContext& ctx) {
        erroContabilizacao(ctx.arg(0).toString());
    });
}

} // namespace suitedb::packages
