#pragma once
// The NF-e page of the e-document screen ("NFe"): the one note the screen is
// opened on. The screen lays its note view on the page's tab (the list, the
// access key with its menu, the cancellation group); the page answers the
// buttons: its note into the selection, the send, resolve, cancellation and
// voiding the screen's operations bind, the notes' outputs, the NF-e service
// status and modes.
#include "db/query.h"
#include "edoc/pages/nfe/NotasEDoc.h"

namespace EDoc {

class PaginaNFe : public PaginaNotas {
public:
    // `lista`: the screen's list of the note (its Q_NFe).
    PaginaNFe(TelaEDoc& tela, NotasEDoc& notas, db::Query& lista) : PaginaNotas(tela, notas), lista_(lista) {}

    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetNFe; }
    db::Query* lista() const override { return &lista_; }
    // One note: the selection buttons leave it as it is.
    void marcar(Marca) override {}
    // The note of the list, when there is one.
    void inserirNotasSelecionadas() override;
    // Nothing changes when the user turns to the page.
    void aoMostrar() override {}

    ui::TabSheet* TabSheetNFe = nullptr;

private:
    db::Query& lista_;
};

} // namespace EDoc
