#pragma once
// A small list screen over VELTA_FIS.SITUACAO_TRIBUTARIA with its detail
// screen, in both families, as the module's own screens are written on the
// bases: the list owns the cached dataset, the detail screen's edits are bound
// to the list's data source and the detail screen saves the list's row.
#include <memory>
#include <string>

#include "framework/C_DetailGrid2.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid2.h"
#include "framework/C_EntryGrid5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/data/dbcontrols.h"

namespace framework::testing {

inline constexpr const char* SQL_Situacao =
    "SELECT CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO\n"
    "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA";

// The update statements of the tax-situation rows.
void PreparaUpdateSituacao(db::UpdateSql& upd);
// Three rows: 00 "Tributada integralmente", 10 "Com substituição", 40 "Isenta".
void InsereSituacoes(class BancoTeste& banco);

class TF_DetalheSituacao : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_DetalheSituacao", TF_DetailGrid2)
public:
    TF_DetalheSituacao(ui::Component* AOwner, db::DataSource* fonte);
    ui::data::DBEdit* Edit_Codigo = nullptr;
    ui::data::DBEdit* Edit_Descricao = nullptr;
    ui::Edit* Edit_Livre = nullptr;
    int saidasDescricao = 0;
};

class TF_ListaSituacao : public TF_EntryGrid2 {
    VELTA_UI_CLASS("TF_ListaSituacao", TF_EntryGrid2)
public:
    explicit TF_ListaSituacao(ui::Component* AOwner = nullptr);
    ~TF_ListaSituacao() override;

    db::Query* Q_Situacao = nullptr;
    db::UpdateSql* Upd_Situacao = nullptr;
    db::DataSource* DS_Situacao = nullptr;
    TF_DetalheSituacao* F_DetalheSituacao = nullptr;

    void B_AlteraClick(ui::Component* Sender) override;
    void B_ExcluiClick(ui::Component* Sender) override;

private:
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::UpdateSql> upd_;
    std::unique_ptr<db::DataSource> ds_;
};

class TF_DetalheSituacao5 : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_DetalheSituacao5", TF_DetailGrid5)
public:
    TF_DetalheSituacao5(ui::Component* AOwner, db::DataSource* fonte);
    ui::data::DBEdit* Edit_Codigo = nullptr;
    ui::data::DBEdit* Edit_Descricao = nullptr;
};

class TF_ListaSituacao5 : public TF_EntryGrid5 {
    VELTA_UI_CLASS("TF_ListaSituacao5", TF_EntryGrid5)
public:
    explicit TF_ListaSituacao5(ui::Component* AOwner = nullptr);
    TF_DetalheSituacao5* F_DetalheSituacao5 = nullptr;
};

} // namespace framework::testing
