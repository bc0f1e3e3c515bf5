// Receivables: VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO and
// GERANOSSONUMERO, VELTA_FIN.PARCELA, VELTA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE,
// VELTA.RETIRA_ESPACOS, VELTA.EXTENSO, VELTA.EXTENSO_ESPANHOL and VELTA.EXTENSO_INGLES.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "core/round.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/packages.h"
#include "suitedb/packages/titulo_receber.h"

namespace suitedb::packages {
namespace {

using core::Variant;
using db::sqlite::CallContext;
using db::sqlite::in;
using db::sqlite::Session;

// Null amounts and percentages count as zero, so a column left empty drops out of the sums.
double num(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A missing or null argument becomes key 0, which the functions below look up like any other key.
// The count is tested first because VALOR_ATUALIZADO declares no parameters and may be called with
// fewer arguments.
long long chave(CallContext& ctx, std::size_t i = 0) {
    if (ctx.argCount() <= i || ctx.arg(i).isNull()) return 0;
    return static_cast<long long>(std::llround(ctx.arg(i).toDouble()));
}

std::mutex& extensoMutex() {
    static std::mutex m;
    return m;
}
// Created on first use and shared by the whole process; read or replace it only while holding
// extensoMutex().
EscritaPorExtenso& extenso() {
    static EscritaPorExtenso e;
    return e;
}

// Spanish words of 0 < n < 100; `apocope` writes "un" for a final one (as
// before "mil" or "millones").
std::string dezenaEspanhol(int n, bool apocope) {
    static const char* const unidades[] = {"",           "uno",        "dos",        "tres",       "cuatro",
                                           "cinco",      "seis",       "siete",      "ocho",       "nueve",
                                           "diez",       "once",       "doce",       "trece",      "catorce",
                                           "quince",     "dieciséis",  "diecisiete", "dieciocho",  "diecinueve",
                                           "veinte",     "veintiuno",  "veintidós",  "veintitrés", "veinticuatro",
                                           "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
    static const char* const dezenas[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta",
                                          "ochenta", "noventa"};
    // The two shortened forms below 30 are settled before the table lookup; 21 also gains an
    // accent, so it can't be built by cutting the last letter.
    if (n == 1 && apocope) return "un";
    if (n == 21 && apocope) return "veintiún";
    if (n < 30) return unidades[n];
    std::string r = dezenas[n / 10];
    // From 30 up, tens and units are joined with "y": 31 gives "treinta y uno", or "treinta y un"
    // when shortened.
    if (n % 10) r += std::string(" y ") + (n % 10 == 1 && apocope ? "un" : unidades[n % 10]);
    return r;
}

// 0 < n < 1000.
std::string centenaEspanhol(int n, bool apocope) {
    static const char* const centenas[] = {"",           "ciento",       "doscientos", "trescientos",
                                           "cuatrocientos", "quinientos", "seiscientos", "setecientos",
                                           "ochocientos", "novecientos"};
    // Exactly 100 is "cien"; 101 goes on to the table and becomes "ciento uno".
    if (n == 100) return "cien";
    std::string r = centenas[n / 100];
    if (n % 100) r += (r.empty() ? "" : " ") + dezenaEspanhol(n % 100, apocope);
    return r;
}

// 0 < n < 1 000 000.
std::string milharEspanhol(long long n, bool apocope) {
    const int milhares = static_cast<int>(n / 1000), resto = static_cast<int>(n % 1000);
    std::string r;
    // One thousand is plain "mil", without "un" before it. Larger counts are always shortened
    // because "mil" follows them, so 21000 gives "veintiún mil", while the remainder follows the
    // caller's choice.
    if (milhares == 1) r = "mil";
    else if (milhares > 1) r = centenaEspanhol(milhares, true) + " mil";
    if (resto) r += (r.empty() ? "" : " ") + centenaEspanhol(resto, apocope);
    return r;
}

// Below a thousand, in English words ("" for 0).
std::string abaixoDeMil(int n) {
    static const char* const unidades[] = {"",        "one",     "two",       "three",    "four",
                                           "five",    "six",     "seven",     "eight",    "nine",
                                           "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                           "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const dezenas[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                          "ninety"};
    std::string r;
    if (n >= 100) {
        r = std::string(unidades[n / 100]) + " hundred";
        n %= 100;
        // The space is added only when something follows, so 300 ends cleanly as "three hundred",
        // and 342 becomes "three hundred forty-two".
        if (n) r += ' ';
    }
    if (n >= 20) {
        r += dezenas[n / 10];
        if (n % 10) r += std::string("-") + unidades[n % 10];
    } else {
        r += unidades[n];
    }
    return r;
}

// A whole number in English words, by groups of thousands.
std::string numeroEmIngles(long long n) {
    if (n == 0) return "zero";
    static const char* const escalas[] = {"", " thousand", " million", " billion", " trillion"};
    std::vector<std::string> grupos;
    // Takes three digits at a time from the right and puts each group in front of the earlier
    // ones. Groups of zero are skipped: 1000005 gives "one million five". The five scales cover
    // numbers below 10^15.
    for (int e = 0; n > 0 && e < 5; ++e, n /= 1000) {
        const int g = static_cast<int>(n % 1000);
        if (g) grupos.insert(grupos.begin(), abaixoDeMil(g) + escalas[e]);
    }
    std::string r;
    for (const auto& g : grupos) r += (r.empty() ? "" : " ") + g;
    return r;
}

} // namespace

// Works in whole cents after rounding. For 1021001.05 there is 1 million and a remainder of 21001,
// giving "un millón veintiún mil uno con 05/100". The millions go through milharEspanhol, which
// takes less than a million, so the value must stay below 10^12.
std::string extensoEspanhol(double valor) {
    const double arredondado = core::roundTo(valor, 2);
    // The sign is tested after rounding, so -0.004 gives "cero" and not "menos cero".
    if (arredondado < 0) return "menos " + extensoEspanhol(-arredondado);
    const long long centavosTotal = std::llround(arredondado * 100);
    const long long inteiro = centavosTotal / 100;
    const int centavos = static_cast<int>(centavosTotal % 100);
    std::string r;
    const long long milhoes = inteiro / 1000000, resto = inteiro % 1000000;
    if (milhoes > 0) r = milharEspanhol(milhoes, true) + (milhoes == 1 ? " millón" : " millones");
    if (resto > 0) r += (r.empty() ? "" : " ") + milharEspanhol(resto, false);
    if (r.empty()) r = "cero";
    if (centavos > 0) r += " con " + std::string(centavos < 10 ? "0" : "") + std::to_string(centavos) + "/100";
    return r;
}

// The amount is split in cents without its sign. 1.01 gives "one dollar and one cent", 0.50 gives
// just "fifty cents", and 0 still gives "zero dollars".
std::string valorPorExtensoIngles(double valor) {
    const long long centavosTotais = std::llround(std::fabs(valor) * 100.0);
    const long long inteiro = centavosTotais / 100;
    const long long centavos = centavosTotais % 100;
    std::string r;
    if (inteiro > 0 || centavos == 0)
        r = numeroEmIngles(inteiro) + (inteiro == 1 ? " dollar" : " dollars");
    if (centavos > 0) {
        if (!r.empty()) r += " and ";
        r += numeroEmIngles(centavos) + (centavos == 1 ? " cent" : " cents");
    }
    // The sign returns only if a cent is left after rounding, so -0.004 reads "zero dollars".
    return centavosTotais > 0 && valor < 0 ? "minus " + r : r;
}

// Replaces the writer for every session of the process. Until a non-empty one is set here,
// VELTA.EXTENSO raises an error.
void defineEscritaPorExtenso(EscritaPorExtenso escrita) {
    std::lock_guard<std::mutex> l(extensoMutex());
    extenso() = std::move(escrita);
}

// Starts from the open balance and adds late charges or takes off the discount for the given day.
// With a value of 1000, 400 paid, a fine of 2 and daily interest of 0.50, ten days late gives 600
// + 20 + 5 = 625.
double valorAtualizadoReceber(Session& s, long long titulo, std::optional<core::DateTime> data) {
    auto q = s.query("SELECT VALOR, VALOR_PAGO, VALOR_ABATIMENTO, DATA_BAIXA, DATA_VENCIMENTO, MULTA, MORA_DIARIA, "
                     "DESCONTO, DATA_DESCONTO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                     {Variant(titulo)});
    // An unknown title and one that already has a DATA_BAIXA both answer 0.
    if (q.rows.empty() || !q.rows[0][3].isNull()) return 0.0;
    const auto& r = q.rows[0];
    const double valor = num(r[0]);
    const double aberto = std::max(0.0, valor - num(r[1]) - num(r[2]));
    if (aberto <= 0) return 0.0;
    // Without a date the server's current day is used. Times are cut off here and on the stored
    // dates, so a title isn't late at any hour of its due date.
    const core::DateTime dia = core::dateOf(data ? *data : s.serverNow());
    double total = aberto;
    if (!r[4].isNull()) {
        const double vencimento = core::dateOf(r[4].toDateTime());
        if (dia > vencimento) {
            // The fine is a percentage of the original value, not of the open balance, and is
            // charged once; MORA_DIARIA is an amount added for each whole day late.
            total += valor * num(r[5]) / 100.0;
            total += num(r[6]) * std::floor(dia - vencimento);
        }
    }
    // The discount is also a percentage of the original value and still holds on DATA_DESCONTO
    // itself. After a large part payment it can exceed the balance, hence the floor of zero below.
    if (!r[8].isNull() && dia <= core::dateOf(r[8].toDateTime())) total -= valor * num(r[7]) / 100.0;
    return std::max(0.0, core::roundTo(total, 2));
}

// Takes the next number from the counter of the bank or of the current account and writes it on
// the title. A number already on the title isn't looked at: another call uses up a further one and
// replaces it.
long long geraNossoNumero(Session& s, long long titulo) {
    // A bank without a numbering type counts as 'B', and the title's own account takes precedence
    // over the bank's. The missing-title, missing-bank and missing-account checks all come before
    // a counter moves.
    auto q = s.query("SELECT T.CODIGO_BANCO, NVL(B.TIPO_NUMERACAO_BOLETO, 'B'), "
                     "NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE) "
                     "FROM VELTA_FIN.TITULO_RECEBER T LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO "
                     "WHERE T.SEQUENCIAL_TITULO_RECEBER = :1",
                     {Variant(titulo)});
    if (q.rows.empty())
        db::sqlite::raiseApplicationError(20001, "Título a receber " + std::to_string(titulo) + " não encontrado.");
    const auto& r = q.rows[0];
    if (r[0].isNull())
        db::sqlite::raiseApplicationError(20001, "Título a receber " + std::to_string(titulo) +
                                                     " não está relacionado a nenhum banco.");
    const std::string tipo = r[1].toString();
    long long numero = 0;
    if (tipo == "B") {
        // Increments first and reads back afterwards, so the number returned is the one just
        // taken; an empty counter starts at 1.
        s.execute("UPDATE VELTA_FIN.BANCO SET NUMERO_BOLETO = NVL(NUMERO_BOLETO, 0) + 1 WHERE CODIGO_BANCO = :1",
                  {r[0]});
        numero = s.selectValue("SELECT NUMERO_BOLETO FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {r[0]}).toInt64();
    } else if (tipo == "C") {
        if (r[2].isNull())
            db::sqlite::raiseApplicationError(20001, "Título a receber " + std::to_string(titulo) +
                                                         " sem conta corrente para o nosso número.");
        s.execute("UPDATE VELTA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = NVL(NUMERO_BOLETO, 0) + 1 "
                  "WHERE SEQUENCIAL_CONTA_CORRENTE = :1",
                  {r[2]});
        numero = s.selectValue(
                      "SELECT NUMERO_BOLETO FROM VELTA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :1", {r[2]})
                     .toInt64();
    } else {
        // Any other numbering type returns 0 and leaves both the counters and the title unchanged.
        return 0;
    }
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2",
              {Variant(std::to_string(numero)), Variant(titulo)});
    return numero;
}

// The instalment isn't stored: it is the title's position among the titles of the same invoice, as
// three digits. A title linked to several invoices is counted within the one with the lowest key.
std::string parcelaTitulo(Session& s, long long titulo) {
    const Variant nota = s.selectValue("SELECT MIN(SEQUENCIAL_NOTA_SAIDA) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER "
                                       "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                       {Variant(titulo)});
    // A title without an invoice is its own first instalment, "001".
    long long ordem = 1;
    if (!nota.isNull()) {
        // Titles due on the same day are ordered by key, so each keeps a distinct position. The
        // second of three becomes "002".
        auto q = s.query("SELECT T.SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.TITULO_RECEBER T "
                         "WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT R.SEQUENCIAL_TITULO_RECEBER FROM "
                         "VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R WHERE R.SEQUENCIAL_NOTA_SAIDA = :1) "
                         "ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER",
                         {nota});
        for (std::size_t i = 0; i < q.rows.size(); ++i)
            if (q.rows[i][0].toInt64() == titulo) ordem = static_cast<long long>(i) + 1;
    }
    std::string t = std::to_string(ordem);
    return t.size() < 3 ? std::string(3 - t.size(), '0') + t : t;
}

// Keeps the digits and pads them with zeros on the left to 12: "1234-5" becomes "000000012345". A
// text without digits gives twelve zeros, and more than 12 digits are kept whole.
std::string formataCodigoCedente(std::string_view codigo) {
    std::string d;
    for (char c : codigo)
        if (c >= '0' && c <= '9') d += c;
    return d.size() < 12 ? std::string(12 - d.size(), '0') + d : d;
}

void registerTituloReceber(Session& s) {
    auto& r = s.registry();
    // Arguments: key, then an optional date.
    r.addFunction("VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO", {}, [](CallContext& ctx) {
        std::optional<core::DateTime> data;
        if (ctx.argCount() > 1 && !ctx.arg(1).isNull()) data = ctx.arg(1).toDateTime();
        ctx.setResult(Variant(valorAtualizadoReceber(ctx.session(), chave(ctx), data)));
    });
    // The number is not returned to the SQL caller, who finds it in the title's
    // NUMERO_TITULO_BANCO.
    r.addProcedure("VELTA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO", {in("P_SEQUENCIAL_TITULO_RECEBER")},
                   [](CallContext& ctx) { geraNossoNumero(ctx.session(), chave(ctx)); });
    r.addFunction("VELTA_FIN.PARCELA", {in("P_SEQUENCIAL_TITULO_RECEBER")},
                  [](CallContext& ctx) { ctx.setResult(Variant(parcelaTitulo(ctx.session(), chave(ctx)))); });
    r.addFunction("VELTA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE", {in("P_CODIGO_BANCO"), in("P_CODIGO_CEDENTE")},
                  [](CallContext& ctx) {
                      if (ctx.argCount() < 2 || ctx.arg(1).isNull()) {
                          ctx.setResult(Variant());
                          return;
                      }
                      ctx.setResult(Variant(formataCodigoCedente(ctx.arg(1).toString())));
                  });
    r.addFunction("VELTA.RETIRA_ESPACOS", {in("P_TEXTO")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) {
            ctx.setResult(Variant());
            return;
        }
        std::string t = ctx.arg(0).toString();
        // Removes each space character, inner ones included; tabs and line breaks stay. A text
        // made only of spaces ends as null.
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        ctx.setResult(t.empty() ? Variant() : Variant(t));
    });
    r.addFunction("VELTA.EXTENSO_ESPANHOL", {in("P_VALOR")}, [](CallContext& ctx) {
        ctx.setResult(ctx.arg(0).isNull() ? Variant() : Variant(extensoEspanhol(ctx.arg(0).toDouble())));
    });
    r.addFunction("VELTA.EXTENSO", {in("P_VALOR")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) {
            ctx.setResult(Variant());
            return;
        }
        EscritaPorExtenso escrita;
        {
            // The writer is copied under the lock and called after its release, so a slow one
            // doesn't block other sessions and one that calls defineEscritaPorExtenso can't
            // deadlock.
            std::lock_guard<std::mutex> l(extensoMutex());
            escrita = extenso();
        }
        if (!escrita) db::sqlite::raiseApplicationError(20001, "VELTA.EXTENSO: escrita por extenso não instalada.");
        ctx.setResult(Variant(escrita(ctx.arg(0).toDouble())));
    });
    r.addFunction("VELTA.EXTENSO_INGLES", {in("P_VALOR")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) {
            ctx.setResult(Variant());
            return;
        }
        ctx.setResult(Variant(valorPorExtensoIngles(ctx.arg(0).toDouble())));
    });
}

} // namespace suitedb::packages
