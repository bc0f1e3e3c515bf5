/*
 * Picks the path of the configuration file from the first of three environment variables that is
 * set and not empty.
 */
#include "core/settings.h"

#include <cstdlib>

namespace core {

std::filesystem::path moduleSettingsFile() {
    // getenv returns null for an unset variable, so the pointer is tested before its first
    // character.
    if (const char* f = std::getenv("VELTA_NOTASENTRADA_CONFIG"); f && *f) return f;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "velta" / "notasentrada.conf";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "velta" / "notasentrada.conf";
    return {};
}

} // namespace core
