/*
 * Gathers the deployment settings from environment variables and one configuration file. load() is
 * the way in: it takes the role password from the environment or else parses the file configPath()
 * picks, then lays the other variables over the result. fromFile() treats a missing file as empty
 * settings, but throws for one that fails its type, owner or mode check.
 */
#include "suitedb/settings.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/utf.h"

namespace suitedb {

namespace {

// A variable set to an empty string counts as unset, so the caller falls through to its next
// source.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

} // namespace

std::filesystem::path Settings::configPath() {
    if (auto p = env("VELTA_SUITEDB_CONFIG")) return *p;
    if (auto x = env("XDG_CONFIG_HOME")) return std::filesystem::path(*x) / "velta" / "suitedb.conf";
    if (auto h = env("HOME")) return std::filesystem::path(*h) / ".config" / "velta" / "suitedb.conf";
    return {};
}

Settings Settings::fromFile(const std::filesystem::path& path) {
    Settings s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;   // no file: no settings
    if (!S_ISREG(st.st_mode))
        throw core::Exception("Arquivo de configuração " + path.string() + " não é um arquivo comum.");
    if (st.st_uid != ::geteuid())
        throw core::Exception("Arquivo de configuração " + path.string() +
                              " pertence a outro usuário; ele deve pertencer ao usuário que executa o programa.");
    // 077 covers all group and other bits: 0640 leaves 040 and is refused, while 0600 and 0400
    // leave 0 and pass.
    if ((st.st_mode & 077) != 0)
        throw core::Exception("Arquivo de configuração " + path.string() +
                              " pode ser lido por outros usuários; use o modo 0600.");
    std::ifstream in(path);
    if (!in) throw core::Exception("Arquivo de configuração " + path.string() + " não pode ser lido.");
    std::string line;
    while (std::getline(in, line)) {
        std::string t = core::trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        // Only the first '=' splits the line, so a value may itself contain '='.
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = core::lower(core::trim(t.substr(0, eq)));
        std::string value = core::trim(t.substr(eq + 1));
        if (key == "role_password" && !value.empty()) s.rolePassword = value;
        if (key == "master_database" && !value.empty()) s.masterDatabase = value;
        // The key is already lower case here, and 14 is the length of "database_link.":
        // "Database_Link.Norte" is stored under NORTE.
        if (key.rfind("database_link.", 0) == 0 && !value.empty())
            s.databaseLinks[core::upper(core::trim(key.substr(14)))] = value;
    }
    return s;
}

Settings Settings::load() {
    Settings s;
    if (auto p = env("VELTA_ROLE_PASSWORD")) s.rolePassword = std::move(p);
    else s = fromFile(configPath());
    if (auto m = env("VELTA_MASTER_DATABASE")) s.masterDatabase = std::move(m);
    if (auto l = env("VELTA_DATABASE_LINKS")) {
        std::size_t i = 0;
        // The last entry leaves i at size + 1, which ends the loop. After a trailing ';' i equals
        // size, still a valid start for substr, and the empty entry is skipped.
        while (i <= l->size()) {
            std::size_t fim = l->find(';', i);
            if (fim == std::string::npos) fim = l->size();
            const std::string par = l->substr(i, fim - i);
            const std::size_t eq = par.find('=');
            if (eq != std::string::npos && !core::trim(par.substr(eq + 1)).empty())
                s.databaseLinks[core::upper(core::trim(par.substr(0, eq)))] = core::trim(par.substr(eq + 1));
            i = fim + 1;
        }
    }
    return s;
}

} // namespace suitedb
