#pragma once
// The NF-e page of the e-document screen ("NFe"): the one note the screen is
// opened on. The screen lays its note view on the page's tab (the list, the
// access key with its menu, the cancellation group); the page answers the
// buttons: its note into the selection, the send, resolve, cancellation and
// voiding the screen's operations bind, the notes' outputs, the NF-e service
// status and modes.
#include "db/datasource.h"
#include "db/query.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/menus.h"

namespace EDoc {

class PaginaNFe : public PaginaNotas {
public:
    // The page keeps the list of the note (Q_NFe, on the module's connection,
    // its SQL text `sql`) and its data source DS_NFe.
    PaginaNFe(TelaEDoc& tela, NotasEDoc& notas, const char* sql);

    // The tab with the note view: the access key with its menu, the list of
    // the note (its columns in kColunasNFe), the cancellation group and the
    // key's panel of an entry that shows it.
    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetNFe; }
    db::Query* lista() const override { return Q_NFe; }
    // One note: the selection buttons leave it as it is.
    void marcar(Marca) override {}
    // The note of the list, when there is one.
    void inserirNotasSelecionadas() override;
    // Nothing changes when the user turns to the page.
    void aoMostrar() override {}

    ui::TabSheet* TabSheetNFe = nullptr;
    ui::data::DBGrid* DBGridNFe = nullptr;
    ui::Panel* Panel4 = nullptr;
    ui::Label* LblChave = nullptr;
    ui::data::DBText* DBText4 = nullptr;
    ui::PopupMenu* PopupMenuChave = nullptr;
    ui::MenuItem* CopiarChaveAcesso1 = nullptr;
    ui::GroupBox* GroupCancelamento = nullptr;
    ui::Label* LblProtocoloCancelamento = nullptr;
    ui::data::DBText* DBTextProtocoloCancelamento = nullptr;
    db::Query* const Q_NFe = &lista_;
    db::DataSource* const DS_NFe = &fonte_;

private:
    db::Query lista_;
    db::DataSource fonte_;
};

} // namespace EDoc
