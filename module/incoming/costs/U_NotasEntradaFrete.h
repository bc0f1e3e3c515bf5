#pragma once
// TF_NotasEntradaFrete: one freight link of a freight invoice (the invoice
// whose freight it carries). The user gives the other invoice's supplier and
// number; saving finds that invoice's key. It has no dataset of its own: its
// controls are bound to the owner's data source of the links.
#include "framework/C_DetailGrid2.h"
#include "DonoCustos.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaFrete : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_NotasEntradaFrete", TF_DetailGrid2)
public:
    TF_NotasEntradaFrete(ui::Component* AOwner, custos::DonoLinha* dono);
    ~TF_NotasEntradaFrete() override;

    ui::Panel* Panel1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;   // CODIGO_FORNECEDOR
    ui::SpeedButton* b_fornecedor = nullptr;
    ui::data::DBText* DBText1 = nullptr;   // RAZAO_SOCIAL
    ui::Label* Label2 = nullptr;
    ui::data::DBEdit* DBEdit2 = nullptr;   // NOTA_ENTRADA

    // Writes the key of the invoice with the typed number, the link's
    // supplier and the owner's company into SEQUENCIAL_NOTA_ENTRADA. A number
    // that is no integer fails with the conversion error; no such invoice is
    // refused with a warning and the focus in the number edit.
    void ObtemSequencialNota();

    void B_GravaClick(ui::Component* Sender) override;
    void b_fornecedorClick(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);

private:
    db::DataSet& linha();
    custos::DonoLinha* dono_ = nullptr;
};

extern TF_NotasEntradaFrete* F_NotasEntradaFrete;

// The refusal of a link whose invoice is not found.
extern const char* const MsgNotaFreteNaoEncontrada;
