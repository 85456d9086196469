#pragma once

#include <cstdint>

// The board's port space as the program reaches it: a driver that grants access once, byte-wide
// port input and output that reach the hardware in call order, and a millisecond sleep that
// paces the SMBus. The names are the driver's and the runtime's own; as members they do not
// collide with the runtime's free functions of the same names.
class PortIo {
public:
    virtual ~PortIo() = default;

    // True when access to the ports is granted for the rest of the process.
    virtual bool InitializeWinIo() = 0;
    // The byte at `port`, zero-extended (0..255).
    virtual int _inp(std::uint16_t port) = 0;
    // Writes the low 8 bits of `value`; returns the byte written.
    virtual int _outp(std::uint16_t port, int value) = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
};
