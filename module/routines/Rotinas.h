#pragma once
// Unit Rotinas: stateless routines shared by the whole module. Filling and
// trimming of texts, date-time decomposition, lenient decimal reading, check
// digits of bank-slip bar codes, typed lines, collection codes, bank accounts
// and access keys, SHA-1 of a text and the 6-bit grouping.
//
// Texts are UTF-8; where a routine counts characters, a character is one
// UTF-16 code unit (the platform's string unit). A blank is the space
// character (code 32) only. Nothing here keeps state, touches a database or
// shows a message.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "core/digest.h"

namespace Rotinas {

// Date and clock time split into seven 16-bit words, in this order.
struct TDataHoraDecomposta {
    std::uint16_t Ano = 0;
    std::uint16_t Mes = 0;
    std::uint16_t Dia = 0;
    std::uint16_t Hora = 0;
    std::uint16_t Minuto = 0;
    std::uint16_t Segundo = 0;
    std::uint16_t Milissegundo = 0;

    bool operator==(const TDataHoraDecomposta&) const = default;
};

// A SHA-1 digest (20 bytes, FIPS 180).
using TDigestSHA1 = core::Sha1;

// ---- Texts -------------------------------------------------------------------

// Blanks on the left, then the trimmed text. The fill is `largura` less the
// length of `texto` as received (its own blanks included).
std::string AlinhaDireita(std::string_view texto, int largura);

// "0" characters on the left, then the trimmed text; the fill is counted as in
// AlinhaDireita.
std::string ZerosEsquerda(std::string_view texto, int largura);

// `quantidade` copies of the character; empty when `quantidade` <= 0.
std::string RepeteCaractere(char16_t caractere, int quantidade);

// Leading and trailing blanks removed (right side first, then left).
std::string RemoveEspacos(std::string_view texto);
std::string RemoveEspacosDireita(std::string_view texto);
std::string RemoveEspacosEsquerda(std::string_view texto);

// A copy of `texto` with `quantidade` characters removed from the 1-based
// `indice` on. An index outside the text or a count <= 0 removes nothing; a
// count past the end removes to the end.
std::string ApagaTrecho(std::string_view texto, int indice, int quantidade);

// ---- Dates and numbers -------------------------------------------------------

// The calendar date and clock time of a date-time value.
TDataHoraDecomposta DecodificaDataHora(core::DateTime valor);

// The digits of the text as a number of at least 15 digits, zero-filled on the
// left ("12.345-6" gives "000000000123456"; no digit gives fifteen zeros).
std::string FormataNumero15(std::string_view texto);

// Reads a decimal text with the workstation's settings. With the decimal comma
// every "." is taken as a thousands mark and dropped ("1.234,56" gives 1234.56).
// A text that cannot be read gives `padrao`; this never throws.
double TextoParaValor(std::string_view texto, double padrao);

// ---- Check digits ------------------------------------------------------------
// ValidaDVCodigoBarras, ValidaLinhaDigitavel, DVModulo11Pesos2a7 and DVModulo11
// read every character as an integer: a character that is not a decimal digit
// raises core::ConvertError. The two validations read the characters before
// they look at a short text; a text over their limit is not read at all.

// The 44-digit bank-slip bar code: is the check digit at position 5 right?
// A text shorter than 5 or longer than 44 characters answers false.
bool ValidaDVCodigoBarras(std::string_view codigoBarras);

// The 47-digit typed line: are the digits of its first three fields (positions
// 10, 21 and 32) right? The general digit at position 33 is not checked. A text
// shorter than 32 or longer than 47 characters answers false.
bool ValidaLinhaDigitavel(std::string_view linhaDigitavel);

// Check digit of a supplier's agency or account number (up to 7 digits once
// zero-filled), weights 2, 7, 6, 5, 4, 3, 2. A longer text raises
// core::ConvertError.
std::string DVModulo11Pesos2a7(std::string_view numero);

// General modulo 11: weights 2 up to `pesoMaximo` from the right, starting over
// at 2. With `bruto` the remainder itself (0 to 10) is returned.
std::string DVModulo11(std::string_view texto, int pesoMaximo, bool bruto);

// Collection-code check digit in base 10 or 11; characters that are not digits
// are skipped. Any other base gives 0.
int DVModulo10ou11(std::string_view texto, int base);

// ---- Digests and encodings ---------------------------------------------------

// SHA-1 of the first n bytes of the text's UTF-16LE form, n being the number of
// characters of the text ("abc" digests the bytes 61 00 62).
TDigestSHA1 SHA1Texto(std::string_view texto);

// The digest as 40 lower-case hexadecimal characters.
std::string SHA1Hex(const TDigestSHA1& digest);

// Groups the 8-bit character codes of the text into 6-bit values written with
// the alphabet "0-9A-Za-z+/" (digits first), without fill characters: "abc"
// gives "OM9Z". A character whose code is above 255 raises core::ConvertError.
std::string Codifica6Bits(std::string_view texto);

} // namespace Rotinas
