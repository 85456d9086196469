#pragma once

#include "hw/PortIo.h"
#include "sim/BoardClock.h"
#include "sim/BoardEnvironment.h"
#include "sim/BoardFault.h"
#include "sim/HardwareMonitorChip.h"
#include "sim/SmbusController.h"
#include "sim/VoltageRegulator.h"

#include <cstdint>

// A PortIo that behaves like the real board: the hardware-monitor chip behind 0x295/0x296, the
// SMBus host controller at 0x1C40 and the voltage regulator at address byte 0x9C, in one closed
// loop (the chip's voltage inputs follow the regulator). Deterministic from its seed. Until
// access is granted, ports read 0xFF and writes are lost.
class SimulatedBoard : public PortIo {
public:
    // Virtual: time moves only through Sleep and Advance (tests).
    // Real: time follows the wall clock and Sleep really sleeps (the running program).
    using Clock = BoardClock::Mode;

    explicit SimulatedBoard(std::uint32_t seed = 1, Clock clock = Clock::Virtual);
    ~SimulatedBoard() override;
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    bool InitializeWinIo() override;
    int _inp(std::uint16_t port) override;
    int _outp(std::uint16_t port, int value) override;
    void Sleep(unsigned milliseconds) override;

    // Moves the board's time forward without waiting.
    void Advance(unsigned milliseconds);
    // Puts the board into `fault`, or back to sound with BoardFault::None.
    void InjectFault(BoardFault fault);

private:
    // Brings the controller and the sensed environment up to the board's time, and returns it.
    BoardClock::Microseconds CatchUp();
    static bool IsSmbusPort(std::uint16_t port);
    // The chip's index or data port, with the chip present.
    bool ChipAnswers(std::uint16_t port) const;

    BoardClock m_clock;
    BoardFault m_fault = BoardFault::None;
    bool m_accessGranted = false;
    VoltageRegulator m_regulator;
    SmbusController m_smbus{m_regulator};
    BoardEnvironment m_environment;
    HardwareMonitorChip m_chip;
};
