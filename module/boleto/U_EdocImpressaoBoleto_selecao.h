#pragma once
// The two selection texts of a slip run (see the .cpp).
#include <string>

namespace boleto {

// The "laser" text (receivables reached through their orders' invoices) or
// the "avulso" one (through the invoice itself).
std::string TextoSelecao(bool laser);

} // namespace boleto
