#pragma once
// The carcass traceability page that ends the delivery receipts of a meat
// sale: every shipped box of the notes' orders with the slaughter it came
// from, its weight and value, under the customer it went to. The receipts'
// report carries it as rows of its own after the receipt pages, so a long
// list runs over as many pages as it needs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/model.h"
#include "report/rowsource.h"

namespace comprovante {

// One box of the page, its texts as printed.
struct LinhaRastreio {
    std::string cliente;    // code and name, the key of the customer's block
    std::string documentoCliente, cidade, condicao, empresa;
    std::string pedido, documento, data, especie, abate, dataAbate, produto, quantidade, peso, unitario, valor;
};

// The boxes of the orders listed under VELTA.CLAUSULA_IN key 13 whose notes
// (key 1) belong to a company that prints the traceability, by customer and
// slaughter sequence.
std::vector<LinhaRastreio> leRastreabilidade();

// The receipts' row source gains the column TIPO ("C" a receipt page, "R" a
// box of the traceability page) and RASTREIO (the box's index in `linhas`).
// Adds to `r` the page's header (logo, title, company) and the customer's
// block as groups, and to the detail band `detalhe` the box's line; the
// receipt's own printables are those already on the band. `logo` answers the
// company's logo (empty when none) and is asked once, when the header first
// prints. Answers the detail band's hooks: `rastreio` for a box's row (the
// receipt's printables off, the line on), `recibo` for a receipt page's row
// (the reverse, the band's own height back) before the receipt fills it.
struct Ganchos {
    std::function<void(report::Band&)> rastreio, recibo;
};
Ganchos montaRastreabilidade(report::Report& r, report::Band& detalhe,
                            const report::RowSource& fonte, std::shared_ptr<const std::vector<LinhaRastreio>> linhas,
                            std::function<std::vector<std::uint8_t>()> logo);

} // namespace comprovante
