#pragma once
// The GPS payment codes (the social-security collection guide): code,
// description and the kind of identifier the guide carries ("1" DEBCAD, "2"
// reference number, "3" CNPJ, "6" CEI, "7" NIT/PIS/PASEP, "8" benefit number,
// "9" collection title number), ordered by that kind.
#include <string>
#include <utility>
#include <vector>

#include "core/variant.h"

namespace Pagar {

struct CodigoGPS {
    const char* codigo;
    const char* descricao;
    const char* tipoDocumento;
};

const std::vector<CodigoGPS>& CodigosGPS();

// The list as a statement for the search dialog, with the columns "Código",
// "Descrição" and "Tipo documento"; every value travels in `parametros`.
std::string SqlCodigosGPS(std::vector<std::pair<std::string, core::Variant>>& parametros);

} // namespace Pagar
