/*
 * Checks two axis helpers. NiceAxis takes a value range, widens it to a least span and rounds its
 * ends out to nice steps, and the result is compared with a table of cases. TimeGridFor picks a
 * grid step from a time span and a first grid line after the start. Those are checked by reading
 * the local clock text back as minutes of the day.
 */
#include "ui/history/PlotAxis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AxisCase {
    const char* name;
    double low;
    double high;
    double minSpan;
    AxisRange expected;
};

// At most 5 steps of 1, 2 or 5 times a power of ten, the ends on whole steps.
TEST(PlotAxis, ValueAxesWidenToTheLeastSpanThenRoundOutToNiceSteps) {
    // Fans case: a step of 500 would need 1500 to 4500, which is 6 steps, so the next nice step,
    // 1000, gives 1000 to 5000 in 4 steps.
    const std::vector<AxisCase> cases = {
        {"exact fit", 0, 100, 10, {0, 100, 20}},
        {"steady temperature widened", 41, 43, 10, {35, 50, 5}},
        {"core voltages", 1.21, 1.52, 0.2, {1.2, 1.6, 0.1}},
        {"fans, a step too many at 500", 1800, 4200, 500, {1000, 5000, 1000}},
        {"one value", 12, 12, 0.5, {11.6, 12.4, 0.2}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange axis = NiceAxis(c.low, c.high, c.minSpan, 5);
        EXPECT_NEAR(axis.low, c.expected.low, 1e-9);
        EXPECT_NEAR(axis.high, c.expected.high, 1e-9);
        EXPECT_NEAR(axis.step, c.expected.step, 1e-9);
    }
}

// Reads the "HH:MM" start of the local clock text as minutes past local midnight, so "03:25" gives
// 205; it dereferences the optional without a check.
int LocalMinuteOfDay(TimeMs time) {
    const std::string text = *LocalClockText(time);
    return std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2));
}

// 2026-01-01 03:25:45.678 UTC, on no grid line.
constexpr TimeMs kFrom = 1767225600000 + ((3 * 60 + 25) * 60 + 45) * 1000 + 678;
constexpr TimeMs kMinute = 60 * 1000;

TEST(PlotAxis, TimeGridsStepByTheSpanAtWholeLocalTimes) {
    const std::vector<std::pair<TimeMs, TimeMs>> spanAndStep = {
        {5 * kMinute, kMinute},
        {60 * kMinute, 10 * kMinute},
        {24 * 60 * kMinute, 180 * kMinute},
    };
    for (const auto& [span, step] : spanAndStep) {
        SCOPED_TRACE(span);
        const TimeGrid grid = TimeGridFor(kFrom, kFrom + span);
        EXPECT_EQ(grid.step, step);
        EXPECT_GE(grid.first, kFrom);
        // The first grid line lies at or after kFrom but less than one step later, falls on a
        // whole second, and its local minute divides by the step in minutes; for 180 minutes it
        // must land on 00:00, 03:00 and so on.
        EXPECT_LT(grid.first - kFrom, step);
        EXPECT_EQ(grid.first % 1000, 0);
        EXPECT_EQ(LocalMinuteOfDay(grid.first) % (step / kMinute), 0);
    }
}

} // namespace
