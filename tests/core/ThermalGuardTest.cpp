/*
 * Checks when ThermalGuard decides to act. Each case builds a fresh guard from its settings, tells
 * it through CpuSet whenever the CPU voltage counts as raised or lowered, and feeds it one
 * ReadingsBuilder per tick; Observe must return true only on the tick the guard should act. The
 * table shows the guard acting once a CPU temperature at or above the critical limit, with the
 * voltage raised, has lasted the hold time. It acts only once per excursion. The hold restarts on
 * a dip, a voltage change, a chipless tick or a clock that steps back.
 */
#include "readings/ThermalGuard.h"
#include "support/ReadingsBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A tick on which no chip answered: every register read 0xFF, 255 °C.
constexpr int kNoChip = -1;
// A CPU voltage above whatever default the guard has seen.
constexpr double kAboveAnyDefault = 9.0;

// One tick of a case: time is the millisecond stamp given to the readings, cpuTemp is a
// temperature or kNoChip, and raised is the voltage state in force from this tick on.
struct GuardTick {
    TimeMs time;
    int cpuTemp;
    bool raised;
    bool acts; // expected answer
};

struct GuardCase {
    std::string name;
    GuardSettings settings;
    std::vector<GuardTick> ticks;
};

// In the first case the hold starts at 1000 ms, so Observe answers false at 3999 and true at 4000,
// exactly 3000 ms later.
GuardSettings Enabled() {
    GuardSettings settings; // 85 C for 3 s
    settings.enabled = true;
    return settings;
}

// With Custom(90, 1.5) a reading of 89 never starts the hold; 90 at 6000 does, and the guard acts
// at 7500.
GuardSettings Custom(double critical, double holdSeconds) {
    GuardSettings settings = Enabled();
    settings.cpuTempCritical = critical;
    settings.holdSeconds = holdSeconds;
    return settings;
}

const GuardCase kCases[] = {
    {"ActsAfterExactlyTheHoldTime",
     Enabled(),
     {{1000, 85, true, false},
      {2000, 90, true, false},
      {3999, 85, true, false},
      {4000, 85, true, true}}},
    {"OnceWhileTheExcursionLasts",
     Enabled(),
     {{0, 86, true, false},
      {3000, 86, true, true},
      {3500, 86, true, false},
      {6500, 95, true, false},
      {60000, 86, true, false}}},
    {"RearmsAfterFallingBelowTheLimit",
     Enabled(),
     {{0, 85, true, false},
      {3000, 85, true, true},
      {3500, 84, true, false},
      {4000, 85, true, false},
      {6999, 85, true, false},
      {7000, 85, true, true}}},
    {"NotWhileTheVoltageIsNotRaised",
     Enabled(),
     {{0, 90, false, false}, {3000, 90, false, false}, {10000, 90, false, false}}},
    {"NotWhenDisabled",
     GuardSettings{},
     {{0, 90, true, false}, {3000, 90, true, false}, {10000, 90, true, false}}},
    {"DipBelowTheLimitRestartsTheHold",
     Enabled(),
     {{0, 85, true, false},
      {1000, 84, true, false},
      {2000, 85, true, false},
      {4999, 85, true, false},
      {5000, 85, true, true}}},
    {"RaiseAfterHeatingRestartsTheHold",
     Enabled(),
     {{0, 88, false, false},
      {2000, 88, true, false},
      {4999, 88, true, false},
      {5000, 88, true, true}}},
    {"LoweredVoltageRestartsTheHold",
     Enabled(),
     {{0, 88, true, false},
      {1000, 88, false, false},
      {2000, 88, true, false},
      {4999, 88, true, false},
      {5000, 88, true, true}}},
    {"ClockSteppingBackRestartsTheHold",
     Enabled(),
     {{10000, 88, true, false},
      {5000, 88, true, false},
      {7999, 88, true, false},
      {8000, 88, true, true}}},
    {"NotFromTicksWithoutAChip",
     Enabled(),
     {{0, kNoChip, true, false}, {3000, kNoChip, true, false}, {10000, kNoChip, true, false}}},
    {"ATickWithoutAChipRestartsTheHold",
     Enabled(),
     {{0, 88, true, false},
      {1000, kNoChip, true, false},
      {2000, 88, true, false},
      {4999, 88, true, false},
      {5000, 88, true, true}}},
    {"OwnLimitAndHold",
     Custom(90, 1.5),
     {{0, 89, true, false},
      {5000, 89, true, false},
      {6000, 90, true, false},
      {7499, 90, true, false},
      {7500, 90, true, true}}},
};

TEST(ThermalGuard, AsksOncePerExcursionAfterTheHoldTime) {
    for (const auto& c : kCases) {
        ThermalGuard guard(c.settings);
        bool raised = false;
        for (const auto& tick : c.ticks) {
            // CpuSet is called only when the raised state changes, starting from not raised, so a
            // case opening with raised false makes no call until it turns true.
            if (tick.raised != raised) {
                guard.CpuSet(tick.raised ? std::optional(kAboveAnyDefault) : std::nullopt);
                raised = tick.raised;
            }
            ReadingsBuilder readings(tick.time);
            if (tick.cpuTemp == kNoChip) {
                readings.ChipMissing();
            } else {
                readings.CpuTemp(tick.cpuTemp);
            }
            EXPECT_EQ(guard.Observe(readings), tick.acts) << c.name << " at " << tick.time << " ms";
        }
    }
}

} // namespace
