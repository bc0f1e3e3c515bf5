#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for the scope, restoring it after.
class Variavel {
public:
    Variavel(const char* nome, const char* valor) : nome_(nome) {
        if (const char* antes = std::getenv(nome)) antes_ = antes;
        if (valor) ::setenv(nome, valor, 1);
        else ::unsetenv(nome);
    }
    ~Variavel() {
        if (antes_) ::setenv(nome_, antes_->c_str(), 1);
        else ::unsetenv(nome_);
    }

private:
    const char* nome_;
    std::optional<std::string> antes_;
};

// The file named outright wins, then the XDG folder, then the home folder;
// an empty variable counts as unset.
TEST(Settings, TheModuleFileByTheFirstVariableSet) {
    const struct {
        const char* config;
        const char* xdg;
        const char* home;
        const char* arquivo;
    } casos[] = {
        {"/srv/velta.conf", "/x", "/h", "/srv/velta.conf"},
        {"", "/x", "/h", "/x/velta/notasentrada.conf"},
        {nullptr, nullptr, "/h", "/h/.config/velta/notasentrada.conf"},
        {nullptr, "", "", ""},
    };
    for (const auto& c : casos) {
        Variavel config("VELTA_NOTASENTRADA_CONFIG", c.config);
        Variavel xdg("XDG_CONFIG_HOME", c.xdg);
        Variavel home("HOME", c.home);
        EXPECT_EQ(core::moduleSettingsFile().string(), c.arquivo) << c.arquivo;
    }
}

} // namespace
