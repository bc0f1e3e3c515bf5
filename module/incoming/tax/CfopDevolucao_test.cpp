/*
 * Runs the return item's CFOP check over a table of state pairs, kinds and freight flags,
 * comparing the exact refusal texts.
 */
#include "CfopDevolucao.h"

#include <gtest/gtest.h>

namespace {

TEST(CfopDevolucao, KindByStatesUnlessFreight) {
    const std::string dentro = "Não pode utilizar este CFOP, pois não é de Dentro do Estado!";
    const std::string exterior = "Não pode utilizar esta CFOP, pois não é Exportação/Importação !";
    const std::string fora = "Não pode utilizar este CFOP, pois não é Fora do Estado!";
    // DE fits equal states, EI fits EX and FE fits another state. SP to MG with DE is refused at
    // frete 0 and accepted at frete 1.
    struct Caso {
        const char *ufEmpresa, *ufFornecedor, *tipo;
        int frete;
        std::string recusa;
    } casos[] = {
        {"SP", "SP", "DE", 0, ""},      {"SP", "SP", "FE", 0, dentro}, {"SP", "SP", "", 0, dentro},
        {"SP", "EX", "EI", 0, ""},      {"SP", "EX", "FE", 0, exterior}, {"SP", "MG", "FE", 0, ""},
        {"SP", "MG", "DE", 0, fora},    {"SP", "MG", "", 0, fora},     {"SP", "MG", "DE", 1, ""},
        {"SP", "SP", "", 1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ufFornecedor) + " " + c.tipo + " " + std::to_string(c.frete));
        // No refusal becomes an empty text, so an empty recusa means that the row expects
        // acceptance.
        EXPECT_EQ(CalculoItem::ValidaCFOPDevolucaoPorUF(c.ufEmpresa, c.ufFornecedor, c.tipo, c.frete).value_or(""),
                  c.recusa);
    }
}

} // namespace
