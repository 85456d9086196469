/*
 * Models the monitor chip's registers behind the index/data ports. The constructor fills every
 * stored register with seeded bytes, then sets bank select and the fan divisors. A data read first
 * asks LiveReading, which computes the value from the supply rails, the environment and the fault.
 * Otherwise the read returns the stored byte of the current bank. Writes to live registers are
 * dropped. Bank select is itself a common register, so choosing a bank is an ordinary data write.
 */
#include "sim/HardwareMonitorChip.h"

#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "sim/BoardEnvironment.h"
#include "sim/BoardRandom.h"
#include "sim/SupplyRails.h"

#include <algorithm>
#include <cmath>

namespace {

// A 16-register banked window and a 3-bit bank number match m_banked's 8 arrays of 16 bytes.
constexpr int kBankedFirst = 0x50;
constexpr int kBankedLast = 0x5F;
constexpr int kBankMask = 0x07;

using namespace hwm;

// System fan divisor 4; CPU fan divisor bits 2 shifted one place by 0x5D bit 5, so divisor 2.
constexpr int kInitialFanDivisors = 0xA5;
constexpr int kInitialFanDivisorShifts = 0x24;

// Scales the +12 V rail down to the chip's input: millivolts × lower / (upper + lower).
constexpr double k12VoltDivider =
    static_cast<double>(k12VoltDividerLower) / (k12VoltDividerUpper + k12VoltDividerLower);

int ToByte(double value) {
    // Rounds to nearest and saturates instead of wrapping: −3 reads 0 and 300 reads 255.
    return static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
}

int Volts(double millivolts) {
    // For example, with a 16 mV step, 1450 mV is 90.625 steps and reads 91.
    return ToByte(millivolts / kVoltageStepMillivolts);
}

} // namespace

HardwareMonitorChip::HardwareMonitorChip(const SupplyRails& rails,
                                         const BoardEnvironment& environment, std::uint32_t seed)
    : m_rails(rails), m_environment(environment) {
    auto filler = SeededEngine(seed, BoardStream::ChipRegisters);
    // The common array is drawn first, then banks 0 to 7 in order, so a seed always gives the same
    // bytes.
    std::generate(m_common.begin(), m_common.end(), [&] { return filler() & 0xFF; });
    for (auto& bank : m_banked) {
        std::generate(bank.begin(), bank.end(), [&] { return filler() & 0xFF; });
    }
    // These set values overwrite the random fill. The shift register is set in bank 0, whatever
    // bank is selected.
    m_common[HwMonitor::kBankSelectRegister] = HwMonitor::kBankSelectBase;
    m_common[kFanDivisors] = kInitialFanDivisors;
    Cell(kFanDivisorShifts, 0) = kInitialFanDivisorShifts;
}

bool HardwareMonitorChip::IsBanked(int reg) {
    return reg >= kBankedFirst && reg <= kBankedLast;
}

int HardwareMonitorChip::Bank() const {
    return m_common[HwMonitor::kBankSelectRegister] & kBankMask;
}

std::uint8_t& HardwareMonitorChip::Cell(int reg, int bank) {
    // reg stays within 0..255 because SetIndex masks it, and bank within 0..7 because of
    // kBankMask. The reference lets WriteData store into the right array.
    return IsBanked(reg) ? m_banked[bank][reg - kBankedFirst] : m_common[reg];
}

std::uint8_t HardwareMonitorChip::Cell(int reg, int bank) const {
    return IsBanked(reg) ? m_banked[bank][reg - kBankedFirst] : m_common[reg];
}

int HardwareMonitorChip::DivisorCode(const FanDivisorField& fan) const {
    // The divisor shift bits are always taken from bank 0, whatever bank is selected.
    return FanDivisorCode(fan, m_common[kFanDivisors], Cell(kFanDivisorShifts, 0));
}

int HardwareMonitorChip::ReadData() {
    // Counted before LiveReading, so CpuTemperature sees this read already in the count. Only
    // bank-1 reads are counted.
    if (m_index == kCpuTemperature && Bank() == 1) {
        ++m_cpuTemperatureReads;
    }
    // A live reading wins over the stored byte.
    return LiveReading(m_index).value_or(Cell(m_index, Bank()));
}

void HardwareMonitorChip::WriteData(int value) {
    // A write to a live register leaves both the reading and the stored byte unchanged.
    if (LiveReading(m_index)) {
        return;
    }
    Cell(m_index, Bank()) = static_cast<std::uint8_t>(value);
}

// The reading in register `reg` of the current bank, or nothing when it holds no reading.
std::optional<int> HardwareMonitorChip::LiveReading(int reg) const {
    // Only the CPU temperature depends on the bank. The other reading registers are live whatever
    // bank is selected.
    switch (reg) {
    case kCpuVoltage:
        return Volts(m_rails.cpuMillivolts);
    case kMemoryVoltage:
        // The memory rail gets an input offset added before conversion.
        return Volts(m_rails.memoryMillivolts + kMemoryInputOffsetMillivolts);
    case k12Voltage:
        return Volts(m_environment.TwelveVoltMillivolts() * k12VoltDivider);
    case kSystemTemperature:
        return SystemTemperature();
    case kSystemFanCount:
        return FanCount(m_environment.SystemFanRpm(), DivisorCode(kSystemFan));
    case kCpuFanCount:
        return FanCount(m_environment.CpuFanRpm(), DivisorCode(kCpuFan));
    case kCpuTemperature:
        return Bank() == 1 ? std::optional(CpuTemperature()) : std::nullopt;
    default:
        return std::nullopt;
    }
}

int HardwareMonitorChip::SystemTemperature() const {
    constexpr int kTopOfScale = 0xFF;
    // Stuck and OpenThermistor replace the environment's value. Every other fault reads the real
    // temperature.
    switch (m_fault) {
    case BoardFault::Stuck:
        return kStuckSystemCelsius;
    case BoardFault::OpenThermistor:
        return kTopOfScale;
    default:
        return ToByte(m_environment.SystemCelsius());
    }
}

// The read being made is already counted.
int HardwareMonitorChip::CpuTemperature() const {
    // With reads counted from 1, the 20th, 40th and later multiples spike. Example: 50 °C reads 90
    // on those reads.
    const bool spike =
        m_fault == BoardFault::Spike && m_cpuTemperatureReads % kSpikeEveryReads == 0;
    return ToByte(m_environment.CpuCelsius() + (spike ? kSpikeCelsius : 0));
}

// Clock pulses counted over one fan revolution, at the clock divided by 2^code.
int HardwareMonitorChip::FanCount(double rpm, int divisorCode) {
    // Each step of the divisor code halves the count. A slow fan's count saturates at 255.
    return ToByte(kFanClock / (rpm * (1 << divisorCode)));
}
