#pragma once
// TF_Single_Form: the plain dialog of the "2" family (a toolbar with the close
// button, Esc closes, Enter advances).
#include "C_Global_Form.h"
#include "Construcao.h"

namespace dialogo {

// The close command of a plain dialog: B_Sair on the tool bar (hint `dica`),
// the Esc item Sair1 (caption `captionItem`) of PopupMenu3 that clicks it, and
// the form's create and key-press handlers.
template <class Tela>
void MontaSaida(Tela& t, const std::string& dica, const std::string& captionItem) {
    t.B_Sair = construcao::BotaoComDica(&t, t.ToolBar1, "B_Sair", "&Sair", dica);
    construcao::AoClicar(t.B_Sair, &t, &Tela::B_SairClick);

    t.PopupMenu3 = new ui::PopupMenu(&t);
    t.PopupMenu3->setName("PopupMenu3");
    t.Sair1 = construcao::Item(t.PopupMenu3, "Sair1", captionItem, "Esc");
    construcao::AoClicar(t.Sair1, &t, &Tela::Sair1Click);
    t.setPopupMenu(t.PopupMenu3);

    construcao::Liga(t.OnCreate, &t, &Tela::FormCreate);
    construcao::AoTeclar(&t, &Tela::FormKeyPress);
}

} // namespace dialogo

class TF_Single_Form : public TF_Global_Form {
    VELTA_UI_CLASS("TF_Single_Form", TF_Global_Form)
public:
    explicit TF_Single_Form(ui::Component* AOwner = nullptr);

    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;
    ui::MenuItem* Sair1 = nullptr;

    // Processes the pending window messages.
    virtual void FormCreate(ui::Component* Sender);
    // Enter advances to the next control; in a data grid it steps the column.
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    // Clicks B_Sair.
    virtual void Sair1Click(ui::Component* Sender);
};
