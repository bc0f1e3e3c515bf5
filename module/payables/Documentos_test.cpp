/*
 * Tests the check digits from both sides: computing them from a base, and accepting or rejecting
 * whole numbers. Each valid number is also offered to the other document's validator, which must
 * refuse it.
 */
#include "payables/Documentos.h"

#include <gtest/gtest.h>

namespace {

// Numbers whose check digits were computed by hand with the modulo-11 weights.
TEST(Documentos, DigitosECpfCnpjValidos) {
    struct Caso { const char* base; const char* digitos; bool cnpj; };
    const Caso casos[] = {
        {"111444777", "35", false},
        {"529982247", "25", false},
        {"000000001", "91", false},
        {"112223330001", "81", true},
        {"114447770001", "61", true},
    };
    for (const auto& c : casos) {
        const std::string numero = std::string(c.base) + c.digitos;
        if (c.cnpj) {
            EXPECT_EQ(Pagar::DigitosCNPJ(c.base), c.digitos);
            EXPECT_TRUE(Pagar::CNPJValido(numero)) << numero;
            // Fourteen digits cannot pass as a CPF, whatever their check digits.
            EXPECT_FALSE(Pagar::CPFValido(numero)) << numero;
        } else {
            EXPECT_EQ(Pagar::DigitosCPF(c.base), c.digitos);
            EXPECT_TRUE(Pagar::CPFValido(numero)) << numero;
            EXPECT_FALSE(Pagar::CNPJValido(numero)) << numero;
        }
    }
}

TEST(Documentos, FormatadosEInvalidos) {
    struct Caso { const char* texto; bool cpf; bool cnpj; };
    // The valid CPF and CNPJ come first, and most of the others are small alterations of them, so
    // each rejection has one cause.
    const Caso casos[] = {
        {"111.444.777-35", true, false},
        {"11.222.333/0001-81", false, true},
        {"111.444.777-36", false, false},   // second digit wrong
        {"111.444.777-25", false, false},   // first digit wrong
        {"11.222.333/0001-18", false, false},
        {"1114447773", false, false},       // too short
        {"111444777351", false, false},     // too long
        {"111a444777-35", false, false},    // a letter
        {"", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Pagar::CPFValido(c.texto), c.cpf) << c.texto;
        EXPECT_EQ(Pagar::CNPJValido(c.texto), c.cnpj) << c.texto;
    }
    EXPECT_EQ(Pagar::DigitosCPF("12345678"), "");
    // Twelve characters long, so the X is what empties the result, not the length.
    EXPECT_EQ(Pagar::DigitosCNPJ("1122233300X1"), "");
}

} // namespace
