/*
 * Composes the 44 digits of an access key: the fields are cut to fixed widths and printed in
 * order, then the check digit is computed over those 43 digits and appended.
 */
#include "suitedb/documentos.h"

#include <cstdio>

namespace suitedb {

int digitoChaveAcesso(const std::string& d) {
    int soma = 0, peso = 2;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A lone 1 in the last position sums to 2, so the digit is 9.
    int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

std::string chaveAcesso(int codigoUf, int ano, int mes, const std::string& cnpj, int modelo, int serie,
                        long long numero, int formaEmissao, long long codigoNumerico) {
    std::string doc;
    for (char c : cnpj)
        if (c >= '0' && c <= '9') doc += c;
    if (doc.size() < 14) doc = std::string(14 - doc.size(), '0') + doc;
    char buf[64];
    // The modulos keep each number within its width: series 1003 prints as 003.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%s%02d%03d%09lld%01d%08lld", codigoUf % 100, ano % 100, mes % 100,
                  doc.substr(doc.size() - 14).c_str(), modelo % 100, serie % 1000, numero % 1000000000LL,
                  formaEmissao % 10, codigoNumerico % 100000000LL);
    std::string k = buf;
    return k + static_cast<char>('0' + digitoChaveAcesso(k));
}

} // namespace suitedb
