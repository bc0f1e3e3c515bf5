/*
 * Starts other programs and, where asked, waits for them; the desktop routines are built on top.
 * All starts go through one spawn helper that throws on failure. A process id from startProcess
 * must be waited for once, while startDetached hands that duty to a thread of its own. The open,
 * print and spreadsheet programs live in one shared object guarded by a mutex, filled from the
 * environment on first use.
 */
#include "io/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "io/files.h"
#include "io/office.h"

extern char** environ;

namespace io {

namespace {

// Starts the program with the spawn attributes (none: the caller's group).
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const posix_spawnattr_t* attr) {
    if (program.empty()) throw core::Exception("Nenhum programa informado");
    // The array borrows the strings of the caller, which stay alive until the spawn call returns.
    // The two extra places are for the program name and the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value and not in errno, hence strerror(rc) below.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, attr, argv.data(), environ);
    if (rc != 0)
        throw core::Exception("Não foi possível executar o programa " + program + ": " + std::strerror(rc));
    return pid;
}

} // namespace

int startProcess(const std::string& program, const std::vector<std::string>& args) {
    return static_cast<int>(spawn(program, args, nullptr));
}

int waitProcess(int pid) {
    int status = 0;
    pid_t r;
    do {
        // A signal handled by this process can interrupt the wait, so it is repeated until the
        // child has really ended.
        r = waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) throw core::Exception(std::string("waitpid: ") + std::strerror(errno));
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by SIGKILL (9) therefore answers 137, as a shell would report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int runProcess(const std::string& program, const std::vector<std::string>& args) {
    return waitProcess(startProcess(program, args));
}

int runProcessFor(const std::string& program, const std::vector<std::string>& args, int limitMs) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means that the child leads a new group numbered by its own process id, which is what
    // lets the kill below address the group as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    try {
        pid = spawn(program, args, &attr);
    } catch (...) {
        posix_spawnattr_destroy(&attr);
        throw;
    }
    posix_spawnattr_destroy(&attr);
    // A negative limit counts as 0. The loop looks once before it checks the time, so even then a
    // program that has already ended gives its exit code.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, limitMs));
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (r < 0 && errno != EINTR) throw core::Exception(std::string("waitpid: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Past the limit: the whole group goes, so no helper process it started stays behind.
    ::kill(-pid, SIGKILL);
    int status = 0;
    // The killed program must still be collected, or it would remain as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

bool startDetached(const std::string& program, const std::vector<std::string>& args) {
    int pid = 0;
    try {
        pid = startProcess(program, args);
    } catch (...) {
        return false;
    }
    // Reap the child when it ends so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

DesktopPrograms DesktopPrograms::fromEnvironment() {
    DesktopPrograms p;
    p.open = environment("VELTA_OPEN_COMMAND");
    if (p.open.empty()) p.open = "xdg-open";
    p.print = environment("VELTA_PRINT_COMMAND");
    if (p.print.empty()) p.print = "lp";
    p.spreadsheet = environment("VELTA_SPREADSHEET_COMMAND");
    if (p.spreadsheet.empty()) {
        p.spreadsheet = "libreoffice";
        // The argument belongs to the default program alone: a program named in the environment is
        // started without it.
        p.spreadsheetArgs = {"--calc"};
    }
    return p;
}

namespace {
std::mutex& programsMutex() {
    static std::mutex m;
    return m;
}
DesktopPrograms& programs() {
    // Built on the first call, so later changes to the environment have no effect;
    // setDesktopPrograms is the way to change the programs.
    static DesktopPrograms p = DesktopPrograms::fromEnvironment();
    return p;
}
// Answers a copy so that the lock is released before a program is started.
DesktopPrograms copyPrograms() {
    std::lock_guard<std::mutex> lock(programsMutex());
    return programs();
}

// The file as an absolute path, so that no program takes it for an option.
bool startWithFile(const std::string& program, std::vector<std::string> args, const std::string& path) {
    // Checked first, so a missing file or a folder answers false and starts nothing.
    if (!isRegularFile(path)) return false;
    args.push_back(absolutePath(path));
    return startDetached(program, args);
}
} // namespace

const DesktopPrograms& desktopPrograms() {
    std::lock_guard<std::mutex> lock(programsMutex());
    return programs();
}

void setDesktopPrograms(const DesktopPrograms& p) {
    std::lock_guard<std::mutex> lock(programsMutex());
    programs() = p;
}

bool openDocument(const std::string& path) {
    return startWithFile(copyPrograms().open, {}, path);
}

bool printDocument(const std::string& path) {
    return startWithFile(copyPrograms().print, {}, path);
}

bool openSpreadsheet(const std::string& path) {
    DesktopPrograms p = copyPrograms();
    // A LibreOffice without windows (the build the bootstrap installs to convert
    // documents) would run unseen and never end: the caller then tries the opener.
    if (!officeProgramShowsWindows(p.spreadsheet)) return false;
    return startWithFile(p.spreadsheet, p.spreadsheetArgs, path);
}

} // namespace io
