/*
 * Edits one row of an item's cost distribution in the owner's dataset. Showing the form reads
 * which chart is in use, sets the cost-object input to suit the row's account and sizes the window
 * for fuel. Leaving the account or cost-object edit checks the typed code with SQL chosen by chart
 * and configuration, then writes its description into the row. The search buttons put the chosen
 * code in the row and run that same exit check. Q_ContaContabil is the shared state: the
 * cost-object check and search read the account open there, so it has to be reopened when the
 * account code changes.
 */
#include "U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "ConsultasCustos.h"
#include "SqlCustos.h"
#include "framework/Construcao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;

namespace {

using custos::Vinculos;

// Under the unified chart the budget code doubles as the ledger account number, hence the join on
// CONTA. The user needs a cost object that the account lists; an account that lists none accepts a
// user linked to some cost object, whichever it is.
const char* const SQL_EmpenhoPermitidoUnificado =
    "SELECT E.CODIGO_EMPENHO FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND " CONTA_DA_EMPRESA("C") "\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_GER.OBJETO_CUSTO_FUNCIONARIO OCF\n"
    "                 JOIN VELTA_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO\n"
    "                WHERE FU.USERNAME = USER\n"
    "                  AND (OCF.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO\n"
    "                                                     FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "                                                    WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL)\n"
    "                       OR NOT EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "                                       WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL)))";

// Under the classic chart the right comes from EMPENHO_CONTA: the code needs a row for this
// company whose cost object belongs to the user.
const char* const SQL_EmpenhoPermitidoClassico =
    "SELECT EC.CODIGO_EMPENHO FROM VELTA_GER.EMPENHO_CONTA EC\n"
    " WHERE EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO");

const char* const SQL_EmpenhoExiste = "SELECT CODIGO_EMPENHO FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :CODIGO_EMPENHO";

// NVL turns an unset flag into 0, so a budget account with a null ATIVO or TIPO_EMPENHO_FINANCEIRO
// is refused just like one set to 0.
const char* const SQL_Empenho =
    "SELECT DESCRICAO, NVL(ATIVO, 0) ATIVO, NVL(TIPO_EMPENHO_FINANCEIRO, 0) TIPO_EMPENHO_FINANCEIRO\n"
    "  FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :CODIGO_EMPENHO";

// The strict unified check: the cost object is active, belongs to the user and is listed for the
// account.
const char* const SQL_ObjetoUnificado1 =
    "SELECT O.CODIGO_OBJETO_CUSTO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND O.ATIVO = 1\n"
    "   AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
// Tried when the strict check finds nothing. It accepts an account without a list, and it leaves
// ATIVO out, so an inactive cost object passes here and DBEdit1Exit can answer with the inactive
// message instead of the not-found one.
const char* const SQL_ObjetoUnificado2 =
    "SELECT O.CODIGO_OBJETO_CUSTO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO\n"
    "   AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND (" CONTA_SEM_OBJETOS " OR " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO") ")";
// The strict classic check also wants PROCURA_CONTA_EMPENHO to give an existing ledger account for
// this budget account, company and cost object; the second classic statement drops that condition.
const char* const SQL_ObjetoClassico1 =
    "SELECT O.CODIGO_OBJETO_CUSTO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO\n"
    "   AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL K WHERE K.CODIGO_CONTA_CONTABIL =\n"
    "               VELTA_FIN.PROCURA_CONTA_EMPENHO(:CODIGO_EMPENHO, :CODIGO_EMPRESA, O.CODIGO_OBJETO_CUSTO))";
const char* const SQL_ObjetoClassico2 =
    "SELECT O.CODIGO_OBJETO_CUSTO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO\n"
    "   AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoExiste =
    "SELECT CODIGO_OBJETO_CUSTO FROM VELTA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO";
const char* const SQL_Objeto =
    "SELECT DESCRICAO, NVL(ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO";

// Fuel is not a flag on the material: its group and family both have to match the pair configured
// for the company.
const char* const SQL_MaterialCombustivel =
    "SELECT M.CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL M\n"
    "  JOIN VELTA_FRO.PARAMETRO_EMPRESA P ON P.CODIGO_GRUPO_COMBUSTIVEL = M.CODIGO_GRUPO\n"
    "                                    AND P.CODIGO_FAMILIA_COMBUSTIVEL = M.CODIGO_FAMILIA\n"
    " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Every search statement here returns the description first and the code second, and the callers
// pass 2 for that code column, so the column order must stay. This one tests neither the user's
// rights nor the active flag, so DBEdit2Exit can still refuse a code picked from it.
const char* const SQL_PesquisaEmpenhoUnificado =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE G.TIPO IN ('D', 'I') AND " CONTA_DA_EMPRESA("C") "\n"
    "   AND UPPER(E.DESCRICAO) LIKE :WordSearch";
// The join to EMPENHO_CONTA can give a budget account once per cost object, and DISTINCT folds
// those rows into one. The ATIVO and TIPO_EMPENHO_FINANCEIRO filters keep out codes that
// DBEdit2Exit would refuse.
const char* const SQL_PesquisaEmpenhoClassico =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND E.DESCRICAO LIKE :WordSearch";
const char* const SQL_PesquisaObjetoUnificado =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND UPPER(O.DESCRICAO) LIKE :WordSearch";
// Narrows the user's active cost objects to those listed for the open account. An account without
// a list would give no rows here, which is why SqlObjeto is also handed the statement without this
// filter.
const char* const SQL_PesquisaObjetoDaConta =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "                                  WHERE X.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL)\n"
    "   AND UPPER(O.DESCRICAO) LIKE :WordSearch";
const char* const SQL_PesquisaObjetoClassico =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND UPPER(O.DESCRICAO) LIKE :WordSearch";

using custos::Inteiro;
using custos::PoeCampo;
using custos::Recusa;
using custos::Vazio;

} // namespace

TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe(ui::Component* AOwner,
                                                                                           custos::DonoCusto* dono)
    : TF_DetalheCustoBase(AOwner, dono,
                          {"F_NotasEntradaDetalheItemObjetoCustoDetalhe", "Detalhes da Distribuição Financeira", 470,
                           custos::AlturaComFrotas - custos::MolduraTela, custos::AlturaComFrotas,
                           "A distribuição financeira não está ligada aos dados do item."}) {
    db::DataSource* linhas = fonteLinhas();

    std::tie(Label_Valor, DBEdit3) = CriaValor("DBEdit3");
    std::tie(Label_Empenho, DBEdit2, b_empenho, DBText_Empenho) =
        CriaPesquisa(Panel1, {"Label_Empenho", "DBEdit2", "b_empenho", "DBText_Empenho"}, "Empenho", "CODIGO_EMPENHO",
                     "DESCRICAO_EMPENHO", 41, 230);
    std::tie(Label_ObjetoCusto, DBEdit1, b_objeto_custo, DBText_ObjetoCusto) =
        CriaPesquisa(Panel1, {"Label_ObjetoCusto", "DBEdit1", "b_objeto_custo", "DBText_ObjetoCusto"}, "Objeto Custo",
                     "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO", 70, 230);

    std::tie(Label_Distribuido, DBText_Distribuido, Label_ADistribuir, DBText_ADistribuir) = CriaTotais(110, 240);

    // The group and its controls are created for each form, whatever the material; FormShow
    // decides for the current row whether they are seen.
    GroupBox_Frotas = construcao::Cria<ui::GroupBox>(this, Panel1, "GroupBox_Frotas", "Frotas");
    GroupBox_Frotas->setBounds(8, 138, 454, 76);
    Label_Combustivel = custos::Rotulo(this, GroupBox_Frotas, "Label_Combustivel", "Qtde. Combustível", 12, 22, 100);
    DBText_Combustivel =
        custos::Texto(this, GroupBox_Frotas, "DBText_Combustivel", linhas, "QUANTIDADE_COMBUSTIVEL", 120, 22, 110);
    Label_Km = custos::Rotulo(this, GroupBox_Frotas, "Label_Km", "Km Atual", 12, 47, 100);
    DBEdit4 = custos::Edit(this, GroupBox_Frotas, "DBEdit4", linhas, "KM_ATUAL", 120, 44, 110);

    construcao::Liga(DBEdit2->OnExit, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit);
    construcao::Liga(DBEdit1->OnExit, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit);
    construcao::Liga(DBEdit3->OnExit, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit);
    // The odometer edit shares the value edit's handler, so leaving either one refreshes the
    // owner's totals.
    construcao::Liga(DBEdit4->OnExit, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit);
    construcao::AoClicar(b_empenho, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick);
    construcao::AoClicar(b_objeto_custo, this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick);
    DBEdit2->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit2KeyDown(s, k, sh); };
    DBEdit1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit1KeyDown(s, k, sh); };

    FirstTabField = DBEdit3;
}

// The global is cleared only if it points at this form, so destroying one instance does not lose
// the pointer to another.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe::~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() {
    if (F_NotasEntradaDetalheItemObjetoCustoDetalhe == this) F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
}

// The edit and the button are two ways to change the same code, so both close together. The
// button's state also matters to F3, which goes through PesquisaComF3 with that button.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TravaObjetoCusto(bool trava) {
    DBEdit1->setReadOnly(trava);
    b_objeto_custo->setEnabled(!trava);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet& l = linha();
    const custos::ContaDoEmpenho conta = custos::AbreConta(*Q_ContaContabil, codigo_empenho, empresa());
    // AplicaEntrada may fill or clear the cost object, and writing fields needs the row in edit
    // state, so this comes before it. With an account that lists one cost object, say 10, a row
    // holding 20 ends up with 10 and a locked input.
    if (!l.isEditing()) l.edit();
    AplicaEntrada(conta);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Atualiza_Valores() {
    // Without an owner there are no totals to refresh and the call does nothing.
    if (dono()) dono()->AtualizaTotais();
}

bool TF_NotasEntradaDetalheItemObjetoCustoDetalhe::MaterialCombustivel() {
    db::Field* material = linha().findField("CODIGO_MATERIAL");
    // A dataset without the column and a row without a material both count as not fuel, and no
    // query is run.
    if (!material || material->isNull()) return false;
    return custos::Existe(SQL_MaterialCombustivel, {{"CODIGO_MATERIAL", material->value()}, {"CODIGO_EMPRESA", empresa()}});
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit3;
    TF_DetalheCustoBase::FormShow(Sender);
    Atualiza_Valores();

    // The order matters: the chart is read first because AjustaAoPlano depends on it, and the
    // unlock comes before AjustaAoPlano because that call may lock the input again for this row's
    // account.
    LePlanoContas();
    // A lock left by another row's account does not carry over.
    TravaObjetoCusto(false);
    AjustaAoPlano();

    const bool combustivel = MaterialCombustivel();
    // Visibility and height come from the same answer, so the window shrinks when the group is
    // hidden. The client height is the same figure less the frame: 325 gives 291 with fuel, 240
    // gives 206 without.
    GroupBox_Frotas->setVisible(combustivel);
    setHeight(custos::AlturaTelaObjetoCusto(combustivel));
    setClientHeight(custos::AlturaTelaObjetoCusto(combustivel) - custos::MolduraTela);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit(ui::Component*) {
    // An empty edit is accepted as it is: nothing is checked, and the row keeps the description it
    // had.
    if (Vazio(DBEdit2)) return;
    db::DataSet& l = linha();
    const bool unificado = this->unificado();
    const core::Variant empenho = l.fieldByName("CODIGO_EMPENHO").value();
    custos::ContaDoEmpenho conta;
    // The account is reopened before the permission check because possuiObjetoCusto takes part in
    // the decision below. The cost-object input therefore already follows the typed code even when
    // that code is then refused. Under the classic chart conta keeps its default values.
    if (unificado) {
        verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
        conta = custos::LeConta(*Q_ContaContabil);
    }
    const Vinculos valores = {{"CODIGO_EMPENHO", empenho}, {"CODIGO_EMPRESA", empresa()}};
    const std::string calculo = Funcoes::LeConfiguracao("CALCULO_FATURAMENTO").toString();
    const char* const naoPermitido = "Empenho não cadastrado ou não permitido para o usuário!";
    // With METODO_C the code only has to exist, in either chart; user and company are not looked
    // at.
    if (calculo != "METODO_C") {
        const bool achou =
            custos::Existe(unificado ? SQL_EmpenhoPermitidoUnificado : SQL_EmpenhoPermitidoClassico, valores);
        // Not finding the code does not settle the matter under the unified chart:
        // RecusaNaoEncontrado also weighs whether the account has cost objects. A code with no
        // account at all passes here, while one whose account lists several cost objects is
        // refused.
        if (!achou && custos::RecusaNaoEncontrado(unificado, conta.possuiObjetoCusto)) Recusa(DBEdit2, naoPermitido);
    } else if (!custos::Existe(SQL_EmpenhoExiste, valores)) {
        Recusa(DBEdit2, naoPermitido);
    }

    // The description is written before the two flags are tested, so a code refused as inactive or
    // not financial still shows its own description beside it.
    PoeCampo(l, "DESCRICAO_EMPENHO", custos::PrimeiroValor(SQL_Empenho, valores, "DESCRICAO"));
    const core::Variant ativo = custos::PrimeiroValor(SQL_Empenho, valores, "ATIVO");
    // A null flag here means there is no budget account row, since NVL rules out a null from an
    // existing one. Leaving now keeps Inteiro from reading that null as 0 and refusing the code as
    // inactive.
    if (ativo.isNull()) return;
    if (Inteiro(ativo) == 0) Recusa(DBEdit2, "Empenho Desativado!!");
    if (Inteiro(custos::PrimeiroValor(SQL_Empenho, valores, "TIPO_EMPENHO_FINANCEIRO")) == 0)
        Recusa(DBEdit2, "Empenho não ativado para Financeiro!!");
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit(ui::Component*) {
    if (Vazio(DBEdit1)) return;
    db::DataSet& l = linha();
    const bool unificado = this->unificado();
    const Vinculos valores = VinculosDaLinha();
    const std::string calculo = Funcoes::LeConfiguracao("CALCULO_FATURAMENTO").toString();
    if (calculo != "METODO_C") {
        // The strict statement runs first and the looser one only if it finds nothing; the code
        // counts as found when either returns a row.
        bool achou = custos::Existe(unificado ? SQL_ObjetoUnificado1 : SQL_ObjetoClassico1, valores);
        if (!achou) achou = custos::Existe(unificado ? SQL_ObjetoUnificado2 : SQL_ObjetoClassico2, valores);
        // LeConta reads the account as it was last opened, on show or on leaving the account edit;
        // nothing is reopened here.
        if (!achou && custos::RecusaNaoEncontrado(unificado, custos::LeConta(*Q_ContaContabil).possuiObjetoCusto))
            Recusa(DBEdit1, custos::MsgObjetoNaoPermitido);
    } else if (!custos::Existe(SQL_ObjetoExiste, valores)) {
        Recusa(DBEdit1, custos::MsgObjetoNaoPermitido);
    }

    PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", custos::PrimeiroValor(SQL_Objeto, valores, "DESCRICAO"));
    // Unlike the account edit, there is no early return for a missing row: its null flag reads as
    // 0. An unknown code that got past the check above is thus stopped here with the inactive
    // message.
    if (Inteiro(custos::PrimeiroValor(SQL_Objeto, valores, "ATIVO")) == 0) Recusa(DBEdit1, custos::MsgObjetoInativo);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit(ui::Component*) { Atualiza_Valores(); }

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra(
        unificado() ? SQL_PesquisaEmpenhoUnificado : SQL_PesquisaEmpenhoClassico, {{"CODIGO_EMPRESA", empresa()}}, 2);
    // Picking from the dialog does not make the user leave the edit, so the exit handler is called
    // directly to check the code, reopen the account and fill the description. A cancelled search
    // skips it.
    if (PoeEscolhido(escolhido, "CODIGO_EMPENHO")) DBEdit2Exit(DBEdit2);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick(ui::Component*) {
    db::DataSet& l = linha();
    // SqlObjeto picks among the classic statement, the user's whole list and the account's own
    // list. The bind list below covers all three, though each statement uses only some of the
    // names.
    const char* sql = SqlObjeto(SQL_PesquisaObjetoClassico, SQL_PesquisaObjetoUnificado, SQL_PesquisaObjetoDaConta);
    const core::Variant escolhido =
        custos::PesquisaPalavra(sql,
                                {{"CODIGO_EMPRESA", empresa()},
                                 {"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()},
                                 {"CODIGO_CONTA_CONTABIL", custos::LeConta(*Q_ContaContabil).codigoContaContabil}},
                                2);
    if (PoeEscolhido(escolhido, "CODIGO_OBJETO_CUSTO")) DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    // The click goes straight to the button because this form has no lock on the account input;
    // the cost-object edit has one and uses PesquisaComF3 instead.
    if (Key == ui::VK_F3) b_empenho->click();
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    PesquisaComF3(Key, b_objeto_custo);
}
