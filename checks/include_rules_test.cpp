// The layer rule: the real tree holds no include the table refuses, and the
// fixture tree's wrong includes are each refused while its ordinary ones pass.
#include "include_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// These paths are relative to the root handed over, and the real tree and the fixture tree share
// the one list. A folder that is not named here is never read, so a new top-level folder has to be
// added before its includes are checked. Dropping a folder also touches the table test, since an
// arrow drawn only from there would then count as unused.
const std::vector<std::string> kFolders = {"platform", "suitedb", "module", "host", "bench"};

TEST(IncludeRules, TheTreeKeepsItsLayers) {
    // The third argument excuses the bare names listed as held today. Without it, each of them
    // still in the sources would come back as a violation and fail the test. The sources are read
    // from disk when the test runs.
    const auto violations = checks::check(VELTA_SOURCE_DIR, kFolders, checks::bareNamesOfToday());
    // All refusals are gathered before the one expectation, so a failing run prints the whole list
    // at once instead of stopping at the first.
    std::string report;
    for (const auto& v : violations) report += checks::describe(v) + "\n";
    EXPECT_TRUE(violations.empty()) << report;
}

// The rooms of the e-document wing (a folder's X.h with its X.cpp) reach one
// another one way only.
TEST(IncludeRules, TheEDocumentWingHasNoIncludeCircle) {
    // Here the text is itself the verdict: each circle adds at least its line break, so an empty
    // report means that no circle was found.
    std::string report;
    // Rooms in the subfolders take part too: asked for the same folder, the fixture yields circles
    // that run through operations and pages/nfe.
    for (const auto& c : checks::includeCircles(VELTA_SOURCE_DIR, "module/edoc")) report += c + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

// The fixture's circle of three rooms and its circle of two are found, its
// one-way arrow is none.
TEST(IncludeRules, TheFixtureTreesIncludeCirclesAreFound) {
    // Vectors compare element by element, so the order is part of the expectation, both of the
    // groups and of the rooms inside each one. Both are in byte order, where capitals sort before
    // small letters: module/edoc/Tela stands ahead of module/edoc/operations/Dialogo because 'T'
    // is less than 'o'. A room added to the fixture's circles must be placed here by the same
    // order.
    EXPECT_EQ(checks::includeCircles(VELTA_FIXTURE_DIR, "module/edoc"),
              (std::vector<std::string>{"module/edoc/Tela <-> module/edoc/operations/Dialogo <-> module/edoc/operations/Observacao",
                                        "module/edoc/pages/Kit <-> module/edoc/pages/nfe/Pagina"}));
}

// Each arrow of the table is drawn by some include; an arrow nothing uses goes.
TEST(IncludeRules, EveryArrowOfTheTableIsUsed) {
    // This binds the table to the sources in both directions. Removing the last include that draws
    // an arrow means removing the arrow in the same change, and an arrow cannot be entered ahead
    // of the first include that needs it. Wildcards and third-party libraries are exempt, as
    // unusedArrows leaves them out.
    std::string report;
    for (const auto& a : checks::unusedArrows(VELTA_SOURCE_DIR, kFolders)) report += a + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

TEST(IncludeRules, TheFixtureTreesWrongIncludesAreRefusedAndNoneElse) {
    // No bare names are passed, so the default empty list excuses none, and "Construcao.h" named
    // bare from module/incoming is expected among the refusals.
    const auto violations = checks::check(VELTA_FIXTURE_DIR, kFolders);
    // A set makes the result independent of the order in which the files are read, and folds a
    // header refused twice in one file into one entry. Only the file and the header are compared;
    // the line and the two layers of a violation are not tested here.
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& v : violations) found.emplace(v.file, v.header);
    // Headers stand as the source spells them, with quotes or brackets: Pagina_test.cpp reaches
    // through "../../U_eDoc.h" the same module/edoc/U_eDoc.h that Pagina.cpp names from the module
    // root. The layer pair alone does not decide every row: Dialogo.cpp is refused "edoc/U_eDoc.h"
    // although module/edoc/operations may include module/edoc. Being test code does not open
    // everything either, as Tela_test.cpp is refused <QLabel>.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"module/incoming/Tela.cpp", "\"db/sqlite/session.h\""},
        {"module/incoming/Tela.cpp", "<QWidget>"},
        {"module/incoming/Tela.cpp", "\"suitedb/suitedb.h\""},
        {"module/incoming/Tela.cpp", "\"framework/testing/BancoTeste.h\""},
        {"module/incoming/Tela.cpp", "<sqlite3.h>"},
        {"module/incoming/Tela.cpp", "<curl/curl.h>"},
        {"module/incoming/Tela.cpp", "\"Construcao.h\""},
        {"module/framework/Base.cpp", "\"incoming/U_NotasEntrada.h\""},
        {"module/edoc/Envio.cpp", "\"incoming/tax/U_NotaEntradaRotinas.h\""},
        {"module/edoc/Envio.cpp", "<openssl/evp.h>"},
        {"module/incoming/Tela_test.cpp", "<QLabel>"},
        {"platform/db/Acima.cpp", "\"routines/Funcoes.h\""},
        {"platform/db/Acima.cpp", "\"suitedb/suitedb.h\""},
        {"platform/db/Acima.cpp", "\"ui/form.h\""},
        {"platform/ui/Janela.cpp", "<QLabel>"},
        {"platform/ui/Janela.cpp", "\"db/dataset.h\""},
        {"platform/ui/Janela.cpp", "\"ui/qt/peer.h\""},
        {"suitedb/Pacote.cpp", "\"ui/form.h\""},
        {"host/main.cpp", "\"framework/testing/BancoTeste.h\""},
        // The screen's dialogs and pages take it through its port; the gateway client does without the framework,
        // the TX2 builders without the framework and the routines.
        {"module/edoc/operations/Dialogo.cpp", "\"edoc/U_eDoc.h\""},
        {"module/edoc/pages/nfe/Pagina.cpp", "\"edoc/U_eDoc.h\""},
        {"module/edoc/pages/nfe/Pagina_test.cpp", "\"../../U_eDoc.h\""},
        {"module/edoc/gateway/Cliente.cpp", "\"framework/ConsultaModulo.h\""},
        {"module/edoc/tx2/Construtor.cpp", "\"framework/CamposLinha.h\""},
        {"module/edoc/tx2/Construtor.cpp", "\"routines/Funcoes.h\""},
        {"module/edoc/tx2/Construtor.cpp", "\"ui/graphics.h\""},
        {"module/edoc/tx2/Construtor_test.cpp", "\"framework/ConsultaModulo.h\""},
    };
    // Equality checks both sides: a wrong include that slips through is missing from found, and an
    // ordinary include that is refused is one too many. A new wrong include in the fixture
    // therefore needs its row above.
    EXPECT_EQ(found, expected);
}

struct PathCase {
    const char* path;
    const char* layer;
    bool test;
};

TEST(IncludeRules, FilesBelongToTheLayerOfTheirFolder) {
    // A subfolder that is no layer of its own counts towards the one above it, so
    // sqlite/tool/velta_sql.cpp belongs to platform/db/sqlite. Layer and test flag are separate
    // answers: query_test.cpp is test code yet stays in platform/db, while a testing folder is a
    // layer itself. The name qt_test_support.h counts as test code with _test in its middle.
    const PathCase cases[] = {
        {"platform/core/variant.h", "platform/core", false},
        {"platform/db/sqlite/tool/velta_sql.cpp", "platform/db/sqlite", false},
        {"platform/db/query_test.cpp", "platform/db", true},
        {"platform/ui/qt/qt_test_support.h", "platform/ui/qt", true},
        {"platform/ui/testing/scripted_backend.h", "platform/ui/testing", true},
        {"platform/net/http.cpp", "platform/net", false},
        {"suitedb/packages/pkg_velta.cpp", "suitedb", false},
        {"module/edoc/operations/Envio.cpp", "module/edoc/operations", false},
        {"module/edoc/testing/Servidor.h", "module/edoc/testing", true},
        {"module/payables/U_Titulos.cpp", "module/payables", false},
        {"host/main.cpp", "host", false},
    };
    for (const PathCase& c : cases) {
        // layerOfPath returns a std::string, so this compares characters and not the addresses of
        // two literals. The path is added to the message because the loop gives its rows no names.
        EXPECT_EQ(checks::layerOfPath(c.path), c.layer) << c.path;
        EXPECT_EQ(checks::isTestFile(c.path), c.test) << c.path;
    }
}

struct IncludeCase {
    const char* includer;
    // Written without quotes or brackets, unlike the header of a Violation, which is why the next
    // field has to tell the two forms apart.
    const char* header;
    bool quoted;
    const char* layer;
};

TEST(IncludeRules, IncludesReachTheLayerTheirSpellingNames) {
    // Quoted names are followed from an include root or from the includer's folder: "net/http.h"
    // lands in platform/net, "testing/BancoTeste.h" beside module/framework/A_test.cpp in
    // module/framework/testing, and "../platform/db/database.h" climbs out of suitedb into
    // platform/db. Bracketed names fold into their library, so QWidget and QtWidgets/QLabel both
    // give <Qt>, and the standard header queue gives <system>.
    const IncludeCase cases[] = {
        {"module/incoming/A.cpp", "edoc/operations/Envio.h", true, "module/edoc/operations"},
        {"module/incoming/A.cpp", "net/http.h", true, "platform/net"},
        {"module/incoming/A.cpp", "ui/data/dbgrid.h", true, "platform/ui/data"},
        {"module/incoming/A.cpp", "db/sqlite/session.h", true, "platform/db/sqlite"},
        {"module/framework/A_test.cpp", "testing/BancoTeste.h", true, "module/framework/testing"},
        {"host/main.cpp", "entry/NotasEntrada.h", true, "module/entry"},
        {"suitedb/suitedb.cpp", "packages/packages.h", true, "suitedb"},
        {"suitedb/suitedb.h", "../platform/db/database.h", true, "platform/db"},
        {"platform/ui/qt/peers_std.cpp", "QtWidgets/QLabel", false, "<Qt>"},
        {"platform/ui/qt/peers_std.cpp", "QWidget", false, "<Qt>"},
        {"platform/db/sqlite/session.cpp", "sqlite3.h", false, "<sqlite3>"},
        {"module/routines/Rotinas.cpp", "openssl/sha.h", false, "<openssl>"},
        {"platform/net/http.cpp", "curl/curl.h", false, "<curl>"},
        {"platform/io/xlsx.cpp", "xlsxwriter.h", false, "<xlsxwriter>"},
        {"platform/io/pdf.cpp", "qpdf/QPDF.hh", false, "<qpdf>"},
        {"platform/report/layout.cpp", "zint.h", false, "<zint>"},
        {"module/routines/Rotinas.cpp", "queue", false, "<system>"},
    };
    for (const IncludeCase& c : cases)
        EXPECT_EQ(checks::layerOfInclude(c.includer, c.header, c.quoted), c.layer) << c.includer << " " << c.header;
}

struct ArrowCase {
    const char* from;
    // Describes the including file, not the included one; a testing layer as the target is known
    // by its path alone.
    bool test;
    const char* to;
    bool allowed;
};

TEST(IncludeRules, TheTableAcceptsTheOrdinaryArrowsOfEveryLayer) {
    // Permission does not pass along a chain: host may include platform/ui/qt, and that layer may
    // include <Qt>, yet host may not include <Qt>. The test flag widens some pairs only:
    // module/incoming reaches suitedb as test code and not otherwise, while platform/db is refused
    // it even in a test.
    const ArrowCase cases[] = {
        // The module reaches down into the platform and down its own order:
        // routines < framework < payables < integrations < boleto < edoc < incoming < entry.
        {"module/incoming", false, "module/framework", true},
        {"module/incoming", false, "module/edoc", true},
        {"module/incoming", false, "module/edoc/operations", true},
        {"module/incoming", false, "module/payables", true},
        {"module/edoc/operations", false, "module/edoc", true},
        {"module/edoc/operations", false, "platform/net", true},
        {"module/payables", false, "module/routines", true},
        {"module/payables", false, "platform/report", true},
        {"module/entry", false, "module/payables", true},
        {"module/entry", false, "module/incoming", true},
        {"module/framework", false, "module/incoming", false},
        {"module/framework", false, "module/payables", false},
        {"module/routines", false, "module/framework", false},
        {"module/payables", false, "module/edoc", false},
        {"module/edoc", false, "module/incoming", false},
        {"module/edoc/operations", false, "module/incoming", false},
        {"module/incoming", false, "module/entry", false},
        {"module/boleto", false, "module/routines", true},
        {"module/boleto", false, "module/payables", true},
        {"module/boleto", false, "module/integrations", true},
        {"module/edoc", false, "module/boleto", true},
        {"module/boleto", false, "module/edoc", false},
        {"module/payables", false, "module/boleto", false},
        {"module/integrations", false, "module/boleto", false},
        {"module/novapasta", false, "module/routines", false},   // a folder joins the order first
        {"module/integrations", false, "module/payables", true},
        {"module/integrations", false, "module/framework", true},
        {"module/edoc", false, "module/integrations", true},
        {"module/integrations", false, "module/edoc", false},
        {"module/integrations/testing", true, "platform/net/testing", true},
        // The demo's stand-ins of the outside services are test support above every folder.
        {"module/peers/testing", true, "module/edoc/testing", true},
        {"module/peers/testing", true, "module/edoc/operations", true},
        {"module/peers/testing", true, "suitedb", true},
        {"module/entry", false, "module/peers/testing", false},
        {"module/edoc/testing", true, "module/peers/testing", false},
        // The demo builds its slips' codes with the module's slip-code builder.
        {"suitedb", false, "module/boleto", true},
        {"suitedb", false, "module/payables", false},
        {"module/framework", true, "module/incoming/testing", false},
        {"module/incoming/testing", true, "module/framework/testing", true},
        // Third-party libraries on the layer that wraps them.
        {"platform/net", false, "<curl>", true},
        {"platform/io", false, "<xlsxwriter>", true},
        {"platform/io", false, "<qpdf>", true},
        {"platform/report", false, "<zint>", true},
        {"platform/core", false, "<openssl>", true},
        {"module/routines", false, "<openssl>", true},
        {"module/incoming", false, "<curl>", false},
        {"module/edoc", false, "<openssl>", false},
        {"module/payables", false, "<zint>", false},
        {"platform/ui/data", false, "<xlsxwriter>", false},
        {"platform/db", false, "<openssl>", false},
        {"module/payables", false, "<Qt>", false},
        {"module/incoming", false, "platform/db/sqlite", false},
        {"module/incoming", false, "suitedb", false},
        {"module/edoc", false, "module/edoc/testing", false},
        {"module/edoc", false, "platform/ui/qt", false},
        // Module tests and their support build a database.
        {"module/incoming", true, "platform/db/sqlite", true},
        {"module/incoming", true, "suitedb", true},
        {"module/incoming", true, "module/edoc/testing", true},
        {"module/edoc/testing", true, "suitedb", true},
        {"module/edoc/testing", true, "module/edoc", true},
        {"module/edoc/testing", true, "<gtest>", true},
        {"module/incoming", true, "platform/ui/qt", true},
        {"module/edoc", true, "platform/net/testing", true},
        {"module/edoc/testing", true, "platform/net/testing", true},
        {"host", true, "platform/net/testing", true},
        {"module/edoc", false, "platform/net/testing", false},
        {"module/incoming", false, "platform/ui/qt", false},
        // The host loads the module and builds on everything below it.
        {"host", false, "module/entry", true},
        {"host", false, "suitedb", true},
        {"host", false, "platform/ui/qt", true},
        {"host", false, "platform/db/sqlite", true},
        {"host", false, "<Qt>", false},
        // The platform never reaches up.
        {"platform/net", false, "platform/core", true},
        {"platform/net", false, "module/edoc", false},
        {"platform/db", true, "suitedb", false},
        {"platform/db", false, "platform/db/sqlite", true},
        {"platform/ui", false, "platform/db/sqlite", false},
        {"platform/ui", false, "platform/ui/qt", false},
        {"platform/ui/qt", false, "<Qt>", true},
        {"platform/ui/data", false, "platform/ui/testing", false},
        {"platform/ui/data", true, "platform/ui/testing", true},
        {"platform/ui/testing", true, "platform/ui/qt", true},
        {"platform/ui/testing", true, "module/framework", false},
        // The server stand-in sits on the database layer and its driver only.
        {"suitedb", false, "platform/db/sqlite", true},
        {"suitedb", false, "platform/db", true},
        {"suitedb", false, "platform/ui", false},
        {"suitedb", false, "module/routines", false},
    };
    // Some pairs appear with both values of the flag, such as module/incoming to suitedb, so the
    // message marks test rows; otherwise the two failures would read alike. EXPECT_EQ does not end
    // the test, so the remaining rows still run after a mismatch.
    for (const ArrowCase& c : cases)
        EXPECT_EQ(checks::allowed(c.from, c.test, c.to), c.allowed)
            << c.from << (c.test ? " (test)" : "") << " -> " << c.to;
}

} // namespace
