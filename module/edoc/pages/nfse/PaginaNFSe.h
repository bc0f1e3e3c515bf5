#pragma once
// The NFS-e page of the e-document screen ("NFSe"): the service notes another
// module lists under a VELTA.CLAUSULA_IN key, their selection, the send,
// resolve, cancellation and voiding the operations bind, the print, preview,
// e-mail and XML export of the notes, the gateway's fixed NFS-e state and the
// one emission mode (Normal).
#include <memory>

#include "db/datasource.h"
#include "db/query.h"
#include "edoc/PaginaEDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "ui/data/gridview.h"

namespace EDoc {

class PaginaNFSe : public PaginaNotas {
public:
    PaginaNFSe(TelaEDoc& tela, NotasEDoc& notas);
    ~PaginaNFSe() override;

    // ---- The page ------------------------------------------------------------------------
    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetNFSe; }
    db::Query* lista() const override { return Q_NFSe; }
    ClienteEDoc::TipoDocumento tipoDocumento() const override { return ClienteEDoc::TipoDocumento::NFSe; }
    // The selection buttons leave the NFS-e list as it is.
    void marcar(Marca) override {}
    // The current NFS-e into key 1 and its receivable into key 10.
    void inserirNotasSelecionadas() override;
    void imprimir() override;
    void preview() override;
    void reenviarEmail() override;
    void exportarXml() override;
    // The gateway has no NFS-e status: the box shows a fixed state, only
    // while the status button is enabled.
    void atualizarStatusServico() override;
    // The mode selector holds "Normal" alone.
    void carregarModos() override;
    // Nothing changes when the user turns to the page.
    void aoMostrar() override {}

    // ---- Entry ---------------------------------------------------------------------------
    // The page alone on the notes listed under VELTA.CLAUSULA_IN key
    // `id_nota_fiscal`, with the gateway of their company and its panel (the
    // printing panel for a company that issues no electronic documents);
    // false (after the warning) when no note is listed.
    bool preparaNFSe(int id_nota_fiscal);
    // After the modal run: the list left in edit, the modes Normal only.
    void aposGerenciar();

    // Key 1 with the NFS-e marked in the grid, read back as the screen's selection of notes.
    db::Query* selecionarNFSe();
    void Q_NFSeAfterOpen(db::DataSet& DataSet);

    ui::TabSheet* TabSheetNFSe = nullptr;
    ui::data::Grid* GridNFSe = nullptr;
    ui::data::GridDBTableView* DBTVNFSe = nullptr;
    db::Query* Q_NFSe = nullptr;
    db::DataSource* DS_NFSe = nullptr;

private:
    std::unique_ptr<db::Query> consulta_;
    std::unique_ptr<db::DataSource> fonte_;
};

} // namespace EDoc

// The notes under a VELTA.CLAUSULA_IN key (parameter ID_NOTA_FISCAL).
extern const char* const SQL_eDoc_NFSe;
