#pragma once
// A program started as a child process by a test (velta-gateway, scripts/run):
// its standard output and error go to one file that the test reads; the
// destructor stops it and its process group (SIGTERM, then SIGKILL) and
// collects it, so no process outlives the test.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace ClienteEDoc::testing {

class Processo {
public:
    // Starts `argumentos[0]` with the rest as its arguments; `ambiente` adds
    // to (or replaces in) the test's environment.
    explicit Processo(std::vector<std::string> argumentos,
                      std::vector<std::pair<std::string, std::string>> ambiente = {});
    ~Processo();
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    pid_t pid() const { return pid_; }
    // Everything the program wrote so far.
    std::string saida() const;
    // Waits until the output holds `trecho` (true) or the program ends or
    // `limiteMs` pass (false).
    bool esperaTexto(const std::string& trecho, int limiteMs = 20000);
    // Waits for the end (at most `limiteMs`, then stops it); the exit status,
    // or 128 + the signal that ended it.
    int termina(int limiteMs = 600000);
    // Sends a signal to its process group (SIGINT: a Ctrl-C on its terminal).
    void sinaliza(int sinal);
    // SIGTERM, and SIGKILL when it has not ended within a few seconds.
    void para();
    bool ativo();

private:
    bool colhe(bool bloqueia);

    pid_t pid_ = -1;
    bool colhido_ = false;
    int status_ = -1;
    std::string arquivo_;
};

// The port of velta-gateway's "listening on http://127.0.0.1:N" line; 0 when absent.
int portaEscutada(const std::string& saida);

// Whether a process with this id exists (a zombie does not count).
bool processoExiste(pid_t pid);

} // namespace ClienteEDoc::testing
