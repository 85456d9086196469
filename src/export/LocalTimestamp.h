#pragma once

#include <optional>
#include <string>

#include "monitor/Readings.h"

// A moment as local wall-clock text, without the UTC offset.
struct LocalTimestamp {
    std::string day;      // YYYY-MM-DD
    std::string dateTime; // YYYY-MM-DDThh:mm:ss.mmm (ISO 8601)
};

// The local time of `time`, or nothing when the C library cannot represent it.
std::optional<LocalTimestamp> ToLocalTimestamp(TimeMs time);
