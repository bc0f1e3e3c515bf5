/*
 * Builds and drives a list screen: a main dataset with cached updates, a toolbar with a matching
 * popup menu, and a second query that holds filter criteria in memory. The constructor creates the
 * controls, then the data components, then connects the form events. It gives the main dataset no
 * SQL, so that must be set before the form is shown. Open, post and delete on the main dataset
 * lead to one routine that decides which commands are enabled. Filtering hands the criteria to a
 * dialog made by an installable factory, and title clicks sort by rewriting the ORDER BY of the
 * main statement.
 */
#include "C_EntryGrid5.h"

#include "C_Global_Form.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/data/gridview.h"

// The local static is built on the first call, so it exists even when another unit installs its
// factory during static initialization. Callers install by assigning to the returned reference;
// until then the function is empty, which B_FiltroClick tests for.
CriaFiltroGlobal2Fn& FabricaFiltroGlobal2() {
    static CriaFiltroGlobal2Fn fabrica;
    return fabrica;
}

void PreparaCriterio(db::Query& criterio, db::UpdateSql& upd) {
    criterio.setCachedUpdates(true);
    // The condition 1 = 0 yields columns without rows, so criteria rows exist in the cache alone.
    // The rpad lengths fix the column widths and must agree with the sizes declared below: rpad('
    // ',30) goes with CAMPO at 30.
    criterio.setSql(
        "select  rpad(' ',2) conector,\n"
        "        rpad(' ',30) campo,\n"
        "        rpad(' ',15) operador,\n"
        "        rpad(' ',40) valor1,\n"
        "        rpad(' ',40) valor2\n"
        "from dual\n"
        "where 1 = 0");
    criterio.declareField({"CONECTOR", db::FieldType::String, 2});
    criterio.declareField({"CAMPO", db::FieldType::String, 30});
    criterio.declareField({"OPERADOR", db::FieldType::String, 15});
    criterio.declareField({"VALOR1", db::FieldType::String, 40});
    criterio.declareField({"VALOR2", db::FieldType::String, 40});
    // The three statements hold nothing but an SQL comment, so cached rows can be edited without
    // naming a table to write to.
    upd.modifySql().setText("/* inserido para permitir alterar */");
    upd.insertSql().setText("/* inserido para permitir inserir */");
    upd.deleteSql().setText("/* inserido para permitir excluir */");
    upd.setDataSet(&criterio);
}

// Origem must already be open, and is left at its end. Destino must be a query that returns no
// rows of its own, such as the criteria select, because closing and reopening is what drops its
// old cached rows.
void CopiaRegistros(db::DataSet& Destino, db::DataSet& Origem) {
    Destino.close();
    Destino.open();
    Origem.first();
    while (!Origem.eof()) {
        Destino.append();
        // The smaller count keeps the index valid on both sides: with 5 and 7 fields, positions 0
        // to 4 are copied. Names are not compared, so the column order must match.
        const int n = std::min(Destino.fieldCount(), Origem.fieldCount());
        for (int i = 0; i < n; ++i) {
            // A calculated field gets its value from a calculation, so it is not assigned.
            if (Destino.field(i).isCalculated()) continue;
            Destino.field(i).setValue(Origem.field(i).value());
        }
        Origem.next();
        Destino.post();
    }
}

TF_EntryGrid5::TF_EntryGrid5(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_EntryGrid5", "<Inserir um Título>", 760, 480);
    setKeyPreview(true);

    Template_Panel1 = construcao::PainelFerramentas(this, this, "Template_Panel1");
    ToolBar1 = construcao::BarraFerramentas(this, Template_Panel1, true);
    B_Novo = construcao::BotaoComDica(this, ToolBar1, "B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = construcao::BotaoComDica(this, ToolBar1, "B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = construcao::BotaoComDica(this, ToolBar1, "B_Exclui", "&Exclui", "Exclui o registro corrente");
    B_Localiza = construcao::BotaoComDica(this, ToolBar1, "B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = construcao::BotaoComDica(this, ToolBar1, "B_Pesquisa_Principal", "&Pesquisa", "");
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = construcao::BotaoComDica(this, ToolBar1, "B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = construcao::BotaoComDica(this, ToolBar1, "B_Print", "&Imprime", "Imprime relatório de conferência");
    B_Sair = construcao::BotaoComDica(this, ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
    lista::LigaBotoes(*this);
    construcao::AoClicar(B_Localiza, this, &TF_EntryGrid5::B_LocalizaClick);

    lista::CriaMenu(*this);
    setPopupMenu(PopupMenu1);

    siLang_F_EntryGrid5 = new ui::LangTexts(this);
    siLang_F_EntryGrid5->setName("siLang_F_EntryGrid5");
    // The order of the texts matters: languages count from 1, so active language 3 picks "Report".
    siLang_F_EntryGrid5->addText("IDS_0", {"Listagem ", "Listado", "Report"});
    if (ui::LangDispatcher* d = Funcoes::DispatcherIdiomas()) siLang_F_EntryGrid5->setDispatcher(d);

    // The listed dataset: cached updates through UPD_MainTable.
    mainTable_ = std::make_unique<db::Query>("MainTable");
    // The unique_ptr owns the query; the public pointer is a plain alias for handlers and derived
    // screens and must not be deleted. The other data components follow the same pattern.
    MainTable = mainTable_.get();
    MainTable->setDatabaseName(framework::kConexaoModulo);
    MainTable->setCachedUpdates(true);
    updMainTable_ = std::make_unique<db::UpdateSql>("UPD_MainTable");
    UPD_MainTable = updMainTable_.get();
    UPD_MainTable->setDataSet(MainTable);
    // The lambdas call virtual methods, so a derived screen's override runs. A derived override
    // should still lead to Ativa_Desativa_Botoes, or the buttons stop following the rows.
    MainTable->afterOpen = [this](db::DataSet& d) { MainTableAfterOpen(d); };
    MainTable->afterPost = [this](db::DataSet& d) { MainTableAfterPost(d); };
    MainTable->afterDelete = [this](db::DataSet& d) { MainTableAfterDelete(d); };
    dsMainTable_ = std::make_unique<db::DataSource>("DS_MainTable", MainTable);
    DS_MainTable = dsMainTable_.get();

    // The criteria rows of the filter: edited in the cache only.
    criterio_ = std::make_unique<db::Query>("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2 = criterio_.get();
    Q_Criterio_Filtro2->setDatabaseName(framework::kConexaoModulo);
    updCriterio_ = std::make_unique<db::UpdateSql>("Upd_Criterio");
    Upd_Criterio = updCriterio_.get();
    PreparaCriterio(*Q_Criterio_Filtro2, *Upd_Criterio);

    construcao::Liga(OnCreate, this, &TF_EntryGrid5::FormCreate);
    construcao::Liga(OnShow, this, &TF_EntryGrid5::FormShow);
    construcao::AoFechar(this, &TF_EntryGrid5::FormClose);
    construcao::Liga(OnDestroy, this, &TF_EntryGrid5::FormDestroy);
    construcao::AoTeclar(this, &TF_EntryGrid5::FormKeyPress);
}

// The owned data components are destroyed after this body, in reverse order of declaration, so the
// data source and the update objects go before the queries they point to.
TF_EntryGrid5::~TF_EntryGrid5() {
    // Controls bound to DS_MainTable go before the data components they use.
    destroyComponents();
    // The dataset's handlers refer to this screen.
    if (MainTable) {
        MainTable->afterOpen = nullptr;
        MainTable->afterPost = nullptr;
        MainTable->afterDelete = nullptr;
    }
}

void TF_EntryGrid5::FormCreate(ui::Component*) { Funcoes::ListaCriada = true; }

// Rights are applied before MainTable opens because its open event already reads NO_Insert and
// NO_Delete. The last call settles the buttons even when MainTable is still open from an earlier
// show, since FormClose closes just the criteria.
void TF_EntryGrid5::FormShow(ui::Component*) {
    contexto_.registra(*this);

    Q_Criterio_Filtro2->open();
    ui::application().processMessages();
    AplicaDireitos(*this);
    MainTable->open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::doHide() {
    ui::Form::doHide();
    contexto_.restaura();
}

// The criteria rows live in the cache, so closing discards them and the next show starts with
// none.
void TF_EntryGrid5::FormClose(ui::Component*, ui::CloseAction&) { Q_Criterio_Filtro2->close(); }

void TF_EntryGrid5::FormDestroy(ui::Component*) { MainTable->close(); }

void TF_EntryGrid5::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_EntryGrid5::B_LocalizaClick(ui::Component*) { setActiveControl(nullptr); }

// These two do nothing here; a derived screen overrides them to edit or delete.
void TF_EntryGrid5::B_AlteraClick(ui::Component*) {}
void TF_EntryGrid5::B_ExcluiClick(ui::Component*) {}
void TF_EntryGrid5::B_SairClick(ui::Component*) { close(); }

// Menu items go through the toolbar button, so both routes share one click handler.
void TF_EntryGrid5::Novo1Click(ui::Component*) { ClicaBotao(B_Novo); }
void TF_EntryGrid5::Altera1Click(ui::Component*) { ClicaBotao(B_Altera); }
void TF_EntryGrid5::Exclui1Click(ui::Component*) { ClicaBotao(B_Exclui); }
void TF_EntryGrid5::Filtro1Click(ui::Component*) { ClicaBotao(B_Filtro); }
void TF_EntryGrid5::Imprime1Click(ui::Component*) { ClicaBotao(B_Print); }
void TF_EntryGrid5::Sair1Click(ui::Component*) { ClicaBotao(B_Sair); }

void TF_EntryGrid5::MainTableAfterOpen(db::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::DataSet&) { Ativa_Desativa_Botoes(); }

// A hidden button keeps its last enabled state. With rows present, NO_Insert false and NO_Delete
// true, new, change and print are on and delete is off.
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    if (B_Novo->visible()) B_Novo->setEnabled(!NO_Insert);
    // The active test comes first so that isEmpty is not asked of a closed dataset.
    const bool temLinhas = MainTable->active() && !MainTable->isEmpty();
    if (B_Altera->visible()) B_Altera->setEnabled(temLinhas);
    if (B_Print->visible()) B_Print->setEnabled(temLinhas);
    if (B_Exclui->visible()) B_Exclui->setEnabled(temLinhas && !NO_Delete);
    // The menu follows the buttons, so this must come after their states are set.
    lista::AcompanhaBotoes(*this);
    Imprime1->setEnabled(B_Print->enabled());
}

void TF_EntryGrid5::B_FiltroClick(ui::Component*) {
    auto& fabrica = FabricaFiltroGlobal2();
    // Calling an empty std::function would throw std::bad_function_call; this check gives the user
    // a readable message instead.
    if (!fabrica) throw core::Exception("O filtro não está disponível nesta instalação.");
    F_FiltroGlobal2 = fabrica(this);
    const auto dialogo = DialogoPtr<IFiltroGlobal2>::doMembro(F_FiltroGlobal2);
    if (!dialogo) throw core::Exception("O filtro não está disponível nesta instalação.");
    // The kept rows go in before Filtro runs, so the user continues from the previous criteria.
    // They come back after a confirmed filter; a cancelled one leaves them as they were.
    CopiaRegistros(dialogo->GetQ_Criterio(), *Q_Criterio_Filtro2);
    // Filtro takes a reference to the pointer, so a local copy keeps the MainTable member from
    // being reassigned.
    db::Query* tabela = MainTable;
    dialogo->Filtro(tabela);
    if (dialogo->GetOK()) CopiaRegistros(*Q_Criterio_Filtro2, dialogo->GetQ_Criterio());
}

void TF_EntryGrid5::B_PrintClick(ui::Component*) {
    lista::ImprimeGrade(*this, siLang_F_EntryGrid5->text("IDS_0") + caption(), true);
}

void TF_EntryGrid5::CliqueTitulo(ui::data::Column* Column) {
    OrdenaColunaPorLinhas(Column, ordenacao::MarcadorWhereQuando::TextoSemMarcador);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::Component* pGrid, ui::data::GridColumn*) {
    if (!pGrid) return;
    ui::CursorScope ampulheta;
    // The lookup is by name among this form's components. A name not found here leaves visao null
    // and the click is ignored.
    ui::Component* achado = findComponent(pGrid->name());
    auto* visao = dynamic_cast<ui::data::GridDBTableView*>(achado);
    if (!visao) {
        if (auto* grade = dynamic_cast<ui::data::Grid*>(achado)) visao = grade->activeView();
    }
    if (!visao) return;
    ui::data::GridColumn* coluna = visao->focusedColumn();
    auto* d = dynamic_cast<db::Query*>(visao->dataSet());
    if (!coluna || !d) return;
    // An unsorted or descending column gives ASC, an ascending one DESC. The column's own sort
    // order is read but not changed here.
    const std::string direcao = coluna->sortOrder() == ui::data::SortOrder::Ascending ? "DESC" : "ASC";
    ReordenaPorLinhas(*d, "ORDER BY " + ordenacao::AspasIdentificador(coluna->fieldName()) + " " + direcao,
                      ordenacao::MarcadorWhereQuando::TextoSemMarcador);
}
