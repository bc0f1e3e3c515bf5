/*
 * Wraps the caller's statement as a sub-select followed by two marker comments, and searches and
 * sorts by rewriting the lines at those markers. The free functions edit the lines, the shared
 * base dialog owns the query and connects grid and panel to them, and the concrete dialog builds
 * the controls and runs the modal session. Open wraps the text afresh, so the markers exist before
 * a search or title click needs them. The typed value travels as a bound parameter, while field
 * and operator become part of the text.
 */
#include "U_PesquisaGlobal2.h"

#include "OrdenacaoSQL.h"
#include "Pesquisa.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// ---------------------------------------------------------------- shared building blocks

namespace pesquisa {

// The operator becomes part of the statement, so it has to be one of the listed texts and anything
// else throws. With "  a'b " as the value, "Contendo" binds "%a'b%", "Iniciado" "a'b%",
// "Finalizado" "%a'b" and "=" plain "a'b".
Predicado MontaPredicado(const std::string& operador, const std::string& valor) {
    const std::string v = core::trim(valor);
    const std::string parametro = std::string(":") + ParametroValor;
    if (operador == "Contendo") return {"LIKE " + parametro, "%" + v + "%"};
    if (operador == "Iniciado") return {"LIKE " + parametro, v + "%"};
    if (operador == "Finalizado") return {"LIKE " + parametro, "%" + v};
    for (const char* op : {"=", "<", "<=", ">", ">=", "<>"})
        if (operador == op) return {operador + " " + parametro, v};
    throw core::Exception("Operador de pesquisa desconhecido: " + operador);
}

// The outer select lets a later WHERE or ORDER BY name the caller's result columns without
// touching the caller's text. The markers are SQL comments, so the statement can run before any
// search. Because `fecha` is added separately, a line comment at the end of the caller's text does
// not swallow it.
void Embrulha(db::SqlLines& sql, const std::string& textoChamador, const std::string& abre, const std::string& fecha) {
    sql.beginUpdate();
    sql.clear();
    sql.add(abre);
    sql.add(textoChamador);
    sql.add(fecha);
    sql.add(MarcadorWhere);
    sql.add(MarcadorOrderBy);
    sql.endUpdate();
}

void AplicaPesquisa(db::Query& query, const std::string& campo, ModoCaixa modo, const std::string& operador,
                    const std::string& texto) {
    // Edits a copy: if a marker is missing or the operator is unknown, the exception leaves the
    // query's own statement unchanged and still open.
    db::SqlLines linhas = query.sql();
    // The last occurrence is taken because the caller's text comes earlier and could contain the
    // same line.
    const int onde = linhas.lastIndexOf(MarcadorWhere);
    const int ordem = linhas.lastIndexOf(MarcadorOrderBy);
    if (onde < 0 || ordem < 0 || ordem < onde)
        throw core::Exception("A consulta de pesquisa não tem os marcadores de condição e de ordenação.");
    for (int i = ordem - 1; i >= onde; --i) linhas.remove(i);

    const std::string coluna = ordenacao::AspasIdentificador(campo);
    std::string expressao;
    std::string valor;
    // Both sides get the same treatment: the value is converted here and the column by the
    // database. Identico compares them as they are.
    switch (modo) {
    case ModoCaixa::Maiusculas:
        valor = core::upper(texto);
        expressao = "Upper(" + coluna + ")";
        break;
    case ModoCaixa::Minusculas:
        valor = core::lower(texto);
        expressao = "Lower(" + coluna + ")";
        break;
    case ModoCaixa::Identico:
        valor = texto;
        expressao = coluna;
        break;
    }
    const Predicado p = MontaPredicado(operador, valor);
    linhas.insert(onde, MarcadorWhere);
    linhas.insert(onde + 1, "WHERE " + expressao + " " + p.condicao);

    query.close();
    query.sql() = linhas;
    // The parameter is named in the WHERE line, so it can be set only after the new lines are in
    // place. The query stays closed for the caller to open.
    query.paramByName(ParametroValor).setAsString(p.valor);
}

// Cuts from the marker to the end, so a former ordering is replaced while the search condition
// above it stays. Repeated clicks on a field give the same ascending order. Without a marker the
// two lines are simply appended.
void OrdenaPorCampo(db::SqlLines& sql, const std::string& campo) {
    sql.beginUpdate();
    const int ordem = sql.lastIndexOf(MarcadorOrderBy);
    if (ordem >= 0) sql.truncate(ordem);
    sql.add(MarcadorOrderBy);
    sql.add("ORDER BY " + ordenacao::AspasIdentificador(campo));
    sql.endUpdate();
}

// A closed query gives null. The pointer refers to the query's own field, and the first match wins
// if names repeat.
db::Field* CampoDaConsulta(db::Query& query, const std::string& nome) {
    if (!query.active()) return nullptr;
    for (int i = 0; i < query.fieldCount(); ++i)
        if (db::sameName(query.field(i).fieldName(), nome)) return &query.field(i);
    return nullptr;
}

// ---------------------------------------------------------------- the shared dialog part

DialogoPesquisa::DialogoPesquisa(ui::Component* AOwner) : ui::Form(AOwner) {
    query_ = std::make_unique<db::Query>("Query1");
    Query1 = query_.get();
    Query1->setDatabaseName("Data_Base");
    dataSource_ = std::make_unique<db::DataSource>("DataSource1", Query1);
    DataSource1 = dataSource_.get();
}

DialogoPesquisa::~DialogoPesquisa() {
    // DBGrid1 is still null if a derived constructor fails before criaGrade.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
}

// Inside this class the name Predicado means this method and hides the struct, hence the direct
// use of the function's result.
std::string DialogoPesquisa::Predicado(const std::string& operador, const std::string& valor) {
    return MontaPredicado(operador, valor).condicao;
}

void DialogoPesquisa::criaGrade() {
    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DataSource1);
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    construcao::Liga(DBGrid1->OnDblClick, this, &DialogoPesquisa::DBGrid1DblClick);
}

void DialogoPesquisa::aplicaPesquisa() {
    Aplica(*Query1, LeSelecao(*CB_Campo, *CB_Operador, *RB_Minusculas, *RB_Identico), E_Pesquisa->text());
    Query1->open();
}

void DialogoPesquisa::B_OKClick(ui::Component*) { setModalResult(ui::mrOk); }

void DialogoPesquisa::B_CancelaClick(ui::Component*) { setModalResult(ui::mrCancel); }

void DialogoPesquisa::DBGrid1DblClick(ui::Component* Sender) { B_OKClick(Sender); }

void DialogoPesquisa::DBGrid1TitleClick(ui::data::Column* Column) { OrdenaPeloTitulo(*Query1, Column); }

} // namespace pesquisa

// ---------------------------------------------------------------- TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::Component* AOwner) : pesquisa::DialogoPesquisa(AOwner) {
    construcao::Tela(*this, "F_PesquisaGlobal2", "Pesquisa ", 640, 420);
    setBorderStyle(ui::BorderStyle::Sizeable);

    pesquisa::CriaBarra(*this);
    // These texts have to match those MontaPredicado accepts, or a search with the odd one throws.
    // The tied pointers follow the order of the returned tuple.
    std::tie(Panel_Pesquisa, Label_Campo, CB_Campo, Label_Operador, CB_Operador, Label_Valor, E_Pesquisa) =
        pesquisa::CriaCampos(*this, {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}, 250);

    B_Pesquisar = construcao::Cria<ui::SpeedButton>(this, Panel_Pesquisa, "B_Pesquisar", "&Pesquisar");
    B_Pesquisar->setBounds(532, 18, 90, 25);
    construcao::AoClicar(B_Pesquisar, this, &TF_PesquisaGlobal2::B_PesquisarClick);

    std::tie(RB_Maiusculas, RB_Minusculas, RB_Identico) = pesquisa::CriaModos(*this, Panel_Pesquisa);

    // Creates DBGrid1, which the key handler and the popup menu below dereference.
    criaGrade();
    DBGrid1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBGrid1KeyDown(s, k, sh); };

    Pesquisar1 = pesquisa::CriaMenuGrade(*this, "Pesquisar1", "&Pesquisar", &TF_PesquisaGlobal2::B_PesquisarClick);
    DBGrid1->setPopupMenu(PopupMenu1);
    Localizar1 =
        pesquisa::CriaMenuBusca(*this, Panel_Pesquisa, "Localizar1", "&Localizar", &TF_PesquisaGlobal2::Localizar1Click);

    construcao::Liga(OnShow, this, &TF_PesquisaGlobal2::FormShow);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    if (F_PesquisaGlobal2 == this) F_PesquisaGlobal2 = nullptr;
}

// Wrapping again discards the search and ordering of the previous use, while the typed text and
// case mode stay in their controls. The parameter ResultField hides the public field of the same
// name.
core::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style) {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), SQL);
    return pesquisa::ComConsulta(*Query1, [&] {
        // Opened before the field list is filled, since that list is taken from the query, and
        // before the form is shown. FormShow therefore has nothing to open and just sets the
        // focus.
        Query1->open();
        const bool busca = Style == pgWordSearch;
        B_Pesquisar->setVisible(busca);
        Panel_Pesquisa->setVisible(busca);
        Pesquisar1->setEnabled(busca);
        if (busca) pesquisa::PreencheCampos(*CB_Campo, *CB_Operador, *Query1, DefaultField, DefaultOperator);
        return pesquisa::ValorAceito(*this, *Query1, ResultField);
    });
}

void TF_PesquisaGlobal2::FormShow(ui::Component*) {
    if (E_Pesquisa->canFocus()) setActiveControl(E_Pesquisa);
}

void TF_PesquisaGlobal2::B_PesquisarClick(ui::Component*) {
    ui::CursorScope ampulheta;
    aplicaPesquisa();
}

void TF_PesquisaGlobal2::Localizar1Click(ui::Component* Sender) {
    B_PesquisarClick(Sender);
    if (DBGrid1->canFocus()) setActiveControl(DBGrid1);
}

// Enter on the grid accepts the current row as a double click does; other keys pass through
// untouched.
void TF_PesquisaGlobal2::DBGrid1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_RETURN) B_OKClick(Sender);
}
