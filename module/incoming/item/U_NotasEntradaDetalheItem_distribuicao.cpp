// The item screen's page "Distribuição Financeira": the item's cost rows
// (budget or ledger account, cost object, value), changed one by one in the
// cost-object row screen and checked here before each post, the item's
// distributed and still-to-distribute totals that the row screen shows, and
// the closing check of the distributed total against the item's value.
#include "U_NotasEntradaDetalheItem.h"

#include "incoming/costs/ConsultasCustos.h"
#include "framework/Construcao.h"
#include "incoming/costs/RegrasCustos.h"
#include "incoming/costs/SqlCustos.h"
#include "incoming/costs/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/CamposLinha.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// An active financial budget account of a group "D" or "I", numbered like a
// childless ledger account of the same group that belongs to the company or
// to a company that has it as a branch.
const char* const SQL_ContaFinanceira =
    "SELECT 1 FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND G.TIPO IN ('D', 'I') AND " CONTA_DA_EMPRESA("C");

// What the item's rows of one material and warehouse add up to in the table.
const char* const SQL_Distribuido =
    "SELECT /*PRG# 6775*/ NVL(SUM(VALOR), 0) FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
    " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
    "   AND CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO";

const char* const MsgObjetoForaDaConta =
    "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ";
const char* const MsgContaInvalida = "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário "
                                     "configurá-la no cadastro de Plano de Contas! ";

using campos::numero;

// Shows the text, moves the focus and ends in `core::abort`, whose exception leaves the beforePost
// handler, so the post is given up and the row stays in edit. Since it does not return, code after
// a refused check can count on that check having passed.
[[noreturn]] void recusaLinha(const char* texto, ui::WinControl* edit) {
    ui::messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    // Nothing here makes sure that the row screen is on show, so a null edit or one that cannot
    // take the focus is passed over and the refusal goes on.
    if (edit && edit->canFocus()) edit->setFocus();
    core::abort();
}

} // namespace

// ---------------------------------------------------------------- the owner the row screen sees

core::Variant TF_NotasEntradaDetalheItem::DonoDistribuicaoItem::EmpresaDocumento() {
    return core::Variant(t_.valorNota("CODIGO_EMPRESA"));
}

// Reopening keeps the parameters last set by `AbreDistribuicao`. A changed material, invoice or
// item discount reaches the totals through that method, not through this one.
void TF_NotasEntradaDetalheItem::DonoDistribuicaoItem::AtualizaTotais() {
    t_.Q_Total_Custo->close();
    t_.Q_Total_Custo->open();
}

// Builds the row screen on the first call and hands back the same one afterwards. The beforePost
// check needs it as much as the button does, because the chart mode, the account query and the
// edits to focus live there.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe& TF_NotasEntradaDetalheItem::telaObjetoCusto() {
    if (!TelaObjetoCusto) {
        // The row screen keeps talking to this page through `donoDistribuicao_`, so that member
        // has to live as long as the row screen does.
        TelaObjetoCusto = ui::make<TF_NotasEntradaDetalheItemObjetoCustoDetalhe>(this, &donoDistribuicao_);
        F_NotasEntradaDetalheItemObjetoCustoDetalhe = TelaObjetoCusto;
    }
    return *TelaObjetoCusto;
}

// ---------------------------------------------------------------- the page

void TF_NotasEntradaDetalheItem::criaPaginaDistribuicao() {
    using T = TF_NotasEntradaDetalheItem;
    // The `unique_ptr` members own the objects and the members named like the components are plain
    // pointers to them. The totals query and its source below are held the same way.
    updObjetoCusto_ = std::make_unique<db::UpdateSql>("UPD_Objeto_Custo_Empenho");
    UPD_Objeto_Custo_Empenho = updObjetoCusto_.get();
    UPD_Objeto_Custo_Empenho->modifySql().setText(custos::SQL_Upd_Objeto_Custo_Modifica);
    UPD_Objeto_Custo_Empenho->insertSql().setText(custos::SQL_Upd_Objeto_Custo_Insere);
    UPD_Objeto_Custo_Empenho->deleteSql().setText(custos::SQL_Upd_Objeto_Custo_Exclui);
    UPD_Objeto_Custo_Empenho->setDataSet(Q_Objeto_Custo_Empenho);
    // With cached updates a post changes the row in memory, and the three statements above write
    // it once the updates are applied.
    Q_Objeto_Custo_Empenho->setCachedUpdates(true);
    Q_Objeto_Custo_Empenho->afterOpen = [this](db::DataSet& d) { Q_Objeto_Custo_EmpenhoAfterOpen(d); };
    Q_Objeto_Custo_Empenho->beforePost = [this](db::DataSet& d) { Q_Objeto_Custo_EmpenhoBeforePost(d); };

    qTotalCusto_ = custos::NovaConsulta("Q_Total_Custo", custos::SQL_Total_Custo_Item);
    Q_Total_Custo = qTotalCusto_.get();
    Q_Total_Custo->afterOpen = [this](db::DataSet& d) { Q_Total_CustoAfterOpen(d); };
    dsTotalCusto_ = std::make_unique<db::DataSource>("DS_Total_Custo", Q_Total_Custo);
    DS_Total_Custo = dsTotalCusto_.get();

    Panel_Distribuicao = construcao::Cria<ui::Panel>(this, TabDistribuicao, "Panel_Distribuicao");
    Panel_Distribuicao->setAlign(ui::Align::Top);
    Panel_Distribuicao->setHeight(34);
    Panel_Distribuicao->setCaption("");
    b_modify_obj_custo_empenho = construcao::BotaoComDica(this, Panel_Distribuicao, "b_modify_obj_custo_empenho",
                                                          "Modifica", "Edita o registro corrente");
    b_modify_obj_custo_empenho->setBounds(4, 4, 80, 25);
    // Disabled until the list opens with a row to change; `Q_Objeto_Custo_EmpenhoAfterOpen`
    // decides that at each open.
    b_modify_obj_custo_empenho->setEnabled(false);
    construcao::AoClicar(b_modify_obj_custo_empenho, this, &T::b_modify_obj_custo_empenhoClick);
    PopupDistribuicao = new ui::PopupMenu(this);
    PopupDistribuicao->setName("PopupDistribuicao");
    ModificaCusto1 = construcao::Item(PopupDistribuicao, "ModificaCusto1", "Modifica", "Enter");
    // The menu item and the grid's double click press the button instead of calling its handler,
    // so the three ways in share its enabled state.
    ModificaCusto1->OnClick = [this](ui::Component*) { b_modify_obj_custo_empenho->click(); };

    DBGrid_ObjetoCusto = construcao::Cria<ui::data::DBGrid>(this, TabDistribuicao, "DBGrid_ObjetoCusto");
    DBGrid_ObjetoCusto->setAlign(ui::Align::Client);
    DBGrid_ObjetoCusto->setReadOnly(true);
    DBGrid_ObjetoCusto->setDataSource(DS_Objeto_Custo_Empenho);
    DBGrid_ObjetoCusto->setPopupMenu(PopupDistribuicao);
    // The order counts: the value column is aligned below by its index 4, so a column put before
    // it shifts that index.
    const std::tuple<const char*, const char*, int> colunas[] = {{"CODIGO_OBJETO_CUSTO", "Objeto Custo", 80},
                                                                 {"DESCRICAO_OBJETO_CUSTO", "Descrição", 220},
                                                                 {"CODIGO_EMPENHO", "Empenho", 90},
                                                                 {"DESCRICAO_EMPENHO", "Descrição", 220},
                                                                 {"VALOR", "Valor", 100}};
    for (const auto& [campo, titulo, largura] : colunas) DBGrid_ObjetoCusto->addColumn(campo, titulo)->setWidth(largura);
    DBGrid_ObjetoCusto->column(4)->setAlignment(ui::Alignment::RightJustify);
    DBGrid_ObjetoCusto->OnDblClick = [this](ui::Component*) { b_modify_obj_custo_empenho->click(); };
    VerificaRateio = [this] { return Verifica_Rateio(); };
}

// Points the list and the totals at the item's present keys and opens both. Parameters are filled
// while each query is closed, and a later change of the item shows only after another call.
void TF_NotasEntradaDetalheItem::AbreDistribuicao() {
    Q_Objeto_Custo_Empenho->close();
    Q_Objeto_Custo_Empenho->paramByName("MATERIAL").setValue(core::Variant(valor("CODIGO_MATERIAL")));
    Q_Objeto_Custo_Empenho->paramByName("ALMOXARIFADO").setValue(core::Variant(valor("CODIGO_ALMOXARIFADO")));
    Q_Objeto_Custo_Empenho->paramByName("SEQUENCIAL_NOTA_ENTRADA")
        .setValue(core::Variant(valorNota("SEQUENCIAL_NOTA_ENTRADA")));
    Q_Objeto_Custo_Empenho->open();
    // The totals take no warehouse, unlike the list. With 60 distributed in warehouse 1 and 40 in
    // warehouse 2, the list for warehouse 1 shows one row while the distributed total is 100.
    Q_Total_Custo->close();
    Q_Total_Custo->paramByName("VALOR_DESCONTO").setValue(core::Variant(valor("VALOR_DESCONTO_ITEM")));
    Q_Total_Custo->paramByName("MATERIAL").setValue(core::Variant(valor("CODIGO_MATERIAL")));
    Q_Total_Custo->paramByName("NOTA_ENTRADA").setValue(core::Variant(valorNota("SEQUENCIAL_NOTA_ENTRADA")));
    Q_Total_Custo->open();
}

void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoAfterOpen(db::DataSet& d) {
    if (db::Field* f = d.findField("VALOR")) f->setDisplayFormat(",0.00");
    if (db::Field* f = d.findField("QUANTIDADE_COMBUSTIVEL")) f->setDisplayFormat("##,###,##0.00");
    if (db::Field* f = d.findField("KM_ATUAL")) f->setDisplayFormat("##,###,##0");
    b_modify_obj_custo_empenho->setEnabled(!d.isEmpty());
}

void TF_NotasEntradaDetalheItem::Q_Total_CustoAfterOpen(db::DataSet& d) {
    for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
}

void TF_NotasEntradaDetalheItem::b_modify_obj_custo_empenhoClick(ui::Component*) {
    if (!b_modify_obj_custo_empenho->enabled()) return;
    if (!Q_Objeto_Custo_Empenho->active() || Q_Objeto_Custo_Empenho->isEmpty()) return;
    // The row screen posts, applies and commits the row in its own save.
    db::Query* linhas = Q_Objeto_Custo_Empenho;
    telaObjetoCusto().AlteraRegistro(linhas);
    // Runs after the row screen returns, whether the row was saved or cancelled, so the page's
    // totals match the table again.
    donoDistribuicao_.AtualizaTotais();
}

void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoBeforePost(db::DataSet& d) {
    db::Field& chave = d.fieldByName("ID_OBJETO_CUSTO_ITEM_ENTRADA");
    // A key of zero or null marks a new row. The number drawn stays in the row if a check below
    // refuses it, so the next try keeps it and draws no other.
    if (numero(&chave) == 0)
        chave.setAsFloat(Funcoes::ProximoSequencial("velta_mat.sq_objeto_custo_item_entrada"));
    db::Field& material = d.fieldByName("CODIGO_MATERIAL");
    if (material.isNull() || material.asString().empty()) material.setValue(core::Variant(valor("CODIGO_MATERIAL")));
    db::Field& almoxarifado = d.fieldByName("CODIGO_ALMOXARIFADO");
    if (numero(&almoxarifado) == 0) almoxarifado.setValue(core::Variant(valor("CODIGO_ALMOXARIFADO")));
    db::Field& nota = d.fieldByName("SEQUENCIAL_NOTA_ENTRADA");
    if (numero(&nota) == 0) nota.setValue(core::Variant(valorNota("SEQUENCIAL_NOTA_ENTRADA")));

    TF_NotasEntradaDetalheItemObjetoCustoDetalhe& tela = telaObjetoCusto();
    // Without the unified chart the row is posted with just its keys filled in; the account checks
    // below do not apply.
    if (tela.plano_contas_unificado != 1) return;
    db::Field& empenho = d.fieldByName("CODIGO_EMPENHO");
    db::Field& objeto = d.fieldByName("CODIGO_OBJETO_CUSTO");
    // This call has to come first, because `LeConta` reads the account from the row screen's
    // query.
    tela.verifica_conta_contabil(numero(&empenho));
    const custos::ContaDoEmpenho conta = custos::LeConta(*tela.Q_ContaContabil);
    const custos::Vinculos valores = {{"CODIGO_EMPENHO", empenho.value()},
                                      {"CODIGO_OBJETO_CUSTO", objeto.value()},
                                      {"CODIGO_EMPRESA", core::Variant(valorNota("CODIGO_EMPRESA"))}};
    // An account with its own list of cost objects accepts those alone: with 3102 in the tests,
    // object 20 is written and object 40 refused.
    if (conta.possuiObjetoCusto >= 1 && !custos::Existe(custos::SQL_ObjetoDaConta, valores))
        recusaLinha(MsgObjetoForaDaConta, tela.DBEdit1);
    // An account without cost centres drops the object silently instead of refusing the row,
    // together with its description, which would otherwise name an object no longer there.
    if (conta.possuiCentroCusto == 0 && !objeto.isNull()) {
        objeto.clear();
        custos::PoeCampo(d, "DESCRICAO_OBJETO_CUSTO", {});
    }
    // A row without an account skips this check. One that is inactive, has child accounts or
    // belongs to another company is refused with the focus on the account edit.
    if (!empenho.isNull() && !custos::Existe(SQL_ContaFinanceira, valores))
        recusaLinha(MsgContaInvalida, tela.DBEdit2);
}

// ---------------------------------------------------------------- closing

bool TF_NotasEntradaDetalheItem::Verifica_Rateio() {
    // An item without goods value passes at once, whatever its rows add up to.
    if (valor("VALOR_MERCADORIA") == 0) return true;
    // Recalculates the item first, so that the VALOR_TOTAL read below is current.
    Valor_Total();
    custos::ValoresRateioItem v;
    v.valorTotal = valor("VALOR_TOTAL");
    v.descontoNota = valor("DESCONTO_NOTA");
    v.valorFrete = valor("VALOR_FRETE");
    v.despesasAcessorias = valor("DESPESAS_ACESSORIAS");
    v.descontosNota = valorNota("DESCONTOS");
    v.totalProdutosNota = valorNota("TOTAL_PRODUTOS");
    v.valorServicoNota = valorNota("VALOR_SERVICO");

    // Stays zero when the list is closed or empty, so an item with a value and no cost rows fails
    // the check.
    double distribuido = 0;
    db::DataSet& linhas = *Q_Objeto_Custo_Empenho;
    if (linhas.active() && !linhas.isEmpty()) {
        // The sum comes from the table, so a row posted but not yet applied does not count. The
        // keys are those of the listed row, which makes it the sum of one warehouse and not the
        // two-warehouse figure of `Q_Total_Custo`.
        const core::Variant soma =
            valorSql(SQL_Distribuido, {{"SEQUENCIAL_NOTA_ENTRADA", linhas.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()},
                                       {"CODIGO_MATERIAL", linhas.fieldByName("CODIGO_MATERIAL").value()},
                                       {"CODIGO_ALMOXARIFADO", linhas.fieldByName("CODIGO_ALMOXARIFADO").value()}});
        distribuido = soma.isNull() ? 0.0 : soma.toDouble();
    }
    // Compared as two-decimal texts: against an expected 100, a sum of 99.996 reads as 100.00 and
    // passes, while 99.994 reads as 99.99 and fails.
    const custos::ConferenciaRateio conferencia = custos::ConfereRateioItem(distribuido, v);
    if (conferencia.confere) return true;
    ui::messageDlg(custos::MensagemRateioItem(conferencia), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    // Puts the item back in edit so the user can correct it, while the false result keeps the
    // screen open.
    emEdicao();
    return false;
}
