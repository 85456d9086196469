#pragma once

#include "session/TickClock.h"

// The system's steady clock and time of day; its wait ends at the stop requests of
// platform/StopRequest.h.
class SystemTickClock final : public TickClock {
public:
    TimeMs SteadyNow() override;
    TimeMs WallNow() override;
    bool WaitForStop(TimeMs milliseconds) override;
};
