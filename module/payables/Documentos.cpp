/*
 * Computes and verifies the two check digits of CPF and CNPJ numbers. Validation strips the
 * separators, checks the length, recomputes both digits from the base and compares them with the
 * ending. The second digit is computed over the base with the first already appended, so their
 * order matters.
 */
#include "payables/Documentos.h"

#include <optional>

namespace Pagar {
namespace {

bool digitos(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Check digit of the digits with weights 2, 3, ... from the right, starting over
// after `pesoMaximo`: 0 for remainders 0 and 1, else 11 minus the remainder.
char digito(std::string_view s, int pesoMaximo) {
    int soma = 0;
    int peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        // For 111444777 the sum is 162, remainder 8, digit 3; with that 3 appended it is 204,
        // remainder 6, digit 5.
        soma += (*it - '0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

std::optional<std::string> soDigitos(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c >= '0' && c <= '9') r += c;
        else if (c != '.' && c != '-' && c != '/' && c != ' ') return std::nullopt;
    }
    return r;
}

} // namespace

std::string DigitosCPF(std::string_view nove) {
    if (!digitos(nove, 9)) return {};
    std::string s(nove);
    // Weights up to 11 cover ten digits without starting over.
    s += digito(s, 11);
    s += digito(s, 11);
    return s.substr(9);
}

std::string DigitosCNPJ(std::string_view doze) {
    if (!digitos(doze, 12)) return {};
    std::string s(doze);
    // Twelve or thirteen digits outrun the weights 2 to 9, so they start over at 2 from the ninth
    // digit.
    s += digito(s, 9);
    s += digito(s, 9);
    return s.substr(12);
}

bool CPFValido(std::string_view cpf) {
    const auto d = soDigitos(cpf);
    // The length test must come first, as substr(9) throws on shorter text.
    return d && d->size() == 11 && DigitosCPF(d->substr(0, 9)) == d->substr(9);
}

bool CNPJValido(std::string_view cnpj) {
    const auto d = soDigitos(cnpj);
    return d && d->size() == 14 && DigitosCNPJ(d->substr(0, 12)) == d->substr(12);
}

} // namespace Pagar
