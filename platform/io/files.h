#pragma once
// Files and folders of the workstation: existence and kind of a file, its
// bytes and size, the temporary, common-data, system and special folders, and
// the computer's name.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/variant.h"

namespace io {

// True when something exists at the path (file, folder, device ...).
bool exists(const std::string& path);
// True when the path names a regular file (symbolic links followed).
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// Size in bytes of a regular file; -1 when there is none.
std::int64_t fileSize(const std::string& path);
// The whole content of a regular file. Throws core::Exception naming the file
// when it cannot be read.
core::Bytes readFile(const std::string& path);
// Writes the bytes into the file (created or replaced). Throws core::Exception.
void writeFile(const std::string& path, const core::Bytes& data);
void writeFile(const std::string& path, std::string_view text);
// Writes the bytes into the file without ever writing through what stands at
// its place: they go into a new owner-only file made beside it (refused where
// anything, a link included, already stands) that is then renamed over the
// path, replacing a file or a link there. Throws core::Exception naming the file.
void writeFilePrivate(const std::string& path, const core::Bytes& data);
void writeFilePrivate(const std::string& path, std::string_view text);
// A new owner-only file beside `path`, named `path` + ".part" + six random
// characters and created exclusively (never through a link); its name.
// Throws core::Exception naming `path` when it cannot be made.
std::string createPrivateSideFile(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool forceDirectories(const std::string& path);
// Copies a file; with failIfExists an existing target is left alone and the
// answer is false. Never throws.
bool copyFile(const std::string& from, const std::string& to, bool failIfExists);
// Removes a file; false when it could not be removed. Never throws.
bool deleteFile(const std::string& path);
// Absolute form of the path (relative paths from the current folder).
std::string absolutePath(const std::string& path);

// The last part of a path ("C:\\a\\b.pdf" and "/a/b.pdf" both give "b.pdf").
std::string extractFileName(std::string_view path);
// The folder part with its trailing separator ("" when there is none).
std::string extractFilePath(std::string_view path);
// The extension with its dot (".pdf"), "" when there is none.
std::string extractFileExt(std::string_view path);
// Joins a folder and a name with one '/' between them.
std::string joinPath(std::string_view folder, std::string_view name);

// The user's temporary folder, with a trailing '/': $TMPDIR when it names a
// folder, else /tmp.
std::string tempFolder();
// The user's own folder under the temporary folder ("velta-" + the user's
// number, with a trailing '/'): created owner-only when missing, and only
// answered when it is a real folder (not a link) of this user that nobody else
// may enter (its mode put back to 0700 when it is wider). "" when there is none.
std::string privateTempFolder();
// Shared application data of every user: $VELTA_COMMON_DATA when set, else the
// first folder of $XDG_DATA_DIRS, else /usr/local/share. No trailing '/'.
std::string commonDataFolder();
// The folder of the system's own programs (/usr/bin).
std::string systemFolder();

// Special folders by the platform's folder numbers, mapped to their Linux
// equivalents (home, XDG folders ...). Unknown numbers give "".
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROFILE = 0x0028;
std::string specialFolder(int csidl);

// The computer's name ("" when the system does not tell).
std::string computerName();
// An environment variable ("" when not set).
std::string environment(const char* name);

} // namespace io
