/*
 * Shows the titles payable in a filtered grid and starts inserting, changing and deleting them.
 * The constructor builds the query, its update statements and the screen, and ties the query's
 * events to the form; FormCreate then keeps the untouched SQL text, which B_PesquisaClick puts
 * back before each search. A search sets parameters and opens the query, while the filtering
 * itself is done in Q_TituloPagarBeforeOpen, which switches named blocks of the SQL on and off.
 * The commands work through detalhe_ when it is set and directly on MainTable otherwise.
 */
#include "U_Titulo_Pagar.h"

#include <cmath>

#include "Construcao.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "PesquisaTitulos.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

TF_Titulo_Pagar* F_Titulo_Pagar = nullptr;

namespace {

// One value of a statement with bound parameters; Null when there is no row.
core::Variant valor(const std::string& sql, const std::vector<std::pair<const char*, core::Variant>>& binds) {
    // The query lives only for this call, so the statement is prepared, bound and opened anew each
    // time. Only the first column of the first row is used.
    auto q = framework::ConsultaModulo(sql, "Q_Valor");
    for (const auto& [nome, v] : binds) q->paramByName(nome).setValue(v);
    q->open();
    if (q->isEmpty()) return {};
    return q->field(0).value();
}

// One grid column: the dataset field it shows, its heading and its initial width.
struct ColunaGrade {
    const char* campo;
    const char* titulo;
    int largura;
};
// The order here is the order in which the columns are added to the grid. Putting a column before
// RETORNO or moving RETORNO also means changing kColunaPagFor.
const ColunaGrade kColunas[] = {
    {"CODIGO_EMPRESA", "Empresa", 56},
    {"SEQUENCIAL_TITULO_PAGAR", "Chave", 56},
    {"CODIGO_ESPECIE", "Espécie", 50},
    {"NUMERO_TITULO", "Número", 80},
    {"CODIGO_FORNECEDOR", "Fornecedor", 66},
    {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 200},
    {"DATA_VENCIMENTO", "Vencimento", 76},
    {"CIFRA", "Moeda", 44},
    {"VALOR", "Valor", 84},
    {"SITUACAO", "Situação", 92},
    {"RETORNO", "PagFor", 46},
    {"VALOR_ATUALIZADO", "Valor Atualizado", 96},
    {"VALOR_PAGO", "Valor Pago", 84},
    {"NUMERO_TITULO_BANCO", "Nº Título Banco", 96},
    {"DATA_VENCIMENTO_ORIGINAL", "Vencto Original", 90},
    {"DATA_BAIXA", "Liquidação", 76},
    {"CODIGO_TIPO_BAIXA", "Tipo Baixa", 66},
    {"DESCRICAO_MODALIDADE_PAGAMENTO", "Modalidade Pagamento", 140},
    {"CODIGO_BANCO_PAGAMENTO", "Banco Pagamento", 108},
    {"CODIGO_AGENCIA_PAGAMENTO", "Agência Pagamento", 118},
    {"NUMERO_CONTA_PAGAMENTO", "Conta Corrente Pagamento", 160},
    {"DOCUMENTO_PAGAMENTO", "Documento Pagamento", 140},
};
// Zero-based position of RETORNO in kColunas: ten entries, from CODIGO_EMPRESA to SITUACAO, come
// before it. DBGrid1DrawColumnCell compares it with DataCol to know where to paint the mark.
constexpr int kColunaPagFor = 10;

// Q_TituloPagarBeforeOpen switches this whole list off before it turns on the blocks it needs. A
// block of the statement left out of this list would keep the state of the previous open.
const std::vector<std::string> kTodosBlocos = {
    "CRITERIO-00", "CRITERIO-01", "CRITERIO-02", "CRITERIO-03", "CRITERIO-04", "CRITERIO-05", "CRITERIO-06",
    "CRITERIO-07", "CRITERIO-08", "CRITERIO-09", "CRITERIO-10", "CRITERIO-A",  "CRITERIO-B",  "CRITERIO-C",
    "CRITERIO-D",  "CRITERIO-E",  "CRITERIO-U",  "CRITERIO-U2", "CRITERIO-R",  "CRITERIO-F"};

// The comparison of one block rewritten: every line that names the block gets
// `operador` for its "=". The operator comes from the fixed list of the field.
void TrocaOperador(db::Query& q, const std::string& bloco, const std::string& operador) {
    // The text is rebuilt line by line into a second string, so a replacement of another length
    // does not disturb the positions being scanned. An empty text, or one ending in a line break,
    // comes out with the same line breaks.
    std::string sql = q.sql().text(), saida;
    std::size_t inicio = 0;
    while (inicio <= sql.size()) {
        std::size_t fim = sql.find('\n', inicio);
        std::string linha = sql.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        // The opening parenthesis is part of the match, so a name that begins another one is not
        // mistaken for it: CRITERIO-U does not match a line with CRITERIO-U2(.
        if (linha.find(bloco + "(") != std::string::npos) {
            std::size_t p = linha.find(" = ");
            // p is the space before the sign, so p + 1 is the "=" itself. With ">=" the text "X =
            // :P" becomes "X >= :P". Only the first " = " of the line is replaced, and a line
            // without one stays as it is.
            if (p != std::string::npos) linha.replace(p + 1, 1, operador);
        }
        saida += linha;
        if (fim == std::string::npos) break;
        saida += '\n';
        inicio = fim + 1;
    }
    q.setSql(saida);
}

// The search parameters start each open as typed nulls; the search binds the
// one it uses.
void LimpaPesquisa(db::Query& q) {
    // Works from the same field list as the search, so a field added there must have its parameter
    // in the statement. Clearing them removes the value of an earlier search on another field.
    for (const Pagar::CampoPesquisa& c : Pagar::CamposPesquisa()) {
        // CHAVE is not a typed null: the form sets it to a number, and zero means that no single
        // title is asked for.
        if (std::string(c.parametro) == "CHAVE") continue;
        db::Param& p = q.paramByName(c.parametro);
        // The type is given explicitly because a null value carries none. It matches the setter
        // used later for the same field: text, number or date.
        p.setDataType(c.tipo == Pagar::TipoPesquisa::Texto    ? db::FieldType::String
                      : c.tipo == Pagar::TipoPesquisa::Numero ? db::FieldType::Float
                                                              : db::FieldType::Date);
        p.clear();
    }
}

} // namespace

TF_Titulo_Pagar::TF_Titulo_Pagar(ui::Component* AOwner) : TF_EntryGrid2(AOwner) {
    setName("F_Titulo_Pagar");
    setCaption("Título a Pagar");
    setClientWidth(1100);
    setClientHeight(600);

    // ---- data
    qTitulo_ = framework::ConsultaModulo(SQL_TituloPagar, "Q_TituloPagar");
    Q_TituloPagar = qTitulo_.get();
    // Changes to the rows stay in the dataset's cache until they are applied; the three statements
    // of UpdateSQL1 are what then writes them.
    Q_TituloPagar->setCachedUpdates(true);
    upd_ = std::make_unique<db::UpdateSql>("UpdateSQL1");
    UpdateSQL1 = upd_.get();
    UpdateSQL1->insertSql().setText(SQL_Upd_TituloPagar_Insert);
    UpdateSQL1->modifySql().setText(SQL_Upd_TituloPagar_Modify);
    UpdateSQL1->deleteSql().setText(SQL_Upd_TituloPagar_Delete);
    UpdateSQL1->setDataSet(Q_TituloPagar);
    dsTitulo_ = std::make_unique<db::DataSource>("DS_TituloPagar", Q_TituloPagar);
    DS_TituloPagar = dsTitulo_.get();
    // Hooked to the query and not to the search button, so each open, whichever method starts it,
    // passes through the same choice of blocks.
    Q_TituloPagar->beforeOpen = [this](db::DataSet& d) { Q_TituloPagarBeforeOpen(d); };
    Q_TituloPagar->afterOpen = [this](db::DataSet& d) { Q_TituloPagarAfterOpen(d); };
    Q_TituloPagar->afterInsert = [this](db::DataSet& d) { Q_TituloPagarAfterInsert(d); };
    Q_TituloPagar->beforePost = [this](db::DataSet& d) { Q_TituloPagarBeforePost(d); };
    Q_TituloPagar->afterPost = [this](db::DataSet& d) { Q_TituloPagarAfterPost(d); };
    Q_TituloPagar->afterEdit = [this](db::DataSet& d) { Q_TituloPagarAfterEdit(d); };
    Q_TituloPagar->beforeDelete = [this](db::DataSet& d) { Q_TituloPagarBeforeDelete(d); };
    // The starting values are the neutral ones: zero for CHAVE and EMPRESA and "N" for the
    // situations switch on no filter block.
    for (const char* p : {"CHAVE", "EMPRESA"}) Q_TituloPagar->paramByName(p).setAsFloat(0);
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) Q_TituloPagar->paramByName(p).setAsString("N");
    Q_TituloPagar->paramByName("RETORNO_PAGFOR").setAsInteger(0);
    LimpaPesquisa(*Q_TituloPagar);

    qEmpresa_ = framework::ConsultaModulo(SQL_Empresa_TituloPagar, "Q_Empresa");
    Q_Empresa = qEmpresa_.get();
    dsEmpresa_ = std::make_unique<db::DataSource>("DS_Empresa", Q_Empresa);
    DS_Empresa = dsEmpresa_.get();
    qBloqueia_ = framework::ConsultaModulo(SQL_BloqueiaAlteracaoTitulo, "Q_BloqueiaAlteracaoTitulo");
    Q_BloqueiaAlteracaoTitulo = qBloqueia_.get();

    // ---- tool bar
    construcao::AoClicar(B_Novo, this, &TF_Titulo_Pagar::B_NovoClick);
    B_Recibo = construcao::BotaoComDica(this, ToolBar1, "B_Recibo", "&Recibo", "Imprime o recibo de pagamento");
    B_Recibo->setVisible(false);
    construcao::AoClicar(B_Recibo, this, &TF_Titulo_Pagar::B_ReciboClick);
    // Taking the button off the bar and putting it back adds it again after B_Recibo, which was
    // created later than the inherited buttons.
    B_Sair->setParent(nullptr);
    B_Sair->setParent(ToolBar1);

    // ---- filter panel
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(84);
    Panel1->setCaption("");
    Label_Empresa = construcao::Cria<ui::Label>(this, Panel1, "Label_Empresa", "Empresa");
    Label_Empresa->setBounds(8, 6, 200, 14);
    Combo_Empresa = construcao::Cria<ui::data::DBLookupComboBox>(this, Panel1, "Combo_Empresa");
    Combo_Empresa->setBounds(8, 24, 300, 21);
    Combo_Empresa->setTabStop(true);
    Combo_Empresa->setKeyField("CODIGO_EMPRESA");
    Combo_Empresa->setListField("RAZAO_SOCIAL");
    Combo_Empresa->setListSource(DS_Empresa);
    Label_Empresa->setFocusControl(Combo_Empresa);
    Combo_Empresa->OnCloseUp = [this](ui::Component* s) { Combo_EmpresaCloseUp(s); };

    GroupBox_Pesquisa = construcao::Cria<ui::GroupBox>(this, Panel1, "GroupBox_Pesquisa", "Pesquisa");
    GroupBox_Pesquisa->setBounds(318, 2, 520, 78);
    ComboBox1 = construcao::Cria<ui::ComboBox>(this, GroupBox_Pesquisa, "ComboBox1");
    ComboBox1->setStyle(ui::ComboBox::Style::DropDownList);
    ComboBox1->setBounds(8, 22, 170, 21);
    // The items are added in the order of CamposPesquisa, because the selected index is used
    // directly as the field's index when the operators, the block and the parameter are looked up.
    for (const auto& c : Pagar::CamposPesquisa()) ComboBox1->items().add(c.nome);
    ComboBox1->OnChange = [this](ui::Component* s) { ComboBox1Change(s); };
    ComboBox2 = construcao::Cria<ui::ComboBox>(this, GroupBox_Pesquisa, "ComboBox2");
    ComboBox2->setStyle(ui::ComboBox::Style::DropDownList);
    ComboBox2->setBounds(184, 22, 96, 21);
    Word_Search = construcao::Cria<ui::Edit>(this, GroupBox_Pesquisa, "Word_Search");
    Word_Search->setBounds(286, 22, 150, 21);
    B_Pesquisa = construcao::BotaoComDica(this, GroupBox_Pesquisa, "B_Pesquisa", "&Pesquisar", "Pesquisa (F9)");
    B_Pesquisa->setBounds(442, 20, 70, 25);
    construcao::AoClicar(B_Pesquisa, this, &TF_Titulo_Pagar::B_PesquisaClick);
    RadioMaiuscula = construcao::Cria<ui::RadioButton>(this, GroupBox_Pesquisa, "RadioMaiuscula", "&Maiúsculas");
    RadioMaiuscula->setBounds(8, 52, 100, 17);
    RadioMinuscula = construcao::Cria<ui::RadioButton>(this, GroupBox_Pesquisa, "RadioMinuscula", "Mi&núsculas");
    RadioMinuscula->setBounds(116, 52, 100, 17);
    RadioIdentico = construcao::Cria<ui::RadioButton>(this, GroupBox_Pesquisa, "RadioIdentico", "&Idêntico");
    RadioIdentico->setBounds(224, 52, 100, 17);
    RadioMaiuscula->setChecked(true);

    GroupBox_Situacao = construcao::Cria<ui::GroupBox>(this, Panel1, "GroupBox_Situacao", "Situação");
    GroupBox_Situacao->setBounds(846, 2, 240, 78);
    auto caixa = [this](const char* nome, const char* caption, int x, int y) {
        auto* c = construcao::Cria<ui::CheckBox>(this, GroupBox_Situacao, nome, caption);
        c->setBounds(x, y, 100, 17);
        c->setTabStop(true);
        return c;
    };
    CheckBox1 = caixa("CheckBox1", "Abertos", 10, 22);
    CheckBox2 = caixa("CheckBox2", "Liquidados", 120, 22);
    CheckBox3 = caixa("CheckBox3", "Vencidos", 10, 48);
    CheckBox4 = caixa("CheckBox4", "PagFor", 120, 48);
    CheckBox1->setChecked(true);
    // CheckBox2 and CheckBox4 exclude each other through their two handlers. CheckBox1 and
    // CheckBox3 need no handler of their own.
    CheckBox2->OnClick = [this](ui::Component* s) { CheckBox2Click(s); };
    CheckBox4->OnClick = [this](ui::Component* s) { CheckBox4Click(s); };

    Image1 = construcao::Cria<ui::Image>(this, Panel1, "Image1");
    Image1->setBounds(0, 0, 17, 16);
    Image1->setVisible(false);
    Image2 = construcao::Cria<ui::Image>(this, Panel1, "Image2");
    Image2->setBounds(0, 0, 17, 16);
    Image2->setVisible(false);

    // ---- grid
    DBGrid1 = construcao::Cria<ui::data::DBGrid>(this, this, "DBGrid1");
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTabStop(true);
    DBGrid1->setOptions(DBGrid1->options() | ui::data::GridOption::MultiSelect);
    DBGrid1->setDataSource(DS_TituloPagar);
    // The columns must exist before the alignments below, which look them up by field name.
    for (const ColunaGrade& c : kColunas) {
        ui::data::Column* col = DBGrid1->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
    DBGrid1->columnByField("RETORNO")->setAlignment(ui::Alignment::Center);
    for (const char* c : {"VALOR", "VALOR_ATUALIZADO", "VALOR_PAGO"})
        DBGrid1->columnByField(c)->setAlignment(ui::Alignment::RightJustify);
    DBGrid1->OnDblClick = [this](ui::Component* s) { B_AlteraClick(s); };
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OrdenaGridPorColuna(DBGrid1, c); };
    DBGrid1->OnDrawColumnCell = [this](ui::Component* s, const ui::data::Rect& r, int col, ui::data::Column* c,
                                       ui::data::GridDrawState st) { DBGrid1DrawColumnCell(s, r, col, c, st); };
    // The "PagFor" column keeps its width.
    DBGrid1->OnMouseUp = [this](ui::Component*, int, ui::ShiftState, int, int) {
        DBGrid1->columnByField("RETORNO")->setWidth(40);
    };
    Grid = DBGrid1;
    B_Print->setEnabled(true);
    MontaRelatorio();

    // F9 anywhere runs the search.
    OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState) {
        // 120 is the virtual key code of F9. Setting the key to zero marks it as handled, so that
        // it is not processed further.
        if (k == 120) {
            k = 0;
            B_PesquisaClick(s);
        }
    };
}

TF_Titulo_Pagar::~TF_Titulo_Pagar() {
    // The global is cleared only if it still points to this form; another instance may have taken
    // its place.
    if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
    // The members that own the query and its data source are destroyed after this body but before
    // the base class. The grid is released from them here, so it does not keep a pointer to a data
    // source that is gone.
    DBGrid1->setDataSource(nullptr);
}

void TF_Titulo_Pagar::FormCreate(ui::Component* Sender) {
    TF_EntryGrid2::FormCreate(Sender);
    MainTable = Q_TituloPagar;
    v_origem = "O";
    vCapitalGiro = 0;
    // The text must be kept before the first open, since that open already switches blocks in it
    // and may rewrite an operator.
    sql_titulo_pagar = Q_TituloPagar->sql().text();
    Q_BloqueiaAlteracaoTitulo->close();
    // This query is opened for the current company, whereas B_AlteraClick runs the same statement
    // for the company of the selected title.
    Q_BloqueiaAlteracaoTitulo->paramByName("CODIGO_EMPRESA").setValue(Funcoes::EmpresaAtual());
    Q_BloqueiaAlteracaoTitulo->open();
}

void TF_Titulo_Pagar::FormShow(ui::Component* Sender) {
    Q_Empresa->close();
    Q_Empresa->open();
    Q_Empresa->locate("CODIGO_EMPRESA", core::Variant(0));
    // Company zero leaves the company filter off, so the first search covers all the companies
    // that the other blocks let through.
    Combo_Empresa->setKeyValue(core::Variant(0));
    ComboBox1->setItemIndex(0);
    // Called directly so that ComboBox2 already holds the operators of the first field when the
    // search below runs.
    ComboBox1Change(ComboBox1);
    B_PesquisaClick(Sender);
    const core::Variant recibo = Funcoes::LeConfiguracao("Recibo_Titulo_Pagar");
    // A setting that is absent or null leaves the button hidden; only the value 1 shows it.
    B_Recibo->setVisible(!recibo.isNull() && recibo.toInt() == 1);
    titulo = 0;
    utiliza_devolucao = 0;
    v_CadastroContrato = 0;
    v_origem = "T";
    TF_EntryGrid2::FormShow(Sender);
}

void TF_Titulo_Pagar::FormKeyPress(ui::Component* Sender, ui::KeyChar& Key) {
    // Enter in the grid walks its columns, from the last back to the first.
    if (Key == U'\r' && activeControl() == DBGrid1) {
        const int n = DBGrid1->columnCount();
        // The remainder brings the last column back to the first: with the 22 columns of kColunas,
        // index 21 gives 22 % 22 = 0. The test on n avoids a division by zero when the grid has no
        // columns.
        if (n > 0) DBGrid1->setSelectedIndex((DBGrid1->selectedIndex() + 1) % n);
        // Clearing the key and returning keeps the base form from acting on the same Enter.
        Key = 0;
        return;
    }
    TF_EntryGrid2::FormKeyPress(Sender, Key);
}

int TF_Titulo_Pagar::EmpresaEscolhida() const {
    // No choice in the combo counts as company zero, the value for which Q_TituloPagarBeforeOpen
    // leaves CRITERIO-E off.
    const core::Variant v = Combo_Empresa->keyValue();
    return v.isNull() ? 0 : v.toInt();
}

// ---------------------------------------------------------------- search

void TF_Titulo_Pagar::B_ReciboClick(ui::Component*) { PedeRecibo(); }

void TF_Titulo_Pagar::B_PesquisaClick(ui::Component*) {
    ui::CursorScope cursor(ui::crHourGlass);
    Q_TituloPagar->close();
    // The original text is needed again because TrocaOperador looks for " = ". After a search with
    // ">=", for example, that line no longer has it and a new operator could not be put in. The
    // parameters are set after the text, just before the open.
    Q_TituloPagar->setSql(sql_titulo_pagar);
    LimpaPesquisa(*Q_TituloPagar);
    Q_TituloPagar->paramByName("EMPRESA").setAsFloat(EmpresaEscolhida());
    Q_TituloPagar->paramByName("USUARIO").setAsString(Funcoes::UsuarioAtual());
    // Zero sends the open to the situation check boxes; any other value would choose CRITERIO-01
    // instead of them.
    Q_TituloPagar->paramByName("CHAVE").setAsFloat(0);
    Q_TituloPagar->paramByName("ABERTO").setAsString(CheckBox1->checked() ? "S" : "N");
    Q_TituloPagar->paramByName("LIQUIDADO").setAsString(CheckBox2->checked() ? "S" : "N");
    Q_TituloPagar->paramByName("VENCIDO").setAsString(CheckBox3->checked() ? "S" : "N");
    Q_TituloPagar->paramByName("RETORNO_PAGFOR").setAsInteger(CheckBox4->checked() ? 1 : 0);
    Q_TituloPagar->open();
}

void TF_Titulo_Pagar::Combo_EmpresaCloseUp(ui::Component*) {
    // The query is closed first because the parameters take effect only on a new open. That open
    // reads the search box again, so a word typed there also applies to the company just chosen.
    Q_TituloPagar->close();
    Q_TituloPagar->paramByName("EMPRESA").setAsFloat(EmpresaEscolhida());
    Q_TituloPagar->paramByName("USUARIO").setAsString(Funcoes::UsuarioAtual());
    Q_TituloPagar->paramByName("CHAVE").setAsFloat(0);
    Q_TituloPagar->paramByName("ABERTO").setAsString(CheckBox1->checked() ? "S" : "N");
    Q_TituloPagar->paramByName("LIQUIDADO").setAsString(CheckBox2->checked() ? "S" : "N");
    Q_TituloPagar->paramByName("VENCIDO").setAsString(CheckBox3->checked() ? "S" : "N");
    Q_TituloPagar->open();
}

// Ticking PagFor sets the situations to open and overdue, without settled. The change to CheckBox2
// cannot bounce back, because CheckBox2Click acts only when its box is ticked.
void TF_Titulo_Pagar::CheckBox4Click(ui::Component*) {
    if (!CheckBox4->checked()) return;
    CheckBox1->setChecked(true);
    CheckBox3->setChecked(true);
    CheckBox2->setChecked(false);
}

// Asking for settled titles gives up the PagFor filter. Unticking CheckBox4 changes nothing else,
// as CheckBox4Click returns at once when its box is not ticked.
void TF_Titulo_Pagar::CheckBox2Click(ui::Component*) {
    if (CheckBox2->checked()) CheckBox4->setChecked(false);
}

void TF_Titulo_Pagar::ComboBox1Change(ui::Component*) {
    // The operators depend on the field, so the list is rebuilt at each change and the first one
    // selected. An operator of the previous field cannot stay chosen.
    ComboBox2->items().clear();
    for (const std::string& op : Pagar::OperadoresDoCampo(ComboBox1->itemIndex())) ComboBox2->items().add(op);
    ComboBox2->setItemIndex(0);
}

void TF_Titulo_Pagar::Q_TituloPagarBeforeOpen(db::DataSet&) {
    db::Query& q = *Q_TituloPagar;
    // Each open starts with all blocks off, because the statement's text still carries the choices
    // of the previous open. The code below only has to turn blocks on.
    Funcoes::AlternaBlocosSQL(q, kTodosBlocos, false);
    // The trimmed name replaces the one bound by the caller, so the main statement and the
    // permission lookup below use the same user.
    const std::string usuario = core::trim(Funcoes::UsuarioAtual());
    // Only the date part is bound, so the time of day plays no part in comparisons with this
    // parameter.
    q.paramByName("HOJE").setAsDate(core::dateOf(Funcoes::DataHoraServidor()));
    q.paramByName("USUARIO").setAsString(usuario);

    const core::Variant ver = valor("SELECT VISUALIZAR_TITULO_PAGAR FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = :USUARIO",
                                    {{"USUARIO", core::Variant(usuario)}});
    // A user without a row, with a null permission or with zero gets the CRITERIO-U block; any
    // other value leaves it off. CRITERIO-U2 is switched on for everyone.
    if (ver.isNull() || ver.toInt() == 0) Funcoes::AlternaBlocosSQL(q, {"CRITERIO-U"}, true);
    Funcoes::AlternaBlocosSQL(q, {"CRITERIO-U2"}, true);
    if (q.paramByName("EMPRESA").asFloat() != 0) Funcoes::AlternaBlocosSQL(q, {"CRITERIO-E"}, true);
    if (q.paramByName("RETORNO_PAGFOR").asInteger() == 1) Funcoes::AlternaBlocosSQL(q, {"CRITERIO-R"}, true);

    // A title asked for by its key replaces the situation filters: with CHAVE = 25, CRITERIO-01 is
    // switched on and the three situation parameters are not consulted.
    if (q.paramByName("CHAVE").asFloat() != 0) {
        Funcoes::AlternaBlocosSQL(q, {"CRITERIO-01"}, true);
    } else {
        const auto blocos = Pagar::BlocosDoEstado(q.paramByName("ABERTO").asString() == "S",
                                                  q.paramByName("LIQUIDADO").asString() == "S",
                                                  q.paramByName("VENCIDO").asString() == "S");
        // BlocosDoEstado turns the three flags into block names; an empty answer adds no situation
        // block.
        if (!blocos.empty()) Funcoes::AlternaBlocosSQL(q, blocos, true);
    }

    // A blank search word or no chosen field ends here, and the query opens with just the blocks
    // switched on so far.
    if (core::trim(Word_Search->text()).empty() || ComboBox1->itemIndex() < 0) return;
    const int campo = ComboBox1->itemIndex();
    const std::string operador = ComboBox2->itemIndex() >= 0 ? ComboBox2->items()[ComboBox2->itemIndex()] : "";
    const auto sql = Pagar::OperadorSQL(campo, operador);
    // The operator becomes part of the SQL text and cannot be bound, so a choice without a known
    // SQL operator stops the open instead of being passed on.
    if (!sql) throw core::Exception("Operador de pesquisa inválido!");
    const std::string bloco = Pagar::BlocoDoCampo(campo);
    Funcoes::AlternaBlocosSQL(q, {bloco}, true);
    // The operator is changed after the block is switched on and before the value is bound; the
    // value itself never enters the text.
    TrocaOperador(q, bloco, *sql);
    // Uppercase is the fallback whenever neither of the other two buttons is checked.
    const Pagar::CaixaPesquisa caixa = RadioMinuscula->checked() ? Pagar::CaixaPesquisa::Minusculas
                                       : RadioIdentico->checked() ? Pagar::CaixaPesquisa::Identico
                                                                  : Pagar::CaixaPesquisa::Maiusculas;
    const std::string v = Pagar::ValorPesquisa(Word_Search->text(), caixa, operador);
    const Pagar::CampoPesquisa& c = Pagar::CamposPesquisa()[campo];
    db::Param& p = q.paramByName(c.parametro);
    // The value is prepared as text for all three types and converted only here, to the type that
    // LimpaPesquisa gave the parameter.
    switch (c.tipo) {
    case Pagar::TipoPesquisa::Texto: p.setAsString(v); break;
    case Pagar::TipoPesquisa::Numero: p.setAsFloat(core::strToFloat(v)); break;
    case Pagar::TipoPesquisa::Data: p.setAsDate(core::strToDate(v)); break;
    }
}

void TF_Titulo_Pagar::Q_TituloPagarAfterOpen(db::DataSet& d) {
    // The fields are looked up with findField and skipped when the result lacks them, so the list
    // may name more than the statement returns. Amounts show two decimals and exchange rates four.
    for (const char* nome : {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO",
                             "DESCONTO", "MULTA", "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO",
                             "VALOR_JUROS", "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_ATUALIZADO",
                             "VALOR_ATUALIZADO_DOLAR", "VALOR_TOTAL", "VALOR_LIQUIDO_DOLAR"})
        if (db::Field* f = d.findField(nome)) f->setDisplayFormat(",0.00");
    for (const char* nome : {"VALOR_FECHAMENTO_CAMBIO", "VALOR_CAMBIO", "COTACAO_HOJE"})
        if (db::Field* f = d.findField(nome)) f->setDisplayFormat(",0.0000");
}

// ---------------------------------------------------------------- grid

ui::Color TF_Titulo_Pagar::CorDaLinha(bool liquidado, bool vencido) const {
    // Settlement is tested first, so a title paid after its due date has the normal colour and not
    // the red of an overdue one.
    if (liquidado) return DBGrid1->font().color;
    return vencido ? ui::clRed : ui::clBlue;
}

void TF_Titulo_Pagar::DBGrid1DrawColumnCell(ui::Component*, const ui::data::Rect& Rect, int DataCol,
                                           ui::data::Column* Column, ui::data::GridDrawState State) {
    ui::data::Canvas& canvas = DBGrid1->canvas();
    db::DataSet& d = *Q_TituloPagar;
    // On the highlight (the focused cell, the rows selected) the text is white.
    if (ui::data::has(State, ui::data::GridDrawState::Selected) && canvas.brush.color == ui::clHighlight) {
        canvas.font.color = ui::clWhite;
    } else if (d.active() && !d.isEmpty()) {
        const bool liquidado = campos::data(d, "DATA_BAIXA").has_value();
        const auto vencimento = campos::data(d, "DATA_VENCIMENTO");
        // The comparison is strict: a title due on the 10th is still blue on the 10th and turns
        // red on the 11th. A title without a due date is never overdue.
        const bool vencido = vencimento && *vencimento < core::Clock::today();
        canvas.font.color = CorDaLinha(liquidado, vencido);
    }
    // The font colour must be set before this call, which draws the text. The mark comes after it,
    // or the cell's own drawing would cover it.
    DBGrid1->defaultDrawColumnCell(Rect, DataCol, Column, State);
    if (DataCol == kColunaPagFor && d.active() && !d.isEmpty()) {
        // The mark: green while an electronic payment waits for its return.
        const ui::data::Rect marca{Rect.left + 14, Rect.top + 2, Rect.left + 14 + 10, Rect.top + 2 + 10};
        // The square is 10 by 10, 14 from the left edge and 2 from the top: a cell starting at
        // (100, 20) gets it from (114, 22) to (124, 32).
        canvas.brush.color = campos::numero(d, "RETORNO") != 0 ? ui::clGreen : ui::clSilver;
        canvas.fillRect(marca);
    }
}

// ---------------------------------------------------------------- commands

void TF_Titulo_Pagar::B_NovoClick(ui::Component*) {
    if (detalhe_) {
        detalhe_->setAtivaOuDesativa(1);
        // The instalment part is enabled for a new title and disabled in B_AlteraClick for an
        // existing one.
        detalhe_->habilitaParcela(true);
        detalhe_->NovoRegistro(MainTable);
    } else {
        MainTable->insert();
    }
}

void TF_Titulo_Pagar::B_AlteraClick(ui::Component* Sender) {
    db::DataSet& d = *Q_TituloPagar;
    // The grid's double click also arrives here, so a closed or empty result has to be ruled out
    // before the fields are read.
    if (!d.active() || d.isEmpty()) return;
    std::optional<double> altera;
    // The company's rule is looked up only for a title that has an approval or a "visto".
    // Otherwise, or when the rule is null, altera stays empty and TituloEditavel decides without
    // it.
    if (campos::numero(d, "EXISTE_APROVACAO") > 0 || campos::numero(d, "EXISTE_VISTO") > 0) {
        const core::Variant empresa(campos::numero(d, "CODIGO_EMPRESA"));
        const core::Variant v = valor(SQL_BloqueiaAlteracaoTitulo, {{"CODIGO_EMPRESA", empresa}});
        if (!v.isNull()) altera = v.toDouble();
    }
    const bool editavel = Pagar::TituloEditavel(static_cast<int>(campos::numero(d, "EXISTE_APROVACAO")),
                                                static_cast<int>(campos::numero(d, "EXISTE_VISTO")), altera);
    // The key is read before the edit starts, so the total reopened at the end belongs to the
    // title that was selected, even if the current record moves meanwhile.
    const double chave = campos::numero(d, "SEQUENCIAL_TITULO_PAGAR");
    if (editavel) {
        TF_EntryGrid2::B_AlteraClick(Sender);
        if (detalhe_) {
            detalhe_->setAtivaOuDesativa(1);
            detalhe_->habilitaParcela(false);
            detalhe_->AlteraRegistro(MainTable);
        } else {
            MainTable->edit();
        }
    } else if (detalhe_) {
        // A title that may not be changed is still shown, but read-only and without putting the
        // dataset into edit. When there is no detail, nothing happens for it.
        detalhe_->setAtivaOuDesativa(0);
        detalhe_->MostraSomenteLeitura();
    }
    if (detalhe_) detalhe_->ReabreTotal(chave);
}

void TF_Titulo_Pagar::B_ExcluiClick(ui::Component* Sender) {
    if (detalhe_) detalhe_->setAtivaOuDesativa(1);
    TF_EntryGrid2::B_ExcluiClick(Sender);
    if (detalhe_) {
        // The detail carries out the deletion when it is present. Without it the current row is
        // removed directly, after checking that there is one.
        detalhe_->ExcluiRegistro(MainTable);
    } else if (MainTable->active() && !MainTable->isEmpty()) {
        MainTable->remove();
    }
}
