/*
 * Checks report templates written as XML from three sides: the text read back from an exported
 * PDF, a save and reload that must keep the report, and the errors raised for texts that must be
 * refused. The tests share one order template, one list of sources paired with their masters, and
 * one function that supplies rows. The row function is asked for the orders, and for the items of
 * the current order when it gets that order's row. Expected strings are accented UTF-8, so the
 * text must keep that encoding from template to PDF and back.
 */
#include "report/template.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "report/document.h"
#include "report/output.h"
#include "report/test_support.h"

namespace report {
namespace {

using ::testing::HasSubstr;

// Returns the PDF's text with its page layout kept, so that a position in the string can stand for
// reading order. The final "-" makes the tool write to standard output, which is read here. If the
// program cannot start or takes over 30 seconds, the expectation fails, but the function still
// returns what was read.
std::string pdfText(const std::string& path) {
    QProcess p;
    p.start(QString::fromUtf8(PDFTOTEXT_PROGRAM), {"-layout", "-enc", "UTF-8", QString::fromStdString(path), "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().toStdString();
}

// Orders with their items: the rows a model's two queries would give.
MemoryRowSource fetchOrders(const std::string& source, const std::map<std::string, core::Variant>& master) {
    // The orders do not depend on a master row. Every other source name falls through to the items
    // below.
    if (source == "PEDIDO") {
        MemoryRowSource m({"ID_PEDIDO", "CLIENTE"});
        m.addRow({1, "Agropecuária Sul"});
        m.addRow({2, "Cooperativa Norte"});
        m.addRow({3, "Sem Itens Ltda"});
        return m;
    }
    MemoryRowSource d({"ID_PEDIDO", "PRODUTO", "QUANTIDADE"});
    // at() throws when the master row has no ID_PEDIDO, so items can only be fetched with an order
    // at hand.
    const int id = int(master.at("ID_PEDIDO").toDouble());
    if (id == 1) {
        d.addRow({1, "Milho", 10});
        d.addRow({1, "Soja", 20});
    } else if (id == 2) {
        d.addRow({2, "Trigo", 5});
    }
    // Order 3 matches neither branch and gets a source with columns but no rows, the case of a
    // master without details.
    return d;
}

// Each source is paired with its master. ITENS belongs to PEDIDO, and OUTRA is there so that a
// refusal case can join ITENS to the wrong master.
const std::vector<TemplateSource> kSources{{"PEDIDO", ""}, {"ITENS", "PEDIDO"}, {"OUTRA", ""}};

// Titulo and Produto are named because the round-trip test looks them up by name. One field writes
// its column in lower case and another leaves out its source, so loading has to accept both forms.
const char* kOrders = R"(<?xml version="1.0"?>
<report-template version="1" source="PEDIDO" detail-source="ITENS" title="Pedidos">
  <page paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band kind="page-header" height="10">
    <label name="Titulo" left="0" top="0" width="100" height="6" caption="Relação de Pedidos" size="12" bold="true"/>
  </band>
  <master-header height="6">
    <label left="0" top="0" width="20" height="5" caption="Pedido:"/>
    <field left="20" top="0" width="20" height="5" source="PEDIDO" column="id_pedido"/>
    <field left="45" top="0" width="80" height="5" column="CLIENTE"/>
  </master-header>
  <band kind="detail" height="5">
    <field name="Produto" left="10" top="0" width="50" height="5" source="ITENS" column="PRODUTO"/>
    <field left="70" top="0" width="20" height="5" source="ITENS" column="QUANTIDADE" align="right" format="#,##0.00"/>
  </band>
  <master-footer height="5">
    <label left="0" top="0" width="60" height="5" caption="Fim do pedido"/>
  </master-footer>
  <band kind="page-footer" height="6">
    <system left="150" top="0" width="40" height="5" data="page-of-count" text="Página "/>
  </band>
</report-template>
)";

TEST(ReportTemplate, MasterDetailPrintsEachOrderWithItsItems) {
    auto t = loadReportTemplate(kOrders, kSources, fetchOrders);
    QTemporaryDir dir;
    const std::string path = dir.filePath("pedidos.pdf").toStdString();
    exportPdf(t->report.prepare(), path);
    const std::string text = pdfText(path);

    EXPECT_THAT(text, HasSubstr("Relação de Pedidos"));
    // find() gives npos, the largest size_t, for a missing text. Once c is known to be found, the
    // strict chain a < milho < soja < b < trigo < c also proves that the other five were found.
    const auto a = text.find("Agropecuária Sul"), milho = text.find("Milho"), soja = text.find("Soja"),
               b = text.find("Cooperativa Norte"), trigo = text.find("Trigo"), c = text.find("Sem Itens Ltda");
    ASSERT_NE(c, std::string::npos) << text;
    EXPECT_LT(a, milho);
    EXPECT_LT(milho, soja);
    EXPECT_LT(soja, b);
    EXPECT_LT(b, trigo);
    EXPECT_LT(trigo, c);
    // Soja's quantity 20 under the format #,##0.00 must print two decimals after a comma.
    EXPECT_THAT(text, HasSubstr("20,00"));
    // One footer per order, the one without items too.
    std::size_t footers = 0;
    // Searching again from p + 1 counts each footer once; the three orders must give three.
    for (auto p = text.find("Fim do pedido"); p != std::string::npos; p = text.find("Fim do pedido", p + 1)) ++footers;
    EXPECT_EQ(footers, 3u);
}

TEST(ReportTemplate, RoundTripKeepsPageBandsAndPrintables) {
    auto first = loadReportTemplate(kOrders, kSources, fetchOrders);
    // These values differ from those in kOrders (landscape for portrait, a left margin of 15 for
    // 10), so the checks below fail if saving drops the changes.
    first->report.page.orientation = Orientation::Landscape;
    first->report.page.leftMargin = 15;
    auto& g = first->report.addGroup("clientes");
    g.fields = {"PEDIDO.CLIENTE"};
    g.keepTogether = true;
    g.header().add<Label>("Grupo").caption = "Cliente";
    const std::string saved = saveReportTemplate(first->report, "PEDIDO", "ITENS");

    ASSERT_TRUE(isReportTemplate(saved)) << saved;
    auto second = loadReportTemplate(saved, kSources, fetchOrders);
    Report& r = second->report;
    EXPECT_EQ(r.title, "Pedidos");
    EXPECT_EQ(r.page.orientation, Orientation::Landscape);
    EXPECT_DOUBLE_EQ(r.page.leftMargin, 15);
    // One group comes from the loaded template and the other is the one added above, which must
    // stay second, at index 1.
    ASSERT_EQ(r.groups().size(), 2u);
    EXPECT_EQ(r.groups()[1]->fields, std::vector<std::string>{"PEDIDO.CLIENTE"});
    EXPECT_TRUE(r.groups()[1]->keepTogether);

    // The cast gives null for a missing printable as well as for one of another type, so the
    // assertion covers both before the pointer is used.
    auto* title = dynamic_cast<Label*>(r.find("Titulo"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->caption, "Relação de Pedidos");
    EXPECT_TRUE(title->font.bold);
    EXPECT_DOUBLE_EQ(title->font.size, 12);
    // Templates hold millimetres and the model holds units: 100 mm is 100 * 96 / 25.4, about
    // 377.95 units. The tolerance absorbs rounding from the trip through text.
    EXPECT_NEAR(title->width, mmToUnits(100), 0.01);
    auto* product = dynamic_cast<DBText*>(r.find("Produto"));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->field, "ITENS.PRODUTO");
    EXPECT_NEAR(product->left, mmToUnits(10), 0.01);
    // Both reports lay out to the same text.
    EXPECT_EQ(toText(r.prepare()), toText(first->report.prepare()));
}

// Sources spelled in mixed case keep their spelling when a template is read and
// written again, so that the text comes back the same.
TEST(ReportTemplate, SourcesKeepTheirSpellingThroughARoundTrip) {
    const std::vector<TemplateSource> fontes{{"RBpp_Nota", ""}, {"RBpp_Item", "RBpp_Nota"}};
    Report r;
    r.title = "Nota";
    auto& numero = r.pageHeader().add<DBText>("Numero");
    numero.field = "RBpp_Nota.NUMERO";
    auto& item = r.detail().add<DBText>("Item");
    item.field = "RBpp_Item.DESCRICAO";
    const std::string primeiro = saveReportTemplate(r, "RBpp_Nota", "RBpp_Item");
    // Only the structure is read and written here, so the row function can return an empty source.
    const auto vazio = [](const std::string&, const std::map<std::string, core::Variant>&) { return MemoryRowSource(); };
    auto lido = loadReportTemplate(primeiro, fontes, vazio);
    const std::string segundo = saveReportTemplate(lido->report, "RBpp_Nota", "RBpp_Item");
    // Equality alone would still hold if the first save had already changed the case of the names;
    // the search that follows rules that out.
    EXPECT_EQ(segundo, primeiro);
    EXPECT_NE(segundo.find("source=\"RBpp_Item\" column=\"DESCRICAO\""), std::string::npos) << segundo;
}

TEST(ReportTemplate, RefusesForeignTextsAndWrongSources) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The first two texts are not templates of this format at all. The others have the right root
    // element and each breaks one rule about sources or bands, so the message shows which check
    // refused it.
    const Case cases[] = {
        {"another engine's template", "object ppReport1: TppReport\n  Template.FileName = ''\nend\n",
         "não está no formato de relatório deste sistema"},
        {"other XML", "<Report><Band/></Report>", "não está no formato de relatório deste sistema"},
        {"unknown source", R"(<report-template source="NADA"/>)", "não é uma consulta do modelo"},
        {"detail of another master", R"(<report-template source="OUTRA" detail-source="ITENS"/>)",
         "não é detalhe de"},
        {"field of an unused source",
         R"(<report-template source="OUTRA"><band kind="detail"><field column="X" source="ITENS"/></band></report-template>)",
         "que o relatório não usa"},
        {"unknown band", R"(<report-template source="PEDIDO"><band kind="rodape"/></report-template>)",
         "desconhecido"},
    };
    for (const auto& c : cases) {
        // A message containing "formato" marks a text that must not even be recognised. For "other
        // XML" the search succeeds, the comparison is false, and isReportTemplate() must be false;
        // for "unknown source" it must be true, and only loading fails.
        EXPECT_EQ(isReportTemplate(c.text), std::string(c.message).find("formato") == std::string::npos) << c.what;
        try {
            loadReportTemplate(c.text, kSources, fetchOrders);
            // Reached only when loading did not throw.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const core::Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.what;
        }
    }
}

} // namespace
} // namespace report
