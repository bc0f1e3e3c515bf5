/*
 * Forks and executes a program whose output lands in a temporary file, then follows it by polling
 * every 20 ms. Waiting, signalling and stopping go through ativo(), which reaps an ended child by
 * way of colhe(); once the exit status is recorded there, the process id is no longer signalled.
 * The output file is reopened by name at each reading, so it can be searched while the program
 * runs and after it has ended, until the destructor removes it.
 */
#include "edoc/testing/ProcessoGateway.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ClienteEDoc::testing {

namespace {

void dorme() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

} // namespace

Processo::Processo(std::vector<std::string> argumentos, std::vector<std::pair<std::string, std::string>> ambiente) {
    if (argumentos.empty()) throw std::invalid_argument("Processo: no program");
    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/velta-processo-XXXXXX";
    const int fd = mkstemp(modelo.data());
    if (fd < 0) throw std::runtime_error("Processo: no output file");
    arquivo_ = modelo;
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is made here: after fork the child only calls what is
    // safe in a copy of a process with threads.
    std::vector<std::string> linhas;
    for (char** e = environ; *e; ++e) {
        const std::string l = *e;
        bool trocada = false;
        // The "=" keeps longer names apart: a pair for PATH drops PATH=/bin but not PATHS=1.
        for (const auto& par : ambiente)
            if (l.rfind(par.first + "=", 0) == 0) trocada = true;
        if (!trocada) linhas.push_back(l);
    }
    for (const auto& [nome, valor] : ambiente) linhas.push_back(nome + "=" + valor);
    std::vector<char*> envp;
    for (auto& l : linhas) envp.push_back(l.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        ::close(fd);
        throw std::runtime_error("Processo: fork failed");
    }
    if (pid_ == 0) {
        // The child: its own process group, so that stopping it reaches what it starts.
        setpgid(0, 0);
        const int nulo = open("/dev/null", O_RDONLY);
        if (nulo >= 0) dup2(nulo, 0);
        // Both descriptors share one file offset, so output and errors follow each other instead
        // of overwriting.
        dup2(fd, 1);
        dup2(fd, 2);
        execve(argv[0], argv.data(), envp.data());
        // Reached when execve fails; the parent then sees status 127. _exit skips the exit
        // handlers and buffers copied from the parent.
        _exit(127);
    }
    ::close(fd);
    // Set on both sides of the fork, so the group exists before a first kill(-pid_), whichever
    // process runs first.
    setpgid(pid_, pid_);
}

Processo::~Processo() {
    para();
    if (!arquivo_.empty()) ::unlink(arquivo_.c_str());
}

bool Processo::colhe(bool bloqueia) {
    if (colhido_) return true;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, bloqueia ? 0 : WNOHANG);
    if (r != pid_) return false;
    colhido_ = true;
    // A child ended by SIGTERM (15) gives 143.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    return true;
}

bool Processo::ativo() { return pid_ > 0 && !colhe(false); }

std::string Processo::saida() const {
    std::ifstream f(arquivo_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Processo::esperaTexto(const std::string& trecho, int limiteMs) {
    for (int i = 0; i * 20 < limiteMs; ++i) {
        if (saida().find(trecho) != std::string::npos) return true;
        // The text may have arrived between the search above and the program's end, so the output
        // is searched once more.
        if (!ativo()) return saida().find(trecho) != std::string::npos;
        dorme();
    }
    return false;
}

int Processo::termina(int limiteMs) {
    for (int i = 0; i * 20 < limiteMs && ativo(); ++i) dorme();
    if (ativo()) para();
    colhe(true);
    return status_;
}

void Processo::sinaliza(int sinal) {
    if (ativo()) ::kill(-pid_, sinal);
}

void Processo::para() {
    if (pid_ <= 0 || colhido_) return;
    if (!ativo()) return;
    // The whole group: what the program started in the background goes too.
    ::kill(-pid_, SIGTERM);
    // 250 rounds of 20 ms give the group about 5 seconds before SIGKILL.
    for (int i = 0; i < 250 && ativo(); ++i) dorme();
    if (ativo()) ::kill(-pid_, SIGKILL);
    colhe(true);
}

int portaEscutada(const std::string& saida) {
    const std::string marca = "listening on http://127.0.0.1:";
    const auto p = saida.find(marca);
    if (p == std::string::npos) return 0;
    return std::atoi(saida.c_str() + p + marca.size());
}

bool processoExiste(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    if (!f) return false;
    std::string linha;
    std::getline(f, linha);
    // The state follows the command name in parentheses: Z is a zombie.
    const auto fecha = linha.rfind(')');
    // Searching from the right copes with a name that holds parentheses itself: in "7 (a) b) S 1"
    // the state is two places after the last one.
    return fecha != std::string::npos && fecha + 2 < linha.size() && linha[fecha + 2] != 'Z';
}

} // namespace ClienteEDoc::testing
