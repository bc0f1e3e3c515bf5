/*
 * Runs the report outputs end to end: the tests build small reports in memory, send them through
 * the export, print, save, archive and picture functions, and inspect what comes out. PDF files
 * are read back by poppler's command-line tools in child processes, pictures by QImage, and plain
 * text as strings. The fixture gives each test a temporary folder and a fixed clock, so paths and
 * printed dates are predictable. The preview handler, the archive folder and the printer folder's
 * environment variable belong to the whole process, so the tests that set them also clear them.
 */
#include "report/output.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/errors.h"
#include "report/test_support.h"

namespace report {
namespace {

using ::testing::HasSubstr;
using testing::Listing;

// Runs a poppler tool on a file and returns its standard output.
std::string runTool(const char* program, QStringList args) {
    QProcess p;
    p.start(QString::fromUtf8(program), args);
    // The exit code and the output are complete only after this wait, which also fails when the
    // program cannot start. EXPECT is used because ASSERT cannot return from a function with a
    // result; after a failure the caller goes on with whatever text arrived.
    EXPECT_TRUE(p.waitForFinished(30000)) << program;
    EXPECT_EQ(p.exitCode(), 0) << program << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// `-layout` keeps the texts of a row on one line, UTF-8 lets accents compare equal to the literals
// here, and the final "-" sends the text to standard output, where runTool collects it.
std::string pdfText(const std::string& path) {
    return runTool(PDFTOTEXT_PROGRAM, {"-layout", "-enc", "UTF-8", QString::fromStdString(path), "-"});
}

// Base of the tests: a folder and a clock of their own for each one, since gtest builds a new
// fixture object per test.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Reports prepared in a test print this moment as their issue time, "05/03/2024 09:15:00".
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 5, 9, 15, 0); });
    }
    // The clock is not part of the fixture object, so without this the fixed time would reach the
    // tests that run next.
    void TearDown() override { core::Clock::set(nullptr); }
    // Only joins the name to the temporary folder; nothing is created on disk.
    std::string file(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

    // Removes the folder and its files when the test ends, so no path from file() may be used
    // after that.
    QTemporaryDir dir_;
};

// Both writers must pass the same checks, read by tools that share no code with either of them.
TEST_F(Outputs, PdfHoldsTheTextsWithAccentsAndEmbedsItsFonts) {
    // Qt's PDF engine and the engine's own writer.
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own writer" : "Qt");
        Listing l(120);
        l.title->caption = "Relação Inconsistências Contabilização";
        Document doc = l.report.prepare();
        const std::string path = file("listagem.pdf");
        PdfOptions options;
        options.ownWriter = own;
        exportPdf(doc, path, options);

        const std::string text = pdfText(path);
        EXPECT_THAT(text, HasSubstr("Relação Inconsistências Contabilização"));
        EXPECT_THAT(text, HasSubstr("Código"));
        EXPECT_THAT(text, HasSubstr("Fornecedor 120 – ação"));
        // The amount of row n is 1000 + n × 0.50: row 1 shows 1.000,50 and row 120 shows 1.060,00,
        // so this looks for the value of the last row.
        EXPECT_THAT(text, HasSubstr("1.060,00"));
        EXPECT_THAT(text, HasSubstr("Emissão:"));
        EXPECT_THAT(text, HasSubstr("05/03/2024 09:15:00"));
        for (int p = 1; p <= doc.pageCount(); ++p) EXPECT_THAT(text, HasSubstr("Página:")) << p;
        // pdftotext separates pages by form feeds: the footer number of each page is on its page.
        std::vector<std::string> pages;
        std::size_t start = 0;
        // Each page ends with a form feed, the last one too, so the loop collects them all and
        // drops the empty rest: "A\fB\f" gives "A" and "B".
        for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
            pages.push_back(text.substr(start, ff - start));
        ASSERT_EQ(int(pages.size()), doc.pageCount());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string number = "Página:";
            // The last label on the page is the footer's. Searching only from there keeps digits
            // in the rows above from passing as the page number.
            const auto at = pages[i].rfind(number);
            // Must stop the test here: substr would throw if given npos.
            ASSERT_NE(at, std::string::npos);
            EXPECT_THAT(pages[i].substr(at), HasSubstr(std::to_string(i + 1)));
        }

        const std::string info = runTool(PDFINFO_PROGRAM, {QString::fromStdString(path)});
        // pdfinfo pads its labels to a fixed column, so the run of spaces is part of the text to
        // match.
        EXPECT_THAT(info, HasSubstr("Pages:           " + std::to_string(doc.pageCount())));
        // A4 is 210 × 297 mm; at 72 points per inch that is 595.3 × 841.9, shown rounded.
        EXPECT_THAT(info, HasSubstr("595 x 842 pts (A4)"));
        const std::string fonts = runTool(PDFFONTS_PROGRAM, {QString::fromStdString(path)});
        EXPECT_THAT(fonts, HasSubstr("DejaVuSans-Bold"));
        // Every font embedded: the "emb" column (the fourth from the right) says yes.
        std::istringstream lines(fonts);
        std::string line;
        int fontCount = 0;
        for (int n = 0; std::getline(lines, line); ++n) {
            // The first two lines are the column titles and the dashes under them.
            if (n < 2 || line.empty()) continue;
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            ASSERT_GE(w.size(), 6u) << line;
            // Counted from the right because a font type may be two words, such as "CID TrueType".
            // The last words are emb, sub, uni and the object ID, which is itself two words
            // (number and generation), so emb is the fifth word from the end.
            EXPECT_EQ(w[w.size() - 5], "yes") << line;
            ++fontCount;
        }
        // An empty table would pass the loop without one check; the listing uses at least a
        // regular and a bold face.
        EXPECT_GE(fontCount, 2);
    }
}

// A page of every kind of item the own writer draws: texts of three faces and
// two colours (one clipped at its frame, one right-aligned), a silver band, a
// frame, lines, a filled rectangle, a rounded one, an ellipse and a bar code
// with its text.
Document pageOfEveryItem() {
    Listing l(30);
    // Brings in the third face, the oblique one, which the font check of the comparison test
    // expects.
    l.title->font.italic = true;
    Band& summary = l.report.summary();
    // Leaves room for the lowest item, the bar code, which ends at 90 + 60 = 150.
    summary.height = 260;
    auto& clipped = summary.add<Label>("Cortado");
    clipped.caption = "Um texto longo demais para a sua caixa, que a corta na borda";
    clipped.width = 120;
    clipped.height = 15;
    // The frame makes the edge visible at which the long text has to be cut.
    clipped.frame = Frame::all();
    auto& red = summary.add<Label>("Vermelho");
    red.caption = "Total: 1.234,56";
    red.font.color = colors::red;
    red.font.bold = true;
    red.font.size = 12;
    red.alignment = Alignment::Right;
    red.left = 400;
    red.width = 200;
    red.height = 20;
    // Adds a shape in the common row at top 30 and returns a reference to the item in the band, so
    // each call below can set the one property that differs.
    auto shape = [&](ShapeKind kind, double left, double width) -> Shape& {
        auto& s = summary.add<Shape>();
        s.shape = kind;
        s.left = left;
        s.top = 30;
        s.width = width;
        s.height = 40;
        return s;
    };
    shape(ShapeKind::Rectangle, 0, 80).brush = colors::blue;
    shape(ShapeKind::RoundRect, 100, 80).penWidth = 2;
    shape(ShapeKind::Ellipse, 200, 80).brush = colors::silver;
    shape(ShapeKind::VerticalLine, 300, 4);
    auto& code = summary.add<Barcode>("Codigo");
    code.symbology = BarcodeType::Interleaved2of5;
    // Interleaved 2 of 5 encodes digits in pairs, so the data needs an even number of them.
    code.data = "23792102100000123451234190000000000200123450";
    code.showText = true;
    code.top = 90;
    code.width = 500;
    code.height = 60;
    return l.report.prepare();
}

// Reads from pdfinfo's output which program wrote the file, the way these tests tell the own
// writer from Qt. Returns an empty string when there is no such line.
std::string pdfProducer(const std::string& info) {
    const auto at = info.find("Producer:");
    if (at == std::string::npos) return {};
    const auto end = info.find('\n', at);
    // The label has 9 characters, so the value starts at `at + 9`; the padding before it goes
    // next. Without a final line break `end` is npos, and substr then takes the rest of the text.
    std::string p = info.substr(at + 9, end - at - 9);
    p.erase(0, p.find_first_not_of(' '));
    return p;
}

// The pages of a PDF as pictures (pdftoppm), one a page.
std::vector<QImage> pdfPages(const std::string& pdf, int pages, const std::string& prefix) {
    // At 60 dpi an A4 page is only about 496 × 702 pixels, enough to compare layout and cheap to
    // walk pixel by pixel.
    runTool(PDFTOPPM_PROGRAM, {"-r", "60", "-gray", "-png", QString::fromStdString(pdf),
                               QString::fromStdString(prefix)});
    std::vector<QImage> out;
    for (int p = 1; p <= pages; ++p) {
        QImage img(QString::fromStdString(prefix + "-" + std::to_string(p) + ".png"));
        // pdftoppm pads the number to the width of the page count: page 1 of 12 is "-01", page 1
        // of 9 is "-1".
        if (img.isNull()) img.load(QString::fromStdString(prefix + "-0" + std::to_string(p) + ".png"));
        // One byte per pixel, so the caller can read scan lines as plain grey values. A page that
        // did not load stays a null image for the caller to detect.
        out.push_back(img.convertToFormat(QImage::Format_Grayscale8));
    }
    return out;
}

TEST_F(Outputs, TheOwnWriterDrawsThePagesQtDraws) {
    const Document doc = pageOfEveryItem();
    ASSERT_GE(doc.pageCount(), 1);
    const std::string qt = file("qt.pdf"), own = file("own.pdf");
    exportPdf(doc, qt);
    PdfOptions options;
    options.ownWriter = true;
    exportPdf(doc, own, options);
    // The file is the engine's own, not left to Qt.
    EXPECT_EQ(pdfProducer(runTool(PDFINFO_PROGRAM, {QString::fromStdString(own)})), "Velta");
    const std::string fonts = runTool(PDFFONTS_PROGRAM, {QString::fromStdString(own)});
    // An embedded subset has a tag and a plus sign before its name. The space after the name keeps
    // "DejaVuSans" from matching the bold or oblique face.
    for (const char* face : {"+DejaVuSans ", "+DejaVuSans-Bold ", "+DejaVuSans-Oblique "})
        EXPECT_THAT(fonts, HasSubstr(face)) << fonts;
    EXPECT_THAT(pdfText(own), HasSubstr("Total: 1.234,56"));

    // The two prefixes differ so that the second set of pictures does not overwrite the first.
    const std::vector<QImage> a = pdfPages(qt, doc.pageCount(), file("qt")),
                              b = pdfPages(own, doc.pageCount(), file("own"));
    for (int p = 0; p < doc.pageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        ASSERT_FALSE(a[p].isNull());
        // Also catches a page missing from the own writer's file, since a null image measures 0 ×
        // 0.
        ASSERT_EQ(a[p].size(), b[p].size());
        long ink = 0, differ = 0;
        for (int y = 0; y < a[p].height(); ++y) {
            const uchar* ra = a[p].constScanLine(y);
            const uchar* rb = b[p].constScanLine(y);
            for (int x = 0; x < a[p].width(); ++x) {
                // Ink is counted on Qt's page alone, which serves as the reference.
                if (ra[x] < 128) ++ink;
                // Smoothed edges differ a little between the writers, so only a gap of more than
                // 96 of the 255 grey levels counts as a difference.
                if (std::abs(int(ra[x]) - int(rb[x])) > 96) ++differ;
            }
        }
        EXPECT_GT(ink, 2000) << "the page shows its content";
        // Fewer than one differing pixel per hundred dark ones: with 5000 dark pixels, at most 49
        // may differ. The minimum of ink above keeps this limit from shrinking to nothing.
        EXPECT_LT(differ, ink / 100) << "of " << ink << " dark pixels";
    }
}

// One item the own writer cannot draw sends the whole document to Qt, and its content must still
// arrive.
TEST_F(Outputs, TheOwnWriterLeavesToQtWhatItCannotDraw) {
    PdfOptions options;
    options.ownWriter = true;
    // Texts that are not one glyph a character, each in a listing of its own:
    // a symbol outside the ranges drawn one glyph each, a combining accent,
    // a script written right to left, a broken UTF-8 sequence.
    const std::pair<const char*, const char*> casos[] = {
        {"Relatório ☃", "Relatório ☃"},
        {"Relato\xCC\x81rio", "Relat"},
        {"Relatório \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "Relatório"},
        {"Relatório \xC3", "Relatório"},
    };
    // `shown` is what must come back from the PDF: the whole caption for the symbol, and for the
    // others only the part before the unusual characters.
    for (const auto& [caption, shown] : casos) {
        SCOPED_TRACE(caption);
        Listing l(3);
        l.title->caption = caption;
        const std::string path = file("texto.pdf");
        exportPdf(l.report.prepare(), path, options);
        // A substring, because Qt adds its version to the producer name.
        EXPECT_THAT(pdfProducer(runTool(PDFINFO_PROGRAM, {QString::fromStdString(path)})), HasSubstr("Qt"));
        EXPECT_THAT(pdfText(path), HasSubstr(shown));
        EXPECT_THAT(pdfText(path), HasSubstr("Fornecedor 3 – ação"));
    }

    Report r;
    auto& rich = r.detail().add<RichText>("Rico");
    rich.add("Atenção: ", Font{}).add("vencido", Font{});
    rich.width = 300;
    // Takes the in-memory path, so the same fallback is covered there too.
    const std::vector<std::uint8_t> bytes = renderPdf(r.prepare(), options);
    const std::string rico = file("rico.pdf");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before pdfinfo opens it.
    std::ofstream(rico, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_THAT(pdfProducer(runTool(PDFINFO_PROGRAM, {QString::fromStdString(rico)})), HasSubstr("Qt"));
    // The two runs are separate pieces of text, and `-layout` may put more than one space between
    // them.
    EXPECT_THAT(pdfText(rico), ::testing::ContainsRegex("Atenção: +vencido"));
}

TEST_F(Outputs, LandscapePageIsWiderThanHigh) {
    Listing l(5);
    l.report.page.orientation = Orientation::Landscape;
    const std::string path = file("paisagem.pdf");
    exportPdf(l.report.prepare(), path);
    EXPECT_THAT(runTool(PDFINFO_PROGRAM, {QString::fromStdString(path)}), HasSubstr("842 x 595 pts (A4)"));
}

TEST_F(Outputs, PrinterOutputGoesToTheFileWithTheChosenPages) {
    Listing l(200);
    Document doc = l.report.prepare();
    ASSERT_GE(doc.pageCount(), 3);
    PrintOptions o;
    o.outputFile = file("impressora.pdf");
    // Both ends are included: pages 2 to 3 make the two pages expected below.
    o.fromPage = 2;
    o.toPage = 3;
    printDocument(doc, o);
    EXPECT_THAT(runTool(PDFINFO_PROGRAM, {QString::fromStdString(o.outputFile)}), HasSubstr("Pages:           2"));
    const std::string text = pdfText(o.outputFile);
    EXPECT_THAT(text, HasSubstr("Título do Relatório"));
    // The first row stands on page 1, which was not chosen. The dash matters: "Fornecedor 1" alone
    // would also match rows 10 to 19 and 100 to 199.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Fornecedor 1 –")));
}

TEST_F(Outputs, ReportPrintDispatchesByDevice) {
    Listing l(3);
    l.report.device = OutputDevice::PdfFile;
    l.report.outputFileName = file("dispositivo.pdf");
    l.report.print();
    EXPECT_THAT(pdfText(l.report.outputFileName), HasSubstr("Fornecedor 3"));

    l.report.device = OutputDevice::Printer;
    // With a file name set, the printer device writes a PDF too, so this needs no print queue.
    l.report.outputFileName = file("fila.pdf");
    l.report.print();
    EXPECT_THAT(pdfText(l.report.outputFileName), HasSubstr("Fornecedor 2"));

    l.report.device = OutputDevice::Screen;
    // Without a handler there is nothing to show the preview, and print() must throw rather than
    // do nothing.
    setPreviewHandler(nullptr);
    EXPECT_THROW(l.report.print(), core::Exception);
    int shown = 0;
    setPreviewHandler([&](Report&, Document& doc) { shown = doc.pageCount(); });
    l.report.print();
    EXPECT_EQ(shown, 1);
    // The handler holds a reference to the local `shown`, so it must be gone before this test
    // returns.
    setPreviewHandler(nullptr);
}

TEST_F(Outputs, SaveDocumentWritesEachFileFormat) {
    Listing l(200);
    Document doc = l.report.prepare();
    ASSERT_GE(doc.pageCount(), 2);
    saveDocument(doc, file("arquivo.pdf"), FileFormat::Pdf);
    EXPECT_THAT(pdfText(file("arquivo.pdf")), HasSubstr("Fornecedor 3"));
    saveDocument(doc, file("arquivo.txt"), FileFormat::Text);
    std::ifstream txt(file("arquivo.txt"));
    const std::string texto((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto, toText(doc));
    // Pictures: one per page, named after the file.
    saveDocument(doc, file("paginas.png"), FileFormat::Png);
    // The extension is taken off before the number is added: "paginas.png" becomes
    // "paginas-1.png", "paginas-2.png" and so on.
    for (int i = 1; i <= doc.pageCount(); ++i)
        EXPECT_FALSE(QImage(QString::fromStdString(file("paginas-" + std::to_string(i) + ".png"))).isNull()) << i;
    Listing um(1);
    saveDocument(um.report.prepare(), file("uma.png"), FileFormat::Png);
    EXPECT_FALSE(QImage(QString::fromStdString(file("uma.png"))).isNull()) << "one page: the file itself";
    EXPECT_THROW(saveDocument(doc, "/nonexistent-dir/x.txt", FileFormat::Text), core::Exception);

    struct Caso {
        FileFormat formato;
        const char* nome;
        const char* extensao;
    };
    for (const Caso& c : {Caso{FileFormat::Pdf, "PDF", ".pdf"}, Caso{FileFormat::Png, "PNG", ".png"},
                          Caso{FileFormat::Text, "TXT", ".txt"}}) {
        EXPECT_EQ(fileFormatName(c.formato), c.nome);
        EXPECT_EQ(fileExtension(c.formato), c.extensao);
    }
    EXPECT_EQ(PrintDialogOptions{}.defaultFileFormat, FileFormat::Pdf);
}

// Covers the file names the archive makes up and those it is given.
TEST_F(Outputs, TheArchiveKeepsEachCopyUnderANameOfItsOwn) {
    setArchiveFolder(file("arquivo/relatorios"));
    Listing l(3);
    Document doc = l.report.prepare();
    // The slash and the space both become underscores in the file name.
    doc.title = "Recibo/Pagamento 1";
    // Seven seconds after the fixture's clock, so the name shows which time it uses: 091507 is the
    // document's own, 091500 would be the clock's.
    doc.printedAt = core::encodeDateTime(2024, 3, 5, 9, 15, 7);
    const std::string primeiro = archiveDocument(doc);
    // Same title and same second as the first copy, so only the added "-2" keeps them apart.
    const std::string segundo = archiveDocument(doc);
    EXPECT_EQ(primeiro, file("arquivo/relatorios/Recibo_Pagamento_1_20240305_091507.pdf"))
        << "the folder is made, the title's slash does not reach the path";
    EXPECT_EQ(segundo, file("arquivo/relatorios/Recibo_Pagamento_1_20240305_091507-2.pdf")) << "no copy overwrites another";
    EXPECT_THAT(pdfText(segundo), HasSubstr("Fornecedor 3"));
    // A name of the report's own, inside the folder unless it is absolute.
    EXPECT_EQ(archiveDocument(doc, "recibos/maio.pdf"), file("arquivo/relatorios/recibos/maio.pdf"));
    EXPECT_EQ(archiveDocument(doc, file("fora.pdf")), file("fora.pdf"));
    // An empty folder means unset. It brings back the default, whose beginning depends on the
    // user's environment, so only its ending is checked.
    setArchiveFolder({});
    EXPECT_THAT(archiveFolder(), ::testing::EndsWith("velta/archive"));
}

TEST_F(Outputs, UnwritablePathIsAClearError) {
    Listing l(1);
    Document doc = l.report.prepare();
    // Caught by hand instead of with EXPECT_THROW because the message must name the path.
    try {
        exportPdf(doc, "/nonexistent-dir/x.pdf");
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent-dir/x.pdf"));
    }
    // Page indexes count from 0 and one row does not fill six pages, so index 5 is out of range.
    EXPECT_THROW(exportPng(doc, 5, file("x.png")), core::Exception);
    PrintOptions o;
    o.printerName = "fila-que-nao-existe";
    // The user reads the failures of printing in Portuguese.
    try {
        printDocument(doc, o);
        // Unlike FAIL, this does not leave the test, so the check below still runs.
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_STREQ(e.what(), "A impressora \"fila-que-nao-existe\" não está instalada");
    }
    // Only where there is no queue: elsewhere an empty name would send a real job to the default
    // printer. The variable is cleared as well, since its folder would accept the job.
    if (defaultPrinterName().empty()) {
        o.printerName.clear();
        ::unsetenv("VELTA_IMPRESSORA_PASTA");
        try {
            printDocument(doc, o);
            ADD_FAILURE() << "no error";
        } catch (const core::Exception& e) {
            EXPECT_STREQ(e.what(), "Não há nenhuma impressora instalada");
        }
    }
}

// On a machine without print queues the folder of VELTA_IMPRESSORA_PASTA
// takes the default printer's jobs, one new PDF each, named after the job
// and never outside the folder.
TEST_F(Outputs, TheFilePrinterWritesEachJobAsANewPdfInItsFolder) {
    const std::string pasta = file("impressora");
    const struct {
        const char* job;
        const char* inicio;   // of the file's name
    } casos[] = {{"Termo de Compromisso", "Termo_de_Compromisso-"},
                 {"../../etc/passwd", "______etc_passwd-"},
                 {"", "impressao-"},
                 {"Nota Fiscal nº 41001", "Nota_Fiscal_n___41001-"}};
    // Dots, slashes and spaces become underscores one by one, so "../../" turns into six. A
    // character outside ASCII gives one per byte: "º" has two, which with the space after it makes
    // the three in "n___41001". An empty job name falls back to "impressao".
    for (const auto& c : casos) {
        SCOPED_TRACE(c.job);
        const std::filesystem::path a = filePrinterJob(pasta, c.job);
        EXPECT_EQ(a.parent_path(), std::filesystem::path(pasta));
        // rfind limited to position 0 tests for a prefix. What follows the dash is left open.
        EXPECT_EQ(a.filename().string().rfind(c.inicio, 0), 0u) << a;
        EXPECT_EQ(a.extension(), ".pdf");
    }
    // Placed after the name checks, which need no printer. From here on a job would go to the real
    // queue.
    if (!defaultPrinterName().empty()) GTEST_SKIP() << "this machine has a print queue";
    Listing l(3);
    const Document doc = l.report.prepare();
    ::setenv("VELTA_IMPRESSORA_PASTA", pasta.c_str(), 1);
    PrintOptions o;
    o.jobName = "Termo de Compromisso";
    printDocument(doc, o);
    // The same job name again: it has to end in a second file and not replace the first.
    printDocument(doc, o);
    ::unsetenv("VELTA_IMPRESSORA_PASTA");
    std::vector<std::string> arquivos;
    for (const auto& e : std::filesystem::directory_iterator(pasta)) {
        arquivos.push_back(e.path().filename().string());
        std::ifstream f(e.path(), std::ios::binary);
        // Five zeroed bytes for the four that are read leave a terminator, so even a shorter file
        // gives a valid string to compare.
        char cabeca[5] = {};
        f.read(cabeca, 4);
        EXPECT_STREQ(cabeca, "%PDF") << e.path();
    }
    ASSERT_EQ(arquivos.size(), 2u) << "the second job overwrote the first";
    for (const std::string& a : arquivos) EXPECT_EQ(a.rfind("Termo_de_Compromisso-", 0), 0u) << a;
}

TEST_F(Outputs, PngOfAPageHasTheSheetSizeAndShowsItsContent) {
    Listing l(10);
    Document doc = l.report.prepare();
    const std::string path = file("pagina.png");
    exportPng(doc, 0, path, 96);
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    // 210 / 25.4 × 96 = 793.7 and 297 / 25.4 × 96 = 1122.5, each rounded to whole pixels.
    EXPECT_EQ(img.width(), 794);    // 210 mm at 96 dpi
    EXPECT_EQ(img.height(), 1123);  // 297 mm
    // The silver column header band is drawn just below the page header.
    const int y = int(mmToUnits(10) + l.report.pageHeader().height + 2);
    // The mask drops the alpha byte of the ARGB value and leaves the colour.
    EXPECT_EQ(img.pixel(int(mmToUnits(10)) + 300, y) & 0xFFFFFF, 0xC0C0C0u);
    // The margin stays white.
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);

    PageBitmap big = renderPage(doc, 0, 192);
    // 210 / 25.4 × 192 = 1587.4, so the width comes from the sheet and is not twice the rounded
    // 794.
    EXPECT_EQ(big.width, 1587);
    EXPECT_EQ(renderPagePng(doc, 0).size() > 1000, true);
    EXPECT_EQ(exportPngPages(doc, file("todas")).size(), std::size_t(doc.pageCount()));
}

TEST_F(Outputs, ImageAndRichTextAreDrawn) {
    // A red picture made by the engine itself: render a page filled red to PNG.
    Report picture;
    picture.page.paper = PaperSize::Custom;
    picture.page.paperWidth = picture.page.paperHeight = 20;
    picture.page.leftMargin = picture.page.rightMargin = picture.page.topMargin = picture.page.bottomMargin = 0;
    auto& fill = picture.detail().add<Shape>();
    fill.shape = ShapeKind::Rectangle;
    // Larger than the sheet, whose 20 mm are about 76 pixels at 96 dpi, so the red reaches every
    // edge.
    fill.width = fill.height = 100;
    fill.brush = colors::red;
    fill.penWidth = 0;
    const auto png = renderPagePng(picture.prepare(), 0);

    Report r;
    auto& logo = r.pageHeader().add<Image>("Logo");
    logo.setPicture(core::Bytes(png.begin(), png.end()));
    logo.width = 100;
    logo.height = 50;
    auto& rich = r.detail().add<RichText>("Rico");
    Font blue;
    blue.color = colors::blue;
    blue.size = 20;
    blue.bold = true;
    rich.add("Atenção: ", Font{}).add("vencido", blue);
    rich.width = 300;
    rich.autoStretch = true;
    r.pageHeader().height = 60;
    Document doc = r.prepare();
    PageBitmap bmp = renderPage(doc, 0, 96);
    const int m = int(mmToUnits(10));
    // The middle of the logo, which is 100 × 50 and starts at the margin.
    EXPECT_EQ(bmp.pixel(m + 50, m + 25) & 0xFFFFFF, 0xFF0000u);
    int bluePixels = 0;
    // The page header is 60 high, so the rich text starts at m + 60. The search covers its width
    // of 300 and counts pure blue only; smoothed edge pixels have other colours.
    for (int y = m + 60; y < m + 100; ++y)
        for (int x = m; x < m + 300; ++x)
            if ((bmp.pixel(x, y) & 0xFFFFFF) == 0x0000FF) ++bluePixels;
    EXPECT_GT(bluePixels, 20);
    // autoStretch has to enlarge the item itself on the prepared page, not just draw past its box.
    EXPECT_GT(doc.pages[0].findByName("Rico")->rect.height, 17);
    const std::string pdf = file("rico.pdf");
    exportPdf(doc, pdf);
    EXPECT_THAT(pdfText(pdf), ::testing::ContainsRegex("Atenção: +vencido"));
}

TEST_F(Outputs, TextExportListsRowsInReadingOrder) {
    Listing l(2);
    const std::string text = toText(l.report.prepare());
    // One continuous string, so it also proves that nothing stands between the title, the column
    // heads and the rows, and that each row reads from left to right.
    EXPECT_THAT(text, HasSubstr("=== page 1/1 ===\nTítulo do Relatório\nCódigo | Nome | Valor | Data\n"
                                "1 | Fornecedor 1 – ação | 1.000,50 | 02/01/2024\n"
                                "2 | Fornecedor 2 – ação | 1.001,00 | 03/01/2024\n"));
    EXPECT_THAT(text, HasSubstr("VELTA - Sistemas Corporativos | Emissão: | 05/03/2024 09:15:00 | Página: | 1\n"));
}

} // namespace
} // namespace report
