#pragma once
// TF_FiltroGlobal2: the criteria filter of the "5" list screens. The user
// fills rows of connector, column, operator and values; on OK the dialog
// writes the conditions between the statement's WHERE and ORDER BY markers of
// the list query, every value as a bound parameter, tests the statement with
// an always-false condition and installs and opens it.
#include <memory>
#include <string>
#include <vector>

#include "C_EntryGrid5.h"
#include "C_Filter5.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbnavigator.h"
#include "ui/stdctrls.h"

class TF_FiltroGlobal2 : public TFilter5, public IFiltroGlobal2 {
    VELTA_UI_CLASS("TF_FiltroGlobal2", TFilter5)
public:
    explicit TF_FiltroGlobal2(ui::Component* AOwner = nullptr);
    ~TF_FiltroGlobal2() override;

    // Public fields.
    std::string CampoDefault;
    std::vector<core::Variant> ParametersValues;   // the list query's parameter values by position
    bool OK = false;

    // Components.
    ui::Panel* Panel_Criterio = nullptr;
    ui::Label* Label_Titulo = nullptr;
    ui::Label* Label_Campo = nullptr;
    ui::Label* Label_Operador = nullptr;
    ui::Label* Label_Valor = nullptr;
    ui::data::DBNavigator* DBNavigator1 = nullptr;
    ui::data::DBCtrlGrid* DBCtrlGrid1 = nullptr;
    ui::data::DBComboBox* CB_Conector = nullptr;
    ui::data::DBComboBox* CB_Campo = nullptr;
    ui::data::DBComboBox* CB_Operador = nullptr;
    ui::data::DBEdit* E_Valor1 = nullptr;
    ui::data::DBEdit* E_Valor2 = nullptr;
    db::Query* Q_Criterio = nullptr;
    db::UpdateSql* Upd_Criterio = nullptr;
    db::DataSource* DS_Criterio = nullptr;
    db::Query* QryTeste = nullptr;

    // Lets the user compose the criteria and installs them in MTable.
    void Filtro(db::Query*& MTable) override;

    // IFiltroGlobal2.
    db::Query& GetQ_Criterio() override { return *Q_Criterio; }
    bool GetOK() const override { return OK; }

    // Handlers.
    virtual void Q_CriterioNewRecord(db::DataSet& DataSet);
    virtual void OPERADORChange(db::Field& Sender);
    virtual void DS_CriterioDataChange(db::Field* Field);

private:
    struct Condicao;
    void abreCriterio();
    void ajustaValores();
    // Steps after OK: compose, test and install. False when the database
    // refused the statement.
    bool aplica(db::Query& MTable);

    std::unique_ptr<db::Query> criterio_;
    std::unique_ptr<db::UpdateSql> updCriterio_;
    std::unique_ptr<db::DataSource> dsCriterio_;
    std::unique_ptr<db::Query> teste_;
    std::vector<std::string> nomesParametros_;     // names of the saved parameters
    std::vector<db::FieldType> tiposParametros_;   // and their data types
};

// Installs TF_FiltroGlobal2 as the criteria filter of the "5" list screens.
void InstalaFiltroGlobal2();
