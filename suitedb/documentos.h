#pragma once
// Fiscal document numbers the stand-in composes: NF-e access keys.
#include <string>

namespace suitedb {

// Modulo-11 check digit of the 43 first digits of an access key (weights 2 to
// 9 from the right; 0 and 1 remainders give 0).
int digitoChaveAcesso(const std::string& digitos43);

// The 44-digit access key: state code (2), year and month of emission (4),
// issuer CNPJ or CPF (14, zeros on the left), model (2), series (3), number (9),
// emission form (1), numeric code (8) and the check digit. `cnpj` may carry a
// mask; only its digits count.
std::string chaveAcesso(int codigoUf, int ano, int mes, const std::string& cnpj, int modelo, int serie,
                        long long numero, int formaEmissao, long long codigoNumerico);

} // namespace suitedb
