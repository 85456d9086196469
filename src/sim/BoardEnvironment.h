#pragma once

#include "sim/BoardClock.h"
#include "sim/BoardRandom.h"

#include <cstdint>

// What the hardware monitor senses apart from the regulated rails: a CPU load that wanders, the
// temperatures that follow it slowly, fans that speed up with them and ripple, and the +12 V
// supply sagging a little under load. Moves in fixed steps of board time.
class BoardEnvironment {
public:
    static constexpr BoardClock::Microseconds kStep = 100 * BoardClock::kMillisecond;

    explicit BoardEnvironment(std::uint32_t seed);

    // Runs every step up to `now`.
    void AdvanceTo(BoardClock::Microseconds now);

    double CpuCelsius() const { return m_cpuCelsius; }
    double SystemCelsius() const { return m_systemCelsius; }
    double CpuFanRpm() const;
    double SystemFanRpm() const;
    double TwelveVoltMillivolts() const;

private:
    void Step();
    double Uniform();

    BoardEngine m_random;
    BoardClock::Microseconds m_time = 0;
    double m_loadTarget;
    double m_load;
    double m_cpuCelsius;
    double m_systemCelsius;
    double m_cpuFanRipple = 0;
    double m_systemFanRipple = 0;
    double m_twelveVoltRipple = 0;
};
