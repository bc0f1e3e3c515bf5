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

// Amounts below one and amounts that need no rounding under models with a
// sign, thousands, a currency or FM: the digits handed to the model are the
// same whichever way they were found (a number typed as such: "MI" of a
// value of no known type would be read as minutes).
TEST(ModelosComSinal, PlaceTheSignTheGroupsAndTheZeros) {
    const struct {
        double valor;
        const char* modelo;
        const char* esperado;
    } casos[] = {
        {0.05, "FM990.00", "0.05"},
        {-0.05, "FM990.00", "-0.05"},
        {0.05, "S990D00", "  +0,05"},
        {-0.05, "990D00MI", "  0,05-"},
        {0.05, "FM.00", ".05"},
        {-0.25, "FM.99", "-.25"},
        {0.125, "FM0.000", "0.125"},
        {1234567.891, "FM999G999G990D00", "1.234.567,89"},
        {-1234567.8, "999G999G990D00S", "  1.234.567,80-"},
        {0.5, "FM9G990D0", "0,5"},
        {12, "FM0000D00", "0012,00"},
        {100, "L9G999", "   R$100"},
        {-100, "FML9G999", "-R$100"},
        {1234.5, "FM9G999D99", "1.234,5"},
        {123456789012345.6, "FM999999999999999.0", "123456789012346.0"},
        {-0.0, "S0D00", "+0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(rows(banco(), "SELECT TO_CHAR(:1 * 1, :2) FROM DUAL", {Variant(c.valor), Variant(c.modelo)}), c.esperado)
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

// A zero byte inside a padded text stays in it (SQLite is told its length).
TEST(FuncoesTexto, PadKeepsAZeroByte) {
    EXPECT_EQ(rows(banco(), "SELECT LENGTH(LPAD(CHR(0), 3, '0')), LENGTH(RPAD(CHR(0), 70, 'xy')), "
                            "INSTR(LPAD(CHR(0), 3, '0'), '0', 1, 2), LENGTH(LPAD('ab' || CHR(0), 2)) FROM DUAL"),
              "3|70|2|2");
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

// Trimming by a set of ASCII characters goes on the bytes, by any other set
// on the characters: both on texts with accents and characters outside the
// BMP, on numbers and on what trims down to nothing (Null).
TEST(FuncoesTexto, TrimBySetsOfEitherKind) {
    const struct {
        const char* expressao;
        const char* esperado;
    } casos[] = {
        {"LTRIM('xxaxx', 'x')", "axx"},
        {"RTRIM('xxaxx', 'x')", "xxa"},
        {"TRIM('  A\xC3\xA7\xC3\xA3o  ')", "A\xC3\xA7\xC3\xA3o"},
        {"TRIM('x' FROM 'xx\xC3\x87xx')", "\xC3\x87"},
        {"TRIM(LEADING '0' FROM '007')", "7"},
        {"RTRIM('A\xC3\xA7\xC3\xA3oxx', 'x')", "A\xC3\xA7\xC3\xA3o"},
        {"LTRIM('\xC3\xA3\xC3\xA3" "b\xC3\xA3', '\xC3\xA3')", "b\xC3\xA3"},
        {"RTRIM('\xC3\xA3\xC3\xA3" "b\xC3\xA3', '\xC3\xA3')", "\xC3\xA3\xC3\xA3" "b"},
        {"LTRIM('xyxAyx', 'xy')", "Ayx"},
        {"RTRIM(1200, '0')", "12"},
        {"LTRIM(-0.5, '-')", ",5"},
        {"LTRIM('xxx', 'x')", ""},
        {"LTRIM(NULL, 'x')", ""},
        {"RTRIM('\xF0\x9F\x98\x80" "a', 'a')", "\xF0\x9F\x98\x80"},
        {"RTRIM('a\xF0\x9F\x98\x80', '\xF0\x9F\x98\x80')", "a"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.expressao);
        EXPECT_EQ(rows(banco(), std::string("SELECT ") + c.expressao + " FROM DUAL"), c.esperado);
    }
    for (const char* sql : {"SELECT TRIM('xy' FROM 'x') FROM DUAL", "SELECT TRIM('\xC3\xA3\xC3\xA9' FROM 'x') FROM DUAL"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(oraCode([&] { rows(banco(), sql); }), 30001);
    }
}

// REPLACE on the bytes of texts with accents and characters outside the BMP,
// of numbers, with Null or nothing to put in, and a result too long.
TEST(FuncoesTexto, ReplaceOnTextsNumbersAndNull) {
    const struct {
        const char* expressao;
        const char* esperado;
    } casos[] = {
        {"REPLACE('A\xC3\xA7\xC3\xA3o a\xC3\xA7\xC3\xA3o', '\xC3\xA7\xC3\xA3o', 'cao')", "Acao acao"},
        {"REPLACE('abcabc', 'b')", "acac"},
        {"REPLACE('a.b.c', '.', '')", "abc"},
        {"REPLACE('abc', 'abc')", ""},
        {"REPLACE('abc', NULL, 'x')", "abc"},
        {"REPLACE('abc', '', 'x')", "abc"},
        {"REPLACE('abc', 'z', 'y')", "abc"},
        {"REPLACE(NULL, 'a', 'b')", ""},
        {"REPLACE(1.5, ',', '.')", "1.5"},
        {"REPLACE(1.5, '.', '-')", "1,5"},
        {"REPLACE('aaa', 'a', 'bb')", "bbbbbb"},
        {"REPLACE('aaaa', 'aa', 'a')", "aa"},
        {"REPLACE('\xF0\x9F\x98\x80x\xF0\x9F\x98\x80', '\xF0\x9F\x98\x80', '\xC3\xA9')", "\xC3\xA9x\xC3\xA9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.expressao);
        EXPECT_EQ(rows(banco(), std::string("SELECT ") + c.expressao + " FROM DUAL"), c.esperado);
    }
    EXPECT_EQ(oraCode([&] { rows(banco(), "SELECT REPLACE(RPAD('a', 4000, 'a'), 'a', 'bb') FROM DUAL"); }), 1489);
    EXPECT_EQ(rows(banco(), "SELECT LENGTH(REPLACE(RPAD('a', 4000, 'a'), 'aa', 'b')) FROM DUAL"), "2000");
}

// Every element of a date model, in upper and lower case, written and read;
// a model that leaves the year or the month out takes them from the server's
// clock (1 April 2024 here); errors in the order Oracle finds them.
TEST(FuncoesData, ModelsWrittenAndRead) {
    const struct {
        const char* modelo;
        const char* esperado;
    } escritos[] = {
        {"YYYY-MM-DD\"T\"HH24:MI:SS", "2024-03-05T14:07:09"},
        {"DD/MM/RR HH12:MI AM", "05/03/24 02:07 PM"},
        {"fmDD \"de\" Month \"de\" YYYY", "5 de Mar\xC3\xA7o de 2024"},
        {"DD MONTH|MON|mon", "05 MAR\xC3\x87O    |MAR|mar"},
        {"Dy DAY|DDD SSSSS Q J", "Ter TER\xC3\x87" "A-FEIRA  |065 50829 1 2460375"},
        {"a.m. P.M. hh mi ss", "p.m. P.M. 02 07 09"},
        {"YYY YY Y RRRR D", "024 24 4 2024 3"},
    };
    for (const auto& c : escritos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(rows(banco(), "SELECT TO_CHAR(TO_DATE('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'), :1) FROM DUAL",
                       {Variant(c.modelo)}),
                  c.esperado);
    }
    const struct {
        const char* texto;
        const char* modelo;
        const char* esperado;
    } lidos[] = {
        {"05/03", "DD/MM", "2024-03-05 00:00:00"},
        {"15", "DD", "2024-04-15 00:00:00"},
        {"032", "DDD", "2024-02-01 00:00:00"},
        {"366", "DDD", "2024-12-31 00:00:00"},
        {"05/03/24", "DD/MM/YY", "2024-03-05 00:00:00"},
        {"05/03/7", "DD/MM/Y", "2027-03-05 00:00:00"},
        {"05/03/99", "DD/MM/RR", "1999-03-05 00:00:00"},
        {"2024-03-05T14:07:09", "YYYY-MM-DD\"T\"HH24:MI:SS", "2024-03-05 14:07:09"},
        {"02:07 pm", "HH:MI AM", "2024-04-01 14:07:00"},
        {"5 mar\xC3\xA7o 2024", "DD MONTH YYYY", "2024-03-05 00:00:00"},
        {"2460375", "J", "2024-03-05 00:00:00"},
        {"50829", "SSSSS", "2024-04-01 14:07:09"},
    };
    for (const auto& c : lidos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(rows(banco(), "SELECT TO_DATE(:1, :2) FROM DUAL", {Variant(c.texto), Variant(c.modelo)}), c.esperado);
    }
    const struct {
        const char* texto;
        const char* modelo;
        int codigo;
    } erros[] = {
        {"ab/03", "DD/MM", 1858},          {"05/13", "DD/MM", 1843},        {"30/02/2024", "DD/MM/YYYY", 1847},
        {"05/03/2024 x", "DD/MM/YYYY", 1830}, {"05", "DD/XX", 1821},       {"ab", "DD/XX", 1858},
        {"25:00", "HH24:MI", 1850},        {"13:00", "HH:MI", 1849},        {"400", "DDD", 1848},
    };
    for (const auto& e : erros) {
        SCOPED_TRACE(std::string(e.texto) + " / " + e.modelo);
        EXPECT_EQ(oraCode([&] { rows(banco(), "SELECT TO_DATE(:1, :2) FROM DUAL", {Variant(e.texto), Variant(e.modelo)}); }),
                  e.codigo);
    }
    // Texts read as dates by the session's format, and by ISO when that fails.
    EXPECT_EQ(rows(banco(), "SELECT ADD_MONTHS('31/01/2024', 1), ADD_MONTHS('2024-01-31', 1), LAST_DAY('15/02') FROM DUAL"),
              "2024-02-29 00:00:00|2024-02-29 00:00:00|2024-02-29 00:00:00");
}

// Routines of the registry called from SQL: by their full name or by their
// last parts, in any case; a procedure is no function; a routine may take
// itself out of the registry while it runs, and a routine registered again
// under the same name is the one the next run of a statement calls.
TEST(Rotinas, FoundByTheirNameAsWritten) {
    Session& s = banco();
    auto& reg = s.registry();
    reg.addFunction("VELTA.PKG_FUNC_TESTE.DOBRO", {db::sqlite::in("P_VALOR")}, [](db::sqlite::CallContext& ctx) {
        if (!ctx.arg(0).isNull()) ctx.setResult(Variant(ctx.arg(0).toDouble() * 2));
    });
    reg.addProcedure("VELTA.PKG_FUNC_TESTE.NADA", {}, [](db::sqlite::CallContext&) {});
    reg.addFunction("VELTA.PKG_FUNC_TESTE.UMA_VEZ", {}, [](db::sqlite::CallContext& ctx) {
        ctx.session().registry().remove("VELTA.PKG_FUNC_TESTE.UMA_VEZ");
        ctx.setResult(Variant("feito"));
    });
    reg.addFunction("VELTA.PKG_FUNC_TESTE.TEXTO", {db::sqlite::in("P_A"), db::sqlite::in("P_B")},
                    [](db::sqlite::CallContext& ctx) { ctx.setResult(Variant(ctx.arg(0).toString() + ctx.arg(1).toString())); });
    const struct {
        const char* sql;
        const char* esperado;
    } casos[] = {
        {"SELECT VELTA.PKG_FUNC_TESTE.DOBRO(21) FROM DUAL", "42"},
        {"SELECT pkg_func_teste.dobro(4) FROM DUAL", "8"},
        {"SELECT velta.Pkg_Func_Teste.Dobro(1.5), PKG_FUNC_TESTE.DOBRO(NULL) FROM DUAL", "3|"},
        {"SELECT PKG_FUNC_TESTE.TEXTO('A\xC3\xA7', 'x') FROM DUAL", "A\xC3\xA7x"},
        {"SELECT VELTA.PKG_FUNC_TESTE.DOBRO(X) FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL "
         "SELECT 3 FROM DUAL) ORDER BY 1",
         "2;4;6"},
        {"SELECT PKG_FUNC_TESTE.UMA_VEZ FROM DUAL", "feito"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(s, c.sql), c.esperado);
    }
    EXPECT_FALSE(reg.contains("VELTA.PKG_FUNC_TESTE.UMA_VEZ"));
    EXPECT_NE(oraCode([&] { rows(s, "SELECT PKG_FUNC_TESTE.UMA_VEZ FROM DUAL"); }), 0);
    EXPECT_EQ(oraCode([&] { rows(s, "SELECT VELTA.PKG_FUNC_TESTE.NADA() FROM DUAL"); }), 6553);
    reg.addFunction("VELTA.PKG_FUNC_TESTE.DOBRO", {db::sqlite::in("P_VALOR")}, [](db::sqlite::CallContext& ctx) {
        ctx.setResult(Variant(ctx.arg(0).toDouble() * 3));
    });
    EXPECT_EQ(rows(s, "SELECT VELTA.PKG_FUNC_TESTE.DOBRO(21) FROM DUAL"), "63");
    // Two schemas holding the same package: its short name finds neither.
    reg.addFunction("VELTA_A.PKG_FUNC_DUPLA.F", [](Session&, const std::vector<Variant>&) { return Variant(1); });
    reg.addFunction("VELTA_B.PKG_FUNC_DUPLA.F", [](Session&, const std::vector<Variant>&) { return Variant(2); });
    EXPECT_EQ(rows(s, "SELECT VELTA_B.PKG_FUNC_DUPLA.F FROM DUAL"), "2");
    EXPECT_EQ(reg.find("PKG_FUNC_DUPLA.F"), nullptr);
    EXPECT_EQ(reg.find("FUNC_DUPLA.F"), nullptr);
    EXPECT_NE(reg.find(" velta_a.pkg_func_dupla.f "), nullptr);
}

} // namespace
