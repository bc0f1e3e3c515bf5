#pragma once
// Receivables on the database side: the updated value of a receivable, the
// nosso-número counters of banks and accounts, the installment text, the
// cedente code of the remittance files, blank removal and amounts in words.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "db/sqlite/session.h"

namespace suitedb::packages {

// The open value of a receivable at a date (the server's today when none)
// brought up to date: after the due date the fine (MULTA percent of the value)
// and the daily interest (MORA_DIARIA per day late); up to DATA_DESCONTO the
// discount (DESCONTO percent of the value) comes off. 0 once settled or unknown.
double valorAtualizadoReceber(db::sqlite::Session& s, long long titulo, std::optional<core::DateTime> data);

// Takes the next nosso número of the receivable's counter into its
// NUMERO_TITULO_BANCO: the bank's NUMERO_BOLETO for numbering type "B" (Null
// counts as "B"), the account's for "C" (the receivable's own account, else the
// bank's default account); Null counters count from 0. Another type leaves the
// receivable as it is. A receivable without bank, or of type "C" without an
// account, raises ORA-20001. Answers the number taken (0 when none).
long long geraNossoNumero(db::sqlite::Session& s, long long titulo);

// "001", "002" ...: the place of the receivable among the receivables of its
// first invoice, by due date and sequence; "001" without invoice.
std::string parcelaTitulo(db::sqlite::Session& s, long long titulo);

// The cedente code as the remittance files carry it: its digits, left-filled
// with zeros to 12 digits (a longer code keeps all of them).
std::string formataCodigoCedente(std::string_view codigo);

// How VELTA.EXTENSO writes an amount in words. The server's routine is the
// module's own writer: the program that links both installs it (the host and
// the tests); without it VELTA.EXTENSO raises ORA-20001.
using EscritaPorExtenso = std::function<std::string(double)>;
void defineEscritaPorExtenso(EscritaPorExtenso escrita);

// How VELTA.EXTENSO_ESPANHOL writes an amount in Spanish words: the whole
// part in words ("un" before "mil" and "millones", "uno" at the end), the
// cents as " con nn/100" when there are any, "menos " before a negative
// amount; rounded to cents. Up to 999 999 999 999.
std::string extensoEspanhol(double valor);
// The amount in English words as VELTA.EXTENSO_INGLES writes it, in dollars and
// cents rounded to the cent: "one thousand two hundred thirty-four dollars and
// fifty-six cents"; "zero dollars" for 0, "minus " before a negative amount.
std::string valorPorExtensoIngles(double valor);

} // namespace suitedb::packages
