#pragma once

#include "monitor/Readings.h"

#include <optional>
#include <string>

// A value axis: from `low` to `high` with a grid line every `step`, both ends on the grid.
struct AxisRange {
    double low;
    double high;
    double step;

    bool operator==(const AxisRange&) const = default;
};

// The axis for values from `low` to `high`: widened about their middle to at least `minSpan`,
// then out to whole steps, the step 1, 2 or 5 times a power of ten giving at most `maxSteps`.
AxisRange NiceAxis(double low, double high, double minSpan, int maxSteps);

// The time axis's grid over [from, to): every `step` ms, at local times that are whole multiples
// of the step counted from local midnight.
inline constexpr int kMaxTimeLines = 8;

struct TimeGrid {
    TimeMs first; // the first grid time at or after `from`
    TimeMs step;
};

// The grid of a span: a line a minute over 5 minutes, every 10 minutes over an hour, every 3
// hours over a day: the finest of a fixed set of steps that gives at most kMaxTimeLines lines.
TimeGrid TimeGridFor(TimeMs from, TimeMs to);

// "HH:MM" in local time.
std::optional<std::string> LocalClockText(TimeMs time);
