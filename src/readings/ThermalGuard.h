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
//
// It keeps what it decides on: the board's default (the CPU voltage of the first reading before
// any CPU setting), whether a setting above it is in force, and whether its last restore failed
// (then it does not ask again until the next CPU setting). The decision touches no port.
class ThermalGuard {
public:
    struct Counts {
        long long restored = 0;
        long long failed = 0;
    };

    explicit ThermalGuard(const GuardSettings& settings);

    // New limit and hold from now on; a hold in progress starts again. What is raised stays.
    void ApplySettings(const GuardSettings& settings);

    // A CPU voltage was set: `volts`, or the board's default when empty.
    void CpuSet(std::optional<double> volts);

    // One tick; true when the caller should restore the default voltage now.
    bool Observe(const Readings& readings);

    // What came of the restore asked for at `readings`; the event to tell.
    const GuardEvent& Restored(bool done, const Readings& readings);

    bool CpuRaised() const { return m_cpuRaised; }
    const Counts& Actions() const { return m_counts; }
    // The last restore's outcome; empty before any.
    const std::optional<GuardEvent>& LastEvent() const { return m_lastEvent; }

private:
    bool m_enabled;
    double m_critical;
    TimeMs m_holdMs;
    std::optional<TimeMs> m_holdingSince; // the first tick of the current hot, raised stretch
    bool m_acted = false;                 // asked during the current excursion

    std::optional<double> m_cpuDefaultVolts;
    bool m_cpuSet = false;        // a CPU setting was made: the default is no longer learned
    bool m_cpuRaised = false;     // a CPU voltage above the default is in force
    bool m_restoreFailed = false; // not asked again until the next CPU setting
    Counts m_counts;
    std::optional<GuardEvent> m_lastEvent;
};
