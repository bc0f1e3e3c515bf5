// Accounts payable: VELTA_FIN.PKG_TITULO_PAGAR value and text functions,
// VELTA_FIN.VALOR_LIQUIDO_PAGAR, VELTA_FIN.DESCRICAO_TITULO,
// VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO, VELTA_FIN.PKG_OCORRENCIA_PAGAR,
// the cost generation of titles, VELTA_MAT.SITUACAO_FORNECEDOR,
// VELTA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA, VELTA.FORMATA_*,
// the ALL_TAB_COLUMNS catalogue and the title triggers.
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/contas_pagar.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {
namespace {

using core::Variant;
using db::sqlite::CallContext;
using db::sqlite::in;
using db::sqlite::Session;

// Null counts as 0 in sums, so an empty abatement, fee or payment leaves a total unchanged.
double num(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Cuts the time of day off the given date or, without one, off the server's clock. Callers compare
// whole days, so 45100.6 becomes 45100.
core::DateTime dia(Session& s, std::optional<core::DateTime> data) {
    return core::dateOf(data ? *data : s.serverNow());
}

// A missing argument and a Null one both mean "no date", which lets the registered functions be
// called with the key alone.
std::optional<core::DateTime> dataArg(CallContext& ctx, std::size_t i) {
    if (ctx.argCount() <= i || ctx.arg(i).isNull()) return std::nullopt;
    return ctx.arg(i).toDateTime();
}

// A missing or Null key becomes 0. Keys may arrive as doubles, so the value is rounded and not
// truncated: 41.9999999 gives 42.
long long chaveArg(CallContext& ctx, std::size_t i = 0) {
    if (ctx.argCount() <= i || ctx.arg(i).isNull()) return 0;
    return static_cast<long long>(std::llround(ctx.arg(i).toDouble()));
}

// Compares against '0' to '9' directly, so the result does not depend on the locale.
std::string digitos(std::string_view t) {
    std::string d;
    for (char c : t)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// A text of the values of a query's first column, joined.
std::string junta(Session& s, std::string_view sql, const std::vector<Variant>& binds, std::string_view separador) {
    auto r = s.query(sql, binds);
    std::string texto;
    for (const auto& row : r.rows) {
        // Null and blank values are skipped together with their separator: "A", Null, "B" joined
        // by ", " gives "A, B". No usable value at all gives an empty text.
        if (row[0].isNull()) continue;
        std::string v = core::trim(row[0].toString());
        if (v.empty()) continue;
        if (!texto.empty()) texto += separador;
        texto += v;
    }
    return texto;
}

// The selected titles (IN-list key 0) of a creditor, paid on the date when one is given.
constexpr const char* kTitulosRecibo =
    " FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR IN "
    "(SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 0) "
    "AND NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) = :1 "
    "AND (:2 IS NULL OR EXISTS (SELECT 1 FROM VELTA_FIN.PAGAMENTO_TITULO P "
    "WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND TRUNC(P.DATA) = TRUNC(:2)))";

// Gives the title cost rows in the proportions of the invoice's cost rows. Every check that can
// raise or return stands before the DELETE, so a refused call leaves the title's existing rows
// alone. It does not commit.
void geraCustoTitulo(Session& s, long long nota, long long titulo) {
    const Variant valorTitulo = s.selectValue(
        "SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(titulo)});
    if (valorTitulo.isNull())
        db::sqlite::raiseApplicationError(20001, "Título a pagar " + std::to_string(titulo) + " não encontrado.");
    // The total only proves that the invoice exists. The shares below come from the title's value
    // and the sum of the cost rows.
    const Variant total = s.selectValue(
        "SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(nota)});
    if (total.isNull())
        db::sqlite::raiseApplicationError(20001, "Nota de entrada " + std::to_string(nota) + " não encontrada.");
    // Grouping merges repeated rows of one commitment and cost object into a single share. The
    // fixed order also settles which group is last and takes the rounding remainder.
    auto custos = s.query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, NVL(SUM(VALOR), 0) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO "
                          "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 GROUP BY CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO "
                          "ORDER BY CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO",
                          {Variant(nota)});
    double distribuido = 0;
    for (const auto& r : custos.rows) distribuido += num(r[2]);
    // This also guards the division by distribuido in the loop.
    if (custos.rows.empty() || distribuido <= 0) return;   // nothing to follow: the rows stay
    // Removes the title's rows of every ORIGEM, including those incluiCustoTabela made with 'T',
    // because the new rows cover the title's whole value.
    s.execute("DELETE FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(titulo)});
    const double valor = num(valorTitulo);
    double restante = valor;
    auto ins = s.prepare("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                         "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'N')");
    for (std::size_t k = 0; k < custos.rows.size(); ++k) {
        const auto& r = custos.rows[k];
        // Each share is rounded to cents and the last takes what is left, so the rows add up to
        // the title's value exactly. A title of 100.00 over three equal costs gives 33.33, 33.33
        // and 33.34.
        const double parte = k + 1 == custos.rows.size() ? restante : core::roundTo(valor * num(r[2]) / distribuido, 2);
        // Rounding after each subtraction keeps binary fractions from building up in the remainder
        // that the last row stores.
        restante = core::roundTo(restante - parte, 2);
        // The statement is prepared once and must be reset before it takes the next row's values.
        ins.reset();
        ins.bindAll({Variant(s.nextVal("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR")), Variant(titulo), r[0], r[1], Variant(parte)});
        ins.execute();
    }
}

// Shares the part of the title that other cost rows do not cover yet, by the percentages of an
// apportionment table. Running it again replaces its own 'T' rows and leaves rows of another
// origin in place.
void incluiCustoTabela(Session& s, long long tabela, long long titulo) {
    // A table whose ATIVA is Null counts as active.
    if (s.selectValue("SELECT COUNT(*) FROM VELTA_GER.TABELA_RATEIO WHERE ID_TABELA_RATEIO = :1 AND NVL(ATIVA, 1) = 1",
                      {Variant(tabela)}).toInt() == 0)
        db::sqlite::raiseApplicationError(20001, "Tabela de rateio " + std::to_string(tabela) +
                                                     " não encontrada ou inativa.");
    const Variant valorTitulo = s.selectValue(
        "SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(titulo)});
    if (valorTitulo.isNull())
        db::sqlite::raiseApplicationError(20001, "Título a pagar " + std::to_string(titulo) + " não encontrado.");
    auto itens = s.query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL FROM VELTA_GER.TABELA_RATEIO_ITEM "
                         "WHERE ID_TABELA_RATEIO = :1 ORDER BY ID_TABELA_RATEIO_ITEM",
                         {Variant(tabela)});
    double pct = 0;
    for (const auto& r : itens.rows) pct += num(r[2]);
    // The tolerance only absorbs binary noise in the sum. Three items of 33.33 add up to 99.99 and
    // are refused. An empty table is refused too, which guarantees the loop below at least one
    // row.
    if (itens.rows.empty() || std::fabs(pct - 100) > 0.0001)
        db::sqlite::raiseApplicationError(20001, "Os percentuais da tabela de rateio " + std::to_string(tabela) +
                                                     " não somam 100%.");
    // The table replaces the rows an earlier table made and shares what is left.
    s.execute("DELETE FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND ORIGEM = 'T'",
              {Variant(titulo)});
    // Runs after the DELETE, so the rows of an earlier table no longer count as distributed.
    // Summed before it, a repeated call would find nothing left to share.
    const double distribuido = num(s.selectValue(
        "SELECT NVL(SUM(VALOR), 0) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
        {Variant(titulo)}));
    // With a title of 1000.00 and 400.00 already held by other rows, 600.00 is left; items of 60
    // and 40 percent then get 360.00 and 240.00.
    const double saldo = core::roundTo(num(valorTitulo) - distribuido, 2);
    // When the other rows already cover the title, it ends up without 'T' rows, since the old ones
    // are deleted by now.
    if (saldo <= 0) return;
    auto ins = s.prepare("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                         "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'T')");
    double restante = saldo;
    for (std::size_t k = 0; k < itens.rows.size(); ++k) {
        const auto& r = itens.rows[k];
        // The percentages apply to the balance and not to the title's value. The last item takes
        // the remainder, as in geraCustoTitulo.
        const double parte = k + 1 == itens.rows.size() ? restante : core::roundTo(saldo * num(r[2]) / 100, 2);
        restante = core::roundTo(restante - parte, 2);
        ins.reset();
        ins.bindAll({Variant(s.nextVal("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR")), Variant(titulo), r[0], r[1], Variant(parte)});
        ins.execute();
    }
}

} // namespace

namespace {

// The national currency's index (1 unless configured otherwise).
int indiceNacional(Session& s) {
    // A missing setting falls back to 1, the same default the trigger text in
    // installTitulosPagarTriggers uses; the two must stay equal.
    const Variant v = s.selectValue("SELECT MOEDA_NACIONAL FROM VELTA.CONFIG_VELTA");
    return v.isNull() ? 1 : v.toInt();
}

// The value of one unit of the index in the national currency on the day:
// the latest quotation on or before it; 1 for the national currency and for
// an index without quotations (its amounts stay as they are).
double cotacao(Session& s, int indice, int nacional, core::DateTime dia) {
    // The national currency needs no lookup, so quotation rows stored for it would have no effect.
    if (indice == nacional) return 1;
    // The inner MAX finds the latest quotation up to the end of the day. With quotations on days
    // 10 and 14, a payment on day 12 uses that of day 10.
    const Variant v = s.selectValue(
        "SELECT VALOR FROM VELTA_FIN.VALOR_INDICE WHERE CODIGO_INDICE = :1 AND DATA = (SELECT MAX(DATA) FROM "
        "VELTA_FIN.VALOR_INDICE WHERE CODIGO_INDICE = :1 AND DATA <= :2)",
        {Variant(indice), Variant::dateTime(core::dateOf(dia) + 0.99999)});
    // A quotation of 0 is treated like a missing one, which also keeps the division in
    // valorLiquidado away from zero.
    return v.isNull() || v.toDouble() == 0 ? 1 : v.toDouble();
}

} // namespace

// Adds payments and invoice payments, then subtracts reversals, converting each amount on its own
// before the sum. The triggers compute VALOR_PAGO by the same conversion rule in SQL, so a change
// to the rule has to be made in both places.
double valorLiquidado(Session& s, long long titulo, std::optional<core::DateTime> data, std::optional<int> indice) {
    // The limit is the last moment of the day: day 45100 becomes 45100.99999, so a payment made at
    // 18:00, 45100.75, still counts.
    const Variant d = Variant::dateTime(dia(s, data) + 0.99999);
    const int nacional = indiceNacional(s);
    const Variant doTitulo = s.selectValue(
        "SELECT CODIGO_INDICE FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(titulo)});
    // An unknown title also falls back to the national index.
    const int indiceTitulo = doTitulo.isNull() ? nacional : doTitulo.toInt();
    const int destino = indice.value_or(indiceTitulo);
    // An amount of a currency on a day, in the index asked for, at both
    // quotations of that day.
    auto converte = [&](double valor, const Variant& moeda, const Variant& quando) {
        // A payment without a currency counts as national.
        const int origem = moeda.isNull() ? nacional : moeda.toInt();
        // Equal indices return the amount untouched, which avoids two lookups and the rounding
        // noise of multiplying and dividing by the same quotation.
        if (origem == destino || valor == 0) return valor;
        const core::DateTime dia = quando.toDateTime();
        // Goes through the national currency. A payment of 100 in an index quoted at 5.00, for a
        // title in an index quoted at 2.50, counts as 100 * 5.00 / 2.50 = 200.
        return valor * cotacao(s, origem, nacional, dia) / cotacao(s, destino, nacional, dia);
    };
    double total = 0;
    for (const auto& r : s.query("SELECT VALOR_BRUTO, MOEDA_PAGAMENTO, DATA FROM VELTA_FIN.PAGAMENTO_TITULO "
                                 "WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND DATA <= :2",
                                 {Variant(titulo), d}).rows)
        total += converte(num(r[0]), r[1], r[2]);
    // Invoice payments are amounts of the title's own index.
    for (const auto& r : s.query("SELECT VALOR_BRUTO, DATA FROM VELTA_FIN.PAGAMENTO_FATURA "
                                 "WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND DATA <= :2",
                                 {Variant(titulo), d}).rows)
        total += converte(num(r[0]), Variant(indiceTitulo), r[1]);
    // A reversal takes back what its payment liquidated, at the payment's quotations.
    for (const auto& r : s.query("SELECT X.VALOR, P.MOEDA_PAGAMENTO, P.DATA FROM VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X "
                                 "JOIN VELTA_FIN.ESTORNO_PAGAMENTO E ON E.ID_ESTORNO_PAGAMENTO = X.ID_ESTORNO_PAGAMENTO "
                                 "JOIN VELTA_FIN.PAGAMENTO_TITULO P ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO "
                                 "WHERE P.SEQUENCIAL_TITULO_PAGAR = :1 AND E.DATA <= :2",
                                 {Variant(titulo), d}).rows)
        total -= converte(num(r[0]), r[1], r[2]);
    // Only the total is rounded; the converted amounts keep their fractions until here.
    return core::roundTo(total, 2);
}

// Rests on valorLiquidado for the same date, called without an index so that all three amounts are
// in the title's own. An unknown title answers 0.
double valorAberto(Session& s, long long titulo, std::optional<core::DateTime> data) {
    auto r = s.query("SELECT VALOR, ABATIMENTO, DATA_BAIXA FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                     {Variant(titulo)});
    if (r.rows.empty()) return 0;
    const auto& t = r.rows[0];
    // A settled title owes nothing from the settlement day on, even if a cent of difference
    // remains. Asked for an earlier date, it goes on and gives the balance of that day.
    if (!t[2].isNull() && core::dateOf(t[2].toDateTime()) <= dia(s, data)) return 0;
    // A value of 1000.00 with an abatement of 50.00 and 300.00 liquidated leaves 650.00. An
    // overpaid title gives 0 and not a negative balance.
    return std::max(0.0, core::roundTo(num(t[0]) - num(t[1]) - valorLiquidado(s, titulo, data), 2));
}

// Starts from valorAberto and applies the charges and the discount in the title's index; the
// conversion to the national currency comes last.
double valorAtualizado(Session& s, long long titulo, std::optional<core::DateTime> data) {
    // The original due date stands in when the current one is Null; only when both are Null does
    // the title count as having no due date.
    auto r = s.query("SELECT NVL(DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL), MULTA, MORA_DIARIA, VALOR_JUROS, DESCONTO, "
                     "TIPO_DESCONTO, DATA_DESCONTO, TAXA_BOLETO, VALOR, DATA_BAIXA, CODIGO_INDICE FROM VELTA_FIN.TITULO_PAGAR "
                     "WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                     {Variant(titulo)});
    if (r.rows.empty()) return 0;
    const auto& t = r.rows[0];
    const core::DateTime hoje = dia(s, data);
    // Repeats the settlement test of valorAberto. That function's 0 alone would not be enough,
    // because the fine, interest and slip fee below would still be added to it.
    if (!t[9].isNull() && core::dateOf(t[9].toDateTime()) <= hoje) return 0;
    double valor = valorAberto(s, titulo, data);
    if (!t[0].isNull()) {
        const core::DateTime vencimento = core::dateOf(t[0].toDateTime());
        // MULTA and MORA_DIARIA are added as amounts, not percentages. Four days late with a fine
        // of 10.00 and 0.50 a day adds 10.00 + 4 * 0.50 = 12.00. On the due date itself nothing is
        // charged.
        if (hoje > vencimento) valor += num(t[1]) + num(t[2]) * std::round(hoje - vencimento);
    }
    // The fixed interest is added whether or not the title is overdue.
    valor += num(t[3]);
    // The discount still holds on its last day. Type 'P' is a percentage of the title's full VALOR
    // and not of the open part: 5 on a title of 1000.00 takes off 50.00 even after a partial
    // payment. Any other type, or Null, is a plain amount.
    if (!t[6].isNull() && core::dateOf(t[6].toDateTime()) >= hoje && num(t[4]) > 0)
        valor -= t[5].isNull() || t[5].toString() != "P" ? num(t[4]) : num(t[4]) / 100 * num(t[8]);
    valor += num(t[7]);
    // The amounts are the title's index; the updated value is national.
    const int nacional = indiceNacional(s);
    // Converts the finished sum, so the fine, interest, discount and fee all use the same
    // quotation: 200.00 at 5.10 gives 1020.00.
    if (!t[10].isNull() && t[10].toInt() != nacional) valor *= cotacao(s, t[10].toInt(), nacional, hoje);
    return core::roundTo(valor, 2);
}

std::string formataCnpj(std::string_view texto) {
    const std::string d = digitos(texto);
    // The number of digits alone decides. "12345678000195" becomes "12.345.678/0001-95", and a
    // text with another count keeps its own punctuation.
    if (d.size() != 14) return std::string(texto);
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12);
}

std::string formataCpf(std::string_view texto) {
    const std::string d = digitos(texto);
    // Works as formataCnpj does, with 11 digits: "12345678901" becomes "123.456.789-01".
    if (d.size() != 11) return std::string(texto);
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
}

// Registers the routines under their Oracle names. Most handlers only unpack arguments and call
// the functions above; those with a short query of their own hold it inline.
void registerContasPagar(Session& s) {
    auto& r = s.registry();
    // Titles' values. Arguments: key, then an optional date (and, for
    // VALOR_LIQUIDADO, the index the amount is given in, the title's own when
    // none).
    r.addFunction("VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", {}, [](CallContext& ctx) {
        // An absent or Null third argument leaves the index empty, and valorLiquidado then answers
        // in the title's own.
        std::optional<int> indice;
        if (ctx.argCount() > 2 && !ctx.arg(2).isNull()) indice = ctx.arg(2).toInt();
        ctx.setResult(Variant(valorLiquidado(ctx.session(), chaveArg(ctx), dataArg(ctx, 1), indice)));
    });
    r.addFunction("VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", {}, [](CallContext& ctx) {
        ctx.setResult(Variant(valorAberto(ctx.session(), chaveArg(ctx), dataArg(ctx, 1))));
    });
    r.addFunction("VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", {}, [](CallContext& ctx) {
        ctx.setResult(Variant(valorAtualizado(ctx.session(), chaveArg(ctx), dataArg(ctx, 1))));
    });
    r.addFunction("VELTA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", {}, [](CallContext& ctx) {
        // Without a date valorLiquidado would stop at today. The far date also takes in payments
        // and reversals dated in the future.
        ctx.setResult(Variant(valorLiquidado(ctx.session(), chaveArg(ctx), 2958465.0)));   // 31/12/9999
    });
    r.addFunction("VELTA_FIN.VALOR_LIQUIDO_PAGAR", {in("P_SEQUENCIAL_TITULO_PAGAR")}, [](CallContext& ctx) {
        // Takes no date, so it is always the updated value on the server's today.
        ctx.setResult(Variant(valorAtualizado(ctx.session(), chaveArg(ctx), std::nullopt)));
    });
    // "<species> <number> - <creditor>".
    r.addFunction("VELTA_FIN.DESCRICAO_TITULO", {in("P_SEQUENCIAL_TITULO_PAGAR")}, [](CallContext& ctx) {
        // The LEFT JOINs keep a title whose species, supplier or customer row is missing. When the
        // title has a customer, that name comes before the supplier's, the same preference
        // kTitulosRecibo uses to match the creditor.
        ctx.setResult(ctx.session().selectValue(
            "SELECT TRIM(E.CODIGO_ESPECIE || ' ' || T.NUMERO_TITULO) || ' - ' || NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) "
            "FROM VELTA_FIN.TITULO_PAGAR T LEFT JOIN VELTA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = "
            "T.SEQUENCIAL_ESPECIE_TITULO LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
            "LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE WHERE T.SEQUENCIAL_TITULO_PAGAR = :1",
            {Variant(chaveArg(ctx))}));
    });
    // Receipt texts of a creditor's selected titles.
    auto texto = [&r](const char* nome, std::string coluna, std::string separador) {
        // The handler copies coluna and separador because it runs long after this helper's
        // parameters are gone. The outer lambda may hold the registry by reference, since it is
        // only called within this function.
        r.addFunction(nome, {}, [coluna, separador](CallContext& ctx) {
            const Variant credor = ctx.argCount() > 0 ? ctx.arg(0) : Variant();
            const auto data = dataArg(ctx, 1);
            // A Null date switches the payment condition of kTitulosRecibo off, so all the
            // creditor's selected titles are listed, paid or not.
            const Variant d = data ? Variant::dateTime(*data) : Variant();
            // Titles come in key order in all four texts, but junta leaves empty values out, so
            // the n-th entries of two texts need not belong to the same title. The column is
            // pasted into the SQL and must stay a constant of this function.
            ctx.setResult(Variant(junta(ctx.session(),
                                        "SELECT " + coluna + kTitulosRecibo + " ORDER BY T.SEQUENCIAL_TITULO_PAGAR",
                                        {credor, d}, separador)));
        });
    };
    texto("VELTA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO", "T.NUMERO_TITULO", ", ");
    texto("VELTA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO", "TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY')", ", ");
    texto("VELTA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO", "TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY')", ", ");
    texto("VELTA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO", "T.OBSERVACAO", "; ");

    r.addFunction("VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", {}, [](CallContext& ctx) {
        auto q = ctx.session().query("SELECT VALOR, VALOR_PAGO, DATA_BAIXA FROM VELTA_FIN.TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                     {Variant(chaveArg(ctx))});
        // An unknown title and a settled one both answer 0. The settlement date is only tested for
        // presence, whatever day it holds.
        if (q.rows.empty() || !q.rows[0][2].isNull()) { ctx.setResult(Variant(0.0)); return; }
        // Uses the stored VALOR_PAGO and does not sum payments as valorAberto does: 500.00 less
        // 120.00 paid gives 380.00, and never less than 0.
        ctx.setResult(Variant(std::max(0.0, core::roundTo(num(q.rows[0][0]) - num(q.rows[0][1]), 2))));
    });
    // 1 when the session user may use the kind of occurrence: kinds that list
    // no user are open to everybody.
    r.addFunction("VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO", {in("P_ID_OCORRENCIA_PAGAR")}, [](CallContext& ctx) {
        Session& s = ctx.session();
        const Variant id = ctx.arg(0);
        if (id.isNull()) { ctx.setResult(Variant(0)); return; }
        // An unknown kind must be refused before the user list is counted; its list would be empty
        // too, and the rule for empty lists would grant it.
        if (s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.OCORRENCIA_PAGAR WHERE ID_OCORRENCIA_PAGAR = :1", {id}).toInt() == 0) {
            ctx.setResult(Variant(0));
            return;
        }
        const auto listados = s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.OCORRENCIA_PAGAR_USUARIO "
                                            "WHERE ID_OCORRENCIA_PAGAR = :1", {id}).toInt();
        // Adding the first user to a kind therefore closes it to everyone else.
        if (listados == 0) { ctx.setResult(Variant(1)); return; }
        // Both sides are put in upper case, so the spelling of the user name in the table does not
        // matter.
        const auto eu = s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.OCORRENCIA_PAGAR_USUARIO "
                                      "WHERE ID_OCORRENCIA_PAGAR = :1 AND UPPER(USUARIO) = :2",
                                      {id, Variant(core::upper(ctx.state().user))}).toInt();
        ctx.setResult(Variant(eu > 0 ? 1 : 0));
    });
    r.addProcedure("VELTA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR",
                   {in("P_SEQUENCIAL_NOTA_ENTRADA"), in("P_SEQUENCIAL_TITULO_PAGAR"), in("P_DATA_VENCIMENTO")},
                   [](CallContext& ctx) { geraCustoTitulo(ctx.session(), chaveArg(ctx, 0), chaveArg(ctx, 1)); });
    r.addProcedure("VELTA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR",
                   {in("P_ID_TABELA_RATEIO"), in("P_SEQUENCIAL_TITULO_PAGAR")},
                   [](CallContext& ctx) { incluiCustoTabela(ctx.session(), chaveArg(ctx, 0), chaveArg(ctx, 1)); });
    // The supplier's situation letter: A active, I inactive, B blocked (the
    // supplier's own, B when its entity is inactive); Null for an unknown one.
    r.addFunction("VELTA_MAT.SITUACAO_FORNECEDOR", {in("P_CODIGO_FORNECEDOR")}, [](CallContext& ctx) {
        // A supplier whose letter is Null reads as active.
        ctx.setResult(ctx.session().selectValue(
            "SELECT NVL(F.SITUACAO, 'A') FROM VELTA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :1",
            {Variant(chaveArg(ctx))}));
    });
    // The purchase orders an invoice delivered, "number/year" joined by ", ".
    r.addFunction("VELTA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                  [](CallContext& ctx) {
                      // Sorted by year and then number, so 12/2023 comes before 3/2024.
                      ctx.setResult(Variant(junta(ctx.session(),
                                                  "SELECT NUMERO_ORDEM_COMPRA || '/' || ANO_ORDEM_COMPRA FROM "
                                                  "VELTA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                                                  "ORDER BY ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA",
                                                  {Variant(chaveArg(ctx))}, ", ")));
                  });
    r.addFunction("VELTA.FORMATA_CNPJ", {in("P_CNPJ")}, [](CallContext& ctx) {
        // Null stays Null; an empty text is never made of it.
        ctx.setResult(ctx.arg(0).isNull() ? Variant() : Variant(formataCnpj(ctx.arg(0).toString())));
    });
    r.addFunction("VELTA.FORMATA_CPF", {in("P_CPF")}, [](CallContext& ctx) {
        ctx.setResult(ctx.arg(0).isNull() ? Variant() : Variant(formataCpf(ctx.arg(0).toString())));
    });
    // Identity (RG) or state registration: digits grouped by threes from the
    // left with "." and the last digit after "-"; "ISENTO" and other texts
    // without digits come back as they were.
    r.addFunction("VELTA.FORMATA_RG_INSCRICAO", {in("P_TEXTO")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) { ctx.setResult(Variant()); return; }
        const std::string t = ctx.arg(0).toString();
        const std::string d = digitos(t);
        // At least two digits are needed, one for the group part and one after the dash. This also
        // keeps the substr below from running on an empty text.
        if (d.size() < 2) { ctx.setResult(Variant(t)); return; }
        std::string corpo = d.substr(0, d.size() - 1), out;
        for (std::size_t i = 0; i < corpo.size(); ++i) {
            // The groups count from the left, so the last one may be short: "123456789" gives the
            // body 123.456.78 and the result "123.456.78-9". Testing i > 0 avoids a leading dot.
            if (i > 0 && i % 3 == 0) out += '.';
            out += corpo[i];
        }
        ctx.setResult(Variant(out + "-" + d.back()));
    });
    // The catalogue of the suite's own tables and views, one row per column.
    s.executeRaw(
        "CREATE TEMP VIEW IF NOT EXISTS \"ALL_TAB_COLUMNS\" AS "
        "SELECT upper(substr(m.name, 1, instr(m.name, '.') - 1)) AS OWNER, "
        "upper(substr(m.name, instr(m.name, '.') + 1)) AS TABLE_NAME, upper(p.name) AS COLUMN_NAME, "
        "upper(p.type) AS DATA_TYPE, p.cid + 1 AS COLUMN_ID, CASE p.\"notnull\" WHEN 1 THEN 'N' ELSE 'Y' END AS NULLABLE "
        "FROM main.sqlite_schema m JOIN pragma_table_info(m.name) p "
        "WHERE m.type IN ('table', 'view') AND instr(m.name, '.') > 0");
}

// Builds the trigger bodies from text pieces, because a SQLite trigger can hold only SQL and
// cannot call the C++ functions above. The pieces cotacao and converte mirror the C++ conversion.
void installTitulosPagarTriggers(Session& s) {
    // A title's paid value and settlement: payments (and invoice payments) less
    // reversals, in the title's index as valorLiquidado converts them; settled
    // on the latest payment once they cover the value less the abatement.
    const std::string nacional = "coalesce((SELECT MOEDA_NACIONAL FROM \"VELTA.CONFIG_VELTA\" LIMIT 1), 1)";
    // Named with its table, so that inside the subqueries it means the title being updated and not
    // a column of the payment tables.
    const std::string indice = "\"VELTA_FIN.TITULO_PAGAR\".CODIGO_INDICE";
    // Follows the C++ cotacao: 1 for the national currency, the latest quotation up to the end of
    // the day, and 1 when it is 0 or missing. The CAST cuts the time of day off. The 1.0 literals
    // keep the arithmetic in floating point.
    auto cotacao = [&](const std::string& i, const std::string& d) {
        return "(CASE WHEN coalesce(" + i + ", " + nacional + ") = " + nacional +
               " THEN 1.0 ELSE coalesce((SELECT nullif(V.VALOR, 0) FROM \"VELTA_FIN.VALOR_INDICE\" V WHERE "
               "V.CODIGO_INDICE = " + i + " AND V.DATA <= CAST(" + d + " AS INTEGER) + 0.99999 ORDER BY V.DATA DESC "
               "LIMIT 1), 1.0) END)";
    };
    // An amount already in the title's index passes unchanged, as in valorLiquidado; the others
    // are multiplied by their own quotation and divided by the title's, both of the payment's day.
    auto converte = [&](const std::string& v, const std::string& moeda, const std::string& d) {
        return "(CASE WHEN coalesce(" + moeda + ", " + nacional + ") = coalesce(" + indice + ", " + nacional + ") THEN " +
               v + " ELSE " + v + " * " + cotacao(moeda, d) + " / " + cotacao(indice, d) + " END)";
    };
    // The order of the two statements matters: the second reads the VALOR_PAGO the first has just
    // stored. Half a cent of tolerance absorbs rounding, so 99.996 settles 100.00. Requiring a
    // paid value above 0 keeps an unpaid title open even if its abatement covers it. SQLite's
    // two-argument max gives Null when either side is Null, hence the coalesce around each date.
    // Falling below the value again clears DATA_BAIXA.
    const std::string recalculo =
        "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET VALOR_PAGO = round("
        " coalesce((SELECT sum(" + converte("P.VALOR_BRUTO", "P.MOEDA_PAGAMENTO", "P.DATA") +
        ") FROM \"VELTA_FIN.PAGAMENTO_TITULO\" P WHERE P.SEQUENCIAL_TITULO_PAGAR = %K), 0)"
        " + coalesce((SELECT sum(VALOR_BRUTO) FROM \"VELTA_FIN.PAGAMENTO_FATURA\" F WHERE F.SEQUENCIAL_TITULO_PAGAR = %K), 0)"
        " - coalesce((SELECT sum(" + converte("X.VALOR", "P.MOEDA_PAGAMENTO", "P.DATA") +
        ") FROM \"VELTA_FIN.ESTORNO_PAGAMENTO_TITULO\" X JOIN \"VELTA_FIN.PAGAMENTO_TITULO\" P"
        "   ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO WHERE P.SEQUENCIAL_TITULO_PAGAR = %K), 0), 2)"
        " WHERE SEQUENCIAL_TITULO_PAGAR = %K; "
        "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET DATA_BAIXA = CASE WHEN coalesce(VALOR_PAGO, 0) + coalesce(ABATIMENTO, 0)"
        " >= coalesce(VALOR, 0) - 0.005 AND coalesce(VALOR_PAGO, 0) > 0 THEN max("
        " coalesce((SELECT max(DATA) FROM \"VELTA_FIN.PAGAMENTO_TITULO\" P WHERE P.SEQUENCIAL_TITULO_PAGAR = %K), 0),"
        " coalesce((SELECT max(DATA) FROM \"VELTA_FIN.PAGAMENTO_FATURA\" F WHERE F.SEQUENCIAL_TITULO_PAGAR = %K), 0))"
        " ELSE NULL END WHERE SEQUENCIAL_TITULO_PAGAR = %K;";
    // Puts the key expression in place of each %K. The search restarts from the beginning every
    // time, so the expression itself must not contain %K or the loop would not end.
    auto corpo = [&](const std::string& chave) {
        std::string b = recalculo;
        for (std::size_t p; (p = b.find("%K")) != std::string::npos;) b.replace(p, 2, chave);
        return b;
    };
    // An updated payment recomputes both its old and its new title, since it may have moved
    // between them. Reversal rows carry no title key, so theirs is looked up through the payment.
    // Deleting an approval step falls back to the latest remaining one by date and then by id, or
    // to 'N'. A numeric complement loses its dots before the comma becomes a dot: "1.234,56" adds
    // 1234.56 to the abatement, and deleting the occurrence takes the same amount off.
    const std::vector<std::pair<std::string, std::string>> gatilhos = {
        {"TG_PAGAMENTO_TITULO_AI", "AFTER INSERT ON \"VELTA_FIN.PAGAMENTO_TITULO\" BEGIN " +
                                       corpo("NEW.SEQUENCIAL_TITULO_PAGAR") + " END"},
        {"TG_PAGAMENTO_TITULO_AU", "AFTER UPDATE ON \"VELTA_FIN.PAGAMENTO_TITULO\" BEGIN " +
                                       corpo("OLD.SEQUENCIAL_TITULO_PAGAR") + corpo("NEW.SEQUENCIAL_TITULO_PAGAR") + " END"},
        {"TG_PAGAMENTO_TITULO_AD", "AFTER DELETE ON \"VELTA_FIN.PAGAMENTO_TITULO\" BEGIN " +
                                       corpo("OLD.SEQUENCIAL_TITULO_PAGAR") + " END"},
        {"TG_PAGAMENTO_FATURA_AI", "AFTER INSERT ON \"VELTA_FIN.PAGAMENTO_FATURA\" BEGIN " +
                                       corpo("NEW.SEQUENCIAL_TITULO_PAGAR") + " END"},
        {"TG_PAGAMENTO_FATURA_AD", "AFTER DELETE ON \"VELTA_FIN.PAGAMENTO_FATURA\" BEGIN " +
                                       corpo("OLD.SEQUENCIAL_TITULO_PAGAR") + " END"},
        {"TG_ESTORNO_PAGAMENTO_TITULO_AI",
         "AFTER INSERT ON \"VELTA_FIN.ESTORNO_PAGAMENTO_TITULO\" BEGIN " +
             corpo("(SELECT SEQUENCIAL_TITULO_PAGAR FROM \"VELTA_FIN.PAGAMENTO_TITULO\" WHERE ID_PAGAMENTO_TITULO = "
                   "NEW.ID_PAGAMENTO_TITULO)") + " END"},
        {"TG_ESTORNO_PAGAMENTO_TITULO_AD",
         "AFTER DELETE ON \"VELTA_FIN.ESTORNO_PAGAMENTO_TITULO\" BEGIN " +
             corpo("(SELECT SEQUENCIAL_TITULO_PAGAR FROM \"VELTA_FIN.PAGAMENTO_TITULO\" WHERE ID_PAGAMENTO_TITULO = "
                   "OLD.ID_PAGAMENTO_TITULO)") + " END"},
        // Approval steps give the title's approval state; without steps it is pending.
        {"TG_TITULO_PAGAR_APROVACAO_AI",
         "AFTER INSERT ON \"VELTA_FIN.TITULO_PAGAR_APROVACAO\" BEGIN "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET SITUACAO_APROVACAO = NEW.TIPO, "
         "USUARIO_APROVACAO_PAGTO = CASE WHEN NEW.TIPO = 'A' THEN NEW.USUARIO ELSE USUARIO_APROVACAO_PAGTO END, "
         "DATA_APROVACAO_PAGTO = CASE WHEN NEW.TIPO = 'A' THEN NEW.DATA ELSE DATA_APROVACAO_PAGTO END "
         "WHERE SEQUENCIAL_TITULO_PAGAR = NEW.SEQUENCIAL_TITULO_PAGAR; END"},
        {"TG_TITULO_PAGAR_APROVACAO_AD",
         "AFTER DELETE ON \"VELTA_FIN.TITULO_PAGAR_APROVACAO\" BEGIN "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET SITUACAO_APROVACAO = coalesce((SELECT A.TIPO FROM "
         "\"VELTA_FIN.TITULO_PAGAR_APROVACAO\" A WHERE A.SEQUENCIAL_TITULO_PAGAR = OLD.SEQUENCIAL_TITULO_PAGAR "
         "ORDER BY A.DATA DESC, A.ID_TITULO_PAGAR_APROVACAO DESC LIMIT 1), 'N') "
         "WHERE SEQUENCIAL_TITULO_PAGAR = OLD.SEQUENCIAL_TITULO_PAGAR; END"},
        // Occurrences that update their title: the abatement grows by a numeric
        // complement (and shrinks when the occurrence is deleted); the title
        // number and the bank's number take a text complement.
        {"TG_HISTORICO_OCORRENCIA_AI",
         "AFTER INSERT ON \"VELTA_FIN.HISTORICO_OCORRENCIA\" WHEN EXISTS (SELECT 1 FROM \"VELTA_FIN.OCORRENCIA_PAGAR\" O "
         "WHERE O.ID_OCORRENCIA_PAGAR = NEW.ID_OCORRENCIA_PAGAR AND O.ATUALIZA_TITULO = 1) BEGIN "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET ABATIMENTO = round(coalesce(ABATIMENTO, 0) + "
         "CAST(replace(replace(NEW.COMPLEMENTO, '.', ''), ',', '.') AS REAL), 2) "
         "WHERE SEQUENCIAL_TITULO_PAGAR = NEW.SEQUENCIAL_TITULO_PAGAR AND (SELECT O.CAMPO_MODIFICACAO || O.TIPO_COMPLEMENTO "
         "FROM \"VELTA_FIN.OCORRENCIA_PAGAR\" O WHERE O.ID_OCORRENCIA_PAGAR = NEW.ID_OCORRENCIA_PAGAR) = 'AN'; "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET NUMERO_TITULO = substr(trim(NEW.COMPLEMENTO), 1, 30) "
         "WHERE SEQUENCIAL_TITULO_PAGAR = NEW.SEQUENCIAL_TITULO_PAGAR AND trim(coalesce(NEW.COMPLEMENTO, '')) NOT IN ('', '.') "
         "AND (SELECT O.CAMPO_MODIFICACAO FROM \"VELTA_FIN.OCORRENCIA_PAGAR\" O WHERE O.ID_OCORRENCIA_PAGAR = "
         "NEW.ID_OCORRENCIA_PAGAR) = 'U'; "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET NUMERO_TITULO_BANCO = substr(trim(NEW.COMPLEMENTO), 1, 30) "
         "WHERE SEQUENCIAL_TITULO_PAGAR = NEW.SEQUENCIAL_TITULO_PAGAR AND trim(coalesce(NEW.COMPLEMENTO, '')) NOT IN ('', '.') "
         "AND (SELECT O.CAMPO_MODIFICACAO FROM \"VELTA_FIN.OCORRENCIA_PAGAR\" O WHERE O.ID_OCORRENCIA_PAGAR = "
         "NEW.ID_OCORRENCIA_PAGAR) = 'R'; END"},
        {"TG_HISTORICO_OCORRENCIA_AD",
         "AFTER DELETE ON \"VELTA_FIN.HISTORICO_OCORRENCIA\" WHEN (SELECT O.CAMPO_MODIFICACAO || O.TIPO_COMPLEMENTO || "
         "O.ATUALIZA_TITULO FROM \"VELTA_FIN.OCORRENCIA_PAGAR\" O WHERE O.ID_OCORRENCIA_PAGAR = OLD.ID_OCORRENCIA_PAGAR) "
         "= 'AN1' BEGIN "
         "UPDATE \"VELTA_FIN.TITULO_PAGAR\" SET ABATIMENTO = round(coalesce(ABATIMENTO, 0) - "
         "CAST(replace(replace(OLD.COMPLEMENTO, '.', ''), ',', '.') AS REAL), 2) "
         "WHERE SEQUENCIAL_TITULO_PAGAR = OLD.SEQUENCIAL_TITULO_PAGAR; END"},
    };
    // Dropping each trigger first lets the function run again on an existing database and replaces
    // older definitions with these.
    for (const auto& [nome, definicao] : gatilhos) {
        s.executeRaw("DROP TRIGGER IF EXISTS \"" + nome + "\"");
        s.executeRaw("CREATE TRIGGER \"" + nome + "\" " + definicao);
    }
    s.clearCaches();
}

} // namespace suitedb::packages
