#pragma once
// TF_EntryGrid2: the list screen of the "2" family. It lists the rows of
// MainTable in a grid, reads the user's rights on every show, filters through
// the filter dialog, sorts by a click on a column title and prints a listing of
// its grid. Also the rights query, the program context of the session and
// the listing and filter hooks, shared by every list and detail screen. Creating
// a list screen sets the module flag Funcoes::ListaCriada.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Construcao.h"
#include "OrdenacaoSQL.h"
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

// ---------------------------------------------------------------- rights

// The rights of the database user on the program the session is in (true
// means denied), read with the module's rights query on "Data_Base".
struct DireitosTela {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
// The rights query as every screen that reads rights runs it.
extern const char* const SQL_Direitos;
// Runs the rights query on a query of its own (freed at once, also on failure).
DireitosTela LeDireitos();

// The program context of the database session: the screen being shown, for
// which the rights functions answer.
std::string ProgramaAtual();
void DefinePrograma(const std::string& programa);
// The name a screen is recorded under: its component name, else its class name.
std::string NomePrograma(const ui::Component& tela);

// Reads the rights into a screen's NO_Insert, NO_Update and NO_Delete.
template <class Tela>
void AplicaDireitos(Tela& t) {
    const DireitosTela d = LeDireitos();
    t.NO_Insert = d.NO_Insert;
    t.NO_Update = d.NO_Update;
    t.NO_Delete = d.NO_Delete;
}

// The program context a list screen puts in place while it shows, and the one
// it found there to put back when it hides.
class ContextoPrograma {
public:
    // Keeps the context in place (the first time since the last restore) and
    // makes the screen's name the session's program.
    void registra(const ui::Component& tela);
    // Puts the kept context back; a failure leaves it to the next screen shown.
    void restaura();

private:
    std::string anterior_;
    bool registrado_ = false;
};

// ---------------------------------------------------------------- filter dialog

// One saved parameter of the filtered query: value, name and data type.
struct ParametroFiltro {
    core::Variant Valor;
    std::string Nome;
    db::FieldType Tipo = db::FieldType::Unknown;
};

// What a "2" list screen needs of its filter dialog (TF_FiltroGlobal). The
// dialog is a form owned by the application that also implements this.
class IFiltroGlobal {
public:
    virtual ~IFiltroGlobal() = default;
    virtual void SetSQL_MAINTABLE(const std::string& sql) = 0;
    // The text of the criterion memo (MemoWhere).
    virtual void SetCriterio(const std::string& texto) = 0;
    virtual std::string GetCriterio() const = 0;
    virtual void SetCONDICAO_EXTRA(const std::string& condicao) = 0;
    virtual std::string GetCONDICAO_EXTRA() const = 0;
    // The comma text of the ordering list (ListFieldOrderSelect).
    virtual void SetOrdenacao(const std::string& commaText) = 0;
    virtual std::string GetOrdenacao() const = 0;
    // Composes the filtered statement for the list query (shown unless Oculto)
    // and returns it; the query's own statement when the user cancels.
    virtual std::string Filtro(db::Query*& MainTable, bool Oculto) = 0;
    virtual int GetParametersCount() const = 0;
    virtual std::vector<ParametroFiltro> GetParametersValues() const = 0;
};

// Creates the filter dialog (owner: the application). The filter dialog's unit
// installs it; until then filtering reports that no dialog is installed.
using CriaFiltroGlobalFn = std::function<IFiltroGlobal*(ui::Component* owner)>;
CriaFiltroGlobalFn& FabricaFiltroGlobal();

// Frees a dialog made by one of the factories (a form is freed as a component).
template <class T>
void LiberaDialogo(T*& dialogo) {
    T* d = dialogo;
    dialogo = nullptr;
    if (!d) return;
    if (auto* c = dynamic_cast<ui::Component*>(d)) c->free();
    else delete d;
}

// ---------------------------------------------------------------- listing print

// What the listing print of a list screen is built from.
struct PedidoListagem {
    ui::Form* Tela = nullptr;
    ui::data::DBGrid* Grid = nullptr;
    ui::data::GridDBTableView* cxGridTV = nullptr;
    ui::data::GridDBBandedTableView* cxGridBandTV = nullptr;
    // Caption of the listing's title label (QRLabel1).
    std::string Titulo;
    // TF_Listagem5 for every kind of grid (the "5" lists), else TF_Listagem for
    // a data grid and TF_Listagem5 for the toolkit views.
    bool Listagem5 = false;
};
// Builds, previews and frees the run-time listing. The listing unit installs it.
using ImprimeListagemFn = std::function<void(const PedidoListagem&)>;
ImprimeListagemFn& ImpressaoListagem();
// Runs the installed listing; a clear error when none is installed.
void ExecutaListagem(const PedidoListagem& pedido);

// ---------------------------------------------------------------- title sorting

// Sorts the dataset of the column's field by that field, ascending, cutting the
// statement at its ORDER BY marker or wrapping it. When the dataset is the
// MainTableFiltro of a TF_EntryGrid2, that screen's last ordering follows.
void OrdenaGridPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column);

// Sorts the query of the column's field by that field, ascending, with the
// line form of the rewrite; nothing for a column without a field over a query.
void OrdenaColunaPorLinhas(ui::data::Column* Column, ordenacao::MarcadorWhereQuando quando);

// Closes `d`, rewrites its statement with the line form to order by
// `linhaOrderBy`, and opens it again.
void ReordenaPorLinhas(db::Query& d, const std::string& linhaOrderBy, ordenacao::MarcadorWhereQuando quando);

// ---------------------------------------------------------------- shared parts of the list screens

namespace lista {

// PopupMenu1 with its six commands (Novo1 ... Sair1) bound to their handlers;
// the screen adds its own items and installs the menu.
template <class Tela>
void CriaMenu(Tela& t) {
    t.PopupMenu1 = new ui::PopupMenu(&t);
    t.PopupMenu1->setName("PopupMenu1");
    t.Novo1 = construcao::Item(t.PopupMenu1, "Novo1", "&Novo", "Ins");
    t.Altera1 = construcao::Item(t.PopupMenu1, "Altera1", "&Altera", "Alt+Enter");
    t.Exclui1 = construcao::Item(t.PopupMenu1, "Exclui1", "&Exclui", "Ctrl+Del");
    t.Filtro1 = construcao::Item(t.PopupMenu1, "Filtro1", "&Filtro", "Ctrl+F");
    t.Imprime1 = construcao::Item(t.PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
    t.Sair1 = construcao::Item(t.PopupMenu1, "Sair1", "&Sair", "Alt+F4");
    construcao::AoClicar(t.Novo1, &t, &Tela::Novo1Click);
    construcao::AoClicar(t.Altera1, &t, &Tela::Altera1Click);
    construcao::AoClicar(t.Exclui1, &t, &Tela::Exclui1Click);
    construcao::AoClicar(t.Filtro1, &t, &Tela::Filtro1Click);
    construcao::AoClicar(t.Imprime1, &t, &Tela::Imprime1Click);
    construcao::AoClicar(t.Sair1, &t, &Tela::Sair1Click);
}

// The tool bar commands every list binds (B_Novo stays for the screen).
template <class Tela>
void LigaBotoes(Tela& t) {
    construcao::AoClicar(t.B_Altera, &t, &Tela::B_AlteraClick);
    construcao::AoClicar(t.B_Exclui, &t, &Tela::B_ExcluiClick);
    construcao::AoClicar(t.B_Filtro, &t, &Tela::B_FiltroClick);
    construcao::AoClicar(t.B_Print, &t, &Tela::B_PrintClick);
    construcao::AoClicar(t.B_Sair, &t, &Tela::B_SairClick);
}

// The menu items follow their buttons' enabled state.
template <class Tela>
void AcompanhaBotoes(Tela& t) {
    t.Novo1->setEnabled(t.B_Novo->enabled());
    t.Altera1->setEnabled(t.B_Altera->enabled());
    t.Exclui1->setEnabled(t.B_Exclui->enabled());
}

// The listing of the screen's grid: the data grid, else the table view, else
// the banded view; nothing without any of them.
template <class Tela>
void ImprimeGrade(Tela& t, const std::string& titulo, bool listagem5) {
    PedidoListagem pedido;
    pedido.Tela = &t;
    pedido.Listagem5 = listagem5;
    pedido.Titulo = titulo;
    if (t.Grid) pedido.Grid = t.Grid;
    else if (t.cxGridTV) pedido.cxGridTV = t.cxGridTV;
    else if (t.cxGridBandTV) pedido.cxGridBandTV = t.cxGridBandTV;
    else return;
    ExecutaListagem(pedido);
}

} // namespace lista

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

// Clicks a toolbar button from its menu item when the button is enabled.
void ClicaBotao(ui::SpeedButton* botao);
