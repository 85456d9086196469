#pragma once

#include "sim/SupplyRails.h"

#include <array>
#include <optional>

// The voltage regulator on the SMBus: a CPU VID register applied through its control register,
// and two-bit memory and chipset step codes. Its outputs drive the board's supply rails.
// A new CPU VID takes effect only through the whole sequence: the code written to the VID
// register, then 0x80 and 0x02 to the control register, with no other write in between.
class VoltageRegulator {
public:
    static constexpr int kDefaultCpuMillivolts = 1450;
    static constexpr int kDefaultMemoryMillivolts = 2600;

    VoltageRegulator();

    // The byte in register `reg`, or nothing when the register does not exist.
    std::optional<int> Read(int reg) const;
    // False when the register does not exist.
    bool Write(int reg, int value);

    const SupplyRails& Outputs() const { return m_outputs; }

private:
    static bool Exists(int reg);
    // How far the CPU VID sequence has come.
    enum class VidSequence { Idle, CodeLoaded, Armed };

    void Control(int value);
    void ApplyStepCodes();

    std::array<int, 256> m_registers{};
    VidSequence m_vidSequence = VidSequence::Idle;
    SupplyRails m_outputs{kDefaultCpuMillivolts, kDefaultMemoryMillivolts};
};
