/*
 * Spells numbers, amounts and dates in Portuguese. A whole number is cut into groups of three
 * digits, grupo words each nonzero group, and NumeroPorExtenso adds the scale names and the
 * joining "e". ValorPorExtenso rounds to cents first, then words reais and centavos separately
 * through NumeroPorExtenso. The functions keep no state beyond the constant word tables.
 */
#include "payables/Extenso.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/round.h"

namespace Pagar {
namespace {

// Runs to 19 because the numbers below 20 have words of their own. grupo never reads "zero" here:
// it looks up only nonzero remainders.
constexpr std::array<const char*, 20> kUnidades{
    "zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez",
    "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two entries are unused padding that lets the tens digit be the index; remainders below
// 20 come from kUnidades.
constexpr std::array<const char*, 10> kDezenas{
    "", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
// Index 1 holds "cento", the form needed before a remainder, as in "cento e um"; exactly 100 is
// answered earlier as "cem".
constexpr std::array<const char*, 10> kCentenas{
    "", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos", "oitocentos",
    "novecentos"};
constexpr std::array<const char*, 12> kMeses{
    "janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
    "novembro", "dezembro"};

// 1 to 999.
std::string grupo(int n) {
    if (n == 100) return "cem";
    std::string r;
    const int c = n / 100;
    const int resto = n % 100;
    if (c > 0) r = kCentenas[static_cast<std::size_t>(c)];
    if (resto > 0) {
        if (!r.empty()) r += " e ";
        if (resto < 20) {
            r += kUnidades[static_cast<std::size_t>(resto)];
        } else {
            r += kDezenas[static_cast<std::size_t>(resto / 10)];
            if (resto % 10) r += std::string(" e ") + kUnidades[static_cast<std::size_t>(resto % 10)];
        }
    }
    return r;
}

} // namespace

std::string NumeroPorExtenso(long long numero) {
    // With 0 the loop below would skip each group and return an empty text.
    if (numero == 0) return "zero";
    if (numero < 0) return "menos " + NumeroPorExtenso(-numero);
    struct Escala { long long valor; const char* singular; const char* plural; };
    // Scales must stay in descending order, since each step passes only its remainder on. Nothing
    // reduces the billions group, so grupo's limit of 999 is also the limit of that group.
    const std::array<Escala, 4> escalas{{{1000000000LL, "bilhão", "bilhões"},
                                         {1000000LL, "milhão", "milhões"},
                                         {1000LL, "mil", "mil"},
                                         {1LL, "", ""}}};
    std::vector<std::pair<int, std::string>> partes;   // group value, its words
    long long resto = numero;
    for (const auto& e : escalas) {
        const int g = static_cast<int>(resto / e.valor);
        resto %= e.valor;
        // Skipping empty groups makes the last entry of partes the last one spoken, which the
        // choice of "e" below relies on.
        if (g == 0) continue;
        std::string p;
        // One thousand is "mil", without "um", while one million is "um milhão".
        if (e.valor == 1000 && g == 1) p = "mil";
        else if (e.valor == 1) p = grupo(g);
        else p = grupo(g) + " " + (g == 1 ? e.singular : e.plural);
        partes.emplace_back(g, std::move(p));
    }
    std::string r;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i > 0) {
            const bool ultimo = i + 1 == partes.size();
            const int g = partes[i].first;
            // The last group takes "e" when it is below 100 or a whole hundred: 1100 gives "mil e
            // cem", but 1234 gives "mil duzentos e trinta e quatro".
            r += ultimo && (g < 100 || g % 100 == 0) ? " e " : " ";
        }
        r += partes[i].second;
    }
    return r;
}

std::string ValorPorExtenso(double valor) {
    // Rounding before the sign test keeps a tiny negative such as -0.001 from being written as
    // "menos zero reais".
    const double arredondado = core::roundTo(valor, 2);
    if (arredondado < 0) return "menos " + ValorPorExtenso(-arredondado);
    // The product can land just under a whole number in binary, so it is rounded; truncating could
    // lose a centavo.
    const long long centavosTotal = std::llround(arredondado * 100);
    const long long reais = centavosTotal / 100;
    const int centavos = static_cast<int>(centavosTotal % 100);
    if (reais == 0 && centavos == 0) return "zero reais";
    std::string r;
    if (reais > 0) {
        r = NumeroPorExtenso(reais);
        if (reais == 1) r += " real";
        else if (reais % 1000000 == 0) r += " de reais";
        else r += " reais";
    }
    if (centavos > 0) {
        if (!r.empty()) r += " e ";
        r += NumeroPorExtenso(centavos) + (centavos == 1 ? " centavo" : " centavos");
    }
    return r;
}

std::string DataPorExtenso(core::DateTime data) {
    const core::DateParts d = core::decodeDate(data);
    return std::to_string(d.day) + " de " + kMeses[static_cast<std::size_t>(d.month - 1)] + " de " +
           std::to_string(d.year);
}

} // namespace Pagar
