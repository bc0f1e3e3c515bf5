/*
 * Builds the bank registry: a list of banks, a detail screen with five tabs, and small dialogs
 * that place the printed elements of a cheque. The list owns the bank query and its data source,
 * and the detail screen is bound to that same source, so both work on one current row. The detail
 * screen owns three more queries, filtered by the bank's code, for bar-code types, statement texts
 * and financial products; they are reopened when it is shown. Adding a dependent row first saves
 * the bank, because the row carries the bank's code.
 */
#include "U_Banco.h"

#include "U_TipoCodBar.h"
#include "framework/CamposLinha.h"
#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "framework/Direitos.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal5.h"
#include "payables/CadastroBancos.h"
#include "core/errors.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

// Points to the open list screen; the destructor of TF_Banco clears it, so it must be tested for
// null before use.
TF_Banco* F_Banco = nullptr;

namespace banco_sql {

// The outer join keeps banks that have no current account. The two account columns are for reading
// only: they are missing from colunasGravadas, so no statement built below writes them.
const char* const SQL_Banco =
    "SELECT B.*, C.NUMERO_CONTA, C.NOME_CONTA_CORRENTE\n"
    "  FROM VELTA_FIN.BANCO B\n"
    "  LEFT OUTER JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n"
    " ORDER BY B.CODIGO_BANCO";

namespace {

// The columns this registry writes; the others of the row are kept elsewhere.
std::vector<std::string> colunasGravadas() {
    // One list feeds both the insert and the update, so a column added here is written by both. A
    // name must also be a column of SQL_Banco, since the parameters take their values from the
    // row.
    std::vector<std::string> c = {"CODIGO_BANCO", "NOME", "HOME_PAGE", "QUANTIDADE_LINHAS", "LARGURA",
                                  "IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES"};
    // Each element gives four columns. For VALOR these are LINHA_VALOR, COLUNA_VALOR,
    // COLUNA_VALOR_CHEQUE2 and COLUNA_VALOR_CHEQUE3: the row is shared, while the column differs
    // per cheque.
    for (const char* elemento : {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO"}) {
        const std::string e = elemento;
        for (const std::string& n : {"LINHA_" + e, "COLUNA_" + e, "COLUNA_" + e + "_CHEQUE2", "COLUNA_" + e + "_CHEQUE3"})
            c.push_back(n);
    }
    for (const char* n : {"TAXA", "ENDERECO", "CIDADE", "CEP", "SEQUENCIAL_CONTA_GARANTIDA", "INCIDE_FLUXO",
                          "SEQUENCIAL_CONTA_COBRANCA", "DIGITO_IMPRESSORA_CHEQUE", "BANCO_CORRESPONDENTE",
                          "REMESSA_PAGAMENTO_ELETRONICO", "RETORNO_PAGAMENTO_ELETRONICO", "TIPO_NUMERACAO_BOLETO",
                          "NUMERO_DOCUMENTO_BOLETO", "COLUNA_VENCIMENTO", "LINHA_VENCIMENTO", "DESCRICAO_VENCIMENTO",
                          "ANO_QUANTIDADE_CASAS", "LEIAUTE_PAGFOR", "CODIGO_ISPB", "VERSAO_LEIAUTE_ARQUIVO_PAGFOR",
                          "DENSIDADE_GRAVACAO_PAGFOR", "NUMERO_INICIAL_REMESSA_PAGFOR"})
        c.push_back(n);
    return c;
}

} // namespace

// Builds the three statements from the same column list in one pass, so that the names and values
// of the insert stay in the same order. For the second column, NOME, the loop appends "NOME =
// :NOME" to the update, "NOME" to the names and ":NOME" to the values.
void PreparaUpdateBanco(db::UpdateSql& upd) {
    const std::vector<std::string> colunas = colunasGravadas();
    std::string sets, nomes, valores;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        // The separator goes in front of every column but the first, so that no comma is left
        // dangling at the end.
        const std::string sep = i ? ",\n       " : "";
        const std::string& c = colunas[i];
        // An empty first remittance number is stored as 1.
        const std::string valor =
            c == "NUMERO_INICIAL_REMESSA_PAGFOR" ? "NVL(:" + c + ", 1)" : ":" + c;
        sets += sep + c + " = " + valor;
        nomes += (i ? ", " : "") + c;
        valores += (i ? ", " : "") + valor;
    }
    // CODIGO_BANCO is itself among the columns set, so the row must be found by the code it had
    // when read. The OLD_ parameter carries that earlier value; with the plain one, a changed code
    // would match no row or another bank.
    upd.modifySql().setText("UPDATE VELTA_FIN.BANCO\n   SET " + sets + "\n WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
    upd.insertSql().setText("INSERT INTO VELTA_FIN.BANCO (" + nomes + ")\nVALUES (" + valores + ")");
    upd.deleteSql().setText("DELETE FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
}

} // namespace banco_sql

namespace {

using construcao::CampoLigado;
using construcao::Rotulo;
using construcao::TextoLigado;

// Sets the height to 24 for all buttons made here. The lookup buttons beside the edits pass a
// width of 22 instead of the default 80.
ui::SpeedButton* botao(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& caption,
                       int x, int y, int largura = 80) {
    auto* b = construcao::Botao(dono, pai, nome, caption);
    b->setBounds(x, y, largura, 24);
    return b;
}

// A panel of command buttons over a read-only grid, both on `pai`.
ui::data::DBGrid* gradeComBotoes(ui::Component* dono, ui::WinControl* pai, const std::string& nome,
                                 db::DataSource* fonte, ui::Panel*& barra) {
    // The panel is handed back through the reference, because the caller puts its buttons on it.
    // It is docked at the top and the grid fills what is left of the page.
    barra = construcao::Cria<ui::Panel>(dono, pai, "Panel_" + nome);
    barra->setAlign(ui::Align::Top);
    barra->setHeight(32);
    barra->setCaption("");
    barra->setBevelOuter(ui::BevelCut::None);
    auto* g = construcao::Cria<ui::data::DBGrid>(dono, pai, nome);
    g->setAlign(ui::Align::Client);
    g->setDataSource(fonte);
    // Rows are changed through the detail forms and buttons, not typed in the grid, so the checks
    // made there are not bypassed.
    g->setReadOnly(true);
    return g;
}

// Makes a query on the module's connection with cached updates: a post stays in memory until
// applyUpdates sends it through the UpdateSql object tied to the data set. The caller owns the
// result and must keep it alive as long as a data source or grid uses it.
std::unique_ptr<db::Query> consulta(const char* nome, const std::string& sql) {
    auto q = std::make_unique<db::Query>(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    q->setCachedUpdates(true);
    return q;
}

// Covers both changing an existing row and adding a new one; handlers ask this before they write
// to fields, as a row in browse state does not take values.
bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}

using campos::inteiro;

} // namespace

// ============================================================== statement row

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(ui::Component* AOwner, db::DataSource* fonte)
    : TF_DetailGrid2(AOwner) {
    // Both history codes sit on one form and share their code: the letter 'C' or 'D' passed to
    // SaiHistorico and PesquisaHistorico picks the credit or the debit fields. The description
    // texts beside the codes come from joined columns of the query and are refreshed by
    // SaiHistorico.
    setName("F_Banco_Detalhe_Extrato_Bancario");
    setCaption("Banco Extrato Bancário");
    setClientWidth(470);
    setClientHeight(250);
    auto* p = construcao::Cria<ui::Panel>(this, this, "Panel_Campos");
    p->setAlign(ui::Align::Client);
    p->setCaption("");
    p->setBevelOuter(ui::BevelCut::None);
    DBEdit_Descricao =
        CampoLigado(this, p, "DBEdit_Descricao", "Descrição", fonte, "HISTORICO_CORRESPONDENTE", 8, 6, 450);
    DBEdit_Descricao->setCharCase(ui::CharCase::UpperCase);
    DBEdit_Credito = CampoLigado(this, p, "DBEdit_Credito", "Histórico Bancário Crédito", fonte,
                                 "CODIGO_HISTORICO_BANCARIO", 8, 50, 90);
    B_PesquisaCredito = botao(this, p, "B_PesquisaCredito", "...", 100, 66, 22);
    DBText_DescCredito = TextoLigado(this, p, "DBText_DescCredito", fonte, "DESC_HIST_CRE", 128, 69, 330, 16);
    DBEdit_Debito = CampoLigado(this, p, "DBEdit_Debito", "Histórico Bancário Débito", fonte,
                                "CODIGO_HISTORICO_BANCARIO_DEB", 8, 94, 90);
    B_PesquisaDebito = botao(this, p, "B_PesquisaDebito", "...", 100, 110, 22);
    DBText_DescDebito = TextoLigado(this, p, "DBText_DescDebito", fonte, "DESC_HIST_DEB", 128, 113, 330, 16);
    DBCheckBox_Atualiza = construcao::Cria<ui::data::DBCheckBox>(this, p, "DBCheckBox_Atualiza", "Atualiza Extrato");
    DBCheckBox_Atualiza->setBounds(8, 146, 140, 17);
    // The checked and unchecked values must match what the column stores; new rows get 1 from the
    // afterInsert handler in TF_Banco_Detalhe.
    DBCheckBox_Atualiza->setValueChecked("1");
    DBCheckBox_Atualiza->setValueUnchecked("0");
    DBCheckBox_Atualiza->setDataSource(fonte);
    DBCheckBox_Atualiza->setDataField("ATUALIZA_EXTRATO");
    DBRadioGroup_Forma = construcao::Cria<ui::data::DBRadioGroup>(this, p, "DBRadioGroup_Forma", "Forma Busca");
    DBRadioGroup_Forma->setBounds(160, 138, 298, 44);
    DBRadioGroup_Forma->setColumns(2);
    DBRadioGroup_Forma->items().add("Texto Exato");
    DBRadioGroup_Forma->items().add("Texto Iniciado Por");
    // The values run parallel to the items, by position: "Texto Exato" is stored as 0 and "Texto
    // Iniciado Por" as 1. Reordering one list without the other would change the meaning of stored
    // rows.
    DBRadioGroup_Forma->values().add("0");
    DBRadioGroup_Forma->values().add("1");
    DBRadioGroup_Forma->setDataSource(fonte);
    DBRadioGroup_Forma->setDataField("FORMA_BUSCA_HIST_BANCARIO");
    FirstTabField = DBEdit_Descricao;

    DBEdit_Credito->OnExit = [this](ui::Component*) { SaiHistorico('C'); };
    DBEdit_Debito->OnExit = [this](ui::Component*) { SaiHistorico('D'); };
    B_PesquisaCredito->OnClick = [this](ui::Component*) { PesquisaHistorico('C'); };
    B_PesquisaDebito->OnClick = [this](ui::Component*) { PesquisaHistorico('D'); };
    // The edit is captured by value, since the loop variable is gone when the key is pressed. F3
    // does the same as the button next to the field.
    for (ui::data::DBEdit* e : {DBEdit_Credito, DBEdit_Debito})
        e->OnKeyDown = [this, e](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k == ui::VK_F3) PesquisaHistorico(e == DBEdit_Credito ? 'C' : 'D');
        };
}

void TF_Banco_Detalhe_Extrato_Bancario::FormShow(ui::Component* Sender) {
    TF_DetailGrid2::FormShow(Sender);
    if (DBEdit_Descricao->canFocus()) DBEdit_Descricao->setFocus();
}

void TF_Banco_Detalhe_Extrato_Bancario::B_NovoClick(ui::Component* Sender) {
    TF_DetailGrid2::B_NovoClick(Sender);
    if (DBEdit_Descricao->canFocus()) DBEdit_Descricao->setFocus();
}

// Checks the code typed for one side and fills in its description. An empty code clears the
// description and is accepted; an unknown code, or one of the other type, is refused with a
// message and the focus goes back to the edit. PesquisaHistorico also calls it, so a picked code
// passes the same check.
void TF_Banco_Detalhe_Extrato_Bancario::SaiHistorico(char tipo) {
    if (!MainTable || !editando(*MainTable)) return;
    const bool credito = tipo == 'C';
    db::Field& codigo = MainTable->fieldByName(credito ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB");
    db::Field& descricao = MainTable->fieldByName(credito ? "DESC_HIST_CRE" : "DESC_HIST_DEB");
    ui::data::DBEdit* edit = credito ? DBEdit_Credito : DBEdit_Debito;
    // Moves the typed text into the field first; otherwise the lines below would test the value
    // from before the typing.
    edit->updateRecord();
    if (codigo.isNull() || codigo.asString().empty()) {
        descricao.setValue(core::Variant());
        return;
    }
    // The outer join still returns a history whose movement type is missing. Such a row gets past
    // the isEmpty test and is then refused by the type test, because its TIPO matches neither
    // letter.
    std::unique_ptr<db::Query> q = std::make_unique<db::Query>("Q_Historico");
    framework::NaConexaoModulo(*q);
    q->setSql("SELECT H.DESCRICAO, E.TIPO FROM VELTA_FIN.HISTORICO_BANCARIO H\n"
              "  LEFT OUTER JOIN VELTA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO\n"
              " WHERE H.CODIGO_HISTORICO_BANCARIO = :CODIGO");
    q->paramByName("CODIGO").setValue(codigo.value());
    q->open();
    // The code after a call to recusa relies on core::abort not returning: with an empty result
    // there would be no row from which to read TIPO.
    auto recusa = [&](const std::string& texto) {
        ui::messageDlg(texto, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        if (edit->canFocus()) edit->setFocus();
        core::abort();
    };
    if (q->isEmpty()) recusa("Histórico Bancário Inexistente.");
    // The column holds the same letters that the callers pass, so for a credit code the comparison
    // is with "C".
    if (q->fieldByName("TIPO").asString() != std::string(1, tipo))
        recusa(credito ? "Histórico Bancário não é do tipo 'Crédito'." : "Histórico Bancário não é do tipo 'Débito'.");
    descricao.setAsString(q->fieldByName("DESCRICAO").asString());
}

// Offers the histories of the wanted type only, then stores the chosen code and lets SaiHistorico
// fetch the description. A cancelled search returns null and leaves the row as it was.
void TF_Banco_Detalhe_Extrato_Bancario::PesquisaHistorico(char tipo) {
    if (!MainTable) return;
    const core::Variant escolhido =
        PesquisaGlobalUnica(this,
                            "SELECT H.DESCRICAO, H.CODIGO_HISTORICO_BANCARIO FROM VELTA_FIN.HISTORICO_BANCARIO H,\n"
                            "       VELTA_FIN.ESPECIE_MOVIMENTO E\n"
                            " WHERE E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO AND E.TIPO = :TIPO\n"
                            " ORDER BY H.DESCRICAO",
                            2, true, {{"TIPO", core::Variant(std::string(1, tipo))}});
    if (escolhido.isNull()) return;
    // The lookup may be used while the row is merely shown, so editing is started here. It comes
    // after the null test, so that a cancelled search does not put the row into edit state.
    if (!editando(*MainTable)) MainTable->edit();
    MainTable->fieldByName(tipo == 'C' ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB").setValue(escolhido);
    SaiHistorico(tipo);
}

// ============================================================== cheque dialogs

TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(ui::Component* AOwner, db::DataSource* fonte, const std::string& nome,
                                                 const std::string& caption, const std::string& campoLinha,
                                                 const std::string& campoColuna)
    : ui::Form(AOwner) {
    // Shared frame of the cheque position dialogs: a bar with the exit button and two edits bound
    // to the row and column fields named by the caller. The edits write straight into the bank's
    // current row through the data source passed in, so the dialog has no save or cancel of its
    // own.
    setName(nome);
    setCaption(caption);
    setClientWidth(260);
    setClientHeight(150);
    // The helper returns four parts and only the bar is needed here; the casts to void silence
    // warnings about the other names.
    auto [painel, linha, topo, barra] = construcao::BarraDialogo(*this);
    (void)painel;
    (void)linha;
    (void)topo;
    B_Sair = construcao::Botao(this, barra, "B_Sair", "Sair");
    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };
    // Kept as a member so that derived dialogs can add their own controls below the two edits,
    // which take up the top of the panel.
    corpo_ = construcao::Cria<ui::Panel>(this, this, "Panel_Campos");
    corpo_->setAlign(ui::Align::Client);
    corpo_->setCaption("");
    corpo_->setBevelOuter(ui::BevelCut::None);
    SpinEdit_Linha = CampoLigado(this, corpo_, "SpinEdit_Linha", "Linha", fonte, campoLinha, 8, 6, 80);
    SpinEdit_Coluna = CampoLigado(this, corpo_, "SpinEdit_Coluna", "Coluna", fonte, campoColuna, 100, 6, 80);
    construcao::Liga(OnShow, this, &TF_Detalhe_Banco_Cheque::FormShow);
}

void TF_Detalhe_Banco_Cheque::FormShow(ui::Component*) {
    if (SpinEdit_Linha->canFocus()) SpinEdit_Linha->setFocus();
}

// Takes the focus off the edit before closing, so that leaving the field happens while the form is
// still open and typed text can reach the row.
void TF_Detalhe_Banco_Cheque::B_SairClick(ui::Component*) {
    setActiveControl(nullptr);
    close();
}

// Defines a constructor that passes fixed texts and field names to the base. The form name comes
// from the class name: "TF_Detalhe_Banco_Cheque_Data" has its first three characters replaced by
// "F_", giving "F_Detalhe_Banco_Cheque_Data". A class used with this macro must therefore start
// with "TF_".
#define VELTA_DIALOGO_CHEQUE_DEF(Classe, caption, linha, coluna)                                        \
    Classe::Classe(ui::Component* AOwner, db::DataSource* fonte)                                       \
        : TF_Detalhe_Banco_Cheque(AOwner, fonte, std::string(#Classe).replace(0, 3, "F_"), caption, linha, coluna) {}
VELTA_DIALOGO_CHEQUE_DEF(TF_Detalhe_Banco_Cheque_Valores, "Detalhes do Valor...", "LINHA_VALOR", "COLUNA_VALOR")
VELTA_DIALOGO_CHEQUE_DEF(TF_Detalhe_Banco_Cheque_Extenso, "Detalhes do Extenso 1...", "LINHA_EXTENSO1", "COLUNA_EXTENSO1")
VELTA_DIALOGO_CHEQUE_DEF(TF_Detalhe_Banco_Cheque_Extenso2, "Detalhes do Extenso 2...", "LINHA_EXTENSO2", "COLUNA_EXTENSO2")
VELTA_DIALOGO_CHEQUE_DEF(TF_Detalhe_Banco_Cheque_Nominal, "Detalhes do Nominal...", "LINHA_NOMINAL", "COLUNA_NOMINAL")
VELTA_DIALOGO_CHEQUE_DEF(TF_Detalhe_Banco_Cheque_Data, "Detalhes da Cidade e Data...", "LINHA_DATA", "COLUNA_DATA")
#undef VELTA_DIALOGO_CHEQUE_DEF

TF_Detalhe_Banco_Cheque_Vencimento::TF_Detalhe_Banco_Cheque_Vencimento(ui::Component* AOwner, db::DataSource* fonte)
    : TF_Detalhe_Banco_Cheque(AOwner, fonte, "F_Detalhe_Banco_Cheque_Vencimento", "Detalhes Vencimento",
                              "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO") {
    // Besides its position, the due date has a free text stored with the bank, so this dialog adds
    // one more edit under the two common ones.
    DBEdit_Descricao =
        CampoLigado(this, corpo_, "DBEdit_Descricao", "Descrição", fonte, "DESCRICAO_VENCIMENTO", 8, 50, 244);
}

TF_Detalhe_Banco_Cheque_Ano::TF_Detalhe_Banco_Cheque_Ano(ui::Component* AOwner, db::DataSource* fonte)
    : TF_Detalhe_Banco_Cheque(AOwner, fonte, "F_Detalhe_Banco_Cheque_Ano", "Detalhes do Ano...", "LINHA_ANO",
                              "COLUNA_ANO") {
    // The group gets no choices here; FormShow fills them in from Pagar::OpcoesCasasAno.
    RG_Casas = construcao::Cria<ui::data::DBRadioGroup>(this, corpo_, "RG_Casas", "Qtd. Caracteres");
    RG_Casas->setBounds(8, 50, 244, 44);
    RG_Casas->setColumns(2);
    RG_Casas->setDataSource(fonte);
    RG_Casas->setDataField("ANO_QUANTIDADE_CASAS");
}

// Fills the choices before the base moves the focus. Both lists are cleared first, so showing the
// form again does not double them, and they are filled together so that text and stored value keep
// the same index.
void TF_Detalhe_Banco_Cheque_Ano::FormShow(ui::Component* Sender) {
    RG_Casas->items().clear();
    RG_Casas->values().clear();
    for (const auto& o : Pagar::OpcoesCasasAno()) {
        RG_Casas->items().add(o.texto);
        RG_Casas->values().add(std::to_string(o.valor));
    }
    TF_Detalhe_Banco_Cheque::FormShow(Sender);
}

// ============================================================== bank detail

TF_Banco_Detalhe::TF_Banco_Detalhe(ui::Component* AOwner, db::DataSource* fonte)
    : TF_DetailGrid2(AOwner), fonte_(fonte) {
    // Builds the whole detail screen in code. For each dependent tab the order is query, update
    // statements, data source, grid, buttons and then the edit form, because each step uses the
    // object made before it. The raw pointers are shortcuts to objects held by the unique_ptr
    // members or by the component tree.
    setName("F_Banco_Detalhe");
    setCaption("Detalhes do Banco");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(660);
    setClientHeight(430);

    auto* cab = construcao::Cria<ui::Panel>(this, this, "Panel_Cabecalho");
    cab->setAlign(ui::Align::Top);
    cab->setHeight(48);
    cab->setCaption("");
    cab->setBevelOuter(ui::BevelCut::None);
    DBEdit_Codigo = CampoLigado(this, cab, "DBEdit_Codigo", "Banco", fonte, "CODIGO_BANCO", 8, 4, 70);
    DBEdit_Nome = CampoLigado(this, cab, "DBEdit_Nome", "Nome", fonte, "NOME", 86, 4, 250);
    DBEdit_HomePage = CampoLigado(this, cab, "DBEdit_HomePage", "Página Web", fonte, "HOME_PAGE", 344, 4, 150);
    DBCheckBox_Correspondente =
        construcao::Cria<ui::data::DBCheckBox>(this, cab, "DBCheckBox_Correspondente", "Banco Correspondente");
    DBCheckBox_Correspondente->setBounds(500, 22, 156, 17);
    DBCheckBox_Correspondente->setValueChecked("1");
    DBCheckBox_Correspondente->setValueUnchecked("0");
    DBCheckBox_Correspondente->setDataSource(fonte);
    DBCheckBox_Correspondente->setDataField("BANCO_CORRESPONDENTE");
    // Leaving the code field looks up the name and web page stored for that code.
    DBEdit_Codigo->OnExit = [this](ui::Component* s) { DBEdit_CodigoExit(s); };
    FirstTabField = DBEdit_Codigo;

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    // Ties a page to the member that will point to it, through a pointer to member, so one loop
    // can create the pages and set the members. The order of the table is the order of the tabs.
    struct Pagina {
        ui::TabSheet* TF_Banco_Detalhe::*membro;
        const char* nome;
        const char* caption;
    };
    static const Pagina paginas[] = {
        {&TF_Banco_Detalhe::TS_PagamentoEletronico, "TS_PagamentoEletronico", "Pagamento Eletrônico"},
        {&TF_Banco_Detalhe::TS_Cheque, "TS_Cheque", "Cheque"},
        {&TF_Banco_Detalhe::TS_TipoCodBar, "TS_TipoCodBar", "Tipos de Códigos de Barra"},
        {&TF_Banco_Detalhe::TS_Extrato, "TS_Extrato", "Extrato Bancário"},
        {&TF_Banco_Detalhe::TS_Produtos, "TS_Produtos", "Produtos Financeiros"},
    };
    for (const Pagina& g : paginas) this->*g.membro = construcao::Pagina(this, PageControl1, g.nome, g.caption);

    // Electronic payment.
    ui::TabSheet* pe = TS_PagamentoEletronico;
    DBEdit_Remessa =
        CampoLigado(this, pe, "DBEdit_Remessa", "Gera Remessa", fonte, "REMESSA_PAGAMENTO_ELETRONICO", 8, 8, 300);
    DBEdit_Retorno =
        CampoLigado(this, pe, "DBEdit_Retorno", "Processa Retorno", fonte, "RETORNO_PAGAMENTO_ELETRONICO", 8, 52, 300);
    // These two texts are forced to lower case while typing.
    for (ui::data::DBEdit* e : {DBEdit_Remessa, DBEdit_Retorno}) e->setCharCase(ui::CharCase::LowerCase);
    Rotulo(this, pe, "Label_Leiaute", "Leiaute", 340, 8, 120);
    DBComboBox_Leiaute = construcao::Cria<ui::data::DBComboBox>(this, pe, "DBComboBox_Leiaute");
    DBComboBox_Leiaute->setBounds(340, 24, 120, 21);
    // The choices come from the payables rules, so a new layout is added there and not on this
    // screen.
    for (const std::string& l : Pagar::LeiautesPagamentoEletronico()) DBComboBox_Leiaute->items().add(l);
    DBComboBox_Leiaute->setDataSource(fonte);
    DBComboBox_Leiaute->setDataField("LEIAUTE_PAGFOR");
    DBEdit_Ispb = CampoLigado(this, pe, "DBEdit_Ispb", "Codigo ISPB", fonte, "CODIGO_ISPB", 340, 52, 120);
    DBEdit_Ispb->setMaxLength(8);
    // Filters keys by the current length of the text as well as the character. Setting the key to
    // 0 swallows it. Keys beyond ASCII are passed on as '\0', since cutting them down to a char
    // could turn them into some other character.
    DBEdit_Ispb->OnKeyPress = [this](ui::Component*, ui::KeyChar& k) {
        const char c = k < 128 ? static_cast<char>(k) : '\0';
        if (!Pagar::TeclaIspbAceita(c, DBEdit_Ispb->text().size())) k = 0;
    };
    DBEdit_Versao = CampoLigado(this, pe, "DBEdit_Versao", "Versão Layout Arquivo", fonte,
                                "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", 8, 96, 140);
    DBEdit_Versao->setMaxLength(3);
    DBEdit_Versao->setCharCase(ui::CharCase::LowerCase);
    DBEdit_Densidade = CampoLigado(this, pe, "DBEdit_Densidade", "Densidade Gravação Remessa", fonte,
                                   "DENSIDADE_GRAVACAO_PAGFOR", 156, 96, 176);
    DBEdit_Densidade->setMaxLength(5);
    DBEdit_Densidade->setCharCase(ui::CharCase::LowerCase);
    DBEdit_RemessaInicial = CampoLigado(this, pe, "DBEdit_RemessaInicial", "Número Inícial Remessa", fonte,
                                        "NUMERO_INICIAL_REMESSA_PAGFOR", 340, 96, 140);
    DBEdit_RemessaInicial->setMaxLength(5);
    DBEdit_RemessaInicial->setCharCase(ui::CharCase::UpperCase);

    // Cheque: a drawing whose elements open their position dialogs.
    auto* desenho = construcao::Cria<ui::Panel>(this, TS_Cheque, "Panel_Cheque");
    desenho->setBounds(8, 8, 636, 210);
    desenho->setCaption("");
    desenho->setColor(ui::clWindow);
    // Makes one clickable element of the drawing. The parent is the drawing panel, so the
    // coordinates are relative to it and not to the tab.
    auto elemento = [this, desenho](const char* nome, const char* caption, int x, int y, int largura) {
        auto* b = construcao::Cria<ui::Button>(this, desenho, nome, caption);
        b->setBounds(x, y, largura, 25);
        return b;
    };
    B_Valor = elemento("B_Valor", "&R$ 1.234,78", 500, 10, 120);
    Rotulo(this, desenho, "Label_Pague", "Pague por este cheque", 10, 48, 130);
    B_Extenso1 = elemento("B_Extenso1", "Um mil, duzentos e trinta e quatro reais e setenta e oito", 146, 44, 474);
    B_Extenso2 = elemento("B_Extenso2", "centavos", 10, 76, 610);
    Rotulo(this, desenho, "Label_Nominal", "Nominal a", 10, 112, 70);
    B_Nominal = elemento("B_Nominal", "No&me da Empresa", 86, 108, 534);
    B_Data = elemento("B_Data", "C&idade, Dia de Mês ", 300, 142, 200);
    B_Ano = elemento("B_Ano", "&Ano", 508, 142, 112);
    B_Vencimento = elemento("B_Vencimento", "&Vencimento", 10, 176, 140);
    Rotulo(this, desenho, "Label_Assinatura", "Assinatura", 500, 182, 120);
    ui::TabSheet* ch = TS_Cheque;
    DBEdit_QtdLinhas =
        CampoLigado(this, ch, "DBEdit_QtdLinhas", "Quantidade Linhas", fonte, "QUANTIDADE_LINHAS", 8, 226, 110);
    DBEdit_Largura = CampoLigado(this, ch, "DBEdit_Largura", "Largura", fonte, "LARGURA", 126, 226, 110);
    DBEdit_Digito =
        CampoLigado(this, ch, "DBEdit_Digito", "Digito Impressora", fonte, "DIGITO_IMPRESSORA_CHEQUE", 244, 226, 110);
    DBEdit_QtdCheques =
        CampoLigado(this, ch, "DBEdit_QtdCheques", "Quantidade Cheques", fonte, "QUANTIDADE_CHEQUES", 362, 226, 120);
    // Returns a click handler for a dialog class. The pointer argument is null and never used as
    // an object: it only tells the generic lambda which class to create, which is why the calls
    // below cast nullptr. The dialog is bound to fonte_ and so edits the same bank row as this
    // screen.
    auto dialogo = [this](auto* modelo) {
        using Dialogo = std::remove_pointer_t<decltype(modelo)>;
        return [this](ui::Component*) {
            // Created per press and released afterwards, also when showing fails.
            ui::Ptr<Dialogo> d = ui::make<Dialogo>(this, fonte_);
            try {
                d->showModal();
            } catch (...) {
                d->free();
                throw;
            }
            d->free();
        };
    };
    B_Valor->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Valores*>(nullptr));
    B_Extenso1->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Extenso*>(nullptr));
    B_Extenso2->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Extenso2*>(nullptr));
    B_Nominal->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Nominal*>(nullptr));
    B_Data->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Data*>(nullptr));
    B_Ano->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Ano*>(nullptr));
    B_Vencimento->OnClick = dialogo(static_cast<TF_Detalhe_Banco_Cheque_Vencimento*>(nullptr));

    // Bar-code types.
    qTipo_ = consulta("Q_TipoCodBar",
                      "SELECT ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO FROM VELTA_FIN.TIPO_CODBAR\n"
                      " WHERE CODIGO_BANCO = :CODIGO_BANCO\n ORDER BY ID_TIPO_CODBAR");
    Q_TipoCodBar = qTipo_.get();
    uTipo_ = std::make_unique<db::UpdateSql>("Upd_TipoCodBar");
    Upd_TipoCodBar = uTipo_.get();
    // The standard flag is written like any other column here; that a bank has at most one
    // standard type is checked in the beforePost handler below.
    Upd_TipoCodBar->modifySql().setText(
        "UPDATE VELTA_FIN.TIPO_CODBAR SET CODIGO_BANCO = :CODIGO_BANCO, DESCRICAO = :DESCRICAO,\n"
        "       CODIGO_BARRA_PADRAO = :CODIGO_BARRA_PADRAO WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR");
    Upd_TipoCodBar->insertSql().setText(
        "INSERT INTO VELTA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)\n"
        "VALUES (:ID_TIPO_CODBAR, :CODIGO_BANCO, :DESCRICAO, :CODIGO_BARRA_PADRAO)");
    Upd_TipoCodBar->deleteSql().setText("DELETE FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR");
    Upd_TipoCodBar->setDataSet(Q_TipoCodBar);
    dTipo_ = std::make_unique<db::DataSource>("DS_TipoCodBar", Q_TipoCodBar);
    DS_TipoCodBar = dTipo_.get();
    // Fills what the user does not type. The key must be there before the row is posted, as
    // beforePost passes it to ExisteTipoCodBarPadrao to leave the row itself out of the search. A
    // new type starts as not standard.
    Q_TipoCodBar->afterInsert = [this](db::DataSet& d) {
        d.fieldByName("ID_TIPO_CODBAR").setAsLargeInt(static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_TIPO_CODBAR")));
        d.fieldByName("CODIGO_BANCO").setAsInteger(CodigoBancoAtual());
        d.fieldByName("CODIGO_BARRA_PADRAO").setAsInteger(0);
    };
    // Lets a bank have one standard bar-code type. Rows not marked as standard pass at once; a
    // marked row is refused if another type of the same bank is already marked in the database.
    // The abort stops the post, so the row stays open for correction.
    Q_TipoCodBar->beforePost = [this](db::DataSet& d) {
        if (inteiro(d.findField("CODIGO_BARRA_PADRAO")) != 1) return;
        if (ExisteTipoCodBarPadrao(inteiro(d.findField("CODIGO_BANCO")), d.fieldByName("ID_TIPO_CODBAR").asLargeInt())) {
            ui::messageDlgCaption(".:: Informação ::.",
                                  "Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.",
                                  ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
            core::abort();
        }
        d.fieldByName("CODIGO_BARRA_PADRAO").setAsInteger(1);
    };
    // Reused for the three grids: each call to gradeComBotoes overwrites it. The buttons of one
    // tab must therefore be created before the grid of the next one, or they would land on the
    // wrong panel.
    ui::Panel* barra = nullptr;
    Grid_TipoCodBar = gradeComBotoes(this, TS_TipoCodBar, "Grid_TipoCodBar", DS_TipoCodBar, barra);
    Grid_TipoCodBar->addColumn("ID_TIPO_CODBAR", "Código")->setWidth(70);
    Grid_TipoCodBar->addColumn("DESCRICAO", "Descrição")->setWidth(400);
    B_AdicionaTipo = botao(this, barra, "B_AdicionaTipo", "&Adiciona", 4, 4);
    B_ModificaTipo = botao(this, barra, "B_ModificaTipo", "&Modifica", 88, 4);
    B_ExcluiTipo = botao(this, barra, "B_ExcluiTipo", "&Exclui", 172, 4);
    B_CopiaTipo = botao(this, barra, "B_CopiaTipo", "&Copia", 256, 4);
    auto* legenda = Rotulo(this, barra, "Label_Padrao", "Código de Barra Padrão", 350, 9, 160);
    // Changes a copy of the font and sets it back. The blue matches the colour in which the grid
    // draws the standard type.
    ui::Font azul = legenda->font();
    azul.color = ui::clBlue;
    legenda->setFont(azul);
    // Picks the font colour before the default drawing. The selected row of a focused grid comes
    // first and is white, so that the text stays readable on the highlight; otherwise the standard
    // type is blue and the others black. The test for an open, non-empty query avoids reading a
    // field when there is no row.
    Grid_TipoCodBar->OnDrawColumnCell = [this](ui::Component*, const ui::data::Rect& r, int col, ui::data::Column* c,
                                               ui::data::GridDrawState st) {
        ui::data::Canvas& canvas = Grid_TipoCodBar->canvas();
        if (ui::data::has(st, ui::data::GridDrawState::Selected) && Grid_TipoCodBar->focused())
            canvas.font.color = ui::clWhite;
        else if (Q_TipoCodBar->active() && !Q_TipoCodBar->isEmpty())
            canvas.font.color = inteiro(Q_TipoCodBar->findField("CODIGO_BARRA_PADRAO")) == 1 ? ui::clBlue : ui::clBlack;
        Grid_TipoCodBar->defaultDrawColumnCell(r, col, c, st);
    };
    Grid_TipoCodBar->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OrdenaGridPorColuna(Grid_TipoCodBar, c); };
    B_AdicionaTipo->OnClick = [this](ui::Component*) { AdicionaTipo(); };
    B_ModificaTipo->OnClick = [this](ui::Component*) { ModificaTipo(); };
    B_ExcluiTipo->OnClick = [this](ui::Component*) { ExcluiTipo(); };
    B_CopiaTipo->OnClick = [this](ui::Component*) { CopiaTipo(); };
    // A double click acts as the modify button and so respects its enabled state.
    Grid_TipoCodBar->OnDblClick = [this](ui::Component*) { if (B_ModificaTipo->enabled()) ModificaTipo(); };
    PopupMenu_Tipo = new ui::PopupMenu(this);
    PopupMenu_Tipo->setName("PopupMenu_Tipo");
    // Pairs each menu item with the button it stands for, so the actions are defined once, on the
    // buttons.
    const struct {
        const char* nome;
        const char* caption;
        const char* atalho;
        ui::SpeedButton* botao;
    } itens[] = {{"Adiciona2", "Adiciona", "Ins", B_AdicionaTipo},
                 {"Modifica2", "Modifica", "Alt+Enter", B_ModificaTipo},
                 {"Exclui2", "Exclui", "Ctrl+Del", B_ExcluiTipo},
                 {"Copia2", "Cópia", "", B_CopiaTipo}};
    for (const auto& i : itens) {
        ui::MenuItem* m = construcao::Item(PopupMenu_Tipo, i.nome, i.caption, i.atalho);
        // Copied out of the table because the handler outlives it: the array ends with this
        // constructor, while the button lives on with the screen. The handler reads the button's
        // enabled state and OnClick at the moment of the click.
        ui::SpeedButton* b = i.botao;
        m->OnClick = [b](ui::Component* s) {
            if (b->enabled()) b->OnClick(s);
        };
    }
    Grid_TipoCodBar->setPopupMenu(PopupMenu_Tipo);
    // Bound to the same data source as the grid, so the form shows and edits the grid's current
    // row.
    F_TipoCodBar = ui::make<TF_TipoCodBar>(this, DS_TipoCodBar);

    // Statement texts.
    qHist_ = consulta("Q_HistConcBanco",
                      "SELECT H.ID_HISTOR_CONCILIACAO_EXTRATO, H.CODIGO_BANCO, H.HISTORICO_CORRESPONDENTE,\n"
                      "       H.CODIGO_HISTORICO_BANCARIO, C.DESCRICAO DESC_HIST_CRE,\n"
                      "       H.CODIGO_HISTORICO_BANCARIO_DEB, D.DESCRICAO DESC_HIST_DEB,\n"
                      "       H.ATUALIZA_EXTRATO, H.FORMA_BUSCA_HIST_BANCARIO\n"
                      "  FROM VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO H\n"
                      "  LEFT OUTER JOIN VELTA_FIN.HISTORICO_BANCARIO C ON C.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO\n"
                      "  LEFT OUTER JOIN VELTA_FIN.HISTORICO_BANCARIO D ON D.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO_DEB\n"
                      " WHERE H.CODIGO_BANCO = :CODIGO_BANCO\n ORDER BY H.HISTORICO_CORRESPONDENTE");
    Q_HistConcBanco = qHist_.get();
    uHist_ = std::make_unique<db::UpdateSql>("Upd_HistConcBanco");
    Upd_HistConcBanco = uHist_.get();
    Upd_HistConcBanco->modifySql().setText(
        "UPDATE VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO SET CODIGO_BANCO = :CODIGO_BANCO,\n"
        "       HISTORICO_CORRESPONDENTE = :HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO,\n"
        "       CODIGO_HISTORICO_BANCARIO_DEB = :CODIGO_HISTORICO_BANCARIO_DEB, ATUALIZA_EXTRATO = :ATUALIZA_EXTRATO,\n"
        "       FORMA_BUSCA_HIST_BANCARIO = :FORMA_BUSCA_HIST_BANCARIO\n"
        " WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO");
    Upd_HistConcBanco->insertSql().setText(
        "INSERT INTO VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO (ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO,\n"
        "       HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO, CODIGO_HISTORICO_BANCARIO_DEB, ATUALIZA_EXTRATO,\n"
        "       FORMA_BUSCA_HIST_BANCARIO)\n"
        "VALUES (:ID_HISTOR_CONCILIACAO_EXTRATO, :CODIGO_BANCO, :HISTORICO_CORRESPONDENTE, :CODIGO_HISTORICO_BANCARIO,\n"
        "        :CODIGO_HISTORICO_BANCARIO_DEB, :ATUALIZA_EXTRATO, :FORMA_BUSCA_HIST_BANCARIO)");
    Upd_HistConcBanco->deleteSql().setText(
        "DELETE FROM VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO WHERE ID_HISTOR_CONCILIACAO_EXTRATO = "
        ":OLD_ID_HISTOR_CONCILIACAO_EXTRATO");
    Upd_HistConcBanco->setDataSet(Q_HistConcBanco);
    dHist_ = std::make_unique<db::DataSource>("DS_HistConcBanco", Q_HistConcBanco);
    DS_HistConcBanco = dHist_.get();
    // Gives a new row its key, the current bank and the defaults: the statement is updated and the
    // text is searched as an exact match, the values 1 and 0 used by the controls of the edit
    // form.
    Q_HistConcBanco->afterInsert = [this](db::DataSet& d) {
        d.fieldByName("ID_HISTOR_CONCILIACAO_EXTRATO")
            .setAsLargeInt(static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO")));
        d.fieldByName("CODIGO_BANCO").setAsInteger(CodigoBancoAtual());
        d.fieldByName("ATUALIZA_EXTRATO").setAsInteger(1);
        d.fieldByName("FORMA_BUSCA_HIST_BANCARIO").setAsInteger(0);
    };
    // A row without a statement text is refused here, whichever way the post was started.
    Q_HistConcBanco->beforePost = [this](db::DataSet& d) {
        if (d.fieldByName("HISTORICO_CORRESPONDENTE").asString().empty()) {
            ui::messageDlg("Campo descrição precisa ser preenchido.", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
            core::abort();
        }
    };
    Grid_Extrato = gradeComBotoes(this, TS_Extrato, "Grid_Extrato", DS_HistConcBanco, barra);
    Grid_Extrato->addColumn("HISTORICO_CORRESPONDENTE", "Descrição Extrato")->setWidth(150);
    Grid_Extrato->addColumn("CODIGO_HISTORICO_BANCARIO", "Histórico Crédito")->setWidth(100);
    Grid_Extrato->addColumn("DESC_HIST_CRE", "Descrição")->setWidth(140);
    Grid_Extrato->addColumn("CODIGO_HISTORICO_BANCARIO_DEB", "Histórico Débito")->setWidth(100);
    Grid_Extrato->addColumn("DESC_HIST_DEB", "Descrição")->setWidth(140);
    B_AdicionaExtrato = botao(this, barra, "B_AdicionaExtrato", "&Adiciona", 4, 4);
    B_ModificaExtrato = botao(this, barra, "B_ModificaExtrato", "&Modifica", 88, 4);
    B_ExcluiExtrato = botao(this, barra, "B_ExcluiExtrato", "&Exclui", 172, 4);
    // The number selects the action in ChamaExtrato: 0 adds, 1 modifies, anything else deletes.
    B_AdicionaExtrato->OnClick = [this](ui::Component*) { ChamaExtrato(0); };
    B_ModificaExtrato->OnClick = [this](ui::Component*) { ChamaExtrato(1); };
    B_ExcluiExtrato->OnClick = [this](ui::Component*) { ChamaExtrato(2); };
    Grid_Extrato->OnDblClick = [this](ui::Component*) { ChamaExtrato(1); };
    Grid_Extrato->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OrdenaGridPorColuna(Grid_Extrato, c); };
    F_Extrato = ui::make<TF_Banco_Detalhe_Extrato_Bancario>(this, DS_HistConcBanco);

    // Financial products.
    qProd_ = consulta("Q_ProdutoFinanceiro",
                      "SELECT B.ID_BANCO_PRODUTO_FINANCEIRO, B.ID_PRODUTO_FINANCEIRO, B.CODIGO_BANCO,\n"
                      "       NVL(P.DESCRICAO, B.DESCRICAO) DESCRICAO\n"
                      "  FROM VELTA_FIN.BANCO_PRODUTO_FINANCEIRO B\n"
                      "  LEFT OUTER JOIN VELTA_FIN.PRODUTO_FINANCEIRO P ON P.ID_PRODUTO_FINANCEIRO = B.ID_PRODUTO_FINANCEIRO\n"
                      " WHERE B.CODIGO_BANCO = :CODIGO_BANCO\n ORDER BY B.ID_PRODUTO_FINANCEIRO");
    Q_ProdutoFinanceiro = qProd_.get();
    uProd_ = std::make_unique<db::UpdateSql>("Upd_ProdutoFinanceiro");
    Upd_ProdutoFinanceiro = uProd_.get();
    // There is no update statement: a product is linked to the bank or removed, and its row is not
    // edited. The query shows the product's own description when it has one and falls back to the
    // copy stored with the link.
    Upd_ProdutoFinanceiro->insertSql().setText(
        "INSERT INTO VELTA_FIN.BANCO_PRODUTO_FINANCEIRO (ID_BANCO_PRODUTO_FINANCEIRO, ID_PRODUTO_FINANCEIRO,\n"
        "       CODIGO_BANCO, DESCRICAO)\n"
        "VALUES (:ID_BANCO_PRODUTO_FINANCEIRO, :ID_PRODUTO_FINANCEIRO, :CODIGO_BANCO, :DESCRICAO)");
    Upd_ProdutoFinanceiro->deleteSql().setText(
        "DELETE FROM VELTA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO");
    Upd_ProdutoFinanceiro->setDataSet(Q_ProdutoFinanceiro);
    dProd_ = std::make_unique<db::DataSource>("DS_ProdutoFinanceiro", Q_ProdutoFinanceiro);
    DS_ProdutoFinanceiro = dProd_.get();
    Grid_Produtos = gradeComBotoes(this, TS_Produtos, "Grid_Produtos", DS_ProdutoFinanceiro, barra);
    Grid_Produtos->addColumn("ID_PRODUTO_FINANCEIRO", "Código")->setWidth(70);
    Grid_Produtos->addColumn("DESCRICAO", "Descrição")->setWidth(400);
    B_AdicionaProduto = botao(this, barra, "B_AdicionaProduto", "&Adiciona", 4, 4);
    B_ExcluiProduto = botao(this, barra, "B_ExcluiProduto", "&Exclui", 88, 4);
    B_AdicionaProduto->OnClick = [this](ui::Component*) { AdicionaProduto(); };
    B_ExcluiProduto->OnClick = [this](ui::Component*) { ExcluiProduto(); };
    PageControl1->setActivePage(TS_PagamentoEletronico);
}

// The body runs before the unique_ptr members are destroyed, so the child controls go while the
// queries and data sources they point to still exist.
TF_Banco_Detalhe::~TF_Banco_Detalhe() {
    // The sub-screens' edits are bound to this screen's data sources.
    destroyComponents();
}

// Returns 0 when there is no open bank row to read. The dependent queries then run with code 0
// instead of failing on a closed data set.
int TF_Banco_Detalhe::CodigoBancoAtual() const {
    if (!fonte_ || !fonte_->dataSet() || !fonte_->dataSet()->active()) return 0;
    return inteiro(fonte_->dataSet()->findField("CODIGO_BANCO"));
}

// Tells whether the bank has an account approved for payment slips. An account counts if its own
// branch belongs to the bank or if its correspondent account's branch does, so a bank that merely
// stands behind another one is found too. FormShow uses the answer to lock the bank's code and
// name.
bool TF_Banco_Detalhe::ContaHomologadaBanco(int codigoBanco) {
    db::Query q("Q_ContaHomologada");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD FROM VELTA_FIN.HOMOLOGACAO_BOLETO H, VELTA_FIN.CONTA_CORRENTE C\n"
             " WHERE C.SEQUENCIAL_CONTA_CORRENTE = H.SEQUENCIAL_CONTA_CORRENTE\n"
             "   AND (EXISTS (SELECT 1 FROM VELTA_FIN.AGENCIA A\n"
             "                 WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA AND A.CODIGO_BANCO = :BANCO)\n"
             "        OR EXISTS (SELECT 1 FROM VELTA_FIN.CONTA_CORRENTE K, VELTA_FIN.AGENCIA A\n"
             "                    WHERE K.SEQUENCIAL_CONTA_CORRENTE = C.SEQ_CONTA_CORRESPONDENTE\n"
             "                      AND A.SEQUENCIAL_AGENCIA = K.SEQUENCIAL_AGENCIA AND A.CODIGO_BANCO = :BANCO2))");
    // The same code is bound twice, because the statement uses two separate parameter names.
    q.paramByName("BANCO").setValue(codigoBanco);
    q.paramByName("BANCO2").setValue(codigoBanco);
    q.open();
    return q.fieldByName("QTD").asInteger() > 0;
}

// Locks or frees code, name and the correspondent mark together. The grey background shows the
// user that the two edits are read-only; the check box is disabled instead.
void TF_Banco_Detalhe::LiberaIdentificacaoBanco(bool libera) {
    for (ui::data::DBEdit* e : {DBEdit_Codigo, DBEdit_Nome}) {
        e->setReadOnly(!libera);
        e->setColor(libera ? ui::clWindow : ui::clMenu);
    }
    DBCheckBox_Correspondente->setEnabled(libera);
}

// Works only while the bank row is being edited or added, so merely passing through the field does
// not change anything. With no code, both variables stay null and the two fields are cleared.
void TF_Banco_Detalhe::DBEdit_CodigoExit(ui::Component*) {
    if (!MainTable || !editando(*MainTable)) return;
    const core::Variant codigo = MainTable->fieldByName("CODIGO_BANCO").value();
    core::Variant nome, site;
    if (!codigo.isNull()) {
        nome = Funcoes::BuscaCampo("VELTA_FIN.BANCO", "NOME", "CODIGO_BANCO", "", codigo);
        site = Funcoes::BuscaCampo("VELTA_FIN.BANCO", "HOME_PAGE", "CODIGO_BANCO", "", codigo);
    }
    MainTable->fieldByName("NOME").setValue(nome);
    MainTable->fieldByName("HOME_PAGE").setValue(site);
}

// Closes before setting the parameter, so that the rows are read anew for the current bank. The
// cursor does not stay on the row it was on; CopiaTipo therefore looks its row up again
// afterwards.
void TF_Banco_Detalhe::abreTipos() {
    Q_TipoCodBar->close();
    Q_TipoCodBar->paramByName("CODIGO_BANCO").setValue(CodigoBancoAtual());
    Q_TipoCodBar->open();
}

void TF_Banco_Detalhe::abreHistoricos() {
    Q_HistConcBanco->close();
    Q_HistConcBanco->paramByName("CODIGO_BANCO").setValue(CodigoBancoAtual());
    Q_HistConcBanco->open();
}

void TF_Banco_Detalhe::abreProdutos() {
    Q_ProdutoFinanceiro->close();
    Q_ProdutoFinanceiro->paramByName("CODIGO_BANCO").setValue(CodigoBancoAtual());
    Q_ProdutoFinanceiro->open();
}

// Must run whenever the bank shown may have changed, because the three queries take the code as a
// parameter and do not follow the bank row by themselves.
void TF_Banco_Detalhe::AbreDependentes() {
    abreTipos();
    abreProdutos();
    abreHistoricos();
}

// The dependent rows are loaded after the base has prepared the screen. For a bank being added the
// identification is always free, and the database is not asked, since the condition stops at novo.
void TF_Banco_Detalhe::FormShow(ui::Component* Sender) {
    TF_DetailGrid2::FormShow(Sender);
    AbreDependentes();
    const bool novo = MainTable && MainTable->state() == db::DataSetState::Insert;
    LiberaIdentificacaoBanco(novo || !ContaHomologadaBanco(CodigoBancoAtual()));
}

// The exit handler of the fields is run first, because a save by shortcut or button may come while
// an edit still has the focus. The required fields are checked next, and the base saves last, so a
// failed check leaves the row unsaved.
void TF_Banco_Detalhe::Grava() {
    ExecutaOnExit();
    if (MainTable) VerificaCamposObrigatorios(*this, *MainTable, Pagar::CamposObrigatoriosBanco());
    TF_DetailGrid2::Grava();
}

// Saves the bank before work on its dependent rows, since they refer to its code and a bank still
// being typed does not exist in the database. Nothing happens if the bank is not being edited. If
// Grava throws, the caller's action is dropped along with it.
void TF_Banco_Detalhe::GravaBancoAntes() {
    if (!MainTable || !editando(*MainTable)) return;
    // Read before saving, because the save ends the insert state.
    const bool novo = MainTable->state() == db::DataSetState::Insert;
    Grava();
    // After the save the user is still on the detail screen, so the row is put back into edit
    // state for further typing.
    if (MainTable->state() == db::DataSetState::Browse) MainTable->edit();
    // A bank just inserted has its code now: its rows are read for it.
    if (novo) AbreDependentes();
}

// ---- types

bool TF_Banco_Detalhe::ExisteTipoCodBarPadrao(int codigoBanco, long long idTipo) {
    db::Query q("Q_TipoPadrao");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD FROM VELTA_FIN.TIPO_CODBAR\n"
             " WHERE CODIGO_BANCO = :BANCO AND ID_TIPO_CODBAR <> :TIPO AND CODIGO_BARRA_PADRAO = 1");
    q.paramByName("BANCO").setValue(codigoBanco);
    q.paramByName("TIPO").setValue(idTipo);
    q.open();
    return q.fieldByName("QTD").asInteger() > 0;
}

void TF_Banco_Detalhe::AdicionaTipo() {
    // For a new bank this also reopens the type query under the saved code, so it has to come
    // before the new row is started.
    GravaBancoAntes();
    F_TipoCodBar->NovoRegistro(Q_TipoCodBar);
}

void TF_Banco_Detalhe::ModificaTipo() {
    GravaBancoAntes();
    // Tested after the save, because GravaBancoAntes may have reopened the query with other rows.
    if (Q_TipoCodBar->isEmpty()) return;
    F_TipoCodBar->AlteraRegistro(Q_TipoCodBar);
}

// Removes a type together with its slip field settings. When settings exist the user is asked
// first, and a refusal ends the method before anything is deleted. They are removed ahead of the
// type they refer to.
void TF_Banco_Detalhe::ExcluiTipo() {
    if (!Q_TipoCodBar->active() || Q_TipoCodBar->isEmpty()) {
        ui::messageDlgCaption(".:: Advertência ::.", "Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!",
                              ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    const long long tipo = Q_TipoCodBar->fieldByName("ID_TIPO_CODBAR").asLargeInt();
    // The lookup is used to count: the "field" asked for is COUNT(*), restricted to this type.
    const int linhas = Funcoes::BuscaCampo("VELTA_FIN.CONFIG_BOLETO", "COUNT(*)", "ID_TIPO_CODBAR", "", tipo).toInt();
    if (linhas > 0) {
        if (ui::messageDlgCaption(".:: Confirmação ::.",
                                  "Existem registros de campos para esse tipo de CodBar.\rDeseja excluir eles para "
                                  "poder continuar?",
                                  ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
            return;
        // Written at once: the same right as the bank's own delete.
        AplicaDireitos(*this);
        // Must come before the delete below, as that statement goes to the database directly and
        // does not pass through the cached updates.
        detalhe::VerificaDireitoExclusao(NO_Delete);
        db::Query apaga("Q_ApagaCampos");
        framework::NaConexaoModulo(apaga);
        apaga.setSql("DELETE FROM VELTA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :TIPO");
        apaga.paramByName("TIPO").setValue(tipo);
        apaga.execSQL();
    }
    F_TipoCodBar->ExcluiRegistro(Q_TipoCodBar);
    if (MainTable && MainTable->state() == db::DataSetState::Browse) MainTable->edit();
}

// Opens the copy dialog with the current bank and type as its source. The source is handed over
// twice, as numbers for the work and as captions such as "1 - NAME" for the user, and both are set
// before the dialog is shown.
void TF_Banco_Detalhe::CopiaTipo() {
    if (!Q_TipoCodBar->active() || Q_TipoCodBar->isEmpty()) {
        ui::messageDlgCaption(".:: Advertência ::.", "Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!",
                              ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    // Taken now as a value, because the query is closed and reopened after the dialog.
    const core::Variant lembrado = Q_TipoCodBar->fieldByName("ID_TIPO_CODBAR").value();
    ui::Ptr<TF_Copia_Config_Boleto> copia = ui::make<TF_Copia_Config_Boleto>(this);
    copia->codigoBancoOrigem = CodigoBancoAtual();
    copia->idTipoCodBarOrigem = lembrado.toInt64();
    copia->Label_BancoOrigem->setCaption(std::to_string(CodigoBancoAtual()) + " - " +
                                         (MainTable ? MainTable->fieldByName("NOME").asString() : std::string()));
    copia->Label_TipoOrigem->setCaption(lembrado.toString() + " - " + Q_TipoCodBar->fieldByName("DESCRICAO").asString());
    try {
        copia->showModal();
    } catch (...) {
        // Releases the dialog on failure too, then passes the error on.
        copia->free();
        throw;
    }
    copia->free();
    // Reads the types again, as the copy may have changed them, and then returns to the row the
    // user had selected.
    abreTipos();
    Q_TipoCodBar->locate("ID_TIPO_CODBAR", lembrado);
}

// ---- statement rows

void TF_Banco_Detalhe::ChamaExtrato(int acao) {
    // Comes first for all three actions: for a bank just inserted it reopens the query, and the
    // isEmpty test below must see the new rows. Adding is handled ahead of that test, since it
    // needs no existing row.
    GravaBancoAntes();
    if (acao == 0) F_Extrato->NovoRegistro(Q_HistConcBanco);
    else if (Q_HistConcBanco->isEmpty()) return;
    else if (acao == 1) F_Extrato->AlteraRegistro(Q_HistConcBanco);
    else F_Extrato->ExcluiRegistro(Q_HistConcBanco);
}

// ---- products, written at once

void TF_Banco_Detalhe::AdicionaProduto() {
    GravaBancoAntes();
    AplicaDireitos(*this);
    if (MainTable) detalhe::VerificaDireitoGravacao(*MainTable, NO_Insert, NO_Update);
    const int banco = CodigoBancoAtual();
    // The bank's code is a number read from the row, never typed text.
    const std::string sql = "SELECT P.ID_PRODUTO_FINANCEIRO, P.DESCRICAO FROM VELTA_FIN.PRODUTO_FINANCEIRO P\n"
                            " WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIN.BANCO_PRODUTO_FINANCEIRO B\n"
                            "                    WHERE B.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO\n"
                            "                      AND B.CODIGO_BANCO = " + std::to_string(banco) + ")";
    // The search lists only products not yet linked to this bank, so the same one cannot be picked
    // twice. A null result means nothing was chosen; the bank saved above stays saved.
    const core::Variant produto = PesquisaGlobal5Unica(this, sql, 1, 2, 3, pgWordSearch, "");
    if (produto.isNull()) return;
    const std::string descricao = Funcoes::BuscaCampo("VELTA_FIN.PRODUTO_FINANCEIRO", "DESCRICAO", "ID_PRODUTO_FINANCEIRO", "", produto)
                    .toString();
    db::Query& q = *Q_ProdutoFinanceiro;
    // The product query has no afterInsert handler, unlike the other two, so its key and bank code
    // are filled in here.
    q.append();
    try {
        q.fieldByName("ID_BANCO_PRODUTO_FINANCEIRO")
            .setAsLargeInt(static_cast<long long>(Funcoes::ProximoSequencial("VELTA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO")));
        q.fieldByName("CODIGO_BANCO").setAsInteger(banco);
        q.fieldByName("ID_PRODUTO_FINANCEIRO").setValue(produto);
        q.fieldByName("DESCRICAO").setAsString(descricao);
        // The post puts the row in the cache, applyUpdates sends it to the database, and
        // commitUpdates clears the cache once that has worked.
        q.post();
        q.applyUpdates();
        q.commitUpdates();
    } catch (...) {
        // If filling or posting failed, the row is still in insert state and must be cancelled. If
        // applyUpdates failed, the row is already posted, and cancelUpdates alone removes it from
        // the cache. Either way the grid does not show a link that was not stored.
        if (q.state() == db::DataSetState::Insert) q.cancel();
        q.cancelUpdates();
        throw;
    }
}

void TF_Banco_Detalhe::ExcluiProduto() {
    if (!Q_ProdutoFinanceiro->active() || Q_ProdutoFinanceiro->isEmpty()) return;
    if (MainTable && MainTable->state() == db::DataSetState::Browse) MainTable->edit();
    if (ui::messageDlg("Deseja excluir o registro ?", ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes) return;
    AplicaDireitos(*this);
    // Checked before the row is removed, so a user without the right does not see it vanish from
    // the grid.
    detalhe::VerificaDireitoExclusao(NO_Delete);
    db::Query& q = *Q_ProdutoFinanceiro;
    // Takes the row out of the cached set only; the database delete happens in applyUpdates. If
    // that fails, cancelUpdates brings the row back into the grid.
    q.remove();
    try {
        q.applyUpdates();
        q.commitUpdates();
    } catch (...) {
        q.cancelUpdates();
        throw;
    }
}

// ============================================================== bank list

TF_Banco::TF_Banco(ui::Component* AOwner) : TF_EntryGrid2(AOwner) {
    // Sets up the list and its detail screen. The query, update object and data source are made
    // first, since the grid and the detail screen are bound to them. MainTable and Grid tell the
    // base class which data set and grid to work with.
    setName("F_Banco");
    setCaption("Banco");
    setClientWidth(560);
    setClientHeight(360);
    q_ = consulta("Q_Banco", banco_sql::SQL_Banco);
    Q_Banco = q_.get();
    upd_ = std::make_unique<db::UpdateSql>("Upd_Banco");
    Upd_Banco = upd_.get();
    banco_sql::PreparaUpdateBanco(*Upd_Banco);
    Upd_Banco->setDataSet(Q_Banco);
    ds_ = std::make_unique<db::DataSource>("DS_Banco", Q_Banco);
    DS_Banco = ds_.get();
    MainTable = Q_Banco;
    // The defaults are pairs of column and value from the payables rules. A column named there has
    // to be in the query, as it is looked up by name.
    Q_Banco->afterInsert = [](db::DataSet& d) {
        for (const auto& v : Pagar::ValoresNovoBanco()) d.fieldByName(v.coluna).setValue(v.valor);
    };
    // Brings the first remittance number to the value that the rules would store, before the row
    // is written. The field is set only when it is null or differs, and the null test comes first
    // so that asInteger is not asked for a missing value.
    Q_Banco->beforePost = [](db::DataSet& d) {
        db::Field& f = d.fieldByName("NUMERO_INICIAL_REMESSA_PAGFOR");
        const int n = Pagar::RemessaInicialGravada(f.value());
        if (f.isNull() || f.asInteger() != n) f.setAsInteger(n);
    };

    DBGrid1 = construcao::Cria<ui::data::DBGrid>(this, this, "DBGrid1");
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setDataSource(DS_Banco);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn("CODIGO_BANCO", "Código")->setWidth(60);
    DBGrid1->addColumn("NOME", "Nome")->setWidth(260);
    DBGrid1->addColumn("HOME_PAGE", "Home Page")->setWidth(200);
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OnCliqueTitulo(c); };
    DBGrid1->OnDblClick = [this](ui::Component* s) { B_AlteraClick(s); };
    Grid = DBGrid1;
    B_Print->setEnabled(true);   // the grid prints as a listing

    // Shares DS_Banco with the grid, so the screen always shows the bank selected in the list, and
    // the list shows what was changed there.
    F_Banco_Detalhe = ui::make<TF_Banco_Detalhe>(this, DS_Banco);
    // Adding goes straight to the detail screen, as the grid itself is read-only.
    B_Novo->OnClick = [this](ui::Component*) { F_Banco_Detalhe->NovoRegistro(MainTable); };
}

TF_Banco::~TF_Banco() {
    // Clears the global pointer only if it refers to this instance, so closing one list does not
    // lose track of another.
    if (F_Banco == this) F_Banco = nullptr;
    // The detail screen's edits are bound to this screen's data source.
    destroyComponents();
}

// The query is opened on first show and left open afterwards, so showing the list again keeps the
// rows already read. It is open before the base runs.
void TF_Banco::FormShow(ui::Component* Sender) {
    if (!Q_Banco->active()) Q_Banco->open();
    TF_EntryGrid2::FormShow(Sender);
}

// The base handler runs first, then an empty list ends the call, as there would be no row for the
// detail screen to edit. A double click on the grid comes here as well.
void TF_Banco::B_AlteraClick(ui::Component* Sender) {
    TF_EntryGrid2::B_AlteraClick(Sender);
    if (Q_Banco->isEmpty()) return;
    F_Banco_Detalhe->AlteraRegistro(MainTable);
}

void TF_Banco::B_ExcluiClick(ui::Component* Sender) {
    TF_EntryGrid2::B_ExcluiClick(Sender);
    if (Q_Banco->isEmpty()) return;
    // The delete goes through the detail screen's ExcluiRegistro, the same call used for its own
    // dependent forms.
    F_Banco_Detalhe->ExcluiRegistro(MainTable);
}
