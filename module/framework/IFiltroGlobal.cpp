/*
 * Holds the one filter dialog factory, created on the first call so that it can be installed even
 * during static initialisation.
 */
#include "IFiltroGlobal.h"

CriaFiltroGlobalFn& FabricaFiltroGlobal() {
    static CriaFiltroGlobalFn fabrica;
    return fabrica;
}
