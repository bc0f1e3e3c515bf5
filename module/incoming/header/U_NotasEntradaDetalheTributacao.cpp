/*
 * Builds the screen for one tax line of an invoice and keeps its edits in step with the chosen
 * tax. The constructor creates the controls, leaves just the observation usable and binds them
 * through LigaFonte, while the handlers read and write the same row through the inherited
 * MainTable. B_NovoClick unlocks the tax group, which lets cxDBRadioGroup1Click pass its guard and
 * ask CalculoItem which edits to open or zero. Leaving the rate then recalculates the tax value in
 * DBEdit7Exit. FormShow locks the line again when a customer return is being edited.
 */
#include "U_NotasEntradaDetalheTributacao.h"

#include "incoming/tax/CalculoOutrosItens.h"
#include "framework/CamposLinha.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/graphics.h"

TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao = nullptr;

namespace {

// The colour follows the enabled state, so change both through this helper or a locked edit will
// look open.
void habilita(ui::data::DBEdit* e, bool sim) {
    e->setEnabled(sim);
    e->setColor(sim ? ui::clWindow : ui::clMenu);
}

} // namespace

TF_NotasEntradaDetalheTributacao::TF_NotasEntradaDetalheTributacao(ui::Component* AOwner, db::DataSource* fonte)
    : TF_DetailGrid5(AOwner) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheTributacao");
    setCaption("Nota Entrada Tributacão  Detalhes");
    setClientWidth(520);
    setClientHeight(300);

    PnlTributacao = construcao::Cria<ui::Panel>(this, this, "PnlTributacao");
    PnlTributacao->setAlign(ui::Align::Top);
    PnlTributacao->setHeight(220);
    PnlTributacao->setCaption("");
    PnlTributacao->setBevelOuter(ui::BevelCut::None);

    cxDBRadioGroup1 = construcao::Cria<ui::data::CxDBRadioGroup>(this, PnlTributacao, "cxDBRadioGroup1", "Imposto");
    cxDBRadioGroup1->setBounds(8, 4, 250, 64);
    cxDBRadioGroup1->setColumns(3);
    for (const char* i : {"ICMS", "IPI", "PIS", "COFINS", "ISS"}) cxDBRadioGroup1->items().add(i);
    // Values pair with the captions by position, not by number: the fifth caption, ISS, stores 11.
    for (const char* v : {"1", "2", "3", "4", "11"}) cxDBRadioGroup1->values().add(v);
    cxDBRadioGroup1->setDataField("CODIGO_TIPO_IMPOSTO");
    cxDBRadioGroup1->setEnabled(false);
    cxDBRadioGroup1->OnClick = [this](ui::Component* s) { cxDBRadioGroup1Click(s); };

    cx = construcao::Cria<ui::data::CxDBRadioGroup>(this, PnlTributacao, "cx", "Tipo");
    cx->setBounds(266, 4, 246, 112);
    for (const char* i : {"Tributado", "Isentas", "Outras", "Difirença", "Substituição Tributária"}) cx->items().add(i);
    for (const char* v : {"1", "2", "3", "4", "5"}) cx->values().add(v);
    cx->setDataField("CODIGO_TIPO_TRIBUTACAO");
    cx->setEnabled(false);

    // Each field takes 37 pixels: with y = 76 the label starts at 76 and the edit runs from 92 to
    // 113, clear of the next row at 122.
    auto campo = [this](const char* nome, const char* rotulo, const char* dataField, int x, int y, int largura) {
        auto* l = construcao::Cria<ui::Label>(this, PnlTributacao, std::string("Label_") + nome, rotulo);
        l->setBounds(x, y, largura, 14);
        auto* e = construcao::Cria<ui::data::DBEdit>(this, PnlTributacao, nome);
        e->setBounds(x, y + 16, largura, 21);
        e->setTabStop(true);
        e->setDataField(dataField);
        return e;
    };
    DBEdit6 = campo("DBEdit6", "Base Cálculo", "BASE_CALCULO", 8, 76, 120);
    DBEdit7 = campo("DBEdit7", "Alíquota %", "ALIQUOTA", 136, 76, 120);
    DBEdit5 = campo("DBEdit5", "Alíquota Correspondente %", "ALIQUOTA_ICMS_CORRESP", 8, 122, 170);
    DBEdit8 = campo("DBEdit8", "Valor Imposto", "IMPOSTO_CREDITADO", 186, 122, 120);
    DBEdit9 = campo("DBEdit9", "Observações", "OBSERVACOES", 8, 166, 504);
    // DBEdit9 is left out, so the observation stays open.
    for (ui::data::DBEdit* e : {DBEdit6, DBEdit7, DBEdit5, DBEdit8}) habilita(e, false);
    DBEdit7->OnExit = [this](ui::Component* s) { DBEdit7Exit(s); };
    // Binding comes last because LigaFonte dereferences every data control created above.
    LigaFonte(fonte);
}

TF_NotasEntradaDetalheTributacao::~TF_NotasEntradaDetalheTributacao() {
    // The global is cleared only if it points to this instance, so destroying another one leaves
    // it intact.
    if (F_NotasEntradaDetalheTributacao == this) F_NotasEntradaDetalheTributacao = nullptr;
}

void TF_NotasEntradaDetalheTributacao::LigaFonte(db::DataSource* fonte) {
    cxDBRadioGroup1->setDataSource(fonte);
    cx->setDataSource(fonte);
    for (ui::data::DBEdit* e : {DBEdit6, DBEdit7, DBEdit5, DBEdit8, DBEdit9}) e->setDataSource(fonte);
}

void TF_NotasEntradaDetalheTributacao::FormShow(ui::Component* Sender) {
    // The first enabled edit in this order becomes the first tab stop; it is chosen before the
    // base FormShow runs.
    FirstTabField = nullptr;
    for (ui::data::DBEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit5, DBEdit9})
        if (e->enabled()) {
            FirstTabField = e;
            break;
        }
    TF_DetailGrid5::FormShow(Sender);
    // This lock applies to a row in Edit state only; a row being inserted keeps the controls as
    // they were.
    if (nota_devolucao == 1 && MainTable && MainTable->state() == db::DataSetState::Edit) {
        cxDBRadioGroup1->setEnabled(false);
        cx->setEnabled(false);
        for (ui::data::DBEdit* e : {DBEdit6, DBEdit7, DBEdit5, DBEdit8}) habilita(e, false);
        habilita(DBEdit9, true);
    }
}

void TF_NotasEntradaDetalheTributacao::B_NovoClick(ui::Component* Sender) {
    TF_DetailGrid5::B_NovoClick(Sender);
    cxDBRadioGroup1->setEnabled(true);
}

void TF_NotasEntradaDetalheTributacao::cxDBRadioGroup1Click(ui::Component*) {
    // A disabled group means the tax is not being chosen, so the edits and the row stay untouched.
    if (!cxDBRadioGroup1->enabled() || !MainTable) return;
    db::DataSet& d = *MainTable;
    const core::Variant recupera = Funcoes::LeConfiguracao("RECUPERA_IPI");
    const auto estado = CalculoItem::TipoImpostoEscolhido(campos::numero(d, "CODIGO_TIPO_IMPOSTO"),
                                                          recupera.isNull() ? 0.0 : recupera.toDouble(),
                                                          campos::numero(d, "CODIGO_TIPO_TRIBUTACAO"));
    if (!estado) return;
    habilita(DBEdit7, estado->aliquotaEValorHabilitados);
    habilita(DBEdit8, estado->aliquotaEValorHabilitados);
    if (estado->zera) {
        d.fieldByName("ALIQUOTA").setAsFloat(0);
        d.fieldByName("IMPOSTO_CREDITADO").setAsFloat(0);
    }
    // An absent value keeps DBEdit5 as it is, which differs from a value of false, which disables
    // it.
    if (estado->correspondenteHabilitada) habilita(DBEdit5, *estado->correspondenteHabilitada);
}

void TF_NotasEntradaDetalheTributacao::DBEdit7Exit(ui::Component*) {
    // Fields can be written only while the row is being edited, so leaving the edit on a browsed
    // row calculates nothing.
    if (!MainTable || !MainTable->isEditing()) return;
    db::DataSet& d = *MainTable;
    d.fieldByName("IMPOSTO_CREDITADO")
        .setAsFloat(
            CalculoItem::ImpostoCreditadoLinha(campos::numero(d, "BASE_CALCULO"), campos::numero(d, "ALIQUOTA")));
}
