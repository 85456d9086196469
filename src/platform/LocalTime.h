#pragma once

#include <ctime>
#include <optional>

// The calendar time of `seconds` since 1970-01-01 00:00 UTC in the system's time zone (the TZ
// variable honoured), or nothing when the C library cannot represent it.
std::optional<std::tm> LocalCalendarTime(std::time_t seconds);
