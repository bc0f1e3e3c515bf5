// The component: its design-time values, the codes it answers, and the PDF
// rendered, rasterised (pdftoppm) and its bar code read back (zbarimg).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BoletoCodigos.h"
#include "U_gbTitulo.h"
#include "core/errors.h"
#include "io/files.h"
#include "payables/CodigoBarras.h"

namespace {

// Runs a shell command and returns its standard output as it came, final line breaks included. The
// tests below build on it: they fill a title from one fixture, compare its codes with known
// numbers, then render it and read text and bars back with outside tools. A command that cannot be
// started gives an empty text, and so does one that prints nothing, so a missing tool shows up as
// a failed comparison.
std::string saida(const std::string& comando) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(comando.c_str(), "r"), ::pclose);
    std::string r;
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) r.append(buf, n);
    return r;
}

// The title most tests start from. Its values are short on purpose of the checks: the zeros filled
// in before them are easy to find in the expected codes. The blank first instruction lets a test
// see which line comes last in the printed message.
TgbTitulo bradesco() {
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.Codigo = "237";
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.NumeroConta = "12345";
    t.Cedente.ContaBancaria.DigitoConta = "6";
    t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    t.Cedente.Nome = "EMPRESA DEMONSTRACAO LTDA";
    t.Carteira = "19";
    t.NossoNumero = "2";
    t.NumeroDocumento = "NF1234-1";
    t.DataVencimento = core::encodeDate(2025, 3, 15);
    t.DataDocumento = core::encodeDate(2025, 2, 10);
    t.ValorDocumento = 123.45;
    t.Sacado.Nome = "CLIENTE DE TESTE";
    t.Instrucoes = {"  ", "NAO RECEBER APOS 30 DIAS"};
    return t;
}

TEST(TgbTitulo, StartsFromTheDesignTimeValuesAndReturnsToThem) {
    TgbTitulo t;
    EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRemessaRegistrar);
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.Cedente.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    EXPECT_EQ(t.SacadoAvalista.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    EXPECT_EQ(t.Cedente.ContaBancaria.ImprimirDigitoBoleto, 0);
    EXPECT_EQ(t.Cedente.ContaBancaria.NossoNumeroRegraPadrao, 0);
    EXPECT_FALSE(t.Cedente.Cedente7posicoes);
    EXPECT_EQ(t.AceiteDocumento, TAceiteDocumento::adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, TImprimeComprovanteEntrega::aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, TImprimeFichaRegistro::tNao);
    EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_EQ(t.EmissaoBoleto, TEmissaoBoleto::ebClienteEmite);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);

    // Fields are changed in the title itself, its guarantor and its instruction list, so that
    // Reinicia() has something to undo at each level.
    t = bradesco();
    t.SacadoAvalista.Nome = "AVALISTA";
    t.EspecieDocumento = TEspecieDocumento::edFatura;
    t.Reinicia();
    EXPECT_TRUE(t.SacadoAvalista.Nome.empty());
    EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_TRUE(t.Instrucoes.empty());
}

TEST(TgbTitulo, AnswersTheBarCodeOfItsBankLayout) {
    TgbTitulo t = bradesco();
    const TgbCodigoBarra cb = t.CodigoBarra();
    // Reads as bank 237, currency 9, check digit 2, due-date factor 1021, amount 0000012345
    // (123.45 in cents) and the bank's 25 digits. Those are agency 1234, Carteira 19, number
    // 00000000002, account 0012345 and a closing 0.
    EXPECT_EQ(cb.Codigo, "23792102100000123451234190000000000200123450");
    // The same content in another order: three fields that each end in a check digit of their own
    // (3, 1 and 5), then the general digit 2, then factor and amount.
    EXPECT_EQ(cb.LinhaDigitavel, "23791234139000000000102001234505210210000012345");
    EXPECT_EQ(cb.Campo.nossoNumeroImpresso, "19/00000000002-8");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.CodigoComDigito(), "237-2");

    // With the correspondent 320 the correspondent's agency and account are issued.
    t.Cedente.ContaBancaria.BancoCorrespondente = "320";
    t.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "4321";
    t.Cedente.ContaBancaria.NumeroContaCorrespondente = "54321";
    // Same shape as before with agency 4321 and account 0054321 in place of 1234 and 0012345; the
    // bank code is still 237.
    EXPECT_EQ(t.CodigoBarra().Campo.campoLivre, "4321190000000000200543210");

    t.Cedente.ContaBancaria.Banco.Codigo = "999";
    try {
        (void)t.CodigoBarra();
        // Reached only if no exception came. The try block is used instead of EXPECT_THROW because
        // the message is checked too: it must name the bank.
        ADD_FAILURE();
    } catch (const core::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("999"), std::string::npos);
    }
}

TEST(TgbTitulo, GerarPdfWritesTheSlipWhoseBarCodeReadsBackAsTheTypedLine) {
    core::Clock::set([] { return core::encodeDateTime(2025, 2, 12, 9, 30, 15); });
    // The clock is fixed, so the file name is too: the slips go to a temporary
    // folder of this run alone, which no other run of the test can touch.
    char modelo[] = "/tmp/velta-gbtitulo-XXXXXX";
    // mkdtemp writes the final name over the X's, so modelo has to be a writable array and holds
    // the real folder from here on.
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    // Read before TMPDIR is changed, so that it can be put back afterwards.
    const std::string tmpAnterior = io::environment("TMPDIR");
    ::setenv("TMPDIR", modelo, 1);
    // Undoes the clock, the variable and the folder from a destructor, because a failing ASSERT_
    // returns from the test at once and would skip plain code at the end.
    struct Limpa {
        std::string pasta, anterior;
        ~Limpa() {
            core::Clock::set(nullptr);
            if (anterior.empty()) ::unsetenv("TMPDIR");
            else ::setenv("TMPDIR", anterior.c_str(), 1);
            // With an error code remove_all reports a failure instead of throwing, which a
            // destructor must not do.
            std::error_code ec;
            std::filesystem::remove_all(pasta, ec);
        }
    } limpa{modelo, tmpAnterior};
    // Both forms are rendered because the delivery receipt pushes the compensation slip down the
    // page, and its bars must still read there.
    for (bool comprovante : {false, true}) {
        SCOPED_TRACE(comprovante);
        TgbTitulo t = bradesco();
        if (comprovante) t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        std::string arquivo;
        std::vector<std::string> mensagem;
        t.GerarPDF("X", "A", arquivo, mensagem);
        // "Tit", number "2", document "NF1234-1", then the fixed clock as 12022025093015.
        EXPECT_EQ(io::extractFileName(arquivo), "Tit2NF1234-112022025093015.pdf");
        EXPECT_EQ(io::extractFilePath(arquivo), TgbTitulo::PastaPDF());
        struct stat st {};
        ASSERT_EQ(::stat(TgbTitulo::PastaPDF().c_str(), &st), 0);
        // No permission bit may be set for the group or for others.
        EXPECT_EQ(st.st_mode & 077, 0u);
        ASSERT_TRUE(io::isRegularFile(arquivo));
        EXPECT_EQ(mensagem, t.MensagemImpressa());
        EXPECT_EQ(mensagem.back(), "NAO RECEBER APOS 30 DIAS");

        const std::string texto = saida("pdftotext -layout '" + arquivo + "' - 2>/dev/null");
        EXPECT_NE(texto.find("23791.23413 90000.000001 02001.234505 2 10210000012345"), std::string::npos);
        EXPECT_NE(texto.find("NAO RECEBER APOS 30 DIAS"), std::string::npos);
        EXPECT_NE(texto.find("Recibo do Pagador"), std::string::npos);
        // Compares presence with the flag, so the heading must appear in one pass and be absent in
        // the other.
        EXPECT_EQ(texto.find("Comprovante de Entrega") != std::string::npos, comprovante);

        // Drops ".pdf": pdftoppm adds ".png" to the name it is given.
        const std::string png = arquivo.substr(0, arquivo.size() - 4);
        ASSERT_EQ(std::system(("pdftoppm -r 300 -png -singlefile '" + arquivo + "' '" + png + "'").c_str()), 0);
        // Turns every symbology off and then only Interleaved 2 of 5 on, so the result cannot come
        // from another kind of code. Raw output leaves out the type name before the digits.
        std::string lido = saida("zbarimg --quiet --raw -Sdisable -Si25.enable '" + png + ".png'");
        while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r')) lido.pop_back();
        EXPECT_EQ(lido, t.CodigoBarra().Codigo);
        // A second check by another module: the typed line turned back into a bar code must give
        // the digits read from the picture.
        EXPECT_EQ(lido, Pagar::LinhaDigitavelParaCodBarra(t.CodigoBarra().LinhaDigitavel));
        // With the clock fixed both passes use the same names, so the files are removed before the
        // next one.
        io::deleteFile(png + ".png");
        io::deleteFile(arquivo);
    }
}

TEST(TgbTitulo, TheTextOfTheBanksHtmlReceipt) {
    // Each pair is an HTML text and its expected print. Decoded signs stay text: "&lt;b&gt;"
    // prints as "<b>" and is not taken for a tag. Unknown entities and impossible character
    // numbers are kept as typed, while a tag left open at the end is dropped.
    const std::pair<const char*, const char*> casos[] = {
        {"<p>Recibo do <b>Pagador</b></p><p>Pague at&eacute; o vencimento</p>",
         "Recibo do Pagador\nPague até o vencimento"},
        {"<table><tr><td>Banco</td><td>237</td></tr><tr><td>Ag&ecirc;ncia</td></tr></table>", "Banco 237\nAgência"},
        {"Linha um<br>Linha dois<BR/>  Linha   tr&#234;s &#x41;&amp;&lt;b&gt;", "Linha um\nLinha dois\nLinha três A&<b>"},
        {"<style>p { color: red }</style><script>alert(1)</script>Texto", "Texto"},
        {"&naoexiste; &#0; &#99999999; sem fim <b", "&naoexiste; &#0; &#99999999; sem fim"},
        {"", ""},
    };
    for (const auto& [html, texto] : casos) EXPECT_EQ(TextoDoHTML(html), texto) << html;
}

TEST(TgbTitulo, GerarPdfRefusesOtherOperationsAndBanksWithoutLayout) {
    TgbTitulo t = bradesco();
    std::string arquivo;
    std::vector<std::string> mensagem;
    EXPECT_THROW(t.GerarPDF("I", "A", arquivo, mensagem), core::Exception);
    t.Cedente.ContaBancaria.Banco.Codigo = "999";
    EXPECT_THROW(t.GerarPDF("X", "A", arquivo, mensagem), core::Exception);
    // Holds after both refusals, since GerarPDF sets the path only once the file is written.
    EXPECT_TRUE(arquivo.empty());
}

} // namespace
