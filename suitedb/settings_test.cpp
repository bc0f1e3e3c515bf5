/*
 * Tests how settings are read, using real files in a temporary folder and real environment
 * variables. Each file is made by writeConf() with an exact mode, and EnvVar objects set or clear
 * the variables that a test depends on. Because EnvVar changes the whole process, its scope
 * decides which calls to load() or configPath() see the value.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

#include "core/errors.h"
#include "suitedb/settings.h"
#include "suitedb/test_support.h"

namespace {

using suitedb::Settings;
using suitedb::testing::TempDir;

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // The old value is saved before the change, so nested objects for one name restore it
    // correctly in reverse order. A null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The stream is a temporary that closes before chmod runs, so the text is on file first and the
// mode is exact whatever the umask.
std::string writeConf(const TempDir& dir, const std::string& text, mode_t mode) {
    std::string path = dir.file("suitedb.conf");
    { std::ofstream(path) << text; }
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(Settings, ReadsTheRolePasswordFromAnOwnerOnlyFile) {
    TempDir dir;
    auto path = writeConf(dir, "# velta\n\n  role_password =  segredoDoPapel  \noutra = coisa\n", 0600);
    EXPECT_EQ(Settings::fromFile(path).rolePassword, "segredoDoPapel");
}

TEST(Settings, RefusesAFileOthersCanRead) {
    TempDir dir;
    // Each mode has at least one bit inside 077, through the group, the others or both.
    for (mode_t mode : {0644, 0640, 0604, 0660}) {
        auto path = writeConf(dir, "role_password = segredoDoPapel\n", mode);
        try {
            Settings::fromFile(path);
            ADD_FAILURE() << "mode " << std::oct << mode << " accepted";
        } catch (const core::Exception& e) {
            // The message has to name the required mode without repeating the file's content.
            EXPECT_EQ(std::string(e.what()).find("segredoDoPapel"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("0600"), std::string::npos);
        }
    }
}

TEST(Settings, NoFileMeansNoPassword) {
    TempDir dir;
    EXPECT_FALSE(Settings::fromFile(dir.file("nao-existe.conf")).rolePassword.has_value());
    // A key with nothing after '=' leaves the optional unset; it does not become an empty
    // password.
    EXPECT_FALSE(Settings::fromFile(writeConf(dir, "role_password =\n", 0600)).rolePassword.has_value());
}

TEST(Settings, LoadPrefersTheEnvironmentThenTheConfiguredFile) {
    TempDir dir;
    auto path = writeConf(dir, "role_password = doArquivo\n", 0600);
    EnvVar conf("VELTA_SUITEDB_CONFIG", path.c_str());
    {
        EnvVar pw("VELTA_ROLE_PASSWORD", "doAmbiente");
        EXPECT_EQ(Settings::load().rolePassword, "doAmbiente");
    }
    // Leaving the block restored whatever the variable held before the test, so it is cleared here
    // to make load() turn to the file.
    EnvVar pw("VELTA_ROLE_PASSWORD", nullptr);
    EXPECT_EQ(Settings::load().rolePassword, "doArquivo");
}

TEST(Settings, DatabaseLinksByNameFromTheFileAndTheEnvironment) {
    TempDir dir;
    auto path = writeConf(dir,
                          "master_database = /srv/central.db\n"
                          "database_link.unidade_sul = /srv/sul.db\n"
                          "Database_Link.Norte = /srv/norte.db\n"
                          "database_link.vazio =\n",
                          0600);
    EnvVar conf("VELTA_SUITEDB_CONFIG", path.c_str());
    EnvVar pw("VELTA_ROLE_PASSWORD", nullptr);
    {
        EnvVar links("VELTA_DATABASE_LINKS", nullptr);
        const Settings s = Settings::load();
        EXPECT_EQ(s.masterDatabase, "/srv/central.db");
        EXPECT_EQ(s.databaseLinks,
                  (std::map<std::string, std::string>{{"NORTE", "/srv/norte.db"}, {"UNIDADE_SUL", "/srv/sul.db"}}));
    }
    // NORTE is replaced, LESTE is added and UNIDADE_SUL stays from the file. The empty entry
    // between ";;" and the one with no file are skipped.
    EnvVar links("VELTA_DATABASE_LINKS", " norte = /tmp/n.db ; leste=/tmp/l.db;;sem-arquivo=");
    EXPECT_EQ(Settings::load().databaseLinks,
              (std::map<std::string, std::string>{
                  {"LESTE", "/tmp/l.db"}, {"NORTE", "/tmp/n.db"}, {"UNIDADE_SUL", "/srv/sul.db"}}));
}

TEST(Settings, TheDefaultFileLivesUnderTheUsersConfigFolder) {
    // This variable comes first in configPath(), so it must be unset for XDG_CONFIG_HOME to be
    // consulted.
    EnvVar conf("VELTA_SUITEDB_CONFIG", nullptr);
    EnvVar xdg("XDG_CONFIG_HOME", "/tmp/cfg-velta");
    EXPECT_EQ(Settings::configPath(), std::filesystem::path("/tmp/cfg-velta/velta/suitedb.conf"));
}

} // namespace
