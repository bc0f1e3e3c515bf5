// The invoice header's producer-note and customer-return pages on fixture
// invoices: a description item and a species item changed through their
// screens and saved with the note's tax lines regenerated, a return invoice
// recalculated after its item screen closes, and the checks that refuse a post.
#include <gtest/gtest.h>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemDevolucao.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemEspecie.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemNota.h"
#include "core/errors.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::NotaCriada;

// Adds to NotasTeste the register rows the item checks look up, and builders that give an invoice
// a single item of one kind. With one item per invoice, a query by SEQUENCIAL_NOTA_ENTRADA on an
// item table reads that item alone, which the assertions below rely on.
class Produtor : public NotasTeste {
public:
    Produtor() {
        // Both codes are registered as taxed, without substitution or reduction, so an item with
        // CST 00 does not bring in the rules for those two.
        for (const char* cst : {"00", "51"})
            banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                          "CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) VALUES "
                          "(:1, 'Tributada', 1, 0, 0)",
                          {core::Variant(cst)});
        // The register holds the NCM with its dots, while the items below carry the same eight
        // digits without them, 01022990.
        banco.executa("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO) "
                      "VALUES (7, '0102.29.90', 'BOVINOS')");
    }

    // Makes the NF-e item that a producer or species item points to through ID_ITEM_NOTA. The
    // inserts below give those items no NCM of their own, so this row is where the fixture puts
    // it. A new row is made on each call, so invoices of different cases do not share one.
    long long itemNfe(const std::string& ncm) {
        // The key is drawn from the sequence before the insert because the caller needs it for the
        // link.
        const long long id = banco.valor("SELECT VELTA_NFE.SQ_ITEM_NOTA.NEXTVAL FROM DUAL").toInt64();
        banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, NUMERO_ITEM, NCM) VALUES (:1, 1, :2)",
                      {core::Variant(id), core::Variant(ncm)});
        return id;
    }
    // A producer note (origin F) with one description item of 1000.00 at 12% ICMS.
    NotaCriada notaDescricao() {
        // The invoice starts without items and without tax lines, so a tax line found later was
        // made by the save under test.
        const NotaCriada n = fx.nota({.origem = "F", .itens = {}, .tributacao = false});
        // The figures agree with one another: 10 x 100 = 1000, and 12% of 1000 = 120. The tests
        // type other amounts over the 120 to tell a saved value from this one.
        banco.executa("INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                      "ID_ITEM_NOTA, DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO, VALOR_UNITARIO, "
                      "VALOR_TOTAL_ITEM, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, VALOR_ICMS_NFE, ICMS_DIFERIDO, "
                      "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, CODIGO_NATUREZA_OPERACAO) "
                      "VALUES (VELTA_PEC.SQ_ITEM_DESCRICAO_NOTA.NEXTVAL, :1, :2, 'BOI GORDO', 'CB', 10, 0, 100, 1000, "
                      "'00', 12, 120, 0, '03', '50', 1101)",
                      {core::Variant(n.sequencial), core::Variant(itemNfe("01022990"))});
        return n;
    }
    // A livestock note (origin E) with one species item of 10 heads at 100.00.
    NotaCriada notaEspecie() {
        // As with the description note, tax lines are left out, so linhaIcms gives -1 until a save
        // generates them.
        const NotaCriada n = fx.nota({.origem = "E", .itens = {}, .tributacao = false});
        // Again 10 x 100 = 1000 and 12% gives 120. SITUACAO_TRIBUTARIA_ICMS is left unset here,
        // though CODIGO_SITUACAO_TRIBUTARIA is '00'; a test below looks for it after the save.
        banco.executa("INSERT INTO VELTA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                      "ID_ESPECIE_GADO, ID_ITEM_NOTA, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, "
                      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, ICMS_DIFERIDO, "
                      "SITUACAO_TRIBUTARIA_PIS, CODIGO_NATUREZA_OPERACAO) "
                      "VALUES (VELTA_PEC.SQ_ITEM_ESPECIE_NOTA.NEXTVAL, :1, 1, :2, 'CB', 10, 100, 1000, '00', 12, 1000, "
                      "120, 0, '50', 1101)",
                      {core::Variant(n.sequencial), core::Variant(itemNfe("01022990"))});
        return n;
    }
    // Reads one figure and takes null as 0.0. A caller that must tell "no value" from zero has to
    // ask separately, as linhaIcms does with its count.
    double numero(const std::string& sql, const std::vector<core::Variant>& binds) {
        const core::Variant v = banco.valor(sql, binds);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // The ICMS line (type 1, taxed) of the invoice: base and credited tax; none gives -1.
    std::pair<double, double> linhaIcms(long long sequencial) {
        const char* onde = " FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                           "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 1";
        const std::vector<core::Variant> b = {core::Variant(sequencial)};
        // The count comes first because numero could not tell a line with a null amount from no
        // line. The pair of -1 cannot be confused with a line whose base and tax are zero.
        if (numero(std::string("SELECT COUNT(*)") + onde, b) == 0) return {-1, -1};
        return {numero(std::string("SELECT BASE_CALCULO") + onde, b),
                numero(std::string("SELECT IMPOSTO_CREDITADO") + onde, b)};
    }
    // Opens the header from the list and runs the steps while it is on view. The global
    // F_NotasEntradaDetalhe is dereferenced inside the script, when the screen exists, and the
    // header is closed once the steps return.
    void noCabecalho(const NotaCriada& n, const std::function<void(TF_NotasEntradaDetalhe&)>& passos) {
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            // The script is registered before the click on B_Altera, since that click opens the
            // modal screen and comes back after it has closed.
            ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).close();
            l.B_Altera->click();
        });
    }
};

// ---------------------------------------------------------------- producer notes

TEST_F(Produtor, ItemDeDescricaoGravadoRegeraALinhaDeIcmsAntesDoCommit) {
    const NotaCriada n = notaDescricao();
    // Closing the header may ask whether to save. The standing answer No keeps that close from
    // writing the header, so what the database shows afterwards was written by the item screen.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        // An ASSERT in this lambda leaves the lambda alone; the checks after noCabecalho still run
        // and may then report failures of their own.
        ASSERT_TRUE(h.TabSheet7->tabVisible());
        ASSERT_FALSE(h.TabSheet8->tabVisible());
        ASSERT_TRUE(h.b_modifica_item_nota->enabled());
        // The pointer is dereferenced in the script below, so a null has to stop the steps here.
        ASSERT_NE(h.TelaItemNota, nullptr);
        ui.onModal("F_NotasEntradaDetalheItemNota")
            .run([&](ui::Form&) {
                EXPECT_FALSE(h.TelaItemNota->DBEdit1->enabled());
                db::DataSet& d = *h.Q_ItemNotaServico;
                d.fieldByName("VALOR_TOTAL_ITEM").setAsFloat(1000);
                // The typed 108 differs both from the stored 120 and from 12% of 1000. Finding 108
                // in the tax line therefore shows that the line takes the item's amount and does
                // not work it out again from the rate.
                d.fieldByName("VALOR_ICMS_NFE").setAsFloat(108);
                d.fieldByName("valor_ipi").setAsFloat(50);
            })
            .click("B_Grava");
        h.PageControl1->setActivePage(h.TabSheet7);
        // The click returns after the item screen has been saved and closed, so the lines below it
        // see the regenerated taxes while the header is still open.
        h.b_modifica_item_nota->click();
        // The header's tax grid shows the regenerated line.
        ASSERT_TRUE(h.Q_Grid_Tributacao->locate("CODIGO_TIPO_IMPOSTO", core::Variant(1.0)));
        // The locate above left the cursor on the line of tax type 1; without it this would read
        // whichever line the grid stood on.
        EXPECT_DOUBLE_EQ(h.Q_Grid_Tributacao->fieldByName("IMPOSTO_CREDITADO").asFloat(), 108);
    });
    const std::vector<core::Variant> b = {core::Variant(n.sequencial)};
    // Read back by SQL, so the value comes from the table and not from the dataset the test has
    // just filled.
    EXPECT_DOUBLE_EQ(numero("SELECT VALOR_ICMS_NFE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", b),
                     108);
    // The dataset's valor_ipi lands in the table's VALOR_IPI_NFE.
    EXPECT_DOUBLE_EQ(numero("SELECT VALOR_IPI_NFE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", b),
                     50);
    // The fixture gives the item a PIS code of '50' and no COFINS code. After the save the COFINS
    // column must hold '50' as well.
    EXPECT_EQ(banco.valor("SELECT SITUACAO_TRIBUTARIA_COFINS FROM VELTA_PEC.ITEM_DESCRICAO_NOTA "
                          "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                          b)
                  .toString(),
              "50");
    // A result of -1 in either comparison below would mean that no ICMS line was generated.
    const auto [base, icms] = linhaIcms(n.sequencial);
    EXPECT_DOUBLE_EQ(base, 1000);
    EXPECT_DOUBLE_EQ(icms, 108);
}

TEST_F(Produtor, ItemDeEspecieGravadoGeraATributacaoResumida) {
    const NotaCriada n = notaEspecie();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        ASSERT_TRUE(h.TabSheet8->tabVisible());
        ASSERT_TRUE(h.b_modifica_item_especie->enabled());
        // The menu entry and the button must both be enabled. This test opens the screen through
        // the menu entry, the description test through the button.
        ASSERT_TRUE(h.ModificaEspecie1->enabled());
        ui.onModal("F_NotasEntradaDetalheItemEspecie")
            .run([&](ui::Form&) {
                db::DataSet& d = *h.Q_ItemEspecieNota;
                // The two amounts are the ones already stored. What the test shows is that saving
                // creates the tax line, because notaEspecie starts without one.
                d.fieldByName("VALOR_ICMS_NFE").setAsFloat(120);
                d.fieldByName("BASE_CALCULO_ICMS").setAsFloat(1000);
            })
            .click("B_Grava");
        h.PageControl1->setActivePage(h.TabSheet8);
        h.ModificaEspecie1->click();
    });
    const auto [base, icms] = linhaIcms(n.sequencial);
    EXPECT_DOUBLE_EQ(base, 1000);
    EXPECT_DOUBLE_EQ(icms, 120);
    // notaEspecie does not fill this column, so the '00' matches the item's
    // CODIGO_SITUACAO_TRIBUTARIA and is not a value the fixture wrote here.
    EXPECT_EQ(banco.valor("SELECT SITUACAO_TRIBUTARIA_ICMS FROM VELTA_PEC.ITEM_ESPECIE_NOTA "
                          "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                          {core::Variant(n.sequencial)})
                  .toString(),
              "00");
}

TEST_F(Produtor, ChecagensAntesDeGravarRecusamOItem) {
    // One refused save: the kind of item, the field to spoil, the value to put in it and the
    // message expected. A default Variant stands for an emptied field.
    struct Caso {
        const char* nome;
        bool especie;
        const char* campo;
        core::Variant valor;
        const char* mensagem;
    };
    // The limits are tried from outside the accepted range of 0 to 100: 100.01 and 101 above it,
    // -1 below. The species screen also refuses an item without a CFOP.
    const Caso casos[] = {
        {"descrição sem NCM", false, "NCM", core::Variant(),
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"descrição com NCM fora do cadastro", false, "NCM", core::Variant("12345678"),
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"descrição com diferido acima de 100", false, "ICMS_DIFERIDO", core::Variant(100.01),
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"descrição com diferido negativo", false, "ICMS_DIFERIDO", core::Variant(-1.0),
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"espécie sem NCM", true, "NCM", core::Variant(),
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"espécie com diferido acima de 100", true, "ICMS_DIFERIDO", core::Variant(101.0),
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"espécie sem CFOP", true, "CODIGO_NATUREZA_OPERACAO", core::Variant(),
         "Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new invoice for each case, so no case finds an item or a tax line left by the one
        // before.
        const NotaCriada n = c.especie ? notaEspecie() : notaDescricao();
        const char* tabela = c.especie ? "VELTA_PEC.ITEM_ESPECIE_NOTA" : "VELTA_PEC.ITEM_DESCRICAO_NOTA";
        const std::string valorGravado =
            std::string("SELECT VALOR_ICMS_NFE FROM ") + tabela + " WHERE SEQUENCIAL_NOTA_ENTRADA = :1";
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            // The scripts below capture q by reference. They run inside the click at the end of
            // this lambda, while q is still alive.
            db::Query* q = c.especie ? h.Q_ItemEspecieNota : h.Q_ItemNotaServico;
            ui.onMessage(c.mensagem);
            ui.onModal(c.especie ? "F_NotasEntradaDetalheItemEspecie" : "F_NotasEntradaDetalheItemNota")
                .run([&](ui::Form&) {
                    // A harmless change goes in along with the refused one. If the save got
                    // through, 99 would replace 120 in the table; as it is refused, 99 must still
                    // be on the screen.
                    q->fieldByName("VALOR_ICMS_NFE").setAsFloat(99);
                    q->fieldByName(c.campo).setValue(c.valor);
                })
                .click("B_Grava")
                .verify([&](ui::Form&) {
                    // Refused: the screen stays on the row with the user's values.
                    EXPECT_EQ(q->state(), db::DataSetState::Edit);
                    // This runs between the clicks on B_Grava and B_Sair, which is possible
                    // because the refused save leaves the screen open.
                    EXPECT_DOUBLE_EQ(q->fieldByName("VALOR_ICMS_NFE").asFloat(), 99);
                })
                .click("B_Sair");
            if (c.especie)
                h.b_modifica_item_especie->click();
            else
                h.b_modifica_item_nota->click();
        });
        // Still the fixture's 120: leaving through B_Sair did not write the typed 99.
        EXPECT_DOUBLE_EQ(numero(valorGravado, {core::Variant(n.sequencial)}), 120);
        // The refused save generated no taxes either, so the invoice still has no ICMS line.
        EXPECT_DOUBLE_EQ(linhaIcms(n.sequencial).first, -1);
        // Checks that the scripted message and screen were met. Without it a case could pass
        // although its refusal had not appeared.
        EXPECT_TRUE(ui.unused().empty());
    }
}

// ---------------------------------------------------------------- customer returns

class Devolucao : public Produtor {
public:
    // Builds a customer return whose first item has the codes the item screen checks, so that a
    // test can spoil one field and meet the refusal for that field.
    NotaCriada notaDevolucao() {
        NotaCriada n = fx.nota({.devolucao = true});
        banco.executa("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET CODIGO_NATUREZA_OPERACAO = 1102, NCM = '01022990', "
                      "SITUACAO_TRIBUTARIA_ICMS = '00', SITUACAO_TRIBUTARIA_IPI = '03', ICMS_DIFERIDO = 0, "
                      "CODIGO_BASE_CREDITO = '01', CODIGO_TIPO_CREDITO = '101' WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                      {core::Variant(n.itens.at(0))});
        // The return starts with 7 + 3 = 10 of freight and insurance, the sum the recalculation
        // test reads back before it opens the item screen.
        banco.executa("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE SET VALOR_FRETE = 7, VALOR_SEGURO = 3 "
                      "WHERE ID_DEVOLUCAO_CLIENTE = :1",
                      {core::Variant(*n.devolucao)});
        return n;
    }
};

TEST_F(Devolucao, FecharOItemRecalculaANotaEADevolucao) {
    // One way of leaving the item screen, with the amounts expected on the item and, separately,
    // on the return.
    struct Caso {
        const char* nome;
        bool grava;
        double frete, seguro;
        double freteDevolucao, seguroDevolucao;   // expected on the return after the database's update
    };
    // In the first case the item's 10 and 5 reach the invoice and the return. In the second the
    // item has neither, and closing the screen unsaved still brings the return from 7 and 3 down
    // to 0 and 0.
    const Caso casos[] = {
        {"frete e seguro gravados no item", true, 10, 5, 10, 5},
        {"fechado sem alteração, itens sem frete nem seguro", false, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = notaDevolucao();
        // 99 matches neither case, so the invoice must end with a recalculated freight, 10 or 0.
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET FRETE = 99 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(n.sequencial)});
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            ASSERT_TRUE(h.TabSheet4->tabVisible());
            ASSERT_TRUE(h.b_modifica_item_devolucao->enabled());
            // Returned items can be changed from this page, but not added or excluded.
            ASSERT_FALSE(h.AdicionaDevolucao1->visible());
            ASSERT_FALSE(h.ExcluiDevolucao1->enabled());
            ui.onModal("F_NotasEntradaDetalheItemDevolucao")
                .run([&](ui::Form&) {
                    // In the unsaved case the row is left untouched and the screen is closed with
                    // B_Sair.
                    if (!c.grava) return;
                    h.Q_Item_Devolucao->fieldByName("VALOR_FRETE").setAsFloat(c.frete);
                    h.Q_Item_Devolucao->fieldByName("VALOR_SEGURO").setAsFloat(c.seguro);
                })
                .click(c.grava ? "B_Grava" : "B_Sair");
            h.PageControl1->setActivePage(h.TabSheet4);
            // Calling the recalculation by itself separates its effect from that of closing the
            // item screen: FRETE goes from 99 to 0, while the return keeps 7 + 3 = 10 until the
            // click further down.
            if (!c.grava) {
                // Items without freight or insurance: the invoice's FRETE becomes 0 and the
                // return keeps its own values.
                h.AtualizaValorNota();
                EXPECT_DOUBLE_EQ(numero("SELECT FRETE FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                        {core::Variant(n.sequencial)}),
                                 0);
                EXPECT_DOUBLE_EQ(numero("SELECT VALOR_FRETE + VALOR_SEGURO FROM VELTA_VEN.DEVOLUCAO_CLIENTE "
                                        "WHERE ID_DEVOLUCAO_CLIENTE = :1",
                                        {core::Variant(*n.devolucao)}),
                                 10);
            }
            h.b_modifica_item_devolucao->click();
            // The list's row is back on the invoice, in edit, with the database's total.
            EXPECT_DOUBLE_EQ(h.Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").asFloat(), double(n.sequencial));
            EXPECT_EQ(h.Nota().state(), db::DataSetState::Edit);
            EXPECT_DOUBLE_EQ(h.Nota().fieldByName("VALOR_TOTAL").asFloat(),
                             numero("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                    {core::Variant(n.sequencial)}));
            // Both tax datasets must be open after the recalculation, since the header's grids
            // read from them.
            EXPECT_TRUE(h.Q_Grid_Tributacao->active());
            EXPECT_TRUE(h.Q_Outra_Tributacao->active());
            // Takes the invoice row out of edit before the header closes.
            h.Nota().cancel();
        });
        const std::vector<core::Variant> item = {core::Variant(n.itens.at(0))};
        const std::vector<core::Variant> nota = {core::Variant(n.sequencial)};
        const std::vector<core::Variant> dev = {core::Variant(*n.devolucao)};
        // NVL turns the freight of an item that has none into 0, the figure expected in the
        // unsaved case.
        EXPECT_DOUBLE_EQ(numero("SELECT NVL(VALOR_FRETE, 0) FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM "
                                "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                item),
                         c.frete);
        EXPECT_DOUBLE_EQ(numero("SELECT FRETE FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", nota),
                         c.frete);
        EXPECT_DOUBLE_EQ(numero("SELECT VALOR_FRETE FROM VELTA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1",
                                dev),
                         c.freteDevolucao);
        EXPECT_DOUBLE_EQ(numero("SELECT VALOR_SEGURO FROM VELTA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1",
                                dev),
                         c.seguroDevolucao);
        // The summary tax lines come from the returned items.
        EXPECT_GT(linhaIcms(n.sequencial).second, 0);
        EXPECT_TRUE(ui.unused().empty());
    }
}

TEST_F(Devolucao, ItemSemNcmTomaODoItemDaNFeEGravaO) {
    const NotaCriada n = notaDevolucao();
    // The returned item loses its own NCM and is linked to an NF-e item that has one.
    banco.executa("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET NCM = NULL, ID_ITEM_NOTA = :1 "
                  "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :2",
                  {core::Variant(itemNfe("01022990")), core::Variant(n.itens.at(0))});
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        // The NCM is already in the dataset when the header shows, before the item screen opens.
        EXPECT_EQ(h.Q_Item_Devolucao->fieldByName("NCM").asString(), "01022990");
        // The insurance is changed so that the row has an edit to save; the NCM itself is not
        // typed.
        ui.onModal("F_NotasEntradaDetalheItemDevolucao")
            .run([&](ui::Form&) { h.Q_Item_Devolucao->fieldByName("VALOR_SEGURO").setAsFloat(1); })
            .click("B_Grava");
        h.b_modifica_item_devolucao->click();
        h.Nota().cancel();
    });
    // The table held null, so the value read here was written along with the insurance.
    EXPECT_EQ(banco.valor("SELECT NCM FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                          {core::Variant(n.itens.at(0))})
                  .toString(),
              "01022990");
}

TEST_F(Devolucao, ValidadoresRecusamOItemDevolvido) {
    struct Caso {
        const char* nome;
        const char* campo;
        core::Variant valor;
        const char* mensagem;
    };
    // Each case spoils one field of a complete item. The CFOP refusal has a different text here
    // from that of the species screen, and 'ZZ' is a code with no row in the register.
    const Caso casos[] = {
        {"diferido acima de 100", "ICMS_DIFERIDO", core::Variant(150.0),
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"diferido negativo", "ICMS_DIFERIDO", core::Variant(-0.5),
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"NCM fora do cadastro", "NCM", core::Variant("12345678"),
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"sem CFOP", "CODIGO_NATUREZA_OPERACAO", core::Variant(),
         "É necessário informar um CFOP válido! Por favor verifique!"},
        {"CST de ICMS fora do cadastro", "SITUACAO_TRIBUTARIA_ICMS", core::Variant("ZZ"),
         "Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"},
        {"CST de IPI fora do cadastro", "SITUACAO_TRIBUTARIA_IPI", core::Variant("ZZ"),
         "Código Situação Tributária de IPI não cadastrado. Por Favor verifique!"},
        {"CST de PIS/Cofins fora do cadastro", "SITUACAO_TRIBUTARIA_PIS", core::Variant("ZZ"),
         "Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = notaDevolucao();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            ui.onMessage(c.mensagem);
            ui.onModal("F_NotasEntradaDetalheItemDevolucao")
                .run([&](ui::Form&) {
                    // The freight of 4 marks the edit: it must survive on the screen after the
                    // refusal and must not reach the table.
                    h.Q_Item_Devolucao->fieldByName("VALOR_FRETE").setAsFloat(4);
                    h.Q_Item_Devolucao->fieldByName(c.campo).setValue(c.valor);
                })
                .click("B_Grava")
                .verify([&](ui::Form&) {
                    EXPECT_EQ(h.Q_Item_Devolucao->state(), db::DataSetState::Edit);
                    EXPECT_DOUBLE_EQ(h.Q_Item_Devolucao->fieldByName("VALOR_FRETE").asFloat(), 4);
                })
                .click("B_Sair");
            h.b_modifica_item_devolucao->click();
            h.Nota().cancel();
        });
        // The item had no freight, and the refused save left it so; a stored 4 would show that the
        // check came too late.
        EXPECT_DOUBLE_EQ(numero("SELECT NVL(VALOR_FRETE, 0) FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM "
                                "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                {core::Variant(n.itens.at(0))}),
                         0);
        EXPECT_TRUE(ui.unused().empty());
    }
}

} // namespace
