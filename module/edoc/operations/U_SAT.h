#pragma once
// Unit U_SAT: the CF-e SAT client of the point of sale and what it shares
// with the electronic-document manager (the character table).
#include <string>
#include <string_view>

namespace SAT {

// The text with each accented letter of the table (lower and upper case:
// á ç é í ó ú à è ì ò ù â ê î ô û ã õ ë ü) replaced by its plain letter, and
// the ordinal signs º ª by "."; every other character kept.
std::string ReplaceCaracteres(std::string_view valor);

} // namespace SAT
