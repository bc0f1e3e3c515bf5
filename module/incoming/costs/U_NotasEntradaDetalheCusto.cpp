/*
 * Checks and completes one cost row while the user moves through its edits. Leaving an edit runs
 * its exit handler, which looks the code up, refuses it with a message or writes the description
 * into the row. The unified or classic chart, asked through unificado(), picks the query texts and
 * the way the ledger account is found. Under the classic chart both the budget-account and the
 * cost-object exits go on to contaDoEmpenho, which ends in the account edit's own check. The
 * search buttons write the picked code and then call the same exit handlers, so a picked code
 * meets the same checks as a typed one.
 */
#include "U_NotasEntradaDetalheCusto.h"

#include "ConsultasCustos.h"
#include "framework/Construcao.h"
#include "SqlCustos.h"
#include "core/errors.h"
#include "db/field.h"

// Nothing in the constructor sets this pointer; the destructor clears it when it points at the
// form being destroyed.
TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;

namespace {

using custos::Inteiro;
using custos::PoeCampo;
using custos::Recusa;
using custos::Vazio;
using custos::Vinculos;

// ORDEM ranks three sources and contaDoEmpenho reads just the first row, so the ORDER BY is what
// makes the precedence work: the third branch can match even when an earlier one does. A row
// without a cost object cannot match the second branch, since comparing with NULL is never true.
// For budget account 500 whose link names key 5, account 3104 comes before the account numbered
// 500. There is no filter on active accounts or on the company here; DBEdit3Exit applies those
// afterwards.
const char* const SQL_ConsultaConta = R"SQL(SELECT CONTA, CODIGO_CONTA_CONTABIL, DESCRICAO FROM (
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 1 ORDEM
  FROM VELTA_GER.EMPENHO E
  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL
 WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO
UNION ALL
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 2 ORDEM
  FROM VELTA_GER.EMPENHO E
  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO
  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL
 WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.CODIGO_CONTA_CONTABIL IS NULL
   AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO
UNION ALL
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 3 ORDEM
  FROM VELTA_FIS.CONTA_CONTABIL C
 WHERE C.CONTA = :CODIGO_EMPENHO)
 ORDER BY ORDEM, CODIGO_CONTA_CONTABIL)SQL";

// The budget account must have a ledger account with the same number and the same group. The
// macros expand to string literals joined to their neighbours by the compiler, so their argument
// is a quoted alias or column name.
const char* const SQL_EmpenhoUnificado =
    "SELECT E.DESCRICAO FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND G.TIPO IN ('D', 'I') AND " CONTA_DA_EMPRESA("C");
// Here the permission comes through EMPENHO_CONTA: at least one link must be for the company and
// for a cost object the user may use. Several such links give several rows with the same
// description.
const char* const SQL_EmpenhoClassico =
    "SELECT E.DESCRICAO FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";

// ATIVO is returned and not filtered, so that DBEdit1Exit can tell an inactive cost object (a row
// with 0) from one not permitted (no row). NVL keeps a null ATIVO from looking like a missing row.
const char* const SQL_ObjetoUnificado =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO");
// The same check, narrowed to the cost objects that OBJETO_NA_CONTA accepts for the account.
const char* const SQL_ObjetoDaConta =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoClassico =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");

// DBEdit3Exit runs this twice, once for the key and once for the description. The ORDER BY makes
// both runs take the same first row should several accounts share one number.
const char* const SQL_Conta =
    "SELECT C.CODIGO_CONTA_CONTABIL, C.DESCRICAO FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.CONTA = :CONTA AND C.ATIVA = 1 AND " CONTA_DA_EMPRESA("C") "\n"
    " ORDER BY C.CODIGO_CONTA_CONTABIL";

// The searches return the description first and the code second, except the account search, which
// has the code first. The search callers and the tests depend on these positions.
const char* const SQL_PesquisaEmpenhoUnificado =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND " CONTA_DA_EMPRESA("C");
// DISTINCT folds the repeated rows that a budget account with several links would produce.
const char* const SQL_PesquisaEmpenhoClassico =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
// Unlike the check queries, the cost-object searches leave inactive ones out, so these are never
// offered; typing the code of one still gets the inactive message.
const char* const SQL_PesquisaObjetoUnificado =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoDaConta =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoClassico =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaConta =
    "SELECT C.CONTA \"Conta\", C.CLASSIFICACAO \"Classificação\", C.DESCRICAO \"Descrição\"\n"
    "  FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.ATIVA = 1 AND " CONTA_DA_EMPRESA("C") "\n"
    " ORDER BY C.CLASSIFICACAO";

} // namespace

TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(ui::Component* AOwner, custos::DonoCusto* dono)
    : TF_DetalheCustoBase(AOwner, dono,
                          {"F_NotasEntradaDetalheCusto", "Detalhes Distribuição Financeira", 500, 218, 0,
                           "A distribuição financeira não está ligada aos dados da nota."}) {
    // The unique_ptr owns the query; the public Q_ConsultaConta is a plain pointer to it and must
    // not be deleted.
    qConsultaConta_ = custos::NovaConsulta("Q_ConsultaConta", SQL_ConsultaConta);
    Q_ConsultaConta = qConsultaConta_.get();

    std::tie(Label_Valor, DBEdit4) = CriaValor("DBEdit4");
    std::tie(Label_Empenho, DBEdit2, b_empenho, DBText_Empenho) =
        CriaPesquisa(Panel1, {"Label_Empenho", "DBEdit2", "b_empenho", "DBText_Empenho"}, "Empenho", "CODIGO_EMPENHO",
                     "DESCRICAO_EMPENHO", 41, 260);
    std::tie(Label_ObjetoCusto, DBEdit1, b_ObjetoCusto, DBText_ObjetoCusto) =
        CriaPesquisa(Panel1, {"Label_ObjetoCusto", "DBEdit1", "b_ObjetoCusto", "DBText_ObjetoCusto"}, "Objeto Custo",
                     "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO", 70, 260);
    // Has to follow the CriaPesquisa call above, because both pointers are null until std::tie has
    // assigned them.
    UsaObjetoCusto(DBEdit1, b_ObjetoCusto);

    // The account controls sit on a panel of their own so that FormShow can hide them together
    // under the unified chart.
    Panel_Conta = construcao::Cria<ui::Panel>(this, Panel1, "Panel_Conta");
    Panel_Conta->setBounds(0, 96, 500, 32);
    Panel_Conta->setBevelOuter(ui::BevelCut::None);
    Panel_Conta->setCaption("");
    std::tie(Label_Conta, DBEdit3, b_ContaContabil, DBText_Conta) =
        CriaPesquisa(Panel_Conta, {"Label_Conta", "DBEdit3", "b_ContaContabil", "DBText_Conta"}, "Conta Contábil",
                     "CONTA", "DESCRICAO_CONTA_CONTABIL", 3, 260, 96);

    std::tie(Label_Distribuido, DBText_Distribuido, Label_ADistribuir, DBText_ADistribuir) = CriaTotais(142, 250);

    construcao::Liga(DBEdit2->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit2Exit);
    construcao::Liga(DBEdit1->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit1Exit);
    construcao::Liga(DBEdit3->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit3Exit);
    construcao::AoClicar(b_empenho, this, &TF_NotasEntradaDetalheCusto::b_empenhoClick);
    construcao::AoClicar(b_ObjetoCusto, this, &TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick);
    construcao::AoClicar(b_ContaContabil, this, &TF_NotasEntradaDetalheCusto::b_ContaContabilClick);
    DBEdit2->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit2KeyDown(s, k, sh); };
    DBEdit1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit1KeyDown(s, k, sh); };
    DBEdit3->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit3KeyDown(s, k, sh); };

    FirstTabField = DBEdit4;
}

// Another instance may be the one the global names, so it is reset only when it points here;
// otherwise it would be left dangling or a live form would be forgotten.
TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto() {
    if (F_NotasEntradaDetalheCusto == this) F_NotasEntradaDetalheCusto = nullptr;
}

// CONTA is taken from the row's CODIGO_EMPENHO and not from the argument, so callers must pass the
// code the row already holds. AbreConta runs first, and its result decides in AplicaEntrada what
// happens to the cost-object input.
void TF_NotasEntradaDetalheCusto::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet& l = linha();
    const custos::ContaDoEmpenho conta = custos::AbreConta(*Q_ContaContabil, codigo_empenho, empresa());
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CONTA", l.fieldByName("CODIGO_EMPENHO").value());
    AplicaEntrada(conta);
}

void TF_NotasEntradaDetalheCusto::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit4;
    // The focus moves to the value edit only on the first show after the owner has cleared the
    // flag. The flag is raised after the focus change, so an exit event caused by that change
    // checks nothing.
    if (!vchecaFormShow) {
        if (DBEdit4->canFocus()) setActiveControl(DBEdit4);
        vchecaFormShow = true;
    }
    TF_DetalheCustoBase::FormShow(Sender);
    LePlanoContas();
    // An input disabled for another row's account does not carry over.
    TravaObjetoCusto(false);
    // Runs after the unlock above because it may disable the input again for this row's account,
    // as with account 3101, which has a single cost object.
    AjustaAoPlano();
    Panel_Conta->setVisible(!unificado());
}

// Finds the account for the row's current budget account and cost object, so both codes must
// already be in the row. When no source yields an account, the row keeps the account it had.
void TF_NotasEntradaDetalheCusto::contaDoEmpenho() {
    db::DataSet& l = linha();
    Q_ConsultaConta->close();
    Q_ConsultaConta->paramByName("CODIGO_EMPENHO").setValue(l.fieldByName("CODIGO_EMPENHO").value());
    Q_ConsultaConta->paramByName("CODIGO_EMPRESA").setValue(empresa());
    Q_ConsultaConta->paramByName("CODIGO_OBJETO_CUSTO").setValue(l.fieldByName("CODIGO_OBJETO_CUSTO").value());
    Q_ConsultaConta->open();
    if (Q_ConsultaConta->isEmpty()) return;
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CONTA", Q_ConsultaConta->fieldByName("CONTA").value());
    // Writing CONTA fills the bound edit, so this check finds a code to look up. It then adds the
    // key and description, or refuses the account even though the user was leaving another edit.
    DBEdit3Exit(DBEdit3);
}

// An empty code is accepted without a check. The account is settled before the budget account
// itself is validated, so under the unified chart a refused 9999 still stands in CONTA afterwards.
void TF_NotasEntradaDetalheCusto::DBEdit2Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit2)) return;
    db::DataSet& l = linha();
    if (unificado()) verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
    else contaDoEmpenho();
    PoeCampo(l, "DESCRICAO_EMPENHO", DescricaoEmpenho(DBEdit2, SQL_EmpenhoUnificado, SQL_EmpenhoClassico));
}

void TF_NotasEntradaDetalheCusto::DBEdit1Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit1)) return;
    db::DataSet& l = linha();
    // SqlObjeto takes the classic text first, then the unified one, then the one by account, while
    // DescricaoEmpenho takes the unified text first. They are plain strings, so a swapped order
    // would still compile.
    const char* sql = SqlObjeto(SQL_ObjetoClassico, SQL_ObjetoUnificado, SQL_ObjetoDaConta);
    // The account check may have cleared the cost object.
    if (l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) return;
    // Collected only after SqlObjeto, so that the values match the row as the account check left
    // it.
    const Vinculos valores = VinculosDaLinha();
    const core::Variant ativo = custos::PrimeiroValor(sql, valores, "ATIVO");
    // The order of the two tests matters: no row means not permitted, a row with 0 means inactive.
    // The code relies on Recusa not returning, or a missing row would go on to the inactive test.
    if (ativo.isNull()) Recusa(DBEdit1, custos::MsgObjetoNaoPermitido);
    if (Inteiro(ativo) == 0) Recusa(DBEdit1, custos::MsgObjetoInativo);
    PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", custos::PrimeiroValor(sql, valores, "DESCRICAO"));
    // A link's account depends on the cost object, so the account is looked up again once that is
    // accepted. An account found this way replaces one typed earlier.
    if (!unificado()) contaDoEmpenho();
}

// Turns the account number the user sees into the key the row stores, for example CONTA 3104 into
// CODIGO_CONTA_CONTABIL 5 in the test data. A refusal leaves the stored key and description as
// they were.
void TF_NotasEntradaDetalheCusto::DBEdit3Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit3)) return;
    db::DataSet& l = linha();
    const Vinculos valores = {{"CONTA", l.fieldByName("CONTA").value()}, {"CODIGO_EMPRESA", empresa()}};
    const core::Variant chave = custos::PrimeiroValor(SQL_Conta, valores, "CODIGO_CONTA_CONTABIL");
    if (chave.isNull()) Recusa(DBEdit3, "Conta contábil não cadastrada ou inativa!");
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CODIGO_CONTA_CONTABIL", chave);
    PoeCampo(l, "DESCRICAO_CONTA_CONTABIL", custos::PrimeiroValor(SQL_Conta, valores, "DESCRICAO"));
}

void TF_NotasEntradaDetalheCusto::b_empenhoClick(ui::Component*) {
    const core::Variant escolhido = PesquisaEmpenho(SQL_PesquisaEmpenhoUnificado, SQL_PesquisaEmpenhoClassico);
    // The exit check is called directly and only when PoeEscolhido answers true.
    if (PoeEscolhido(escolhido, "CODIGO_EMPENHO")) DBEdit2Exit(DBEdit2);
}

void TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick(ui::Component*) {
    const core::Variant escolhido =
        PesquisaObjeto(SQL_PesquisaObjetoClassico, SQL_PesquisaObjetoUnificado, SQL_PesquisaObjetoDaConta);
    if (PoeEscolhido(escolhido, "CODIGO_OBJETO_CUSTO")) DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaDetalheCusto::b_ContaContabilClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra2(SQL_PesquisaConta, {{"CODIGO_EMPRESA", empresa()}}, 1, 3, 1);
    if (PoeEscolhido(escolhido, "CONTA", true)) DBEdit3Exit(DBEdit3);
}

// The three key handlers differ only in the button they hand over, which ties the key to the
// search of the edit it was pressed in.
void TF_NotasEntradaDetalheCusto::DBEdit2KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    PesquisaComF3(Key, b_empenho);
}

void TF_NotasEntradaDetalheCusto::DBEdit1KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    PesquisaComF3(Key, b_ObjetoCusto);
}

void TF_NotasEntradaDetalheCusto::DBEdit3KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    PesquisaComF3(Key, b_ContaContabil);
}
