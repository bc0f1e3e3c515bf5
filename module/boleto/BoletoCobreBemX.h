#pragma once
// Accounts set to print their slips through the outside OLE slip component
// (CONTA_CORRENTE.UTILIZA_COBREBEMX = 1). That component is a Windows COM
// server, which nothing drives on this system: such a receivable ends the
// run with an error that names the account, before anything is printed or
// stored.
#include <string>

#include "ComposicaoBoleto.h"

// Whether the selection row's account prints through the OLE component.
bool UtilizaCobreBemX(const gb::Campos& linha);
// The text of the error that ends the run for the row's account.
std::string MensagemCobreBemXIndisponivel(const gb::Campos& linha);
// Where the run would create the OLE object: always raises core::Exception
// with MensagemCobreBemXIndisponivel.
[[noreturn]] void ImprimirBoletoCobreBemX(const gb::Campos& linha);
// HTML_BOLETO_COBREBEMX of the bank; "" when it is null or the bank does not exist.
std::string LayoutHTMLCobreBemX(double Banco);
