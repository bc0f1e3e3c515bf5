#pragma once
// Check digits and registration formats the tax authorities check: the
// access key (modulo 11 over its first 43 digits), CNPJ and CPF (modulo 11),
// and the length of a state registration in each state.
#include <string>
#include <string_view>

namespace ClienteEDoc::testing::autoridade {

bool soDigitos(std::string_view s);
// The check digit of the first 43 digits of an access key.
char digitoChave(std::string_view chave43);
bool chaveValida(std::string_view chave);
bool cnpjValido(std::string_view cnpj);
bool cpfValido(std::string_view cpf);
// A CNPJ whose check digits are computed from its first twelve digits.
std::string completaCnpj(std::string_view doze);
std::string completaCpf(std::string_view nove);
// "ISENTO", or only digits in one of the lengths the state's registrations have.
bool inscricaoEstadualValida(std::string_view ie, std::string_view uf);
// The state's IBGE code ("35") of an abbreviation ("SP"), "" when unknown.
std::string codigoUf(std::string_view uf);

} // namespace ClienteEDoc::testing::autoridade
