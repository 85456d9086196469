/*
 * Tests Statistics, which `Add` feeds one Readings per tick, giving each sensor a current value,
 * minimum, maximum and average, read back through `Of` in that order. A stopped fan counts as 0
 * RPM, while a missing reading or a missing chipset value is left out of the extremes and the
 * average. A tick without a value also clears the current value. `Reset` clears the extremes and
 * the average but keeps the current value.
 */
#include "readings/Statistics.h"
#include "support/ReadingsBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

FanReading Running(int rpm) {
    return {FanReading::State::Running, rpm};
}
constexpr FanReading kStopped{FanReading::State::Stopped, 0};
constexpr FanReading kNoReading{FanReading::State::NoReading, 0};

Readings Reading(int cpuTemp, std::optional<double> chipsetVolts, FanReading cpuFan,
                 FanReading systemFan) {
    return ReadingsBuilder()
        .CpuTemp(cpuTemp)
        .ChipsetVolts(chipsetVolts)
        .CpuFan(cpuFan)
        .SystemFan(systemFan);
}

// A stopped fan, a fan that loses its reading, and a chipset value known in one tick only. The
// averages (44 °C, 1400 RPM) lie off the midpoints of the minimum and maximum (45 °C, 1500 RPM).
const std::vector<Readings> kTicks = {
    Reading(40, std::nullopt, Running(3000), kNoReading),
    Reading(50, 1.3, kStopped, Running(2000)),
    Reading(42, std::nullopt, Running(1200), kNoReading),
};

struct StatisticsCase {
    Sensor sensor;
    SensorStatistics expected;
};

TEST(Statistics, CountsStoppedFansAsZeroAndSkipsValuesNotRead) {
    Statistics statistics;
    for (const Readings& readings : kTicks) {
        statistics.Add(readings);
    }
    // CPU fan: (3000 + 0 + 1200) / 3 = 1400, with the stopped fan as the minimum of 0. CPU
    // temperature: (40 + 50 + 42) / 3 = 44. The system fan's current value is empty because its
    // last tick had no reading.
    for (const auto& [sensor, expected] : std::vector<StatisticsCase>{
             {Sensor::CpuTemp, {42, 40, 50, 44}},
             {Sensor::CpuFan, {1200, 0, 3000, 1400}},
             {Sensor::SystemFan, {std::nullopt, 2000, 2000, 2000}},
             {Sensor::ChipsetVolts, {std::nullopt, 1.3, 1.3, 1.3}},
         }) {
        SCOPED_TRACE(g_sensors[SensorIndex(sensor)].name);
        EXPECT_EQ(statistics.Of(sensor), expected);
    }
}

// Before the first `Add`, every field of every sensor is empty.
TEST(Statistics, HasNothingBeforeTheFirstTick) {
    const Statistics statistics;
    for (const SensorInfo& info : g_sensors) {
        EXPECT_EQ(statistics.Of(info.sensor), SensorStatistics{}) << info.name;
    }
}

TEST(Statistics, ResetStartsAfreshAndKeepsTheCurrentValue) {
    Statistics statistics;
    statistics.Add(kTicks[0]);
    statistics.Add(kTicks[1]);
    statistics.Reset();

    // Only the current value survives the reset: 50 °C and 1.3 V from the second tick.
    EXPECT_EQ(statistics.Of(Sensor::CpuTemp), (SensorStatistics{50, {}, {}, {}}));
    EXPECT_EQ(statistics.Of(Sensor::ChipsetVolts), (SensorStatistics{1.3, {}, {}, {}}));

    // One tick after the reset, the current value, minimum, maximum and average all come from that
    // tick alone. It has no chipset value, so the chipset's current value is cleared as well.
    statistics.Add(kTicks[2]);
    EXPECT_EQ(statistics.Of(Sensor::CpuTemp), (SensorStatistics{42, 42, 42, 42}));
    EXPECT_EQ(statistics.Of(Sensor::CpuFan), (SensorStatistics{1200, 1200, 1200, 1200}));
    EXPECT_EQ(statistics.Of(Sensor::ChipsetVolts), SensorStatistics{})
        << "the only chipset value came before the reset";
}

} // namespace
