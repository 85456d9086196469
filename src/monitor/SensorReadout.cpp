#include "monitor/SensorReadout.h"

#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "monitor/Readings.h"
#include "monitor/SensorPanel.h"

#include <cstdio>

const std::array<int, 8> g_nFanDivisors = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

using namespace hwm;

constexpr int kFanCountStopped = 224;

constexpr double VoltsOf(int reading) {
    return (reading * kVoltageStepMillivolts) / 1000.0;
}

std::string Format2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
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

void SensorReadout::RefreshReadings() {
    const int saved = m_monitor.ReadRegister(HwMonitor::kBankSelectRegister);
    ReadTemperatures();
    ReadVoltages();
    ReadFans();
    m_monitor.WriteRegister(HwMonitor::kBankSelectRegister, saved);
}

void SensorReadout::ReadTemperatures() {
    m_monitor.SelectBank(1);
    m_readings.cpuTemp = m_monitor.ReadRegister(kCpuTemperature);
    m_monitor.SelectBank(0);
    m_readings.systemTemp = m_monitor.ReadRegister(kSystemTemperature);
    m_panel.m_nCpuTemp = m_readings.cpuTemp;
    m_panel.m_nSysTemp = m_readings.systemTemp;
    m_push();
}

void SensorReadout::ReadVoltages() {
    m_monitor.SelectBank(0);
    m_readings.memoryVolts =
        VoltsOf(m_monitor.ReadRegister(kMemoryVoltage)) - kMemoryInputOffsetMillivolts / 1000.0;
    m_monitor.SelectBank(0);
    m_readings.cpuVolts = VoltsOf(m_monitor.ReadRegister(kCpuVoltage));
    // The divided +12 V reading is scaled back up in single precision.
    const float v = static_cast<float>(VoltsOf(m_monitor.ReadRegister(k12Voltage)));
    m_readings.v12Volts = ((k12VoltDividerUpper + k12VoltDividerLower) * v) / k12VoltDividerLower;
    m_readings.chipsetVolts = m_chipsetVolt;
    m_panel.m_strMemVolt = Format2(m_readings.memoryVolts);
    m_panel.m_strCpuVolt = Format2(m_readings.cpuVolts);
    m_panel.m_str12V = Format2(m_readings.v12Volts);
    m_panel.m_strChipsetVolt =
        m_readings.chipsetVolts ? Format2(*m_readings.chipsetVolts) : std::string();
    m_push();
}

FanReading SensorReadout::ReadFanSpeed(const hwm::FanDivisorField& fan) {
    const int divisors = m_monitor.ReadRegister(kFanDivisors);
    const int shifts = m_monitor.ReadRegister(kFanDivisorShifts);
    const int divisor = g_nFanDivisors[FanDivisorCode(fan, divisors, shifts)];
    const int count = m_monitor.ReadRegister(fan.countRegister);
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
