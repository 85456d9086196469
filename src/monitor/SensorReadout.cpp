/*
 * Reads one refresh cycle from the hardware monitor chip in three groups: temperatures, then
 * voltages, then fans. Each group stores its numbers in `m_readings`, fills the panel texts from a
 * screened copy and pushes the panel. Every register read goes through `Read`, which keeps
 * `m_onlyOnes` true only while each answer is 0xFF, so `RefreshReadings` can mark the tick's chip
 * missing after all groups ran. The bank select register is saved before the groups and written
 * back after them, so the groups may switch banks freely.
 */
#include "monitor/SensorReadout.h"

#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "monitor/Readings.h"
#include "monitor/SensorPanel.h"

// Indexed by the 0 to 7 code that `FanDivisorCode` returns; each entry is a power of two.
const std::array<int, 8> g_nFanDivisors = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

using namespace hwm;

// A count at or above this is taken as a stopped fan rather than a speed.
constexpr int kFanCountStopped = 224;
// What a read returns where no device drives the bus.
constexpr int kEmptyBusByte = 0xFF;

constexpr double VoltsOf(int reading) {
    return (reading * kVoltageStepMillivolts) / 1000.0;
}

// The text of a sensor that has no value though its registers answered; none where it has one.
std::optional<std::string> NoValueText(const Readings& readings, Sensor sensor) {
    // Ignored is tested first, so a sensor both ignored and invalid shows an empty box rather than
    // the no-reading text.
    if (readings.ignored & SensorBit(sensor)) {
        return std::string();
    }
    if (readings.invalid & SensorBit(sensor)) {
        return SensorPanel::kNoReadingText;
    }
    return std::nullopt;
}

std::string VoltageText(const Readings& readings, Sensor sensor, double volts) {
    return NoValueText(readings, sensor).value_or(FormatReading(sensor, volts));
}

std::string FanText(const FanReading& fan) {
    switch (fan.state) {
    case FanReading::State::Running:
        return std::to_string(fan.rpm);
    case FanReading::State::Stopped:
        return SensorPanel::kStoppedText;
    case FanReading::State::NoReading:
        break;
    }
    return SensorPanel::kNoReadingText;
}

} // namespace

int SensorReadout::Read(int reg) {
    const int value = m_monitor.ReadRegister(reg);
    m_onlyOnes = m_onlyOnes && value == kEmptyBusByte;
    return value;
}

Readings SensorReadout::Shown() const {
    Readings shown = m_readings;
    // The screen edits a copy, so `Snapshot` keeps the numbers as read while the panel shows the
    // screened ones.
    if (m_screen) {
        m_screen(shown);
    }
    return shown;
}

void SensorReadout::RefreshReadings() {
    m_onlyOnes = true;
    m_readings.chipMissing = false; // known once every register is read
    // This read also counts toward `m_onlyOnes`, like every register of the cycle.
    const int saved = Read(HwMonitor::kBankSelectRegister);
    ReadTemperatures();
    ReadVoltages();
    ReadFans();
    m_monitor.WriteRegister(HwMonitor::kBankSelectRegister, saved);
    m_readings.chipMissing = m_onlyOnes;
}

void SensorReadout::ReadTemperatures() {
    m_monitor.SelectBank(1);
    m_readings.cpuTemp = Read(kCpuTemperature);
    m_monitor.SelectBank(0);
    m_readings.systemTemp = Read(kSystemTemperature);
    const Readings shown = Shown();
    m_panel.m_nCpuTemp = shown.cpuTemp;
    m_panel.m_nSysTemp = shown.systemTemp;
    m_panel.m_cpuTempText = NoValueText(shown, Sensor::CpuTemp);
    m_panel.m_sysTempText = NoValueText(shown, Sensor::SystemTemp);
    m_push();
}

void SensorReadout::ReadVoltages() {
    m_monitor.SelectBank(0);
    // The input offset is subtracted in volts, after the step conversion.
    m_readings.memoryVolts = VoltsOf(Read(kMemoryVoltage)) - kMemoryInputOffsetMillivolts / 1000.0;
    m_monitor.SelectBank(0);
    m_readings.cpuVolts = VoltsOf(Read(kCpuVoltage));
    // The divided +12 V reading is scaled back up in single precision.
    const float v = static_cast<float>(VoltsOf(Read(k12Voltage)));
    // Scales by (upper + lower) / lower to undo the divider on the input.
    m_readings.v12Volts = ((k12VoltDividerUpper + k12VoltDividerLower) * v) / k12VoltDividerLower;
    // Copied from the referenced value on every cycle, so a value set after construction shows up
    // at the next refresh.
    m_readings.chipsetVolts = m_chipsetVolt;
    const Readings shown = Shown();
    m_panel.m_strMemVolt = VoltageText(shown, Sensor::MemoryVolts, shown.memoryVolts);
    m_panel.m_strCpuVolt = VoltageText(shown, Sensor::CpuVolts, shown.cpuVolts);
    m_panel.m_str12V = VoltageText(shown, Sensor::V12Volts, shown.v12Volts);
    // With no chipset value the box is left empty rather than marked invalid.
    m_panel.m_strChipsetVolt = shown.chipsetVolts
                                   ? VoltageText(shown, Sensor::ChipsetVolts, *shown.chipsetVolts)
                                   : std::string();
    m_push();
}

FanReading SensorReadout::ReadFanSpeed(const hwm::FanDivisorField& fan) {
    // Both divisor registers are read again for each fan, so one call's reads cover all it needs.
    const int divisors = Read(kFanDivisors);
    const int shifts = Read(kFanDivisorShifts);
    const int divisor = g_nFanDivisors[FanDivisorCode(fan, divisors, shifts)];
    const int count = Read(fan.countRegister);
    if (count >= kFanCountStopped) {
        return {FanReading::State::Stopped, 0};
    }
    if (count == 0) {
        return {FanReading::State::NoReading, 0};
    }
    // For example, a count of 100 with a divisor of 2 gives kFanClock / 200 RPM, truncated by
    // integer division.
    return {FanReading::State::Running, kFanClock / (count * divisor)};
}

void SensorReadout::ReadFans() {
    m_monitor.SelectBank(0);
    m_readings.systemFan = ReadFanSpeed(kSystemFan);
    m_readings.cpuFan = ReadFanSpeed(kCpuFan);
    const Readings shown = Shown();
    m_panel.m_strSysFan = NoValueText(shown, Sensor::SystemFan).value_or(FanText(shown.systemFan));
    m_panel.m_strCpuFan = NoValueText(shown, Sensor::CpuFan).value_or(FanText(shown.cpuFan));
    m_push();
}
