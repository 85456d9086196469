/*
 * Holds the fixed table of the eight sensors, indexed by `SensorIndex`, and turns one tick's
 * `Readings` into a sensor's number or its display text. `ValueOf` yields no number when the chip
 * was missing or the sensor's bit is set in `invalid` or `ignored`; otherwise it picks the field,
 * mapping fan states through `FanValue`. `FormatReading` prints a number with the decimals the
 * table gives that sensor.
 */
#include "monitor/Readings.h"

#include <cstdio>

namespace {

constexpr std::string_view kCelsius = "\xC2\xB0"
                                      "C";
constexpr std::u8string_view kChineseCelsius = u8"℃";
constexpr std::u8string_view kChineseRpm = u8"转/min";
// Decimals for every voltage row of the table; the other rows show whole numbers.
constexpr int kVoltDecimals = 2;

} // namespace

// Units are UTF-8 bytes: files and network output are UTF-8 whatever the program's own texts are.
const std::array<SensorInfo, kSensorCount> g_sensors = {{
    {Sensor::CpuTemp, SensorType::Temperature, "/lpc/sorvane/temperature/0", "CPU Temperature",
     kCelsius, "cpu", 0, u8"CPU temperature", u8"CPU温度", kChineseCelsius},
    {Sensor::SystemTemp, SensorType::Temperature, "/lpc/sorvane/temperature/1",
     "System Temperature", kCelsius, "system", 0, u8"System temperature", u8"系统温度",
     kChineseCelsius},
    {Sensor::CpuVolts, SensorType::Voltage, "/lpc/sorvane/voltage/0", "CPU Voltage", "V", "cpu",
     kVoltDecimals, u8"CPU voltage", u8"CPU电压", u8"V"},
    {Sensor::MemoryVolts, SensorType::Voltage, "/lpc/sorvane/voltage/1", "Memory Voltage", "V",
     "memory", kVoltDecimals, u8"Memory voltage", u8"内存电压", u8"V"},
    {Sensor::V12Volts, SensorType::Voltage, "/lpc/sorvane/voltage/2", "12V Voltage", "V", "12v",
     kVoltDecimals, u8"+12 V", u8"+12伏电压", u8"V"},
    {Sensor::ChipsetVolts, SensorType::Voltage, "/lpc/sorvane/voltage/3", "Chipset Voltage", "V",
     "chipset", kVoltDecimals, u8"Chipset voltage", u8"芯片组电压", u8"V"},
    {Sensor::CpuFan, SensorType::Fan, "/lpc/sorvane/fan/0", "CPU Fan", "RPM", "cpu", 0, u8"CPU fan",
     u8"CPU风扇转速", kChineseRpm},
    {Sensor::SystemFan, SensorType::Fan, "/lpc/sorvane/fan/1", "System Fan", "RPM", "system", 0,
     u8"System fan", u8"系统风扇转速", kChineseRpm},
}};

namespace {

// A stopped fan counts as 0 RPM so that it still has a number; only a fan with no reading has
// none.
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
    // One mask test covers both bit sets: the CPU fan, index 6, has bit 0x40, and that bit set in
    // either `invalid` or `ignored` hides its value.
    if (readings.chipMissing || ((readings.invalid | readings.ignored) & SensorBit(sensor))) {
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
        // Stays empty while the chipset value is unknown, since the field is itself optional.
        return readings.chipsetVolts;
    case Sensor::CpuFan:
        return FanValue(readings.cpuFan);
    case Sensor::SystemFan:
        return FanValue(readings.systemFan);
    }
    // Reached only for a value outside the enum's named sensors.
    return std::nullopt;
}

std::string FormatReading(Sensor sensor, double value, int extraDecimals) {
    char text[32];
    // The precision is the table's decimals plus `extraDecimals`: a voltage with one extra decimal
    // prints 1.5 as "1.500".
    std::snprintf(text, sizeof text, "%.*f",
                  g_sensors[SensorIndex(sensor)].decimals + extraDecimals, value);
    return text;
}
