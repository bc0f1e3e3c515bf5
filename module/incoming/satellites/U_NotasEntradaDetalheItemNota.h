#pragma once
// TF_NotasEntradaDetalheItemNota: one free-description item of a producer
// note. The screen owns no dataset: its edits are bound to the data source of
// the header's description items and it edits that dataset's current row;
// its save posts, applies and commits the header's cached updates.
#include "framework/C_DetailGrid5.h"
#include "SatelitesComum.h"
#include "ui/comctrls.h"

class TF_NotasEntradaDetalheItemNota : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheItemNota", TF_DetailGrid5)
public:
    // `fonte` is the header's DS_ItemNotaServico.
    TF_NotasEntradaDetalheItemNota(ui::Component* AOwner, db::DataSource* fonte);
    ~TF_NotasEntradaDetalheItemNota() override;

    ui::Panel* Panel1 = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;   // description
    ui::data::DBEdit* DBEdit2 = nullptr;   // unit
    ui::SpeedButton* SpeedButton1 = nullptr;
    ui::data::DBText* DBText_Unidade = nullptr;
    ui::data::DBEdit* DBEdit3 = nullptr;   // quantity
    ui::data::DBEdit* DBEdit4 = nullptr;   // weight
    ui::data::DBEdit* DBEdit5 = nullptr;   // unit price
    ui::data::DBEdit* DBEdit_ValorTotal = nullptr;
    ui::data::DBEdit* DBEdit11 = nullptr;  // fiscal classification
    ui::SpeedButton* b_classificacao_fiscal = nullptr;
    ui::data::DBText* DBText_Classificacao = nullptr;

    ui::GroupBox* GroupBox1 = nullptr;     // "Tributação"
    ui::data::DBEdit* DBEdit12 = nullptr;  // NCM
    ui::data::DBText* txtCfop = nullptr;
    ui::PageControl* pcTrbutacao = nullptr;
    ui::TabSheet* tbsIcms = nullptr;
    ui::TabSheet* tbsIpi = nullptr;
    ui::TabSheet* tbsPisCofins = nullptr;
    ui::data::DBEdit* DBEdit9 = nullptr;   // ICMS CST
    ui::SpeedButton* SpeedButton2 = nullptr;
    ui::data::DBText* DBText_SituacaoIcms = nullptr;
    ui::data::DBEdit* DBEdit6 = nullptr;   // ICMS rate
    ui::data::DBEdit* DBEdit7 = nullptr;   // ICMS base reduction
    ui::data::DBEdit* Edt_IcmsDiferido = nullptr;
    ui::data::DBEdit* dbeValorIcms = nullptr;
    ui::data::DBEdit* DBEdit10 = nullptr;  // IPI CST
    ui::SpeedButton* SpeedButton3 = nullptr;
    ui::data::DBText* DBText_SituacaoIpi = nullptr;
    ui::data::DBEdit* DBEdit8 = nullptr;   // IPI rate
    ui::data::DBEdit* dbeValorIpi = nullptr;
    ui::data::DBEdit* dbeBaseCreditoPisCofins = nullptr;
    ui::SpeedButton* btnBaseCreditoPisCofins = nullptr;
    ui::data::DBText* DBText_BaseCredito = nullptr;
    ui::data::DBEdit* dbeTipoCreditoPisCofins = nullptr;
    ui::SpeedButton* btnTipoCreditoPisCofins = nullptr;
    ui::data::DBText* DBText_TipoCredito = nullptr;
    ui::data::DBEdit* dbeSituacaoTributariaPisCofins = nullptr;
    ui::SpeedButton* btnSituacaoTributariaPisCofins = nullptr;
    ui::data::DBText* DBText_SituacaoPisCofins = nullptr;
    ui::data::DBEdit* dbeBaseCalculoPisCofins = nullptr;
    ui::data::DBEdit* dbeAliquotaPis = nullptr;
    ui::data::DBEdit* dbeAliquotaCofins = nullptr;
    ui::data::DBEdit* dbeCreditoPresumidoPisCofins = nullptr;
    ui::data::DBEdit* dbeValorPis = nullptr;
    ui::data::DBEdit* dbeValorCofins = nullptr;

    // The header's right to change note values (quantity, weight, price).
    bool usuario_autorizado_alterar_notas = false;
    // The search dialog; tests put a script in its place.
    satelites::Pesquisador Pesquisa = satelites::PesquisaGlobal;

    void FormShow(ui::Component* Sender) override;
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit3Exit(ui::Component* Sender);  // also the weight and unit-price exits
    void DBEdit11Exit(ui::Component* Sender);
    void DBEdit9Exit(ui::Component* Sender);
    void DBEdit6Exit(ui::Component* Sender);  // also the deferred share's exit
    void DBEdit10Exit(ui::Component* Sender);
    void DBEdit8Exit(ui::Component* Sender);
    void dbeBaseCreditoPisCofinsExit(ui::Component* Sender);
    void dbeTipoCreditoPisCofinsExit(ui::Component* Sender);
    void dbeSituacaoTributariaPisCofinsExit(ui::Component* Sender);
    void dbeAliquotaPisExit(ui::Component* Sender);  // also the COFINS rate's exit
    void pcTrbutacaoChange(ui::Component* Sender);
    void SpeedButton1Click(ui::Component* Sender);
    void SpeedButton2Click(ui::Component* Sender);
    void SpeedButton3Click(ui::Component* Sender);
    void b_classificacao_fiscalClick(ui::Component* Sender);
    void btnBaseCreditoPisCofinsClick(ui::Component* Sender);
    void btnTipoCreditoPisCofinsClick(ui::Component* Sender);
    void btnSituacaoTributariaPisCofinsClick(ui::Component* Sender);

private:
    db::DataSet& linha();
    void HabilitaAliquotasPisCofins(double codigo);
    // Stores a searched value and runs the edit's exit step.
    void busca(ui::data::DBEdit* edit, const std::string& sql, int resultado, int padrao, const std::string& ordem,
               std::initializer_list<const char*> campos, void (TF_NotasEntradaDetalheItemNota::*saida)(ui::Component*));
    db::DataSource* fonte_ = nullptr;
};

extern TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota;
