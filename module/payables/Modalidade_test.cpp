/*
 * Pins down the save checks of payment-modality rows with tables of inputs and expected outcomes.
 * Most checks return an optional refusal, so an empty result means the row is accepted, and the
 * tests compare that emptiness with the flag `aceita`. The Bradesco account digits are the
 * exception: they are returned as text, and a badly written account throws. Messages are compared
 * where their wording matters to the user.
 */
#include "payables/Modalidade.h"

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

TEST(Modalidade, Arredonda) {
    // Ties go to the even cent: 1.005 drops to 1.00 but 1.015 rises to 1.02, and -0.125 becomes
    // -0.12. The tie is judged on the decimal as written, although a double cannot hold 1.015
    // exactly. 400.0049 lies below the half and simply drops.
    const std::pair<double, double> casos[] = {{1.005, 1.00}, {1.015, 1.02}, {2.345, 2.34}, {2.355, 2.36},
                                               {-0.125, -0.12}, {400.0049, 400.00}, {10, 10}};
    for (auto [valor, esperado] : casos) EXPECT_DOUBLE_EQ(Pagar::Arredonda(2, valor), esperado) << valor;
}

TEST(Modalidade, ValorDaModalidade) {
    const Pagar::TotaisModalidade seiscentos{600.00, 0};
    EXPECT_DOUBLE_EQ(Pagar::ValorNovaModalidade(1000.00, seiscentos), 400.00);
    struct Caso { Pagar::TotaisModalidade totais; std::optional<double> antigo; double novo; bool aceita; };
    // The net value is 1000.00 in every case. A new 400.01 on top of 600.00 makes 1000.01 and is
    // refused; replacing the old 600.00 by 1000.00 gives exactly the limit and passes. In the paid
    // case 1600.00 less 600.00 leaves 1000.00, so a row of 0 still fits.
    const Caso casos[] = {
        {seiscentos, std::nullopt, 400.00, true},
        {seiscentos, std::nullopt, 400.01, false},
        {seiscentos, 600.00, 500.00, true},          // editing counts the new value only
        {seiscentos, 600.00, 1000.00, true},
        {seiscentos, 600.00, 1000.01, false},
        {{1600.00, 600.00}, std::nullopt, 0.0, true},   // paid modalities are left out
        {seiscentos, std::nullopt, 400.004, true},   // both sides rounded to the cent
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaValorModalidade(1000.00, c.totais, c.antigo, c.novo);
        EXPECT_EQ(!r.has_value(), c.aceita) << c.novo;
        if (r) {
            EXPECT_EQ(r->mensagem, "O valor a pagar não pode ser maior que o valor do título!");
        }
    }
}

TEST(Modalidade, ValorDoBoleto) {
    struct Caso { int banco; double documento; bool aceita; };
    // The title is worth 1000.00, with 900.00 open and 950.00 updated, and matching any one is
    // enough. 1000.001 passes as equal to the cent, 0 means nothing to compare, and 999.99 passes
    // only for bank 33.
    const Caso casos[] = {
        {341, 0, true}, {341, 900.00, true}, {341, 950.00, true}, {341, 1000.001, true},
        {341, 999.99, false}, {33, 999.99, true},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaValorBoleto(c.banco, c.documento, 1000.00, 900.00, 950.00);
        EXPECT_EQ(!r.has_value(), c.aceita) << c.banco << " " << c.documento;
    }
}

TEST(Modalidade, BancosDaModalidade) {
    struct Caso { int banco; const char* modalidade; int fornecedor; bool aceita; };
    // Bank 399 refuses its own accounts for "03" and "31" but demands them for "01". Bank 409
    // demands its own for "02" and leaves "05" free. Bank 341 stands for the paying banks without
    // such a rule.
    const Caso casos[] = {
        {399, "03", 399, false}, {399, "03", 237, true}, {399, "31", 399, false},
        {399, "01", 237, false}, {399, "01", 399, true}, {399, "30", 1, false},
        {409, "02", 341, false}, {409, "02", 409, true}, {409, "05", 341, true},
        {341, "03", 341, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(!Pagar::VerificaBancosModalidade(c.banco, c.modalidade, c.fornecedor).has_value(), c.aceita)
            << c.banco << " " << c.modalidade << " " << c.fornecedor;
}

TEST(Modalidade, ContaDeBoletoBradesco) {
    // The result is cast to void because only the exception matters; one case holds "-", the other
    // ".".
    EXPECT_THROW((void)Pagar::DigitosContaBradesco("1234", "12345-6"), Pagar::RegraRecusada);
    EXPECT_THROW((void)Pagar::DigitosContaBradesco("1234", "1.234"), Pagar::RegraRecusada);
    // Both digits here are 11 minus the remainder: 11 - 8 = 3 for the agency and 11 - 6 = 5 for
    // the account. Agency and account are padded with zeros to seven places before weighting.
    const auto d = Pagar::DigitosContaBradesco("1234", "12345");
    // agency 0001234: 0*2+0*7+0*6+1*5+2*4+3*3+4*2 = 30, 30 % 11 = 8 -> 3
    EXPECT_EQ(d.digitoAgencia, "3");
    // account 0012345: 0*2+0*7+1*6+2*5+3*4+4*3+5*2 = 50, 50 % 11 = 6 -> 5
    EXPECT_EQ(d.digitoConta, "5");
}

TEST(Modalidade, CodigoDeBarrasDeTributos) {
    const core::DateTime dia = core::encodeDate(2026, 5, 4);
    // A one-character code is enough, so presence is what is checked, not the length or check
    // digit.
    EXPECT_EQ(Pagar::VerificaCodigoBarrasTributo("8", dia, dia), std::nullopt);
    EXPECT_NE(Pagar::VerificaCodigoBarrasTributo("", dia, dia)->mensagem.find("código de barras"), std::string::npos);
    EXPECT_NE(Pagar::VerificaCodigoBarrasTributo("8", std::nullopt, dia)->mensagem.find("data vencimento"), std::string::npos);
    // An optional that holds 0.0 must be refused just like an empty one.
    EXPECT_NE(Pagar::VerificaCodigoBarrasTributo("8", 0.0, dia)->mensagem.find("data vencimento"), std::string::npos);
    EXPECT_NE(Pagar::VerificaCodigoBarrasTributo("8", dia, 0.0)->mensagem.find("data pagamento"), std::string::npos);
}

TEST(Modalidade, DocumentoDoFavorecido) {
    struct Caso { int banco; const char* modalidade; const char* finalidade; bool exige; };
    // Bank 399 with "01" shows the purpose deciding: "22" lifts the requirement and "20" keeps it.
    // The modality is text, so a value such as "PIX" must be handled as well.
    const Caso casos[] = {
        {237, "45", "", true}, {756, "11", "", true}, {399, "01", "22", false}, {399, "01", "20", true},
        {1, "11", "", false}, {1, "17", "", false}, {1, "20", "", true}, {1, "24", "", false},
        {275, "25", "", false}, {275, "21", "", true}, {409, "06", "", false}, {409, "03", "", true},
        {341, "19", "", false}, {341, "22", "", false}, {341, "23", "", true}, {341, "28", "", false},
        {33, "01", "", false}, {1, "PIX", "", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Pagar::ExigeDocumentoFavorecido(c.banco, c.modalidade, c.finalidade), c.exige)
            << c.banco << " " << c.modalidade;

    struct Valida { bool ligado; const char* razao; const char* doc; const char* tipo; const char* mensagem; };
    // A blank name with a blank document is skipped, but either one alone triggers the check. An
    // empty kind is treated as a person, so a valid CNPJ fails there as a CPF. The refused numbers
    // differ from valid ones only in the last digit.
    const Valida validas[] = {
        {false, "X", "1", "J", ""},
        {true, "", "", "J", ""},
        {true, "Fornecedor", "", "J", "CNPJ do Favorecido inválido !"},
        {true, "Fornecedor", "11222333000181", "J", ""},
        {true, "Fornecedor", "11222333000180", "J", "CNPJ do Favorecido inválido !"},
        {true, "Pessoa", "11144477735", "F", ""},
        {true, "", "11144477734", "F", "CPF do Favorecido inválido !"},
        {true, "Pessoa", "11222333000181", "", "CPF do Favorecido inválido !"},
    };
    for (const auto& v : validas) {
        const auto r = Pagar::ValidaFavorecidoModalidade(v.ligado, v.razao, v.doc, v.tipo);
        // An accepted row becomes an empty string, so one expected text covers both outcomes.
        EXPECT_EQ(r ? r->mensagem : std::string(), v.mensagem) << v.doc;
    }
}

} // namespace
