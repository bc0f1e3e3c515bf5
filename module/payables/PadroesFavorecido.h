#pragma once
// The payee defaults of the modality row, applied after the bank's own
// configuration: the supplier's name and CNPJ/CPF for a new row, the drawer
// and payer of Itaú, the payee's account for a title with a payee, and the
// clearing of payee data that the bank's tab does not show.
#include <map>
#include <string>

namespace modalidade_banco {

// Column name -> text; a missing column reads as empty.
using Linha = std::map<std::string, std::string>;

struct SituacaoFavorecido {
    bool insere = false;               // the row is new
    bool nomeVisivel = false;          // a control showing the payee name is shown
    bool dadosVisiveis = false;        // a control showing the payee's person kind and CNPJ/CPF is shown
    bool painelItau = false;           // Itaú's payee panel is shown
    bool nomeOculto = false;           // the bank's payee control is hidden
    bool dadosOcultos = false;         // the bank's payee-data control is hidden
};

// What the defaults read of the title (names of its dataset's columns) and of
// the paying company.
struct TituloFavorecido {
    Linha titulo;                      // RAZAO_SOCIAL_FORNECEDOR, CODIGO_FAVORECIDO, CGC_FAVORECIDO, ...
    bool empresaAchada = false;
    std::string empresaRazao, empresaTipo, empresaCgc;
};

// The columns written, in no particular order, with their new text ("" clears).
Linha PadroesFavorecido(const Linha& linha, const SituacaoFavorecido& s, const TituloFavorecido& t);

} // namespace modalidade_banco
