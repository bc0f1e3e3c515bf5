/*
 * Runs a list window: on show it records the dataset's statement, reads the rights, adjusts the
 * buttons and then opens the table. Filtering and title sorting both rewrite the SQL of a closed
 * query and reopen it, and they share the last ordering so that a later filter can start from it.
 * Filters build on the statement recorded at show time, and so does the refresh of a single row,
 * which reads the stored row again and puts it into the dataset without writing to the database.
 * FormShow therefore has to run before a filter or a row refresh.
 */
#include "C_EntryGrid2.h"

#include <cctype>

#include "C_Global_Form.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/field.h"
#include "ui/application.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

// ---------------------------------------------------------------- title sorting

namespace {

// The list screen whose filtered dataset `d` is, if any.
TF_EntryGrid2* ListaDoDataset(const db::DataSet* d, ui::Control* grade) {
    if (!d) return nullptr;
    // The grid's owner is tried first, as it names the screen directly. The search through the
    // open forms serves callers that pass no grid, such as OnCliqueTitulo, and grids owned by
    // something else.
    if (grade) {
        if (auto* tela = dynamic_cast<TF_EntryGrid2*>(grade->owner()); tela && tela->MainTableFiltro == d) return tela;
    }
    for (ui::Form* f : ui::application().forms())
        if (auto* tela = dynamic_cast<TF_EntryGrid2*>(f); tela && tela->MainTableFiltro == d) return tela;
    return nullptr;
}

db::Query& QueryDoCampo(db::Field& campo) {
    // Sorting rewrites SQL text, which other kinds of dataset do not offer, so they are refused
    // with the field's name in the message.
    auto* q = dynamic_cast<db::Query*>(&campo.dataSet());
    if (!q) throw core::Exception("O conjunto de dados do campo " + campo.fieldName() + " não é uma consulta.");
    return *q;
}

} // namespace

namespace {

// Sorts the query of the column's field by that field with the text form of
// the rewrite, ascending or alternating; the list whose filtered dataset it is
// keeps the field as its last ordering.
void ordenaPorTexto(ui::data::Column* Column, ui::Control* grade, bool alterna) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    db::Query& d = QueryDoCampo(*campo);
    const std::string campoAspas = ordenacao::AspasIdentificador(campo->fieldName());
    // The direction is derived from the ordering now in the statement, so it has to be read before
    // OrdenaPorTexto replaces that text. Without alternation the suffix stays empty, which SQL
    // takes as ascending.
    const std::string direcao = alterna ? ordenacao::DirecaoAlternada(d.sql(), campoAspas) : std::string();
    d.close();
    ordenacao::OrdenaPorTexto(d.sql(), "ORDER BY " + campoAspas + direcao);
    d.open();
    // This is reached just when the reopening succeeded. The quoted field is kept without its
    // direction, so a descending sort on DESCRICAO is remembered as "DESCRICAO" alone.
    if (TF_EntryGrid2* tela = ListaDoDataset(&d, grade)) tela->ULTIMO_ORDER_BY_Filtro = campoAspas;
}

} // namespace

void OrdenaGridPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column) {
    ordenaPorTexto(Column, grades::ControleDaGrade(Grid), false);
}

// ---------------------------------------------------------------- the screen

TF_EntryGrid2::TF_EntryGrid2(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_EntryGrid2", "<Inserir um Título>", 760, 480);
    setKeyPreview(true);

    Panel_ToolBar = construcao::PainelFerramentas(this, this, "Panel_ToolBar");
    ToolBar1 = construcao::BarraFerramentas(this, Panel_ToolBar, true);
    B_Novo = construcao::BotaoComDica(this, ToolBar1, "B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = construcao::BotaoComDica(this, ToolBar1, "B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = construcao::BotaoComDica(this, ToolBar1, "B_Exclui", "&Exclui", "Exclui o registro corrente");
    B_Filtro = construcao::BotaoComDica(this, ToolBar1, "B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = construcao::BotaoComDica(this, ToolBar1, "B_Print", "&Imprime", "Imprime relatório de conferência");
    B_Print->setEnabled(false);
    B_Sair = construcao::BotaoComDica(this, ToolBar1, "B_Sair", "&Sair", "Fechar a tela");
    lista::LigaBotoes(*this);

    lista::CriaMenu(*this);
    Permisses1 = construcao::Item(PopupMenu1, "Permisses1", "Permissões");
    setPopupMenu(PopupMenu1);

    construcao::Liga(OnCreate, this, &TF_EntryGrid2::FormCreate);
    construcao::Liga(OnShow, this, &TF_EntryGrid2::FormShow);
    construcao::Liga(OnDestroy, this, &TF_EntryGrid2::FormDestroy);
    construcao::AoTeclar(this, &TF_EntryGrid2::FormKeyPress);
}

TF_EntryGrid2::~TF_EntryGrid2() = default;

void TF_EntryGrid2::FormCreate(ui::Component*) { Funcoes::ListaCriada = true; }

void TF_EntryGrid2::FormShow(ui::Component*) {
    // A dataset chosen earlier through SetMaintableFiltro is kept; the main table is the fallback.
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    // Taken again on each show, so a statement changed between two shows becomes the new base for
    // filters and row refreshes.
    if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->sql().text();

    // The session answers the rights for the screen being shown.
    contexto_.registra(*this);

    ui::application().processMessages();
    // If reading the rights throws, the open at the end of this method is not reached and the
    // table stays as it was.
    AplicaDireitos(*this);

    B_Novo->setEnabled(!NO_Insert);
    // A user who may not change records keeps the button, since it also leads to viewing them;
    // just its caption changes.
    B_Altera->setCaption(NO_Update ? "&Visualiza" : "&Altera");
    B_Exclui->setEnabled(!NO_Delete);
    // Has to follow the changes to the buttons above, because the menu items copy their state.
    lista::AcompanhaBotoes(*this);

    if (MainTable) MainTable->open();
}

void TF_EntryGrid2::doHide() {
    ui::Form::doHide();
    contexto_.restaura();
}

void TF_EntryGrid2::FormDestroy(ui::Component*) {
    if (MainTable) MainTable->close();
}

void TF_EntryGrid2::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, false, false); }

void TF_EntryGrid2::B_AlteraClick(ui::Component*) {}
void TF_EntryGrid2::B_ExcluiClick(ui::Component*) {}

void TF_EntryGrid2::B_SairClick(ui::Component*) { close(); }

// The menu commands go through the matching toolbar button instead of calling a handler directly,
// which keeps one route for both.
void TF_EntryGrid2::Novo1Click(ui::Component*) { ClicaBotao(B_Novo); }
void TF_EntryGrid2::Altera1Click(ui::Component*) { ClicaBotao(B_Altera); }
void TF_EntryGrid2::Exclui1Click(ui::Component*) { ClicaBotao(B_Exclui); }
void TF_EntryGrid2::Filtro1Click(ui::Component*) { ClicaBotao(B_Filtro); }
void TF_EntryGrid2::Imprime1Click(ui::Component*) { ClicaBotao(B_Print); }
void TF_EntryGrid2::Sair1Click(ui::Component*) { ClicaBotao(B_Sair); }

void TF_EntryGrid2::SetMaintableFiltro(db::Query* Query) { MainTableFiltro = Query; }

void TF_EntryGrid2::B_FiltroClick(ui::Component*) { filtra(false, nullptr); }

void TF_EntryGrid2::AplicaFiltro(const std::string& Condicao) { filtra(true, &Condicao); }

namespace {

// Ignores letter case and trailing blanks, so "SELECT 1" and "select 1\n" count as the same
// statement. The trailing part matters because the text of the SQL lines ends with a line break.
bool mesmoSQL(const std::string& a, const std::string& b) {
    return core::lower(core::trimRight(a)) == core::lower(core::trimRight(b));
}

} // namespace

// A null condicao comes from the filter button and reuses the kept extra condition; a given one
// comes from AplicaFiltro and replaces it once the new statement is accepted.
void TF_EntryGrid2::filtra(bool oculto, const std::string* condicao) {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (!MainTableFiltro) return;
    const std::string sqlAtual = MainTableFiltro->sql().text();

    auto& fabrica = FabricaFiltroGlobal();
    if (!fabrica) throw core::Exception("O filtro não está disponível nesta instalação.");
    DialogoPtr<IFiltroGlobal> dialogo(fabrica(&ui::application()));
    if (!dialogo) throw core::Exception("O filtro não está disponível nesta instalação.");

    // The dialog gets the statement of the last show, not the one now installed, so a second
    // filter replaces the first instead of nesting inside it.
    dialogo->SetSQL_MAINTABLE(SQL_INICIAL_Filtro);
    dialogo->SetCriterio(ULTIMO_CRITERIO_Filtro);
    dialogo->SetCONDICAO_EXTRA(condicao ? *condicao : ULTIMA_CONDICAO_EXTRA);
    dialogo->SetOrdenacao(ULTIMO_ORDER_BY_Filtro);
    const std::string novoSQL = dialogo->Filtro(MainTableFiltro, oculto);
    // The results are copied out while the dialog exists, because the reset below ends its life.
    const int quantos = dialogo->GetParametersCount();
    const std::vector<ParametroFiltro> parametros = dialogo->GetParametersValues();
    const std::string criterio = dialogo->GetCriterio();
    const std::string ordem = dialogo->GetOrdenacao();
    const std::string condicaoDialogo = dialogo->GetCONDICAO_EXTRA();
    dialogo.reset();

    // An unchanged statement leaves before anything is stored, so the kept criterion and ordering
    // go on describing the installed SQL and the dataset is not reopened.
    if (mesmoSQL(novoSQL, sqlAtual)) return;

    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    if (condicao) ULTIMA_CONDICAO_EXTRA = condicaoDialogo;

    ui::CursorScope ampulheta;
    // The new SQL goes in before the open, so a statement the database rejects remains installed
    // with its criterion, and the exception goes on to the caller.
    MainTableFiltro->close();
    MainTableFiltro->setSql(novoSQL);
    // The smaller of the reported count and the real size bounds the loop: a count of 3 with two
    // values gives two passes.
    const int n = std::min<int>(quantos, static_cast<int>(parametros.size()));
    for (int i = 0; i < n; ++i) {
        const ParametroFiltro& p = parametros[static_cast<std::size_t>(i)];
        // Values are matched by name, and one whose parameter does not occur in the new statement
        // is skipped.
        if (db::Param* destino = MainTableFiltro->params().find(p.Nome)) {
            destino->setDataType(p.Tipo);
            destino->setValue(p.Valor);
        }
    }
    MainTableFiltro->open();
}

void TF_EntryGrid2::B_PrintClick(ui::Component*) { lista::ImprimeGrade(*this, "Listagem " + caption(), false); }

void TF_EntryGrid2::OnCliqueTitulo(ui::data::Column* Column) { ordenaPorTexto(Column, nullptr, true); }

// ---------------------------------------------------------------- row refresh

namespace {

// An update object that writes nothing: the row is taken into the cache as it
// stands.
class SemGravacao : public db::UpdateObject {
public:
    void apply(db::DataSet&, db::UpdateKind, const std::vector<core::Variant>&,
               const std::vector<core::Variant>&) override {}
};

// A column name cannot be bound as a parameter and is joined into the SQL text, so just letters,
// digits, _, $ and # pass, with a letter or _ in front. "1=1 OR X" already fails on its first
// character.
bool identificadorValido(const std::string& nome) {
    if (nome.empty() || !(std::isalpha(static_cast<unsigned char>(nome[0])) || nome[0] == '_')) return false;
    for (char c : nome)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#')) return false;
    return true;
}

} // namespace

void TF_EntryGrid2::AtualizaValueFields(const std::string& pChaveUnica) {
    if (!MainTable) return;
    db::Query& tabela = *MainTable;
    if (!identificadorValido(pChaveUnica))
        throw core::Exception("Nome de campo inválido para a chave: " + pChaveUnica);
    db::Field& chave = tabela.fieldByName(pChaveUnica);

    auto q = std::make_unique<db::Query>("Q_AtualizaValueFields");
    q->setDatabaseName(framework::kConexaoModulo);
    q->sql().beginUpdate();
    // The initial statement is wrapped whole, so the key condition works whether or not it has a
    // WHERE of its own.
    q->sql().setText("SELECT * FROM ( " + SQL_INICIAL_Filtro + " )");
    q->sql().add(" WHERE " + pChaveUnica + " = :pChaveUnica");
    q->sql().endUpdate();
    // The key parameter is appended last, so the others keep their positions and take the table's
    // values by index. With two parameters in the initial statement, 0 and 1 are copied and 2
    // receives the key.
    for (int i = 0; i < q->paramCount(); ++i) {
        db::Param& p = q->param(i);
        if (db::sameName(p.name(), "pChaveUnica")) {
            p.setDataType(chave.dataType());
            p.setValue(chave.value());
        } else if (i < tabela.paramCount()) {
            p.assignValue(tabela.param(i));
        }
    }
    q->open();
    // The row is no longer found under this key, so the dataset's copy is left as it stands.
    if (q->isEmpty()) return;

    // The row's own cached change gives way to the stored row; the other
    // pending changes of the dataset stay in its cache.
    const db::UpdateStatus antes = tabela.updateStatus();
    if (antes == db::UpdateStatus::Modified) tabela.revertRecord();

    db::UpdateObject* objeto = tabela.updateObject();
    SemGravacao semGravacao;
    // The substitute lives on this function's stack, so both the normal and the failing path must
    // put the previous object back before leaving.
    tabela.setUpdateObject(&semGravacao);
    try {
        tabela.edit();
        // Fields are paired by position, and the smaller count keeps the index within both
        // datasets.
        const int n = std::min(q->fieldCount(), tabela.fieldCount());
        for (int i = 0; i < n; ++i) {
            db::Field& destino = tabela.field(i);
            if (destino.isCalculated()) continue;
            // The read-only mark is lifted for one assignment and put back on both paths, so a
            // failed value cannot leave the field open to editing.
            const bool soLeitura = destino.readOnly();
            destino.setReadOnly(false);
            try {
                destino.setValue(q->field(i).value());
            } catch (...) {
                destino.setReadOnly(soLeitura);
                throw;
            }
            destino.setReadOnly(soLeitura);
        }
        tabela.post();
        // Accepting the row keeps the refresh from being written as a user's change. A row that
        // was itself a pending insert is left out, or its insert would be taken as done.
        if (tabela.cachedUpdates() && antes != db::UpdateStatus::Inserted) tabela.commitRecord();
    } catch (...) {
        // The half-filled row is cancelled while the silent update object is still in place.
        if (tabela.isEditing()) tabela.cancel();
        tabela.setUpdateObject(objeto);
        throw;
    }
    tabela.setUpdateObject(objeto);
}
