/*
 * Checks the receipt rules with fixed inputs: the layout table, the reference text and date limits
 * around one day, and the observation lines of a mixed list of payments.
 */
#include "payables/Recibo.h"

#include <gtest/gtest.h>

namespace {

TEST(Recibo, LayoutPelaConfiguracao) {
    using L = Pagar::LayoutRecibo;
    struct Caso { const char* config; L layout; bool dialogo, verifica; int vias; };
    const Caso casos[] = {
        {"LAYOUT_B", L::B, false, true, 2}, {"LAYOUT_C", L::C, true, true, 2}, {"LAYOUT_D", L::D, true, true, 1},
        {"LAYOUT_E", L::E, false, true, 2}, {"LAYOUT_F", L::F, false, true, 2}, {"", L::A, false, false, 1},
        {"layout_b", L::A, false, false, 1},
    };
    for (const auto& c : casos) {
        const auto e = Pagar::LayoutDoRecibo(c.config);
        EXPECT_EQ(e.layout, c.layout) << c.config;
        EXPECT_EQ(e.dialogoData, c.dialogo) << c.config;
        EXPECT_EQ(e.verificaPagamento, c.verifica) << c.config;
        EXPECT_EQ(e.vias, c.vias) << c.config;
    }
}

TEST(Recibo, TextoDeReferenciaEData) {
    const core::DateTime dia = core::encodeDate(2026, 3, 10);
    EXPECT_EQ(Pagar::TextoReferenciaRecibo(1, dia, dia), "referente ao pagamento total do(s):");
    // Half a day is added to the settlement date to show that its time is ignored; three payments
    // then make the text "final" instead of "total".
    EXPECT_EQ(Pagar::TextoReferenciaRecibo(3, dia + 0.5, dia), "referente ao pagamento final do(s):");
    EXPECT_EQ(Pagar::TextoReferenciaRecibo(1, std::nullopt, dia), "referente ao pagamento parcial do(s):");
    // A settlement one day later leaves this date's payments partial, however many there are.
    EXPECT_EQ(Pagar::TextoReferenciaRecibo(2, dia + 1, dia), "referente ao pagamento parcial do(s):");
    EXPECT_EQ(Pagar::TextoReferenciaRecibo(0, dia, dia), "");

    EXPECT_EQ(Pagar::DataDoRecibo(dia + 0.3, dia), dia);
    EXPECT_EQ(Pagar::DataDoRecibo(core::encodeDate(1969, 12, 31), dia), std::nullopt);
    // The limit itself is accepted and the next day refused; likewise 31 December 1969 is the last
    // day too early.
    EXPECT_EQ(Pagar::DataDoRecibo(dia + 3650, dia), dia + 3650);
    EXPECT_EQ(Pagar::DataDoRecibo(dia + 3651, dia), std::nullopt);
    EXPECT_EQ(Pagar::DataDoRecibo(std::nullopt, dia), std::nullopt);
}

} // namespace

TEST(Recibo, LinhasDeObservacao) {
    using O = Pagar::ObservacaoRecibo;
    const std::string a = "Título No. 1: ", b = "Título No. 2: ";
    // The empty payment between the first two does not break their run, so "SEGUNDA" gets blanks
    // for its label. "QUARTA" shows its label again because title 2 came between, and "QUINTA" is
    // dropped as the fifth line.
    const std::vector<O> pagamentos = {{a, "PRIMEIRA"}, {a, ""}, {a, "SEGUNDA"}, {b, "TERCEIRA"}, {b, "  "},
                                       {a, "QUARTA"}, {b, "QUINTA"}};
    const std::vector<std::string> esperadas = {a + "PRIMEIRA", std::string(a.size(), ' ') + "SEGUNDA", b + "TERCEIRA",
                                                a + "QUARTA"};
    EXPECT_EQ(Pagar::LinhasObservacaoRecibo(pagamentos), esperadas);
    // Payments without any observation give no lines, not a line with a bare label.
    EXPECT_TRUE(Pagar::LinhasObservacaoRecibo({{a, ""}}).empty());
}
