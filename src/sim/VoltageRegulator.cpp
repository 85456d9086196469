/*
 * Models a regulator with 256 register slots, of which only five exist. Writes to existing
 * registers store the byte. The control register drives the VID sequence, which is the only way
 * the CPU output changes. A step-codes write recomputes the memory rail. The outputs are returned
 * by reference, so holders of Outputs() see changes at once.
 */
#include "sim/VoltageRegulator.h"

#include "voltage/VoltageControl.h"

namespace {

using Reg = VoltageControl;

constexpr int kInitialVidCode = 5; // the default 1.450 V
constexpr int kInitialFieldClear = 0xFF;
constexpr int kInitialStepCodes = 0xB7; // memory and chipset at their defaults (code 3)
constexpr int kVidMask = 0x3F;

// Memory rail above its default, by step code 0..3.
constexpr std::array<int, 4> kMemoryStepMillivolts = {90, 60, 30, 0};

} // namespace

VoltageRegulator::VoltageRegulator() {
    m_registers[Reg::kCpuVid] = kInitialVidCode;
    m_registers[Reg::kFieldClear] = kInitialFieldClear;
    m_registers[Reg::kStepCodes] = kInitialStepCodes;
    // Makes the memory output agree with the initial step-code register.
    ApplyStepCodes();
}

bool VoltageRegulator::Exists(int reg) {
    switch (reg) {
    case Reg::kCpuControl:
    case Reg::kCpuVid:
    case Reg::kFieldClear:
    case Reg::kStepCodes:
    case Reg::kStepUnlock:
        return true;
    default:
        return false;
    }
}

std::optional<int> VoltageRegulator::Read(int reg) const {
    if (!Exists(reg)) {
        return std::nullopt;
    }
    return m_registers[reg];
}

bool VoltageRegulator::Write(int reg, int value) {
    if (!Exists(reg)) {
        return false;
    }
    // The byte is stored even for the control register, so it reads back the last value written.
    m_registers[reg] = value & 0xFF;
    if (reg == Reg::kCpuControl) {
        Control(value & 0xFF);
        return true;
    }
    // Any write other than to control ends the sequence, except a VID write, which starts it over
    // at CodeLoaded.
    m_vidSequence = reg == Reg::kCpuVid ? VidSequence::CodeLoaded : VidSequence::Idle;
    if (reg == Reg::kStepCodes) {
        ApplyStepCodes();
    }
    return true;
}

// A loaded VID code takes effect on the pair 0x80, 0x02; 0x00 returns to the default voltage.
void VoltageRegulator::Control(int value) {
    // 0x80 only arms after a VID write. Otherwise control falls through and the sequence returns
    // to Idle.
    if (value == Reg::kCpuApplyFirst && m_vidSequence == VidSequence::CodeLoaded) {
        m_vidSequence = VidSequence::Armed;
        return;
    }
    if (value == Reg::kCpuApplySecond && m_vidSequence == VidSequence::Armed) {
        const int code = m_registers[Reg::kCpuVid] & kVidMask;
        // Only the low six bits count, and a higher code gives a lower voltage.
        m_outputs.cpuMillivolts = (Reg::kVidCodeMax - code) * Reg::kVidStepMillivolts;
    } else if (value == Reg::kCpuDefault) {
        m_outputs.cpuMillivolts = kDefaultCpuMillivolts;
    }
    // Every control write except the arming one ends here. Even a successful apply needs a new VID
    // write before the next one.
    m_vidSequence = VidSequence::Idle;
}

void VoltageRegulator::ApplyStepCodes() {
    // Only the memory field sets an output. The chipset bits are stored but drive nothing.
    const int code = m_registers[Reg::kStepCodes] & Reg::kMemoryField;
    m_outputs.memoryMillivolts = kDefaultMemoryMillivolts + kMemoryStepMillivolts[code];
}
