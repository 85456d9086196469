#include "monitor/Readings.h"

#include <cstdio>

namespace {

constexpr std::string_view kCelsius = "\xC2\xB0"
                                      "C";
constexpr int kVoltDecimals = 2;

} // namespace

// Units are UTF-8 bytes: files and network output are UTF-8 whatever the program's own texts are.
const std::array<SensorInfo, kSensorCount> g_sensors = {{
    {Sensor::CpuTemp, SensorType::Temperature, "/lpc/sorvane/temperature/0", "CPU Temperature",
     kCelsius, "cpu", 0},
    {Sensor::SystemTemp, SensorType::Temperature, "/lpc/sorvane/temperature/1",
     "System Temperature", kCelsius, "system", 0},
    {Sensor::CpuVolts, SensorType::Voltage, "/lpc/sorvane/voltage/0", "CPU Voltage", "V", "cpu",
     kVoltDecimals},
    {Sensor::MemoryVolts, SensorType::Voltage, "/lpc/sorvane/voltage/1", "Memory Voltage", "V",
     "memory", kVoltDecimals},
    {Sensor::V12Volts, SensorType::Voltage, "/lpc/sorvane/voltage/2", "12V Voltage", "V", "12v",
     kVoltDecimals},
    {Sensor::ChipsetVolts, SensorType::Voltage, "/lpc/sorvane/voltage/3", "Chipset Voltage", "V",
     "chipset", kVoltDecimals},
    {Sensor::CpuFan, SensorType::Fan, "/lpc/sorvane/fan/0", "CPU Fan", "RPM", "cpu", 0},
    {Sensor::SystemFan, SensorType::Fan, "/lpc/sorvane/fan/1", "System Fan", "RPM", "system", 0},
}};

namespace {

std::optional<double> FanValue(const FanReading& fan) {
    switch (fan.state) {
    case FanReading::State::Running:
        return fan.rpm;
    case FanReading::State::Stopped:
        return 0.0;
    case FanReading::State::NoReading:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> ValueOf(const Readings& readings, Sensor sensor) {
    if (readings.chipMissing) {
        return std::nullopt;
    }
    switch (sensor) {
    case Sensor::CpuTemp:
        return readings.cpuTemp;
    case Sensor::SystemTemp:
        return readings.systemTemp;
    case Sensor::CpuVolts:
        return readings.cpuVolts;
    case Sensor::MemoryVolts:
        return readings.memoryVolts;
    case Sensor::V12Volts:
        return readings.v12Volts;
    case Sensor::ChipsetVolts:
        return readings.chipsetVolts;
    case Sensor::CpuFan:
        return FanValue(readings.cpuFan);
    case Sensor::SystemFan:
        return FanValue(readings.systemFan);
    }
    return std::nullopt;
}

std::string FormatReading(Sensor sensor, double value, int extraDecimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f",
                  g_sensors[SensorIndex(sensor)].decimals + extraDecimals, value);
    return text;
}
