/*
 * Lets freight invoices through unchecked, any nonzero ehFrete counting as freight, and hands
 * every other item to the shared state check with the return wording.
 */
#include "CfopDevolucao.h"

#include "incoming/tax/CalculoOutrosItens.h"

namespace CalculoItem {

std::optional<std::string> ValidaCFOPDevolucaoPorUF(std::string_view ufEmpresa, std::string_view ufFornecedor,
                                                    std::string_view tipoNatureza, int ehFrete) {
    if (ehFrete != 0) return std::nullopt;
    return ValidaCFOPPorUF(ufEmpresa, ufFornecedor, tipoNatureza, RedacaoCFOP::Devolucao);
}

} // namespace CalculoItem
