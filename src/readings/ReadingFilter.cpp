#include "readings/ReadingFilter.h"

#include "readings/Plausibility.h"

#include <algorithm>
#include <cmath>

namespace {

FanReading* FanOf(Readings& readings, Sensor sensor) {
    switch (sensor) {
    case Sensor::CpuFan:
        return &readings.cpuFan;
    case Sensor::SystemFan:
        return &readings.systemFan;
    default:
        return nullptr;
    }
}

bool IsFan(Sensor sensor) {
    return sensor == Sensor::CpuFan || sensor == Sensor::SystemFan;
}

int Whole(double value) {
    return static_cast<int>(std::lround(value));
}

// Puts a sensor's corrected value back; a stopped fan stays stopped.
void SetValue(Readings& readings, Sensor sensor, double value) {
    switch (sensor) {
    case Sensor::CpuTemp:
        readings.cpuTemp = Whole(value);
        break;
    case Sensor::SystemTemp:
        readings.systemTemp = Whole(value);
        break;
    case Sensor::CpuVolts:
        readings.cpuVolts = value;
        break;
    case Sensor::MemoryVolts:
        readings.memoryVolts = value;
        break;
    case Sensor::V12Volts:
        readings.v12Volts = value;
        break;
    case Sensor::ChipsetVolts:
        readings.chipsetVolts = value;
        break;
    case Sensor::CpuFan:
    case Sensor::SystemFan:
        if (FanReading* fan = FanOf(readings, sensor); fan->state == FanReading::State::Running) {
            fan->rpm = std::max(0, Whole(value));
        }
        break;
    }
}

} // namespace

std::string_view RejectReasonName(RejectReason reason) {
    return reason == RejectReason::Range ? "range" : "spike";
}

void ReadingFilter::ApplySettings(const SensorSettingsList& settings) {
    for (int i = 0; i < kSensorCount; ++i) {
        if (settings[i].ignore != m_settings[i].ignore) {
            m_tracks[i] = {};
        }
    }
    m_settings = settings;
}

void ReadingFilter::Screen(Readings& readings) {
    if (readings.chipMissing) {
        return;
    }
    for (const SensorInfo& info : g_sensors) {
        ScreenSensor(readings, info.sensor);
    }
}

void ReadingFilter::ScreenSensor(Readings& readings, Sensor sensor) {
    const int index = SensorIndex(sensor);
    const SensorSettings& own = m_settings[index];
    Track& track = m_tracks[index];
    if (own.ignore) {
        readings.ignored |= SensorBit(sensor);
        return;
    }
    const std::optional<double> value = ValueOf(readings, sensor);
    if (!value) {
        DropHeld(sensor);
        return;
    }
    const Plausibility& plausible = PlausibilityOf(sensor);
    if (*value < plausible.low || *value > plausible.high) {
        readings.invalid |= SensorBit(sensor);
        Count(sensor, RejectReason::Range);
        DropHeld(sensor);
        return;
    }
    const auto within = [&](const std::optional<double>& from) {
        return !from || std::fabs(*value - *from) <= plausible.maxStep;
    };
    // A fan stopping or starting is taken at once: its tachometer stops or starts at once.
    const bool stopOrStart = IsFan(sensor) && (*value == 0 || track.taken == 0.0);
    const bool checked = own.spikeCheck && plausible.maxStep > 0 && !stopOrStart;
    if (checked && !within(track.taken) && !(track.held && within(track.held))) {
        DropHeld(sensor);
        track.held = value;
        readings.invalid |= SensorBit(sensor);
        return;
    }
    if (checked && track.held && !within(track.held)) {
        DropHeld(sensor);
    }
    track.held.reset();
    track.taken = value;
    if (own.scale != 1 || own.offset != 0) {
        SetValue(readings, sensor, *value * own.scale + own.offset);
    }
}

void ReadingFilter::DropHeld(Sensor sensor) {
    Track& track = m_tracks[SensorIndex(sensor)];
    if (track.held) {
        Count(sensor, RejectReason::Spike);
        track.held.reset();
    }
}

void ReadingFilter::Count(Sensor sensor, RejectReason reason) {
    ++m_rejected[SensorIndex(sensor)][static_cast<int>(reason)];
}
