/*
 * Builds a fixed PublishedState from ReadingsBuilder readings, per-sensor statistics, eight alarm
 * entries and session counters, giving tests one known snapshot to check output against.
 */
#include "support/SampleSnapshot.h"

#include "support/ReadingsBuilder.h"

PublishedState SampleSnapshot() {
    const Readings r = ReadingsBuilder(kSampleLastRead)
                           .CpuTemp(47)
                           .SystemTemp(35)
                           .CpuVolts(1.456)
                           .MemoryVolts(2.6)
                           .V12Volts(12.096)
                           .ChipsetVolts(1.237f)
                           .CpuFan({FanReading::State::Running, 3924})
                           .SystemFan({FanReading::State::Stopped, 0});

    PublishedState s;
    s.latest = r;
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> value = ValueOf(r, info.sensor);
        // Each sensor's four statistics start equal to its own reading (an empty optional stays
        // empty in all four), so the loop must run before the CPU temperature entry below is
        // overwritten.
        s.statistics[SensorIndex(info.sensor)] = {value, value, value, value};
    }
    s.statistics[SensorIndex(Sensor::CpuTemp)] = {47, 45, 49, 46.5};
    s.alarms = {
        {{Sensor::CpuTemp, AlarmKind::High}, {{}, 70}, true},
        {{Sensor::SystemTemp, AlarmKind::High}, {{}, 55}, false},
        // Computed around the reading as the alarms do, binary tails and all.
        {{Sensor::CpuVolts, AlarmKind::Deviation}, {1.456 - 0.1, 1.456 + 0.1}, false},
        {{Sensor::MemoryVolts, AlarmKind::Deviation}, {2.5, 2.7}, false},
        {{Sensor::V12Volts, AlarmKind::High}, {{}, 12.6}, false},
        {{Sensor::V12Volts, AlarmKind::Low}, {11.4, {}}, false},
        {{Sensor::CpuFan, AlarmKind::Stopped}, {600, {}}, false},
        {{Sensor::SystemFan, AlarmKind::Stopped}, {600, {}}, false},
    };
    s.ticksRead = 10;
    s.ticksBusBusy = 3;
    // firstTick lies 6500 ms before the last read, and lastSetting lies 4750 ms before it.
    s.firstTick = kSampleLastRead - 6500;
    s.lastRead = kSampleLastRead;
    s.guardRestored = 2;
    s.guardFailed = 1;
    s.lastSetting = kSampleLastRead - 4750;
    s.logRowsMissed = 4;
    s.simulated = true;
    s.version = "1.1.0";
    return s;
}
