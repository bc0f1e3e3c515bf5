#include "C_EntryGrid2.h"

#include <cctype>

#include "C_Global_Form.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/field.h"
#include "ui/application.h"
#include "ui/shortcut.h"
#include "routines/Funcoes.h"

// ---------------------------------------------------------------- rights

const char* const SQL_Direitos =
    "SELECT NVL(velta.pkg_velta.get_NO_INSERT,0) NO_INSERT, NVL(velta.pkg_velta.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(velta.pkg_velta.get_NO_DELETE,0) NO_DELETE from DUAL";

DireitosTela LeDireitos() {
    auto q = std::make_unique<db::Query>("Q_Direitos");
    q->setDatabaseName(Funcoes::NomeBanco);
    q->setSql(SQL_Direitos);
    q->open();
    DireitosTela d;
    d.NO_Insert = q->fieldByName("NO_INSERT").asInteger() == 1;
    d.NO_Update = q->fieldByName("NO_UPDATE").asInteger() == 1;
    d.NO_Delete = q->fieldByName("NO_DELETE").asInteger() == 1;
    return d;
}

std::string ProgramaAtual() {
    db::Query q("Q_Programa");
    q.setDatabaseName(Funcoes::NomeBanco);
    q.setSql("SELECT VELTA.PKG_VELTA.GET_PROGRAMA PROGRAMA FROM DUAL");
    q.open();
    return q.field(0).isNull() ? std::string() : q.field(0).asString();
}

void DefinePrograma(const std::string& programa) {
    db::Query q("Q_Programa");
    q.setDatabaseName(Funcoes::NomeBanco);
    q.setSql("BEGIN VELTA.PKG_VELTA.SET_PROGRAMA(:P_PROGRAMA); END;");
    q.paramByName("P_PROGRAMA").setAsString(programa);
    q.execSQL();
}

std::string NomePrograma(const ui::Component& tela) {
    return tela.name().empty() ? tela.className() : tela.name();
}

// ---------------------------------------------------------------- hooks

CriaFiltroGlobalFn& FabricaFiltroGlobal() {
    static CriaFiltroGlobalFn fabrica;
    return fabrica;
}

ImprimeListagemFn& ImpressaoListagem() {
    static ImprimeListagemFn impressao;
    return impressao;
}

void ExecutaListagem(const PedidoListagem& pedido) {
    auto& impressao = ImpressaoListagem();
    if (!impressao) throw core::Exception("A listagem não está disponível nesta instalação.");
    impressao(pedido);
}

void ClicaBotao(ui::SpeedButton* botao) {
    if (botao && botao->enabled()) botao->click();
}

// ---------------------------------------------------------------- title sorting

namespace {

// The list screen whose filtered dataset `d` is, if any.
TF_EntryGrid2* ListaDoDataset(const db::DataSet* d, ui::Control* grade) {
    if (!d) return nullptr;
    if (grade) {
        if (auto* tela = dynamic_cast<TF_EntryGrid2*>(grade->owner()); tela && tela->MainTableFiltro == d) return tela;
    }
    for (ui::Form* f : ui::application().forms())
        if (auto* tela = dynamic_cast<TF_EntryGrid2*>(f); tela && tela->MainTableFiltro == d) return tela;
    return nullptr;
}

db::Query& QueryDoCampo(db::Field& campo) {
    auto* q = dynamic_cast<db::Query*>(&campo.dataSet());
    if (!q) throw core::Exception("O conjunto de dados do campo " + campo.fieldName() + " não é uma consulta.");
    return *q;
}

} // namespace

void OrdenaGridPorColuna(ui::data::DBGrid* Grid, ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    db::Query& d = QueryDoCampo(*campo);
    const std::string campoAspas = ordenacao::AspasIdentificador(campo->fieldName());
    d.close();
    ordenacao::OrdenaPorTexto(d.sql(), "ORDER BY " + campoAspas);
    d.open();
    if (TF_EntryGrid2* tela = ListaDoDataset(&d, grades::ControleDaGrade(Grid))) tela->ULTIMO_ORDER_BY_Filtro = campoAspas;
}

// ---------------------------------------------------------------- the screen

TF_EntryGrid2::TF_EntryGrid2(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_EntryGrid2");
    setCaption("<Inserir um Título>");
    setPosition(ui::Position::ScreenCenter);
    setKeyPreview(true);
    setClientWidth(760);
    setClientHeight(480);

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setParent(this);
    Panel_ToolBar->setAlign(ui::Align::Top);
    Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    Panel_ToolBar->setCaption("");
    Panel_ToolBar->setHeight(44);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setParent(Panel_ToolBar);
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
    B_Filtro = botao("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = botao("B_Print", "&Imprime", "Imprime relatório de conferência");
    B_Print->setEnabled(false);
    B_Sair = botao("B_Sair", "&Sair", "Fechar a tela");

    B_Altera->OnClick = [this](ui::Component* s) { B_AlteraClick(s); };
    B_Exclui->OnClick = [this](ui::Component* s) { B_ExcluiClick(s); };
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
    Permisses1 = PopupMenu1->addItem("Permisses1", "Permissões");
    Novo1->OnClick = [this](ui::Component* s) { Novo1Click(s); };
    Altera1->OnClick = [this](ui::Component* s) { Altera1Click(s); };
    Exclui1->OnClick = [this](ui::Component* s) { Exclui1Click(s); };
    Filtro1->OnClick = [this](ui::Component* s) { Filtro1Click(s); };
    Imprime1->OnClick = [this](ui::Component* s) { Imprime1Click(s); };
    Sair1->OnClick = [this](ui::Component* s) { Sair1Click(s); };
    setPopupMenu(PopupMenu1);

    OnCreate = [this](ui::Component* s) { FormCreate(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };
    OnDestroy = [this](ui::Component* s) { FormDestroy(s); };
    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

TF_EntryGrid2::~TF_EntryGrid2() = default;

void TF_EntryGrid2::FormCreate(ui::Component*) { Funcoes::ListaCriada = true; }

void TF_EntryGrid2::FormShow(ui::Component*) {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->sql().text();

    // The session answers the rights for the screen being shown.
    if (!registrouPrograma_) {
        programaAnterior_ = ProgramaAtual();
        registrouPrograma_ = true;
    }
    DefinePrograma(NomePrograma(*this));

    ui::application().processMessages();
    const DireitosTela d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;

    B_Novo->setEnabled(!NO_Insert);
    B_Altera->setCaption(NO_Update ? "&Visualiza" : "&Altera");
    B_Exclui->setEnabled(!NO_Delete);
    Novo1->setEnabled(B_Novo->enabled());
    Altera1->setEnabled(B_Altera->enabled());
    Exclui1->setEnabled(B_Exclui->enabled());

    if (MainTable) MainTable->open();
}

void TF_EntryGrid2::doHide() {
    ui::Form::doHide();
    if (!registrouPrograma_) return;
    registrouPrograma_ = false;
    try {
        DefinePrograma(programaAnterior_);
    } catch (const std::exception&) {
        // The next list shown records its own context anyway.
    }
}

void TF_EntryGrid2::FormDestroy(ui::Component*) {
    if (MainTable) MainTable->close();
}

void TF_EntryGrid2::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, false, false); }

void TF_EntryGrid2::B_AlteraClick(ui::Component*) {}
void TF_EntryGrid2::B_ExcluiClick(ui::Component*) {}

void TF_EntryGrid2::B_SairClick(ui::Component*) { close(); }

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

bool mesmoSQL(const std::string& a, const std::string& b) {
    return core::lower(core::trimRight(a)) == core::lower(core::trimRight(b));
}

} // namespace

void TF_EntryGrid2::filtra(bool oculto, const std::string* condicao) {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (!MainTableFiltro) return;
    const std::string sqlAtual = MainTableFiltro->sql().text();

    auto& fabrica = FabricaFiltroGlobal();
    if (!fabrica) throw core::Exception("O filtro não está disponível nesta instalação.");
    IFiltroGlobal* dialogo = fabrica(&ui::application());
    if (!dialogo) throw core::Exception("O filtro não está disponível nesta instalação.");

    std::string novoSQL, criterio, ordem, condicaoDialogo;
    std::vector<ParametroFiltro> parametros;
    int quantos = 0;
    try {
        dialogo->SetSQL_MAINTABLE(SQL_INICIAL_Filtro);
        dialogo->SetCriterio(ULTIMO_CRITERIO_Filtro);
        dialogo->SetCONDICAO_EXTRA(condicao ? *condicao : ULTIMA_CONDICAO_EXTRA);
        dialogo->SetOrdenacao(ULTIMO_ORDER_BY_Filtro);
        novoSQL = dialogo->Filtro(MainTableFiltro, oculto);
        quantos = dialogo->GetParametersCount();
        parametros = dialogo->GetParametersValues();
        criterio = dialogo->GetCriterio();
        ordem = dialogo->GetOrdenacao();
        condicaoDialogo = dialogo->GetCONDICAO_EXTRA();
    } catch (...) {
        LiberaDialogo(dialogo);
        throw;
    }
    LiberaDialogo(dialogo);

    if (mesmoSQL(novoSQL, sqlAtual)) return;

    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    if (condicao) ULTIMA_CONDICAO_EXTRA = condicaoDialogo;

    ui::CursorScope ampulheta;
    MainTableFiltro->close();
    MainTableFiltro->setSql(novoSQL);
    const int n = std::min<int>(quantos, static_cast<int>(parametros.size()));
    for (int i = 0; i < n; ++i) {
        const ParametroFiltro& p = parametros[static_cast<std::size_t>(i)];
        if (db::Param* destino = MainTableFiltro->params().find(p.Nome)) {
            destino->setDataType(p.Tipo);
            destino->setValue(p.Valor);
        }
    }
    MainTableFiltro->open();
}

void TF_EntryGrid2::B_PrintClick(ui::Component*) {
    PedidoListagem pedido;
    pedido.Tela = this;
    pedido.Titulo = "Listagem " + caption();
    if (Grid) pedido.Grid = Grid;
    else if (cxGridTV) pedido.cxGridTV = cxGridTV;
    else if (cxGridBandTV) pedido.cxGridBandTV = cxGridBandTV;
    else return;
    ExecutaListagem(pedido);
}

void TF_EntryGrid2::OnCliqueTitulo(ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    db::Query& d = QueryDoCampo(*campo);
    const std::string campoAspas = ordenacao::AspasIdentificador(campo->fieldName());
    const std::string direcao = ordenacao::DirecaoAlternada(d.sql(), campoAspas);
    d.close();
    ordenacao::OrdenaPorTexto(d.sql(), "ORDER BY " + campoAspas + direcao);
    d.open();
    if (TF_EntryGrid2* tela = ListaDoDataset(&d, nullptr)) tela->ULTIMO_ORDER_BY_Filtro = campoAspas;
}

// ---------------------------------------------------------------- row refresh

namespace {

// An update object that writes nothing: the row is taken into the cache as it
// stands.
class SemGravacao : public db::UpdateObject {
public:
    void apply(db::DataSet&, db::UpdateKind, const std::vector<core::Variant>&,
               const std::vector<core::Variant>&) override {}
};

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
    q->setDatabaseName(Funcoes::NomeBanco);
    q->sql().beginUpdate();
    q->sql().setText("SELECT * FROM ( " + SQL_INICIAL_Filtro + " )");
    q->sql().add(" WHERE " + pChaveUnica + " = :pChaveUnica");
    q->sql().endUpdate();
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
    if (q->isEmpty()) return;

    // The row's own cached change gives way to the stored row; the other
    // pending changes of the dataset stay in its cache.
    const db::UpdateStatus antes = tabela.updateStatus();
    if (antes == db::UpdateStatus::Modified) tabela.revertRecord();
    const bool outrasPendentes = tabela.updatesPending() && antes != db::UpdateStatus::Inserted;

    db::UpdateObject* objeto = tabela.updateObject();
    SemGravacao semGravacao;
    tabela.setUpdateObject(&semGravacao);
    try {
        tabela.edit();
        const int n = std::min(q->fieldCount(), tabela.fieldCount());
        for (int i = 0; i < n; ++i) {
            db::Field& destino = tabela.field(i);
            if (destino.isCalculated()) continue;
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
        if (tabela.cachedUpdates() && !outrasPendentes && antes != db::UpdateStatus::Inserted) tabela.commitUpdates();
    } catch (...) {
        if (tabela.isEditing()) tabela.cancel();
        tabela.setUpdateObject(objeto);
        throw;
    }
    tabela.setUpdateObject(objeto);
}
