/*
 * Shows a modal search dialog over a statement the caller supplies and returns one column of the
 * row the user accepts. Showing the form binds the search text and opens the query; a later search
 * rebinds the text and reruns it, and an accepted row is copied out before the query closes. The
 * statement, result column and word-search flag have to be set before Open, because the show
 * handler and the code after it read them. A separate function, which the grid's title click
 * calls, rewrites a query's ordering and goes back to the former text when the new one fails.
 */
#include "U_PesquisaGlobal.h"

#include <exception>

#include "OrdenacaoSQL.h"
#include "Pesquisa.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/sqltext.h"
#include "ui/application.h"
#include "ui/dialogs.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {

// Takes at most one line break (LF, CR or CR LF) off the end, so that a clause cut from the end of
// the statement does not carry it along.
std::string semQuebraFinal(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

} // namespace

void OrdenaConsultaPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    // Without a grid, a column or a data set that is a db::Query there is no statement to rewrite,
    // and the click does nothing.
    if (!Grid || !Column) return;
    auto* q = dynamic_cast<db::Query*>(Grid->dataSet());
    if (!q) return;
    const std::string campo = ordenacao::AspasIdentificador(Column->fieldName());

    // Stays unchanged to the end: the clause offsets refer to it, the current direction is read
    // from it, and it is installed again if the new statement fails.
    const std::string S = q->sql().text();
    // The parameter values, put back by name after the statement changes.
    std::vector<std::pair<std::string, db::Param>> copia;
    for (int i = 0; i < q->paramCount(); ++i) copia.emplace_back(q->param(i).name(), q->param(i));

    // The statement's own WHERE and ORDER BY: those of a sub-select, a text or a
    // comment (the markers) stay where they are.
    db::SqlClauses partes;
    try {
        partes = db::outerClauses(S);
    } catch (const std::exception&) {
        // Text the dialect cannot read: the click reorders nothing it would have to cut.
    }
    const std::size_t onde = partes.where, ordem = partes.orderBy;
    constexpr std::size_t nada = db::SqlClauses::none;
    std::string cabeca = S, condicao, ordenacaoAntiga;
    if (ordem != nada) ordenacaoAntiga = core::trim(semQuebraFinal(S.substr(partes.orderByEnd)));
    // For "select * from T where A = 1 order by B" the head is "select * from T ", the condition "
    // A = 1 " and the old ordering "B". Without an ORDER BY the condition runs to the end of the
    // text.
    if (onde != nada && (ordem == nada || onde < ordem)) {
        condicao = ordem == nada ? semQuebraFinal(S.substr(partes.whereEnd))
                                 : S.substr(partes.whereEnd, ordem - partes.whereEnd);
        cabeca = S.substr(0, onde);
    } else if (ordem != nada) {
        // A WHERE after the ORDER BY would not be the statement's own.
        cabeca = S.substr(0, ordem);
    }

    std::string novo = cabeca;
    if (!condicao.empty()) novo += " where " + core::trim(condicao);
    // The direction is remembered in the statement itself. A first click on NOME writes order by
    // "NOME" ASC with its marker, the second click finds exactly that text and writes DESC, and
    // the third no longer finds it and writes ASC again. Changing the spelling here or in the line
    // that appends the ordering breaks the alternation.
    const std::string direcao = S.find(" order by " + campo + " ASC /* ORDER ASC */") != std::string::npos
                                    ? " DESC /* ORDER DESC */"
                                    : " ASC /* ORDER ASC */";
    // An old ordering that is just the quoted field, with no direction, is dropped instead of
    // replaced; the next click then sorts ascending.
    if (ordenacaoAntiga != campo) novo += " order by " + campo + direcao;

    auto instala = [&](const std::string& texto) {
        q->close();
        q->sql().setText(texto);
        // Values are matched by name, not position, and a copied parameter that the installed text
        // does not have is skipped.
        for (auto& [nome, valor] : copia)
            if (db::Param* p = q->params().find(nome)) p->assignValue(valor);
        q->open();
    };
    try {
        instala(novo);
    } catch (const std::exception&) {
        ui::messageDlg("Erro no filtro!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        // Runs outside the try block, so an exception from reopening the former statement reaches
        // the caller.
        instala(S);
    }
}

// ---------------------------------------------------------------- TF_PesquisaGlobal

TF_PesquisaGlobal::TF_PesquisaGlobal(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_PesquisaGlobal", "Pesquisa ", 600, 400);
    setBorderStyle(ui::BorderStyle::Sizeable);

    query_ = std::make_unique<db::Query>("Query");
    Query = query_.get();
    Query->setDatabaseName("Data_Base");
    dataSource_ = std::make_unique<db::DataSource>("DataSource1", Query);
    DataSource1 = dataSource_.get();

    pesquisa::CriaBarra(*this);

    Panel_Pesquisa = construcao::Cria<ui::Panel>(this, this, "Panel_Pesquisa");
    Panel_Pesquisa->setAlign(ui::Align::Top);
    Panel_Pesquisa->setCaption("");
    Panel_Pesquisa->setHeight(80);

    Label_Pesquisa = construcao::Cria<ui::Label>(this, Panel_Pesquisa, "Label_Pesquisa", "Pesquisar por:");
    Label_Pesquisa->setBounds(8, 4, 200, 14);

    E_Pesquisa = construcao::Cria<ui::Edit>(this, Panel_Pesquisa, "E_Pesquisa");
    E_Pesquisa->setBounds(8, 20, 260, 21);
    E_Pesquisa->setTabStop(true);

    B_Pesquisar = construcao::Cria<ui::SpeedButton>(this, Panel_Pesquisa, "B_Pesquisar", "&Pesquisar");
    B_Pesquisar->setBounds(276, 18, 90, 25);
    construcao::AoClicar(B_Pesquisar, this, &TF_PesquisaGlobal::B_PesquisarClick);

    RG_Modo = construcao::Cria<ui::RadioGroup>(this, Panel_Pesquisa, "RG_Modo", "Modo de Pesquisa:");
    RG_Modo->setBounds(376, 2, 216, 74);
    // defineParametro reads the choice by index, so the order of these items matters: 1 matches
    // the start, 2 the end, and any other index matches anywhere.
    RG_Modo->items().add("Conteúdo");
    RG_Modo->items().add("Iniciado por");
    RG_Modo->items().add("Finalizado por");
    RG_Modo->setItemIndex(0);
    RG_Modo->setTabStop(true);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DataSource1);
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    construcao::Liga(DBGrid1->OnDblClick, this, &TF_PesquisaGlobal::DBGrid1DblClick);

    Pesquisar1 = pesquisa::CriaMenuGrade(*this, "Pesquisar1", "&Pesquisar", &TF_PesquisaGlobal::B_PesquisarClick);
    DBGrid1->setPopupMenu(PopupMenu1);
    Localizar1 =
        pesquisa::CriaMenuBusca(*this, Panel_Pesquisa, "Localizar1", "&Localizar", &TF_PesquisaGlobal::Localizar1Click);

    construcao::Liga(OnShow, this, &TF_PesquisaGlobal::FormShow);
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    // The grid belongs to the form's components, which outlive this class's members: query_ and
    // dataSource_ are destroyed right after this body, before the base class. Detaching first
    // keeps the grid from pointing at a destroyed source.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    // Other instances can exist, such as those of PesquisaGlobalUnica, so the global is cleared
    // only by the form it points to.
    if (F_PesquisaGlobal == this) F_PesquisaGlobal = nullptr;
}

// Builds the LIKE pattern from the trimmed, upper-cased text: " parafuso " gives "%PARAFUSO%",
// "PARAFUSO%" or "%PARAFUSO" according to the mode. An empty text leaves just the wildcards, which
// match any non-null value. A statement without the WordSearch parameter is left as it is.
void TF_PesquisaGlobal::defineParametro() {
    const std::string texto = core::trim(core::upper(E_Pesquisa->text()));
    std::string valor;
    switch (RG_Modo->itemIndex()) {
    case 1: valor = texto + "%"; break;
    case 2: valor = "%" + texto; break;
    default: valor = "%" + texto + "%"; break;
    }
    if (db::Param* p = Query->params().find("WordSearch")) p->setAsString(valor);
}

void TF_PesquisaGlobal::FormShow(ui::Component*) {
    Pesquisar1->setEnabled(WordSearch);
    E_Pesquisa->setText("");
    Panel_Pesquisa->setVisible(WordSearch);
    if (WordSearch) {
        if (E_Pesquisa->canFocus()) setActiveControl(E_Pesquisa);
        // Has to run before the query opens below, so the first list already uses the emptied text
        // and the mode left from the previous use.
        defineParametro();
    }
    Query->close();
    Query->open();
}

// showModal runs FormShow, which opens the query, and returns when a handler sets the modal
// result. A cancelled dialog or an empty list gives a Null result and leaves Results as the last
// accepted row filled it.
core::Variant TF_PesquisaGlobal::Open() {
    core::Variant resultado;
    try {
        if (showModal() == ui::mrOk && Query->active() && !Query->isEmpty()) {
            Results.clear();
            for (int i = 0; i < Query->fieldCount(); ++i) Results.push_back(Query->field(i).value());
            // ResultField counts from 1 and fields from 0, so 2 reads field(1). A position out of
            // range gives Null, although Results is still filled.
            if (ResultField >= 1 && ResultField <= Query->fieldCount()) resultado = Query->field(ResultField - 1).value();
        }
    } catch (...) {
        Query->close();
        throw;
    }
    Query->close();
    return resultado;
}

// Reads the copy made by Open, so it works after the query is closed. An index below 1 or past the
// last column gives an empty Variant.
core::Variant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > static_cast<int>(Results.size())) return {};
    return Results[static_cast<std::size_t>(index - 1)];
}

void TF_PesquisaGlobal::B_OKClick(ui::Component*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal::B_CancelaClick(ui::Component*) { setModalResult(ui::mrCancel); }

void TF_PesquisaGlobal::B_PesquisarClick(ui::Component*) {
    ui::CursorScope ampulheta;
    defineParametro();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Localizar1Click(ui::Component* Sender) {
    B_PesquisarClick(Sender);
    if (DBGrid1->canFocus()) setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal::DBGrid1DblClick(ui::Component* Sender) { B_OKClick(Sender); }

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::data::Column* Column) { OrdenaConsultaPorColuna(DBGrid1, Column); }

core::Variant PesquisaGlobalUnica(ui::Component* dono, const std::string& sql, int resultado, bool palavras,
                                  const std::vector<std::pair<std::string, core::Variant>>& parametros) {
    ui::Ptr<TF_PesquisaGlobal> p = ui::make<TF_PesquisaGlobal>(dono);
    core::Variant v;
    try {
        // The statement goes in first because the parameters are looked up by name in it. With
        // `palavras` on, FormShow sets WordSearch again and replaces a value passed for it here.
        p->Query->setSql(sql);
        for (const auto& [nome, valor] : parametros) p->Query->paramByName(nome).setValue(valor);
        p->ResultField = resultado;
        p->WordSearch = palavras;
        v = p->Open();
    } catch (...) {
        p->free();
        throw;
    }
    p->free();
    return v;
}
