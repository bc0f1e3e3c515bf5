#include "Parceiros_test.h"

#include <stdexcept>

#include "core/variant.h"
#include "suitedb/suitedb.h"

namespace roteiros {

namespace {

using ClienteEDoc::testing::Processo;

// A program of the build listening on a free port: its "listening on" line says which.
Parceiro inicia(const std::string& nome, std::vector<std::string> argumentos) {
    Parceiro p{nome, 0, std::make_unique<Processo>(std::move(argumentos))};
    if (!p.processo->esperaTexto("listening on"))
        throw std::runtime_error(nome + " did not start: " + p.processo->saida());
    p.porta = ClienteEDoc::testing::portaEscutada(p.processo->saida());
    if (p.porta <= 0) throw std::runtime_error(nome + " named no port: " + p.processo->saida());
    return p;
}

} // namespace

ParceirosDoDemo::ParceirosDoDemo(const std::string& caminho) {
    db::sqlite::Session dono = suitedb::openOwner(caminho, suitedb::Settings{});
    // The e-document gateway, serving the companies' gateway rows.
    parceiros_.push_back(inicia("velta-gateway", {VELTA_GATEWAY_PROGRAM, "--db", caminho, "--port", "0"}));
    dono.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {core::Variant(parceiros_.back().porta)});
}

ParceirosDoDemo::~ParceirosDoDemo() { para(); }

void ParceirosDoDemo::para() {
    for (auto it = parceiros_.rbegin(); it != parceiros_.rend(); ++it)
        if (it->processo) it->processo->para();
}

} // namespace roteiros
