/*
 * Converts seconds to local calendar time, or returns empty when localtime_s fails.
 */
#include "platform/LocalTime.h"

std::optional<std::tm> LocalCalendarTime(std::time_t seconds) {
    std::tm calendar{};
    if (::localtime_s(&calendar, &seconds) != 0) {
        return std::nullopt;
    }
    return calendar;
}
