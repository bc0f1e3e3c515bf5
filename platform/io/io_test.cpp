/*
 * Exercises the io library against the real system: path splitting, files and folders, child
 * processes, PDF merging and XLSX writing. Tests built on the fixture work in a temporary folder
 * of their own, and much of the output is read back by other means: plain streams for files, an
 * external text extractor for PDFs, a small reader for workbooks. Child programs are shell scripts
 * the tests write, which record their arguments in a file. Some tests change state of the whole
 * process (environment variables, current folder, desktop programs) and reset it by hand before
 * they end, so the order of those steps matters.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/datetime.h"
#include "core/errors.h"
#include "io/files.h"
#include "io/pdf.h"
#include "io/process.h"
#include "io/testing/xlsx_reader.h"
#include "io/xlsx.h"

namespace fs = std::filesystem;

namespace {

// Gives a test a fresh folder, removed again afterwards. The folder is kept in a field, not
// computed anew, so TearDown still finds it when the test has changed TMPDIR.
class IoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs apart: process 4242 running
        // FilesAndSizes gets "velta-io-4242-FilesAndSizes".
        dir = fs::temp_directory_path() / ("velta-io-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an aborted run could bear the same
        // name; its files would upset tests that expect a name to be free.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

// A one-page PDF showing `text` in Helvetica.
void makePdf(const std::string& file, const std::string& text) {
    QPDF pdf;
    pdf.emptyPDF();
    // The font is reached through the name /F1, which ties this object to the resources dictionary
    // below and to the Tf operator in the content stream.
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    // The text goes into a PDF literal string as it stands, so callers pass plain ASCII without
    // parentheses or backslashes. The position counts in points from the bottom left corner: on a
    // page 792 high, 720 is 72 points, one inch, below the top edge.
    auto content = QPDFObjectHandle::newStream(&pdf, "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET\n");
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Contents", content);
    page.replaceKey("/Resources", resources);
    // With false the page is appended after the existing ones; here the document is still empty.
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter w(pdf, file.c_str());
    w.write();
}

// Reads the raw bytes without going through the io library. A missing file gives an empty string,
// so a comparison with the expected text fails instead of throwing.
std::string readText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Extracts the text with the external program into a file beside the PDF, then reads that. A
// failed run is recorded as a test failure but does not stop the test, which goes on with whatever
// the file holds.
std::string pdfText(const std::string& pdf) {
    std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess(PDFTOTEXT_PROGRAM, {"-layout", pdf, txt}), 0);
    return readText(txt);
}

// Waits (a bounded number of rounds) for a file a detached program writes.
bool waitForFile(const std::string& file) {
    // 500 rounds of 20 ms bound the wait at about 10 seconds of sleeping.
    for (int i = 0; i < 500; ++i) {
        if (io::fileSize(file) > 0) {
            // A size above zero shows that writing has begun, not that it is over; one more pause
            // gives the writer time to finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// ------------------------------------------------------------------ paths

TEST(IoPaths, PartsOfPaths) {
    // One path with its expected parts. The cases pin down that both slash and backslash separate,
    // that the folder keeps its final separator, that the extension starts at the last dot of the
    // file name, and that a dot in a folder name does not count as one.
    struct Case { const char* path; const char* name; const char* folder; const char* ext; };
    const Case cases[] = {
        {"/tmp/a/b.pdf", "b.pdf", "/tmp/a/", ".pdf"},
        {"C:\\Temp\\Nota.Fiscal.XLSX", "Nota.Fiscal.XLSX", "C:\\Temp\\", ".XLSX"},
        {"semextensao", "semextensao", "", ""},
        {"/pasta.com.ponto/arquivo", "arquivo", "/pasta.com.ponto/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(io::extractFileName(c.path), c.name);
        EXPECT_EQ(io::extractFilePath(c.path), c.folder);
        EXPECT_EQ(io::extractFileExt(c.path), c.ext);
    }
    // Joining leaves exactly one separator, whether both sides bring one or neither of them does.
    EXPECT_EQ(io::joinPath("/tmp/", "/x.pdf"), "/tmp/x.pdf");
    EXPECT_EQ(io::joinPath("/tmp", "x.pdf"), "/tmp/x.pdf");
}

TEST_F(IoTest, FilesAndSizes) {
    // The bytes 0 and 255 show that content is handled by length, not as text that ends at a zero
    // byte.
    io::writeFile(path("a.bin"), core::Bytes{1, 2, 3, 0, 255});
    EXPECT_TRUE(io::isRegularFile(path("a.bin")));
    EXPECT_EQ(io::fileSize(path("a.bin")), 5);
    EXPECT_EQ(io::readFile(path("a.bin")), (core::Bytes{1, 2, 3, 0, 255}));
    // A folder is not a regular file, a missing file has no size.
    EXPECT_FALSE(io::isRegularFile(dir.string()));
    EXPECT_TRUE(io::exists(dir.string()));
    EXPECT_EQ(io::fileSize(dir.string()), -1);
    EXPECT_EQ(io::fileSize(path("nada")), -1);
    EXPECT_THROW(io::readFile(path("nada")), core::Exception);

    // Copy keeps an existing target when asked to.
    io::writeFile(path("b.bin"), std::string_view("outro"));
    // The third argument true means an existing target is kept, and the result tells whether a
    // copy was made.
    EXPECT_FALSE(io::copyFile(path("a.bin"), path("b.bin"), true));
    EXPECT_EQ(readText(path("b.bin")), "outro");
    EXPECT_TRUE(io::copyFile(path("a.bin"), path("b.bin"), false));
    EXPECT_EQ(io::fileSize(path("b.bin")), 5);
    EXPECT_TRUE(io::forceDirectories(path("x/y/z")));
    EXPECT_TRUE(io::isDirectory(path("x/y/z")));
}

TEST_F(IoTest, FoldersFollowTheEnvironment) {
    // An empty result is taken below to mean that the variable was not set, and decides between
    // unsetting it and putting the old value back.
    std::string old = io::environment("TMPDIR");
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(io::tempFolder(), dir.string() + "/");
    // A TMPDIR naming a folder that does not exist is passed over in favour of "/tmp/".
    setenv("TMPDIR", path("nao-existe").c_str(), 1);
    EXPECT_EQ(io::tempFolder(), "/tmp/");
    if (old.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old.c_str(), 1);

    setenv("VELTA_COMMON_DATA", "/srv/velta", 1);
    EXPECT_EQ(io::commonDataFolder(), "/srv/velta");
    EXPECT_EQ(io::specialFolder(io::CSIDL_COMMON_APPDATA), "/srv/velta");
    unsetenv("VELTA_COMMON_DATA");
    EXPECT_EQ(io::specialFolder(io::CSIDL_SYSTEM), io::systemFolder());
    // An identifier the library does not know gives an empty path, not an exception.
    EXPECT_EQ(io::specialFolder(0x7777), "");
    EXPECT_FALSE(io::computerName().empty());
}

// ------------------------------------------------------------------ processes

TEST_F(IoTest, ArgumentsReachTheProgramUnchanged) {
    // Blanks, quotes and shell characters are plain characters of one argument.
    std::string script = path("eco.sh");
    // Prints each argument in brackets on its own line, so a split or expanded argument would
    // show. The output path travels in the variable SAIDA, which the child inherits.
    io::writeFile(script, std::string_view("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$SAIDA\"\n"));
    chmod(script.c_str(), 0700);
    setenv("SAIDA", path("saida.txt").c_str(), 1);
    // The call returns after the script has ended, so its output can be read at once. Had a shell
    // seen these arguments, "a b" would have become two and "$(id)" the output of a command.
    EXPECT_EQ(io::runProcess(script, {"a b", "x; rm -rf /", "$(id)", "'q'"}), 0);
    EXPECT_EQ(readText(path("saida.txt")), "[a b]\n[x; rm -rf /]\n[$(id)]\n['q']\n");
    unsetenv("SAIDA");

    // A bare name is looked up in PATH, and the program's own exit code comes back.
    EXPECT_EQ(io::runProcess("false", {}), 1);
    // A program that cannot be started is an exception here, while the detached variant below
    // reports it with false.
    EXPECT_THROW(io::startProcess(path("nao-existe"), {}), core::Exception);
    EXPECT_FALSE(io::startDetached(path("nao-existe"), {}));
}

TEST_F(IoTest, DesktopProgramsGetAbsoluteRegularFiles) {
    std::string script = path("abre.sh");
    std::string out = path("aberto.txt");
    // Writes to a side file and renames it, so that waitForFile does not see the output half
    // written. The "|" after each argument marks where it ends.
    io::writeFile(script, std::string_view("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".tmp\" && mv \"" + out +
                                           ".tmp\" \"" + out + "\"\n"));
    chmod(script.c_str(), 0700);
    // The setting is shared by the whole process, so the earlier one is kept and put back at the
    // end.
    io::DesktopPrograms saved = io::desktopPrograms();
    io::DesktopPrograms p;
    p.open = script;
    p.print = script;
    p.spreadsheet = script;
    p.spreadsheetArgs = {"--calc"};
    io::setDesktopPrograms(p);

    io::writeFile(path("-r doc.pdf"), std::string_view("%PDF"));
    // Needed for the relative name below to resolve to the file just written.
    fs::current_path(dir);
    // A relative name that looks like an option goes out as an absolute path.
    EXPECT_TRUE(io::openDocument("-r doc.pdf"));
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(readText(out), path("-r doc.pdf") + "|");
    // Without this, the next waitForFile would succeed at once on the output of the previous call.
    fs::remove(out);

    EXPECT_TRUE(io::openSpreadsheet(path("-r doc.pdf")));
    ASSERT_TRUE(waitForFile(out));
    // The configured arguments come before the document.
    EXPECT_EQ(readText(out), "--calc|" + path("-r doc.pdf") + "|");

    // Missing files and folders are not handed over.
    EXPECT_FALSE(io::openDocument(path("nada.pdf")));
    EXPECT_FALSE(io::printDocument(dir.string()));
    // The document exists this time, so the false result comes from the print program that cannot
    // be started.
    p.print = path("nao-existe");
    io::setDesktopPrograms(p);
    EXPECT_FALSE(io::printDocument(path("-r doc.pdf")));
    io::setDesktopPrograms(saved);
    // Leaves the test's folder before TearDown deletes it; otherwise the process would be left in
    // a folder that is gone.
    fs::current_path(fs::temp_directory_path());
}

// ------------------------------------------------------------------ PDF

TEST_F(IoTest, MergeKeepsTheOrderOfTheFiles) {
    makePdf(path("um.pdf"), "Primeiro documento");
    makePdf(path("dois.pdf"), "Segundo documento");
    // Neither alphabetical nor creation order, and one file twice, so sorting or dropping
    // duplicates would be noticed.
    io::mergePdfs({path("dois.pdf"), path("um.pdf"), path("dois.pdf")}, path("junto.pdf"));
    EXPECT_EQ(io::pdfPageCount(path("junto.pdf")), 3);
    std::string text = pdfText(path("junto.pdf"));
    auto second = text.find("Segundo documento");
    auto first = text.find("Primeiro documento");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(second, first);
    // Searches on from the first document's text to find the repeated one, which proves the
    // sequence second, first, second.
    EXPECT_NE(text.find("Segundo documento", first), std::string::npos);
}

TEST_F(IoTest, MergeFailureLeavesNoOutput) {
    makePdf(path("um.pdf"), "Primeiro");
    io::writeFile(path("ruim.pdf"), std::string_view("isto nao e um pdf"));
    // The good file comes first, so the merge meets the bad one after it has already accepted a
    // page source.
    EXPECT_THROW(io::mergePdfs({path("um.pdf"), path("ruim.pdf")}, path("junto.pdf")), core::Exception);
    EXPECT_THROW(io::mergePdfs({path("um.pdf"), path("falta.pdf")}, path("junto.pdf")), core::Exception);
    EXPECT_THROW(io::mergePdfs({}, path("junto.pdf")), core::Exception);
    EXPECT_FALSE(io::exists(path("junto.pdf")));
    EXPECT_THROW(io::mergePdfs({path("um.pdf")}, path("sem-pasta/junto.pdf")), core::Exception);
    // Side files carry ".part" in their names; none may be left by the failed merges.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".part"), std::string::npos);
}

TEST_F(IoTest, MergeNeverWritesThroughAPlantedLink) {
    makePdf(path("um.pdf"), "Primeiro");
    io::writeFile(path("fora.txt"), std::string_view("intacto"));
    // A link where the output goes, and one where the old side file of this process went.
    fs::create_symlink(path("fora.txt"), path("junto.pdf"));
    // This is the name made of the output path, ".part" and the process id. The merge has to
    // succeed although it is taken, and must not write through it.
    fs::create_symlink(path("fora.txt"), path("junto.pdf.part") + std::to_string(::getpid()));
    io::mergePdfs({path("um.pdf")}, path("junto.pdf"));
    EXPECT_EQ(readText(path("fora.txt")), "intacto");
    // The link itself was replaced by a regular file, readable and writable by the owner alone.
    EXPECT_FALSE(fs::is_symlink(path("junto.pdf")));
    EXPECT_EQ(io::pdfPageCount(path("junto.pdf")), 1);
    EXPECT_EQ(fs::status(path("junto.pdf")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IoTest, PrivateWritesAndThePrivateFolder) {
    io::writeFile(path("fora.txt"), std::string_view("intacto"));
    fs::create_symlink(path("fora.txt"), path("alvo.txt"));
    // The write has to replace the link and leave the file it points to as it was.
    io::writeFilePrivate(path("alvo.txt"), std::string_view("novo"));
    EXPECT_EQ(readText(path("fora.txt")), "intacto");
    EXPECT_FALSE(fs::is_symlink(path("alvo.txt")));
    EXPECT_EQ(readText(path("alvo.txt")), "novo");
    EXPECT_EQ(fs::status(path("alvo.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THROW(io::writeFilePrivate(path("sem-pasta/x.txt"), std::string_view("x")), core::Exception);
    const std::string lado = io::createPrivateSideFile(path("alvo.txt"));
    // A reverse search limited to position 0 is a prefix test: the rest of the name is up to the
    // library.
    EXPECT_EQ(lado.rfind(path("alvo.txt.part"), 0), 0u);
    EXPECT_EQ(fs::status(lado).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The private folder under $TMPDIR: made 0700, narrowed back to it, refused when it is a link.
    const std::string antigo = io::environment("TMPDIR");
    setenv("TMPDIR", dir.c_str(), 1);
    const std::string pasta = io::privateTempFolder();
    // The folder's name holds the user id, so users sharing one temporary folder get separate
    // ones.
    EXPECT_EQ(pasta, path("velta-" + std::to_string(::getuid())) + "/");
    EXPECT_EQ(fs::status(pasta).permissions() & fs::perms::all, fs::perms::owner_all);
    // Opens the folder to everybody; the next call has to return the same path with the owner's
    // rights alone.
    fs::permissions(pasta, fs::perms::all);
    EXPECT_EQ(io::privateTempFolder(), pasta);
    EXPECT_EQ(fs::status(pasta).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove_all(pasta);
    fs::create_directories(path("outra"));
    fs::create_directory_symlink(path("outra"), path("velta-" + std::to_string(::getuid())));
    // An empty string is the refusal, even though the link leads to a real folder of the same
    // user.
    EXPECT_EQ(io::privateTempFolder(), "");
    if (antigo.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", antigo.c_str(), 1);
}

// ------------------------------------------------------------------ XLSX

TEST_F(IoTest, XlsxCellsKeepTheirTypes) {
    {
        // The inner block ends the workbook's life before the reader opens the file. Rows and
        // columns count from 0, so row 1, column 2 is cell C2.
        io::XlsxWorkbook book(path("p.xlsx"));
        book.addSheet("Relatório");
        book.writeText(0, 0, "Descrição");
        book.writeNumber(1, 0, 1234.5);
        book.writeInteger(1, 1, 42);
        book.writeDateTime(1, 2, core::encodeDate(2024, 3, 15));
        // Half a day added to the date: the stored number has to keep the fraction.
        book.writeDateTime(1, 3, core::encodeDate(2024, 3, 15) + 0.5);
        book.writeText(1, 4, "");   // an empty text is a blank cell (not stored)
        // A slash is not allowed in sheet names. The exception leaves the workbook usable, as the
        // save below shows.
        EXPECT_THROW(book.addSheet("nome/invalido"), core::Exception);
        book.save();
        // A workbook can be saved once; a second attempt is an error.
        EXPECT_THROW(book.save(), core::Exception);
    }
    io::testing::XlsxReader r(path("p.xlsx"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sheets(), std::vector<std::string>{"Relatório"});
    auto cells = r.cells();
    EXPECT_EQ(cells["A1"].value, "Descrição");
    EXPECT_EQ(cells["A1"].type, 's');
    EXPECT_EQ(cells["A2"].value, "1234.5");
    EXPECT_EQ(cells["A2"].type, 'n');
    EXPECT_EQ(cells["B2"].value, "42");
    EXPECT_EQ(std::stod(cells["C2"].value), core::encodeDate(2024, 3, 15));
    // A date in XLSX is a plain number; a number format, hence a style other than 0, is what makes
    // it appear as a date.
    EXPECT_NE(cells["C2"].style, 0);
    EXPECT_EQ(std::stod(cells["D2"].value), core::encodeDate(2024, 3, 15) + 0.5);
    // Uses count because operator[] would insert the missing cell.
    EXPECT_EQ(cells.count("E2"), 0u);
}

TEST_F(IoTest, XlsxUnwritableFileRaises) {
    // Neither opening nor filling the workbook reports the missing folder; the error comes with
    // save.
    io::XlsxWorkbook book(path("sem-pasta/p.xlsx"));
    book.addSheet("A");
    book.writeNumber(0, 0, 1);
    EXPECT_THROW(book.save(), core::Exception);
}

TEST_F(IoTest, XlsxFormatsAreSharedByEqualCells) {
    {
        std::ofstream(path("f.xlsx")) << "old";   // replaced by the save
        io::XlsxWorkbook book(path("f.xlsx"));
        book.addSheet("F");
        // Bold with no number format; the next one is the reverse, so the two must end up as
        // different styles.
        const io::XlsxCellFormat bold{true, {}};
        const io::XlsxCellFormat money{false, "#,##0.00"};
        book.writeText(0, 0, "Título", bold);
        book.writeText(0, 1, "Outro", bold);
        book.writeNumber(1, 0, 1500.25, money);
        book.writeNumber(1, 1, 2, money);
        // A default format has to give the same style as no format, number 0.
        book.writeNumber(1, 2, 3, io::XlsxCellFormat{});
        book.writeBoolean(1, 3, true);
        book.save();
    }
    io::testing::XlsxReader r(path("f.xlsx"));
    ASSERT_TRUE(r.ok());
    auto cells = r.cells();
    EXPECT_NE(cells["A1"].style, 0);
    EXPECT_EQ(cells["A1"].style, cells["B1"].style);
    EXPECT_NE(cells["A2"].style, 0);
    EXPECT_NE(cells["A2"].style, cells["A1"].style);
    EXPECT_EQ(cells["A2"].style, cells["B2"].style);
    EXPECT_EQ(cells["A2"].value, "1500.25");
    EXPECT_EQ(cells["C2"].style, 0);
    EXPECT_EQ(cells["D2"].value, "1");   // a boolean cell
}

TEST_F(IoTest, XlsxFailedSaveLeavesNoTemporaryFile) {
    // The place is taken by a folder that is not empty: the rename fails.
    fs::create_directories(dir / "ocupado.xlsx" / "dentro");
    io::XlsxWorkbook book(path("ocupado.xlsx"));
    book.addSheet("A");
    book.writeNumber(0, 0, 1);
    EXPECT_THROW(book.save(), core::Exception);
    EXPECT_TRUE(fs::is_directory(dir / "ocupado.xlsx" / "dentro"));
    // The occupied folder must be the sole entry left, so a side file under whatever name would
    // fail the check.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "ocupado.xlsx") << e.path();
}

} // namespace
