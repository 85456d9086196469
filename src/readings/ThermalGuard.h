#pragma once

#include <optional>

#include "monitor/Readings.h"
#include "settings/Settings.h"

// What came of returning the CPU voltage to the board default when the guard asked for it.
struct GuardEvent {
    enum class Outcome { Restored, Failed };

    Outcome outcome;
    double cpuTemp;
    TimeMs time;
};

// Decides when a CPU voltage raised through the program must go back to the board default: when
// enabled, once the CPU temperature has stayed at or above the critical limit, with the voltage
// raised, for the hold time (by `Readings::time`). It asks once per excursion: after that it
// waits until the temperature has fallen below the limit, whatever came of the caller's write.
// The decision touches no port; a change of settings takes a new guard.
class ThermalGuard {
public:
    explicit ThermalGuard(const GuardSettings& settings);

    // One tick; true when the caller should restore the default voltage now.
    bool Observe(const Readings& readings, bool cpuRaised);

private:
    bool m_enabled;
    double m_critical;
    TimeMs m_holdMs;
    std::optional<TimeMs> m_holdingSince; // the first tick of the current hot, raised stretch
    bool m_acted = false;                 // asked during the current excursion
};
