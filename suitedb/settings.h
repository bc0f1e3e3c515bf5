#pragma once
// Deployment settings of the database stand-in.
//
// The password of the application role VELTA_USER comes from the environment
// variable VELTA_ROLE_PASSWORD or, when that is not set, from the line
// "role_password = ..." of the configuration file (VELTA_SUITEDB_CONFIG, else
// $XDG_CONFIG_HOME/velta/suitedb.conf, else ~/.config/velta/suitedb.conf). The
// file must be a regular file owned by the user running the program and readable
// by that user only (mode 0600 or stricter); otherwise it is refused. The
// password is never logged, shown or put into an error text.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace suitedb {

struct Settings {
    std::optional<std::string> rolePassword;
    // The suite's central database, reached as the database link MASTER
    // ("T@MASTER"): the environment variable VELTA_MASTER_DATABASE or the line
    // "master_database = FILE" of the configuration file. None: no link.
    std::optional<std::string> masterDatabase;
    // Further database links by name ("T@NAME"), each another suite file: the
    // lines "database_link.NAME = FILE" of the configuration file, and the
    // environment variable VELTA_DATABASE_LINKS ("NAME=FILE;NAME=FILE"), whose
    // entries win. The names are checked when the files are attached (a name
    // that is not a plain identifier is refused with ORA-02019).
    std::map<std::string, std::string> databaseLinks;

    // Reads the environment and the configuration file. Throws core::Exception
    // when the configuration file exists but is readable by others.
    static Settings load();
    // The configuration file looked at by load() (it may not exist).
    static std::filesystem::path configPath();
    // Reads one configuration file (used by load(); exposed for tests).
    static Settings fromFile(const std::filesystem::path& path);
};

} // namespace suitedb
