#pragma once
// The purchase-order page of the e-document screen ("Ordem de Compra"): the
// notes of the settlements of one livestock purchase order, their selection,
// the send, resolve, cancellation and voiding the operations bind, the notes'
// outputs and the NF-e service status and modes; the order's collection
// guides and slaughter account are read on opening.
#include <memory>

#include "db/datasource.h"
#include "db/query.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "ui/data/gridview.h"

namespace EDoc {

class PaginaOrdemCompra : public PaginaNotas {
public:
    PaginaOrdemCompra(TelaEDoc& tela, NotasEDoc& notas);
    ~PaginaOrdemCompra() override;

    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetOrdemCompra; }
    db::Query* lista() const override { return Q_OrdemCompra; }
    void marcar(Marca m) override;
    // The notes ticked in the grid, in its order.
    void inserirNotasSelecionadas() override;
    // Nothing changes when the user turns to the page.
    void aoMostrar() override {}

    // ---- Entry ---------------------------------------------------------------------------
    // The page alone, without the export, the receipts and the id column, on
    // the notes of the order, with the gateway of their company; false (after
    // the warning) when there are none.
    bool preparaOrdemCompra(int id_ordem_compra);
    // After the modal run: the list left in edit and the NF-e modes read again.
    void aposGerenciar();

    ui::TabSheet* TabSheetOrdemCompra = nullptr;
    ui::data::Grid* GridOrdemCompra = nullptr;
    ui::data::GridDBTableView* DBTVOrdemCompra = nullptr;
    db::Query* Q_OrdemCompra = nullptr;
    db::DataSource* DS_OrdemCompra = nullptr;

private:
    std::unique_ptr<db::Query> consulta_;
    std::unique_ptr<db::DataSource> fonte_;
};

} // namespace EDoc

// The notes of a livestock purchase order's settlements (parameter ID_ORDEM_COMPRA_GADO).
extern const char* const SQL_eDoc_OrdemCompra;
