#pragma once

#include "monitor/Readings.h"
#include "settings/SensorSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class RejectReason { Range, Spike };
constexpr int kRejectReasonCount = 2;

// "range" or "spike", as the exported counter labels it.
std::string_view RejectReasonName(RejectReason reason);

// Makes one tick's readings fit to act on, before anything else sees them. Per sensor:
// - ignored by the user: no value (nothing is connected);
// - outside its plausible range (see Plausibility): no valid reading this tick, counted as
//   Range;
// - more than its plausible step away from the last value taken: no valid reading this tick; the
//   value is taken at the next tick if that one lies within a step of it, else dropped and
//   counted as Spike (a fan stopping or starting is taken at once);
// - then the user's correction: the value times `scale`, plus `offset`.
// Plausibility and steps are judged on the value as the chip's conversion gives it. A tick whose
// chip was missing is left as it is. Nothing is allocated per tick.
class ReadingFilter {
public:
    using Counts = std::array<std::array<std::int64_t, kRejectReasonCount>, kSensorCount>;

    explicit ReadingFilter(const SensorSettingsList& settings) { ApplySettings(settings); }

    // New settings from now on; an ignored sensor starts afresh when it is watched again.
    void ApplySettings(const SensorSettingsList& settings);

    void Screen(Readings& readings);
    // The user's own choices alone, taking nothing in: ignored sensors marked, the others
    // corrected, every value otherwise as read (what the window's boxes show of a tick so far).
    void Correct(Readings& readings) const;

    // Values not taken since the start, by sensor and reason.
    const Counts& Rejected() const { return m_rejected; }
    std::int64_t Rejected(Sensor sensor, RejectReason reason) const {
        return m_rejected[SensorIndex(sensor)][static_cast<int>(reason)];
    }

private:
    struct Track {
        std::optional<double> taken; // the last value taken
        std::optional<double> held;  // a jump waiting for the next tick's confirmation
    };

    // What becomes of a sensor's value this tick.
    enum class Verdict { Ignored, NoValue, OutOfRange, HeldBack, Taken };

    Verdict Judge(Sensor sensor, const std::optional<double>& value) const;
    // Whether a jump of `sensor` to `value` waits for the next tick.
    bool Checked(Sensor sensor, double value) const;
    static bool Within(Sensor sensor, double value, const std::optional<double>& from);
    // Puts the verdict into the readings: the bit of a sensor without a value, or the correction.
    void Mark(Readings& readings, Sensor sensor, Verdict verdict, double value) const;
    void ScreenSensor(Readings& readings, Sensor sensor);
    // A held value the tick did not confirm is dropped.
    void DropHeld(Sensor sensor);
    void Count(Sensor sensor, RejectReason reason);

    SensorSettingsList m_settings{};
    bool m_userChoices = false; // a sensor ignored or corrected
    std::array<Track, kSensorCount> m_tracks{};
    Counts m_rejected{};
};
