#pragma once

#include <optional>
#include <string>
#include <string_view>

// The CSV log's daily file names: `sorvane-YYYY-MM-DD.csv`, the local day of its rows.

// The file name of `day` (YYYY-MM-DD).
std::string DailyLogFileName(std::string_view day);

// The day a name of exactly that form stands for, as days since 1970-01-01 in the proleptic
// Gregorian calendar; nothing for any other name, or a date that does not exist.
std::optional<long> DayOfDailyLogFile(std::string_view name);
