#include "session/SystemTickClock.h"

#include "platform/StopRequest.h"
#include "session/WallClock.h"

// <chrono> itself does not compile for the GBK execution character set; <thread> brings the
// clocks without it.
#include <thread>

TimeMs SystemTickClock::SteadyNow() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

TimeMs SystemTickClock::WallNow() {
    return WallClockNow();
}

bool SystemTickClock::WaitForStop(TimeMs milliseconds) {
    return ::WaitForStop(milliseconds);
}
