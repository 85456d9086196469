#pragma once

#include "monitor/Readings.h"

// The clocks and the wait a tick loop runs on: the system's (SystemTickClock) or, in tests, a
// virtual one.
class TickClock {
public:
    virtual ~TickClock() = default;

    // Milliseconds on a clock that goes forward steadily whatever the time of day does; its
    // origin is arbitrary.
    virtual TimeMs SteadyNow() = 0;
    // The time of day, which only stamps the ticks.
    virtual TimeMs WallNow() = 0;
    // Waits `milliseconds` (0 or more) or until a stop is asked for, whichever comes first; true
    // when a stop was asked for (meanwhile or before).
    virtual bool WaitForStop(TimeMs milliseconds) = 0;
};
