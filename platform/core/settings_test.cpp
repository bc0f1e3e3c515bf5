#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The file named outright wins, then the XDG folder, then the home folder;
// an empty variable counts as unset. Each case runs in a child process, whose
// environment ends with it.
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
    const auto define = [](const char* nome, const char* valor) {
        if (valor) ::setenv(nome, valor, 1);
        else ::unsetenv(nome);
    };
    for (const auto& c : casos) {
        EXPECT_EXIT(
            {
                define("VELTA_NOTASENTRADA_CONFIG", c.config);
                define("XDG_CONFIG_HOME", c.xdg);
                define("HOME", c.home);
                std::_Exit(core::moduleSettingsFile().string() == c.arquivo ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.arquivo;
    }
}

} // namespace
