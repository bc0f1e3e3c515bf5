/*
 * Shows one item of an entry invoice for editing and keeps its total and its ICMS, IPI and
 * PIS/COFINS figures in step with what is typed. The edits are bound to the current row of the
 * caller's data source, and that row is the state the handlers share. A calculating exit handler
 * reads the row into a plain structure, lets CalculoItem change a copy and writes the result back.
 * Handlers of code edits look up the description, and those of tax codes also switch the rate and
 * value edits on or off. Showing the screen runs the tax code handlers once, and a search runs the
 * same handler as typing.
 */
#include "U_NotasEntradaDetalheItemNota.h"
#include "core/errors.h"

#include "incoming/tax/CalculoOutrosItens.h"
#include "framework/CamposLinha.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "core/utf.h"
#include "db/field.h"
#include "routines/Funcoes.h"

using campos::numero;
using campos::texto;

TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota = nullptr;

namespace {

// The item's values as the tax library takes them.
CalculoItem::ItemDescricao Le(const db::DataSet& d) {
    CalculoItem::ItemDescricao i;
    i.unidade = texto(d, "CODIGO_UNIDADE_MEDIDA");
    i.quantidade = numero(d, "QUANTIDADE");
    i.peso = numero(d, "PESO");
    i.valorUnitario = numero(d, "VALOR_UNITARIO");
    i.valorTotal = numero(d, "VALOR_TOTAL");
    i.aliquotaIcms = numero(d, "ALIQUOTA_ICMS");
    i.icmsDiferido = numero(d, "ICMS_DIFERIDO");
    i.valorIcmsNfe = numero(d, "VALOR_ICMS_NFE");
    i.aliquotaIpi = numero(d, "ALIQUOTA_IPI");
    i.valorIpi = numero(d, "VALOR_IPI");
    i.aliquotaPis = numero(d, "ALIQUOTA_PERCENTUAL_PIS");
    i.aliquotaCofins = numero(d, "ALIQUOTA_PERCENTUAL_COFINS");
    i.credPresumido = numero(d, "CRED_PRESUMIDO_PISCOFINS");
    i.valorPis = numero(d, "VALOR_PIS_NFE");
    i.valorCofins = numero(d, "VALOR_COFINS_NFE");
    return i;
}

// Here a is the row as it was read and n the recalculated copy; both go to Atualiza, field by
// field. Unit, quantity, weight and unit price are inputs of the calculation and are not written
// back. A new calculated field has to be added both in Le and here, or its result is lost.
void Escreve(db::DataSet& d, const CalculoItem::ItemDescricao& a, const CalculoItem::ItemDescricao& n) {
    using satelites::Atualiza;
    Atualiza(d, "VALOR_TOTAL", a.valorTotal, n.valorTotal);
    Atualiza(d, "ALIQUOTA_ICMS", a.aliquotaIcms, n.aliquotaIcms);
    Atualiza(d, "ICMS_DIFERIDO", a.icmsDiferido, n.icmsDiferido);
    Atualiza(d, "VALOR_ICMS_NFE", a.valorIcmsNfe, n.valorIcmsNfe);
    Atualiza(d, "ALIQUOTA_IPI", a.aliquotaIpi, n.aliquotaIpi);
    Atualiza(d, "VALOR_IPI", a.valorIpi, n.valorIpi);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_PIS", a.aliquotaPis, n.aliquotaPis);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_COFINS", a.aliquotaCofins, n.aliquotaCofins);
    Atualiza(d, "CRED_PRESUMIDO_PISCOFINS", a.credPresumido, n.credPresumido);
    Atualiza(d, "VALOR_PIS_NFE", a.valorPis, n.valorPis);
    Atualiza(d, "VALOR_COFINS_NFE", a.valorCofins, n.valorCofins);
}

// The type (and deferral flag) of a code; no row gives 0.
int LeInteiro(const std::string& tabela, const std::string& coluna, const std::string& chave,
              const std::string& codigo) {
    // NVL turns a NULL column into 0, and the test below does the same when the code has no row.
    // The table and column names are joined into the SQL, so callers pass constants; the code
    // travels as a value.
    const core::Variant v = Funcoes::BuscaCampo(tabela, "NVL(" + coluna + ", 0)", chave, "", core::Variant(codigo));
    return v.isNull() ? 0 : static_cast<int>(v.toDouble());
}

// Makes F3 in an edit act as a click on its search button, so a disabled button switches off the
// key as well. The lambda holds the button's pointer, so the button must be created first and live
// as long as the edit. Assigning OnKeyDown replaces a handler set earlier.
void F3(ui::data::DBEdit* e, ui::SpeedButton* b) {
    e->OnKeyDown = [b](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && b->enabled()) b->click();
    };
}

} // namespace

// Creates the controls, then connects the events, then locks the quantity edits. The order matters
// because the connections use the control pointers directly. The data source is only kept as a
// pointer and is not freed by the destructor.
TF_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota(ui::Component* AOwner, db::DataSource* fonte)
    : TF_DetailGrid5(AOwner), fonte_(fonte) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheItemNota");
    setCaption("Detalhe dos Itens  da Nota de Entrada");
    setClientWidth(640);
    setClientHeight(530);

    using satelites::BotaoBusca;
    using satelites::Campo;
    using satelites::Descricao;
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(150);
    DBEdit1 = Campo(this, Panel1, fonte, "DBEdit1", "Descrição", "DESCRICAO", 12, 8, 610);
    DBEdit2 = Campo(this, Panel1, fonte, "DBEdit2", "Unidade", "CODIGO_UNIDADE_MEDIDA", 12, 52, 60);
    SpeedButton1 = BotaoBusca(this, Panel1, "SpeedButton1", DBEdit2);
    DBText_Unidade = Descricao(this, Panel1, fonte, "DBText_Unidade", "DESCRICAO_UNIDADE_MEDIDA", 100, 52, 110);
    DBEdit3 = Campo(this, Panel1, fonte, "DBEdit3", "Quantidade", "QUANTIDADE", 220, 52, 90);
    DBEdit4 = Campo(this, Panel1, fonte, "DBEdit4", "Peso", "PESO", 320, 52, 90);
    DBEdit5 = Campo(this, Panel1, fonte, "DBEdit5", "Valor Unitário", "VALOR_UNITARIO", 420, 52, 95);
    DBEdit_ValorTotal = Campo(this, Panel1, fonte, "DBEdit_ValorTotal", "Valor Total", "VALOR_TOTAL", 525, 52, 97);
    // The total is a calculated figure, so it is read only and left out of the tab order;
    // DBEdit3Exit refreshes it.
    DBEdit_ValorTotal->setReadOnly(true);
    DBEdit_ValorTotal->setTabStop(false);
    DBEdit_ValorTotal->setColor(ui::clMenu);
    DBEdit11 = Campo(this, Panel1, fonte, "DBEdit11", "Classificação Fiscal", "CODIGO_CLASSIFICACAO_FISCAL", 12, 96,
                     110);
    b_classificacao_fiscal = BotaoBusca(this, Panel1, "b_classificacao_fiscal", DBEdit11);
    DBText_Classificacao =
        Descricao(this, Panel1, fonte, "DBText_Classificacao", "DESCRICAO_CLASSIFICACAO_FISCAL", 152, 96, 470);

    GroupBox1 = construcao::Cria<ui::GroupBox>(this, this, "GroupBox1", "Tributação");
    GroupBox1->setAlign(ui::Align::Client);
    DBEdit12 = Campo(this, GroupBox1, fonte, "DBEdit12", "NCM", "NCM", 12, 18, 100);
    auto* lCfop = construcao::Cria<ui::Label>(this, GroupBox1, "Label_txtCfop", "CFOP");
    lCfop->setBounds(124, 18, 90, 14);
    // The CFOP is display only here: no edit or search on this screen changes it.
    txtCfop = Descricao(this, GroupBox1, fonte, "txtCfop", "NOME_NATUREZA_OPERACAO", 124, 16, 490);

    pcTrbutacao = construcao::Cria<ui::PageControl>(this, GroupBox1, "pcTrbutacao");
    pcTrbutacao->setBounds(8, 62, 620, 240);
    auto aba = [this](const char* nome, const char* titulo) {
        return construcao::Pagina(this, pcTrbutacao, nome, titulo);
    };
    tbsIcms = aba("tbsIcms", "ICMS");
    tbsIpi = aba("tbsIpi", "IPI");
    tbsPisCofins = aba("tbsPisCofins", "PIS/COFINS");

    DBEdit9 = Campo(this, tbsIcms, fonte, "DBEdit9", "Situação Tributária", "CODIGO_SITUACAO_TRIBUTARIA", 8, 6, 60);
    DBEdit9->setCharCase(ui::CharCase::UpperCase);
    SpeedButton2 = BotaoBusca(this, tbsIcms, "SpeedButton2", DBEdit9);
    DBText_SituacaoIcms =
        Descricao(this, tbsIcms, fonte, "DBText_SituacaoIcms", "DESCRICAO_SITUACAO_TRIBUTARIA", 98, 6, 510);
    DBEdit6 = Campo(this, tbsIcms, fonte, "DBEdit6", "Alíquota ICMS", "ALIQUOTA_ICMS", 8, 50, 100);
    DBEdit7 = Campo(this, tbsIcms, fonte, "DBEdit7", "Redução ICMS", "REDUCAO_ICMS", 120, 50, 100);
    Edt_IcmsDiferido = Campo(this, tbsIcms, fonte, "Edt_IcmsDiferido", "ICMS Diferido", "ICMS_DIFERIDO", 232, 50, 100);
    dbeValorIcms = Campo(this, tbsIcms, fonte, "dbeValorIcms", "Valor ICMS", "VALOR_ICMS_NFE", 344, 50, 100);

    DBEdit10 = Campo(this, tbsIpi, fonte, "DBEdit10", "Situação Tributária", "SITUACAO_TRIBUTARIA_IPI", 8, 6, 60);
    SpeedButton3 = BotaoBusca(this, tbsIpi, "SpeedButton3", DBEdit10);
    DBText_SituacaoIpi = Descricao(this, tbsIpi, fonte, "DBText_SituacaoIpi", "DESCRICAO_SITUACAO_IPI", 98, 6, 510);
    DBEdit8 = Campo(this, tbsIpi, fonte, "DBEdit8", "Alíquota IPI", "ALIQUOTA_IPI", 8, 50, 100);
    dbeValorIpi = Campo(this, tbsIpi, fonte, "dbeValorIpi", "Valor IPI", "VALOR_IPI", 120, 50, 100);

    dbeBaseCreditoPisCofins = Campo(this, tbsPisCofins, fonte, "dbeBaseCreditoPisCofins", "Base de Crédito",
                                    "CODIGO_BASE_CREDITO_PISCOFINS", 8, 6, 60);
    btnBaseCreditoPisCofins = BotaoBusca(this, tbsPisCofins, "btnBaseCreditoPisCofins", dbeBaseCreditoPisCofins);
    DBText_BaseCredito = Descricao(this, tbsPisCofins, fonte, "DBText_BaseCredito", "DESC_BASE_CREDITO_PC", 98, 6, 510);
    dbeTipoCreditoPisCofins = Campo(this, tbsPisCofins, fonte, "dbeTipoCreditoPisCofins", "Tipo de Crédito",
                                    "CODIGO_TIPO_CREDITO_PISCOFINS", 8, 50, 60);
    btnTipoCreditoPisCofins = BotaoBusca(this, tbsPisCofins, "btnTipoCreditoPisCofins", dbeTipoCreditoPisCofins);
    DBText_TipoCredito = Descricao(this, tbsPisCofins, fonte, "DBText_TipoCredito", "DESC_TIPO_CREDITO_PC", 98, 50, 510);
    // A single edit, bound to the PIS field, serves both taxes; its search fills the PIS and the
    // COFINS code together.
    dbeSituacaoTributariaPisCofins = Campo(this, tbsPisCofins, fonte, "dbeSituacaoTributariaPisCofins",
                                           "Situação Tributária", "SITUACAO_TRIBUTARIA_PIS", 8, 94, 60);
    btnSituacaoTributariaPisCofins =
        BotaoBusca(this, tbsPisCofins, "btnSituacaoTributariaPisCofins", dbeSituacaoTributariaPisCofins);
    DBText_SituacaoPisCofins =
        Descricao(this, tbsPisCofins, fonte, "DBText_SituacaoPisCofins", "ST_PIS_COFINS", 98, 94, 510);
    dbeBaseCalculoPisCofins =
        Campo(this, tbsPisCofins, fonte, "dbeBaseCalculoPisCofins", "Base de Cálculo", "BASE_CALCULO_PIS", 8, 138, 95);
    dbeAliquotaPis =
        Campo(this, tbsPisCofins, fonte, "dbeAliquotaPis", "Alíquota PIS", "ALIQUOTA_PERCENTUAL_PIS", 110, 138, 95);
    dbeAliquotaCofins = Campo(this, tbsPisCofins, fonte, "dbeAliquotaCofins", "Alíquota COFINS",
                              "ALIQUOTA_PERCENTUAL_COFINS", 212, 138, 95);
    dbeCreditoPresumidoPisCofins = Campo(this, tbsPisCofins, fonte, "dbeCreditoPresumidoPisCofins",
                                         "Créd. Presumido", "CRED_PRESUMIDO_PISCOFINS", 314, 138, 90);
    dbeValorPis = Campo(this, tbsPisCofins, fonte, "dbeValorPis", "Valor PIS", "VALOR_PIS_NFE", 411, 138, 95);
    dbeValorCofins = Campo(this, tbsPisCofins, fonte, "dbeValorCofins", "Valor COFINS", "VALOR_COFINS_NFE", 513, 138, 95);
    pcTrbutacao->setActivePage(tbsIcms);

    using T = TF_NotasEntradaDetalheItemNota;
    construcao::Liga(DBEdit2->OnExit, this, &T::DBEdit2Exit);
    // Quantity, weight and unit price share one handler because each of them is an input of the
    // item's total.
    for (auto* e : {DBEdit3, DBEdit4, DBEdit5}) construcao::Liga(e->OnExit, this, &T::DBEdit3Exit);
    construcao::Liga(DBEdit11->OnExit, this, &T::DBEdit11Exit);
    construcao::Liga(DBEdit9->OnExit, this, &T::DBEdit9Exit);
    // The ICMS rate and the deferral both lead to the ICMS value, hence one handler. The value
    // edits themselves have no exit handler, so a typed value stays until some later recalculation
    // replaces it.
    for (auto* e : {DBEdit6, Edt_IcmsDiferido}) construcao::Liga(e->OnExit, this, &T::DBEdit6Exit);
    construcao::Liga(DBEdit10->OnExit, this, &T::DBEdit10Exit);
    construcao::Liga(DBEdit8->OnExit, this, &T::DBEdit8Exit);
    construcao::Liga(dbeBaseCreditoPisCofins->OnExit, this, &T::dbeBaseCreditoPisCofinsExit);
    construcao::Liga(dbeTipoCreditoPisCofins->OnExit, this, &T::dbeTipoCreditoPisCofinsExit);
    construcao::Liga(dbeSituacaoTributariaPisCofins->OnExit, this, &T::dbeSituacaoTributariaPisCofinsExit);
    for (auto* e : {dbeAliquotaPis, dbeAliquotaCofins}) construcao::Liga(e->OnExit, this, &T::dbeAliquotaPisExit);
    construcao::Liga(pcTrbutacao->OnChange, this, &T::pcTrbutacaoChange);
    construcao::AoClicar(SpeedButton1, this, &T::SpeedButton1Click);
    construcao::AoClicar(SpeedButton2, this, &T::SpeedButton2Click);
    construcao::AoClicar(SpeedButton3, this, &T::SpeedButton3Click);
    construcao::AoClicar(b_classificacao_fiscal, this, &T::b_classificacao_fiscalClick);
    construcao::AoClicar(btnBaseCreditoPisCofins, this, &T::btnBaseCreditoPisCofinsClick);
    construcao::AoClicar(btnTipoCreditoPisCofins, this, &T::btnTipoCreditoPisCofinsClick);
    construcao::AoClicar(btnSituacaoTributariaPisCofins, this, &T::btnSituacaoTributariaPisCofinsClick);
    F3(DBEdit2, SpeedButton1);
    F3(DBEdit11, b_classificacao_fiscal);
    F3(DBEdit9, SpeedButton2);
    F3(DBEdit10, SpeedButton3);
    F3(dbeBaseCreditoPisCofins, btnBaseCreditoPisCofins);
    F3(dbeTipoCreditoPisCofins, btnTipoCreditoPisCofins);
    F3(dbeSituacaoTributariaPisCofins, btnSituacaoTributariaPisCofins);

    // Quantity, weight and price are read only unless the user may change note values.
    for (auto* e : {DBEdit3, DBEdit4, DBEdit5}) satelites::Editavel(e, false);
    FirstTabField = DBEdit2;
}

TF_NotasEntradaDetalheItemNota::~TF_NotasEntradaDetalheItemNota() {
    // The global pointer is cleared only if it refers to this instance, so destroying a second
    // screen does not disturb it.
    if (F_NotasEntradaDetalheItemNota == this) F_NotasEntradaDetalheItemNota = nullptr;
}

// Asks the source for its dataset on each call instead of keeping it, so the handlers follow the
// source if it is given another one. The source must have a dataset by then, because the pointer
// is dereferenced directly.
db::DataSet& TF_NotasEntradaDetalheItemNota::linha() { return *fonte_->dataSet(); }

void TF_NotasEntradaDetalheItemNota::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // The permission is applied here and not in the constructor, so the caller can set it after
    // creating the screen and before showing it.
    for (auto* e : {DBEdit3, DBEdit4, DBEdit5}) satelites::Editavel(e, usuario_autorizado_alterar_notas);
    try {
        // Runs the exits of the three tax codes as if the user had left each edit, which fills the
        // descriptions, sets the enabled edits and may already change values in the row. The order
        // counts: when the IPI handler throws, ICMS has been handled, but the PIS/COFINS step, the
        // choice of page and the focus are skipped.
        DBEdit9Exit(DBEdit9);
        DBEdit10Exit(DBEdit10);
        dbeSituacaoTributariaPisCofinsExit(dbeSituacaoTributariaPisCofins);
        pcTrbutacao->setActivePage(tbsIcms);
        if (DBEdit2->canFocus()) DBEdit2->setFocus();
    } catch (const core::Abort&) {
        // An invalid IPI code ends the opening; the screen stays open on the row.
    }
}

void TF_NotasEntradaDetalheItemNota::DBEdit2Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = texto(d, "CODIGO_UNIDADE_MEDIDA");
    if (codigo.empty()) return;
    const core::Variant v = Funcoes::BuscaCampo("VELTA_MAT.UNIDADE_MEDIDA", "DESCRICAO", "CODIGO_UNIDADE_MEDIDA", "",
                                                core::Variant(codigo));
    // A code that is not in the table gives an empty description and no message; the code stays in
    // the row.
    satelites::PoeTexto(d, "DESCRICAO_UNIDADE_MEDIDA", v.isNull() ? "" : v.toString());
}

void TF_NotasEntradaDetalheItemNota::DBEdit3Exit(ui::Component*) {
    db::DataSet& d = linha();
    // Tabbing through quantity, weight and price without changing the row must not touch the total
    // or the taxes, so the calculation runs only when the row has changes.
    if (!Funcoes::DadosAlterados(&d)) return;
    // The pattern of all the calculating handlers: antes stays as it was read, CalculoItem works
    // on the copy, and Escreve receives both.
    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::TotalItemDescricao(item);
    Escreve(d, antes, item);
}

// Keeps the description and the internal ID in step with the typed classification code. Both are
// cleared for an empty code and for one that is not found, so the row cannot keep the ID of an
// earlier code.
void TF_NotasEntradaDetalheItemNota::DBEdit11Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "CODIGO_CLASSIFICACAO_FISCAL"));
    if (codigo.empty()) {
        satelites::Limpa(d, "DESCRICAO_CLASSIFICACAO_FISCAL");
        satelites::Limpa(d, "ID_CLASSIFICACAO_FISCAL");
        return;
    }
    // Both columns come from one query, so the description and the ID belong to the same record.
    auto campos = Funcoes::BuscaCampos("VELTA_FIS.CLASSIFICACAO_FISCAL", "DESCRICAO, ID_CLASSIFICACAO_FISCAL",
                                       "CODIGO_CLASSIFICACAO", "", core::Variant(codigo));
    if (!campos) {
        satelites::Limpa(d, "DESCRICAO_CLASSIFICACAO_FISCAL");
        satelites::Limpa(d, "ID_CLASSIFICACAO_FISCAL");
        return;
    }
    satelites::PoeTexto(d, "DESCRICAO_CLASSIFICACAO_FISCAL", campos->byName("DESCRICAO").asString());
    satelites::PoeTexto(d, "ID_CLASSIFICACAO_FISCAL", campos->byName("ID_CLASSIFICACAO_FISCAL").asString());
}

void TF_NotasEntradaDetalheItemNota::DBEdit9Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "CODIGO_SITUACAO_TRIBUTARIA"));
    // An empty code is not searched for; it takes the same path as an unknown one.
    const core::Variant desc = codigo.empty()
                                   ? core::Variant()
                                   : Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA", "DESCRICAO",
                                                         "CODIGO_SITUACAO_TRIBUTARIA", "", core::Variant(codigo));
    const std::string descricao = desc.isNull() ? "" : desc.toString();
    satelites::PoeTexto(d, "DESCRICAO_SITUACAO_TRIBUTARIA", descricao);
    // Without a description there is no tax type to apply, so the handler stops here: values and
    // enabled edits stay as the previous code left them.
    if (descricao.empty()) return;
    const int tipo = LeInteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_TRIBUTARIA",
                               codigo);
    const int diferimento =
        LeInteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "DIFERIMENTO", "CODIGO_SITUACAO_TRIBUTARIA", codigo);
    const auto antes = Le(d);
    auto item = antes;
    // The call does two things: it adjusts the figures in item for the type and deferral flag, and
    // it returns which edits may be used. The row and the edits must both be updated from it, or
    // the screen would allow input that does not fit the code.
    const auto estado = CalculoItem::HabilitaIcmsItemDescricao(item, tipo, diferimento);
    Escreve(d, antes, item);
    satelites::Liga(Edt_IcmsDiferido, estado.diferimentoHabilitado, ui::clMenu);
    // Rate and value share one flag, so they are open or closed together; the deferral edit has
    // its own.
    satelites::Liga(DBEdit6, estado.aliquotaEValorHabilitados);
    satelites::Liga(dbeValorIcms, estado.aliquotaEValorHabilitados);
}

// Unlike the quantity handler, this one does not ask whether the row changed. Each exit from the
// rate or the deferral passes the ICMS value through the calculation again, including a value
// typed by hand.
void TF_NotasEntradaDetalheItemNota::DBEdit6Exit(ui::Component*) {
    db::DataSet& d = linha();
    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::ValorIcmsItemDescricao(item);
    Escreve(d, antes, item);
}

// The only code handler here that refuses input. It shows the error, returns the focus and throws
// Abort, so callers must expect it: FormShow catches it, and a search through busca lets it pass
// on.
void TF_NotasEntradaDetalheItemNota::DBEdit10Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "SITUACAO_TRIBUTARIA_IPI"));
    if (!codigo.empty()) {
        const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "DESCRICAO",
                                                    "CODIGO_SITUACAO_IPI", "", core::Variant(codigo));
        satelites::PoeTexto(d, "DESCRICAO_SITUACAO_IPI", v.isNull() ? "" : v.toString());
    }
    // The test is made on the description in the row, which the lookup above has just refreshed
    // for a non-empty code. A code that is not in the table has received an empty description and
    // is stopped here.
    if (texto(d, "DESCRICAO_SITUACAO_IPI").empty()) {
        satelites::Erro("Situação Tributária do IPI inválida!");
        // The IPI page need not be the visible one, as at opening when the ICMS page is selected,
        // so the edit is asked first whether it can take the focus.
        if (DBEdit10->canFocus()) DBEdit10->setFocus();
        throw core::Abort();
    }
    const int tipo =
        LeInteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_IPI", codigo);
    const auto antes = Le(d);
    auto item = antes;
    // Adjusts the IPI figures in item for the code's type and tells whether rate and value may be
    // edited; one answer serves both edits.
    const bool ligado = CalculoItem::HabilitaIpiItemDescricao(item, tipo);
    Escreve(d, antes, item);
    satelites::Liga(DBEdit8, ligado);
    satelites::Liga(dbeValorIpi, ligado);
}

// Runs on each exit from the IPI rate, changed or not, so a hand-typed IPI value also goes through
// the calculation again.
void TF_NotasEntradaDetalheItemNota::DBEdit8Exit(ui::Component*) {
    db::DataSet& d = linha();
    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::ValorIpiItemDescricao(item);
    Escreve(d, antes, item);
}

void TF_NotasEntradaDetalheItemNota::dbeBaseCreditoPisCofinsExit(ui::Component*) {
    db::DataSet& d = linha();
    // The code is read from the edit and not from the row, so after a search the edit must already
    // show the code that was picked.
    const std::string codigo = core::trim(dbeBaseCreditoPisCofins->text());
    if (codigo.empty()) {
        // Text made only of spaces counts as empty after the trim, so the code field is cleared
        // too and not just its description.
        satelites::Limpa(d, "CODIGO_BASE_CREDITO_PISCOFINS");
        satelites::Limpa(d, "DESC_BASE_CREDITO_PC");
        return;
    }
    const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.BASE_CREDITO_PIS_COFINS", "DESCRICAO", "CODIGO_CREDITO", "",
                                                core::Variant(codigo));
    // An unknown code is accepted without a message; its empty description is the only sign.
    satelites::PoeTexto(d, "DESC_BASE_CREDITO_PC", v.isNull() ? "" : v.toString());
}

// Works like the credit base handler but on its own table. Both tables use CODIGO_CREDITO as the
// key, so a mix-up of the table names would still run and return the wrong description.
void TF_NotasEntradaDetalheItemNota::dbeTipoCreditoPisCofinsExit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(dbeTipoCreditoPisCofins->text());
    if (codigo.empty()) {
        satelites::Limpa(d, "CODIGO_TIPO_CREDITO_PISCOFINS");
        satelites::Limpa(d, "DESC_TIPO_CREDITO_PC");
        return;
    }
    const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.TIPO_CREDITO_PIS_COFINS", "DESCRICAO", "CODIGO_CREDITO", "",
                                                core::Variant(codigo));
    satelites::PoeTexto(d, "DESC_TIPO_CREDITO_PC", v.isNull() ? "" : v.toString());
}

void TF_NotasEntradaDetalheItemNota::dbeSituacaoTributariaPisCofinsExit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(dbeSituacaoTributariaPisCofins->text());
    if (codigo.empty()) {
        // The one edit stands for both taxes, so emptying it has to clear the COFINS code along
        // with the PIS code and the shared description.
        satelites::Limpa(d, "SITUACAO_TRIBUTARIA_PIS");
        satelites::Limpa(d, "SITUACAO_TRIBUTARIA_COFINS");
        satelites::Limpa(d, "ST_PIS_COFINS");
    } else {
        // Only codes with OPERACAO 'E' are found; one that exists for another operation is shown
        // without a description.
        const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "DESCRICAO",
                                                    "CODIGO_SITUACAO_PIS_COFINS", " OPERACAO = 'E' ",
                                                    core::Variant(codigo));
        satelites::PoeTexto(d, "ST_PIS_COFINS", v.isNull() ? "" : v.toString());
    }
    // Runs for an empty code as well, so the rate and value edits are set again in that case. The
    // code travels as a number: "50" becomes 50.0, while empty or non-numeric text becomes 0 and
    // is looked up as "00".
    HabilitaAliquotasPisCofins(codigo.empty() ? 0.0 : std::atof(codigo.c_str()));
}

// Rebuilds the text code from the number, reads its tax type, and lets the type decide both the
// PIS/COFINS figures and the enabled edits. For example 7.0 becomes "07" and 50.0 stays "50".
void TF_NotasEntradaDetalheItemNota::HabilitaAliquotasPisCofins(double codigo) {
    // The codes are two digits: the number 1 is the code "01".
    const int n = static_cast<int>(codigo);
    // Inside this method the local name texto hides the helper that reads a field as text.
    const std::string texto = (n >= 0 && n < 10) ? "0" + std::to_string(n) : std::to_string(n);
    const int tipo = LeInteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_TIPO_TRIBUTACAO",
                               "CODIGO_SITUACAO_PIS_COFINS", texto);
    db::DataSet& d = linha();
    const auto antes = Le(d);
    auto item = antes;
    const bool ligado = CalculoItem::HabilitaAliquotasPisCofinsDescricao(item, tipo);
    Escreve(d, antes, item);
    // The rates and values of both taxes are switched together, because they depend on a single
    // code.
    for (auto* e : {dbeAliquotaPis, dbeAliquotaCofins, dbeValorPis, dbeValorCofins}) satelites::Liga(e, ligado);
}

// Serves both rate edits: PIS and COFINS values are recalculated together from the row, whichever
// rate was left and whether or not it changed.
void TF_NotasEntradaDetalheItemNota::dbeAliquotaPisExit(ui::Component*) {
    db::DataSet& d = linha();
    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::ValoresPisCofinsItemDescricao(item);
    Escreve(d, antes, item);
}

void TF_NotasEntradaDetalheItemNota::pcTrbutacaoChange(ui::Component*) {
    // Puts the cursor in the first code edit of the page just opened. The last branch takes any
    // page that is neither ICMS nor IPI, so a new page would need its own case.
    ui::data::DBEdit* alvo = pcTrbutacao->activePage() == tbsIcms  ? DBEdit9
                             : pcTrbutacao->activePage() == tbsIpi ? DBEdit10
                                                                   : dbeBaseCreditoPisCofins;
    if (alvo->canFocus()) alvo->setFocus();
}

void TF_NotasEntradaDetalheItemNota::busca(ui::data::DBEdit* edit, const std::string& sql, int resultado, int padrao,
                                           const std::string& ordem, std::initializer_list<const char*> campos,
                                           void (TF_NotasEntradaDetalheItemNota::*saida)(ui::Component*)) {
    // The exit handler runs only when the search reports success, so a cancelled search
    // recalculates nothing. Callers pass the handler that is also tied to the edit's OnExit, which
    // gives a picked code the same lookups and calculations as a typed one.
    if (satelites::Busca(edit, linha(), Pesquisa, sql, resultado, padrao, ordem, campos)) (this->*saida)(edit);
}

void TF_NotasEntradaDetalheItemNota::SpeedButton1Click(ui::Component*) {
    busca(DBEdit2,
          "SELECT CODIGO_UNIDADE_MEDIDA \"Código\", DESCRICAO \"Unidade de Medida\" FROM VELTA_MAT.UNIDADE_MEDIDA", 1, 2,
          "", {"CODIGO_UNIDADE_MEDIDA"}, &TF_NotasEntradaDetalheItemNota::DBEdit2Exit);
}

void TF_NotasEntradaDetalheItemNota::SpeedButton2Click(ui::Component*) {
    busca(DBEdit9,
          "SELECT CODIGO_SITUACAO_TRIBUTARIA \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA", 1,
          2, "", {"CODIGO_SITUACAO_TRIBUTARIA"}, &TF_NotasEntradaDetalheItemNota::DBEdit9Exit);
}

void TF_NotasEntradaDetalheItemNota::SpeedButton3Click(ui::Component*) {
    busca(DBEdit10,
          "SELECT CODIGO_SITUACAO_IPI \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", 1, 2,
          "", {"SITUACAO_TRIBUTARIA_IPI"}, &TF_NotasEntradaDetalheItemNota::DBEdit10Exit);
}

void TF_NotasEntradaDetalheItemNota::b_classificacao_fiscalClick(ui::Component*) {
    busca(DBEdit11,
          "SELECT CODIGO_CLASSIFICACAO \"Código\", SUBSTR(DESCRICAO, 1, 250) \"Descrição\" "
          "FROM VELTA_FIS.CLASSIFICACAO_FISCAL",
          1, 2, "", {"CODIGO_CLASSIFICACAO_FISCAL"}, &TF_NotasEntradaDetalheItemNota::DBEdit11Exit);
}

void TF_NotasEntradaDetalheItemNota::btnBaseCreditoPisCofinsClick(ui::Component*) {
    busca(dbeBaseCreditoPisCofins,
          "SELECT CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.BASE_CREDITO_PIS_COFINS", 1, 2,
          "\"Código\"", {"CODIGO_BASE_CREDITO_PISCOFINS"}, &TF_NotasEntradaDetalheItemNota::dbeBaseCreditoPisCofinsExit);
}

void TF_NotasEntradaDetalheItemNota::btnTipoCreditoPisCofinsClick(ui::Component*) {
    busca(dbeTipoCreditoPisCofins,
          "SELECT CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.TIPO_CREDITO_PIS_COFINS", 1, 2,
          "\"Código\"", {"CODIGO_TIPO_CREDITO_PISCOFINS"}, &TF_NotasEntradaDetalheItemNota::dbeTipoCreditoPisCofinsExit);
}

void TF_NotasEntradaDetalheItemNota::btnSituacaoTributariaPisCofinsClick(ui::Component*) {
    busca(dbeSituacaoTributariaPisCofins,
          "SELECT CODIGO_SITUACAO_PIS_COFINS \"Código\", SUBSTR(DESCRICAO, 1, 254) \"Descrição\" "
          "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E'",
          1, 2, "\"Código\"", {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS"},
          &TF_NotasEntradaDetalheItemNota::dbeSituacaoTributariaPisCofinsExit);
}
