#pragma once
// TF_NotasEntradaDetalheTributacao: one main-tax line of the invoice (ICMS,
// IPI, PIS, COFINS or ISS). Its controls are bound to the header screen's
// ds_grid_tributacao and edit the current row of Q_Grid_Tributacao; only the
// observation can be changed. The header owns the screen.
#include "framework/C_DetailGrid5.h"
#include "db/datasource.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalheTributacao : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheTributacao", TF_DetailGrid5)
public:
    // `fonte` is the header's ds_grid_tributacao (null: bound later).
    explicit TF_NotasEntradaDetalheTributacao(ui::Component* AOwner, db::DataSource* fonte = nullptr);
    ~TF_NotasEntradaDetalheTributacao() override;

    ui::Panel* PnlTributacao = nullptr;
    ui::data::CxDBRadioGroup* cxDBRadioGroup1 = nullptr;   // tax kind
    ui::data::CxDBRadioGroup* cx = nullptr;                // tributation kind ("Tipo")
    ui::data::DBEdit* DBEdit6 = nullptr;                   // BASE_CALCULO
    ui::data::DBEdit* DBEdit7 = nullptr;                   // ALIQUOTA
    ui::data::DBEdit* DBEdit5 = nullptr;                   // ALIQUOTA_ICMS_CORRESP
    ui::data::DBEdit* DBEdit8 = nullptr;                   // IMPOSTO_CREDITADO
    ui::data::DBEdit* DBEdit9 = nullptr;                   // OBSERVACOES

    // 1 when the header shows its customer-return page.
    double nota_devolucao = 0;

    // Binds the controls to the header's data source.
    void LigaFonte(db::DataSource* fonte);

    void FormShow(ui::Component* Sender) override;
    void B_NovoClick(ui::Component* Sender) override;
    void cxDBRadioGroup1Click(ui::Component* Sender);
    void DBEdit7Exit(ui::Component* Sender);
};

extern TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao;
