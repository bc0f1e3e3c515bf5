// The run-time listings built from the grids of the list screens, and the
// report viewer they are previewed in.
#include "U_Listagem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "U_Preview.h"
#include "core/utf.h"
#include "db/memtable.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "io/files.h"
#include "io/process.h"
#include "report/output.h"
#include "suitedb/test_support.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/data/gridview.h"

namespace {

using framework::testing::TelaTeste;
using framework::testing::TF_ListaSituacao;

// Converts the PDF with the external pdftotext tool, which must be on the path, and keeps the text
// file beside the PDF. A failed conversion is recorded as a test failure but does not stop the
// caller, which then gets whatever could be read, possibly an empty string.
std::string textoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    std::ifstream in(txt);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// pdftotext ends each page with a form feed, so the text is cut there. For "a\fb\f" the loop
// stores "a" and "b" and stops, because the start has reached the end of the text. Blank pages at
// the end are dropped, while blank ones in the middle stay, so index i remains page i + 1.
std::vector<std::string> paginas(const std::string& texto) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\f', inicio);
        r.push_back(texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    while (!r.empty() && core::trim(r.back()).empty()) r.pop_back();
    return r;
}

// Looks a printable up by the name AdicionaColuna gave it, "QRLabel_" or "QRDBText_" plus the
// field name. A null result is how the tests see that a column was left out.
const report::Printable* naBanda(report::Band& b, const std::string& nome) { return b.find(nome); }

// Fixture for the listing tests: sample rows in the test database, the listing print installed,
// and a temporary folder for the PDF files.
class TF_ListagemTeste : public TelaTeste {
protected:
    void SetUp() override {
        framework::testing::InsereSituacoes(banco);
        InstalaImpressaoListagem();
    }
    // The handler is global, so it is cleared here; otherwise it would stay installed for tests
    // that run later in the same process.
    void TearDown() override { ImpressaoListagem() = nullptr; }
    suitedb::testing::TempDir pasta;
};

// The "Imprime" button of a list screen previews a listing of its grid.
TEST_F(TF_ListagemTeste, ListaDaTelaEmPdf) {
    // Adds codes 100 to 189 with descriptions "Situação 0" to "Situação 89". That is enough to run
    // past one page, and the last description serves below as the mark that the listing reached
    // its end.
    for (int i = 0; i < 90; ++i)
        banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                      "CODIGO_TIPO_TRIBUTACAO) VALUES (:1, :2, :3)",
                      {core::Variant(std::to_string(100 + i)), core::Variant("Situação " + std::to_string(i)),
                       core::Variant(3)});
    ui::Ptr<TF_ListaSituacao> lista = ui::make<TF_ListaSituacao>(&ui::application());
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setName("DBGrid1");
    grade->setParent(lista.get());
    grade->setDataSource(lista->DS_Situacao);
    grade->addColumn("CODIGO_SITUACAO_TRIBUTARIA", "Código")->setWidth(60);
    grade->addColumn("DESCRICAO", "Descrição")->setWidth(300);
    auto* oculta = grade->addColumn("CODIGO_TIPO_TRIBUTACAO", "Tipo");
    // TF_Listagem skips hidden columns, so the title "Tipo" must be missing from the printed page.
    oculta->setVisible(false);
    lista->Grid = grade;

    const std::string pdf = pasta.file("listagem.pdf");
    // Counts the viewer's openings, because the checks inside the handler prove nothing if it does
    // not run.
    int previews = 0;
    // Both scripts are registered before showModal, which blocks until the list closes. The click
    // on B_Print inside the list's script opens the viewer, so this handler runs nested in the
    // other one. The PDF is exported here, while the viewer still holds the document.
    ui.onModal("TF_Preview").verify([&](ui::Form& f) {
        auto& p = static_cast<TF_Preview&>(f);
        ++previews;
        EXPECT_EQ(p.caption(), "Visualização");
        EXPECT_EQ(p.Viewer.currentPage(), 1);
        report::exportPdf(p.Documento(), pdf);
    }).close();
    ui.onModal("F_ListaSituacao").verify([&](ui::Form&) { lista->B_Print->click(); }).close();
    lista->showModal();
    EXPECT_EQ(previews, 1);

    const auto pags = paginas(textoPdf(pdf));
    // Two pages are required, so that the header and footer checks below cover a continuation page
    // and not just the first.
    ASSERT_GE(pags.size(), 2u);
    EXPECT_NE(pags[0].find("Listagem Situações Tributárias"), std::string::npos);
    EXPECT_NE(pags[0].find("Código"), std::string::npos);
    EXPECT_NE(pags[0].find("Descrição"), std::string::npos);
    EXPECT_NE(pags[0].find("Tributada integralmente"), std::string::npos);
    EXPECT_EQ(pags[0].find("Tipo"), std::string::npos);   // hidden column left out
    // Header and footer must repeat on each page. The word boundary in the pattern keeps page 1
    // from being satisfied by "Página: 10".
    for (std::size_t i = 0; i < pags.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(pags[i].find("VELTA - Sistemas Corporativos"), std::string::npos);
        EXPECT_NE(pags[i].find("Emissão:"), std::string::npos);
        EXPECT_TRUE(std::regex_search(pags[i], std::regex("Página:\\s+" + std::to_string(i + 1) + "\\b")))
            << pags[i];
    }
    EXPECT_NE(pags.back().find("Situação 89"), std::string::npos);
    lista->free();
}

// "Imprime" of the viewer with the print dialog's "print to file": the
// listing goes into that PDF file through Qt's own PDF output, on a machine
// without any printer.
TEST_F(TF_ListagemTeste, ImprimeAListagemNumArquivoPdfSemImpressora) {
    ui::Ptr<TF_ListaSituacao> lista = ui::make<TF_ListaSituacao>(&ui::application());
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setName("DBGrid1");
    grade->setParent(lista.get());
    grade->setDataSource(lista->DS_Situacao);
    grade->addColumn("CODIGO_SITUACAO_TRIBUTARIA", "Código")->setWidth(60);
    grade->addColumn("DESCRICAO", "Descrição")->setWidth(300);
    lista->Grid = grade;

    const std::string pdf = pasta.file("impressa.pdf");
    // The answer to the print dialog is set beforehand, as the dialog comes up in the middle of
    // the B_Imprime click and nothing else could reply to it.
    ui.onPrintDialog().toFile(pdf);
    ui.onModal("TF_Preview").click("B_Imprime").close();
    ui.onModal("F_ListaSituacao").verify([&](ui::Form&) { lista->B_Print->click(); }).close();
    lista->showModal();
    // Stops here if no file was written, since converting a missing file would only add misleading
    // failures.
    ASSERT_TRUE(io::exists(pdf));
    const std::string texto = textoPdf(pdf);
    EXPECT_NE(texto.find("Listagem Situações Tributárias"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Tributada integralmente"), std::string::npos) << texto;
    lista->free();
}

// Four columns 300 wide force both outcomes of AdicionaColuna in one listing: an overflow that
// turns the page, then one that landscape cannot absorb.
TEST_F(TF_ListagemTeste, ColunaLargaViraPaisagemUmaVezEDescartaOQueNaoCabe) {
    db::MemTable t;
    for (const char* c : {"A", "B", "C", "D"}) t.addFieldDef(c, db::FieldType::String, 40);
    t.setRows({{core::Variant("a1"), core::Variant("b1"), core::Variant("c1"), core::Variant("d1")}});
    t.open();
    db::DataSource ds("DS", &t);
    ui::Form* tela = ui::make<ui::Form>(nullptr);
    auto* grade = new ui::data::DBGrid(tela);
    grade->setParent(tela);
    grade->setDataSource(&ds);
    for (const char* c : {"A", "B", "C", "D"}) grade->addColumn(c, std::string("Titulo") + c)->setWidth(300);

    TF_Listagem* l = ui::make<TF_Listagem>(&ui::application());
    // The positions are noted before the listing is built because the turn shifts them relative to
    // where they stood. The fourth column overflows too, so a shift repeated for it would show up
    // as 656 instead of 328.
    const double emissao = l->QRLabelEmissao->left, pagina = l->QRSysDataPagina->left;
    const double dataHora = l->QRSysDataEmissao->left, rotuloPagina = l->QRLabelPagina->left;
    l->CriaRelatorio(grade);
    EXPECT_EQ(l->QuickRep1.page.orientation, report::Orientation::Landscape);
    EXPECT_DOUBLE_EQ(l->QRLabelEmissao->left, emissao + 328);
    EXPECT_DOUBLE_EQ(l->QRSysDataEmissao->left, dataHora + 328);
    EXPECT_DOUBLE_EQ(l->QRLabelPagina->left, rotuloPagina + 328);
    EXPECT_DOUBLE_EQ(l->QRSysDataPagina->left, pagina + 328);
    // Three columns fit the landscape band (300 + 10 + 300 + 10 + 300); the fourth is left out.
    EXPECT_EQ(l->ColumnHeaderBand1->printables().size(), 3u);
    // The detail band must match the title band: a rejected column has to lose its data text as
    // well as its label.
    EXPECT_EQ(l->DetailBand1->printables().size(), 3u);
    EXPECT_NE(naBanda(*l->ColumnHeaderBand1, "QRLabel_C"), nullptr);
    EXPECT_EQ(naBanda(*l->ColumnHeaderBand1, "QRLabel_D"), nullptr);
    // The second column starts after the first one's 300 units and a gap of 10. The data text
    // takes this edge from its label.
    EXPECT_DOUBLE_EQ(naBanda(*l->DetailBand1, "QRDBText_B")->left, 310);
    EXPECT_FALSE(l->QRShape1->enabled);
    EXPECT_FALSE(l->QRShape2->enabled);

    // The title, right-aligned to the wider band, lies in its box inside the band.
    {
        // Prepares the report after the page has turned, so the title is laid out against the
        // landscape band and not the portrait width it was designed for.
        report::Document doc = l->QuickRep1.prepare();
        const report::PageItem* titulo = doc.pages.at(0).findByName("QRLabel1");
        ASSERT_NE(titulo, nullptr);
        // Items of a prepared page are measured from the edge of the paper, while the margin is
        // kept in millimetres. Converting it gives the band's left limit, and adding the band
        // width gives the right one.
        const double esquerda = report::mmToUnits(l->QuickRep1.page.leftMargin);
        const double direita = esquerda + l->QuickRep1.bandWidth();
        EXPECT_GE(titulo->rect.left, esquerda);
        EXPECT_NEAR(titulo->rect.right(), direita, 0.01);
        EXPECT_FALSE(titulo->clip);
        ASSERT_FALSE(titulo->lines.empty());
        // The box being in place is not enough: the text line inside it must start and end within
        // the box too, with a small tolerance for rounding.
        EXPECT_GE(titulo->lines[0].x, titulo->rect.left);
        EXPECT_LE(titulo->lines[0].x + titulo->lines[0].width, titulo->rect.right() + 0.01);
    }

    const std::string pdf = pasta.file("larga.pdf");
    // Repeats the check on the real output: the third column's title and value are printed, and
    // the fourth's title is absent.
    l->ExportaPdf(pdf);
    const std::string texto = textoPdf(pdf);
    EXPECT_NE(texto.find("TituloC"), std::string::npos);
    EXPECT_NE(texto.find("c1"), std::string::npos);
    EXPECT_EQ(texto.find("TituloD"), std::string::npos);
    l->free();
    tela->free();
}

// Runs the same grid through both classes to pin down how they differ, then repeats the field
// types with the toolkit views, whose alignment rule is another one.
TEST_F(TF_ListagemTeste, Listagem5ListaColunasOcultasEAlinhaNumeros) {
    db::MemTable t;
    // One numeric, one text and one date-time field, so that each branch of the alignment rules
    // has a column.
    t.addFieldDef("CODIGO", db::FieldType::Float);
    t.addFieldDef("NOME", db::FieldType::String, 40);
    t.addFieldDef("QUANDO", db::FieldType::DateTime);
    t.setRows({{core::Variant(7.0), core::Variant("Sete"), core::Variant::dateTime(45000)}});
    t.open();
    db::DataSource ds("DS", &t);
    ui::Form* tela = ui::make<ui::Form>(nullptr);
    auto* grade = new ui::data::DBGrid(tela);
    grade->setParent(tela);
    grade->setDataSource(&ds);
    grade->addColumn("CODIGO", "Código");
    // The hidden column tells the classes apart: TF_Listagem yields two columns from this grid and
    // TF_Listagem5 three.
    grade->addColumn("NOME", "Nome")->setVisible(false);
    grade->addColumn("QUANDO", "Quando");

    TF_Listagem* l2 = ui::make<TF_Listagem>(&ui::application());
    l2->CriaRelatorio(grade);
    EXPECT_EQ(l2->ColumnHeaderBand1->printables().size(), 2u);
    l2->free();

    TF_Listagem5* l5 = ui::make<TF_Listagem5>(&ui::application());
    l5->CriaRelatorio(grade);
    ASSERT_EQ(l5->ColumnHeaderBand1->printables().size(), 3u);
    // The cast is valid because the detail band holds only the DBText items that AdicionaColuna
    // put there, and those carry an alignment.
    auto alin = [&](const char* nome) {
        return static_cast<const report::TextPrintable*>(naBanda(*l5->DetailBand1, nome))->alignment;
    };
    EXPECT_EQ(alin("QRDBText_CODIGO"), report::Alignment::Right);
    EXPECT_EQ(alin("QRDBText_NOME"), report::Alignment::Left);
    // In a data grid only numbers go to the right, so the date stays on the left. The toolkit
    // views below send the same field type to the right.
    EXPECT_EQ(alin("QRDBText_QUANDO"), report::Alignment::Left);
    // CriaRelatorio leaves the title alone, so the default caption is still there; the request's
    // title is set later, by ImprimeListagem.
    EXPECT_EQ(l5->QRLabel1->caption, "Visualização");
    EXPECT_EQ(l5->QRLabelProduto->caption, " VELTA - Sistemas Corporativos");
    l5->free();

    // Toolkit views: the table view takes every column, the banded view the visible ones;
    // texts, numbers and date-times go to the right.
    auto* cx = new ui::data::Grid(tela);
    cx->setParent(tela);
    auto* tv = cx->createView("TV");
    tv->setDataSource(&ds);
    auto* bv = cx->createView<ui::data::GridDBBandedTableView>("BV");
    bv->setDataSource(&ds);
    // The cast gives both list entries the same pointer type, which the braced list needs. One
    // loop can then give the two views identical columns.
    for (auto* v : {tv, static_cast<ui::data::GridDBTableView*>(bv)})
        for (const char* c : {"CODIGO", "NOME", "QUANDO"}) {
            // The view's name is put in front, giving names such as "TVCODIGO" and "BVCODIGO", so
            // the columns of the two views do not share a name.
            auto* col = v->createColumn(v->name() + c);
            col->setFieldName(c);
            col->setCaption(c);
            // Only QUANDO is hidden, in both views. The table view must still list three columns
            // and the banded view two.
            col->setVisible(std::string(c) != "QUANDO");
        }
    TF_Listagem5* lt = ui::make<TF_Listagem5>(&ui::application());
    // The pointer's static type selects the overload: tv reaches the one that takes hidden
    // columns, and bv further down the one that skips them.
    lt->CriaRelatorio(tv);
    EXPECT_EQ(lt->ColumnHeaderBand1->printables().size(), 3u);
    // Title and data get the same alignment here, so checking the detail band covers the type
    // rule; the item's name in the message tells which column failed.
    for (const auto& p : lt->DetailBand1->printables())
        EXPECT_EQ(static_cast<const report::TextPrintable&>(*p).alignment, report::Alignment::Right) << p->name;
    lt->free();
    TF_Listagem5* lb = ui::make<TF_Listagem5>(&ui::application());
    lb->CriaRelatorio(bv);
    EXPECT_EQ(lb->ColumnHeaderBand1->printables().size(), 2u);
    lb->free();
    tela->free();
}

// Binds the data set and adds the column by hand, without a grid, so that only the report classes
// decide what an open table with no rows prints: no page in one family, one page in the other.
TEST_F(TF_ListagemTeste, RelatorioVazioSoImprimeNa5) {
    db::MemTable t;
    t.addFieldDef("A", db::FieldType::String, 10);
    t.open();
    TF_Listagem* l = ui::make<TF_Listagem>(&ui::application());
    l->DefineDataSet(&t);
    l->AdicionaColuna("A", 50, "A", report::Alignment::Left, report::Alignment::Left);
    EXPECT_EQ(l->Prepara().pageCount(), 0);
    l->free();
    TF_Listagem5* l5 = ui::make<TF_Listagem5>(&ui::application());
    l5->DefineDataSet(&t);
    l5->AdicionaColuna("A", 50, "A", report::Alignment::Left, report::Alignment::Left);
    EXPECT_EQ(l5->Prepara().pageCount(), 1);
    l5->free();
}

// The listing of an empty grid prints nothing in the "2" family (no blank
// viewer) and a page with the column titles in the "5" family.
TEST_F(TF_ListagemTeste, ListagemDeGradeVaziaSoAbreOVisualizadorNa5) {
    // The table is open but has no rows, so the grid passes CriaRelatorio's checks and a column is
    // built. What is tested is the empty data, not a missing data set.
    db::MemTable t;
    t.addFieldDef("A", db::FieldType::String, 10);
    t.open();
    db::DataSource fonte("DS", &t);
    ui::Form* tela = ui::make<ui::Form>(&ui::application());
    auto* grade = new ui::data::DBGrid(tela);
    grade->setParent(tela);
    grade->setDataSource(&fonte);
    grade->addColumn("A", "Coluna A");
    PedidoListagem pedido;
    pedido.Tela = tela;
    pedido.Grid = grade;
    pedido.Titulo = "Listagem vazia";
    ExecutaListagem(pedido);   // an unexpected viewer would fail the test
    // F_Preview is null while no viewer exists, which confirms that none was left open.
    EXPECT_EQ(F_Preview, nullptr);

    int previews = 0;
    ui.onModal("TF_Preview").verify([&](ui::Form& f) {
        ++previews;
        EXPECT_EQ(static_cast<TF_Preview&>(f).Documento().pageCount(), 1);
    }).close();
    // The same request now takes the TF_Listagem5 branch of ImprimeListagem, and this time the
    // viewer has to open with its single page.
    pedido.Listagem5 = true;
    ExecutaListagem(pedido);
    EXPECT_EQ(previews, 1);
    // The data source is a local object, so the grid lets go of it before the form that owns the
    // grid is freed.
    grade->setDataSource(nullptr);
    tela->free();
}

TEST_F(TF_ListagemTeste, LogotipoCarregadoUmaVez) {
    TF_Relatorio_Default* r = ui::make<TF_Relatorio_Default>(&ui::application());
    r->Prepara();
    // The flag records that loading was attempted, not that a logo was found: it is true here
    // although the image has no picture.
    EXPECT_TRUE(r->LogotipoCarregado);
    // No company logo in this database: the design picture stays.
    EXPECT_FALSE(r->QRImage1->hasPicture());
    r->free();
    TF_Relatorio_Default* semLogo = ui::make<TF_Relatorio_Default>(&ui::application());
    // With the image disabled, Prepara must not try to load the logo at all, so the flag stays
    // false.
    semLogo->QRImage1->enabled = false;
    semLogo->Prepara();
    EXPECT_FALSE(semLogo->LogotipoCarregado);
    semLogo->free();
}

// ---------------------------------------------------------------- the viewer

class TF_PreviewTeste : public TelaTeste {
protected:
    // Rows numbered 0 to 149, each 20 units high, give the several pages that navigation needs.
    // The value 149 also marks the end of the report when a printed file is checked.
    TF_PreviewTeste() : linhas({"N"}) {
        for (int i = 0; i < 150; ++i) linhas.addRow({i});
        relatorio.dataSet = &linhas;
        relatorio.detail().height = 20;
        auto& t = relatorio.detail().add<report::DBText>("N");
        t.field = "N";
    }
    // Declared before the report, which keeps a pointer to it: members are destroyed in reverse
    // order, so the rows outlive their user.
    report::MemoryRowSource linhas;
    report::Report relatorio;
};

// The chained steps are only recorded here and run in this order once VisualizaRelatorio opens the
// viewer. Each step starts from the page, zoom and focus the previous one left, so moving one
// changes what the later checks mean.
TEST_F(TF_PreviewTeste, NavegacaoPelosBotoesPelaPaginaEPeloTeclado) {
    ui.onModal("TF_Preview")
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            // The script later types page 3 and expects to land on it, so a shorter report would
            // make that step meaningless.
            ASSERT_GE(p.Viewer.pageCount(), 3);
            EXPECT_EQ(p.windowState(), ui::WindowState::Maximized);
            EXPECT_EQ(p.CB_Zoom->text(), "Largura da Página");
            EXPECT_EQ(p.Viewer.zoomMode(), report::ZoomMode::PageWidth);
            EXPECT_EQ(p.E_Pagina->text(), "1");
            EXPECT_EQ(p.StatusBar1->simpleText(), p.Viewer.statusText());
            EXPECT_FALSE(p.ImagemPagina->picture().empty());
        })
        .click("B_Proxima")
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_Preview&>(f).E_Pagina->text(), "2"); })
        .click("B_Ultima")
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            // Compared with the page count rather than a fixed number, so a change of layout does
            // not break the check.
            EXPECT_EQ(p.Viewer.currentPage(), p.Viewer.pageCount());
            EXPECT_EQ(p.StatusBar1->simpleText(), "Página " + std::to_string(p.Viewer.pageCount()) + " de " +
                                                       std::to_string(p.Viewer.pageCount()));
        })
        .click("B_Anterior")
        .click("B_Primeira")
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_Preview&>(f).Viewer.currentPage(), 1); })
        // Typing a page and Enter goes there; the first focus produced the report.
        .setText("E_Pagina", "3")
        .press(ui::VK_RETURN)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_TRUE(p.Executed);
            EXPECT_EQ(p.Viewer.currentPage(), 3);
        })
        .press(ui::VK_HOME, ui::Shift::Ctrl)
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_Preview&>(f).Viewer.currentPage(), 1); })
        // At page width the page is taller than the view: Page Down scrolls first.
        .press(ui::VK_NEXT)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_EQ(p.Viewer.currentPage(), 1);
            // The page number alone would not show that the key had any effect; the scroll
            // position proves that it moved within page 1.
            EXPECT_GT(p.Viewer.scrollY(), 0);
        })
        .press(ui::VK_END)
        .press(ui::VK_NEXT)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            // End went to the bottom of page 1, so this Page Down had nothing left to scroll and
            // turned the page. The new page is shown from its top.
            EXPECT_EQ(p.Viewer.currentPage(), 2);
            EXPECT_EQ(p.Viewer.scrollY(), 0);
        })
        .press(ui::VK_PRIOR)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_EQ(p.Viewer.currentPage(), 1);
            // Going back with Page Up from the top of page 2 lands at the bottom of page 1, so
            // reading backwards continues where the page break was.
            EXPECT_EQ(p.Viewer.scrollY(), p.Viewer.maxScrollY());
        })
        .press(ui::VK_END, ui::Shift::Ctrl)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_EQ(p.Viewer.currentPage(), p.Viewer.pageCount());
        })
        // A page beyond the last goes to the last; text that is no number shows the page again.
        .setText("E_Pagina", "999")
        .press(ui::VK_RETURN)
        .setText("E_Pagina", "abc")
        .press(ui::VK_RETURN)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            // One check covers both entries: 999 was brought down to the last page, and "abc"
            // changed nothing and was replaced by the current page number.
            EXPECT_EQ(p.E_Pagina->text(), std::to_string(p.Viewer.pageCount()));
        })
        // Zoom: whole page, then the focus is back in the page edit.
        .choose("CB_Zoom", "Página Inteira")
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_EQ(p.Viewer.zoomMode(), report::ZoomMode::WholePage);
            EXPECT_EQ(p.activeControl(), p.E_Pagina);
        })
        .press(ui::VK_HOME, ui::Shift::Ctrl)
        .press(ui::VK_NEXT)
        .verify([](ui::Form& f) { EXPECT_EQ(static_cast<TF_Preview&>(f).Viewer.currentPage(), 2); })
        .choose("CB_Zoom", "50%")
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_DOUBLE_EQ(p.Viewer.zoomPercent(), 50);
        })
        .press('Z', ui::Shift::Ctrl)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            // Ctrl+Z and Ctrl+G move the focus between the zoom box and the page edit. The second
            // check needs the first, as the focus must have left the page edit for the return to
            // show.
            EXPECT_EQ(p.activeControl(), p.CB_Zoom);
        })
        .press('G', ui::Shift::Ctrl)
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            EXPECT_EQ(p.activeControl(), p.E_Pagina);
        })
        .press(ui::VK_ESCAPE);
    // The recorded steps run inside this call, which returns after Escape closes the viewer. By
    // then the global pointer must be null again.
    VisualizaRelatorio(relatorio);
    EXPECT_EQ(F_Preview, nullptr);
}

// "Largura da Página" fills the page box as it is shown: a maximized viewer
// wider than its design draws the page across its width.
TEST_F(TF_PreviewTeste, LarguraDaPaginaAcompanhaOTamanhoMostrado) {
    ui.onModal("TF_Preview")
        .verify([](ui::Form& f) {
            auto& p = static_cast<TF_Preview&>(f);
            const double desenho = p.Viewer.pageWidthPixels();
            // At page width the page is drawn 40 pixels narrower than its box; the tolerance of 1
            // allows for rounding.
            EXPECT_NEAR(desenho, p.SB_Pagina->width() - 40, 1);
            // One size wider and one narrower, so the page has to grow and to shrink: 1880 gives
            // about 1840 pixels and 700 about 660.
            for (const int largura : {1880, 700}) {
                SCOPED_TRACE(largura);
                p.SB_Pagina->setViewportSize(largura, 900);
                EXPECT_EQ(p.Viewer.zoomMode(), report::ZoomMode::PageWidth);
                EXPECT_NEAR(p.Viewer.pageWidthPixels(), largura - 40, 1);
                // The image control has whole-pixel sizes, so the fractional page width is rounded
                // before comparing.
                EXPECT_EQ(p.ImagemPagina->width(), static_cast<int>(std::lround(p.Viewer.pageWidthPixels())));
            }
        })
        .close();
    VisualizaRelatorio(relatorio);
}

// Cancelling the dialog must leave the viewer usable, so the script can still close it; the record
// shows that it was asked exactly once.
TEST_F(TF_PreviewTeste, ImprimePeloDialogoDeImpressao) {
    ui.onPrintDialog().cancel();
    ui.onModal("TF_Preview").click("B_Imprime").close();
    VisualizaRelatorio(relatorio);
    EXPECT_EQ(ui.records(ui::testing::Record::Kind::PrintDialog).size(), 1u);
}

// The report tells what its print dialog offers: a file in the format chosen
// (PDF by default), a copy in the archive.
TEST_F(TF_PreviewTeste, OsOferecimentosDoDialogoVemDoRelatorio) {
    suitedb::testing::TempDir pasta;
    // The archive folder is a global setting. It points into the temporary folder during this test
    // and is emptied at the end, so later tests do not write there.
    report::setArchiveFolder(pasta.file("arquivo"));
    relatorio.title = "Recibo";
    relatorio.printDialog.allowPrintToArchive = true;
    const std::string pdf = pasta.file("recibo.pdf");
    ui.onPrintDialog().toFile(pdf).toArchive();
    // The format is cleared just before the click, so finding "PDF" afterwards proves that
    // printing fills it in again from the report.
    ui.onModal("TF_Preview")
        .run([](ui::Form& f) { static_cast<TF_Preview&>(f).PrintDialog1->fileFormat.clear(); })
        .click("B_Imprime")
        .close();
    VisualizaRelatorio(relatorio);
    ASSERT_NE(ui.lastPrintDialog(), nullptr);
    EXPECT_TRUE(ui.lastPrintDialog()->allowPrintToFile);
    EXPECT_TRUE(ui.lastPrintDialog()->allowPrintToArchive);
    EXPECT_EQ(ui.lastPrintDialog()->fileFormat, "PDF") << "each print asks with the report's default format";
    ASSERT_TRUE(io::exists(pdf));
    // 149 is the last row, so its presence shows that the whole report reached the file and not
    // only the page on view.
    EXPECT_NE(textoPdf(pdf).find("149"), std::string::npos);
    std::vector<std::string> copias;
    for (const auto& e : std::filesystem::directory_iterator(pasta.file("arquivo"))) copias.push_back(e.path().string());
    // Exactly one copy is expected, named after the report's title, and it must hold the complete
    // report like the chosen file does.
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_NE(copias[0].find("Recibo_"), std::string::npos);
    EXPECT_NE(textoPdf(copias[0]).find("149"), std::string::npos);

    // Neither offered.
    relatorio.printDialog.allowPrintToFile = false;
    relatorio.printDialog.allowPrintToArchive = false;
    ui.onPrintDialog().cancel();
    ui.onModal("TF_Preview").click("B_Imprime").close();
    VisualizaRelatorio(relatorio);
    EXPECT_FALSE(ui.lastPrintDialog()->allowPrintToFile);
    EXPECT_FALSE(ui.lastPrintDialog()->allowPrintToArchive);
    report::setArchiveFolder({});
}

// Printing to the screen device goes through the installed preview handler, so print() has to open
// the viewer once and ask for no printer.
TEST_F(TF_PreviewTeste, ImpressaoNaTelaUsaOVisualizador) {
    InstalaVisualizador();
    relatorio.device = report::OutputDevice::Screen;
    int vistas = 0;
    ui.onModal("TF_Preview").verify([&](ui::Form&) { ++vistas; }).close();
    relatorio.print();
    EXPECT_EQ(vistas, 1);
    // The preview handler is global as well and is removed so that it does not affect the tests
    // that follow.
    report::setPreviewHandler(nullptr);
}

} // namespace
