/*
 * Turns the choices on the title list's filter into block names, comparison operators and bound
 * values, and decides what may be edited on a title. A field is known by its position in the field
 * table, and that index selects its block, its operator list and the check of the operator. The
 * operator goes into the statement's text while the typed value is prepared separately for
 * binding, so both must be built from the same operator choice.
 */
#include "PesquisaTitulos.h"

#include <algorithm>
#include <cstdio>

#include "core/utf.h"

namespace Pagar {

std::vector<std::string> BlocosDoEstado(bool abertos, bool liquidados, bool vencidos) {
    // Each test names all three flags, so at most one can match and their order does not matter.
    if (abertos && !liquidados && !vencidos) return {"CRITERIO-A", "CRITERIO-B"};
    if (abertos && liquidados && !vencidos) return {"CRITERIO-F"};
    if (abertos && !liquidados && vencidos) return {"CRITERIO-A"};
    if (!abertos && liquidados && !vencidos) return {"CRITERIO-D"};
    if (!abertos && liquidados && vencidos) return {"CRITERIO-C"};
    if (!abertos && !liquidados && vencidos) return {"CRITERIO-A", "CRITERIO-C"};
    return {};
}

const std::vector<CampoPesquisa>& CamposPesquisa() {
    // The position is the field's identity: inserting or moving a row also shifts its block number
    // and the operators it gets, since OperadoresDoCampo tests fixed indexes.
    static const std::vector<CampoPesquisa> campos = {
        {"Numero_Titulo", "NUMERO_TITULO", TipoPesquisa::Texto},
        {"Sequencial_Titulo_Pagar", "CHAVE", TipoPesquisa::Numero},
        {"Codigo_Especie", "CODIGO_ESPECIE", TipoPesquisa::Texto},
        {"Numero_Titulo_Banco", "NUMERO_TITULO_BANCO", TipoPesquisa::Texto},
        {"Favorecido", "FAVORECIDO", TipoPesquisa::Texto},
        {"Nome_Fantasia_Fornecedor", "NOME_FANTASIA", TipoPesquisa::Texto},
        {"Data_Emissao", "DATA_EMISSAO", TipoPesquisa::Data},
        {"Data_Vencimento", "DATA_VENCIMENTO", TipoPesquisa::Data},
        {"Data_Baixa", "DATA_BAIXA", TipoPesquisa::Data},
        {"Valor", "VALOR", TipoPesquisa::Numero},
        {"Código Fornecedor", "CODIGO_FORNECEDOR", TipoPesquisa::Texto},
    };
    return campos;
}

std::string BlocoDoCampo(int indice) {
    char nn[8];
    std::snprintf(nn, sizeof nn, "%02d", indice);
    return std::string("CRITERIO-") + nn;
}

const std::vector<std::string>& OperadoresDoCampo(int indice) {
    static const std::vector<std::string> comparacao = {"=", "<", "<=", ">", ">=", "<>"};
    static const std::vector<std::string> texto = {"Contendo", "Iniciado", "Finalizado", "=", "<",
                                                   "<=",       ">",        ">=",         "<>"};
    // An index outside the table falls into the text list, which is why OperadorSQL checks the
    // range first.
    return indice == 1 || (indice >= 6 && indice <= 9) ? comparacao : texto;
}

namespace {
// These names must match the ones in the text list and in ValorPesquisa; otherwise LIKE and its
// "%" would no longer go together.
bool parcial(std::string_view operador) {
    return operador == "Contendo" || operador == "Iniciado" || operador == "Finalizado";
}
} // namespace

std::optional<std::string> OperadorSQL(int indice, std::string_view operador) {
    if (indice < 0 || indice >= static_cast<int>(CamposPesquisa().size())) return std::nullopt;
    const auto& lista = OperadoresDoCampo(indice);
    if (std::find(lista.begin(), lista.end(), operador) == lista.end()) return std::nullopt;
    return parcial(operador) ? std::string("LIKE") : std::string(operador);
}

std::string ValorPesquisa(std::string_view texto, CaixaPesquisa caixa, std::string_view operador) {
    // Trimming comes before the "%" is added, so " abc " with "Iniciado" searches for "ABC%" in
    // upper case, not for a text with blanks inside the pattern.
    std::string v = core::trim(texto);
    if (caixa == CaixaPesquisa::Maiusculas) v = core::upper(v);
    if (caixa == CaixaPesquisa::Minusculas) v = core::lower(v);
    if (operador == "Contendo") return "%" + v + "%";
    if (operador == "Iniciado") return v + "%";
    if (operador == "Finalizado") return "%" + v;
    return v;
}

bool TituloEditavel(int aprovacoes, int vistos, std::optional<double> alteraTituloPagar) {
    if (aprovacoes <= 0 && vistos <= 0) return true;
    return alteraTituloPagar.value_or(0) != 0;
}

// The items start enabled. For origin "O" the group is switched off and item 5 keeps its default,
// whatever the academic setting; for other origins item 5 follows that setting. Items 2, 6 and 7
// are set for every origin, even when the group is off.
OrigensHabilitadas OrigensDoTitulo(std::string_view origem, bool utilizaAcademico, bool adiantamento) {
    OrigensHabilitadas r;
    if (origem == "O") {
        r.grupo = false;
    } else {
        r.itens[5] = utilizaAcademico;
        r.itens[6] = !utilizaAcademico;
    }
    r.itens[6] = utilizaAcademico;
    r.itens[7] = !utilizaAcademico;
    r.itens[2] = adiantamento;
    return r;
}

} // namespace Pagar
