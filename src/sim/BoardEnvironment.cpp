/*
 * Simulates the readings a hardware monitor senses from a CPU load that wanders at random.
 * AdvanceTo runs whole fixed steps up to a given board time. Each Step may pick a new load target,
 * then eases the load toward it and the two temperatures toward load-dependent targets, and draws
 * fresh ripples. Fan speeds and the +12 V reading are worked out from that state only when read.
 * All randomness comes from one seeded engine, so the same seed and the same AdvanceTo times give
 * the same values.
 */
#include "sim/BoardEnvironment.h"

namespace {

// Must equal kStep (100 ms) in seconds, because Follow treats each Step as this much time.
constexpr double kStepSeconds = 0.1;
// Chance per step that the load heads for a new level.
constexpr double kLoadChangeChance = 0.01;
// Time constants for Follow: each step the load closes 0.1/2 = 5% of its gap, and the CPU
// temperature closes 0.1/20 = 0.5%.
constexpr double kLoadSeconds = 2;
constexpr double kCpuHeatSeconds = 20;
constexpr double kSystemHeatSeconds = 120;

// Idle value and rise at full load: the CPU aims at 35 °C idle and 60 °C at load 1; the system
// aims at 30 °C to 40 °C.
constexpr double kCpuIdleCelsius = 35, kCpuLoadCelsius = 25;
constexpr double kSystemIdleCelsius = 30, kSystemLoadCelsius = 10;
constexpr double kCpuFanIdleRpm = 3200, kCpuFanLoadRpm = 1500;
constexpr double kSystemFanIdleRpm = 1700, kSystemFanLoadRpm = 300;
constexpr double kFanRipple = 0.03;
constexpr double kTwelveVoltMillivolts = 12040, kTwelveVoltSag = 60, kTwelveVoltRipple = 40;

constexpr double CpuTarget(double load) {
    return kCpuIdleCelsius + kCpuLoadCelsius * load;
}
constexpr double SystemTarget(double load) {
    return kSystemIdleCelsius + kSystemLoadCelsius * load;
}

// Moves `value` toward `target` as a first-order lag with time constant `seconds`.
void Follow(double& value, double target, double seconds) {
    // Example: value 35, target 60, seconds 20 gives 35 + 25 × 0.005 = 35.125. Keeping seconds at
    // or above kStepSeconds keeps the factor at 1 or below, so the value never overshoots.
    value += (target - value) * kStepSeconds / seconds;
}

} // namespace

// Load starts at its own target and the temperatures start at their settled values, so readings
// begin steady with no warm-up.
BoardEnvironment::BoardEnvironment(std::uint32_t seed)
    : m_random(SeededEngine(seed, BoardStream::Environment)), m_loadTarget(Uniform()),
      m_load(m_loadTarget), m_cpuCelsius(CpuTarget(m_load)), m_systemCelsius(SystemTarget(m_load)) {
}

double BoardEnvironment::Uniform() {
    // Dividing by the range plus one keeps the result in [0, 1), so 1.0 is never returned.
    return double(m_random() - BoardEngine::min()) /
           double(BoardEngine::max() - BoardEngine::min() + 1);
}

void BoardEnvironment::AdvanceTo(BoardClock::Microseconds now) {
    // Only whole steps run; leftover time waits for a later call. Example: m_time 0 and now 250 ms
    // run two steps and leave m_time at 200 ms. A now earlier than m_time runs nothing.
    while (m_time + kStep <= now) {
        m_time += kStep;
        Step();
    }
}

void BoardEnvironment::Step() {
    // Each step draws one or two load values, then three ripples, always in this order, which
    // keeps a seed's sequence reproducible.
    if (Uniform() < kLoadChangeChance) {
        m_loadTarget = Uniform();
    }
    Follow(m_load, m_loadTarget, kLoadSeconds);
    Follow(m_cpuCelsius, CpuTarget(m_load), kCpuHeatSeconds);
    Follow(m_systemCelsius, SystemTarget(m_load), kSystemHeatSeconds);
    // (Uniform() − 0.5) lies in [−0.5, 0.5), so fans ripple by up to ±1.5% and +12 V by up to ±20
    // mV.
    m_cpuFanRipple = (Uniform() - 0.5) * kFanRipple;
    m_systemFanRipple = (Uniform() - 0.5) * kFanRipple;
    m_twelveVoltRipple = (Uniform() - 0.5) * kTwelveVoltRipple;
}

// The fans follow their temperatures.
double BoardEnvironment::CpuFanRpm() const {
    // Heat is 0 at the idle temperature and 1 at full-load temperature. Example: 47.5 °C gives
    // 0.5, so 3200 + 750 = 3950 rpm before ripple.
    const double heat = (m_cpuCelsius - kCpuIdleCelsius) / kCpuLoadCelsius;
    return (kCpuFanIdleRpm + kCpuFanLoadRpm * heat) * (1 + m_cpuFanRipple);
}

double BoardEnvironment::SystemFanRpm() const {
    const double heat = (m_systemCelsius - kSystemIdleCelsius) / kSystemLoadCelsius;
    return (kSystemFanIdleRpm + kSystemFanLoadRpm * heat) * (1 + m_systemFanRipple);
}

double BoardEnvironment::TwelveVoltMillivolts() const {
    // Sags from 12040 mV with no load by up to 60 mV at load 1.
    return kTwelveVoltMillivolts - kTwelveVoltSag * m_load + m_twelveVoltRipple;
}
