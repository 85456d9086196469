/*
 * Maps a local day to its log file name and back. Parsing checks the exact length, the prefix, the
 * extension and the digit pattern, then rejects dates that do not exist. The date is then turned
 * into a day count, so LogRetention can compare and subtract days as plain numbers.
 */
#include "log/DailyLogFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kPrefix = "sorvane-";
constexpr std::string_view kExtension = ".csv";
constexpr std::string_view kDayForm = "dddd-dd-dd"; // d: a decimal digit

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

int Number(std::string_view digits) {
    // The pattern check has already made these all digits, so from_chars parses each run whole.
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, which the caller checks before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a valid date: whole 400-year eras of 146097 days from 0000-03-01, the
// year counted from March so that the leap day comes last.
long DaysSinceEpoch(int year, int month, int day) {
    constexpr long kDaysPerEra = 146097;
    constexpr long kEpochFromMarchZero = 719468; // 0000-03-01 to 1970-01-01
    // Worked example for 1970-01-01: marchYear 1969, era 4, yearOfEra 369, monthFromMarch 10,
    // dayOfYear 306 and dayOfEra 135080, giving 4 × 146097 + 135080 − 719468 = 0.
    const int marchYear = month <= 2 ? year - 1 : year;
    const long era = marchYear / 400;
    const long yearOfEra = marchYear - era * 400;
    const long monthFromMarch = (month + 9) % 12;
    const long dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra - kEpochFromMarchZero;
}

} // namespace

std::string DailyLogFileName(std::string_view day) {
    return std::string(kPrefix).append(day).append(kExtension);
}

std::optional<long> DayOfDailyLogFile(std::string_view name) {
    // The length test comes first so that the substrings taken below stay in range.
    if (name.size() != kPrefix.size() + kDayForm.size() + kExtension.size() ||
        !name.starts_with(kPrefix) || !name.ends_with(kExtension)) {
        return std::nullopt;
    }
    const std::string_view day = name.substr(kPrefix.size(), kDayForm.size());
    const bool formed = std::ranges::equal(
        day, kDayForm, [](char c, char form) { return form == 'd' ? IsDigit(c) : c == form; });
    if (!formed) {
        return std::nullopt;
    }
    const int year = Number(day.substr(0, 4));
    const int month = Number(day.substr(5, 2));
    const int dayOfMonth = Number(day.substr(8, 2));
    // The tests run left to right, so DaysInMonth only ever sees a valid month; 2023-02-29 fails
    // here while 2024-02-29 passes.
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return DaysSinceEpoch(year, month, dayOfMonth);
}
