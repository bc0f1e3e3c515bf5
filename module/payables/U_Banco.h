#pragma once
// The bank registry: the list of banks (TF_Banco), the bank's detail screen
// with its tabs of electronic payment, cheque layout, bar-code types,
// statement texts and financial products (TF_Banco_Detalhe), the statement
// row screen and the seven cheque-position dialogs. Every control of the
// detail screen and of the cheque dialogs edits the list's current row.
#include <memory>
#include <string>

#include "framework/C_DetailGrid2.h"
#include "framework/C_EntryGrid2.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"

class TF_TipoCodBar;
class TF_Banco_Detalhe;

// The statements of the bank rows: the list's select, and the update
// statements that write only the columns this registry keeps.
namespace banco_sql {
extern const char* const SQL_Banco;
void PreparaUpdateBanco(db::UpdateSql& upd);
} // namespace banco_sql

// One statement-recognition row of the bank.
class TF_Banco_Detalhe_Extrato_Bancario : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_Banco_Detalhe_Extrato_Bancario", TF_DetailGrid2)
public:
    TF_Banco_Detalhe_Extrato_Bancario(ui::Component* AOwner, db::DataSource* fonte);

    ui::data::DBEdit* DBEdit_Descricao = nullptr;
    ui::data::DBEdit* DBEdit_Credito = nullptr;
    ui::data::DBEdit* DBEdit_Debito = nullptr;
    ui::data::DBText* DBText_DescCredito = nullptr;
    ui::data::DBText* DBText_DescDebito = nullptr;
    ui::SpeedButton* B_PesquisaCredito = nullptr;
    ui::SpeedButton* B_PesquisaDebito = nullptr;
    ui::data::DBCheckBox* DBCheckBox_Atualiza = nullptr;
    ui::data::DBRadioGroup* DBRadioGroup_Forma = nullptr;

    // Leaving a history edit: 'C' for the credit field, 'D' for the debit one.
    void SaiHistorico(char tipo);
    // The search of the banking histories of one movement kind.
    void PesquisaHistorico(char tipo);
    void B_NovoClick(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
};

// A cheque-position dialog: the line and column of one element of the cheque.
class TF_Detalhe_Banco_Cheque : public ui::Form {
    VELTA_UI_CLASS("TF_Detalhe_Banco_Cheque", ui::Form)
public:
    TF_Detalhe_Banco_Cheque(ui::Component* AOwner, db::DataSource* fonte, const std::string& nome,
                            const std::string& caption, const std::string& campoLinha,
                            const std::string& campoColuna);
    ui::data::DBEdit* SpinEdit_Linha = nullptr;
    ui::data::DBEdit* SpinEdit_Coluna = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    virtual void FormShow(ui::Component* Sender);
    // Clears the active control first, so the edited value reaches the row.
    void B_SairClick(ui::Component* Sender);

protected:
    ui::Panel* corpo_ = nullptr;
};

#define VELTA_DIALOGO_CHEQUE(Classe)                                                                    \
    class Classe : public TF_Detalhe_Banco_Cheque {                                                    \
        VELTA_UI_CLASS(#Classe, TF_Detalhe_Banco_Cheque)                                               \
    public:                                                                                            \
        Classe(ui::Component* AOwner, db::DataSource* fonte);                                          \
    };
VELTA_DIALOGO_CHEQUE(TF_Detalhe_Banco_Cheque_Valores)
VELTA_DIALOGO_CHEQUE(TF_Detalhe_Banco_Cheque_Extenso)
VELTA_DIALOGO_CHEQUE(TF_Detalhe_Banco_Cheque_Extenso2)
VELTA_DIALOGO_CHEQUE(TF_Detalhe_Banco_Cheque_Nominal)
VELTA_DIALOGO_CHEQUE(TF_Detalhe_Banco_Cheque_Data)
#undef VELTA_DIALOGO_CHEQUE

class TF_Detalhe_Banco_Cheque_Vencimento : public TF_Detalhe_Banco_Cheque {
    VELTA_UI_CLASS("TF_Detalhe_Banco_Cheque_Vencimento", TF_Detalhe_Banco_Cheque)
public:
    TF_Detalhe_Banco_Cheque_Vencimento(ui::Component* AOwner, db::DataSource* fonte);
    ui::data::DBEdit* DBEdit_Descricao = nullptr;
};

class TF_Detalhe_Banco_Cheque_Ano : public TF_Detalhe_Banco_Cheque {
    VELTA_UI_CLASS("TF_Detalhe_Banco_Cheque_Ano", TF_Detalhe_Banco_Cheque)
public:
    TF_Detalhe_Banco_Cheque_Ano(ui::Component* AOwner, db::DataSource* fonte);
    ui::data::DBRadioGroup* RG_Casas = nullptr;
    // The two choices are read again on every show.
    void FormShow(ui::Component* Sender) override;
};

class TF_Banco_Detalhe : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_Banco_Detalhe", TF_DetailGrid2)
public:
    TF_Banco_Detalhe(ui::Component* AOwner, db::DataSource* fonte);
    ~TF_Banco_Detalhe() override;

    // Header.
    ui::data::DBEdit* DBEdit_Codigo = nullptr;
    ui::data::DBEdit* DBEdit_Nome = nullptr;
    ui::data::DBEdit* DBEdit_HomePage = nullptr;
    ui::data::DBCheckBox* DBCheckBox_Correspondente = nullptr;
    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TS_PagamentoEletronico = nullptr;
    ui::TabSheet* TS_Cheque = nullptr;
    ui::TabSheet* TS_TipoCodBar = nullptr;
    ui::TabSheet* TS_Extrato = nullptr;
    ui::TabSheet* TS_Produtos = nullptr;
    // Electronic payment.
    ui::data::DBEdit* DBEdit_Remessa = nullptr;
    ui::data::DBEdit* DBEdit_Retorno = nullptr;
    ui::data::DBComboBox* DBComboBox_Leiaute = nullptr;
    ui::data::DBEdit* DBEdit_Ispb = nullptr;
    ui::data::DBEdit* DBEdit_Versao = nullptr;
    ui::data::DBEdit* DBEdit_Densidade = nullptr;
    ui::data::DBEdit* DBEdit_RemessaInicial = nullptr;
    // Cheque.
    ui::Button* B_Valor = nullptr;
    ui::Button* B_Extenso1 = nullptr;
    ui::Button* B_Extenso2 = nullptr;
    ui::Button* B_Nominal = nullptr;
    ui::Button* B_Data = nullptr;
    ui::Button* B_Ano = nullptr;
    ui::Button* B_Vencimento = nullptr;
    ui::data::DBEdit* DBEdit_QtdLinhas = nullptr;
    ui::data::DBEdit* DBEdit_Largura = nullptr;
    ui::data::DBEdit* DBEdit_Digito = nullptr;
    ui::data::DBEdit* DBEdit_QtdCheques = nullptr;
    // Bar-code types.
    db::Query* Q_TipoCodBar = nullptr;
    db::UpdateSql* Upd_TipoCodBar = nullptr;
    db::DataSource* DS_TipoCodBar = nullptr;
    ui::data::DBGrid* Grid_TipoCodBar = nullptr;
    ui::SpeedButton* B_AdicionaTipo = nullptr;
    ui::SpeedButton* B_ModificaTipo = nullptr;
    ui::SpeedButton* B_ExcluiTipo = nullptr;
    ui::SpeedButton* B_CopiaTipo = nullptr;
    ui::PopupMenu* PopupMenu_Tipo = nullptr;
    TF_TipoCodBar* F_TipoCodBar = nullptr;
    // Statement texts.
    db::Query* Q_HistConcBanco = nullptr;
    db::UpdateSql* Upd_HistConcBanco = nullptr;
    db::DataSource* DS_HistConcBanco = nullptr;
    ui::data::DBGrid* Grid_Extrato = nullptr;
    ui::SpeedButton* B_AdicionaExtrato = nullptr;
    ui::SpeedButton* B_ModificaExtrato = nullptr;
    ui::SpeedButton* B_ExcluiExtrato = nullptr;
    TF_Banco_Detalhe_Extrato_Bancario* F_Extrato = nullptr;
    // Financial products.
    db::Query* Q_ProdutoFinanceiro = nullptr;
    db::UpdateSql* Upd_ProdutoFinanceiro = nullptr;
    db::DataSource* DS_ProdutoFinanceiro = nullptr;
    ui::data::DBGrid* Grid_Produtos = nullptr;
    ui::SpeedButton* B_AdicionaProduto = nullptr;
    ui::SpeedButton* B_ExcluiProduto = nullptr;

    // Whether a bank-slip homologation exists for an account of the bank, or
    // for an account whose correspondent account belongs to the bank.
    static bool ContaHomologadaBanco(int codigoBanco);
    // Frees (true) or locks (false) the bank's code, name and correspondent flag.
    void LiberaIdentificacaoBanco(bool libera);
    // Leaving the code edit: name and site of the stored bank with that code.
    void DBEdit_CodigoExit(ui::Component* Sender);
    // The current bank's code (0 when none).
    int CodigoBancoAtual() const;
    // Saves the bank when its row is being edited or inserted, then puts it
    // back in edit state.
    void GravaBancoAntes();
    // The bank's required columns are checked before every save.
    void Grava() override;
    // Re-opens the types, products and statement rows for the bank's code.
    void AbreDependentes();

    // Types.
    void AdicionaTipo();
    void ModificaTipo();
    void ExcluiTipo();
    void CopiaTipo();
    // Whether another type of the bank is already the default.
    static bool ExisteTipoCodBarPadrao(int codigoBanco, long long idTipo);
    // Statement rows.
    void ChamaExtrato(int acao);   // 0 add, 1 change, 2 delete
    // Products, written at once.
    void AdicionaProduto();
    void ExcluiProduto();

    void FormShow(ui::Component* Sender) override;

private:
    void abreTipos();
    void abreHistoricos();
    void abreProdutos();
    db::DataSource* fonte_ = nullptr;
    std::unique_ptr<db::Query> qTipo_, qHist_, qProd_;
    std::unique_ptr<db::UpdateSql> uTipo_, uHist_, uProd_;
    std::unique_ptr<db::DataSource> dTipo_, dHist_, dProd_;
};

class TF_Banco : public TF_EntryGrid2 {
    VELTA_UI_CLASS("TF_Banco", TF_EntryGrid2)
public:
    explicit TF_Banco(ui::Component* AOwner = nullptr);
    ~TF_Banco() override;

    db::Query* Q_Banco = nullptr;
    db::UpdateSql* Upd_Banco = nullptr;
    db::DataSource* DS_Banco = nullptr;
    ui::data::DBGrid* DBGrid1 = nullptr;
    TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;

    void B_AlteraClick(ui::Component* Sender) override;
    void B_ExcluiClick(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;

private:
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::UpdateSql> upd_;
    std::unique_ptr<db::DataSource> ds_;
};

extern TF_Banco* F_Banco;
