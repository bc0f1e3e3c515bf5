#include "edoc/operations/U_SAT.h"

#include <utility>

namespace SAT {

std::string ReplaceCaracteres(std::string_view valor) {
    // Each entry: the letter in UTF-8 and its replacement.
    static const std::pair<std::string_view, char> tabela[] = {
        {"á", 'a'}, {"ç", 'c'}, {"é", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ú", 'u'}, {"à", 'a'}, {"è", 'e'},
        {"ì", 'i'}, {"ò", 'o'}, {"ù", 'u'}, {"â", 'a'}, {"ê", 'e'}, {"î", 'i'}, {"ô", 'o'}, {"û", 'u'},
        {"ã", 'a'}, {"õ", 'o'}, {"ë", 'e'}, {"ü", 'u'}, {"Á", 'A'}, {"Ç", 'C'}, {"É", 'E'}, {"Í", 'I'},
        {"Ó", 'O'}, {"Ú", 'U'}, {"À", 'A'}, {"È", 'E'}, {"Ì", 'I'}, {"Ò", 'O'}, {"Ù", 'U'}, {"Â", 'A'},
        {"Ê", 'E'}, {"Î", 'I'}, {"Ô", 'O'}, {"Û", 'U'}, {"Ã", 'A'}, {"Õ", 'O'}, {"Ë", 'E'}, {"Ü", 'U'},
        {"º", '.'}, {"ª", '.'},
    };
    std::string r;
    r.reserve(valor.size());
    std::size_t i = 0;
    while (i < valor.size()) {
        bool trocado = false;
        // Every letter of the table takes two bytes in UTF-8.
        if (i + 1 < valor.size() && (static_cast<unsigned char>(valor[i]) & 0xE0) == 0xC0) {
            const std::string_view par = valor.substr(i, 2);
            for (const auto& [de, para] : tabela)
                if (par == de) {
                    r += para;
                    i += 2;
                    trocado = true;
                    break;
                }
        }
        if (!trocado) r += valor[i++];
    }
    return r;
}

} // namespace SAT
