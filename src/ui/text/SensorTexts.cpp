#include "ui/text/SensorTexts.h"

#include <array>

namespace {

constexpr const char* kCelsius = "℃";
constexpr const char* kVolts = "V";
constexpr const char* kRpm = "转/min";

constexpr std::array<SensorText, kSensorCount> kTexts = {{
    {Sensor::CpuTemp, "CPU温度", kCelsius},
    {Sensor::SystemTemp, "系统温度", kCelsius},
    {Sensor::CpuVolts, "CPU电压", kVolts},
    {Sensor::MemoryVolts, "内存电压", kVolts},
    {Sensor::V12Volts, "+12V电压", kVolts},
    {Sensor::ChipsetVolts, "芯片组电压", kVolts},
    {Sensor::CpuFan, "CPU风扇", kRpm},
    {Sensor::SystemFan, "系统风扇", kRpm},
}};

} // namespace

const SensorText& TextOf(Sensor sensor) {
    return kTexts[SensorIndex(sensor)];
}

std::string FormatValueWithUnit(Sensor sensor, double value) {
    return FormatReading(sensor, value) + " " + std::string(TextOf(sensor).unit);
}
