#pragma once
// TF_PesquisaGlobal: the first global search dialog. The caller writes its
// statement into Query (comparing a column with :WordSearch by LIKE), sets
// ResultField and WordSearch and calls Open. Also OrdenaConsultaPorColuna, the
// title-click ordering shared by any data grid over a query.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

// Orders the grid's query by the column's field, alternating ascending and
// descending on repeated clicks. The statement is cut at its first "where"
// and its first "order by"; when the reordered statement fails, "Erro no
// filtro!" shows and the previous statement is opened again.
void OrdenaConsultaPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column);

class TF_PesquisaGlobal : public ui::Form {
    VELTA_UI_CLASS("TF_PesquisaGlobal", ui::Form)
public:
    explicit TF_PesquisaGlobal(ui::Component* AOwner = nullptr);
    ~TF_PesquisaGlobal() override;

    // Public fields.
    db::Query* Query = nullptr;     // the caller writes the statement
    int ResultField = 1;            // 1-based column position
    bool WordSearch = false;        // show the search panel
    std::vector<core::Variant> Results;
    ui::Form* TableForm = nullptr;  // not used

    // Components.
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::Panel* Panel_Pesquisa = nullptr;
    ui::Label* Label_Pesquisa = nullptr;
    ui::Edit* E_Pesquisa = nullptr;
    ui::SpeedButton* B_Pesquisar = nullptr;
    ui::RadioGroup* RG_Modo = nullptr;   // "Modo de Pesquisa:"
    ui::data::DBGrid* DBGrid1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;   // of the grid
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::MenuItem* Pesquisar1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;   // of the search panel
    ui::MenuItem* Localizar1 = nullptr;
    db::DataSource* DataSource1 = nullptr;

    // The value of column ResultField of the accepted row (Results then holds
    // the whole row); Null when the user cancels.
    core::Variant Open();
    // Column `index` (1-based) of the row accepted by the last Open with OK.
    core::Variant GetResults(int index) const;

    // Handlers.
    virtual void FormShow(ui::Component* Sender);
    virtual void B_OKClick(ui::Component* Sender);
    virtual void B_CancelaClick(ui::Component* Sender);
    virtual void B_PesquisarClick(ui::Component* Sender);
    virtual void Localizar1Click(ui::Component* Sender);
    virtual void DBGrid1DblClick(ui::Component* Sender);
    virtual void DBGrid1TitleClick(ui::data::Column* Column);

private:
    void defineParametro();
    std::unique_ptr<db::Query> query_;
    std::unique_ptr<db::DataSource> dataSource_;
};

// The global instance; cleared when the form it points to is freed.
extern TF_PesquisaGlobal* F_PesquisaGlobal;

// A dialog of its own for one search, owned by `dono` and released in every
// case: `sql` with the named parameters bound, the column `resultado` of the
// chosen row (Null when the user cancels); `palavras` turns word search on.
core::Variant PesquisaGlobalUnica(ui::Component* dono, const std::string& sql, int resultado, bool palavras,
                                  const std::vector<std::pair<std::string, core::Variant>>& parametros = {});
