#pragma once
// TF_NotasEntradaDetalheItemDevolucao: one item of a customer-return invoice,
// edited in place on the header's return-item dataset. The screen checks the
// product, the CFOP and the tax codes as the user leaves them, fills the
// PIS/COFINS credit base and type from the CFOP and keeps the total and
// taxes up to date (Valor_Total, HabilitaCamposTributacao, CalculaImpostos).
#include <string>
#include <utility>
#include <vector>

#include "framework/C_DetailGrid5.h"
#include "SatelitesComum.h"
#include "ui/comctrls.h"

class TF_NotasEntradaDetalheItemDevolucao : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheItemDevolucao", TF_DetailGrid5)
public:
    // `fonte` is the header's DS_Item_Devolucao; `nota` the list's current
    // invoice row (CODIGO_EMPRESA, CODIGO_CLIENTE, EH_FRETE, UF_EMPRESA,
    // UF_CLIENTE_FORNECEDOR, SUFRAMA, DATA_VALIDADE_SUFRAMA, DATA_EMISSAO,
    // BENEFICIO_PIS_COFINS, DEDUZ_ICMS_PIS, DEDUZ_ICMS_COFINS).
    TF_NotasEntradaDetalheItemDevolucao(ui::Component* AOwner, db::DataSource* fonte, db::DataSet* nota);
    ~TF_NotasEntradaDetalheItemDevolucao() override;

    ui::Panel* Panel1 = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;  // product
    ui::SpeedButton* b_produto = nullptr;
    ui::data::DBText* DBText2 = nullptr;  // product description
    ui::data::DBEdit* DBEdit3 = nullptr;  // quantity
    ui::data::DBEdit* DBEdit2 = nullptr;  // weight
    ui::data::DBEdit* DBEdit4 = nullptr;  // unit price
    ui::data::DBText* DBText1 = nullptr;  // total
    ui::data::DBEdit* DBEdit7 = nullptr;  // unit (disabled)
    ui::GroupBox* GroupBox1 = nullptr;
    ui::data::DBEdit* DBEditCFOP = nullptr;
    ui::SpeedButton* btn_cfop = nullptr;
    ui::data::DBText* DBText5 = nullptr;
    ui::data::DBEdit* DBEditSeguro = nullptr;
    ui::data::DBEdit* DBEditFrete = nullptr;
    ui::data::DBEdit* DBEdit5 = nullptr;  // NCM
    ui::PageControl* PageControl2 = nullptr;
    ui::TabSheet* TabSheet3 = nullptr;
    ui::TabSheet* TabSheet4 = nullptr;
    ui::TabSheet* TabSheet5 = nullptr;
    ui::TabSheet* TabSheet6 = nullptr;
    ui::data::DBEdit* DBEdtSTributariaICMS = nullptr;
    ui::SpeedButton* btn_STributaria = nullptr;
    ui::data::DBText* DBText6 = nullptr;
    ui::data::DBEdit* DBEdtAliquotaICMS = nullptr;
    ui::data::DBEdit* DBEdtReducaoICMS = nullptr;
    ui::data::DBEdit* DBEdtBCICMS = nullptr;
    ui::data::DBEdit* DBEdtValorICMS = nullptr;
    ui::data::DBEdit* edtIcmsDiferido = nullptr;
    ui::data::DBEdit* DBEdtBCICMSST = nullptr;
    ui::data::DBEdit* DBEdtAliquotaICMSST = nullptr;
    ui::data::DBEdit* DBEdtReducaoICMSST = nullptr;
    ui::data::DBEdit* DBEdtValorICMSST = nullptr;
    ui::data::DBEdit* DBEditSTributariaIPI = nullptr;
    ui::SpeedButton* Btn_STributariaIPI = nullptr;
    ui::data::DBText* DBText13 = nullptr;
    ui::data::DBEdit* DBEdtAliquotaIPI = nullptr;
    ui::data::DBEdit* DBEdtBCIPI = nullptr;
    ui::data::DBEdit* DBEdtValorImpostoIPI = nullptr;
    ui::data::DBEdit* DBEdit49 = nullptr;  // credit base
    ui::SpeedButton* b_base_credito = nullptr;
    ui::data::DBText* DBText14 = nullptr;
    ui::data::DBEdit* DBEdit50 = nullptr;  // credit type
    ui::SpeedButton* b_tipo_credito = nullptr;
    ui::data::DBText* DBText15 = nullptr;
    ui::data::DBEdit* DBEdit51 = nullptr;  // PIS/COFINS CST
    ui::SpeedButton* b_sit_pis_cofins = nullptr;
    ui::data::DBText* DBText16 = nullptr;
    ui::data::DBEdit* DBEdit52 = nullptr;  // PIS/COFINS base
    ui::data::DBEdit* DBEdit53 = nullptr;  // PIS rate
    ui::data::DBEdit* DBEdit56 = nullptr;  // PIS value
    ui::data::DBEdit* DBEdit54 = nullptr;  // COFINS rate
    ui::data::DBEdit* DBEdit57 = nullptr;  // COFINS value

    // The texts and numbers of the fields when their edits were entered.
    std::string qtde_Old, peso_Old, sit_trib_Old, sit_trib_IPI_Old, aliq_IPI_Old, aliq_icms_st_Old,
        aliq_red_icms_st_Old, valor_seguro_Old, valor_frete_Old;
    double aliq_Old = 0, aliq_red_Old = 0, base_Old = 0;
    std::string CFOP_Old;
    std::string ramoAtividade;
    bool usuario_autorizado_alterar_notas = false;
    satelites::Pesquisador Pesquisa = satelites::PesquisaGlobal;

    void Valor_Total();
    void HabilitaCamposTributacao(const std::string& icms, const std::string& ipi, const std::string& pis,
                                  const std::string& cofins, bool recalcula);
    void CalculaImpostos(bool FI, bool FS, bool FP, bool FPI, bool FC);

    void FormShow(ui::Component* Sender) override;
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit3Exit(ui::Component* Sender);
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit4Exit(ui::Component* Sender);
    void DBEditCFOPExit(ui::Component* Sender);
    void DBEditSeguroExit(ui::Component* Sender);
    void DBEditFreteExit(ui::Component* Sender);
    void DBEdtSTributariaICMSExit(ui::Component* Sender);
    void edtIcmsDiferidoExit(ui::Component* Sender);
    void DBEdtAliquotaICMSExit(ui::Component* Sender);
    void DBEdtReducaoICMSExit(ui::Component* Sender);
    void DBEditSTributariaIPIExit(ui::Component* Sender);
    void DBEdtAliquotaIPIExit(ui::Component* Sender);
    void DBEdtAliquotaICMSSTExit(ui::Component* Sender);
    void DBEdtReducaoICMSSTExit(ui::Component* Sender);
    void DBEdit49Exit(ui::Component* Sender);
    void DBEdit50Exit(ui::Component* Sender);
    void DBEdit51Exit(ui::Component* Sender);
    void DBEdit53Exit(ui::Component* Sender);  // also the COFINS rate's exit
    void b_produtoClick(ui::Component* Sender);
    void btn_cfopClick(ui::Component* Sender);
    void btn_STributariaClick(ui::Component* Sender);
    void Btn_STributariaIPIClick(ui::Component* Sender);
    void b_base_creditoClick(ui::Component* Sender);
    void b_tipo_creditoClick(ui::Component* Sender);
    void b_sit_pis_cofinsClick(ui::Component* Sender);

private:
    db::DataSet& linha();
    void habilita();
    void parcial() { CalculaImpostos(true, true, true, false, false); }
    void completo() { CalculaImpostos(true, true, true, true, true); }
    // Shows a refusal, makes the page active, focuses the edit and stops.
    [[noreturn]] void recusa(ui::TabSheet* aba, ui::data::DBEdit* edit);
    void busca(ui::data::DBEdit* edit, const std::string& sql, int resultado, int padrao, const std::string& ordem,
               const char* campo, void (TF_NotasEntradaDetalheItemDevolucao::*saida)(ui::Component*));
    db::DataSource* fonte_ = nullptr;
    db::DataSet* nota_ = nullptr;
    // The edits whose entry remembers their field's text, each with the text it keeps.
    std::vector<std::pair<ui::data::DBEdit*, std::string*>> lembrancas_;
};

extern TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao;
