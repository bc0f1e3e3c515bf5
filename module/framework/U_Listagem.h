#pragma once
// TF_Listagem and TF_Listagem5: the run-time listings of the list screens.
// CriaRelatorio builds, from a grid, one column of the listing per grid column
// (a bold title on the column-header band, a data text on the detail band);
// the caller sets the title (QRLabel1) and previews the report. A column that
// does not fit the portrait page turns the page to landscape once (the footer's
// emission and page items move 328 units to the right); a column that still
// does not fit is left out.
#include "U_Relatorio_Default.h"
#include "U_Relatorio_Default5.h"
#include "PedidoListagem.h"

namespace ui::data {
class DBGrid;
class GridDBTableView;
class GridDBBandedTableView;
}

// What both listings share: the bands and the column builder.
namespace listagem {

// Prepares the listing's page: no header and footer lines, a silver
// column-header band and a white detail band, both empty.
void PreparaBandas(TF_Relatorio_Default& relatorio);
// Adds one column (see above). Answers false when it was left out.
bool AdicionaColuna(TF_Relatorio_Default& relatorio, const std::string& titulo, int largura,
                    const std::string& campo, report::Alignment alinhamentoTitulo,
                    report::Alignment alinhamentoDado);

} // namespace listagem

class TF_Listagem : public TF_Relatorio_Default {
    VELTA_UI_CLASS("TF_Listagem", TF_Relatorio_Default)
public:
    explicit TF_Listagem(ui::Component* AOwner = nullptr);

    report::Band* ColumnHeaderBand1 = nullptr;
    report::Band* DetailBand1 = nullptr;

    // The visible columns of the grid, aligned as their titles and cells are.
    void CriaRelatorio(ui::data::DBGrid* Grid);
    bool AdicionaColuna(const std::string& titulo, int largura, const std::string& campo,
                        report::Alignment alinhamentoTitulo, report::Alignment alinhamentoDado);
};

class TF_Listagem5 : public TF_Relatorio_Default5 {
    VELTA_UI_CLASS("TF_Listagem5", TF_Relatorio_Default5)
public:
    explicit TF_Listagem5(ui::Component* AOwner = nullptr);

    report::Band* ColumnHeaderBand1 = nullptr;
    report::Band* DetailBand1 = nullptr;

    // Every column of the data grid, visible or not; numbers to the right.
    void CriaRelatorio(ui::data::DBGrid* Grid);
    // Every column of the table view, visible or not; texts, numbers and dates to the right.
    void CriaRelatorio(ui::data::GridDBTableView* cxGridTV);
    // The visible columns of the banded view, aligned as the table view's.
    void CriaRelatorio(ui::data::GridDBBandedTableView* cxGridBDTV);
    bool AdicionaColuna(const std::string& titulo, int largura, const std::string& campo,
                        report::Alignment alinhamentoTitulo, report::Alignment alinhamentoDado);
};

// The listing print of the list screens: builds the listing of the request's
// grid, captions it, previews it and frees it (also on failure).
void ImprimeListagem(const PedidoListagem& pedido);
// Installs ImprimeListagem as the list screens' listing print.
void InstalaImpressaoListagem();
