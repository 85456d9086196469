/*
 * Decides tick by tick whether to ask for the CPU voltage to be restored: CpuSet records what
 * voltage is in force, Observe learns the default and times a hot, raised stretch, and Restored
 * takes the caller's outcome, counts it and keeps the event. Observe asks at most once per
 * excursion, and after a failed restore stays silent until CpuSet runs again.
 */
#include "readings/ThermalGuard.h"

#include <cmath>

namespace {

constexpr double kMsPerSecond = 1000;

} // namespace

ThermalGuard::ThermalGuard(const GuardSettings& settings) {
    ApplySettings(settings);
}

void ThermalGuard::ApplySettings(const GuardSettings& settings) {
    m_enabled = settings.enabled;
    m_critical = settings.cpuTempCritical;
    // Seconds to milliseconds, rounded: 2.5 s gives 2500.
    m_holdMs = std::llround(settings.holdSeconds * kMsPerSecond);
    m_holdingSince.reset();
    m_acted = false;
}

void ThermalGuard::CpuSet(std::optional<double> volts) {
    m_cpuSet = true;
    m_cpuRaised = volts && (!m_cpuDefaultVolts || *volts > *m_cpuDefaultVolts);
    m_restoreFailed = false;
}

bool ThermalGuard::Observe(const Readings& readings) {
    // The default is read again each tick until a value is present or a CPU setting is made.
    if (!m_cpuDefaultVolts && !m_cpuSet) {
        m_cpuDefaultVolts = ValueOf(readings, Sensor::CpuVolts);
    }
    if (!m_enabled) {
        return false;
    }
    const std::optional<double> cpuTemp = ValueOf(readings, Sensor::CpuTemp);
    if (!cpuTemp || *cpuTemp < m_critical) {
        m_acted = false;
        m_holdingSince.reset();
        return false;
    }
    if (m_acted || !m_cpuRaised || m_restoreFailed) {
        m_holdingSince.reset();
        return false;
    }
    // A clock that steps back restarts the hold rather than stretching it.
    if (!m_holdingSince || readings.time < *m_holdingSince) {
        m_holdingSince = readings.time;
    }
    // A hold of 10000 ms started at time 1000: at 11000 the difference equals the hold and the
    // guard asks.
    if (readings.time - *m_holdingSince < m_holdMs) {
        return false;
    }
    m_acted = true;
    m_holdingSince.reset();
    return true;
}

const GuardEvent& ThermalGuard::Restored(bool done, const Readings& readings) {
    if (done) {
        CpuSet(std::nullopt);
    } else {
        m_restoreFailed = true;
    }
    ++(done ? m_counts.restored : m_counts.failed);
    m_lastEvent = GuardEvent{done ? GuardEvent::Outcome::Restored : GuardEvent::Outcome::Failed,
                             static_cast<double>(readings.cpuTemp), readings.time};
    return *m_lastEvent;
}
