#pragma once
// Rules of the module's sources besides their includes: how long a source
// file may grow, and which folders name the module's connection.
#include <filesystem>
#include <string>
#include <vector>

namespace checks {

// The module's .cpp files under root/module longer than `maxLines` lines,
// relative to the root, but those listed in `exceptions`.
std::vector<std::string> longSources(const std::filesystem::path& root, int maxLines,
                                     const std::vector<std::string>& exceptions);

// The module's files under root/module that write the name of the module's
// connection ("Data_Base" in quotes, or in other letters where a database is
// named) outside module/framework, module/entry and the testing/ folders, but
// those listed in `exceptions`.
std::vector<std::string> connectionNamedOutside(const std::filesystem::path& root,
                                                const std::vector<std::string>& exceptions);

// The limit of a module .cpp file, and the screens over it today (none: a
// screen that grows past it splits by role).
inline constexpr int kMaxSourceLines = 1500;
const std::vector<std::string>& longSourcesOfToday();

// The files outside the framework, the entry point and the test support that
// name the connection today; they are to get their queries from the framework.
const std::vector<std::string>& connectionNamesOfToday();

} // namespace checks
