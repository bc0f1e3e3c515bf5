/*
 * Exercises the day-number date type through its public functions: packing calendar parts into a
 * double, unpacking them, day and month arithmetic, and the replaceable clock. Two tables drive
 * parameterised suites, one pairing dates with day numbers and one pairing month shifts with
 * expected dates; the remaining tests stand alone. Whole days and fractions such as 0.125 or 0.25
 * are exact in a double and are compared with EXPECT_EQ. Times read back from a value with other
 * fractions are compared within 1e-9 of a day, about 0.09 ms.
 */
#include "core/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"

namespace {

using core::DateTime;

struct DateCase {
    int y, m, d;
    double serial;
};

class DateSerial : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateSerial, EncodesAndDecodes) {
    const DateCase& c = GetParam();
    EXPECT_EQ(core::encodeDate(c.y, c.m, c.d), c.serial);
    const core::DateParts p = core::decodeDate(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
}

// The rows sit where counting tends to slip: around day 0, at leap days and at both ends of the
// range. For example 01/01/1900 is day 2 and 01/03/1900 comes 31 + 28 = 59 days later, so 61; a
// wrongly counted 29 February would give 62.
INSTANTIATE_TEST_SUITE_P(Calendar, DateSerial, ::testing::Values(
    DateCase{1899, 12, 30, 0},
    DateCase{1899, 12, 31, 1},
    DateCase{1900, 1, 1, 2},
    DateCase{1899, 12, 29, -1},
    DateCase{1899, 1, 1, -363},
    DateCase{1900, 3, 1, 61},     // 1900 is not a leap year
    DateCase{2000, 2, 29, 36585},
    DateCase{2000, 3, 1, 36586},
    DateCase{2024, 2, 29, 45351},
    DateCase{2023, 12, 31, 45291},
    DateCase{1, 1, 1, -693593},
    DateCase{9999, 12, 31, 2958465}));

// 80000 days reach about 219 years to each side of day 0. The step of 7 keeps the loop short, and
// ASSERT stops at the first bad day rather than reporting thousands.
TEST(DateTime, RoundTripsEveryDayOfAFewCenturies) {
    for (int serial = -80000; serial <= 80000; serial += 7) {
        const core::DateParts p = core::decodeDate(serial);
        ASSERT_EQ(core::encodeDate(p.year, p.month, p.day), serial) << serial;
    }
}

TEST(DateTime, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(core::isLeapYear(2000));
    EXPECT_TRUE(core::isLeapYear(2024));
    EXPECT_FALSE(core::isLeapYear(1900));
    EXPECT_FALSE(core::isLeapYear(2023));
    EXPECT_EQ(core::daysInMonth(2024, 2), 29);
    EXPECT_EQ(core::daysInMonth(2023, 2), 28);
    EXPECT_EQ(core::daysInMonth(2023, 4), 30);
    // An impossible month has length 0 here, whereas encodeDate throws for the same month.
    EXPECT_EQ(core::daysInMonth(2023, 13), 0);
    EXPECT_TRUE(core::isValidDate(2024, 2, 29));
    EXPECT_FALSE(core::isValidDate(2023, 2, 29));
    EXPECT_FALSE(core::isValidDate(2023, 0, 1));
    // Year 0 is refused because the calendar starts at 01/01/0001.
    EXPECT_FALSE(core::isValidDate(0, 1, 1));
}

// Parts that are too large must be refused, not carried over: 1000 ms does not become one more
// second, and 29/02/2023 does not become 1 March.
TEST(DateTime, InvalidPartsThrow) {
    EXPECT_THROW(core::encodeDate(2023, 2, 29), core::ConvertError);
    EXPECT_THROW(core::encodeDate(2023, 13, 1), core::ConvertError);
    EXPECT_THROW(core::encodeTime(24, 0, 0), core::ConvertError);
    EXPECT_THROW(core::encodeTime(10, 60, 0), core::ConvertError);
    EXPECT_THROW(core::encodeTime(10, 0, 0, 1000), core::ConvertError);
}

TEST(DateTime, TimeParts) {
    EXPECT_EQ(core::encodeTime(3, 0, 0), 0.125);
    EXPECT_EQ(core::encodeTime(12, 0, 0), 0.5);
    const DateTime v = core::encodeDateTime(2024, 5, 17, 14, 35, 27, 123);
    const core::TimeParts t = core::decodeTime(v);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 35);
    EXPECT_EQ(t.second, 27);
    EXPECT_EQ(t.msec, 123);
    EXPECT_EQ(core::dateOf(v), core::encodeDate(2024, 5, 17));
    // The whole day, 45429 here, takes up bits of the double, so the fraction left after removing
    // it can differ slightly from the time encoded alone.
    EXPECT_NEAR(core::timeOf(v), core::encodeTime(14, 35, 27, 123), 1e-9);
}

// The value lies 1e-11 of a day, under a microsecond, before midnight, so to the millisecond it is
// 00:00 of the next day. decodeDate and decodeTime must round alike: if only the time rolled over,
// the pair would read 31/12/2024 00:00, a whole day early.
TEST(DateTime, TimeJustBeforeMidnightRoundsIntoTheNextDay) {
    const DateTime v = core::encodeDate(2024, 12, 31) + 0.99999999999;
    const core::DateParts p = core::decodeDate(v);
    const core::TimeParts t = core::decodeTime(v);
    EXPECT_EQ(p.year, 2025);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.msec, 0);
}

TEST(DateTime, NegativeDaysKeepTheTimeAsAbsoluteFraction) {
    // 29/12/1899 06:00 is day -1 with a quarter of a day.
    const DateTime v = core::encodeDateTime(1899, 12, 29, 6, 0, 0);
    // The sign belongs to the day only: day -1 and 0.25 of a day are stored as -(1 + 0.25),
    // although the moment lies 0.75 of a day before day 0.
    EXPECT_EQ(v, -1.25);
    const core::DateParts p = core::decodeDate(v);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(core::decodeTime(v).hour, 6);
    EXPECT_EQ(core::dateOf(v), -1.0);
    EXPECT_EQ(core::timeOf(v), 0.25);
    // Adding time moves forward in time even before 1899.
    EXPECT_EQ(core::addDays(v, 0.5), -1.75);      // 29/12/1899 18:00
    // Plain addition would give -0.25. On a continuous scale -1.25 stands for -1 + 0.25 = -0.75,
    // and one day more is 0.25.
    EXPECT_EQ(core::addDays(v, 1.0), 0.25);       // 30/12/1899 06:00
    EXPECT_EQ(core::addDays(0.25, -1.0), -1.25);
    // -2.5 stands for -2 + 0.5 = -1.5; adding 0.75 gives -0.75, which is day -1 plus 0.25, stored
    // as -1.25.
    EXPECT_EQ(core::addDays(-2.5, 0.75), -1.25);  // 28/12 12:00 + 18h = 29/12 06:00
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(core::dayOfWeek(0), 7);                              // 30/12/1899 Saturday
    EXPECT_EQ(core::dayOfWeek(1), 1);                              // Sunday
    // Days before 0 must still land in 1..7, which a bare C++ remainder of a negative number would
    // not ensure.
    EXPECT_EQ(core::dayOfWeek(-1), 6);                             // Friday
    EXPECT_EQ(core::dayOfWeek(core::encodeDate(2024, 5, 17)), 6);  // Friday
    EXPECT_EQ(core::dayOfWeek(core::encodeDateTime(2024, 5, 19, 23, 0, 0)), 1);
}

// A start date, the months to add (negative goes back) and the date expected.
struct MonthCase {
    int y, m, d, add;
    int ey, em, ed;
};

class AddMonths : public ::testing::TestWithParam<MonthCase> {};

// The 10:30 start time shows that the shift changes the date alone.
TEST_P(AddMonths, ClampsToTheLastDayOfTheTargetMonth) {
    const MonthCase& c = GetParam();
    const DateTime from = core::encodeDateTime(c.y, c.m, c.d, 10, 30, 0);
    const DateTime r = core::addMonths(from, c.add);
    EXPECT_EQ(core::dateOf(r), core::encodeDate(c.ey, c.em, c.ed));
    EXPECT_NEAR(core::timeOf(r), core::encodeTime(10, 30, 0), 1e-9);
}

// The rows cover clamping in both directions, a zero shift and year borrows: 13 months back from
// January 2024 is December 2022. The last row crosses day 0, so the stored form changes sign, from
// -15.4375 to 16.4375, while the time stays 10:30.
INSTANTIATE_TEST_SUITE_P(Calendar, AddMonths, ::testing::Values(
    MonthCase{2023, 1, 31, 1, 2023, 2, 28},
    MonthCase{2024, 1, 31, 1, 2024, 2, 29},
    MonthCase{2024, 3, 31, -1, 2024, 2, 29},
    MonthCase{2024, 2, 29, 12, 2025, 2, 28},
    MonthCase{2024, 5, 15, 0, 2024, 5, 15},
    MonthCase{2024, 11, 30, 3, 2025, 2, 28},
    MonthCase{2024, 1, 15, -13, 2022, 12, 15},
    MonthCase{2024, 8, 31, 1, 2024, 9, 30},
    MonthCase{1899, 12, 15, 1, 1900, 1, 15}));

TEST(DateTime, LastDayOfMonthKeepsTheTime) {
    const DateTime r = core::lastDayOfMonth(core::encodeDateTime(2024, 2, 10, 8, 0, 0));
    EXPECT_EQ(core::dateOf(r), core::encodeDate(2024, 2, 29));
    EXPECT_EQ(core::decodeTime(r).hour, 8);
    EXPECT_EQ(core::lastDayOfMonth(core::encodeDate(2023, 12, 1)), core::encodeDate(2023, 12, 31));
}

// The clock source is shared by the whole process, so the test must put the system clock back or
// later tests would see the fixed time. The closing bounds are wide because the real time is not
// known in advance.
TEST(Clock, CanBeReplacedAndRestored) {
    const DateTime fixed = core::encodeDateTime(2024, 5, 17, 9, 15, 0);
    core::Clock::set([fixed] { return fixed; });
    EXPECT_EQ(core::Clock::now(), fixed);
    EXPECT_EQ(core::Clock::today(), core::encodeDate(2024, 5, 17));
    core::Clock::set(nullptr);
    const DateTime now = core::Clock::now();
    EXPECT_GT(now, core::encodeDate(2020, 1, 1));
    EXPECT_LT(now, core::encodeDate(2200, 1, 1));
}

TEST(DateTime, ValuesOutsideTheCalendarAreRefused) {
    // 2958466 is the first day past 31/12/9999. NaN is in the list because its ordering
    // comparisons are false, so a test for "below the minimum or above the maximum" would let it
    // pass.
    for (double v : {1e10, -1e10, 2958466.0, std::nan("")}) {
        EXPECT_THROW(core::decodeDate(v), core::ConvertError) << v;
        EXPECT_THROW(core::dayOfWeek(v), core::ConvertError) << v;
    }
    EXPECT_THROW(core::addMonths(core::encodeDate(9999, 12, 1), 1), core::ConvertError);
    // Noon of the last day is still inside the range, so the upper limit cannot be a plain
    // comparison with 2958465.
    EXPECT_EQ(core::decodeDate(2958465.5).year, 9999);
}

} // namespace
