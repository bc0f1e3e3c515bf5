// The SQL functions on the values where a shortcut of theirs could part from
// the general way: number models on values that need rounding, that sit at
// the edge of what a double holds exactly, and negative zero; text functions
// on plain ASCII and on texts with accents and characters outside the BMP;
// numbers read from text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"

using core::Variant;
using db::sqlite::Session;
using db::sqlite::testing::oraCode;
using db::sqlite::testing::rows;

namespace {

Session& banco() {
    static Session* s = [] {
        auto* n = new Session(":memory:", db::sqlite::SessionOptions{});
        n->setServerClock([] { return core::encodeDateTime(2024, 4, 1, 9, 0, 0); });
        return n;
    }();
    return *s;
}

struct NumeroCaso {
    double valor;
    const char* esperado;   // the four models of the query below, '|' between
};

void PrintTo(const NumeroCaso& c, std::ostream* os) { *os << c.valor; }

class ModelosNumero : public ::testing::TestWithParam<NumeroCaso> {};

TEST_P(ModelosNumero, GiveTheRoundedDigits) {
    const NumeroCaso& c = GetParam();
    EXPECT_EQ(rows(banco(),
                   "SELECT TO_CHAR(:1, 'FM9999999999990.00'), TO_CHAR(:1, 'FM99999999990.0000'), "
                   "TO_CHAR(:1, '999G999G999G990D00'), TO_CHAR(:1, 'FM0D0') FROM DUAL",
                   {Variant(c.valor)}),
              c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Valores, ModelosNumero, ::testing::Values(
    NumeroCaso{0.0, "0.00|0.0000|               0,00|0,0"},
    NumeroCaso{-0.0, "0.00|0.0000|               0,00|0,0"},
    NumeroCaso{7, "7.00|7.0000|               7,00|7,0"},
    NumeroCaso{-7, "-7.00|-7.0000|              -7,00|-7,0"},
    NumeroCaso{2.675, "2.68|2.6750|               2,68|2,7"},
    NumeroCaso{-2.675, "-2.68|-2.6750|              -2,68|-2,7"},
    NumeroCaso{1.005, "1.01|1.0050|               1,01|1,0"},
    NumeroCaso{0.1 + 0.2, "0.30|0.3000|               0,30|0,3"},
    NumeroCaso{10.25 * 3, "30.75|30.7500|              30,75|####"},
    NumeroCaso{1234.5, "1234.50|1234.5000|           1.234,50|####"},
    NumeroCaso{0.004, "0.00|0.0040|               0,00|0,0"},
    NumeroCaso{-0.004, "0.00|-0.0040|               0,00|0,0"},
    NumeroCaso{0.005, "0.01|0.0050|               0,01|0,0"},
    NumeroCaso{0.00005, "0.00|0.0001|               0,00|0,0"},
    NumeroCaso{12.3456789, "12.35|12.3457|              12,35|####"},
    NumeroCaso{99.99999, "100.00|100.0000|             100,00|####"},
    NumeroCaso{1e-7, "0.00|0.0000|               0,00|0,0"},
    NumeroCaso{123456789012.345, "123456789012.35|#################| 123.456.789.012,35|####"},
    NumeroCaso{999999999999.995, "1000000000000.00|#################|###################|####"},
    NumeroCaso{99999999999.99995, "100000000000.00|#################| 100.000.000.000,00|####"},
    NumeroCaso{99999999999.9999, "100000000000.00|99999999999.9999| 100.000.000.000,00|####"},
    NumeroCaso{1e15, "#################|#################|###################|####"},
    NumeroCaso{4503599627370497.0, "#################|#################|###################|####"},
    NumeroCaso{1e20, "#################|#################|###################|####"},
    NumeroCaso{std::nextafter(0.125, 1.0), "0.13|0.1250|               0,13|0,1"}));

// Wide models, on both sides of fifteen significant digits.
TEST(ModelosLargos, KeepEveryDigitADoubleHolds) {
    const struct {
        double valor;
        const char* modelo;
        const char* esperado;
    } casos[] = {
        {9999999999999.99, "FM99999999999999990.00", "9999999999999.99"},
        {99999999999999.99, "FM99999999999999990.00", "100000000000000.00"},
        {123456789.123456789, "FM999999999990.000000", "123456789.123457"},
        {-123456789.1234565, "FM999999999990.000000", "-123456789.123456"},
        {0.1234567890123456, "FM0.000000000000000000", "0.123456789012346000"},
        {2.5, "FM990", "3"},
        {-2.5, "990", "  -3"},
        {1e22, "FM99999999999999999999999", "10000000000000000000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(rows(banco(), "SELECT TO_CHAR(:1, :2) FROM DUAL", {Variant(c.valor), Variant(c.modelo)}), c.esperado)
            << c.valor;
    }
}

// Models of digits, a point and zeros under FM, whose text is written without
// placing blanks: the zeros the model keeps, no integer digit before a bare
// point, the sign before the digits, and overflow as for any model.
TEST(ModelosSimples, WriteWhatTheGeneralWayWrites) {
    const struct {
        double valor;
        const char* modelo;
        const char* esperado;
    } casos[] = {
        {0.5, "FM999.00", ".50"},        {-0.5, "FM999.00", "-.50"},     {0, "FM999", "0"},
        {7, "FM0000", "0007"},           {-7, "FM0000", "-0007"},        {12345, "FM0000", "#####"},
        {1234.5, "FM9999", "1235"},      {3.14159, "FM90D00", "3,14"},   {5, "FM9.", "5."},
        {0, "FM.00", ".00"},             {0, "FM9.", "0."},              {-0.001, "FM990.00", "0.00"},
        {0.004, "FM.00", ".00"},         {42, "FM09990", "00042"},       {-1234.567, "FM9999990.00", "-1234.57"},
        {9.999, "FM9.00", "#####"},      {99.5, "FM99", "###"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(rows(banco(), "SELECT TO_CHAR(:1, :2) FROM DUAL", {Variant(c.valor), Variant(c.modelo)}), c.esperado)
            << c.valor;
    }
}

// Numbers padded and cut as their text, pads longer than a code, and Null.
TEST(FuncoesTexto, PadAndSubstrOfNumbersLongPadsAndNull) {
    std::string enchimento;   // 67 characters of "xy"
    while (enchimento.size() < 67) enchimento += enchimento.size() % 2 ? 'y' : 'x';
    EXPECT_EQ(rows(banco(),
                   "SELECT LPAD(123, 6, 0), LPAD(1.5, 5, '*'), SUBSTR(1.25, 2), LPAD('abc', 70, 'xy'), "
                   "RPAD('abc', 70, 'xy'), LPAD('abcdef', 2, 'z'), RPAD(7, 3), SUBSTR(LPAD(NULL, 3, '0'), 2, 2), "
                   "LPAD('5', 3, 'ab') FROM DUAL"),
              "000123|**1,5|,25|" + enchimento + "abc|abc" + enchimento + "|ab|7  ||ab5");
}

TEST(FuncoesTexto, PadAndSubstrCountCharactersAsOracleDoes) {
    EXPECT_EQ(rows(banco(),
                   "SELECT LPAD('7', 3, '0'), LPAD('51', 3, '0'), LPAD('abcdef', 3), RPAD('ab', 5, 'xy'), "
                   "LPAD(7, 4, 0), LPAD('x', 4, 'ãé'), RPAD('Ação', 6, '*'), LPAD('Ação', 3), "
                   "LPAD('\xF0\x9F\x98\x80', 3, '-'), LPAD('a\xF0\x9F\x98\x80', 2), LPAD('ab', 3, '') FROM DUAL"),
              "007|051|abc|abxyx|0007|\xC3\xA3\xC3\xA9\xC3\xA3x|A\xC3\xA7\xC3\xA3o**|A\xC3\xA7\xC3\xA3|-\xF0\x9F\x98\x80|a\xEF\xBF\xBD|");
    EXPECT_EQ(rows(banco(),
                   "SELECT SUBSTR(LPAD('51', 3, '0'), 2, 2), SUBSTR('abcdef', -2), SUBSTR('abc', 0, 1), "
                   "SUBSTR('abc', 5), SUBSTR('Ação', 2, 2), SUBSTR('Ação', -1), SUBSTR('a\xF0\x9F\x98\x80z', 2, 2), "
                   "SUBSTR(12345, 2, 3), SUBSTR('abc', 2, 0), SUBSTR('abc', 1.9, 2.9) FROM DUAL"),
              "51|ef|a||\xC3\xA7\xC3\xA3|o|\xF0\x9F\x98\x80|234||ab");
}

TEST(FuncoesNumero, NumbersReadFromText) {
    EXPECT_EQ(rows(banco(),
                   "SELECT TO_NUMBER(' 12,5 '), TO_NUMBER('-3'), TO_NUMBER('+4'), TO_NUMBER('1e3'), "
                   "TO_NUMBER('1.234,5', '9G999D9'), TO_NUMBER('12-', '99MI'), TO_NUMBER('R$7', 'L9'), "
                   "TO_NUMBER('   '), TO_NUMBER('0,1') + TO_NUMBER('0,2'), TO_NUMBER('1e-400') FROM DUAL"),
              "12.5|-3|4|1000|1234.5|-12|7||0.3|0");
    const struct {
        const char* texto;
        int codigo;
    } erros[] = {{"abc", 1722}, {"1,2,3", 1722}, {"1e", 1722}, {"-", 1722}, {"1 2", 1722}, {"1e400", 1426}};
    for (const auto& e : erros) {
        SCOPED_TRACE(e.texto);
        EXPECT_EQ(oraCode([&] { rows(banco(), "SELECT TO_NUMBER(:1) FROM DUAL", {Variant(e.texto)}); }), e.codigo);
    }
}

} // namespace
