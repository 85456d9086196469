#pragma once

#include <cstdint>

// The board's time in microseconds since the board was made. Virtual time moves only when asked
// to; real time follows the steady clock and a sleep really sleeps.
class BoardClock {
public:
    enum class Mode { Virtual, Real };
    using Microseconds = std::int64_t;

    static constexpr Microseconds kMillisecond = 1000;

    explicit BoardClock(Mode mode);

    Microseconds Now() const;
    void Sleep(unsigned milliseconds);
    // Moves the board's time forward without waiting.
    void Advance(unsigned milliseconds) { m_offset += milliseconds * kMillisecond; }

private:
    Mode m_mode;
    Microseconds m_start;
    Microseconds m_offset = 0;
};
