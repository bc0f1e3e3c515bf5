#include "include_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <tuple>

namespace checks {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
    std::string r;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i) r += '/';
        r += parts[i];
    }
    return r;
}

// Folders of platform/ that are layers of their own below their parent.
constexpr std::array kPlatformSublayers = {"db/sqlite", "ui/data", "ui/qt", "ui/testing"};

// The first folders of an include spelled from an include root, and where
// that root is: "core/x.h" is platform/core/x.h, "framework/x.h" module/framework/x.h.
constexpr std::array kPlatformRoots = {"core", "db", "ui", "report", "io", "net"};
constexpr std::array kModuleRoots = {"routines", "framework", "incoming", "payables", "edoc",
                                     "boleto",   "integrations", "entry", "peers"};

template <std::size_t N>
bool among(const std::array<const char*, N>& list, std::string_view s) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}

std::string normalise(std::string_view path) {
    std::vector<std::string> out;
    for (const std::string& p : split(path)) {
        if (p == ".") continue;
        if (p == ".." && !out.empty()) {
            out.pop_back();
            continue;
        }
        out.push_back(p);
    }
    return join(out, out.size());
}

} // namespace

bool isTestFile(std::string_view relativePath) {
    const std::vector<std::string> parts = split(relativePath);
    if (parts.empty()) return false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        if (parts[i] == "testing") return true;
    return parts.back().find("_test") != std::string::npos;
}

std::string layerOfPath(std::string_view relativePath) {
    const std::vector<std::string> parts = split(relativePath);
    if (parts.size() < 2) return parts.empty() ? std::string() : parts[0];
    const std::size_t folders = parts.size() - 1;   // the last part is the file
    // A testing/ folder is a layer of its own: the support of its parent's tests.
    for (std::size_t i = 0; i < folders; ++i)
        if (parts[i] == "testing") return join(parts, i + 1);
    if (parts[0] == "platform" && folders >= 2) {
        if (folders >= 3) {
            const std::string sub = parts[1] + "/" + parts[2];
            if (among(kPlatformSublayers, sub)) return "platform/" + sub;
        }
        return join(parts, 2);
    }
    // Each folder of the module is a layer: module/edoc and module/edoc/operations.
    if (parts[0] == "module") return join(parts, folders);
    return parts[0];
}

std::string pathOfInclude(std::string_view includer, std::string_view header) {
    const std::vector<std::string> parts = split(header);
    if (parts.size() >= 2 && among(kPlatformRoots, parts[0])) return "platform/" + std::string(header);
    if (parts.size() >= 2 && among(kModuleRoots, parts[0])) return "module/" + std::string(header);
    if (parts.size() >= 2 && (parts[0] == "suitedb" || parts[0] == "platform" || parts[0] == "module" ||
                              parts[0] == "host"))
        return std::string(header);
    // Beside the including file.
    const std::size_t slash = includer.rfind('/');
    return normalise(std::string(slash == std::string_view::npos ? std::string_view() : includer.substr(0, slash + 1)) +
                     std::string(header));
}

std::string layerOfInclude(std::string_view includer, std::string_view header, bool quoted) {
    if (!quoted) {
        if (startsWith(header, "gtest/") || startsWith(header, "gmock/")) return "<gtest>";
        if (startsWith(header, "benchmark/")) return "<benchmark>";
        if (header == "sqlite3.h" || header == "sqlite3ext.h") return "<sqlite3>";
        // Third-party libraries, each on the layer that wraps it.
        if (startsWith(header, "curl/")) return "<curl>";
        if (header == "xlsxwriter.h" || startsWith(header, "xlsxwriter/")) return "<xlsxwriter>";
        if (startsWith(header, "qpdf/")) return "<qpdf>";
        if (header == "zint.h") return "<zint>";
        if (startsWith(header, "openssl/")) return "<openssl>";
        if (header.size() > 1 && header[0] == 'Q' && (std::isupper(static_cast<unsigned char>(header[1])) ||
                                                       startsWith(header, "Qt")))
            return "<Qt>";
        return "<system>";
    }
    return layerOfPath(pathOfInclude(includer, header));
}

namespace {

// Allowed arrows: from a layer (a trailing "*" matches any layer below the
// prefix) to the layers listed. Every layer may include itself and the system's
// and third-party libraries ("<system>").
struct Rule {
    const char* from;
    std::vector<const char*> to;
};

// The module's folders from the bottom up: a folder includes its own and the
// ones below it, never one above (module/edoc/operations is part of
// module/edoc). A module folder that is not listed includes no other.
// module/peers holds test support only: the demo's stand-ins of the outside
// services, whose tests drive the module's clients of every folder.
constexpr std::array kModuleOrder = {"module/routines", "module/framework", "module/payables", "module/integrations",
                                     "module/boleto",
                                     "module/edoc",     "module/incoming",  "module/entry",
                                     "module/peers"};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        // OpenSSL sits under the core's and the routines' digests only.
        {"platform/core", {"<openssl>"}},
        {"platform/io", {"platform/core", "<xlsxwriter>", "<qpdf>"}},
        {"platform/io/testing", {"platform/io"}},
        {"platform/net", {"platform/core", "<curl>"}},
        {"platform/db/sqlite", {"platform/core", "<sqlite3>"}},
        {"platform/db", {"platform/core", "platform/db/sqlite"}},
        {"platform/ui", {"platform/core"}},
        {"platform/ui/data", {"platform/core", "platform/db", "platform/io", "platform/ui"}},
        // The screen check looks at the renderer's widgets.
        {"platform/ui/testing", {"platform/core", "platform/ui", "platform/ui/data", "platform/ui/qt", "<gtest>", "<Qt>"}},
        {"platform/ui/qt", {"platform/core", "platform/db", "platform/ui", "platform/ui/data", "<Qt>"}},
        // The report engine's prints share the folder that stands for the default printer.
        {"platform/report", {"platform/core", "platform/db", "platform/io", "<Qt>", "<zint>"}},
        // The server stand-in digests its users' passwords; its demo builds the
        // slips' codes with the module's core-only slip-code builder.
        {"suitedb", {"platform/core", "platform/db", "platform/db/sqlite", "<openssl>", "module/boleto"}},
        // Between the module's own folders kModuleOrder decides.
        {"module/*",
         {"platform/core", "platform/db", "platform/ui", "platform/ui/data", "platform/report", "platform/io",
          "platform/net"}},
        {"module/routines", {"<openssl>"}},
        // The demonstration authority of the stand-in gateway signs with its own demo key.
        {"module/edoc/testing", {"<openssl>"}},
        {"host", {"module/*", "platform/*", "suitedb"}},
        {"bench", {"*"}},
    };
    return table;
}

// What test code may reach besides its layer's own arrows: the test
// framework, the testing support of the platform, the driver and (for the
// module and the host) the server stand-in.
const std::vector<Rule>& testRules() {
    static const std::vector<Rule> table = {
        {"platform/*",
         {"<gtest>", "platform/db/sqlite", "platform/db/sqlite/testing", "platform/ui/testing", "platform/io/testing",
          "platform/net/testing", "platform/ui/qt"}},
        {"suitedb", {"<gtest>", "suitedb/testing"}},
        // The renderer's public header shows no Qt type: screen tests take pictures through it.
        {"module/*",
         {"<gtest>", "platform/db/sqlite", "platform/db/sqlite/testing", "platform/ui/testing", "platform/io/testing",
          "platform/ui/qt", "suitedb", "suitedb/testing"}},
        {"host", {"<gtest>", "platform/db/sqlite", "suitedb/testing"}},
    };
    return table;
}

bool matches(std::string_view pattern, std::string_view layer) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*') {
        const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
        return startsWith(layer, prefix) && layer.size() > prefix.size();
    }
    return pattern == layer;
}

bool listed(const std::vector<Rule>& table, std::string_view from, std::string_view to) {
    for (const Rule& r : table) {
        if (!matches(r.from, from)) continue;
        for (const char* t : r.to)
            if (matches(t, to)) return true;
    }
    return false;
}

bool isTestingLayer(std::string_view layer) {
    return layer == "testing" || layer.ends_with("/testing") || layer.find("/testing/") != std::string_view::npos;
}

// The folder a testing folder serves ("module/edoc/testing" -> "module/edoc").
std::string ownerOf(std::string_view layer) {
    const std::size_t t = layer.find("/testing");
    return std::string(t == std::string_view::npos ? layer : layer.substr(0, t));
}

} // namespace

int moduleRank(std::string_view layer) {
    const std::string owner = ownerOf(layer);
    for (std::size_t i = 0; i < kModuleOrder.size(); ++i) {
        const std::string_view m = kModuleOrder[i];
        if (owner == m || (startsWith(owner, m) && owner.size() > m.size() && owner[m.size()] == '/')) return int(i);
    }
    return -1;
}

bool allowed(std::string_view from, bool test, std::string_view to) {
    if (to == "<system>" || to == from) return true;
    // A testing folder belongs to its parent's tests.
    std::string owner(from);
    if (isTestingLayer(from)) {
        owner = std::string(from.substr(0, from.rfind("/testing")));
        test = true;
        if (to == owner) return true;
    }
    // Testing support serves tests only (and the benchmarks, which build their data with it).
    if (isTestingLayer(to) && !test && from != "bench") return false;
    // One module folder on another: the lower one only (its testing support for tests).
    if (startsWith(owner, "module/") && startsWith(to, "module/")) {
        const int a = moduleRank(owner), b = moduleRank(to);
        return a >= 0 && b >= 0 && b <= a;
    }
    if (listed(rules(), from, to) || (owner != from && listed(rules(), owner, to))) return true;
    if (!test) return false;
    // The module's and the host's tests may use the test support of any platform folder.
    if (isTestingLayer(to) && startsWith(to, "platform/") && (startsWith(owner, "module/") || owner == "host"))
        return true;
    return listed(testRules(), from, to) || listed(testRules(), owner, to);
}

namespace {

// Module files whose bare includes name a header of another folder, which the
// include path finds today: the includer's folder and the header as written.
// They are to be spelled from the module root; the list only shrinks.
const BareName kBareNamesOfToday[] = {
    {"module/edoc", "C_Single_Form5.h"},
    {"module/edoc", "Construcao.h"},
    {"module/edoc/operations", "C_EntryGrid5.h"},
    {"module/edoc/operations", "C_Single_Form5.h"},
    {"module/edoc/operations", "Construcao.h"},
    {"module/entry", "U_Erro.h"},
    {"module/entry", "U_FiltroGlobal.h"},
    {"module/entry", "U_FiltroGlobal2.h"},
    {"module/entry", "U_Listagem.h"},
    {"module/entry", "U_PesquisaGlobal.h"},
    {"module/entry", "U_PesquisaGlobal2.h"},
    {"module/entry", "U_PesquisaGlobal5.h"},
    {"module/entry", "U_PesquisaGlobal5Report.h"},
    {"module/entry", "U_Preview.h"},
    {"module/incoming/testing", "U_PesquisaGlobal.h"},
    {"module/incoming/testing", "testing/BancoNotas.h"},
    {"module/incoming/testing", "testing/DonoCustoTeste.h"},
    {"module/payables", "C_DetailGrid2.h"},
    {"module/payables", "C_EntryGrid2.h"},
    {"module/payables", "C_Filter.h"},
    {"module/payables", "Construcao.h"},
    {"module/payables", "Funcoes.h"},
    {"module/payables", "FuncoesInterface.h"},
    {"module/payables", "U_Preview.h"},
};

bool listedBareName(const std::vector<BareName>& list, std::string_view folder, std::string_view header) {
    return std::any_of(list.begin(), list.end(),
                       [&](const BareName& b) { return folder == b.folder && header == b.header; });
}

// Whether a quoted include names its header from an include root ("core/x.h",
// "incoming/x.h", "suitedb/x.h") rather than by a path from its includer.
bool spelledFromARoot(std::string_view header) {
    const std::vector<std::string> parts = split(header);
    if (parts.size() < 2) return false;
    return among(kPlatformRoots, parts[0]) || among(kModuleRoots, parts[0]) || parts[0] == "suitedb" ||
           parts[0] == "platform" || parts[0] == "module" || parts[0] == "host";
}

// Inside module/edoc, where every folder is the same layer: the folders that
// must not reach a file or a folder (a prefix of its path, ending in "/" for
// a folder) though the layer table would let them. The screen's dialogs and
// pages take it through its port (edoc/TelaEDoc.h); the gateway client and
// the TX2 builders stand on the platform (and the builders on the client) alone.
struct Aparte {
    const char* from;   // a folder prefix of the includer
    const char* to;     // the included file, or a folder prefix ending in "/"
    const char* why;
};
constexpr Aparte kAparte[] = {
    {"module/edoc/operations/", "module/edoc/U_eDoc.h", "the screen's header, which its dialogs take through edoc/TelaEDoc.h"},
    {"module/edoc/pages/", "module/edoc/U_eDoc.h", "the screen's header, which its pages take through edoc/TelaEDoc.h"},
    {"module/edoc/gateway/", "module/framework/", "the framework, which the gateway client does without"},
    {"module/edoc/tx2/", "module/framework/", "the framework, which the TX2 builders do without"},
    {"module/edoc/tx2/", "module/routines/", "the routines, which the TX2 builders do without"},
    {"module/edoc/tx2/", "platform/ui/", "the windows, which the TX2 builders do without (their log colour is TX2::CorLog)"},
};

const Aparte* aparte(std::string_view includer, std::string_view path) {
    for (const Aparte& a : kAparte) {
        if (!startsWith(includer, a.from)) continue;
        const std::string_view to = a.to;
        if (to.back() == '/' ? startsWith(path, to) : path == to) return &a;
    }
    return nullptr;
}

struct Arrow {
    std::string from, to;
    bool test = false;
    bool operator<(const Arrow& o) const { return std::tie(from, to, test) < std::tie(o.from, o.to, o.test); }
};

struct Scan {
    std::vector<Violation> violations;
    std::set<Arrow> arrows;   // every arrow between two layers the includes draw
};

Scan scan(const std::filesystem::path& root, const std::vector<std::string>& folders,
          const std::vector<BareName>& bareNames) {
    namespace fs = std::filesystem;
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    Scan out;
    // The module's files by path, to find where a bare name not beside its includer lives.
    std::vector<std::string> moduleFiles;
    if (fs::is_directory(root / "module"))
        for (const auto& e : fs::recursive_directory_iterator(root / "module"))
            if (e.is_regular_file()) moduleFiles.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(moduleFiles.begin(), moduleFiles.end());
    for (const std::string& folder : folders) {
        const fs::path base = root / folder;
        if (!fs::is_directory(base)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string rel = fs::relative(file, root).generic_string();
            const std::string dir = rel.substr(0, rel.rfind('/'));
            const std::string from = layerOfPath(rel);
            const bool test = isTestFile(rel);
            const bool module = startsWith(rel, "module/");
            std::ifstream in(file);
            std::string text;
            int lineNo = 0;
            bool inComment = false;
            while (std::getline(in, text)) {
                ++lineNo;
                // Includes inside a block comment are no arrows.
                if (inComment) {
                    if (text.find("*/") == std::string::npos) continue;
                    inComment = false;
                    continue;
                }
                const std::size_t open = text.find("/*");
                if (open != std::string::npos && text.find("*/", open) == std::string::npos &&
                    text.find("#include") == std::string::npos) {
                    inComment = true;
                    continue;
                }
                std::smatch m;
                if (!std::regex_search(text, m, include)) continue;
                const bool quoted = m[1] == "\"";
                const std::string header = m[2];
                const std::string written = quoted ? "\"" + header + "\"" : "<" + header + ">";
                std::string to = layerOfInclude(rel, header, quoted);
                if (module && quoted && !spelledFromARoot(header) && !fs::exists(root / dir / header)) {
                    // A bare name the include path finds in another folder: its layer is that folder's.
                    const std::string tail = "/" + normalise(header);
                    std::vector<std::string> found;
                    for (const std::string& f : moduleFiles)
                        if (f.size() > tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0)
                            found.push_back(f);
                    if (found.size() == 1) to = layerOfPath(found[0]);
                    if (!listedBareName(bareNames, dir, header))
                        out.violations.push_back({rel, lineNo, written, from, to + ", a bare name not beside its includer"});
                }
                if (to != from) out.arrows.insert({from, to, test});
                if (quoted) {
                    std::string path = pathOfInclude(rel, header);
                    if (module && !spelledFromARoot(header) && !fs::exists(root / path)) {
                        // A bare name the include path finds elsewhere: the one file of that name.
                        const std::string tail = "/" + normalise(header);
                        std::vector<std::string> found;
                        for (const std::string& f : moduleFiles)
                            if (f.size() > tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0)
                                found.push_back(f);
                        path = found.size() == 1 ? found[0] : std::string();
                    }
                    if (const Aparte* a = aparte(rel, path)) {
                        out.violations.push_back({rel, lineNo, written, from, to + ", " + a->why});
                        continue;
                    }
                }
                if (allowed(from, test, to)) continue;
                out.violations.push_back({rel, lineNo, written, from, to});
            }
        }
    }
    return out;
}

bool wildcard(std::string_view pattern) { return !pattern.empty() && pattern.back() == '*'; }

} // namespace

const std::vector<BareName>& bareNamesOfToday() {
    static const std::vector<BareName> list(std::begin(kBareNamesOfToday), std::end(kBareNamesOfToday));
    return list;
}

std::vector<Violation> check(const std::filesystem::path& root, const std::vector<std::string>& folders,
                             const std::vector<BareName>& bareNames) {
    return scan(root, folders, bareNames).violations;
}

std::vector<std::string> unusedArrows(const std::filesystem::path& root, const std::vector<std::string>& folders) {
    const Scan s = scan(root, folders, bareNamesOfToday());
    std::vector<std::string> out;
    auto used = [&](const Rule& r, const char* to, bool testRule) {
        return std::any_of(s.arrows.begin(), s.arrows.end(), [&](const Arrow& a) {
            const std::string owner = isTestingLayer(a.from) ? ownerOf(a.from) : a.from;
            return (!testRule || a.test || isTestingLayer(a.from)) &&
                   (matches(r.from, a.from) || matches(r.from, owner)) && matches(to, a.to);
        });
    };
    for (const auto* table : {&rules(), &testRules()})
        for (const Rule& r : *table)
            for (const char* to : r.to) {
                // Third-party libraries and wildcards state what a layer may use.
                if (to[0] == '<' || wildcard(to)) continue;
                if (!used(r, to, table == &testRules()))
                    out.push_back(std::string(r.from) + " -> " + to + (table == &testRules() ? " (tests)" : ""));
            }
    return out;
}

std::vector<std::string> includeCircles(const std::filesystem::path& root, const std::string& folder) {
    namespace fs = std::filesystem;
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // The rooms: a folder's X.h and X.cpp (and any other X.*) together, by "folder/X".
    auto roomOf = [](const std::string& rel) {
        const std::size_t dot = rel.rfind('.');
        return dot == std::string::npos || dot < rel.rfind('/') ? rel : rel.substr(0, dot);
    };
    std::map<std::string, std::set<std::string>> arrows;
    const fs::path base = root / folder;
    if (!fs::is_directory(base)) return {};
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if ((ext == ".h" || ext == ".cpp") && !isTestFile(rel)) files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    // Where a name not beside its includer lives: the one file of the folder of that name.
    auto resolve = [&](const std::string& rel, const std::string& header) {
        std::string path = pathOfInclude(rel, header);
        if (fs::exists(root / path)) return path;
        const std::string tail = "/" + normalise(header);
        std::string found;
        int n = 0;
        for (const std::string& f : files)
            if (f.size() > tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0) {
                found = f;
                ++n;
            }
        return n == 1 ? found : std::string();
    };
    for (const std::string& rel : files) {
        const std::string room = roomOf(rel);
        arrows[room];
        std::ifstream in(root / rel);
        std::string text;
        while (std::getline(in, text)) {
            std::smatch m;
            if (!std::regex_search(text, m, include)) continue;
            const std::string path = resolve(rel, m[1].str());
            if (!startsWith(path, folder + "/")) continue;
            const std::string to = roomOf(path);
            if (to != room) arrows[room].insert(to);
        }
    }
    // The strongly connected rooms (Tarjan): each group of two or more is a circle.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::string> out;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const std::string& w : arrows[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            group.push_back(w);
        } while (w != v);
        if (group.size() < 2) return;
        std::sort(group.begin(), group.end());
        std::string circle;
        for (const std::string& g : group) circle += (circle.empty() ? "" : " <-> ") + g;
        out.push_back(circle);
    };
    std::vector<std::string> rooms;
    for (const auto& [room, to] : arrows) rooms.push_back(room);
    for (const std::string& r : rooms)
        if (!index.count(r)) visit(r);
    std::sort(out.begin(), out.end());
    return out;
}

std::string describe(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": #include " + v.header + " (" + v.from + " -> " + v.to + ")";
}

} // namespace checks
