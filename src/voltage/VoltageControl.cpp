/*
 * Turns each setting into SMBus byte transactions with the regulator. The CPU voltage is a VID
 * code followed by two control writes; the memory and chipset voltages are two-bit fields changed
 * by read-modify-write in SetStepField. Each setting chains its transactions with &&, so it stops
 * at its first failure.
 */
#include "voltage/VoltageControl.h"

#include "hw/SmbusHost.h"

#include <array>

namespace {

constexpr std::array<float, 4> kChipsetVoltages = {1.329f, 1.267f, 1.299f, 1.237f};

} // namespace

float VoltageControl::ChipsetVoltage(int code) {
    // Masking with 3 keeps the index in 0..3, so at() never throws.
    return kChipsetVoltages.at(code & 3);
}

// Example: 1350 mV gives the VID code 63 - 54000 / 1000 = 9.
bool VoltageControl::SetCpuVoltage(int millivolts) {
    return m_smbus.SmbusWriteByte(kCpuVid, VidCode(millivolts)) &&
           m_smbus.SmbusWriteByte(kCpuControl, kCpuApplyFirst) &&
           m_smbus.SmbusWriteByte(kCpuControl, kCpuApplySecond);
}

bool VoltageControl::SetCpuDefaultVoltage() {
    return m_smbus.SmbusWriteByte(kCpuControl, kCpuDefault);
}

bool VoltageControl::SetStepField(int field, int fieldBits) {
    // Example: chipset code 2 becomes fieldBits 0x20 and keepMask 0xCF, so 0x13 in register 0x12
    // is rewritten as 0x23.
    const int keepMask = ~field & 0xFF;
    if (!m_smbus.SmbusWriteByte(kStepUnlock, 0x00)) {
        return false;
    }
    const auto clear = m_smbus.SmbusReadByte(kFieldClear);
    if (!clear || !m_smbus.SmbusWriteByte(kFieldClear, *clear & keepMask)) {
        return false;
    }
    const auto codes = m_smbus.SmbusReadByte(kStepCodes);
    return codes && m_smbus.SmbusWriteByte(kStepCodes, (*codes & keepMask) | fieldBits);
}

bool VoltageControl::SetMemoryVoltage(int code) {
    return SetStepField(kMemoryField, code);
}

bool VoltageControl::SetChipsetVoltage(int code) {
    return SetStepField(kChipsetField, code << kChipsetFieldShift);
}

void VoltageControl::ReadChipsetVoltage() {
    m_fChipsetVolt = ReadBackChipsetVoltage();
}

std::optional<float> VoltageControl::ReadBackChipsetVoltage() {
    const auto codes = m_smbus.SmbusReadByte(kStepCodes);
    if (!codes) {
        return std::nullopt;
    }
    // Example: 0x23 masks to 0x20 and shifts to step 2, the table's third entry.
    return ChipsetVoltage((*codes & kChipsetField) >> kChipsetFieldShift);
}
