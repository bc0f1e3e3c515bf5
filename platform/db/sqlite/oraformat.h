#pragma once
// Oracle's conversions between numbers, dates and text with format models
// (TO_CHAR, TO_DATE, TO_NUMBER) and its date arithmetic.
#include <functional>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace db::sqlite::oraformat {

// NLS settings the conversions read.
struct Nls {
    char decimal = ',';
    char group = '.';
    std::string dateFormat = "DD/MM/RRRR";
};

// TO_CHAR(number) without a model: "1.5" -> "1,5" (decimal of the NLS), 0.5 -> ",5".
std::string numberText(double value, const Nls& nls);
// TO_CHAR(number, 'FM999G999G990D00') and friends.
std::string formatNumber(double value, std::string_view model, const Nls& nls);

// A number format model read once: formatting with it gives what
// formatNumber gives with its text, without reading the text again.
struct NumberModel {
    bool fm = false, signPrefix = false, signSuffix = false, miSuffix = false, currency = false;
    bool afterPoint = false;
    std::string intEls, decEls;     // the elements before and after the point (the point opens decEls)
    int decimals = 0, intPositions = 0;
    int zeroFrom = -1;              // leftmost '0' of the integer part, counted from the right
    std::size_t width = 0;          // of the model without FM, sign and currency (for "###")
    // FM with digits only, a point and zeros after it (FM99990.00): the text is
    // the sign, the digits and the decimals, with nothing to place or trim.
    bool plain = false;
};
// Throws ORA-01481 on a model that is no number model.
NumberModel compileNumberModel(std::string_view model);
std::string formatNumber(double value, const NumberModel& model, const Nls& nls);
// The same for a plain model (NumberModel::plain), written with a terminator
// into `out`: the text's length, 0 when `room` holds no more than it or the
// model is not plain (formatNumber gives the text then).
std::size_t formatPlainNumber(double value, const NumberModel& model, const Nls& nls, char* out, std::size_t room);
// TO_CHAR(date, 'DD/MM/YYYY HH24:MI:SS').
std::string formatDate(core::DateTime value, std::string_view model);
// Whether a model speaks of dates (DD, MM, YYYY, HH24 ...) rather than numbers.
bool isDateModel(std::string_view model);

// TO_DATE(text, model); missing year/month take those of `now`. Throws ORA-018xx.
core::DateTime parseDate(std::string_view text, std::string_view model, core::DateTime now);
// The same, asking for the current time only when the model leaves a part of the date to it.
core::DateTime parseDate(std::string_view text, std::string_view model, const std::function<core::DateTime()>& now);
// TO_NUMBER(text[, model]). Throws ORA-01722 on text that is not a number.
double parseNumber(std::string_view text, const Nls& nls, std::string_view model = {});

// Date functions.
core::DateTime truncDate(core::DateTime value, std::string_view unit);   // 'DD' by default
core::DateTime roundDate(core::DateTime value, std::string_view unit);
core::DateTime addMonths(core::DateTime value, int months);
core::DateTime lastDay(core::DateTime value);
double monthsBetween(core::DateTime a, core::DateTime b);

} // namespace db::sqlite::oraformat
