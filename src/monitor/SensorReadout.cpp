#include "monitor/SensorReadout.h"

#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "monitor/Readings.h"
#include "monitor/SensorPanel.h"

const std::array<int, 8> g_nFanDivisors = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

using namespace hwm;

constexpr int kFanCountStopped = 224;
// What a read returns where no device drives the bus.
constexpr int kEmptyBusByte = 0xFF;

constexpr double VoltsOf(int reading) {
    return (reading * kVoltageStepMillivolts) / 1000.0;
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

void SensorReadout::RefreshReadings() {
    m_onlyOnes = true;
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
    m_panel.m_nCpuTemp = m_readings.cpuTemp;
    m_panel.m_nSysTemp = m_readings.systemTemp;
    m_push();
}

void SensorReadout::ReadVoltages() {
    m_monitor.SelectBank(0);
    m_readings.memoryVolts = VoltsOf(Read(kMemoryVoltage)) - kMemoryInputOffsetMillivolts / 1000.0;
    m_monitor.SelectBank(0);
    m_readings.cpuVolts = VoltsOf(Read(kCpuVoltage));
    // The divided +12 V reading is scaled back up in single precision.
    const float v = static_cast<float>(VoltsOf(Read(k12Voltage)));
    m_readings.v12Volts = ((k12VoltDividerUpper + k12VoltDividerLower) * v) / k12VoltDividerLower;
    m_readings.chipsetVolts = m_chipsetVolt;
    m_panel.m_strMemVolt = FormatReading(Sensor::MemoryVolts, m_readings.memoryVolts);
    m_panel.m_strCpuVolt = FormatReading(Sensor::CpuVolts, m_readings.cpuVolts);
    m_panel.m_str12V = FormatReading(Sensor::V12Volts, m_readings.v12Volts);
    m_panel.m_strChipsetVolt = m_readings.chipsetVolts
                                   ? FormatReading(Sensor::ChipsetVolts, *m_readings.chipsetVolts)
                                   : std::string();
    m_push();
}

FanReading SensorReadout::ReadFanSpeed(const hwm::FanDivisorField& fan) {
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
    return {FanReading::State::Running, kFanClock / (count * divisor)};
}

void SensorReadout::ReadFans() {
    m_monitor.SelectBank(0);
    m_readings.systemFan = ReadFanSpeed(kSystemFan);
    m_readings.cpuFan = ReadFanSpeed(kCpuFan);
    m_panel.m_strSysFan = FanText(m_readings.systemFan);
    m_panel.m_strCpuFan = FanText(m_readings.cpuFan);
    m_push();
}
