#pragma once

#include "sim/SupplyRails.h"

#include <array>
#include <optional>

// The voltage regulator on the SMBus: a CPU VID register applied through its control register,
// and two-bit memory and chipset step codes. Its outputs drive the board's supply rails.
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
    void Control(int value);
    void ApplyStepCodes();

    std::array<int, 256> m_registers{};
    bool m_vidArmed = false;
    SupplyRails m_outputs{kDefaultCpuMillivolts, kDefaultMemoryMillivolts};
};
