#pragma once
// The bank-slip field map: the rows of a bar-code type that cut a bar code or
// typed line into the columns of a payment-modality row, and the grid of
// caption and value lines that shows (and corrects) what the map wrote.
#include <string>
#include <string_view>
#include <vector>

#include "payables/Recusa.h"

namespace Pagar {

// One field row of a map (velta_fin.V_Config_Boleto for one type and layout).
struct CampoMapa {
    int ordem = 0;
    int posicao = 1;   // 1-based first character
    int tamanho = 0;
    std::string nomeCampo;
    std::string descricao;
};

// The modality row as the map sees it, by column name. A screen implements it
// over its dataset; tests over a map of values.
class LinhaModalidade {
public:
    virtual ~LinhaModalidade() = default;
    // A null column, or one whose text is empty.
    virtual bool vazio(std::string_view nome) const = 0;
    // The column's text; a floating-point column is written with at most two
    // decimals ("0.##") in the row's own number format.
    virtual std::string texto(std::string_view nome) const = 0;
    // Writes a text (the row converts it to the column's type).
    virtual void defineTexto(std::string_view nome, const std::string& texto) = 0;
    // Writes an amount.
    virtual void defineValor(std::string_view nome, double valor) = 0;
    virtual void limpa(std::string_view nome) = 0;
};

// The largest end position (posicao + tamanho - 1) of the map; 0 for none.
int PosicaoMaximaMapa(const std::vector<CampoMapa>& mapa);

// Applies the map to the code. Nothing happens for an empty code, for "!" or an
// empty map. A code shorter than the map's reach is refused and no column
// changes. Every mapped column is cleared first; pieces then fill it in map
// order, a column mapped in several pieces taking them joined as text.
// VALOR_DOCUMENTO takes its piece read as cents (core::ConvertError when the
// piece does not read as a number).
Verificacao AplicaMapaCampos(std::string_view codigo, std::vector<CampoMapa> mapa, LinhaModalidade& linha);

// One line of the field grid.
struct LinhaGrade {
    std::string descricaoCampo;
    std::string valorCampo;
    std::string nomeCampo;

    bool operator==(const LinhaGrade&) const = default;
};

// The grid of a map: one line per distinct pair of description and column,
// with the column's current text (one blank for an empty column).
std::vector<LinhaGrade> CamposGrade(const std::vector<CampoMapa>& mapa, const LinhaModalidade& linha);

// Writes grid values back into the row: the line `atual`, or every line when
// `todos`. Lines without a column name, and the columns no map may write
// (ColunaProtegidaMapa), are skipped; a blank value (the grid's stand-in for
// an empty column) clears the column.
void GravaCamposGrade(const std::vector<LinhaGrade>& grade, std::size_t atual, bool todos, LinhaModalidade& linha);

// Whether leaving a slip tab's supplier-bank edit takes the bank's default
// bar-code type: the edit names a bank other than the one whose default was
// last taken, or the row has no type yet. A type chosen by hand survives
// leaving the unchanged bank edit.
bool PrecisaTipoCodBarPadrao(std::string_view textoBanco, int banco, int bancoAnterior, bool semTipoCodBar);

} // namespace Pagar
