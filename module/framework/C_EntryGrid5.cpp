#include "C_EntryGrid5.h"

#include "C_Global_Form.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/data/gridview.h"
#include "ui/shortcut.h"

CriaFiltroGlobal2Fn& FabricaFiltroGlobal2() {
    static CriaFiltroGlobal2Fn fabrica;
    return fabrica;
}

void CopiaRegistros(db::DataSet& Destino, db::DataSet& Origem) {
    Destino.close();
    Destino.open();
    Origem.first();
    while (!Origem.eof()) {
        Destino.append();
        const int n = std::min(Destino.fieldCount(), Origem.fieldCount());
        for (int i = 0; i < n; ++i) {
            if (Destino.field(i).isCalculated()) continue;
            Destino.field(i).setValue(Origem.field(i).value());
        }
        Origem.next();
        Destino.post();
    }
}

TF_EntryGrid5::TF_EntryGrid5(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_EntryGrid5");
    setCaption("<Inserir um Título>");
    setPosition(ui::Position::ScreenCenter);
    setKeyPreview(true);
    setClientWidth(760);
    setClientHeight(480);

    Template_Panel1 = new ui::Panel(this);
    Template_Panel1->setName("Template_Panel1");
    Template_Panel1->setParent(this);
    Template_Panel1->setAlign(ui::Align::Top);
    Template_Panel1->setBevelOuter(ui::BevelCut::None);
    Template_Panel1->setCaption("");
    Template_Panel1->setHeight(44);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setParent(Template_Panel1);
    ToolBar1->setAlign(ui::Align::Client);
    ToolBar1->setFlat(true);
    ToolBar1->setShowCaptions(true);
    ToolBar1->setButtonWidth(60);
    ToolBar1->setButtonHeight(40);

    auto botao = [this](const char* nome, const char* caption, const char* hint) {
        auto* b = new ui::SpeedButton(this);
        b->setName(nome);
        b->setParent(ToolBar1);
        b->setCaption(caption);
        b->setHint(hint);
        b->setShowHint(true);
        b->setFlat(true);
        return b;
    };
    B_Novo = botao("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = botao("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = botao("B_Exclui", "&Exclui", "Exclui o registro corrente");
    B_Localiza = botao("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = botao("B_Pesquisa_Principal", "&Pesquisa", "");
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = botao("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = botao("B_Print", "&Imprime", "Imprime relatório de conferência");
    B_Sair = botao("B_Sair", "&Sair", "Fechar a janela");

    B_Altera->OnClick = [this](ui::Component* s) { B_AlteraClick(s); };
    B_Exclui->OnClick = [this](ui::Component* s) { B_ExcluiClick(s); };
    B_Localiza->OnClick = [this](ui::Component* s) { B_LocalizaClick(s); };
    B_Filtro->OnClick = [this](ui::Component* s) { B_FiltroClick(s); };
    B_Print->OnClick = [this](ui::Component* s) { B_PrintClick(s); };
    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    Novo1 = PopupMenu1->addItem("Novo1", "&Novo", ui::textToShortCut("Ins"));
    Altera1 = PopupMenu1->addItem("Altera1", "&Altera", ui::textToShortCut("Alt+Enter"));
    Exclui1 = PopupMenu1->addItem("Exclui1", "&Exclui", ui::textToShortCut("Ctrl+Del"));
    Filtro1 = PopupMenu1->addItem("Filtro1", "&Filtro", ui::textToShortCut("Ctrl+F"));
    Imprime1 = PopupMenu1->addItem("Imprime1", "&Imprime", ui::textToShortCut("Ctrl+P"));
    Sair1 = PopupMenu1->addItem("Sair1", "&Sair", ui::textToShortCut("Alt+F4"));
    Novo1->OnClick = [this](ui::Component* s) { Novo1Click(s); };
    Altera1->OnClick = [this](ui::Component* s) { Altera1Click(s); };
    Exclui1->OnClick = [this](ui::Component* s) { Exclui1Click(s); };
    Filtro1->OnClick = [this](ui::Component* s) { Filtro1Click(s); };
    Imprime1->OnClick = [this](ui::Component* s) { Imprime1Click(s); };
    Sair1->OnClick = [this](ui::Component* s) { Sair1Click(s); };
    setPopupMenu(PopupMenu1);

    siLang_F_EntryGrid5 = new ui::LangTexts(this);
    siLang_F_EntryGrid5->setName("siLang_F_EntryGrid5");
    siLang_F_EntryGrid5->addText("IDS_0", {"Listagem ", "Listado", "Report"});
    if (ui::LangDispatcher* d = Funcoes::DispatcherIdiomas()) siLang_F_EntryGrid5->setDispatcher(d);

    // The listed dataset: cached updates through UPD_MainTable.
    mainTable_ = std::make_unique<db::Query>("MainTable");
    MainTable = mainTable_.get();
    MainTable->setDatabaseName(Funcoes::NomeBanco);
    MainTable->setCachedUpdates(true);
    updMainTable_ = std::make_unique<db::UpdateSql>("UPD_MainTable");
    UPD_MainTable = updMainTable_.get();
    UPD_MainTable->setDataSet(MainTable);
    MainTable->afterOpen = [this](db::DataSet& d) { MainTableAfterOpen(d); };
    MainTable->afterPost = [this](db::DataSet& d) { MainTableAfterPost(d); };
    MainTable->afterDelete = [this](db::DataSet& d) { MainTableAfterDelete(d); };
    dsMainTable_ = std::make_unique<db::DataSource>("DS_MainTable", MainTable);
    DS_MainTable = dsMainTable_.get();

    // The criteria rows of the filter: edited in the cache only.
    criterio_ = std::make_unique<db::Query>("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2 = criterio_.get();
    Q_Criterio_Filtro2->setDatabaseName("Data_base");
    Q_Criterio_Filtro2->setCachedUpdates(true);
    Q_Criterio_Filtro2->setSql(
        "select  rpad(' ',2) conector,\n"
        "        rpad(' ',30) campo,\n"
        "        rpad(' ',15) operador,\n"
        "        rpad(' ',40) valor1,\n"
        "        rpad(' ',40) valor2\n"
        "from dual\n"
        "where 1 = 0");
    Q_Criterio_Filtro2->declareField({"CONECTOR", db::FieldType::String, 2});
    Q_Criterio_Filtro2->declareField({"CAMPO", db::FieldType::String, 30});
    Q_Criterio_Filtro2->declareField({"OPERADOR", db::FieldType::String, 15});
    Q_Criterio_Filtro2->declareField({"VALOR1", db::FieldType::String, 40});
    Q_Criterio_Filtro2->declareField({"VALOR2", db::FieldType::String, 40});
    updCriterio_ = std::make_unique<db::UpdateSql>("Upd_Criterio");
    Upd_Criterio = updCriterio_.get();
    Upd_Criterio->modifySql().setText("/* inserido para permitir alterar */");
    Upd_Criterio->insertSql().setText("/* inserido para permitir inserir */");
    Upd_Criterio->deleteSql().setText("/* inserido para permitir excluir */");
    Upd_Criterio->setDataSet(Q_Criterio_Filtro2);

    OnCreate = [this](ui::Component* s) { FormCreate(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };
    OnClose = [this](ui::Component* s, ui::CloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](ui::Component* s) { FormDestroy(s); };
    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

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

void TF_EntryGrid5::FormShow(ui::Component*) {
    if (!registrouPrograma_) {
        programaAnterior_ = ProgramaAtual();
        registrouPrograma_ = true;
    }
    DefinePrograma(NomePrograma(*this));

    Q_Criterio_Filtro2->open();
    ui::application().processMessages();
    const DireitosTela d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    MainTable->open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::doHide() {
    ui::Form::doHide();
    if (!registrouPrograma_) return;
    registrouPrograma_ = false;
    try {
        DefinePrograma(programaAnterior_);
    } catch (const std::exception&) {
        // The next list shown records its own context anyway.
    }
}

void TF_EntryGrid5::FormClose(ui::Component*, ui::CloseAction&) { Q_Criterio_Filtro2->close(); }

void TF_EntryGrid5::FormDestroy(ui::Component*) { MainTable->close(); }

void TF_EntryGrid5::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_EntryGrid5::B_LocalizaClick(ui::Component*) { setActiveControl(nullptr); }

void TF_EntryGrid5::B_AlteraClick(ui::Component*) {}
void TF_EntryGrid5::B_ExcluiClick(ui::Component*) {}
void TF_EntryGrid5::B_SairClick(ui::Component*) { close(); }

void TF_EntryGrid5::Novo1Click(ui::Component*) { ClicaBotao(B_Novo); }
void TF_EntryGrid5::Altera1Click(ui::Component*) { ClicaBotao(B_Altera); }
void TF_EntryGrid5::Exclui1Click(ui::Component*) { ClicaBotao(B_Exclui); }
void TF_EntryGrid5::Filtro1Click(ui::Component*) { ClicaBotao(B_Filtro); }
void TF_EntryGrid5::Imprime1Click(ui::Component*) { ClicaBotao(B_Print); }
void TF_EntryGrid5::Sair1Click(ui::Component*) { ClicaBotao(B_Sair); }

void TF_EntryGrid5::MainTableAfterOpen(db::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::DataSet&) { Ativa_Desativa_Botoes(); }

void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    if (B_Novo->visible()) B_Novo->setEnabled(!NO_Insert);
    const bool temLinhas = MainTable->active() && !MainTable->isEmpty();
    if (B_Altera->visible()) B_Altera->setEnabled(temLinhas);
    if (B_Print->visible()) B_Print->setEnabled(temLinhas);
    if (B_Exclui->visible()) B_Exclui->setEnabled(temLinhas && !NO_Delete);
    Novo1->setEnabled(B_Novo->enabled());
    Altera1->setEnabled(B_Altera->enabled());
    Exclui1->setEnabled(B_Exclui->enabled());
    Imprime1->setEnabled(B_Print->enabled());
}

void TF_EntryGrid5::B_FiltroClick(ui::Component*) {
    auto& fabrica = FabricaFiltroGlobal2();
    if (!fabrica) throw core::Exception("O filtro não está disponível nesta instalação.");
    F_FiltroGlobal2 = fabrica(this);
    if (!F_FiltroGlobal2) throw core::Exception("O filtro não está disponível nesta instalação.");
    try {
        CopiaRegistros(F_FiltroGlobal2->GetQ_Criterio(), *Q_Criterio_Filtro2);
        db::Query* tabela = MainTable;
        F_FiltroGlobal2->Filtro(tabela);
        if (F_FiltroGlobal2->GetOK()) CopiaRegistros(*Q_Criterio_Filtro2, F_FiltroGlobal2->GetQ_Criterio());
    } catch (...) {
        LiberaDialogo(F_FiltroGlobal2);
        throw;
    }
    LiberaDialogo(F_FiltroGlobal2);
}

void TF_EntryGrid5::B_PrintClick(ui::Component*) {
    PedidoListagem pedido;
    pedido.Tela = this;
    pedido.Listagem5 = true;
    pedido.Titulo = siLang_F_EntryGrid5->text("IDS_0") + caption();
    if (Grid) pedido.Grid = Grid;
    else if (cxGridTV) pedido.cxGridTV = cxGridTV;
    else if (cxGridBandTV) pedido.cxGridBandTV = cxGridBandTV;
    else return;
    ExecutaListagem(pedido);
}

void TF_EntryGrid5::CliqueTitulo(ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    auto* d = dynamic_cast<db::Query*>(&campo->dataSet());
    if (!d) return;
    d->close();
    ordenacao::OrdenaPorLinhas(d->sql(), "ORDER BY " + ordenacao::AspasIdentificador(campo->fieldName()),
                               ordenacao::MarcadorWhereQuando::TextoSemMarcador);
    d->open();
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::Component* pGrid, ui::data::GridColumn*) {
    if (!pGrid) return;
    ui::CursorScope ampulheta;
    ui::Component* achado = findComponent(pGrid->name());
    auto* visao = dynamic_cast<ui::data::GridDBTableView*>(achado);
    if (!visao) {
        if (auto* grade = dynamic_cast<ui::data::Grid*>(achado)) visao = grade->activeView();
    }
    if (!visao) return;
    ui::data::GridColumn* coluna = visao->focusedColumn();
    auto* d = dynamic_cast<db::Query*>(visao->dataSet());
    if (!coluna || !d) return;
    const std::string direcao = coluna->sortOrder() == ui::data::SortOrder::Ascending ? "DESC" : "ASC";
    d->close();
    ordenacao::OrdenaPorLinhas(d->sql(), "ORDER BY " + ordenacao::AspasIdentificador(coluna->fieldName()) + " " + direcao,
                               ordenacao::MarcadorWhereQuando::TextoSemMarcador);
    d->open();
}
