/*
 * Checks the three decimal rounding functions against tables of value, number of decimals and
 * expected result, then their behaviour on infinities, NaN, the sign of zero and extreme decimal
 * counts. The three parameterized fixtures share one row type but are separate classes, so each
 * runs only its own table. Results are compared exactly, without a tolerance, so an answer one
 * unit in the last place away is a failure.
 */
#include "core/round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

class RoundTo : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTo, HalfAwayFromZeroOnTheDecimalForm) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(core::roundTo(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

// At -2 decimals 50 keeps none of its digits, yet the dropped 5 rounds up into a new leading 1 and
// gives 100, while 49 drops a 4 and gives 0.
INSTANTIATE_TEST_SUITE_P(Vectors, RoundTo, ::testing::Values(
    RoundCase{2.675, 2, 2.68},      // binary 2.67499999...
    RoundCase{1.005, 2, 1.01},      // binary 1.00499999...
    RoundCase{0.285, 2, 0.29},
    RoundCase{1.115, 2, 1.12},
    RoundCase{-2.5, 0, -3.0},
    RoundCase{-0.5, 0, -1.0},
    RoundCase{2.5, 0, 3.0},
    RoundCase{0.125, 2, 0.13},
    RoundCase{-1.005, 2, -1.01},
    RoundCase{1234.5678, 2, 1234.57},
    RoundCase{1234.5678, 0, 1235.0},
    RoundCase{1234.5678, -2, 1200.0},
    RoundCase{1250.0, -2, 1300.0},
    RoundCase{49.0, -2, 0.0},
    RoundCase{50.0, -2, 100.0},
    RoundCase{999.995, 2, 1000.0},  // carry through every digit
    RoundCase{9.9999, 3, 10.0},
    RoundCase{0.004, 2, 0.0},
    RoundCase{0.005, 2, 0.01},
    RoundCase{0.0049999, 2, 0.0},
    RoundCase{1.23, 5, 1.23},       // fewer digits than asked: unchanged
    RoundCase{0.1 + 0.2, 2, 0.3},
    RoundCase{1e20, 2, 1e20},
    RoundCase{123456789.125, 2, 123456789.13},
    RoundCase{0.0, 2, 0.0}));

class RoundHalfEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEven, HalvesGoToTheEvenDigit) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(core::roundHalfEven(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(Vectors, RoundHalfEven, ::testing::Values(
    RoundCase{0.125, 2, 0.12},
    RoundCase{0.135, 2, 0.14},
    RoundCase{2.5, 0, 2.0},
    RoundCase{3.5, 0, 4.0},
    RoundCase{-2.5, 0, -2.0},
    RoundCase{0.5, 0, 0.0},
    RoundCase{1.5, 0, 2.0},
    RoundCase{2.675, 2, 2.68},      // 7 is odd: up
    RoundCase{2.665, 2, 2.66},
    RoundCase{2.6651, 2, 2.67},     // more than half
    RoundCase{2.664, 2, 2.66},
    RoundCase{250.0, -2, 200.0},
    RoundCase{350.0, -2, 400.0},
    RoundCase{9.95, 1, 10.0}));

class TruncTo : public ::testing::TestWithParam<RoundCase> {};

TEST_P(TruncTo, DropsDigitsTowardZero) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(core::truncTo(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(Vectors, TruncTo, ::testing::Values(
    RoundCase{2.679, 2, 2.67},
    RoundCase{-2.679, 2, -2.67},
    RoundCase{0.29, 2, 0.29},       // binary 0.28999... stays 0.29
    RoundCase{4.35, 2, 4.35},       // binary 4.3499... stays 4.35
    RoundCase{1999.99, 0, 1999.0},
    RoundCase{1999.99, -3, 1000.0},
    RoundCase{0.009, 2, 0.0}));

TEST(Rounding, NonFiniteValuesPassThrough) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(core::roundTo(inf, 2), inf);
    EXPECT_EQ(core::roundTo(-inf, 2), -inf);
    EXPECT_TRUE(std::isnan(core::roundTo(std::numeric_limits<double>::quiet_NaN(), 2)));
}

// 0.0 and -0.0 compare equal, so only signbit can reveal a leftover minus.
TEST(Rounding, ZeroResultHasNoSign) {
    EXPECT_FALSE(std::signbit(core::roundTo(-0.001, 2)));
    EXPECT_FALSE(std::signbit(core::truncTo(-0.5, 0)));
}

// At -299 the last kept place is 10^299, one below the only digit of 1e300, and 400 decimals reach
// past the 324th, so both values survive.
TEST(Rounding, ExtremeDecimalCounts) {
    EXPECT_EQ(core::roundTo(1.5, 1000), 1.5);
    EXPECT_EQ(core::roundTo(1.5, -1000), 0.0);
    EXPECT_EQ(core::roundTo(1e300, -299), 1e300);
    EXPECT_EQ(core::roundTo(5e-324, 400), 5e-324);
}

} // namespace
