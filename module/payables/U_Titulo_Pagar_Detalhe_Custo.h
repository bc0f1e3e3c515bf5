#pragma once
// TF_Titulo_Pagar_Detalhe_Custo ("Distribuição Financeira"): one row of a
// payable title's cost distribution (value, cost object, budget account or,
// under the unified chart, ledger account, note and accounting history). It
// has no dataset of its own: its controls are bound to the title screen's
// data sources and edit that screen's current cost row, handed over with
// NovoRegistro, AlteraRegistro or ExcluiRegistro. The title screen checks the
// row before it is posted.
#include <memory>

#include "framework/DetalheCustoBase.h"
#include "framework/DonoCustos.h"
#include "db/query.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_Titulo_Pagar_Detalhe_Custo : public TF_DetalheCustoBase {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe_Custo", TF_DetalheCustoBase)
public:
    TF_Titulo_Pagar_Detalhe_Custo(ui::Component* AOwner, custos::DonoCusto* dono);
    ~TF_Titulo_Pagar_Detalhe_Custo() override;

    ui::data::DBEdit* DBEdit1 = nullptr;   // VALOR
    ui::data::DBEdit* DBEdit2 = nullptr;   // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_ObjetoCusto = nullptr;
    ui::data::DBEdit* DBEdit3 = nullptr;   // CODIGO_EMPENHO
    ui::SpeedButton* b_Empenho = nullptr;
    ui::Label* L_Conta_Contabil = nullptr;
    ui::data::DBMemo* DBMemo1 = nullptr;   // OBSERVACAO
    ui::Panel* PanelHistorico = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;   // CODIGO_HISTORICO
    ui::SpeedButton* b_Historico = nullptr;
    ui::data::DBText* DBText_Historico = nullptr;
    ui::data::DBText* DBText11 = nullptr;  // "Distribuído"
    ui::Label* DBText12 = nullptr;         // "A Distribuir", written by the title screen

    // Reopens Q_ContaContabil for the code and the title's company and sets
    // the cost-object input (filled and locked, free, or cleared and locked).
    void verifica_conta_contabil(double codigo_empenho) override;

    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void B_GravaClick(ui::Component* Sender) override;
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit3Exit(ui::Component* Sender);
    void DBEdit4Exit(ui::Component* Sender);
    void b_ObjetoCustoClick(ui::Component* Sender);
    void b_EmpenhoClick(ui::Component* Sender);
    void b_HistoricoClick(ui::Component* Sender);

protected:
    // A row the system wrote (ORIGEM "A") keeps its cost object locked.
    void TravaObjetoCusto(bool trava) override;

private:
    bool origemAutomatica();
    void mostraConta(bool exigeVinculo);
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;
