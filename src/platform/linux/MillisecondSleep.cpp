/*
 * Sleeps with nanosleep, splitting the count so that 1500 ms becomes 1 s plus 500000000 ns.
 */
#include "platform/linux/MillisecondSleep.h"

#include <cerrno>
#include <time.h>

namespace {

constexpr long kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;

} // namespace

void SleepMilliseconds(unsigned milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / kMillisecondsPerSecond),
                       static_cast<long>(milliseconds % kMillisecondsPerSecond) *
                           kNanosecondsPerMillisecond};
    // nanosleep writes the unslept time back into remaining, so each retry sleeps only what is
    // left.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
