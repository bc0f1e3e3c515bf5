#pragma once
// TF_PesquisaGlobal2: the global search dialog that takes its statement as an
// argument of Open. The caller's text is wrapped ("SELECT * FROM (" ... ")")
// with a WHERE marker and an ORDER BY marker; a search rewrites the lines from
// the WHERE marker on, a title click the lines from the ORDER BY marker on.
// Also the building blocks shared with TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report,
// and pesquisa::DialogoPesquisa, the part of the dialog shared with TF_PesquisaGlobal5.
#include <memory>
#include <string>
#include <vector>

#include "ModoCaixa.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "ui/comctrls.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"


enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

namespace pesquisa {

inline constexpr const char* MarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* MarcadorOrderBy = "/* Clausula ORDER BY */";
// The parameter that carries the search value.
inline constexpr const char* ParametroValor = "PESQUISA_VALOR";

// A search condition: the text that follows the column expression and the
// value of its parameter.
struct Predicado {
    std::string condicao;
    std::string valor;
};
// The condition for an operator ("Contendo", "Iniciado", "Finalizado", "=",
// "<", "<=", ">", ">=", "<>"); the value (trimmed) always travels as the bound
// parameter. Throws core::Exception for an unknown operator.
Predicado MontaPredicado(const std::string& operador, const std::string& valor);

// Replaces the lines of `sql` by the wrapped statement: `abre`, the caller's
// text, `fecha`, the WHERE marker and the ORDER BY marker.
void Embrulha(db::SqlLines& sql, const std::string& textoChamador, const std::string& abre = "SELECT * FROM (",
              const std::string& fecha = ")");

// Search steps on the wrapped statement: removes the lines from the last WHERE
// marker up to the last ORDER BY marker, puts the marker back and, after it,
// "WHERE " + the column expression for the case mode + the predicate. Sets the
// search parameter of `query` (whose SQL this is) to the value.
void AplicaPesquisa(db::Query& query, const std::string& campo, ModoCaixa modo, const std::string& operador,
                    const std::string& texto);

// Title click on the wrapped statement: the lines from the last ORDER BY marker
// to the end are replaced by the marker and "ORDER BY " + the quoted field.
void OrdenaPorCampo(db::SqlLines& sql, const std::string& campo);

// The field of `query` whose name is `nome` (letter case ignored), or null.
db::Field* CampoDaConsulta(db::Query& query, const std::string& nome);

// What TF_PesquisaGlobal2 and TF_PesquisaGlobal5 are alike: the public
// fields, the tool bar, search panel, grid and menu controls, the dialog's own
// query on the module's connection and its source, and the handlers whose
// bodies are the same. Each dialog builds its controls in its own order.
class DialogoPesquisa : public ui::Form {
public:
    explicit DialogoPesquisa(ui::Component* AOwner);
    // The grid lets go of the source before it goes with the form's components.
    ~DialogoPesquisa() override;

    // Public fields (Open reads none of them).
    int ResultField = 1;
    bool WordSearch = false;
    ui::Form* TableForm = nullptr;

    // Components.
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::Panel* Panel_Pesquisa = nullptr;
    ui::Label* Label_Campo = nullptr;
    ui::ComboBox* CB_Campo = nullptr;
    ui::Label* Label_Operador = nullptr;
    ui::ComboBox* CB_Operador = nullptr;
    ui::Label* Label_Valor = nullptr;
    ui::Edit* E_Pesquisa = nullptr;
    ui::RadioButton* RB_Maiusculas = nullptr;
    ui::RadioButton* RB_Minusculas = nullptr;
    ui::RadioButton* RB_Identico = nullptr;
    ui::data::DBGrid* DBGrid1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;   // of the grid
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;   // of the search panel or edit
    db::Query* Query1 = nullptr;
    db::DataSource* DataSource1 = nullptr;

    // The condition that follows the column expression for the operator; the
    // value always travels as the search parameter (MontaPredicado).
    std::string Predicado(const std::string& operador, const std::string& valor);

    // Handlers.
    virtual void B_OKClick(ui::Component* Sender);
    virtual void B_CancelaClick(ui::Component* Sender);
    virtual void DBGrid1DblClick(ui::Component* Sender);
    virtual void DBGrid1TitleClick(ui::data::Column* Column);

protected:
    // DBGrid1 over DataSource1, its title click and double click bound.
    void criaGrade();
    // The search the panel asks for, with the value typed, applied to Query1
    // and Query1 opened.
    void aplicaPesquisa();

private:
    std::unique_ptr<db::Query> query_;
    std::unique_ptr<db::DataSource> dataSource_;
};

} // namespace pesquisa

class TF_PesquisaGlobal2 : public pesquisa::DialogoPesquisa {
    VELTA_UI_CLASS("TF_PesquisaGlobal2", pesquisa::DialogoPesquisa)
public:
    explicit TF_PesquisaGlobal2(ui::Component* AOwner = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Components (the others in pesquisa::DialogoPesquisa).
    ui::SpeedButton* B_Pesquisar = nullptr;
    ui::MenuItem* Pesquisar1 = nullptr;
    ui::MenuItem* Localizar1 = nullptr;

    // The value of column ResultField (1-based over the caller's columns) of
    // the accepted row; Null when the user cancels.
    core::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    // Handlers (the others in pesquisa::DialogoPesquisa).
    virtual void FormShow(ui::Component* Sender);
    virtual void B_PesquisarClick(ui::Component* Sender);
    virtual void Localizar1Click(ui::Component* Sender);
    virtual void DBGrid1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
};

// The global instance (created at load, freed by LibExit; cleared when the
// form it points to is freed).
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
