#pragma once
// TF_NotasEntradaDetalheItemObjetoCustoDetalhe: one row of an invoice item's
// financial distribution (budget account or, under the unified chart, ledger
// account; cost object; value; the odometer for fuel). It has no dataset of
// its own: its controls are bound to the owner's data sources and it edits
// the owner's current row, which the owner hands over with AlteraRegistro.
// It checks each code when the user leaves its edit, fills the descriptions
// and keeps the owner's totals on display.
#include <memory>

#include "framework/DetalheCustoBase.h"
#include "DonoCustos.h"
#include "db/query.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe : public TF_DetalheCustoBase {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheItemObjetoCustoDetalhe", TF_DetalheCustoBase)
public:
    TF_NotasEntradaDetalheItemObjetoCustoDetalhe(ui::Component* AOwner, custos::DonoCusto* dono);
    ~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() override;

    ui::Label* Label_Valor = nullptr;
    ui::data::DBEdit* DBEdit3 = nullptr;   // VALOR
    ui::data::DBEdit* DBEdit2 = nullptr;   // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;   // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto_custo = nullptr;
    ui::Label* Label_Distribuido = nullptr;
    ui::data::DBText* DBText_Distribuido = nullptr;
    ui::Label* Label_ADistribuir = nullptr;
    ui::data::DBText* DBText_ADistribuir = nullptr;
    ui::GroupBox* GroupBox_Frotas = nullptr;
    ui::Label* Label_Combustivel = nullptr;
    ui::data::DBText* DBText_Combustivel = nullptr;
    ui::Label* Label_Km = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;   // KM_ATUAL

    // Reopens Q_ContaContabil for the code and the owner's company, puts the
    // row in edit and sets the cost-object input: the account's only cost
    // object filled and locked, free, or cleared and locked.
    void verifica_conta_contabil(double codigo_empenho) override;
    // Reopens the owner's totals.
    void Atualiza_Valores();
    // True when the row's material is fuel for the owner's company.
    bool MaterialCombustivel();

    void FormShow(ui::Component* Sender) override;
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit3Exit(ui::Component* Sender);
    void b_empenhoClick(ui::Component* Sender);
    void b_objeto_custoClick(ui::Component* Sender);
    void DBEdit2KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
    void DBEdit1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);

protected:
    // The cost-object edit turns read-only and its button disabled.
    void TravaObjetoCusto(bool trava) override;
};

extern TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe;
