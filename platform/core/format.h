#pragma once
// Brazilian number and date formatting with the platform's format strings.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace core {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longTimeFormat = "hh:nn:ss";
    std::string currencyString = "R$";
    std::string longDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::array<std::string, 12> shortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                "jul", "ago", "set", "out", "nov", "dez"};
    std::array<std::string, 12> longMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                               "maio",    "junho",     "julho",    "agosto",
                                               "setembro", "outubro",  "novembro", "dezembro"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    std::array<std::string, 7> longDayNames{"domingo",      "segunda-feira", "terça-feira",
                                            "quarta-feira", "quinta-feira",  "sexta-feira",
                                            "sábado"};
    // Two-digit years in parsed dates fall within this many years before the current one.
    int twoDigitYearCenturyWindow = 50;
    // The process-wide settings (Brazilian by default).
    static FormatSettings& global();
};

// Number format strings: "###,###,##0.00", ",0.00", "#0.0000", "Total:,0", "00000",
// sections separated by ';' (positive;negative;zero), literal text in quotes or as is.
std::string formatFloat(std::string_view format, double value,
                        const FormatSettings& fs = FormatSettings::global());

// Date format strings: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm,
// '/' and ':' as the settings' separators, quoted literal text.
std::string formatDateTime(std::string_view format, DateTime value,
                           const FormatSettings& fs = FormatSettings::global());

// Plain conversions.
std::string floatToStr(double value, const FormatSettings& fs = FormatSettings::global());
namespace detail {
// floatToStr by the value's shortest digits alone (floatToStr takes a quicker
// way to the same text for values with few decimals).
std::string floatToStrByDigits(double value, const FormatSettings& fs = FormatSettings::global());
} // namespace detail
std::string intToStr(long long value);
std::string dateToStr(DateTime value, const FormatSettings& fs = FormatSettings::global());
std::string dateTimeToStr(DateTime value, const FormatSettings& fs = FormatSettings::global());

// Parsing: the decimal separator of the settings (the comma); thousand separators are
// refused as the platform does. Throw ConvertError with the platform's wording
// ("'abc' não é um valor numérico válido").
double strToFloat(std::string_view text, const FormatSettings& fs = FormatSettings::global());
std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs = FormatSettings::global());
long long strToInt(std::string_view text);
std::optional<long long> tryStrToInt(std::string_view text);
DateTime strToDate(std::string_view text, const FormatSettings& fs = FormatSettings::global());
DateTime strToDateTime(std::string_view text, const FormatSettings& fs = FormatSettings::global());
std::optional<DateTime> tryStrToDate(std::string_view text, const FormatSettings& fs = FormatSettings::global());

// Shortest round-trip decimal text of a double with '.' ("2.675", "10", "0.1").
std::string shortestDecimal(double value);

} // namespace core
