#pragma once
// TF_NotasEntradaDetalheCusto: one row of an invoice's financial cost
// distribution (budget account or, under the unified chart, ledger account;
// cost object; ledger account; value). It has no dataset of its own: its
// controls are bound to the owner's data sources and it edits the owner's
// current row, handed over with NovoRegistro, AlteraRegistro or
// ExcluiRegistro. It checks each code when the user leaves its edit and fills
// the descriptions and the account.
#include <memory>

#include "framework/DetalheCustoBase.h"
#include "DonoCustos.h"
#include "db/query.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalheCusto : public TF_DetalheCustoBase {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheCusto", TF_DetalheCustoBase)
public:
    TF_NotasEntradaDetalheCusto(ui::Component* AOwner, custos::DonoCusto* dono);
    ~TF_NotasEntradaDetalheCusto() override;

    ui::Label* Label_Valor = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;   // VALOR
    ui::data::DBEdit* DBEdit2 = nullptr;   // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;   // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_ObjetoCusto = nullptr;
    ui::Panel* Panel_Conta = nullptr;
    ui::Label* Label_Conta = nullptr;
    ui::data::DBEdit* DBEdit3 = nullptr;   // CONTA
    ui::SpeedButton* b_ContaContabil = nullptr;
    ui::data::DBText* DBText_Conta = nullptr;
    ui::Label* Label_Distribuido = nullptr;
    ui::data::DBText* DBText_Distribuido = nullptr;
    ui::Label* Label_ADistribuir = nullptr;
    ui::data::DBText* DBText_ADistribuir = nullptr;

    // The ledger account of a budget account under the classic chart: the one
    // the budget account names, else its link's for the company and cost
    // object, else the account numbered like it.
    db::Query* Q_ConsultaConta = nullptr;
    // False until a show has run; the owner clears it before AlteraRegistro.
    // The exit checks do nothing while it is false.
    bool vchecaFormShow = false;

    // Reopens Q_ContaContabil, sets the row's CONTA to the code, puts the row
    // in edit and sets the cost-object input (filled and disabled, enabled, or
    // cleared and disabled).
    void verifica_conta_contabil(double codigo_empenho) override;

    void FormShow(ui::Component* Sender) override;
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit3Exit(ui::Component* Sender);
    void b_empenhoClick(ui::Component* Sender);
    void b_ObjetoCustoClick(ui::Component* Sender);
    void b_ContaContabilClick(ui::Component* Sender);
    void DBEdit2KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
    void DBEdit1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
    void DBEdit3KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);

private:
    // Q_ConsultaConta for the row; a found account goes to CONTA and is checked.
    void contaDoEmpenho();
    std::unique_ptr<db::Query> qConsultaConta_;
};

extern TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto;
