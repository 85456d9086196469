#include "session/WallClock.h"

// <chrono> itself does not compile for the GBK execution character set; <thread> brings the
// clocks without it.
#include <thread>

TimeMs WallClockNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}
