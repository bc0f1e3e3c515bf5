#pragma once
// CPF and CNPJ check digits (modulo 11 over weights 2 and up from the right).
#include <string>
#include <string_view>

namespace Pagar {

// The two check digits of the first 9 digits of a CPF; empty when the text is
// not 9 digits.
std::string DigitosCPF(std::string_view nove);
// The two check digits of the first 12 digits of a CNPJ; empty when the text is
// not 12 digits.
std::string DigitosCNPJ(std::string_view doze);

// A CPF of 11 digits whose last two are its check digits. The separators ".",
// "-", "/" and blanks of a formatted number are skipped; any other character
// makes it invalid.
bool CPFValido(std::string_view cpf);
// The same for a CNPJ of 14 digits.
bool CNPJValido(std::string_view cnpj);

} // namespace Pagar
