#include "session/TickLoop.h"

#include <algorithm>

namespace {

// The wait until the tick after the one due at `due`, which ended at `now`; moves `due` to that
// tick's due time.
TimeMs NextWait(TimeMs& due, TimeMs now, TimeMs interval) {
    due += interval;
    if (now >= due) {
        due += (now - due) / interval * interval;
    } else if (due - now > interval) {
        // The steady clock went back: start the schedule afresh.
        due = now + interval;
    }
    return std::clamp<TimeMs>(due - now, 0, interval);
}

} // namespace

void RunTickLoop(TickClock& clock, TimeMs interval, const std::function<bool(TimeMs)>& tick) {
    interval = std::max<TimeMs>(interval, 1);
    TimeMs due = clock.SteadyNow();
    while (tick(clock.WallNow())) {
        if (clock.WaitForStop(NextWait(due, clock.SteadyNow(), interval))) {
            return;
        }
    }
}
