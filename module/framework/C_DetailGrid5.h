#pragma once
// TF_DetailGrid5: the detail screen of the "5" family: the protocol of
// TF_DetailGrid2 with translated confirmations, a delete that may take its
// answer from the caller, and the consultation that gives each command its own
// state back.
#include <functional>
#include <string>

#include "C_DetailGrid2.h"

class TF_DetailGrid5 : public detalhe::TelaDetalhe {
    VELTA_UI_CLASS("TF_DetailGrid5", detalhe::TelaDetalhe)
public:
    explicit TF_DetailGrid5(ui::Component* AOwner = nullptr);
    ~TF_DetailGrid5() override;

    // Controls: those of detalhe::TelaDetalhe, the tool bar's separators and the texts.
    ui::ToolButton* ToolButton1 = nullptr;
    ui::ToolButton* ToolButton2 = nullptr;
    ui::LangTexts* siLang_F_DetailGrid5 = nullptr;
    // Fields: detalhe::EstadoDetalhe.

    // Entry points of the dataset's owner (AlteraRegistro in detalhe::TelaDetalhe).
    void NovoRegistro(db::Query*& MTable);
    void ConsultaRegistro(db::Query*& MTable);
    // Asks IDS_0 when Pergunta, else takes Retorno (mrYes 6, mrNo 7) as the answer.
    void ExcluiRegistro(db::Query*& MTable, bool Pergunta, int Retorno);

    // Operations (Altera, Cancela and ExecutaOnExit in detalhe::TelaDetalhe).
    void Novo();
    void Grava();

    // Published handlers (the others in detalhe::TelaDetalhe).
    virtual void FormCreate(ui::Component* Sender);
    virtual void FormShow(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void B_NovoClick(ui::Component* Sender);
    virtual void B_GravaClick(ui::Component* Sender);
    // Sorts the grid's dataset by the clicked column.
    virtual void CliqueTitulo(ui::data::Column* Column);
};
