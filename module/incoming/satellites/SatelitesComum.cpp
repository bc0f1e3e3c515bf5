/*
 * Shared helpers for item screens that edit a dataset row through data-bound controls. The writers
 * look each field up by name and do nothing when the row lacks it. The layout functions create a
 * control under the given owner and parent, bind it to a field and return it for the screen to
 * wire. A search shows the dialog, writes the chosen value and leaves any check of it to the
 * caller.
 */
#include "SatelitesComum.h"

#include "framework/Construcao.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/utf.h"
#include "db/field.h"
#include "ui/application.h"

namespace satelites {

void Poe(db::DataSet& d, std::string_view campo, double valor) {
    if (db::Field* f = d.findField(campo)) f->setAsFloat(valor);
}

// Exact comparison: a Null read as 0 and computed as 0 is not written, while 0 to 12.5 is.
void Atualiza(db::DataSet& d, std::string_view campo, double antes, double depois) {
    if (antes != depois) Poe(d, campo, depois);
}

// Empty text is stored as Null, so a later isNull test sees the value as not given.
void PoeTexto(db::DataSet& d, std::string_view campo, const std::string& valor) {
    if (db::Field* f = d.findField(campo)) {
        if (valor.empty())
            f->clear();
        else
            f->setAsString(valor);
    }
}

void Limpa(db::DataSet& d, std::string_view campo) {
    if (db::Field* f = d.findField(campo)) f->clear();
}

void Liga(ui::Control* c, bool ligado, ui::Color desligada) {
    if (c == nullptr) return;
    c->setEnabled(ligado);
    c->setColor(ligado ? ui::clWindow : desligada);
}

// Only the read-only state and colour change; the edit stays enabled and can still take focus.
void Editavel(ui::data::DBEdit* e, bool editavel) {
    if (e == nullptr) return;
    e->setReadOnly(!editavel);
    e->setColor(editavel ? ui::clWindow : ui::clMenu);
}

void Erro(const std::string& texto) {
    ui::application().messageBox(texto, "Erro", ui::MB_OK | ui::MB_ICONERROR);
}

core::Variant PesquisaGlobal(const std::string& sql, int resultado, int padrao, const std::string& ordem) {
    // The dialog is created on first use and kept in its global for later searches.
    if (F_PesquisaGlobal5 == nullptr) ui::application().createForm(F_PesquisaGlobal5);
    return F_PesquisaGlobal5->Open(sql, resultado, padrao, 1, pgWordSearch, ordem);
}

ui::data::DBEdit* Campo(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& rotulo, const std::string& campo, int x, int y, int largura) {
    auto* l = construcao::Cria<ui::Label>(dono, pai, "Label_" + nome, rotulo);
    // The label gets at least 90 pixels, so an edit 60 wide can still carry a longer caption.
    l->setBounds(x, y, largura < 90 ? 90 : largura, 14);
    auto* e = construcao::Cria<ui::data::DBEdit>(dono, pai, nome);
    e->setBounds(x, y + 16, largura, 21);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(campo);
    return e;
}

ui::SpeedButton* BotaoBusca(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                            ui::data::DBEdit* ao_lado) {
    auto* b = construcao::Botao(dono, pai, nome, "...");
    // Placed from the edit's bounds, so the edit must already have its own: left 12 and width 90
    // put the button at 104.
    b->setBounds(ao_lado->left() + ao_lado->width() + 2, ao_lado->top(), 22, 21);
    return b;
}

ui::data::DBText* Descricao(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                            const std::string& campo, int x, int y, int largura) {
    auto* t = construcao::Cria<ui::data::DBText>(dono, pai, nome);
    // The 19 puts the text 3 pixels below the top of an edit laid out with the same y.
    t->setBounds(x, y + 19, largura, 14);
    t->setDataSource(fonte);
    t->setDataField(campo);
    return t;
}

bool Busca(ui::data::DBEdit* edit, db::DataSet& d, const Pesquisador& pesquisa, const std::string& sql, int resultado,
           int padrao, const std::string& ordem, std::initializer_list<const char*> campos) {
    if (edit->canFocus()) edit->setFocus();
    const core::Variant v = pesquisa(sql, resultado, padrao, ordem);
    if (v.isNull()) return false;
    // The row enters edit only after a value was chosen.
    if (!d.isEditing()) d.edit();
    for (const char* c : campos) PoeTexto(d, c, v.toString());
    return true;
}

void AoF3(ui::data::DBEdit* e, std::function<void(ui::Component*)> pesquisa) {
    // Replaces any OnKeyDown handler the edit had.
    e->OnKeyDown = [pesquisa = std::move(pesquisa)](ui::Component* s, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) pesquisa(s);
    };
}

} // namespace satelites
