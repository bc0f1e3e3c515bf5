/*
 * Runs the page where a payable title's payment modality is edited: the paying bank selects one
 * tab, and the row's payment form decides which controls on it show, lock or are filled. Control
 * goes from the bank edit or its search to DBEdit2Exit, then MostraTabBanco and
 * ConfiguraModalidadeBanco, which snapshots row and screen, hands the snapshot to the
 * modalidade_banco rules and carries out their answer through Aplica and Passo. The data edited is
 * the current row of MainTable, the query behind the data source given to the constructor.
 * leiaute_pagfor, V_ModalidadePagamento and ultimaLimpeza_ carry state from one pass to the next.
 * FormShow must run before editing, as it resets that state and takes the snapshot that FormClose
 * compares.
 */
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "Construcao.h"
#include "C_Filter.h"
#include "FuncoesInterface.h"
#include "Funcoes.h"
#include "ChavePix.h"
#include "LinhaDoConjunto.h"
#include "CodigoBarras.h"
#include "ModalidadeBanco.h"
#include "U_Banco.h"
#include "core/utf.h"
#include "CamposTitulo.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal.h"
#include "core/errors.h"
#include "db/query.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

// The destructor resets this only when it still holds the instance being destroyed, so destroying
// one screen does not lose the pointer to another.
TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

// Offers every registered bank, while SQL_BuscaBancoPagador below keeps to those with electronic
// remittance. Only the name is upper-cased here, so the bound word must already be in upper case
// to match. BuscaBancoCredito stores the search's result as a bank code, so keep the code as the
// second column.
const char* const TF_Titulo_Pagar_Detalhe_Modalidade::SQL_BuscaBanco =
    "SELECT NOME AS \"Nome\", CODIGO_BANCO AS \"Código\" FROM VELTA_FIN.BANCO\n"
    " WHERE UPPER(NOME) LIKE :WordSearch ORDER BY NOME";

namespace {

using campos::texto;
using campos_titulo::inteiro;

// Fields can be written only in these two states. Handlers also run on a row that is merely being
// browsed, so they ask this before they assign.
bool editando(db::DataSet& d) { return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert; }

// One value of a statement on the module's connection, Null when no row.
core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds) {
    db::Query q("Q_Consulta");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    // Parameters are named by position: binds[0] goes to :1, binds[1] to :2. A statement may
    // repeat a name, as the lookup in DBEdit2Exit does with :1, and still takes one value for it.
    for (std::size_t i = 0; i < binds.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(binds[i]);
    q.open();
    // A row whose column is NULL and no row at all look the same to the caller: both come back as
    // Null.
    return q.eof() ? core::Variant() : q.field(0).value();
}

// The counterpart of valor for statements without a result, with the same positional binds. Errors
// leave as exceptions, which is how the two supplier updates learn that a write failed.
void executa(const std::string& sql, const std::vector<core::Variant>& binds) {
    db::Query q("Q_Atualiza");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (std::size_t i = 0; i < binds.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(binds[i]);
    q.execSQL();
}

// Step 6 of the show: the bar-code edits emptied and the layout choices put
// on their first item.
const char* const kCodigosBarra[] = {"ed_Codigo_Barra", "edtCodBarHSBC",  "edtCodBarBB",       "edtCodBarReal",
                                     "edtCodBarUnb",    "edtCodBarCtb",   "edtCodBarItau",     "edtCodBarSantander",
                                     "edtCodBarBradesco"};
// These groups belong to the tabs of several banks and are reset whichever tab is showing, so a
// layout picked for the previous title does not carry over. A name with no radio group behind it
// is skipped.
const char* const kLeiautes[] = {"rg_Linha_Barra",
                                 "rgTipoLayoutHSBC",
                                 "rgTipoLayoutBB",
                                 "rgTipoLayoutReal",
                                 "rgTipoLayoutUnb",
                                 "rgTipoLayoutCtb",
                                 "rgTipoLayoutItau",
                                 "rgTipoLayoutSantander",
                                 "rgTipoLayoutBradesco",
                                 "RdGTipoLayoutSicoob",
                                 "RdGTipoLayoutTributosSicoob",
                                 "rgTipoLayoutSantanderCtaTriComCodigoBarra",
                                 "rgTipoLayoutBradescoCtaTriComCodigoBarra"};
// Step 14: the supplier-bank searches of the tabs.
const char* const kBuscasBanco[] = {"SpeedButton29",  "SpeedButton2",       "SpeedButton8",      "psqBancoBB1",
                                    "psqBancoReal1",  "psqBancoUnb1",       "psqBancoCtb1",      "psqBancoItau1",
                                    "psqBancoSantander1", "psqBancoBradesco"};
// "Cadastrar Bancos" beside each bank edit.
const char* const kCadastros[] = {"SpeedButton5",  "SpeedButton7", "SpeedButton11", "SpeedButton31",
                                  "SpeedButton36", "SpeedButton35", "btnCadastraBancoSafra", "cadBanco",
                                  "cadBancoReal",  "cadBancoHSBC", "cadBancoUnb",   "cadBancoCtb", "cadBancoSicoob"};
// The supplier-bank edits of the credit pages and the search beside each (F3).
const std::pair<const char*, const char*> kEditsBusca[] = {
    {"dbeCodBancoForn", "psqBancoBB1"},          {"dbeCodBancoFornSantander", "psqBancoSantander1"},
    {"edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor"}, {"DBEdit19", "SpeedButton2"},
    {"dbeCodBancoFornBradesco", "psqBancoBradesco"}, {"dbeCodBancoFornItau", "psqBancoItau1"},
    {"dbeCodBancoFornReal", "psqBancoReal1"},    {"DBEdit6", "SpeedButton8"},
    {"dbeCodBancoFornUnb", "psqBancoUnb1"},      {"edtSafraBancoFornecedor", "btnSafraBancoFornecedor"},
    {"edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor"}, {"dbeCodBancoFornCtb", "psqBancoCtb1"},
    {"DBEdit156", "SpeedButton29"}, {"DBEdit115", "SpeedButton4"}};
// The combos that change by mouse only.
const char* const kCombosMouse[] = {"DBComboBox1", "DBComboBox2", "dbFormaLancamento"};

// This list and the three below are filtered by the paying bank. A new bank therefore takes effect
// only after AbreTabelasBanco has closed, rebound and reopened them.
const char* const SQL_ModalidadePagFor =
    "SELECT MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, CODIGO_BANCO, TIPO, EVIAR_OBSERVACAO\n"
    "  FROM VELTA_FIN.V_DESCRICAO_MODALIDADE_PAGTO WHERE CODIGO_BANCO = :CODIGO_BANCO ORDER BY DESCRICAO_MODALIDADE";
const char* const SQL_FinalidadeDocPagto =
    "SELECT FINALIDADE_DOC, DESCRICAO_FINALIDADE_DOC, CODIGO_BANCO FROM VELTA_FIN.V_FINALIDADE_DOC_PAGTO\n"
    " WHERE CODIGO_BANCO = :CODIGO_BANCO";
const char* const SQL_CompTipoServicoPagto =
    "SELECT COMP_TIPO_SERVICO, DESCRICAO_COMP_TIPO_SERVICO, CODIGO_BANCO FROM VELTA_FIN.V_COMP_TIPO_SERVICO_PAGTO\n"
    " WHERE CODIGO_BANCO = :CODIGO_BANCO";
const char* const SQL_FinalidadeTedPagto =
    "SELECT FINALIDADE_TED, DESCRICAO_FINALIDADE_TED, CODIGO_BANCO FROM VELTA_FIN.V_FINALIDADE_TED_PAGTO\n"
    " WHERE CODIGO_BANCO = :CODIGO_BANCO";

// The bank searches: the name narrowed by the typed word, under the titles the user reads.
const char* const SQL_BuscaBancoPagador =
    "SELECT NOME AS \"Nome\", CODIGO_BANCO AS \"Código\" FROM VELTA_FIN.BANCO\n"
    " WHERE REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL AND UPPER(NOME) LIKE :WordSearch ORDER BY NOME";

// The quotation marks are part of the text, because Grava splices it into its messages as it
// stands.
const char* const kTextoPix = "\"Transferências via PIX\"";
const char* const kCaptionPix = ".:: Opção Não Disponível ::.";

} // namespace

// The data source and its dataset belong to the title screen and are not deleted here. If the
// source's dataset is not a db::Query, MainTable becomes null: Linha() then throws, while the
// methods that test MainTable first return early.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(ui::Component* AOwner,
                                                                       db::DataSource* modalidade)
    : TF_DetailGrid2(AOwner) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe_Modalidade");
    setCaption("Modalidade de Pagamento");
    setClientWidth(760);
    setClientHeight(640);
    setBorderStyle(ui::BorderStyle::Single);
    if (modalidade) MainTable = dynamic_cast<db::Query*>(modalidade->dataSet());

    PanelBanco = construcao::Cria<ui::Panel>(this, this, "PanelBanco");
    PanelBanco->setAlign(ui::Align::Top);
    PanelBanco->setHeight(50);
    PanelBanco->setCaption("");
    PanelBanco->setBevelOuter(ui::BevelCut::None);
    DBEdit2 = construcao::CampoLigado(this, PanelBanco, "DBEdit2", "Banco Pagador", modalidade,
                                      "CODIGO_BANCO_MODALIDADE", 8, 4, 50, 100);
    SpeedButton6 = construcao::Botao(this, PanelBanco, "SpeedButton6", "...");
    SpeedButton6->setBounds(60, 20, 22, 21);
    DBTextBancoModalidade = construcao::TextoLigado(this, PanelBanco, "DBTextBancoModalidade", modalidade,
                                                    "BANCO_MODALIDADE", 86, 23, 220, 16);
    btnCadastraBancoPagador = construcao::Botao(this, PanelBanco, "btnCadastraBancoPagador", "Cadastrar Bancos");
    btnCadastraBancoPagador->setBounds(310, 20, 110, 21);
    B_Leitor = construcao::Cria<ui::Button>(this, PanelBanco, "B_Leitor", "Leitor");
    B_Leitor->setBounds(430, 18, 80, 25);
    B_AtualizaCadForn = construcao::Cria<ui::Button>(this, PanelBanco, "B_AtualizaCadForn", "&Atualizar Fornecedor");
    B_AtualizaCadForn->setBounds(614, 18, 136, 25);

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    // These queries are allocated without an owner, so the destructor has to delete them. Only the
    // SQL is set here; they are opened later, once there is a bank to bind.
    auto consulta = [](const char* nome, const char* sql) {
        auto* q = new db::Query(nome);
        framework::NaConexaoModulo(*q);
        q->setSql(sql);
        return q;
    };
    Q_ModalidadePagFor = consulta("Q_ModalidadePagFor", SQL_ModalidadePagFor);
    Q_FinalidadeDocPagto = consulta("Q_FinalidadeDocPagto", SQL_FinalidadeDocPagto);
    Q_CompTipoServicoPagto = consulta("Q_CompTipoServicoPagto", SQL_CompTipoServicoPagto);
    Q_FinalidadeTedPagto = consulta("Q_FinalidadeTedPagto", SQL_FinalidadeTedPagto);
    Q_Grid = new db::Query("Q_Grid");
    framework::NaConexaoModulo(*Q_Grid);
    // With cached updates a change posted in the grid stays in memory and reaches the database
    // only when the updates are applied.
    Q_Grid->setCachedUpdates(true);
    DS_Grid = new db::DataSource("DS_Grid", Q_Grid);
    // LigaEventos picks these sources by position: the front one feeds the modality combos and
    // positions 1 to 3 feed the other lookup lists. Changing the order of these four pushes would
    // give combos the wrong list.
    fontes_.push_back(new db::DataSource("DS_ModalidadePagFor", Q_ModalidadePagFor));
    fontes_.push_back(new db::DataSource("DS_FinalidadeDocPagto", Q_FinalidadeDocPagto));
    fontes_.push_back(new db::DataSource("DS_CompTipoServicoPagto", Q_CompTipoServicoPagto));
    fontes_.push_back(new db::DataSource("DS_FinalidadeTedPagto", Q_FinalidadeTedPagto));
    // The tabs must be in place before any handler is attached. LigaEventos finds its controls by
    // name, passes over many that are absent, but requires dbeFilialCitiBank and
    // ckb_Banrisul_tipo_chave_pix to exist.
    MontaTabs(modalidade);
    LigaEventos();
    LigaEventosBoleto();
    LigaEventosCodigos();
    LigaEventosPix();
    LigaEventosFormas();
    LigaEventosLeitor();

    DBEdit2->OnExit = [this](ui::Component* s) { DBEdit2Exit(s); };
    DBEdit2->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        // Key 114 is F3. Setting it to zero marks the key as handled, so it is not processed
        // further after the search has run.
        if (k == 114) {
            k = 0;
            SpeedButton6->click();
        }
    };
    SpeedButton6->OnClick = [this](ui::Component* s) { SpeedButton6Click(s); };
    btnCadastraBancoPagador->OnClick = [this](ui::Component* s) { CadastraBancosClick(s); };
    B_AtualizaCadForn->OnClick = [this](ui::Component* s) { B_AtualizaCadFornClick(s); };
}

// Dismantles in order of dependence: the reader, then the handlers that captured this object, then
// the data sources, and last the queries those sources point to.
TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade() {
    DesligaLeitor();
    // The controls outlive this part of the screen: their handlers go first.
    PageControl1->OnChange = nullptr;
    for (auto& [nome, c] : controles) {
        if (auto* t = dynamic_cast<ui::TabSheet*>(c)) t->OnShow = nullptr;
        if (auto* l = dynamic_cast<ui::data::DBLookupComboBox*>(c)) l->OnChange = nullptr;
        if (auto* k = dynamic_cast<ui::data::DBCheckBox*>(c)) k->OnClick = nullptr;
        if (auto* g = dynamic_cast<ui::RadioGroup*>(c)) g->OnClick = nullptr;
        c->OnExit = nullptr;
    }
    for (auto& [nome, t] : tabs) t->OnShow = nullptr;
    // The grid's events go before the grid is deleted, so that nothing it does on the way down can
    // call into a screen already partly dismantled.
    Q_Grid->beforeInsert = nullptr;
    Q_Grid->beforeScroll = nullptr;
    Q_Grid->afterScroll = nullptr;
    // Each source refers to a query, so all the sources are deleted before any query is.
    for (db::DataSource* f : fontes_) delete f;
    delete DS_Grid;
    for (db::Query* q : {Q_Grid, Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto, Q_FinalidadeTedPagto})
        delete q;
    if (F_Titulo_Pagar_Detalhe_Modalidade == this) F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
}

// These two controls edit the title itself and not the modality row, so they need a data source
// other than the one the constructor received.
void TF_Titulo_Pagar_Detalhe_Modalidade::setFonteTitulo(db::DataSource* titulo) {
    Controle<ui::data::DBMemo>("dbmObservacaoPagFor")->setDataSource(titulo);
    Controle<ui::data::DBRadioGroup>("rgDocDepositoJudicial")->setDataSource(titulo);
}

// The one place that turns a missing dataset into a readable error. It does not test whether the
// dataset is open, so code that may run on a closed one checks active() first, as
// ConfiguraModalidadeBanco does.
db::DataSet& TF_Titulo_Pagar_Detalhe_Modalidade::Linha() const {
    if (!MainTable) throw core::Exception("A modalidade do título não está aberta.");
    return *MainTable;
}

// Controls are searched before tabs, so a control hides a tab of the same name. An unknown name
// gives null, which lets the name lists in this unit mention controls that were not built.
ui::Control* TF_Titulo_Pagar_Detalhe_Modalidade::Achado(const std::string& nome) const {
    const auto i = controles.find(nome);
    if (i != controles.end()) return i->second;
    const auto t = tabs.find(nome);
    return t == tabs.end() ? nullptr : t->second;
}

// Shown on screen: the control and each of its parents are visible, and each
// page it lies on has its tab shown.
bool TF_Titulo_Pagar_Detalhe_Modalidade::Visivel(const std::string& nome) const {
    // The walk stops below the form, whose own visibility does not count. The answer is therefore
    // already right during FormShow, when the window may not be on screen yet.
    for (const ui::Control* c = Achado(nome); c && c != this; c = c->parent()) {
        if (const auto* t = dynamic_cast<const ui::TabSheet*>(c)) {
            // A page is judged by its tab and not by visible(), because a page lying behind the
            // active one is hidden yet can still be reached by the user.
            if (!t->tabVisible()) return false;
        } else if (!c->visible()) {
            return false;
        }
    }
    // For an unknown name the loop never runs, so this last lookup is what turns a missing control
    // into false.
    return Achado(nome) != nullptr;
}

// Shows the single tab that fits the paying bank and hides the others; a closed table or a bank
// without a tab hides them all. leiaute_pagfor takes part in the choice and must be current
// beforehand: DBEdit2Exit reads it from the bank, FormShow from a row being edited.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco() {
    const bool aberta = MainTable && MainTable->active();
    const long long bancoPagador = aberta ? inteiro(MainTable->findField("CODIGO_BANCO_MODALIDADE")) : 0;
    const auto escolhida = modalidade_banco::TabDoBanco(bancoPagador, leiaute_pagfor);
    ui::TabSheet* ativa = nullptr;
    for (auto& [nome, tab] : tabs) {
        const bool mostra = aberta && escolhida && nome == escolhida->nome;
        tab->setTabVisible(mostra);
        if (mostra) ativa = tab;
    }
    if (ativa) PageControl1->setActivePage(ativa);
    // A pass through the paying bank that keeps it keeps the form whose
    // clearing ran last.
    if (!ultimaLimpeza_ || ultimaLimpeza_->first != bancoPagador) V_ModalidadePagamento.clear();
    if (!aberta) return;
    // Only these four banks have combos fed by the lookup queries. The lists are opened before the
    // tab is configured, so that the combos have their rows when the rules are applied.
    if (bancoPagador == 41 || bancoPagador == 422 || bancoPagador == 637 || bancoPagador == 756) AbreTabelasBanco();
    ConfiguraModalidadeBanco();
}

// A parameter change does not refresh an open query, hence close, bind and open for each. Without
// MainTable the bind is Null, and since a comparison with NULL is not true for any row, the lists
// come back empty.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbreTabelasBanco() {
    const core::Variant banco = MainTable ? MainTable->fieldByName("CODIGO_BANCO_MODALIDADE").value() : core::Variant();
    for (db::Query* q : {Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto, Q_FinalidadeTedPagto}) {
        q->close();
        q->paramByName("CODIGO_BANCO").setValue(banco);
        q->open();
    }
}

// Gathers into plain values what the modalidade_banco rules need: the row, the title's payee, the
// layout and a few things only the screen knows. The rules thus decide without touching a control,
// and Aplica alone carries out their decision.
modalidade_banco::Estado TF_Titulo_Pagar_Detalhe_Modalidade::EstadoDaLinha() const {
    modalidade_banco::Estado e;
    db::DataSet& d = Linha();
    e.forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
    e.insere = d.state() == db::DataSetState::Insert;
    e.edita = d.state() == db::DataSetState::Edit;
    e.favorecidoTitulo = titulo_.favorecido;
    e.leiaute = leiaute_pagfor;
    e.modalidadeAnterior = V_ModalidadePagamento;
    // True unless the last recorded clearing was for this same bank and form. With (341, "01")
    // recorded, a row at 341 and "01" gives false; changing the form to "30" gives true, and so
    // does having no record at all.
    e.limpa = !ultimaLimpeza_ ||
              *ultimaLimpeza_ != std::pair<long long, std::string>(inteiro(d.findField("CODIGO_BANCO_MODALIDADE")), e.forma);
    for (int i = 0; i < d.fieldCount(); ++i) e.linha[d.field(i).fieldName()] = texto(&d.field(i));
    const long long banco = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    if (banco == 33)
        if (auto* c = dynamic_cast<ui::ComboBox*>(Achado("dbFormaLancamentoSantander"))) e.textoCombo = c->text();
    // A control that is missing, or is not a DBEdit, reads as empty text, and text made only of
    // blanks is trimmed to empty too.
    auto editTexto = [this](const char* nome) {
        auto* x = dynamic_cast<ui::data::DBEdit*>(Achado(nome));
        return x ? core::trim(x->text()) : std::string();
    };
    // A missing group reads as item 0, the same as having its first choice selected.
    auto item = [this](const char* nome) {
        auto* g = dynamic_cast<ui::RadioGroup*>(Achado(nome));
        return g ? g->itemIndex() : 0;
    };
    // Banks 41, 422 and 637 have an edit of their own; every other bank falls through to the last
    // name, so the resulting flag says something about the current tab only for banks that use one
    // of these edits.
    const char* bancoTT = banco == 41    ? "edtBanrisulBancoFornecedorTT"
                          : banco == 422 ? "edtSafraBancoFornecedorTT"
                          : banco == 637 ? "edtSofisaBancoFornecedorTT"
                                         : "DBEdtCodBancoFornSicoob";
    e.bancoTTPreenchido = !editTexto(bancoTT).empty();
    e.leiauteTT = item(banco == 41 ? "rgpBanrisulTipoLayout" : "rgpSofisaTipoLayout");
    e.leiauteTributos = item("RdGTipoLayoutTributosSicoob");
    e.abaCreditoVisivel = Achado("TabCreditoCCCtb") && dynamic_cast<ui::TabSheet*>(Achado("TabCreditoCCCtb"))->tabVisible();
    return e;
}

// The order matters. The snapshot is taken before anything changes, Aplica then settles what is
// visible, and PadroesDoFavorecido comes after it because it picks its defaults by which panels
// are showing.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraModalidadeBanco() {
    if (!MainTable || !MainTable->active()) return;
    const long long banco = inteiro(MainTable->findField("CODIGO_BANCO_MODALIDADE"));
    const modalidade_banco::Estado e = EstadoDaLinha();
    Aplica(modalidade_banco::ConfiguraModalidadeBanco(banco, e));
    // Recorded only while editing, because Aplica writes columns only then. Recording a pass over
    // a browsed row would make the next pass believe its columns had been cleared. The form stored
    // is the one in the snapshot, even if Aplica has since written another.
    if (editando(*MainTable)) ultimaLimpeza_.emplace(banco, e.forma);
    PadroesDoFavorecido();
    TomaTipoCodBarPadrao();
}

// Carries out a rules result in a fixed order: pages and visibility, then enabling, captions and
// locks, then the row's columns, and the named steps last. Names with no matching control are
// mostly passed over, so one result can serve tabs that differ a little. It can be re-entered,
// since a step may build and apply a small configuration of its own.
void TF_Titulo_Pagar_Detalhe_Modalidade::Aplica(const modalidade_banco::Configuracao& c) {
    db::DataSet& d = Linha();
    const long long banco = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    if (!c.pagina.empty())
        if (auto* pagina = dynamic_cast<ui::TabSheet*>(Achado(c.pagina))) {
            if (ui::PageControl* pc = pagina->pageControl()) {
                // With soPagina set, the sibling pages lose their tabs and only this one remains.
                // Otherwise this page is added to whatever the page control already shows.
                if (c.soPagina)
                    for (ui::TabSheet* p : pc->pages()) p->setTabVisible(p == pagina);
                pagina->setTabVisible(true);
                pc->setActivePage(pagina);
            }
        }
    for (const auto& [nome, v] : c.visivel) {
        ui::Control* x = Achado(nome);
        if (auto* t = dynamic_cast<ui::TabSheet*>(x)) t->setTabVisible(v);
        else if (x) x->setVisible(v);
    }
    // The payee panels of the bank.
    struct Paineis { long long banco; bool cnab240; const char* favorecido; const char* dados; };
    static const Paineis paineis[] = {
        {1, false, "pnlFavorecidoBB", "pnlDadosFavorecidoBB"},
        {33, false, "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander"},
        {237, true, "pnlFavorecidoBradesco", "pnlDadosFavorecidoBradesco"},
        {341, false, "pnlFavorecidoItau", "pnlDadosFavorecidoItau"},
        {356, false, "pnlFavorecidoReal", "pnlDadosFavorecidoReal"},
        {409, false, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb"},
        {745, false, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb"}};
    for (const Paineis& p : paineis) {
        // Bank 237 has these panels only in its CNAB 240 layout, so under any other layout its
        // entry is skipped and the panels keep their state.
        if (p.banco != banco || (banco == 237 && leiaute_pagfor != "CNAB 240")) continue;
        // Both settings are optional: an absent value leaves the panel as it is, which differs
        // from a value of false, which hides it.
        if (c.favorecido) Achado(p.favorecido)->setVisible(*c.favorecido);
        if (c.dadosFavorecido) Achado(p.dados)->setVisible(*c.dadosFavorecido);
    }
    // The key has three shapes. A plain name enables the whole control, "grupo[2]" the button at
    // index 2 of a radio group, and "grupo:01" the button of a bound radio group whose stored
    // value is "01".
    for (const auto& [nome, v] : c.habilitado) {
        const auto colchete = nome.find('[');
        const auto doisPontos = nome.find(':');
        if (colchete != std::string::npos) {
            if (auto* g = dynamic_cast<ui::RadioGroup*>(Achado(nome.substr(0, colchete)))) {
                // std::stoi stops at the first character that is not a digit, so the closing
                // bracket needs no removal: from "grupo[2]" it receives "2]" and returns 2. An
                // index past the last item is then ignored.
                const int i = std::stoi(nome.substr(colchete + 1));
                if (i < g->items().count()) g->setButtonEnabled(i, v);
            }
        } else if (doisPontos != std::string::npos) {
            if (auto* g = dynamic_cast<ui::data::DBRadioGroup*>(Achado(nome.substr(0, doisPontos)))) {
                const std::string valor = nome.substr(doisPontos + 1);
                // The button is found by the value it stores and not by its position, so
                // reordering the choices does not break the rules.
                for (int i = 0; i < g->values().count(); ++i)
                    if (g->values()[i] == valor) g->setButtonEnabled(i, v);
            }
        } else if (ui::Control* x = Achado(nome)) {
            x->setEnabled(v);
        }
    }
    for (const auto& [nome, texto] : c.captions)
        if (ui::Control* x = Achado(nome)) x->setCaption(texto);
    // A locked edit also takes the menu colour so the user can see that it is locked; unlocking
    // puts the window colour back. Radio groups change only their read-only state.
    for (const auto& [nome, v] : c.somenteLeitura) {
        ui::Control* x = Achado(nome);
        if (auto* e = dynamic_cast<ui::data::DBEdit*>(x)) {
            e->setReadOnly(v);
            e->setColor(v ? ui::clMenu : ui::clWindow);
        } else if (auto* g = dynamic_cast<ui::data::DBRadioGroup*>(x)) {
            g->setReadOnly(v);
        }
    }
    for (const auto& [nome, n] : c.tamanho)
        if (auto* x = dynamic_cast<ui::data::DBEdit*>(Achado(nome))) x->setMaxLength(n);
    // Columns are written only in Edit or Insert, so configuring a browsed row arranges the screen
    // and leaves the data alone. An empty value clears the column to Null instead of storing an
    // empty string.
    if (editando(d))
        for (const auto& [coluna, v] : c.colunas)
            if (db::Field* f = d.findField(coluna)) {
                if (v.empty()) f->clear();
                else f->setAsString(v);
            }
    // The same list serves edits and labels: an edit loses its text, any other control its
    // caption.
    for (const std::string& nome : c.limpaTexto) {
        ui::Control* x = Achado(nome);
        if (auto* e = dynamic_cast<ui::CustomEdit*>(x)) e->setText("");
        else if (x) x->setCaption("");
    }
    if (c.modalidadeAnterior) V_ModalidadePagamento = *c.modalidadeAnterior;
    // Closing comes before reloading, so a result that asks for both ends with the grid's fields
    // loaded afresh.
    if (c.fechaGrade) Q_Grid->close();
    if (c.refazGrade) CarregaCamposBoleto();
    // The steps run last because they read what was set above, such as the row's columns and the
    // state of the controls.
    for (const std::string& p : c.passos) Passo(p);
}

// Translates the step names used by the rules into calls on this screen, so that the rules need
// not know the screen. A name that matches no branch does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::Passo(const std::string& passo) {
    db::DataSet& d = Linha();
    if (passo.rfind("AlternaLayoutTributo:", 0) == 0) {
        // The text after the colon is the layout: "AlternaLayoutTributo:B" calls the method with
        // "B".
        AlternaLayoutTributo(passo.substr(passo.find(':') + 1));
    } else if (passo == "ckb_Banrisul_tipo_chave_pixClick") {
        // The choice shows the row's kind, or the one just clicked before the row takes it.
        auto* escolha = Controle<ui::data::DBRadioGroup>("ckb_Banrisul_tipo_chave_pix");
        modalidade_banco::Configuracao c;
        modalidade_banco::CliqueTipoChaveBanrisul(c, escolha->enabled(), escolha->value());
        Aplica(c);
    } else if (passo == "ChavePixFornecedor") {
        if (editando(d)) {
            Pagar::LinhaDoConjunto linha(d);
            Pagar::PreencheChaveDoFornecedor(linha, ChaveDoFornecedor());
        }
    } else if (passo == "edtBanrisulBancoFornecedorExit" || passo == "DBEdit156Exit" ||
               passo == "edtSafraBancoFornecedorExit" || passo == "edtSofisaBancoFornecedorExit") {
        SaidaBancoFornecedor(nullptr);
    } else if ((passo.size() > 6 && passo.compare(passo.size() - 6, 6, "TTExit") == 0) || passo == "edBancoExit" ||
               passo == "DBEdit13Exit") {
        // Taken for names that end in "TTExit" with something before it, and for the two exits
        // named in full. The length test comes first because the start position is found by
        // subtracting 6 from the size.
        SaidaBancoBoleto();
    } else if (passo == "DBEdit6Exit") {
        // A supplier bank of zero counts as not filled in, so the name lookup is skipped and the
        // name on the row stays.
        const long long banco = inteiro(d.findField("CODIGO_BANCO_FORNECEDOR"));
        if (banco != 0) SaidaBancoFornecedor(nullptr);
    } else if (passo == "dbeFilialCitiBankExit") {
        dbeFilialCitiBankExit(Achado("dbeFilialCitiBank"));
    } else if (passo == "rgTitularidadePagForClick") {
        // The same holder shows the title's judicial-deposit purpose instead of the modality's.
        const bool mesma = Controle<ui::RadioGroup>("rgTitularidadePagFor")->itemIndex() == 1;
        Achado("rgDocDepositoJudicial")->setVisible(mesma);
        Achado("rgFinalidadePagFor")->setVisible(!mesma);
    }
}

// The supplier bank's name: into BANCO_CREDITO, or into a label; a bank
// that cannot be read leaves the name empty.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaBancoFornecedor(const char* rotulo) {
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    // Without a bank code the method leaves early and keeps the name already shown; clearing it is
    // up to the caller.
    if (!banco || banco->isNull()) return;
    core::Variant nome;
    try {
        nome = valor("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {banco->value()});
    } catch (const std::exception&) {
    }
    // A label is not data, so it is updated even when the row is only being browsed. The column
    // below needs Edit or Insert.
    if (rotulo) {
        if (ui::Control* l = Achado(rotulo)) l->setCaption(nome.isNull() ? std::string() : nome.toString());
        return;
    }
    if (db::Field* f = d.findField("BANCO_CREDITO"); f && editando(d)) {
        if (nome.isNull()) f->clear();
        else f->setValue(nome);
    }
}

// Returns the lowest type marked as the bank's default, or 0 if there is none. MIN always yields
// one row, so a bank without a default arrives as a NULL value and not as an empty result.
double TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodBarPadrao(double banco) {
    const core::Variant v = valor("SELECT MIN(ID_TIPO_CODBAR) FROM VELTA_FIN.TIPO_CODBAR\n"
                                  " WHERE CODIGO_BANCO = :1 AND CODIGO_BARRA_PADRAO = 1",
                                  {core::Variant(banco)});
    return v.isNull() ? 0 : v.toDouble();
}

// Switches the tax page between typing the bar code whole and typing it in blocks. "B" frees the
// bar-code edit and locks the blocks; any other value does the reverse. The amount stays locked
// either way, and a tab without an entry in ContasDoTab is left untouched.
void TF_Titulo_Pagar_Detalhe_Modalidade::AlternaLayoutTributo(const std::string& tipo) {
    const auto tab = modalidade_banco::TabDoBanco(inteiro(Linha().findField("CODIGO_BANCO_MODALIDADE")), leiaute_pagfor);
    const modalidade_banco::ContasTab* c = tab ? modalidade_banco::ContasDoTab(tab->nome) : nullptr;
    if (!c) return;
    const bool barra = tipo == "B";
    Controle<ui::data::DBEdit>(c->codBarra)->setReadOnly(!barra);
    for (const char* b : c->blocos) Controle<ui::data::DBEdit>(b)->setReadOnly(barra);
    Controle<ui::data::DBEdit>(c->valor)->setReadOnly(true);
    // A code that carries its due date fixes it.
    Controle<ui::data::DBEdit>(c->vencimento)
        ->setReadOnly(Pagar::CodBarraArrecadacaoTemData(texto(Linha().findField("CODIGO_BARRA_BOLETO")),
                                                        titulo_.dataEmissao));
}

// Looks the control up by name among this screen's components, so renaming DBEdit1 breaks it
// without a compile error. The result is null if it is missing or is not a WinControl;
// EditDescricaoModalidade works the same way.
ui::WinControl* TF_Titulo_Pagar_Detalhe_Modalidade::EditValorModalidade() {
    return dynamic_cast<ui::WinControl*>(findComponent("DBEdit1"));
}

ui::WinControl* TF_Titulo_Pagar_Detalhe_Modalidade::EditDescricaoModalidade() {
    return dynamic_cast<ui::WinControl*>(findComponent("DBComboBox1"));
}

// Fills the payee's columns with defaults from the title, guided by which payee panels are
// showing, and must therefore run after Aplica. It collects the screen's situation, the title's
// values and the row, and asks PadroesFavorecido which columns to write.
void TF_Titulo_Pagar_Detalhe_Modalidade::PadroesDoFavorecido() {
    db::DataSet& d = Linha();
    const long long banco = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    const bool cnab240 = leiaute_pagfor == "CNAB 240";
    auto algum = [this](std::initializer_list<const char*> nomes) {
        for (const char* n : nomes)
            if (Visivel(n)) return true;
        return false;
    };
    modalidade_banco::SituacaoFavorecido s;
    s.insere = d.state() == db::DataSetState::Insert;
    // These lists cover the panels of all banks at once, since only the tab of the current bank
    // can be showing. The table further down asks the opposite question, whether the current
    // bank's own panel is hidden.
    s.nomeVisivel = algum({"pnlFavorecidoBradesco", "pnlFavorecidoBB", "pnlFavorecidoReal", "pnlFavorecidoSantander",
                           "pnlFavorecidoUnb", "pnlFavorecidoCtb", "PnlFavorecidoCPF_CNPJSicoob", "TabBradesco",
                           "TabBradescoCNAB240", "TabHSBC"});
    s.dadosVisiveis = algum({"TabHSBC", "TabBradesco", "pnlDadosFavorecidoBB", "pnlDadosFavorecidoReal",
                             "pnlDadosFavorecidoUnb", "pnlDadosFavorecidoCtb", "pnlFavorecidoSantander",
                             "pnlFavorecidoBradesco", "PnlFavorecidoCPF_CNPJSicoob"});
    s.painelItau = Visivel("pnlFavorecidoItau");
    struct Controle { long long banco; int leiaute; const char* nome; const char* dados; };   // leiaute: -1 any, 0 PagFor, 1 CNAB 240
    static const Controle controles[] = {
        {341, -1, "pnlFavorecidoItau", "pnlDadosFavorecidoItau"},
        {237, 0, "TabBradesco", "TabBradesco"},
        {237, 1, "pnlDadosFavorecidoBradesco", "pnlDadosFavorecidoBradesco"},
        {1, -1, "pnlFavorecidoBB", "pnlDadosFavorecidoBB"},
        {33, -1, "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander"},
        {41, -1, "PnlBanrisulFavorecido", "PnlBanrisulFavorecido"},
        {422, -1, "PnlSafraFavorecido", "PnlSafraFavorecido"},
        {356, -1, "pnlFavorecidoReal", "pnlDadosFavorecidoReal"},
        {409, -1, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb"},
        {745, -1, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb"},
        {399, -1, "TabHSBC", "TabHSBC"},
        {637, -1, "pnlSofisaFavorecido", "pnlSofisaFavorecido"},
        {756, -1, "PnlFavorecidoCPF_CNPJSicoob", "PnlFavorecidoCPF_CNPJSicoob"}};
    for (const Controle& c : controles) {
        // For bank 237 under "CNAB 240", the entry with leiaute 0 gives false != true and is
        // skipped, while the entry with leiaute 1 gives true != true and is used. Entries with -1
        // apply to either layout.
        if (c.banco != banco || (c.leiaute >= 0 && (c.leiaute == 1) != cnab240)) continue;
        s.nomeOculto = !Visivel(c.nome);
        s.dadosOcultos = !Visivel(c.dados);
    }
    modalidade_banco::TituloFavorecido t;
    t.titulo = tituloColunas_;
    // The title's own column wins if it was handed over; the payee code in titulo_ only fills the
    // gap.
    if (!t.titulo.count("CODIGO_FAVORECIDO")) t.titulo["CODIGO_FAVORECIDO"] = std::to_string(titulo_.favorecido);
    // Only this panel takes defaults from the title's own company, so the company is not queried
    // for other banks.
    if (s.painelItau) {
        const auto e = t.titulo.find("CODIGO_EMPRESA_LOCAL");
        if (e != t.titulo.end() && !e->second.empty()) {
            try {
                db::Query q("Q_EmpresaLocal");
                framework::NaConexaoModulo(q);
                q.setSql("SELECT CGC, RAZAO_SOCIAL, TIPO_PESSOA FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1");
                q.paramByName("1").setValue(core::Variant(e->second));
                q.open();
                if (!q.eof()) {
                    // Set only once a row was read. A missing company and a failed query thus both
                    // reach the rules as not found.
                    t.empresaAchada = true;
                    t.empresaCgc = texto(q.findField("CGC"));
                    t.empresaRazao = texto(q.findField("RAZAO_SOCIAL"));
                    t.empresaTipo = texto(q.findField("TIPO_PESSOA"));
                }
            } catch (const std::exception&) {
                // a company that cannot be read gives the payer no defaults
            }
        }
    }
    modalidade_banco::Linha linha;
    for (int i = 0; i < d.fieldCount(); ++i) linha[d.field(i).fieldName()] = texto(&d.field(i));
    // Everything before this point only reads. A browsed row stops here, before any column is
    // assigned.
    if (!editando(d)) return;
    for (const auto& [coluna, v] : modalidade_banco::PadroesFavorecido(linha, s, t))
        if (db::Field* f = d.findField(coluna)) {
            if (v.empty()) f->clear();
            else f->setAsString(v);
        }
}

// Leaving a credit page's supplier-bank edit: the bank's name into
// BANCO_CREDITO. Banrisul, Safra, Sofisa and Sicoob refuse a bank that is
// not registered, Bradesco CNAB 240 only says so; Banco do Brasil drops the
// clearing chamber for its own bank. The Bradesco DDA bank has an exit of its own.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaBancoCredito(const std::string& edit) {
    // Delegated before the checks below, so they do not apply to this edit.
    if (edit == "DBEdit115") {
        DBEdit115Exit(Achado(edit));
        return;
    }
    db::DataSet& d = Linha();
    if (!editando(d)) return;
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    db::Field* nome = d.findField("BANCO_CREDITO");
    if (!banco || !nome) return;
    // Names the four edits that do not let the user leave with an unregistered bank. The same flag
    // also decides below how a failed query and an empty code are treated.
    const bool recusa = edit == "edtBanrisulBancoFornecedor" || edit == "DBEdit156" ||
                        edit == "edtSafraBancoFornecedor" || edit == "edtSofisaBancoFornecedor";
    // Blank text is accepted even in the edits that refuse unknown banks; otherwise the user could
    // not leave the field without choosing one.
    if (recusa && core::trim(Controle<ui::data::DBEdit>(edit)->text()).empty()) return;
    // Here the column and not the text is tested. In DBEdit6 a zero counts as empty as well.
    if (banco->isNull() || (edit == "DBEdit6" && inteiro(banco) == 0)) {
        // Without a bank the stored name would describe nothing, so it is cleared, except in
        // DBEdit6, dbeCodBancoForn and the refusing edits, which leave the name as it is.
        if (edit != "DBEdit6" && edit != "dbeCodBancoForn" && !recusa) nome->clear();
        return;
    }
    core::Variant achado;
    try {
        achado = valor("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {banco->value()});
    } catch (const std::exception&) {
        // A refusing edit must not mistake a database error for an unregistered bank, so the error
        // goes on to the caller. Elsewhere it counts as not found and only clears the name.
        if (recusa) throw;
    }
    if (achado.isNull()) {
        nome->clear();
        if (recusa) {
            ui::messageDlg("Banco do Fornecedor não Localizado! Por favor, verifique!", ui::MsgDlgType::Error,
                           ui::MsgDlgBtn::OK);
            if (auto* e = Controle<ui::data::DBEdit>(edit); e->canFocus()) e->setFocus();
            // The abort ends the exit silently, as the user has already seen the message. The
            // focus is put back first because nothing after this line runs.
            core::abort();
        }
        if (edit == "dbeCodBancoFornBradesco") {
            // Bradesco CNAB 240 says so and keeps the focus, without refusing the exit.
            ui::messageDlg("Banco não encontrado. Verifique!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            if (auto* e = Controle<ui::data::DBEdit>(edit); e->canFocus()) e->setFocus();
        }
    } else {
        nome->setValue(achado);
    }
    if (edit == "dbeCodBancoForn" && inteiro(banco) == 1)
        if (db::Field* c = d.findField("CODIGO_COMPENSACAO")) c->clear();
}

// The supplier-bank search of a credit page: a bank chosen by name is
// stored and the edit's exit runs.
void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaBancoCredito(const std::string& edit) {
    // A speed button does not take the focus when clicked, so it is moved to the edit explicitly.
    // If another control held it, that control's exit runs before the search opens.
    auto* e = Controle<ui::data::DBEdit>(edit);
    if (e->canFocus()) e->setFocus();
    const core::Variant escolhido = PesquisaGlobalUnica(this, SQL_BuscaBanco, 2, true);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    // The user may search on a row that is only being browsed, and a field cannot be assigned
    // until the dataset is in Edit.
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(escolhido);
    // Setting the field from code does not trigger the edit's exit, so it is called here to
    // validate the bank and fetch its name.
    SaidaBancoCredito(edit);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit(ui::Component*) {
    if (inteiro(Linha().findField("CODIGO_BANCO_MODALIDADE")) != 745) return;
    Achado("lblFilialCitiBank")->setCaption(
        modalidade_banco::NomeFilialCitibank(texto(Linha().findField("CODIGO_FILIAL"))));
}

// Attaches the handlers by control name, so a renamed control mostly loses its behaviour without
// an error. The handlers capture this object, which is why the destructor removes them from
// controls that outlive it.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventos() {
    for (const char* nome : kCadastros)
        if (ui::Control* b = Achado(nome))
            b->OnClick = [this](ui::Component* s) { CadastraBancosClick(s); };
    // F3 in a supplier-bank edit clicks the search beside it while that may be used.
    for (auto [edit, busca] : kEditsBusca) {
        ui::Control* e = Achado(edit);
        auto* b = dynamic_cast<ui::SpeedButton*>(Achado(busca));
        if (!e || !b) continue;
        // Copied because the handlers run long after this loop has ended; each one captures its
        // own copy of the edit's name.
        const std::string nome = edit;
        e->OnExit = [this, nome](ui::Component*) { SaidaBancoCredito(nome); };
        b->OnClick = [this, nome](ui::Component*) { BuscaBancoCredito(nome); };
        e->OnKeyDown = [b](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k != 114) return;
            k = 0;
            // FormShow disables several of these searches when the title has a registered payee.
            // Without this test F3 would still open them.
            if (b->enabled() && b->visible()) b->click();
        };
    }
    for (const char* nome : kCombosMouse)
        if (ui::Control* c = Achado(nome)) {
            // Both events are needed: key-down catches arrows and function keys, key-press catches
            // typed characters.
            c->OnKeyDown = [](ui::Component*, ui::Key& k, ui::ShiftState) { k = 0; };
            c->OnKeyPress = [](ui::Component*, ui::KeyChar& k) { k = 0; };
        }
    // Showing these tabs puts their choices' captions back to a regular font.
    for (const char* aba : {"TabBrasil", "TabReal", "TabCreditoCCBB"})
        if (auto* t = dynamic_cast<ui::TabSheet*>(Achado(aba)))
            t->OnShow = [this, nome = std::string(aba)](ui::Component*) {
                for (const std::string& g : modalidade_banco::GruposFonteRegular(nome))
                    if (ui::Control* c = Achado(g)) {
                        // The font is copied, changed and set back, so only the style is lost and
                        // the typeface and size stay.
                        ui::Font f = c->font();
                        f.style = ui::FontStyle::None;
                        c->setFont(f);
                    }
            };
    // The form lists of the newer banks: the caption follows the choice, then the tab.
    for (const char* nome : {"cmbBanrisulModalidade", "cmbSafraModalidade", "cmbSofisaModalidade",
                             "DBLkC_ModalidadeSicoob"})
        if (auto* c = dynamic_cast<ui::data::DBLookupComboBox*>(Achado(nome))) {
            c->setListSource(fontes_.front());
            c->OnChange = [this, c](ui::Component*) {
                db::DataSet& d = Linha();
                // The description is stored only while editing, but the tab is configured in
                // either case, so the screen follows the combo even on a browsed row.
                if (editando(d))
                    if (db::Field* f = d.findField("DESCRICAO_MODALIDADE")) f->setAsString(c->text());
                ConfiguraModalidadeBanco();
            };
        }
    static const char* const listas[][2] = {{"FinalidadeDoc", "DESCRICAO_FINALIDADE_DOC"},
                                            {"CompTipoServico", "DESCRICAO_COMP_TIPO_SERVICO"},
                                            {"FinalidadeTed", "DESCRICAO_FINALIDADE_TED"}};
    for (const char* banco : {"Banrisul", "Sofisa", "Sicoob"})
        for (int i = 0; i < 3; ++i)
            if (auto* c = dynamic_cast<ui::data::DBLookupComboBox*>(Achado(std::string("cmb") + banco + listas[i][0]))) {
                // The offset of 1 skips the modality list at the front of fontes_. For i = 0 the
                // combo is, for example, cmbBanrisulFinalidadeDoc, and it gets position 1, the
                // document purposes.
                c->setListSource(fontes_.at(static_cast<std::size_t>(i) + 1));
                c->setListField(listas[i][1]);
            }
    PageControl1->OnChange = [this](ui::Component*) { ConfiguraModalidadeBanco(); };
    Achado("dbeFilialCitiBank")->OnExit = [this](ui::Component* s) { dbeFilialCitiBankExit(s); };
    // The Banrisul key kind: the key stands for the account unless it is "bank data".
    Achado("ckb_Banrisul_tipo_chave_pix")->OnClick = [this](ui::Component*) {
        // Passo begins with Linha(), which throws without a dataset, so a click while nothing is
        // open is dropped here.
        if (MainTable && MainTable->active()) Passo("ckb_Banrisul_tipo_chave_pixClick");
    };
    // The FGTS boxes: a new FGTS bill is paid by a CNPJ contributor; the tab follows the box.
    for (const char* nome : {"ckPagFGTSBB", "ckPagFGTSReal", "CkBPgtoFGTSSicoob", "cxDBCheckBox1", "cxDBCheckBox2"})
        if (auto* c = dynamic_cast<ui::data::DBCheckBox*>(Achado(nome)))
            c->OnClick = [this, c](ui::Component*) {
                if (!MainTable) return;
                db::DataSet& d = Linha();
                if (!editando(d)) return;
                // Writes the new state of the box into its field at once. Otherwise the test below
                // and the configuration would read the value from before the click.
                c->updateRecord();
                // Only a new row gets this default; ticking the box on a stored row keeps the
                // contributor type it already has.
                if (d.state() == db::DataSetState::Insert && inteiro(d.findField("PAGAMENTO_FGTS")) == 1)
                    d.fieldByName("TIPO_CONTRIBUINTE").setAsString("2");
                ConfiguraModalidadeBanco();
            };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate(ui::Component* Sender) {
    TF_DetailGrid2::FormCreate(Sender);
    // SQL_Boleto holds its template from the start; the two fixed lists come with their searches.
}

// Records the enabled and read-only state of every control before disabling them, so that
// DestravaNotaFechada can restore exactly what was there, including controls that were already
// disabled for another reason.
void TF_Titulo_Pagar_Detalhe_Modalidade::TravaNotaFechada() {
    antesDoTravamento_.clear();
    // A std::function, because the lambda calls itself to descend into child controls and so needs
    // a name it can capture.
    const std::function<void(ui::Control*)> guarda = [&](ui::Control* c) {
        auto* e = dynamic_cast<ui::CustomEdit*>(c);
        antesDoTravamento_.push_back({c, c->enabled(), e && e->readOnly()});
        if (auto* w = dynamic_cast<ui::WinControl*>(c))
            for (int i = 0; i < w->controlCount(); ++i) guarda(w->control(i));
    };
    guarda(PageControl1);
    // These controls lie outside PageControl1, so neither the walk over its children nor
    // HabilitaControles on it reaches them.
    const std::initializer_list<ui::Control*> botoes{DBEdit2, SpeedButton6, btnCadastraBancoPagador, B_Novo, B_Grava,
                                                     B_AtualizaCadForn, B_Leitor};
    for (ui::Control* c : botoes) guarda(c);
    Funcoes::HabilitaControles(PageControl1, false);
    for (ui::Control* c : botoes) c->setEnabled(false);
}

// Runs at the start of each show, in case the previous title left the screen locked. The list is
// empty if nothing was locked and is emptied after use, so a further call does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::DestravaNotaFechada() {
    for (const EstadoControle& e : antesDoTravamento_) {
        e.controle->setEnabled(e.habilitado);
        if (auto* edit = dynamic_cast<ui::CustomEdit*>(e.controle)) edit->setReadOnly(e.somenteLeitura);
    }
    antesDoTravamento_.clear();
}

// Undoes what the previous title left, picks the tab, resets the entry controls, fills defaults,
// applies the locks and only then records the row's values. The screen instance can be shown
// repeatedly, which is why the first steps are resets.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(ui::Component* Sender) {
    DestravaNotaFechada();
    ultimaLimpeza_.reset();
    valoresAbertura_.clear();
    setActiveControl(DBEdit2);
    B_Novo->setEnabled(titulo_.utilizaDevolucao == 0);
    // Only a row being edited brings its own layout. For a new row the layout is read from the
    // paying bank when DBEdit2 is left.
    if (MainTable && MainTable->state() == db::DataSetState::Edit)
        leiaute_pagfor = texto(MainTable->findField("LEIAUTE_PAGFOR"));
    Achado("pnlPagadorItau")->setVisible(false);
    MostraTabBanco();
    TF_DetailGrid2::FormShow(Sender);
    db::DataSet& d = Linha();
    Q_Grid->close();
    const std::string formaInicial = texto(d.findField("MODALIDADE_PAGAMENTO"));
    if (formaInicial != "45" && formaInicial != "47" &&
        !core::trim(Controle<ui::data::DBEdit>("DBEdit19")->text()).empty())
        SaidaBancoFornecedor(nullptr);
    for (const char* n : kCodigosBarra)
        if (auto* e = dynamic_cast<ui::CustomEdit*>(Achado(n))) e->setText("");
    for (const char* n : kLeiautes)
        if (auto* g = dynamic_cast<ui::RadioGroup*>(Achado(n))) g->setItemIndex(0);
    // The Bradesco PagFor tab arranges its pages for the stored form without
    // writing it; only a new "01" row still takes its document type.
    const long long bancoFornecedor = inteiro(d.findField("CODIGO_BANCO_FORNECEDOR"));
    const bool insere = d.state() == db::DataSetState::Insert;
    if (Tab("TabBradesco")->tabVisible()) {
        modalidade_banco::Configuracao c = modalidade_banco::ComboBradescoPagFor(formaInicial, insere, bancoFornecedor);
        // The rules may propose this column, but opening the screen must not change it, so it is
        // taken out before Aplica writes the rest.
        c.colunas.erase("CAMPO_LIVRE");
        Aplica(c);
    }
    // The HSBC tab likewise, writing nothing; a slip form shows its slip bank.
    if (Tab("TabHSBC")->tabVisible()) {
        modalidade_banco::Configuracao c = modalidade_banco::ComboHSBC(formaInicial, insere, bancoFornecedor);
        c.colunas.clear();
        c.passos.clear();
        Aplica(c);
        if ((formaInicial == "30" || formaInicial == "31") && bancoFornecedor > 0) SaidaBancoBoleto();
    }
    // Hidden before the final configuration pass below, so the page does not stay visible just
    // because the last title used it.
    dynamic_cast<ui::TabSheet*>(Achado("TabPix"))->setTabVisible(false);
    if (inteiro(d.findField("CODIGO_BANCO_MODALIDADE")) == 1 && editando(d)) {
        // Banco do Brasil's defaults for the item of its combo that the row's caption names.
        const std::string descricao = texto(d.findField("DESCRICAO_MODALIDADE"));
        // Stays at -1 when no caption equals the row's description. The comparison is exact, so a
        // difference in case or accent also counts as no match.
        int item = -1;
        const auto& itens = modalidade_banco::ItensFormaBancoBrasil();
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (descricao == itens[i].caption) item = static_cast<int>(i);
        Aplica(modalidade_banco::AjustaCamposTributo(item, insere));
    }
    // A second pass, after the tab-specific arrangements above, so that the general rules have the
    // last word on the screen before the account defaults are filled.
    ConfiguraModalidadeBanco();
    if (insere) {
        struct Conta { const char* coluna; const char* doFornecedor; };
        const Conta contas[] = {{"CODIGO_BANCO_FORNECEDOR", "codigo_banco"},
                                {"CONTA_CORRENTE_FORNECEDOR", "conta_corrente_fornecedor"},
                                {"DIGITO_CONTA_FORNECEDOR", "digito_conta_corrente"},
                                {"CODIGO_AGENCIA_FORNECEDOR", "codigo_agencia"},
                                {"DIGITO_AGENCIA_FORNECEDOR", "digito_agencia"}};
        for (const Conta& c : contas) {
            db::Field* f = d.findField(c.coluna);
            // Only columns still Null are filled, so a value that the configuration pass has just
            // put on the row wins over the supplier's register.
            if (!f || !f->isNull()) continue;
            try {
                // The column name is joined into the SQL because a bind can carry only a value; it
                // comes from the fixed table above. One query per column means that a failure
                // costs only that column its default.
                const core::Variant v = valor(std::string("SELECT ") + c.doFornecedor +
                                                  " FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                              {core::Variant(titulo_.fornecedor)});
                if (!v.isNull()) f->setValue(v);
            } catch (const std::exception&) {
                // an account default that cannot be read is left empty
            }
        }
    }
    const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
    // Form 45 pays to a PIX key and form 47 by QR code, so neither keeps bank account data, and
    // each drops the other's column set: 45 clears PIX_QRCODE, 47 clears TIPO_CHAVE and CHAVE_PIX.
    // This comes after the supplier defaults, so a new 45 row loses them again, while a new 47 row
    // is left as it is.
    if (editando(d) && (forma == "45" || (forma == "47" && d.state() == db::DataSetState::Edit))) {
        for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                              "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
            if (db::Field* f = d.findField(c)) f->clear();
        for (const char* c : forma == "45" ? std::vector<const char*>{"PIX_QRCODE"}
                                           : std::vector<const char*>{"TIPO_CHAVE", "CHAVE_PIX"})
            if (db::Field* f = d.findField(c)) f->clear();
    }
    AbreLeitorCodBar();
    // Copying to the supplier is a save of its own: only while this screen may save.
    B_AtualizaCadForn->setEnabled(titulo_.favorecido == 0 && editando(d) && !titulo_.notaEntradaFechada);
    if (titulo_.notaEntradaFechada) TravaNotaFechada();
    // With a registered payee the bank data may not be retyped here: the searches are disabled and
    // the bound edits made read-only.
    if (titulo_.favorecido > 0) {
        for (const char* n : kBuscasBanco)
            if (ui::Control* b = Achado(n)) b->setEnabled(false);
        for (auto& [nome, c] : controles) {
            if (auto* g = dynamic_cast<ui::data::DBRadioGroup*>(c); g && g->dataField() == "TIPO_PESSOA_FAVORECIDO")
                g->setReadOnly(true);
            auto* e = dynamic_cast<ui::data::DBEdit*>(c);
            if (!e) continue;
            // Matching by the bound column and not by control name covers the corresponding edits
            // on the tabs of all banks in one pass.
            const std::string campo = e->dataField();
            if (campo == "CODIGO_BANCO_FORNECEDOR" || campo == "CODIGO_AGENCIA_FORNECEDOR" ||
                campo == "DIGITO_AGENCIA_FORNECEDOR" || campo == "DIGITO_CONTA_FORNECEDOR" ||
                campo == "RAZAO_SOCIAL_FAVORECIDO" || campo == "CONTA_CORRENTE_FORNECEDOR" ||
                campo == "CNPJ_CPF_FAVORECIDO") {
                e->setReadOnly(true);
                e->setColor(ui::clBtnFace);
            }
        }
    }
    NovoCodBanco = static_cast<double>(inteiro(d.findField("CODIGO_BANCO_FORNECEDOR")));
    // Taken last, after all defaults and clearings, so that what the screen wrote by itself does
    // not count as a change made by the user.
    valoresAbertura_ = ValoresDaLinha();
}

std::vector<std::string> TF_Titulo_Pagar_Detalhe_Modalidade::ValoresDaLinha() const {
    std::vector<std::string> v;
    if (!MainTable || !MainTable->active()) return v;
    for (int i = 0; i < MainTable->fieldCount(); ++i) {
        const db::Field& f = MainTable->field(i);
        // Null gets a marker of its own, so that a column going from Null to an empty string, or
        // back, is seen as a change.
        v.push_back(f.isNull() ? std::string("\x01") : f.value().toString());
    }
    return v;
}

// Closing an existing row that nobody changed cancels the edit and skips the base class's closing.
// The short cut needs an Edit state, no pending cached updates and a snapshot; an empty snapshot
// means none was taken, so the base handles it.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    if (MainTable && MainTable->active() && MainTable->state() == db::DataSetState::Edit && !MainTable->updatesPending() &&
        !valoresAbertura_.empty() && ValoresDaLinha() == valoresAbertura_) {
        Cancela();
        return;
    }
    TF_DetailGrid2::FormClose(Sender, Action);
}

// Leaving the paying bank suggests a supplier bank, fetches the payer's name and layout, refuses a
// bank that cannot be used and then rebuilds the tabs. A bank of zero skips all the checks and
// goes straight to MostraTabBanco.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit(ui::Component*) {
    db::DataSet& d = Linha();
    const long long bancoPagador = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    if (bancoPagador != 0) {
        if (editando(d)) {
            // The first of three sources that has a bank wins: the one stored on this modality,
            // the one on the supplier's register, then the lowest code among the active accounts
            // of the supplier's entity.
            const core::Variant achado = valor(
                "SELECT COALESCE((SELECT M.CODIGO_BANCO_FORNECEDOR FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M\n"
                "                  WHERE M.ID_TITULO_PAGAR_MODALIDADE = :2),\n"
                "                (SELECT F.CODIGO_BANCO FROM VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
                "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :1 AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR),\n"
                "                (SELECT MIN(C.CODIGO_BANCO) FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE C,\n"
                "                        VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
                "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :1 AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
                "                    AND C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1)) FROM DUAL",
                {core::Variant(titulo_.sequencial), d.findField("ID_TITULO_PAGAR_MODALIDADE")
                                                        ? d.findField("ID_TITULO_PAGAR_MODALIDADE")->value()
                                                        : core::Variant()});
            db::Field* f = d.findField("CODIGO_BANCO_FORNECEDOR");
            // In Edit the bank found replaces the one on the row; in Insert it only fills an empty
            // column. A new row already at 237 keeps 237 whatever the query returned.
            if (f && !achado.isNull() && (d.state() == db::DataSetState::Edit || f->isNull())) f->setValue(achado);
        }
        const std::vector<core::Variant> b = {core::Variant(bancoPagador)};
        // The remittance condition makes a bank without electronic remittance look like one that
        // does not exist: name and layout both come back Null.
        const char* const filtro = " FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1 AND REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL";
        if (db::Field* nome = d.findField("BANCO_MODALIDADE")) {
            const core::Variant v = valor(std::string("SELECT NOME") + filtro, b);
            if (editando(d)) nome->setValue(v);
        }
        const core::Variant leiaute = valor(std::string("SELECT LEIAUTE_PAGFOR") + filtro, b);
        leiaute_pagfor = leiaute.isNull() ? std::string() : leiaute.toString();
        if (!modalidade_banco::BancoPagadorAceito(leiaute_pagfor)) {
            ui::messageDlg("Banco não Localizado! Por favor, verifique!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            // All tabs are hidden so that no page of the previous bank stays open beside a refused
            // code. The abort below then also prevents MostraTabBanco from showing one.
            for (auto& [nome, tab] : tabs) tab->setTabVisible(false);
            if (DBEdit2->canFocus()) DBEdit2->setFocus();
            core::abort();
        }
    }
    MostraTabBanco();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click(ui::Component*) {
    if (DBEdit2->canFocus()) DBEdit2->setFocus();
    const core::Variant escolhido = PesquisaGlobalUnica(this, SQL_BuscaBancoPagador, 2, true);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BANCO_MODALIDADE").setValue(escolhido);
    // Choosing from the list must have the same effect as typing the code and leaving the edit, so
    // the exit is called directly. If it refuses the bank, its abort also ends this click.
    DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CadastraBancosClick(ui::Component*) {
    ui::Ptr<TF_Banco> lista = ui::make<TF_Banco>(&ui::application());
    F_Banco = lista.get();
    try {
        F_Banco->showModal();
    } catch (...) {
        // The global is reset on both ways out, after an error as well as after a normal close, so
        // that nobody later finds a pointer to a window already freed.
        F_Banco->free();
        F_Banco = nullptr;
        throw;
    }
    F_Banco->free();
    F_Banco = nullptr;
}

// Runs the checks in front of the base class's save. Each refusal ends in an abort, so
// TF_DetailGrid2::Grava is reached only when all of them have passed.
void TF_Titulo_Pagar_Detalhe_Modalidade::Grava() {
    db::DataSet& d = Linha();
    if (texto(d.findField("MODALIDADE_PAGAMENTO")) == "45") VerificaChavePixAoGravar();
    SaidaCodigoBoletoFocado();
    if (inteiro(d.findField("CODIGO_BANCO_MODALIDADE")) == 41) {
        const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
        auto* camara = Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao");
        auto recusa = [](const std::string& t) {
            ui::messageDlgCaption(kCaptionPix, t, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
            core::abort();
        };
        // Only the third item of the clearing group, index 2, is handed over as "009"; any other
        // choice goes as empty text. A result that holds a value carries the reason for refusing.
        if (const Pagar::Verificacao r = Pagar::VerificaCompensacaoPix(camara->itemIndex() == 2 ? "009" : "", forma))
            recusa(r->mensagem);
        if (forma == "45") {
            const std::string tipo = texto(d.findField("TIPO_CHAVE"));
            auto falta = [](const char* campo) {
                return std::string("Atenção: para Forma de Lançamento = ") + kTextoPix + " é obrigatório o campo \"" +
                       campo + "\" prenchido! Por favor verifique";
            };
            if (tipo.empty()) recusa(falta("Tipo PIX"));
            // The key is required only for types 01 to 04. Any other type that is filled in passes
            // without one, as an empty type was already refused just above.
            if ((tipo == "01" || tipo == "02" || tipo == "03" || tipo == "04") &&
                core::trim(texto(d.findField("CHAVE_PIX"))).empty())
                recusa(falta("CHAVE PIX"));
        }
    }
    TF_DetailGrid2::Grava();
}

// For a return the screen posts the row, applies the cached updates and closes by itself, without
// passing through Grava. The PIX key check is therefore called here too.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(ui::Component* Sender) {
    if (titulo_.utilizaDevolucao == 1) {
        VerificaChavePixAoGravar();
        db::DataSet& d = Linha();
        try {
            if (editando(d)) d.post();
            if (MainTable) MainTable->applyUpdates();
        } catch (...) {
            // After a failed post or apply the row is put back in Edit, so the user can correct it
            // and try again. The error is rethrown, which also skips the close below.
            if (!editando(d)) d.edit();
            throw;
        }
        close();
        return;
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick(ui::Component*) {
    if (ui::messageDlg("Confirma a atualização dos dados referente \n a banco, agência e conta-corrente no cadastro do "
                       "fornecedor?",
                       ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    db::DataSet& d = Linha();
    // The paying bank, form and key decide what is copied: the bank account, the PIX key or
    // nothing. The account has its own method and messages; the other two go through the key check
    // first.
    const auto copia = modalidade_banco::CopiaFornecedor(
        inteiro(d.findField("CODIGO_BANCO_MODALIDADE")), texto(d.findField("MODALIDADE_PAGAMENTO")),
        texto(d.findField("TIPO_CHAVE")), texto(d.findField("CHAVE_PIX")));
    const char* const falha = "Não foi possível atualizar os dados no cad. do forncedor!";
    if (copia == modalidade_banco::Copia::Conta) {
        AtualizaBancoFornecedor();
        return;
    }
    VerificaChavePixAoGravar();
    if (copia == modalidade_banco::Copia::Nada) {
        ui::messageDlg(falha, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
    const std::string tipo = texto(d.findField("TIPO_CHAVE")), chave = texto(d.findField("CHAVE_PIX"));
    try {
        // Writes straight to the supplier's record with the values now on the row, whether or not
        // the row itself has been saved.
        executa("UPDATE VELTA_MAT.FORNECEDOR SET TIPO_CHAVE = :1, CHAVE_PIX = :2 WHERE CODIGO_FORNECEDOR = :3",
                {core::Variant(tipo), core::Variant(chave), core::Variant(titulo_.fornecedor)});
        Funcoes::GravaLogAuditoria("fornecedor " + std::to_string(titulo_.fornecedor) + ": chave pix " + tipo + " " +
                                       chave,
                                   "update", "F_Titulo_Pagar_Detalhe_Modalidade");
    } catch (const std::exception&) {
        ui::messageDlg(falha, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaBancoFornecedor() {
    db::DataSet& d = Linha();
    // Keeps the field's own type and passes Null through, so an empty branch or account empties
    // the supplier's as well. The two check digits are sent as text instead.
    auto v = [&d](const char* c) { db::Field* f = d.findField(c); return f ? f->value() : core::Variant(); };
    try {
        executa("UPDATE VELTA_MAT.FORNECEDOR SET CODIGO_BANCO = :1, CODIGO_AGENCIA = :2, DIGITO_AGENCIA = :3,\n"
                "       CONTA_CORRENTE_FORNECEDOR = :4, DIGITO_CONTA_CORRENTE = :5 WHERE CODIGO_FORNECEDOR = :6",
                {v("CODIGO_BANCO_FORNECEDOR"), v("CODIGO_AGENCIA_FORNECEDOR"),
                 core::Variant(texto(d.findField("DIGITO_AGENCIA_FORNECEDOR"))), v("CONTA_CORRENTE_FORNECEDOR"),
                 core::Variant(texto(d.findField("DIGITO_CONTA_FORNECEDOR"))), core::Variant(titulo_.fornecedor)});
        Funcoes::GravaLogAuditoria("fornecedor " + std::to_string(titulo_.fornecedor) + ": banco " +
                                       texto(d.findField("CODIGO_BANCO_FORNECEDOR")) + " agência " +
                                       texto(d.findField("CODIGO_AGENCIA_FORNECEDOR")) + " conta " +
                                       texto(d.findField("CONTA_CORRENTE_FORNECEDOR")),
                                   "update", "F_Titulo_Pagar_Detalhe_Modalidade");
    } catch (const std::exception&) {
        ui::messageDlg("Não foi possível atualizar os dados no cad. do forncedor!", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        // Stops here after a failure, so the confirmation below appears only when both the update
        // and its audit entry went through.
        core::abort();
    }
    ui::messageDlg("Dados atualizados!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}
