/*
 * Drives Alarms through Rig, which stamps each reading 500 ms after the previous one and records
 * every event its listener receives; the recorded events are then checked against tables. The
 * cases cover the default rule of raising after two ticks and clearing at the clear limit for each
 * sensor, and fans that arm only once seen turning. They also cover deviation bands that follow
 * the reference given to SetReference, the Configured list with its limits and active flags, and
 * the names of the kinds. Expected events name their tick by index, and ExpectEvents turns that
 * index into a time.
 */
#include "readings/Alarms.h"
#include "support/ReadingsBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Change = AlarmEvent::Change;

// Each Tick advances the clock by this much, so tick index i of a run is expected at firstTickTime
// + i * 500 ms.
constexpr TimeMs kTickMs = 500;
// Values and limits are compared within this tolerance because figures such as 11.30 are not exact
// in binary floating point.
constexpr double kVoltsEps = 1e-9;

// A board well inside every limit: CPU 1.50 V, memory 2.60 V, both fans running.
Readings Quiet() {
    return ReadingsBuilder()
        .SystemTemp(35)
        .CpuVolts(1.50)
        .MemoryVolts(2.60)
        .V12Volts(12.00)
        .ChipsetVolts(std::nullopt);
}

// A fan value: nullopt is no valid reading, 0 a stopped fan, anything else running at that speed.
FanReading Fan(std::optional<double> rpm) {
    // Any other value is truncated to an int speed, so 599.9 runs at 599.
    if (!rpm) {
        return {FanReading::State::NoReading, 0};
    }
    if (*rpm == 0) {
        return {FanReading::State::Stopped, 0};
    }
    return {FanReading::State::Running, static_cast<int>(*rpm)};
}

// Returns a copy of `r` with one sensor replaced. Only ChipsetVolts and the two fans take nullopt;
// every other case dereferences `value`, so it must hold a number there. Temperatures are
// truncated to int.
Readings With(Readings r, Sensor sensor, std::optional<double> value) {
    switch (sensor) {
    case Sensor::CpuTemp:
        r.cpuTemp = static_cast<int>(*value);
        break;
    case Sensor::SystemTemp:
        r.systemTemp = static_cast<int>(*value);
        break;
    case Sensor::CpuVolts:
        r.cpuVolts = *value;
        break;
    case Sensor::MemoryVolts:
        r.memoryVolts = *value;
        break;
    case Sensor::V12Volts:
        r.v12Volts = *value;
        break;
    case Sensor::ChipsetVolts:
        r.chipsetVolts = value;
        break;
    case Sensor::CpuFan:
        r.cpuFan = Fan(value);
        break;
    case Sensor::SystemFan:
        r.systemFan = Fan(value);
        break;
    }
    return r;
}

struct Rig {
    explicit Rig(const AlarmSettings& settings = {}) : alarms(settings) {
        // The listener captures `this`, so a Rig must stay where it was built; a copied or moved
        // Rig would have events pushed into the original's vector.
        alarms.SetListener([this](const AlarmEvent& e) { events.push_back(e); });
    }

    // Ticks `kTickMs` after the previous one.
    void Tick(const Readings& r) {
        Readings timed = r;
        // ticks starts at 0 and is incremented first, so the first Tick is stamped 500 ms and the
        // second 1000 ms. That is why runs after a quiet first tick pass 2 * kTickMs as their
        // first counted time.
        timed.time = ++ticks * kTickMs;
        alarms.Observe(timed);
    }

    Alarms alarms;
    std::vector<AlarmEvent> events;
    TimeMs ticks = 0;
};

// An event expected on the tick `tick` (0-based, counting the ticks after the quiet first one).
struct ExpectedEvent {
    int tick;
    Change change;
    double value;
    double limit;
};

void ExpectEvents(const std::vector<AlarmEvent>& events, Sensor sensor, AlarmKind kind,
                  const std::vector<ExpectedEvent>& expected, TimeMs firstTickTime,
                  const std::string& name) {
    // ASSERT_EQ returns from this helper only, so a wrong count skips the per-event checks without
    // stopping the caller's loop over cases.
    ASSERT_EQ(events.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = events[i];
        const auto& x = expected[i];
        EXPECT_EQ(e.change, x.change) << name << " #" << i;
        EXPECT_EQ(e.sensor, sensor) << name << " #" << i;
        EXPECT_EQ(e.kind, kind) << name << " #" << i;
        EXPECT_NEAR(e.value, x.value, kVoltsEps) << name << " #" << i;
        EXPECT_NEAR(e.limit, x.limit, kVoltsEps) << name << " #" << i;
        EXPECT_EQ(e.time, firstTickTime + x.tick * kTickMs) << name << " #" << i;
    }
}

struct SequenceCase {
    std::string name;
    Sensor sensor;
    AlarmKind kind;
    std::vector<std::optional<double>> values; // one per tick after a quiet first tick
    std::vector<ExpectedEvent> expected;
};

// Default limits: CPU 70/65 C, system 55/50 C, +12 V 11.40-12.60 V cleared 0.05 V back inside,
// fans 600 RPM, CPU and memory within 0.10 V of the first reading (1.50 V and 2.60 V here).
const SequenceCase kSequences[] = {
    {"CpuTempHigh",
     Sensor::CpuTemp,
     AlarmKind::High,
     {71, 69, 70, 70, 71, 72, 66, 65},
     {{5, Change::Raised, 72, 70}, {7, Change::Cleared, 65, 65}}},
    {"SystemTempHigh",
     Sensor::SystemTemp,
     AlarmKind::High,
     {55, 55, 56, 50, 56, 57, 51, 50},
     {{5, Change::Raised, 57, 55}, {7, Change::Cleared, 50, 50}}},
    {"V12Low",
     Sensor::V12Volts,
     AlarmKind::Low,
     {11.39, 11.41, 11.40, 11.40, 11.35, 11.30, 11.44, 11.45},
     {{5, Change::Raised, 11.30, 11.40}, {7, Change::Cleared, 11.45, 11.45}}},
    {"V12High",
     Sensor::V12Volts,
     AlarmKind::High,
     {12.61, 12.59, 12.60, 12.60, 12.65, 12.70, 12.56, 12.55},
     {{5, Change::Raised, 12.70, 12.60}, {7, Change::Cleared, 12.55, 12.55}}},
    {"CpuFanStopped",
     Sensor::CpuFan,
     AlarmKind::Stopped,
     {0, 3000, 599, 0, 599, 600},
     {{3, Change::Raised, 0, 600}, {5, Change::Cleared, 600, 600}}},
    // A fan with no valid reading neither counts towards the hold nor breaks it, nor clears.
    {"SystemFanStoppedAcrossMissingReadings",
     Sensor::SystemFan,
     AlarmKind::Stopped,
     {0, 2000, 599, std::nullopt, 0, std::nullopt, 600},
     {{4, Change::Raised, 0, 600}, {6, Change::Cleared, 600, 600}}},
    {"CpuVoltsBelowFirstReading",
     Sensor::CpuVolts,
     AlarmKind::Deviation,
     {1.61, 1.50, 1.60, 1.40, 1.39, 1.38, 1.45},
     {{5, Change::Raised, 1.38, 1.40}, {6, Change::Cleared, 1.45, 1.40}}},
    {"MemoryVoltsAboveFirstReading",
     Sensor::MemoryVolts,
     AlarmKind::Deviation,
     {2.49, 2.60, 2.70, 2.71, 2.75, 2.72, 2.70},
     {{4, Change::Raised, 2.75, 2.70}, {6, Change::Cleared, 2.70, 2.70}}},
    // Two ticks outside the band count together whichever side they are on.
    {"CpuVoltsBothSides",
     Sensor::CpuVolts,
     AlarmKind::Deviation,
     {1.61, 1.39, 1.50},
     {{1, Change::Raised, 1.39, 1.40}, {2, Change::Cleared, 1.50, 1.40}}},
};

// CpuTempHigh, traced: the limit is 70 and an alarm needs two ticks in a row above it. 71 then 69
// breaks the run, and 70 is not above the limit. 71 and 72 at ticks 4 and 5 raise with value 72.
// 66 is still above the clear limit 65, and 65 at tick 7 clears.
TEST(Alarms, EachDefaultAlarmRaisesAfterTwoTicksAndClearsPastItsClearLimit) {
    for (const auto& c : kSequences) {
        Rig rig;
        rig.Tick(Quiet());
        for (const auto& value : c.values) {
            // V12Low follows the same rule: 11.40 is not below 11.40, 11.35 and 11.30 raise at
            // tick 5, and 11.44 keeps the alarm because clearing needs 11.45. In the fan cases 600
            // RPM is not below the minimum, so 599 then 0 raises at tick 3 and 600 clears.
            rig.Tick(With(Quiet(), c.sensor, value));
        }
        // The quiet first tick sets the references 1.50 V and 2.60 V, giving the bands 1.40-1.60
        // and 2.50-2.70. Their edges count as inside, so 1.60 or 2.70 breaks a run and clears. In
        // CpuVoltsBothSides, 1.61 then 1.39 raise with the lower edge as the limit.
        ExpectEvents(rig.events, c.sensor, c.kind, c.expected, 2 * kTickMs, c.name);
    }
}

struct FanRunCase {
    std::string name;
    std::vector<std::optional<double>> values; // from the run's first tick
    std::optional<ExpectedEvent> raised;
};

// The fan alarm means "below the minimum": it arms once the fan is seen turning at any speed, so
// a fan already too slow at the start raises; a header never seen turning stays silent.
TEST(Alarms, FanBelowMinimumRaisesOnceTheFanWasSeenTurning) {
    // These runs have no quiet first tick, so tick 0 is the run's first tick at 500 ms. In
    // RunningBelowMinimumFromTheStart, 550 both arms the alarm and counts as below, so the second
    // 550 raises at tick 1. In AtMinimumThenStopped, 600 arms without counting, so the two zeros
    // raise at tick 2. NoReadingFirst never sees the fan turn, so no event is raised.
    const FanRunCase cases[] = {
        {"NeverRunning", {0, 0, 0, 0}, std::nullopt},
        {"NoReadingFirst", {std::nullopt, 0, 0}, std::nullopt},
        {"RunningBelowMinimumFromTheStart",
         {550, 550, 550},
         ExpectedEvent{1, Change::Raised, 550, 600}},
        {"RunningBelowMinimumThenStopped", {550, 0, 0}, ExpectedEvent{1, Change::Raised, 0, 600}},
        {"AtMinimumThenStopped", {600, 0, 0}, ExpectedEvent{2, Change::Raised, 0, 600}},
        {"LateStart", {0, 0, 700, 0, 0}, ExpectedEvent{4, Change::Raised, 0, 600}},
        {"LateStartBelowMinimum", {0, 0, 300, 300}, ExpectedEvent{3, Change::Raised, 300, 600}},
    };
    for (const auto& c : cases) {
        Rig rig;
        for (const auto& value : c.values) {
            rig.Tick(With(Quiet(), Sensor::CpuFan, value));
        }
        std::vector<ExpectedEvent> expected;
        if (c.raised) {
            expected.push_back(*c.raised);
        }
        ExpectEvents(rig.events, Sensor::CpuFan, AlarmKind::Stopped, expected, kTickMs, c.name);
    }
}

// A step of a run: a reference set through the program (for the case's rail unless `rail` is
// given) or one tick with the case's rail at `volts`.
struct ReferenceStep {
    enum class Type { Reference, Tick } type;
    std::optional<double> volts;
    std::optional<Sensor> rail;
};

// A Reference step with no volts makes the next reading the reference; `rail` lets a case set
// another sensor's reference.
ReferenceStep Ref(std::optional<double> volts, std::optional<Sensor> rail = std::nullopt) {
    return {ReferenceStep::Type::Reference, volts, rail};
}
ReferenceStep At(double volts) {
    return {ReferenceStep::Type::Tick, volts, std::nullopt};
}

struct ReferenceCase {
    std::string name;
    Sensor sensor;
    std::vector<ReferenceStep> steps; // after a quiet first tick
    std::vector<ExpectedEvent> expected;
};

// Tick indices count only Tick steps; a Ref step takes no time. In SetValueReplacesFirstReading,
// 1.70 gives the band 1.60-1.80, so 1.59 and 1.58 raise at tick 3 with limit 1.60. In
// NewReferenceClearsAnActiveAlarm, the memory alarm raised at 2.80 against 2.70 clears on the next
// tick, not at SetReference. Its limit is the new band's upper edge, 2.90.
TEST(Alarms, DeviationFollowsTheReferenceLastSet) {
    const ReferenceCase cases[] = {
        {"SetValueReplacesFirstReading",
         Sensor::CpuVolts,
         {Ref(1.70), At(1.65), At(1.60), At(1.59), At(1.58)},
         {{3, Change::Raised, 1.58, 1.60}}},
        {"NextReadingBecomesReference",
         Sensor::CpuVolts,
         {Ref(std::nullopt), At(1.80), At(1.90), At(1.91), At(1.92)},
         {{3, Change::Raised, 1.92, 1.90}}},
        {"NewReferenceClearsAnActiveAlarm",
         Sensor::MemoryVolts,
         {At(2.80), At(2.80), Ref(2.80), At(2.80)},
         {{1, Change::Raised, 2.80, 2.70}, {2, Change::Cleared, 2.80, 2.90}}},
        {"ReferenceTakenFromNextReadingClearsAnActiveAlarm",
         Sensor::MemoryVolts,
         {At(2.80), At(2.80), Ref(std::nullopt), At(2.85)},
         {{1, Change::Raised, 2.80, 2.70}, {2, Change::Cleared, 2.85, 2.95}}},
        {"NewReferenceRestartsTheHold",
         Sensor::CpuVolts,
         {At(1.65), Ref(1.50), At(1.65), At(1.66)},
         {{2, Change::Raised, 1.66, 1.60}}},
        {"OtherRailKeepsItsReference",
         Sensor::CpuVolts,
         {Ref(std::nullopt, Sensor::MemoryVolts), At(1.61), At(1.61)},
         {{1, Change::Raised, 1.61, 1.60}}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.Tick(Quiet());
        for (const auto& step : c.steps) {
            if (step.type == ReferenceStep::Type::Tick) {
                rig.Tick(With(Quiet(), c.sensor, step.volts));
            } else {
                // Setting a reference restarts the hold: in NewReferenceRestartsTheHold the band
                // stays 1.40-1.60, yet the 1.65 seen before no longer counts, so the alarm is
                // raised only at tick 2.
                rig.alarms.SetReference(step.rail.value_or(c.sensor), step.volts);
            }
        }
        ExpectEvents(rig.events, c.sensor, AlarmKind::Deviation, c.expected, 2 * kTickMs, c.name);
    }
}

// Configured lists the alarms in a fixed order: CPU and system temperature, CPU and memory
// deviation, +12 V high and low, then the two fans. Indices 2 and 3 below are therefore the
// deviation alarms.
TEST(Alarms, ConfiguredListCarriesEveryAlarmWithItsLimitsAndState) {
    AlarmSettings settings;
    settings.cpuTemp = {80, 75};
    settings.systemTemp = {60, 58};
    settings.v12 = {11.00, 13.00};
    settings.fanMinRpm = 900;
    settings.cpuVoltsTolerance = 0.05;
    settings.memoryVoltsTolerance = 0.20;
    Rig rig(settings);

    const AlarmLimits none;
    // Before any reading, the deviation alarms have no reference, so their limits are empty.
    auto before = rig.alarms.Configured();
    EXPECT_EQ(before[2].limits, none);
    EXPECT_EQ(before[3].limits, none);

    Readings hot = Quiet();
    hot.cpuTemp = 81;
    hot.v12Volts = 10.90;
    rig.Tick(hot);
    // One tick out of range is not enough: the alarms become active only on the second.
    EXPECT_TRUE(rig.alarms.Active().empty());
    rig.Tick(hot);

    struct Row {
        AlarmId id;
        AlarmLimits limits;
        bool active;
    };
    // The deviation bands are the first reading plus or minus the tolerances: 1.50 ± 0.05 and 2.60
    // ± 0.20. High alarms carry only an upper limit; Low and Stopped alarms carry only a lower
    // one.
    const Row rows[] = {
        {{Sensor::CpuTemp, AlarmKind::High}, {std::nullopt, 80}, true},
        {{Sensor::SystemTemp, AlarmKind::High}, {std::nullopt, 60}, false},
        {{Sensor::CpuVolts, AlarmKind::Deviation}, {1.45, 1.55}, false},
        {{Sensor::MemoryVolts, AlarmKind::Deviation}, {2.40, 2.80}, false},
        {{Sensor::V12Volts, AlarmKind::High}, {std::nullopt, 13.00}, false},
        {{Sensor::V12Volts, AlarmKind::Low}, {11.00, std::nullopt}, true},
        {{Sensor::CpuFan, AlarmKind::Stopped}, {900, std::nullopt}, false},
        {{Sensor::SystemFan, AlarmKind::Stopped}, {900, std::nullopt}, false},
    };
    const auto configured = rig.alarms.Configured();
    ASSERT_EQ(std::size(rows), configured.size());
    for (size_t i = 0; i < configured.size(); ++i) {
        const auto& got = configured[i];
        const auto& want = rows[i];
        const auto label = std::string(AlarmKindName(want.id.kind)) + " of sensor " +
                           std::to_string(SensorIndex(want.id.sensor));
        EXPECT_EQ(got.id, want.id) << label;
        // Whether a limit is present is compared exactly; the numbers are compared within
        // kVoltsEps, since the bands are computed sums.
        EXPECT_EQ(got.limits.below.has_value(), want.limits.below.has_value()) << label;
        EXPECT_EQ(got.limits.above.has_value(), want.limits.above.has_value()) << label;
        if (got.limits.below && want.limits.below) {
            EXPECT_NEAR(*got.limits.below, *want.limits.below, kVoltsEps) << label;
        }
        if (got.limits.above && want.limits.above) {
            EXPECT_NEAR(*got.limits.above, *want.limits.above, kVoltsEps) << label;
        }
        EXPECT_EQ(got.active, want.active) << label;
    }
    const std::vector<AlarmId> active = {{Sensor::CpuTemp, AlarmKind::High},
                                         {Sensor::V12Volts, AlarmKind::Low}};
    EXPECT_EQ(rig.alarms.Active(), active);

    // The clear limits follow the settings too: 75 C, and 0.05 V back inside the +12 V band.
    hot.cpuTemp = 76;
    hot.v12Volts = 11.04;
    rig.Tick(hot);
    EXPECT_EQ(rig.alarms.Active(), active);
    // 76 is still above the clear limit 75, and 11.04 is below 11.05, so both alarms stayed
    // active; exactly 75 and 11.05 clear them.
    hot.cpuTemp = 75;
    hot.v12Volts = 11.05;
    rig.Tick(hot);
    EXPECT_TRUE(rig.alarms.Active().empty());

    // A reference to be taken from the next reading leaves no band until then; a set one moves it.
    rig.alarms.SetReference(Sensor::CpuVolts, std::nullopt);
    rig.alarms.SetReference(Sensor::MemoryVolts, 2.50);
    // 2.50 ± 0.20 moves the memory band to 2.30-2.70, while the CPU deviation alarm has no limits
    // until its next reading.
    const auto moved = rig.alarms.Configured();
    EXPECT_EQ(moved[2].limits, none);
    ASSERT_TRUE(moved[3].limits.below && moved[3].limits.above);
    EXPECT_NEAR(*moved[3].limits.below, 2.30, kVoltsEps);
    EXPECT_NEAR(*moved[3].limits.above, 2.70, kVoltsEps);
}

// Each of the four kinds maps to its own lowercase name.
TEST(Alarms, KindsHaveShortStableNames) {
    const std::pair<AlarmKind, std::string_view> names[] = {
        {AlarmKind::High, "high"},
        {AlarmKind::Low, "low"},
        {AlarmKind::Stopped, "stopped"},
        {AlarmKind::Deviation, "deviation"},
    };
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(AlarmKindName(kind), name);
    }
}

} // namespace
