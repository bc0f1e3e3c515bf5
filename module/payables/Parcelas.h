#pragma once
// Installments of a payable title: their numbers, due dates, the value of the
// last installment of an invoice title and the cost rows an installment copies.
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace Pagar {

// A title number split at its first two separators ("-" or "/"): prefix,
// installment part (trimmed, "1" when empty, at most 100 characters) and suffix
// (present only after a second separator, at most 100 characters).
struct NumeroTituloPartes {
    std::string prefixo;
    std::string parcela;
    std::string sufixo;
};
NumeroTituloPartes DivideNumeroTitulo(std::string_view numero);

// The numbers of `quantidade` installments after the title `numero`: the
// installment part + 1 on (1 when it is not a whole number), each written
// prefix + "-" + counter, then "/" + suffix when there is one.
std::vector<std::string> NumerosParcelas(std::string_view numero, int quantidade);

// The database's month arithmetic (ADD_MONTHS): the same day `meses` later; the
// last day of the month when the start is a month's last day or the day does
// not exist in the target month.
core::DateTime AdicionaMeses(core::DateTime data, int meses);

enum class TipoVencimento { DataFixa = 0, DiaFixo = 1, ProjecaoDias = 2 };

// The due dates of `quantidade` installments from `inicio`: the same date for
// "Data Fixa", `inicio` plus i months for "Dia Fixo", and `dias` more for each
// installment for "Projeção Dias" (the first one `dias` after the start).
std::vector<core::DateTime> VencimentosParcelas(TipoVencimento tipo, core::DateTime inicio, int quantidade, int dias);

// The last installment of an invoice title takes what the titles of the
// invoice leave of its total, when that is above 0; otherwise `valor`.
double ValorUltimaParcela(double totalNota, double somaTitulos, double valor);

// The cost values an installment of value `valor` copies from its title's cost
// rows: the same values, the last one taking the whole difference to `valor`.
std::vector<double> CustosParcela(const std::vector<double>& custosTitulo, double valor);

} // namespace Pagar
