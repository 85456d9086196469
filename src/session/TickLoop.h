#pragma once

#include <functional>

#include "session/TickClock.h"

// Runs `tick` every `interval` on the steady clock until it returns false or a stop is asked
// for; each call gets the time of day to stamp the tick with.
//
// Tick n is due n intervals after the first, so ticks do not drift however late each wake-up
// is. A tick that ends after the next one was due is followed at once by one tick, and the due
// times it overran are skipped, never made up in a burst. Every wait lies within 0..interval
// whatever either clock does; a stop asked for during a wait ends it at once.
void RunTickLoop(TickClock& clock, TimeMs interval, const std::function<bool(TimeMs)>& tick);
