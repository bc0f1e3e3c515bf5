/*
 * Builds printable listings at run time from the columns of a data grid or a toolkit view and
 * previews them under the caller's title. ImprimeListagem picks the listing class from the
 * request, and executa creates, fills, titles and shows it. CriaRelatorio binds the data set, then
 * walks the grid's columns and passes the ones it keeps to the shared AdicionaColuna, which
 * decides whether each fits. Both classes reach these helpers through their common base and differ
 * in the columns they take and in alignment. The page orientation is shared state: one wide column
 * turns it for the whole listing.
 */
#include "U_Listagem.h"

#include "Dialogos.h"
#include "db/dataset.h"
#include "db/field.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"

namespace listagem {

namespace {
// How far the footer's emission and page items move when the page turns.
constexpr double kDeslocamentoPaisagem = 328;

// Anything that is neither right nor centre becomes Left, so a value without a case of its own
// still gives a usable alignment.
report::Alignment alinhamento(ui::Alignment a) {
    switch (a) {
        case ui::Alignment::RightJustify: return report::Alignment::Right;
        case ui::Alignment::Center: return report::Alignment::Center;
        default: return report::Alignment::Left;
    }
}
} // namespace

void PreparaBandas(TF_Relatorio_Default& r) {
    r.QRShape1->enabled = false;
    r.QRShape2->enabled = false;
    report::Band& titulos = r.QuickRep1.columnHeader();
    titulos.name = "ColumnHeaderBand1";
    titulos.color = report::colors::silver;
    titulos.height = 18;
    report::Band& detalhe = r.QuickRep1.detail();
    detalhe.name = "DetailBand1";
    detalhe.color = report::colors::white;
    detalhe.height = 16;
}

// The pair is added first and measured afterwards, because its left edge is known only once the
// label is on the band. With four columns 300 wide and gaps of 10, the right edges fall at 300,
// 610, 920 and 1230; the last one exceeds even the landscape band and is taken off again.
bool AdicionaColuna(TF_Relatorio_Default& r, const std::string& titulo, int largura, const std::string& campo,
                    report::Alignment alinhamentoTitulo, report::Alignment alinhamentoDado) {
    report::Band& titulos = r.QuickRep1.columnHeader();
    report::Band& detalhe = r.QuickRep1.detail();

    auto& rotulo = titulos.addPrintable<report::Label>("QRLabel_" + campo);
    rotulo.caption = titulo;
    rotulo.width = largura;
    rotulo.height = 16;
    rotulo.top = 1;
    rotulo.font.bold = true;
    rotulo.transparent = true;
    rotulo.alignment = alinhamentoTitulo;

    auto& dado = detalhe.add<report::DBText>("QRDBText_" + campo);
    dado.field = campo;
    // The label got its left edge when it was added to the band; copying it keeps the data under
    // its title.
    dado.left = rotulo.left;
    dado.width = rotulo.width;
    dado.top = 1;
    dado.height = 14;
    dado.alignment = alinhamentoDado;

    // The orientation test limits this to one turn per report. A later overflow finds the page
    // already in landscape, so the footer items are not shifted a second time.
    if (dado.right() > r.QuickRep1.bandWidth() && r.QuickRep1.page.orientation == report::Orientation::Portrait) {
        r.QuickRep1.page.orientation = report::Orientation::Landscape;
        for (report::Printable* p : std::initializer_list<report::Printable*>{
                 r.QRLabelEmissao, r.QRSysDataEmissao, r.QRLabelPagina, r.QRSysDataPagina})
            p->left += kDeslocamentoPaisagem;
    }
    // The width is asked for again because the turn may have widened the band. Title and data text
    // must be removed together, or one band would keep an orphan. The page stays in landscape even
    // if the column that turned it is dropped here.
    if (dado.right() > r.QuickRep1.bandWidth()) {
        titulos.remove(rotulo);
        detalhe.remove(dado);
        return false;
    }
    return true;
}

// Right for the numeric fields (the "5" listing of a data grid).
report::Alignment alinhamentoNumerico(const db::Field* f) {
    // A column without a data set field has no type to judge by and goes to the left.
    return f && db::isNumericType(f->dataType()) ? report::Alignment::Right : report::Alignment::Left;
}

// Right for texts, numbers and date-times (the toolkit views).
report::Alignment alinhamentoVisao(const db::Field* f) {
    if (!f) return report::Alignment::Left;
    const db::FieldType t = f->dataType();
    return t == db::FieldType::String || db::isNumericType(t) || t == db::FieldType::DateTime
               ? report::Alignment::Right
               : report::Alignment::Left;
}

void colunasGrade(TF_Relatorio_Default& r, ui::data::DBGrid* grid, bool soVisiveis, bool alinhaPorTipo) {
    for (int i = 0; i < grid->columnCount(); ++i) {
        ui::data::Column* c = grid->column(i);
        if (!c || (soVisiveis && !c->visible())) continue;
        db::Field* f = c->field();
        // The data set's own field name wins; the name stored in the column serves when no field
        // is bound. With neither, the column has nothing to print and is skipped.
        const std::string campo = f ? f->fieldName() : c->fieldName();
        if (campo.empty()) continue;
        if (alinhaPorTipo) {
            const report::Alignment a = alinhamentoNumerico(f);
            // The result is ignored on purpose of the loop: a column left out does not stop the
            // ones after it from being tried.
            AdicionaColuna(r, c->titleCaption(), c->width(), campo, a, a);
        } else {
            AdicionaColuna(r, c->titleCaption(), c->width(), campo, alinhamento(c->title().alignment),
                           alinhamento(c->alignment()));
        }
    }
}

void colunasVisao(TF_Relatorio_Default& r, ui::data::GridDBTableView* view, bool soVisiveis) {
    for (ui::data::GridColumn* c : view->columns()) {
        if (!c || (soVisiveis && !c->visible())) continue;
        if (c->fieldName().empty()) continue;
        // Title and data share one alignment, taken from the field type; the view's own alignment
        // settings are not consulted.
        const report::Alignment a = alinhamentoVisao(c->field());
        AdicionaColuna(r, c->caption(), c->width(), c->fieldName(), a, a);
    }
}

} // namespace listagem

// ---------------------------------------------------------------- TF_Listagem

TF_Listagem::TF_Listagem(ui::Component* AOwner) : TF_Relatorio_Default(AOwner) {
    setName("F_Listagem");
    listagem::PreparaBandas(*this);
    // These point at bands that belong to QuickRep1, so they are valid only as long as the report
    // is and must not be deleted.
    ColumnHeaderBand1 = &QuickRep1.columnHeader();
    DetailBand1 = &QuickRep1.detail();
}

bool TF_Listagem::AdicionaColuna(const std::string& titulo, int largura, const std::string& campo,
                                 report::Alignment alinhamentoTitulo, report::Alignment alinhamentoDado) {
    return listagem::AdicionaColuna(*this, titulo, largura, campo, alinhamentoTitulo, alinhamentoDado);
}

void TF_Listagem::CriaRelatorio(ui::data::DBGrid* Grid) {
    // Without a grid or a data set the listing stays as the constructor left it, with empty bands
    // and no error.
    if (!Grid || !Grid->dataSet()) return;
    DefineDataSet(Grid->dataSet());
    listagem::colunasGrade(*this, Grid, true, false);
}

// ---------------------------------------------------------------- TF_Listagem5

TF_Listagem5::TF_Listagem5(ui::Component* AOwner) : TF_Relatorio_Default5(AOwner) {
    setName("F_Listagem5");
    listagem::PreparaBandas(*this);
    ColumnHeaderBand1 = &QuickRep1.columnHeader();
    DetailBand1 = &QuickRep1.detail();
}

bool TF_Listagem5::AdicionaColuna(const std::string& titulo, int largura, const std::string& campo,
                                  report::Alignment alinhamentoTitulo, report::Alignment alinhamentoDado) {
    return listagem::AdicionaColuna(*this, titulo, largura, campo, alinhamentoTitulo, alinhamentoDado);
}

void TF_Listagem5::CriaRelatorio(ui::data::DBGrid* Grid) {
    if (!Grid || !Grid->dataSet()) return;
    DefineDataSet(Grid->dataSet());
    listagem::colunasGrade(*this, Grid, false, true);
}

void TF_Listagem5::CriaRelatorio(ui::data::GridDBTableView* cxGridTV) {
    if (!cxGridTV || !cxGridTV->dataSet()) return;
    DefineDataSet(cxGridTV->dataSet());
    listagem::colunasVisao(*this, cxGridTV, false);
}

void TF_Listagem5::CriaRelatorio(ui::data::GridDBBandedTableView* cxGridBDTV) {
    if (!cxGridBDTV || !cxGridBDTV->dataSet()) return;
    DefineDataSet(cxGridBDTV->dataSet());
    listagem::colunasVisao(*this, cxGridBDTV, true);
}

// ---------------------------------------------------------------- listing print

namespace {
template <class L, class F>
void executa(F&& constroi, const std::string& titulo) {
    // The smart pointer owns the listing, so it outlives the preview and is released even when
    // building or previewing throws.
    const DialogoPtr<L> listagem(ui::make<L>(&ui::application()));
    constroi(*listagem);
    // The title is set after the columns are built and before Preview, which has to find the
    // finished report.
    listagem->QRLabel1->caption = titulo;
    listagem->QuickRep1.title = titulo;
    listagem->Preview();
}
} // namespace

void ImprimeListagem(const PedidoListagem& pedido) {
    // The first grid set in the request wins, in the order Grid, cxGridTV, cxGridBandTV. Listagem5
    // matters only for a data grid, since both views go to TF_Listagem5. A request with no grid
    // does nothing.
    if (pedido.Grid && !pedido.Listagem5) {
        executa<TF_Listagem>([&](TF_Listagem& l) { l.CriaRelatorio(pedido.Grid); }, pedido.Titulo);
    } else if (pedido.Grid) {
        executa<TF_Listagem5>([&](TF_Listagem5& l) { l.CriaRelatorio(pedido.Grid); }, pedido.Titulo);
    } else if (pedido.cxGridTV) {
        executa<TF_Listagem5>([&](TF_Listagem5& l) { l.CriaRelatorio(pedido.cxGridTV); }, pedido.Titulo);
    } else if (pedido.cxGridBandTV) {
        executa<TF_Listagem5>([&](TF_Listagem5& l) { l.CriaRelatorio(pedido.cxGridBandTV); }, pedido.Titulo);
    }
}

void InstalaImpressaoListagem() { ImpressaoListagem() = ImprimeListagem; }
