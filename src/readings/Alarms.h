#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "monitor/Readings.h"
#include "settings/Settings.h"

enum class AlarmKind { High, Low, Stopped, Deviation };

// Short stable name of a kind: "high", "low", "stopped", "deviation".
std::string_view AlarmKindName(AlarmKind kind);

// One alarm: a reading and what is wrong with it.
struct AlarmId {
    Sensor sensor;
    AlarmKind kind;

    bool operator==(const AlarmId&) const = default;
};

struct AlarmEvent {
    enum class Change { Raised, Cleared };

    Change change;
    Sensor sensor;
    AlarmKind kind;
    double value; // the reading of the tick that changed the alarm
    double limit; // the raise limit it passed (Raised) or the clear limit it reached (Cleared)
    TimeMs time;
};

// Where an alarm raises, in the sensor's unit: below `below` or above `above`. A deviation alarm
// has neither before its reference is known.
struct AlarmLimits {
    std::optional<double> below;
    std::optional<double> above;

    bool operator==(const AlarmLimits&) const = default;
};

struct AlarmStatus {
    AlarmId id;
    AlarmLimits limits;
    bool active;
};

constexpr int kAlarmCount = 8;

// The configured alarms, ordered by sensor and then kind:
// - CPU and system temperature High: raise above `high` (a value at the limit does not count),
//   clear at or below `clear`.
// - +12 V Low and High: raise outside the band (its ends count as inside), clear once back inside
//   by kV12ClearMargin.
// - CPU and system fan Stopped (the name kept for the exported label; it means "below its
//   minimum"): raise when a fan seen turning in this run, at any speed, reads below the minimum
//   (stopped included), so a fan already too slow at the start raises too, while a header that
//   has never turned (no fan on it) stays silent; clear at or above the minimum.
// - CPU and memory voltage Deviation: raise more than the tolerance away from the reference (the
//   voltage last set through the program, else the first reading), clear back within it.
// A condition must hold on kRaiseTicks consecutive ticks to raise; a clear takes one tick. With
// a hold (alarms.<section>.hold_seconds), it must also have held for that long by the readings'
// time to raise, and the reading must have stayed back for that long to clear. A tick without a
// value for a sensor (a fan with no valid reading) leaves its alarms' state and hold count as they
// were. New limits clear an alarm back within them at once, whatever its hold.
class Alarms {
public:
    using Listener = std::function<void(const AlarmEvent&)>;

    static constexpr int kRaiseTicks = 2;
    static constexpr double kV12ClearMargin = 0.05;

    explicit Alarms(const AlarmSettings& settings);

    // New limits on the alarms as they stand: an active alarm whose reading is back within the
    // new clear limits clears now, with its event (the last tick's value and time); every other
    // state carries over: active alarms, hold counts, fans seen running and deviation references.
    void ApplySettings(const AlarmSettings& settings);

    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // The voltage a deviation alarm compares with; nullopt takes the next reading as the
    // reference. Restarts that alarm's hold count. A sensor without a deviation alarm is ignored.
    void SetReference(Sensor sensor, std::optional<double> volts);

    // One tick: updates every alarm and tells the listener of each change, in configured order.
    void Observe(const Readings& readings);

    std::vector<AlarmId> Active() const;
    std::array<AlarmStatus, kAlarmCount> Configured() const;

private:
    // Raises past `raise`, clears on reaching `clear`; which side is past depends on the bound.
    struct Threshold {
        double raise;
        double clear;
    };

    struct Alarm {
        AlarmId id;
        std::optional<Threshold> lower = std::nullopt;
        std::optional<Threshold> upper = std::nullopt;
        double tolerance = 0;           // Deviation: half the band around the reference
        bool awaitingReference = false; // Deviation: the next reading becomes the reference
        double reference = 0;           // Deviation: once known
        bool armed = true;              // Stopped: the fan has been seen turning
        int holdCount = 0;
        TimeMs holdMs = 0;
        std::optional<TimeMs> pastSince =
            std::nullopt; // the first tick of the current stretch past the limit
        std::optional<TimeMs> backSince =
            std::nullopt; // active: the first tick of the stretch back within
        bool active = false;
        bool raisedAbove = false;
        std::optional<double> lastValue = std::nullopt; // of the last tick with a value
        TimeMs lastTime = 0;
    };

    // The alarms with `settings`' limits, every state at its start.
    static std::array<Alarm, kAlarmCount> Configure(const AlarmSettings& settings);
    static void SetBand(Alarm& alarm, double reference);
    // Whether the stretch that began at `since` (set now when empty or ahead of `time`) has
    // lasted the alarm's hold by `time`.
    static bool HasLasted(const Alarm& alarm, std::optional<TimeMs>& since, TimeMs time);
    void UpdateActive(Alarm& alarm, double value, TimeMs time);
    // Whether a value is back within every clear limit of the alarm.
    static bool IsBack(const Alarm& alarm, double value);
    void Update(Alarm& alarm, double value, TimeMs time);
    // Clears `alarm` when it is active and its last value is back within its clear limits.
    void ClearIfBack(Alarm& alarm);
    void Emit(AlarmEvent::Change change, const Alarm& alarm, double value, double limit,
              TimeMs time) const;

    std::array<Alarm, kAlarmCount> m_alarms;
    Listener m_listener;
};
