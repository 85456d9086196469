#include "readings/ThermalGuard.h"

#include <cmath>

namespace {

constexpr double kMsPerSecond = 1000;

} // namespace

ThermalGuard::ThermalGuard(const GuardSettings& settings)
    : m_enabled(settings.enabled), m_critical(settings.cpuTempCritical),
      m_holdMs(std::llround(settings.holdSeconds * kMsPerSecond)) {}

bool ThermalGuard::Observe(const Readings& readings, bool cpuRaised) {
    if (!m_enabled) {
        return false;
    }
    const std::optional<double> cpuTemp = ValueOf(readings, Sensor::CpuTemp);
    if (!cpuTemp || *cpuTemp < m_critical) {
        m_acted = false;
        m_holdingSince.reset();
        return false;
    }
    if (m_acted || !cpuRaised) {
        m_holdingSince.reset();
        return false;
    }
    // A clock that steps back restarts the hold rather than stretching it.
    if (!m_holdingSince || readings.time < *m_holdingSince) {
        m_holdingSince = readings.time;
    }
    if (readings.time - *m_holdingSince < m_holdMs) {
        return false;
    }
    m_acted = true;
    m_holdingSince.reset();
    return true;
}
