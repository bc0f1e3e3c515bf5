// NUMBER values as doubles standing for decimals of 15 significant digits.
#include <gtest/gtest.h>

#include <cmath>

#include "db/sqlite/decimal.h"
#include "db/sqlite/testing.h"

namespace {

using db::sqlite::decimal::nearest;
using db::sqlite::decimal::stored;

TEST(Decimal, NearestIsTheDoubleOfTheFifteenDigitDecimal) {
    struct Case {
        double value, expected;
    };
    // Expected values are compared exactly, so each result must be the very double of its literal.
    // 99999999999999.99 has sixteen digits: scaled by 10 it rounds up to 10^15, and divided back
    // gives 1e14. The cases below 1e-7 and above 1e15 that are not whole numbers take the text
    // conversion instead of the scaling.
    const Case cases[] = {
        {0.1 + 0.2, 0.3},
        {-(0.1 + 0.2), -0.3},
        {1 - 0.9, 0.1},
        {2.675 * 100, 267.5},
        {1.0 / 3, 0.333333333333333},
        {2.0 / 3, 0.666666666666667},
        {123456789.123456789, 123456789.123457},
        {99999999999999.99, 1e14},
        {0.99999999999999999, 1},
        {9.9999999999999999e-8, 1e-7},
        {1e-9 / 3, 3.33333333333333e-10},
        {1e300 / 3, 3.33333333333333e299},
        {12345678901234.5, 12345678901234.5},
        {42, 42},
        {-7, -7},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nearest(c.value), c.expected);
    }
    EXPECT_TRUE(std::isinf(nearest(HUGE_VAL)));
    // NaN equals nothing, itself included, hence isnan rather than a comparison.
    EXPECT_TRUE(std::isnan(nearest(NAN)));
}

TEST(Decimal, StoredAtTheColumnsScaleWithinItsPrecision) {
    struct Case {
        double value;
        int precision, scale;
        double expected;   // NAN: ORA-01438
    };
    // The limit is checked after rounding: 999.995 in (5,2) becomes 1000.00, which reaches 10^3
    // and fails, while 999.994 fits. A scale above the precision gives a limit below one: (2,5)
    // takes values under 10^-3. Scale -1 with a precision counts as 0, so 1.6 becomes 2.
    const Case cases[] = {
        {1.005, 15, 2, 1.01},        {2.675, 15, 2, 2.68},      {-2.675, 15, 2, -2.68},
        {0.1 + 0.2, 15, 2, 0.3},     {1.6, 10, -1, 2},          {1.5, 10, 0, 2},
        {-0.004, 15, 2, 0},          {9999999999999.99, 15, 2, 9999999999999.99},
        {12345678901234.5, 15, 2, NAN}, {999.995, 5, 2, NAN},   {999.994, 5, 2, 999.99},
        {0.00099, 2, 5, 0.00099},    {0.001, 2, 5, NAN},         {1234.5678, 0, -1, 1234.5678},
        {1.0 / 3, 0, -1, 0.333333333333333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " (" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")");
        if (std::isnan(c.expected)) {
            EXPECT_EQ(db::sqlite::testing::oraCode([&] { stored(c.value, c.precision, c.scale, "T.C"); }), 1438);
        } else {
            const double v = stored(c.value, c.precision, c.scale, "T.C");
            EXPECT_EQ(v, c.expected);
            // -0.004 rounds to zero, and -0.0 == 0 would pass the comparison above, so the sign is
            // checked apart.
            EXPECT_FALSE(std::signbit(v) && v == 0);
        }
    }
}

} // namespace
