#include "monitor/Readings.h"

// Units are UTF-8 bytes: files and network output are UTF-8 whatever the program's own texts are.
const std::array<SensorInfo, kSensorCount> g_sensors = {{
    {Sensor::CpuTemp, SensorType::Temperature, "/lpc/sorvane/temperature/0", "CPU Temperature",
     "\xC2\xB0"
     "C",
     "cpu"},
    {Sensor::SystemTemp, SensorType::Temperature, "/lpc/sorvane/temperature/1",
     "System Temperature",
     "\xC2\xB0"
     "C",
     "system"},
    {Sensor::CpuVolts, SensorType::Voltage, "/lpc/sorvane/voltage/0", "CPU Voltage", "V", "cpu"},
    {Sensor::MemoryVolts, SensorType::Voltage, "/lpc/sorvane/voltage/1", "Memory Voltage", "V",
     "memory"},
    {Sensor::V12Volts, SensorType::Voltage, "/lpc/sorvane/voltage/2", "12V Voltage", "V", "12v"},
    {Sensor::ChipsetVolts, SensorType::Voltage, "/lpc/sorvane/voltage/3", "Chipset Voltage", "V",
     "chipset"},
    {Sensor::CpuFan, SensorType::Fan, "/lpc/sorvane/fan/0", "CPU Fan", "RPM", "cpu"},
    {Sensor::SystemFan, SensorType::Fan, "/lpc/sorvane/fan/1", "System Fan", "RPM", "system"},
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
