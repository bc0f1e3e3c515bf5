#pragma once
// The filter of the payable-title list as plain rules: which optional blocks
// of the list's statement the state boxes switch on, the search fields with
// their parameters and operators, the search value built from the typed text,
// and whether an approved or endorsed title may still be edited.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pagar {

// The blocks of the state boxes "Abertos", "Liquidados" and "Vencidos":
// "CRITERIO-A" open, "-B" not yet due, "-C" overdue, "-D" settled, "-F" not
// yet due or settled. All three boxes, or none, switch nothing on.
std::vector<std::string> BlocosDoEstado(bool abertos, bool liquidados, bool vencidos);

// The search fields in the order of the field combo.
enum class TipoPesquisa { Texto, Numero, Data };
struct CampoPesquisa {
    const char* nome;        // the combo's text
    const char* parametro;   // the statement's parameter
    TipoPesquisa tipo;
};
const std::vector<CampoPesquisa>& CamposPesquisa();
// "CRITERIO-" and the field's index with two digits.
std::string BlocoDoCampo(int indice);

// The operators the combo offers for a field: the key, the dates and the
// value compare only; the texts also match a part.
const std::vector<std::string>& OperadoresDoCampo(int indice);
// The comparison written into the statement for an operator of the field's
// list ("LIKE" for the three partial matches); nothing for any other text, so
// no text of a control ever reaches the statement.
std::optional<std::string> OperadorSQL(int indice, std::string_view operador);

enum class CaixaPesquisa { Maiusculas, Minusculas, Identico };
// The value bound for the search: trimmed, in the chosen case, with "%" where
// the partial match asks for it.
std::string ValorPesquisa(std::string_view texto, CaixaPesquisa caixa, std::string_view operador);

// A title with an approval or an endorsement step stays editable only when the
// company's parameter says so (a missing value counts as 0).
bool TituloEditavel(int aprovacoes, int vistos, std::optional<double> alteraTituloPagar);

// The origin choices of the title's detail screen (M, T, A, D, P, C, O, L in
// that order): a conversion title freezes the whole group; the academic item
// and the conversion item follow the academic setting, payroll the opposite;
// advances only where the screen allows them.
struct OrigensHabilitadas {
    bool grupo = true;
    std::array<bool, 8> itens{true, true, true, true, true, true, true, true};
    bool operator==(const OrigensHabilitadas&) const = default;
};
OrigensHabilitadas OrigensDoTitulo(std::string_view origem, bool utilizaAcademico, bool adiantamento);

} // namespace Pagar
