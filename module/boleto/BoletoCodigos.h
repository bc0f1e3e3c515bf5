#pragma once
// The bank-slip codes of the collection standard, shared by the slip component
// and the demo generator: the due-date factor, the 44-digit bar code
// (bank, currency, general digit, factor, value, free field) and the 47-digit
// typed line, with the modulo 10 and modulo 11 digits they use. Needs only the
// core layer.
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace gb {

// Modulo 10 of a digit string: weights 2 and 1 from the right, the digits of
// each product summed; 10 - remainder, 0 when the remainder is 0.
int Modulo10(std::string_view digitos);
// The remainder of the modulo 11 sum: weights 2 up to `pesoMaximo` from the
// right, starting over at 2.
int RestoModulo11(std::string_view digitos, int pesoMaximo = 9);

// Days from 07/10/1997 to the due date; after 9999 (21/02/2025) the count
// starts again at 1000 (22/02/2025). Throws core::Exception for a date that
// is not a number or lies thousands of years away.
int FatorVencimento(core::DateTime vencimento);

// The value in cents, rounded to the nearest cent. Throws core::Exception for
// a value that is not a number or is far too large.
long long ValorEmCentavos(double valor);

// The 44-digit bar code: bank (3), currency "9", general digit (modulo 11 with
// weights 2 to 9; 0, 10 and 11 give 1), factor (4), value in cents (10) and
// the free field (25). Throws core::Exception when the bank or the free field
// is not made of digits of the right length or the value does not fit.
std::string MontaCodigoBarras(std::string_view banco, core::DateTime vencimento, double valor,
                              std::string_view campoLivre);
// The same from the factor, for codes whose factor is already known.
std::string MontaCodigoBarrasFator(std::string_view banco, int fator, long long centavos, std::string_view campoLivre);

// The 47-digit typed line of a 44-digit bar code: three fields of the bank,
// currency and free field, each closed by its modulo 10 digit, the general
// digit, then the factor and the value. Throws core::Exception for a code
// that is not 44 digits.
std::string LinhaDigitavelDoCodigo(std::string_view codigoBarras);

// The typed line in its printed form: "00190.00009 01234.567891 23456.789012 3 45670000012345".
std::string FormataLinhaDigitavel(std::string_view linhaDigitavel);

// The text with zeros added on the left up to `largura`, or its last
// `largura` characters when it is longer.
std::string AjustaDireita(std::string_view texto, std::size_t largura);
// Only the digits of the text.
std::string SoDigitos(std::string_view texto);

} // namespace gb
