// Invoices printed on pre-printed forms by the stored layout of their
// category: the selection checks, the missing or invalid layout, the job's
// page size and printer, the note marked printed, the print panel's switch.
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "edoc/operations/U_FormularioPersonalizado.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "report/output.h"
#include "report/template.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using core::Variant;
using suitedb::testing::NotaCriada;

// The header is 11 high because its rows stack as 5 + 3 + 3: title and number from 0, the Spanish
// words from 5, the English words from 8. Title and number share top 0, so the text rendering puts
// them on one line, which the first test matches as "NOTA No. | " and the number. The page element
// asks for A4 while the printed job is expected at 180 by 180, so the paper named here does not
// decide the size.
const char* const kLayout =
    "<report-template version=\"1\" source=\"RBpp_NotaFiscal\" detail-source=\"RBpp_ItemNota\" title=\"Nota\">\n"
    "  <page paper=\"A4\" orientation=\"portrait\" left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/>\n"
    "  <master-header height=\"11\">\n"
    "    <label name=\"titulo\" caption=\"NOTA No.\" left=\"0\" top=\"0\" width=\"25\" height=\"5\"/>\n"
    "    <field name=\"numero\" source=\"RBpp_NotaFiscal\" column=\"NUMERO_DOCUMENTO\" left=\"30\" top=\"0\" "
    "width=\"30\" height=\"5\"/>\n"
    "    <field name=\"extenso\" source=\"RBpp_NotaFiscal\" column=\"VALOR_TOTAL_EXTENSO\" left=\"0\" top=\"5\" "
    "width=\"150\" height=\"3\"/>\n"
    "    <field name=\"extenso_ingles\" source=\"RBpp_NotaFiscal\" column=\"VALOR_TOTAL_EXTENSO_INGLES\" left=\"0\" "
    "top=\"8\" width=\"170\" height=\"3\"/>\n"
    "  </master-header>\n"
    "  <band kind=\"detail\" height=\"5\">\n"
    "    <field name=\"descricao\" source=\"RBpp_ItemNota\" column=\"LINHA_DESCRICAO\" left=\"0\" top=\"0\" "
    "width=\"120\" height=\"5\"/>\n"
    "  </band>\n"
    "</report-template>\n";

// Prepares a company, the stored layouts and the categories that point to them, then lets each
// test create notes and open the screen on one of them. The number confirmation and the print job
// are replaced by recorders, so a click on the print button runs the screen's own path without a
// dialog or a printer, and the results are read from the two vectors and from the database.
class FormularioTeste : public framework::testing::TelaTeste {
protected:
    FormularioTeste() : fx(banco.database()) {
        e = fx.empresa({.uf = "SP"});
        // A company that issues no electronic invoice.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {Variant(e)});
        banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                      "VALUES (1, 'NOTA MODELO 1', :1)",
                      {Variant(kLayout)});
        // This layout exists but its text is not a report template, so the category that uses it
        // must be refused with the same message as one without a layout.
        banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                      "VALUES (2, 'DE OUTRO PROGRAMA', 'object ppReport1: TppReport end')");
        // One category for each outcome: 11 has a readable layout, 12 has a null one and 13 points
        // to the text in the other format. Tests choose the outcome through the second argument of
        // nota().
        const struct {
            int id;
            const char* descricao;
            Variant layout;
        } categorias[] = {{11, "VENDA BALCÃO", Variant(1)}, {12, "BONIFICAÇÃO", Variant()}, {13, "EXPORTAÇÃO", Variant(2)}};
        for (const auto& c : categorias)
            banco.executa("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                          "ID_LAYOUT_NOTA_FISCAL) VALUES (:1, :2, :3)",
                          {Variant(c.id), Variant(c.descricao), c.layout});
    }
    // The pointer is null when a test opened no screen or released it itself. A test that frees
    // the screen inside a loop must therefore also set tela to null, or it would be freed twice
    // here.
    void TearDown() override {
        if (tela) tela->free();
    }
    // The defaults give a note that can be printed: state "D" (in typing) and the category with
    // the valid layout. Pass "A" for a note already printed.
    NotaCriada nota(const char* situacao = "D", int categoria = 11) {
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CATEGORIA = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(categoria), Variant(*n.nfe)});
        // Fixes the item's text and quantity so that the description line can be searched for in
        // the printed text.
        banco.executa("UPDATE VELTA_NFE.ITEM_NOTA SET DESCRICAO = 'CORTE ESPECIAL', QUANTIDADE = 3 "
                      "WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n.nfe)});
        return n;
    }
    // Reads the state from the table and not from the screen's list, so an assertion on it proves
    // what was written.
    std::string situacao(const NotaCriada& n) {
        return banco.valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(*n.nfe)})
            .toString();
    }
    std::string numero(const NotaCriada& n) {
        return banco.valor("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toString();
    }
    // Opens the screen on the note and installs both recorders. A test that wants other hooks must
    // set them after this call, because it overwrites them.
    TF_eDoc& telaNaNota(const NotaCriada& n) {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        // Accepts whatever number it is asked about and keeps it, so the vector's size tells
        // whether the confirmation was reached at all.
        tela->confirmarNumeroNota = [this](const std::string& numero) {
            confirmados.push_back(numero);
            return true;
        };
        // Takes the place of the printer. Page size, printer name and text are copied out at once,
        // since the report is only lent by reference for the duration of the call.
        tela->imprimeFormulario = [this](report::Report& r) {
            Impresso i;
            i.largura = r.page.widthMm();
            i.altura = r.page.heightMm();
            i.impressora = r.printerName;
            i.texto = report::toText(r.prepare());
            impressos.push_back(i);
        };
        return *tela;
    }
    // The notes, all marked, on the shipping-list page.
    void naLista(TF_eDoc& t, const std::string& ids) {
        // The query is closed before its text changes and opened again afterwards, so the page
        // lists the new ids. The constant 1 in SEL marks each row as selected, and an id that
        // matches no note, such as "0", leaves the list empty.
        t.paginaRomaneio().Q_Romaneio->close();
        t.paginaRomaneio().Q_Romaneio->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SITUACAO, NF.CODIGO_EMPRESA, "
                             "'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL IN (" +
                             ids + ") ORDER BY NF.ID_NOTA_FISCAL");
        t.paginaRomaneio().Q_Romaneio->open();
        // The page has to be the active one, not just filled: the button that cancels the form is
        // enabled only while the shipping list is in front.
        t.TabSheetRomaneio->setTabVisible(true);
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
    }

    // What one print job carried when it reached the hook; sizes are in millimetres.
    struct Impresso {
        double largura = 0, altura = 0;
        std::string impressora, texto;
    };
    suitedb::testing::Fixture fx;
    int e = 0;
    // Owned by the test from telaNaNota() until free(), and null outside that span.
    TF_eDoc* tela = nullptr;
    std::vector<std::string> confirmados;
    std::vector<Impresso> impressos;
};

// Follows one note through the whole path: number confirmed once, one job produced, form size and
// printer applied, note left as printed.
TEST_F(FormularioTeste, ImprimePeloLayoutDaCategoriaEMarcaImpressa) {
    // The user is the employee of entity 4321, whose preference row names the printer.
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                  "VALUES (1, 'USUARIO TESTE', :1, 4321)",
                  {Variant(banco.usuario())});
    // The spaces around the printer's name are deliberate input: the job is expected to carry the
    // name trimmed.
    banco.executa("INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, IMPRESSORA, "
                  "UTILIZA_IMPRESSAO_EDOC) VALUES (1, 4321, ' Matricial Expedição ', 0)");
    const NotaCriada n = nota();
    // The amount has cents so that both wordings are exercised: 2500.07 gives "con 07/100" in
    // Spanish and "seven cents" in English.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET VALOR_TOTAL = 2500.07 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*n.nfe)});
    TF_eDoc& t = telaNaNota(n);
    EXPECT_TRUE(t.Pnl_Impressao->visible());
    // Another form set before: the screen sets its own for the jobs.
    LayoutNotaFiscal::SetCustomForm("Outro", 20, 10, {"Fila"});
    t.btnImprimeNota->click();
    EXPECT_EQ(confirmados, std::vector<std::string>{numero(n)});
    // Fatal, because the lines below index the first job.
    ASSERT_EQ(impressos.size(), 1u);
    // The form's own page size, 18 by 18 centimetres, on the preferred printer.
    EXPECT_DOUBLE_EQ(impressos[0].largura, 180);
    EXPECT_DOUBLE_EQ(impressos[0].altura, 180);
    // The form left registered must be the screen's "Custom", which shows that "Outro" was
    // replaced and not kept.
    ASSERT_TRUE(LayoutNotaFiscal::formularioAtual());
    EXPECT_EQ(LayoutNotaFiscal::formularioAtual()->nome, "Custom");
    // The registered form lives outside the screen, so it is dropped here to keep it from reaching
    // later tests.
    LayoutNotaFiscal::esqueceFormulario();
    EXPECT_EQ(impressos[0].impressora, "Matricial Expedição");
    EXPECT_NE(impressos[0].texto.find("NOTA No. | " + numero(n)), std::string::npos) << impressos[0].texto;
    EXPECT_NE(impressos[0].texto.find("UNID. CORTE ESPECIAL"), std::string::npos) << impressos[0].texto;
    EXPECT_NE(impressos[0].texto.find("dos mil quinientos con 07/100"), std::string::npos) << impressos[0].texto;
    EXPECT_NE(impressos[0].texto.find("two thousand five hundred dollars and seven cents"), std::string::npos)
        << impressos[0].texto;
    // Printing moves the note from "D" to "A".
    EXPECT_EQ(situacao(n), "A");
}

// A stored template reading what the form prints besides the note itself:
// the sale's condition and longest term, the value-added tax at 5 % and 10 %,
// the net value, the shipping list's vehicle and driver, the carrier's
// address, the departure and arrival points, the order's export data, the
// remarks and the footer; per item the quantity and weight by the 'KG' rule,
// the tax base by rate with its totals and the description line.
TEST_F(FormularioTeste, ModeloLeAsColunasDoFormulario) {
    // Each pair is a column and the text it must print. The amounts follow from the rows inserted
    // below: the taxes 5 and 20 add up to 25, the net value is the total 2000 less the 100 paid in
    // advance, and the longest term is the greater of 30 and 60 days.
    const struct {
        const char* coluna;
        const char* esperado;
    } nota_[] = {{"CONDICAO_VENDA", "CREDITO"},
                 {"PRAZO_MAXIMO", "60"},
                 {"VALOR_IVA_5", "5,00"},
                 {"VALOR_IVA_10", "20,00"},
                 {"VALOR_IVA_TOTAL", "25,00"},
                 {"VALOR_LIQUIDO", "1.900,00"},
                 {"MARCA_VEICULO", "SCANIA"},
                 {"PLACA_VEICULO", "ABC1D23"},
                 {"MOTORISTA_NOME", "JOAO MOTORISTA"},
                 {"MOTORISTA_DOCUMENTO", "123.456.789-09"},
                 {"MOTORISTA_ENDERECO", "RUA DAS CARGAS 45 CENTRO"},
                 {"TRANSP_ENDERECO", "AVENIDA DO FRETE 900"},
                 {"EXPORTACAO_NAVIO", "MV ATLANTICO"},
                 {"EXPORTACAO_INCOTERMS", "FOB"},
                 {"EXPORTACAO_CONTAINER", "MSCU1234567"},
                 {"VALOR_ADIANTAMENTO_FORMATADO", "100,00"},
                 {"OBSERVACOES_CORPO", "Entregar na doca 3"},
                 {"RODAPE", "EMBARQUE No.: 7301 Pedido: 55501 NF: "}};
    // The item sold in KG shows the 4 boxes shipped and its weight of 20, not its billed quantity
    // of 20 as units. The weights 20 and 1.5 add up to 21.5, and each tax base falls under its own
    // rate: 100 at 5 %, 200 at 10 %.
    const struct {
        const char* coluna;
        const char* esperado;
    } itens[] = {{"LINHA_DESCRICAO", "4 UNID. PICANHA 20,00 KG."},
                 {"LINHA_DESCRICAO", "2 UNID. CAIXA TERMICA 1,50 KG."},
                 {"TOTAL_BASE_5", "100"},
                 {"TOTAL_BASE_10", "200"},
                 {"TOTAL_PESO", "21.5"}};
    // The template is generated from the table above, so a new column needs only a new pair. The
    // header gets 5 per row plus 5 spare: 18 rows give a height of 95.
    std::string modelo =
        "<report-template version=\"1\" source=\"RBpp_NotaFiscal\" detail-source=\"RBpp_ItemNota\" title=\"Nota\">\n"
        "  <page paper=\"A4\" orientation=\"portrait\" left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/>\n"
        "  <master-header height=\"" + std::to_string(5 * std::size(nota_) + 5) + "\">\n";
    int topo = 0;
    // The counter serves both as a unique field name and as the row: n0 sits at top 0, n1 at 5,
    // n17 at 85.
    for (const auto& c : nota_) {
        modelo += std::string("    <field name=\"n") + std::to_string(topo) + "\" source=\"RBpp_NotaFiscal\" column=\"" +
                  c.coluna + "\" left=\"0\" top=\"" + std::to_string(topo * 5) + "\" width=\"190\" height=\"5\"/>\n";
        ++topo;
    }
    modelo += "  </master-header>\n  <band kind=\"detail\" height=\"5\">\n";
    int esquerda = 0;
    // The description takes the first 100, then the narrow columns, 25 wide, start at 100, 128 and
    // 156.
    for (const char* coluna : {"LINHA_DESCRICAO", "TOTAL_BASE_5", "TOTAL_BASE_10", "TOTAL_PESO"}) {
        modelo += std::string("    <field name=\"i") + coluna + "\" source=\"RBpp_ItemNota\" column=\"" + coluna +
                  "\" left=\"" + std::to_string(esquerda) + "\" top=\"0\" width=\"" +
                  (esquerda == 0 ? "100" : "25") + "\" height=\"5\"/>\n";
        esquerda += esquerda == 0 ? 100 : 28;
    }
    modelo += "  </band>\n</report-template>\n";
    banco.executa("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                  "VALUES (3, 'NOTA COMPLETA', :1)",
                  {Variant(modelo)});
    // Category 14 links the note created below to this layout; the categories from the constructor
    // stay as they were.
    banco.executa("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                  "ID_LAYOUT_NOTA_FISCAL) VALUES (14, 'VENDA A PRAZO', 3)");
    // The sale: on credit in 30 and 60 days, 100,00 paid in advance, exported by sea.
    banco.executa("INSERT INTO VELTA_VEN.CONDICAO_PAGAMENTO (CODIGO_CONDICAO, DESCRICAO, TIPO) "
                  "VALUES (9, '30/60 DIAS', 1)");
    // Two instalments, so that the longest term has something to choose from.
    banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (9, 1, 30)");
    banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (9, 2, 60)");
    // The list's vehicle and driver; the carrier's address.
    banco.executa("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, PLACA, MARCA) VALUES (61, 'ABC1D23', 'SCANIA')");
    // The driver is reached in three steps: the shipping list names employee 77, the employee
    // names an entity, and the entity holds the document and address that are printed.
    const long long motorista = fx.entidade({.nome = "JOAO MOTORISTA"});
    banco.executa("UPDATE VELTA_VEN.ENTIDADE SET CPF_CNPJ = '123.456.789-09', ENDERECO = 'RUA DAS CARGAS', "
                  "NUMERO = '45', BAIRRO = 'CENTRO' WHERE ID_ENTIDADE = :1",
                  {Variant(motorista)});
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) "
                  "VALUES (77, 'JOAO MOTORISTA', :1)",
                  {Variant(motorista)});
    // The list joins vehicle 61 and driver 77; its number 7301 is also expected in the footer.
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
                  "CODIGO_MOTORISTA) VALUES (7301, :1, DATE '2027-03-05', 61, 77)",
                  {Variant(e)});
    const long long transportadora = fx.entidade({.nome = "TRANSPORTES DO SUL"});
    banco.executa("UPDATE VELTA_VEN.ENTIDADE SET ENDERECO = 'AVENIDA DO FRETE', NUMERO = '900' WHERE ID_ENTIDADE = :1",
                  {Variant(transportadora)});
    // The note refers to the carrier by 88, and the address comes from the entity behind that row.
    banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL) "
                  "VALUES (88, :1, 'TRANSPORTES DO SUL')",
                  {Variant(transportadora)});
    // The order has two numbers: 5550 is the key the other rows refer to, 55501 is the one printed
    // in the footer. It also leads to the shipping list, the payment condition, the advance and
    // the export data.
    banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                  "CODIGO_CONDICAO, VALOR_ADIANTAMENTO, EXPORTACAO_NAVIO, EXPORTACAO_INCOTERMS, EXPORTACAO_CONTAINER) "
                  "VALUES (5550, 55501, :1, 7301, 9, 100, 'MV ATLANTICO', 'FOB', 'MSCU1234567')",
                  {Variant(e)});
    // The note: a product sold by the kilo (4 boxes shipped, 20 kg) at 5 % and a box at 10 %.
    const NotaCriada n = nota("D", 14);
    banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                  "SEQUENCIAL_PEDIDO, OBSERVACOES_CORPO) VALUES (6601, :1, 1, 5550, 'Entregar na doca 3')",
                  {Variant(e)});
    // These keys tie everything together: without them the note would reach neither order 5550,
    // nor the remarks and shipped quantities under 6601, nor carrier 88.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 5550, SEQUENCIAL_NOTA = 6601, "
                  "SEQUENCIAL_TRANSPORTADORA = 88, VALOR_TOTAL = 2000 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*n.nfe)});
    // The items the fixture made are removed, so the totals by rate and the weight come only from
    // the two inserted next.
    banco.executa("DELETE FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {Variant(*n.nfe)});
    // Billed by weight: 20 kg at 5 make 100, and 5 % of that base is 5.
    banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ICMS, BASE_ICMS, VALOR_ICMS) "
                  "VALUES (9901, :1, 1, 'PIC', 'PICANHA', 'KG', 20, 5, 100, 5, 100, 5)",
                  {Variant(*n.nfe)});
    // Billed by unit: 2 at 100 make 200, and 10 % of that base is 20.
    banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ICMS, BASE_ICMS, VALOR_ICMS) "
                  "VALUES (9902, :1, 2, 'CXT', 'CAIXA TERMICA', 'UN', 2, 100, 200, 10, 200, 20)",
                  {Variant(*n.nfe)});
    int produto = 0;
    // The shipped quantity and weight live apart from the note's items. The product codes must
    // equal those of the items above, as they are what both sides have in common.
    for (const auto& [codigo, quantidade, peso] :
         {std::tuple{"PIC", 4.0, 20.0}, std::tuple{"CXT", 2.0, 1.5}}) {
        ++produto;
        // Placeholder :2 appears twice, so the description repeats the code; the printed line must
        // still show the description from the note's item.
        banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                      "VALUES (:1, :2, :2)",
                      {Variant(produto), Variant(codigo)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                      "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:1, 6601, :1, :2, :3)",
                      {Variant(produto), Variant(quantidade), Variant(peso)});
    }
    TF_eDoc& t = telaNaNota(n);
    t.btnImprimeNota->click();
    ASSERT_EQ(impressos.size(), 1u);
    const std::string& texto = impressos[0].texto;
    for (const auto& c : nota_) EXPECT_NE(texto.find(c.esperado), std::string::npos) << c.coluna << "\n" << texto;
    // A number the template formats itself shows the decimal separator of the settings.
    for (const auto& c : itens) {
        // Either form is accepted, so "21.5" also passes as "21,5". The description lines have
        // full stops in their wording and match through the unchanged text instead.
        std::string virgula = c.esperado;
        for (char& ch : virgula)
            if (ch == '.') ch = ',';
        EXPECT_TRUE(texto.find(c.esperado) != std::string::npos || texto.find(virgula) != std::string::npos)
            << c.coluna << "\n" << texto;
    }
}

// Each refusal must show its exact message, print nothing and leave the count of printed notes
// unchanged. Selection faults stop before the number is confirmed, layout faults only after it.
TEST_F(FormularioTeste, RecusasAntesDeImprimir) {
    struct Caso {
        const char* nome;
        std::string aviso;
        // A function and not a ready list, so that a case's notes are created only when its turn
        // comes.
        std::function<std::string()> notas;   // ids of the shipping list
        bool confirma;                         // the number confirmation is asked
    };
    const NotaCriada primeira = nota();
    const Caso casos[] = {
        {"51 notas", "Atenção! Envio não permitido, selecione no máximo 50 Notas",
         [&] {
             std::string ids = std::to_string(*primeira.nfe);
             // Fifty new notes plus the first one make 51, one above the limit.
             for (int i = 0; i < 50; ++i) ids += ", " + std::to_string(*nota().nfe);
             return ids;
         },
         false},
        {"uma já impressa", "Atenção! Somente é permitido imprimir Notas em Digitação!",
         [&] { return std::to_string(*primeira.nfe) + ", " + std::to_string(*nota("A").nfe); }, false},
        {"nenhuma", "Atenção! Selecione uma nota para prosseguir! ", [] { return std::string("0"); }, false},
        {"categoria sem layout", "Layout não cadastrado na Categoria BONIFICAÇÃO! Por favor, verifique!",
         [&] { return std::to_string(*nota("D", 12).nfe); }, true},
        {"layout de outro formato", "Layout não cadastrado na Categoria EXPORTAÇÃO! Por favor, verifique!",
         [&] { return std::to_string(*nota("D", 13).nfe); }, true},
    };
    TF_eDoc& t = telaNaNota(primeira);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for each case because its size is checked per click. The list of jobs is not
        // cleared: it must stay empty through all the cases.
        confirmados.clear();
        naLista(t, c.notas());
        // Counted after the case's notes were created, so the note made in state "A" for the
        // second case is already part of the starting figure.
        const int impressasAntes = banco.conta("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A'");
        ui.onMessage(c.aviso).answer(ui::mrOk);
        t.btnImprimeNota->click();
        EXPECT_TRUE(impressos.empty());
        EXPECT_EQ(confirmados.size(), c.confirma ? 1u : 0u);
        // No note was touched.
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A'"), impressasAntes);
    }
}

// Cancelling the form is possible only from the shipping list, while the full cancellation is also
// open on the note's own page. Both buttons end in the same hook and differ in the argument they
// pass.
TEST_F(FormularioTeste, CancelamentoDoFormularioSoNoRomaneio) {
    const NotaCriada n = nota();
    TF_eDoc& t = telaNaNota(n);
    std::vector<int> pedidos;
    // Records the argument and cancels nothing, so the same note serves for both clicks.
    t.cancelarSelecaoImpressa = [&](int imprime) { pedidos.push_back(imprime); };
    t.habilitaControlesImpressao(true, false);
    EXPECT_FALSE(t.BtnCancelaFormulario->enabled());
    EXPECT_TRUE(t.BtnCancelaIntegral->enabled());
    naLista(t, std::to_string(*n.nfe));
    t.habilitaControlesImpressao(true, false);
    EXPECT_TRUE(t.BtnCancelaFormulario->enabled());
    // With the two flags swapped, the cancellation is disabled and the buttons for the receipt and
    // the documents are enabled.
    t.habilitaControlesImpressao(false, true);
    EXPECT_FALSE(t.BtnCancelaIntegral->enabled());
    EXPECT_TRUE(t.btnComprovantePy->enabled());
    EXPECT_TRUE(t.btnDocumentosPy->enabled());
    // Enables the cancellation again after the swapped call, as the clicks below need both buttons
    // active.
    t.habilitaControlesImpressao(true, false);
    ui.onMessage("Deseja realmente Cancelar esta(s) Nota(s)?").answer(ui::mrYes).times(2);
    t.BtnCancelaIntegral->click();
    t.BtnCancelaFormulario->click();
    // 0 comes from the full cancellation and 1 from the one that includes the form, in the order
    // of the clicks.
    EXPECT_EQ(pedidos, (std::vector<int>{0, 1}));
}

// The print panel's cancellation: the selection's check comes before the
// question; a confirmed cancellation shows the cancellation group 50 pixels
// high on the NF-e page; a failure refreshes the list keeping the marks and
// logs its message in red; the panel's buttons come back in every case.
TEST_F(FormularioTeste, CancelamentoPeloPainelDeImpressao) {
    struct Caso {
        const char* nome;
        bool selecaoAceita;
        bool sim;          // the answer to the question
        bool confirma;     // the dialog confirmed the cancellation
        bool falha;        // the cancellation of the selection fails
        bool pergunta;     // the question is asked
        bool cancela;      // the selection's cancellation runs
        bool grupo;        // the cancellation group is shown
    };
    // The cases follow the order of the steps: each of the first three stops one step later, the
    // fourth goes through and the last fails inside the cancellation.
    const Caso casos[] = {
        {"seleção recusada", false, true, true, false, false, false, false},
        {"pergunta negada", true, false, true, false, true, false, false},
        {"cancelamento não confirmado", true, true, false, false, true, true, false},
        {"cancelamento confirmado", true, true, true, false, true, true, true},
        {"falha no cancelamento", true, true, false, true, true, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota("A");
        TF_eDoc& t = telaNaNota(n);
        db::Query& lista = *t.Q_NFe;
        ASSERT_TRUE(lista.locate("ID_NOTA_FISCAL", Variant(*n.nfe)));
        // Marks the row by hand; the failure case checks later that this mark survives the
        // refresh.
        EDocPagina::defineSel(lista, 1);
        // Starts hidden and at another height, so that finding the group visible and 50 high can
        // only be the work of the click.
        t.GroupCancelamento->setVisible(false);
        t.GroupCancelamento->setHeight(120);
        int verificacoes = 0;
        std::vector<int> pedidos;
        t.verificarSelecaoCancelamento = [&] {
            ++verificacoes;
            // Nothing of the cancellation has run yet.
            EXPECT_TRUE(pedidos.empty());
            return c.selecaoAceita;
        };
        // Stands in for the real cancellation and leaves its outcome in the shared
        // vDadosCancelamento, which is what decides whether the group is shown.
        t.cancelarSelecaoImpressa = [&](int imprime) {
            pedidos.push_back(imprime);
            // Disabled while the cancellation runs.
            EXPECT_FALSE(t.BtnCancelaIntegral->enabled());
            vDadosCancelamento = {};
            vDadosCancelamento.cancelamento_nota = c.confirma;
            // The state is changed directly in the table before the exception, so the screen can
            // show "C" only if it reads the list again.
            if (c.falha) {
                banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :1",
                              {Variant(*n.nfe)});
                throw core::Exception("cancelamento recusado pelo banco");
            }
        };
        // The answer is registered only where the question is due.
        if (c.pergunta)
            ui.onMessage("Deseja realmente Cancelar esta(s) Nota(s)?").answer(c.sim ? ui::mrYes : ui::mrNo);
        t.RichProgresso->clearLog();
        t.BtnCancelaIntegral->click();
        // The selection is checked once per click, also when the question is then refused.
        EXPECT_EQ(verificacoes, 1);
        EXPECT_EQ(pedidos, c.cancela ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(t.GroupCancelamento->visible(), c.grupo);
        if (c.grupo) {
            EXPECT_EQ(t.GroupCancelamento->height(), 50);
        }
        EXPECT_TRUE(t.BtnCancelaIntegral->enabled());
        if (c.falha) {
            // Fatal, since the next lines read the last entry of the log.
            ASSERT_GE(t.RichProgresso->logLines().size(), 2u);
            EXPECT_EQ(t.RichProgresso->logLines().back().text, "cancelamento recusado pelo banco");
            EXPECT_EQ(t.RichProgresso->logLines().back().color, ui::clRed);
            // The list was read again and the note is still marked.
            ASSERT_TRUE(lista.locate("ID_NOTA_FISCAL", Variant(*n.nfe)));
            EXPECT_EQ(lista.fieldByName("SITUACAO").asString(), "C");
            EXPECT_EQ(lista.fieldByName("SEL").asInteger(), 1);
        }
        // The cancellation data is global and outlives the screen, so it is emptied before the
        // next case opens a new one.
        vDadosCancelamento = {};
        tela->free();
        tela = nullptr;
    }
}

// The database cancellation of a printed note: only a printed note, only once
// the dialog confirmed it, committed on success; a failure of the database's
// cancellation undoes what it wrote, tells the user (except where the
// company's country shows no such box) and is raised again.
TEST_F(FormularioTeste, CancelamentoDaNotaImpressa) {
    struct Caso {
        const char* nome;
        const char* situacao;
        bool confirmado;
        bool falha;
        int pais;
        const char* mensagem;  // the box expected, "" for none
        bool cancelada;        // the database's cancellation stays written
    };
    // The first two cases must not reach the database's cancellation at all. The last two fail in
    // the same way and differ only in the country, which decides whether the message box appears.
    const Caso casos[] = {
        {"nota em digitação", "D", true, false, 1058,
         "Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!", false},
        {"nota impressa sem confirmação", "A", false, false, 1058, "", false},
        {"nota impressa confirmada", "A", true, false, 1058, "", true},
        {"falha do banco", "A", true, true, 1058,
         "Ocorreu um erro durante o cancelamento da Nota.\n"
         "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !",
         false},
        {"falha do banco sem caixa", "A", true, true, 5860, "", false},
    };
    const NotaCriada primeira = nota();
    TF_eDoc& t = telaNaNota(primeira);
    // NVL gives the current date to a note without a cancellation date, so the callback is
    // expected to receive a date that is not null. The id parameter is not set here.
    auto cancelamento = framework::ConsultaModulo(
        "SELECT NF.ID_NOTA_FISCAL, NF.SITUACAO, NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE\n"
        "  FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL",
        "Q_cancelamento");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The screen is already open when the country changes, so the last case passes only if the
        // country is looked up at the time of the cancellation.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = :1", {Variant(c.pais)});
        const NotaCriada n = nota(c.situacao);
        const int id = static_cast<int>(*n.nfe);
        vDadosCancelamento = {};
        vDadosCancelamento.cancelamento_nota = c.confirmado;
        std::vector<int> chamadas;
        bool comData = false;
        // Plays the part of the database's cancellation. It writes a visible mark first and fails
        // afterwards, so that a rollback has something to undo.
        const auto cancelarBanco = [&](int nota, const Variant& data) {
            chamadas.push_back(nota);
            comData = !data.isNull();
            auto q = framework::ConsultaModulo("UPDATE VELTA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = "
                                               "'CANCELADA NO BANCO' WHERE ID_NOTA_FISCAL = :ID",
                                               "Q_Cancela");
            q->paramByName("ID").setValue(Variant(nota));
            q->execSQL();
            if (c.falha) throw core::DatabaseError(20002, "ORA-20002: título já recebido");
        };
        // Drops the messages of the previous case, because the full list is compared at the end.
        ui.clearRecords();
        if (*c.mensagem) ui.onMessage(c.mensagem).answer(ui::mrOk);
        if (c.falha)
            EXPECT_THROW(t.cancelarNotaImpressa(id, *cancelamento, cancelarBanco), core::Exception);
        else
            EXPECT_NO_THROW(t.cancelarNotaImpressa(id, *cancelamento, cancelarBanco));
        // Both conditions are needed for the callback to run: the note is printed and the dialog
        // confirmed.
        const bool chamou = std::string(c.situacao) == "A" && c.confirmado;
        EXPECT_EQ(chamadas, chamou ? std::vector<int>{id} : std::vector<int>{});
        EXPECT_EQ(comData, chamou);
        // Holds in all the cases, the failing ones included: no transaction may stay open after
        // the call.
        EXPECT_FALSE(banco.database().inTransaction());
        // NVL turns an empty justification into "-", the result both when nothing was written and
        // when the write was undone.
        EXPECT_EQ(banco.valor("SELECT NVL(JUSTIFICATIVA_CANCELAMENTO, '-') FROM VELTA_NFE.NOTA_FISCAL "
                              "WHERE ID_NOTA_FISCAL = :1",
                              {Variant(id)})
                      .toString(),
                  c.cancelada ? "CANCELADA NO BANCO" : "-");
        // The callback writes only the justification, so the state must be the one the note was
        // created with.
        EXPECT_EQ(situacao(n), c.situacao);
        EXPECT_EQ(ui.messages(), *c.mensagem ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{});
    }
}

// Through the number-confirmation dialog the host binds: only the number of
// the form expected lets the note print; a wrong one is told and, the dialog
// left, nothing prints and the note stays in typing.
TEST_F(FormularioTeste, ConfirmacaoDoNumeroPeloDialogo) {
    const struct {
        const char* nome;
        bool certo;
    } casos[] = {{"número certo", true}, {"número errado", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota();
        TF_eDoc& t = telaNaNota(n);
        // Must come after telaNaNota(), whose recorder would otherwise accept the number without a
        // dialog. The print recorder stays in place.
        t.ligarDialogosImpressao();
        // The vector lasts across the cases, and the job of the first must not count for the
        // second.
        impressos.clear();
        auto& dialogo = ui.onModal("F_eDocValidaNumeroNota");
        if (c.certo) {
            // With the right number the button itself closes the dialog with a positive answer.
            dialogo.setText("Edit1", numero(n)).click("SpeedButton2");
        } else {
            ui.onMessage("O Número de Documento informado (999999) não corresponde com a Sequencia correta de "
                         "Numeração das Notas (" + numero(n) + "). Por favor, verifique!")
                .answer(ui::mrOk);
            // After the wrong number the dialog stays open, so the script has to close it; it then
            // ends without mrOk and the hook returns false, which stops the printing.
            dialogo.setText("Edit1", "999999").click("SpeedButton2").close();
        }
        t.btnImprimeNota->click();
        EXPECT_EQ(impressos.size(), c.certo ? 1u : 0u);
        EXPECT_EQ(situacao(n), c.certo ? "A" : "D");
        // Released here because each case opens its own screen; the null keeps TearDown from
        // freeing the last one again.
        tela->free();
        tela = nullptr;
    }
}

} // namespace
