#pragma once
// What the list screens of both families build and do alike: the pop-up menu
// with its six commands, the tool bar bindings, the menu following the buttons
// and the listing of the screen's grid.
#include <string>

#include "Construcao.h"
#include "PedidoListagem.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

// Clicks a toolbar button from its menu item when the button is enabled.
void ClicaBotao(ui::SpeedButton* botao);

namespace lista {

// PopupMenu1 with its six commands (Novo1 ... Sair1) bound to their handlers;
// the screen adds its own items and installs the menu.
template <class Tela>
void CriaMenu(Tela& t) {
    t.PopupMenu1 = new ui::PopupMenu(&t);
    t.PopupMenu1->setName("PopupMenu1");
    t.Novo1 = construcao::Item(t.PopupMenu1, "Novo1", "&Novo", "Ins");
    t.Altera1 = construcao::Item(t.PopupMenu1, "Altera1", "&Altera", "Alt+Enter");
    t.Exclui1 = construcao::Item(t.PopupMenu1, "Exclui1", "&Exclui", "Ctrl+Del");
    t.Filtro1 = construcao::Item(t.PopupMenu1, "Filtro1", "&Filtro", "Ctrl+F");
    t.Imprime1 = construcao::Item(t.PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
    t.Sair1 = construcao::Item(t.PopupMenu1, "Sair1", "&Sair", "Alt+F4");
    construcao::AoClicar(t.Novo1, &t, &Tela::Novo1Click);
    construcao::AoClicar(t.Altera1, &t, &Tela::Altera1Click);
    construcao::AoClicar(t.Exclui1, &t, &Tela::Exclui1Click);
    construcao::AoClicar(t.Filtro1, &t, &Tela::Filtro1Click);
    construcao::AoClicar(t.Imprime1, &t, &Tela::Imprime1Click);
    construcao::AoClicar(t.Sair1, &t, &Tela::Sair1Click);
}

// The tool bar commands every list binds (B_Novo stays for the screen).
template <class Tela>
void LigaBotoes(Tela& t) {
    construcao::AoClicar(t.B_Altera, &t, &Tela::B_AlteraClick);
    construcao::AoClicar(t.B_Exclui, &t, &Tela::B_ExcluiClick);
    construcao::AoClicar(t.B_Filtro, &t, &Tela::B_FiltroClick);
    construcao::AoClicar(t.B_Print, &t, &Tela::B_PrintClick);
    construcao::AoClicar(t.B_Sair, &t, &Tela::B_SairClick);
}

// The menu items follow their buttons' enabled state.
template <class Tela>
void AcompanhaBotoes(Tela& t) {
    t.Novo1->setEnabled(t.B_Novo->enabled());
    t.Altera1->setEnabled(t.B_Altera->enabled());
    t.Exclui1->setEnabled(t.B_Exclui->enabled());
}

// The listing of the screen's grid: the data grid, else the table view, else
// the banded view; nothing without any of them.
template <class Tela>
void ImprimeGrade(Tela& t, const std::string& titulo, bool listagem5) {
    PedidoListagem pedido;
    pedido.Tela = &t;
    pedido.Listagem5 = listagem5;
    pedido.Titulo = titulo;
    if (t.Grid) pedido.Grid = t.Grid;
    else if (t.cxGridTV) pedido.cxGridTV = t.cxGridTV;
    else if (t.cxGridBandTV) pedido.cxGridBandTV = t.cxGridBandTV;
    else return;
    ExecutaListagem(pedido);
}

} // namespace lista
