#pragma once

#include "hw/PortIo.h"

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <vector>

// One port access or sleep, as recorded.
struct PortEvent {
    enum class Kind { In, Out, Sleep };

    Kind kind;
    int port;  // 0 for a sleep
    int value; // byte read, value passed to a write, or milliseconds slept

    bool operator==(const PortEvent&) const = default;
};

inline PortEvent PortIn(int port, int value) {
    return {PortEvent::Kind::In, port, value};
}
inline PortEvent PortOut(int port, int value) {
    return {PortEvent::Kind::Out, port, value};
}
inline PortEvent PortSleep(int milliseconds) {
    return {PortEvent::Kind::Sleep, 0, milliseconds};
}

std::ostream& operator<<(std::ostream& out, const PortEvent& event);

// A port space that records every access and sleep in order and answers reads from scripted
// bytes. A port with no script left reads `defaultByte`. Writes are recorded with the value the
// caller passed, unmasked. Nothing sleeps for real.
class RecordingPortSpace : public PortIo {
public:
    bool InitializeWinIo() override;
    int _inp(std::uint16_t port) override;
    int _outp(std::uint16_t port, int value) override;
    void Sleep(unsigned milliseconds) override;

    // Queues bytes for successive reads of `port`.
    void Script(int port, std::initializer_list<int> bytes);

    bool grantAccess = true;
    int initializeCalls = 0;
    int defaultByte = 0xFF;
    std::vector<PortEvent> trace;

private:
    std::map<int, std::deque<int>> m_scripts;
};
