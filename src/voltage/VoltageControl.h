#pragma once

#include <optional>

class SmbusHost;

// The voltage regulator's settings: CPU core voltage as a VID code, memory and chipset voltage as
// two-bit step codes in register 0x12. Every setting reports whether all of its transactions
// succeeded; a setting stops at its first failed transaction.
class VoltageControl {
public:
    // Regulator registers.
    static constexpr int kCpuControl = 0x00;
    static constexpr int kCpuVid = 0x02;
    static constexpr int kFieldClear = 0x10;
    static constexpr int kStepCodes = 0x12;
    static constexpr int kStepUnlock = 0x1A;

    static constexpr int kCpuApplyFirst = 0x80;
    static constexpr int kCpuApplySecond = 0x02;
    static constexpr int kCpuDefault = 0x00;

    static constexpr int kMemoryFieldMask = 0xFC;  // keeps all but bits 1..0
    static constexpr int kChipsetFieldMask = 0xCF; // keeps all but bits 5..4
    static constexpr int kChipsetFieldShift = 4;

    explicit VoltageControl(SmbusHost& smbus) : m_smbus(smbus) {}

    // VID code for `millivolts`: 63 - (mV x 40) / 1000, signed 32-bit, truncating.
    static int VidCode(int millivolts) { return 63 - (millivolts * 40) / 1000; }
    // Nominal chipset voltage of a step code 0..3.
    static float ChipsetVoltage(int code);

    bool SetCpuVoltage(int millivolts);
    bool SetCpuDefaultVoltage();
    bool SetMemoryVoltage(int code);
    bool SetChipsetVoltage(int code);
    // Reads the chipset step back; on a failed read the value becomes unknown.
    void ReadChipsetVoltage();

    // The chipset voltage the panel shows; empty while the regulator's step is unknown.
    std::optional<float> m_fChipsetVolt;

private:
    bool SetStepField(int keepMask, int fieldBits);

    SmbusHost& m_smbus;
};
