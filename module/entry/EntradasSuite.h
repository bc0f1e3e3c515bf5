#pragma once
// What the suite's other modules open of this module, each as its caller
// opens it: the electronic-document screen on the documents they list
// (shipping lists, trips, a purchase order, CT-e, MDF-e, NFS-e, an outgoing
// NF-e), the payable titles, the bank list, the receivables' slip run, the
// invoice layouts, the document models and the trip-monitoring screen, in
// its monitoring and its routing use.
//
// AbreEntradaSuite opens one entry on a document already chosen (the roads
// of the catalogue start there); EscolheEAbreEntradaSuite lets the user pick
// the document from its list first, as the suite menu does. Both run on the
// module's connection (after DBSync) and return when the screen closes.
#include <string>
#include <vector>

namespace entry {

enum class EntradaSuite {
    Romaneios,
    Viagens,
    OrdemCompra,
    CTe,
    MDFe,
    NFSe,
    NFeSaida,
    TitulosPagar,
    Bancos,
    BoletosReceber,
    LayoutsNota,
    ModelosDocumento,
    Monitoramento,
    Roteirizacao,
};

struct DescricaoEntradaSuite {
    EntradaSuite entrada;
    const char* legenda;     // the menu's text
    const char* exportacao;  // the library's entry point that opens it (ModulosSuite.cpp)
    // The documents the user picks from: the key first, then what tells them
    // apart; empty when the entry opens on no document.
    const char* documentos;
    // The modal screen the entry shows first (after the pick); empty for the
    // slip run, which shows its slips, refusals and report but no screen.
    const char* tela;
};

// Every entry, in the menu's order.
const std::vector<DescricaoEntradaSuite>& EntradasSuite();
const DescricaoEntradaSuite& Descricao(EntradaSuite entrada);

// Opens the entry's screen on `documento` (the first column of its
// `documentos`; not read by an entry without documents), modally, and frees
// it when it closes.
void AbreEntradaSuite(EntradaSuite entrada, double documento = 0);

// The pick of the entry's document from its list (the global search dialog),
// then AbreEntradaSuite. False when the user cancels the pick.
bool EscolheEAbreEntradaSuite(EntradaSuite entrada);

// The keys of VELTA.CLAUSULA_IN the entries list their documents under.
inline constexpr int kChaveRomaneiosViagens = 14;
inline constexpr int kChaveCTe = 15;
inline constexpr int kChaveMDFe = 16;
inline constexpr int kChaveNFSe = 17;

} // namespace entry
