#pragma once
// What the item screens that edit a row of the invoice header's datasets
// share: writing the row's numbers, the colours of the tax edits,
// the error box, the search dialog and the layout of a labelled edit.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/variant.h"
#include "db/dataset.h"
#include "db/datasource.h"
#include "ui/data/dbcontrols.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

namespace satelites {

// The row is read through framework/CamposLinha.h (campos::numero, campos::texto).

// Writes when the row has the field; a missing field is skipped.
void Poe(db::DataSet& d, std::string_view campo, double valor);
// Writes only when the value changed, so an unchanged Null stays Null.
void Atualiza(db::DataSet& d, std::string_view campo, double antes, double depois);
void PoeTexto(db::DataSet& d, std::string_view campo, const std::string& valor);
void Limpa(db::DataSet& d, std::string_view campo);

// A tax edit on or off: enabled in window colour, or disabled in `desligada`.
void Liga(ui::Control* c, bool ligado, ui::Color desligada = ui::clInactiveBorder);
// An edit the user may type in (window colour) or read only (menu colour).
void Editavel(ui::data::DBEdit* e, bool editavel);

// An error box with an OK button.
void Erro(const std::string& texto);

// The search dialog: SQL, result column, default search column, order column.
// Null when the user cancels.
using Pesquisador = std::function<core::Variant(const std::string& sql, int resultado, int padrao,
                                                const std::string& ordem)>;
// The global search dialog with word search and operator 1.
core::Variant PesquisaGlobal(const std::string& sql, int resultado, int padrao, const std::string& ordem);
// A search button's work: the focus to the edit, the dialog, and the chosen
// value written into each of the fields (the row put into edit). False when
// the user cancels; the row is then left alone.
bool Busca(ui::data::DBEdit* edit, db::DataSet& d, const Pesquisador& pesquisa, const std::string& sql, int resultado,
           int padrao, const std::string& ordem, std::initializer_list<const char*> campos);
// F3 in the edit runs `pesquisa` with the edit as sender, also where the
// search button is disabled.
void AoF3(ui::data::DBEdit* e, std::function<void(ui::Component*)> pesquisa);

// A label with an edit below it, bound to the field, at (x, y).
ui::data::DBEdit* Campo(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& rotulo, const std::string& campo, int x, int y, int largura);
// The "..." search button to the right of an edit.
ui::SpeedButton* BotaoBusca(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                            ui::data::DBEdit* ao_lado);
// A data-bound description beside an edit or button.
ui::data::DBText* Descricao(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                            const std::string& campo, int x, int y, int largura);

} // namespace satelites
