#pragma once
// TF_EntryGrid5: the list screen of the "5" family, with its own MainTable
// (cached updates, update object, data source), the criteria filter and
// translated texts.
#include <functional>
#include <memory>
#include <string>

#include "Dialogos.h"
#include "Direitos.h"
#include "OrdenaTitulo.h"
#include "PartesLista.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/language.h"

namespace report {
class Report;
}
namespace ui::data {
class DBGrid;
class Column;
class GridDBTableView;
class GridColumn;
class GridDBBandedTableView;
}

// What a "5" list screen needs of its criteria filter dialog (TF_FiltroGlobal2).
class IFiltroGlobal2 {
public:
    virtual ~IFiltroGlobal2() = default;
    // The dialog's criteria rows (conector, campo, operador, valor1, valor2).
    virtual db::Query& GetQ_Criterio() = 0;
    // Lets the user compose the criteria; installs the new statement in MTable
    // and reopens it itself.
    virtual void Filtro(db::Query*& MTable) = 0;
    // Whether the last Filtro installed a new statement.
    virtual bool GetOK() const = 0;
};
// Creates the criteria filter dialog (owner: the list screen). The dialog's
// unit installs it.
using CriaFiltroGlobal2Fn = std::function<IFiltroGlobal2*(ui::Component* owner)>;
CriaFiltroGlobal2Fn& FabricaFiltroGlobal2();

// The criteria rows of a filter (conector, campo, operador, valor1, valor2):
// the always-empty statement, its declared fields, cached updates and an
// update object that writes nothing. The caller names the database.
void PreparaCriterio(db::Query& criterio, db::UpdateSql& upd);

// Empties `Destino` (closing and reopening it) and appends a copy of every row
// of `Origem`, field by position.
void CopiaRegistros(db::DataSet& Destino, db::DataSet& Origem);

class TF_EntryGrid5 : public ui::Form {
    VELTA_UI_CLASS("TF_EntryGrid5", ui::Form)
public:
    explicit TF_EntryGrid5(ui::Component* AOwner = nullptr);
    ~TF_EntryGrid5() override;

    ui::Panel* Template_Panel1 = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::SpeedButton* B_Altera = nullptr;
    ui::SpeedButton* B_Exclui = nullptr;
    ui::SpeedButton* B_Localiza = nullptr;
    ui::SpeedButton* B_Pesquisa_Principal = nullptr;
    ui::SpeedButton* B_Filtro = nullptr;
    ui::SpeedButton* B_Print = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Altera1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;
    ui::MenuItem* Filtro1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::LangTexts* siLang_F_EntryGrid5 = nullptr;

    // Data components (owned by the screen).
    db::Query* MainTable = nullptr;
    db::UpdateSql* UPD_MainTable = nullptr;
    db::DataSource* DS_MainTable = nullptr;
    db::Query* Q_Criterio_Filtro2 = nullptr;
    db::UpdateSql* Upd_Criterio = nullptr;

    // Fields.
    IFiltroGlobal2* F_FiltroGlobal2 = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    report::Report* Report = nullptr;
    ui::data::DBGrid* Grid = nullptr;
    ui::data::GridDBTableView* cxGridTV = nullptr;
    ui::data::GridDBBandedTableView* cxGridBandTV = nullptr;
    ui::Strings ReportFields;
    std::string Log_Velta;

    // Published handlers.
    virtual void FormCreate(ui::Component* Sender);
    virtual void FormShow(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void FormDestroy(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void B_LocalizaClick(ui::Component* Sender);
    virtual void B_FiltroClick(ui::Component* Sender);
    virtual void B_PrintClick(ui::Component* Sender);
    virtual void B_AlteraClick(ui::Component* Sender);
    virtual void B_ExcluiClick(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);
    virtual void Novo1Click(ui::Component* Sender);
    virtual void Altera1Click(ui::Component* Sender);
    virtual void Exclui1Click(ui::Component* Sender);
    virtual void Filtro1Click(ui::Component* Sender);
    virtual void Imprime1Click(ui::Component* Sender);
    virtual void Sair1Click(ui::Component* Sender);
    virtual void MainTableAfterOpen(db::DataSet& DataSet);
    virtual void MainTableAfterPost(db::DataSet& DataSet);
    virtual void MainTableAfterDelete(db::DataSet& DataSet);

    void Ativa_Desativa_Botoes();
    // Sorts the grid's dataset by the clicked column (line form of the rewrite).
    void CliqueTitulo(ui::data::Column* Column);
    // Sorts the dataset behind the toolkit view of this screen named as pGrid
    // (a view, or a grid showing one) by that view's focused column: descending
    // when the column is sorted ascending, else ascending.
    void CliqueTituloCxGrid(ui::Component* pGrid, ui::data::GridColumn* Column);

protected:
    void doHide() override;

private:
    std::unique_ptr<db::Query> mainTable_;
    std::unique_ptr<db::UpdateSql> updMainTable_;
    std::unique_ptr<db::DataSource> dsMainTable_;
    std::unique_ptr<db::Query> criterio_;
    std::unique_ptr<db::UpdateSql> updCriterio_;
    ContextoPrograma contexto_;
};
