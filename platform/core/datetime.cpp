/*
 * Converts between calendar dates with clock times and a single number, the days since 30/12/1899
 * with the time of day as its fraction, and supplies the current time. Before that date the
 * fraction counts away from zero, so -1.25 is 29/12/1899 06:00; compose and linear exist because
 * plain addition goes wrong on such values. Decoding passes through split, which checks the range
 * and rounds to milliseconds, while encoding checks its arguments first. The only changing state
 * is the clock's replaceable source, guarded by a mutex.
 */
#include "core/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>

#include "core/errors.h"

namespace core {
namespace {

constexpr long long kMsPerDay = 86400000LL;
// Days from 01/01/0001 to 30/12/1899.
constexpr long long kDateDelta = 693594;

constexpr int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Days since 01/01/0001 (day 1 = 01/01/0001).
long long daysFromCivil(int y, int m, int d) {
    long long yy = y - 1;
    // For 30/12/1899 the full years give 692770 + 474 - 18 + 4 = 693230; the 334 days of January
    // to November and the 30 of December bring it to kDateDelta, so that date encodes as 0.
    long long days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
    const int leap = isLeapYear(y) ? 1 : 0;
    for (int i = 0; i < m - 1; ++i) days += kMonthDays[leap][i];
    return days + d;
}

DateParts civilFromDays(long long days) {
    // days: 1 = 01/01/0001. Algorithm on 400-year cycles.
    long long t = days - 1;
    DateParts p;
    long long y = 1;
    y += 400 * (t / 146097);
    t %= 146097;
    long long c = t / 36524;
    // On the last day of a 400-year cycle t is 146096, and 146096 / 36524 is 4; without the cut to
    // 3 the date would fall in the next cycle. The cut of r does the same for the last day of a
    // leap year.
    if (c == 4) c = 3;
    y += 100 * c;
    t -= c * 36524;
    y += 4 * (t / 1461);
    t %= 1461;
    long long r = t / 365;
    if (r == 4) r = 3;
    y += r;
    t -= r * 365;
    p.year = static_cast<int>(y);
    const int leap = isLeapYear(p.year) ? 1 : 0;
    int m = 0;
    while (t >= kMonthDays[leap][m]) {
        t -= kMonthDays[leap][m];
        ++m;
    }
    p.month = m + 1;
    p.day = static_cast<int>(t) + 1;
    return p;
}

// Splits a value into its calendar day number and the milliseconds of the day,
// carrying a time that rounds up to 24:00 into the next day.
void split(DateTime value, long long& day, long long& ms) {
    // 01/01/0001 .. 31/12/9999.
    if (!(value > -693594.0 && value < 2958466.0)) throw ConvertError("Invalid date-time value");
    // Truncation goes toward zero, so -1.25 splits into day -1 and a time of 0.25; floor would
    // give day -2.
    double ip = std::trunc(value);
    double frac = std::fabs(value - ip);
    day = static_cast<long long>(ip);
    ms = std::llround(frac * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += 1;
    }
}

// A day number plus a time of the day, with the time kept positive for days
// before 30/12/1899.
DateTime compose(double day, double time) {
    return day < 0 ? day - time : day + time;
}

// Linear time (days since 30/12/1899, the fraction always later in the day).
double linear(DateTime value) {
    double ip = std::trunc(value);
    return ip + std::fabs(value - ip);
}

DateTime fromLinear(double t) {
    // When addDays adds 0.5 to -1.25, t is -0.25: floor gives day -1, the time is 0.75, and
    // compose returns -1.75, the same day at 18:00.
    double day = std::floor(t);
    return compose(day, t - day);
}

std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}

std::function<DateTime()>& clockSource() {
    static std::function<DateTime()> source;
    return source;
}

DateTime systemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    // encodeTime refuses second 60, so a leap second is written as 59.
    return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ms));
}

} // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[isLeapYear(year) ? 1 : 0][month - 1];
}

bool isValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

DateTime encodeDate(int year, int month, int day) {
    if (!isValidDate(year, month, day)) throw ConvertError("Invalid argument to date encode");
    return static_cast<double>(daysFromCivil(year, month, day) - kDateDelta);
}

DateTime encodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        throw ConvertError("Invalid argument to time encode");
    long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    return compose(encodeDate(year, month, day), encodeTime(hour, minute, second, msec));
}

DateParts decodeDate(DateTime value) {
    long long day = 0, ms = 0;
    split(value, day, ms);
    return civilFromDays(day + kDateDelta);
}

TimeParts decodeTime(DateTime value) {
    long long day = 0, ms = 0;
    split(value, day, ms);
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

DateTime dateOf(DateTime value) {
    return std::trunc(value) + 0.0;  // no negative zero
}

DateTime timeOf(DateTime value) {
    return std::fabs(value - std::trunc(value));
}

int dayOfWeek(DateTime value) {
    if (!(value > -693594.0 && value < 2958466.0)) throw ConvertError("Invalid date-time value");
    long long day = static_cast<long long>(std::trunc(value));
    // Day 0 was a Saturday and gives 7, so 1 is Sunday. The remainder takes the sign of the
    // dividend: day -8 gives -2, raised to 5, and the result is 6, Friday.
    long long r = (day + 6) % 7;
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

DateTime addDays(DateTime value, double days) {
    return fromLinear(linear(value) + days);
}

DateTime addMonths(DateTime value, int months) {
    DateParts p = decodeDate(value);
    // Counting months from zero lets the division carry the year: January 2024 less one month is
    // 24287, which gives 2023 and 11 + 1, December.
    long long total = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
    int year = static_cast<int>(total / 12);
    int month = static_cast<int>(total % 12) + 1;
    if (year < 1 || year > 9999) throw ConvertError("Invalid argument to date encode");
    int day = p.day;
    const int last = daysInMonth(year, month);
    // 31/01/2024 plus one month becomes 29/02/2024.
    if (day > last) day = last;
    return compose(encodeDate(year, month, day), timeOf(value));
}

DateTime lastDayOfMonth(DateTime value) {
    DateParts p = decodeDate(value);
    return compose(encodeDate(p.year, p.month, daysInMonth(p.year, p.month)), timeOf(value));
}

DateTime Clock::now() {
    std::function<DateTime()> source;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        // The copy is called after the lock is released, so a source that itself uses Clock does
        // not lock the mutex twice.
        source = clockSource();
    }
    return source ? source() : systemNow();
}

// An empty function brings the system clock back. A call of now already under way finishes with
// the source it copied.
void Clock::set(std::function<DateTime()> source) {
    std::lock_guard<std::mutex> lock(clockMutex());
    clockSource() = std::move(source);
}

} // namespace core
