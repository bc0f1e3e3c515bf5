// velta-sql on a suite database calls the suite's routines; the settings name
// the central database reached through the link MASTER.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "suitedb/suitedb.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the tool cannot be started or does not exit normally, which no real
// exit code (0 to 255) can equal.
struct Output {
    int status = -1;
    std::string text;
};

// The arguments pass through a shell, so callers quote the SQL themselves, and 2>&1 puts error
// messages into the same text. Output is read to its end before pclose, so the tool cannot block
// on a full pipe.
Output run(const std::string& args) {
    Output o;
    FILE* p = ::popen((std::string(VELTA_SQL_TOOL) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return o;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) o.text += buf;
    const int st = ::pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

TEST(ConsoleOnSuiteDatabase, PackageFunctionsAnswerAndOtherFilesAreLeftAlone) {
    // The process id keeps parallel runs apart; remove_all clears what an earlier run with the
    // same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("velta_console_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string suite = (dir / "suite.db").string();
    suitedb::create(suite);
    Output o = run("--db " + suite + " \"SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE R FROM DUAL\"");
    EXPECT_EQ(o.status, 0) << o.text;
    // rfind from position 0 can match only at the start, so the output must begin with the header
    // line of the column alias R, not with a message.
    EXPECT_EQ(o.text.rfind("R\n", 0), 0u) << o.text;
    // A file that is not a suite database gets nothing (and is not written to).
    const std::string plain = (dir / "plain.db").string();
    EXPECT_EQ(run("--db " + plain + " --create \"CREATE TABLE VELTA.T (ID NUMBER)\"").status, 0);
    o = run("--db " + plain + " \"SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL\"");
    EXPECT_NE(o.status, 0);
    // A failing status alone could have other causes; ORA-00904, invalid identifier, shows that
    // the file opened and only the function was unknown.
    EXPECT_NE(o.text.find("ORA-00904"), std::string::npos) << o.text;
    fs::remove_all(dir);
}

TEST(MasterLink, TheSettingsNameTheCentralDatabaseAttachedAsMaster) {
    const fs::path dir = fs::temp_directory_path() / ("velta_master_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string local = (dir / "local.db").string(), master = (dir / "master.db").string();
    suitedb::create(local);
    suitedb::create(master);
    const fs::path conf = dir / "suitedb.conf";
    {
        FILE* f = std::fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "master_database = %s\n", master.c_str());
        std::fclose(f);
        fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
    }
    suitedb::Settings settings = suitedb::Settings::fromFile(conf);
    // Stops here if the file was not read as meant, since the link checks below depend on this
    // path.
    ASSERT_EQ(settings.masterDatabase, master);
    {
        // The row goes into the central database only, and this session closes before the local
        // one reads through the link.
        db::sqlite::Session m = suitedb::openOwner(master, suitedb::Settings{});
        m.execute("INSERT INTO VELTA.LOG_VELTA (USUARIO, FORM) VALUES ('central', 'X')");
    }
    db::sqlite::Session s = suitedb::openOwner(local, settings);
    suitedb::attach(s, settings);   // a second attach keeps the one link
    EXPECT_EQ(s.databaseLinks(), std::vector<std::string>{"MASTER"});
    EXPECT_EQ(s.selectValue("SELECT USUARIO FROM VELTA.LOG_VELTA@MASTER WHERE FORM = 'X'").toString(), "central");
    // The same query without @MASTER reads the local table; null proves that the row above came
    // through the link.
    EXPECT_TRUE(s.selectValue("SELECT USUARIO FROM VELTA.LOG_VELTA WHERE FORM = 'X'").isNull());
    fs::remove_all(dir);
}

// Every link the settings name is attached under its name; a name they do not
// give is refused (ORA-02019), and a name that is not a plain identifier stops
// the attach with ORA-02019 before anything is attached under it.
TEST(MasterLink, EveryConfiguredLinkIsAttachedUnderItsName) {
    const fs::path dir = fs::temp_directory_path() / ("velta_links_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string local = (dir / "local.db").string(), sul = (dir / "sul.db").string();
    suitedb::create(local);
    suitedb::create(sul);
    {
        db::sqlite::Session m = suitedb::openOwner(sul, suitedb::Settings{});
        m.execute("INSERT INTO VELTA.LOG_VELTA (USUARIO, FORM) VALUES ('sul', 'X')");
    }
    suitedb::Settings settings;
    // Each entry pairs a link name with a database file. No central database is set, so the list
    // below holds no MASTER.
    settings.databaseLinks = {{"UNIDADE_SUL", sul}};
    db::sqlite::Session s = suitedb::openOwner(local, settings);
    suitedb::attach(s, settings);
    EXPECT_EQ(s.databaseLinks(), std::vector<std::string>{"UNIDADE_SUL"});
    EXPECT_EQ(s.selectValue("SELECT USUARIO FROM VELTA.LOG_VELTA@UNIDADE_SUL WHERE FORM = 'X'").toString(), "sul");
    try {
        // NORTE is a well-formed name, so it is refused for being absent from the settings, not
        // for its spelling.
        s.selectValue("SELECT USUARIO FROM VELTA.LOG_VELTA@NORTE");
        ADD_FAILURE() << "an unconfigured link was read";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), 2019);
    }
    suitedb::Settings hostil;
    // The name carries a second statement: pasted into SQL as it stands, it could detach the link
    // made above.
    hostil.databaseLinks = {{"SUL; DETACH UNIDADE_SUL", sul}};
    try {
        suitedb::attach(s, hostil);
        ADD_FAILURE() << "a hostile link name was attached";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), 2019);
    }
    // The list is unchanged: the refused name added no link and its DETACH did not run.
    EXPECT_EQ(s.databaseLinks(), std::vector<std::string>{"UNIDADE_SUL"});
    fs::remove_all(dir);
}

} // namespace
