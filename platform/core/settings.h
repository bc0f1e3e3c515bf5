#pragma once
// Where the module's deployment settings are kept: the secrets it never stores
// in the database (passwords, codes) and the paths of a deployment.
#include <filesystem>

namespace core {

// The module's configuration file: the file VELTA_NOTASENTRADA_CONFIG names,
// else $XDG_CONFIG_HOME/velta/notasentrada.conf, else
// ~/.config/velta/notasentrada.conf; empty when none of the three is set.
// Whether it exists and whose it is, its readers check.
std::filesystem::path moduleSettingsFile();

} // namespace core
