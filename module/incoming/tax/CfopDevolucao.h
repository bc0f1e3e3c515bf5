#pragma once
// The CFOP kind rules of a customer-return item: outside freight invoices the
// kind must fit the invoice's states by CalculoItem::ValidaCFOPPorUF, with the
// return screen's own wording.
#include <optional>
#include <string>
#include <string_view>

namespace CalculoItem {

// The refusal, or none. A freight invoice (ehFrete 1) takes any kind; a CFOP
// that the table does not hold has an empty kind.
std::optional<std::string> ValidaCFOPDevolucaoPorUF(std::string_view ufEmpresa, std::string_view ufFornecedor,
                                                    std::string_view tipoNatureza, int ehFrete);

} // namespace CalculoItem
