#pragma once
// Date-time as a day number counted from 30/12/1899: +1 is a day, 0.125 is three
// hours. This is also how date-times are stored in the database.
#include <functional>
#include <string>

namespace core {

using DateTime = double;

struct DateParts { int year = 0, month = 0, day = 0; };
struct TimeParts { int hour = 0, minute = 0, second = 0, msec = 0; };

bool isValidDate(int year, int month, int day);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Throw core::ConvertError on an invalid date or time.
DateTime encodeDate(int year, int month, int day);
DateTime encodeTime(int hour, int minute, int second, int msec = 0);
DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// Values outside 01/01/0001 .. 31/12/9999 (or NaN) throw core::ConvertError, as do
// the functions below that decode their argument.
DateParts decodeDate(DateTime value);
TimeParts decodeTime(DateTime value);

DateTime dateOf(DateTime value);   // time part removed
DateTime timeOf(DateTime value);   // date part removed
int dayOfWeek(DateTime value);     // 1 = Sunday ... 7 = Saturday

DateTime addDays(DateTime value, double days);
// Adds months keeping the time; the day is clamped to the last day of the target month.
DateTime addMonths(DateTime value, int months);
DateTime lastDayOfMonth(DateTime value);

// Clock of the workstation. Tests replace it; the database server has its own.
class Clock {
public:
    static DateTime now();
    static DateTime today() { return dateOf(now()); }
    // Replace the clock (nullptr restores the system clock).
    static void set(std::function<DateTime()> source);
};

} // namespace core
