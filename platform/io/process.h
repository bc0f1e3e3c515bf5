#pragma once
// Starting programs with an argument list (never through a shell), and the
// desktop's document opener, print spooler and spreadsheet program.
#include <string>
#include <vector>

namespace io {

// Starts `program` (searched in PATH when it holds no '/') with the arguments;
// the program sees `program` as its argv[0]. Answers the process id; throws
// core::Exception when the program cannot be started.
int startProcess(const std::string& program, const std::vector<std::string>& args);
// Waits for a process started by startProcess; answers its exit code (128 +
// the signal number when a signal ended it).
int waitProcess(int pid);
// startProcess and waitProcess.
int runProcess(const std::string& program, const std::vector<std::string>& args);
// Runs the program in a process group of its own and waits at most `limitMs`
// milliseconds for it: past that the program and every process it started in
// its group are killed and the answer is -1; else its exit code as waitProcess
// gives it. Throws core::Exception when the program cannot be started.
int runProcessFor(const std::string& program, const std::vector<std::string>& args, int limitMs);
// Starts the program and lets it run on its own (it is reaped when it ends).
// False when it cannot be started. Never throws.
bool startDetached(const std::string& program, const std::vector<std::string>& args);

// The programs the desktop routines start. Each is a program name or path
// (no arguments). Read once from the environment: VELTA_OPEN_COMMAND (default
// "xdg-open"), VELTA_PRINT_COMMAND (default "lp") and
// VELTA_SPREADSHEET_COMMAND (default "libreoffice", started with "--calc").
struct DesktopPrograms {
    std::string open;
    std::string print;
    std::string spreadsheet;
    std::vector<std::string> spreadsheetArgs;
    static DesktopPrograms fromEnvironment();
};
const DesktopPrograms& desktopPrograms();
// Replaces the programs (tests point them at a script of their own).
void setDesktopPrograms(const DesktopPrograms& programs);

// Hands an existing regular file to the desktop's opener. False when the file
// is not a regular file or the opener cannot be started.
bool openDocument(const std::string& path);
// Sends an existing regular file to the print spooler, likewise.
bool printDocument(const std::string& path);
// Opens an existing regular file in the spreadsheet program, likewise; false also
// when the program is a LibreOffice that shows no windows (officeProgramShowsWindows).
bool openSpreadsheet(const std::string& path);

} // namespace io
