#pragma once
// TF_NotasEntradaDetalhe: the invoice header screen. It edits the current row
// of the list's Q_Nota_Entrada through controls bound to the list's
// DS_Nota_Entrada and saves it with the detail protocol (Grava). This is the
// part that the list and its save checks use: the "Dados" page with the
// document fields, the category's purchase-order date switch and the ledger
// account lookup of the unified chart. Its other pages, lookups and checks
// join this class as they are built.
#include <memory>
#include <string>

#include "C_DetailGrid2.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"


class TF_NotasEntradaDetalhe : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalhe", TF_DetailGrid2)
public:
    // `fonte` is the list's DS_Nota_Entrada.
    TF_NotasEntradaDetalhe(ui::Component* AOwner, db::DataSource* fonte);
    ~TF_NotasEntradaDetalhe() override;

    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabSheet1 = nullptr;
    ui::data::DBEdit* DBEdtModeloDocumento = nullptr;
    ui::data::DBEdit* DBEdit_Especie = nullptr;
    ui::data::DBEdit* DBEdit44 = nullptr;
    ui::data::DBEdit* DBEdit4 = nullptr;
    ui::data::DBEdit* DBEdit5 = nullptr;
    ui::SpeedButton* b_empresa = nullptr;
    ui::data::DBEdit* DBEdit_Fornecedor = nullptr;
    ui::data::DBEdit* DBEdit_CgcFornecedor = nullptr;
    ui::data::DBEdit* DBEdit_RazaoSocial = nullptr;
    ui::data::DBEdit* DBEdit_Emissao = nullptr;
    ui::data::DBEdit* DBEdit_Entrada = nullptr;
    ui::data::DBEdit* DBEdit_Categoria = nullptr;
    ui::data::DBEdit* DBEdit_Empenho = nullptr;
    ui::data::DBEdit* DBEdit_ObjetoCusto = nullptr;
    ui::data::DBEdit* DBEdit_ValorTotal = nullptr;
    ui::data::DBEdit* DBEdit_ChaveAcessoNFe = nullptr;

    // The ledger account of a budget account (unified chart of accounts).
    db::Query* Q_ContaContabil = nullptr;
    db::Query* Q_ValidaEmissaoCompra = nullptr;

    // Copy of the configuration switch: 1 = unified chart of accounts.
    int plano_contas_unificado = 0;

    // True when the invoice's category asks for the check of purchase-order
    // emission dates; false otherwise, a missing category included.
    bool validar_emissao_compra();
    // Reopens Q_ContaContabil for the account and the invoice's company and
    // sets the invoice's cost object accordingly.
    void verifica_conta_contabil(double codigo_empenho);

    void FormShow(ui::Component* Sender) override;

private:
    db::DataSource* fonte_ = nullptr;
    std::unique_ptr<db::Query> qContaContabil_, qValidaEmissao_;
};

extern TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe;

extern const char* const SQL_ContaContabil;
