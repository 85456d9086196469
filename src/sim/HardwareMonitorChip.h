#pragma once

#include "hw/HwMonitorRegisters.h"
#include "sim/BoardFault.h"

#include <array>
#include <cstdint>
#include <optional>

class BoardEnvironment;
struct SupplyRails;

// The hardware-monitor chip's register file behind its index/data port pair. Registers
// 0x50..0x5F are banked (bank number in the low bits of register 0x4E); the rest are common to
// all banks. The reading registers are live: voltages in 16 mV steps, whole-degree temperatures
// and fan counts against the selected divisors.
class HardwareMonitorChip {
public:
    HardwareMonitorChip(const SupplyRails& rails, const BoardEnvironment& environment,
                        std::uint32_t seed);

    int Index() const { return m_index; }
    void SetIndex(int reg) { m_index = reg & 0xFF; }
    // Reads the current register; a read of the CPU temperature is counted (see BoardFault::Spike).
    int ReadData();
    void WriteData(int value);
    // The sensor faults (Spike, Stuck, OpenThermistor) change what the readings read.
    void SetFault(BoardFault fault) { m_fault = fault; }

private:
    static bool IsBanked(int reg);
    int Bank() const;
    // The stored byte of register `reg` in `bank` (banked registers) or in every bank.
    std::uint8_t& Cell(int reg, int bank);
    std::uint8_t Cell(int reg, int bank) const;
    std::optional<int> LiveReading(int reg) const;
    int SystemTemperature() const;
    int CpuTemperature() const;
    // The divisor code the chip counts `fan` with; the shift bits live in bank 0.
    int DivisorCode(const hwm::FanDivisorField& fan) const;
    static int FanCount(double rpm, int divisorCode);

    const SupplyRails& m_rails;
    const BoardEnvironment& m_environment;
    int m_index = 0;
    BoardFault m_fault = BoardFault::None;
    int m_cpuTemperatureReads = 0;
    std::array<std::uint8_t, 256> m_common{};
    std::array<std::array<std::uint8_t, 16>, 8> m_banked{};
};
