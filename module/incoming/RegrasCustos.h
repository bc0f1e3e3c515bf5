#pragma once
// The decisions the cost-distribution row screens take from a few numbers:
// how the cost-object input behaves for a ledger account, whether a code that
// no lookup found is refused, and the height of the item cost row screen.
// Plain functions; the screens read the fields, ask these and act.

namespace custos {

// How the cost-object input behaves for the ledger account of a row.
enum class EntradaObjetoCusto {
    Fixa,     // the account's only cost object is filled in and locked
    Livre,    // the user types or searches the cost object
    Fechada,  // the account takes no cost centre: cleared and locked
};

// `possuiCentroCusto` is the account's cost-centre flag and `possuiObjetoCusto`
// the number of cost objects listed for it; an account that was not found
// counts as 0 and 0.
EntradaObjetoCusto EntradaDaConta(int possuiCentroCusto, int possuiObjetoCusto);

// A code that the permission lookups did not find: refused under the classic
// chart, and under the unified chart only when the account lists more than
// one cost object (with one or none the account itself decides).
bool RecusaNaoEncontrado(bool planoUnificado, int possuiObjetoCusto);

// Outer height of the item cost row screen: the fleet group shows for fuel.
inline constexpr int AlturaComFrotas = 325;
inline constexpr int AlturaSemFrotas = 240;
// Height of the window frame around the client area (caption and borders).
inline constexpr int MolduraTela = 34;
constexpr int AlturaTelaObjetoCusto(bool combustivel) { return combustivel ? AlturaComFrotas : AlturaSemFrotas; }

} // namespace custos
