#pragma once
// The entry points of the stand-in library of the suite's other modules
// (libvelta-modulos.so): built from the module's units, it adopts the host's
// session through DBSync as the module library does, and each entry below
// opens what that module opens of this one (EntradasSuite.h), after the user
// picks its document. LibExit before unloading. Exceptions travel to the host.
//
// The host calls them one library at a time: the two libraries create the
// same global dialogs under the same names.

extern "C" {

void Ex_Romaneios(void* reservado);
void Ex_Viagens(void* reservado);
void Ex_OrdemCompra(void* reservado);
void Ex_CTe(void* reservado);
void Ex_MDFe(void* reservado);
void Ex_NFSe(void* reservado);
void Ex_NFeSaida(void* reservado);
void Ex_TitulosPagar(void* reservado);
void Ex_Bancos(void* reservado);
void Ex_BoletosReceber(void* reservado);
void Ex_LayoutsNota(void* reservado);
void Ex_ModelosDocumento(void* reservado);
void Ex_Monitoramento(void* reservado);
void Ex_Roteirizacao(void* reservado);

}
