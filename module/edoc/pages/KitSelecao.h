#pragma once
// What the pages of the e-document screen share about their lists: the
// toolkit grid of a tab with its selection column, the money format of a
// list, the SEL of a row, the selection read from a grid and the check of a
// selection before its billing is undone.
#include <initializer_list>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "edoc/PaginaEDoc.h"
#include "ui/comctrls.h"
#include "ui/data/gridview.h"

namespace EDocPagina {

// A column of a list: field, title, width.
struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
};

// The tab of a page on the screen's page control.
ui::TabSheet* criaAba(EDoc::TelaEDoc& tela, const char* nome, const char* caption);

// A toolkit grid filling `aba`, its view `visao` on `fonte`, with the
// selection column "SEL" (1 ticked, 0 not) before `colunas` (read-only).
ui::data::Grid* criaGrade(EDoc::TelaEDoc& tela, ui::TabSheet* aba, const char* nome, const char* visao,
                          db::DataSource* fonte, std::initializer_list<Coluna> colunas,
                          ui::data::GridDBTableView*& vista);

// Every list shows its money in the Brazilian format: a number named as a
// value or total ("VALOR_TOTAL", "VL_ICMS", "TOTAL_NOTA") without a format of its own.
// The first column of the first row of a statement with one bound value, on
// the module's connection; Null without a row.
core::Variant valorDe(const char* sql, const char* parametro, const core::Variant& valor);
void formataValores(db::DataSet& lista);
// The named columns as "#,0.00".
void formataValores(db::DataSet& lista, std::initializer_list<const char*> campos);

// The row's SEL set to `valor`, posted into the cache.
void defineSel(db::DataSet& lista, int valor);

// Selects by the grid's records in display order: `coluna` is the grid
// column read, `campo` the list's field located; the list is reopened first
// when `reabrir`.
void marcarPorGrade(db::Query* lista, ui::data::GridDBTableView* grade, const std::string& coluna,
                    const std::string& campo, EDoc::Marca m, bool reabrir);

// The values of a grid column on the records whose SEL reads "1", in display
// order; `outros` receives the display text of `outraColuna` of each.
std::vector<core::Variant> selecionados(ui::data::GridDBTableView* grade, const std::string& coluna,
                                        const std::string& outraColuna = {},
                                        std::vector<std::string>* outros = nullptr);

// VELTA.CLAUSULA_IN key 1 emptied and filled with the `coluna` of the grid's
// records whose SEL reads "1".
void selecionarPorGrade(ui::data::GridDBTableView* grade, const std::string& coluna);

// The billing-undo check of a selection: a row may be undone in typing, with
// a billed order on its outgoing note, imported from a third party or a
// redelivery; otherwise (or with no row) the warning, which names the page's
// documents by `tipo` ("CTe", "MDFe", or none for notes), and an abort. The
// selection is left on its first row.
void verificaSelecaoFaturamento(db::DataSet& notas, const char* tipo);

} // namespace EDocPagina
