#pragma once
// TF_NotasEntradaDetalheOutraTributacao ("Detalhes Imposto"): one other,
// mostly withheld, tax line of the invoice. The screen owns no dataset: its
// controls are bound to the header screen's DS_Outra_Tributacao and edit the
// current row of Q_Outra_Tributacao, which the header adds, changes and
// deletes through this screen.
#include "framework/C_DetailGrid2.h"
#include "db/datasource.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalhe;

class TF_NotasEntradaDetalheOutraTributacao : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheOutraTributacao", TF_DetailGrid2)
public:
    // `cabecalho` is the header screen whose DS_Outra_Tributacao the controls edit.
    TF_NotasEntradaDetalheOutraTributacao(ui::Component* AOwner, TF_NotasEntradaDetalhe* cabecalho);
    ~TF_NotasEntradaDetalheOutraTributacao() override;

    ui::Panel* PanelTopo = nullptr;
    ui::data::DBEdit* DBEdit5 = nullptr;          // CFOP
    ui::SpeedButton* btnNatureza = nullptr;
    ui::data::DBText* DBText1 = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;          // tax type
    ui::SpeedButton* b_imposto = nullptr;
    ui::data::DBText* DBText3 = nullptr;
    ui::Panel* PanelCodigoRetencao = nullptr;
    ui::data::DBEdit* DBEdit6 = nullptr;          // withholding code
    ui::SpeedButton* b_CodigoRetencao = nullptr;
    ui::data::DBText* DBText2 = nullptr;
    ui::Panel* PanelValores = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;          // base
    ui::data::DBEdit* DBEdit2 = nullptr;          // rate
    ui::data::DBEdit* DBEdit3 = nullptr;          // value
    ui::data::DBCheckBox* DBCheckBoxDestacado = nullptr;

    void FormShow(ui::Component* Sender) override;
    void DBEdit4Exit(ui::Component* Sender);
    void DBEdit5Exit(ui::Component* Sender);
    void DBEdit6Exit(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit2Exit(ui::Component* Sender);
    void b_impostoClick(ui::Component* Sender);
    void btnNaturezaClick(ui::Component* Sender);
    void b_CodigoRetencaoClick(ui::Component* Sender);

private:
    // Data-aware controls enabled (window colour) or disabled (menu colour),
    // the other commands enabled or disabled; "Sair" always enabled.
    void HabilitaCampos(bool habilita);
    db::DataSet& Linha() const;
    db::DataSet& Nota() const;
    TF_NotasEntradaDetalhe* cabecalho_ = nullptr;
};

extern TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao;
