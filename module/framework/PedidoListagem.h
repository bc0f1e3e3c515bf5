#pragma once
// The listing print of a list screen: what it is built from and the hook that
// the listing unit installs.
#include <functional>
#include <string>

namespace ui {
class Form;
}
namespace ui::data {
class DBGrid;
class GridDBTableView;
class GridDBBandedTableView;
}

// What the listing print of a list screen is built from.
struct PedidoListagem {
    ui::Form* Tela = nullptr;
    ui::data::DBGrid* Grid = nullptr;
    ui::data::GridDBTableView* cxGridTV = nullptr;
    ui::data::GridDBBandedTableView* cxGridBandTV = nullptr;
    // Caption of the listing's title label (QRLabel1).
    std::string Titulo;
    // TF_Listagem5 for every kind of grid (the "5" lists), else TF_Listagem for
    // a data grid and TF_Listagem5 for the toolkit views.
    bool Listagem5 = false;
};
// Builds, previews and frees the run-time listing. The listing unit installs it.
using ImprimeListagemFn = std::function<void(const PedidoListagem&)>;
ImprimeListagemFn& ImpressaoListagem();
// Runs the installed listing; a clear error when none is installed.
void ExecutaListagem(const PedidoListagem& pedido);
