// What the pages of the e-document screen share about their lists: the
// toolkit grid of a tab with its selection column, the money format of a
// list, the SEL of a row, the selection read from a grid and the check of a
// selection before its billing is undone.
#include "edoc/pages/KitSelecao.h"

#include <string>

#include "core/errors.h"
#include "db/field.h"
#include "framework/CamposLinha.h"
#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace EDocPagina {

// Builds the tabs and grids of the list pages and carries the user's selection between a grid and
// its dataset. The selection lives in the list's SEL field, 1 or 0: marcarPorGrade writes it row
// by row through defineSel, while selecionados and selecionarPorGrade read it back through the
// grid, in display order. selecionarPorGrade leaves the ids in key 1 of the IN-clause store that
// Funcoes keeps, replacing what was there. The billing check works on a dataset instead and ends
// in core::Abort when it refuses.
ui::TabSheet* criaAba(EDoc::TelaEDoc& tela, const char* nome, const char* caption) {
    return construcao::Pagina(&tela.formulario(), tela.barra().PageControl1, nome, caption);
}

ui::data::Grid* criaGrade(EDoc::TelaEDoc& tela, ui::TabSheet* aba, const char* nome, const char* visao,
                          db::DataSource* fonte, std::initializer_list<Coluna> colunas,
                          ui::data::GridDBTableView*& vista) {
    auto* grade = construcao::Cria<ui::data::Grid>(&tela.formulario(), aba, nome);
    grade->setAlign(ui::Align::Client);
    auto* v = grade->createView<ui::data::GridDBTableView>(visao);
    v->setDataSource(fonte);
    ui::data::TableViewOptions o = v->options();
    o.groupByBox = false;
    v->setOptions(o);
    // Column names are the view's name plus the field, so a view "V" gets "VSEL".
    ui::data::GridColumn* sel = v->createColumn(std::string(visao) + "SEL");
    sel->setFieldName("SEL");
    sel->setCaption("Sel.");
    sel->setWidth(36);
    // The ticked value has to stay 1, because the readers below compare SEL with the text "1".
    sel->setCheckBox(core::Variant(1), core::Variant(0));
    for (const Coluna& c : colunas) {
        ui::data::GridColumn* col = v->createColumn(std::string(visao) + c.campo);
        col->setFieldName(c.campo);
        col->setCaption(c.titulo);
        col->setWidth(c.largura);
        // SEL is left as the one column the user can edit.
        col->setEditing(false);
    }
    vista = v;
    return grade;
}

namespace {
// Only Float fields qualify, and the prefix must stand at the very start of the name: VALOR_TOTAL
// matches, SUBTOTAL does not, and an integer TOTAL_ITENS is left alone.
bool campoMonetario(const db::Field& f) {
    if (f.dataType() != db::FieldType::Float) return false;
    const std::string& n = f.fieldName();
    for (const char* prefixo : {"VALOR", "VL_", "VLR_", "TOTAL"})
        if (n.rfind(prefixo, 0) == 0) return true;
    return false;
}
} // namespace

core::Variant valorDe(const char* sql, const char* parametro, const core::Variant& valor) {
    db::Query q("Q_Valor");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    q.paramByName(parametro).setValue(valor);
    q.open();
    // The caller gets the same Null for no row and for a row whose first column is null.
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

void formataValores(db::DataSet& lista) {
    for (int i = 0; i < lista.fieldCount(); ++i) {
        db::Field& f = lista.field(i);
        // A format already set on the field wins here; the overload below overwrites it and passes
        // over names the list does not have.
        if (f.displayFormat().empty() && campoMonetario(f)) f.setDisplayFormat("#,0.00");
    }
}

void formataValores(db::DataSet& lista, std::initializer_list<const char*> campos) {
    for (const char* c : campos)
        if (db::Field* f = lista.findField(c)) f->setDisplayFormat("#,0.00");
}

// Works on the current record, so the caller has to position the list first.
void defineSel(db::DataSet& lista, int valor) {
    lista.edit();
    lista.fieldByName("SEL").setValue(core::Variant(valor));
    lista.post();
}

void marcarPorGrade(db::Query* lista, ui::data::GridDBTableView* grade, const std::string& coluna,
                    const std::string& campo, EDoc::Marca m, bool reabrir) {
    if (!lista->active()) return;
    if (reabrir) {
        lista->close();
        lista->open();
    }
    grade->fullExpand();
    ui::data::GridColumn* col = grade->columnByFieldName(coluna);
    if (!col) return;
    const std::vector<ui::data::ViewRow> linhas = grade->expandedRows();
    // The keys are copied out before any row is changed, since locate and post move the list that
    // the grid is showing.
    std::vector<core::Variant> chaves;
    for (const ui::data::ViewRow& r : linhas)
        if (r.kind == ui::data::ViewRow::Kind::Data) chaves.push_back(grade->value(r.record, col));
    for (const core::Variant& chave : chaves) {
        if (!lista->locate(campo, chave)) continue;
        int valor = m == EDoc::Marca::Todos ? 1 : 0;
        // Inverting turns "1" into 0 and anything else, an empty SEL included, into 1.
        if (m == EDoc::Marca::Inverter) valor = lista->fieldByName("SEL").asString() == "1" ? 0 : 1;
        defineSel(*lista, valor);
    }
}

std::vector<core::Variant> selecionados(ui::data::GridDBTableView* grade, const std::string& coluna,
                                        const std::string& outraColuna, std::vector<std::string>* outros) {
    std::vector<core::Variant> r;
    ui::data::GridColumn* sel = grade->columnByFieldName("SEL");
    ui::data::GridColumn* col = grade->columnByFieldName(coluna);
    ui::data::GridColumn* outra = outraColuna.empty() ? nullptr : grade->columnByFieldName(outraColuna);
    if (!sel || !col) return r;
    grade->refresh();
    for (const ui::data::ViewRow& v : grade->expandedRows()) {
        if (v.kind != ui::data::ViewRow::Kind::Data) continue;
        // Either reading of the cell is enough, as the display text of a check box column need not
        // be its stored value.
        if (grade->displayText(v.record, sel) != "1" && grade->value(v.record, sel).toString() != "1") continue;
        r.push_back(grade->value(v.record, col));
        // One entry goes in for each key returned, empty when the other column is absent, so both
        // vectors can be read by the same index.
        if (outros) outros->push_back(outra ? grade->displayText(v.record, outra) : std::string());
    }
    return r;
}

void selecionarPorGrade(ui::data::GridDBTableView* grade, const std::string& coluna) {
    // Emptied before the columns are looked up, so that a grid without them leaves no ids of an
    // earlier selection behind.
    Funcoes::LimpaClausulaIn(1);
    ui::data::GridColumn* sel = grade->columnByFieldName("SEL");
    ui::data::GridColumn* id = grade->columnByFieldName(coluna);
    if (!sel || !id) return;
    grade->refresh();
    for (const ui::data::ViewRow& v : grade->expandedRows()) {
        if (v.kind != ui::data::ViewRow::Kind::Data) continue;
        const core::Variant s = grade->value(v.record, sel);
        if (s.isNull() || s.toString() != "1") continue;
        const core::Variant i = grade->value(v.record, id);
        if (!i.isNull()) Funcoes::InsereClausulaIn(1, core::Variant(i.toDouble()));
    }
}

void verificaSelecaoFaturamento(db::DataSet& notas, const char* tipo) {
    auto faturado = framework::ConsultaModulo(
        "SELECT SEQUENCIAL_PEDIDO_FATURADO FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL",
        "Q_PedidoFaturado");
    int linhas = 0;
    bool bloqueia = false;
    if (notas.active()) {
        for (notas.first(); !notas.eof(); notas.next()) {
            ++linhas;
            // A row in state D passes at once and costs no lookup.
            if (campos::texto(notas, "SITUACAO") == "D") continue;
            bool pedido = false;
            try {
                // The same query serves each row, so it is closed before the next note's id is
                // bound.
                faturado->close();
                faturado->paramByName("ID_NOTA_FISCAL").setValue(notas.fieldByName("ID_NOTA_FISCAL").value());
                faturado->open();
                pedido = !faturado->isEmpty() && campos::numero(*faturado, "SEQUENCIAL_PEDIDO_FATURADO") > 0;
            } catch (const std::exception&) {
                pedido = false;   // a failed lookup counts as no
            }
            // One of the three exceptions is enough; a single row with none of them blocks the
            // whole selection.
            if (pedido || campos::numero(notas, "CTE_IMPORTADO_TERCEIRO") == 1 ||
                campos::texto(notas, "REENTREGA") == "Sim")
                continue;
            bloqueia = true;
        }
    }
    const std::string documentos = tipo ? tipo : "";
    // A closed dataset is treated like an empty one, since the count then stays at zero.
    if (linhas == 0) {
        ui::messageDlg(documentos == "MDFe"  ? "Selecione um MDFe para processeguir!"
                       : documentos == "CTe" ? "Selecione um CTe para prosseguir!"
                                             : "Selecione uma nota para prosseguir!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    if (bloqueia) {
        ui::messageDlg(!documentos.empty()
                           ? "Somente é permitido Desfazer o faturamento de " + documentos + "´s em digitaçao!"
                           : std::string("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"),
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    // The loop ended past the last row; the caller gets the selection back on its first.
    if (notas.active()) notas.first();
}

} // namespace EDocPagina
