/*
 * Maintains the barcode types of banks: each type has an ordered list of fields that tie a column
 * of TITULO_PAGAR_MODALIDADE to a position and a length in the barcode or the typed line. The type
 * screen edits a row supplied by its caller and holds the type's fields in its own query with
 * cached updates; the field screen edits that query's current row through a shared data source.
 * Adding or changing a field saves the type first and reloads the list afterwards. A field name
 * must pass the same check on leaving the edit and before posting. The copy dialog duplicates a
 * type and its fields for another bank in one transaction and needs idTipoCodBarOrigem set
 * beforehand.
 */
#include "U_TipoCodBar.h"

#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal.h"
#include "payables/CadastroBancos.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/transaction.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Copia_Config_Boleto* F_Copia_Config_Boleto = nullptr;

namespace {

using construcao::CampoLigado;
using construcao::Rotulo;

// An altura of 0 leaves the height alone, which suits panels aligned to Client, as they take
// whatever space is left.
ui::Panel* painel(ui::Component* dono, ui::WinControl* pai, const std::string& nome, ui::Align a, int altura) {
    auto* p = construcao::Cria<ui::Panel>(dono, pai, nome);
    p->setAlign(a);
    if (altura) p->setHeight(altura);
    p->setCaption("");
    p->setBevelOuter(ui::BevelCut::None);
    return p;
}

// Insert counts as well as Edit, so a new row is treated like a changed one. A closed or merely
// browsed dataset gives false.
bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}

// resultado is the position, counted from 1, of the column whose value is returned: the bank
// search lists name and code and passes 2 to get the code. Callers take a null as nothing chosen.
core::Variant escolhe(ui::Component* dono, const std::string& sql, int resultado, bool palavras) {
    return PesquisaGlobalUnica(dono, sql, resultado, palavras);
}

// Shared by the check on leaving the edit and the one before posting, so both refusals read the
// same.
void recusaNomeCampo() { ui::messageDlg("Nome de Campo Inválido!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK); }

} // namespace

// Refuses empty names and protected columns without a query, then asks the Oracle catalog whether
// the table has the column. The comparison is exact and Oracle stores unquoted names in capitals,
// so a name typed in lower case is not found. ALL_TAB_COLUMNS lists only what the connected user
// may access, so a missing grant on the table makes every name invalid.
bool NomeCampoValido(const std::string& nome) {
    if (nome.empty() || Pagar::ColunaProtegidaMapa(nome)) return false;
    db::Query q("Q_Catalogo");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD FROM ALL_TAB_COLUMNS\n"
             " WHERE OWNER = 'VELTA_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE' AND COLUMN_NAME = :NOME");
    q.paramByName("NOME").setValue(nome);
    q.open();
    return q.fieldByName("QTD").asInteger() > 0;
}

// ============================================================== field row

TF_Config_Boleto::TF_Config_Boleto(ui::Component* AOwner, db::DataSource* fonte) : TF_DetailGrid2(AOwner) {
    // The controls are bound to the data source passed in, so this screen has no query of its own
    // and edits whatever row is current there.
    setName("F_Config_Boleto");
    setCaption("Detalhes Pagamento Eletrônico");
    setClientWidth(430);
    setClientHeight(200);
    ui::Panel* p = painel(this, this, "Panel_Campos", ui::Align::Client, 0);
    DBEdit_Ordem = CampoLigado(this, p, "DBEdit_Ordem", "Ordem", fonte, "ORDEM", 8, 6, 60);
    DBEdit_NomeCampo = CampoLigado(this, p, "DBEdit_NomeCampo", "Campo", fonte, "NOME_CAMPO", 76, 6, 300);
    DBEdit_NomeCampo->setCharCase(ui::CharCase::Normal);
    B_PesquisaCampo = construcao::BotaoComDica(this, p, "B_PesquisaCampo", "...", "Pesquisa Proprietário");
    B_PesquisaCampo->setBounds(380, 22, 24, 21);
    DBEdit_Descricao = CampoLigado(this, p, "DBEdit_Descricao", "Descrição", fonte, "DESCRICAO", 8, 50, 396);
    DBEdit_Posicao = CampoLigado(this, p, "DBEdit_Posicao", "Posição", fonte, "POSICAO", 8, 94, 80);
    DBEdit_Tamanho = CampoLigado(this, p, "DBEdit_Tamanho", "Tamanho", fonte, "TAMANHO", 96, 94, 80);
    DBRadioGroup_Tipo = construcao::Cria<ui::data::DBRadioGroup>(this, p, "DBRadioGroup_Tipo", " Tipo ");
    DBRadioGroup_Tipo->setBounds(184, 92, 236, 44);
    DBRadioGroup_Tipo->setColumns(2);
    DBRadioGroup_Tipo->items().add("Código Barra");
    DBRadioGroup_Tipo->items().add("Linha Digitável");
    // Values pair with the captions above by position: "Código Barra" stores 0 and "Linha
    // Digitável" stores 1. Changing one list without the other would give rows the wrong type.
    DBRadioGroup_Tipo->values().add("0");
    DBRadioGroup_Tipo->values().add("1");
    DBRadioGroup_Tipo->setDataSource(fonte);
    DBRadioGroup_Tipo->setDataField("TIPO");
    FirstTabField = DBEdit_NomeCampo;
    B_PesquisaCampo->OnClick = [this](ui::Component*) { PesquisaCampo(); };
    DBEdit_NomeCampo->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) PesquisaCampo();
    };
    DBEdit_NomeCampo->OnExit = [this](ui::Component* s) { DBEdit_NomeCampoExit(s); };
}

void TF_Config_Boleto::FormShow(ui::Component* Sender) {
    // Set before the base FormShow so that it is already in place for whatever the base does with
    // it.
    FirstTabField = DBEdit_NomeCampo;
    TF_DetailGrid2::FormShow(Sender);
}

// The list also offers the protected columns. Choosing one fills the field, but it is then refused
// when the edit is left or the row is posted.
void TF_Config_Boleto::PesquisaCampo() {
    if (!MainTable) return;
    const core::Variant nome = escolhe(this,
                                       "SELECT COLUMN_NAME \"Nome do Campo\" FROM ALL_TAB_COLUMNS\n"
                                       " WHERE OWNER = 'VELTA_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'\n"
                                       " ORDER BY COLUMN_NAME",
                                       1, false);
    // Leaving the search without a choice must not put the row into edit state or clear the name
    // it had.
    if (nome.isNull()) return;
    // A field can be written only while its row is being edited. A row being inserted already is,
    // and is left in that state.
    if (!editando(*MainTable)) MainTable->edit();
    MainTable->fieldByName("NOME_CAMPO").setAsString(nome.toString());
}

// Only warns: the focus moves on and the wrong name stays in the row. What keeps such a name from
// being stored is the beforePost handler of the type screen's query.
void TF_Config_Boleto::DBEdit_NomeCampoExit(ui::Component*) {
    if (!MainTable || !editando(*MainTable)) return;
    const std::string nome = MainTable->fieldByName("NOME_CAMPO").asString();
    if (nome.empty()) return;
    if (!NomeCampoValido(nome)) {
        recusaNomeCampo();
        return;
    }
    db::Field& descricao = MainTable->fieldByName("DESCRICAO");
    // Proposes the column name as the description, but only for a new row whose description is
    // still empty. Existing rows and text already typed are not overwritten.
    if (MainTable->state() == db::DataSetState::Insert && descricao.asString().empty()) descricao.setAsString(nome);
}

// ============================================================== type screen

TF_TipoCodBar::TF_TipoCodBar(ui::Component* AOwner, db::DataSource* fonte) : TF_DetailGrid2(AOwner), fonte_(fonte) {
    setName("F_TipoCodBar");
    setCaption("Tipo de CodBar");
    setClientWidth(600);
    setClientHeight(380);
    ui::Panel* cab = painel(this, this, "Panel_Cabecalho", ui::Align::Top, 48);
    Rotulo(this, cab, "Label_Codigo", "Código", 8, 4, 60);
    DBText_Codigo = construcao::TextoLigado(this, cab, "DBText_Codigo", fonte, "ID_TIPO_CODBAR", 8, 24, 60, 16);
    DBEdit_Descricao = CampoLigado(this, cab, "DBEdit_Descricao", "Descrição", fonte, "DESCRICAO", 76, 4, 400);
    DBCheckBox_Padrao = construcao::Cria<ui::data::DBCheckBox>(this, cab, "DBCheckBox_Padrao", "Padrão");
    DBCheckBox_Padrao->setBounds(488, 22, 100, 17);
    // The box stores 1 or 0. A type made by the copy dialog has NULL here until someone sets it.
    DBCheckBox_Padrao->setValueChecked("1");
    DBCheckBox_Padrao->setValueUnchecked("0");
    DBCheckBox_Padrao->setDataSource(fonte);
    DBCheckBox_Padrao->setDataField("CODIGO_BARRA_PADRAO");
    FirstTabField = DBEdit_Descricao;

    // Built before the grid and the field screen because both are given the data source. The
    // unique_ptr members own the three objects; the public pointers only refer to them.
    q_ = std::make_unique<db::Query>("Q_Config_Boleto");
    Q_Config_Boleto = q_.get();
    framework::NaConexaoModulo(*Q_Config_Boleto);
    // Rows are read from a view, which also supplies the DESCRICAO_TIPO caption used for grouping,
    // so the three statements below write to the CONFIG_BOLETO table instead.
    Q_Config_Boleto->setSql("SELECT * FROM VELTA_FIN.V_CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR\n"
                            " ORDER BY TIPO, ORDEM");
    // With cached updates a posted row waits in memory until the updates are applied, and the
    // UpdateSql statements then write it.
    Q_Config_Boleto->setCachedUpdates(true);
    upd_ = std::make_unique<db::UpdateSql>("Upd_Config_Boleto");
    Upd_Config_Boleto = upd_.get();
    // OLD_ refers to the key as it was read, so the statement finds the stored row whatever the
    // current values are.
    Upd_Config_Boleto->modifySql().setText(
        "UPDATE VELTA_FIN.CONFIG_BOLETO SET ID_TIPO_CODBAR = :ID_TIPO_CODBAR, CODIGO_BANCO = :CODIGO_BANCO,\n"
        "       TIPO = :TIPO, ORDEM = :ORDEM, NOME_CAMPO = :NOME_CAMPO, DESCRICAO = :DESCRICAO,\n"
        "       POSICAO = :POSICAO, TAMANHO = :TAMANHO\n"
        " WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO");
    Upd_Config_Boleto->insertSql().setText(
        "INSERT INTO VELTA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO, TIPO, ORDEM,\n"
        "       NOME_CAMPO, DESCRICAO, POSICAO, TAMANHO)\n"
        "VALUES (:SEQUENCIAL_CONFIG_BOLETO, :ID_TIPO_CODBAR, :CODIGO_BANCO, :TIPO, :ORDEM, :NOME_CAMPO, :DESCRICAO,\n"
        "        :POSICAO, :TAMANHO)");
    Upd_Config_Boleto->deleteSql().setText(
        "DELETE FROM VELTA_FIN.CONFIG_BOLETO WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO");
    Upd_Config_Boleto->setDataSet(Q_Config_Boleto);
    ds_ = std::make_unique<db::DataSource>("DS_Config_Boleto", Q_Config_Boleto);
    DS_Config_Boleto = ds_.get();
    // Prepares each new field row with its key, its type and a proposed order, before the user
    // sees it on the field screen.
    Q_Config_Boleto->afterInsert = [this](db::DataSet& d) {
        const core::Variant tipo = fonte_->dataSet()->fieldByName("ID_TIPO_CODBAR").value();
        // Reads the existing orders with a separate query because moving through the main one
        // would leave the row being inserted. It sees stored rows only, not those still waiting in
        // the cache.
        db::Query q("Q_Ordens");
        framework::NaConexaoModulo(q);
        q.setSql("SELECT TIPO, ORDEM FROM VELTA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :TIPO");
        q.paramByName("TIPO").setValue(tipo);
        q.open();
        std::vector<Pagar::OrdemCampo> linhas;
        for (q.first(); !q.eof(); q.next())
            linhas.push_back({q.fieldByName("TIPO").asInteger(), q.fieldByName("ORDEM").asInteger()});
        // The key is drawn as soon as the row is inserted, so cancelling the row leaves a gap in
        // the sequence.
        d.fieldByName("SEQUENCIAL_CONFIG_BOLETO")
            .setAsLargeInt(static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_CONFIG_BOLETO")));
        d.fieldByName("ID_TIPO_CODBAR").setValue(tipo);
        // New fields start as 0, the barcode; the user can switch to the typed line on the field
        // screen.
        d.fieldByName("TIPO").setAsInteger(0);
        d.fieldByName("ORDEM").setAsInteger(Pagar::ProximaOrdemCampo(linhas));
    };
    // The check that cannot be skipped: it runs for each post, also when the name edit was never
    // left or its warning was ignored. The abort stops the post, so the row stays open for
    // correction.
    Q_Config_Boleto->beforePost = [](db::DataSet& d) {
        if (!NomeCampoValido(d.fieldByName("NOME_CAMPO").asString())) {
            recusaNomeCampo();
            core::abort();
        }
    };

    ui::Panel* barra = painel(this, this, "Panel_Botoes", ui::Align::Top, 32);
    // The buttons share one handler, which tells them apart by Sender. This is why the double
    // click on the grid passes B_Modifica.
    auto botao = [this, barra](const char* nome, const char* caption, int x) {
        auto* b = construcao::Botao(this, barra, nome, caption);
        b->setBounds(x, 4, 80, 24);
        b->OnClick = [this](ui::Component* s) { ChamaCadastroConfigBoleto(s); };
        return b;
    };
    B_Adiciona = botao("B_Adiciona", "&Adiciona", 4);
    B_Modifica = botao("B_Modifica", "&Modifica", 88);
    B_Exclui = botao("B_Exclui", "&Exclui", 172);
    Grid_Campos = construcao::Cria<ui::data::Grid>(this, this, "Grid_Campos");
    Grid_Campos->setAlign(ui::Align::Client);
    TV_Campos = Grid_Campos->createView<ui::data::GridDBTableView>("TV_Campos");
    TV_Campos->setDataSource(DS_Config_Boleto);
    ui::data::TableViewOptions o = TV_Campos->options();
    // options() is read into a local copy, so the change takes effect only through setOptions.
    o.groupByBox = false;
    TV_Campos->setOptions(o);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"DESCRICAO_TIPO", "Tipo", 100}, {"ORDEM", "Ordem", 50},          {"NOME_CAMPO", "Campo", 180},
                   {"DESCRICAO", "Descrição Campo", 180}, {"POSICAO", "Posição", 60}, {"TAMANHO", "Tamanho", 60}};
    for (const auto& c : colunas) {
        ui::data::GridColumn* col = TV_Campos->createColumn(std::string("TV_Campos") + c.campo);
        col->setFieldName(c.campo);
        col->setCaption(c.titulo);
        col->setWidth(c.largura);
        // Cells are read-only so that rows change only through the field screen, opened by the
        // buttons or a double click.
        col->setEditing(false);
        // Groups the rows by type, which fits the query's order of TIPO first and ORDEM within it.
        if (std::string(c.campo) == "DESCRICAO_TIPO") col->setGroupIndex(0);
    }
    TV_Campos->OnCellDblClick = [this](ui::data::GridDBTableView*, int, ui::data::GridColumn*) {
        ChamaCadastroConfigBoleto(B_Modifica);
    };
    F_Config_Boleto = ui::make<TF_Config_Boleto>(this, DS_Config_Boleto);
}

// Members are destroyed before the base class. Without this call the grid and the field screen
// would outlive the query and data source they are bound to.
TF_TipoCodBar::~TF_TipoCodBar() { destroyComponents(); }

// Reloads the fields of the caller's current type. Reopening loses the current row, so a caller
// that needs it must remember its key and locate it again.
void TF_TipoCodBar::AbreCampos() {
    Q_Config_Boleto->close();
    Q_Config_Boleto->paramByName("ID_TIPO_CODBAR").setValue(fonte_->dataSet()->fieldByName("ID_TIPO_CODBAR").value());
    Q_Config_Boleto->open();
    if (!Q_Config_Boleto->isEmpty()) TV_Campos->fullExpand();
}

void TF_TipoCodBar::FormShow(ui::Component* Sender) {
    TF_DetailGrid2::FormShow(Sender);
    AbreCampos();
}

// For adding and changing, the order is: save the type, put it back into edit, open the field
// screen, reload, return to the remembered row. Deleting takes a shorter path that neither saves
// the type nor reloads the list.
void TF_TipoCodBar::ChamaCadastroConfigBoleto(ui::Component* Sender) {
    if (!MainTable) return;
    if (Sender == B_Exclui) {
        if (Q_Config_Boleto->isEmpty()) return;
        F_Config_Boleto->ExcluiRegistro(Q_Config_Boleto);
        // The type goes back into edit here too, so its screen can still be changed and saved
        // after the deletion.
        if (MainTable->state() == db::DataSetState::Browse) MainTable->edit();
        return;
    }
    // Saves the type before its fields are touched, so a new type has its row stored before a
    // field refers to it. If a required value is missing, Grava aborts and the field screen does
    // not open.
    if (editando(*MainTable)) {
        Grava();
        AbreCampos();
    }
    if (MainTable->state() == db::DataSetState::Browse) MainTable->edit();
    // Taken before the field screen opens, because the reload loses the position. It is null for
    // an empty list. After an addition the list returns to the row that was current before, not to
    // the new one.
    const core::Variant lembrado =
        Q_Config_Boleto->isEmpty() ? core::Variant() : Q_Config_Boleto->fieldByName("SEQUENCIAL_CONFIG_BOLETO").value();
    if (Sender == B_Adiciona) F_Config_Boleto->NovoRegistro(Q_Config_Boleto);
    else if (!Q_Config_Boleto->isEmpty()) F_Config_Boleto->AlteraRegistro(Q_Config_Boleto);
    AbreCampos();
    if (!lembrado.isNull()) Q_Config_Boleto->locate("SEQUENCIAL_CONFIG_BOLETO", lembrado);
}

// The exit handling comes first so that the check sees any value it writes. An empty required
// column aborts the method before the base class saves.
void TF_TipoCodBar::Grava() {
    ExecutaOnExit();
    if (MainTable) VerificaCamposObrigatorios(*this, *MainTable, Pagar::CamposObrigatoriosTipoCodBar());
    TF_DetailGrid2::Grava();
}

// Stops at the first empty column, so the user gets one message at a time in the order of campos.
// A row that is not being edited passes unchecked, since there is nothing to save.
void VerificaCamposObrigatorios(ui::Form& tela, db::DataSet& linha, const std::vector<Pagar::CampoObrigatorio>& campos) {
    if (!linha.active() || !linha.isEditing()) return;
    for (const Pagar::CampoObrigatorio& c : campos) {
        const db::Field* f = linha.findField(c.coluna);
        // A column that the dataset does not have is skipped rather than reported as empty.
        if (!f || !Pagar::CampoVazio(f->value())) continue;
        ui::messageDlg(Pagar::MensagemCampoObrigatorio(c.rotulo), ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        for (ui::Component* comp : tela.components()) {
            auto* e = dynamic_cast<ui::data::DBEdit*>(comp);
            // The dataset is compared as well as the column name, because names such as DESCRICAO
            // occur in both the type and its fields and the focus must go to the edit of the row
            // checked.
            if (!e || !ui::sameName(e->dataField(), c.coluna) || !e->dataSource() || e->dataSource()->dataSet() != &linha)
                continue;
            // A hidden or disabled edit cannot take the focus; the save is still aborted below, as
            // it is when no edit is bound to the column.
            if (e->canFocus()) e->setFocus();
            break;
        }
        core::abort();
    }
}

// ============================================================== copy dialog

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Copia_Config_Boleto");
    setCaption("Copiar Configuração do Boleto de um Banco para Outro");
    setClientWidth(460);
    setClientHeight(170);
    // Only the button bar is needed, but a structured binding has to name all its parts. The casts
    // to void avoid warnings about the unused ones.
    auto [pn, linha, topo, barra] = construcao::BarraDialogo(*this);
    (void)pn;
    (void)linha;
    (void)topo;
    B_OK = construcao::Botao(this, barra, "B_OK", "&OK");
    B_Cancela = construcao::Botao(this, barra, "B_Cancela", "&Cancela");
    B_OK->OnClick = [this](ui::Component* s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](ui::Component*) { setModalResult(ui::mrCancel); };
    ui::Panel* p = painel(this, this, "Panel_Campos", ui::Align::Client, 0);
    Rotulo(this, p, "Label_Banco", "Banco Origem", 8, 8, 100);
    Label_BancoOrigem = Rotulo(this, p, "Label_BancoOrigem", "", 112, 8, 340);
    Rotulo(this, p, "Label_Tipo", "Tipo Origem", 8, 28, 100);
    Label_TipoOrigem = Rotulo(this, p, "Label_TipoOrigem", "", 112, 28, 340);
    Rotulo(this, p, "Label_Destino", "Banco Destino", 8, 54, 100);
    E_BancoDestino = construcao::Cria<ui::Edit>(this, p, "E_BancoDestino");
    E_BancoDestino->setBounds(8, 70, 80, 21);
    E_BancoDestino->setTabStop(true);
    B_PesquisaBanco = construcao::Botao(this, p, "B_PesquisaBanco", "...");
    B_PesquisaBanco->setBounds(92, 70, 24, 21);
    Label_NomeDestino = Rotulo(this, p, "Label_NomeDestino", "", 124, 74, 328);
    // Setting the key to 0 drops it, leaving digits and backspace. Pasted text does not come
    // through here one key at a time, so codigoDigitado checks the whole text again.
    E_BancoDestino->OnKeyPress = [](ui::Component*, ui::KeyChar& k) {
        if (k != '\b' && (k < '0' || k > '9')) k = 0;
    };
    E_BancoDestino->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) PesquisaBanco();
    };
    E_BancoDestino->OnExit = [this](ui::Component* s) { E_BancoDestinoExit(s); };
    B_PesquisaBanco->OnClick = [this](ui::Component*) { PesquisaBanco(); };
}

namespace {

// Returns 0 for anything that is not a usable code: empty text, a character other than a digit, or
// more than 9 digits. The limit keeps stoi in range: 999999999 fits a 32-bit int while 9999999999
// would make it throw. Leading zeros are dropped, so "033" gives 33.
int codigoDigitado(const std::string& texto) {
    if (texto.empty() || texto.size() > 9) return 0;
    for (char c : texto)
        if (c < '0' || c > '9') return 0;
    return std::stoi(texto);
}

} // namespace

// Shows the name for the code typed. An unusable code clears the label without a lookup, so the
// name of an earlier bank does not stay beside it.
void TF_Copia_Config_Boleto::E_BancoDestinoExit(ui::Component*) {
    const int codigo = codigoDigitado(E_BancoDestino->text());
    Label_NomeDestino->setCaption(
        codigo == 0 ? std::string()
                    : Funcoes::BuscaCampo("VELTA_FIN.BANCO", "NOME", "CODIGO_BANCO", "", codigo).toString());
}

void TF_Copia_Config_Boleto::PesquisaBanco() {
    const core::Variant codigo =
        escolhe(this, "SELECT NOME \"Nome\", CODIGO_BANCO \"Código\" FROM VELTA_FIN.BANCO ORDER BY NOME", 2, true);
    if (codigo.isNull()) return;
    E_BancoDestino->setText(codigo.toString());
    // Setting the text from code does not leave the edit, so the name is refreshed by calling the
    // exit handler directly.
    E_BancoDestinoExit(E_BancoDestino);
}

// Copies the type and its fields as a unit: an error at any row undoes them all, is reported here
// and gives false. Without the module's connection it returns false with no message.
bool TF_Copia_Config_Boleto::Copia(int bancoDestino) {
    db::Database* base = db::Database::find(framework::kConexaoModulo);
    if (!base) return false;
    db::Transaction transacao(*base);
    try {
        db::Query origem("Q_Origem");
        framework::NaConexaoModulo(origem);
        origem.setSql("SELECT DESCRICAO FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :TIPO");
        origem.paramByName("TIPO").setValue(idTipoCodBarOrigem);
        origem.open();
        if (!origem.isEmpty()) {
            // Drawn before the insert because the new type's key is needed again in each copied
            // field row.
            const long long novo = static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_TIPO_CODBAR"));
            db::Query tipo("Q_NovoTipo");
            framework::NaConexaoModulo(tipo);
            // CODIGO_BARRA_PADRAO is left NULL, so a copy is not marked as the default even when
            // its source was.
            tipo.setSql("INSERT INTO VELTA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)\n"
                        "VALUES (:ID, :BANCO, :DESCRICAO, NULL)");
            tipo.paramByName("ID").setValue(novo);
            tipo.paramByName("BANCO").setValue(bancoDestino);
            tipo.paramByName("DESCRICAO").setValue(origem.fieldByName("DESCRICAO").value());
            tipo.execSQL();
            db::Query campos("Q_CamposOrigem");
            framework::NaConexaoModulo(campos);
            // Reading in key order gives the copies ascending keys in the same sequence as the
            // originals.
            campos.setSql("SELECT ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO FROM VELTA_FIN.CONFIG_BOLETO\n"
                          " WHERE ID_TIPO_CODBAR = :TIPO ORDER BY SEQUENCIAL_CONFIG_BOLETO");
            campos.paramByName("TIPO").setValue(idTipoCodBarOrigem);
            campos.open();
            db::Query insere("Q_NovoCampo");
            framework::NaConexaoModulo(insere);
            // Two parameters look alike: :TIPO is the key of the new type, while :TIPO_CODIGO
            // fills the TIPO column, 0 for barcode or 1 for typed line. Swapping them would attach
            // the fields to the wrong type.
            insere.setSql("INSERT INTO VELTA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO,\n"
                          "       ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO)\n"
                          "VALUES (:SEQ, :TIPO, :BANCO, :ORDEM, :DESCRICAO, :NOME_CAMPO, :POSICAO, :TAMANHO, :TIPO_CODIGO)");
            for (campos.first(); !campos.eof(); campos.next()) {
                insere.paramByName("SEQ").setValue(
                    static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_CONFIG_BOLETO")));
                insere.paramByName("TIPO").setValue(novo);
                insere.paramByName("BANCO").setValue(bancoDestino);
                // These parameters have the same names as the source columns, so one loop can copy
                // them. TIPO is handled apart because its name is already taken by the type's key.
                for (const char* c : {"ORDEM", "DESCRICAO", "NOME_CAMPO", "POSICAO", "TAMANHO"})
                    insere.paramByName(c).setValue(campos.fieldByName(c).value());
                insere.paramByName("TIPO_CODIGO").setValue(campos.fieldByName("TIPO").value());
                insere.execSQL();
            }
        }
        transacao.commit();
        return true;
    } catch (const std::exception& e) {
        // The rollback comes before the message, so the transaction and its locks do not stay open
        // while the dialog waits for the user.
        transacao.rollback();
        ui::messageDlgCaption(".:: Advertência ::.",
                              std::string("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + e.what(),
                              ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return false;
    }
}

void TF_Copia_Config_Boleto::B_OKClick(ui::Component*) {
    // Kept as typed so that the warning can quote exactly what the user entered, even when it is
    // not a number.
    const std::string texto = E_BancoDestino->text();
    const int destino = codigoDigitado(texto);
    // The test for 0 comes first, so the bank table is queried only for a usable code.
    if (destino == 0 || Funcoes::BuscaCampo("VELTA_FIN.BANCO", "CODIGO_BANCO", "CODIGO_BANCO", "", destino).isNull())
        ui::messageDlgCaption(".:: Advertência ::.",
                              "Banco Destino informado (" + texto + ") não encontrado !\nInforme um Banco válido!",
                              ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    else
        Copia(destino);
    setModalResult(ui::mrOk);
}
