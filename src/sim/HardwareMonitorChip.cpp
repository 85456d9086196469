#include "sim/HardwareMonitorChip.h"

#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "sim/BoardEnvironment.h"
#include "sim/BoardRandom.h"
#include "sim/SupplyRails.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBankedFirst = 0x50;
constexpr int kBankedLast = 0x5F;
constexpr int kBankMask = 0x07;

using namespace hwm;

// System fan divisor 4; CPU fan divisor bits 2 shifted one place by 0x5D bit 5, so divisor 2.
constexpr int kInitialFanDivisors = 0xA5;
constexpr int kInitialFanDivisorShifts = 0x24;

// The memory input reads this much above the rail.
constexpr double kMemoryInputOffsetMillivolts = 22;
// The +12 V input sits behind a 56k/10k divider.
constexpr double k12VoltDivider = 10.0 / (56 + 10);

int ToByte(double value) {
    return static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
}

int Volts(double millivolts) {
    return ToByte(millivolts / kVoltageStepMillivolts);
}

} // namespace

HardwareMonitorChip::HardwareMonitorChip(const SupplyRails& rails,
                                         const BoardEnvironment& environment, std::uint32_t seed)
    : m_rails(rails), m_environment(environment) {
    auto filler = SeededEngine(seed, BoardStream::ChipRegisters);
    std::generate(m_common.begin(), m_common.end(), [&] { return filler() & 0xFF; });
    for (auto& bank : m_banked) {
        std::generate(bank.begin(), bank.end(), [&] { return filler() & 0xFF; });
    }
    m_common[HwMonitor::kBankSelectRegister] = HwMonitor::kBankSelectBase;
    m_common[kFanDivisors] = kInitialFanDivisors;
    m_banked[0][kFanDivisorShifts - kBankedFirst] = kInitialFanDivisorShifts;
}

bool HardwareMonitorChip::IsBanked(int reg) {
    return reg >= kBankedFirst && reg <= kBankedLast;
}

int HardwareMonitorChip::Bank() const {
    return m_common[HwMonitor::kBankSelectRegister] & kBankMask;
}

int HardwareMonitorChip::Stored(int reg) const {
    return IsBanked(reg) ? m_banked[Bank()][reg - kBankedFirst] : m_common[reg];
}

int HardwareMonitorChip::ReadData() const {
    return LiveReading(m_index).value_or(Stored(m_index));
}

void HardwareMonitorChip::WriteData(int value) {
    if (LiveReading(m_index)) {
        return;
    }
    auto& cell = IsBanked(m_index) ? m_banked[Bank()][m_index - kBankedFirst] : m_common[m_index];
    cell = static_cast<std::uint8_t>(value);
}

// The reading in register `reg` of the current bank, or nothing when it holds no reading.
std::optional<int> HardwareMonitorChip::LiveReading(int reg) const {
    const int divisors = m_common[kFanDivisors];
    const int shifts = m_banked[0][kFanDivisorShifts - kBankedFirst];
    switch (reg) {
    case kCpuVoltage:
        return Volts(m_rails.cpuMillivolts);
    case kMemoryVoltage:
        return Volts(m_rails.memoryMillivolts + kMemoryInputOffsetMillivolts);
    case k12Voltage:
        return Volts(m_environment.TwelveVoltMillivolts() * k12VoltDivider);
    case kSystemTemperature:
        return ToByte(m_environment.SystemCelsius());
    case kSystemFanCount:
        return FanCount(m_environment.SystemFanRpm(),
                        (divisors & 0xC0) >> (6 + ((shifts & 0x40) >> 6)));
    case kCpuFanCount:
        return FanCount(m_environment.CpuFanRpm(),
                        (divisors & 0x30) >> (4 + ((shifts & 0x20) >> 5)));
    case kCpuTemperature:
        return Bank() == 1 ? std::optional(ToByte(m_environment.CpuCelsius())) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Clock pulses counted over one fan revolution, at the clock divided by 2^code.
int HardwareMonitorChip::FanCount(double rpm, int divisorCode) {
    return ToByte(kFanClock / (rpm * (1 << divisorCode)));
}
