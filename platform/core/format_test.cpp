/*
 * Checks number and date formatting and parsing, mostly with tables of inputs and exact expected
 * results run by parameterized tests, plus single tests for separators, error texts and non-finite
 * values. Cases that pass no settings use the global ones, so their texts carry the decimal comma
 * and Portuguese names; tests that need other separators fill a local FormatSettings and hand it
 * in, leaving the shared one untouched. The date-parsing tests replace the clock while they run,
 * because missing and two-digit years are resolved against the current year. One long loop
 * compares floatToStr with its digit-based counterpart over generated values instead of fixed
 * texts.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/errors.h"

namespace {

using core::DateTime;

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

class FormatFloat : public ::testing::TestWithParam<FloatCase> {};

// The row's format and value are printed on failure because the generated test names carry only an
// index.
TEST_P(FormatFloat, FollowsTheFormatString) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(core::formatFloat(c.format, c.value), c.expected) << '"' << c.format << "\" " << c.value;
}

// Rounding follows the shortest decimal form: 1.005 gives 1,01 although its binary value lies
// slightly below, and 999.995 carries through to 1.000,00. Sign and section are settled after
// rounding, so -0.001 under 0.00 shows no minus and 0.001 takes the zero section. A minus goes
// before leading literal text (-Total:1.234). Digits fill the placeholders from the right, which
// puts the literal dash of 00-00 inside 12-34, and surplus whole digits are kept, as 1234567 under
// 00000 shows.
INSTANTIATE_TEST_SUITE_P(Numbers, FormatFloat, ::testing::Values(
    FloatCase{",0.00", 1234.5, "1.234,50"},
    FloatCase{",0.00", 1234567.891, "1.234.567,89"},
    FloatCase{",0.00", -1234.5, "-1.234,50"},
    FloatCase{",0.00", 0, "0,00"},
    FloatCase{",0.00", 2.675, "2,68"},
    FloatCase{",0.00", 1.005, "1,01"},
    FloatCase{",0.00", 999.995, "1.000,00"},
    FloatCase{"###,###,##0.00", 0.5, "0,50"},
    FloatCase{"###,###,##0.00", 123456789.5, "123.456.789,50"},
    FloatCase{"###,###,##0.00", 1234567890123.0, "1.234.567.890.123,00"},
    FloatCase{"#0.0000", -1.23456, "-1,2346"},
    FloatCase{"#0.0000", 0.00005, "0,0001"},
    FloatCase{"Total:,0", 1234, "Total:1.234"},
    FloatCase{"Total:,0", -1234, "-Total:1.234"},
    FloatCase{"00000", 42, "00042"},
    FloatCase{"00000", 1234567, "1234567"},
    FloatCase{"0", 2.5, "3"},
    FloatCase{"0", -2.5, "-3"},
    FloatCase{"0", -0.4, "0"},            // no sign on a value shown as zero
    FloatCase{"0.00", -0.001, "0,00"},
    FloatCase{"#", 0, ""},
    FloatCase{"#.##", 1, "1"},
    FloatCase{"0.##", 1.5, "1,5"},
    FloatCase{"0.0#", 1.5, "1,5"},
    FloatCase{"0.0#", 1.567, "1,57"},
    FloatCase{"0.0#", 2, "2,0"},
    FloatCase{"#.00", 0.5, ",50"},
    FloatCase{".00", 12.5, "12,50"},
    FloatCase{"00-00", 1234, "12-34"},
    FloatCase{"\"R$ \",0.00", 1234.5, "R$ 1.234,50"},
    FloatCase{"'Valor: '0.0", 7, "Valor: 7,0"},
    FloatCase{"0.00 %", 12.345, "12,35 %"},
    FloatCase{"0.00E+00", 1234.5, "1,23E+03"},
    FloatCase{"0.00E+00", 0.00012345, "1,23E-04"},
    FloatCase{"0.00E-00", 1234.5, "1,23E03"},
    FloatCase{"0.00E+00", 0, "0,00E+00"},
    FloatCase{"0.0E+0", 9.96, "1,0E+1"},
    // Sections: positive;negative;zero
    FloatCase{",0.00;(,0.00)", -1234.5, "(1.234,50)"},
    FloatCase{",0.00;(,0.00)", 1234.5, "1.234,50"},
    FloatCase{",0.00;(,0.00);'zero'", 0, "zero"},
    FloatCase{",0.00;(,0.00);'zero'", 0.001, "zero"},   // rounds to zero
    FloatCase{",0.00;(,0.00);'zero'", -0.001, "zero"},
    FloatCase{"0.00;;'-'", -5, "-5,00"},              // empty negative section
    FloatCase{"0.00;;'-'", 0, "-"},
    FloatCase{"0.00;(0.00)", -0.001, "0,00"},
    FloatCase{"'a;b' 0", 3, "a;b 3"},                 // ';' inside quotes
    FloatCase{"", 1.5, "1,5"}));

// In a format string ',' and '.' are fixed symbols for grouping and the decimal point; the
// settings decide which characters are written. The same ",0.00" therefore gives 1.234,50 by
// default and 1,234.50 here.
TEST(FormatFloat, UsesTheGivenSeparators) {
    core::FormatSettings us;
    us.decimalSeparator = '.';
    us.thousandSeparator = ',';
    EXPECT_EQ(core::formatFloat(",0.00", 1234.5, us), "1,234.50");
}

// Infinity and NaN bypass the placeholders, so 0.00 adds neither digits nor a separator to these
// texts.
TEST(FormatFloat, NonFiniteValues) {
    EXPECT_EQ(core::formatFloat("0.00", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(core::formatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(core::formatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
}

struct TextCase {
    double value;
    const char* expected;
};

class FloatToStr : public ::testing::TestWithParam<TextCase> {};

TEST_P(FloatToStr, FifteenSignificantDigitsWithTheDecimalComma) {
    EXPECT_EQ(core::floatToStr(GetParam().value), GetParam().expected);
}

// The text is rounded to fifteen significant digits, so 0.1 + 0.2, whose shortest form
// 0.30000000000000004 has seventeen, becomes 0,3. Exponent form appears at 0.00001 while 0.0001 is
// still written out, and at 1e15 while the fifteen whole digits of 123456789012345 are still
// plain. The exponent carries no plus sign and no padding.
INSTANTIATE_TEST_SUITE_P(Numbers, FloatToStr, ::testing::Values(
    TextCase{0, "0"},
    TextCase{1.5, "1,5"},
    TextCase{-1.5, "-1,5"},
    TextCase{100, "100"},
    TextCase{0.1 + 0.2, "0,3"},
    TextCase{1.0 / 3.0, "0,333333333333333"},
    TextCase{2.675, "2,675"},
    TextCase{0.0001, "0,0001"},
    TextCase{0.00001, "1E-5"},
    TextCase{123456789012345.0, "123456789012345"},
    TextCase{1e15, "1E15"},
    TextCase{1.5e20, "1,5E20"}));

// The quick way for values of the plain form gives the text of the shortest
// digits rounded to 15: money and rates, computed amounts of many digits,
// halves at the fifteenth digit, values near the bounds of that way (10^-3,
// 10^15), neighbours of all these one unit in the last place away, both signs,
// both decimal separators.
TEST(FloatToStr, FewDecimalsGiveTheTextOfTheShortestDigits) {
    // Values on and beside the edges: 0.0009999 lies just under 10^-3, 999999999999999.9 rounds to
    // 10^15 at fifteen digits, and the last two are the smallest subnormal and the largest finite
    // double.
    std::vector<double> values = {0.001, 0.0009999, 0.00099999999999, 999999999999999.0, 999999999999999.9,
                                  99999999999999.98, 1e15 - 0.125, 123456.123456789, 0.123456789, 0.1234567891,
                                  1.005, 2.675, 1e-3 * 7, 4503599627370495.5, 0.30000000000000004, 12.34,
                                  1234567.891, 5e-324, 1.7976931348623157e308};
    // A fixed seed produces the same values on each run, so a mismatch can be reproduced.
    std::uint64_t seed = 12345;
    // A linear congruential step, reduced modulo 2^64 by unsigned wrap-around. The shift drops the
    // eleven lowest bits, which repeat soonest, and leaves 53 bits, as many as a double holds
    // exactly.
    const auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(next() % 11);
        const double scale = std::pow(10.0, static_cast<double>(next() % 16));
        // Gives values of very different size with at most ten decimals. For a draw of
        // 123456789012345, scale 10^9 and decimals 2, 123456.789012345 * 1e4 rounds to 1234567890,
        // and dividing by 100 gives 12345678.9.
        values.push_back(std::round(static_cast<double>(next() % 1000000000000000ULL) / scale * 1e4) /
                         std::pow(10.0, decimals));
        // Money amounts in whole cents, from 0.00 to 999999.99.
        values.push_back(static_cast<double>(next() % 100000000) / 100.0);
        // Computed amounts: more digits than 15, rounded.
        const double amount = static_cast<double>(next() % 10000000) / 100.0;
        values.push_back(amount * 0.18);
        values.push_back(amount * 1.65 / 100.0);
        values.push_back(amount * 100.0 / 3.0);
        values.push_back(amount / 7.0);
    }
    // Halves at the fifteenth digit and just beside them.
    for (double h : {1.0000000000000005, 12345678901234.55, 0.12345678901234550, 999999999999999.5,
                     99999999999999.95, 0.0010000000000000005})
        values.push_back(h);
    // The size is taken once, before the loop, because the body appends to the same vector:
    // comparing with values.size() on each pass would never end.
    for (std::size_t i = 0, n = values.size(); i < n; ++i) {
        values.push_back(std::nextafter(values[i], 0.0));
        // Stepping toward 1e300 instead of infinity moves the largest finite double down, so no
        // infinity enters the list.
        values.push_back(std::nextafter(values[i], 1e300));
    }
    for (double v : values) {
        // Stepping 5e-324 toward zero has put 0.0 in the list, so this pair of signs also covers
        // negative zero.
        for (double x : {v, -v}) {
            // ASSERT ends the test at the first mismatch; with well over a million comparisons,
            // EXPECT could flood the output.
            ASSERT_EQ(core::floatToStr(x), core::detail::floatToStrByDigits(x)) << x;
            core::FormatSettings us;
            us.decimalSeparator = '.';
            ASSERT_EQ(core::floatToStr(x, us), core::detail::floatToStrByDigits(x, us)) << x;
        }
    }
}

// Small values are written out without an exponent, and negative zero loses its sign.
TEST(ShortestDecimal, UsesThePoint) {
    EXPECT_EQ(core::shortestDecimal(2.675), "2.675");
    EXPECT_EQ(core::shortestDecimal(10), "10");
    EXPECT_EQ(core::shortestDecimal(0.1), "0.1");
    EXPECT_EQ(core::shortestDecimal(-0.0), "0");
    EXPECT_EQ(core::shortestDecimal(1e-7), "0.0000001");
    // The smallest long long is built by subtraction because 9223372036854775808 does not fit the
    // type, so its negative cannot be written as a single literal.
    EXPECT_EQ(core::intToStr(-9223372036854775807LL - 1), "-9223372036854775808");
}

// The row holds no date: the table's formats are all applied to kSample.
struct DateFmtCase {
    const char* format;
    const char* expected;
};

class FormatDateTime : public ::testing::TestWithParam<DateFmtCase> {};

// Friday, 08/03/2024 14:05:09.045
const DateTime kSample = core::encodeDateTime(2024, 3, 8, 14, 5, 9, 45);

TEST_P(FormatDateTime, FollowsTheFormatString) {
    const DateFmtCase& c = GetParam();
    EXPECT_EQ(core::formatDateTime(c.format, kSample), c.expected) << c.format;
}

// The sample's day, month, minute and second have one digit, so padded and unpadded specifiers
// give different texts, and its afternoon hour tells the 12-hour forms from the 24-hour ones. The
// am/pm marker changes the hour before it (hh becomes 02) and its letter case is carried into the
// text. The word 'de' is quoted so that its d is not read as a day. ddddd, dddddd, t and tt give
// the same text as the settings' short and long date and time formats.
INSTANTIATE_TEST_SUITE_P(Dates, FormatDateTime, ::testing::Values(
    DateFmtCase{"dd/mm/yyyy", "08/03/2024"},
    DateFmtCase{"d/m/yy", "8/3/24"},
    DateFmtCase{"dd/mm/yyyy hh:nn", "08/03/2024 14:05"},
    DateFmtCase{"hh:nn:ss", "14:05:09"},
    DateFmtCase{"hh:nn:ss.zzz", "14:05:09.045"},
    DateFmtCase{"h:n:s", "14:5:9"},
    DateFmtCase{"hh:mm", "14:05"},              // m after h is the minute
    DateFmtCase{"mmmm", "março"},
    DateFmtCase{"mmm", "mar"},
    DateFmtCase{"MMMM/YYYY", "março/2024"},
    DateFmtCase{"yyyy", "2024"},
    DateFmtCase{"yyyymmdd", "20240308"},
    DateFmtCase{"ddd", "sex"},
    DateFmtCase{"dddd", "sexta-feira"},
    DateFmtCase{"ddddd", "08/03/2024"},
    DateFmtCase{"dddddd", "sexta-feira, 8 de março de 2024"},
    DateFmtCase{"d 'de' mmmm 'de' yyyy", "8 de março de 2024"},
    DateFmtCase{"\"dia\" dd", "dia 08"},
    DateFmtCase{"hh:nn am/pm", "02:05 pm"},
    DateFmtCase{"h:nn AM/PM", "2:05 PM"},
    DateFmtCase{"h a/p", "2 p"},
    DateFmtCase{"c", "08/03/2024 14:05:09"},
    DateFmtCase{"t", "14:05"},
    DateFmtCase{"tt", "14:05:09"}));

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
    core::FormatSettings fs;
    fs.dateSeparator = '-';
    fs.timeSeparator = '.';
    EXPECT_EQ(core::formatDateTime("dd/mm/yyyy hh:nn", kSample, fs), "08-03-2024 14.05");
}

TEST(FormatDateTime, PlainConversions) {
    const DateTime midnight = core::encodeDate(2024, 1, 5);
    EXPECT_EQ(core::dateToStr(kSample), "08/03/2024");
    EXPECT_EQ(core::dateTimeToStr(kSample), "08/03/2024 14:05:09");
    EXPECT_EQ(core::dateTimeToStr(midnight), "05/01/2024");  // no time at midnight
    // Hour zero is shown as 12 on the twelve-hour clock.
    EXPECT_EQ(core::formatDateTime("hh am/pm", midnight), "12 am");
    // Day number 0 is 30/12/1899, so a default zero value formats as a real date and not as empty
    // text.
    EXPECT_EQ(core::formatDateTime("dddd dd/mm/yyyy", 0), "sábado 30/12/1899");
    // In a negative value the whole part counts days back while the fraction still runs forward
    // from midnight: -1.25 is the day before 30/12/1899 plus a quarter of a day, hence 06:00 on
    // the 29th and not 18:00 on the 28th.
    EXPECT_EQ(core::formatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
}

// Parsing ------------------------------------------------------------------

struct ParseCase {
    const char* text;
    double expected;
};

class StrToFloat : public ::testing::TestWithParam<ParseCase> {};

// The comparison is exact, so 2,675 must parse to the very double that the literal 2.675 denotes,
// not to a close neighbour.
TEST_P(StrToFloat, AcceptsTheDecimalComma) {
    EXPECT_EQ(core::strToFloat(GetParam().text), GetParam().expected) << GetParam().text;
}

// Blanks around the number are skipped, and digits on one side of the comma are enough: ",5" and
// "3," pass, while a lone comma is refused.
INSTANTIATE_TEST_SUITE_P(Numbers, StrToFloat, ::testing::Values(
    ParseCase{"1,5", 1.5},
    ParseCase{"-1,5", -1.5},
    ParseCase{"+2", 2},
    ParseCase{"  12,25  ", 12.25},
    ParseCase{",5", 0.5},
    ParseCase{"3,", 3},
    ParseCase{"1E3", 1000},
    ParseCase{"1,5e-2", 0.015},
    ParseCase{"0", 0},
    ParseCase{"2,675", 2.675}));

// "1.234,50" shows that grouped text written by formatFloat does not parse back. "1e999" is well
// formed but too large for a double, and is refused instead of becoming infinity. Both entry
// points must agree: an empty optional from one, a ConvertError from the other.
TEST(StrToFloat, RefusesWhatIsNotANumber) {
    for (const char* text : {"", " ", "abc", "1.234,50", "1.5", "1,2,3", "1e", "--1", "1 2", "1e999", ",", "-"}) {
        EXPECT_FALSE(core::tryStrToFloat(text).has_value()) << text;
        EXPECT_THROW(core::strToFloat(text), core::ConvertError) << text;
    }
}

TEST(StrToFloat, ErrorTextNamesTheInput) {
    try {
        core::strToFloat("abc");
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        FAIL();
    } catch (const core::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' não é um valor numérico válido");
    }
}

// The separator is replaced, not added to: once it is '.', the comma is refused. thousandSeparator
// is also '.' here, and the decimal meaning wins.
TEST(StrToFloat, UsesTheSettingsSeparator) {
    core::FormatSettings us;
    us.decimalSeparator = '.';
    EXPECT_EQ(core::strToFloat("1.5", us), 1.5);
    EXPECT_THROW(core::strToFloat("1,5", us), core::ConvertError);
}

// Hexadecimal is accepted after $ or 0x. The two nineteen-digit values are the ends of the long
// long range; one above the maximum is refused instead of wrapping. Blanks may surround the number
// but not separate the sign from its digits.
TEST(StrToInt, ParsesDecimalAndHex) {
    EXPECT_EQ(core::strToInt("42"), 42);
    EXPECT_EQ(core::strToInt(" -42 "), -42);
    EXPECT_EQ(core::strToInt("$FF"), 255);
    EXPECT_EQ(core::strToInt("0x10"), 16);
    EXPECT_EQ(core::strToInt("9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(core::strToInt("-9223372036854775808"), -9223372036854775807LL - 1);
    for (const char* text : {"", "abc", "1,5", "12a", "9223372036854775808", "$", "- 1"})
        EXPECT_FALSE(core::tryStrToInt(text).has_value()) << text;
    try {
        core::strToInt("x1");
        FAIL();
    } catch (const core::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'x1' não é um valor inteiro válido");
    }
}

// Fixes the current time at 15/06/2025, so that the expected years do not depend on the day the
// tests run.
class DateParsing : public ::testing::Test {
protected:
    void SetUp() override {
        core::Clock::set([] { return core::encodeDateTime(2025, 6, 15, 10, 0, 0); });
    }
    // Withdraws the fixed time after each test, failed ones included, so that it does not reach
    // tests outside this fixture.
    void TearDown() override { core::Clock::set(nullptr); }
};

// With the year at 2025 and the default window of 50, two-digit years fall between 1975 and 2074:
// 80 gives 1980, 24 gives 2024, and 74 gives 2074 because 1974 lies 51 years back.
TEST_F(DateParsing, ReadsDayMonthYear) {
    EXPECT_EQ(core::strToDate("25/12/2023"), core::encodeDate(2023, 12, 25));
    EXPECT_EQ(core::strToDate(" 1/2/2024 "), core::encodeDate(2024, 2, 1));
    EXPECT_EQ(core::strToDate("29/02/2024"), core::encodeDate(2024, 2, 29));
    EXPECT_EQ(core::strToDate("05/03"), core::encodeDate(2025, 3, 5));      // current year
    EXPECT_EQ(core::strToDate("05/03/24"), core::encodeDate(2024, 3, 5));   // two-digit year
    EXPECT_EQ(core::strToDate("05/03/80"), core::encodeDate(1980, 3, 5));
    EXPECT_EQ(core::strToDate("05/03/74"), core::encodeDate(2074, 3, 5));
}

// The day is checked against the month and the leap year. The order is day then month, so
// 12/13/2024 fails instead of being read as 13 December. Text left over after a date and a time on
// its own are refused too.
TEST_F(DateParsing, RefusesInvalidDates) {
    for (const char* text : {"", "abc", "31/02/2024", "29/02/2023", "12/13/2024", "1/1/2024 x", "2024-01-05", "10:30"}) {
        EXPECT_FALSE(core::tryStrToDate(text).has_value()) << text;
    }
    try {
        core::strToDate("31/02/2024");
        FAIL();
    } catch (const core::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'31/02/2024' não é uma data válida");
    }
}

// A date alone means midnight. A time alone gives just what encodeTime returns: today's date is
// not filled in, unlike the missing year in strToDate. An hour needs its minutes, so "10" after a
// date is refused.
TEST_F(DateParsing, ReadsDateAndTime) {
    EXPECT_EQ(core::strToDateTime("25/12/2023"), core::encodeDate(2023, 12, 25));
    EXPECT_EQ(core::strToDateTime("25/12/2023 14:30"), core::encodeDateTime(2023, 12, 25, 14, 30, 0));
    EXPECT_EQ(core::strToDateTime("25/12/2023 14:30:15"), core::encodeDateTime(2023, 12, 25, 14, 30, 15));
    EXPECT_EQ(core::strToDateTime("25/12/2023 2:30 PM"), core::encodeDateTime(2023, 12, 25, 14, 30, 0));
    EXPECT_EQ(core::strToDateTime("10:15"), core::encodeTime(10, 15, 0));
    EXPECT_THROW(core::strToDateTime("25/12/2023 25:00"), core::ConvertError);
    EXPECT_THROW(core::strToDateTime("25/12/2023 10"), core::ConvertError);
}

// The value has whole seconds because dateTimeToStr writes no milliseconds; with any in it, the
// exact comparison would fail. dateToStr drops the time, hence the comparison with dateOf.
TEST_F(DateParsing, FormatAndParseRoundTrip) {
    const DateTime v = core::encodeDateTime(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(core::strToDateTime(core::dateTimeToStr(v)), v);
    EXPECT_EQ(core::strToDate(core::dateToStr(v)), core::dateOf(v));
}

} // namespace
