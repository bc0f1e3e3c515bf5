// The item screen's lot page on fixture invoices: lots generated once when
// the page opens, edited in the grid and written as they are posted, added
// from a purchase order or for a product, removed, and the closing check of
// the lot total against the item's stock quantity.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "incoming/tax/RegrasLotes.h"
#include "routines/Funcoes.h"
#include "incoming/testing/TelaItemTeste.h"
#include "ui/testing/screen_check.h"

namespace {

// Fixture shared by the lot tests. A test builds its data with cria, opens the screen, and then
// compares the lots dataset behind the grid with what doBanco and lotesDoItem read from the table.
// Each call of cria overwrites material, produto, codigo and n, so a test that loops over cases
// must finish with one screen before it builds the next.
class LotesTeste : public incoming::testing::TelaItemTeste {
protected:
    // A material taken in by lot (its family takes purchase-order lots when
    // `compra` is 1), its product "VAC-1" and an invoice of `quantidade` of it.
    void cria(int compra = 0, double quantidade = 10) {
        // The family comes first because the material refers to it, the product to the material
        // and the invoice item to the material. The product code carries the material's number, so
        // material 57 gets "VAC-57" and repeated calls in one test get different codes.
        const int familia = fx.familia(compra);
        material = fx.material({.descricao = "VACINA AFTOSA", .loteValidade = true, .familia = familia});
        codigo = "VAC-" + std::to_string(material);
        produto = fx.produto({.material = material, .codigo = codigo, .descricao = "VACINA AFTOSA 50 DOSES"});
        suitedb::testing::Item i;
        i.material = material;
        i.valores.quantidade = quantidade;
        i.valores.valorUnitario = 10;
        n = fx.nota({.itens = {i}});
    }
    // Selecting the lot tab is what brings the lots in, so purchase-order lots and other data that
    // the opening should find must exist before this call. Rows added later show only after the
    // tab is left and selected again.
    void abrePagina() {
        abre(n.sequencial);
        mostra();
        tela->PageControl1->selectPage(tela->TabLote);
    }
    db::Query& lotes() { return *tela->Q_LoteValidade; }
    // Reads the table itself, so it shows what was really written and not what the dataset still
    // holds. The column name is joined into the text because a name cannot be bound; the lot
    // number is bound. A lot that no longer exists also gives null, which the removal tests rely
    // on.
    core::Variant doBanco(const char* coluna, double lote) {
        return valor(std::string("SELECT ") + coluna + " FROM VELTA_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :1",
                     {core::Variant(lote)});
    }
    // Counts by the lot's own item column. A lot that reaches the item only through a transfer row
    // is listed in the grid but is not counted here.
    double lotesDoItem() {
        return valor("SELECT COUNT(*) FROM VELTA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                     {core::Variant(item())})
            .toDouble();
    }
    // The time of day is cut off, so hoje() + 30 is a whole day and compares equal to the validity
    // read back from the database.
    static double hoje() { return core::dateOf(Funcoes::DataHoraServidor()); }
    // Fills the current lot so that its checks pass.
    void completa(double quantidade, double validade = hoje() + 30) {
        // A row already in edit is left as it is, so this works both after the modify button and
        // on a row nobody has opened. The values are only set; posting is left to the caller.
        if (!lotes().isEditing()) lotes().edit();
        lotes().fieldByName("QUANTIDADE").setAsFloat(quantidade);
        lotes().fieldByName("DATA_VALIDADE").setAsDateTime(validade);
        // The number is cut to an integer for the factory lot, so 10 gives "LF-10" and 9.9999
        // gives "LF-9".
        lotes().fieldByName("NUMERO_LOTE_FABRICA").setAsString("LF-" + std::to_string(static_cast<int>(quantidade)));
    }
    // Gives the latest message of the whole test, not only of the last step. The empty case is
    // handled apart because back() on an empty list is undefined.
    std::string ultimaMensagem() const { return ui.messages().empty() ? std::string() : ui.messages().back(); }

    long long material = 0, produto = 0;
    std::string codigo;
    suitedb::testing::NotaCriada n;
};

TEST_F(LotesTeste, PaginaGeraOsLotesUmaVezPeloBanco) {
    cria();
    abre(n.sequencial);
    mostra();
    ASSERT_TRUE(tela->TabLote->tabVisible());
    EXPECT_EQ(lotesDoItem(), 0) << "nothing is generated before the page opens";
    tela->PageControl1->selectPage(tela->TabLote);
    // The generation makes one lot for the full item quantity of 10, so the total matches the
    // stock quantity from the start.
    ASSERT_EQ(lotes().recordCount(), 1);
    EXPECT_EQ(lotes().fieldByName("CODIGO_PRODUTO").asString(), codigo);
    EXPECT_DOUBLE_EQ(lotes().fieldByName("QUANTIDADE").asFloat(), 10);
    EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 10);
    EXPECT_EQ(tela->DBGrid_Lote->selectedIndex(), lotes::ColunaNumero);
    EXPECT_TRUE(tela->b_modifica_lote->enabled());

    // Going to another tab and back runs the page's opening again. The count is then taken from
    // the table, where a second generated lot would show.
    tela->PageControl1->selectPage(tela->TabEntrada);
    tela->PageControl1->selectPage(tela->TabLote);
    EXPECT_EQ(lotesDoItem(), 1) << "a second opening finds the lots";
    EXPECT_FALSE(banco.database().inTransaction()) << "the generation commits";
}

TEST_F(LotesTeste, MaterialSemLoteNaoMostraAPagina) {
    // This test does not use cria, which makes its material with lot control; the fixture's
    // default item is what is wanted here.
    const auto nota = fx.nota({});
    abre(nota.sequencial);
    mostra();
    EXPECT_FALSE(tela->TabLote->tabVisible());
}

// Leaving the quantity or validity column posts a complete lot; leaving the
// last column the user fills (after the factory lot number, or after the
// reference when the family takes purchase-order lots) posts it and returns
// to the first column.
TEST_F(LotesTeste, GradeGravaAoSairDasColunas) {
    // Both families go through the same steps. They differ in whether the document and reference
    // columns show, and so in which column is the last one the user fills.
    for (int compra : {0, 1}) {
        SCOPED_TRACE(compra);
        cria(compra);
        abrePagina();
        ui.onMessageContaining("").always();
        ui::data::DBGrid& grade = *tela->DBGrid_Lote;
        EXPECT_EQ(grade.column(lotes::ColunaDocumento)->visible(), compra == 1);
        EXPECT_EQ(grade.column(lotes::ColunaReferencia)->visible(), compra == 1);
        // The number is kept because the later checks look the lot up in the table, whatever row
        // or state the grid is in by then.
        const double id = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();

        tela->b_modifica_lote->click();
        ASSERT_TRUE(lotes().isEditing());
        // Today is the nearest validity that is still refused. Quantity and factory lot are filled
        // in properly, so the validity alone can cause the refusal.
        completa(10, hoje());
        grade.setSelectedIndex(lotes::ColunaValidade);
        // The refusal is raised as an abort from inside the column change. The aborta helper runs
        // the step and reports whether that happened, so the test can go on and check that cursor
        // and edit stayed put.
        EXPECT_TRUE(aborta([&] { grade.setSelectedIndex(lotes::ColunaLoteFabrica); }));
        EXPECT_EQ(ultimaMensagem(), lotes::MsgValidadeVencida) << "a validity of today is refused";
        EXPECT_TRUE(lotes().isEditing());
        EXPECT_EQ(grade.selectedIndex(), lotes::ColunaValidade);
        // The generated lot has no validity yet, so null proves that the refused date did not
        // reach the table.
        EXPECT_TRUE(doBanco("DATA_VALIDADE", id).isNull());

        // Only the refused field is corrected. Quantity and factory lot are still in the row from
        // completa, and leaving the column writes all three together.
        lotes().fieldByName("DATA_VALIDADE").setAsDateTime(hoje() + 30);
        grade.setSelectedIndex(lotes::ColunaLoteFabrica);
        EXPECT_FALSE(lotes().isEditing());
        EXPECT_EQ(doBanco("NUMERO_LOTE_FABRICA", id).toString(), "LF-10") << "written at once";
        EXPECT_FALSE(banco.database().inTransaction());

        // The document is set on the field and not typed in the grid, so the same step also serves
        // the family whose document column is hidden.
        lotes().edit();
        lotes().fieldByName("DOCUMENTO").setAsString("NF 12");
        // For compra 0 the factory lot is already the last editable column, so the loop makes no
        // step. For compra 1 it moves on, one column at a time, to the reference.
        for (int c = lotes::ColunaLoteFabrica + 1; c <= lotes::UltimaColunaEditavel(compra); ++c)
            grade.setSelectedIndex(c);
        // Leaving it for any column (here back to the validity) ends on the first one.
        EXPECT_TRUE(aborta([&] { grade.setSelectedIndex(lotes::ColunaValidade); }));
        // The abort here is no refusal. The row has been posted, and the abort only stops the
        // requested move to the validity, so that the cursor can stay on the first column.
        EXPECT_EQ(grade.selectedIndex(), lotes::ColunaNumero);
        EXPECT_FALSE(lotes().isEditing());
        EXPECT_EQ(doBanco("DOCUMENTO", id).toString(), "NF 12");
        // The next pass opens a new screen, so the pointer must not go on holding the freed one.
        tela->free();
        tela = nullptr;
    }
}

// A lot transferred into the item is listed with the transferred quantity,
// once, and counts in the total.
TEST_F(LotesTeste, LotesTransferidosEntramNaListaENoTotal) {
    cria();
    const long long ic = fx.itemCompra(n.sequencial, material);
    const long long deOutro = fx.loteCompra({.itemCompra = ic, .produto = produto, .quantidade = 50,
                                             .numeroLoteFabrica = "LF-T"});
    // Once cut off from its purchase item, the lot can enter this item's list only through the
    // transfer row added below.
    sql("UPDATE VELTA_MAT.LOTE_VALIDADE SET ID_ITEM_COMPRA = NULL WHERE ID_LOTE_VALIDADE = :1",
        {core::Variant(double(deOutro))});
    abrePagina();
    // The item's own lot exists only after the page has been opened, so its number can be read no
    // earlier than here.
    const double proprio = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
    fx.loteTransferido(deOutro, n.itens[0], 3);
    // The item's own lot also transferred into it shows once, with the transfer's quantity.
    fx.loteTransferido(static_cast<long long>(proprio), n.itens[0], 7);
    // The transfers were added behind the open screen; reopening the page reads the list again.
    tela->PageControl1->selectPage(tela->TabEntrada);
    tela->PageControl1->selectPage(tela->TabLote);
    // The own lot is both an item lot and a transfer, yet it gives one row with 7 in place of its
    // 10. With the 3 from the other lot the total is 10; counting both sources of the own lot
    // would give 20.
    ASSERT_EQ(lotes().recordCount(), 2);
    ASSERT_TRUE(lotes().locate("ID_LOTE_VALIDADE", core::Variant(proprio)));
    EXPECT_DOUBLE_EQ(lotes().fieldByName("QUANTIDADE").asFloat(), 7);
    ASSERT_TRUE(lotes().locate("ID_LOTE_VALIDADE", core::Variant(double(deOutro))));
    EXPECT_DOUBLE_EQ(lotes().fieldByName("QUANTIDADE").asFloat(), 3);
    EXPECT_DOUBLE_EQ(lotes().fieldByName("SEQUENCIAL_ITEM_ENTRADA").asFloat(), item()) << "the transfer's item";
    EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 10) << "the total is what the list shows";
    // Ending the item's edit first leaves the lot check to decide the close. FormClose refuses by
    // setting the action to None, which is why the variable starts as Hide. Here 7 + 3 equals the
    // stock quantity of 10, so the close goes through.
    itens->cancel();
    ui::CloseAction acao = ui::CloseAction::Hide;
    tela->FormClose(tela, acao);
    EXPECT_NE(acao, ui::CloseAction::None);
}

// A lot of another item transferred into this one: its row carries the
// transfer's quantity, so an edit of the row changes the transfer and never
// the source lot's own count.
TEST_F(LotesTeste, LoteTransferidoGuardaAQuantidadeDaOrigem) {
    struct Caso {
        const char* nome;
        std::optional<double> novaQuantidade;   // empty: only the validity changes
        double transferenciaEsperada;
    };
    // The first case leaves the quantity alone and expects the transfer to stay at 3; the second
    // raises it to 4 and expects the transfer to follow.
    const Caso casos[] = {{"validade", std::nullopt, 3}, {"quantidade", 4, 4}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        cria(0, 10);
        const long long ic = fx.itemCompra(n.sequencial, material);
        const long long origem = fx.loteCompra({.itemCompra = ic, .produto = produto, .quantidade = 50,
                                                .numeroLoteFabrica = "LF-T", .validade = hoje() + 60});
        sql("UPDATE VELTA_MAT.LOTE_VALIDADE SET ID_ITEM_COMPRA = NULL WHERE ID_LOTE_VALIDADE = :1",
            {core::Variant(double(origem))});
        abrePagina();
        // The item's own lot makes room for the transfer.
        const double proprio = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
        // The generated lot takes the full 10, and a transfer of 3 on top would make 13 and be
        // refused on posting. With 6 the totals are 9 and 10 in the two cases, both within the
        // item's quantity.
        sql("UPDATE VELTA_MAT.LOTE_VALIDADE SET QUANTIDADE = 6 WHERE ID_LOTE_VALIDADE = :1",
            {core::Variant(proprio)});
        fx.loteTransferido(origem, n.itens[0], 3);
        tela->PageControl1->selectPage(tela->TabEntrada);
        tela->PageControl1->selectPage(tela->TabLote);
        // The edit works on the current row, so the transferred lot has to be made current first.
        ASSERT_TRUE(lotes().locate("ID_LOTE_VALIDADE", core::Variant(double(origem))));

        tela->b_modifica_lote->click();
        // The fields of this one row are saved in two places: the validity goes to the source lot,
        // the quantity to the transfer.
        lotes().fieldByName("DATA_VALIDADE").setAsDateTime(hoje() + 90);
        if (c.novaQuantidade) lotes().fieldByName("QUANTIDADE").setAsFloat(*c.novaQuantidade);
        lotes().post();
        EXPECT_TRUE(ui.messages().empty()) << ultimaMensagem();
        EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", double(origem)).toDouble(), 50) << "the source lot keeps its count";
        EXPECT_DOUBLE_EQ(doBanco("DATA_VALIDADE", double(origem)).toDouble(), hoje() + 90);
        // The transfer is looked up by lot and item together, because the lot number alone does
        // not say which item received it.
        EXPECT_DOUBLE_EQ(valor("SELECT QUANTIDADE FROM VELTA_MAT.LOTE_VALIDADE_TRANSFERENCIA "
                               "WHERE ID_LOTE_VALIDADE = :1 AND SEQUENCIAL_ITEM_ENTRADA = :2",
                               {core::Variant(double(origem)), core::Variant(item())})
                             .toDouble(),
                         c.transferenciaEsperada);
        EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", proprio).toDouble(), 6) << "the own lot is untouched";
        EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 6 + c.transferenciaEsperada);
        tela->free();
        tela = nullptr;
    }
}

TEST_F(LotesTeste, LinhaSemProdutoSomeAoSairDaUltimaColuna) {
    // With compra 0 the factory lot is the last column to fill, so leaving it is the step that
    // decides the fate of a row without a product.
    cria();
    abrePagina();
    ui.onMessageContaining("").always();
    ui::data::DBGrid& grade = *tela->DBGrid_Lote;
    lotes().append();   // a row the grid opened, no product chosen
    grade.setSelectedIndex(lotes::ColunaLoteFabrica);
    // The unfinished row is dropped without a message, and the abort stops the move because the
    // row it was meant for is gone.
    EXPECT_TRUE(aborta([&] { grade.setSelectedIndex(lotes::ColunaValidade); }));
    EXPECT_EQ(lotes().recordCount(), 1) << "only the generated lot is left";
    // No pending change may remain either, or a later save could still write the dropped row.
    EXPECT_FALSE(lotes().updatesPending());
    EXPECT_EQ(lotesDoItem(), 1);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(LotesTeste, NotaDeRetornoSoGravaAValidade) {
    // The data is built here step by step because cria has no way to set the invoice's origin,
    // which is what makes this a return.
    const int familia = fx.familia(0);
    material = fx.material({.descricao = "VACINA", .loteValidade = true, .familia = familia});
    produto = fx.produto({.material = material});
    suitedb::testing::Item i;
    i.material = material;
    i.valores.quantidade = 10;
    n = fx.nota({.origem = "R", .itens = {i}});
    abre(n.sequencial);
    mostra();
    EXPECT_FALSE(tela->b_modifica_lote->enabled());
    tela->PageControl1->selectPage(tela->TabLote);
    ui.onMessageContaining("").always();
    const double id = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
    // The modify button is disabled for a return, so completa starts the edit on the dataset
    // itself. It changes all three fields, and the 3 differs from the stored 10, so a quantity or
    // factory lot written by mistake would show below.
    completa(3);
    lotes().post();
    EXPECT_DOUBLE_EQ(doBanco("DATA_VALIDADE", id).toDouble(), hoje() + 30);
    EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", id).toDouble(), 10) << "the quantity of a return stays";
    EXPECT_TRUE(doBanco("NUMERO_LOTE_FABRICA", id).isNull());
}

// The close compares the converted lot total with the stock quantity; a
// lot above it is refused after it is written.
TEST_F(LotesTeste, FechamentoNaFronteiraDaQuantidade) {
    struct Caso {
        double quantidade;
        const char* mensagemAoGravar;   // nullptr: none
        bool fecha;
    };
    // The values lie one ten-thousandth on either side of the item's 10. Posting refuses only an
    // excess, while closing needs equality: 9.9999 posts without a message but does not close, 10
    // passes both, and 10.0001 fails both.
    for (const Caso& c : {Caso{9.9999, nullptr, false}, Caso{10, nullptr, true},
                          Caso{10.0001, lotes::MsgLoteMaiorQueNota, false}}) {
        SCOPED_TRACE(c.quantidade);
        cria();
        abrePagina();
        ui.onMessageContaining("").always();
        const double id = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
        // An empty lot the close removes.
        sql("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, "
            "QUANTIDADE) VALUES (VELTA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, 0)",
            {core::Variant(item()), core::Variant(double(produto))});
        completa(c.quantidade);
        // Messages add up over the passes of the loop, so the position is kept and the successful
        // case looks only at those that came after it.
        const std::size_t antes = ui.messages().size();
        const bool abortou = aborta([&] { lotes().post(); });
        EXPECT_EQ(abortou, c.mensagemAoGravar != nullptr);
        if (c.mensagemAoGravar) {
            EXPECT_EQ(ultimaMensagem(), c.mensagemAoGravar);
        }
        EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", id).toDouble(), c.quantidade) << "the lot is written either way";

        // With the item's edit ended here, finding it in edit again after a refused close shows
        // that FormClose put it back.
        itens->cancel();
        ui::CloseAction acao = ui::CloseAction::Hide;
        tela->FormClose(tela, acao);
        EXPECT_EQ(acao != ui::CloseAction::None, c.fecha);
        if (!c.fecha) {
            EXPECT_EQ(ultimaMensagem(), lotes::MsgLoteDivergente);
            EXPECT_TRUE(itens->isEditing()) << "the item goes back to edit";
            EXPECT_EQ(lotesDoItem(), 2) << "nothing is removed while the totals differ";
        } else {
            // Other messages are allowed on a successful close; only one that speaks of a lot
            // would mean that the lot check complained.
            for (std::size_t i = antes; i < ui.messages().size(); ++i)
                EXPECT_EQ(ui.messages()[i].find("Lote"), std::string::npos) << ui.messages()[i];
            EXPECT_EQ(lotesDoItem(), 1) << "the empty lot is removed";
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(LotesTeste, AdicionaLoteDaOrdemDeCompraERemoveDevolvendoAOrdem) {
    cria(1);
    // The 10 ordered units are split into lots of 4 and 6. Both carry the same document, so the
    // reference is what tells them apart in the search.
    const long long ic = fx.itemCompra(n.sequencial, material, 10);
    const long long outro = fx.loteCompra({.itemCompra = ic, .produto = produto, .quantidade = 4, .documento = "PED-1",
                                           .referencia = "REF-A", .numeroLoteFabrica = "LF-A"});
    const long long escolhido = fx.loteCompra({.itemCompra = ic, .produto = produto, .quantidade = 6,
                                               .documento = "PED-1", .referencia = "REF-B", .numeroLoteFabrica = "LF-B"});
    // The lot page is left unselected on purpose: its opening would take in the order's lots by
    // itself, and the add button would have none left to offer.
    abre(n.sequencial);
    mostra();
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
    ui.onMessageContaining("").always();
    int linhasNaPesquisa = 0;
    // The handler must be in place before the click, because the click runs the dialog and returns
    // only after it has closed. The row count is copied out for the same reason, as it is checked
    // when the dialog is gone.
    ui.onModal("F_PesquisaGlobal")
        .verify([&](ui::Form&) {
            db::Query& q = *F_PesquisaGlobal->Query;
            linhasNaPesquisa = q.recordCount();
            ASSERT_TRUE(q.locate("Referencia", core::Variant("REF-B")));
        })
        .click("B_OK");
    tela->b_AdicionaLoteClick(nullptr);
    EXPECT_EQ(linhasNaPesquisa, 2) << "the waiting lots of the order";
    EXPECT_TRUE(tela->ClickAdiciona);
    // Adding an order lot creates no new row. It writes the item's number into the existing lot,
    // and the lot that was not chosen keeps its null.
    EXPECT_DOUBLE_EQ(doBanco("SEQUENCIAL_ITEM_ENTRADA", double(escolhido)).toDouble(), item());
    EXPECT_TRUE(doBanco("SEQUENCIAL_ITEM_ENTRADA", double(outro)).isNull());
    ASSERT_EQ(lotes().recordCount(), 1);
    EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 6);
    EXPECT_EQ(tela->DBGrid_Lote->selectedIndex(), lotes::ColunaQuantidade);
    EXPECT_FALSE(banco.database().inTransaction());

    // Removing an order lot undoes just that link: the item number goes back to null, and the row
    // with its quantity of 6 stays for the order.
    tela->b_ExcluiLoteClick(nullptr);
    EXPECT_TRUE(doBanco("SEQUENCIAL_ITEM_ENTRADA", double(escolhido)).isNull()) << "back to the order";
    EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", double(escolhido)).toDouble(), 6) << "the lot itself stays";
    EXPECT_TRUE(lotes().isEmpty());
    EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 0);
}

// Without purchase-order lots the user picks a product of the material: all
// of them, or only those in another unit when the material has a unit box in
// its own unit besides other products.
TEST_F(LotesTeste, AdicionaLoteDeUmProdutoERemoveDoBanco) {
    struct Caso {
        std::optional<double> caixaDaUnidade;
        int contagem;
        int listados;
    };
    // The answer has to hold for every pass, since each case removes a lot and is asked again.
    ui.onMessage("Deseja excluir registro?").answer(ui::mrYes).always();
    // With no box quantity the count is 0 and both products are listed. With a box of 1 on the
    // first product the count is 2, and only the product in the other unit is left in the list.
    for (const Caso& c : {Caso{std::nullopt, 0, 2}, Caso{1.0, 2, 1}}) {
        SCOPED_TRACE(c.contagem);
        cria();
        // An empty optional is bound as null, which clears the column and does not set it to 0.
        sql("UPDATE VELTA_VEN.PRODUTO SET QUANTIDADE_CAIXA = :1 WHERE SEQUENCIAL_PRODUTO = :2",
            {c.caixaDaUnidade ? core::Variant(*c.caixaDaUnidade) : core::Variant(), core::Variant(double(produto))});
        const std::string caixa = "CX-" + std::to_string(material);
        fx.produto({.material = material, .codigo = caixa, .descricao = "VACINA CAIXA 12", .unidade = "CX",
                    .fatorConversao = 12});
        abre(n.sequencial);
        mostra();
        EXPECT_EQ(tela->ContaProdutosCaixaUnitaria(), c.contagem);
        ui.onMessageContaining("").always();
        int listados = 0;
        ui.onModal("F_PesquisaGlobal")
            .verify([&](ui::Form&) {
                db::Query& q = *F_PesquisaGlobal->Query;
                listados = q.recordCount();
                // The box product is in the list in both cases, so the steps after the dialog are
                // the same for each.
                ASSERT_TRUE(q.locate("Código", core::Variant(caixa)));
            })
            .click("B_OK");
        tela->b_AdicionaLoteClick(nullptr);
        EXPECT_EQ(listados, c.listados);
        ASSERT_EQ(lotes().recordCount(), 1);
        EXPECT_EQ(lotes().fieldByName("CODIGO_PRODUTO").asString(), caixa);
        const double id = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
        EXPECT_DOUBLE_EQ(doBanco("QUANTIDADE", id).toDouble(), 0) << "written with quantity 0, unchecked";
        EXPECT_EQ(tela->DBGrid_Lote->selectedIndex(), lotes::ColunaQuantidade);

        // One box is twelve units, more than the item's ten.
        completa(1);
        EXPECT_TRUE(aborta([&] { lotes().post(); }));
        EXPECT_EQ(ultimaMensagem(), lotes::MsgLoteMaiorQueNota) << "the total is converted to the stock unit";

        // The refused lot had been written before the check, so there is a row to remove. It came
        // from no purchase order, so the row is deleted and not handed back.
        tela->b_ExcluiLoteClick(nullptr);
        EXPECT_TRUE(doBanco("ID_LOTE_VALIDADE", id).isNull()) << "a removed lot is deleted in the database";
        EXPECT_FALSE(lotes().updatesPending());
        tela->free();
        tela = nullptr;
    }
}

TEST_F(LotesTeste, RemocaoRecusadaNaoMudaNada) {
    cria();
    abrePagina();
    const double id = lotes().fieldByName("ID_LOTE_VALIDADE").asFloat();
    // The answer is No, so both the table row and the grid row must survive the click.
    ui.onMessage("Deseja excluir registro?").answer(ui::mrNo);
    tela->b_ExcluiLoteClick(nullptr);
    EXPECT_FALSE(doBanco("ID_LOTE_VALIDADE", id).isNull());
    EXPECT_EQ(lotes().recordCount(), 1);
}

TEST_F(LotesTeste, PaginaDosLotes) {
    ui::testing::ensureQtRenderer();
    // The quantity of 24 is chosen to fit the two lots below: one box of 12 units and 12 single
    // units.
    cria(1, 24);
    const long long caixa = fx.produto({.material = material, .codigo = "VAC-12", .descricao = "VACINA CAIXA 12",
                                        .unidade = "CX", .fatorConversao = 12});
    const long long ic = fx.itemCompra(n.sequencial, material, 24);
    fx.loteCompra({.itemCompra = ic, .produto = caixa, .quantidade = 1, .documento = "PED-2024/17",
                   .referencia = "ENTREGA 1", .numeroLoteFabrica = "AFT2291", .validade = hoje() + 180});
    fx.loteCompra({.itemCompra = ic, .produto = produto, .quantidade = 12, .documento = "PED-2024/17",
                   .referencia = "ENTREGA 2", .numeroLoteFabrica = "AFT2307", .validade = hoje() + 240});
    abrePagina();
    // For a family with purchase-order lots the opening takes in the two waiting lots and does not
    // generate one of its own for the 24.
    ASSERT_EQ(lotes().recordCount(), 2);
    // The total is in stock units: 1 box x 12 + 12 = 24. Adding the quantities as they stand in
    // the grid would give 13.
    EXPECT_DOUBLE_EQ(tela->Q_TotalLote->fieldByName("TOTAL_LOTE").asFloat(), 24);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela, "TF_NotasEntradaDetalheItem_TabLote"));
}

} // namespace
