/*
 * Reads take the next scripted byte for a port or fall back to defaultByte. Every read, write and
 * sleep is appended to trace in call order, so a test can compare the whole access sequence
 * against expected PortEvents.
 */
#include "RecordingPortSpace.h"

#include <iomanip>

std::ostream& operator<<(std::ostream& out, const PortEvent& event) {
    switch (event.kind) {
    case PortEvent::Kind::In:
        // std::dec puts the stream back to decimal so later output is not left in hex.
        return out << "in 0x" << std::hex << event.port << " -> 0x" << event.value << std::dec;
    case PortEvent::Kind::Out:
        return out << "out 0x" << std::hex << event.port << " <- 0x" << event.value << std::dec;
    case PortEvent::Kind::Sleep:
        return out << "sleep " << event.value;
    }
    return out;
}

bool RecordingPortSpace::InitializeWinIo() {
    ++initializeCalls;
    return grantAccess;
}

int RecordingPortSpace::_inp(std::uint16_t port) {
    int value = defaultByte;
    if (const auto script = m_scripts.find(port);
        script != m_scripts.end() && !script->second.empty()) {
        value = script->second.front();
        script->second.pop_front();
    }
    trace.push_back(PortIn(port, value));
    return value;
}

int RecordingPortSpace::_outp(std::uint16_t port, int value) {
    trace.push_back(PortOut(port, value));
    // The caller gets only the low byte, e.g. 0x1A5 comes back as 0xA5.
    return value & 0xFF;
}

void RecordingPortSpace::Sleep(unsigned milliseconds) {
    trace.push_back(PortSleep(static_cast<int>(milliseconds)));
}

void RecordingPortSpace::Script(int port, std::initializer_list<int> bytes) {
    m_scripts[port].insert(m_scripts[port].end(), bytes);
}
