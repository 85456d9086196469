#pragma once

#include "hw/PortIo.h"

#include <cstdint>

// A PortIo that behaves like the real board: the hardware-monitor chip behind 0x295/0x296, the
// SMBus host controller at 0x1C40 and the voltage regulator at address byte 0x9C, in one closed
// loop (the chip's voltage inputs follow the regulator). Deterministic from its seed.
//
// Interface sketch; the implementation fills in the rest.
class SimulatedBoard : public PortIo {
public:
    // Virtual: time moves only through Sleep and Advance (tests).
    // Real: time follows the wall clock and Sleep really sleeps (the running program).
    enum class Clock { Virtual, Real };

    explicit SimulatedBoard(std::uint32_t seed = 1, Clock clock = Clock::Virtual);
    ~SimulatedBoard() override;

    bool InitializeWinIo() override;
    int _inp(std::uint16_t port) override;
    int _outp(std::uint16_t port, int value) override;
    void Sleep(unsigned milliseconds) override;
};
