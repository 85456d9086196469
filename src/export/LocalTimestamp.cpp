/*
 * Renders a millisecond time as local wall-clock text. The whole seconds go through the platform's
 * local calendar and strftime, the millisecond is appended zero-padded, and the day is the text's
 * first ten characters.
 */
#include "export/LocalTimestamp.h"

#include "platform/LocalTime.h"

namespace {

constexpr TimeMs kMsPerSecond = 1000;
constexpr std::size_t kMillisecondDigits = 3;
constexpr char kSecondsFormat[] = "%Y-%m-%dT%H:%M:%S";
constexpr std::size_t kDayLength = sizeof "YYYY-MM-DD" - 1;

std::string Millisecond(TimeMs millisecond) {
    const std::string digits = std::to_string(millisecond);
    return std::string(kMillisecondDigits - digits.size(), '0') + digits;
}

} // namespace

std::optional<LocalTimestamp> ToLocalTimestamp(TimeMs time) {
    // Floored, so that a time before the epoch still has its millisecond in 0..999.
    TimeMs seconds = time / kMsPerSecond;
    // Division truncates toward zero, so -1500 gives -1 and -500, which the step below turns into
    // -2 and 500.
    TimeMs millisecond = time % kMsPerSecond;
    if (millisecond < 0) {
        millisecond += kMsPerSecond;
        --seconds;
    }
    const std::optional<std::tm> calendar = LocalCalendarTime(static_cast<std::time_t>(seconds));
    char text[sizeof "YYYY-MM-DDThh:mm:ss"];
    if (!calendar || std::strftime(text, sizeof text, kSecondsFormat, &*calendar) == 0) {
        return std::nullopt;
    }
    LocalTimestamp stamp;
    stamp.dateTime = std::string(text) + '.' + Millisecond(millisecond);
    stamp.day = stamp.dateTime.substr(0, kDayLength);
    return stamp;
}
