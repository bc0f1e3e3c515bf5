// The slip codes per bank against examples worked by hand from each bank's
// layout, and every generated code through the validators the payables and
// routines use on typed codes.
#include <gtest/gtest.h>

#include "BoletoBancos.h"
#include "BoletoCodigos.h"
#include "core/errors.h"
#include "payables/CodigoBarras.h"
#include "routines/Rotinas.h"

namespace {

using gb::DadosCampoLivre;

struct Caso {
    const char* nome;
    DadosCampoLivre dados;
    const char* campoLivre;
    const char* digito;
    const char* impresso;
};

DadosCampoLivre base(const char* banco) {
    DadosCampoLivre d;
    d.banco = banco;
    d.vencimento = core::encodeDate(2025, 3, 15);
    return d;
}

std::vector<Caso> casos() {
    std::vector<Caso> v;
    {
        auto d = base("001"); // agreement of 6 digits, number of 11
        d.nossoNumero = "12345600007";
        d.agencia = "1234";
        d.conta = "12345";
        d.carteira = "18";
        d.imprimirDigito = 1;
        v.push_back({"BB agreement 6", d, "1234560000712340001234518", "6", "12345600007-6"});
        d.nossoNumeroRegraPadrao = 1;
        d.convenio = "123456";
        d.nossoNumero = "7";
        v.push_back({"BB agreement 6, standard rule", d, "1234560000712340001234518", "6", "12345600007-6"});
    }
    {
        auto d = base("001"); // agreement of 7 digits, number of 17, no digit
        d.nossoNumero = "12345670000000042";
        d.carteira = "17";
        d.imprimirDigito = 1;
        v.push_back({"BB agreement 7", d, "0000001234567000000004217", "", "12345670000000042"});
    }
    {
        auto d = base("033");
        d.codigoCedente = "001234567";
        d.nossoNumero = "12345";
        d.carteira = "101";
        v.push_back({"Santander", d, "9123456700000001234550101", "5", "000000012345"});
    }
    {
        auto d = base("104");
        d.codigoCedente = "123456";
        d.nossoNumero = "14000000000000123";
        d.imprimirDigito = 1;
        v.push_back({"Caixa, code of 6", d, "1234560000100040000001230", "1", "14000000000000123-1"});
        d.nossoNumeroRegraPadrao = 1;
        d.nossoNumero = "123";
        v.push_back({"Caixa, standard rule", d, "1234560000100040000001230", "1", "14000000000000123-1"});
        d.codigoCedente = "1234567";
        d.cedente7posicoes = true;
        v.push_back({"Caixa, code of 7", d, "1234567000100040000001231", "1", "14000000000000123-1"});
    }
    {
        auto d = base("237");
        d.agencia = "1234";
        d.carteira = "19";
        d.nossoNumero = "2";
        d.conta = "12345";
        d.imprimirDigito = 1;
        v.push_back({"Bradesco", d, "1234190000000000200123450", "8", "19/00000000002-8"});
    }
    {
        auto d = base("341");
        d.agencia = "0057";
        d.conta = "12345";
        d.carteira = "110";
        d.nossoNumero = "12345678";
        d.imprimirDigito = 1;
        v.push_back({"Itau", d, "1101234567880057123457000", "8", "110/12345678-8"});
    }
    {
        auto d = base("399");
        d.nossoNumero = "1234";
        d.agencia = "1234";
        d.conta = "12345";
        v.push_back({"HSBC registered", d, "0000001234312340012345001", "3", "0000001234"});
        d.cobrancaRegistrada = 0;
        d.codigoCedente = "1234567";
        d.nossoNumero = "12345";
        v.push_back({"HSBC not registered", d, "1234567000000001234507452", "545", "0000000012345545"});
    }
    {
        auto d = base("422");
        d.agencia = "1234";
        d.conta = "12345";
        d.digitoConta = "6";
        d.nossoNumero = "12345";
        d.imprimirDigito = 1;
        v.push_back({"Safra", d, "7012340001234560001234552", "5", "00012345-5"});
    }
    {
        auto d = base("453");
        d.agencia = "1234";
        d.tipoContrato = "01";
        d.numeroContrato = "7654321";
        d.digitoContrato = "5";
        d.nossoNumero = "12345";
        v.push_back({"Rural", d, "1234017654321500000123455", "5", "0000012345"});
    }
    for (const char* b : {"707", "224", "246", "643"}) {
        auto d = base(b);
        d.agencia = "1234";
        d.carteira = "1";
        d.convenio = "7654321";
        d.nossoNumero = "12345";
        v.push_back({b, d, "1234001765432100000123459", "9", "0000012345"});
    }
    {
        auto d = base("604");
        d.agencia = "1234";
        d.carteira = "1";
        d.codigoCedente = "007654321";
        d.nossoNumero = "12345";
        v.push_back({"Industrial", d, "1234001765432100000123459", "9", "0000012345"});
    }
    {
        auto d = base("756");
        d.carteira = "1";
        d.agencia = "4321";
        d.codigoCedente = "12345";
        d.digitoCedente = "6";
        d.nossoNumero = "321";
        d.parcela = "001";
        d.imprimirDigito = 1;
        v.push_back({"Sicoob", d, "1432101012345600003210001", "0", "0000321-0"});
    }
    return v;
}

TEST(BoletoBancos, FreeFieldAndNossoNumeroDigitOfEveryBank) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        const gb::CampoLivre r = gb::MontaCampoLivre(c.dados);
        EXPECT_EQ(r.campoLivre, c.campoLivre);
        EXPECT_EQ(r.digito, c.digito);
        EXPECT_EQ(r.nossoNumeroImpresso, c.impresso);
        // Every code built on it passes the checks of typed codes.
        const std::string codigo = gb::MontaCodigoBarras(c.dados.banco, c.dados.vencimento, 123.45, r.campoLivre);
        const std::string linha = gb::LinhaDigitavelDoCodigo(codigo);
        EXPECT_TRUE(Rotinas::ValidaDVCodigoBarras(codigo)) << codigo;
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(linha)) << linha;
        EXPECT_EQ(Pagar::LinhaDigitavelParaCodBarra(linha), codigo);
        EXPECT_FALSE(Pagar::VerificaCodigoBoleto(codigo, Pagar::LayoutCodigo::CodigoBarra).has_value());
        EXPECT_FALSE(Pagar::VerificaCodigoBoleto(linha, Pagar::LayoutCodigo::LinhaDigitavel).has_value());
    }
}

TEST(BoletoCodigos, BarCodeAndTypedLineOfAWorkedExample) {
    // Bradesco's free field above, due 15/03/2025 (factor 1021), R$ 123,45.
    const std::string codigo =
        gb::MontaCodigoBarras("237", core::encodeDate(2025, 3, 15), 123.45, "1234190000000000200123450");
    EXPECT_EQ(codigo, "23792102100000123451234190000000000200123450");
    EXPECT_EQ(gb::LinhaDigitavelDoCodigo(codigo), "23791234139000000000102001234505210210000012345");
    EXPECT_EQ(gb::FormataLinhaDigitavel("23791234139000000000102001234505210210000012345"),
              "23791.23413 90000.000001 02001.234505 2 10210000012345");
}

TEST(BoletoCodigos, DueDateFactorRestartsAfter9999) {
    struct {
        core::DateTime data;
        int fator;
    } casos[] = {
        {core::encodeDate(1997, 10, 7), 0},     {core::encodeDate(2000, 7, 3), 1000},
        {core::encodeDate(2025, 2, 21), 9999},  {core::encodeDate(2025, 2, 22), 1000},
        {core::encodeDate(2025, 3, 15), 1021},  {core::encodeDateTime(2025, 2, 22, 23, 59, 0), 1000},
        {core::encodeDate(2049, 10, 13), 9999}, {core::encodeDate(2049, 10, 14), 1000},
    };
    for (const auto& c : casos) EXPECT_EQ(gb::FatorVencimento(c.data), c.fator) << c.fator;
}

TEST(BoletoCodigos, RefusesWhatDoesNotFitTheCode) {
    EXPECT_THROW(gb::MontaCodigoBarras("23", 1000, 1, std::string(25, '0')), core::Exception);
    EXPECT_THROW(gb::MontaCodigoBarras("237", 1000, 1, std::string(24, '0')), core::Exception);
    EXPECT_THROW(gb::MontaCodigoBarras("237", 1000, 1, std::string(24, '0') + "x"), core::Exception);
    EXPECT_THROW(gb::MontaCodigoBarras("237", 1000, 100000000.0, std::string(25, '0')), core::Exception);
    EXPECT_THROW(gb::MontaCodigoBarras("237", 1000, -1.0, std::string(25, '0')), core::Exception);
    EXPECT_THROW(gb::LinhaDigitavelDoCodigo("123"), core::Exception);
}

TEST(BoletoBancos, ABankWithoutLayoutIsRefusedByName) {
    for (const char* b : {"745", "", "12345", "abc", "2 37", "0a1"}) {
        auto d = base(b);
        try {
            gb::MontaCampoLivre(d);
            ADD_FAILURE() << b;
        } catch (const core::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + b + "\""), std::string::npos) << e.what();
        }
    }
}

} // namespace
