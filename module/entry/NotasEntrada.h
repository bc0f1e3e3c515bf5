#pragma once
// The entry points of the module library (libnotasentrada.so), called by the
// host in this order: DBSync once after loading, the screen entry each time the
// user opens the incoming-invoice screen, LibExit once before unloading.
//
// The host and the module share one process and one copy of the platform: the
// host program exports its symbols (it is linked with -rdynamic), so the
// application object, the UI backend and the database engine the module uses
// are the host's.

#include "core/datetime.h"

extern "C" {

// Adopts the host's open database session: `handle` is the engine's shareable
// session handle (db::SessionHandle). The first and third arguments
// are not used. Exceptions travel to the host.
void DBSync(void* reservado1, void* handle, void* reservado2);

// Opens the incoming-invoice list screen. With `modal` non-zero it first
// compares the database server's clock with the workstation's: more than
// three hours apart (0.125 day) the screen is refused with a warning and never
// shown; otherwise it runs modally and is destroyed when it closes. Without
// the flag the screen is shown and left open in the host's message loop. The
// first argument is not used.
void Ex_F_NotasEntrada(void* reservado, unsigned char modal);

// Frees the module's global dialogs and its data module. A second call does
// nothing.
void LibExit();

}

namespace entry {

// The load sequence of the library: the global dialogs, the error dialog, the
// data module and the short date format. Runs once, before the first entry
// point does anything; LibExit undoes it.
void CarregaModulo();
bool ModuloCarregado();
// Whether the workstation's clock is within three hours of the server's.
bool RelogiosConferem(core::DateTime servidor, core::DateTime local);

} // namespace entry
