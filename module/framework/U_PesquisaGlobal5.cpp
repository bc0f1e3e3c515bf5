/*
 * Runs a modal search over a caller's SELECT and returns one column of the accepted row. Open
 * wraps the statement in Query1, turns the caller's ordering name into a column of the wrapped
 * result, binds the parameters and prepares the search controls before the dialog is shown. The
 * small parser in the unnamed namespace serves that ordering step. While the dialog is up, the
 * locate handlers filter the query through aplicaPesquisa, and a search that leaves a single row
 * accepts it. The form's tag carries the search style from Open to FormShow.
 */
#include "U_PesquisaGlobal5.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "OrdenacaoSQL.h"
#include "Pesquisa.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

bool eRowid(const std::string& nome) { return core::upper(nome) == "ROWID"; }

bool mesmoNome(std::string_view a, std::string_view b) { return core::upper(a) == core::upper(b); }

// The items of the outermost select list of `sql` (between its first SELECT
// and the FROM at the same depth), split at the commas of that depth.
std::vector<std::string> itensDaLista(const std::string& sql) {
    std::vector<std::string> itens;
    // Keywords are looked for in the uppercased copy while characters are taken from `sql`, so the
    // two strings must keep the same offsets.
    const std::string alto = core::upper(sql);
    const std::size_t inicio = alto.find("SELECT");
    if (inicio == std::string::npos) return itens;
    int nivel = 0;
    char aspa = 0;
    std::string atual;
    // Matches `p` only as a whole word. Underscore, $ and # count as identifier characters, so a
    // column such as DATA_FROM does not end the list.
    auto palavra = [&](std::size_t i, std::string_view p) {
        auto letra = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; };
        return alto.compare(i, p.size(), p) == 0 && (i == 0 || !letra(alto[i - 1])) &&
               (i + p.size() >= alto.size() || !letra(alto[i + p.size()]));
    };
    for (std::size_t i = inicio + 6; i < sql.size(); ++i) {
        const char c = sql[i];
        if (aspa) {
            // A doubled quote closes and reopens at once, so 'a''b, c' stays inside one item.
            if (c == aspa) aspa = 0;
        } else if (c == '\'' || c == '"') {
            aspa = c;
        } else if (c == '(') {
            ++nivel;
        } else if (c == ')') {
            --nivel;
        } else if (nivel == 0 && c == ',') {
            itens.push_back(atual);
            atual.clear();
            continue;
        } else if (nivel == 0 && palavra(i, "FROM")) {
            break;
        }
        atual += c;
    }
    // The last item has no comma after it. Without a FROM at this depth it holds the rest of the
    // text.
    itens.push_back(atual);
    return itens;
}

// An item's column name in the statement's result and the base column it
// reads when it is a plain [table.]column (empty otherwise).
struct ItemDaLista {
    // Kept as written when the list gives it in double quotes, uppercased otherwise; empty for an
    // expression whose alias leItem does not read.
    std::string nome;
    std::string base;
    std::string qualificada;   // the column as the list writes it ("B.CODIGO_CREDITO")
};

ItemDaLista leItem(std::string item) {
    item = core::trim(item);
    ItemDaLista r;
    std::string expressao = item;
    if (!item.empty() && item.back() == '"') {
        // Takes the caption between the last two double quotes: B.CODIGO_CREDITO AS "Crédito"
        // gives the name Crédito and leaves B.CODIGO_CREDITO AS, whose AS is cut further down.
        const std::size_t abre = item.rfind('"', item.size() - 2);
        if (abre != std::string::npos) {
            r.nome = item.substr(abre + 1, item.size() - abre - 2);
            expressao = core::trim(item.substr(0, abre));
        }
    } else if (const std::size_t espaco = item.find_last_of(" \t\r\n"); espaco != std::string::npos &&
               item.find_first_of("()'") == std::string::npos) {
        // The word after the last blank is the alias: A.NOME CLIENTE gives CLIENTE. Items with
        // parentheses or apostrophes do not get here, because their last blank may lie inside the
        // expression.
        r.nome = core::upper(item.substr(espaco + 1));
        expressao = core::trim(item.substr(0, espaco));
    }
    if (expressao.size() > 3 && mesmoNome(expressao.substr(expressao.size() - 3), " AS"))
        expressao = core::trim(expressao.substr(0, expressao.size() - 3));
    // An operator, blank, parenthesis or quote marks an expression. Its base and qualificada stay
    // empty, so only its own name can match an ordering.
    const bool simples = !expressao.empty() && expressao.find_first_of(" ()'\"+-*/|,") == std::string::npos;
    if (simples) {
        const std::size_t ponto = expressao.rfind('.');
        r.base = core::upper(ponto == std::string::npos ? expressao : expressao.substr(ponto + 1));
        r.qualificada = core::upper(expressao);
        // Without an alias the result column takes the bare column name: B.CODIGO becomes CODIGO.
        if (r.nome.empty()) r.nome = r.base;
    }
    return r;
}

// The column of the wrapped statement that `ordem` names: a name given in
// double quotes is the name inside them; a column of the caller's select
// list by its own name, or by the base column it reads (the screens name
// the table's column, alone or with its table's alias, where the list gives
// it a caption).
std::string colunaDeOrdenacao(const std::string& sql, std::string ordem) {
    if (ordem.size() >= 2 && ordem.front() == '"' && ordem.back() == '"') ordem = ordem.substr(1, ordem.size() - 2);
    const std::vector<std::string> itens = itensDaLista(sql);
    std::vector<ItemDaLista> lidos;
    for (const std::string& i : itens) lidos.push_back(leItem(i));
    // Result names are tried over the whole list before base columns. With A.X Y, B.Y Z and the
    // ordering Y, this picks the first item, named Y, and not Z.
    for (const ItemDaLista& i : lidos)
        if (!i.nome.empty() && mesmoNome(i.nome, ordem)) return i.nome;
    for (const ItemDaLista& i : lidos)
        if (!i.nome.empty() && (mesmoNome(i.qualificada, ordem) || mesmoNome(i.base, ordem))) return i.nome;
    // An unknown name goes back unchanged; Open checks it against the opened query.
    return ordem;
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* AOwner) : pesquisa::DialogoPesquisa(AOwner) {
    construcao::Tela(*this, "F_PesquisaGlobal5", "Pesquisa ", 640, 420);
    setBorderStyle(ui::BorderStyle::Sizeable);

    // The hook captures this form, so the destructor has to clear it.
    Query1->afterOpen = [this](db::DataSet& d) { Query1AfterOpen(d); };

    pesquisa::CriaBarra(*this);
    B_Localizar = construcao::Botao(this, ToolBar1, "B_Localizar", "&Localizar");
    B_Localizar->setEnabled(false);
    construcao::AoClicar(B_Localizar, this, &TF_PesquisaGlobal5::B_LocalizarClick);

    std::tie(Panel_Pesquisa, Label_Campo, CB_Campo, Label_Operador, CB_Operador, Label_Valor, E_Pesquisa) =
        pesquisa::CriaCampos(*this, {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, 340);
    construcao::Liga(E_Pesquisa->OnChange, this, &TF_PesquisaGlobal5::E_PesquisaChange);
    std::tie(RB_Maiusculas, RB_Minusculas, RB_Identico) = pesquisa::CriaModos(*this, Panel_Pesquisa);

    criaGrade();

    Localizar1 = pesquisa::CriaMenuGrade(*this, "Localizar1", "&Localizar", &TF_PesquisaGlobal5::B_LocalizarClick);
    DBGrid1->setPopupMenu(PopupMenu1);
    Localizar2 =
        pesquisa::CriaMenuBusca(*this, E_Pesquisa, "Localizar2", "Localizar", &TF_PesquisaGlobal5::Localizar2Click);

    construcao::Liga(OnShow, this, &TF_PesquisaGlobal5::FormShow);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    // Query1 comes from the base class, which is destroyed after this body. Clearing the hook
    // keeps a late open from calling into a part that no longer exists.
    Query1->afterOpen = nullptr;
    // Only the instance the global points to clears it, so freeing a dialog made by
    // PesquisaGlobal5Unica leaves another registered form alone.
    if (F_PesquisaGlobal5 == this) F_PesquisaGlobal5 = nullptr;
}

core::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, const std::string& OrderField,
                                       const std::vector<std::pair<std::string, core::Variant>>& parametros) {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), SQL);
    const std::string dado = core::trim(OrderField);
    // Resolved against the caller's own text, since outside the wrapper only the result names
    // exist, not the table aliases.
    const std::string ordem = dado.empty() ? dado : colunaDeOrdenacao(SQL, dado);
    if (!ordem.empty()) Query1->sql().add("ORDER BY " + ordenacao::AspasIdentificador(ordem));
    for (const auto& [nome, valor] : parametros) Query1->paramByName(nome).setValue(valor);
    return pesquisa::ComConsulta(*Query1, [&] {
        Query1->open();
        // The field list is known only once the query is open, so the ordering name is checked
        // here.
        if (!ordem.empty() && !pesquisa::CampoDaConsulta(*Query1, ordem))
            throw core::Exception("A coluna de ordenação " + ordem + " não pertence à consulta.");
        const bool busca = Style == pgWordSearch;
        B_Localizar->setVisible(busca);
        Panel_Pesquisa->setVisible(busca);
        Localizar1->setEnabled(busca);
        if (busca) {
            pesquisa::PreencheCampos(*CB_Campo, *CB_Operador, *Query1, DefaultField, DefaultOperator);
            // ROWID is not offered; the preselection was made with it in the list.
            for (int i = CB_Campo->items().count() - 1; i >= 0; --i) {
                if (!eRowid(CB_Campo->items()[i])) continue;
                // The selection is read before the removal and moved with it: with ROWID at 0 and
                // item 2 selected, index 1 is set. If ROWID itself was selected, nothing stays
                // selected.
                const int atual = CB_Campo->itemIndex();
                CB_Campo->items().remove(i);
                CB_Campo->setItemIndex(atual == i ? -1 : atual > i ? atual - 1 : atual);
            }
        }
        // FormShow reads this to choose the first control, so it is set before ValorAceito runs
        // the dialog.
        setTag(busca ? 1 : 0);
        return pesquisa::ValorAceito(*this, *Query1, ResultField);
    });
}

void TF_PesquisaGlobal5::Query1AfterOpen(db::DataSet& DataSet) {
    // Runs after each open, including those of a new search. Hiding the field does not remove it,
    // so ResultField still counts it.
    for (int i = 0; i < DataSet.fieldCount(); ++i)
        if (eRowid(DataSet.field(i).fieldName())) DataSet.field(i).setVisible(false);
    if (ui::data::Column* c = DBGrid1 ? DBGrid1->columnByField("ROWID") : nullptr) c->setVisible(false);
}

void TF_PesquisaGlobal5::FormShow(ui::Component*) {
    // A word search starts in the edit box with its text selected, so typing replaces the previous
    // term; the other style starts in the grid.
    if (tag() == 1) {
        if (E_Pesquisa->canFocus()) {
            setActiveControl(E_Pesquisa);
            E_Pesquisa->selectAll();
        }
    } else if (DBGrid1->canFocus()) {
        setActiveControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::E_PesquisaChange(ui::Component*) { B_Localizar->setEnabled(!E_Pesquisa->text().empty()); }

void TF_PesquisaGlobal5::B_LocalizarClick(ui::Component*) {
    ui::CursorScope ampulheta;
    aplicaPesquisa();
    // One row is accepted without another click. With none, the dialog stays open so that the user
    // can change the term.
    const int linhas = Query1->recordCount();
    if (linhas == 1) setModalResult(ui::mrOk);
    else if (linhas > 1) Query1->first();
}

void TF_PesquisaGlobal5::Localizar2Click(ui::Component* Sender) {
    B_LocalizarClick(Sender);
    // Focus moves to the grid only while the dialog goes on; after a single match the modal result
    // is already set.
    if (modalResult() == ui::mrNone && DBGrid1->canFocus()) setActiveControl(DBGrid1);
}

core::Variant PesquisaGlobal5Unica(ui::Component* dono, const std::string& sql, int resultado, int campo,
                                   int operador, pgStyle estilo, const std::string& ordem,
                                   const std::vector<std::pair<std::string, core::Variant>>& parametros) {
    ui::Ptr<TF_PesquisaGlobal5> p = ui::make<TF_PesquisaGlobal5>(dono);
    core::Variant v;
    try {
        v = p->Open(sql, resultado, campo, operador, estilo, ordem, parametros);
    } catch (...) {
        // The form is freed on both paths; `v` is declared outside it, so the result outlives the
        // dialog.
        p->free();
        throw;
    }
    p->free();
    return v;
}
