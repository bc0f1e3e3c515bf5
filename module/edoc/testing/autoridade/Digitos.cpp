/*
 * Computes and checks modulo 11 check digits, and checks state registrations by length only. The
 * validators first test length and digits, then recompute the check digits from the leading part
 * and compare. The computing functions test nothing themselves, so a direct caller must pass
 * digits only.
 */
#include "edoc/testing/autoridade/Digitos.h"

#include <array>
#include <initializer_list>

namespace ClienteEDoc::testing::autoridade {

namespace {

// Modulo 11 with the weights 2 to `maximo` from the right.
int modulo11(std::string_view digitos, int maximo) {
    // Remainders 0 and 1 would give 11 and 10, which don't fit in one digit, so both become 0.
    int soma = 0, peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == maximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// True for an empty string too. Numbers such as 00000000000 satisfy the modulo 11 arithmetic, so
// the validators need this separate test.
bool repetido(std::string_view s) {
    for (char c : s)
        if (c != s[0]) return false;
    return true;
}

struct Uf {
    const char* sigla;
    const char* codigo;
    std::initializer_list<int> tamanhos;
};

// Lengths of the state registrations, digits only.
const std::array<Uf, 27> kUfs = {{
    {"RO", "11", {9, 14}}, {"AC", "12", {13}},    {"AM", "13", {9}},     {"RR", "14", {9}},  {"PA", "15", {9}},
    {"AP", "16", {9}},     {"TO", "17", {9, 11}}, {"MA", "21", {9}},     {"PI", "22", {9}},  {"CE", "23", {9}},
    {"RN", "24", {9, 10}}, {"PB", "25", {9}},     {"PE", "26", {9, 14}}, {"AL", "27", {9}},  {"SE", "28", {9}},
    {"BA", "29", {8, 9}},  {"MG", "31", {13}},    {"ES", "32", {9}},     {"RJ", "33", {8}},  {"SP", "35", {12}},
    {"PR", "41", {10}},    {"SC", "42", {9}},     {"RS", "43", {10}},    {"MS", "50", {9}},  {"MT", "51", {11}},
    {"GO", "52", {9}},     {"DF", "53", {13}},
}};

} // namespace

bool soDigitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

char digitoChave(std::string_view chave43) {
    int soma = 0, peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

bool chaveValida(std::string_view chave) {
    return chave.size() == 44 && soDigitos(chave) && digitoChave(chave.substr(0, 43)) == chave[43];
}

// The second digit is computed over thirteen digits, the first check digit included, so the order
// matters. For 112223330001 the sums are 102 and 120, with remainders 3 and 10, which gives 8 and
// 1.
std::string completaCnpj(std::string_view doze) {
    std::string r(doze);
    r += static_cast<char>('0' + modulo11(r, 9));
    r += static_cast<char>('0' + modulo11(r, 9));
    return r;
}

// With a maximum of 11 the weights never wrap over nine or ten digits. 123456789 gives sums 210
// and 255, so the digits are 0 and 9.
std::string completaCpf(std::string_view nove) {
    std::string r(nove);
    r += static_cast<char>('0' + modulo11(r, 11));
    r += static_cast<char>('0' + modulo11(r, 11));
    return r;
}

bool cnpjValido(std::string_view cnpj) {
    return cnpj.size() == 14 && soDigitos(cnpj) && !repetido(cnpj) && completaCnpj(cnpj.substr(0, 12)) == cnpj;
}

bool cpfValido(std::string_view cpf) {
    return cpf.size() == 11 && soDigitos(cpf) && !repetido(cpf) && completaCpf(cpf.substr(0, 9)) == cpf;
}

bool inscricaoEstadualValida(std::string_view ie, std::string_view uf) {
    if (ie == "ISENTO") return true;
    if (!soDigitos(ie)) return false;
    for (const Uf& u : kUfs)
        if (uf == u.sigla) {
            for (int t : u.tamanhos)
                if (static_cast<int>(ie.size()) == t) return true;
            return false;
        }
    // An abbreviation not in the table gets only this broad length range.
    return ie.size() >= 2 && ie.size() <= 14;
}

std::string codigoUf(std::string_view uf) {
    for (const Uf& u : kUfs)
        if (uf == u.sigla) return u.codigo;
    return {};
}

} // namespace ClienteEDoc::testing::autoridade
