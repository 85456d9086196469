/*
 * Screens each tick's readings sensor by sensor: Screen runs ScreenSensor over g_sensors, which
 * asks Judge for a Verdict, lets Mark set the invalid or ignored bit or write the corrected value,
 * then updates that sensor's Track and the rejection counts. A Track keeps the last value taken
 * and at most one held jump; the jump is taken when the next tick lands within a step of it, else
 * counted as a spike. The constructor runs ApplySettings before any screening; Correct applies
 * only the user's settings and leaves tracks and counts alone.
 */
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

// Rounds halves away from zero: 37.5 becomes 38 and -0.5 becomes -1.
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
        // Only a running fan takes the new rpm; a corrected value below zero is clamped to 0.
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
        // Starting or stopping to ignore a sensor clears its track, so an old taken or held value
        // does not judge its first new reading.
        if (settings[i].ignore != m_settings[i].ignore) {
            m_tracks[i] = {};
        }
    }
    m_settings = settings;
    // Lets Correct skip all work when every sensor is watched with scale 1 and offset 0.
    m_userChoices = std::any_of(settings.begin(), settings.end(), [](const SensorSettings& own) {
        return own.ignore || own.scale != 1 || own.offset != 0;
    });
}

void ReadingFilter::Screen(Readings& readings) {
    // A missing chip leaves the readings, tracks and counts untouched.
    if (readings.chipMissing) {
        return;
    }
    for (const SensorInfo& info : g_sensors) {
        ScreenSensor(readings, info.sensor);
    }
}

ReadingFilter::Verdict ReadingFilter::Judge(Sensor sensor,
                                            const std::optional<double>& value) const {
    const int index = SensorIndex(sensor);
    if (m_settings[index].ignore) {
        return Verdict::Ignored;
    }
    if (!value) {
        return Verdict::NoValue;
    }
    const Plausibility& plausible = PlausibilityOf(sensor);
    if (*value < plausible.low || *value > plausible.high) {
        return Verdict::OutOfRange;
    }
    const Track& track = m_tracks[index];
    // Held back only when far from both the last value taken and the held jump. Temperature, step
    // 15: taken 40, a reading of 60 is held; a next reading of 62 lies within 15 of 60 and is
    // taken as confirmation.
    const bool held = Checked(sensor, *value) && !Within(sensor, *value, track.taken) &&
                      !(track.held && Within(sensor, *value, track.held));
    return held ? Verdict::HeldBack : Verdict::Taken;
}

bool ReadingFilter::Checked(Sensor sensor, double value) const {
    const int index = SensorIndex(sensor);
    // A fan stopping or starting is taken at once: its tachometer stops or starts at once.
    const bool stopOrStart = IsFan(sensor) && (value == 0 || m_tracks[index].taken == 0.0);
    return m_settings[index].spikeCheck && PlausibilityOf(sensor).maxStep > 0 && !stopOrStart;
}

bool ReadingFilter::Within(Sensor sensor, double value, const std::optional<double>& from) {
    return !from || std::fabs(value - *from) <= PlausibilityOf(sensor).maxStep;
}

void ReadingFilter::Mark(Readings& readings, Sensor sensor, Verdict verdict, double value) const {
    switch (verdict) {
    case Verdict::Ignored:
        readings.ignored |= SensorBit(sensor);
        break;
    case Verdict::OutOfRange:
    case Verdict::HeldBack:
        readings.invalid |= SensorBit(sensor);
        break;
    case Verdict::Taken:
        if (const SensorSettings& own = m_settings[SensorIndex(sensor)];
            own.scale != 1 || own.offset != 0) {
            SetValue(readings, sensor, value * own.scale + own.offset);
        }
        break;
    case Verdict::NoValue:
        break;
    }
}

void ReadingFilter::Correct(Readings& readings) const {
    if (!m_userChoices) {
        return;
    }
    for (const SensorInfo& info : g_sensors) {
        const SensorSettings& own = m_settings[SensorIndex(info.sensor)];
        if (own.ignore) {
            readings.ignored |= SensorBit(info.sensor);
        } else if (const std::optional<double> value = ValueOf(readings, info.sensor);
                   value && (own.scale != 1 || own.offset != 0)) {
            SetValue(readings, info.sensor, *value * own.scale + own.offset);
        }
    }
}

void ReadingFilter::ScreenSensor(Readings& readings, Sensor sensor) {
    const std::optional<double> value = ValueOf(readings, sensor);
    const Verdict verdict = Judge(sensor, value);
    // A missing value is passed as 0; Mark uses the value only for a Taken verdict, which always
    // has one.
    Mark(readings, sensor, verdict, value.value_or(0));
    Track& track = m_tracks[SensorIndex(sensor)];
    switch (verdict) {
    case Verdict::Ignored:
        return;
    case Verdict::NoValue:
        DropHeld(sensor);
        return;
    case Verdict::OutOfRange:
        Count(sensor, RejectReason::Range);
        DropHeld(sensor);
        return;
    case Verdict::HeldBack:
        // The earlier held jump is dropped and counted before this one is held: temperature taken
        // 40, held 70, reading 90 lies more than 15 from both, so 70 counts as a spike and 90
        // waits.
        DropHeld(sensor);
        track.held = value;
        return;
    case Verdict::Taken:
        // Taken within a step of the last value, past a jump this tick did not confirm.
        if (Checked(sensor, *value) && track.held && !Within(sensor, *value, track.held)) {
            DropHeld(sensor);
        }
        // A held jump that was confirmed, or one met when the step check does not apply, is
        // cleared here without being counted.
        track.held.reset();
        track.taken = value;
        return;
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
    // RejectReason's value picks the column: Range 0, Spike 1.
    ++m_rejected[SensorIndex(sensor)][static_cast<int>(reason)];
}
