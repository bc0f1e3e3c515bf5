/*
 * Builds the invoice list in code and wires its queries, buttons, menu items and grid to the
 * methods below. The filter panel reaches the query through the before-open handler, so closing
 * and opening Q_Nota_Entrada is enough to apply new filters. Scrolling decides whether the history
 * commands are enabled, and the after-open handler sets number formats and masks. FormCreate has
 * to run before the edit command, because it creates the header screen that B_AlteraClick uses and
 * FormDestroy frees. The e-document, correction-letter and history commands each create a screen
 * for one call and free it on the way out.
 */
#include "U_NotasEntrada.h"

#include <cmath>

#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "U_HistoricoAlteracaoNFEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "edoc/operations/U_CartaCorrecaoEletronica.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDoc_operacoes.h"
#include "edoc/U_eDocIntegracoes.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

// The header screen reads the country configuration through this pointer and takes country 0 while
// it is null. The destructor clears it only when it still points at the list being destroyed, so a
// second open list keeps its own entry.
TF_NotasEntrada* F_NotasEntrada = nullptr;

namespace {

// Returns a query that has its connection and SQL but is not open. The caller owns it, and
// parameters have to be set before opening.
std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

using campos::texto;

// The columns of the grid: field, title.
struct ColunaGrade {
    const char* campo;
    const char* titulo;
    int largura;
};
// The order here is the order of the columns on screen. The constructor looks up the CCE column by
// field name to colour it, so that entry has to stay in the table.
const ColunaGrade kColunas[] = {
    {"CODIGO_MODELO_DOCUMENTO", "Mod.", 36},
    {"ESPECIE", "Esp.", 40},
    {"SERIE", "Série", 40},
    {"NOTA_ENTRADA", "Documento", 72},
    {"DESC_SITUACAO", "Situação", 100},
    {"DESC_FORMA_EMISSAO", "Modo", 70},
    {"SEQUENCIAL_CATEGORIA_ENTRADA", "Categoria", 62},
    {"CODIGO_CLIENTE_FORNECEDOR", "Remetente", 66},
    {"NOME_CLIENTE_FORNECEDOR", "Razão Social", 160},
    {"DATA_EMISSAO", "Emissão", 76},
    {"DATA_ENTRADA", "Entrada", 76},
    {"VALOR_TOTAL", "Valor Total", 90},
    {"CCE", "CCe", 36},
    {"CRIACAO", "Criação", 180},
};

// The CCe column's background.
constexpr ui::Color kCorColunaCCe = static_cast<ui::Color>(13434363);

} // namespace

TF_NotasEntrada::TF_NotasEntrada(ui::Component* AOwner) : TF_EntryGrid2(AOwner) {
    // A second list open beside the first takes the name "F_NotasEntrada_1".
    filtro::NomeUnico(*this, "F_NotasEntrada");
    setCaption("Notas Entrada");
    setClientWidth(1140);
    setClientHeight(600);

    // ---- data
    qNotaEntrada_ = consulta("Q_Nota_Entrada", SQL_Nota_Entrada);
    // The public raw pointers only view objects held by the unique_ptr members. They stay valid as
    // long as the form and must not be deleted.
    Q_Nota_Entrada = qNotaEntrada_.get();
    // With cached updates a post stays in the dataset's cache. The scroll handler relies on this
    // when it commits a single record without sending it to the database.
    Q_Nota_Entrada->setCachedUpdates(true);
    updNotaEntrada_ = std::make_unique<db::UpdateSql>("Upd_Nota_Entrada");
    Upd_Nota_Entrada = updNotaEntrada_.get();
    // Only a modify statement is given: the list changes existing rows and has no text for
    // inserting or deleting one.
    Upd_Nota_Entrada->modifySql().setText(SQL_Upd_Nota_Entrada);
    Upd_Nota_Entrada->setDataSet(Q_Nota_Entrada);
    dsNotaEntrada_ = std::make_unique<db::DataSource>("DS_Nota_Entrada", Q_Nota_Entrada);
    DS_Nota_Entrada = dsNotaEntrada_.get();
    // CODIGO_EMPRESA is written again by the before-open handler at each open. CHAVE is not, so
    // the 0 given here and in FormShow is what the query sees.
    Q_Nota_Entrada->paramByName("CODIGO_EMPRESA").setAsFloat(0);
    Q_Nota_Entrada->paramByName("CHAVE").setAsFloat(0);
    Q_Nota_Entrada->beforeOpen = [this](db::DataSet& d) { Q_Nota_EntradaBeforeOpen(d); };
    Q_Nota_Entrada->afterOpen = [this](db::DataSet& d) { Q_Nota_EntradaAfterOpen(d); };
    Q_Nota_Entrada->afterScroll = [this](db::DataSet& d) { Q_Nota_EntradaAfterScroll(d); };
    Q_Nota_Entrada->beforePost = [this](db::DataSet& d) { Q_Nota_EntradaBeforePost(d); };
    Q_Nota_Entrada->afterPost = [this](db::DataSet& d) { Q_Nota_EntradaAfterPost(d); };

    qEmpresa_ = consulta("Q_Empresa", SQL_Empresa_NotasEntrada);
    Q_Empresa = qEmpresa_.get();
    dsEmpresa_ = std::make_unique<db::DataSource>("DSEmpresa", Q_Empresa);
    DSEmpresa = dsEmpresa_.get();
    // Opened for one row at a time by B_AlteraClick and closed again straight after the flag is
    // read.
    qCategoria_ = consulta("Q_Categoria",
                           "SELECT ATUALIZA_ESTOQUE_ENTRADA\n"
                           "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA\n"
                           " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
    Q_Categoria = qCategoria_.get();
    qConfig_ = consulta("Q_ConfigVelta", "SELECT CODIGO_PAIS_EMPRESA FROM VELTA.CONFIG_VELTA");
    Q_ConfigVelta = qConfig_.get();
    qParametro_ = consulta("Q_NotaEntradaParametro",
                           "SELECT MASCARA_NUMERO_DOCUMENTO\n"
                           "  FROM VELTA_MAT.NOTA_ENTRADA_PARAMETROS\n"
                           " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_NotaEntradaParametro = qParametro_.get();
    spSituacao_ = std::make_unique<db::StoredProc>("SP_DESCRICAO_SITUACAO_TELAS");
    SP_DESCRICAO_SITUACAO_TELAS = spSituacao_.get();
    framework::NaConexaoModulo(*SP_DESCRICAO_SITUACAO_TELAS);
    SP_DESCRICAO_SITUACAO_TELAS->setStoredProcName("VELTA_NFE.DESCRICAO_SITUACAO_TELAS");
    // SITUACAO works both ways: a status letter goes in and the text to display comes back in the
    // same parameter. FormShow therefore writes the letter again before each call.
    SP_DESCRICAO_SITUACAO_TELAS->params().add("SITUACAO", db::FieldType::String, db::ParamType::InputOutput);
    SP_DESCRICAO_SITUACAO_TELAS->params().add("COR_LABEL", db::FieldType::String, db::ParamType::Output);

    // ---- tool bar: the list never inserts or deletes
    B_Novo->setVisible(false);
    B_Exclui->setVisible(false);
    B_Print->setCaption("&Imprimir");
    B_Print->setEnabled(true);
    BtneDoc = construcao::BotaoComDica(this, ToolBar1, "BtneDoc", "e&Doc", "Abrir gerenciador eDoc");
    btnCartaCorrecao = construcao::BotaoComDica(this, ToolBar1, "btnCartaCorrecao", "&Carta Correção",
                                                "Impressão da Carta de Correção");
    btnHistorico = construcao::BotaoComDica(this, ToolBar1, "btnHistorico", "&Histórico",
                                            "Exibir Histórico de Alteração");
    // Stays off until the scroll handler finds a row with recorded changes; the menu item below
    // follows the same rule.
    btnHistorico->setEnabled(false);
    // The close button stays the last one.
    B_Sair->setParent(nullptr);
    B_Sair->setParent(ToolBar1);
    construcao::AoClicar(BtneDoc, this, &TF_NotasEntrada::BtneDocClick);
    construcao::AoClicar(btnCartaCorrecao, this, &TF_NotasEntrada::btnCartaCorrecaoClick);
    construcao::AoClicar(btnHistorico, this, &TF_NotasEntrada::btnHistoricoClick);

    // ---- pop-up menu
    for (ui::MenuItem* m : {Novo1, Exclui1, Permisses1}) {
        m->setEnabled(false);
        m->setVisible(false);
    }
    Altera1->setShortCut("Ctrl+Enter");
    Imprime1->setCaption("&Imprimir");
    eDoc1 = construcao::Item(PopupMenu1, "eDoc1", "eDoc", "Ctrl+E");
    CartaCorreo1 = construcao::Item(PopupMenu1, "CartaCorreo1", "Carta Correção", "Ctrl+R");
    Histrico1 = construcao::Item(PopupMenu1, "Histrico1", "Histórico", "Ctrl+H");
    Histrico1->setEnabled(false);
    ExecutaConsulta1 = construcao::Item(PopupMenu1, "ExecutaConsulta1", "Executa Consulta", "F9");
    construcao::AoClicar(eDoc1, this, &TF_NotasEntrada::eDoc1Click);
    construcao::AoClicar(CartaCorreo1, this, &TF_NotasEntrada::CartaCorreo1Click);
    construcao::AoClicar(Histrico1, this, &TF_NotasEntrada::Histrico1Click);
    construcao::AoClicar(ExecutaConsulta1, this, &TF_NotasEntrada::ExecutaConsulta1Click);

    // ---- filter panel
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(58);
    Panel1->setCaption("");
    Label_Empresa = construcao::Cria<ui::Label>(this, Panel1, "Label_Empresa", "E&mpresa");
    Label_Empresa->setBounds(8, 6, 300, 14);
    Combo_Empresa = construcao::Cria<ui::data::DBLookupComboBox>(this, Panel1, "Combo_Empresa");
    Combo_Empresa->setBounds(8, 24, 330, 21);
    Combo_Empresa->setTabStop(true);
    Combo_Empresa->setKeyField("CODIGO_EMPRESA");
    Combo_Empresa->setListField("RAZAO_SOCIAL");
    Combo_Empresa->setListSource(DSEmpresa);
    Label_Empresa->setFocusControl(Combo_Empresa);
    // The chosen company is the current row of Q_Empresa.
    auto segueEmpresa = [this](ui::Component*) {
        // The before-open handler takes the company from the query's current row and not from the
        // combo, so a choice counts only once the query has moved to it. A null key leaves the row
        // where it was.
        if (Q_Empresa->active() && !Combo_Empresa->keyValue().isNull())
            Q_Empresa->locate("CODIGO_EMPRESA", Combo_Empresa->keyValue());
    };
    Combo_Empresa->OnClick = segueEmpresa;
    Combo_Empresa->OnChange = segueEmpresa;

    Label_Periodo = construcao::Cria<ui::Label>(this, Panel1, "Label_Periodo", "Período");
    Label_Periodo->setBounds(352, 6, 200, 14);
    EditDataInicial = construcao::Cria<ui::DateEdit>(this, Panel1, "EditDataInicial");
    EditDataInicial->setBounds(352, 24, 90, 21);
    EditDataInicial->setTabStop(true);
    Label_A = construcao::Cria<ui::Label>(this, Panel1, "Label_A", "a");
    Label_A->setBounds(448, 27, 10, 14);
    EditDataFinal = construcao::Cria<ui::DateEdit>(this, Panel1, "EditDataFinal");
    EditDataFinal->setBounds(462, 24, 90, 21);
    EditDataFinal->setTabStop(true);

    Label_Situacao = construcao::Cria<ui::Label>(this, Panel1, "Label_Situacao", "Situação");
    Label_Situacao->setBounds(566, 6, 200, 14);
    // The boxes start checked, so a query opened with untouched boxes passes "S" for all three
    // statuses. Their starting captions are replaced in FormShow by the texts from the database.
    auto caixa = [this](const char* nome, const char* caption, int x) {
        auto* c = construcao::Cria<ui::CheckBox>(this, Panel1, nome, caption);
        c->setBounds(x, 26, 104, 17);
        c->setChecked(true);
        c->setTabStop(true);
        return c;
    };
    CkbCanceladas = caixa("CkbCanceladas", "* Canceladas", 566);
    CkbDenegadas = caixa("CkbDenegadas", "* Denegadas", 676);
    CkbFechadas = caixa("CkbFechadas", "* Fechadas", 786);

    b_executa = construcao::BotaoComDica(this, Panel1, "b_executa", "E&xecutar", "Executa a consulta");
    b_executa->setBounds(904, 16, 90, 32);
    construcao::AoClicar(b_executa, this, &TF_NotasEntrada::b_executaClick);

    // ---- grid
    DBGrid1 = construcao::Cria<ui::data::DBGrid>(this, this, "DBGrid1");
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTabStop(true);
    DBGrid1->setDataSource(DS_Nota_Entrada);
    for (const ColunaGrade& c : kColunas) {
        ui::data::Column* col = DBGrid1->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
    DBGrid1->columnByField("CCE")->setColor(kCorColunaCCe);
    DBGrid1->OnDblClick = [this](ui::Component* s) { DBGrid1DblClick(s); };
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDrawColumnCell = [this](ui::Component* s, const ui::data::Rect& r, int col, ui::data::Column* c,
                                       ui::data::GridDrawState st) { DBGrid1DrawColumnCell(s, r, col, c, st); };
    Grid = DBGrid1;
}

TF_NotasEntrada::~TF_NotasEntrada() {
    if (F_NotasEntrada == this) F_NotasEntrada = nullptr;
}

// The inherited call comes first. MainTable is the dataset B_AlteraClick later hands to the header
// screen. That screen is given the application as its owner, not this list, which is why
// FormDestroy frees it explicitly.
void TF_NotasEntrada::FormCreate(ui::Component* Sender) {
    TF_EntryGrid2::FormCreate(Sender);
    MainTable = Q_Nota_Entrada;
    detalhe_ = ui::make<TF_NotasEntradaDetalhe>(&ui::application(), DS_Nota_Entrada);
    F_NotasEntradaDetalhe = detalhe_;
}

// The filter fields are filled before the inherited FormShow runs, so that a list opened from
// there already finds a company and a period in the before-open handler.
void TF_NotasEntrada::FormShow(ui::Component* Sender) {
    for (db::Query* q : {Q_ConfigVelta, Q_Empresa}) {
        q->close();
        q->open();
    }
    const core::Variant empresa = Funcoes::EmpresaAtual();
    if (!empresa.isNull()) {
        Q_Empresa->locate("CODIGO_EMPRESA", empresa);
        // The combo takes its key from the row the query stands on after the search, not from the
        // value searched for. Combo and query therefore agree even when the current company is not
        // in the list.
        Combo_Empresa->setKeyValue(Q_Empresa->fieldByName("CODIGO_EMPRESA").value());
    }
    // The period starts as a single day, today at both ends.
    EditDataInicial->setDate(core::Clock::today());
    EditDataFinal->setDate(core::Clock::today());
    Q_Nota_Entrada->paramByName("CODIGO_EMPRESA").setValue(Q_Empresa->fieldByName("CODIGO_EMPRESA").value());
    Q_Nota_Entrada->paramByName("CHAVE").setAsFloat(0);

    TF_EntryGrid2::FormShow(Sender);

    struct Caixa {
        const char* letra;
        ui::CheckBox* caixa;
    };
    for (const Caixa& c : {Caixa{"C", CkbCanceladas}, Caixa{"R", CkbDenegadas}, Caixa{"F", CkbFechadas}}) {
        // For example "C" goes in, and the caption of the cancelled box and its colour name come
        // out.
        SP_DESCRICAO_SITUACAO_TELAS->paramByName("SITUACAO").setAsString(c.letra);
        SP_DESCRICAO_SITUACAO_TELAS->execProc();
        c.caixa->setCaption(SP_DESCRICAO_SITUACAO_TELAS->paramByName("SITUACAO").asString());
        const std::string cor = SP_DESCRICAO_SITUACAO_TELAS->paramByName("COR_LABEL").asString();
        // A colour text that cannot be converted leaves the box with its own font. The colour
        // matters beyond the box, because CorDaLinha paints the grid rows with it.
        if (auto valor = ui::tryStringToColor(cor)) {
            ui::Font f = c.caixa->font();
            f.color = *valor;
            c.caixa->setFont(f);
        }
    }
}

void TF_NotasEntrada::FormDestroy(ui::Component* Sender) {
    TF_EntryGrid2::FormDestroy(Sender);
    if (TF_NotasEntradaDetalhe* detalhe = detalhe_) {
        // The member is cleared before the free, and the global only if it is this list's screen;
        // another open list may have put its own screen there.
        detalhe_ = nullptr;
        if (F_NotasEntradaDetalhe == detalhe) F_NotasEntradaDetalhe = nullptr;
        detalhe->free();
    }
    // The data source is a member of this class and is destroyed before the base part of the form.
    // Detaching the grid here keeps it from pointing at a source that is gone.
    DBGrid1->setDataSource(nullptr);
}

// ---------------------------------------------------------------- dataset

void TF_NotasEntrada::Q_Nota_EntradaBeforeOpen(db::DataSet&) {
    // A closed or empty company query, or a null code, is sent as company 0.
    const core::Variant empresa =
        Q_Empresa->active() && !Q_Empresa->isEmpty() ? Q_Empresa->fieldByName("CODIGO_EMPRESA").value() : core::Variant();
    Q_Nota_Entrada->paramByName("CODIGO_EMPRESA").setAsFloat(empresa.isNull() ? 0.0 : empresa.toDouble());
    // dateOf cuts any time of day off the edits' values, so both limits are whole dates.
    Q_Nota_Entrada->paramByName("DATA_INICIAL").setAsDate(core::dateOf(EditDataInicial->date()));
    Q_Nota_Entrada->paramByName("DATA_FINAL").setAsDate(core::dateOf(EditDataFinal->date()));
    Q_Nota_Entrada->paramByName("FECHADA").setAsString(CkbFechadas->checked() ? "S" : "N");
    Q_Nota_Entrada->paramByName("CANCELADA").setAsString(CkbCanceladas->checked() ? "S" : "N");
    Q_Nota_Entrada->paramByName("DENEGADA").setAsString(CkbDenegadas->checked() ? "S" : "N");
}

void TF_NotasEntrada::Q_Nota_EntradaAfterOpen(db::DataSet&) {
    // Finds the document-number mask of the chosen company and sets the display formats of the
    // list. When the company row gives no positive code, the current company of the session is
    // used, and 0 if that is null as well.
    double empresa = 0;
    if (Q_Empresa->active() && !Q_Empresa->isEmpty() && !Q_Empresa->fieldByName("CODIGO_EMPRESA").isNull())
        empresa = Q_Empresa->fieldByName("CODIGO_EMPRESA").asFloat();
    if (empresa <= 0) {
        const core::Variant atual = Funcoes::EmpresaAtual();
        empresa = atual.isNull() ? 0.0 : atual.toDouble();
    }
    Q_NotaEntradaParametro->close();
    Q_NotaEntradaParametro->paramByName("CODIGO_EMPRESA").setAsFloat(empresa);
    Q_NotaEntradaParametro->open();

    // The mask applies to one configured country only. A closed or empty configuration, or a null
    // country, counts as a country without mask.
    const bool paisComMascara = Q_ConfigVelta->active() && !Q_ConfigVelta->isEmpty() &&
                                !Q_ConfigVelta->fieldByName("CODIGO_PAIS_EMPRESA").isNull() &&
                                Q_ConfigVelta->fieldByName("CODIGO_PAIS_EMPRESA").asInteger() == 5860;
    if (paisComMascara) {
        // A company without a parameter row gets an empty mask, which also replaces a mask left by
        // an earlier open.
        const std::string mascara = Q_NotaEntradaParametro->isEmpty()
                                        ? std::string()
                                        : texto(&Q_NotaEntradaParametro->fieldByName("MASCARA_NUMERO_DOCUMENTO"));
        if (db::Field* f = Q_Nota_Entrada->findField("NOTA_ENTRADA")) {
            f->setDisplayFormat(mascara);
            f->setEditMask(mascara);
        }
    }
    // Amounts and weights show two decimals, so 1234.5 ends in .50 and 0 shows as 0.00. A column
    // the query does not return is skipped.
    for (const char* nome : {"TOTAL_PRODUTOS", "DESCONTOS", "FRETE", "DESPESAS_ACESSORIAS", "VALOR_TOTAL", "VALOR_IPI",
                             "VALOR_SERVICO", "PESO_BRUTO", "PESO_LIQUIDO"})
        if (db::Field* f = Q_Nota_Entrada->findField(nome)) f->setDisplayFormat("###,###,##0.00");
    if (db::Field* f = Q_Nota_Entrada->findField("SUBSTITUICAO_ICMS")) f->setDisplayFormat(",0.00");
    // The mask has 44 digit places: 2 + 4 + 14 + 2 + 3 + 9 + 9 + 1.
    if (db::Field* f = Q_Nota_Entrada->findField("CHAVE_ACESSO_NFE"))
        f->setEditMask("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_");
}

void TF_NotasEntrada::Q_Nota_EntradaAfterScroll(db::DataSet&) {
    // Stays false for a closed or empty list, so both history commands are switched off there.
    bool comHistorico = false;
    if (Q_Nota_Entrada->active() && !Q_Nota_Entrada->isEmpty()) {
        db::Field& historico = Q_Nota_Entrada->fieldByName("HISTORICO");
        comHistorico = !historico.isNull() && historico.asInteger() == 1;
        // The count in the database is the last condition, so it runs only for a row whose flag is
        // not yet 1 and only while browsing. In another state the edit and post below would
        // interfere with the change in progress.
        if (!comHistorico && Q_Nota_Entrada->state() == db::DataSetState::Browse &&
            ExisteHistoricoAlteracao(Q_Nota_Entrada->fieldByName("SEQUENCIAL_NOTA_ENTRADA").asFloat())) {
            // The flag is a column of the list that no update writes: a row
            // with nothing else pending keeps it without a change left in the
            // cache, so that no later close asks to save what nobody changed.
            const bool semPendencia = Q_Nota_Entrada->updateStatus() == db::UpdateStatus::Unmodified;
            // This post passes through the list's before-post and after-post handlers like any
            // other.
            Q_Nota_Entrada->edit();
            historico.setAsInteger(1);
            Q_Nota_Entrada->post();
            if (semPendencia) Q_Nota_Entrada->commitRecord();
            comHistorico = true;
        }
    }
    btnHistorico->setEnabled(comHistorico);
    Histrico1->setEnabled(comHistorico);
}

bool TF_NotasEntrada::ExisteHistoricoAlteracao(double sequencial) {
    auto q = consulta("Q_ExisteHistorico",
                      "SELECT /*PRG# 6773*/ COUNT(1) qtde\n"
                      "  FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\n"
                      " WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial");
    q->paramByName("sequencial").setAsFloat(sequencial);
    q->open();
    // COUNT returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return q->fieldByName("QTDE").asInteger() != 0;
}

// ---------------------------------------------------------------- grid

// A cancelled or denied invoice keeps its own colour also after its divergence
// was closed (the grid shows it as "CANCELADA" or "DENEGADA" then too).
ui::Color TF_NotasEntrada::CorDaLinha(const std::string& situacao, bool divergenciaBaixada) const {
    if (situacao == "C") return CkbCanceladas->font().color;
    if (situacao == "R") return CkbDenegadas->font().color;
    // Reached only when the letter is neither "C" nor "R". A row with some other letter still
    // takes the closed colour once its divergence has a closing date.
    if (situacao == "F" || divergenciaBaixada) return CkbFechadas->font().color;
    return DBGrid1->font().color;
}

void TF_NotasEntrada::DBGrid1DrawColumnCell(ui::Component*, const ui::data::Rect& Rect, int DataCol, ui::data::Column* Column,
                                            ui::data::GridDrawState State) {
    ui::data::Canvas& canvas = DBGrid1->canvas();
    const bool selecionada = ui::data::has(State, ui::data::GridDrawState::Selected);
    // White text is for the selected row of a focused grid. When the focus is elsewhere, the
    // selected row keeps its status colour.
    if (selecionada && DBGrid1->focused()) {
        canvas.font.color = ui::clWhite;
    } else if (Q_Nota_Entrada->active() && !Q_Nota_Entrada->isEmpty()) {
        canvas.font.color = CorDaLinha(texto(Q_Nota_Entrada->findField("SITUACAO")),
                                       !texto(Q_Nota_Entrada->findField("DATA_BAIXA_DIVERGENCIA")).empty());
    }
    // The font colour has to be set before this call, which draws the cell with the canvas as it
    // stands.
    DBGrid1->defaultDrawColumnCell(Rect, DataCol, Column, State);
}

void TF_NotasEntrada::DBGrid1TitleClick(ui::data::Column* Column) { OrdenaGridPorColuna(DBGrid1, Column); }

void TF_NotasEntrada::DBGrid1DblClick(ui::Component* Sender) { B_AlteraClick(Sender); }

// ---------------------------------------------------------------- commands

void TF_NotasEntrada::B_AlteraClick(ui::Component* Sender) {
    // The inherited step runs even on an empty list; the rest needs a current row.
    TF_EntryGrid2::B_AlteraClick(Sender);
    if (!Q_Nota_Entrada->active() || Q_Nota_Entrada->isEmpty()) return;

    Q_Categoria->close();
    Q_Categoria->paramByName("SEQUENCIAL_CATEGORIA_ENTRADA")
        .setValue(Q_Nota_Entrada->fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value());
    Q_Categoria->open();
    // The company is locked only when the category says "N". A category that is not found leaves
    // the company edit and its button enabled.
    const bool semEstoque = !Q_Categoria->isEmpty() && texto(&Q_Categoria->fieldByName("ATUALIZA_ESTOQUE_ENTRADA")) == "N";
    Q_Categoria->close();
    detalhe_->DBEdit5->setEnabled(!semEstoque);
    detalhe_->b_empresa->setEnabled(!semEstoque);

    // The position is remembered because the list may stand elsewhere after the header screen
    // closes. It is restored only if the bookmark is still valid.
    const db::Bookmark marca = Q_Nota_Entrada->bookmark();
    // With two lists open the global may point at the other list's screen, so it is set again
    // before each use.
    F_NotasEntradaDetalhe = detalhe_;
    detalhe_->AlteraRegistro(MainTable);
    // Called by hand because returning to the same row need not raise a scroll, while the editing
    // may have produced the invoice's first history record.
    Q_Nota_EntradaAfterScroll(*Q_Nota_Entrada);
    if (Q_Nota_Entrada->bookmarkValid(marca)) Q_Nota_Entrada->gotoBookmark(marca);
}

void TF_NotasEntrada::B_PrintClick(ui::Component* Sender) {
    Grid = DBGrid1;
    TF_EntryGrid2::B_PrintClick(Sender);
}

void TF_NotasEntrada::b_executaClick(ui::Component*) {
    // Closing first makes the open run again, with the filters read anew and the formats set
    // again.
    Q_Nota_Entrada->close();
    Q_Nota_Entrada->open();
}

void TF_NotasEntrada::ExecutaConsulta1Click(ui::Component*) { ClicaBotao(b_executa); }

namespace {

// The e-document of the selected row; 0 also while the list is closed or empty.
int idNotaFiscal(db::Query& q) {
    if (!q.active() || q.isEmpty()) return 0;
    return campos::inteiro(q.findField("ID_NOTA_FISCAL"));
}

// Tells a missing e-document apart from one whose number is 0, which idNotaFiscal cannot do. A
// query without the column counts as having none.
bool semNotaFiscal(db::Query& q) {
    if (!q.active() || q.isEmpty()) return true;
    db::Field* f = q.findField("ID_NOTA_FISCAL");
    return !f || f->isNull();
}

// Frees a screen created for one command when the command ends.
template <class T>
struct TelaDoComando {
    // A reference to the global, not a copy: the guard is declared before createForm fills the
    // pointer and must see the later value. The destructor also runs when the command ends by an
    // exception.
    T*& global;
    ~TelaDoComando() {
        if (T* t = global) {
            global = nullptr;
            t->free();
        }
    }
};

} // namespace

void CriaTelaEDoc() {
    ui::application().createForm(F_eDoc);
    F_eDoc->ligarDialogosImpressao();
    // The order is fixed by the data: the send is linked first because its result goes into the
    // operations, and the integrations' operations need the object that linking returns. F_eDoc
    // must already exist for all of them.
    const auto operacoes =
        EDocOperacoes::ligarOperacoes(*F_eDoc, EDocEnvio::ligarEnvio(*F_eDoc, EDocIntegracoes::ligarIntegracoes));
    EDocIntegracoes::ligarOperacoesIntegracoes(*F_eDoc, *operacoes);
}

void TF_NotasEntrada::BtneDocClick(ui::Component*) {
    if (semNotaFiscal(*Q_Nota_Entrada)) {
        ui::messageDlg("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!",
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        // Ends the command after the message, before a screen is created or the list reopened.
        throw core::Abort();
    }
    const int id = idNotaFiscal(*Q_Nota_Entrada);
    {
        // The inner block frees the screen before the list is read again, so the reopened rows
        // show what was done there.
        TelaDoComando<TF_eDoc> tela{F_eDoc};
        CriaTelaEDoc();
        F_eDoc->gerenciarNFe(id);
    }
    Q_Nota_Entrada->close();
    Q_Nota_Entrada->open();
}

void TF_NotasEntrada::eDoc1Click(ui::Component*) { BtneDoc->click(); }

void TF_NotasEntrada::btnCartaCorrecaoClick(ui::Component*) {
    TelaDoComando<TF_CartaCorrecaoEletronica> tela{F_CartaCorrecaoEletronica};
    ui::application().createForm(F_CartaCorrecaoEletronica);
    short quantidade = 0;
    // The count starts at 0 and is written to the row as the call leaves it.
    F_CartaCorrecaoEletronica->gerenciarCCE(idNotaFiscal(*Q_Nota_Entrada), quantidade);
    try {
        // The post runs the same save checks as an edit in the header screen. A failure other than
        // an abort becomes a warning and the command ends normally.
        Q_Nota_Entrada->edit();
        Q_Nota_Entrada->fieldByName("CCE").setAsInteger(quantidade);
        Q_Nota_Entrada->post();
    } catch (const core::Abort&) {
        // A refused check has shown its own message.
        throw;
    } catch (const std::exception& e) {
        ui::messageBox(std::string("Problemas ao atualizar a quantidade de CCe´s!") + "\r" + e.what(), "Atenção",
                       ui::MB_ICONWARNING);
    }
}

void TF_NotasEntrada::CartaCorreo1Click(ui::Component*) { btnCartaCorrecao->click(); }

void TF_NotasEntrada::btnHistoricoClick(ui::Component*) {
    if (!Q_Nota_Entrada->active() || Q_Nota_Entrada->isEmpty()) return;
    TelaDoComando<TF_HistoricoAlteracaoNFEntrada> tela{F_HistoricoAlteracaoNFEntrada};
    ui::application().createForm(F_HistoricoAlteracaoNFEntrada);
    // The screen starts with invoice number 0, so the key has to be handed over before it is
    // shown.
    F_HistoricoAlteracaoNFEntrada->SetSequencialNota(
        Q_Nota_Entrada->fieldByName("SEQUENCIAL_NOTA_ENTRADA").asFloat());
    F_HistoricoAlteracaoNFEntrada->showModal();
}

void TF_NotasEntrada::Histrico1Click(ui::Component*) { btnHistorico->click(); }
