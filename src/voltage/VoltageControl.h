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

    // Step-code fields of registers 0x10 and 0x12.
    static constexpr int kMemoryField = 0x03;
    static constexpr int kChipsetField = 0x30;
    static constexpr int kChipsetFieldShift = 4;

    // VID code c stands for (kVidCodeMax - c) steps of kVidStepMillivolts.
    static constexpr int kVidCodeMax = 63;
    static constexpr int kVidStepMillivolts = 25;

    explicit VoltageControl(SmbusHost& smbus) : m_smbus(smbus) {}

    // VID code for `millivolts`: 63 - (mV x 40) / 1000, signed 32-bit, truncating.
    static int VidCode(int millivolts) { return kVidCodeMax - (millivolts * 40) / 1000; }
    // Nominal chipset voltage of a step code 0..3.
    static float ChipsetVoltage(int code);

    bool SetCpuVoltage(int millivolts);
    bool SetCpuDefaultVoltage();
    bool SetMemoryVoltage(int code);
    bool SetChipsetVoltage(int code);
    // Reads the chipset step back; on a failed read the value becomes unknown.
    void ReadChipsetVoltage();
    // The chipset's nominal voltage as the regulator's step reads back now; none on a failed
    // read. The value shown stays.
    std::optional<float> ReadBackChipsetVoltage();

    // The chipset voltage the panel shows; empty while the regulator's step is unknown.
    std::optional<float> m_fChipsetVolt;

private:
    // Clears `field` in register 0x10 and sets it to `fieldBits` in register 0x12.
    bool SetStepField(int field, int fieldBits);

    SmbusHost& m_smbus;
};
