// The freight letters and fuelling orders of the selected CT-e, their reports
// read back from PDF, the print records, the reprint control and the incoming
// invoices of the letters.
#include "U_eDoc_cte_test_fixture.h"

#include <fstream>

#include "io/process.h"
#include "suitedb/test_support.h"

namespace {

using namespace testes_cte;

// Converts the PDF with pdftotext into a text file beside it and returns that text whole. The
// -layout option keeps the columns of the page, so a caption and its value stay on one line with
// wide gaps between fields, which aposRotulo depends on. A failed conversion is recorded but does
// not stop the caller.
std::string textoPdfCF(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    std::ifstream in(txt);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts pages by the form feed that pdftotext writes at the end of each page, so a text with two
// of them gives 2 and an empty text gives 0.
int paginasPdf(const std::string& texto) {
    return static_cast<int>(std::count(texto.begin(), texto.end(), '\f'));
}

// Extends the page fixture with a freight letter per CT-e and a folder for the PDFs. Tests build
// data with comCarta, open the screen with abrir, print, then read the file back with carta or
// reimpressa and count the print records with registros.
class CartaFrete : public PaginasCTe {
protected:
    // An authorised CT-e of a subcontracted trip, with its letter.
    long long comCarta(const std::string& situacao = "A", int forma = 1) {
        const long long via = viagem();
        const long long sub = entidade("11.222.333/0001-81");
        // The trip has to be marked as subcontracted, with its carrier, for the CT-e to be one
        // that carries a freight letter.
        banco.executa("UPDATE VELTA_FIS.CTE_VIAGEM SET SUBCONTRATACAO = 1, SUBCONTRATADO_ID_ENTIDADE = :1 "
                      "WHERE ID_CTE_VIAGEM = :2",
                      {Variant(sub), Variant(via)});
        const long long id = cte(via);
        muda(id, "SITUACAO = '" + situacao + "', FORMA_EMISSAO = " + std::to_string(forma));
        // The letter takes the CT-e's own number as its key (:1 fills both columns). That is why
        // registros and the invoice checks can look letters up with the id that comCarta returns.
        banco.executa("INSERT INTO VELTA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE, TOTAL_SUBCONTRATACAO, "
                      "VALOR_SUBCONTRATACAO, SUBCONTRATADO_ADIANTAMENTO, OUTROS_DESCONTOS) "
                      "VALUES (:1, :1, 1000, 1000, 300, 20)",
                      {Variant(id)});
        // Updates the trip order that cte(via) already linked to the CT-e. These amounts are the
        // deductions behind the balance that the tests expect on the letter.
        banco.executa("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO SET VALOR_INSS = 11, VALOR_SISTSENAT = 2.5, "
                      "VALOR_PEDAGIO = 50, VALOR_IRRF = 0, VALOR_SEGURO = 10 WHERE ID_CTE = :1",
                      {Variant(id)});
        // The driver's key is the CT-e id times ten, which leaves the following numbers free for
        // more drivers of the same CT-e: for CT-e 7 the first is 70 and a second can be 71.
        banco.executa("INSERT INTO VELTA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                      "VALUES (:1, :2, 'JOAO MOTORISTA', '12345678909')",
                      {Variant(id * 10), Variant(id)});
        return id;
    }
    // The output path is set after abrirCTe because the screen must exist before its page can be
    // given one. Later prints of the same screen go to this path too.
    void abrir(const std::vector<long long>& ids) {
        abrirCTe(ids);
        tela->cte().arquivoCartaFrete = pasta.file("carta.pdf");
    }
    // Counts the print records of one letter; a print that is valid adds one, a refused or draft
    // print adds none.
    int registros(long long id) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :1",
                           {Variant(id)});
    }
    std::string carta() { return textoPdfCF(tela->cte().arquivoCartaFrete); }
    // A reprint is written next to the first print under its own suffix, so both can be read in
    // the same test without one replacing the other.
    std::string reimpressa() { return textoPdfCF(tela->cte().arquivoCartaFrete + ".reimpressa.pdf"); }
    // Gives the second-copy right to the database user running the test. The row stays until it is
    // deleted, so a test that goes on with a case without the right has to remove it.
    void segundaVia() {
        banco.executa("INSERT INTO VELTA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) SELECT TRIM(USER) FROM DUAL");
    }

    suitedb::testing::TempDir pasta;
};

TEST_F(CartaFrete, AutorizadoImprimeENormalEmDigitacaoAvisa) {
    // Three states in one run: authorised, in typing with normal emission, and in processing with
    // emission form 5 (FS-DA), which may be printed before authorisation.
    const long long autorizado = comCarta(), digitacao = comCarta("D"), fsda = comCarta("P", 5);
    abrir({autorizado, digitacao, fsda});
    // The answer is scripted beforehand because the warning comes up inside the print call. The
    // refused CT-e is named in it and the run goes on with the others.
    ui.onMessage("O CT-e " + valor(digitacao, "NUMERO_DOCUMENTO") +
                 " Não esta com situação Autorizada! Por favor Verifique.")
        .answer(ui::mrOk);
    tela->imprimeCartaFrete(true);
    const std::string t = carta();
    EXPECT_EQ(paginasPdf(t), 2);   // the authorised one and the FS-DA one in P
    EXPECT_NE(t.find("CARTA FRETE"), std::string::npos);
    EXPECT_NE(t.find("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"), std::string::npos);
    // 1000 less the advance of 300, INSS 11, SEST/SENAT 2.50, toll 50 and insurance 10 leaves
    // 626.50. Taking the other deductions of 20 as well would give 606.50.
    EXPECT_NE(t.find("Saldo 626,50"), std::string::npos);   // other deductions are not taken
    EXPECT_EQ(t.find("Sem Valor"), std::string::npos);
    EXPECT_EQ(registros(autorizado), 1);
    EXPECT_EQ(registros(fsda), 1);
    EXPECT_EQ(registros(digitacao), 0);
    // The print record must carry the database user who printed, compared without the padding
    // blanks.
    EXPECT_EQ(banco.valor("SELECT USUARIO FROM VELTA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :1",
                          {Variant(autorizado)})
                  .toString(),
              banco.valor("SELECT TRIM(USER) FROM DUAL").toString());
    // Printing must hand the send button back enabled; the test of the aborted print checks the
    // same on the exception path.
    EXPECT_TRUE(tela->btnEnvia->enabled());
}

TEST_F(CartaFrete, NadaSelecionadoAborta) {
    abrir({comCarta()});
    // The rows come up marked from abrir, so each one is unticked through edit and post, as the
    // grid would do, to reach the empty selection.
    for (tela->cte().Q_Cte->first(); !tela->cte().Q_Cte->eof(); tela->cte().Q_Cte->next()) {
        tela->cte().Q_Cte->edit();
        tela->cte().Q_Cte->fieldByName("SEL").setValue(Variant(0));
        tela->cte().Q_Cte->post();
    }
    ui.onMessage("Nenhum Documento Selecionado para ser Impresso!").answer(ui::mrOk);
    // The message is followed by core::Abort, so callers don't go on to work that assumes a
    // printed letter.
    EXPECT_THROW(tela->imprimeCartaFrete(true), core::Abort);
    EXPECT_TRUE(tela->btnEnvia->enabled());
}

TEST_F(CartaFrete, CIOTEDoisMotoristas) {
    const long long id = comCarta();
    // A CIOT number on the trip order turns the letter into a transport contract, with another
    // title and a note that it can't be traded at fuel stations.
    banco.executa("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO SET REGISTRO_CIOT = '123456789012' WHERE ID_CTE = :1",
                  {Variant(id)});
    // A second driver on the same CT-e, with the key after the one comCarta used. The contract is
    // issued per driver, hence the two pages expected below.
    banco.executa("INSERT INTO VELTA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                  "VALUES (:1, :2, 'PEDRO SEGUNDO', '98765432100')",
                  {Variant(id * 10 + 1), Variant(id)});
    abrir({id});
    tela->imprimeCartaFrete(true);
    const std::string t = carta();
    EXPECT_EQ(paginasPdf(t), 2);
    EXPECT_NE(t.find("CONTRATO DE TRANSPORTES"), std::string::npos);
    EXPECT_NE(t.find("REGISTRO NO CIOT: 123456789012"), std::string::npos);
    EXPECT_NE(t.find("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS"), std::string::npos);
    EXPECT_NE(t.find("PEDRO SEGUNDO"), std::string::npos);
}

// The text after a caption on its line of the letter (up to the next wide gap).
std::string aposRotulo(const std::string& texto, const std::string& rotulo) {
    // Takes the first occurrence of the caption, so a caption that is also part of an earlier text
    // on the letter would be read there instead.
    const std::size_t p = texto.find(rotulo);
    // A missing caption returns a marked text naming it, so the failed comparison shows which
    // caption is absent rather than an empty value.
    if (p == std::string::npos) return "<sem " + rotulo + ">";
    std::size_t i = p + rotulo.size();
    while (i < texto.size() && texto[i] == ' ') ++i;
    // The value ends at two blanks or at the line end, whichever comes first. From "RG
    // 12.345.678-9   CNH" the caption RG gives "12.345.678-9". When one of the two is not found
    // its npos is the largest value, so min picks the other.
    const std::size_t fim = std::min(texto.find("  ", i), texto.find('\n', i));
    return texto.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
}

// The driver's documents, the first four vehicles of the CT-e (the brand from
// the fleet equipment of the plate) and the freight composition with its values.
TEST_F(CartaFrete, MotoristaVeiculosEComposicao) {
    const long long id = comCarta();
    banco.executa("UPDATE VELTA_FIS.CTE_MOTORISTA SET RG = '12.345.678-9', CNH = '04455667788', "
                  "VALIDADE_CNH = TO_DATE('31/12/2027', 'DD/MM/YYYY') WHERE ID_CTE = :1",
                  {Variant(id)});
    banco.executa("UPDATE VELTA_FIS.CTE_CARTA_FRETE SET QUANTIDADE_ENTREGUE = 32500, PERCENTUAL_TOLERANCIA = 0.25 "
                  "WHERE ID_CTE = :1",
                  {Variant(id)});
    // Five vehicles, one more than the letter has places for, so the last plate shows that the
    // extra one is left out without a second page.
    const struct {
        const char* placa;
        const char* cidade;
        const char* uf;
    } veiculos[] = {{"ABC1D23", "MARINGA", "PR"}, {"EFG4H56", "CASCAVEL", "PR"}, {"IJK7L89", "DOURADOS", "MS"},
                    {"MNO0P12", "CHAPECO", "SC"}, {"QRS3T45", "ERECHIM", "RS"}};
    int n = 0;
    for (const auto& v : veiculos)
        banco.executa("INSERT INTO VELTA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, UF, CIDADE_PLACA) "
                      "VALUES (:1, :2, :3, :4, :5)",
                      {Variant(id * 10 + ++n), Variant(id), Variant(v.placa), Variant(v.uf), Variant(v.cidade)});
    // Just the first plate has fleet equipment. Its description is longer than the column: cut at
    // 30 characters it ends in "6X", losing "2 ANO 2020".
    banco.executa("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, PLACA) "
                  "VALUES (71, 'SCANIA R450 CAVALO MECANICO 6X2 ANO 2020', 'ABC1D23')");
    abrir({id});
    tela->imprimeCartaFrete(true);
    const std::string t = carta();
    EXPECT_EQ(paginasPdf(t), 1);   // one letter for its driver, however many vehicles
    // Captions and the text expected right after them. A plate or a city also serves as a caption
    // to reach the next column: ABC1D23 leads to its brand, while IJK7L89, which has no equipment,
    // leads straight to its city.
    const struct {
        const char* rotulo;
        const char* esperado;
    } casos[] = {
        {"RG", "12.345.678-9"},
        {"CNH", "04455667788"},
        {"Validade CNH", "31/12/2027"},
        {"Veículo 1", "ABC1D23"},
        {"ABC1D23", "SCANIA R450 CAVALO MECANICO 6X"},   // the first 30 characters of the equipment
        {"Veículo 2", "EFG4H56"},
        {"Veículo 3", "IJK7L89"},
        {"IJK7L89", "DOURADOS"},
        {"Veículo 4", "MNO0P12"},
        {"MNO0P12", "CHAPECO"},
        {"CHAPECO", "SC"},
        {"Frete Combinando R$", "1.000,00"},
        {"Peso Chegada", "32.500"},
        {"Tolerância %", "0,25"},
        {"Total", "1.000,00"},
        {"(-) Seguro", "10,00"},
        {"(-) INSS", "11,00"},
        {"(-) SEST/SENAT", "2,50"},
        {"(-) Pedagio", "50,00"},
        {"(-) Outros", "20,00"},
        {"(-) Imp Renda na Fonte", "0,00"},
        {"Saldo a Receber", "626,50"},
        {"Adiantamento R$", "300,00"},
    };
    // The whole text of the letter is added to a failure, since a shifted column is easier to see
    // there than in the single value.
    for (const auto& c : casos) EXPECT_EQ(aposRotulo(t, c.rotulo), c.esperado) << c.rotulo << "\n" << t;
    // These captions are checked for presence alone, with no value expected beside them.
    for (const char* rotulo : {"Descontar Quebras", "Diferença", "(-) Falta Mercadorias kg", "Obs."})
        EXPECT_NE(t.find(rotulo), std::string::npos) << rotulo;
    EXPECT_EQ(t.find("QRS3T45"), std::string::npos);   // a fifth vehicle has no place
}

// A letter printed before: the second-copy right and the draft mode decide the
// "Sem Valor" marks and the print records.
TEST_F(CartaFrete, Reimpressoes) {
    // rascunho is empty when the user has no right, because then the reprint dialog is not
    // expected at all; otherwise it is the state given to the draft box.
    struct Caso {
        const char* nome;
        bool direito;
        std::optional<bool> rascunho;   // the dialog's box (with the right)
        bool semValor;
        int registrosDepois;
    };
    const std::vector<Caso> casos = {
        {"sem direito", false, std::nullopt, true, 1},
        {"rascunho", true, true, true, 1},
        {"definitiva", true, false, false, 2},
    };
    for (const Caso& c : casos) {
        const long long id = comCarta();
        if (c.direito) segundaVia();
        abrir({id});
        // Each case needs a first print on record, because that record is what makes the next call
        // a reprint.
        tela->imprimeCartaFrete(true);   // the first print
        ASSERT_EQ(registros(id), 1) << c.nome;
        if (c.rascunho)
            ui.onModal("F_ReimpressaoCartaFrete").check("chkRascunho", *c.rascunho).modalResult(ui::mrYes);
        tela->imprimeCartaFrete(true);
        EXPECT_EQ(reimpressa().find("Sem Valor") != std::string::npos, c.semValor) << c.nome;
        // Without the right, or as a draft, the reprint is marked and the count stays at 1. A
        // definitive reprint is unmarked and brings it to 2.
        EXPECT_EQ(registros(id), c.registrosDepois) << c.nome;
        // The next case opens a new screen; the pointer is cleared because the old one no longer
        // exists. The right is then deleted so that each case starts without it.
        tela->free();
        tela = nullptr;
        banco.executa("DELETE FROM VELTA_FIS.PARAMETROS_USUARIO_2VIA");
    }
}

TEST_F(CartaFrete, RascunhoSeguidoDePrimeiraImpressaoSemMarca) {
    const long long velha = comCarta(), nova = comCarta();
    segundaVia();
    // The same screen is used for the draft and for the next letter, so a draft state kept from
    // the first run would show up as a mark on the second.
    abrir({velha});
    tela->imprimeCartaFrete(true);
    ui.onModal("F_ReimpressaoCartaFrete").modalResult(ui::mrYes);   // draft, as the box starts
    tela->imprimeCartaFrete(true);
    EXPECT_NE(reimpressa().find("Sem Valor"), std::string::npos);
    // Key 15 holds the CT-e that the page lists. Replacing it and reopening the query swaps the
    // old letter for the new one, which then has to be marked again.
    Funcoes::LimpaClausulaIn(15);
    Funcoes::InsereClausulaIn(15, Variant(static_cast<double>(nova)));
    tela->cte().Q_Cte->close();
    tela->cte().Q_Cte->open();
    marcaTodos(tela->cte().Q_Cte);
    tela->imprimeCartaFrete(true);
    // The letter is read from the first-print file, not the reprint one, since this CT-e had no
    // print before.
    EXPECT_EQ(carta().find("Sem Valor"), std::string::npos);
}

TEST_F(CartaFrete, NotasDeEntradaUmaVezPorCarta) {
    const long long nova = comCarta(), velha = comCarta();
    abrir({velha});
    tela->imprimeCartaFrete(true);
    // Invoices are generated for the letters that the last print run issued for the first time, so
    // the call has to follow the print.
    tela->cte().geraNotaEntradaCartaFrete();   // the new letter of that run
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1",
                          {Variant(velha)}),
              1);
    // Lists both letters together: one is new and the other already has its print and its invoice.
    Funcoes::LimpaClausulaIn(15);
    for (long long id : {nova, velha}) Funcoes::InsereClausulaIn(15, Variant(static_cast<double>(id)));
    tela->cte().Q_Cte->close();
    tela->cte().Q_Cte->open();
    marcaTodos(tela->cte().Q_Cte);
    tela->imprimeCartaFrete(true);   // a first print and a reprint without the right
    tela->cte().geraNotaEntradaCartaFrete();
    // One invoice each: the new letter gains its own and the reprinted one keeps the one it had,
    // without a duplicate.
    for (long long id : {nova, velha})
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1",
                              {Variant(id)}),
                  1)
            << id;
    // The invoice carries the full subcontract value of 1000, before the advance and the
    // deductions that reduce the balance on the letter.
    EXPECT_EQ(banco.valor("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1",
                          {Variant(nova)})
                  .toDouble(),
              1000.0);
}

TEST_F(CartaFrete, OrdemDeAbastecimento) {
    const long long id = comCarta();
    abrir({id});
    // With no fuelling order on the trip the preview warns and returns normally, so the same
    // screen can be used again below.
    ui.onMessage("Não foi Encontrado Dados para a Impressão!").answer(ui::mrOk);
    tela->previewAbastecimentoViagem(true);
    const Variant viagem = banco.valor(
        "SELECT ID_CTE_VIAGEM FROM VELTA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :1", {Variant(id)});
    // This order asks for a full tank and gives no litres, so the report has to print the
    // instruction in place of a quantity.
    banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, POSTO, "
                  "CIDADE_POSTO, UF_POSTO, CODIGO_ORDEM_ABASTECIMENTO, COMPLETAR_TANQUE, PLACA, COMBUSTIVEL) "
                  "VALUES (1, :1, 'POSTO BOA VIAGEM', 'CURITIBA', 'PR', 501, 1, 'ABC1D23', 'DIESEL S10')",
                  {viagem});
    // The second order has a quantity but also a cancellation date, which must keep it off the
    // report.
    banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, POSTO, "
                  "CODIGO_ORDEM_ABASTECIMENTO, LITROS, DATA_CANCELAMENTO) VALUES (2, :1, 'POSTO X', 502, 100, SYSDATE)",
                  {viagem});
    tela->previewAbastecimentoViagem(true);
    const std::string t = textoPdfCF(tela->cte().arquivoCartaFrete + ".abastecimento.pdf");
    EXPECT_NE(t.find("ORDEM DE ABASTECIMENTO"), std::string::npos);
    EXPECT_NE(t.find("COMPLETAR O TANQUE"), std::string::npos);
    EXPECT_NE(t.find("POSTO BOA VIAGEM"), std::string::npos);
    EXPECT_NE(t.find("CURITIBA - PR"), std::string::npos);
    EXPECT_NE(t.find("Motorista: JOAO MOTORISTA"), std::string::npos);
    EXPECT_EQ(t.find("POSTO X"), std::string::npos);   // cancelled
}

// The carrier that leaves the standard header out: without CIOT the letter
// has neither title nor emitter; with it, the emitter and the copies' labels.
TEST_F(CartaFrete, CabecalhoRetiradoPelaTransportadora) {
    struct Caso {
        bool ciot;
        std::vector<std::string> presentes, ausentes;
    };
    // Without CIOT even the advance caption is absent; with it the emitter and the copy label
    // appear, but the contract title stays out.
    const std::vector<Caso> casos = {
        {false, {}, {"CARTA FRETE", "CNPJ", "ADIANTAMENTO DE FRETE"}},
        {true, {"ADIANTAMENTO DE FRETE", "RODOVIARIO DE BENS", "CNPJ"}, {"CONTRATO DE TRANSPORTES"}},
    };
    // The option is stored per company and carrier. It takes effect here because the CT-e below
    // get the same carrier, 4242, as their emitter.
    banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, SEQUENCIAL_TRANSPORTADORA, "
                  "RETIRAR_CABECALHO_CARTA_FRETE) VALUES (:1, 4242, 1)",
                  {Variant(e_)});
    for (const Caso& c : casos) {
        const long long id = comCarta();
        muda(id, "EMITENTE_ID_ENTIDADE = 4242");
        if (c.ciot)
            banco.executa("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO SET REGISTRO_CIOT = '99887766' WHERE ID_CTE = :1",
                          {Variant(id)});
        abrir({id});
        tela->imprimeCartaFrete(true);
        const std::string t = carta();
        for (const std::string& p : c.presentes) EXPECT_NE(t.find(p), std::string::npos) << c.ciot << " " << p;
        for (const std::string& a : c.ausentes) EXPECT_EQ(t.find(a), std::string::npos) << c.ciot << " " << a;
        tela->free();
        tela = nullptr;
    }
}

} // namespace

