/*
 * Edits one link between a freight invoice and an invoice it carries, working directly on the
 * owner's current row. Leaving the supplier edit, or picking a supplier from the search, refreshes
 * the name kept in the same row. Saving first turns supplier, number and company into an invoice
 * key, and only then runs the base class save. The handlers that read or write the row reach it
 * through linha(), so a screen without MainTable still works from the owner's data source.
 */
#include "U_NotasEntradaFrete.h"

#include "framework/C_Filter.h"
#include "ConsultasCustos.h"
#include "framework/Construcao.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "routines/Funcoes.h"

TF_NotasEntradaFrete* F_NotasEntradaFrete = nullptr;

const char* const MsgNotaFreteNaoEncontrada =
    "Atenção! Nota de entrada não encontrada para este fornecedor e número nesta empresa. O rateio de frete não foi "
    "gravado.";

namespace {

// Supplier, number and company can still match several invoices, for example number 200 in two
// series. The ordering puts the lowest key first, so the same input picks the same invoice each
// time.
const char* const SQL_SequencialNota =
    "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA\n"
    " WHERE NOTA_ENTRADA = :NOTA_ENTRADA AND CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR\n"
    "   AND CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY SEQUENCIAL_NOTA_ENTRADA";

const char* const SQL_PesquisaFornecedor =
    "SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_FORNECEDOR \"Código\", CGC \"CGC\", NOME_FANTASIA \"Fantasia\"\n"
    "  FROM VELTA_MAT.FORNECEDOR";

} // namespace

TF_NotasEntradaFrete::TF_NotasEntradaFrete(ui::Component* AOwner, custos::DonoLinha* dono)
    : TF_DetailGrid2(AOwner), dono_(dono) {
    filtro::NomeUnico(*this, "F_NotasEntradaFrete");
    setCaption("Rateio de Frete");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(460);
    setClientHeight(130);
    // Links are only changed here, never added.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // Without an owner the controls stay unbound, and linha() then depends on MainTable alone.
    db::DataSource* fonte = dono_ ? dono_->FonteLinhas() : nullptr;
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");

    Label1 = construcao::Cria<ui::Label>(this, Panel1, "Label1", "Fornecedor");
    Label1->setBounds(12, 15, 90, 14);
    DBEdit1 = construcao::Cria<ui::data::DBEdit>(this, Panel1, "DBEdit1");
    DBEdit1->setBounds(104, 12, 80, 21);
    DBEdit1->setTabStop(true);
    DBEdit1->setDataSource(fonte);
    DBEdit1->setDataField("CODIGO_FORNECEDOR");
    b_fornecedor = construcao::Botao(this, Panel1, "b_fornecedor", "...");
    b_fornecedor->setBounds(186, 12, 22, 21);
    b_fornecedor->setHint("Pesquisa (F3)");
    DBText1 = construcao::Cria<ui::data::DBText>(this, Panel1, "DBText1");
    DBText1->setBounds(214, 15, 236, 14);
    DBText1->setDataSource(fonte);
    DBText1->setDataField("RAZAO_SOCIAL");
    Label2 = construcao::Cria<ui::Label>(this, Panel1, "Label2", "Nota Entrada");
    Label2->setBounds(12, 47, 90, 14);
    DBEdit2 = construcao::Cria<ui::data::DBEdit>(this, Panel1, "DBEdit2");
    DBEdit2->setBounds(104, 44, 104, 21);
    DBEdit2->setTabStop(true);
    DBEdit2->setDataSource(fonte);
    DBEdit2->setDataField("NOTA_ENTRADA");

    construcao::Liga(DBEdit1->OnExit, this, &TF_NotasEntradaFrete::DBEdit1Exit);
    construcao::AoClicar(b_fornecedor, this, &TF_NotasEntradaFrete::b_fornecedorClick);
    DBEdit1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit1KeyDown(s, k, sh); };

    FirstTabField = DBEdit1;
}

TF_NotasEntradaFrete::~TF_NotasEntradaFrete() {
    // Another instance may have taken the global pointer, so it is cleared only when it still
    // points here.
    if (F_NotasEntradaFrete == this) F_NotasEntradaFrete = nullptr;
}

db::DataSet& TF_NotasEntradaFrete::linha() {
    // MainTable wins when it is set; the owner's dataset is the fallback. With neither, an
    // exception is raised, so callers can use the reference without a null check.
    if (MainTable) return *MainTable;
    db::DataSet* d = dono_ && dono_->FonteLinhas() ? dono_->FonteLinhas()->dataSet() : nullptr;
    if (!d) throw core::Exception("O rateio de frete não está ligado aos dados da nota.");
    return *d;
}

void TF_NotasEntradaFrete::ObtemSequencialNota() {
    db::DataSet& l = linha();
    // The number is read from the edit's text, not from the field. Text such as "20A" raises here,
    // before the query runs or the row changes.
    const long long numero = core::strToInt(core::trim(DBEdit2->text()));
    const core::Variant sequencial =
        custos::PrimeiroValor(SQL_SequencialNota,
                              {{"NOTA_ENTRADA", core::Variant(static_cast<double>(numero))},
                               {"CODIGO_FORNECEDOR", l.fieldByName("CODIGO_FORNECEDOR").value()},
                               {"CODIGO_EMPRESA", dono_ ? dono_->EmpresaDocumento() : core::Variant()}},
                              "SEQUENCIAL_NOTA_ENTRADA");
    // A link to no invoice would be stored with key 0 and vanish from the list.
    if (sequencial.isNull()) custos::Recusa(DBEdit2, MsgNotaFreteNaoEncontrada);
    // A refused link does not get this far, so its row keeps the key it had.
    if (!l.isEditing()) l.edit();
    l.fieldByName("SEQUENCIAL_NOTA_ENTRADA").setValue(sequencial);
}

void TF_NotasEntradaFrete::B_GravaClick(ui::Component* Sender) {
    // The key has to be in the row before the base class stores it. If the lookup raises, the base
    // save is not called and the screen stays open with the typed values.
    ObtemSequencialNota();
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_NotasEntradaFrete::b_fornecedorClick(ui::Component*) {
    if (DBEdit1->canFocus()) DBEdit1->setFocus();
    const core::Variant escolhido = custos::PesquisaPalavra2(SQL_PesquisaFornecedor, {}, 2, 1, 1);
    // A null result means nothing was picked, and the row is left as it was.
    if (escolhido.isNull()) return;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    l.fieldByName("CODIGO_FORNECEDOR").setValue(escolhido);
    // Setting the field from code does not move the focus out of the edit, so the name lookup is
    // called here directly.
    DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaFrete::DBEdit1Exit(ui::Component*) {
    db::DataSet& l = linha();
    const core::Variant codigo = l.fieldByName("CODIGO_FORNECEDOR").value();
    const core::Variant razao =
        codigo.isNull() ? core::Variant()
                        : Funcoes::BuscaCampo("VELTA_MAT.Fornecedor", "Razao_Social", "codigo_fornecedor", "", codigo);
    db::Field& atual = l.fieldByName("RAZAO_SOCIAL");
    // Tabbing through an unchanged supplier must not put the row into edit mode. Two nulls are
    // tested separately so that a row with neither code nor name also counts as unchanged.
    if (atual.value() == razao || (atual.isNull() && razao.isNull())) return;
    if (!l.isEditing()) l.edit();
    custos::PoeCampo(l, "RAZAO_SOCIAL", razao);
}

void TF_NotasEntradaFrete::DBEdit1KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    // Going through the button's click gives F3 the same path as the mouse.
    if (Key == ui::VK_F3) b_fornecedor->click();
}
