#pragma once
// TF_EntryGrid2: the list screen of the "2" family. It lists the rows of
// MainTable in a grid, reads the user's rights on every show, filters through
// the filter dialog, sorts by a click on a column title and prints a listing of
// its grid. Creating a list screen sets the module flag Funcoes::ListaCriada.
// The services it shares with the other screens (rights and program context,
// the filter and listing hooks, the list parts) have headers of their own,
// included here for the screens built on this one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Construcao.h"
#include "Dialogos.h"
#include "Direitos.h"
#include "IFiltroGlobal.h"
#include "OrdenaTitulo.h"
#include "OrdenacaoSQL.h"
#include "PartesLista.h"
#include "PedidoListagem.h"
#include "core/variant.h"
#include "db/query.h"
#include "db/types.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "ui/strings.h"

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

// ---------------------------------------------------------------- title sorting

// Sorts the dataset of the column's field by that field, ascending, cutting the
// statement at its ORDER BY marker or wrapping it. When the dataset is the
// MainTableFiltro of a TF_EntryGrid2, that screen's last ordering follows.
void OrdenaGridPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column);

// ---------------------------------------------------------------- the screen

class TF_EntryGrid2 : public ui::Form {
    VELTA_UI_CLASS("TF_EntryGrid2", ui::Form)
public:
    explicit TF_EntryGrid2(ui::Component* AOwner = nullptr);
    ~TF_EntryGrid2() override;

    // Toolbar.
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::SpeedButton* B_Altera = nullptr;
    ui::SpeedButton* B_Exclui = nullptr;
    ui::SpeedButton* B_Filtro = nullptr;
    ui::SpeedButton* B_Print = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    // Pop-up menu.
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Altera1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;
    ui::MenuItem* Filtro1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::MenuItem* Permisses1 = nullptr;

    // Fields.
    std::string SQL_INICIAL_Filtro;
    std::string ULTIMO_CRITERIO_Filtro;
    std::string ULTIMO_ORDER_BY_Filtro;
    std::string ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    db::Query* MainTableFiltro = nullptr;
    report::Report* Report = nullptr;
    ui::data::DBGrid* Grid = nullptr;
    ui::data::GridDBTableView* cxGridTV = nullptr;
    ui::data::GridDBBandedTableView* cxGridBandTV = nullptr;
    db::Query* MainTable = nullptr;
    ui::Strings ReportFields;
    std::string Log_Velta;

    // Published handlers.
    virtual void FormCreate(ui::Component* Sender);
    virtual void FormShow(ui::Component* Sender);
    virtual void FormDestroy(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void B_AlteraClick(ui::Component* Sender);
    virtual void B_ExcluiClick(ui::Component* Sender);
    virtual void B_FiltroClick(ui::Component* Sender);
    virtual void B_PrintClick(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);
    virtual void Novo1Click(ui::Component* Sender);
    virtual void Altera1Click(ui::Component* Sender);
    virtual void Exclui1Click(ui::Component* Sender);
    virtual void Filtro1Click(ui::Component* Sender);
    virtual void Imprime1Click(ui::Component* Sender);
    virtual void Sair1Click(ui::Component* Sender);
    // Sorts by the clicked column, alternating ascending and descending.
    virtual void OnCliqueTitulo(ui::data::Column* Column);

    // Public operations.
    void AplicaFiltro(const std::string& Condicao);
    void AtualizaValueFields(const std::string& pChaveUnica);
    void SetMaintableFiltro(db::Query* Query);
    std::string GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    std::string GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }

protected:
    // Puts the program context back to what it was before the screen showed.
    void doHide() override;

private:
    void filtra(bool oculto, const std::string* condicao);
    ContextoPrograma contexto_;
};

