#pragma once
// Helpers of the suitedb tests: temporary folders and a ready database.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/sqlite/session.h"
#include "suitedb/suitedb.h"

namespace suitedb::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "suitedb-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline Settings withRolePassword(const std::string& pw) {
    Settings s;
    s.rolePassword = pw;
    return s;
}

// Few iterations keep the tests quick; the digest is the same algorithm.
inline constexpr int kTestIterations = 1000;

} // namespace suitedb::testing
