/*
 * Builds the numeric codes of a bank slip from its bank, due date, value and free field. The date
 * and value are first reduced to a factor and a count of cents, then joined with the bank and free
 * field into 43 digits, from which the general digit is worked out and inserted. The typed line is
 * only a rearrangement of the finished bar code, with a modulo 10 digit closing each of its first
 * three fields. The digit functions expect text made of digits and do not check it themselves.
 */
#include "BoletoCodigos.h"

#include <cmath>

#include "core/errors.h"

namespace gb {

namespace {

// An empty text does not count as digits.
bool soDigitos(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

} // namespace

int Modulo10(std::string_view digitos) {
    int soma = 0, peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        const int p = (*it - '0') * peso;
        // A product is at most 18, so tens plus units is its full digit sum. For "25": 5 x 2 = 10
        // gives 1, 2 x 1 gives 2, the sum is 3 and the digit 7.
        soma += p / 10 + p % 10;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

int RestoModulo11(std::string_view digitos, int pesoMaximo) {
    int soma = 0, peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        // For "123" the sum is 3 x 2 + 2 x 3 + 1 x 4 = 16, remainder 5.
        soma += (*it - '0') * peso;
        peso = peso >= pesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}

int FatorVencimento(core::DateTime vencimento) {
    if (!std::isfinite(vencimento) || std::fabs(vencimento) > 3e6)
        throw core::Exception("Data de vencimento inválida para o código de barras");
    long long f = std::llround(core::dateOf(vencimento) - core::encodeDate(1997, 10, 7));
    // The factor cycles through 1000 to 9999: 10000 gives 1000, 18999 gives 9999 and 19000 gives
    // 1000 again. Dates before the base day give 0.
    if (f > 9999) f = (f - 10000) % 9000 + 1000;
    return static_cast<int>(f < 0 ? 0 : f);
}

long long ValorEmCentavos(double valor) {
    // This limit only keeps the rounding within range; negative values and those above ten digits
    // of cents are refused when the code is assembled.
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e11)
        throw core::Exception("Valor fora do limite do código de barras");
    return std::llround(valor * 100.0);
}

std::string AjustaDireita(std::string_view texto, std::size_t largura) {
    // Excess digits on the left are cut without an error, so callers that must not lose any check
    // the range first.
    if (texto.size() >= largura) return std::string(texto.substr(texto.size() - largura));
    return std::string(largura - texto.size(), '0') + std::string(texto);
}

std::string SoDigitos(std::string_view texto) {
    std::string r;
    for (char c : texto)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string MontaCodigoBarrasFator(std::string_view banco, int fator, long long centavos, std::string_view campoLivre) {
    if (banco.size() != 3 || !soDigitos(banco))
        throw core::Exception("Código do banco inválido para o código de barras: \"" + std::string(banco) + "\"");
    if (campoLivre.size() != 25 || !soDigitos(campoLivre))
        throw core::Exception("Campo livre do código de barras inválido: \"" + std::string(campoLivre) + "\"");
    // Checked before the padding below, which would silently shorten a number that is too wide.
    if (centavos < 0 || centavos > 9999999999LL) throw core::Exception("Valor fora do limite do código de barras");
    if (fator < 0 || fator > 9999) throw core::Exception("Fator de vencimento fora do limite do código de barras");
    const std::string semDv = std::string(banco) + "9" + AjustaDireita(std::to_string(fator), 4) +
                              AjustaDireita(std::to_string(centavos), 10) + std::string(campoLivre);
    // The remainder runs from 0 to 10, so this gives 1 to 11: remainder 3 gives digit 8, while 0
    // and 1 give 11 and 10, both replaced by 1.
    const int dv = 11 - RestoModulo11(semDv, 9);
    const int geral = (dv == 0 || dv >= 10) ? 1 : dv;
    return semDv.substr(0, 4) + std::to_string(geral) + semDv.substr(4);
}

std::string MontaCodigoBarras(std::string_view banco, core::DateTime vencimento, double valor,
                              std::string_view campoLivre) {
    return MontaCodigoBarrasFator(banco, FatorVencimento(vencimento), ValorEmCentavos(valor), campoLivre);
}

std::string LinhaDigitavelDoCodigo(std::string_view codigo) {
    if (codigo.size() != 44 || !soDigitos(codigo))
        throw core::Exception("Código de barras inválido: \"" + std::string(codigo) + "\"");
    const std::string c(codigo);
    // The free field starts at index 19 and is split 5, 10 and 10; its first five digits join the
    // bank and currency. With three check digits, the general digit and the 14 of factor and
    // value, the total is 47.
    const std::string c1 = c.substr(0, 4) + c.substr(19, 5);
    const std::string c2 = c.substr(24, 10);
    const std::string c3 = c.substr(34, 10);
    return c1 + std::to_string(Modulo10(c1)) + c2 + std::to_string(Modulo10(c2)) + c3 + std::to_string(Modulo10(c3)) +
           c.substr(4, 1) + c.substr(5, 14);
}

std::string FormataLinhaDigitavel(std::string_view l) {
    // A text of any other length is returned unchanged.
    if (l.size() != 47) return std::string(l);
    const std::string s(l);
    return s.substr(0, 5) + "." + s.substr(5, 5) + " " + s.substr(10, 5) + "." + s.substr(15, 6) + " " +
           s.substr(21, 5) + "." + s.substr(26, 6) + " " + s.substr(32, 1) + " " + s.substr(33, 14);
}

} // namespace gb
