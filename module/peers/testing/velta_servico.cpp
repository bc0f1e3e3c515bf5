// velta-<service>: one of the demo's stand-ins of the outside services as a
// program (the build names it after the service it serves), on 127.0.0.1
// only, until it is stopped (SIGINT, SIGTERM or SIGHUP).
#include <iostream>

#include "peers/testing/Servico.h"

int main(int argc, char** argv) {
    const peers::testing::Definicao* d = peers::testing::Procura(VELTA_SERVICO);
    if (!d) {
        std::cerr << "velta-" << VELTA_SERVICO << ": no such service\n";
        return 2;
    }
    return peers::testing::Executa(*d, argc, argv);
}
