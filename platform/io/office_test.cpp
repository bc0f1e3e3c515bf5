/*
 * Exercises the filling, reading, conversion and printing of office documents against files made
 * on the spot. The fixture gives its tests a temporary folder holding one ODT and one DOCX
 * template, and removes it afterwards. Programs and settings are swapped through environment
 * variables, often pointing at small shell scripts, so a test sets a variable, acts, and then
 * unsets or restores it, because later tests in the same process would see it. One conversion test
 * needs a real LibreOffice, while the queue test uses fake callbacks and spends no real time.
 */
#include "io/office.h"

#include <cups/cups.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>

#include "core/errors.h"
#include "io/process.h"

namespace io {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Writes a zip with the given entries (name, content).
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A fatal assertion in a helper returns from the helper alone: the test is marked failed but
    // its body still goes on.
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive
        // is closed, so the entries must outlive zip_close below; they do, as the caller holds
        // them for the whole call.
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written here, so errors in the content or the target path show up at this
    // call.
    ASSERT_EQ(zip_close(z), 0);
}

// The first mark has its name inside a text:span while its brackets stand outside, so the mark can
// be found only by looking across elements. The second paragraph repeats the name in lower case
// and adds a mark that no test gives a value for.
const char* kOdtBody =
    R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
    R"(<text:p>Contratado: &lt;&lt;<text:span>Nome</text:span>&gt;&gt;, valor &lt;&lt;VALOR&gt;&gt;.</text:p>)"
    R"(<text:p>Outra vez &lt;&lt;nome&gt;&gt; e &lt;&lt;DESCONHECIDA&gt;&gt;</text:p>)"
    R"(</office:text></office:body></office:document-content>)";

// Here the first mark is cut twice: "<<NO", "me>" and ">" lie in three runs, the middle one bold.
// Both the name and the closing brackets are split, which a search run by run would miss.
const char* kDocxBody =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
    R"(<w:p><w:r><w:t>Contratado: &lt;&lt;NO</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>me&gt;</w:t></w:r><w:r><w:t>&gt;, valor &lt;&lt;VALOR&gt;&gt;.</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t>Outra vez &lt;&lt;nome&gt;&gt; e &lt;&lt;DESCONHECIDA&gt;&gt;</w:t></w:r></w:p>)"
    R"(</w:body></w:document>)";

class Office : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        dir_ = fs::temp_directory_path() / ("velta-office-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The manifest is left out on purpose: ADocumentLibreOfficeCannotLoadIsNoConversion needs
        // a template that LibreOffice refuses, while filling and reading the text work without it.
        writeZip(path("modelo.odt"), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                      {"content.xml", kOdtBody},
                                      {"styles.xml", "<office:document-styles xmlns:office=\"o\"/>"}});
        writeZip(path("modelo.docx"), {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", kDocxBody}});
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(Office, FillsMarksInAnyCaseAlsoSplitAcrossRunsAndEscapesValues) {
    for (const char* name : {"modelo.odt", "modelo.docx"}) {
        SCOPED_TRACE(name);
        const std::string out = path(std::string("saida-") + name);
        // The keys differ in case from the marks: NOME must match Nome, NOme and nome, and valor
        // must match VALOR. The first value holds <, > and &, which would break the XML if they
        // were written as they are.
        fillOfficeDocument(path(name), out, {{"NOME", "Transportes <Silva> & Filhos"}, {"valor", "1.234,50"}});
        // The text comes back unescaped, with a line break between paragraphs and none after the
        // last. The mark without a value stays as it was, brackets included.
        EXPECT_EQ(officeDocumentText(out),
                  "Contratado: Transportes <Silva> & Filhos, valor 1.234,50.\n"
                  "Outra vez Transportes <Silva> & Filhos e <<DESCONHECIDA>>");
        // The template itself is untouched.
        EXPECT_THAT(officeDocumentText(path(name)), HasSubstr("<<VALOR>>"));
    }
    EXPECT_EQ(officeFormat(path("modelo.odt")), OfficeFormat::Odt);
    EXPECT_EQ(officeFormat(path("modelo.docx")), OfficeFormat::Docx);
}

// Three different refusals: a valid zip with no document inside, a file that has the right
// extension but is no zip, and a file that does not exist.
TEST_F(Office, RefusesFilesThatAreNotDocuments) {
    writeZip(path("outro.zip"), {{"leiame.txt", "nada"}});
    std::ofstream(path("texto.odt")) << "não é zip";
    for (const char* name : {"outro.zip", "texto.odt", "falta.odt"})
        EXPECT_THROW(fillOfficeDocument(path(name), path("x.odt"), {}), core::Exception) << name;
}

TEST(OfficeMerge, EarlierDocumentsCarryTheTemplateNameAndTheirNumber) {
    // With three documents the first two get the template's name plus 0.doc and 1.doc, and the
    // last takes the plain name. A single document therefore has no numbered file, and a count of
    // zero gives an empty list.
    EXPECT_EQ(officeMergeFileNames("/t/contrato.odt", 3),
              (std::vector<std::string>{"/t/contrato.odt0.doc", "/t/contrato.odt1.doc", "/t/contrato.odt"}));
    EXPECT_EQ(officeMergeFileNames("/t/c.docx", 1), std::vector<std::string>{"/t/c.docx"});
    EXPECT_TRUE(officeMergeFileNames("/t/c.docx", 0).empty());
}

TEST(OfficePdf, WithoutLibreOfficeSaysSo) {
    ::setenv("VELTA_SOFFICE", "/nonexistent/soffice", 1);
    // A configured program that does not exist gives an empty name, with no fallback to an
    // installed LibreOffice.
    EXPECT_EQ(libreOfficeProgram(), "");
    try {
        convertOfficeToPdf("/tmp/x.odt", "/tmp");
        // Reached only when the call returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "converted without LibreOffice";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), kLibreOfficeMissing);
    }
    ::unsetenv("VELTA_SOFFICE");
}

// LibreOffice ends with 0 also when it cannot load a document (here an ODT
// without its manifest): no PDF is written, and the PDF an earlier run left
// under the same name is not taken for this one.
TEST_F(Office, ADocumentLibreOfficeCannotLoadIsNoConversion) {
    ASSERT_FALSE(libreOfficeProgram().empty()) << "scripts/bootstrap installs libreoffice-writer-nogui";
    // Planted under the very name that converting modelo.odt would produce, so a check that merely
    // looks for the PDF afterwards would be fooled.
    std::ofstream(path("modelo.pdf")) << "%PDF-1.4 de uma conversão anterior";
    try {
        convertOfficeToPdf(path("modelo.odt"), dir_.string());
        ADD_FAILURE() << "an unloadable document converted";
    } catch (const core::Exception& e) {
        EXPECT_THAT(e.message(), HasSubstr("não converteu o documento " + path("modelo.odt")));
    }
    // The old PDF must be gone too, or a caller could still open it as the result.
    EXPECT_FALSE(fs::exists(path("modelo.pdf")));
}

// A LibreOffice that never ends is killed with what it started once the
// conversion's limit passes, and the conversion fails saying so: the screen
// that waits on it gets its answer.
TEST_F(Office, AConversionThatNeverEndsIsKilledAtItsLimit) {
    const std::string programa = path("soffice-parado");
    const std::string filho = path("filho.pid");
    // The script starts a sleeping child, records the child's process id and then waits for it.
    // Both processes are thus alive at the limit, and killing the script alone would leave the
    // child running.
    std::ofstream(programa) << "#!/bin/sh\nsleep 300 &\necho $! > '" << filho << "'\nwait\n";
    fs::permissions(programa, fs::perms::owner_all);
    ::setenv("VELTA_SOFFICE", programa.c_str(), 1);
    ::setenv("VELTA_SOFFICE_LIMITE_SEGUNDOS", "1", 1);
    try {
        convertOfficeToPdf(path("modelo.odt"), dir_.string());
        ADD_FAILURE() << "a conversion that never ended answered";
    } catch (const core::Exception& e) {
        // The 1 in the message is the limit set above, which shows that the setting reached the
        // conversion.
        EXPECT_THAT(e.message(), HasSubstr("em PDF em 1 segundos e foi encerrado"));
    }
    ::unsetenv("VELTA_SOFFICE");
    ::unsetenv("VELTA_SOFFICE_LIMITE_SEGUNDOS");
    std::ifstream f(filho);
    pid_t pid = 0;
    ASSERT_TRUE(f >> pid) << "the program did not start its child";
    // The child was in the killed group: it ends (a zombie until reaped counts as ended).
    bool terminou = false;
    // The kill is not instantaneous for a process that is not our child, so its state is polled:
    // 250 looks 20 ms apart, about 5 seconds at most.
    for (int i = 0; i < 250 && !terminou; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string linha;
        // A stat file that cannot be read means the process is gone. Otherwise the state letter
        // follows the command name in parentheses, so ") Z" marks a zombie.
        terminou = !std::getline(stat, linha) || linha.find(") Z") != std::string::npos;
        if (!terminou) ::usleep(20000);
    }
    EXPECT_TRUE(terminou) << "the program's child outlived the limit";
}

// The limit's setting: whole seconds from 1 to 3600, anything else the default.
TEST(OfficePdf, TheConversionLimitReadsWholeSecondsWithinBounds) {
    // The table covers both sides of the upper bound (3600 and 3601), zero and a negative number,
    // and a number with trailing letters, which is refused whole instead of being read as 10.
    const struct {
        const char* valor;
        int segundos;
    } casos[] = {{nullptr, 120}, {"", 120}, {"30", 30}, {"3600", 3600}, {"0", 120},
                 {"-5", 120},    {"3601", 120}, {"10s", 120}, {"abc", 120}};
    for (const auto& c : casos) {
        // setenv takes no null pointer, so the null case stands for a variable that is not set at
        // all.
        if (c.valor) ::setenv("VELTA_SOFFICE_LIMITE_SEGUNDOS", c.valor, 1);
        else ::unsetenv("VELTA_SOFFICE_LIMITE_SEGUNDOS");
        EXPECT_EQ(conversionLimitSeconds(), c.segundos) << (c.valor ? c.valor : "(unset)");
    }
    ::unsetenv("VELTA_SOFFICE_LIMITE_SEGUNDOS");
}

// Without any print queue the folder of VELTA_IMPRESSORA_PASTA takes a PDF
// sent to the default printer as a new file named after the job; a named
// queue never falls back to it.
TEST_F(Office, WithoutPrintQueuesTheFolderTakesTheDefaultPrintersJobs) {
    if (cupsGetDefault() != nullptr) GTEST_SKIP() << "this machine has a default print queue";
    std::ofstream(path("doc.pdf")) << "%PDF-1.4 documento";
    const std::string pasta = path("impressora");
    struct Case {
        const char* what;
        const char* folder;   // nullptr: the setting unset
        const char* printer;
        bool printed;
        std::size_t files;
    };
    // The cases run in order over one folder, so files is a running total: 1, then 2, and still 2
    // after each case that must print nothing. Reordering them would break the counts.
    const Case cases[] = {
        {"default printer, folder set", pasta.c_str(), "", true, 1},
        {"again: a second file", pasta.c_str(), "", true, 2},
        {"default printer, no folder", nullptr, "", false, 2},
        {"empty folder setting", "", "", false, 2},
        {"a queue that does not exist", pasta.c_str(), "fila-que-nao-existe", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder) ::setenv("VELTA_IMPRESSORA_PASTA", c.folder, 1);
        else ::unsetenv("VELTA_IMPRESSORA_PASTA");
        EXPECT_EQ(printPdf(path("doc.pdf"), c.printer, 2, "declaracao.odt"), c.printed);
        std::size_t files = 0;
        // With an error code a folder that does not exist gives an empty loop instead of an
        // exception, and the count then fails with a clear message.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(pasta, ec)) {
            ++files;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // check. The dot of the job name has become an underscore, and what follows the dash
            // is left open.
            EXPECT_EQ(e.path().filename().string().rfind("declaracao_odt-", 0), 0u) << e.path();
            std::ifstream in(e.path());
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(content, "%PDF-1.4 documento");
        }
        EXPECT_EQ(files, c.files);
    }
    ::unsetenv("VELTA_IMPRESSORA_PASTA");
}

// A LibreOffice program folder without a window-system plug-in is a build
// without windows; anything else is taken to show them. The spreadsheet
// opener does not start one without windows.
TEST_F(Office, ALibreOfficeWithoutWindowPlugInsShowsNoWindows) {
    const fs::path programa = dir_ / "lo" / "program";
    fs::create_directories(programa);
    fs::create_directories(dir_ / "bin");
    // The fake soffice creates this file if it is ever run, so its absence at the end proves that
    // nothing started it.
    const std::string marca = path("rodou");
    std::ofstream(programa / "soffice") << "#!/bin/sh\ntouch '" << marca << "'\n";
    fs::permissions(programa / "soffice", fs::perms::owner_all);
    std::ofstream(programa / "soffice.bin") << "";
    // The link lies in another folder than the program, so the plug-in can be looked for in the
    // right place only after the link is followed.
    fs::create_symlink(programa / "soffice", dir_ / "bin" / "libreoffice");
    std::ofstream(path("embrulho")) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path("embrulho"), fs::perms::owner_all);
    const char* antes = std::getenv("PATH");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string pathAntes = antes ? antes : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + pathAntes).c_str(), 1);
    struct Case {
        const char* what;
        std::string program;
        bool plugIn;   // libvclplug_genlo.so in the program folder
        bool shows;
    };
    const Case cases[] = {
        {"by its path, no plug-in", (programa / "soffice").string(), false, false},
        {"by a link on PATH, no plug-in", "libreoffice", false, false},
        {"by its path, with a plug-in", (programa / "soffice").string(), true, true},
        {"a wrapper outside a program folder", path("embrulho"), false, true},
        {"a name not found", "nao-ha-escritorio", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plug-in is created or removed for each case, so no case depends on the one before
        // it.
        if (c.plugIn) std::ofstream(programa / "libvclplug_genlo.so") << "";
        else fs::remove(programa / "libvclplug_genlo.so");
        EXPECT_EQ(officeProgramShowsWindows(c.program), c.shows);
    }
    fs::remove(programa / "libvclplug_genlo.so");
    // A copy, not a reference: desktopPrograms answers the shared object itself, which
    // setDesktopPrograms overwrites, and the old values would be lost before they could be
    // restored.
    const DesktopPrograms salvos = desktopPrograms();
    DesktopPrograms p = salvos;
    p.spreadsheet = "libreoffice";
    p.spreadsheetArgs = {"--calc"};
    setDesktopPrograms(p);
    // The file must exist, since openSpreadsheet also answers false for a missing one and the
    // check would then prove nothing about windows.
    std::ofstream(path("planilha.xlsx")) << "x";
    EXPECT_FALSE(openSpreadsheet(path("planilha.xlsx")));
    setDesktopPrograms(salvos);
    ::setenv("PATH", pathAntes.c_str(), 1);
    EXPECT_FALSE(fs::exists(marca)) << "the program without windows was started";
}

TEST(PrintQueue, WaitEndsWhenTheQueueEmptiesOrAtTheLimit) {
    struct Case {
        int busyLooks;   // looks that still see a job; -1: never empties
        bool emptied;
        int waitedMs;
    };
    // Three busy looks give 1500 ms, so each pause is 500 ms. A queue that stays busy is given up
    // at exactly the 2000 ms limit, and an empty one costs no pause.
    for (const Case c : {Case{0, true, 0}, Case{3, true, 1500}, Case{-1, false, 2000}}) {
        int looks = 0, waited = 0;
        QueueWait w;
        // A negative busyLooks reports one job forever; otherwise the first busyLooks calls report
        // one job and later calls none.
        w.jobs = [&] { return c.busyLooks < 0 || looks++ < c.busyLooks ? 1 : 0; };
        // Adds up the requested time instead of sleeping, so the waits can be compared exactly.
        w.pause = [&](int ms) { waited += ms; };
        w.limitMs = 2000;
        EXPECT_EQ(waitForEmptyQueue(w), c.emptied) << c.busyLooks;
        EXPECT_EQ(waited, c.waitedMs) << c.busyLooks;
    }
}

} // namespace
} // namespace io
