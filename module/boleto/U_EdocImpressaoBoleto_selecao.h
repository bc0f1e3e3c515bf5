#pragma once
// The two selection texts of a slip run (see the .cpp).
#include <string>

namespace boleto {

// The "laser" text (receivables reached through their orders' invoices) or
// the "avulso" one (through the invoice itself).
std::string TextoSelecao(bool laser);

// The slip data of the receivables the electronic-document screen registers
// at the bank-slip service: the receivables reached through the invoice itself
// (one row per invoice relationship), with the columns of the laser text
// (the customer's CPF/CNPJ as digits, the billing address), the account's
// print kind for the service (0 when null), the service's integration id and
// the payer's country "Brasil" (SacadoEnderecoPais). Same criteria blocks.
std::string TextoSelecaoPlugBoleto();

} // namespace boleto
