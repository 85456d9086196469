/*
 * Keeps a fixed set of alarms over sensor readings, each with an optional lower and upper
 * threshold with separate raise and clear levels. Observe passes each reading to the alarms for
 * its sensor. An inactive alarm is raised once its value has been past a raise level for
 * kRaiseTicks readings in a row and for its hold time. An active alarm is cleared once its value
 * has stayed inside the clear levels for the hold time. Each change reaches the listener through
 * Emit. Deviation alarms get their band from a reference voltage, given by SetReference or taken
 * from the first reading.
 */
#include "readings/Alarms.h"

#include <cmath>

namespace {

constexpr double kMsPerSecond = 1000;

// Rounds to the nearest millisecond: 2.5 s gives 2500 ms, and 0.0004 s gives 0.
TimeMs HoldMs(double seconds) {
    return std::llround(seconds * kMsPerSecond);
}

// Readings come in steps of a millivolt, a degree or an RPM at the finest; a value within this
// of a limit counts as at the limit, whatever the rounding of the limit's arithmetic.
constexpr double kSlack = 1e-6;

// With kSlack, 11.9999999 against a limit of 12 is not below it.
bool IsBelow(double value, double limit) {
    return value < limit - kSlack;
}

bool IsAbove(double value, double limit) {
    return value > limit + kSlack;
}

} // namespace

std::string_view AlarmKindName(AlarmKind kind) {
    switch (kind) {
    case AlarmKind::High:
        return "high";
    case AlarmKind::Low:
        return "low";
    case AlarmKind::Stopped:
        return "stopped";
    case AlarmKind::Deviation:
        return "deviation";
    }
    return {};
}

Alarms::Alarms(const AlarmSettings& settings) : m_alarms(Configure(settings)) {}

// Entries match holdSeconds below by index, so both V12 alarms share one hold and both fans share
// another. V12 clears a margin inside its raise level: with high 12.6 and a margin of 0.2, a value
// above 12.6 raises and 12.4 or less clears. Fan alarms start unarmed.
std::array<Alarms::Alarm, kAlarmCount> Alarms::Configure(const AlarmSettings& settings) {
    std::array<Alarm, kAlarmCount> alarms = {{
        {.id = {Sensor::CpuTemp, AlarmKind::High},
         .upper = Threshold{settings.cpuTemp.high, settings.cpuTemp.clear}},
        {.id = {Sensor::SystemTemp, AlarmKind::High},
         .upper = Threshold{settings.systemTemp.high, settings.systemTemp.clear}},
        {.id = {Sensor::CpuVolts, AlarmKind::Deviation},
         .tolerance = settings.cpuVoltsTolerance,
         .awaitingReference = true},
        {.id = {Sensor::MemoryVolts, AlarmKind::Deviation},
         .tolerance = settings.memoryVoltsTolerance,
         .awaitingReference = true},
        {.id = {Sensor::V12Volts, AlarmKind::High},
         .upper = Threshold{settings.v12.high, settings.v12.high - kV12ClearMargin}},
        {.id = {Sensor::V12Volts, AlarmKind::Low},
         .lower = Threshold{settings.v12.low, settings.v12.low + kV12ClearMargin}},
        {.id = {Sensor::CpuFan, AlarmKind::Stopped},
         .lower = Threshold{settings.fanMinRpm, settings.fanMinRpm},
         .armed = false},
        {.id = {Sensor::SystemFan, AlarmKind::Stopped},
         .lower = Threshold{settings.fanMinRpm, settings.fanMinRpm},
         .armed = false},
    }};
    const AlarmHoldSettings& hold = settings.hold;
    const std::array<double, kAlarmCount> holdSeconds = {
        hold.cpuTemp, hold.systemTemp, hold.cpuVolts, hold.memoryVolts,
        hold.v12,     hold.v12,        hold.fans,     hold.fans};
    for (int i = 0; i < kAlarmCount; ++i) {
        alarms[i].holdMs = HoldMs(holdSeconds[i]);
    }
    return alarms;
}

// Deviation alarms keep their reference and rebuild the band with the new tolerance. Other alarms
// take the new levels. Active flags, arming and counts are kept. An active alarm whose last value
// lies inside the new clear levels clears at once, without a hold.
void Alarms::ApplySettings(const AlarmSettings& settings) {
    const std::array<Alarm, kAlarmCount> configured = Configure(settings);
    for (int i = 0; i < kAlarmCount; ++i) {
        Alarm& alarm = m_alarms[i];
        alarm.tolerance = configured[i].tolerance;
        alarm.holdMs = configured[i].holdMs;
        if (alarm.id.kind == AlarmKind::Deviation) {
            if (!alarm.awaitingReference) {
                SetBand(alarm, alarm.reference);
            }
        } else {
            alarm.lower = configured[i].lower;
            alarm.upper = configured[i].upper;
        }
        ClearIfBack(alarm);
    }
}

// Restarts the raise count and stretch. With no `volts` the band is dropped and the next reading
// becomes the reference. An active alarm stays active and clears only through later readings.
void Alarms::SetReference(Sensor sensor, std::optional<double> volts) {
    for (auto& alarm : m_alarms) {
        if (alarm.id == AlarmId{sensor, AlarmKind::Deviation}) {
            alarm.holdCount = 0;
            alarm.pastSince.reset();
            if (volts) {
                SetBand(alarm, *volts);
            } else {
                alarm.lower.reset();
                alarm.upper.reset();
                alarm.awaitingReference = true;
            }
        }
    }
}

void Alarms::Observe(const Readings& readings) {
    for (auto& alarm : m_alarms) {
        // A sensor without a value in this reading leaves its alarms untouched, counts included.
        if (const auto value = ValueOf(readings, alarm.id.sensor)) {
            Update(alarm, *value, readings.time);
        }
    }
}

std::vector<AlarmId> Alarms::Active() const {
    std::vector<AlarmId> active;
    for (const auto& alarm : m_alarms) {
        if (alarm.active) {
            active.push_back(alarm.id);
        }
    }
    return active;
}

// Reports raise levels only; an alarm still awaiting its reference has neither side.
std::array<AlarmStatus, kAlarmCount> Alarms::Configured() const {
    std::array<AlarmStatus, kAlarmCount> statuses;
    for (int i = 0; i < kAlarmCount; ++i) {
        const Alarm& alarm = m_alarms[i];
        AlarmLimits limits;
        if (alarm.lower) {
            limits.below = alarm.lower->raise;
        }
        if (alarm.upper) {
            limits.above = alarm.upper->raise;
        }
        statuses[i] = {alarm.id, limits, alarm.active};
    }
    return statuses;
}

void Alarms::SetBand(Alarm& alarm, double reference) {
    alarm.reference = reference;
    const double low = reference - alarm.tolerance;
    const double high = reference + alarm.tolerance;
    alarm.lower = Threshold{low, low};
    alarm.upper = Threshold{high, high};
    alarm.awaitingReference = false;
}

// A missing side counts as back; the comparison allows kSlack.
bool Alarms::IsBack(const Alarm& alarm, double value) {
    return !(alarm.upper && IsAbove(value, alarm.upper->clear)) &&
           !(alarm.lower && IsBelow(value, alarm.lower->clear));
}

void Alarms::Update(Alarm& alarm, double value, TimeMs time) {
    alarm.lastValue = value;
    alarm.lastTime = time;
    if (alarm.awaitingReference) {
        // The first reading becomes the reference, so it lies inside the band and cannot raise the
        // alarm.
        SetBand(alarm, value);
    }
    // A stopped-fan alarm arms only after a reading above 0, so a fan that reads 0 from the start
    // never raises it.
    if (!alarm.armed) {
        alarm.armed = IsAbove(value, 0);
    }
    if (alarm.active) {
        UpdateActive(alarm, value, time);
        return;
    }
    const bool above = alarm.upper && IsAbove(value, alarm.upper->raise);
    const bool below = alarm.armed && alarm.lower && IsBelow(value, alarm.lower->raise);
    if (!above && !below) {
        alarm.holdCount = 0;
        alarm.pastSince.reset();
        return;
    }
    // The stretch starts on the first reading past the level. With a hold of 0, the alarm raises
    // on the kRaiseTicks-th reading in a row.
    const bool lasted = HasLasted(alarm, alarm.pastSince, time);
    if (++alarm.holdCount < kRaiseTicks || !lasted) {
        return;
    }
    alarm.holdCount = 0;
    alarm.pastSince.reset();
    alarm.active = true;
    alarm.raisedAbove = above;
    const Threshold& side = above ? *alarm.upper : *alarm.lower;
    Emit(AlarmEvent::Change::Raised, alarm, value, side.raise, time);
}

void Alarms::UpdateActive(Alarm& alarm, double value, TimeMs time) {
    // Any reading outside the clear levels restarts the stretch back inside.
    if (alarm.awaitingReference || !IsBack(alarm, value)) {
        alarm.backSince.reset();
        return;
    }
    if (HasLasted(alarm, alarm.backSince, time)) {
        ClearIfBack(alarm);
    }
}

bool Alarms::HasLasted(const Alarm& alarm, std::optional<TimeMs>& since, TimeMs time) {
    // A clock that steps back restarts the stretch rather than stretching it.
    if (!since || time < *since) {
        since = time;
    }
    // With holdMs 3000, readings at 0, 1000 and 3000 ms start the stretch at 0 and pass at 3000.
    return time - *since >= alarm.holdMs;
}

void Alarms::ClearIfBack(Alarm& alarm) {
    // Used after a hold by UpdateActive and at once by ApplySettings. Emits the clear level of the
    // side that raised, with the last value and time.
    if (!alarm.active || alarm.awaitingReference || !alarm.lastValue ||
        !IsBack(alarm, *alarm.lastValue)) {
        return;
    }
    alarm.active = false;
    alarm.backSince.reset();
    const Threshold& side = alarm.raisedAbove ? *alarm.upper : *alarm.lower;
    Emit(AlarmEvent::Change::Cleared, alarm, *alarm.lastValue, side.clear, alarm.lastTime);
}

void Alarms::Emit(AlarmEvent::Change change, const Alarm& alarm, double value, double limit,
                  TimeMs time) const {
    // Without a listener, changes are dropped but the alarm state still changes.
    if (m_listener) {
        m_listener({change, alarm.id.sensor, alarm.id.kind, value, limit, time});
    }
}
