// The invoice print layouts: the list's new, change and delete, the detail's
// description check, a layout designed by a scripted designer, saved, read
// back and equal, the designer's close question, the data copied from the
// e-document screen's invoice queries, and a layout of another format refused.
#include "edoc/operations/U_LayoutNotaFiscal.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf.h"
#include "edoc/operations/testing/TelaEDocTeste.h"
#include "framework/testing/BancoTeste.h"
#include "db/database.h"
#include "report/template.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"

namespace {

using core::Variant;

class LayoutTeste : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        // The screen's invoice and items, with the columns the layouts print.
        tela.notaFiscal.setSql("SELECT V.ID_NOTA_FISCAL, V.NUMERO_DOCUMENTO, V.SERIE, V.CHAVE_ACESSO\n"
                               "  FROM VELTA_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
        tela.itensNota.setSql("SELECT I.ID_NOTA_FISCAL, I.NUMERO_ITEM, I.DESCRICAO\n"
                              "  FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
        // The list keeps a reference to tela, so a test may still change the screen's queries
        // after this point; their texts are read when a layout is loaded.
        lista = ui::make<TF_LayoutNotaFiscal>(&ui::application(), tela);
    }
    void TearDown() override {
        if (lista) lista->free();
    }
    // Inserts straight into the table, past MainTableBeforePost, so tests can set up blank or
    // repeated descriptions that the form would refuse. Without modelo the LAYOUT column is null,
    // which is a layout not designed yet.
    void layout(int id, const std::string& descricao, Variant modelo = {}) {
        banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                      "VALUES (:1, :2, :3)",
                      {Variant(id), Variant(descricao), modelo});
    }
    std::string texto(const std::string& sql) { return banco.valor(sql).toString(); }
    // Shows the list and runs the steps while it is open.
    void naLista(std::function<void(TF_LayoutNotaFiscal&)> passos) {
        // The steps are registered before showModal(), because that call returns only once the
        // form has closed.
        ui.onModal("F_LayoutNotaFiscal").verify([&](ui::Form&) { passos(*lista); }).close();
        lista->showModal();
    }
    // The e-document screen whose invoice queries the layouts are designed over.
    EDoc::testing::TelaEDocTeste tela;
    TF_LayoutNotaFiscal* lista = nullptr;
};

// Takes one layout through its whole life, showing the list anew for each step, so every step also
// reads back what the one before it stored.
TEST_F(LayoutTeste, NovoAlteraExclui) {
    naLista([&](TF_LayoutNotaFiscal& l) {
        EXPECT_FALSE(l.B_Pesquisa_Principal->visible());
        EXPECT_FALSE(l.B_Print->visible());
        // The answer for the detail form is scripted before the click, since the click itself
        // opens that form.
        ui.onModal("F_LayoutNotaFiscalDetalhe").type("DBEditDescricao", "NOTA MODELO A5").click("B_Grava");
        l.B_Novo->click();
    });
    // Key and description are checked together: the key 1 comes from the sequence through
    // MainTableAfterInsert.
    EXPECT_EQ(texto("SELECT ID_LAYOUT_NOTA_FISCAL || '/' || DESCRICAO FROM VELTA_FIS.LAYOUT_NOTA_FISCAL"),
              "1/NOTA MODELO A5");
    naLista([&](TF_LayoutNotaFiscal& l) {
        ASSERT_EQ(l.MainTable->recordCount(), 1);
        ui.onModal("F_LayoutNotaFiscalDetalhe").setText("DBEditDescricao", "NOTA MODELO A4").click("B_Grava");
        l.B_Altera->click();
    });
    EXPECT_EQ(texto("SELECT DESCRICAO FROM VELTA_FIS.LAYOUT_NOTA_FISCAL"), "NOTA MODELO A4");
    naLista([&](TF_LayoutNotaFiscal& l) {
        ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        l.B_Exclui->click();
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.LAYOUT_NOTA_FISCAL"), 0);
}

TEST_F(LayoutTeste, DescricaoVaziaRecusada) {
    // A single blank is trimmed to nothing, so this row counts as having no description.
    layout(1, " ");
    bool aberto = false;
    // Replaces the designer with one that only records being called; the flag must still be false
    // at the end.
    lista->F_LayoutNotaFiscalDetalhe->RB_Designer = [&](report::Report&) {
        aberto = true;
        return false;
    };
    naLista([&](TF_LayoutNotaFiscal& l) {
        ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
        ui.onMessage("É necessário preencher o campo Descrição! Por favor, verifique!").answer(ui::mrOk);
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    EXPECT_FALSE(aberto);
}

// A layout designed from nothing: a band, a label, two fields and a bar code.
bool desenha(report::Report& r) {
    report::Band& cab = r.pageHeader();
    cab.height = report::mmToUnits(20);
    auto& l = cab.add<report::Label>("Titulo");
    l.caption = "NOTA FISCAL";
    l.left = report::mmToUnits(5);
    l.width = report::mmToUnits(60);
    auto& n = cab.add<report::DBText>("Numero");
    n.field = "RBpp_NotaFiscal.NUMERO_DOCUMENTO";
    n.left = report::mmToUnits(70);
    report::Band& d = r.detail();
    d.height = report::mmToUnits(6);
    auto& i = d.add<report::DBText>("Descricao");
    i.field = "RBpp_ItemNota.DESCRICAO";
    i.width = report::mmToUnits(100);
    auto& b = cab.add<report::Barcode>("Chave");
    b.symbology = report::BarcodeType::Code128;
    // This field has no source prefix, unlike the two text fields, so both ways of naming a field
    // go through saving and loading.
    b.field = "CHAVE_ACESSO";
    b.left = report::mmToUnits(100);
    b.width = report::mmToUnits(80);
    return true;
}

// Follows a template from the drawing to the table and back for each answer to the close question.
TEST_F(LayoutTeste, DesenhadoSalvoELidoDeVolta) {
    struct Caso {
        const char* nome;
        std::vector<ui::ModalResult> respostas;
        bool salvo;
        int aberturas;
    };
    // Each case gives the answers in order, whether a template must be stored, and how often the
    // designer must open. Cancel followed by Yes makes DesignReport loop once, so the designer
    // opens twice and the template is saved after the second time.
    const Caso casos[] = {{"sim salva", {ui::mrYes}, true, 1},
                          {"não deixa a linha", {ui::mrNo}, false, 1},
                          {"cancelar mantém aberto", {ui::mrCancel, ui::mrYes}, true, 2}};
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own row, with keys 1, 2 and 3, so a template saved by one case cannot
        // satisfy the check of another.
        ++id;
        layout(id, "LAYOUT " + std::to_string(id));
        int aberturas = 0;
        lista->F_LayoutNotaFiscalDetalhe->RB_Designer = [&](report::Report& r) {
            // On the cancel case this runs twice on the same report, so the checks further down
            // look items up by name and do not count them.
            ++aberturas;
            return desenha(r);
        };
        // One answer is queued for each time the designer closes, in the order the questions
        // appear.
        for (ui::ModalResult m : c.respostas) ui.onMessage("Deseja salvar as alterações?").answer(m);
        naLista([&](TF_LayoutNotaFiscal& l) {
            // The list is ordered by key, so the last row is the one this case has just inserted.
            l.MainTable->last();
            ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
            l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
        });
        EXPECT_EQ(aberturas, c.aberturas);
        const Variant gravado = banco.valor("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE "
                                            "ID_LAYOUT_NOTA_FISCAL = :1",
                                            {Variant(id)});
        // The row was inserted with a null LAYOUT, so a value here can only come from
        // SalvarLayout.
        EXPECT_EQ(!gravado.isNull(), c.salvo);
        if (!c.salvo) continue;
        const std::string modelo = gravado.toString();
        ASSERT_TRUE(report::isReportTemplate(modelo)) << modelo;
        // The row source is empty because only the template's structure is compared. The retention
        // voucher is left out of the sources, as the drawing does not use it.
        auto lido = report::loadReportTemplate(
            modelo, {{"RBpp_NotaFiscal", ""}, {"RBpp_ItemNota", "RBpp_NotaFiscal"}},
            [](const std::string&, const std::map<std::string, Variant>&) { return report::MemoryRowSource(); });
        // Read back, it writes the same template; its name is the description.
        EXPECT_EQ(report::saveReportTemplate(lido->report, "RBpp_NotaFiscal", "RBpp_ItemNota"), modelo);
        // The drawing sets no title; this one comes from LoadReport, which names a new report
        // after the layout's description.
        EXPECT_EQ(lido->report.title, "LAYOUT " + std::to_string(id));
        ASSERT_NE(lido->report.find("Chave"), nullptr);
        EXPECT_EQ(lido->report.find("Chave")->type(), report::Printable::Type::Barcode);
        EXPECT_NE(lido->report.find("Titulo"), nullptr);
    }
}

// Two layouts of one description (from before descriptions were checked):
// designing the second writes the second's row and leaves the first alone.
TEST_F(LayoutTeste, CadaLayoutDesenhadoNaSuaLinha) {
    // The equal descriptions go in by SQL, because the form would refuse the second one.
    layout(1, "NOTA PADRAO");
    layout(2, "NOTA PADRAO");
    lista->F_LayoutNotaFiscalDetalhe->RB_Designer = [](report::Report& r) { return desenha(r); };
    ui.onMessage("Deseja salvar as alterações?").answer(ui::mrYes);
    naLista([&](TF_LayoutNotaFiscal& l) {
        l.MainTable->last();
        // Makes sure the second row is current; otherwise the checks on the stored rows would
        // prove nothing.
        ASSERT_EQ(l.MainTable->fieldByName("ID_LAYOUT_NOTA_FISCAL").asInteger(), 2);
        ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    // An update that looked the row up by description would have written here too; the key keeps
    // this row untouched.
    EXPECT_TRUE(banco.valor("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 1").isNull());
    const std::string gravado =
        texto("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 2");
    EXPECT_TRUE(report::isReportTemplate(gravado)) << gravado;
}

// One layout per description: a new layout, or a renamed one, taking the
// description of another (blanks and letter case aside) is refused, and what
// was typed stays for a correction.
TEST_F(LayoutTeste, DescricaoDeOutroLayoutRecusada) {
    // High keys leave the low numbers to the sequence: the new layout created below takes its key
    // from there and must not collide with these rows.
    layout(11, "NOTA PADRAO");
    layout(12, "NOTA A5");
    const std::string recusa = "Já existe um Layout com esta Descrição! Por favor, verifique!";
    naLista([&](TF_LayoutNotaFiscal& l) {
        ui.onMessage(recusa).ofType(ui::MsgDlgType::Error);
        // The first save is refused, because the typed text equals "NOTA PADRAO" once trimmed and
        // upper-cased. The field is then checked to hold the text exactly as typed, blanks
        // included, and the corrected description is saved from the same open form.
        ui.onModal("F_LayoutNotaFiscalDetalhe")
            .type("DBEditDescricao", " nota padrao ")
            .click("B_Grava")
            .verify([&](ui::Form&) { EXPECT_EQ(l.MainTable->fieldByName("DESCRICAO").asString(), " nota padrao "); })
            .setText("DBEditDescricao", "NOTA A4")
            .click("B_Grava");
        l.B_Novo->click();
        // The insert left the list on the new row, so the rename has to move to layout 12 first.
        ASSERT_TRUE(l.MainTable->locate("ID_LAYOUT_NOTA_FISCAL", Variant(12)));
        ui.onMessage(recusa).ofType(ui::MsgDlgType::Error);
        // Leaving without saving: the description typed is dropped.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
        // Renames layout 12 to the description of layout 11. The save is refused, the row stays
        // changed, and closing the form therefore asks whether to save it.
        ui.onModal("F_LayoutNotaFiscalDetalhe").setText("DBEditDescricao", "NOTA PADRAO").click("B_Grava").close();
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    // Compares in the same way as the form's own check, so a duplicate stored with other blanks or
    // letter case would be counted too.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE UPPER(TRIM(DESCRICAO)) = "
                          "'NOTA PADRAO'"),
              1);
    // The refused rename left no trace in the table.
    EXPECT_EQ(texto("SELECT DESCRICAO FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 12"), "NOTA A5");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = 'NOTA A4'"), 1);
}

TEST_F(LayoutTeste, ConsultasCopiadasDaTelaEDoc) {
    // Differs from the texts given in SetUp, before the list was built, so the test also shows
    // that the texts are copied on loading and not on construction.
    const std::string nota =
        "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF\n"
        " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND NF.DATA_EMISSAO >= :DATA_EMISSAO";
    const std::string itens = "SELECT I.ID_NOTA_FISCAL, I.DESCRICAO FROM VELTA_NFE.ITEM_NOTA I\n"
                              " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";
    tela.notaFiscal.setSql(nota);
    // Three different types are used over the two queries, so a type that was lost or copied to
    // the wrong parameter shows up.
    tela.notaFiscal.paramByName("ID_NOTA_FISCAL").setDataType(db::FieldType::Integer);
    tela.notaFiscal.paramByName("DATA_EMISSAO").setDataType(db::FieldType::DateTime);
    tela.itensNota.setSql(itens);
    tela.itensNota.paramByName("ID_NOTA_FISCAL").setDataType(db::FieldType::Float);
    layout(1, "LAYOUT 1");
    TF_LayoutNotaFiscalDetalhe& d = *lista->F_LayoutNotaFiscalDetalhe;
    // The form is not shown here, so FormShow does not open the table; LoadReport needs a current
    // row to read the description and key from.
    lista->MainTable->open();
    d.LoadReport();
    EXPECT_EQ(d.Q_NotaFiscal->sql().text(), tela.notaFiscal.sql().text());
    EXPECT_EQ(d.Q_ItemNota->sql().text(), tela.itensNota.sql().text());
    for (auto [copia, origem] :
         {std::pair{d.Q_NotaFiscal.get(), &tela.notaFiscal}, std::pair{d.Q_ItemNota.get(), &tela.itensNota}}) {
        ASSERT_EQ(copia->params().count(), origem->params().count());
        // With no parameters the loop below would check nothing and the test would still pass.
        ASSERT_GT(copia->params().count(), 0);
        for (int i = 0; i < copia->params().count(); ++i) {
            EXPECT_EQ(copia->param(i).name(), origem->param(i).name());
            EXPECT_EQ(copia->param(i).dataType(), origem->param(i).dataType());
        }
    }
    // The screen's queries are only read: their texts stay and they stay closed.
    EXPECT_EQ(core::trim(tela.notaFiscal.sql().text()), nota);
    EXPECT_FALSE(tela.notaFiscal.active());
    EXPECT_FALSE(tela.itensNota.active());
}

// A stored text that is not a template of this system must stop with a message before the designer
// is reached.
TEST_F(LayoutTeste, LayoutDeOutroFormatoRecusado) {
    layout(1, "LAYOUT ANTIGO", Variant(std::string("object ppReport1: TppReport\n  Template.Format = ftASCII\nend")));
    bool aberto = false;
    lista->F_LayoutNotaFiscalDetalhe->RB_Designer = [&](report::Report&) {
        aberto = true;
        return false;
    };
    naLista([&](TF_LayoutNotaFiscal& l) {
        ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
        // Only part of the message is matched, since its beginning carries the layout's
        // description.
        ui.onMessageContaining("não está no formato de relatório deste sistema").answer(ui::mrOk);
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    EXPECT_FALSE(aberto);
}

// The designer of this system driven by scripted clicks and keys: a band's
// height, a label, two fields (one moved by the arrow keys), a bar code;
// saved, read back and equal; an undone change leaves nothing behind.
TEST_F(LayoutTeste, DesenhadoNoGeradorDeRelatorios) {
    // RB_Designer is left as the constructor set it, so the real designer form opens, with the
    // field list built from the queries copied from the screen.
    layout(1, "LAYOUT 1");
    // The script adds a label, then a system item that is undone again, then the number field. Two
    // presses of Right move that field and Shift with Down makes it taller. The items' description
    // and the bar code go into the detail band.
    ui.onModal("F_GeradorRelatorios")
        .choose("LB_Bandas", "Cabeçalho de página")
        .setText("E_AlturaBanda", "20")
        .focus("LB_Itens")
        .click("B_Rotulo")
        .setText("E_Texto", "NOTA FISCAL")
        .click("B_Aplicar")
        .click("B_Sistema")
        .click("B_Desfazer")
        .choose("LB_Campos", "RBpp_NotaFiscal.NUMERO_DOCUMENTO")
        .click("B_Campo")
        .focus("LB_Itens")
        .press(ui::VK_RIGHT)
        .press(ui::VK_RIGHT)
        .press(ui::VK_DOWN, ui::Shift::Shift)
        .choose("LB_Bandas", "Detalhe")
        .choose("LB_Campos", "RBpp_ItemNota.DESCRICAO")
        .click("B_Campo")
        .choose("LB_Campos", "RBpp_NotaFiscal.CHAVE_ACESSO")
        .click("B_CodigoBarras")
        .click("B_Fechar");
    ui.onMessage("Deseja salvar as alterações?").answer(ui::mrYes);
    naLista([&](TF_LayoutNotaFiscal& l) {
        ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    const std::string modelo = texto("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL");
    ASSERT_TRUE(report::isReportTemplate(modelo)) << modelo;
    auto lido = report::loadReportTemplate(
        modelo, {{"RBpp_NotaFiscal", ""}, {"RBpp_ItemNota", "RBpp_NotaFiscal"}},
        [](const std::string&, const std::map<std::string, Variant>&) { return report::MemoryRowSource(); });
    EXPECT_EQ(report::saveReportTemplate(lido->report, "RBpp_NotaFiscal", "RBpp_ItemNota"), modelo);
    report::Report& r = lido->report;
    ASSERT_TRUE(r.hasBand(report::BandKind::PageHeader));
    EXPECT_NEAR(r.pageHeader().height, report::mmToUnits(20), 0.01);
    const auto& cab = r.pageHeader().printables();
    // Two items, not three: the one added by B_Sistema was undone. Stopping here on another count
    // also protects the indexing below.
    ASSERT_EQ(cab.size(), 2u) << modelo;
    EXPECT_EQ(static_cast<report::Label&>(*cab[0]).caption, "NOTA FISCAL");
    auto& numero = static_cast<report::DBText&>(*cab[1]);
    // The source was chosen as "RBpp_NotaFiscal" but is read back in capitals, so the comparison
    // uses the upper-case form.
    EXPECT_EQ(numero.field, "RBPP_NOTAFISCAL.NUMERO_DOCUMENTO");
    // The field ends at 4 mm after two presses of Right, while its top stays at 2 mm: Shift with
    // Down changed the height, by 1 mm, and not the position.
    EXPECT_NEAR(numero.left, report::mmToUnits(4), 0.01);
    EXPECT_NEAR(numero.top, report::mmToUnits(2), 0.01);
    EXPECT_NEAR(numero.height, report::DBText().height + report::mmToUnits(1), 0.01);
    const auto& det = r.detail().printables();
    ASSERT_EQ(det.size(), 2u) << modelo;
    EXPECT_EQ(static_cast<report::DBText&>(*det[0]).field, "RBPP_ITEMNOTA.DESCRICAO");
    // The type is asserted first, because the static_cast below is valid only for a bar code.
    ASSERT_EQ(det[1]->type(), report::Printable::Type::Barcode);
    EXPECT_EQ(static_cast<report::Barcode&>(*det[1]).field, "RBPP_NOTAFISCAL.CHAVE_ACESSO");
}

// No transaction is held while the designer is open: another connection
// writes the same table meanwhile, and the save after it succeeds.
TEST_F(LayoutTeste, OutroEscritorGravaComODesignerAberto) {
    layout(1, "LAYOUT 1");
    layout(2, "LAYOUT 2");
    bool gravouOutro = false;
    lista->F_LayoutNotaFiscalDetalhe->RB_Designer = [&](report::Report& r) {
        // A separate connection to the same database, opened and closed entirely within the
        // designer call, which is the time a real user would spend drawing.
        db::Database outro{"Outro_Escritor"};
        outro.setParams({"SERVER NAME=" + banco.caminho(), "USER NAME=OUTRO"});
        outro.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        outro.open();
        // execute() answers the number of rows changed, so 1 means that the other connection's
        // write went through while the designer was open.
        gravouOutro = outro.execute("UPDATE VELTA_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = 'LAYOUT DOIS' "
                                    "WHERE ID_LAYOUT_NOTA_FISCAL = 2") == 1;
        outro.close();
        return desenha(r);
    };
    ui.onMessage("Deseja salvar as alterações?").answer(ui::mrYes);
    naLista([&](TF_LayoutNotaFiscal& l) {
        // Layout 1 is designed while the other connection changes layout 2, so both writes can be
        // checked on their own rows.
        l.MainTable->first();
        ui.onModal("F_LayoutNotaFiscalDetalhe").click("B_AbrirArquivo").close();
        l.F_LayoutNotaFiscalDetalhe->AlteraRegistro(l.MainTable);
    });
    EXPECT_TRUE(gravouOutro);
    EXPECT_EQ(texto("SELECT DESCRICAO FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 2"), "LAYOUT DOIS");
    EXPECT_FALSE(banco.valor("SELECT LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 1").isNull());
}

// The name and the two sizes come back as given, with the whole centimetres turned into doubles.
TEST_F(LayoutTeste, FormularioProprioDoTrabalho) {
    const TF_LayoutNotaFiscal::Formulario f = lista->SetCustomForm("Custom", 18, 18);
    EXPECT_EQ(f.nome, "Custom");
    EXPECT_DOUBLE_EQ(f.larguraCm, 18);
    EXPECT_DOUBLE_EQ(f.alturaCm, 18);
}

} // namespace

#include "edoc/operations/U_GeradorRelatorios.h"

namespace {

// The mouse on the band's drawing (three pixels to the millimetre): a press
// chooses the printable under it, a drag moves it, a drag from its lower-right
// corner resizes it, always onto whole millimetres and never past the band's
// left or top edge; the drag is undone as the other changes.
TEST_F(LayoutTeste, OMouseEscolheMoveERedimensiona) {
    // Expected position and size, in millimetres; the checks multiply them by u to get report
    // units.
    struct Medidas {
        double left, top, width, height;
    };
    // Mouse points are pixels, three to the millimetre, and results are rounded to whole
    // millimetres. Dragging A from (40, 10) to (71, 18) moves it 31 and 8 pixels, or 10.33 and
    // 2.67 mm: from 10 and 2 mm it lands on 20.33 and 4.67, which become 20 and 5. Dragging B's
    // corner from (210, 21) to (226, 30) adds 5.33 and 3 mm to 20 by 5 mm, giving 25 by 8.
    const struct Caso {
        const char* nome;
        // At 30 mm A ends at 40 mm, clear of B, which starts at 50. At 60 mm it reaches 70 mm and
        // lies under all of B, so a press at 155 pixels, or 51.67 mm, hits both and must choose B,
        // added later.
        double larguraA;   // mm: 60 makes A run under B
        int x0, y0, x1, y1;
        // Row 0 is A and row 1 is B; -1 means that nothing is chosen.
        int escolhido;   // the row chosen in LB_Itens afterwards
        Medidas a, b;    // in mm
        // A press that only chooses an item must not count as a change, or closing the designer
        // would ask to save for nothing.
        bool modificado;
    } casos[] = {
        {"um clique escolhe sem mudar", 30, 160, 10, 160, 10, 1, {10, 2, 30, 6}, {50, 2, 20, 5}, false},
        {"arrasto move para a grade", 30, 40, 10, 71, 18, 0, {20, 5, 30, 6}, {50, 2, 20, 5}, true},
        {"o canto redimensiona", 30, 210, 21, 226, 30, 1, {10, 2, 30, 6}, {50, 2, 25, 8}, true},
        {"o canto pouco fora ainda pega", 30, 213, 23, 198, 23, 1, {10, 2, 30, 6}, {50, 2, 15, 5}, true},
        {"não passa da borda", 30, 40, 10, 0, 0, 0, {0, 0, 30, 6}, {50, 2, 20, 5}, true},
        {"não fica menor que um milímetro", 30, 120, 24, 0, 0, 0, {10, 2, 1, 1}, {50, 2, 20, 5}, true},
        {"fora dos itens nada escolhe nem move", 30, 400, 100, 460, 120, -1, {10, 2, 30, 6}, {50, 2, 20, 5}, false},
        {"o de cima vence onde se cobrem", 60, 155, 10, 158, 10, 1, {10, 2, 60, 6}, {51, 2, 20, 5}, true},
    };
    const double u = report::mmToUnits(1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new report for each case, because a drag changes the items in place.
        report::Report r;
        auto& a = r.detail().add<report::Label>("A");
        a.left = 10 * u, a.top = 2 * u, a.width = c.larguraA * u, a.height = 6 * u;
        auto& b = r.detail().add<report::Label>("B");
        // On the drawing B covers 150 to 210 pixels across and 6 to 21 down, so its lower-right
        // corner is at (210, 21). The case that presses at (213, 23) is just outside and must
        // still catch it.
        b.left = 50 * u, b.top = 2 * u, b.width = 20 * u, b.height = 5 * u;
        auto* d = new TF_GeradorRelatorios(&ui::application(), r, {});
        // Neither a row nor the -1 for no choice, so the check fails if the verify step does not
        // run.
        int escolhido = -2;
        ui.onModal("F_GeradorRelatorios")
            .drag("Panel_Superficie", c.x0, c.y0, c.x1, c.y1)
            .verify([&](ui::Form&) { escolhido = d->LB_Itens->itemIndex(); })
            .close();
        d->showModal();
        EXPECT_EQ(escolhido, c.escolhido);
        // Read while the designer still exists; it is freed only at the end of the case.
        EXPECT_EQ(d->modificado(), c.modificado);
        // Both items are checked in every case, so a drag that also disturbed the other item would
        // be noticed.
        for (const auto& [p, m] : {std::pair<report::Printable*, Medidas>{&a, c.a}, {&b, c.b}}) {
            SCOPED_TRACE(p->name);
            EXPECT_NEAR(p->left, m.left * u, 1e-6);
            EXPECT_NEAR(p->top, m.top * u, 1e-6);
            EXPECT_NEAR(p->width, m.width * u, 1e-6);
            EXPECT_NEAR(p->height, m.height * u, 1e-6);
        }
        d->free();
    }
}

// Two drags are made and one undo must take back only the second. The first moves A by 30 pixels,
// or 10 mm, to 20 mm. The second presses at 70 pixels, or 23.3 mm, which is inside A at its new
// place, and moves it 10 mm across and 2 mm down.
TEST_F(LayoutTeste, DesfazerVoltaOUltimoArrasto) {
    const double u = report::mmToUnits(1);
    report::Report r;
    auto& a = r.detail().add<report::Label>("A");
    a.left = 10 * u, a.top = 2 * u, a.width = 30 * u, a.height = 6 * u;
    auto* d = new TF_GeradorRelatorios(&ui::application(), r, {});
    std::string esquerdaNoPainel;
    ui.onModal("F_GeradorRelatorios")
        .drag("Panel_Superficie", 40, 10, 70, 10)    // to 20 mm
        .drag("Panel_Superficie", 70, 10, 100, 16)   // to 30 mm, 4 mm
        .verify([&](ui::Form&) { esquerdaNoPainel = d->E_Esquerda->text(); })
        .click("B_Desfazer")
        .close();
    d->showModal();
    // The panel shows millimetres with one decimal and a decimal comma.
    EXPECT_EQ(esquerdaNoPainel, "30,0");
    // Back at 20 and 2 mm, where the first drag ended, and not at the starting 10 mm.
    EXPECT_NEAR(a.left, 20 * u, 1e-6);
    EXPECT_NEAR(a.top, 2 * u, 1e-6);
    d->free();
}

} // namespace
