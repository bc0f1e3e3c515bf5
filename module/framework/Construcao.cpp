/*
 * Builds the recurring pieces of a screen in code: controls are created through Cria, which sets
 * owner, name and parent, and then get their fixed look, bounds and data binding before the
 * pointer is returned. Pagina and Item attach their objects by other calls, and Tela only adjusts
 * a form that exists already. `dono` owns what is created, so callers keep the pointers for
 * further set-up and do not delete them. No event is bound here; a screen does that afterwards
 * with AoClicar and its companions.
 */
#include "Construcao.h"

#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"

namespace construcao {

// The size is that of the client area, so the title bar and borders come on top of `largura` and
// `altura`, and controls can be laid out against these numbers directly.
void Tela(ui::Form& tela, const std::string& nome, const std::string& caption, int largura, int altura) {
    tela.setName(nome);
    tela.setCaption(caption);
    tela.setPosition(ui::Position::ScreenCenter);
    tela.setClientWidth(largura);
    tela.setClientHeight(altura);
}

// The empty caption keeps text from showing behind the tool bar placed on the panel. BarraDialogo
// counts on the height of 44.
ui::Panel* PainelFerramentas(ui::Component* dono, ui::WinControl* pai, const std::string& nome) {
    auto* p = Cria<ui::Panel>(dono, pai, nome);
    p->setAlign(ui::Align::Top);
    p->setBevelOuter(ui::BevelCut::None);
    p->setCaption("");
    p->setHeight(44);
    return p;
}

// The name is fixed, so two bars made for the same owner would both be called "ToolBar1".
ui::ToolBar* BarraFerramentas(ui::Component* dono, ui::WinControl* pai, bool botoesGrandes) {
    auto* t = Cria<ui::ToolBar>(dono, pai, "ToolBar1");
    t->setAlign(ui::Align::Client);
    t->setFlat(true);
    t->setShowCaptions(true);
    if (botoesGrandes) {
        // A height of 40 fits the 42 that BarraDialogo leaves for the bar: 44 of panel less 2 of
        // bevel.
        t->setButtonWidth(60);
        t->setButtonHeight(40);
    }
    return t;
}

ui::SpeedButton* Botao(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption) {
    auto* b = Cria<ui::SpeedButton>(dono, pai, nome, caption);
    b->setFlat(true);
    return b;
}

ui::SpeedButton* BotaoComDica(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              const std::string& caption, const std::string& dica) {
    auto* b = Cria<ui::SpeedButton>(dono, pai, nome, caption);
    b->setHint(dica);
    b->setShowHint(true);
    b->setFlat(true);
    return b;
}

ui::ToolButton* Separador(ui::Component* dono, ui::WinControl* pai, const std::string& nome) {
    auto* t = Cria<ui::ToolButton>(dono, pai, nome);
    t->setStyle(ui::ToolButton::Style::Separator);
    t->setWidth(8);
    return t;
}

ui::data::DBGrid* GradeConsulta(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                                db::DataSource* fonte) {
    auto* g = Cria<ui::data::DBGrid>(dono, pai, nome);
    g->setAlign(ui::Align::Client);
    g->setReadOnly(true);
    g->setTabStop(true);
    g->setDataSource(fonte);
    return g;
}

// Nests the parts from the outside in: the panel at the top of the form, the bevel along its
// bottom edge, an inner panel in the rest and the tool bar filling that one. The inner panel keeps
// the bar from covering the line. The tuple follows the same order, which callers unpack by
// position.
std::tuple<ui::Panel*, ui::Bevel*, ui::Panel*, ui::ToolBar*> BarraDialogo(ui::Form& tela) {
    ui::Panel* painel = PainelFerramentas(&tela, &tela, "Panel_ToolBar");

    auto* linha = Cria<ui::Bevel>(&tela, painel, "Bevel_Panel");
    linha->setAlign(ui::Align::Bottom);
    linha->setShape(ui::Bevel::Shape::BottomLine);
    linha->setHeight(2);

    auto* topo = Cria<ui::Panel>(&tela, painel, "Panel_TopToolBar");
    topo->setAlign(ui::Align::Client);
    topo->setBevelOuter(ui::BevelCut::None);
    topo->setCaption("");

    return {painel, linha, topo, BarraFerramentas(&tela, topo, true)};
}

// An empty `atalho` takes the addItem form without a shortcut, so textToShortCut is never given an
// empty text.
ui::MenuItem* Item(ui::PopupMenu* menu, const std::string& nome, const std::string& caption,
                   const std::string& atalho) {
    return atalho.empty() ? menu->addItem(nome, caption) : menu->addItem(nome, caption, ui::textToShortCut(atalho));
}

// `y` is the top of the label, not of the edit. With y = 10 the label spans 10 to 24 and the edit
// 26 to 47, so a field takes 37 in height. Without a label the edit still goes to y + 16, which
// keeps it level with labelled neighbours given the same `y`.
ui::data::DBEdit* CampoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              const std::string& rotulo, db::DataSource* fonte, const std::string& campo, int x,
                              int y, int largura, int larguraRotulo) {
    if (!rotulo.empty()) Rotulo(dono, pai, "Label_" + nome, rotulo, x, y, larguraRotulo > 0 ? larguraRotulo : largura);
    auto* e = Cria<ui::data::DBEdit>(dono, pai, nome);
    e->setBounds(x, y + 16, largura, 21);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(campo);
    return e;
}

ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption, int x,
                  int y, int largura) {
    auto* l = Cria<ui::Label>(dono, pai, nome, caption);
    l->setBounds(x, y, largura, 14);
    return l;
}

// Here `y` is the top of the text itself, as in MemoLigado; to stand level with a CampoLigado
// edit, pass that field's `y` plus 16.
ui::data::DBText* TextoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                              db::DataSource* fonte, const std::string& campo, int x, int y, int largura,
                              int altura) {
    auto* t = Cria<ui::data::DBText>(dono, pai, nome);
    t->setBounds(x, y, largura, altura);
    t->setDataSource(fonte);
    t->setDataField(campo);
    return t;
}

ui::CheckBox* Caixa(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption,
                    int x, int y, int largura) {
    auto* c = Cria<ui::CheckBox>(dono, pai, nome, caption);
    c->setBounds(x, y, largura, 17);
    return c;
}

// Cria is not used because the sheet joins its page control through setPageControl rather than
// setParent.
ui::TabSheet* Pagina(ui::Component* dono, ui::PageControl* paginas, const std::string& nome,
                     const std::string& caption) {
    auto* t = new ui::TabSheet(dono);
    t->setName(nome);
    t->setCaption(caption);
    t->setPageControl(paginas);
    return t;
}

// Uses the same 16 offset as CampoLigado, so both line up in a row, but the label is created even
// when `rotulo` is empty. `fonte` is the row being edited and `lista` only supplies the choices,
// so `lista` needs its own data set with both `chave` and `texto` in it.
ui::data::DBLookupComboBox* ComboLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                                        const std::string& rotulo, db::DataSource* fonte, const std::string& campo,
                                        db::DataSource* lista, const std::string& chave, const std::string& texto,
                                        int x, int y, int largura) {
    Cria<ui::Label>(dono, pai, "Label_" + nome, rotulo)->setBounds(x, y, largura, 14);
    auto* c = Cria<ui::data::DBLookupComboBox>(dono, pai, nome);
    c->setBounds(x, y + 16, largura, 21);
    c->setDataSource(fonte);
    c->setDataField(campo);
    c->setListSource(lista);
    c->setKeyField(chave);
    c->setListField(texto);
    return c;
}

ui::data::DBMemo* MemoLigado(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                             db::DataSource* fonte, const std::string& campo, int x, int y, int largura, int altura) {
    auto* m = Cria<ui::data::DBMemo>(dono, pai, nome);
    m->setBounds(x, y, largura, altura);
    m->setDataSource(fonte);
    m->setDataField(campo);
    return m;
}

} // namespace construcao
