/*
 * Checks RunTickLoop against a VirtualTickClock: the loop waits on the clock between ticks, calls
 * the callback once per tick with the time of day, and keeps going while the callback returns
 * true. Ticks fall on a 500 ms grid anchored at the first tick, and late wake-ups or overruns do
 * not shift it. A stall or a forward steady jump gives one late tick rather than a burst. Stepping
 * the time of day only moves the stamps, and a backward steady jump re-anchors the grid. Every
 * wait the loop asks for must lie between zero and one interval.
 */
#include "session/TickLoop.h"

#include "support/VirtualTickClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr TimeMs kInterval = 500;
constexpr TimeMs kTenMinutes = 10 * 60 * 1000;
constexpr TimeMs kWallStart = 1797240665000; // 2026-12-14T09:31:05Z

// Steady time and wall stamp of one tick; the defaulted == and PrintTo let EXPECT_EQ compare and
// print whole vectors of them.
struct Tick {
    TimeMs steady;
    TimeMs wall;
    bool operator==(const Tick&) const = default;
};

void PrintTo(const Tick& tick, std::ostream* out) {
    *out << "{steady " << tick.steady << ", wall " << tick.wall << "}";
}

struct LoopCase {
    std::string what;
    // Runs inside tick `index` (0 for the first): time spent, clocks stepped.
    std::function<void(int index, VirtualTickClock& clock)> during;
    TimeMs latency;
    std::vector<Tick> expected; // as many ticks are run
};

// Ticks at `steady` times whose time of day is `offset` ahead of the steady clock.
std::vector<Tick> At(std::initializer_list<TimeMs> steady, TimeMs offset = kWallStart) {
    std::vector<Tick> ticks;
    // For example At({0, 500}) gives {0, kWallStart} and {500, 500 + kWallStart}.
    for (const TimeMs time : steady) {
        ticks.push_back({time, time + offset});
    }
    return ticks;
}

std::vector<Tick> Concat(std::vector<Tick> first, const std::vector<Tick>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void Nothing(int, VirtualTickClock&) {}

// With a 5100 ms stall in tick 1 (at 500) the next tick runs at 5600 and then at 6000, so the due
// times from 1000 to 5500 are dropped, not caught up. After the steady clock jumps back ten
// minutes at tick 2 (1003), the next due time counts from 1003 plus 500, then the 3 ms latency:
// -kTenMinutes + 1506.
TEST(TickLoop, TicksStayOnTheScheduleAnchoredAtTheFirstWhateverTheClocksDo) {
    const LoopCase cases[] = {
        {"exact wake-ups", Nothing, 0, At({0, 500, 1000, 1500, 2000})},
        {"each wake-up 3 ms late does not add up", Nothing, 3, At({0, 503, 1003, 1503, 2003})},
        {"a tick that overruns the next due time is followed at once, then the schedule",
         [](int index, VirtualTickClock& clock) { clock.Spend(index == 1 ? 700 : 0); }, 0,
         At({0, 500, 1200, 1500, 2000})},
        {"a stall of ten intervals is one late tick, not a burst",
         [](int index, VirtualTickClock& clock) { clock.Spend(index == 1 ? 5100 : 0); }, 0,
         At({0, 500, 5600, 6000, 6500, 7000, 7500})},
        {"the time of day set forward ten minutes only moves the stamps",
         [](int index, VirtualTickClock& clock) {
             if (index == 2) {
                 clock.StepWallClock(kTenMinutes);
             }
         },
         0, Concat(At({0, 500, 1000}), At({1500, 2000}, kWallStart + kTenMinutes))},
        {"the time of day set back ten minutes inside a tick only moves the stamps",
         [](int index, VirtualTickClock& clock) {
             if (index == 2) {
                 clock.Spend(20);
                 clock.StepWallClock(-kTenMinutes);
             }
         },
         0, Concat(At({0, 500, 1000}), At({1500, 2000}, kWallStart - kTenMinutes))},
        {"a steady clock that jumps back restarts the schedule from there, 3 ms late wake-ups "
         "and all",
         [](int index, VirtualTickClock& clock) {
             if (index == 2) {
                 clock.StepSteadyClock(-kTenMinutes);
             }
         },
         3, At({0, 503, 1003, -kTenMinutes + 1506, -kTenMinutes + 2006})},
        {"a steady clock that jumps forward is one tick at once, not a burst",
         [](int index, VirtualTickClock& clock) {
             if (index == 2) {
                 clock.StepSteadyClock(kTenMinutes);
             }
         },
         0, At({0, 500, 1000, kTenMinutes + 1000, kTenMinutes + 1500})},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualTickClock clock(kWallStart);
        clock.SetWakeLatency(c.latency);
        std::vector<Tick> ticks;
        // Records the clock's steady time beside the wall stamp the loop passed, and keeps the
        // loop going until as many ticks as expected have run.
        RunTickLoop(clock, kInterval, [&](TimeMs wall) {
            ticks.push_back({clock.SteadyNow(), wall});
            c.during(static_cast<int>(ticks.size()) - 1, clock);
            return ticks.size() < c.expected.size();
        });
        EXPECT_EQ(ticks, c.expected);
        for (const TimeMs wait : clock.Waits()) {
            EXPECT_GE(wait, 0);
            EXPECT_LE(wait, kInterval);
        }
    }
}

// The stopped clock ticks at 0, 500 and 1000; the stop at 1250 ends the wait for 1500, so there
// are three ticks. The counted loop ends on the fourth tick's false at 1500 without waiting again.
TEST(TickLoop, AStopEndsTheWaitAtOnceAndATickCanEndTheLoop) {
    VirtualTickClock stopped(kWallStart);
    stopped.StopAt(1250);
    int ticks = 0;
    RunTickLoop(stopped, kInterval, [&](TimeMs) { return ++ticks < 100; });
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(stopped.SteadyNow(), 1250) << "the wait ended when the stop was asked for";

    VirtualTickClock counted(kWallStart);
    ticks = 0;
    RunTickLoop(counted, kInterval, [&](TimeMs) { return ++ticks < 4; });
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(counted.SteadyNow(), 1500) << "no wait after the last tick";
}

} // namespace
