// The NF-e page of the e-document screen ("NFe"): its tab, on which the
// screen lays its note view, and the note it puts into the selection.
#include "edoc/pages/nfe/PaginaNFe.h"

#include "db/field.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/CamposLinha.h"
#include "routines/Funcoes.h"

namespace EDoc {

void PaginaNFe::montar() { TabSheetNFe = EDocPagina::criaAba(tela, "TabSheetNFe", "NFe"); }

void PaginaNFe::inserirNotasSelecionadas() {
    if (lista_.active() && !lista_.isEmpty())
        Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(lista_.fieldByName("ID_NOTA_FISCAL").value())));
}

} // namespace EDoc
