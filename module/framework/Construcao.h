#pragma once
// Building blocks of the base screens' constructors: the form frame, the tool
// bar panel and its tool bar, speed buttons with or without a hint, tool bar
// separators, pop-up menu items, and the binding of a component's event to a
// handler of the screen. Every screen names, captions and binds its own
// components through these, so the families differ only where their texts do.
#include <functional>
#include <string>
#include <tuple>

#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class DBText;
}
namespace db {
class DataSource;
}

namespace construcao {

// A component owned by `dono`, named `nome` and placed on `pai`.
template <class T>
T* Cria(ui::Component* dono, ui::WinControl* pai, const std::string& nome) {
    auto* c = new T(dono);
    c->setName(nome);
    c->setParent(pai);
    return c;
}
// The same with a caption.
template <class T>
T* Cria(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption) {
    T* c = Cria<T>(dono, pai, nome);
    c->setCaption(caption);
    return c;
}

// The frame of a base screen: name, caption, centred on the screen, client size.
void Tela(ui::Form& tela, const std::string& nome, const std::string& caption, int largura, int altura);

// The panel across the top of a screen that holds its tool bar (44 high, no bevel).
ui::Panel* PainelFerramentas(ui::Component* dono, ui::WinControl* pai, const std::string& nome);
// The tool bar "ToolBar1" filling `pai`, flat with captions; `botoesGrandes`
// gives its buttons the 60 x 40 of the screens' command bars.
ui::ToolBar* BarraFerramentas(ui::Component* dono, ui::WinControl* pai, bool botoesGrandes);
// A flat speed button.
ui::SpeedButton* Botao(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption);
// A flat speed button that shows its hint.
ui::SpeedButton* BotaoComDica(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              const std::string& caption, const std::string& dica);
// A tool bar separator, 8 wide.
ui::ToolButton* Separador(ui::Component* dono, ui::WinControl* pai, const std::string& nome);
// A read-only data grid filling `pai`, over `fonte` (the result grid of a search).
ui::data::DBGrid* GradeConsulta(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                                db::DataSource* fonte);

// ---- Bound controls of the detail screens. Each takes the screen's row
// source `fonte` and the column it edits; `x`, `y` are the top left of the
// control with its label.

// A bound edit, 21 high, with its label "Label_<nome>" 16 above it when
// `rotulo` is not empty; the edit stops the tab. The label is as wide as the
// edit unless `larguraRotulo` is given.
ui::data::DBEdit* CampoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              const std::string& rotulo, db::DataSource* fonte, const std::string& campo, int x,
                              int y, int largura, int larguraRotulo = 0);
// A label, 14 high.
ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption, int x,
                  int y, int largura);
// A bound text (the read-only value of a column) at the given bounds.
ui::data::DBText* TextoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              db::DataSource* fonte, const std::string& campo, int x, int y, int largura,
                              int altura);
// A check box, 17 high.
ui::CheckBox* Caixa(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption,
                    int x, int y, int largura);
// A tab sheet added to the page control.
ui::TabSheet* Pagina(ui::Component* dono, ui::PageControl* paginas, const std::string& nome,
                     const std::string& caption);
// A bound lookup combo with its label "Label_<nome>" 16 above it: the row's
// `campo` takes the `chave` of a line of `lista`, which shows its `texto`.
ui::data::DBLookupComboBox* ComboLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                                        const std::string& rotulo, db::DataSource* fonte, const std::string& campo,
                                        db::DataSource* lista, const std::string& chave, const std::string& texto,
                                        int x, int y, int largura);
// A bound memo at the given bounds.
ui::data::DBMemo* MemoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                             db::DataSource* fonte, const std::string& campo, int x, int y, int largura, int altura);

// The tool bar of the plain dialogs: Panel_ToolBar with its bottom line
// Bevel_Panel, Panel_TopToolBar and ToolBar1 (large buttons).
std::tuple<ui::Panel*, ui::Bevel*, ui::Panel*, ui::ToolBar*> BarraDialogo(ui::Form& tela);

// A pop-up menu item with the shortcut written as text ("" for none).
ui::MenuItem* Item(ui::PopupMenu* menu, const std::string& nome, const std::string& caption,
                   const std::string& atalho = {});

// Binds a notify event (OnClick, OnDblClick, OnShow ...) to a handler of the
// screen; a virtual handler is called as overridden.
template <class Evento, class Tela, class Metodo>
void Liga(Evento& evento, Tela* tela, Metodo metodo) {
    evento = [tela, metodo](ui::Component* s) { std::invoke(metodo, tela, s); };
}
// The click of a button or menu item.
template <class Componente, class Tela, class Metodo>
void AoClicar(Componente* c, Tela* tela, Metodo metodo) {
    Liga(c->OnClick, tela, metodo);
}
// The form's key-press handler.
template <class Tela, class Metodo>
void AoTeclar(Tela* tela, Metodo metodo) {
    tela->OnKeyPress = [tela, metodo](ui::Component* s, ui::KeyChar& k) { std::invoke(metodo, tela, s, k); };
}
// The form's close handler.
template <class Tela, class Metodo>
void AoFechar(Tela* tela, Metodo metodo) {
    tela->OnClose = [tela, metodo](ui::Component* s, ui::CloseAction& a) { std::invoke(metodo, tela, s, a); };
}

} // namespace construcao
