#pragma once
// Accounts payable on the database side: the value functions of payable
// titles, their descriptions and receipt texts, occurrence permissions, cost
// generation, supplier situation, document formatting, and the rules the
// database keeps on titles (occurrences that update their title, the paid value
// and settlement date that payments give, the approval state of the approval
// steps).
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "db/sqlite/session.h"

namespace suitedb::packages {

// What the value functions answer for one title at a date (the server's
// today when none): the liquidated value, payments and invoice payments up to
// the date less their reversals, each payment converted from its currency
// (invoice payments from the title's index) into `indice` (the title's index
// when none) at the quotations of its own day; the open value in the title's
// index (value less abatement and liquidated, never below 0; 0 once settled);
// the updated value in the national currency (the open value with fine and
// daily interest after the due date, the fixed interest, less a discount still
// valid, plus the slip fee, at the index's quotation of the date; a title
// without a due date is charged no fine or interest). An index without a
// quotation counts at 1.
double valorLiquidado(db::sqlite::Session& s, long long titulo, std::optional<core::DateTime> data,
                      std::optional<int> indice = std::nullopt);
double valorAberto(db::sqlite::Session& s, long long titulo, std::optional<core::DateTime> data);
double valorAtualizado(db::sqlite::Session& s, long long titulo, std::optional<core::DateTime> data);

// "99.999.999/9999-99", "999.999.999-99"; texts of another number of digits
// come back as they were.
std::string formataCnpj(std::string_view texto);
std::string formataCpf(std::string_view texto);

// The rules on titles, as SQLite triggers (installed by createSchema).
void installTitulosPagarTriggers(db::sqlite::Session& s);

} // namespace suitedb::packages
