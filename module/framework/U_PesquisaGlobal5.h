#pragma once
// TF_PesquisaGlobal5: the global search dialog of the "5" screens. Like
// TF_PesquisaGlobal2, with an initial ordering column, a ROWID column that is
// neither shown nor offered for searching (it still counts in the column
// positions), and a search that finds exactly one row accepts it at once.
#include <memory>
#include <string>

#include "U_PesquisaGlobal2.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

class TF_PesquisaGlobal5 : public pesquisa::DialogoPesquisa {
    VELTA_UI_CLASS("TF_PesquisaGlobal5", pesquisa::DialogoPesquisa)
public:
    explicit TF_PesquisaGlobal5(ui::Component* AOwner = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Components (the others in pesquisa::DialogoPesquisa).
    ui::SpeedButton* B_Localizar = nullptr;
    ui::MenuItem* Localizar1 = nullptr;
    ui::MenuItem* Localizar2 = nullptr;

    // The value of column ResultField (1-based over every column of the
    // caller's statement, ROWID included) of the accepted row; Null when the
    // user cancels. OrderField names the column of the initial ordering.
    // `parametros` are bound by name to the caller's statement and keep their
    // values through every search.
    core::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                       const std::string& OrderField,
                       const std::vector<std::pair<std::string, core::Variant>>& parametros = {});

    // Handlers (the others in pesquisa::DialogoPesquisa).
    virtual void FormShow(ui::Component* Sender);
    virtual void B_LocalizarClick(ui::Component* Sender);
    virtual void Localizar2Click(ui::Component* Sender);
    virtual void E_PesquisaChange(ui::Component* Sender);
    virtual void Query1AfterOpen(db::DataSet& DataSet);
};

// The global instance; cleared when the form it points to is freed.
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

// A dialog of its own for one search, owned by `dono` and released in every
// case; the arguments are those of Open.
core::Variant PesquisaGlobal5Unica(ui::Component* dono, const std::string& sql, int resultado, int campo,
                                   int operador, pgStyle estilo, const std::string& ordem,
                                   const std::vector<std::pair<std::string, core::Variant>>& parametros = {});
