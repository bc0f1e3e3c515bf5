#pragma once
// The forms of posting offered by the selectors of Itaú (341), Santander (33),
// Bradesco with the CNAB 240 layout (237) and Citibank (745): each position of
// the selector with its text and the modality code it stands for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pagar {

struct FormaLancamento {
    int posicao;
    const char* item;     // the selector's text (the Bradesco selector shows it followed by a tab)
    const char* codigo;   // MODALIDADE_PAGAMENTO
};

// The forms of a paying bank, by position; empty for a bank without a selector.
const std::vector<FormaLancamento>& FormasLancamento(int banco);

// The code of a position (none outside the list) and the position of a code.
std::optional<std::string> CodigoDaPosicao(int banco, int posicao);
std::optional<int> PosicaoDoCodigo(int banco, std::string_view codigo);

} // namespace Pagar
