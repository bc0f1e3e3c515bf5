// The item screen's financial distribution page on fixture invoices: cost
// rows added and changed through the cost-object row screen with the checks
// before each post, the item's totals, and the closing check of the
// distributed total at the tie of its two-decimal texts.
#include <gtest/gtest.h>

#include "incoming/costs/RegrasCustos.h"
#include "incoming/costs/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "incoming/testing/TelaItemTeste.h"
#include "ui/testing/screen_check.h"

namespace {

using incoming::testing::CadastroCustos;

// Fixture for the tests below. They follow one order: create the invoice, store its cost rows with
// `linha`, open the screen with `abre` and show it with `mostra`. Rows are inserted behind the
// screen's back, so they have to be in the table before the list is opened.
class DistribuicaoTeste : public incoming::testing::TelaItemTeste {
protected:
    DistribuicaoTeste() {
        // Comes first because `criaNota` and `linha` take their company and material from this
        // register.
        cad.cria(banco, fx);
        categoria = fx.categoria({});
        // `criaNota` gives its invoices this category, so the flag holds for each of them; the
        // first test asserts that the distribution tab is then visible.
        sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
            {core::Variant(double(categoria))});
    }
    // Makes `itens` equal items of 4 x 25 = 100, so two items give an invoice of 200. The expected
    // shares below rest on these figures.
    suitedb::testing::NotaCriada criaNota(int itens = 1) {
        suitedb::testing::Item i;
        i.material = cad.material;
        i.valores.quantidade = 4;
        i.valores.valorUnitario = 25;
        return fx.nota({.empresa = cad.empresa, .categoria = categoria, .itens = std::vector(itens, i)});
    }
    // A stored cost row of the invoice's material in a warehouse.
    void linha(long long nota, const core::Variant& empenho, const core::Variant& objeto, double valor,
               int almoxarifado = 1) {
        // The insert goes past the beforePost checks and can store combinations the screen would
        // refuse. The key comes from the same sequence the screen draws from, so stored and added
        // rows do not collide.
        sql("INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
            "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES "
            "(VELTA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL, :1, :2, :3, :4, :5, :6)",
            {core::Variant(double(nota)), core::Variant(double(cad.material)), core::Variant(almoxarifado), empenho,
             objeto, core::Variant(valor)});
    }
    db::Query& linhas() { return *tela->Q_Objeto_Custo_Empenho; }
    // Gives an empty text when nothing was shown, so a missing message fails the comparison
    // instead of reading past the end.
    std::string ultimaMensagem() const { return ui.messages().empty() ? std::string() : ui.messages().back(); }

    CadastroCustos cad;
    long long categoria = 0;
};

// Each row goes through the row screen's save; under the unified chart the
// ledger account decides the cost object and must be a usable financial one.
TEST_F(DistribuicaoTeste, LinhasAdicionadasEAlteradasComAConferenciaDaConta) {
    struct Caso {
        const char* nome;
        bool unificado;
        bool nova;              // added with NovoRegistro, else changed through "Modifica"
        int empenho;
        core::Variant objeto;
        const char* recusa;     // nullptr: written
        core::Variant objetoGravado;
    };
    // Written out again because the screen's own texts are private to its source; a changed
    // wording has to be changed here too.
    const char* foraDaConta = "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ";
    const char* invalida = "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                           "cadastro de Plano de Contas! ";
    // The cases share one invoice and build on each other. The accepted changes come while there
    // is a single row, turning 500 into 3102 and then 3101; the accepted new rows 3103, 500 and
    // 600 follow, leaving four. A case moved or inserted changes which row "Modifica" opens on.
    const Caso casos[] = {
        {"objeto listado", true, false, 3102, core::Variant(20), nullptr, core::Variant(20)},
        {"objeto nao listado", true, false, 3102, core::Variant(40), foraDaConta, {}},
        {"objeto inativo", true, true, 3102, core::Variant(30), foraDaConta, {}},
        {"unico objeto da conta", true, false, 3101, core::Variant(20), nullptr, core::Variant(10)},
        {"conta sem centro de custo", true, true, 3103, core::Variant(20), nullptr, {}},
        {"conta livre", true, true, 500, core::Variant(10), nullptr, core::Variant(10)},
        {"conta de outra empresa", true, false, 3105, core::Variant(10), invalida, {}},
        {"conta com filhas", true, false, 3000, {}, invalida, {}},
        {"empenho inativo", true, true, 510, core::Variant(10), invalida, {}},
        {"plano classico", false, true, 600, core::Variant(40), nullptr, core::Variant(40)},
    };
    const auto n = criaNota();
    linha(n.sequencial, core::Variant(500), core::Variant(10), 50);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Set before the screen is opened, so that the screen and its row screen start under the
        // case's chart.
        incoming::testing::PlanoUnificado(banco, c.unificado);
        // Sum, count and highest account in one text, "50/1/500" before the first case. A refused
        // row has to leave this text as it was.
        const core::Variant antes = valor("SELECT SUM(VALOR) || '/' || COUNT(*) || '/' || MAX(CODIGO_EMPENHO) FROM "
                                          "VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        abre(n.sequencial);
        mostra();
        ASSERT_TRUE(tela->TabDistribuicao->tabVisible());
        ASSERT_TRUE(tela->b_modify_obj_custo_empenho->enabled());
        ui.onMessageContaining("").always();
        TF_NotasEntradaDetalheItemObjetoCustoDetalhe* linhaTela = tela->TelaObjetoCusto;
        ASSERT_NE(linhaTela, nullptr);
        bool ficouAberta = false;
        // The script runs while the row screen is open, inside the call to `NovoRegistro` or to
        // the button's click further down. Until that call returns, the locals captured by
        // reference have to stay alive.
        auto& roteiro = ui.onModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe").verify([&](ui::Form&) {
            db::Query& q = linhas();
            q.fieldByName("CODIGO_EMPENHO").setValue(core::Variant(c.empenho));
            if (c.objeto.isNull()) q.fieldByName("CODIGO_OBJETO_CUSTO").clear();
            else q.fieldByName("CODIGO_OBJETO_CUSTO").setValue(c.objeto);
            q.fieldByName("VALOR").setAsFloat(25);
            // A refusal leaves the save as `core::Abort`. It is caught here so that the script can
            // go on and look at the state of the row.
            try {
                linhaTela->B_Grava->click();
            } catch (const core::Abort&) {
            }
            // A refused row stays in edit on the row screen.
            ficouAberta = q.isEditing();
        });
        // A refused row keeps the row screen open, so the script has to cancel it, or the modal
        // call would not return. An accepted save needs no such step.
        if (c.recusa) roteiro.run([&](ui::Form&) { linhaTela->Cancela(); }).close();
        // The page has no button for a new row, so the new cases call the row screen directly with
        // the page's query.
        if (c.nova) {
            db::Query* q = tela->Q_Objeto_Custo_Empenho;
            linhaTela->NovoRegistro(q);
        } else {
            tela->b_modify_obj_custo_empenho->click();
        }
        EXPECT_EQ(ficouAberta, c.recusa != nullptr);
        if (c.recusa) {
            EXPECT_EQ(ultimaMensagem(), c.recusa);
            EXPECT_EQ(valor("SELECT SUM(VALOR) || '/' || COUNT(*) || '/' || MAX(CODIGO_EMPENHO) FROM "
                            "VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA")
                          .toString(),
                      antes.toString())
                << "nothing is written";
        } else {
            // The highest key picks the row just written, should the account have more than one.
            const core::Variant id = valor("SELECT MAX(ID_OBJETO_CUSTO_ITEM_ENTRADA) FROM "
                                           "VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_EMPENHO = :1",
                                           {core::Variant(c.empenho)});
            ASSERT_FALSE(id.isNull());
            // A column name cannot be a bound parameter, so it is joined into the statement; the
            // key is bound.
            auto coluna = [&](const char* nome) {
                return valor(std::string("SELECT ") + nome +
                                 " FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :1",
                             {id});
            };
            // Nulls are compared first, so that a dropped object, as with account 3103, is not
            // read as a number.
            EXPECT_EQ(coluna("CODIGO_OBJETO_CUSTO").isNull(), c.objetoGravado.isNull());
            if (!c.objetoGravado.isNull()) {
                EXPECT_EQ(coluna("CODIGO_OBJETO_CUSTO").toInt(), c.objetoGravado.toInt());
            }
            EXPECT_DOUBLE_EQ(coluna("VALOR").toDouble(), 25);
            // A new row takes its key from the sequence and the item's material, warehouse and invoice.
            EXPECT_DOUBLE_EQ(coluna("CODIGO_MATERIAL").toDouble(), double(cad.material));
            EXPECT_EQ(coluna("CODIGO_ALMOXARIFADO").toInt(), 1);
            EXPECT_DOUBLE_EQ(coluna("SEQUENCIAL_NOTA_ENTRADA").toDouble(), double(n.sequencial));
        }
        // Neither a saved nor a refused row may leave a transaction open for the next case.
        EXPECT_FALSE(banco.database().inTransaction());
        // Each case starts with a new screen, and the pointer is cleared because the fixture would
        // otherwise still hold the freed one.
        tela->free();
        tela = nullptr;
    }
}

TEST_F(DistribuicaoTeste, TotaisDoItemSomamOsDoisAlmoxarifados) {
    const auto n = criaNota(2);
    abre(n.sequencial);
    // Moves the second item to warehouse 2 while the screen stands on the first, so that the two
    // items differ in warehouse alone.
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 2 WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
        {core::Variant(n.itens[1] * 1.0)});
    linha(n.sequencial, core::Variant(500), core::Variant(10), 60, 1);
    linha(n.sequencial, core::Variant(500), core::Variant(20), 40, 2);
    mostra();
    EXPECT_EQ(linhas().recordCount(), 1) << "the list is the item's warehouse";
    db::Query& total = *tela->Q_Total_Custo;
    EXPECT_DOUBLE_EQ(total.fieldByName("VALOR_DISTRIBUIDO").asFloat(), 100) << "the totals count both";
    EXPECT_DOUBLE_EQ(total.fieldByName("A_DISTRIBUIR").asFloat(), v("VALOR_TOTAL") - 100);

    // The row screen shows the item's totals.
    std::string distribuido, aDistribuir;
    // The texts are taken while the row screen is open. `Cancela` then ends it without changing a
    // row.
    ui.onModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe")
        .verify([&](ui::Form&) {
            distribuido = tela->TelaObjetoCusto->DBText_Distribuido->text();
            aDistribuir = tela->TelaObjetoCusto->DBText_ADistribuir->text();
        })
        .run([&](ui::Form&) { tela->TelaObjetoCusto->Cancela(); })
        .close();
    tela->b_modify_obj_custo_empenho->click();
    // Compares the formatted texts, which covers the display format set at each open as well as
    // the value. The query object survives its reopening, so `total` still refers to it.
    EXPECT_EQ(distribuido, total.fieldByName("VALOR_DISTRIBUIDO").displayText());
    EXPECT_EQ(aDistribuir, total.fieldByName("A_DISTRIBUIR").displayText());
    // Two empty texts would be equal as well, so this rules that out.
    EXPECT_FALSE(distribuido.empty());

    ui.onMessageContaining("").always();
    // The check sums 60 for warehouse 1 and refuses, although the totals above say 100.
    EXPECT_FALSE(tela->Verifica_Rateio()) << "the closing check counts the item's warehouse only";
    // Only the first value, the item's total, is given; the other amounts of the rule stay at
    // zero.
    EXPECT_EQ(ultimaMensagem(), custos::MensagemRateioItem(custos::ConfereRateioItem(60, {v("VALOR_TOTAL")})));
}

// The invoice discount is shared over the items only while no item carries a
// discount of its own (the edited one included).
TEST_F(DistribuicaoTeste, ADistribuirTiraODescontoDaNotaSoSemDescontoNosItens) {
    struct Caso {
        const char* nome;
        double descontoDoItem, descontoDoOutro;
        double semDistribuir;   // what is left with nothing distributed, of the item's total
    };
    // A new invoice for each case, since the discounts are written to the table and would carry
    // over. The first case leaves 5 less than the item's total, 10 x 100 / 200; a discount of 2 on
    // either item brings the share to 0.
    for (const Caso& c : {Caso{"sem descontos nos itens", 0, 0, -5}, Caso{"desconto no item editado", 2, 0, 0},
                          Caso{"desconto em outro item", 0, 2, 0}}) {
        SCOPED_TRACE(c.nome);
        const auto n = criaNota(2);
        sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
            {core::Variant(double(n.sequencial))});
        sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_DESCONTO_ITEM = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
            {core::Variant(c.descontoDoItem), core::Variant(double(n.itens[0]))});
        sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_DESCONTO_ITEM = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
            {core::Variant(c.descontoDoOutro), core::Variant(double(n.itens[1]))});
        abre(n.sequencial);
        mostra();
        db::Query& total = *tela->Q_Total_Custo;
        // An empty result would have no figures to compare. The rest is measured against the total
        // of the same query, so an item discount that lowers that total does not disturb the
        // comparison.
        ASSERT_FALSE(total.isEmpty());
        // Two equal items of 100 in an invoice of 200: half of the discount of 10 each.
        EXPECT_DOUBLE_EQ(total.fieldByName("A_DISTRIBUIR").asFloat(),
                         total.fieldByName("VALOR_TOTAL").asFloat() + c.semDistribuir);
        EXPECT_DOUBLE_EQ(total.fieldByName("VALOR_DISTRIBUIDO").asFloat(), 0);
        tela->free();
        tela = nullptr;
    }
}

// The closing check compares the two-decimal texts: a rest that shows as zero passes.
TEST_F(DistribuicaoTeste, FechamentoNoEmpateDoTexto) {
    struct Caso {
        const char* nome;
        double falta;           // expected less distributed
        bool comLinhas;
        bool confere;
    };
    // With an expected value of 100, the second case distributes 99.996, which shows as 100.00,
    // and the third 99.994, which shows as 99.99.
    for (const Caso& c : {Caso{"igual", 0, true, true}, Caso{"resto de meio centavo", 0.004, true, true},
                          Caso{"resto de um centavo", 0.006, true, false}, Caso{"sem linhas", 0, false, false}}) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        const auto n = criaNota();
        abre(n.sequencial);
        // The closing check recalculates the item before comparing, so the expected value is taken
        // after the same calculation.
        tela->Valor_Total();
        const double esperado = v("VALOR_TOTAL") + v("VALOR_FRETE");
        if (c.comLinhas) {
            // Two rows, 40 and the remainder, so that the check passes on their sum and not on one
            // row.
            linha(n.sequencial, core::Variant(500), core::Variant(10), 40);
            linha(n.sequencial, core::Variant(500), core::Variant(20), esperado - 40 - c.falta);
        }
        mostra();
        ui.onMessageContaining("").always();
        const std::size_t mensagens = ui.messages().size();
        // Takes the item out of edit, so that finding it in edit after the close proves that the
        // refusal put it there.
        itens->cancel();
        // Starts as Hide; the refusal shows as a change to None.
        ui::CloseAction acao = ui::CloseAction::Hide;
        tela->FormClose(tela, acao);
        EXPECT_EQ(acao != ui::CloseAction::None, c.confere);
        if (!c.confere) {
            const double distribuido = c.comLinhas ? esperado - c.falta : 0;
            EXPECT_EQ(ultimaMensagem(), "O total do rateio custo ( " + custos::TextoRateio(distribuido) +
                                            " ) não confere com o \r\nvalor da nota ( " +
                                            custos::TextoRateio(esperado) + " ) !");
            EXPECT_TRUE(itens->isEditing()) << "the item goes back to edit";
        } else {
            // Other messages may appear while closing, so only those shown since the count was
            // taken are searched, and just for the word of this check.
            for (std::size_t i = mensagens; i < ui.messages().size(); ++i)
                EXPECT_EQ(ui.messages()[i].find("rateio"), std::string::npos) << ui.messages()[i];
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(DistribuicaoTeste, DescontoDaNotaSaiDoValorEsperado) {
    const auto n = criaNota();
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    // The closing check reads the invoice's discount and the item's share of it from separate
    // columns, so both are set. With a single item the share is the whole 10.
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET DESCONTO_NOTA = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    tela->Valor_Total();
    linha(n.sequencial, core::Variant(500), core::Variant(10), v("VALOR_TOTAL") - 10);
    mostra();
    EXPECT_TRUE(tela->Verifica_Rateio());
}

TEST_F(DistribuicaoTeste, PaginaDaDistribuicao) {
    ui::testing::ensureQtRenderer();
    // Has to precede the opening, because the caption checked below depends on the chart in force.
    incoming::testing::PlanoUnificado(banco, true);
    const auto n = criaNota();
    linha(n.sequencial, core::Variant(3102), core::Variant(10), 60);
    linha(n.sequencial, core::Variant(3102), core::Variant(20), 40);
    abre(n.sequencial);
    mostra();
    tela->PageControl1->setActivePage(tela->TabDistribuicao);
    // The column is created as "Empenho"; under the unified chart it carries the ledger account's
    // title.
    EXPECT_EQ(tela->DBGrid_ObjetoCusto->column(2)->titleCaption(), "Conta Contábil");
    EXPECT_EQ(linhas().recordCount(), 2);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela, "TF_NotasEntradaDetalheItem_TabDistribuicao"));
}

} // namespace
