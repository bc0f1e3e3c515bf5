/*
 * Stateless text, number and check-digit helpers, with SHA-1 and a 6-bit text encoding at the end.
 * Input arrives as UTF-8 and is turned into UTF-16 wherever positions or characters are counted,
 * so an accented letter counts as one. The barcode, typed-line and fixed-weight checks first load
 * their digits into a 1-based table and then take a weighted sum; the other check digits walk the
 * text from its right end. Bad input is handled in two ways: strict digit reading throws, while
 * other routines skip the character, return a default or return false.
 */
#include "routines/Rotinas.h"

#include <cstddef>

#include "core/digest.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"

namespace Rotinas {

namespace {

constexpr char kBranco = ' ';

// The digit a character stands for. Anything else goes through the platform's
// integer conversion, which refuses it with its own message.
int LeDigito(char16_t caractere) {
    if (caractere >= u'0' && caractere <= u'9') {
        return caractere - u'0';
    }
    // Converted to UTF-8 so that the exception text can show the refused character.
    const std::string texto = core::toUtf8(std::u16string_view(&caractere, 1));
    const long long valor = core::strToInt(texto);
    if (valor < 0 || valor > 9) {
        throw core::ConvertError("'" + texto + "' não é um valor inteiro válido");
    }
    return static_cast<int>(valor);
}

// Reads each character of `texto` into positions 1..N of a zero-filled table
// (index 0 unused).
template <std::size_t N>
std::array<int, N + 1> TabelaDigitos(const std::u16string& texto) {
    // Positions past the end of a short text stay 0 and so add nothing to a sum. Text beyond N is
    // ignored here, which is why callers check the length first.
    std::array<int, N + 1> digitos{};
    for (std::size_t i = 0; i < texto.size() && i < N; ++i) {
        digitos[i + 1] = LeDigito(texto[i]);
    }
    return digitos;
}

// Field digit of the typed line: positions [inicio, fim], the rightmost one
// weighted 2, then 1, 2, 1 ... leftwards; a two-digit product counts as the sum
// of its digits.
int DigitoCampoLinha(const std::array<int, 48>& d, int inicio, int fim) {
    int soma = 0;
    int peso = 2;
    for (int pos = fim; pos >= inicio; --pos) {
        const int produto = d[static_cast<std::size_t>(pos)] * peso;
        // Adding tens and units gives the digit sum, since a product is at most 9 * 2 = 18: 8 * 2
        // = 16 counts as 7.
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    // The result lifts the sum to the next multiple of 10. Digits 1 2 8 give 7 + 2 + 2 = 11, so
    // the digit is 9; a sum already on a multiple gives 0, not 10.
    const int resto = soma % 10;
    return resto == 0 ? 0 : 10 - resto;
}

} // namespace

// ---- Texts -------------------------------------------------------------------

std::string RepeteCaractere(char16_t caractere, int quantidade) {
    if (quantidade <= 0) {
        return {};
    }
    // Below 0x80 a character is a single UTF-8 byte, so the string can be filled directly without
    // a conversion.
    if (caractere < 0x80) {
        return std::string(static_cast<std::size_t>(quantidade), static_cast<char>(caractere));
    }
    return core::toUtf8(std::u16string(static_cast<std::size_t>(quantidade), caractere));
}

// A blank is one byte in UTF-8 and never part of a longer sequence, so the
// trimming works on bytes.
std::string RemoveEspacosDireita(std::string_view texto) {
    std::size_t fim = texto.size();
    while (fim > 0 && texto[fim - 1] == kBranco) {
        --fim;
    }
    return std::string(texto.substr(0, fim));
}

std::string RemoveEspacosEsquerda(std::string_view texto) {
    std::size_t inicio = 0;
    while (inicio < texto.size() && texto[inicio] == kBranco) {
        ++inicio;
    }
    return std::string(texto.substr(inicio));
}

std::string RemoveEspacos(std::string_view texto) {
    return RemoveEspacosEsquerda(RemoveEspacosDireita(texto));
}

std::string AlinhaDireita(std::string_view texto, int largura) {
    // Signed 64-bit arithmetic lets a text longer than the width give a negative gap, which
    // becomes no padding; the text is not cut to fit.
    const long long falta = static_cast<long long>(largura) - static_cast<long long>(core::utf16Length(texto));
    return RepeteCaractere(u' ', falta > 0 ? static_cast<int>(falta) : 0) + RemoveEspacos(texto);
}

// Pads like AlinhaDireita but with zeros: "12" at width 7 becomes "0000012". DVModulo11Pesos2a7
// relies on this to line its digits up with the weights.
std::string ZerosEsquerda(std::string_view texto, int largura) {
    const long long falta = static_cast<long long>(largura) - static_cast<long long>(core::utf16Length(texto));
    return RepeteCaractere(u'0', falta > 0 ? static_cast<int>(falta) : 0) + RemoveEspacos(texto);
}

// `indice` is 1-based and counts UTF-16 units, so "abcdef" with 2 and 3 gives "aef". An index
// outside the text or a non-positive count returns the text unchanged, and a count running past
// the end removes what is left.
std::string ApagaTrecho(std::string_view texto, int indice, int quantidade) {
    std::u16string unidades = core::toUtf16(texto);
    if (indice < 1 || static_cast<std::size_t>(indice) > unidades.size() || quantidade <= 0) {
        return std::string(texto);
    }
    unidades.erase(static_cast<std::size_t>(indice - 1), static_cast<std::size_t>(quantidade));
    return core::toUtf8(unidades);
}

// ---- Dates and numbers -------------------------------------------------------

TDataHoraDecomposta DecodificaDataHora(core::DateTime valor) {
    const core::DateParts data = core::decodeDate(valor);
    const core::TimeParts hora = core::decodeTime(valor);
    TDataHoraDecomposta r;
    r.Ano = static_cast<std::uint16_t>(data.year);
    r.Mes = static_cast<std::uint16_t>(data.month);
    r.Dia = static_cast<std::uint16_t>(data.day);
    r.Hora = static_cast<std::uint16_t>(hora.hour);
    r.Minuto = static_cast<std::uint16_t>(hora.minute);
    r.Segundo = static_cast<std::uint16_t>(hora.second);
    r.Milissegundo = static_cast<std::uint16_t>(hora.msec);
    return r;
}

// Keeps the digits and drops everything else, signs and decimal marks included: "-1,50" is read as
// 150 and comes out as "000000000000150".
std::string FormataNumero15(std::string_view texto) {
    constexpr std::string_view kPadrao = "000000000000000";
    std::string digitos;
    for (const char c : texto) {
        if (c >= '0' && c <= '9') {
            digitos.push_back(c);
        }
    }
    // Without digits there is nothing to convert, so the all-zero pattern itself is the answer.
    if (digitos.empty()) {
        return std::string(kPadrao);
    }
    return core::formatFloat(kPadrao, core::strToFloat(digitos));
}

double TextoParaValor(std::string_view texto, double padrao) {
    const core::FormatSettings& fs = core::FormatSettings::global();
    std::string limpo;
    // With a decimal comma, dots are taken as thousands marks and removed: "1.234,56" becomes
    // "1234,56". With another separator the text is parsed as it stands, because there a dot may
    // be the decimal mark.
    if (fs.decimalSeparator == ',') {
        limpo.reserve(texto.size());
        for (const char c : texto) {
            if (c != '.') {
                limpo.push_back(c);
            }
        }
    } else {
        limpo = std::string(texto);
    }
    try {
        // Both an empty result and an exception lead to `padrao`, so callers can't tell a failed
        // parse from a value equal to the default.
        return core::tryStrToFloat(limpo, fs).value_or(padrao);
    } catch (const std::exception&) {
        return padrao;
    }
}

// ---- Check digits ------------------------------------------------------------

bool ValidaDVCodigoBarras(std::string_view codigoBarras) {
    constexpr std::size_t kTamanho = 44;
    const std::u16string texto = core::toUtf16(codigoBarras);
    if (texto.size() > kTamanho) {
        return false;
    }
    const auto d = TabelaDigitos<kTamanho>(texto);
    // Position 5 holds the check digit, so a shorter text can't pass. The table is filled before
    // this test, so a character that LeDigito refuses throws even in a short text.
    if (texto.size() < 5) {
        return false;
    }
    int soma = 0;
    int peso = 2;
    for (std::size_t pos = kTamanho; pos >= 1; --pos) {
        // The check digit is left out of its own sum, and skipping it doesn't advance the weight:
        // position 4 gets the weight that position 5 would have had.
        if (pos == 5) {
            continue;
        }
        soma += d[pos] * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0, 1 and 10 all map to 1, so the expected digit is never 0. A remainder of 4
    // expects 7.
    const int dv = (resto >= 2 && resto <= 9) ? 11 - resto : 1;
    return d[5] == dv;
}

bool ValidaLinhaDigitavel(std::string_view linhaDigitavel) {
    constexpr std::size_t kTamanho = 47;
    const std::u16string texto = core::toUtf16(linhaDigitavel);
    if (texto.size() > kTamanho) {
        return false;
    }
    const auto d = TabelaDigitos<kTamanho>(texto);
    // The last field's check digit sits at position 32. Later positions must still be readable as
    // digits, but their values are not compared.
    if (texto.size() < 32) {
        return false;
    }
    // Three fields, each followed by its own check digit: 1-9 with 10, 11-20 with 21, and 22-31
    // with 32.
    return d[10] == DigitoCampoLinha(d, 1, 9) && d[21] == DigitoCampoLinha(d, 11, 20) &&
           d[32] == DigitoCampoLinha(d, 22, 31);
}

std::string DVModulo11Pesos2a7(std::string_view numero) {
    constexpr std::size_t kTamanho = 7;
    const std::string preenchido = ZerosEsquerda(numero, static_cast<int>(kTamanho));
    const std::u16string texto = core::toUtf16(preenchido);
    // Padding never shortens the text, and the table would silently drop an eighth digit, so the
    // length has to be refused here.
    if (texto.size() > kTamanho) {
        throw core::ConvertError("'" + preenchido + "' has more than 7 digits");
    }
    const auto d = TabelaDigitos<kTamanho>(texto);
    // Weights run from left to right. "12" is padded to "0000012" and sums 1 * 3 + 2 * 2 = 7,
    // giving "4".
    constexpr std::array<int, kTamanho> kPesos{2, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (std::size_t i = 0; i < kTamanho; ++i) {
        soma += d[i + 1] * kPesos[i];
    }
    const int resto = soma % 11;
    return std::to_string(resto <= 1 ? 0 : 11 - resto);
}

// Weights start at 2 on the rightmost digit and climb to `pesoMaximo` before restarting. "12" with
// a maximum of 9 sums 2 * 2 + 1 * 3 = 7: `bruto` returns the remainder "7", otherwise the result
// is "4". Empty text gives "0", and a character that is not a digit throws through LeDigito.
std::string DVModulo11(std::string_view texto, int pesoMaximo, bool bruto) {
    const std::u16string unidades = core::toUtf16(texto);
    long long soma = 0;
    int peso = 2;
    for (auto it = unidades.rbegin(); it != unidades.rend(); ++it) {
        soma += static_cast<long long>(LeDigito(*it)) * peso;
        // A highest weight below 2 keeps every weight at 2.
        peso = peso >= pesoMaximo ? 2 : peso + 1;
    }
    const long long resto = soma % 11;
    if (bruto) {
        return std::to_string(resto);
    }
    return std::to_string(resto > 1 ? 11 - resto : 0);
}

int DVModulo10ou11(std::string_view texto, int base) {
    if (base != 10 && base != 11) {
        return 0;
    }
    const std::u16string unidades = core::toUtf16(texto);
    long long soma = 0;
    int peso = 2;
    for (auto it = unidades.rbegin(); it != unidades.rend(); ++it) {
        if (*it < u'0' || *it > u'9') {
            // Punctuation is passed over before the weight changes, so "1-2" gives the same digit
            // as "12".
            continue;
        }
        const int produto = (*it - u'0') * peso;
        // Base 10 alternates 2 and 1 and adds the digits of each product; base 11 cycles 2 to 9
        // and adds whole products. "12" gives 5 in base 10 and 4 in base 11.
        if (base == 10) {
            soma += produto / 10 + produto % 10;
            peso = peso == 2 ? 1 : 2;
        } else {
            soma += produto;
            peso = peso == 9 ? 2 : peso + 1;
        }
    }
    if (soma <= 0) {
        return 0;
    }
    const int resto = static_cast<int>(soma % base);
    if (resto == 0) {
        return 0;
    }
    if (base == 10) {
        return 10 - resto;
    }
    // A remainder of 1 would give 10, which is not a single digit, so it becomes 0.
    return resto == 1 ? 0 : 11 - resto;
}

// ---- Digests and encodings ---------------------------------------------------

TDigestSHA1 SHA1Texto(std::string_view texto) {
    // n bytes of the UTF-16LE form, n being the count of code units (not 2n).
    const std::string bytes = core::utf16leBytes(texto);
    const std::size_t n = core::utf16Length(texto);
    // For "ab" the hashed bytes are 61 00, the first half of the encoded form. Hashing the full
    // length would change the digest of any non-empty text.
    return core::sha1(std::string_view(bytes).substr(0, n));
}

std::string SHA1Hex(const TDigestSHA1& digest) {
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string r;
    r.reserve(digest.size() * 2);
    for (const std::uint8_t b : digest) {
        // High nibble first, in lower case; two characters per byte make 40 for a SHA-1 digest.
        r.push_back(kHex[b >> 4]);
        r.push_back(kHex[b & 0x0F]);
    }
    return r;
}

// Packs each character as 8 bits and emits 6 at a time, highest bits first, with no padding
// character. The alphabet begins with the digits, so the output is not standard Base64.
std::string Codifica6Bits(std::string_view texto) {
    constexpr std::string_view kAlfabeto = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    const std::u16string unidades = core::toUtf16(texto);
    std::string r;
    r.reserve(unidades.size() * 4 / 3 + 1);
    std::uint32_t acumulador = 0;
    int bits = 0;
    for (const char16_t c : unidades) {
        if (c > 0xFF) {
            throw core::ConvertError("'" + core::toUtf8(std::u16string_view(&c, 1)) +
                                     "' is not an 8-bit character");
        }
        acumulador = (acumulador << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            r.push_back(kAlfabeto[(acumulador >> bits) & 0x3F]);
            // Drops the bits already emitted. Fewer than 6 remain after the loop, so the next
            // shift by 8 stays well within 32 bits.
            acumulador &= (1u << bits) - 1u;
        }
    }
    if (bits > 0) {
        // Leftover bits are filled with zeros on the right. "A" (01000001) yields 010000 and then
        // 01 widened to 010000, so the result is "GG".
        r.push_back(kAlfabeto[(acumulador << (6 - bits)) & 0x3F]);
    }
    return r;
}

} // namespace Rotinas
