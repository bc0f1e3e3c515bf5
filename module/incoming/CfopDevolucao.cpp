/*
 * Picks the refusal message for a CFOP whose nature does not fit the two states, or nullopt;
 * freight skips the checks.
 */
#include "CfopDevolucao.h"

namespace CalculoItem {

std::optional<std::string> ValidaCFOPDevolucaoPorUF(std::string_view ufEmpresa, std::string_view ufFornecedor,
                                                    std::string_view tipoNatureza, int ehFrete) {
    if (ehFrete != 0) return std::nullopt;
    if (ufEmpresa == ufFornecedor && tipoNatureza != "DE")
        return "Não pode utilizar este CFOP, pois não é de Dentro do Estado!";
    if (ufFornecedor == "EX" && tipoNatureza != "EI")
        return "Não pode utilizar esta CFOP, pois não é Exportação/Importação !";
    // EX is left out here: for SP and EX, nature EI has already passed and must not be asked for
    // FE.
    if (ufEmpresa != ufFornecedor && tipoNatureza != "FE" && ufFornecedor != "EX")
        return "Não pode utilizar este CFOP, pois não é Fora do Estado!";
    return std::nullopt;
}

} // namespace CalculoItem
