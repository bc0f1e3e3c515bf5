#pragma once
// The slip run as the suite's receivables screen runs it ("Boletos a
// Receber"): the receivables the user chose, the run in the
// receivables-screen mode of the bank-slip form (a refusal raised instead of
// a dialog and a silent abort, the homologation check of each account's
// settings before its PDF), the refusal then shown as that screen shows it,
// and the differences this run's checks found shown in their report.
#include <vector>

#include "U_EdocImpressaoBoleto.h"

namespace boleto {

struct ResultadoTituloReceber {
    bool gerado = false;         // the run's result (false after a refusal)
    bool divergencias = false;   // the check found differences (their report was shown)
};

// Runs the slips of `titulos` (SEQUENCIAL_TITULO_RECEBER, through
// VELTA.CLAUSULA_IN key 10, emptied first): opVisualizar prints them (reusing
// a stored slip), opEnviar and opReenviar also mail them; today as base date.
ResultadoTituloReceber GerarBoletosTituloReceber(const std::vector<double>& titulos, TOperacaoBoleto operacao);

} // namespace boleto
