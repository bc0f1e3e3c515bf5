// VELTA.PKG_VELTA (session company, program context, rights by program),
// VELTA.SET_NLS_PARAMETERS, VELTA.PERMISSAO_EMPRESA and VELTA.SO_NUMERO.
#include <cmath>

#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"
#include "suitedb/users.h"

namespace suitedb::packages {

namespace {

using db::sqlite::CallContext;
using db::sqlite::Session;
using db::sqlite::in;

bool isOwner(const Session& s) { return core::upper(s.state().user) == kSchemaOwner; }

// A number as the package keeps it: integral values as integers.
core::Variant asNumber(const core::Variant& v) {
    if (v.isNull()) return v;
    double d = v.toDouble();
    if (std::floor(d) == d && std::fabs(d) < 9e15) return core::Variant(static_cast<long long>(d));
    return core::Variant(d);
}

// 1 when the session user is denied `column` on the current program, else 0.
core::Variant denied(CallContext& ctx, const char* column) {
    Session& s = ctx.session();
    const auto& st = s.state();
    if (isOwner(s) || core::trim(st.program).empty()) return core::Variant(0);
    auto v = s.selectValue(std::string("SELECT NVL(") + column +
                               ", 0) FROM VELTA.PERMISSAO_PROGRAMA WHERE USERNAME = :1 AND PROGRAMA = :2",
                           {core::upper(st.user), core::upper(core::trim(st.program))});
    return core::Variant(!v.isNull() && v.toInt() == 1 ? 1 : 0);
}

} // namespace

void registerVelta(Session& s) {
    auto& r = s.registry();

    r.addProcedure("VELTA.PKG_VELTA.SET_EMPRESA", {in("P_CODIGO_EMPRESA")}, [](CallContext& ctx) {
        ctx.state().company = asNumber(ctx.arg(0));
    });
    r.addFunction("VELTA.PKG_VELTA.GET_EMPRESA", {}, [](CallContext& ctx) {
        ctx.setResult(ctx.state().company);
    });
    // The program context: the screen being shown, which the rights answer for.
    r.addProcedure("VELTA.PKG_VELTA.SET_PROGRAMA", {in("P_PROGRAMA")}, [](CallContext& ctx) {
        ctx.state().program = core::upper(core::trim(ctx.arg(0).toString()));
    });
    r.addFunction("VELTA.PKG_VELTA.GET_PROGRAMA", {}, [](CallContext& ctx) {
        const auto& p = ctx.state().program;
        ctx.setResult(p.empty() ? core::Variant() : core::Variant(p));
    });
    r.addFunction("VELTA.PKG_VELTA.GET_NO_INSERT", {}, [](CallContext& ctx) {
        ctx.setResult(denied(ctx, "NO_INSERT"));
    });
    r.addFunction("VELTA.PKG_VELTA.GET_NO_UPDATE", {}, [](CallContext& ctx) {
        ctx.setResult(denied(ctx, "NO_UPDATE"));
    });
    r.addFunction("VELTA.PKG_VELTA.GET_NO_DELETE", {}, [](CallContext& ctx) {
        ctx.setResult(denied(ctx, "NO_DELETE"));
    });

    // National settings of a session of the suite: Brazilian dates and numbers.
    r.addProcedure("VELTA.SET_NLS_PARAMETERS", {}, [](CallContext& ctx) {
        auto& nls = ctx.state().nls;
        nls["NLS_LANGUAGE"] = "BRAZILIAN PORTUGUESE";
        nls["NLS_TERRITORY"] = "BRAZIL";
        nls["NLS_DATE_FORMAT"] = "DD/MM/RRRR";
        nls["NLS_NUMERIC_CHARACTERS"] = ",.";
        nls["NLS_SORT"] = "BINARY";
        nls["NLS_COMP"] = "BINARY";
    });

    // 1 when the session user may work with the company, else 0.
    r.addFunction("VELTA.PERMISSAO_EMPRESA", {in("P_CODIGO_EMPRESA")}, [](CallContext& ctx) {
        const auto& code = ctx.arg(0);
        Session& session = ctx.session();
        if (code.isNull()) { ctx.setResult(core::Variant(0)); return; }
        double c = code.toDouble();
        core::Variant found;
        if (isOwner(session))
            found = session.selectValue("SELECT CODIGO_EMPRESA FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {c});
        else
            found = session.selectValue(
                "SELECT CODIGO_EMPRESA FROM VELTA.USUARIO_EMPRESA WHERE USERNAME = :1 AND CODIGO_EMPRESA = :2",
                {core::upper(session.state().user), c});
        ctx.setResult(core::Variant(found.isNull() ? 0 : 1));
    });

    // The decimal digits of a text (Null when it has none).
    r.addFunction("VELTA.SO_NUMERO", {in("P_TEXTO")}, [](CallContext& ctx) {
        const auto& v = ctx.arg(0);
        if (v.isNull()) { ctx.setResult(core::Variant()); return; }
        std::string digits;
        for (char c : v.toString())
            if (c >= '0' && c <= '9') digits += c;
        ctx.setResult(digits.empty() ? core::Variant() : core::Variant(digits));
    });
}

} // namespace suitedb::packages
