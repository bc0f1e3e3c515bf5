/*
 * Gives the program its file access on a POSIX system: queries, whole-file reads and writes, path
 * splitting and the lookup of standard folders. Queries, copies and removals report trouble
 * through their return value, using the error_code forms of std::filesystem, while reads and
 * writes throw core::Exception with the path. Private writes fill a side file and rename it over
 * the target. Nothing is kept between calls, so a changed environment variable counts from the
 * next lookup.
 */
#include "io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/errors.h"

namespace fs = std::filesystem;

namespace io {

// Links are followed, so a link whose target is gone counts as missing.
bool exists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool isRegularFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

bool isDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

std::int64_t fileSize(const std::string& path) {
    // An empty file gives 0, which stays distinct from the -1 for no regular file.
    if (!isRegularFile(path)) return -1;
    std::error_code ec;
    auto n = fs::file_size(fs::path(path), ec);
    if (ec) return -1;
    return static_cast<std::int64_t>(n);
}

core::Bytes readFile(const std::string& path) {
    // Turns away folders, and pipes on which opening could block.
    if (!isRegularFile(path)) throw core::Exception("Arquivo não encontrado: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::Exception("Não foi possível ler o arquivo: " + path);
    // The extra parentheses keep this from being parsed as a function declaration.
    core::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw core::Exception("Não foi possível ler o arquivo: " + path);
    return data;
}

void writeFile(const std::string& path, const core::Bytes& data) {
    // Opening already empties an existing file; writeFilePrivate() keeps the old content until its
    // rename.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw core::Exception("Não foi possível gravar o arquivo: " + path);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, and a full disk may only show then, so the state is tested
    // afterwards.
    out.close();
    if (!out) throw core::Exception("Não foi possível gravar o arquivo: " + path);
}

void writeFile(const std::string& path, std::string_view text) {
    writeFile(path, core::Bytes(text.begin(), text.end()));
}

std::string createPrivateSideFile(const std::string& path) {
    // mkstemp overwrites the six X in place, hence the writable string. The file stays on disk,
    // and the caller has to rename or remove it.
    std::string side = path + ".partXXXXXX";
    const int fd = ::mkstemp(side.data());
    if (fd < 0) throw core::Exception("Não foi possível gravar o arquivo: " + path);
    ::close(fd);
    return side;
}

void writeFilePrivate(const std::string& path, const core::Bytes& data) {
    // Beside the target, so that the rename stays within one folder and replaces the target in a
    // single step. The result has the side file's mode, whatever the replaced file had.
    std::string side = path + ".partXXXXXX";
    // mkstemp: O_CREAT | O_EXCL, mode 0600, so a name planted beforehand is refused, never followed.
    const int fd = ::mkstemp(side.data());
    if (fd < 0) throw core::Exception("Não foi possível gravar o arquivo: " + path);
    std::size_t written = 0;
    // write() may take only part: with 60 of 100 bytes accepted, the next round offers the 40 from
    // offset 60.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        // A signal interrupted the call before anything was written; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // close() stands first so that the descriptor is closed after a short write too.
    const bool ok = ::close(fd) == 0 && written == data.size();
    std::error_code ec;
    if (ok) fs::rename(fs::path(side), fs::path(path), ec);
    if (!ok || ec) {
        // The target is untouched at this point; only the side file has to go.
        fs::remove(fs::path(side), ec);
        throw core::Exception("Não foi possível gravar o arquivo: " + path);
    }
}

void writeFilePrivate(const std::string& path, std::string_view text) {
    writeFilePrivate(path, core::Bytes(text.begin(), text.end()));
}

bool forceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    // create_directories answers false for a folder that was already there, so the folder itself
    // is checked instead.
    return isDirectory(path);
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    if (!isRegularFile(from)) return false;
    if (failIfExists && exists(to)) return false;
    std::error_code ec;
    // Without overwrite_existing, a target that appeared after the check above is reported as an
    // error.
    fs::copy_file(from, to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool deleteFile(const std::string& path) {
    std::error_code ec;
    // remove answers false without an error when nothing was there, so a missing file gives false.
    return fs::remove(fs::path(path), ec) && !ec;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    auto p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    // Works on the text alone: "/a/b/../c" becomes "/a/c" without looking at links, and the path
    // need not exist.
    return p.lexically_normal().string();
}

namespace {
std::size_t lastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}
} // namespace

// A path ending in a separator, such as "/a/b/", gives "".
std::string extractFileName(std::string_view path) {
    auto p = lastSeparator(path);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string extractFilePath(std::string_view path) {
    auto p = lastSeparator(path);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string extractFileExt(std::string_view path) {
    // Cut to the name first, so that the dot in "/a.b/c" is no extension. "a.tar.gz" gives ".gz"
    // and ".profile" gives itself.
    std::string name = extractFileName(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return name.substr(dot);
}

// "/a/" and "/b" give "/a/b". An empty folder leaves the name relative: "" and "/b" give "b".
std::string joinPath(std::string_view folder, std::string_view name) {
    std::string r(folder);
    if (!r.empty() && r.back() != '/') r += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    r += name;
    return r;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string tempFolder() {
    std::string t = environment("TMPDIR");
    if (t.empty() || !isDirectory(t)) t = "/tmp";
    if (t.back() != '/') t += '/';
    return t;
}

std::string privateTempFolder() {
    const std::string pasta = tempFolder() + "velta-" + std::to_string(static_cast<unsigned long>(::getuid()));
    struct stat st {};
    // lstat does not follow a link, so a link under this name fails the folder test below.
    if (::lstat(pasta.c_str(), &st) != 0) {
        // Another process may create the folder between the two calls; EEXIST is accepted and the
        // second lstat examines what stands there.
        if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return {};
        if (::lstat(pasta.c_str(), &st) != 0) return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    // A folder found with 0755, for example, is narrowed to 0700; if that fails, no folder is
    // answered.
    if ((st.st_mode & 0777) != 0700 && ::chmod(pasta.c_str(), 0700) != 0) return {};
    return pasta + "/";
}

std::string commonDataFolder() {
    std::string v = environment("VELTA_COMMON_DATA");
    if (!v.empty()) return v;
    std::string dirs = environment("XDG_DATA_DIRS");
    if (!dirs.empty()) {
        // "/usr/share/:/opt" gives "/usr/share". Without a colon the whole value is taken, and an
        // empty first entry falls through to the default.
        std::string first = dirs.substr(0, dirs.find(':'));
        if (!first.empty()) {
            while (first.size() > 1 && first.back() == '/') first.pop_back();
            return first;
        }
    }
    return "/usr/local/share";
}

std::string systemFolder() { return "/usr/bin"; }

namespace {
std::string home() {
    std::string h = environment("HOME");
    return h.empty() ? std::string("/") : h;
}
// The fallback is relative to the home folder; a value from the variable is used as it stands.
std::string xdg(const char* var, const char* fallback) {
    std::string v = environment(var);
    return v.empty() ? joinPath(home(), fallback) : v;
}
} // namespace

// Only names the folder: it is neither created nor checked for existence.
std::string specialFolder(int csidl) {
    switch (csidl) {
        case CSIDL_DESKTOP: return joinPath(home(), "Desktop");
        case CSIDL_PERSONAL: return joinPath(home(), "Documents");
        case CSIDL_APPDATA: return xdg("XDG_CONFIG_HOME", ".config");
        case CSIDL_LOCAL_APPDATA: return xdg("XDG_DATA_HOME", ".local/share");
        case CSIDL_COMMON_APPDATA: return commonDataFolder();
        case CSIDL_WINDOWS: return "/";
        case CSIDL_SYSTEM: return systemFolder();
        case CSIDL_PROFILE: return home();
        default: return {};
    }
}

std::string computerName() {
    char buf[256] = {};
    // The last byte stays zero, since a name cut to the buffer's length may arrive without a
    // terminator.
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return std::string(buf);
}

} // namespace io
