#pragma once
// TF_NotasEntradaDetalheItemEspecie: one livestock species item of a producer
// note, edited in place on the header's species dataset. Quantity, price and
// species are fixed here; the CFOP, NCM and tax codes and rates are
// corrected and the bases and values recomputed by verifica_situacao.
#include <string>

#include "framework/C_DetailGrid5.h"
#include "SatelitesComum.h"
#include "ui/comctrls.h"

class TF_NotasEntradaDetalheItemEspecie : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheItemEspecie", TF_DetailGrid5)
public:
    // `fonte` is the header's DS_ItemEspecieNota; `nota` the list's current
    // invoice row (CODIGO_EMPRESA, UF_EMPRESA, UF_CLIENTE_FORNECEDOR).
    TF_NotasEntradaDetalheItemEspecie(ui::Component* AOwner, db::DataSource* fonte, db::DataSet* nota);
    ~TF_NotasEntradaDetalheItemEspecie() override;

    ui::Panel* Panel1 = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;  // species
    ui::SpeedButton* SpeedButton2 = nullptr;
    ui::data::DBText* DBText_Especie = nullptr;
    ui::data::DBEdit* DBEdit2 = nullptr;  // quantity
    ui::data::DBEdit* DBEdit3 = nullptr;  // unit price
    ui::data::DBEdit* DBEdit5 = nullptr;  // unit
    ui::SpeedButton* SpeedButton3 = nullptr;
    ui::data::DBEdit* DBEdit_ValorTotal = nullptr;
    ui::GroupBox* GroupBox1 = nullptr;
    ui::data::DBEdit* DBEdit18 = nullptr;  // CFOP
    ui::SpeedButton* b_cfop = nullptr;
    ui::data::DBText* DBText_Cfop = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;  // NCM
    ui::PageControl* PageControl4 = nullptr;
    ui::TabSheet* TabSheet10 = nullptr;
    ui::TabSheet* TabSheet12 = nullptr;
    ui::TabSheet* TabSheet13 = nullptr;
    ui::data::DBEdit* DBEdit20 = nullptr;  // ICMS CST
    ui::SpeedButton* b_STributaria = nullptr;
    ui::data::DBText* DBText_SituacaoIcms = nullptr;
    ui::data::DBEdit* DBEdit6 = nullptr;   // ICMS rate
    ui::data::DBEdit* DBEdit16 = nullptr;  // base reduction
    ui::data::DBEdit* DBEdit43 = nullptr;  // ICMS base
    ui::data::DBEdit* DBEdit44 = nullptr;  // ICMS value
    ui::data::DBEdit* Edt_IcmsDiferido = nullptr;
    ui::data::DBEdit* DBEdit38 = nullptr;  // IPI CST
    ui::SpeedButton* b_pesquisa_st_ipi = nullptr;
    ui::data::DBText* DBText_SituacaoIpi = nullptr;
    ui::data::DBEdit* DBEdit8 = nullptr;   // IPI rate
    ui::data::DBEdit* DBEdit47 = nullptr;  // IPI base
    ui::data::DBEdit* DBEdit48 = nullptr;  // IPI value
    ui::data::DBEdit* DBEdit49 = nullptr;  // credit base
    ui::SpeedButton* b_base_credito = nullptr;
    ui::data::DBText* DBText_BaseCredito = nullptr;
    ui::data::DBEdit* DBEdit50 = nullptr;  // credit type
    ui::SpeedButton* b_tipo_credito = nullptr;
    ui::data::DBText* DBText_TipoCredito = nullptr;
    ui::data::DBEdit* DBEdit51 = nullptr;  // PIS/COFINS CST
    ui::SpeedButton* b_sit_pis_cofins = nullptr;
    ui::data::DBText* DBText_SituacaoPisCofins = nullptr;
    ui::data::DBEdit* DBEdit52 = nullptr;  // PIS base
    ui::data::DBEdit* DBEdit53 = nullptr;  // PIS rate
    ui::data::DBEdit* DBEdit54 = nullptr;  // COFINS rate
    ui::data::DBEdit* DBEdit55 = nullptr;  // presumed credit
    ui::data::DBEdit* DBEdit56 = nullptr;  // PIS value
    ui::data::DBEdit* DBEdit57 = nullptr;  // COFINS value

    std::string codigo_situacao_tributaria_old, codigo_situacao_tributaria_new;
    std::string sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
    bool usuario_autorizado_alterar_notas = false;
    satelites::Pesquisador Pesquisa = satelites::PesquisaGlobal;

    void verifica_situacao(const std::string& situacao_icms, const std::string& situacao_ipi,
                           const std::string& situacao_pis_cofins, bool pergunta, bool atualiza,
                           bool atualiza_base_ipi, bool atualiza_valor_ipi, bool atualiza_pis_cofins);

    void FormShow(ui::Component* Sender) override;
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit2Exit(ui::Component* Sender);  // also the unit price's exit
    void DBEdit5Exit(ui::Component* Sender);
    void DBEdit18Exit(ui::Component* Sender);  // also the NCM's exit
    void DBEdit20Exit(ui::Component* Sender);
    void DBEdit6Exit(ui::Component* Sender);   // also the base reduction's exit
    void Edt_IcmsDiferidoExit(ui::Component* Sender);
    void DBEdit38Exit(ui::Component* Sender);
    void DBEdit49Exit(ui::Component* Sender);
    void DBEdit50Exit(ui::Component* Sender);
    void DBEdit51Exit(ui::Component* Sender);
    void DBEdit52Exit(ui::Component* Sender);  // also the PIS and COFINS rates' exits
    void SpeedButton2Click(ui::Component* Sender);
    void SpeedButton3Click(ui::Component* Sender);
    void b_cfopClick(ui::Component* Sender);
    void b_STributariaClick(ui::Component* Sender);
    void b_pesquisa_st_ipiClick(ui::Component* Sender);
    void b_base_creditoClick(ui::Component* Sender);
    void b_tipo_creditoClick(ui::Component* Sender);
    void b_sit_pis_cofinsClick(ui::Component* Sender);

private:
    db::DataSet& linha();
    void recalcula(bool pergunta, bool atualiza, bool ipiEPis = true);
    bool mudouDoGravado(ui::data::DBEdit* e);
    void busca(ui::data::DBEdit* edit, const std::string& sql, int resultado, int padrao, const std::string& ordem,
               const char* campo, void (TF_NotasEntradaDetalheItemEspecie::*saida)(ui::Component*));
    db::DataSource* fonte_ = nullptr;
    db::DataSet* nota_ = nullptr;
};

extern TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie;
