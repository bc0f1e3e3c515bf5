// VELTA_PDV.DATAVIGENCIANOTATECNICA: the date from which a technical note of
// the tax authority is in force for a company, document model and environment.
// VELTA_PDV.DESCRICAO_SITUACAO and VELTA_PDV.SO_NUMERO: a coupon's state text
// and the digits of a text.
#include <cmath>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

namespace {

using db::sqlite::CallContext;
using db::sqlite::in;

std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : core::trim(v.toString()); }

// Versions are kept with two decimals; 1.01 typed or computed matches 1.01 stored.
bool mesmaVersao(const core::Variant& a, const core::Variant& b) {
    return std::llround(a.toDouble() * 100) == std::llround(b.toDouble() * 100);
}

} // namespace

void registerPdv(db::sqlite::Session& s) {
    // Arguments: code, company, document model, version, environment. The rows
    // of VELTA_PDV.NOTA_TECNICA_VIGENCIA for the code are matched on each of
    // company, model, version and environment (an empty column matches any
    // value; environments compare by their letter, case ignored); the row that
    // names the most of them wins, and among equals the earliest date. Null
    // when the note has no matching row.
    s.registry().addFunction(
        "VELTA_PDV.DATAVIGENCIANOTATECNICA",
        {in("P_CODIGO_TECNICO"), in("P_CODIGO_EMPRESA"), in("P_MODELO_DOCUMENTO"), in("P_VERSAO"), in("P_AMBIENTE")},
        [](CallContext& ctx) {
            const std::string codigo = texto(ctx.arg(0));
            const core::Variant& empresa = ctx.arg(1);
            const std::string modelo = texto(ctx.arg(2));
            const core::Variant& versao = ctx.arg(3);
            const std::string ambiente = core::upper(core::copyUtf16(texto(ctx.arg(4)), 1, 1));
            ctx.setResult(core::Variant());
            if (codigo.empty()) return;
            // The rows are read one at a time into one vector: the function is
            // called for each row of the statements that ask it.
            db::sqlite::Statement linhas = ctx.session().prepare(
                "SELECT CODIGO_EMPRESA, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA "
                "  FROM VELTA_PDV.NOTA_TECNICA_VIGENCIA WHERE TRIM(CODIGO_TECNICO) = :1");
            linhas.bind(1, core::Variant(codigo));
            int melhor = -1;
            core::Variant data;
            std::vector<core::Variant> l;
            while (linhas.step()) {
                linhas.readRow(l);
                int pontos = 0;
                if (!l[0].isNull()) {
                    if (empresa.isNull() || std::llround(l[0].toDouble()) != std::llround(empresa.toDouble())) continue;
                    ++pontos;
                }
                if (!l[1].isNull()) {
                    if (texto(l[1]) != modelo) continue;
                    ++pontos;
                }
                if (!l[2].isNull()) {
                    if (versao.isNull() || !mesmaVersao(l[2], versao)) continue;
                    ++pontos;
                }
                if (!l[3].isNull()) {
                    if (core::upper(texto(l[3])) != ambiente) continue;
                    ++pontos;
                }
                if (pontos > melhor || (pontos == melhor && l[4].toDouble() < data.toDouble())) {
                    melhor = pontos;
                    data = l[4];
                }
            }
            ctx.setResult(data);
        });

    // The description of a coupon's state letter (Null for an unknown letter).
    s.registry().addFunction("VELTA_PDV.DESCRICAO_SITUACAO", {in("P_SITUACAO")}, [](CallContext& ctx) {
        static const std::pair<const char*, const char*> descricoes[] = {
            {"D", "Em digitação"},  {"P", "Em processamento"}, {"A", "Autorizada"},
            {"G", "Denegada"},      {"C", "Cancelada"},        {"B", "Não transmitida"},
            {"I", "Inutilizada"},   {"R", "Registrada"},
        };
        const std::string letra = core::upper(texto(ctx.arg(0)));
        ctx.setResult(core::Variant());
        for (const auto& [l, d] : descricoes)
            if (letra == l) ctx.setResult(core::Variant(std::string(d)));
    });

    // A value as the coupon's documents write it: fixed decimals, "." as the
    // separator, no thousands (Null for Null); Null decimals keep the value
    // as stored.
    s.registry().addFunction("VELTA_PDV.FORMAT_VALOR_NFCE", {in("P_VALOR"), in("P_DECIMAIS")}, [](CallContext& ctx) {
        const core::Variant& v = ctx.arg(0);
        if (v.isNull()) { ctx.setResult(core::Variant()); return; }
        if (ctx.arg(1).isNull()) { ctx.setResult(core::Variant(core::shortestDecimal(v.toDouble()))); return; }
        const int casas = static_cast<int>(ctx.arg(1).toDouble());
        core::FormatSettings fs = core::FormatSettings::global();
        fs.decimalSeparator = '.';
        fs.thousandSeparator = 0;
        const std::string formato = casas > 0 ? "0." + std::string(static_cast<std::size_t>(casas), '0') : "0";
        ctx.setResult(core::Variant(core::formatFloat(formato, core::roundTo(v.toDouble(), casas), fs)));
    });
    // The emission date-time of a coupon's document: "YYYY-MM-DDTHH:MI:SS-03:00".
    s.registry().addFunction("VELTA_PDV.FORMAT_DATE_NFCE", {in("P_DATA")}, [](CallContext& ctx) {
        const core::Variant& v = ctx.arg(0);
        if (v.isNull()) { ctx.setResult(core::Variant()); return; }
        ctx.setResult(core::Variant(core::formatDateTime("yyyy\"-\"mm\"-\"dd\"T\"hh\":\"nn\":\"ss", v.toDouble()) +
                                    "-03:00"));
    });
    // A date typed in the workstation's date-time format, as a date.
    s.registry().addFunction("VELTA_PDV.FORMAT_DATE_PDV", {in("P_DATA")}, [](CallContext& ctx) {
        const core::Variant& v = ctx.arg(0);
        if (v.isNull() || texto(v).empty()) { ctx.setResult(core::Variant()); return; }
        ctx.setResult(core::Variant::dateTime(core::strToDateTime(texto(v))));
    });
    // The payment indicator of a coupon (layout 3.10): 0 paid in cash.
    s.registry().addFunction("VELTA_PDV.RETORNA_FORMA_PGTO_NFCE", {in("P_ID_CUPOM")}, [](CallContext& ctx) {
        ctx.setResult(ctx.arg(0).isNull() ? core::Variant() : core::Variant(std::string("0")));
    });
    // The next key of the points of sale's emission-type history.
    s.registry().addFunction("VELTA_PDV.SQ_PDV_LOG_TIPO_EMISSAO", {}, [](CallContext& ctx) {
        ctx.setResult(core::Variant(ctx.session().nextVal("VELTA_PDV.SQ_PDV_LOG_TIPO_EMISSAO_ID")));
    });
    // The next batch number of a coupon's NF-e.
    s.registry().addFunction("VELTA_PDV.SQ_NUMERO_LOTE_NFE", {}, [](CallContext& ctx) {
        ctx.setResult(core::Variant(ctx.session().nextVal("VELTA_PDV.SQ_NUMERO_LOTE_NFE_PDV")));
    });

    // The decimal digits of a text (Null when it has none), as VELTA.SO_NUMERO.
    s.registry().addFunction("VELTA_PDV.SO_NUMERO", {in("P_TEXTO")}, [](CallContext& ctx) {
        const auto& v = ctx.arg(0);
        std::string digitos;
        if (!v.isNull())
            for (char c : v.toString())
                if (c >= '0' && c <= '9') digitos += c;
        ctx.setResult(digitos.empty() ? core::Variant() : core::Variant(digitos));
    });
}

} // namespace suitedb::packages
