#pragma once

#include <optional>
#include <vector>

#include "session/TickClock.h"

// A tick clock in virtual time: waiting moves both clocks on at once and sleeps for nothing.
// The time of day can be stepped apart from the steady clock, every wait oversleeps by a set
// latency, and a stop can be asked for at a given steady time.
class VirtualTickClock final : public TickClock {
public:
    explicit VirtualTickClock(TimeMs wallStart = 0) : m_wallOffset(wallStart) {}

    TimeMs SteadyNow() override { return m_steady; }
    TimeMs WallNow() override { return m_steady + m_wallOffset; }
    bool WaitForStop(TimeMs milliseconds) override;

    // Time passing inside a tick (a slow bus or disk).
    void Spend(TimeMs milliseconds) { m_steady += milliseconds; }
    // The time of day set forward (positive) or back (negative).
    void StepWallClock(TimeMs milliseconds) { m_wallOffset += milliseconds; }
    // The steady clock itself jumping, which a sound one never does.
    void StepSteadyClock(TimeMs milliseconds) { m_steady += milliseconds; }
    // Each wait that is not ended by a stop lasts this much longer than asked.
    void SetWakeLatency(TimeMs milliseconds) { m_latency = milliseconds; }
    void StopAt(TimeMs steadyTime) { m_stopAt = steadyTime; }

    // Every wait asked for, in order.
    const std::vector<TimeMs>& Waits() const { return m_waits; }

private:
    TimeMs m_steady = 0;
    TimeMs m_wallOffset;
    TimeMs m_latency = 0;
    std::optional<TimeMs> m_stopAt;
    std::vector<TimeMs> m_waits;
};
