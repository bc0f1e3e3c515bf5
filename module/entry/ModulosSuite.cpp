/*
 * Every exported entry fixes one EntradaSuite value and passes it to a shared helper, which loads
 * the module if needed and then lets the user pick a document for that value. The pointer argument
 * is unnamed and never read, so null is as good as anything else.
 */
#include "ModulosSuite.h"

#include "EntradasSuite.h"
#include "NotasEntrada.h"

namespace {

void abre(entry::EntradaSuite entrada) {
    // Returns at once when the module is already loaded. It creates the dialogs and the data
    // module but adopts no session; that remains DBSync's job.
    entry::CarregaModulo();
    entry::EscolheEAbreEntradaSuite(entrada);
}

} // namespace

using entry::EntradaSuite;

extern "C" void Ex_Romaneios(void*) { abre(EntradaSuite::Romaneios); }
extern "C" void Ex_Viagens(void*) { abre(EntradaSuite::Viagens); }
extern "C" void Ex_OrdemCompra(void*) { abre(EntradaSuite::OrdemCompra); }
extern "C" void Ex_CTe(void*) { abre(EntradaSuite::CTe); }
extern "C" void Ex_MDFe(void*) { abre(EntradaSuite::MDFe); }
extern "C" void Ex_NFSe(void*) { abre(EntradaSuite::NFSe); }
extern "C" void Ex_NFeSaida(void*) { abre(EntradaSuite::NFeSaida); }
extern "C" void Ex_TitulosPagar(void*) { abre(EntradaSuite::TitulosPagar); }
extern "C" void Ex_Bancos(void*) { abre(EntradaSuite::Bancos); }
extern "C" void Ex_BoletosReceber(void*) { abre(EntradaSuite::BoletosReceber); }
extern "C" void Ex_LayoutsNota(void*) { abre(EntradaSuite::LayoutsNota); }
extern "C" void Ex_ModelosDocumento(void*) { abre(EntradaSuite::ModelosDocumento); }
extern "C" void Ex_Monitoramento(void*) { abre(EntradaSuite::Monitoramento); }
extern "C" void Ex_Roteirizacao(void*) { abre(EntradaSuite::Roteirizacao); }
