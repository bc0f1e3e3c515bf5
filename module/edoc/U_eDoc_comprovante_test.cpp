// Delivery receipts and the stub list of the e-document screen: pages of 13
// item lines numbered within the note, totals on the last page only, every
// receipt equally high, two copies, the refusal rule and the dialog's boxes.
#include "edoc/U_eDoc.h"
#include "edoc/testing/ColunasRelatorio.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "core/format.h"
#include "framework/U_Preview.h"
#include "io/process.h"
#include "routines/Funcoes.h"
#include "suitedb/demo/logotipo.h"
#include "suitedb/test_support.h"
#include "framework/testing/BancoTeste.h"
#include "report/output.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using core::Variant;
using suitedb::testing::NotaCriada;

// Tests of this fixture share one path: rows go into the test database, telaNaNota opens the
// screen on a note, btnComprovante is clicked, and the prepared documents collected in `impressos`
// are examined. The settings of the dialog and the company's parameters must be in place before
// the click.
class ComprovanteTeste : public framework::testing::TelaTeste {
protected:
    // The company comes first because its code goes into the parameter row and into almost every
    // row the tests add later. `fx` works on the same database as `banco`, so rows made through
    // either are visible to both.
    ComprovanteTeste() : fx(banco.database()) {
        e = fx.empresa({.uf = "SP"});
        // Later tests switch company options with a plain UPDATE of PARAMETROS, which would change
        // nothing if this row were not there.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {Variant(e)});
        // The two categories differ in GERA_DOC_SEM_VALIDADE_FISCAL: 21 has it set and 22 does
        // not. The refusal test depends on that difference, and nota() uses 22 unless told
        // otherwise.
        banco.executa("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                      "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (21, 'ROMANEIO INTERNO', 1)");
        banco.executa("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                      "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (22, 'VENDA', 0)");
    }
    // Frees the screen of a test that leaves it open or that stops early at a failed ASSERT. Tests
    // that free it themselves inside a loop must set `tela` back to nullptr, or it would be freed
    // twice here.
    void TearDown() override {
        if (tela) tela->free();
    }
    // A note of automatic billing with `itens` product lines of its outgoing
    // note (one unit each, values 1, 2, 3 ...).
    NotaCriada nota(int itens, const char* situacao = "A", int categoria = 22) {
        // The note is asked for with its NF-e, because the helpers below dereference `n.nfe`
        // without testing it.
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        // Origin "A" goes together with the ITEM_SAIDA_PRODUTO rows inserted below; a note of
        // origin "M" has its lines in ITEM_NOTA_SERVICO instead.
        const int saida = notaSaida(n, "A");
        // The loop counts from 1 so that `i` is the product number, the unit value and the line
        // total at once (:3 is bound to both values). A note of n lines is therefore worth
        // n(n+1)/2: 2 lines give 3,00 and 13 lines give 91,00.
        for (int i = 1; i <= itens; ++i)
            banco.executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                          "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL) "
                          "VALUES (VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO.NEXTVAL, :1, :2, 1, 0, :3, :3)",
                          {Variant(saida), Variant(produto("P" + std::to_string(i), "ITEM NUMERO " + std::to_string(i),
                                                           "UN")),
                           Variant(i)});
        // The category is set on the fiscal note itself, since these notes have no order from
        // which it could be read unless a test links one.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CATEGORIA = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(categoria), Variant(*n.nfe)});
        return n;
    }
    // The outgoing note of `n`, of origin `origem`.
    int notaSaida(const NotaCriada& n, const char* origem) {
        // Deriving the key from the NF-e's id gives each note its own outgoing note without a
        // counter: id 12 gives 70012. Calling this twice for one note would insert the same key
        // again.
        const int saida = 70000 + static_cast<int>(*n.nfe);
        // The key also serves as the printed number of the outgoing note (:1 is used twice). This
        // row points to the NF-e through ID_NOTA_FISCAL.
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                      "ORIGEM, ID_NOTA_FISCAL) VALUES (:1, :2, :1, '1', :3, :4)",
                      {Variant(saida), Variant(e), Variant(origem), Variant(*n.nfe)});
        // The link is kept in both directions, so the fiscal note must also point back to the
        // outgoing note just made.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(saida), Variant(*n.nfe)});
        return saida;
    }
    // The product of the code, made once.
    int produto(const std::string& codigo, const std::string& descricao, const char* unidade) {
        // MIN returns one row even when no product has the code, and its value is then null. That
        // makes the null test below enough to tell a new code from a known one.
        const Variant ja = banco.valor("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :1",
                                       {Variant(codigo)});
        // A known product is returned as it stands: the description and unit of this call are
        // ignored. Tests that make several notes rely on this, as each note starts again at P1.
        if (!ja.isNull()) return ja.toInt();
        // The counter is raised before use, so the first product is 60001. Product 55, which the
        // traceability tests use, stays outside this range.
        const int seq = 60000 + ++produtos;
        banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                      "CODIGO_UNIDADE_MEDIDA) VALUES (:1, :2, :3, :4)",
                      {Variant(seq), Variant(codigo), Variant(descricao), Variant(unidade)});
        return seq;
    }
    // Reads the number from the database instead of keeping it in the test, so it also follows a
    // test that has renumbered the note.
    std::string numero(const NotaCriada& n) {
        return banco.valor("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toString();
    }
    // Opens the screen on the note and puts two functions of the test in place of the print dialog
    // and the printer. The screen is the global F_eDoc, so an earlier one has to be freed before
    // the next call.
    TF_eDoc& telaNaNota(const NotaCriada& n) {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // The check is an EXPECT because a function that returns a value cannot hold an ASSERT;
        // after a failure the test goes on with the screen as it is.
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        // The answer is copied from `escolha` when the dialog is asked for, not when the screen is
        // opened. The parameter `e` hides the fixture's company code inside this function.
        tela->dialogoComprovantes = [this](TF_eDoc::EscolhaComprovantes& e) {
            ++dialogos;
            e = escolha;
            return true;
        };
        // The report is laid out by prepare() and the resulting pages are kept, so nothing reaches
        // a printer and the tests can look up items by name, text and position.
        tela->imprimeRelatorio = [this](report::Report& r) { impressos.push_back(r.prepare()); };
        return *tela;
    }

    // Declared before the other members and built from `banco`, which belongs to the base class
    // and so already exists when the constructor runs.
    suitedb::testing::Fixture fx;
    int e = 0;
    int produtos = 0;
    TF_eDoc* tela = nullptr;
    // Counts how often the print dialog was asked for; a refusal is expected to leave it
    // unchanged.
    int dialogos = 0;
    // In order: delivery receipt, stub list, preview instead of printing. By default only the
    // receipt is printed.
    TF_eDoc::EscolhaComprovantes escolha{true, false, false};
    // One entry for each report sent to print, in the order sent. Tests that loop over cases clear
    // it before each click so that index 0 is the report of the current case.
    std::vector<report::Document> impressos;
};

// The receipt pages of the document: page label, copy label and whether the totals print.
struct Recibo {
    // Both texts stay empty when their label is not on the receipt, so a missing label fails the
    // comparison instead of going unnoticed.
    std::string pagina, via;
    bool totais = false;
    bool pontos = false;
    double altura = 0;
};
// Rebuilds the receipts from the flat list of page items: each frame opens a new receipt and the
// labels that follow are credited to the latest one. This holds only while the frame comes before
// its labels in the page's item list. A document without frames, such as the stub list, gives an
// empty result.
std::vector<Recibo> recibos(const report::Document& d) {
    std::vector<Recibo> r;
    for (const report::Page& p : d.pages)
        for (const report::PageItem& i : p.items) {
            // The frame's height is taken as the height of the receipt, which the paging test
            // compares between full and nearly empty pages.
            if (i.name == "ppMolduraComprovante") {
                r.push_back({});
                r.back().altura = i.rect.height;
            }
            // Items that come before the first frame belong to no receipt, and back() on an empty
            // vector would be undefined.
            if (r.empty()) continue;
            if (i.name == "ppLabelPagina") r.back().pagina = i.text();
            if (i.name == "ppLabel387") r.back().via = i.text();
            if (i.name == "ppDBText327") r.back().totais = true;
            if (i.name == "ppLabel366") r.back().pontos = true;
        }
    return r;
}

// Checks the paging rule at its edges: a full page must not open a second one, and a page with a
// single line must look like a full one.
TEST_F(ComprovanteTeste, PaginasDeTrezeLinhas) {
    struct Caso {
        int itens;
        std::vector<std::string> paginas;
    };
    // 27 lines fill two pages of 13 and leave 1 line for a third; 13 lines fill exactly one page;
    // 1 line still takes a whole page.
    const Caso casos[] = {{27, {"Pag. 1/3", "Pag. 2/3", "Pag. 3/3"}}, {13, {"Pag. 1/1"}}, {1, {"Pag. 1/1"}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.itens);
        const NotaCriada n = nota(c.itens);
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        t.btnComprovante->click();
        ASSERT_EQ(impressos.size(), 1u);
        const auto r = recibos(impressos[0]);
        // Each page of the note appears as two receipts, one for each copy, so 27 lines give 6
        // receipts.
        ASSERT_EQ(r.size(), c.paginas.size() * 2);
        // A set keeps one entry for each distinct height, so a size of 1 after the loop means that
        // the receipts are equally high.
        std::set<double> alturas;
        for (std::size_t i = 0; i < r.size(); ++i) {
            SCOPED_TRACE(i);
            // The copies of a page come next to each other: receipts 0 and 1 are page 1, 2 and 3
            // are page 2. Halving the index gives the page, and its parity gives the copy.
            EXPECT_EQ(r[i].pagina, c.paginas[i / 2]);
            EXPECT_EQ(r[i].via, i % 2 == 0 ? "1a. Via" : "2a. Via");
            // With 27 lines this is true for receipts 4 and 5 only. The totals and the ppLabel366
            // mark exclude each other: the first belongs to the last page, the second to the pages
            // before it.
            const bool ultima = i / 2 == c.paginas.size() - 1;
            EXPECT_EQ(r[i].totais, ultima);
            EXPECT_EQ(r[i].pontos, !ultima);
            alturas.insert(r[i].altura);
        }
        EXPECT_EQ(alturas.size(), 1u);
        const std::string texto = report::toText(impressos[0]);
        // The last line of the note and its total: 27 items of 1 to 27 sum 378.
        EXPECT_NE(texto.find("ITEM NUMERO " + std::to_string(c.itens)), std::string::npos);
        // Dividing by 2.0 makes the sum a double for formatFloat: 13 lines give 91 and print as
        // "91,00", 1 line gives "1,00".
        double soma = c.itens * (c.itens + 1) / 2.0;
        EXPECT_NE(texto.find("Total: " + core::formatFloat("###,##0.00", soma)), std::string::npos) << texto;
        // The next case creates the screen again, so this one must be gone first; the null pointer
        // keeps TearDown from freeing it a second time.
        tela->free();
        tela = nullptr;
    }
}

// The receipt reads the outgoing note's own lines, never the NF-e's: the
// product lines of an automatic billing or the lines of a hand-made note,
// volumes and weight by the kilo rule, the ICMS ST in the line's total; a
// note without an outgoing note gets no receipt.
TEST_F(ComprovanteTeste, LinhasDaNotaDeSaida) {
    // The payment receipt is switched on because its amount is a second check on the sum of the
    // lines.
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 1");
    // One line of the outgoing note, used for both kinds of note so that either source table must
    // print the same values.
    struct Linha {
        const char* codigo;
        const char* unidade;
        double quantidade, peso, unitario, st;
        const char* volumes;     // as printed
        const char* pesoTexto;
        const char* total;
    };
    // For a product sold by KG the quantity is the weight and PESO holds the volumes: 12.5 and 3
    // print as 3 volumes and 12,500. The total is 12.5 x 10 + 1.25 of ICMS ST = 126,25.
    const Linha kg{"PB200", "KG", 12.5, 3, 10, 1.25, "3", "12,500", "126,25"};
    // For another unit the columns keep their plain meaning: 2 boxes are 2 volumes with a weight
    // of 30,400, and 2 x 55.5 without ICMS ST is 111,00.
    const Linha cx{"CX10", "CX", 2, 30.4, 55.5, 0, "2", "30,400", "111,00"};
    struct Caso {
        const char* nome;
        const char* origem;      // nullptr: no outgoing note
        int linhas;              // of one unit at 1,00 after the two above
        std::vector<std::string> paginas;
        const char* totais;      // on the last page
        const char* recibo;
    };
    // The first case adds 25 lines of one volume, one kilo and 1,00 to the two above. That makes 3
    // + 2 + 25 = 30 volumes, 12.5 + 30.4 + 25 = 67,900 of weight and 126.25 + 111 + 25 = 262,25 to
    // pay. The hand-made note has the first two lines only: 5, 42,900 and 237,25.
    const Caso casos[] = {
        {"faturamento automático de 27 linhas", "A", 25, {"Pag. 1/3", "Pag. 2/3", "Pag. 3/3"},
         "Volumes: 30   Peso: 67,900", "a importância de R$ 262,25"},
        {"nota avulsa", "M", 0, {"Pag. 1/1"}, "Volumes: 5   Peso: 42,900", "a importância de R$ 237,25"},
        {"sem nota de saída", nullptr, 0, {}, nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Made through `fx` and not through nota(), which would add an outgoing note and lines of
        // its own.
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = "A", .emitente = 1});
        // The NF-e's lines get a text that the outgoing note's lines do not have, so finding it on
        // the receipt would show that the wrong lines were read.
        banco.executa("UPDATE VELTA_NFE.ITEM_NOTA SET DESCRICAO = 'LINHA DA NF-E' WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n.nfe)});
        if (c.origem) {
            const int saida = notaSaida(n, c.origem);
            std::vector<Linha> linhas{kg, cx};
            // Filler lines, there to push the note to 27 lines and so to three pages; they share
            // one product, which produto() makes once.
            for (int i = 0; i < c.linhas; ++i) linhas.push_back({"UN1", "UN", 1, 1, 1, 0, "1", "1,000", "1,00"});
            for (const Linha& l : linhas) {
                // The origin decides the table. An automatic note's line refers to a product, from
                // which code, description and unit have to come; a hand-made note's line carries
                // these three itself. Neither insert gives a line total, so the printed one has to
                // be worked out from quantity, unit value and ICMS ST.
                if (std::string(c.origem) == "A")
                    banco.executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, "
                                  "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, "
                                  "VALOR_ICMS_ST) VALUES (VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO.NEXTVAL, :1, :2, :3, :4, "
                                  ":5, :6)",
                                  {Variant(saida), Variant(produto(l.codigo, std::string("PRODUTO ") + l.codigo,
                                                                   l.unidade)),
                                   Variant(l.quantidade), Variant(l.peso), Variant(l.unitario), Variant(l.st)});
                else
                    banco.executa("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, "
                                  "SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                                  "QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_ICMS_ST) VALUES ((SELECT "
                                  "NVL(MAX(SEQUENCIAL_ITEM_NOTA_SERVICO), 0) + 1 FROM VELTA_MAT.ITEM_NOTA_SERVICO), "
                                  ":1, :2, :3, :4, :5, :6, :7, :8)",
                                  {Variant(saida), Variant(l.codigo), Variant(std::string("PRODUTO ") + l.codigo),
                                   Variant(l.unidade), Variant(l.quantidade), Variant(l.peso),
                                   Variant(l.unitario), Variant(l.st)});
            }
        }
        // Without an outgoing note neither the receipt nor the stub list prints.
        escolha = {true, c.paginas.empty(), false};
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        t.btnComprovante->click();
        // An empty page list marks the case in which nothing may print. The screen has to be freed
        // here too, because `continue` skips the clean-up at the end of the loop.
        if (c.paginas.empty()) {
            EXPECT_TRUE(impressos.empty());
            tela->free();
            tela = nullptr;
            continue;
        }
        ASSERT_EQ(impressos.size(), 1u);
        const auto r = recibos(impressos[0]);
        ASSERT_EQ(r.size(), c.paginas.size() * 2);
        // Both copies of a page carry the same page label, hence the halved index.
        for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].pagina, c.paginas[i / 2]);
        const std::string texto = report::toText(impressos[0]);
        // None of the NF-e's own lines may show, whichever table the receipt's lines came from.
        EXPECT_EQ(texto.find("LINHA DA NF-E"), std::string::npos) << texto;
        // Code, description, unit, volumes, weight, unit value, ICMS ST, total.
        EXPECT_NE(texto.find("PB200 | PRODUTO PB200 | KG | 3 | 12,500 | 10,00 | 1,25 | 126,25"), std::string::npos)
            << texto;
        EXPECT_NE(texto.find("CX10 | PRODUTO CX10 | CX | 2 | 30,400 | 55,50 | 0,00 | 111,00"), std::string::npos)
            << texto;
        // The totals and the payment receipt on the note's last page only.
        const report::Page& ultima = impressos[0].pages.back();
        // An ASSERT, so that when the totals are wrong the whole text is shown once and the test
        // stops there.
        ASSERT_FALSE(ultima.findText(c.totais).empty()) << texto;
        EXPECT_FALSE(ultima.findText("RECIBO").empty());
        EXPECT_FALSE(ultima.findText(c.recibo).empty()) << texto;
        // On a one-page note the first page is also the last and does carry the totals, so their
        // absence can be checked only when there are more pages.
        if (impressos[0].pages.size() > 1) {
            EXPECT_TRUE(impressos[0].pages.front().findText("Volumes: ").empty());
        }
        tela->free();
        tela = nullptr;
    }
}

// The header of the receipt carries the sale: order, category, agent, charge
// species, payment condition, loading order and the shipping list's driver,
// region, plate and number; a hand-made note takes agent and species from
// its receivable title.
TEST_F(ComprovanteTeste, DadosDaVendaNoCabecalho) {
    // Two agents, and below two charge species, so that the printed name tells which source was
    // read: 41 and 51 belong to the order, 42 and 52 to the receivable title.
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME) VALUES (41, 'ANA VENDAS')");
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME) VALUES (42, 'BETO TITULOS')");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (51, 'BOLETO BANCARIO', 'BO')");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (52, 'CARTEIRA', 'CA')");
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME) VALUES (77, 'CARLOS MOTORISTA')");
    banco.executa("INSERT INTO VELTA_FIN.REGIAO_VENDA (CODIGO_REGIAO_VENDA, DESCRICAO) VALUES (8, 'SERRA GAUCHA')");
    banco.executa("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, PLACA) "
                  "VALUES (91, :1, 'QXZ4E21')",
                  {Variant(e)});
    // The shipping list brings together vehicle 91, driver 77 and region 8; the receipt has to
    // follow these codes to print plate, name and description.
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, "
                  "CODIGO_MOTORISTA, CODIGO_REGIAO_VENDA) VALUES (9301, :1, 91, 77, 8)",
                  {Variant(e)});
    // The order's number 44120 differs from its key 5501, so printing the key by mistake would
    // fail the test. The order leads to the shipping list, and through it to the driver, region
    // and plate.
    banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                  "SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA, "
                  "CODIGO_CONDICAO, ORDEM_CARREGAMENTO) VALUES (5501, 44120, :1, 22, 9301, 41, 51, 28, 3)",
                  {Variant(e)});
    // Each pair holds the end of an item's name and the whole text expected in it, caption
    // included.
    struct Caso {
        const char* nome;
        const char* origem;
        std::vector<std::pair<std::string, std::string>> campos;
    };
    // The hand-made note has no order, so its order number and driver are expected as a caption
    // with nothing after it: the items must still be on the page.
    const Caso casos[] = {
        {"do pedido",
         "A",
         {{"NUMERO_PEDIDO", "Pedido: 44120"},
          {"CATEGORIA_PEDIDO", "Categoria: VENDA"},
          {"REPRESENTANTE", "Representante: 41 - ANA VENDAS"},
          {"ESPECIE_COBRANCA", "Espécie: BOLETO BANCARIO"},
          {"CONDICAO_PAGAMENTO", "Cond. Pagto.: 28"},
          {"ORDEM_CARREGAMENTO", "Ordem Carreg.: 3"},
          {"MOTORISTA", "Motorista: 77 - CARLOS MOTORISTA"},
          {"REGIAO", "Região: SERRA GAUCHA"},
          {"PLACA", "Placa: QXZ4E21"},
          {"SEQUENCIAL_ROMANEIO", "Romaneio: 9301"}}},
        {"avulsa, pelo título",
         "M",
         {{"NUMERO_PEDIDO", "Pedido: "},
          {"REPRESENTANTE", "Representante: 42 - BETO TITULOS"},
          {"ESPECIE_COBRANCA", "Espécie: CARTEIRA"},
          {"MOTORISTA", "Motorista: "}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The note is made without lines, because the two kinds get theirs from different tables
        // further down.
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = "A", .emitente = 1});
        const int saida = notaSaida(n, c.origem);
        if (std::string(c.origem) == "A") {
            // This link is what makes the order's data reachable; the hand-made note is left
            // without it.
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 5501 WHERE ID_NOTA_FISCAL = :1",
                          {Variant(*n.nfe)});
            banco.executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                          "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO) "
                          "VALUES (VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO.NEXTVAL, :1, :2, 1, 1, 5)",
                          {Variant(saida), Variant(produto("UN1", "PRODUTO UN1", "UN"))});
        } else {
            // Fixed keys are enough here and in the two inserts below, since the list has only one
            // hand-made note.
            banco.executa("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, "
                          "SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO, "
                          "VALOR_UNITARIO) VALUES (880, :1, 'AV1', 'AVULSO', 'UN', 1, 1, 5)",
                          {Variant(saida)});
            // The title holds the agent and the species, and the relationship row below ties it to
            // the outgoing note. Without that row nothing would connect the title to the receipt.
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                          "NUMERO_TITULO, VALOR, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA) "
                          "VALUES (881, :1, 'AV-1', 5, 42, 52)",
                          {Variant(e)});
            banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                          "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (881, 881, :1)",
                          {Variant(saida)});
        }
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        t.btnComprovante->click();
        ASSERT_EQ(impressos.size(), 1u);
        const report::Page& p = impressos[0].pages.front();
        for (const auto& [campo, texto] : c.campos) {
            // The header items are named after their field, so a caption can change without
            // breaking the search, while renaming an item breaks this test.
            const report::PageItem* item = p.findByName("ppVenda_" + campo);
            // Has to stop the test, as the checks below read through the pointer.
            ASSERT_NE(item, nullptr) << campo;
            EXPECT_EQ(item->text(), texto);
            // The long values, such as the driver's code and name, must leave the item's clip flag
            // off.
            EXPECT_FALSE(item->clip) << texto;
        }
        tela->free();
        tela = nullptr;
    }
}

// Covers the refusal rule: a note still in situation "D" prints only if its category produces
// documents without fiscal validity, while cancelled and authorised notes of an ordinary sale
// print.
TEST_F(ComprovanteTeste, RecusaPelaSituacaoECategoria) {
    struct Caso {
        const char* nome;
        const char* situacao;
        int categoria;
        bool impresso;
    };
    // The first two cases differ only in the category, 21 against 22, which shows that the
    // category alone decides for a note in situation "D".
    const Caso casos[] = {{"digitação sem validade fiscal", "D", 21, true},
                          {"digitação de venda", "D", 22, false},
                          {"cancelada", "C", 22, true},
                          {"autorizada", "A", 22, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(2, c.situacao, c.categoria);
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        // The count belongs to the fixture and would otherwise carry over from the case before.
        dialogos = 0;
        // The answer has to be registered before the click, because the message appears during it.
        // Only the refused case expects one, and its text must name the note.
        if (!c.impresso)
            ui.onMessage("Os Documentos " + numero(n) +
                         " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!")
                .answer(ui::mrOk);
        t.btnComprovante->click();
        EXPECT_EQ(impressos.size(), c.impresso ? 1u : 0u);
        // A refused note must not even open the dialog, so the situation is checked before the
        // user is asked what to print.
        EXPECT_EQ(dialogos, c.impresso ? 1 : 0);
        tela->free();
        tela = nullptr;
    }
}

// With the receipt switched off and the stub list on, exactly one report may come out, and it must
// hold no receipt frame.
TEST_F(ComprovanteTeste, SoARelacaoDeCanhotos) {
    const NotaCriada n = nota(3);
    escolha = {false, true, false};
    TF_eDoc& t = telaNaNota(n);
    t.btnComprovante->click();
    ASSERT_EQ(impressos.size(), 1u);
    const std::string texto = report::toText(impressos[0]);
    EXPECT_NE(texto.find("Relação de Canhotos"), std::string::npos);
    EXPECT_NE(texto.find("No. " + numero(n)), std::string::npos) << texto;
    EXPECT_TRUE(recibos(impressos[0]).empty());
}

// The stub list prints under column headings, each value inside its own
// column (no name running into the value), with the shipping list, plate,
// situation, key, company, representative, order and species, by shipping
// list, date and number.
TEST_F(ComprovanteTeste, RelacaoDeCanhotosEmColunasPorRomaneio) {
    banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                  "VALUES (8801, 8801, 'Distribuidora de Carnes Porto Alegre', '55.824.933/0001-95')");
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME) VALUES (41, 'ANA VENDAS')");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (51, 'BOLETO BANCARIO', 'BO')");
    banco.executa("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, PLACA) "
                  "VALUES (91, :1, 'QXZ4E21')",
                  {Variant(e)});
    // Both lists use the same vehicle, so the plate cannot tell them apart and only the list's
    // number can order the rows.
    for (int romaneio : {9401, 9402})
        banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO) "
                      "VALUES (:1, :2, 91)",
                      {Variant(romaneio), Variant(e)});
    // Made in this order; printed list 9401 first, and within it by number.
    const struct {
        int romaneio;
        int numero;
    } notas[] = {{9402, 700001}, {9401, 700003}, {9401, 700002}};
    std::vector<NotaCriada> criadas;
    std::string ids;
    for (const auto& c : notas) {
        const NotaCriada n = nota(1);
        // The order's key comes from the last two digits of the note's number: 700002 gives 6002.
        // The three numbers end differently, so the keys do not clash, and the key is also the
        // order's number.
        const int pedido = 6000 + c.numero % 100;
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                      "SEQUENCIAL_ROMANEIO, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA) VALUES (:1, :1, :2, :3, 41, 51)",
                      {Variant(pedido), Variant(e), Variant(c.romaneio)});
        // Customer, value and date are the same on the three notes. With the date equal, the order
        // within a shipping list is decided by the number alone.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = :1, SEQUENCIAL_PEDIDO = :2, "
                      "ID_ENTIDADE_DEST = 8801, VALOR_TOTAL = 11376.48, DATA_EMISSAO = DATE '2026-03-10' "
                      "WHERE ID_NOTA_FISCAL = :3",
                      {Variant(c.numero), Variant(pedido), Variant(*n.nfe)});
        criadas.push_back(n);
        // Builds the list of ids for the IN clause below, with a comma before each id but the
        // first.
        ids += (ids.empty() ? "" : ", ") + std::to_string(*n.nfe);
    }
    escolha = {false, true, false};
    TF_eDoc& t = telaNaNota(criadas[0]);
    // The query must be closed before its text is changed. The new one brings in the three notes
    // with SEL 1, ordered by id and not by shipping list, so the order checked at the end has to
    // come from the report itself.
    t.paginaRomaneio().Q_Romaneio->close();
    t.paginaRomaneio().Q_Romaneio->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, "
                                          "NF.CODIGO_EMPRESA, 'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF "
                                          "WHERE NF.ID_NOTA_FISCAL IN (" + ids + ") ORDER BY NF.ID_NOTA_FISCAL");
    t.paginaRomaneio().Q_Romaneio->open();
    // The screen was opened on the first note alone; the three notes are in the query of the
    // shipping list tab, so that tab has to be visible and active when the button is clicked.
    t.TabSheetRomaneio->setTabVisible(true);
    t.PageControl1->setActivePage(t.TabSheetRomaneio);
    t.btnComprovante->click();
    ASSERT_EQ(impressos.size(), 1u);
    ASSERT_EQ(impressos[0].pageCount(), 1);
    const report::Page& p = impressos[0].pages[0];
    // The expected values are those of the first printed row, which is note 700002 of list 9401. A
    // null value means that only the column's presence, heading and position are checked.
    const struct {
        const char* campo;
        const char* titulo;
        const char* valor;
    } colunas[] = {
        {"SEQUENCIAL_ROMANEIO", "Romaneio", "9401"},
        {"PLACA", "Placa", "QXZ4E21"},
        {"NUMERO_TEXTO", "Nota", "No. 700002"},
        {"SERIE_TEXTO", "Série", nullptr},
        {"DATA_EMISSAO", "Emissão", "10/03/2026"},
        {"DEST_NOME", "Cliente", "Distribuidora de Carnes Porto Alegre"},
        {"DEST_CPF_CNPJ", "CNPJ/CPF", "55.824.933/0001-95"},
        {"VALOR_TOTAL", "Valor", "11.376,48"},
        {"SITUACAO", "Sit.", "A"},
        {"NUMERO_PEDIDO", "Pedido", "6002"},
        {"ESPECIE_COBRANCA", "Espécie", "BOLETO BANCARIO"},
        {"EMIT_NOME", "Empresa", nullptr},
        {"REPRESENTANTE", "Representante", "ANA VENDAS"},
        {"CHAVE_ACESSO", "Chave de Acesso", nullptr},
    };
    std::vector<const report::PageItem*> primeiros;
    for (const auto& c : colunas) {
        SCOPED_TRACE(c.campo);
        const report::PageItem* titulo = p.findByName(std::string("ppTituloCanhoto_") + c.campo);
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->text(), c.titulo);
        const report::PageItem* valor = p.findByName(std::string("ppCanhoto_") + c.campo);  // the first row's
        ASSERT_NE(valor, nullptr);
        if (c.valor) {
            EXPECT_EQ(valor->text(), c.valor);
        }
        EXPECT_FALSE(valor->clip) << valor->text();
        // Heading and value must start at the same left edge, so a column moved in only one of the
        // two bands is caught.
        EXPECT_DOUBLE_EQ(valor->rect.left, titulo->rect.left);
        // Collects one value for each column of the first row, so that the overlap check below
        // compares items of the same line.
        primeiros.push_back(valor);
    }
    // No two values of one line share any width.
    EXPECT_EQ(EDocTeste::colunasSobrepostas(primeiros), "");
    // The rows by shipping list, date and number.
    std::vector<std::string> ordem;
    // Items are taken in the order they stand on the page, so the list shows the printed sequence
    // of the rows.
    for (const report::PageItem& it : p.items)
        if (it.name == "ppCanhoto_NUMERO_TEXTO") ordem.push_back(it.text());
    // Note 700001 comes last although it has the lowest number, because its shipping list 9402
    // follows 9401.
    EXPECT_EQ(ordem, (std::vector<std::string>{"No. 700002", "No. 700003", "No. 700001"}));
}

// The third option sends the report to the viewer, and the print function of the test must then
// not be called.
TEST_F(ComprovanteTeste, VisualizacaoNoVisualizador) {
    const NotaCriada n = nota(2);
    escolha = {true, false, true};
    TF_eDoc& t = telaNaNota(n);
    int paginas = 0;
    // Registered before the click because the viewer is modal: its document can be read only while
    // it is open, and B_Sair closes it so that the click can return.
    ui.onModal("TF_Preview")
        .verify([&](ui::Form& f) { paginas = static_cast<int>(static_cast<TF_Preview&>(f).Documento().pages.size()); })
        .click("B_Sair");
    t.btnComprovante->click();
    // Two lines need one page of the note, and its two copies share one sheet, hence a single
    // page.
    EXPECT_EQ(paginas, 1);
    EXPECT_TRUE(impressos.empty());
}

// Runs the same note with the option off and on. Its two lines of 1,00 and 2,00 make the 3,00 of
// the payment receipt, which may appear only in the second round.
TEST_F(ComprovanteTeste, ReciboDePagamentoQuandoAEmpresaPede) {
    for (int recibo : {0, 1}) {
        SCOPED_TRACE(recibo);
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = :1", {Variant(recibo)});
        const NotaCriada n = nota(2);
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        t.btnComprovante->click();
        ASSERT_EQ(impressos.size(), 1u);
        EXPECT_EQ(report::toText(impressos[0]).find("a importância de R$ 3,00") != std::string::npos, recibo == 1);
        tela->free();
        tela = nullptr;
    }
}

TEST_F(ComprovanteTeste, SelecaoVazia) {
    const NotaCriada n = nota(1);
    TF_eDoc& t = telaNaNota(n);
    // Closing the query after the screen was prepared leaves the selection empty, which is the
    // state under test.
    t.Q_NFe->close();
    ui.onMessage("Nenhum Documento Selecionado para Impressão do Comprovante!").answer(ui::mrOk);
    t.btnComprovante->click();
    // The empty selection is reported before the print dialog, so the user is not asked to choose
    // reports for nothing.
    EXPECT_EQ(dialogos, 0);
}

// A meat sale's receipt ends with the carcasses its boxes were cut from, on a
// page of its own, and the payment receipt gives way to it; a company that
// does not ask for traceability, or an order without boxes, prints neither.
TEST_F(ComprovanteTeste, RastreabilidadeDasCarcacas) {
    // The inserts build the chain from the carcass to the sale: slaughter lot, slaughter 417,
    // quarter, production order, deboning weighing, box 9001, and the order item that shipped that
    // box. Order and box meet through the box number and product 55, so a break in one link would
    // leave the page empty.
    banco.executa("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE) "
                  "VALUES (1, :1, TO_DATE('14/03/2026', 'DD/MM/YYYY'))",
                  {Variant(e)});
    banco.executa("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE) "
                  "VALUES (1, 1, 417)");
    banco.executa("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (1, 'DIANTEIRO BOVINO', 1)");
    banco.executa("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
                  "VALUES (1, 1, 55)");
    banco.executa("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
                  "SEQUENCIAL_PRODUTO) VALUES (1, 1, 1, 55)");
    banco.executa("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
                  "ID_REGISTRO_ABATE, ID_QUARTEIO) VALUES (1, 1, 55, 1, 1)");
    banco.executa("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, PESO) "
                  "VALUES (1, 1, 9001, 18.5)");
    // Order 700 exists here only through its item, with no PEDIDO row of its own; the traceability
    // must print all the same.
    banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
                  "VALUES (1, 700, 55)");
    banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                  "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (1, 1, 9001, 55, 1, 18.5)");
    // The payment receipt is switched on so that its absence in the first case is due to the
    // traceability and not to the option.
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 1");
    // Only the first case has both the option and boxes; each of the others takes away one of the
    // two conditions. Order 701 has no items at all.
    const struct {
        const char* nome;
        int imprime;
        int pedido;
        bool rastreio;
    } casos[] = {
        {"empresa que pede, pedido com caixas", 1, 700, true},
        {"empresa que não pede", 0, 700, false},
        {"pedido sem caixas", 1, 701, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMP_RASTREAB_COMPROV_ENTREGA = :1", {Variant(c.imprime)});
        const NotaCriada n = nota(2);
        // The note reaches the boxes through its order, and nota() leaves that link open.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(c.pedido), Variant(*n.nfe)});
        TF_eDoc& t = telaNaNota(n);
        impressos.clear();
        t.btnComprovante->click();
        ASSERT_EQ(impressos.size(), 1u);
        const report::Document& d = impressos[0];
        const std::string texto = report::toText(d);
        // The summary stands alone on the last page, after the receipt.
        ASSERT_EQ(d.pages.size(), c.rastreio ? 2u : 1u) << texto;
        // The items of the last page are joined with line breaks, so that two neighbouring texts
        // cannot run together into one of the searched values. Where no traceability is expected,
        // the last page is the receipt itself and must hold none of them.
        std::string ultima;
        for (const report::PageItem& i : d.pages.back().items) ultima += i.text() + "\n";
        EXPECT_EQ(ultima.find("Comprovante de entrega de mercadorias") != std::string::npos, c.rastreio) << texto;
        EXPECT_EQ(ultima.find("14/03/2026") != std::string::npos, c.rastreio) << texto;
        EXPECT_EQ(ultima.find("417") != std::string::npos, c.rastreio) << texto;
        EXPECT_EQ(ultima.find("DIANTEIRO BOVINO") != std::string::npos, c.rastreio) << texto;
        EXPECT_EQ(ultima.find("18,500") != std::string::npos, c.rastreio) << texto;
        // Without traceability the receipt for 1,00 + 2,00 = 3,00 has to be there, so exactly one
        // of the two prints in each case.
        EXPECT_EQ(texto.find("a importância de R$ 3,00") != std::string::npos, !c.rastreio) << texto;
        tela->free();
        tela = nullptr;
    }
}

// The traceability page read back from the PDF: a block per customer in the
// customers' order (not the orders'), each box by slaughter sequence with its
// weight, unit value and value, the note, date and payment condition of its
// order, under the company's name and logo; a long list runs over pages.
class RastreabilidadeTeste : public ComprovanteTeste {
protected:
    // Runs after the base constructor, so the parameter row and the company already exist and need
    // only an UPDATE. Both options are on, which lets the tests see the payment receipt give way.
    RastreabilidadeTeste() {
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMP_RASTREAB_COMPROV_ENTREGA = 1, IMPRIME_RECIBO_PGTO_ENTREGA = 1");
        banco.executa("UPDATE VELTA_FIS.EMPRESA SET RAZAO_SOCIAL = 'FRIGORIFICO MODELO LTDA' WHERE CODIGO_EMPRESA = :1",
                      {Variant(e)});
        banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                      "VALUES (55, 'P55', 'PICANHA')");
        // Condition 3 has two instalments, at 30 and 60 days, and is expected in print as "3 -
        // 30/60 DIAS"; condition 1 has a single one at 0 days and is expected as "1 - À VISTA".
        banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (3, 1, 30)");
        banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (3, 2, 60)");
        banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (1, 1, 0)");
    }
    // A note of `cliente` for order `pedido` (payment condition `condicao`).
    NotaCriada notaDoCliente(int pedido, int entidade, const char* cliente, const char* cidade, int condicao) {
        const NotaCriada n = nota(1);
        // The entity's id is also its code, the one printed before the customer's name. Customer
        // and order are inserted under the numbers given, so each call needs new ones.
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, CIDADE, UF) "
                      "VALUES (:1, :1, :2, :3, :4, 'SP')",
                      {Variant(entidade), Variant(cliente), Variant("1122233300018" + std::to_string(entidade % 10)),
                       Variant(cidade)});
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = :1, ID_ENTIDADE_DEST = :2 "
                      "WHERE ID_NOTA_FISCAL = :3",
                      {Variant(pedido), Variant(entidade), Variant(*n.nfe)});
        // The order carries the payment condition, and its key is its number as well. The note was
        // linked to it just above, through SEQUENCIAL_PEDIDO.
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                      "CODIGO_CONDICAO) VALUES (:1, :1, :2, :3, :4)",
                      {Variant(pedido), Variant(e), Variant(entidade), Variant(condicao)});
        return n;
    }
    // One shipped box of `pedido` and the chain it came from; its own ids are the box's number.
    void caixa(int pedido, int numero, int abate, const char* especie, double peso, double unitario) {
        // The box number serves as key in each table of the chain, so a number may be used only
        // once in a test. In return each box has its own slaughter, quarter, production order and
        // order item, and none can pick up another's data.
        const Variant c(numero);
        banco.executa("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE) "
                      "VALUES (:1, :2, TO_DATE('14/03/2026', 'DD/MM/YYYY'))",
                      {c, Variant(e)});
        banco.executa("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE) "
                      "VALUES (:1, :1, :2)",
                      {c, Variant(abate)});
        banco.executa("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (:1, :2, 1)",
                      {c, Variant(especie)});
        banco.executa("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
                      "VALUES (:1, 1, 55)",
                      {c});
        banco.executa("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
                      "SEQUENCIAL_PRODUTO) VALUES (:1, 1, :1, 55)",
                      {c});
        // This row joins the production order and product of the box to its slaughter and quarter;
        // without it the box would have no carcass to show.
        banco.executa("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, "
                      "SEQUENCIAL_PRODUTO, ID_REGISTRO_ABATE, ID_QUARTEIO) VALUES (:1, :1, 55, :1, :1)",
                      {c});
        banco.executa("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, PESO) "
                      "VALUES (:1, :1, :1, :2)",
                      {c, Variant(peso)});
        // The unit value is kept on the order item, while the weight is on the box rows; the
        // printed value of a box needs both.
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                      "SEQUENCIAL_PRODUTO, VALOR_UNITARIO) VALUES (:1, :2, 55, :3)",
                      {c, Variant(pedido), Variant(unitario)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:1, :1, :1, 55, 1, :2)",
                      {c, Variant(peso)});
    }
    // Prints the receipts of `notas` into a PDF and reads it back.
    std::string imprimePdf(TF_eDoc& t, const std::vector<NotaCriada>& notas) {
        // The notes to print are handed over in list 1 of Funcoes, which lives outside the screen.
        // It is emptied first, or the notes of an earlier call would be printed again.
        Funcoes::LimpaClausulaIn(1);
        for (const NotaCriada& n : notas) Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(*n.nfe)));
        impressos.clear();
        // Called directly and not through the button, so neither the dialog nor the selection on
        // the screen plays a part.
        t.imprimeComprovante(13, false);
        EXPECT_EQ(impressos.size(), 1u);
        // The EXPECT above does not stop the function, so this return keeps an empty list from
        // being indexed. The caller then finds no traceability page in the empty text.
        if (impressos.empty()) return {};
        // The counter gives each print its own file, so a second print in the same test cannot
        // read the text of the first.
        const std::string pdf = pasta.file("comprovante" + std::to_string(++pdfs) + ".pdf");
        report::exportPdf(impressos[0], pdf);
        // Needs the pdftotext program on the machine. The -layout option keeps the columns of a
        // row on one line, which the searches for neighbouring texts rely on.
        EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, pdf + ".txt"}), 0);
        std::ifstream in(pdf + ".txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The text of the pages from the first one that holds the traceability title.
    static std::string paginaRastreio(const std::string& texto) {
        // The title marks the first traceability page; an empty result tells the caller that there
        // is none.
        const std::size_t titulo = texto.find("Comprovante de entrega de mercadorias");
        if (titulo == std::string::npos) return {};
        // pdftotext ends each page with a form feed, so the last one before the title is the end
        // of the previous page. If there is none, the title is on the first page and the text is
        // taken from its start.
        const std::size_t inicio = texto.rfind('\f', titulo);
        return texto.substr(inicio == std::string::npos ? 0 : inicio + 1);
    }
    suitedb::testing::TempDir pasta;
    int pdfs = 0;
};

TEST_F(RastreabilidadeTeste, BlocosPorClienteComValoresECondicao) {
    const auto logo = suitedb::demo::logotipoBmp(0x803020, 3);
    // The logo is stored before the screen is opened and before the first print, which is the one
    // expected to read it.
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET LOGOTIPO = :1", {Variant(core::Bytes(logo.begin(), logo.end()))});
    banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(e)});
    // The first order is the last customer's; the second customer's boxes come out of slaughter order.
    const NotaCriada zeta = notaDoCliente(801, 9001, "ZETA CARNES LTDA", "SOROCABA", 1);
    const NotaCriada alfa = notaDoCliente(802, 9002, "ALFA ACOUGUE ME", "CAMPINAS", 3);
    caixa(801, 5001, 7301, "TRASEIRO BOVINO", 12.5, 40);
    caixa(802, 5002, 7420, "DIANTEIRO BOVINO", 10, 25.5);
    caixa(802, 5003, 7110, "TRASEIRO BOVINO", 20.25, 30);
    // The screen is opened on one note only; the second reaches the print through the list that
    // imprimePdf fills.
    TF_eDoc& t = telaNaNota(zeta);
    const std::string texto = imprimePdf(t, {zeta, alfa});
    const std::string pagina = paginaRastreio(texto);
    ASSERT_FALSE(pagina.empty()) << texto;
    EXPECT_NE(pagina.find("FRIGORIFICO MODELO LTDA"), std::string::npos) << pagina;
    for (const char* titulo : {"Pedido", "Documento", "Cond. Pagto.", "Seq. Abate", "Vlr. Unit.", "Valor"})
        EXPECT_NE(pagina.find(titulo), std::string::npos) << titulo;
    // Customer ALFA before ZETA; within ALFA slaughter 7110 before 7420.
    const std::size_t alfaPos = pagina.find("9002 - ALFA ACOUGUE ME"), zetaPos = pagina.find("9001 - ZETA CARNES LTDA");
    const std::size_t abate110 = pagina.find("7110"), abate420 = pagina.find("7420"), abate300 = pagina.find("7301");
    ASSERT_NE(alfaPos, std::string::npos) << pagina;
    ASSERT_NE(zetaPos, std::string::npos) << pagina;
    // The chain of comparisons fixes the whole order: ALFA, 7110, 7420, ZETA, 7301. ALFA has the
    // higher order and entity number and was made last, so only sorting by name puts it first.
    EXPECT_LT(alfaPos, abate110);
    EXPECT_LT(abate110, abate420);
    EXPECT_LT(abate420, zetaPos);
    EXPECT_LT(zetaPos, abate300);
    EXPECT_NE(pagina.find("CAMPINAS - SP"), std::string::npos) << pagina;
    // Weight x unit value, rounded: 20,25 x 30 = 607,50; 10 x 25,50 = 255,00; 12,5 x 40 = 500,00.
    for (const char* v : {"20,250", "30,00", "607,50", "10,000", "25,50", "255,00", "12,500", "40,00", "500,00"})
        EXPECT_NE(pagina.find(v), std::string::npos) << v << "\n" << pagina;
    EXPECT_NE(pagina.find("3 - 30/60 DIAS"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("1 - À VISTA"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find(numero(alfa)), std::string::npos);
    EXPECT_NE(pagina.find("P55 PICANHA"), std::string::npos) << pagina;
    // With traceability the payment receipt gives way.
    EXPECT_EQ(texto.find("a importância de"), std::string::npos);
    // The logo on the page's header, read once per screen.
    bool comLogo = false;
    // A picture item may be on the page without an image, so the test asks for a picture that is
    // present and not empty.
    for (const report::PageItem& i : impressos[0].pages.back().items)
        if (i.name == "ppImage1SbrCompRast" && i.picture && !i.picture->empty()) comLogo = true;
    EXPECT_TRUE(comLogo);
    EXPECT_EQ(t.tagLogoRastreio, 1);
    // With the logo gone from the database, a second print on the same screen can show it only if
    // the screen kept it from the first.
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET LOGOTIPO = NULL");
    imprimePdf(t, {zeta, alfa});
    // Has to be reset, or the result of the first print would make the second check pass by
    // itself.
    comLogo = false;
    for (const report::PageItem& i : impressos[0].pages.back().items)
        if (i.name == "ppImage1SbrCompRast" && i.picture && !i.picture->empty()) comLogo = true;
    EXPECT_TRUE(comLogo);
}

// Prints more boxes than one page can hold and checks that the list goes on without losing any of
// them.
TEST_F(RastreabilidadeTeste, ListaLongaSegueNasPaginasSeguintes) {
    const NotaCriada n = notaDoCliente(803, 9003, "CLIENTE DE MUITAS CAIXAS", "RIO CLARO", 1);
    const int caixas = 90;
    // Box numbers and slaughter numbers rise together, so each box can be found by its own number,
    // 8000 to 8089. Dividing by 100.0 keeps the fraction: the weights run from 10.00 to 10.89,
    // where a whole-number division would make them all 10.
    for (int i = 0; i < caixas; ++i) caixa(803, 6000 + i, 8000 + i, "TRASEIRO BOVINO", 10 + i / 100.0, 20);
    TF_eDoc& t = telaNaNota(n);
    const std::string pagina = paginaRastreio(imprimePdf(t, {n}));
    ASSERT_FALSE(pagina.empty());
    int paginas = 0;
    // The text begins after the form feed of the previous page, so each one counted closes a page
    // of the traceability list.
    for (char c : pagina) paginas += c == '\f';
    EXPECT_GE(paginas, 2) << pagina;
    // Every box printed, the last one too.
    for (int i = 0; i < caixas; ++i) EXPECT_NE(pagina.find(std::to_string(8000 + i)), std::string::npos) << i;
    // The last box weighs 10 + 89 / 100 = 10.89 and is expected as "10,890".
    EXPECT_NE(pagina.find(core::formatFloat("###,##0.000", 10 + (caixas - 1) / 100.0)), std::string::npos);
}

// Through the print dialog the host binds: its boxes choose the reports, its
// print button the printer, its preview button the viewer, leaving it nothing.
TEST_F(ComprovanteTeste, EscolhaPeloDialogoDeImpressao) {
    // The boxes say which reports are wanted and the button says where they go. In the last case
    // both boxes are ticked and the screen is left, so ticking alone must print nothing.
    const struct {
        const char* nome;
        bool entrega, canhotos;
        const char* botao;
        int impressos;      // on the printer
        int visualizados;   // in the viewer
    } casos[] = {
        {"os dois impressos", true, true, "B_Imprime", 2, 0},
        {"só canhotos", false, true, "B_Imprime", 1, 0},
        {"só entrega visualizado", true, false, "B_Visualiza", 0, 1},
        {"sair", true, true, "B_Sair", 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(2);
        TF_eDoc& t = telaNaNota(n);
        // Must come after telaNaNota, which puts the test's own answer in the dialog's place; this
        // call brings back the real dialog. The reports sent to print are still collected in
        // `impressos`.
        t.ligarDialogosImpressao();
        impressos.clear();
        int visualizados = 0;
        ui.onModal("F_eDoc_Impressao_Comprovantes")
            .check("cbxComprovanteEntrega", c.entrega)
            .check("cbxRelacaoCanhotos", c.canhotos)
            .click(c.botao);
        // The viewer is expected only where the case previews something; its count goes up while
        // it is open, and B_Sair closes it.
        if (c.visualizados > 0) ui.onModal("TF_Preview").verify([&](ui::Form&) { ++visualizados; }).click("B_Sair");
        t.btnComprovante->click();
        // Two ticked boxes give two separate reports, not one joined document. The ASSERT also
        // protects the index below.
        ASSERT_EQ(static_cast<int>(impressos.size()), c.impressos);
        EXPECT_EQ(visualizados, c.visualizados);
        // The only case with a single printed report is the stub list, so that report must hold no
        // receipt.
        if (c.impressos == 1) {
            EXPECT_TRUE(recibos(impressos[0]).empty());
        }
        tela->free();
        tela = nullptr;
    }
}

} // namespace
