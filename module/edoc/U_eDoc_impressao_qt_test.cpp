// The printing panel of a company that issues no NF-e, and the gateway
// printer row under the progress log, as a user sees them under the Qt
// renderer (off screen): the layout check, the gallery picture
// (TF_eDoc-Impressao.png) and the robot walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "edoc/U_eDoc.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

// The base class sets up banco before this class's members, so the fixture can be built on its
// connection in the constructor's initialiser list.
class PainelImpressaoTeste : public framework::testing::TelaTeste {
protected:
    PainelImpressaoTeste() : fx(banco.database()) {}
    suitedb::testing::Fixture fx;
};

// With UTILIZA_NFE at 0 for the company, opening the screen on an authorised-type NF-e that is
// still in state D must show the printing panel together with the full-cancel button.
TEST_F(PainelImpressaoTeste, PainelDeImpressaoNaGaleria) {
    const int e = fx.empresa({.uf = "SP"});
    banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {Variant(e)});
    const auto n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = "D", .emitente = 1});
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    // The script is registered before showModal, which holds the test until the form closes; the
    // trailing close() is what lets it return.
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(t.Pnl_Impressao->visible());
            EXPECT_TRUE(t.BtnCancelaIntegral->visible());
            // The picture is taken before the robot walks the form, so it shows the panel as it
            // was opened.
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Impressao"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t.showModal();
    t.free();
}

} // namespace

// The invoice layout list and its detail screen as a user sees them.
#include "edoc/operations/U_LayoutNotaFiscal.h"

namespace {

// Two modal forms are checked one inside the other: the detail screen is opened from within the
// list's own verify step, while the list is still showing.
TEST_F(PainelImpressaoTeste, TelasDeLayoutNaGaleria) {
    banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) "
                  "VALUES (1, 'NOTA MODELO 1')");
    banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) "
                  "VALUES (2, 'NOTA DE EXPORTAÇÃO')");
    // This screen is not shown; it exists because the list form is constructed with a reference to
    // it, and so it is freed after the list.
    auto* tela = new TF_eDoc(nullptr);
    auto* lista = ui::make<TF_LayoutNotaFiscal>(&ui::application(), *tela);
    ui.onModal("F_LayoutNotaFiscal")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
            // The inner script has to be in place before AlteraRegistro below opens the detail
            // form.
            ui.onModal("F_LayoutNotaFiscalDetalhe")
                .verify([&](ui::Form& d) {
                    EXPECT_TRUE(ui::testing::screenLooksRight(d));
                    EXPECT_TRUE(framework::testing::PasseioDaTela(d));
                })
                .close();
            lista->F_LayoutNotaFiscalDetalhe->AlteraRegistro(lista->MainTable);
        })
        .close();
    lista->showModal();
    lista->free();
    tela->free();
}

} // namespace

#include "edoc/operations/U_GeradorRelatorios.h"

namespace {

// The report is built in memory, one label in the page header and one data field in the detail
// band, so the designer has something to show without a stored layout.
TEST_F(PainelImpressaoTeste, GeradorDeRelatoriosNaGaleria) {
    report::Report r;
    r.pageHeader().add<report::Label>("Titulo").caption = "NOTA FISCAL";
    // The field is one of the two names handed to the designer as its field list.
    r.detail().add<report::DBText>("Descricao").field = "RBpp_ItemNota.DESCRICAO";
    auto* d = new TF_GeradorRelatorios(&ui::application(), r,
                                       {"RBpp_NotaFiscal.NUMERO_DOCUMENTO", "RBpp_ItemNota.DESCRICAO"});
    // The detail band is chosen first, so the picture and the walk see the designer with that band
    // selected.
    ui.onModal("F_GeradorRelatorios")
        .choose("LB_Bandas", "Detalhe")
        .verify([&](ui::Form& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    d->showModal();
    d->free();
}

} // namespace

#include "db/database.h"
#include "db/query.h"
#include "report/template.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

// The demo's invoice layout is a template of this system that reads.
TEST(LayoutDoDemo, LeComoModelo) {
    // The name given here is the one the query uses below to find its database.
    suitedb::testing::DemoAberta demo("Demo_Layout");
    db::Database& banco = demo.banco();
    db::Query q("Q_Layout");
    q.setDatabaseName("Demo_Layout");
    q.setSql("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL");
    q.open();
    ASSERT_FALSE(q.isEmpty());
    // A single row is read and the SELECT has no ORDER BY, so the test counts on whichever layout
    // comes first being a template.
    const std::string modelo = q.field(0).asString();
    ASSERT_TRUE(report::isReportTemplate(modelo));
    // The map ties the item rows to their master, RBpp_NotaFiscal; the callback hands back an
    // empty row source, which is enough because the template is loaded but not printed.
    auto t = report::loadReportTemplate(
        modelo, {{"RBpp_NotaFiscal", ""}, {"RBpp_ItemNota", "RBpp_NotaFiscal"}},
        [](const std::string&, const std::map<std::string, core::Variant>&) { return report::MemoryRowSource(); });
    EXPECT_DOUBLE_EQ(t->report.page.widthMm(), 180);
    q.close();
    banco.close();
}

} // namespace

// The conference report of the demo's own NF-e in typing with the most items
// on a new small demo database: its totals box, carrier and additional text
// stand below its last item line.
#include "edoc/pages/nfe/ConferenciaEDoc.h"
#include "report/document.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace {

TEST(ConferenciaDoDemo, TotaisAbaixoDoUltimoItemDaNotaPropriaEmDigitacao) {
    suitedb::testing::DemoAberta demo(framework::kConexaoModulo);
    // Sorting by the item count, largest first, picks the note; the entry sequence breaks ties so
    // that repeated runs take the same one.
    auto q = framework::ConsultaModulo("SELECT F.ID_NOTA_FISCAL, (SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA I WHERE "
                                       "I.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL) ITENS FROM VELTA_MAT.NOTA_ENTRADA N "
                                       "JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                       "WHERE F.EMITENTE = 1 AND F.SITUACAO = 'D' ORDER BY 2 DESC, N.SEQUENCIAL_NOTA_ENTRADA");
    q->open();
    ASSERT_FALSE(q->isEmpty());
    const int itens = q->fieldByName("ITENS").asInteger();
    EXPECT_GT(itens, 1);
    // The report takes its note from the ids stored under key 5, so the key is emptied before this
    // one id goes in.
    Funcoes::LimpaClausulaIn(5);
    Funcoes::InsereClausulaIn(5, q->fieldByName("ID_NOTA_FISCAL").value());
    q->close();
    {
        // The inner block destroys the report object before the database is closed.
        ConferenciaEDoc c;
        ASSERT_TRUE(c.reabreNFe());
        const report::Document d = c.Relatorio.prepare();
        ASSERT_EQ(d.pageCount(), 1);
        const report::Page& p = d.pages[0];
        int linhas = 0;
        double fundo = 0;
        // Column 0 appears once per item line and gives the line count, while the lowest edge is
        // taken over every ppDBItem column, since one column may reach further down than another.
        for (const report::PageItem& it : p.items)
            if (it.name.rfind("ppDBItem", 0) == 0) {
                if (it.name == "ppDBItem0") ++linhas;
                fundo = std::max(fundo, it.rect.bottom());
            }
        EXPECT_EQ(linhas, itens);
        // Both sides are compared in the same page coordinates, which holds because the document
        // was asserted to have one page.
        for (const char* nome : {"ppShapeTotais", "ppLabelTransportador", "ppLabelInformacoes", "ppDBInformacoes"}) {
            const report::PageItem* item = p.findByName(nome);
            ASSERT_NE(item, nullptr) << nome;
            EXPECT_GE(item->rect.top, fundo) << nome;
        }
        c.Q_DanfeConferencia->close();
    }
    Funcoes::LimpaClausulaIn(5);
    demo.banco().close();
}

} // namespace
