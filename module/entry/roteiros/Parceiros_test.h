#pragma once
// The demo's peers for the roads, started as scripts/run starts them: each a
// program of the build on 127.0.0.1, on a free port that the demo database's
// rows (or the demo's settings) are then pointed at, stopped by its process
// id when the walk ends. Beside them, the settings scripts/run gives the host
// on the demo database, set in this process (the walk runs the module here).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edoc/testing/ProcessoGateway.h"

namespace roteiros {

struct Parceiro {
    std::string nome;
    int porta = 0;
    std::unique_ptr<ClienteEDoc::testing::Processo> processo;
};

// The demo's time zone as scripts/run sets it: VELTA_DEMO_TZ, else
// America/Sao_Paulo. Before the demo is made (its dates are the zone's).
void fusoDoDemo();

// The desktop's opener and print spooler of the walk: each file handed to
// them is copied into `pasta`, where a road reads what was opened or printed.
void areaDeTrabalhoDoDemo(const std::string& pasta);
// The files the desktop was handed so far.
std::size_t documentosEntregues();
// The copy of the last file handed to the desktop ("" when none).
std::string ultimoDocumentoEntregue();

class ParceirosDoDemo {
public:
    // Sets the demo's settings and starts every peer on the demo database at
    // `caminho`, pointing its rows at them; `pasta` takes the files the peers
    // write (the slip service's settings file). Throws when one does not
    // start (with what it wrote). The destructor stops them and gives the
    // settings back their earlier values.
    ParceirosDoDemo(const std::string& caminho, const std::string& pasta);
    ~ParceirosDoDemo();
    ParceirosDoDemo(const ParceirosDoDemo&) = delete;
    ParceirosDoDemo& operator=(const ParceirosDoDemo&) = delete;

    const std::vector<Parceiro>& parceiros() const { return parceiros_; }
    // The peer by its program's name (velta-checkout); nullptr when not started.
    const Parceiro* parceiro(const std::string& nome) const;
    // Stops them all (each by its process id).
    void para();

private:
    void define(const std::string& nome, const std::string& valor);
    // The demo's value of a setting, unless the environment already gives one (as scripts/run).
    void padrao(const std::string& nome, const std::string& valor);

    std::vector<Parceiro> parceiros_;
    std::vector<std::pair<std::string, std::optional<std::string>>> anteriores_;
};

} // namespace roteiros
