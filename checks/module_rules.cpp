/*
 * Walks the C++ files under root/module and returns those that break one of two rules, as text
 * ready to print; an empty result means the rule holds. Both checks take their files from the same
 * walk and skip a path found in the exceptions, so an exception must be spelled as the walk gives
 * it: relative to root, with forward slashes.
 */
#include "module_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace checks {

namespace {

namespace fs = std::filesystem;

// The module's source files, relative to the root, in order.
std::vector<std::string> moduleSources(const fs::path& root, bool headers) {
    std::vector<std::string> out;
    // Without a module folder the result is empty; the iterator below would throw on a missing
    // directory.
    if (!fs::is_directory(root / "module")) return out;
    for (const auto& e : fs::recursive_directory_iterator(root / "module")) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext == ".cpp" || ext == ".cc" || (headers && (ext == ".h" || ext == ".hpp")))
            out.push_back(fs::relative(e.path(), root).generic_string());
    }
    // Directory iteration has no fixed order; sorting lets callers compare the result with a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
}

bool listed(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool inTesting(const std::string& rel) { return rel.find("/testing/") != std::string::npos; }

std::string minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether the text names the connection: "Data_Base" as written, or in any
// other letters where a database is named (connection names are not case
// sensitive), which a bind parameter "DATA_BASE" is not.
bool namesConnection(const std::string& text) {
    if (text.find("\"Data_Base\"") != std::string::npos) return true;
    const std::string lower = minusculas(text);
    // Each match is judged by the text before it on its own line: setDatabase("DATA_BASE") counts,
    // bind("DATA_BASE") does not, nor does a "database" on the line above.
    for (std::size_t at = lower.find("\"data_base\""); at != std::string::npos;
         at = lower.find("\"data_base\"", at + 1)) {
        const std::size_t lineStart = lower.rfind('\n', at);
        const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (lower.substr(from, at - from).find("database") != std::string::npos) return true;
    }
    return false;
}

} // namespace

std::vector<std::string> longSources(const fs::path& root, int maxLines, const std::vector<std::string>& exceptions) {
    std::vector<std::string> out;
    for (const std::string& rel : moduleSources(root, false)) {
        if (listed(exceptions, rel)) continue;
        std::ifstream in(root / rel);
        // Newline characters are what is counted. With maxLines 10, a file with ten passes and one
        // with eleven is reported.
        const auto lines = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        if (lines > maxLines) out.push_back(rel + ": " + std::to_string(lines) + " lines");
    }
    return out;
}

std::vector<std::string> connectionNamedOutside(const fs::path& root, const std::vector<std::string>& exceptions) {
    std::vector<std::string> out;
    for (const std::string& rel : moduleSources(root, true)) {
        // The closing slash keeps a sibling such as module/framework2/ under the rule, while
        // testing/ is exempt at any depth.
        if (rel.starts_with("module/framework/") || rel.starts_with("module/entry/") || inTesting(rel)) continue;
        if (listed(exceptions, rel)) continue;
        std::ifstream in(root / rel);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (namesConnection(text)) out.push_back(rel);
    }
    return out;
}

const std::vector<std::string>& longSourcesOfToday() {
    static const std::vector<std::string> list;  // every screen is under the limit
    return list;
}

const std::vector<std::string>& connectionNamesOfToday() {
    static const std::vector<std::string> list;  // every query takes the framework's connection
    return list;
}

} // namespace checks
