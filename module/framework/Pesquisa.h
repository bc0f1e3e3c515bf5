#pragma once
// What the global search dialogs (TF_PesquisaGlobal, TF_PesquisaGlobal2,
// TF_PesquisaGlobal5, TF_PesquisaGlobal5Report) build and run alike: the tool
// bar with OK and Cancela, the search panel with its column, operator and
// value fields and case modes, the grid's and the search's pop-up menus, the
// column list of a search, the title-click ordering of a wrapped statement
// and the accepted row's value.
#include <initializer_list>
#include <string>
#include <tuple>

#include "Construcao.h"
#include "ModoCaixa.h"
#include "core/variant.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace ui::data {
class Column;
}

namespace pesquisa {

// Panel_ToolBar and its ToolBar1 (buttons of the tool bar's own size) with
// "&OK" (B_OK) and "&Cancela" (B_Cancela), flat unless `planos` is false,
// bound to the dialog's handlers.
template <class Tela>
void CriaBarra(Tela& t, bool planos = true) {
    t.Panel_ToolBar = construcao::PainelFerramentas(&t, &t, "Panel_ToolBar");
    t.ToolBar1 = construcao::BarraFerramentas(&t, t.Panel_ToolBar, false);
    t.B_OK = construcao::Cria<ui::SpeedButton>(&t, t.ToolBar1, "B_OK", "&OK");
    t.B_Cancela = construcao::Cria<ui::SpeedButton>(&t, t.ToolBar1, "B_Cancela", "&Cancela");
    if (planos) {
        t.B_OK->setFlat(true);
        t.B_Cancela->setFlat(true);
    }
    construcao::AoClicar(t.B_OK, &t, &Tela::B_OKClick);
    construcao::AoClicar(t.B_Cancela, &t, &Tela::B_CancelaClick);
}

// The search panel Panel_Pesquisa (70 high, at the top) with Label_Campo,
// CB_Campo, Label_Operador, CB_Operador (the operators in the dialog's order),
// Label_Valor and E_Pesquisa (`larguraValor` wide).
std::tuple<ui::Panel*, ui::Label*, ui::ComboBox*, ui::Label*, ui::ComboBox*, ui::Label*, ui::Edit*>
CriaCampos(ui::Form& tela, std::initializer_list<const char*> operadores, int larguraValor);

// The case modes RB_Maiusculas (checked), RB_Minusculas and RB_Identico on the panel.
std::tuple<ui::RadioButton*, ui::RadioButton*, ui::RadioButton*> CriaModos(ui::Form& tela, ui::Panel* painel);

// PopupMenu1 of the result grid: OK1 (Enter), Cancela1 (Esc) and the search
// item (F3) bound to `buscar`; the dialog gives the menu to its grid.
template <class Tela, class Metodo>
ui::MenuItem* CriaMenuGrade(Tela& t, const std::string& nomeBusca, const std::string& captionBusca, Metodo buscar) {
    t.PopupMenu1 = new ui::PopupMenu(&t);
    t.PopupMenu1->setName("PopupMenu1");
    t.OK1 = construcao::Item(t.PopupMenu1, "OK1", "OK", "Enter");
    construcao::AoClicar(t.OK1, &t, &Tela::B_OKClick);
    t.Cancela1 = construcao::Item(t.PopupMenu1, "Cancela1", "Cancela", "Esc");
    construcao::AoClicar(t.Cancela1, &t, &Tela::B_CancelaClick);
    ui::MenuItem* busca = construcao::Item(t.PopupMenu1, nomeBusca, captionBusca, "F3");
    construcao::AoClicar(busca, &t, buscar);
    return busca;
}

// PopupMenu2 with its one Enter item bound to `localizar`, given to `alvo`.
template <class Tela, class Metodo>
ui::MenuItem* CriaMenuBusca(Tela& t, ui::Control* alvo, const std::string& nome, const std::string& caption,
                            Metodo localizar) {
    t.PopupMenu2 = new ui::PopupMenu(&t);
    t.PopupMenu2->setName("PopupMenu2");
    ui::MenuItem* item = construcao::Item(t.PopupMenu2, nome, caption, "Enter");
    construcao::AoClicar(item, &t, localizar);
    alvo->setPopupMenu(t.PopupMenu2);
    return item;
}

// What the search panel asks for: the column, the operator and the case mode.
struct Selecao {
    std::string campo;
    std::string operador;
    ModoCaixa modo = ModoCaixa::Maiusculas;
};
// Reads the panel; a clear error when no column or no operator is selected.
Selecao LeSelecao(const ui::ComboBox& campos, const ui::ComboBox& operadores, const ui::RadioButton& minusculas,
                  const ui::RadioButton& identico);
// The search of `selecao` with `texto` applied to `query` (see AplicaPesquisa).
void Aplica(db::Query& query, const Selecao& selecao, const std::string& texto);

// Lists the query's columns in `campos` and preselects the default column
// and operator (1-based; out of range selects nothing new).
void PreencheCampos(ui::ComboBox& campos, ui::ComboBox& operadores, db::Query& query, int DefaultField,
                    int DefaultOperator);

// Title click: the query reopened ordered by the column's field (nothing for
// a column without one).
void OrdenaPeloTitulo(db::Query& query, ui::data::Column* Column);

// Runs `corpo` on the dialog's query and closes the query afterwards, also
// when `corpo` fails.
template <class Corpo>
core::Variant ComConsulta(db::Query& query, Corpo corpo) {
    core::Variant resultado;
    try {
        resultado = corpo();
    } catch (...) {
        query.close();
        throw;
    }
    query.close();
    return resultado;
}

// Shows the dialog; with OK and a current row, the value of its column
// `ResultField` (1-based), else Null.
core::Variant ValorAceito(ui::Form& tela, db::Query& query, int ResultField);

} // namespace pesquisa
