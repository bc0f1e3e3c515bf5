#pragma once
// TF_DetailGrid5: the detail screen of the "5" family: the protocol of
// TF_DetailGrid2 with translated confirmations, a delete that may take its
// answer from the caller, and the consultation that gives each command its own
// state back.
#include <functional>
#include <string>

#include "C_DetailGrid2.h"

class TF_DetailGrid5 : public ui::Form, public detalhe::EstadoDetalhe {
    VELTA_UI_CLASS("TF_DetailGrid5", ui::Form)
public:
    explicit TF_DetailGrid5(ui::Component* AOwner = nullptr);
    ~TF_DetailGrid5() override;

    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::ToolButton* ToolButton1 = nullptr;
    ui::SpeedButton* B_Grava = nullptr;
    ui::ToolButton* ToolButton2 = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Grava1 = nullptr;
    ui::MenuItem* N1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Adiciona1 = nullptr;
    ui::MenuItem* Modifica1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;
    ui::LangTexts* siLang_F_DetailGrid5 = nullptr;
    // Fields: detalhe::EstadoDetalhe.


    // Entry points of the dataset's owner.
    void NovoRegistro(db::Query*& MTable);
    void AlteraRegistro(db::Query*& MTable);
    void ConsultaRegistro(db::Query*& MTable);
    // Asks IDS_0 when Pergunta, else takes Retorno (mrYes 6, mrNo 7) as the answer.
    void ExcluiRegistro(db::Query*& MTable, bool Pergunta, int Retorno);

    // Operations.
    void Novo();
    void Grava();
    void Altera();
    void Cancela();
    void ExecutaOnExit();

    // Published handlers.
    virtual void FormCreate(ui::Component* Sender);
    virtual void FormShow(ui::Component* Sender);
    virtual void FormActivate(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void B_NovoClick(ui::Component* Sender);
    virtual void B_GravaClick(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);
    virtual void Novo1Click(ui::Component* Sender);
    virtual void Grava1Click(ui::Component* Sender);
    virtual void Sair1Click(ui::Component* Sender);
    // Sorts the grid's dataset by the clicked column.
    virtual void CliqueTitulo(ui::data::Column* Column);

private:
    friend struct detalhe::Protocolo;
    detalhe::Congelamento congelamento() { return {SavedObjects, SavedObjectsCount, *this}; }
    bool consultando_ = false;
};
