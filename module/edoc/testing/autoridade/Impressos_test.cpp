// The printed forms the demonstration authority draws from the authorised
// XML, read back as a user's tools read them: the text with pdftotext, the
// key's bar code with zbarimg on the rasterised page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/LeituraPdf.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"
#include "suitedb/test_support.h"

namespace {

using namespace ClienteEDoc::testing::autoridade;
using exemplos::Tx2;

// Each test gets its own authority and its own temporary folder, and the print engine is prepared
// before the test body runs, so no test depends on what another one authorised.
class Impressos : public ::testing::Test {
protected:
    void SetUp() override { autoridade.preparaImpressao(); }

    // The reading tools work on files, so the PDF goes to disk first. Binary mode keeps its bytes
    // unchanged, and the temporary stream is closed at the end of its statement, before the path
    // is returned.
    std::string grava(const std::string& pdf, const std::string& nome) {
        const std::string caminho = pasta.file(nome);
        std::ofstream(caminho, std::ios::binary) << pdf;
        return caminho;
    }
    std::string texto(const std::string& arquivo) { return leitura::textoDoPdf(arquivo); }
    std::string barras(const std::string& arquivo) { return leitura::barrasDoPdf(arquivo); }
    // Sends a batch of one document and hands the document back, so that the test can use its key.
    // It uses EXPECT because ASSERT can't be used in a function that returns a value; after a
    // refusal the test goes on.
    Tx2 autoriza(const char* tipo, Tx2 doc) {
        const auto r = autoridade.recebe(exemplos::lote("1", {doc}), {tipo, "", "Normal"});
        EXPECT_EQ(r.at(0).cstat, "100") << r.at(0).motivo;
        return doc;
    }

    AutoridadeDemo autoridade;
    suitedb::testing::TempDir pasta;
};

TEST_F(Impressos, TheDanfeShowsTheEmitterTheTotalAndTheKeyAsItsBarCode) {
    const Tx2 nota = autoriza("nfe", exemplos::nfe());
    const std::string pdf = autoridade.pdf(nota.chave, "");
    // Searching backwards from position 0 can only match at the start, so this checks the
    // signature without scanning the file.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    const std::string arquivo = grava(pdf, "danfe.pdf");
    const std::string t = texto(arquivo);
    EXPECT_NE(t.find("DANFE"), std::string::npos) << t;
    EXPECT_NE(t.find("VELTA ALIMENTOS LTDA"), std::string::npos) << t;
    EXPECT_NE(t.find("37,25"), std::string::npos) << t;
    EXPECT_NE(t.find("CAFE TORRADO"), std::string::npos);
    EXPECT_NE(t.find("SEM VALOR FISCAL"), std::string::npos);
    // The form prints the key in groups of four, so the blanks are taken out before the search.
    EXPECT_NE(leitura::semEspacos(t).find(nota.chave), std::string::npos) << t;
    EXPECT_EQ(t.find("CANCELADA"), std::string::npos);
    // Equality, not a search: the page must yield one Code 128 bar code, holding the key and
    // nothing more.
    EXPECT_EQ(leitura::semEspacos(barras(arquivo)), nota.chave);
}

TEST_F(Impressos, ACancelledDocumentsFormSaysSo) {
    const Tx2 nota = autoriza("nfe", exemplos::nfe());
    const auto e = autoridade.cancela(nota.chave, "Pedido cancelado pelo cliente antes da saída");
    ASSERT_TRUE(e.registrado) << e.motivo;
    const std::string t = texto(grava(autoridade.pdf(nota.chave, ""), "cancelada.pdf"));
    EXPECT_NE(t.find("CANCELADA"), std::string::npos) << t;
    // The cancellation has its own protocol, so finding it shows that the notice was filled in as
    // well as drawn.
    EXPECT_NE(t.find(e.protocolo), std::string::npos) << t;
}

TEST_F(Impressos, DacteDamdfeAndTheNFCeFormOfTheirOwnXml) {
    struct Caso {
        const char* tipo;
        Tx2 doc;
        const char* forma;
        const char* trecho;
    };
    // Each case pairs a form with a piece of text that comes from its own XML; "1.500,00" also
    // checks the thousands and decimal marks.
    const Caso casos[] = {
        {"cte", exemplos::cte(), "DACTE", "1.500,00"},
        {"mdfe", exemplos::mdfe(), "DAMDFE", "ABC1D23"},
        {"nfce", exemplos::nfce(), "DANFE NFC-e", "10,00"},
    };
    for (const Caso& c : casos) {
        // Names the document type in a failure, since the checks are the same for the three.
        SCOPED_TRACE(c.tipo);
        const Tx2 doc = autoriza(c.tipo, c.doc);
        const std::string arquivo = grava(autoridade.pdf(doc.chave, ""), std::string(c.tipo) + ".pdf");
        const std::string t = texto(arquivo);
        EXPECT_NE(t.find(c.forma), std::string::npos) << t;
        EXPECT_NE(t.find(c.trecho), std::string::npos) << t;
        EXPECT_NE(leitura::semEspacos(t).find(doc.chave), std::string::npos) << t;
        // Holds for the NFC-e too, although it may carry a QR code: the reader has only Code 128
        // enabled.
        EXPECT_EQ(leitura::semEspacos(barras(arquivo)), doc.chave);
    }
}

TEST_F(Impressos, TheCorrectionLettersPdfShowsItsText) {
    const Tx2 nota = autoriza("nfe", exemplos::nfe());
    // Asked before the correction exists, so the letter must come back empty; the same request
    // after it is registered gives the PDF.
    EXPECT_TRUE(autoridade.pdf(nota.chave, "CCE").empty());
    ASSERT_TRUE(autoridade.corrige(nota.chave, 1, "Correção do endereço de entrega: Rua das Flores, 100",
                                   exemplos::antes(60).iso())
                    .registrado);
    const std::string t = texto(grava(autoridade.pdf(nota.chave, "CCE"), "cce.pdf"));
    EXPECT_NE(t.find("CARTA DE CORREÇÃO"), std::string::npos) << t;
    EXPECT_NE(t.find("Rua das Flores"), std::string::npos) << t;
    EXPECT_NE(leitura::semEspacos(t).find(nota.chave), std::string::npos);
    // A document it did not authorise has no form.
    EXPECT_TRUE(autoridade.pdf(exemplos::nfe({.numero = "9"}).chave, "").empty());
}

} // namespace
