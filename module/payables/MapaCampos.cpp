/*
 * Cuts a bar code into the columns of a modality row by a field map, and moves those columns to
 * and from an editable grid. Applying the map runs in a fixed order: check the length, sort, try
 * the amount, clear, then write. The grid is built from the row afterwards, and its edited lines
 * go back through the same row interface. The functions share no state beyond the row passed in.
 */
#include "payables/MapaCampos.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/errors.h"
#include "payables/CadastroBancos.h"
#include "core/round.h"

namespace Pagar {

int PosicaoMaximaMapa(const std::vector<CampoMapa>& mapa) {
    int maxima = 0;
    for (const auto& c : mapa) maxima = std::max(maxima, c.posicao + c.tamanho - 1);
    return maxima;
}

namespace {

// Turns the map's 1-based position into a 0-based offset. A position outside the code or a length
// of zero or less gives an empty piece, and substr shortens one that runs past the end.
std::string pedaco(std::string_view codigo, int posicao, int tamanho) {
    if (posicao < 1 || tamanho <= 0 || static_cast<std::size_t>(posicao) > codigo.size()) return {};
    return std::string(codigo.substr(static_cast<std::size_t>(posicao - 1), static_cast<std::size_t>(tamanho)));
}

// Drops outer blanks and then accepts digits alone, so a sign or a separator throws as an empty
// piece does. "0000150000" becomes 150000 / 100 = 1500.00.
double centavos(const std::string& s) {
    const auto inicio = s.find_first_not_of(' ');
    const auto fim = s.find_last_not_of(' ');
    const std::string t = inicio == std::string::npos ? std::string() : s.substr(inicio, fim - inicio + 1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw core::ConvertError("'" + s + "' não é um valor numérico válido");
    return core::roundTo(std::stod(t) / 100.0, 2);
}

} // namespace

Verificacao AplicaMapaCampos(std::string_view codigo, std::vector<CampoMapa> mapa, LinhaModalidade& linha) {
    if (codigo.empty() || codigo == "!" || mapa.empty()) return std::nullopt;
    const int maxima = PosicaoMaximaMapa(mapa);
    if (static_cast<int>(codigo.size()) < maxima)
        return erro("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse "
                    "banco!\rExistem campos parametrizados que vão até a posição " +
                    std::to_string(maxima) + " e o código de barras informado possui apenas " +
                    std::to_string(codigo.size()) + " posições.");
    // The map is a by-value copy, so sorting leaves the caller's order alone. Rows with equal
    // ordem keep their relative order, which decides how joined pieces read.
    std::stable_sort(mapa.begin(), mapa.end(), [](const CampoMapa& a, const CampoMapa& b) { return a.ordem < b.ordem; });
    // Read every piece before writing, so that a piece that does not read leaves the row as it was.
    for (const auto& c : mapa)
        if (c.nomeCampo == "VALOR_DOCUMENTO") {
            (void)centavos(pedaco(codigo, c.posicao, c.tamanho));
            // The first piece in order is the one read as cents. Once the column is filled, a
            // later piece is joined to its text instead.
            break;
        }
    // Clearing is a separate pass because the loop below takes an empty column to mean that no
    // piece has reached it yet. Old content would otherwise be joined to the new.
    for (const auto& c : mapa) linha.limpa(c.nomeCampo);
    for (const auto& c : mapa) {
        const std::string s = pedaco(codigo, c.posicao, c.tamanho);
        if (linha.vazio(c.nomeCampo)) {
            if (c.nomeCampo == "VALOR_DOCUMENTO") linha.defineValor(c.nomeCampo, centavos(s));
            else linha.defineTexto(c.nomeCampo, s);
        } else {
            linha.defineTexto(c.nomeCampo, linha.texto(c.nomeCampo) + s);
        }
    }
    return std::nullopt;
}

std::vector<LinhaGrade> CamposGrade(const std::vector<CampoMapa>& mapa, const LinhaModalidade& linha) {
    std::vector<LinhaGrade> grade;
    std::set<std::pair<std::string, std::string>> vistos;
    for (const auto& c : mapa) {
        // Lines follow the map's given order, not ordem, and a repeated pair keeps the place of
        // its first row.
        if (!vistos.insert({c.descricao, c.nomeCampo}).second) continue;
        grade.push_back({c.descricao, linha.vazio(c.nomeCampo) ? std::string(" ") : linha.texto(c.nomeCampo),
                         c.nomeCampo});
    }
    return grade;
}

void GravaCamposGrade(const std::vector<LinhaGrade>& grade, std::size_t atual, bool todos, LinhaModalidade& linha) {
    for (std::size_t i = 0; i < grade.size(); ++i) {
        if (!todos && i != atual) continue;
        const LinhaGrade& g = grade[i];
        if (g.nomeCampo.empty() || ColunaProtegidaMapa(g.nomeCampo)) continue;
        // The grid's text is written as it reads, not as cents, even for VALOR_DOCUMENTO. When two
        // lines name one column and all are written, the later line wins.
        if (g.valorCampo.find_first_not_of(' ') == std::string::npos) linha.limpa(g.nomeCampo);
        else linha.defineTexto(g.nomeCampo, g.valorCampo);
    }
}

bool PrecisaTipoCodBarPadrao(std::string_view textoBanco, int banco, int bancoAnterior, bool semTipoCodBar) {
    const auto inicio = textoBanco.find_first_not_of(' ');
    const bool preenchido = inicio != std::string_view::npos;
    // The bank number counts only when the edit holds something other than blanks, so a blanked
    // edit with bank 0 after 237 asks for nothing unless the type is missing.
    return (preenchido && banco != bancoAnterior) || semTipoCodBar;
}

} // namespace Pagar
