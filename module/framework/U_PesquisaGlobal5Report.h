#pragma once
// TF_PesquisaGlobal5Report: the multi-select search dialog. The caller fills
// the record parametrosPesquisa and calls Open; rows may carry a check box so
// that several values come back, and a statement with an active-flag column
// lets the user list active rows, inactive rows or both.
#include <memory>
#include <string>

#include "U_PesquisaGlobal2.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/comctrls.h"
#include "ui/data/gridview.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "ui/strings.h"

struct TParametrosPesquisa {
    std::string Sql;
    core::Variant ResultField = 1;
    core::Variant DefaultField = 2;
    core::Variant DefaultOperator = 3;
    std::string nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public ui::Form {
    VELTA_UI_CLASS("TF_PesquisaGlobal5Report", ui::Form)
public:
    // The grid: the check-box column, nine data columns and the hidden active column.
    static constexpr int ColunasGrade = 11;
    // The focused row's colour (red 10, green 36, blue 106).
    static constexpr ui::Color CorLinhaFocada = 6956042;

    explicit TF_PesquisaGlobal5Report(ui::Component* AOwner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Components.
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::SpeedButton* B_Localizar = nullptr;
    ui::Panel* Panel_Pesquisa = nullptr;
    ui::ComboBox* CB_Campo = nullptr;
    ui::ComboBox* CB_Operador = nullptr;
    ui::Edit* E_Pesquisa = nullptr;
    ui::RadioButton* RB_Maiusculas = nullptr;
    ui::RadioButton* RB_Minusculas = nullptr;
    ui::RadioButton* RB_Identico = nullptr;
    ui::Panel* Panel_Ativo = nullptr;
    ui::CheckBox* CB_Ativos = nullptr;
    ui::CheckBox* CB_Inativos = nullptr;
    ui::Panel* Panel_Selecao = nullptr;
    ui::Button* B_SelecionarTodos = nullptr;
    ui::Button* B_DesmarcarTodos = nullptr;
    ui::Button* B_InverterSelecao = nullptr;
    ui::data::Grid* cxGrid1 = nullptr;
    ui::data::GridDBTableView* cxGrid1DBTableView1 = nullptr;
    ui::data::GridColumn* Colunas[ColunasGrade] = {};
    ui::PopupMenu* PopupMenu1 = nullptr;   // of the grid
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::MenuItem* Localizar1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;   // of the search edit
    ui::MenuItem* Localizar2 = nullptr;
    db::Query* Query1 = nullptr;
    db::UpdateSql* UpdateSQL1 = nullptr;
    db::DataSource* DataSource1 = nullptr;

    // A new list with the values returned (the caller owns it), or null when
    // the user cancels or anything fails. parametrosPesquisa is reset after.
    std::unique_ptr<ui::Strings> Open();
    // The condition that follows the column expression for the operator; the
    // value always travels as the search parameter (pesquisa::MontaPredicado).
    std::string Predicado(const std::string& operador, const std::string& valor);
    // Puts parametrosPesquisa back to its initial values.
    void ResetaParametros();

    // Handlers.
    virtual void FormShow(ui::Component* Sender);
    virtual void B_OKClick(ui::Component* Sender);
    virtual void B_CancelaClick(ui::Component* Sender);
    virtual void B_LocalizarClick(ui::Component* Sender);
    virtual void Localizar2Click(ui::Component* Sender);
    virtual void E_PesquisaChange(ui::Component* Sender);
    virtual void CB_AtivosClick(ui::Component* Sender);
    virtual void B_SelecionarTodosClick(ui::Component* Sender);
    virtual void B_DesmarcarTodosClick(ui::Component* Sender);
    virtual void B_InverterSelecaoClick(ui::Component* Sender);
    virtual void cxGrid1DBTableView1DblClick(int Row);
    virtual void cxGrid1DBTableView1CustomDrawCell(ui::data::Canvas& ACanvas, const ui::data::CellInfo& AViewInfo,
                                                   bool& ADone);

private:
    void montaSQL();
    // Sets SEL on every row: 1, 0, or -1 to flip it.
    void marcaTodos(int valor);
    std::unique_ptr<db::Query> query_;
    std::unique_ptr<db::UpdateSql> update_;
    std::unique_ptr<db::DataSource> dataSource_;
    std::string campoAtivo_;     // the active-flag column as the query names it ("" when none)
    bool preparando_ = false;    // the dialog is setting its check boxes
};

// The global instance; cleared when the form it points to is freed.
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
