/*
 * Shows a modal search that returns a list of values, from one row or from the rows the user
 * marks. The caller fills parametrosPesquisa and calls Open, which runs the wrapped statement,
 * maps its fields to a fixed set of grid columns and collects the result after OK. Each search
 * rebuilds the SQL through montaSQL and adds the typed condition and the active/inactive filter.
 * Marks are edits of the SEL field held in the query's cache, and Open reads them back at the end.
 * Open resets the parameters when it finishes, so they must be filled again before each call.
 */
#include "U_PesquisaGlobal5Report.h"

#include <exception>

#include "OrdenacaoSQL.h"
#include "Pesquisa.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/dialogs.h"

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

const char* const CampoSel = "SEL";

// Parameters arrive as variants; a null or a value that cannot be converted gives `padrao` and
// does not stop the search.
int inteiro(const core::Variant& v, int padrao) {
    try {
        return v.isNull() ? padrao : v.toInt();
    } catch (const std::exception&) {
        return padrao;
    }
}

using construcao::Cria;

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_PesquisaGlobal5Report", "Pesquisa ", 720, 460);
    setBorderStyle(ui::BorderStyle::Sizeable);

    // The form owns the data objects through the unique_ptr members; Query1, UpdateSQL1 and
    // DataSource1 are plain pointers to the same objects.
    query_ = std::make_unique<db::Query>("Query1");
    Query1 = query_.get();
    Query1->setDatabaseName("Data_Base");
    // Cached updates let edit and post work on the rows of a wrapped SELECT without touching the
    // tables.
    Query1->setCachedUpdates(true);
    update_ = std::make_unique<db::UpdateSql>("UpdateSQL1");
    UpdateSQL1 = update_.get();
    // The marks live in the cache only: nothing is ever written.
    UpdateSQL1->modifySql().setText("/* somente no cache */");
    UpdateSQL1->insertSql().setText("/* somente no cache */");
    UpdateSQL1->deleteSql().setText("/* somente no cache */");
    UpdateSQL1->setDataSet(Query1);
    dataSource_ = std::make_unique<db::DataSource>("DataSource1", Query1);
    DataSource1 = dataSource_.get();

    pesquisa::CriaBarra(*this, false);
    B_Localizar = Cria<ui::SpeedButton>(this, ToolBar1, "B_Localizar", "&Localizar");
    B_Localizar->setEnabled(false);
    construcao::AoClicar(B_Localizar, this, &TF_PesquisaGlobal5Report::B_LocalizarClick);

    // The three ignored places are the labels; the order must match the tuple CriaCampos returns.
    std::tie(Panel_Pesquisa, std::ignore, CB_Campo, std::ignore, CB_Operador, std::ignore, E_Pesquisa) =
        pesquisa::CriaCampos(*this, {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, 300);
    construcao::Liga(E_Pesquisa->OnChange, this, &TF_PesquisaGlobal5Report::E_PesquisaChange);
    std::tie(RB_Maiusculas, RB_Minusculas, RB_Identico) = pesquisa::CriaModos(*this, Panel_Pesquisa);

    Panel_Ativo = Cria<ui::Panel>(this, Panel_Pesquisa, "Panel_Ativo", "");
    Panel_Ativo->setBounds(584, 4, 120, 60);
    CB_Ativos = Cria<ui::CheckBox>(this, Panel_Ativo, "CB_Ativos", "Ativos");
    CB_Ativos->setBounds(8, 8, 100, 17);
    CB_Ativos->setTabStop(true);
    CB_Ativos->OnClick = [this](ui::Component* s) { CB_AtivosClick(s); };
    CB_Inativos = Cria<ui::CheckBox>(this, Panel_Ativo, "CB_Inativos", "Inativos");
    CB_Inativos->setBounds(8, 32, 100, 17);
    CB_Inativos->setTabStop(true);
    // Both boxes share one handler, because the filter depends on their combined state.
    CB_Inativos->OnClick = [this](ui::Component* s) { CB_AtivosClick(s); };

    Panel_Selecao = Cria<ui::Panel>(this, this, "Panel_Selecao", "");
    Panel_Selecao->setAlign(ui::Align::Bottom);
    Panel_Selecao->setHeight(36);
    B_SelecionarTodos = Cria<ui::Button>(this, Panel_Selecao, "B_SelecionarTodos", "Selecionar Todos");
    B_SelecionarTodos->setBounds(8, 6, 120, 24);
    B_SelecionarTodos->OnClick = [this](ui::Component* s) { B_SelecionarTodosClick(s); };
    B_DesmarcarTodos = Cria<ui::Button>(this, Panel_Selecao, "B_DesmarcarTodos", "Desmarcar Todos");
    B_DesmarcarTodos->setBounds(136, 6, 120, 24);
    B_DesmarcarTodos->OnClick = [this](ui::Component* s) { B_DesmarcarTodosClick(s); };
    B_InverterSelecao = Cria<ui::Button>(this, Panel_Selecao, "B_InverterSelecao", "Inverter Seleção");
    B_InverterSelecao->setBounds(264, 6, 120, 24);
    B_InverterSelecao->OnClick = [this](ui::Component* s) { B_InverterSelecaoClick(s); };

    cxGrid1 = new ui::data::Grid(this);
    cxGrid1->setName("cxGrid1");
    cxGrid1->setParent(this);
    cxGrid1->setAlign(ui::Align::Client);
    cxGrid1->setTabStop(true);
    cxGrid1DBTableView1 = cxGrid1->createView<ui::data::GridDBTableView>("cxGrid1DBTableView1");
    cxGrid1DBTableView1->setDataSource(DataSource1);
    ui::data::TableViewOptions opcoes = cxGrid1DBTableView1->options();
    opcoes.groupByBox = false;
    opcoes.inserting = false;
    opcoes.deleting = false;
    opcoes.columnGrouping = false;
    cxGrid1DBTableView1->setOptions(opcoes);
    // The columns are created once and bound again by each Open. They start hidden and read-only.
    for (int i = 0; i < ColunasGrade; ++i) {
        Colunas[i] = cxGrid1DBTableView1->createColumn("cxGrid1DBTableView1Column" + std::to_string(i));
        Colunas[i]->setVisible(false);
        Colunas[i]->setEditing(false);
    }
    Colunas[0]->setFieldName(CampoSel);
    // The check box writes 1 and 0, the same values that marcaTodos sets and Open looks for. This
    // is the only column the user can edit.
    Colunas[0]->setCheckBox(core::Variant(1), core::Variant(0));
    Colunas[0]->setEditing(true);
    cxGrid1DBTableView1->OnCellDblClick = [this](ui::data::GridDBTableView*, int row, ui::data::GridColumn*) {
        cxGrid1DBTableView1DblClick(row);
    };
    cxGrid1DBTableView1->OnCustomDrawCell = [this](ui::data::GridDBTableView*, ui::data::Canvas& c,
                                                   const ui::data::CellInfo& info, bool& done) {
        cxGrid1DBTableView1CustomDrawCell(c, info, done);
    };

    Localizar1 =
        pesquisa::CriaMenuGrade(*this, "Localizar1", "&Localizar", &TF_PesquisaGlobal5Report::B_LocalizarClick);
    cxGrid1->setPopupMenu(PopupMenu1);
    Localizar2 = pesquisa::CriaMenuBusca(*this, E_Pesquisa, "Localizar2", "Localizar",
                                         &TF_PesquisaGlobal5Report::Localizar2Click);

    OnShow = [this](ui::Component* s) { FormShow(s); };
    ResetaParametros();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    // Members are destroyed before the base class, while the grid is owned by the form. Detaching
    // the view first keeps it from reaching a data source that is already gone.
    if (cxGrid1DBTableView1) cxGrid1DBTableView1->setDataSource(nullptr);
    if (F_PesquisaGlobal5Report == this) F_PesquisaGlobal5Report = nullptr;
}

void TF_PesquisaGlobal5Report::ResetaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

std::string TF_PesquisaGlobal5Report::Predicado(const std::string& operador, const std::string& valor) {
    return pesquisa::MontaPredicado(operador, valor).condicao;
}

// Starts again from the caller's statement, so conditions of an earlier search do not pile up.
void TF_PesquisaGlobal5Report::montaSQL() {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), parametrosPesquisa.Sql, "SELECT T.*  FROM (", ") T ");
}

// A null result means the user cancelled or a standard exception was raised on the way; an empty
// list means OK with nothing to return.
std::unique_ptr<ui::Strings> TF_PesquisaGlobal5Report::Open() {
    std::unique_ptr<ui::Strings> resultado;
    try {
        const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
        Panel_Selecao->setVisible(multipla);
        Colunas[0]->setVisible(multipla);

        // The active flag: the column named by the caller, or a column ATIVO
        // when the statement mentions it. Only a real column of the query counts.
        bool deduzido = false;
        // This is only a guess by substring: a statement that mentions DATA_INATIVO also contains
        // ATIVO. `deduzido` therefore lets a missing column pass quietly, while a name given by
        // the caller must exist.
        if (parametrosPesquisa.nomeCampoAtivo.empty() && core::upper(parametrosPesquisa.Sql).find("ATIVO") != std::string::npos) {
            parametrosPesquisa.nomeCampoAtivo = "ATIVO";
            deduzido = true;
        }

        montaSQL();
        Query1->open();

        campoAtivo_.clear();
        if (!parametrosPesquisa.nomeCampoAtivo.empty()) {
            db::Field* ativo = pesquisa::CampoDaConsulta(*Query1, core::trim(parametrosPesquisa.nomeCampoAtivo));
            // Keeps the field's own spelling, because B_LocalizarClick puts this name into the SQL
            // as an identifier.
            if (ativo) campoAtivo_ = ativo->fieldName();
            else if (!deduzido)
                throw core::Exception("A consulta não tem a coluna " + parametrosPesquisa.nomeCampoAtivo + ".");
            parametrosPesquisa.nomeCampoAtivo = campoAtivo_;
        }
        // Without an active column the panel is hidden, and B_LocalizarClick then leaves out the
        // filter.
        Panel_Ativo->setVisible(!campoAtivo_.empty());

        B_Localizar->setVisible(true);
        Panel_Pesquisa->setVisible(true);
        Localizar1->setEnabled(true);

        // Grid columns: query column i to grid column i with the check boxes
        // (SEL first), to i + 1 without them.
        const int colunasConsulta = Query1->fieldCount();
        // With check boxes, SEL is query column 0 and goes to grid column 0. Without them, grid
        // column 0 stays unused and three query columns fill grid columns 1 to 3.
        const int deslocamento = multipla ? 0 : 1;
        if (colunasConsulta + deslocamento > ColunasGrade)
            throw core::Exception("A consulta tem colunas demais para a pesquisa.");
        // Clears the bindings of an earlier Open, which may have had more columns. Column 0 keeps
        // SEL.
        for (int j = 1; j < ColunasGrade; ++j) {
            Colunas[j]->setFieldName("");
            Colunas[j]->setVisible(false);
        }
        // Holds the last grid column in use; -1 when there are no check boxes and no query column.
        int ultima = multipla ? 0 : -1;
        for (int i = 0; i < colunasConsulta; ++i) {
            const int j = i + deslocamento;
            if (j == 0) continue;   // SEL in the check-box column
            Colunas[j]->setFieldName(Query1->field(i).fieldName());
            Colunas[j]->setCaption(Query1->field(i).fieldName());
            // The last grid column of the set is never shown by this loop.
            Colunas[j]->setVisible(j < ColunasGrade - 1);
            ultima = j;
        }
        // The hidden last column is bound to the active flag unless a query column already
        // occupies it.
        if (!campoAtivo_.empty() && ultima < ColunasGrade - 1) Colunas[ColunasGrade - 1]->setFieldName(campoAtivo_);

        CB_Campo->items().beginUpdate();
        CB_Campo->items().clear();
        for (const std::string& nome : Query1->fieldNames()) CB_Campo->items().add(nome);
        CB_Campo->items().endUpdate();
        if (!campoAtivo_.empty()) {
            // SEL is still in the list here, so the position equals the query column. For SEL,
            // CODIGO, NOME, ATIVO with check boxes, i is 3 and so is `ultima`, and the flag's
            // column is hidden. Removing SEL earlier would shift this by one.
            const int i = CB_Campo->items().indexOf(campoAtivo_);
            if (i >= 0) {
                CB_Campo->items().remove(i);
                // The active column's grid column hides when it is the last one.
                if (i + deslocamento == ultima) Colunas[ultima]->setVisible(false);
            }
        }

        if (multipla) Colunas[0]->setCaption("");
        if (CB_Campo->items().count() > 3) {
            cxGrid1DBTableView1->applyBestFit();
        } else {
            ui::data::TableViewOptions o = cxGrid1DBTableView1->options();
            o.columnAutoWidth = true;
            cxGrid1DBTableView1->setOptions(o);
        }

        // From here the list holds only searchable fields, so DefaultField counts neither SEL nor
        // the active column. For CODIGO, NOME the default of 2 selects NOME.
        if (const int sel = CB_Campo->items().indexOf(CampoSel); sel >= 0) CB_Campo->items().remove(sel);
        const int campoPadrao = inteiro(parametrosPesquisa.DefaultField, 2);
        const int operadorPadrao = inteiro(parametrosPesquisa.DefaultOperator, 3);
        CB_Campo->setItemIndex(campoPadrao >= 1 && campoPadrao <= CB_Campo->items().count() ? campoPadrao - 1 : -1);
        // Positions are 1-based and the default of 3 is "Contendo". A value outside the list
        // selects nothing.
        CB_Operador->setItemIndex(operadorPadrao >= 1 && operadorPadrao <= CB_Operador->items().count()
                                      ? operadorPadrao - 1
                                      : -1);
        setTag(1);

        if (showModal() == ui::mrOk) {
            auto lista = std::make_unique<ui::Strings>();
            const int campo = inteiro(parametrosPesquisa.ResultField, 1);
            if (!multipla) {
                // In single mode ResultField is 1-based over the query: 1 reads field 0. A
                // position out of range leaves the list empty.
                if (!Query1->isEmpty() && campo >= 1 && campo <= Query1->fieldCount())
                    lista->add(Query1->field(campo - 1).asString());
            } else if (campo >= 0 && campo < Query1->fieldCount()) {
                // In multiple mode the position is used as it is, because SEL takes index 0:
                // ResultField 1 reads the first column after it.
                Query1->first();
                // A single row counts as chosen even when it is not marked, which matches the
                // automatic accept in B_LocalizarClick.
                if (Query1->recordCount() == 1) {
                    lista->add(Query1->field(campo).asString());
                } else {
                    db::Field& sel = Query1->fieldByName(CampoSel);
                    while (!Query1->eof()) {
                        // A null SEL counts as not marked.
                        if (!sel.isNull() && sel.asInteger() == 1) lista->add(Query1->field(campo).asString());
                        Query1->next();
                    }
                }
            }
            resultado = std::move(lista);
        }
    } catch (const std::exception&) {
        resultado.reset();
    }
    // Reached after OK, a cancel or a caught exception. The values are already copied to the list,
    // so the query can be closed.
    ResetaParametros();
    Query1->close();
    return resultado;
}

void TF_PesquisaGlobal5Report::FormShow(ui::Component*) {
    if (E_Pesquisa->canFocus()) {
        setActiveControl(E_Pesquisa);
        E_Pesquisa->selectAll();
    }
    // Setting the boxes can fire their click handler. The flag holds it back, so only the explicit
    // call at the end runs the first search; it is cleared on failure too, or later clicks would
    // be ignored.
    preparando_ = true;
    try {
        CB_Ativos->setChecked(true);
        CB_Inativos->setChecked(false);
    } catch (...) {
        preparando_ = false;
        throw;
    }
    preparando_ = false;
    B_LocalizarClick(this);
}

void TF_PesquisaGlobal5Report::E_PesquisaChange(ui::Component*) {
    B_Localizar->setEnabled(!E_Pesquisa->text().empty());
}

void TF_PesquisaGlobal5Report::CB_AtivosClick(ui::Component* Sender) {
    // Clicks count only once the form is visible and FormShow is not setting the boxes itself.
    if (!preparando_ && visible()) B_LocalizarClick(Sender);
}

void TF_PesquisaGlobal5Report::B_OKClick(ui::Component*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal5Report::B_CancelaClick(ui::Component*) { setModalResult(ui::mrCancel); }

void TF_PesquisaGlobal5Report::B_LocalizarClick(ui::Component*) {
    const bool comAtivo = !campoAtivo_.empty() && Panel_Ativo->visible();
    // With both boxes off no row could be wanted, so the user is told and the current rows stay as
    // they are.
    if (comAtivo && !CB_Ativos->checked() && !CB_Inativos->checked()) {
        ui::messageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", ui::MsgDlgType::Information,
                       ui::MsgDlgBtn::OK);
        return;
    }
    ui::CursorScope ampulheta;
    const pesquisa::Selecao selecao = pesquisa::LeSelecao(*CB_Campo, *CB_Operador, *RB_Minusculas, *RB_Identico);
    // The order matters: the wrapper is rebuilt first, Aplica adds the typed condition, and the
    // active filter is appended after it.
    montaSQL();
    pesquisa::Aplica(*Query1, selecao, E_Pesquisa->text());
    if (comAtivo) {
        const std::string coluna = ordenacao::AspasIdentificador(campoAtivo_);
        // The text starts with AND, so it needs a WHERE clause before it. With only Ativos checked
        // the flag must equal 1, with only Inativos 0. With both checked there is no condition, so
        // rows with a null flag appear only then.
        if (CB_Ativos->checked() && !CB_Inativos->checked()) Query1->sql().add(" AND " + coluna + " = 1 ");
        else if (!CB_Ativos->checked() && CB_Inativos->checked()) Query1->sql().add(" AND " + coluna + " = 0 ");
        else Query1->sql().add("");
    }
    Query1->close();
    Query1->open();
    // Exactly one row is accepted at once, also in the first search started by FormShow.
    if (Query1->recordCount() == 1) setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal5Report::Localizar2Click(ui::Component* Sender) {
    B_LocalizarClick(Sender);
    // Focus goes to the grid only if the search has not already accepted a single row.
    if (modalResult() == ui::mrNone && cxGrid1->canFocus()) setActiveControl(cxGrid1);
}

// Sets SEL in every row of the current result: 0 or 1 as given, while a negative `valor` inverts
// each row, with null becoming 1.
void TF_PesquisaGlobal5Report::marcaTodos(int valor) {
    if (!Query1->active() || Query1->isEmpty()) return;
    // The loop moves the cursor to the end, so the user's row is remembered and restored. The
    // controls are disabled so that the grid does not follow each step.
    const db::Bookmark atual = Query1->bookmark();
    db::Field& sel = Query1->fieldByName(CampoSel);
    Query1->disableControls();
    try {
        Query1->first();
        while (!Query1->eof()) {
            const int novo = valor >= 0 ? valor : (!sel.isNull() && sel.asInteger() == 1 ? 0 : 1);
            Query1->edit();
            sel.setValue(core::Variant(novo));
            Query1->post();
            Query1->next();
        }
        Query1->gotoBookmark(atual);
    } catch (...) {
        // Enabled again on failure as well, or the grid would stay frozen.
        Query1->enableControls();
        throw;
    }
    Query1->enableControls();
}

void TF_PesquisaGlobal5Report::B_SelecionarTodosClick(ui::Component*) { marcaTodos(1); }

void TF_PesquisaGlobal5Report::B_DesmarcarTodosClick(ui::Component*) { marcaTodos(0); }

// The negative value asks marcaTodos to invert.
void TF_PesquisaGlobal5Report::B_InverterSelecaoClick(ui::Component*) { marcaTodos(-1); }

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(int) {
    // In multiple mode the row under the cursor is marked before OK, so it is returned along with
    // the rows already marked.
    if (parametrosPesquisa.utilizaMultiplasSelecao && Query1->active() && !Query1->isEmpty()) {
        Query1->edit();
        Query1->fieldByName(CampoSel).setValue(core::Variant(1));
        Query1->post();
    }
    B_OKClick(this);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(ui::data::Canvas& ACanvas,
                                                                 const ui::data::CellInfo& AViewInfo, bool&) {
    // The selected row returns early, so its colours win over the red of an inactive row.
    if (AViewInfo.selected) {
        ACanvas.brush.color = CorLinhaFocada;
        ACanvas.font.color = ui::clWhite;
        return;
    }
    bool inativo = false;
    // Record numbers below zero have no row value to read.
    if (!campoAtivo_.empty() && Panel_Ativo->visible() && AViewInfo.record >= 0) {
        if (ui::data::GridColumn* c = cxGrid1DBTableView1->columnByFieldName(campoAtivo_))
            inativo = cxGrid1DBTableView1->value(AViewInfo.record, c).toString() != "1";
    }
    // Anything other than "1" counts as inactive, a null flag included. The colour is set for each
    // cell, so black has to be restored after a red one.
    ACanvas.font.color = inativo ? ui::clRed : ui::clBlack;
}
