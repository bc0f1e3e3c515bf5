// The slip codes per bank against examples worked by hand from each bank's
// layout, and every generated code through the validators the payables and
// routines use on typed codes.
#include <gtest/gtest.h>

#include <set>

#include "BoletoBancos.h"
#include "BoletoCodigos.h"
#include "core/errors.h"
#include "payables/CodigoBarras.h"
#include "routines/Rotinas.h"

namespace {

using gb::DadosCampoLivre;

// One free field worked by hand from the bank's layout, with the bar code and
// typed line it gives for a slip due 15/03/2025 (factor 1021) of R$ 123,45
// ("0000012345"): bank, "9", the general digit (modulo 11, weights 2 to 9 over
// the other 43 digits; 11 - remainder, 0, 10 and 11 give 1), factor, value,
// free field; the typed line's three fields closed by their modulo 10 digits.
struct Caso {
    const char* nome;
    DadosCampoLivre dados;
    const char* campoLivre;
    const char* digito;
    const char* impresso;
    const char* codigoBarras;
    const char* linhaDigitavel;
};

DadosCampoLivre base(const char* banco) {
    DadosCampoLivre d;
    d.banco = banco;
    d.vencimento = core::encodeDate(2025, 3, 15);
    d.valor = 123.45;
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
        // General digit: sum 510, remainder 4, digit 7.
        v.push_back({"BB agreement 6", d, "1234560000712340001234518", "6", "12345600007-6",
                     "00197102100000123451234560000712340001234518", "00191234546000071234300012345187710210000012345"});
        d.nossoNumeroRegraPadrao = 1;
        d.convenio = "123456";
        d.nossoNumero = "7";
        v.push_back({"BB agreement 6, standard rule", d, "1234560000712340001234518", "6", "12345600007-6",
                     "00197102100000123451234560000712340001234518", "00191234546000071234300012345187710210000012345"});
        // Agreement of 4: 1234 and the sequence in 7, 12340000042; its digit:
        // weights 9, 8, 7, ... from the right give 108, remainder 9.
        d.convenio = "1234";
        d.nossoNumero = "42";
        v.push_back({"BB agreement 4, standard rule", d, "1234000004212340001234518", "9", "12340000042-9",
                     "00195102100000123451234000004212340001234518", "00191234050000421234600012345187510210000012345"});
    }
    {
        auto d = base("001"); // agreement of 7 digits, number of 17, no digit
        d.nossoNumero = "12345670000000042";
        d.carteira = "17";
        d.imprimirDigito = 1;
        // Sum 394, remainder 9, general digit 2.
        v.push_back({"BB agreement 7", d, "0000001234567000000004217", "", "12345670000000042",
                     "00192102100000123450000001234567000000004217", "00190000090123456700400000042176210210000012345"});
        // The standard rule builds the same number from the agreement and the sequence 42.
        d.nossoNumeroRegraPadrao = 1;
        d.convenio = "1234567";
        d.nossoNumero = "42";
        v.push_back({"BB agreement 7, standard rule", d, "0000001234567000000004217", "", "12345670000000042",
                     "00192102100000123450000001234567000000004217", "00190000090123456700400000042176210210000012345"});
    }
    {
        // Agreement of 6 and a free number of 17: agreement, number, service "21".
        auto d = base("001");
        d.convenio = "123456";
        d.nossoNumero = "12345678901234567";
        d.carteira = "16";
        // Sum 725, remainder 10, general digit 1.
        v.push_back({"BB agreement 6, free number", d, "1234561234567890123456721", "", "12345678901234567",
                     "00191102100000123451234561234567890123456721", "00191234546123456789101234567210110210000012345"});
    }
    {
        auto d = base("033");
        d.codigoCedente = "001234567";
        d.nossoNumero = "12345";
        d.carteira = "101";
        v.push_back({"Santander", d, "9123456700000001234550101", "5", "000000012345",
                     "03393102100000123459123456700000001234550101", "03399123475670000000512345501014310210000012345"});
    }
    {
        auto d = base("104");
        d.codigoCedente = "123456";
        d.nossoNumero = "14000000000000123";
        d.imprimirDigito = 1;
        v.push_back({"Caixa, code of 6", d, "1234560000100040000001230", "1", "14000000000000123-1",
                     "10492102100000123451234560000100040000001230", "10491234566000010004400000012302210210000012345"});
        d.nossoNumeroRegraPadrao = 1;
        d.nossoNumero = "123";
        v.push_back({"Caixa, standard rule", d, "1234560000100040000001230", "1", "14000000000000123-1",
                     "10492102100000123451234560000100040000001230", "10491234566000010004400000012302210210000012345"});
        d.codigoCedente = "1234567";
        d.cedente7posicoes = true;
        v.push_back({"Caixa, code of 7", d, "1234567000100040000001231", "1", "14000000000000123-1",
                     "10495102100000123451234567000100040000001231", "10491234566700010004900000012310510210000012345"});
    }
    for (const char* b : {"237", "084"}) {
        // Uniprime (084) issues on Bradesco's layout.
        auto d = base(b);
        d.agencia = "1234";
        d.carteira = "19";
        d.nossoNumero = "2";
        d.conta = "12345";
        d.imprimirDigito = 1;
        const bool bradesco = std::string(b) == "237";
        // 237: sum 394, remainder 9, digit 2; 084: sum 395, remainder 10, digit 1.
        v.push_back({b, d, "1234190000000000200123450", "8", "19/00000000002-8",
                     bradesco ? "23792102100000123451234190000000000200123450"
                              : "08491102100000123451234190000000000200123450",
                     bradesco ? "23791234139000000000102001234505210210000012345"
                              : "08491234199000000000102001234505110210000012345"});
    }
    {
        auto d = base("341");
        d.agencia = "0057";
        d.conta = "12345";
        d.carteira = "110";
        d.nossoNumero = "12345678";
        d.imprimirDigito = 1;
        v.push_back({"Itau", d, "1101234567880057123457000", "8", "110/12345678-8",
                     "34193102100000123451101234567880057123457000", "34191101213456788005871234570001310210000012345"});
        // A special portfolio: 198, number, document 1234567, client 54321 and
        // the modulo 10 digit of these 23 digits (8), "0"; the printed number
        // keeps its digit over agency, account, portfolio and number (3).
        d.carteira = "198";
        d.numeroDocumento = "NF1234567";
        d.codigoCedente = "000054321";
        v.push_back({"Itau, portfolio 198", d, "1981234567812345675432180", "3", "198/12345678-3",
                     "34192102100000123451981234567812345675432180", "34191981263456781234156754321802210210000012345"});
    }
    {
        auto d = base("399");
        d.nossoNumero = "1234";
        d.agencia = "1234";
        d.conta = "12345";
        v.push_back({"HSBC registered", d, "0000001234312340012345001", "3", "0000001234",
                     "39991102100000123450000001234312340012345001", "39990000070123431234400123450017110210000012345"});
        d.cobrancaRegistrada = 0;
        d.codigoCedente = "1234567";
        d.nossoNumero = "12345";
        v.push_back({"HSBC not registered", d, "1234567000000001234507452", "545", "0000000012345545",
                     "39992102100000123451234567000000001234507452", "39991234526700000000912345074525210210000012345"});
    }
    {
        // Safra: "7", agency 1890 and its digit 0, account 00012345 and 6, number
        // 00012345 and its digit (weights 2 to 9 from the right give 50,
        // remainder 6, digit 5), "2".
        auto d = base("422");
        d.agencia = "1890";
        d.digitoAgencia = "0";
        d.conta = "12345";
        d.digitoConta = "6";
        d.nossoNumero = "12345";
        d.imprimirDigito = 1;
        v.push_back({"Safra", d, "7189000001234560001234552", "5", "00012345-5",
                     "42297102100000123457189000001234560001234552", "42297189050000123456600012345526710210000012345"});
    }
    {
        auto d = base("453");
        d.agencia = "1234";
        d.tipoContrato = "01";
        d.numeroContrato = "7654321";
        d.digitoContrato = "5";
        d.nossoNumero = "12345";
        v.push_back({"Rural", d, "1234017654321500000123455", "5", "0000012345",
                     "45397102100000123451234017654321500000123455", "45391234081765432150800001234558710210000012345"});
    }
    struct Operacao {
        const char* banco;
        const char* codigo;
        const char* linha;
    };
    for (const Operacao& o : {Operacao{"707", "70798102100000123451234001765432100000123459",
                                       "70791234070176543210700001234590810210000012345"},
                              Operacao{"224", "22496102100000123451234001765432100000123459",
                                       "22491234030176543210700001234590610210000012345"},
                              Operacao{"246", "24697102100000123451234001765432100000123459",
                                       "24691234060176543210700001234590710210000012345"},
                              Operacao{"643", "64398102100000123451234001765432100000123459",
                                       "64391234040176543210700001234590810210000012345"}}) {
        auto d = base(o.banco);
        d.agencia = "1234";
        d.carteira = "1";
        d.convenio = "7654321";
        d.nossoNumero = "12345";
        v.push_back({o.banco, d, "1234001765432100000123459", "9", "0000012345", o.codigo, o.linha});
    }
    {
        auto d = base("604");
        d.agencia = "1234";
        d.carteira = "1";
        d.codigoCedente = "007654321";
        d.nossoNumero = "12345";
        v.push_back({"Industrial", d, "1234001765432100000123459", "9", "0000012345",
                     "60497102100000123451234001765432100000123459", "60491234060176543210700001234590710210000012345"});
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
        v.push_back({"Sicoob", d, "1432101012345600003210001", "0", "0000321-0",
                     "75695102100000123451432101012345600003210001", "75691432120101234560700032100018510210000012345"});
    }
    {
        // Sicredi: number 25 (year of issue), 2, 00042 and its digit over
        // 0165 02 12345 25 2 00042 (sum 212, remainder 3, digit 8); then kind
        // 1, portfolio 1, the number, cooperative 0165, post 02, code 12345,
        // value printed 1, 0, and the field's digit (sum 324, remainder 5, 6).
        auto d = base("748");
        d.agencia = "0165";
        d.postoAgencia = "02";
        d.codigoCedente = "000012345";
        d.nossoNumero = "42";
        d.dataDocumento = core::encodeDate(2025, 2, 10);
        // General digit: sum 562, remainder 1, digit 1.
        v.push_back({"Sicredi", d, "1125200042801650212345106", "8", "25/200042-8",
                     "74891102100000123451125200042801650212345106", "74891125290004280165402123451060110210000012345"});
    }
    {
        // Banrisul: product 2 (the beneficiary issues), 1, agency 1102, code
        // 9000150, number 22832563, 40; double digit: modulo 10 gives 5, modulo
        // 11 of the 24 digits (weights 2 to 7) gives 9. The number's own: 51.
        auto d = base("041");
        d.agencia = "1102";
        d.codigoCedente = "9000150";
        d.nossoNumero = "22832563";
        v.push_back({"Banrisul", d, "2111029000150228325634059", "51", "22832563-51",
                     "04197102100000123452111029000150228325634059", "04192111072900015022683256340593710210000012345"});
    }
    {
        // BRB: 000, agency 058, account 6002006, portfolio 1, sequence 000001,
        // 070; double digit 4 (modulo 10) and 5; the number 1000001070 prints
        // with its own double digit 12.
        auto d = base("070");
        d.agencia = "058";
        d.conta = "6002006";
        d.carteira = "1";
        d.nossoNumero = "1";
        v.push_back({"BRB", d, "0000586002006100000107045", "12", "100000107012",
                     "07099102100000123450000586002006100000107045", "07090000538600200610300001070457910210000012345"});
    }
    {
        // Ailos: agreement 101002, account 900150 with digit 6 in 8, sequence 42 in 9, portfolio 01.
        auto d = base("085");
        d.convenio = "101002";
        d.conta = "900150";
        d.digitoConta = "6";
        d.nossoNumero = "42";
        d.carteira = "01";
        v.push_back({"Ailos", d, "1010020900150600000004201", "", "09001506000000042",
                     "08598102100000123451010020900150600000004201", "08591010082090015060600000042010810210000012345"});
    }
    {
        // Unicred: agency 3302, account 12345 and 6 in 10, number 0000000042
        // and its digit (sum 16, remainder 5, digit 6).
        auto d = base("136");
        d.agencia = "3302";
        d.conta = "12345";
        d.digitoConta = "6";
        d.nossoNumero = "42";
        v.push_back({"Unicred", d, "3302000012345600000000426", "6", "0000000042-6",
                     "13699102100000123453302000012345600000000426", "13693302020001234560900000004267910210000012345"});
    }
    {
        // Nordeste: agency 0016, account 0001234 and 5, number 0000042 and its
        // digit (weights 2 to 8: 16, remainder 5, digit 6), portfolio 21, 000.
        auto d = base("004");
        d.agencia = "0016";
        d.conta = "1234";
        d.digitoConta = "5";
        d.nossoNumero = "42";
        d.carteira = "21";
        v.push_back({"Nordeste", d, "0016000123450000042621000", "6", "0000042-6",
                     "00491102100000123450016000123450000042621000", "00490016050012345000900426210001110210000012345"});
    }
    {
        // Banestes: number 00000042, account 1234567 and 8 in 11, registered 4,
        // 021, double digit 4 (modulo 10) and 8.
        auto d = base("021");
        d.nossoNumero = "42";
        d.conta = "1234567";
        d.digitoConta = "8";
        v.push_back({"Banestes", d, "0000004200012345678402148", "", "00000042",
                     "02199102100000123450000004200012345678402148", "02190000070420001234456784021489910210000012345"});
    }
    {
        // Citibank: 3, portfolio 112, account code 123456 78 and its digit 9,
        // number 00000000042 and its digit (sum 16, remainder 5, digit 6).
        auto d = base("745");
        d.carteira = "112";
        d.conta = "12345678";
        d.digitoConta = "9";
        d.nossoNumero = "42";
        v.push_back({"Citibank", d, "3112123456789000000000426", "6", "00000000042-6",
                     "74591102100000123453112123456789000000000426", "74593112182345678900900000004267110210000012345"});
    }
    {
        // Credisis: 00000, 097, the digit of CNPJ 11222333000181 (sum 124,
        // remainder 3, digit 8), agency 0001, agreement 123456, sequence 000042.
        auto d = base("097");
        d.documentoCedente = "11.222.333/0001-81";
        d.agencia = "1";
        d.convenio = "123456";
        d.nossoNumero = "42";
        v.push_back({"Credisis", d, "0000009780001123456000042", "8", "09780001123456000042",
                     "09791102100000123450000009780001123456000042", "09790000070978000112034560000423110210000012345"});
    }
    {
        // Inter: 0001, 112, operation 1234567, number 0000000042 and its digit 6.
        auto d = base("077");
        d.convenio = "1234567";
        d.nossoNumero = "42";
        v.push_back({"Inter", d, "0001112123456700000000426", "6", "0000000042-6",
                     "07792102100000123450001112123456700000000426", "07790001161212345670400000004267210210000012345"});
    }
    {
        // Votorantim: agreement 1234567890, portfolio 500, number 000000042 and its digit 6, 00.
        auto d = base("655");
        d.convenio = "1234567890";
        d.carteira = "500";
        d.nossoNumero = "42";
        v.push_back({"Votorantim", d, "1234567890500000000042600", "6", "000000042-6",
                     "65598102100000123451234567890500000000042600", "65591234576789050000100000426007810210000012345"});
    }
    {
        // C6: code 000012345678, number 0000000042, portfolio 10, 4 (the beneficiary issues).
        auto d = base("336");
        d.codigoCedente = "12345678";
        d.nossoNumero = "42";
        d.carteira = "10";
        v.push_back({"C6", d, "0000123456780000000042104", "", "0000000042",
                     "33697102100000123450000123456780000000042104", "33690000172345678000800000421040710210000012345"});
    }
    return v;
}

TEST(BoletoBancos, FreeFieldBarCodeAndTypedLineOfEveryBank) {
    std::set<std::string> vistos;
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        vistos.insert(c.dados.banco);
        const gb::CampoLivre r = gb::MontaCampoLivre(c.dados);
        EXPECT_EQ(r.campoLivre, c.campoLivre);
        EXPECT_EQ(r.digito, c.digito);
        EXPECT_EQ(r.nossoNumeroImpresso, c.impresso);
        const std::string codigo = gb::MontaCodigoBarras(c.dados.banco, c.dados.vencimento, 123.45, r.campoLivre);
        const std::string linha = gb::LinhaDigitavelDoCodigo(codigo);
        EXPECT_EQ(codigo, c.codigoBarras);
        EXPECT_EQ(linha, c.linhaDigitavel);
        // Every code built on it passes the checks of typed codes.
        EXPECT_TRUE(Rotinas::ValidaDVCodigoBarras(codigo)) << codigo;
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(linha)) << linha;
        EXPECT_EQ(Pagar::LinhaDigitavelParaCodBarra(linha), codigo);
        EXPECT_FALSE(Pagar::VerificaCodigoBoleto(codigo, Pagar::LayoutCodigo::CodigoBarra).has_value());
        EXPECT_FALSE(Pagar::VerificaCodigoBoleto(linha, Pagar::LayoutCodigo::LinhaDigitavel).has_value());
    }
    // The table covers every bank the component lists.
    for (const std::string& b : gb::BancosAtendidos()) EXPECT_TRUE(vistos.count(b)) << b;
}

TEST(BoletoBancos, SicrediMarksASlipWithoutValueAndOneNotRegistered) {
    // Kind 3 (not registered) and 0 for no value: the field's digit over
    // 312520004280165021234500 is worked again (sum 339, remainder 9, digit 2).
    auto d = base("748");
    d.agencia = "0165";
    d.postoAgencia = "02";
    d.codigoCedente = "12345";
    d.nossoNumero = "42";
    d.dataDocumento = core::encodeDate(2025, 2, 10);
    d.cobrancaRegistrada = 0;
    d.valor = 0;
    EXPECT_EQ(gb::MontaCampoLivre(d).campoLivre, "3125200042801650212345002");
}

TEST(BoletoBancos, TheBankDigitPrintedBesideItsCode) {
    const std::pair<const char*, const char*> casos[] = {
        {"001", "9"}, {"004", "3"}, {"021", "3"}, {"033", "7"}, {"041", "8"}, {"070", "1"}, {"077", "9"},
        {"084", "1"}, {"085", "1"}, {"097", "3"}, {"104", "0"}, {"136", "8"}, {"237", "2"}, {"336", "0"},
        {"341", "7"}, {"745", "5"}, {"748", "X"}, {"756", "0"},
    };
    for (const auto& [banco, digito] : casos) EXPECT_EQ(gb::DigitoBanco(banco), digito) << banco;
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
    for (const char* b : {"999", "", "12345", "abc", "2 37", "0a1"}) {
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
