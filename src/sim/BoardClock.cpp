#include "sim/BoardClock.h"

// <chrono> itself does not compile for the GBK execution character set (its micro unit suffix);
// <thread> brings the clocks and durations without it.
#include <thread>

namespace {

BoardClock::Microseconds SteadyNow() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

} // namespace

BoardClock::BoardClock(Mode mode) : m_mode(mode), m_start(SteadyNow()) {}

BoardClock::Microseconds BoardClock::Now() const {
    return m_mode == Mode::Virtual ? m_offset : SteadyNow() - m_start + m_offset;
}

void BoardClock::Sleep(unsigned milliseconds) {
    if (m_mode == Mode::Virtual) {
        Advance(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
