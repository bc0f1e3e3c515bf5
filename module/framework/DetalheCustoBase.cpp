/*
 * Builds the window and the bound controls shared by the cost row screens, and moves values
 * between searches, the account query and the row being edited. The chart switch steers most of
 * it: LePlanoContas has to run before the label, the statements and the refusal messages are
 * chosen, because until then the classic chart is assumed. Row access outside AjustaAoPlano goes
 * through linha(), which throws when there is no row to work on. A search returns a code,
 * PoeEscolhido writes it, and the account found for the row then decides through AplicaEntrada
 * whether the cost object can be typed.
 */
#include "framework/DetalheCustoBase.h"

#include "core/errors.h"
#include "db/field.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "routines/Funcoes.h"
#include "ui/graphics.h"

namespace custos {

// A const at namespace scope would be private to this unit; the extern declarations in the
// included header are what let the screens link to these two messages.
const char* const MsgEmpenhoUnificado =
    "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como visível para o "
    "módulo financeiro! Verifique o cadastro de Conta Contábil!";
const char* const MsgEmpenhoClassico =
    "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não ser "
    "um empenho financeiro! Verifique no cadastro de empenho!";

} // namespace custos

// Only the pointer to abertura.semLinha is kept, and linha() may use it much later, so the text
// has to live as long as the screen; a string literal does.
TF_DetalheCustoBase::TF_DetalheCustoBase(ui::Component* AOwner, custos::DonoCusto* dono, const Abertura& abertura)
    : TF_DetailGrid2(AOwner), dono_(dono), semLinha_(abertura.semLinha) {
    filtro::NomeUnico(*this, abertura.nome);
    setCaption(abertura.titulo);
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(abertura.larguraCliente);
    if (abertura.altura > 0) setHeight(abertura.altura);
    setClientHeight(abertura.alturaCliente);

    // The unique_ptr owns the query and the public Q_ContaContabil is a plain alias of it, so
    // nobody else may delete it.
    qContaContabil_ = custos::NovaConsulta("Q_ContaContabil", custos::SQL_ContaContabil);
    Q_ContaContabil = qContaContabil_.get();

    // The value and totals rows take Panel1 as their parent, so a screen can create them only
    // after this constructor has run.
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");
}

TF_DetalheCustoBase::~TF_DetalheCustoBase() = default;

std::pair<ui::Label*, ui::data::DBEdit*> TF_DetalheCustoBase::CriaValor(const char* nomeEdit) {
    auto* rotulo = custos::Rotulo(this, Panel1, "Label_Valor", "Valor", 12, 15, 90);
    return {rotulo, custos::Edit(this, Panel1, nomeEdit, fonteLinhas(), "VALOR", 110, 12, 110)};
}

// The columns are fixed and only `y` moves. With y = 40 the edit and button sit at 40 and both
// texts at 43, three lower to line up with the typed text. The default label spans 12 to 102 and
// the edit starts at 110, so a larguraRotulo above 98 would run into it.
TF_DetalheCustoBase::LinhaPesquisa TF_DetalheCustoBase::CriaPesquisa(ui::WinControl* pai, const NomesPesquisa& nomes,
                                                                     const char* legenda, const char* campo,
                                                                     const char* campoDescricao, int y,
                                                                     int larguraTexto, int larguraRotulo) {
    // In this order: the tab order and the pictures follow it.
    auto* rotulo = custos::Rotulo(this, pai, nomes.rotulo, legenda, 12, y + 3, larguraRotulo);
    auto* edit = custos::Edit(this, pai, nomes.edit, fonteLinhas(), campo, 110, y, 90);
    auto* botao = custos::BotaoPesquisa(this, pai, nomes.botao, 202, y);
    auto* texto = custos::Texto(this, pai, nomes.texto, fonteLinhas(), campoDescricao, 230, y + 3, larguraTexto);
    return {rotulo, edit, botao, texto};
}

// Each value starts 98 to the right of its label, as in the other rows (12 and 110). With
// xADistribuir = 240 the second value starts at 338.
TF_DetalheCustoBase::LinhaTotais TF_DetalheCustoBase::CriaTotais(int y, int xADistribuir) {
    auto* rotuloDistribuido = custos::Rotulo(this, Panel1, "Label_Distribuido", "Distribuído R$ ", 12, y, 90);
    auto* distribuido =
        custos::Texto(this, Panel1, "DBText_Distribuido", fonteTotais(), "VALOR_DISTRIBUIDO", 110, y, 110);
    auto* rotuloADistribuir =
        custos::Rotulo(this, Panel1, "Label_ADistribuir", "A Distribuir R$ ", xADistribuir, y, 90);
    auto* aDistribuir =
        custos::Texto(this, Panel1, "DBText_ADistribuir", fonteTotais(), "A_DISTRIBUIR", xADistribuir + 98, y, 110);
    // The font is copied, recoloured and set back as a whole, so the text keeps its face and size
    // and only the colour changes.
    ui::Font vermelho = aDistribuir->font();
    vermelho.color = ui::clRed;
    aDistribuir->setFont(vermelho);
    return {rotuloDistribuido, distribuido, rotuloADistribuir, aDistribuir};
}

// A missing owner, a missing data source and a source without a dataset all end in the same
// exception, so callers use the reference without checking it.
db::DataSet& TF_DetalheCustoBase::linha() {
    if (MainTable) return *MainTable;
    db::DataSet* d = dono_ && dono_->FonteLinhas() ? dono_->FonteLinhas()->dataSet() : nullptr;
    if (!d) throw core::Exception(semLinha_);
    return *d;
}

core::Variant TF_DetalheCustoBase::empresa() { return dono_ ? dono_->EmpresaDocumento() : core::Variant(); }

void TF_DetalheCustoBase::LePlanoContas() {
    // Only the value 1 selects the unified chart; unificado() treats any other number as classic.
    plano_contas_unificado = custos::Inteiro(Funcoes::LeConfiguracao("PLANO_CONTAS_UNIFICADO"));
}

void TF_DetalheCustoBase::AjustaAoPlano() {
    // MainTable is tested directly instead of through linha(), so showing a screen without one
    // does not throw. A row in any state other than Edit is left as it is.
    if (MainTable && MainTable->state() == db::DataSetState::Edit && unificado())
        verifica_conta_contabil(MainTable->fieldByName("CODIGO_EMPENHO").asFloat());
    if (Label_Empenho) Label_Empenho->setCaption(unificado() ? "Conta Contábil" : "Empenho");
}

// Leaves the row and the input agreeing with the account. The fields are written before the input
// is locked, and PoeCampo is used because it also writes fields that are read-only to the user.
void TF_DetalheCustoBase::AplicaEntrada(const custos::ContaDoEmpenho& conta) {
    db::DataSet& l = linha();
    switch (conta.entrada()) {
    case custos::EntradaObjetoCusto::Fixa:
        if (!l.isEditing()) l.edit();
        custos::PoeCampo(l, "CODIGO_OBJETO_CUSTO", conta.codigoObjetoCusto);
        custos::PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", conta.descricaoObjetoCusto);
        TravaObjetoCusto(true);
        break;
    // The row's present cost object is kept; only the input is opened.
    case custos::EntradaObjetoCusto::Livre:
        TravaObjetoCusto(false);
        break;
    case custos::EntradaObjetoCusto::Fechada:
        // A row that is only being browsed and holds no cost object is not put in edit, so looking
        // at it does not turn it into a pending change. If it holds one, say 15, it is put in edit
        // and both code and description are cleared.
        if (l.isEditing() || !l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) {
            if (!l.isEditing()) l.edit();
            custos::PoeCampo(l, "CODIGO_OBJETO_CUSTO", {});
            custos::PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", {});
        }
        TravaObjetoCusto(true);
        break;
    }
}

// The controls are borrowed, not owned. Until this is called both pointers are null and the
// default TravaObjetoCusto does nothing.
void TF_DetalheCustoBase::UsaObjetoCusto(ui::data::DBEdit* edit, ui::SpeedButton* botao) {
    editObjeto_ = edit;
    botaoObjeto_ = botao;
}

void TF_DetalheCustoBase::TravaObjetoCusto(bool trava) {
    if (editObjeto_) {
        editObjeto_->setEnabled(!trava);
        editObjeto_->setColor(trava ? ui::clMenu : ui::clWindow);
    }
    if (botaoObjeto_) botaoObjeto_->setEnabled(!trava);
}

const char* TF_DetalheCustoBase::SqlObjeto(const char* classico, const char* unificado, const char* daConta) {
    if (!this->unificado()) return classico;
    // This call refills Q_ContaContabil for the row's present account, so the LeConta below does
    // not read the account of an earlier row. It also sets the cost-object input, so asking for
    // the statement can change the screen.
    verifica_conta_contabil(linha().fieldByName("CODIGO_EMPENHO").asFloat());
    // A count of 0 or 1 gives the unified statement; from 2 on the account's own list is used.
    return custos::LeConta(*Q_ContaContabil).possuiObjetoCusto > 1 ? daConta : unificado;
}

custos::Vinculos TF_DetalheCustoBase::VinculosDaLinha() {
    db::DataSet& l = linha();
    return {{"CODIGO_OBJETO_CUSTO", l.fieldByName("CODIGO_OBJETO_CUSTO").value()},
            {"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()},
            {"CODIGO_EMPRESA", empresa()}};
}

core::Variant TF_DetalheCustoBase::PesquisaEmpenho(const char* sqlUnificado, const char* sqlClassico) {
    return custos::PesquisaPalavra2(unificado() ? sqlUnificado : sqlClassico, {{"CODIGO_EMPRESA", empresa()}}, 2, 1,
                                    1);
}

core::Variant TF_DetalheCustoBase::PesquisaObjeto(const char* classico, const char* unificado, const char* daConta) {
    // The statement is chosen before the bindings are built, because choosing it can run
    // verifica_conta_contabil, which may act on the same row.
    const char* sql = SqlObjeto(classico, unificado, daConta);
    return custos::PesquisaPalavra2(
        sql, {{"CODIGO_EMPRESA", empresa()}, {"CODIGO_EMPENHO", linha().fieldByName("CODIGO_EMPENHO").value()}}, 2,
        1, 1);
}

bool TF_DetalheCustoBase::PoeEscolhido(const core::Variant& escolhido, const char* campo, bool mesmoSomenteLeitura) {
    // Tested before the row is touched, so a cancelled search does not put it in edit.
    if (escolhido.isNull()) return false;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    if (mesmoSomenteLeitura) custos::PoeCampo(l, campo, escolhido);
    else l.fieldByName(campo).setValue(escolhido);
    return true;
}

core::Variant TF_DetalheCustoBase::DescricaoEmpenho(ui::WinControl* edit, const char* sqlUnificado,
                                                    const char* sqlClassico) {
    db::DataSet& l = linha();
    const core::Variant descricao = custos::PrimeiroValor(
        unificado() ? sqlUnificado : sqlClassico,
        {{"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()}, {"CODIGO_EMPRESA", empresa()}}, "DESCRICAO");
    // The Null result is the only sign of a missing account. If Recusa returns, the caller
    // receives that Null.
    if (descricao.isNull())
        custos::Recusa(edit, unificado() ? custos::MsgEmpenhoUnificado : custos::MsgEmpenhoClassico);
    return descricao;
}

void TF_DetalheCustoBase::PesquisaComF3(ui::Key Key, ui::SpeedButton* botao) {
    // The enabled test makes F3 respect the lock set by TravaObjetoCusto. The button must exist,
    // since it is read as soon as the key is F3.
    if (Key == ui::VK_F3 && botao->enabled()) botao->click();
}
