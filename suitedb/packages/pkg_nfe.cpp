// VELTA_NFE.DESCRICAO_SITUACAO: the description of an electronic document's
// state letter.
#include "core/utf.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

void registerNfe(db::sqlite::Session& s) {
    // D in typing, P processing, A authorised, C cancelled, G denied, E closed;
    // any other text is answered as it came, Null stays Null.
    s.registry().addFunction("VELTA_NFE.DESCRICAO_SITUACAO", {db::sqlite::in("P_SITUACAO")},
                             [](db::sqlite::CallContext& ctx) {
        const auto& v = ctx.arg(0);
        if (v.isNull()) { ctx.setResult(core::Variant()); return; }
        const std::string t = core::upper(core::trim(v.toString()));
        const char* d = t == "D" ? "Digitação"
                      : t == "P" ? "Processamento"
                      : t == "A" ? "Autorizada"
                      : t == "C" ? "Cancelada"
                      : t == "G" ? "Denegada"
                      : t == "E" ? "Encerrada"
                                 : nullptr;
        ctx.setResult(d ? core::Variant(std::string(d)) : v);
    });
}

} // namespace suitedb::packages
