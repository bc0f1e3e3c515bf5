/*
 * Edits one line of a payable title's cost distribution: its value, cost object, empenho, note and
 * accounting history. A code is looked up when its field is left, which fills in the description
 * beside it; the search buttons store the chosen code and then call the same exit handler, so
 * typed and picked codes pass the same check. The lookups exist in variants, chosen according to
 * unificado(). Lines whose ORIGEM is "A" have their object and empenho locked. FormShow prepares
 * this state for the current line, and closing the form has the owner refresh its totals.
 */
#include "U_Titulo_Pagar_Detalhe_Custo.h"

#include "Construcao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/ConsultasCustos.h"
#include "framework/SqlCustos.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

using custos::Inteiro;
using custos::PoeCampo;
using custos::Recusa;
using custos::Vazio;
using custos::Vinculos;

// In this variant the empenho code is itself an account number: an account of the company with
// CONTA equal to the code must exist, and the cost object plays no part. The description carries
// the code, so 310 with "Fretes" gives "(310) Fretes". No row means that at least one condition
// failed.
const char* const SQL_EmpenhoUnificado =
    "SELECT '(' || TRIM(TO_CHAR(E.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) AS DESCRICAO\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND G.TIPO IN ('D', 'I')\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL C WHERE C.CONTA = E.CODIGO_EMPENHO AND "
    CONTA_DA_EMPRESA("C") ")";
// Here the empenho has to be linked, for the company, to at least one cost object the user may
// use. EXISTS keeps the result to one row per empenho however many such links there are.
const char* const SQL_EmpenhoClassico =
    "SELECT '(' || TRIM(TO_CHAR(E.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) AS DESCRICAO\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1\n"
    "   AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    "                  AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") ")";

// The shared text ends inside its WHERE clause, because two of the three queries below append a
// further AND condition. An ORDER BY added here would break them. It is a macro so that the
// literals join at compile time.
#define OBJETO_ATIVO_DO_USUARIO                                                                                 \
    "SELECT '(' || TRIM(TO_CHAR(O.CODIGO_OBJETO_CUSTO)) || ') ' || TRIM(O.DESCRICAO) AS DESCRICAO\n"            \
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"                                                                         \
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND O.ATIVO = 1 AND "                                 \
    OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO")
// The variants differ in what the object must belong to: nothing further, the accounting account,
// or the empenho of the line.
const char* const SQL_ObjetoUnificado = OBJETO_ATIVO_DO_USUARIO;
const char* const SQL_ObjetoDaConta = OBJETO_ATIVO_DO_USUARIO " AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoClassico = OBJETO_ATIVO_DO_USUARIO " AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
#undef OBJETO_ATIVO_DO_USUARIO

// The database function derives the account from empenho, company and cost object. If it gives
// null, the comparison matches no row and the form shows no account.
const char* const SQL_Conta =
    "SELECT C.CONTA, C.DESCRICAO FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.CODIGO_CONTA_CONTABIL = VELTA_FIN.PROCURA_CONTA_EMPENHO(:CODIGO_EMPENHO, :CODIGO_EMPRESA,\n"
    "                                                                 :CODIGO_OBJETO_CUSTO)";

// These conditions repeat those of SQL_EmpenhoUnificado, so that what the search offers is also
// accepted on leaving the field; change the two together. DISTINCT is there because the join with
// the accounts can repeat an empenho.
const char* const SQL_PesquisaEmpenhoUnificado =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO\n"
    " WHERE G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND " CONTA_DA_EMPRESA("C");
// EMPENHO_CONTA links an empenho to cost objects, so the join yields a row per link: an empenho
// linked to objects 1, 2 and 3 would appear three times without DISTINCT. The filters mirror
// SQL_EmpenhoClassico.
const char* const SQL_PesquisaEmpenhoClassico =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Empenho\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
// Mirrors the filters of the object check above, with the same appended conditions. If they
// drifted apart, the search would offer objects that DBEdit2Exit then refuses.
#define PESQUISA_OBJETO                                                                                         \
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"                               \
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"                                                                         \
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO")
const char* const SQL_PesquisaObjetoUnificado = PESQUISA_OBJETO;
const char* const SQL_PesquisaObjetoDaConta = PESQUISA_OBJETO " AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoClassico = PESQUISA_OBJETO " AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
#undef PESQUISA_OBJETO
const char* const SQL_PesquisaHistorico =
    "SELECT CODIGO_HISTORICO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.HISTORICO ORDER BY DESCRICAO";

} // namespace

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(ui::Component* AOwner, custos::DonoCusto* dono)
    : TF_DetalheCustoBase(AOwner, dono,
                          {"F_Titulo_Pagar_Detalhe_Custo", "Distribuição Financeira", 520, 300, 0,
                           "A distribuição financeira não está ligada aos dados do título."}) {
    db::DataSource* linhas = fonteLinhas();

    DBEdit1 = CriaValor("DBEdit1").second;
    // The tuple is unpacked by position into label, field, button and description, in the order of
    // the names passed in.
    std::tie(Label_ObjetoCusto, DBEdit2, b_ObjetoCusto, DBText_ObjetoCusto) =
        CriaPesquisa(Panel1, {"Label_ObjetoCusto", "DBEdit2", "b_ObjetoCusto", "DBText_ObjetoCusto"}, "Objeto Custo",
                     "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO", 41, 280);
    UsaObjetoCusto(DBEdit2, b_ObjetoCusto);
    std::tie(Label_Empenho, DBEdit3, b_Empenho, DBText_Empenho) =
        CriaPesquisa(Panel1, {"Label_Empenho", "DBEdit3", "b_Empenho", "DBText_Empenho"}, "Empenho", "CODIGO_EMPENHO",
                     "DESCRICAO_EMPENHO", 70, 280);
    L_Conta_Contabil = custos::Rotulo(this, Panel1, "L_Conta_Contabil", "", 110, 96, 400);

    custos::Rotulo(this, Panel1, "Label_Observacao", "Observação", 12, 118, 90);
    DBMemo1 = construcao::Cria<ui::data::DBMemo>(this, Panel1, "DBMemo1");
    DBMemo1->setBounds(110, 116, 400, 60);
    DBMemo1->setDataSource(linhas);
    DBMemo1->setDataField("OBSERVACAO");
    DBMemo1->setMaxLength(500);

    // The history controls have a panel of their own so that FormShow can show or hide them
    // together.
    PanelHistorico = construcao::Cria<ui::Panel>(this, Panel1, "PanelHistorico");
    PanelHistorico->setBounds(0, 182, 520, 30);
    PanelHistorico->setBevelOuter(ui::BevelCut::None);
    PanelHistorico->setCaption("");
    std::tie(std::ignore, DBEdit4, b_Historico, DBText_Historico) =
        CriaPesquisa(PanelHistorico, {"Label_Historico", "DBEdit4", "b_Historico", "DBText_Historico"}, "Histórico",
                     "CODIGO_HISTORICO", "DESCRICAO_HISTORICO", 3, 280);

    custos::Rotulo(this, Panel1, "Label_Distribuido", "Distribuído", 12, 224, 90);
    DBText11 = custos::Texto(this, Panel1, "DBText11", fonteTotais(), "VALOR_DISTRIBUIDO", 110, 224, 110);
    custos::Rotulo(this, Panel1, "Label_ADistribuir", "A Distribuir", 250, 224, 90);
    // Unlike DBText11, this is a plain label without a data field; its caption starts empty and
    // does not follow the totals source by itself.
    DBText12 = custos::Rotulo(this, Panel1, "DBText12", "", 348, 224, 110);
    ui::Font vermelho = DBText12->font();
    vermelho.color = ui::clRed;
    DBText12->setFont(vermelho);

    construcao::Liga(DBEdit2->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit);
    construcao::Liga(DBEdit3->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit);
    construcao::Liga(DBEdit4->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit);
    construcao::AoClicar(b_ObjetoCusto, this, &TF_Titulo_Pagar_Detalhe_Custo::b_ObjetoCustoClick);
    construcao::AoClicar(b_Empenho, this, &TF_Titulo_Pagar_Detalhe_Custo::b_EmpenhoClick);
    construcao::AoClicar(b_Historico, this, &TF_Titulo_Pagar_Detalhe_Custo::b_HistoricoClick);
    DBEdit2->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) { PesquisaComF3(k, b_ObjetoCusto); };
    DBEdit3->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) b_EmpenhoClick(b_Empenho);
    };
    DBEdit4->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) { PesquisaComF3(k, b_Historico); };
    FirstTabField = DBEdit1;
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo() {
    if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

// A dataset without the ORIGEM column, a null value and any letter but "A" all count as not
// automatic, which leaves the line open to editing.
bool TF_Titulo_Pagar_Detalhe_Custo::origemAutomatica() {
    const db::Field* f = linha().findField("ORIGEM");
    return f && !f->isNull() && f->asString() == "A";
}

// A request to unlock cannot free an automatic line: with trava false and ORIGEM "A" the base
// still receives true.
void TF_Titulo_Pagar_Detalhe_Custo::TravaObjetoCusto(bool trava) {
    TF_DetalheCustoBase::TravaObjetoCusto(trava || origemAutomatica());
}

// Called by DBEdit3Exit in the unified mode. It opens the account query for this empenho and
// company and hands the outcome to AplicaEntrada.
void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho) {
    AplicaEntrada(custos::AbreConta(*Q_ContaContabil, codigo_empenho, empresa()));
}

// Shows the account as number and description, for instance "21101 - Fretes"; an account without a
// description gives "21101 - ", and no account gives an empty label. With exigeVinculo the object
// must first prove to belong to the empenho, otherwise the label is cleared and no account is
// searched.
void TF_Titulo_Pagar_Detalhe_Custo::mostraConta(bool exigeVinculo) {
    const Vinculos v = VinculosDaLinha();
    // The condition macro normally takes a column; given a bind instead, it tests the line's own
    // object, and DUAL supplies the single row to test it on.
    if (exigeVinculo &&
        !custos::Existe("SELECT 1 FROM DUAL WHERE " OBJETO_DO_EMPENHO(":CODIGO_OBJETO_CUSTO"), v)) {
        L_Conta_Contabil->setCaption("");
        return;
    }
    const core::Variant conta = custos::PrimeiroValor(SQL_Conta, v, "CONTA");
    const core::Variant descricao = custos::PrimeiroValor(SQL_Conta, v, "DESCRICAO");
    L_Conta_Contabil->setCaption(conta.isNull() ? std::string()
                                                : conta.toString() + " - " + (descricao.isNull() ? "" : descricao.toString()));
}

void TF_Titulo_Pagar_Detalhe_Custo::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit1;
    TF_DetalheCustoBase::FormShow(Sender);
    // Set after the base handler, so that both buttons end up enabled whatever state it left them
    // in.
    B_Grava->setEnabled(true);
    B_Novo->setEnabled(true);
    // Runs before the steps below that depend on the account plan: the object check, AjustaAoPlano
    // and the unificado() test.
    LePlanoContas();
    const bool livre = !origemAutomatica();
    // On an automatic line only the object and the empenho are closed here; value, note and
    // history are not touched by this loop.
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit2, DBEdit3, b_ObjetoCusto, b_Empenho})
        c->setEnabled(livre);
    // A line being inserted has no account to show yet, so the text of the previous line is
    // cleared. For an existing line the exit handler is called directly to refresh the description
    // and account; with the field disabled it just refreshes the account.
    if (MainTable && MainTable->state() == db::DataSetState::Insert) L_Conta_Contabil->setCaption("");
    else DBEdit2Exit(DBEdit2);
    AjustaAoPlano();
    // In the unified mode the empenho code already is the account number, so a separate account
    // label would add nothing.
    L_Conta_Contabil->setVisible(!unificado());
    const core::Variant historico = custos::PrimeiroValor(
        "SELECT VALOR_N FROM VELTA_FIS.PARAMETRO_CONTABIL WHERE NOME = :NOME",
        {{"NOME", core::Variant(std::string("p$_visualiza_historico_titulo_pagar"))}}, "VALOR_N");
    // The history panel appears only when the accounting parameter holds 1.
    PanelHistorico->setVisible(Inteiro(historico) == 1);
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    TF_DetalheCustoBase::FormClose(Sender, Action);
    // The totals are refreshed after the base has handled the close. The form may have no owner,
    // hence the test.
    if (dono()) dono()->AtualizaTotais();
}

void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(ui::Component* Sender) {
    // The empenho is required before the base save starts. The abort ends the click, so the base
    // handler is not reached and the user is left on the field to fill in.
    if (Vazio(DBEdit3)) {
        ui::messageDlg("Cadastre um empenho válido!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        if (DBEdit3->canFocus()) DBEdit3->setFocus();
        core::abort();
    }
    TF_DetalheCustoBase::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(ui::Component*) {
    db::DataSet& l = linha();
    // A locked object is not validated again, since the user could not have changed it; only the
    // account is shown, and only if object and empenho are linked.
    if (!DBEdit2->enabled()) {
        mostraConta(true);
        return;
    }
    if (Vazio(DBEdit2)) return;
    const char* sql = SqlObjeto(SQL_ObjetoClassico, SQL_ObjetoUnificado, SQL_ObjetoDaConta);
    // With the field still null there is no code to bind, so the check is skipped instead of
    // refusing the object.
    if (l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) return;
    const core::Variant descricao = custos::PrimeiroValor(sql, VinculosDaLinha(), "DESCRICAO");
    // The selected text starts with a literal parenthesis, and Oracle treats a null joined to text
    // as empty, so a found object has a non-null description even if its own is blank. Null
    // therefore means that no row met the conditions.
    if (descricao.isNull())
        Recusa(DBEdit2, unificado() ? "Este objeto de custo pode não estar cadastrado ou então não permitido para "
                                      "o usuário, pode não estar ativo ou não pertencer a esta conta contábil! "
                                      "Verifique no cadastro de Conta Contábil!"
                                    : "Este objeto de custo pode não estar cadastrado ou então não permitido para "
                                      "o usuário, pode não estar ativo ou não pertencer a este empenho! Verifique no "
                                      "cadastro de empenho!");
    if (!l.isEditing() && MainTable) l.edit();
    if (l.isEditing()) PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", descricao);
    // The link is not tested a second time: in the classic variant the query above has already
    // required the object to belong to the empenho.
    mostraConta(false);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(ui::Component*) {
    if (!DBEdit3->enabled() || Vazio(DBEdit3)) return;
    db::DataSet& l = linha();
    // In the unified mode the account is checked before the description is looked up, and the
    // row's description is written only after both steps.
    if (unificado()) verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
    const core::Variant descricao = DescricaoEmpenho(DBEdit3, SQL_EmpenhoUnificado, SQL_EmpenhoClassico);
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "DESCRICAO_EMPENHO", descricao);
}

// Description and ID_HISTORICO follow the code together. When the code has been cleared, both
// variants stay null and are written as such, so the line does not keep the key of a history it no
// longer names.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit(ui::Component*) {
    db::DataSet& l = linha();
    const core::Variant codigo = l.fieldByName("CODIGO_HISTORICO").value();
    core::Variant descricao, chave;
    if (!codigo.isNull()) {
        descricao = Funcoes::BuscaCampo("VELTA_FIS.HISTORICO", "DESCRICAO", "CODIGO_HISTORICO", "", codigo);
        chave = Funcoes::BuscaCampo("VELTA_FIS.HISTORICO", "ID_HISTORICO", "CODIGO_HISTORICO", "", codigo);
    }
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "DESCRICAO_HISTORICO", descricao);
    PoeCampo(l, "ID_HISTORICO", chave);
}

// The three queries go in as classic, unified, of the account, the same order as in DBEdit2Exit.
// They share one type, so a swap would compile unnoticed.
void TF_Titulo_Pagar_Detalhe_Custo::b_ObjetoCustoClick(ui::Component*) {
    const core::Variant escolhido =
        PesquisaObjeto(SQL_PesquisaObjetoClassico, SQL_PesquisaObjetoUnificado, SQL_PesquisaObjetoDaConta);
    if (PoeEscolhido(escolhido, "CODIGO_OBJETO_CUSTO")) DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_EmpenhoClick(ui::Component*) {
    // Mind the order: here the unified query comes first, the reverse of PesquisaObjeto.
    const core::Variant escolhido = PesquisaEmpenho(SQL_PesquisaEmpenhoUnificado, SQL_PesquisaEmpenhoClassico);
    // Storing the code from here does not involve leaving the field, so the exit handler is called
    // by hand to run the check and fill the description.
    if (PoeEscolhido(escolhido, "CODIGO_EMPENHO")) DBEdit3Exit(DBEdit3);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_HistoricoClick(ui::Component*) {
    // The history query has no parameters, hence the empty list of binds.
    const core::Variant escolhido = custos::PesquisaPalavra2(SQL_PesquisaHistorico, {}, 1, 2, 3);
    if (PoeEscolhido(escolhido, "CODIGO_HISTORICO", true)) DBEdit4Exit(DBEdit4);
}
