#pragma once
// The demo's peers for the roads, started as scripts/run starts them: each a
// program of the build on 127.0.0.1, on a free port that the demo database's
// rows are then pointed at, stopped by its process id when the walk ends.
// Today the e-document gateway (velta-gateway); the other peers of the demo
// join here, one line each.
#include <memory>
#include <string>
#include <vector>

#include "edoc/testing/ProcessoGateway.h"

namespace roteiros {

struct Parceiro {
    std::string nome;
    int porta = 0;
    std::unique_ptr<ClienteEDoc::testing::Processo> processo;
};

class ParceirosDoDemo {
public:
    // Starts every peer on the demo database at `caminho` and points its rows
    // at them; throws when one does not start (with what it wrote).
    explicit ParceirosDoDemo(const std::string& caminho);
    ~ParceirosDoDemo();
    ParceirosDoDemo(const ParceirosDoDemo&) = delete;
    ParceirosDoDemo& operator=(const ParceirosDoDemo&) = delete;

    const std::vector<Parceiro>& parceiros() const { return parceiros_; }
    // Stops them all (each by its process id).
    void para();

private:
    std::vector<Parceiro> parceiros_;
};

} // namespace roteiros
