#pragma once
// A bank's bar-code type with its field rows (TF_TipoCodBar), one field row
// of the map (TF_Config_Boleto) and the copy of a type with its rows to
// another bank (TF_Copia_Config_Boleto).
#include <memory>
#include <string>

#include "framework/C_DetailGrid2.h"
#include "payables/CadastroBancos.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"

// Whether the name is a column of VELTA_FIN.TITULO_PAGAR_MODALIDADE that a
// field map may write: held by the catalogue (compared exactly, the name
// bound) and not one of the row's key, title, paying bank or form.
bool NomeCampoValido(const std::string& nome);

// Refuses the save of a row being edited or inserted that leaves a required
// column empty: the column's message, the focus on the screen's edit bound to
// it, a silent abort; nothing reaches the database.
void VerificaCamposObrigatorios(ui::Form& tela, db::DataSet& linha, const std::vector<Pagar::CampoObrigatorio>& campos);

class TF_Config_Boleto : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_Config_Boleto", TF_DetailGrid2)
public:
    TF_Config_Boleto(ui::Component* AOwner, db::DataSource* fonte);
    ui::data::DBEdit* DBEdit_Ordem = nullptr;
    ui::data::DBEdit* DBEdit_NomeCampo = nullptr;
    ui::SpeedButton* B_PesquisaCampo = nullptr;
    ui::data::DBEdit* DBEdit_Descricao = nullptr;
    ui::data::DBEdit* DBEdit_Posicao = nullptr;
    ui::data::DBEdit* DBEdit_Tamanho = nullptr;
    ui::data::DBRadioGroup* DBRadioGroup_Tipo = nullptr;

    // The catalogue's columns of the modality table; the chosen one goes to NOME_CAMPO.
    void PesquisaCampo();
    void DBEdit_NomeCampoExit(ui::Component* Sender);
    void FormShow(ui::Component* Sender) override;
};

class TF_TipoCodBar : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_TipoCodBar", TF_DetailGrid2)
public:
    TF_TipoCodBar(ui::Component* AOwner, db::DataSource* fonte);
    ~TF_TipoCodBar() override;

    ui::data::DBText* DBText_Codigo = nullptr;
    ui::data::DBEdit* DBEdit_Descricao = nullptr;
    ui::data::DBCheckBox* DBCheckBox_Padrao = nullptr;
    db::Query* Q_Config_Boleto = nullptr;
    db::UpdateSql* Upd_Config_Boleto = nullptr;
    db::DataSource* DS_Config_Boleto = nullptr;
    ui::data::Grid* Grid_Campos = nullptr;
    ui::data::GridDBTableView* TV_Campos = nullptr;   // grouped by DESCRICAO_TIPO
    ui::SpeedButton* B_Adiciona = nullptr;
    ui::SpeedButton* B_Modifica = nullptr;
    ui::SpeedButton* B_Exclui = nullptr;
    TF_Config_Boleto* F_Config_Boleto = nullptr;

    // The pressed button decides: Adiciona, Modifica or Exclui of a field row.
    void ChamaCadastroConfigBoleto(ui::Component* Sender);
    // The type's required columns are checked before every save.
    void Grava() override;
    // The type's field rows read again.
    void AbreCampos();
    void FormShow(ui::Component* Sender) override;

private:
    db::DataSource* fonte_ = nullptr;
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::UpdateSql> upd_;
    std::unique_ptr<db::DataSource> ds_;
};

class TF_Copia_Config_Boleto : public ui::Form {
    VELTA_UI_CLASS("TF_Copia_Config_Boleto", ui::Form)
public:
    explicit TF_Copia_Config_Boleto(ui::Component* AOwner = nullptr);

    int codigoBancoOrigem = 0;
    long long idTipoCodBarOrigem = 0;
    ui::Label* Label_BancoOrigem = nullptr;
    ui::Label* Label_TipoOrigem = nullptr;
    ui::Edit* E_BancoDestino = nullptr;
    ui::SpeedButton* B_PesquisaBanco = nullptr;
    ui::Label* Label_NomeDestino = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;

    void B_OKClick(ui::Component* Sender);
    void E_BancoDestinoExit(ui::Component* Sender);
    void PesquisaBanco();
    // The copy of the type and its rows to the bank, all or nothing; false
    // (after the warning) when it failed.
    bool Copia(int bancoDestino);
};

extern TF_Copia_Config_Boleto* F_Copia_Config_Boleto;
