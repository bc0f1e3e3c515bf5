#pragma once
// The layer rule of the tree, checked on the sources: every #include is an
// arrow from the layer of the including file to the layer of the included one,
// and each arrow must stand in the table of allowed layer pairs.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace checks {

// The layer of a file of the tree, by its path relative to the tree's root
// ("module/edoc/operations/X.cpp" -> "module/edoc/operations").
std::string layerOfPath(std::string_view relativePath);

// Whether a file is test code: a *_test file or anything in a testing/ folder.
bool isTestFile(std::string_view relativePath);

// The layer an #include reaches. `quoted` is "x" against <x>; `includer` is
// the including file's path relative to the root. Headers outside the tree are
// "<Qt>", "<sqlite3>", "<gtest>", "<benchmark>" or "<system>".
std::string layerOfInclude(std::string_view includer, std::string_view header, bool quoted);

// Whether a file of layer `from` (test code or not) may include layer `to`.
bool allowed(std::string_view from, bool test, std::string_view to);

// The place of a module folder (or of its testing support) in the module's
// order, bottom first: routines < framework < payables < integrations < edoc <
// incoming < entry. -1 for a folder outside the order.
int moduleRank(std::string_view layer);

struct Violation {
    std::string file;    // relative to the root
    int line = 0;
    std::string header;  // as written, with its quotes or brackets
    std::string from, to;
};

// A header a module folder names bare though it lives elsewhere ("Construcao.h"
// from module/incoming, found by the include path in module/framework).
struct BareName {
    const char* folder;   // the includer's folder, relative to the root
    const char* header;   // as written
};

// The bare names of another folder's headers that the module holds today; they
// are to be spelled from the module root, and the list only shrinks.
const std::vector<BareName>& bareNamesOfToday();

// Reads every .h/.hpp/.cpp/.cc file under root/<folder> for each folder given
// (missing folders are skipped) and returns the arrows the table refuses, and
// in module/ every bare name of a header that is not beside its includer but
// those listed in `bareNames`. A bare name is the layer of the folder it lives in.
std::vector<Violation> check(const std::filesystem::path& root, const std::vector<std::string>& folders,
                             const std::vector<BareName>& bareNames = {});

// The arrows of the allowed-pairs table (besides wildcards and third-party
// libraries) that no include under root/<folder> draws: "from -> to".
std::vector<std::string> unusedArrows(const std::filesystem::path& root, const std::vector<std::string>& folders);

// The include circles between the rooms of a folder of the tree (a room is a
// folder's X.h with its X.cpp): each group of rooms that reach one another
// through their includes, as "a <-> b <-> c" by their paths without the
// extension. Test files are left out.
std::vector<std::string> includeCircles(const std::filesystem::path& root, const std::string& folder);
// The path a quoted include names relative to the root: from an include root
// ("core/x.h" is platform/core/x.h) or beside the including file.
std::string pathOfInclude(std::string_view includer, std::string_view header);
std::string describe(const Violation& v);

} // namespace checks
