#include "session/SystemTickClock.h"

#include <gtest/gtest.h>

// <chrono> itself does not compile for the GBK execution character set; <thread> brings the
// clocks without it.
#include <thread>

namespace {

TimeMs SteadyClockMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// The tick loop's deadlines must not move when the time of day is set: its steady time is the
// system's steady clock, not the time of day.
TEST(SystemTickClockTest, SteadyNowReadsTheSteadyClock) {
    SystemTickClock clock;
    const TimeMs before = SteadyClockMs();
    const TimeMs now = clock.SteadyNow();
    EXPECT_LE(before, now);
    EXPECT_LE(now, SteadyClockMs());
}

} // namespace
