/*
 * Runs the dialog that edits one item of an incoming invoice, recomputing taxes, totals and unit
 * cost as its fields are left. For a tax field, OnEnter remembers the old value, OnExit compares
 * it with the new one, and Recalcula copies row, invoice and code tables into plain structs for
 * CalculoItem, then writes back the columns that changed. Handlers read the row through valor and
 * texto and write through poe, which puts it in edit. Lookups are remembered until the next
 * showing or change of source. FormShow's steps build on one another, so their order matters.
 */
#include "U_NotasEntradaDetalheItem.h"

#include "U_NotasEntradaDetalheItem_lembrancas.h"

#include <cmath>

#include "framework/C_Filter.h"
#include "incoming/costs/ConsultasCustos.h"
#include "framework/Construcao.h"
#include "incoming/header/U_NotasEntrada.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "incoming/tax/Arredondamento.h"
#include "incoming/tax/CalculoDesoneracao.h"
#include "incoming/tax/CalculoDifal.h"
#include "incoming/tax/CalculoOutrosItens.h"
#include "incoming/tax/CalculoValoresItem.h"
#include "incoming/tax/TabelasTributariasBanco.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"

// Set by the creation hook at the end of the file and cleared by the destructor, so it is null
// while no item screen made by the hook is alive.
TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem = nullptr;

namespace {

// Colours of the computed edits.
constexpr ui::Color CorLiberada = 0xFFFFAE;  // $AEFFFF

// The dataset's field of that name (its own lookup remembers the names the
// screen's code asks for); null when absent or without a dataset.
db::Field* campoDe(const db::DataSet* d, const char* nome) { return d ? d->findField(nome) : nullptr; }

// The field's number, 0 when absent or null: `isNull() ? 0 : asFloat()`. A
// number field (the usual kind) is read once instead of twice: its value is
// null exactly when isNull says so.
double numeroDe(const db::Field* f) {
    // An absent field gives 0 just as a null one does. Callers that must tell "no value" from a
    // real zero have to ask nulo first.
    if (!f) return 0.0;
    if (f->dataType() == db::FieldType::Float) {
        const core::Variant v = f->value();
        return v.isNull() ? 0.0 : v.toDouble();
    }
    return f->isNull() ? 0.0 : f->asFloat();
}

} // namespace

TF_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem(ui::Component* AOwner, db::DataSource* DS_Item_Entrada,
                                                       db::DataSet* notaEntrada)
    : TF_DetailGrid2(AOwner), fonte_(DS_Item_Entrada), nota_(notaEntrada) {
    // Both constructor pointers may be null and are borrowed, not owned. Without an item source
    // FormShow binds the header's; without an invoice dataset NotaEntrada falls back to the one of
    // the invoice list.
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheItem");
    setCaption("Detalhes Item Entrada - Suprimentos");
    setClientWidth(820);
    setClientHeight(660);
    // A fixed dialog: its pages are laid out for this size.
    setBorderStyle(ui::BorderStyle::Single);

    // The members ending in an underscore own the queries, and the Q_ pointers are plain views of
    // them used by the other methods. Replacing an owner means setting its pointer and its data
    // source again, or they would point to a destroyed query.
    qUnidade_ = framework::ConsultaModulo(item_sql::SQL_Unidade, "Q_Unidade");
    Q_Unidade = qUnidade_.get();
    qUndEquivalente_ = framework::ConsultaModulo(item_sql::SQL_UndEquivalente, "Q_UndEquivalente");
    Q_UndEquivalente = qUndEquivalente_.get();
    qFormato_ = framework::ConsultaModulo(item_sql::SQL_FormatoICMSSTRetido, "Q_FormatoICMSSTRetido");
    Q_FormatoICMSSTRetido = qFormato_.get();
    qDief_ = framework::ConsultaModulo(SQL_DiefEntrada, "qryDief");
    qryDief = qDief_.get();
    qBaseCredito_ = framework::ConsultaModulo(item_sql::SQL_BaseCreditoCFOP, "Q_BaseCreditoCFOP");
    Q_BaseCreditoCFOP = qBaseCredito_.get();
    qNfItem_ = framework::ConsultaModulo(SQL_NF_Item, "Q_NF_Item");
    Q_NF_Item = qNfItem_.get();
    qNfOrigem_ = framework::ConsultaModulo(SQL_NF_Origem, "Q_NF_Origem");
    Q_NF_Origem = qNfOrigem_.get();
    qNfComplementar_ = framework::ConsultaModulo(SQL_NF_Complementar, "Q_NF_Complementar");
    Q_NF_Complementar = qNfComplementar_.get();
    qObjetoCusto_ = framework::ConsultaModulo(custos::SQL_Objeto_Custo_Empenho, "Q_Objeto_Custo_Empenho");
    Q_Objeto_Custo_Empenho = qObjetoCusto_.get();
    qLote_ = framework::ConsultaModulo(SQL_LoteValidade, "Q_LoteValidade");
    Q_LoteValidade = qLote_.get();
    // Keeps the new data source in the owning member and hands back a plain pointer. It copies the
    // dataset pointer at once, so the queries above have to exist before it is called.
    auto fonte = [](std::unique_ptr<db::DataSource>& ds, db::DataSet* d) {
        ds = std::make_unique<db::DataSource>();
        ds->setDataSet(d);
        return ds.get();
    };
    DS_Unidade = fonte(dsUnidade_, Q_Unidade);
    DS_UndEquivalente = fonte(dsUndEquivalente_, Q_UndEquivalente);
    DS_FormatoICMSSTRetido = fonte(dsFormato_, Q_FormatoICMSSTRetido);
    dsDief = fonte(dsDief_, qryDief);
    DS_Objeto_Custo_Empenho = fonte(dsObjetoCusto_, Q_Objeto_Custo_Empenho);
    DS_LoteValidade = fonte(dsLote_, Q_LoteValidade);

    // Has to run before the event wiring below, which dereferences the controls, and after the
    // data sources above have been made.
    criaControles();

    // The base screen's "Novo" is not offered.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // ---- Events.
    using T = TF_NotasEntradaDetalheItem;
    using construcao::AoClicar;
    using construcao::Liga;
    AoClicar(b_almoxarifado, this, &T::b_almoxarifadoClick);
    Liga(DBEdit11->OnExit, this, &T::DBEdit11Exit);
    AoClicar(b_fornecedor, this, &T::b_fornecedorClick);
    Liga(DBEdit1->OnExit, this, &T::DBEdit1Exit);
    Liga(Edit1->OnExit, this, &T::Edit1Exit);
    AoClicar(CheckBox1, this, &T::CheckBox1Click);
    AoClicar(b_cfop, this, &T::b_cfopClick);
    Liga(DBEdit22->OnExit, this, &T::DBEdit22Exit);
    Liga(DBEdit_Ncm->OnExit, this, &T::DBEdit22Exit);
    // The operation code is remembered on entry to either edit, because both share DBEdit22Exit.
    // The next assignment copies this handler as it is now, so the two must stay in this order;
    // reversed, the second edit would get an empty handler.
    DBEdit22->OnEnter = [this](ui::Component*) { Cfop_Old = valor("CODIGO_NATUREZA_OPERACAO"); };
    DBEdit_Ncm->OnEnter = DBEdit22->OnEnter;
    AoClicar(b_STributaria, this, &T::b_STributariaClick);
    Liga(DBEdit23->OnExit, this, &T::DBEdit23Exit);
    DBEdit23->OnEnter = [this](ui::Component*) { sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA"); };
    AoClicar(btnNotaRemessa, this, &T::btnNotaRemessaClick);
    Liga(edtNotaRemessa->OnExit, this, &T::edtNotaRemessaExit);
    Liga(DBEdit_QtdeCompra->OnExit, this, &T::QuantidadeCompraExit);
    Liga(DBLCB_UnidadeCompra->OnExit, this, &T::QuantidadeCompraExit);
    Liga(DBEdit_QtdeEstoque->OnExit, this, &T::QuantidadeEstoqueExit);
    Liga(DBLCB_UnidadeEntrada->OnExit, this, &T::UnidadeEntradaExit);
    Liga(DBEdit_ValorUnitarioItem->OnExit, this, &T::ValoresItemExit);
    Liga(DBEdit_ValorDescontoItem->OnExit, this, &T::ValoresItemExit);
    lembra(DBEdit12, "PERCENTUAL_DESCONTO_ITEM", desconto_Old);
    Liga(DBEdit12->OnExit, this, &T::DBEdit12Exit);
    lembra(DBEdit14, "VALOR_MERCADORIA", valor_total_Old);
    Liga(DBEdit14->OnExit, this, &T::DBEdit14Exit);
    Liga(DBEdit_ValorIPI->OnExit, this, &T::IpiFreteExit);
    Liga(DBEdit_ValorFrete->OnExit, this, &T::IpiFreteExit);
    // These four edits feed the unit cost and no tax, so leaving them runs Valor_Unitario alone,
    // without the tax recomputation.
    for (auto* e : {DBEdit_PercDesconto, DBEdit_ValorDesconto, DBEdit_PercAcrescimo, DBEdit_ValorAcrescimo})
        Liga(e->OnExit, this, &T::EstoqueExit);
    for (auto* c : {cbIcms, cbIpi, cbPis, cbCofins, CBICMSST}) AoClicar(c, this, &T::CreditoClick);
    lembra(DBEdit4, "BASE_CALCULO_ICMS", base_Old);
    Liga(DBEdit4->OnExit, this, &T::DBEdit4Exit);
    Liga(DBEdit5->OnExit, this, &T::DBEdit5Exit);
    // Hooked to OnChange and not to OnExit, so that a value written by the recomputation is
    // noticed too and not just one the user types.
    DBEdit5->OnChange = [this](ui::Component*) { IcmsAlterado(); };
    LigaTributos();
    lembra(edtIcmsDiferido, "ICMS_DIFERIDO", icms_diferido_old);
    Liga(edtIcmsDiferido->OnExit, this, &T::edtIcmsDiferidoExit);
    lembra(edtDifaValorCombatePobreza, "DIFAL_VALOR_COMBATE_POBREZA", combate_pobreza_old);
    Liga(edtDifaValorCombatePobreza->OnExit, this, &T::CombatePobrezaExit);
    lembra(Edt_AliquotaEstadoOrigem, "ALIQUOTA_ESTADO_ORIGEM", aliq_estado_origem_old);
    Liga(Edt_AliquotaEstadoOrigem->OnExit, this, &T::OrigemExit);
    lembra(DBEdit_BaseCofins, "BASE_CALCULO_COFINS", Base_Calculo_Cofins_old);
    Liga(DBEdit_BaseCofins->OnExit, this, &T::BaseCofinsExit);
    lembra(edtIcmsDestacado, "VALOR_ICMS_DESTACADO_NFE", Valor_Icms_Destacado_Nfe_Old);
    Liga(edtIcmsDestacado->OnExit, this, &T::edtIcmsDestacadoExit);
    lembra(DBEdit25, "ALIQUOTA_DESONERACAO", aliq_Desoneracao_Old);
    Liga(DBEdit25->OnExit, this, &T::DBEdit25Exit);
    for (auto* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                    chkLiberadoISS, chkLiberadaValorDesoneracao})
        AoClicar(c, this, &T::SobrescritaClick);
    AoClicar(chkliberadifaliq, this, &T::chkliberadifaliqClick);
    AoClicar(cbxDifAliquota, this, &T::cbxDifAliquotaClick);
    AoClicar(btnCalculoDifal, this, &T::btnCalculoDifalClick);
    Liga(DBEdit49->OnExit, this, &T::DBEdit49Exit);
    Liga(DBEdit50->OnExit, this, &T::DBEdit50Exit);
    AoClicar(b_base_credito, this, &T::b_base_creditoClick);
    AoClicar(b_tipo_credito, this, &T::b_tipo_creditoClick);
    Liga(tbDifal->OnShow, this, &T::tbDifalShow);
    lembra(DBEdit19, "QUANTIDADE_CAIXA", qtde_caixas_Old);
    Liga(DBEdit19->OnExit, this, &T::DBEdit19Exit);
    lembra(DBEdit18, "ICMS", aliq_Old);
    Liga(DBEdit18->OnExit, this, &T::DBEdit18Exit);
    lembra(DBEdit20, "REDUCAO_ICMS", aliq_red_Old);
    Liga(DBEdit20->OnExit, this, &T::DBEdit20Exit);
    lembra(DBEdit21, "IPI", aliq_IPI_Old);
    Liga(DBEdit21->OnExit, this, &T::IpiExit);
    lembra(DBEdit47, "BASE_CALCULO_IPI", base_ipi_old);
    Liga(DBEdit47->OnExit, this, &T::IpiExit);
    lembra(DBEdit58, "BASE_CALCULO_ISS", base_iss_old);
    Liga(DBEdit58->OnExit, this, &T::IssExit);
    lembra(DBEdit59, "ALIQUOTA_ISS", aliq_iss_old);
    Liga(DBEdit59->OnExit, this, &T::IssExit);
    lembra(DBEdit37, "ALIQUOTA_ICMS_INTERNO", aliq_icms_interno_old);
    Liga(DBEdit37->OnExit, this, &T::DBEdit37Exit);
    Liga(DBEditbasedif->OnExit, this, &T::DBEditbasedifExit);
    Liga(DBEdit45->OnExit, this, &T::DBEdit45Exit);
    AoClicar(b_sit_pis_cofins, this, &T::b_sit_pis_cofinsClick);
    DBEdit51->OnEnter = [this](ui::Component*) { sit_trib_pis_cofins_old = texto("SITUACAO_TRIBUTARIA_PIS"); };
    Liga(DBEdit51->OnExit, this, &T::DBEdit51Exit);
    AoClicar(SpeedButton11, this, &T::SpeedButton11Click);
    DBEdit38->OnEnter = [this](ui::Component*) { sitTribIPIOld = texto("SITUACAO_TRIBUTARIA_IPI"); };
    Liga(DBEdit38->OnExit, this, &T::DBEdit38Exit);
    Liga(DbEdtValorAproveitamentoICMSST->OnExit, this, &T::ValorSTExit);
    Liga(DbEdtValorSAproveitamentoICMSST->OnExit, this, &T::ValorSTExit);
    Liga(DBLCBFormatoICMSST->OnCloseUp, this, &T::DBLCBFormatoICMSSTCloseUp);
    AoClicar(B_Rubro, this, &T::B_RubroClick);
    // The edits wired from here on reach the same columns as DBEdit23, DBEdit4 and DBEdit18 and
    // share their remembered values sit_trib_Old, base_Old and aliq_Old. That works because
    // entering an edit refreshes the value before its exit compares it.
    DBEditRubro->OnEnter = [this](ui::Component*) { sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA"); };
    Liga(DBEditRubro->OnExit, this, &T::DBEditRubroExit);
    lembra(DBEditBaseIVA, "BASE_CALCULO_ICMS", base_Old);
    Liga(DBEditBaseIVA->OnExit, this, &T::IvaBaseExit);
    lembra(DBEditAliquotaIVA, "ICMS", aliq_Old);
    Liga(DBEditAliquotaIVA->OnExit, this, &T::IvaAliquotaExit);
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit1, DBEdit11, DBEdit23, DBEdit22,
                                                                     edtNotaRemessa, DBEdit38, DBEditRubro,
                                                                     DBEdit51, DBEdit49, DBEdit50}) {
        // One handler serves the ten edits and tells them apart by Sender, so an edit added to
        // this list also needs a branch in TeclaPesquisa.
        e->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { TeclaPesquisa(s, k, sh); };
    }

    // A starting choice: FormShow replaces it according to COMPRA_GRADE and to whether the
    // category works with boxes.
    FirstTabField = DBEdit_QtdeCompra;
    // The function captures this screen, so whoever calls it must do so while the screen is alive.
    RecalculaDesoneracao = [this] { CalculaDesoneracaoIcms(); };
}

TF_NotasEntradaDetalheItem::~TF_NotasEntradaDetalheItem() {
    // Clears the global just when it still points here; if a newer screen has taken its place,
    // that one must stay reachable.
    if (F_NotasEntradaDetalheItem == this) F_NotasEntradaDetalheItem = nullptr;
}

item_lembrancas::Lembrancas& TF_NotasEntradaDetalheItem::lembrancas() const {
    // Made on first use, even from const readers such as valorCategoria. esqueceLembrancas empties
    // this object and keeps it, so the object itself is not replaced between showings.
    if (!lembrancas_) lembrancas_ = std::make_unique<item_lembrancas::Lembrancas>();
    return *lembrancas_;
}

item_lembrancas::CadeiaLembrada& TF_NotasEntradaDetalheItem::cadeia() {
    // Bound by reference to the three invoice queries of this screen, so it must not be used after
    // they are gone.
    if (!cadeia_) cadeia_ = std::make_unique<item_lembrancas::CadeiaLembrada>(*Q_NF_Complementar, *Q_NF_Origem, *Q_NF_Item);
    return *cadeia_;
}

void TF_NotasEntradaDetalheItem::esqueceLembrancas() {
    // The two memories are emptied in place, but the tax tables are destroyed. A reference
    // obtained from tabelas() must therefore not be kept across this call; the next call to
    // tabelas() makes a new object.
    if (lembrancas_) lembrancas_->esquece();
    if (cadeia_) cadeia_->esquece();
    tabelas_.reset();
}

// ---------------------------------------------------------------- helpers

core::Variant TF_NotasEntradaDetalheItem::valorSql(const std::string& sql,
                                                   const std::vector<std::pair<std::string, core::Variant>>& params) {
    // Answers with the first column of the first row. No row and a null value both come back as a
    // null Variant, so callers cannot tell them apart. The value is copied into r before the query
    // is closed.
    auto consulta = framework::ConsultaModulo(sql);
    db::Query& q = *consulta;
    for (const auto& [nome, v] : params) q.paramByName(nome).setValue(v);
    q.open();
    core::Variant r = q.isEmpty() ? core::Variant() : q.field(0).value();
    q.close();
    return r;
}

db::DataSet* TF_NotasEntradaDetalheItem::Item() const {
    // MainTable wins once it is set; before that the dataset comes from the bound source. The
    // result can still be null, which is why the readers below go through campoDe and accept a
    // null field.
    if (MainTable) return MainTable;
    return fonte_ ? fonte_->dataSet() : nullptr;
}

db::DataSet* TF_NotasEntradaDetalheItem::NotaEntrada() const {
    if (nota_) return nota_;
    return F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : nullptr;
}

NotaEntradaRotinas::TabelasTributarias& TF_NotasEntradaDetalheItem::tabelas() {
    // Made on demand on the module's connection and kept until esqueceLembrancas, so repeated
    // recomputations during one showing use the same table object.
    if (!tabelas_)
        tabelas_ = std::make_unique<NotaEntradaRotinas::TabelasTributariasBanco>(db::Database::byName(framework::kConexaoModulo));
    return *tabelas_;
}

bool TF_NotasEntradaDetalheItem::nulo(const char* campo) const {
    // A column the dataset does not have counts as null, so a test with nulo also covers rows
    // opened without it.
    db::Field* f = campoDe(Item(), campo);
    return !f || f->isNull();
}

double TF_NotasEntradaDetalheItem::valor(const char* campo) const {
    return numeroDe(campoDe(Item(), campo));
}

std::string TF_NotasEntradaDetalheItem::texto(const char* campo) const {
    // Trimmed, so a code padded with blanks still matches: "S " compares equal to "S". Null,
    // absent and blank all give an empty string.
    db::Field* f = campoDe(Item(), campo);
    return f && !f->isNull() ? core::trim(f->asString()) : std::string();
}

bool TF_NotasEntradaDetalheItem::semTexto(const char* campo) const {
    db::Field* f = campoDe(Item(), campo);
    // Agrees with texto(campo).empty(), but answers a numeric column from its type and value
    // without building its text.
    if (!f || f->isNull()) return true;
    // A number's text is never blank.
    if (db::isNumericType(f->dataType()) && f->value().isNumeric()) return false;
    return core::trim(f->asString()).empty();
}

double TF_NotasEntradaDetalheItem::valorNota(const char* campo) const {
    return numeroDe(campoDe(NotaEntrada(), campo));
}

std::string TF_NotasEntradaDetalheItem::textoNota(const char* campo) const {
    db::Field* f = campoDe(NotaEntrada(), campo);
    return f && !f->isNull() ? core::trim(f->asString()) : std::string();
}

void TF_NotasEntradaDetalheItem::poe(const char* campo, const core::Variant& v) {
    // A column that is absent is skipped without a word. For one that exists the row goes into
    // edit even if the value is the same, so callers that want an untouched row to stay untouched
    // compare before calling, as verifica_situacao does.
    db::Field* f = campoDe(Item(), campo);
    if (!f) return;
    emEdicao();
    f->setValue(v);
}

void TF_NotasEntradaDetalheItem::emEdicao() {
    db::DataSet* d = Item();
    if (d && !d->isEditing()) d->edit();
}

bool TF_NotasEntradaDetalheItem::editando() const {
    db::DataSet* d = Item();
    return d && d->isEditing();
}

double TF_NotasEntradaDetalheItem::valorConfig(const char* coluna) const {
    return campos::numero(Funcoes::LeConfiguracao(coluna));
}

double TF_NotasEntradaDetalheItem::valorCategoria(const char* coluna) const {
    // The answer is remembered by category and column together, so an invoice moved to another
    // category is looked up again. The column may also be an expression: Valor_Unitario passes
    // "NVL(DEVOLUCAO, 0)".
    const double categoria = valorNota("SEQUENCIAL_CATEGORIA_ENTRADA");
    return campos::numero(lembrancas().colunaCategoria(categoria, coluna, [&] {
        return Funcoes::BuscaCampo("VELTA_MAT.CATEGORIA_NOTA_ENTRADA", coluna, "SEQUENCIAL_CATEGORIA_ENTRADA", "",
                                   core::Variant(categoria));
    }));
}

std::string TF_NotasEntradaDetalheItem::ufEmpresa() const {
    // The invoice row's own state column comes first; the company table is asked just when that
    // one is empty. The result is empty if neither has it.
    std::string uf = textoNota("UF_EMPRESA");
    if (!uf.empty()) return uf;
    const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "",
                                                core::Variant(valorNota("CODIGO_EMPRESA")));
    return v.isNull() ? std::string() : core::trim(v.toString());
}

void TF_NotasEntradaDetalheItem::abreEdicao(ui::WinControl* e, bool aberto) {
    if (!e) return;
    // Locks by read-only and not by disabling, so the edit can still take the focus. A control
    // that is not a DBEdit is merely recoloured.
    if (auto* d = dynamic_cast<ui::data::DBEdit*>(e)) d->setReadOnly(!aberto);
    e->setColor(aberto ? CorLiberada : ui::clBtnFace);
    e->fontRef().color = aberto ? ui::clBlack : ui::clGrayText;
    e->fontChanged();
}

void TF_NotasEntradaDetalheItem::habilita(ui::WinControl* c, bool sim, ui::Color desligado) {
    if (!c) return;
    // Unlike abreEdicao, this disables the control outright. The caller picks the colour of the
    // disabled state, while the enabled one takes the window colour.
    c->setEnabled(sim);
    c->setColor(sim ? ui::clWindow : desligado);
}

namespace {
bool dentroDe(const ui::Control* c, const ui::WinControl* recipiente) {
    // Climbs from the control's parent, so a container is not inside itself, and controls nested
    // in inner panels are found too. A null control gives false.
    for (const ui::WinControl* p = c ? c->parent() : nullptr; p; p = p->parent())
        if (p == recipiente) return true;
    return false;
}
} // namespace

bool TF_NotasEntradaDetalheItem::jaAvisado(const std::string& texto) {
    // Outside FormShow there is no list, so each message is shown however often it comes. During
    // the opening the first call with a text stores it and answers false, and a second call with
    // the same text answers true.
    if (!avisosDaAbertura_) return false;
    for (const std::string& t : *avisosDaAbertura_)
        if (t == texto) return true;
    avisosDaAbertura_->push_back(texto);
    return false;
}

void TF_NotasEntradaDetalheItem::recusa(const std::string& texto, ui::WinControl* foco, ui::TabSheet* pagina,
                                        ui::MsgDlgType tipo) {
    // Does not return to the caller: core::abort() ends the action with an exception, even when
    // the message was held back as a repeat. The page is brought forward before the focus is
    // tried, so canFocus is asked with the edit's page in front.
    if (!jaAvisado(texto)) ui::messageDlg(texto, tipo, ui::MsgDlgBtn::OK);
    if (pagina && PageControl2) PageControl2->setActivePage(pagina);
    if (foco && foco->canFocus()) foco->setFocus();
    core::abort();
}

void TF_NotasEntradaDetalheItem::mostra(const std::vector<NotaEntradaRotinas::Mensagem>& mensagens) {
    for (const auto& m : mensagens) {
        const auto tipo = m.icone == NotaEntradaRotinas::Mensagem::Icone::Erro ? ui::MsgDlgType::Error
                                                                               : ui::MsgDlgType::Warning;
        // Repeats are recognised by the text alone; two messages with the same text and different
        // titles count as one during the opening.
        if (jaAvisado(m.texto)) continue;
        if (m.titulo.empty())
            ui::messageDlg(m.texto, tipo, ui::MsgDlgBtn::OK);
        else
            ui::messageDlgCaption(m.titulo, m.texto, tipo, ui::MsgDlgBtn::OK);
    }
}

void TF_NotasEntradaDetalheItem::lembra(ui::data::DBEdit* e, const char* campo, double& antigo) {
    // The handler keeps a reference to the caller's variable and the bare pointer to the column
    // name. Both must outlive the edit, which is why the callers pass members and string literals.
    e->OnEnter = [this, campo, &antigo](ui::Component*) { antigo = valor(campo); };
}

core::Variant TF_NotasEntradaDetalheItem::pesquisa(const std::string& sql, int coluna, bool marcaBloqueados) {
    // Opens the search on the given SQL and returns the chosen row's value from column coluna,
    // counted from 1: in "Nome, Código" column 2 is the code. A null result means nothing was
    // chosen.
    auto dialogo = ui::make<TF_PesquisaGlobal5>(this);
    TF_PesquisaGlobal5* d = dialogo;
    if (marcaBloqueados) {
        d->DBGrid1->OnDrawColumnCell = [this, d](ui::Component*, const ui::data::Rect& r, int col, ui::data::Column* c,
                                                 ui::data::GridDrawState estado) {
            CorGridPesquisa(*d->DBGrid1, *d->Query1, estado);
            d->DBGrid1->defaultDrawColumnCell(r, col, c, estado);
        };
    }
    core::Variant r;
    try {
        r = d->Open(sql, coluna, 1, 1, pgWordSearch, "");
    } catch (...) {
        // The handler captures the dialog and this screen, so it is taken off before the dialog is
        // freed, on the failing path as well as on the normal one.
        d->DBGrid1->OnDrawColumnCell = nullptr;
        d->free();
        throw;
    }
    // The drawing rule goes with the search.
    d->DBGrid1->OnDrawColumnCell = nullptr;
    d->free();
    return r;
}

void TF_NotasEntradaDetalheItem::CorGridPesquisa(ui::data::DBGrid& grade, db::DataSet& linhas,
                                                 ui::data::GridDrawState estado) {
    // Asks the database about the material each time a cell is painted and writes the blocked ones
    // in red. Searches whose rows have no CODIGO_MATERIAL column skip the question.
    db::Field* f = linhas.findField("CODIGO_MATERIAL");
    if (f && !f->isNull()) {
        const core::Variant b = valorSql("SELECT /*PRG# 6775*/ VELTA.VERIFICA_BLOQUEIO(:MATERIAL, 'M') BLOQUEADO FROM DUAL",
                                         {{"MATERIAL", f->value()}});
        if (!b.isNull() && core::trim(b.toString()) == "B") grade.canvas().font.color = ui::clRed;
    }
    // Comes after the red on purpose: a blocked material on the selected row of the focused grid
    // is written in white.
    if (ui::data::has(estado, ui::data::GridDrawState::Selected) && grade.focused())
        grade.canvas().font.color = ui::clWhite;
}

void TF_NotasEntradaDetalheItem::sincronizaCaixa(ui::CheckBox* c, bool marcado) {
    if (c->checked() != marcado) c->setChecked(marcado);  // runs its handler
}

void TF_NotasEntradaDetalheItem::reabreUnidades() {
    for (db::Query* q : {Q_Unidade, Q_UndEquivalente}) {
        // Both unit lists depend on the material. The parameter is set between close and open
        // because a query takes it when it opens, and the combos refresh afterwards to show the
        // new rows.
        q->close();
        q->paramByName("material").setValue(core::Variant(valor("CODIGO_MATERIAL")));
        q->open();
    }
    DBLCB_UnidadeCompra->refreshList();
    DBLCB_UnidadeEntrada->refreshList();
}

void TF_NotasEntradaDetalheItem::unidadeCompra() {
    // A failure of the purchase-unit function leaves the unit as it is.
    try {
        const core::Variant u = valorSql(
            "SELECT /*PRG# 6775*/ VELTA_MAT.F_UNIDADE_COMPRA(:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_MATERIAL) UNIDADE FROM DUAL",
            {{"SEQUENCIAL_NOTA_ENTRADA", core::Variant(valorNota("SEQUENCIAL_NOTA_ENTRADA"))},
             {"CODIGO_MATERIAL", core::Variant(valor("CODIGO_MATERIAL"))}});
        if (!u.isNull()) poe("CODIGO_UNIDADE_MEDIDA", u);
    } catch (const core::Abort&) {
        // An Abort ends the user's action and has to get past the handler below, which swallows
        // the other exceptions of the lookup.
        throw;
    } catch (const std::exception&) {
    }
}

void TF_NotasEntradaDetalheItem::focaQuantidade() {
    // Acts just while the entry page is in front, so a lookup run from another page does not pull
    // the focus away. The box count comes first where the category shows it.
    if (PageControl1->activePage() != TabEntrada) return;
    ui::WinControl* alvo = DBEdit19->visible() ? static_cast<ui::WinControl*>(DBEdit19) : DBEdit_QtdeCompra;
    if (alvo->canFocus()) alvo->setFocus();
}

// ---------------------------------------------------------------- showing and closing

void TF_NotasEntradaDetalheItem::FormCreate(ui::Component* Sender) {
    TF_DetailGrid2::FormCreate(Sender);
    telaObjetoCusto();
}

void TF_NotasEntradaDetalheItem::LigaFonte(db::DataSource* fonte) {
    for (ui::Component* c : components()) {
        // Moves the controls bound to the old source and leaves those on the unit, lot or cost
        // lists alone. With fonte_ still null it is the unbound controls that match. fonte_ itself
        // changes after the loop, because the loop compares with it.
        auto* d = dynamic_cast<ui::data::DataBound*>(c);
        if (d && d->dataSource() == fonte_) d->setDataSource(fonte);
    }
    fonte_ = fonte;
    // Fields found in the earlier source's dataset may belong to a dataset that is gone.
    esqueceLembrancas();
}

// The no-credit ST value edit shows VALOR_ICMS_ST; formats 1 and 2 of the
// withheld ST bind it to VALOR_ICMS_ST_RETIDO.
void TF_NotasEntradaDetalheItem::ligaValorSemCredito(std::optional<double> formato) {
    // An empty format counts as not withheld, which is also how FormShow starts before the
    // recomputation supplies the row's format.
    const bool retido = formato && (*formato == 1 || *formato == 2);
    const std::string campo = retido ? "VALOR_ICMS_ST_RETIDO" : "VALOR_ICMS_ST";
    if (DbEdtValorSAproveitamentoICMSST->dataField() != campo) DbEdtValorSAproveitamentoICMSST->setDataField(campo);
}

void TF_NotasEntradaDetalheItem::FormShow(ui::Component* Sender) {
    // Each showing reads the note's and the code tables' answers afresh.
    esqueceLembrancas();
    ligaValorSemCredito(std::nullopt);
    // Made through the header's hook: the header's item source and flags.
    if (TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe) {
        // The hook may have made this screen while the header was still being created, so the
        // source is bound now. The header's flags are copied just when the row is the header's
        // own; on another source the screen keeps its flags.
        if (!fonte_) LigaFonte(cabecalho->DS_Item_Entrada);
        if (fonte_ == cabecalho->DS_Item_Entrada) {
            V_PossuiRegimeEspecial = cabecalho->V_PossuiRegimeEspecial;
            vnotaTransferenciaICMS = cabecalho->vnotaTransferenciaICMS;
            vRealizaApontamentoRetornoNotaRemessa = cabecalho->vRealizaApontamentoRetornoNotaRemessa;
        }
    }
    db::DataSet* item = Item();
    // Both states are taken before anything is written, because poe puts a browsed row in edit.
    // Asked later, a row that was merely being looked at would pass for one being altered and be
    // recomputed.
    const bool inserindo = item && item->state() == db::DataSetState::Insert;
    const bool alterando = item && item->state() == db::DataSetState::Edit;
    // The recomputation and the code checks of the opening meet the same
    // faults of the row: each is told once.
    std::vector<std::string> avisos;
    // avisos lives on this method's stack, so the member pointing to it must be cleared however
    // the method ends, an exception included. jaAvisado then falls back to showing each message.
    struct Avisos {
        std::vector<std::string>*& alvo;
        ~Avisos() { alvo = nullptr; }
    } fimDosAvisos{avisosDaAbertura_};
    avisosDaAbertura_ = &avisos;

    // 1-2
    PageControl1->setActivePage(TabEntrada);
    TabEntrada->setEnabled(true);
    configurarDief(texto("OPERACAO"), texto("TIPO_NATUREZA"), valor("VALOR_ICMS_ST"));
    Q_FormatoICMSSTRetido->close();
    Q_FormatoICMSSTRetido->open();
    DBLCBFormatoICMSST->refreshList();

    // 3-4: the warehouse of an existing item cannot change.
    DBEdit1->setEnabled(true);
    if (!inserindo) {
        habilita(DBEdit11, false, ui::clMenu);
        b_almoxarifado->setEnabled(false);
    }
    const bool usaCaixas = valorCategoria("UTILIZA_QUANTIDADE_CAIXA") == 1;
    // Other than 1, the material stays enabled and typing starts at the box count or at the
    // purchase quantity, by the category. At 1, the material of an existing item is locked, while
    // a new item keeps what was set above.
    if (valorConfig("COMPRA_GRADE") != 1) {
        habilita(DBEdit1, true, ui::clMenu);
        b_fornecedor->setEnabled(true);
        FirstTabField = usaCaixas ? static_cast<ui::WinControl*>(DBEdit19) : DBEdit_QtdeCompra;
    } else if (!inserindo) {
        habilita(DBEdit1, false, ui::clMenu);
        b_fornecedor->setEnabled(false);
        FirstTabField = DBEdit11;
    }

    // 5: an origin rate of 0 (not null) stays.
    if (nulo("ALIQUOTA_ESTADO_ORIGEM") && valor("ALIQUOTAESTADOORIGEM") > 0)
        poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant(valor("ALIQUOTAESTADOORIGEM")));

    // 6
    valor_total_Old = valor_total_New = valor("VALOR_MERCADORIA");
    // Old and new start out equal, so leaving a field the user did not change is not taken for an
    // edit and asks nothing.
    desconto_Old = desconto_New = valor("PERCENTUAL_DESCONTO_ITEM");
    qtde_caixas_Old = qtde_caixas_New = valor("QUANTIDADE_CAIXA");
    base_Old = base_New = valor("BASE_CALCULO_ICMS");
    // aliq_New is also handed to the recomputation as the remembered rate, so it has to be loaded
    // before step 8 runs Recalcula.
    aliq_Old = aliq_New = valor("ICMS");
    aliq_red_Old = aliq_red_New = valor("REDUCAO_ICMS");
    sit_trib_Old = sit_trib_New = texto("CODIGO_SITUACAO_TRIBUTARIA");
    sitTribIPIOld = sitTribIPINew = texto("SITUACAO_TRIBUTARIA_IPI");
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = texto("SITUACAO_TRIBUTARIA_PIS");
    aliq_Desoneracao_Old = aliq_Desoneracao_New = valor("ALIQUOTA_DESONERACAO");
    aliq_estado_origem_old = aliq_estado_origem_new = valor("ALIQUOTA_ESTADO_ORIGEM");
    aliq_icms_interno_old = aliq_icms_interno_new = valor("ALIQUOTA_ICMS_INTERNO");

    // 7
    V_CodigoTipoTributacao = texto("CODIGO_SITUACAO_TRIBUTARIA").empty()
                                 ? -1
                                 : static_cast<int>(valor("CODIGO_TIPO_TRIBUTACAO"));
    // The type is -1 for a row without an ICMS code. Reading the column directly would give 0 for
    // null, and "no code" could not be told from type 0.
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);

    // 8
    if (alterando) Recalcula({});

    // 9-10
    TF_DetailGrid2::FormShow(Sender);
    // A row without a use gets "C". This write puts the row in edit, and the snapshot at the end
    // of the opening takes it in, so closing does not ask about it.
    if (texto("UTILIZACAO").empty()) poe("UTILIZACAO", core::Variant(std::string("C")));

    // 11-14
    reabreUnidades();
    // Rounded to four places, this is the quantity the two quantity exits compare with when they
    // decide whether the purchase quantity has changed.
    Qtde_Old = Redonda(4, valor("QUANTIDADE_CONVERSAO"));
    AbreDistribuicao();
    LoteValidadeCompra = 0;

    // 15-18
    const double objetoCusto = valorCategoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA");
    // Shown for a nonzero category setting or for an item applied directly. FormClose is narrower
    // and demands the split for the setting 1 or a ticked box.
    TabDistribuicao->setTabVisible(objetoCusto != 0 || valor("APLICACAO_DIRETA") == 1);
    PreparaLotes();
    ClickAdiciona = false;
    Label_QtdeCaixa->setVisible(usaCaixas);
    DBEdit19->setVisible(usaCaixas);
    sincronizando_ = true;
    CheckBox1->setChecked(valor("APLICACAO_DIRETA") == 1);
    sincronizando_ = false;

    // 19: an item of a return note is only looked at.
    const bool deRetorno = textoNota("ORIGEM") == "R";
    Panel_Topo->setEnabled(!deRetorno);
    TabEntrada->setEnabled(!deRetorno);
    TabDistribuicao->setEnabled(!deRetorno);
    b_modifica_lote->setEnabled(!deRetorno);

    // 20
    plano_contas_unificado = static_cast<int>(valorConfig("PLANO_CONTAS_UNIFICADO"));
    // Column 2 is the third one, so the count is checked before it is touched.
    if (DBGrid_ObjetoCusto->columnCount() > 2)
        DBGrid_ObjetoCusto->column(2)->setTitleCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");

    // 21
    MontaAtualizacaoLotes();

    // 22: warehouse, material and quantities are shown, not typed, here.
    Funcoes::HabilitaControles(GroupBox_Material, false);
    Funcoes::HabilitaControles(Panel_Topo, false);
    Funcoes::HabilitaControles(Panel_Quantidades, false);
    // ... and look so: the edits made read-only take the locked colour.
    for (ui::WinControl* painel : {static_cast<ui::WinControl*>(GroupBox_Material), static_cast<ui::WinControl*>(Panel_Topo),
                                   static_cast<ui::WinControl*>(Panel_Quantidades)})
        for (ui::Component* c : components())
            if (auto* e = dynamic_cast<ui::data::DBEdit*>(c); e && e->readOnly() && dentroDe(e, painel))
                e->setColor(ui::clMenu);

    // 23: the override boxes lock or open their edits.
    sincronizando_ = true;
    struct Caixa {
        ui::CheckBox* caixa;
        const char* campo;
    };
    for (const Caixa& c : {Caixa{chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL"},
                           Caixa{chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE"},
                           Caixa{chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE"},
                           Caixa{chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE"},
                           Caixa{chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE"},
                           Caixa{chkLiberadoISS, "LIBERADO_VALOR_ISS"},
                           Caixa{chkliberadifaliq, "LIBERA_BASE_DIF_ALIQUOTA"},
                           Caixa{chkLiberadaValorDesoneracao, "LIBERA_VALOR_DESONERACAO"}})
        c.caixa->setChecked(valor(c.campo) == 1);
    // Set while sincronizando_ is on, which makes CreditoClick return at once. Without it, merely
    // showing the row would write the CREDITA_ columns and recompute the cost.
    for (auto* c : {cbIcms, cbIpi, cbPis, cbCofins, CBICMSST}) c->setChecked(false);
    cbIcms->setChecked(valor("CREDITA_ICMS") == 1);
    cbIpi->setChecked(valor("CREDITA_IPI") == 1);
    cbPis->setChecked(valor("CREDITA_PIS") == 1);
    cbCofins->setChecked(valor("CREDITA_COFINS") == 1);
    CBICMSST->setChecked(valor("CREDITA_ICMS_ST") == 1);
    cbxDifAliquota->setChecked(valor("CREDITA_DIFERENCIAL_ALIQUOTA") == 1);
    sincronizando_ = false;
    HabilitaCamposDesoneracao(V_PossuiRegimeEspecial);
    // Called for each box whether or not its state has just changed, because a box that was
    // already right gives no click and its edits would keep the lock of the row shown before.
    for (auto* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                    chkLiberadoISS, chkliberadifaliq, chkLiberadaValorDesoneracao})
        SobrescritaClick(c);

    // 24: the ICMS and IPI codes are checked as if they had been typed.
    try {
        // The old code is set to the current one, so the exit finds no change and is left with the
        // checking. Each of the three checks has its own try: a refused code ends its own check,
        // and the opening goes on to the others.
        sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA");
        DBEdit23Exit(nullptr);
    } catch (const core::Abort&) {
    }
    try {
        sitTribIPIOld = texto("SITUACAO_TRIBUTARIA_IPI");
        DBEdit38Exit(nullptr);
    } catch (const core::Abort&) {
    }
    try {
        sit_trib_pis_cofins_old = texto("SITUACAO_TRIBUTARIA_PIS");
        DBEdit51Exit(nullptr);
    } catch (const core::Abort&) {
    }

    // 25-27
    LayoutPorPais();
    HabilitaAbaDifal();
    CopiaIcmsDestacado();
    PosicionaNotaRemessa();
    abreEdicao(DBEdit26, chkLiberadaValorDesoneracao->checked());
    // The item row as the opening left it (its recomputation and defaults
    // included): closing a row still equal to it asks nothing.
    GuardaLinhaAberta();
}

void TF_NotasEntradaDetalheItem::LayoutPorPais() {
    // For 5860 the single IVA page takes the place of the ICMS, IPI, PIS/COFINS and ISS pages, and
    // the crediting, discount and surcharge controls go away. Any other value, a missing setting
    // included, gives the full layout.
    const bool paraguai = valorConfig("CODIGO_PAIS_EMPRESA") == 5860;
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             cbIcms, cbIpi, cbPis, cbCofins, CBICMSST, DBEdit_PercDesconto, DBEdit_ValorDesconto, DBEdit_PercAcrescimo,
             DBEdit_ValorAcrescimo})
        c->setVisible(!paraguai);
    for (const char* rotulo : {"Label_DBEdit_PercDesconto", "Label_DBEdit_ValorDesconto", "Label_DBEdit_PercAcrescimo",
                               "Label_DBEdit_ValorAcrescimo"})
        if (auto* l = find<ui::Label>(rotulo)) l->setVisible(!paraguai);
    // In the short group the edit sits just below the group's caption.
    Label_CustoUnitario->setTop(paraguai ? 21 : 116);
    // Both layouts keep the edit 3 above its label, 18 against 21 and 113 against 116, so the two
    // stay aligned. A change to one number needs the same change to its partner.
    DBEdit_CustoUnitario->setTop(paraguai ? 18 : 113);
    GroupBox_Estoque->setHeight(paraguai ? 45 : 166);
    for (ui::TabSheet* t : {TabICMS, TabSheet4, TabIPI, TabPISCOFINS, TabISS}) t->setTabVisible(!paraguai);
    TabIVA->setTabVisible(paraguai);
    PageControl2->setActivePage(paraguai ? TabIVA : TabICMS);
}

void TF_NotasEntradaDetalheItem::PosicionaNotaRemessa() {
    const bool comRemessa = vRealizaApontamentoRetornoNotaRemessa == 1;
    pnlNotaRemessa->setVisible(comRemessa);
    // The first free place to the right of the material panel. With the panel at 8 and 200 wide it
    // is 212; a remittance panel 100 wide then starts there and the manufacturer's panel at 316.
    // Without the remittance panel the manufacturer's panel starts at 212 itself.
    const int direita = Panel_CodigoMaterial->left() + Panel_CodigoMaterial->width() + 4;
    if (comRemessa) {
        pnlNotaRemessa->setLeft(direita);
        Panel_Fabricante->setLeft(direita + pnlNotaRemessa->width() + 4);
    } else {
        Panel_Fabricante->setLeft(direita);
    }
}

void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int tipo) {
    // Besides being disabled, the edit is set read-only and recoloured, so the colours habilita
    // gives are completed here by the font.
    const bool aberto = CalculoItem::IcmsDestacadoHabilitado(tipo);
    habilita(edtIcmsDestacado, aberto, ui::clMenu);
    edtIcmsDestacado->setReadOnly(!aberto);
    edtIcmsDestacado->fontRef().color = aberto ? ui::clBlack : ui::clWindowText;
    edtIcmsDestacado->fontChanged();
}

void TF_NotasEntradaDetalheItem::CopiaIcmsDestacado() {
    // Applies to tax type 1 and to a row already in edit, so looking at an item does not start
    // changing it.
    if (!editando() || V_CodigoTipoTributacao != 1) return;
    // The null test is needed because valor reads null as 0: with an ICMS of 0 and an empty
    // highlighted value the two would look equal, and the column would stay null.
    if (valor("VALOR_ICMS_DESTACADO_NFE") != valor("VALOR_ICMS_NFE") || nulo("VALOR_ICMS_DESTACADO_NFE"))
        poe("VALOR_ICMS_DESTACADO_NFE", valor("VALOR_ICMS_NFE"));
    // This second recomputation asks for PIS and COFINS values, each unless its override box is
    // ticked. Their base is redone just when the invoice's LIMINAR_EXCLUIR_ICMS_BASE_PIS flag is
    // 1.
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaBasePisCofins = valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    const double objetoCusto = valorCategoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA");
    // Without a VerificaRateio function the split is not checked. When the check fails, the close
    // action becomes None and the screen stays open with the row as it is.
    if (VerificaRateio && (objetoCusto == 1 || CheckBox1->checked()) && !VerificaRateio()) {
        Action = ui::CloseAction::None;
        return;
    }
    // Lots are checked for materials that use them, except on transfers and on invoices with
    // status C or R, the cancelled and denied ones.
    if (VerificaLotes && texto("UTILIZA_LOTE_VALIDADE") == "S" && valorNota("TRANSFERENCIA") == 0 &&
        textoNota("SITUACAO") != "C" && textoNota("SITUACAO") != "R" && !VerificaLotes()) {
        Action = ui::CloseAction::None;
        return;
    }
    // Nothing the user typed: the opening's own changes are let go unasked
    // (GuardaLinhaAberta at the end of the show).
    TF_DetailGrid2::FormClose(Sender, Action);
}

void TF_NotasEntradaDetalheItem::B_GravaClick(ui::Component* Sender) {
    // Total and cost are redone here so that the posted row agrees with its last values even if no
    // exit handler ran before the save. The total comes first, as in the exit handlers.
    Valor_Total();
    Valor_Unitario();
    try {
        TF_DetailGrid2::B_GravaClick(Sender);
    } catch (...) {
        // The header marks the item written as soon as it is posted; a save
        // that fails after that was rolled back and must not regenerate the
        // invoice's tax lines when the screen closes.
        if (F_NotasEntradaDetalhe) F_NotasEntradaDetalhe->v_ConfirmaAlteracao = false;
        throw;
    }
}

// ---------------------------------------------------------------- warehouse and material

void TF_NotasEntradaDetalheItem::b_almoxarifadoClick(ui::Component*) {
    if (DBEdit11->canFocus()) DBEdit11->setFocus();
    // The company is a number of the invoice row, never typed text.
    const std::string sql = "SELECT NOME \"Nome\", CODIGO_ALMOXARIFADO \"Código\" FROM VELTA_MAT.V_ALMOXARIFADO "
                            "WHERE CODIGO_EMPRESA = " +
                            std::to_string(static_cast<long long>(valorNota("CODIGO_EMPRESA")));
    auto dialogo = ui::make<TF_PesquisaGlobal5>(this);
    const core::Variant r = dialogo->Open(sql, 2, 1, 1, pgSingle, "");
    dialogo->free();
    if (r.isNull()) return;
    poe("CODIGO_ALMOXARIFADO", r);
    // The code was written straight to the row and not typed, so the edit's exit is run by hand to
    // check it and fetch the warehouse name.
    DBEdit11Exit(DBEdit11);
}

void TF_NotasEntradaDetalheItem::DBEdit11Exit(ui::Component*) {
    const double codigo = valor("CODIGO_ALMOXARIFADO");
    // An empty code is accepted here and leaves the name as it was.
    if (codigo == 0) return;
    const core::Variant nome =
        Funcoes::BuscaCampo("VELTA_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO", "", core::Variant(codigo));
    if (nome.isNull()) {
        ui::messageDlg("Almoxarifado não cadastrado ou inativo no Sistema !", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        // The unknown code is cleared before the abort, so it cannot remain in the row and be
        // saved later.
        poe("CODIGO_ALMOXARIFADO", core::Variant());
        core::abort();
    }
    poe("NOME_ALMOXARIFADO", nome);
}

void TF_NotasEntradaDetalheItem::b_fornecedorClick(ui::Component*) {
    if (DBEdit1->canFocus()) DBEdit1->setFocus();
    std::string sql;
    const double fornecedor = valorNota("CODIGO_FORNECEDOR");
    if (valorConfig("UTILIZA_MATERIAL_FORNECEDOR") == 1 && fornecedor != 0) {
        // The supplier is the invoice's numeric key.
        const std::string f = std::to_string(static_cast<long long>(fornecedor));
        // The outer join gives null for a material without a supplier row, and NVL turns that null
        // into the supplier searched for. For supplier 7, materials of 7 and materials of no
        // supplier pass, while a row belonging to supplier 9 is dropped.
        sql = "SELECT M.NOME \"Nome\", M.CODIGO_MATERIAL \"Código\", MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\" "
              "FROM VELTA_MAT.MATERIAL M LEFT JOIN VELTA_MAT.MATERIAL_FORNECEDOR MF "
              "ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL WHERE NVL(MF.CODIGO_FORNECEDOR, " +
              f + ") = " + f;
    } else {
        sql = "SELECT NOME \"Nome\", CODIGO_MATERIAL \"Código\" FROM VELTA_MAT.MATERIAL";
    }
    const core::Variant r = pesquisa(sql, 2, true);
    if (r.isNull()) return;
    // On an item being altered the edit is read-only, so the search can be looked through without
    // changing the material.
    if (!DBEdit1->readOnly()) poe("CODIGO_MATERIAL", r);
    DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaDetalheItem::DBEdit1Exit(ui::Component*) {
    // An unchanged row is left alone, so merely passing through the field does not put the
    // material's default units over the ones already chosen.
    if (texto("CODIGO_MATERIAL").empty() || !Funcoes::DadosAlterados(Item())) return;
    auto m = Funcoes::BuscaCampos("VELTA_MAT.MATERIAL", "NVL(NOME, DESCRICAO) NOME, CODIGO_UNIDADE_MEDIDA, "
                                  "ID_CLASSIFICACAO_FISCAL", "CODIGO_MATERIAL", "",
                                  core::Variant(valor("CODIGO_MATERIAL")));
    if (m) {
        poe("NOME_MATERIAL", m->byName("NOME").value());
        poe("UNIDADE_ENTRADA", m->byName("CODIGO_UNIDADE_MEDIDA").value());
        poe("ID_CLASSIFICACAO_FISCAL", m->byName("ID_CLASSIFICACAO_FISCAL").value());
    }
    // Runs once the new material is in the row, since the purchase unit, and then both unit lists,
    // are asked for by the row's material.
    unidadeCompra();
    reabreUnidades();
    focaQuantidade();
}

void TF_NotasEntradaDetalheItem::Edit1Exit(ui::Component*) {
    const std::string codigo = core::trim(Edit1->text());
    if (codigo.empty()) return;
    // Translates the supplier's own code into the material, searching among the codes of the
    // invoice's supplier. The same code under another supplier is not a match.
    auto achado = Funcoes::BuscaCampos(
        "VELTA_MAT.MATERIAL_FORNECEDOR MF, VELTA_MAT.MATERIAL M", "M.CODIGO_MATERIAL, NVL(M.NOME, M.DESCRICAO) NOME",
        "MF.CODIGO_MATERIAL_FORNECEDOR",
        "MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = " +
            std::to_string(static_cast<long long>(valorNota("CODIGO_FORNECEDOR"))),
        core::Variant(codigo));
    if (achado) {
        if (!DBEdit1->readOnly()) {
            poe("NOME_MATERIAL", achado->byName("NOME").value());
            poe("CODIGO_MATERIAL", achado->byName("CODIGO_MATERIAL").value());
        }
        poe("CODIGO_MATERIAL_FORNECEDOR", core::Variant(codigo));
        focaQuantidade();
    } else {
        ui::messageDlg("Código Material Fornecedor não Cadastrado !", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        if (DBEdit1->canFocus()) DBEdit1->setFocus();
    }
    // Asked after the found material has been written, so the unit belongs to the material now in
    // the row. If nothing was found, it is the unit of the material that was there before.
    const core::Variant unidade = Funcoes::BuscaCampo("VELTA_MAT.MATERIAL", "CODIGO_UNIDADE_MEDIDA", "CODIGO_MATERIAL",
                                                      "", core::Variant(valor("CODIGO_MATERIAL")));
    if (!unidade.isNull()) poe("UNIDADE_ENTRADA", unidade);
    poe("CODIGO_MATERIAL_FORNECEDOR", core::Variant(codigo));
    unidadeCompra();
    reabreUnidades();
}

void TF_NotasEntradaDetalheItem::CheckBox1Click(ui::Component*) {
    TabDistribuicao->setTabVisible(CheckBox1->checked());
}

void TF_NotasEntradaDetalheItem::TeclaPesquisa(ui::Component* Sender, ui::Key& Key, ui::ShiftState) {
    // Other keys pass untouched. The button's enabled state is respected, so the key cannot open a
    // search that the screen has locked.
    if (Key != 114) return;
    auto clica = [](ui::SpeedButton* b) {
        if (b->enabled()) b->click();
    };
    if (Sender == DBEdit1) clica(b_fornecedor);
    else if (Sender == DBEdit11) clica(b_almoxarifado);
    else if (Sender == DBEdit23) clica(b_STributaria);
    else if (Sender == DBEdit22) clica(b_cfop);
    else if (Sender == DBEdit38) clica(SpeedButton11);
    else if (Sender == DBEdit51) clica(b_sit_pis_cofins);
    else if (Sender == DBEdit49) clica(b_base_credito);
    else if (Sender == DBEdit50) clica(b_tipo_credito);
    else if (Sender == DBEditRubro) clica(B_Rubro);
    else if (Sender == edtNotaRemessa) btnNotaRemessaClick(btnNotaRemessa);
}

// ---------------------------------------------------------------- tax recomputation

namespace {

// The item's columns the recomputation reads and writes.
struct ColunaTributo {
    // Pairs a column with its place in the struct, so that reading, comparing and writing back are
    // one loop each and cannot fall out of step.
    const char* campo;
    double CalculoItem::ItemTributos::*membro;
};
// A column added here is both read and written back. One the dataset lacks reads as 0 and its
// write is skipped. FORMATO_ICMS_ST_RETIDO is handled apart, because null and 0 must stay distinct
// there.
const ColunaTributo ColunasTributos[] = {
    {"VALOR_MERCADORIA", &CalculoItem::ItemTributos::valorMercadoria},
    {"VALOR_TOTAL", &CalculoItem::ItemTributos::valorTotal},
    {"VALOR_IPI", &CalculoItem::ItemTributos::valorIpi},
    {"ICMS", &CalculoItem::ItemTributos::icms},
    {"REDUCAO_ICMS", &CalculoItem::ItemTributos::reducaoIcms},
    {"BASE_CALCULO_ICMS", &CalculoItem::ItemTributos::baseCalculoIcms},
    {"VALOR_ICMS_NFE", &CalculoItem::ItemTributos::valorIcmsNfe},
    {"ICMS_DIFERIDO", &CalculoItem::ItemTributos::icmsDiferido},
    {"IPI", &CalculoItem::ItemTributos::ipi},
    {"BASE_CALCULO_IPI", &CalculoItem::ItemTributos::baseCalculoIpi},
    {"VALOR_IPI_NFE", &CalculoItem::ItemTributos::valorIpiNfe},
    {"BASE_CALCULO_PIS", &CalculoItem::ItemTributos::baseCalculoPis},
    {"BASE_CALCULO_COFINS", &CalculoItem::ItemTributos::baseCalculoCofins},
    {"ALIQUOTA_PERCENTUAL_PIS", &CalculoItem::ItemTributos::aliquotaPercentualPis},
    {"ALIQUOTA_PERCENTUAL_COFINS", &CalculoItem::ItemTributos::aliquotaPercentualCofins},
    {"VALOR_PIS_NFE", &CalculoItem::ItemTributos::valorPisNfe},
    {"VALOR_COFINS_NFE", &CalculoItem::ItemTributos::valorCofinsNfe},
    {"ALIQUOTA_PIS", &CalculoItem::ItemTributos::aliquotaPis},
    {"ALIQUOTA_COFINS", &CalculoItem::ItemTributos::aliquotaCofins},
    {"BASE_CALCULO_ISS", &CalculoItem::ItemTributos::baseCalculoIss},
    {"ALIQUOTA_ISS", &CalculoItem::ItemTributos::aliquotaIss},
    {"VALOR_ISS", &CalculoItem::ItemTributos::valorIss},
    {"BASE_CALCULO_ICMS_ST", &CalculoItem::ItemTributos::baseCalculoIcmsSt},
    {"ALIQUOTA_ICMS_ST", &CalculoItem::ItemTributos::aliquotaIcmsSt},
    {"ALIQUOTA_REDUCAO_ICMS_ST", &CalculoItem::ItemTributos::aliquotaReducaoIcmsSt},
    {"ANULACAO_PROPORCIONAL", &CalculoItem::ItemTributos::anulacaoProporcional},
    {"VALOR_ICMS_ST", &CalculoItem::ItemTributos::valorIcmsSt},
    {"BASE_CALCULO_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::baseCalculoIcmsStRetido},
    {"ALIQUOTA_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::aliquotaIcmsStRetido},
    {"ALIQUOTA_RED_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::aliquotaRedIcmsStRetido},
    {"VALOR_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::valorIcmsStRetido},
    {"CREDITA_ICMS", &CalculoItem::ItemTributos::creditaIcms},
    {"CREDITA_ICMS_ST", &CalculoItem::ItemTributos::creditaIcmsSt},
    {"CREDITA_IPI", &CalculoItem::ItemTributos::creditaIpi},
    {"CREDITA_PIS", &CalculoItem::ItemTributos::creditaPis},
    {"CREDITA_COFINS", &CalculoItem::ItemTributos::creditaCofins},
    {"ALIQUOTA_DESONERACAO", &CalculoItem::ItemTributos::aliquotaDesoneracao},
    {"VALOR_DESONERACAO", &CalculoItem::ItemTributos::valorDesoneracao},
    {"VALOR_ICMS_DESTACADO_NFE", &CalculoItem::ItemTributos::valorIcmsDestacadoNfe},
    {"DIFAL_VALOR_COMBATE_POBREZA", &CalculoItem::ItemTributos::difalValorCombatePobreza},
    {"POSSUI_EXCECAO_BASE_PIS_COFINS", &CalculoItem::ItemTributos::possuiExcecaoBasePisCofins},
};

} // namespace

void TF_NotasEntradaDetalheItem::Recalcula(const CalculoItem::FlagsVerificaSituacao& flags) {
    verifica_situacao(texto("CODIGO_SITUACAO_TRIBUTARIA"), texto("SITUACAO_TRIBUTARIA_IPI"),
                      texto("SITUACAO_TRIBUTARIA_PIS"), flags);
}

void TF_NotasEntradaDetalheItem::verifica_situacao(const std::string& situacao_icms, const std::string& situacao_ipi,
                                                   const std::string& situacao_pis_cofins,
                                                   const CalculoItem::FlagsVerificaSituacao& flags) {
    // A change of the ICMS value written here is copied to the highlighted
    // ICMS once the recomputation is over (IcmsAlterado).
    struct Nivel {
        // Counts nested runs. The destructor takes the level back on an exception too; otherwise a
        // failed run would make later ones look nested and hold back their copy of the ICMS value.
        int& n;
        ~Nivel() { --n; }
    } nivel{++recalculando_};
    CalculoItem::ItemTributos item;
    // The table's fields, found once per opening of the item rows.
    db::DataSet* linha = Item();
    // Stands in when there is no item dataset: a list of null fields of the same length, so the
    // loop below fills the struct with zeros and needs no special case.
    static const std::vector<db::Field*> nenhum(std::size(ColunasTributos), nullptr);
    const std::vector<db::Field*>& campos =
        linha ? lembrancas().tributos.campos(*linha, std::size(ColunasTributos),
                                             [](std::size_t i) { return ColunasTributos[i].campo; })
              : nenhum;
    for (std::size_t i = 0; i < campos.size(); ++i) item.*ColunasTributos[i].membro = numeroDe(campos[i]);
    if (!nulo("FORMATO_ICMS_ST_RETIDO")) item.formatoIcmsStRetido = valor("FORMATO_ICMS_ST_RETIDO");
    // The untouched copy is what the results are compared with further down, so it has to be taken
    // after the last value is loaded and before VerificaSituacao changes item.
    const CalculoItem::ItemTributos antes = item;

    CalculoItem::NotaTributos nota;
    nota.descontos = valorNota("DESCONTOS");
    nota.despesasAcessorias = valorNota("DESPESAS_ACESSORIAS");
    nota.frete = valorNota("FRETE");
    nota.totalProdutos = valorNota("TOTAL_PRODUTOS");
    nota.valorServico = valorNota("VALOR_SERVICO");
    nota.transferenciaICMS = vnotaTransferenciaICMS;
    nota.regimeEspecial = V_PossuiRegimeEspecial;
    nota.liminarExcluirIcmsBasePis = valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS");

    CalculoItem::CodigosTributacao codigos;
    codigos.codigoIcms = situacao_icms;
    // An empty code, or one the table does not have, leaves the defaults of the struct in place.
    // The same holds for the IPI and PIS/COFINS codes below.
    if (!situacao_icms.empty()) {
        if (auto s = tabelas().BuscaSituacaoICMS(situacao_icms)) {
            codigos.tipoIcms = s->tipoTributacao;
            codigos.substituicaoTributaria = s->substituicaoTributaria;
            codigos.tipoReducao = s->tipoReducao;
            codigos.diferimento = s->diferimento;
        }
    }
    if (!situacao_ipi.empty())
        if (auto s = tabelas().BuscaSituacaoIPI(situacao_ipi)) codigos.tipoIpi = s->tipoTributacao;
    if (!situacao_pis_cofins.empty())
        if (auto s = tabelas().BuscaSituacaoPISCofins(situacao_pis_cofins)) codigos.tipoPisCofins = s->tipoTributacao;
    if (!nulo("CODIGO_NATUREZA_OPERACAO")) {
        const double cfop = valor("CODIGO_NATUREZA_OPERACAO");
        // The nature's type is remembered by operation code, so further recomputations with the
        // same code need no new query. A code the table does not know gives an empty type.
        codigos.tipoNatureza = lembrancas().tipoNatureza(cfop, [&] {
            const core::Variant t = Funcoes::BuscaCampo("VELTA_MAT.NATUREZA_OPERACAO", "TIPO_NATUREZA",
                                                        "CODIGO_NATUREZA_OPERACAO", "", core::Variant(cfop));
            return t.isNull() ? std::string() : core::trim(t.toString());
        });
    }
    // What the tables said about the ICMS code stays in members after the run, which makes them
    // valid for the code of the latest recomputation and no other.
    V_Codigo_TipoTributacao = codigos.tipoIcms;
    V_Diferimento = codigos.diferimento;
    V_CodigoTipoReducao = codigos.tipoReducao;
    V_CodigoSituacaoTributaria = situacao_icms;

    CalculoItem::ContextoVerificaSituacao contexto;
    contexto.aliquotaLembrada = aliq_New;
    contexto.linhaEmEdicao = editando();
    // Handed over as a function, so the question appears just when the calculation decides to ask
    // it. Anything but Yes, closing the box included, counts as No.
    contexto.confirmaReprocessamento = [] {
        return ui::messageDlg("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e "
                              "Valor Imposto! Deseja reprocessar o valor destes campos? ",
                              ui::MsgDlgType::Confirmation,
                              ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
    };
    const CalculoItem::EstadoTributos estado = CalculoItem::VerificaSituacao(item, nota, codigos, flags, contexto);

    // Only what the recomputation changed is written, so an unchanged row
    // stays unchanged.
    for (std::size_t i = 0; i < std::size(ColunasTributos); ++i) {
        // Writing the ICMS value here sets off the edit's OnChange. The copy to the highlighted
        // ICMS that follows from it waits until the end of this method, when the remaining columns
        // have been written too.
        const auto membro = ColunasTributos[i].membro;
        if (item.*membro != antes.*membro) poe(ColunasTributos[i].campo, item.*membro);
    }
    // Compared as an optional, so a format that the calculation removed differs from the old one
    // and is written as null, not as 0.
    if (item.formatoIcmsStRetido != antes.formatoIcmsStRetido)
        poe("FORMATO_ICMS_ST_RETIDO",
            item.formatoIcmsStRetido ? core::Variant(*item.formatoIcmsStRetido) : core::Variant());

    V_Valor_ICMS = estado.valorIcmsRegime;
    V_Valor_Desonerado = estado.valorDesoneradoRegime;
    habilita(DBEdit37, estado.aliquotaInternoHabilitada, ui::clInactiveBorder);
    habilita(edtIcmsDiferido, estado.diferimentoHabilitado, ui::clInactiveBorder);
    habilita(DBEdit20, estado.reducaoHabilitada, ui::clInactiveBorder);
    // Group and edits are switched together: the group blocks the input, and habilita gives each
    // edit the colour that shows its state.
    GroupBox_ComCredito->setEnabled(estado.grupoComCreditoST);
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit_BaseST, DBEdit_AliquotaST, DBEdit_ReducaoST,
                                                                     DbEdtValorAproveitamentoICMSST})
        habilita(e, estado.grupoComCreditoST, ui::clInactiveBorder);
    GroupBox_SemCredito->setEnabled(estado.grupoSemCreditoST);
    // The withheld value goes with the format, as its base, rate and reduction do.
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit_BaseSTRetido, DBEdit_AliquotaSTRetido,
                                                                     DBEdit_ReducaoSTRetido,
                                                                     DbEdtValorSAproveitamentoICMSST})
        habilita(e, estado.edicoesRetidoHabilitadas, ui::clInactiveBorder);
    ligaValorSemCredito(item.formatoIcmsStRetido);

    // The crediting boxes follow their columns without running their handlers.
    sincronizando_ = true;
    cbIcms->setChecked(valor("CREDITA_ICMS") == 1);
    cbIpi->setChecked(valor("CREDITA_IPI") == 1);
    cbPis->setChecked(valor("CREDITA_PIS") == 1);
    cbCofins->setChecked(valor("CREDITA_COFINS") == 1);
    CBICMSST->setChecked(valor("CREDITA_ICMS_ST") == 1);
    sincronizando_ = false;
    RecalculaDifalSeCompleto();
    // Comes after the columns are written, because the cost row reads IPI, PIS, COFINS and ST
    // values back from the dataset.
    if (estado.recalculaCustoUnitario) Valor_Unitario();
    // The outermost run alone makes the copy. CopiaIcmsDestacado recomputes once more, and that
    // inner run is at level 2, where this test fails, so the two cannot call each other without
    // end. The mark is dropped before the copy for the same reason.
    if (recalculando_ == 1 && copiaPendente_) {
        copiaPendente_ = false;
        CopiaIcmsDestacado();
    }
}

// ---------------------------------------------------------------- override boxes
// SobrescritaClick and LiberaSobrescrita: U_NotasEntradaDetalheItem_tributos.cpp.

CalculoItem::FlagsVerificaSituacao TF_NotasEntradaDetalheItem::flagsValores(bool alterado) const {
    // The question and the IPI, PIS/COFINS and ISS bases depend on whether the typed value really
    // changed. The ICMS base and the tax values depend on their override boxes: a ticked box keeps
    // what the user typed. Leaving a field unchanged can thus refresh values, but asks nothing.
    CalculoItem::FlagsVerificaSituacao f;
    f.pergunta = alterado;
    f.atualizaBase = !marcada(chkLiberadaBaseICMS);
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    f.atualizaBaseIpi = alterado;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    f.atualizaBasePisCofins = alterado;
    f.atualizaBaseIss = alterado;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    f.atualizaValorIss = !marcada(chkLiberadoISS);
    f.atualizaValorDesoneracao = false;
    return f;
}

void TF_NotasEntradaDetalheItem::liberaValores(bool comDesoneracao) {
    for (ui::CheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS,
                            chkLiberadoISS})
        LiberaSobrescrita(c);
    // Asked for by a change of the goods value and not by a change of the discount percentage.
    if (comDesoneracao) SobrescritaClick(chkLiberadaValorDesoneracao);
}

// ---------------------------------------------------------------- values and unit cost

double TF_NotasEntradaDetalheItem::Redonda(int casasDecimais, double v) {
    // Rounds with the database's own ROUND, at the price of a query per call: Redonda(4, 2.34567)
    // gives 2.3457. RedondaValores rounds in the program and needs no connection.
    return campos::numero(valorSql("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual",
                           {{"valor", core::Variant(v)}, {"casas_decimais", core::Variant(casasDecimais)}}));
}

double TF_NotasEntradaDetalheItem::RedondaValores(int Casas, double Vr) { return CalculoItem::RedondaValores(Casas, Vr); }

void TF_NotasEntradaDetalheItem::Valor_Total_Item() {
    // Goes from unit price to goods value: 3 units at 100 without discount give 300. If the
    // calculation has no answer, the value in the row stays.
    const auto vm = CalculoItem::ValorMercadoria(valor("QUANTIDADE_CONVERSAO"), valor("VALOR_UNITARIO_ITEM"),
                                                 valor("PERCENTUAL_DESCONTO_ITEM"), valor("VALOR_DESCONTO_ITEM"));
    if (vm) poe("VALOR_MERCADORIA", *vm);
}

void TF_NotasEntradaDetalheItem::Valor_Total() {
    emEdicao();
    poe("VALOR_TOTAL", CalculoItem::ValorTotal(valor("VALOR_MERCADORIA"), valor("VALOR_IPI"), valor("VALOR_ICMS_ST")));
}

void TF_NotasEntradaDetalheItem::Valor_Unitario_Item() {
    // The opposite direction to Valor_Total_Item: the goods value was typed and the unit price
    // follows from it, the discounts and the quantity. With no answer the old price stays.
    const auto p = CalculoItem::ValorUnitarioItem(valor("VALOR_MERCADORIA"), valor("VALOR_UNITARIO_ITEM"),
                                                  valor("PERCENTUAL_DESCONTO_ITEM"), valor("VALOR_DESCONTO_ITEM"),
                                                  valor("QUANTIDADE_CONVERSAO"));
    if (p) poe("VALOR_UNITARIO_ITEM", *p);
}

namespace {

// The item's columns of its cost row.
struct ColunaCusto {
    // The same pairing as for the taxes, but these columns are just read; the single result is
    // written to VALOR_UNITARIO.
    const char* campo;
    double CalculoItem::LinhaCusto::*membro;
};
const ColunaCusto ColunasCusto[] = {
    {"VALOR_MERCADORIA", &CalculoItem::LinhaCusto::valorMercadoria},
    {"QUANTIDADE_UND", &CalculoItem::LinhaCusto::quantidadeUnd},
    {"PERCENTUAL_DESCONTO", &CalculoItem::LinhaCusto::percentualDesconto},
    {"VALOR_DESCONTO", &CalculoItem::LinhaCusto::valorDesconto},
    {"PERCENTUAL_ACRESCIMO", &CalculoItem::LinhaCusto::percentualAcrescimo},
    {"VALOR_ACRESCIMO", &CalculoItem::LinhaCusto::valorAcrescimo},
    {"IPI", &CalculoItem::LinhaCusto::ipi},
    {"VALOR_IPI", &CalculoItem::LinhaCusto::valorIpi},
    {"ICMS", &CalculoItem::LinhaCusto::icms},
    {"REDUCAO_ICMS", &CalculoItem::LinhaCusto::reducaoIcms},
    {"VALOR_PIS_NFE", &CalculoItem::LinhaCusto::valorPisNfe},
    {"VALOR_COFINS_NFE", &CalculoItem::LinhaCusto::valorCofinsNfe},
    {"VALOR_ICMS_ST", &CalculoItem::LinhaCusto::valorIcmsSt},
    {"VALOR_DIFERENCIAL_ALIQUOTA", &CalculoItem::LinhaCusto::valorDiferencialAliquota},
    {"CREDITA_ICMS", &CalculoItem::LinhaCusto::creditaIcms},
    {"CREDITA_IPI", &CalculoItem::LinhaCusto::creditaIpi},
    {"CREDITA_PIS", &CalculoItem::LinhaCusto::creditaPis},
    {"CREDITA_COFINS", &CalculoItem::LinhaCusto::creditaCofins},
    {"CREDITA_DIFERENCIAL_ALIQUOTA", &CalculoItem::LinhaCusto::creditaDiferencialAliquota},
};

} // namespace

void TF_NotasEntradaDetalheItem::Valor_Unitario() {
    // A row that is not in edit is left alone. Without this test the first poe below would put a
    // row that is merely being viewed into edit.
    if (!editando()) return;
    const double devolucao = valorCategoria("NVL(DEVOLUCAO, 0)");
    // The note's values, read once: nothing below writes the note.
    const double empresa = valorNota("CODIGO_EMPRESA");
    const double totalProdutos = valorNota("TOTAL_PRODUTOS");
    const double descontos = valorNota("DESCONTOS");
    const double despesasAcessorias = valorNota("DESPESAS_ACESSORIAS");
    const double frete = valorNota("FRETE");
    // The other party of the invoice is the customer when the category is a return and the
    // supplier otherwise, so the two codes are not mixed up when linked invoices are followed.
    CalculoItem::NotaCadeia editada{valorNota("SEQUENCIAL_NOTA_ENTRADA"), empresa, devolucao,
                                    devolucao != 0 ? valorNota("CODIGO_CLIENTE") : valorNota("CODIGO_FORNECEDOR")};
    // The item carries its invoice's amounts.
    poe("CODIGO_EMPRESA", empresa);
    poe("TOTAL_PRODUTOS_NOTA", totalProdutos);
    poe("DESCONTOS_NOTA", descontos);
    poe("DESPESAS_ACESSORIAS_NOTA", despesasAcessorias);
    poe("FRETE_NOTA", frete);
    // Has to come before the cost row is loaded, which takes VALOR_DIFERENCIAL_ALIQUOTA from the
    // dataset; afterwards the cost would use the earlier differential.
    if (valor("CREDITA_DIFERENCIAL_ALIQUOTA") == 1) CalculaDiferencialAliquotaItem();

    CalculoItem::LinhaCusto l;
    l.totalProdutosNota = totalProdutos;
    l.descontosNota = descontos;
    l.despesasAcessoriasNota = despesasAcessorias;
    l.freteNota = frete;
    // The table's fields, found once per opening of the item rows.
    if (db::DataSet* linha = Item()) {
        const std::vector<db::Field*>& campos = lembrancas().custo.campos(
            *linha, std::size(ColunasCusto), [](std::size_t i) { return ColunasCusto[i].campo; });
        for (std::size_t i = 0; i < campos.size(); ++i) l.*ColunasCusto[i].membro = numeroDe(campos[i]);
    }

    try {
        // Follows the linked invoices through cadeia(). The material is passed as a function, so
        // its column is read just when the calculation asks for it.
        poe("VALOR_UNITARIO", CalculoItem::CustoUnitario(cadeia(), editada, l,
                                                         [this] { return texto("CODIGO_MATERIAL"); }));
    } catch (const CalculoItem::ErroCadeiaComplemento&) {
        // A chain that comes back to an invoice leaves the cost as it was.
        ui::messageDlg("As notas complementares desta nota formam um ciclo; o custo unitário não foi recalculado.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

void TF_NotasEntradaDetalheItem::QuantidadeCompraExit(ui::Component*) {
    const double qc = valor("QUANTIDADE_CONVERSAO");
    // The factor is asked for when the quantity is not zero and differs from the one remembered at
    // the opening, which spares a query when the user merely passes through the field.
    if (qc != 0 && CalculoItem::QuantidadeCompraAlterada(qc, Qtde_Old)) {
        const double fator = campos::numero(
            valorSql("SELECT /*PRG# 6775*/ velta_mat.f_fator_conversao_compra(:cod_material,:unidade) FATOR_CONVERSAO "
                     "FROM Dual",
                     {{"cod_material", core::Variant(valor("CODIGO_MATERIAL"))},
                      {"unidade", core::Variant(texto("CODIGO_UNIDADE_MEDIDA"))}}));
        // With a factor of 12, a purchase of 3 becomes 36 stock units. The product is also kept in
        // Qtde_Conv, which QuantidadeEstoqueExit uses to restore the stock quantity.
        Qtde_Conv = fator * qc;
        poe("QUANTIDADE_UND", Qtde_Conv);
    }
    Valor_Total_Item();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::QuantidadeEstoqueExit(ui::Component*) {
    double inteira = 0;
    // A remembered conversion with a fractional part gives way to the stock quantity in the row:
    // 36 is kept, 36.5 is replaced.
    if (std::modf(Qtde_Conv, &inteira) != 0) Qtde_Conv = valor("QUANTIDADE_UND");
    const double qc = valor("QUANTIDADE_CONVERSAO");
    // Catches a stock quantity that equals a changed purchase quantity: with 3 bought and 36
    // remembered, a stock quantity of 3 is put back to 36 and the cost follows.
    if (CalculoItem::QuantidadeCompraAlterada(qc, Qtde_Old) && valor("QUANTIDADE_UND") == qc) {
        poe("QUANTIDADE_UND", Qtde_Conv);
        Valor_Unitario();
    }
    std::string tipo;
    try {
        // A failed lookup leaves the type empty, and the quantity is then checked without a
        // material type.
        const core::Variant t = Funcoes::BuscaCampo("velta_mat.material", "tipo_material", "codigo_material", "",
                                                    core::Variant(valor("CODIGO_MATERIAL")));
        if (!t.isNull()) tipo = core::trim(t.toString());
    } catch (const std::exception&) {
    }
    // recusa ends the handler here, so goods value and cost are not recomputed from a refused
    // quantity.
    if (const auto recusada = CalculoItem::ValidaQuantidadeEstoque(valor("QUANTIDADE_UND"), tipo))
        recusa(*recusada, DBEdit_QtdeCompra);
    Valor_Total_Item();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::UnidadeEntradaExit(ui::Component*) {
    const core::Variant q =
        valorSql("SELECT VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) "
                 "QUANTIDADE FROM DUAL",
                 {{"MATERIAL", core::Variant(valor("CODIGO_MATERIAL"))},
                  {"QUANTIDADE", core::Variant(valor("QUANTIDADE_UND"))},
                  {"UNIDADE", core::Variant(texto("UNIDADE_ENTRADA"))}});
    // When the package gives no converted quantity, the purchase quantity is taken as it stands.
    poe("QUANTIDADE", q.isNull() ? core::Variant(valor("QUANTIDADE_CONVERSAO")) : q);
    Valor_Total_Item();
}

void TF_NotasEntradaDetalheItem::ValoresItemExit(ui::Component*) {
    // The order matters: the goods value goes into the total, and the cost reads the goods value
    // as well.
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::DBEdit12Exit(ui::Component*) {
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    desconto_New = valor("PERCENTUAL_DESCONTO_ITEM");
    const bool alterado = desconto_New != desconto_Old;
    // The boxes are dealt with before flagsValores is evaluated, because the flags are read from
    // their state.
    if (alterado) liberaValores(false);
    Recalcula(flagsValores(alterado));
}

void TF_NotasEntradaDetalheItem::DBEdit14Exit(ui::Component*) {
    // Here the goods value is what the user typed, so the unit price is derived from it.
    // DBEdit12Exit works the other way round and derives the goods value from the price.
    Valor_Total();
    Valor_Unitario();
    Valor_Unitario_Item();
    valor_total_New = valor("VALOR_MERCADORIA");
    const bool alterado = valor_total_New != valor_total_Old;
    if (alterado) liberaValores(true);
    // Runs even when nothing changed, but then without the question. With a full base, goods of
    // 300 at 18% lead to an ICMS of 54.
    Recalcula(flagsValores(alterado));
}

void TF_NotasEntradaDetalheItem::IpiFreteExit(ui::Component*) {
    // IPI is part of the item total and freight is not, but one handler serves both edits, since
    // both need the cost redone.
    Valor_Total();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::EstoqueExit(ui::Component*) { Valor_Unitario(); }

void TF_NotasEntradaDetalheItem::CreditoClick(ui::Component* Sender) {
    // Clicks made by the screen itself while it copies the columns into the boxes must not be
    // written back, and a box on a row that is not in edit changes nothing.
    if (sincronizando_ || !editando()) return;
    auto* c = dynamic_cast<ui::CheckBox*>(Sender);
    if (!c) return;
    // Whatever is not one of the four named boxes is taken for the ST box, so a further box wired
    // to this handler needs its own branch.
    const char* campo = c == cbIcms     ? "CREDITA_ICMS"
                        : c == cbIpi    ? "CREDITA_IPI"
                        : c == cbPis    ? "CREDITA_PIS"
                        : c == cbCofins ? "CREDITA_COFINS"
                                        : "CREDITA_ICMS_ST";
    poe(campo, core::Variant(c->checked() ? 1 : 0));
    Valor_Unitario();
    // ALIQUOTA_PIS is the rate in effect: with the credit ticked it takes the percentage, say
    // 1.65, and without it 0. The percentage column keeps its value, so ticking the box again
    // restores the rate. COFINS works alike.
    if (c == cbPis) poe("ALIQUOTA_PIS", c->checked() ? valor("ALIQUOTA_PERCENTUAL_PIS") : 0.0);
    if (c == cbCofins) poe("ALIQUOTA_COFINS", c->checked() ? valor("ALIQUOTA_PERCENTUAL_COFINS") : 0.0);
}

// ---------------------------------------------------------------- shipment note

namespace {
// The outgoing storage remittances of the invoice's supplier that carry the
// material; supplier and material are the row's numeric keys.
std::string candidatasRemessa(long long fornecedor, long long material) {
    // Supplier and customer are matched through their shared ID_ENTIDADE, since the remittance
    // went out to a customer and the invoice comes from a supplier. The alias "Nota Saída" is also
    // used by the query in edtNotaRemessaExit, so the two must be renamed together.
    return "SELECT DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\", NS.SEQUENCIAL_NOTA_SAIDA "
           "FROM VELTA_MAT.NOTA_SAIDA NS "
           "JOIN VELTA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO "
           "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
           "JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE "
           "WHERE NS.SITUACAO = 'I' AND CP.REMESSA_ARMAZENAGEM = 1 AND F.CODIGO_FORNECEDOR = " +
           std::to_string(fornecedor) +
           " AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_SAIDA_PRODUTO IP "
           "JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
           "WHERE IP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND P.CODIGO_MATERIAL = " +
           std::to_string(material) + ")";
}
} // namespace

void TF_NotasEntradaDetalheItem::btnNotaRemessaClick(ui::Component*) {
    // TeclaPesquisa calls this method directly and not through the button, so the disabled state
    // has to be tested here.
    if (!btnNotaRemessa->enabled()) return;
    if (edtNotaRemessa->canFocus()) edtNotaRemessa->setFocus();
    const core::Variant r =
        pesquisa(candidatasRemessa(static_cast<long long>(valorNota("CODIGO_FORNECEDOR")),
                                   static_cast<long long>(valor("CODIGO_MATERIAL"))),
                 1);
    if (r.isNull()) return;
    poe("NOTA_REMESSA", r);
    edtNotaRemessaExit(edtNotaRemessa);
}

void TF_NotasEntradaDetalheItem::edtNotaRemessaExit(ui::Component*) {
    const std::string numeroNota = core::trim(edtNotaRemessa->text());
    if (numeroNota.empty()) {
        // Clearing the number also drops the key of the remittance, and the null test keeps a row
        // that had none from going into edit.
        if (!nulo("SEQUENCIAL_NOTA_SAIDA")) poe("SEQUENCIAL_NOTA_SAIDA", core::Variant());
        return;
    }
    // Wraps the query of the search itself, so a typed number has to meet the same conditions as
    // one picked from the list.
    const std::string sql = "SELECT X.SEQUENCIAL_NOTA_SAIDA FROM (" +
                            candidatasRemessa(static_cast<long long>(valorNota("CODIGO_FORNECEDOR")),
                                              static_cast<long long>(valor("CODIGO_MATERIAL"))) +
                            ") X WHERE X.\"Nota Saída\" = :NOTA";
    const core::Variant chave = valorSql(sql, {{"NOTA", core::Variant(numeroNota)}});
    if (chave.isNull()) {
        // The old key is removed before recusa, which does not return; otherwise the row would
        // keep pointing to the earlier remittance under a new number.
        poe("SEQUENCIAL_NOTA_SAIDA", core::Variant());
        recusa("Atenção! Nota Remessa não localizada. Por favor verifique.", edtNotaRemessa, nullptr,
               ui::MsgDlgType::Information);
    }
    poe("SEQUENCIAL_NOTA_SAIDA", chave);
}

// ---------------------------------------------------------------- the header's hook

void InstalaTelaItemEntradaSuprimentos() {
    TelaItemEntrada tela;
    tela.cria = [](ui::Component* dono) -> TF_DetailGrid2* {
        // The header being created is not yet its global; its item source is
        // bound when the screen is first shown.
        db::DataSource* fonte = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->DS_Item_Entrada : nullptr;
        // The header's code and FormShow reach the screen through this global, so it is set as
        // part of the creation. The screen is made with dono as its owner.
        F_NotasEntradaDetalheItem = ui::make<TF_NotasEntradaDetalheItem>(dono, fonte);
        return F_NotasEntradaDetalheItem;
    };
    tela.preparaAlteracao = [](TF_DetailGrid2& t) {
        // The cast relies on the header passing back the screen that cria made, which is why the
        // three functions are installed together.
        auto& item = static_cast<TF_NotasEntradaDetalheItem&>(t);
        item.DBEdit11->setEnabled(true);
        item.b_almoxarifado->setEnabled(true);
        item.b_fornecedor->setEnabled(false);
        // Read-only does more than stop the typing: b_fornecedorClick and Edit1Exit test it before
        // they write CODIGO_MATERIAL, so an item being altered keeps its material.
        item.DBEdit1->setReadOnly(true);
    };
    tela.valorIcmsStAlterado = [](TF_DetailGrid2& t, const std::string& operacao, const std::string& tipoNatureza,
                                  double valorIcmsSt) {
        static_cast<TF_NotasEntradaDetalheItem&>(t).configurarDief(operacao, tipoNatureza, valorIcmsSt);
    };
    // Has to be called before the header needs an item screen. Installing an empty TelaItemEntrada
    // later takes these functions out again.
    InstalaTelaItemEntrada(std::move(tela));
}
