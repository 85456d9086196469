/*
 * Local calendar time from epoch seconds through localtime_r, empty on failure.
 */
#include "platform/LocalTime.h"

std::optional<std::tm> LocalCalendarTime(std::time_t seconds) {
    std::tm calendar{};
    if (::localtime_r(&seconds, &calendar) == nullptr) {
        return std::nullopt;
    }
    return calendar;
}
