#include "ui/history/PlotAxis.h"

#include "platform/LocalTime.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr TimeMs kMinute = 60 * 1000;
constexpr TimeMs kHour = 60 * kMinute;
constexpr std::array<TimeMs, 11> kTimeSteps = {
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,
};
constexpr TimeMs kMsPerSecond = 1000;
constexpr std::array<double, 3> kStepMantissas = {1, 2, 5};
// A value this close to a grid line, in steps, lies on it despite the division's rounding.
constexpr double kGridSlack = 1e-9;

// The smallest step of 1, 2 or 5 times a power of ten that is at least `rough`.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double mantissa : kStepMantissas) {
        if (mantissa * power >= rough) {
            return mantissa * power;
        }
    }
    return 10 * power;
}

} // namespace

AxisRange NiceAxis(double low, double high, double minSpan, int maxSteps) {
    if (high - low < minSpan) {
        const double middle = (low + high) / 2;
        low = middle - minSpan / 2;
        high = middle + minSpan / 2;
    }
    const auto lowLine = [low](double step) { return std::floor(low / step + kGridSlack); };
    const auto highLine = [high](double step) { return std::ceil(high / step - kGridSlack); };
    double step = NiceStep((high - low) / maxSteps);
    // Rounding the ends out can add a step at either end: the next nice step then.
    while (highLine(step) - lowLine(step) > maxSteps) {
        step = NiceStep(step * (1 + kGridSlack));
    }
    return {lowLine(step) * step, highLine(step) * step, step};
}

TimeGrid TimeGridFor(TimeMs from, TimeMs to) {
    TimeMs step = kTimeSteps.back();
    for (const TimeMs candidate : kTimeSteps) {
        if ((to - from) / candidate <= kMaxTimeLines) {
            step = candidate;
            break;
        }
    }
    TimeMs intoDay = from % kMsPerSecond;
    if (const auto local = LocalCalendarTime(static_cast<std::time_t>(from / kMsPerSecond))) {
        intoDay += ((local->tm_hour * 60 + local->tm_min) * 60 + local->tm_sec) * kMsPerSecond;
    }
    return {from + (step - intoDay % step) % step, step};
}

std::optional<std::string> LocalClockText(TimeMs time) {
    const auto local = LocalCalendarTime(static_cast<std::time_t>(time / kMsPerSecond));
    if (!local) {
        return std::nullopt;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local->tm_hour, local->tm_min);
    return text;
}
