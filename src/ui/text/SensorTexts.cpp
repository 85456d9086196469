#include "ui/text/SensorTexts.h"

#include <array>
#include <cstdio>

namespace {

constexpr const char* kCelsius = "℃";
constexpr const char* kVolts = "V";
constexpr const char* kRpm = "转/min";

constexpr std::array<SensorText, kSensorCount> kTexts = {{
    {Sensor::CpuTemp, "CPU温度", kCelsius, 0},
    {Sensor::SystemTemp, "系统温度", kCelsius, 0},
    {Sensor::CpuVolts, "CPU电压", kVolts, 2},
    {Sensor::MemoryVolts, "内存电压", kVolts, 2},
    {Sensor::V12Volts, "+12V电压", kVolts, 2},
    {Sensor::ChipsetVolts, "芯片组电压", kVolts, 2},
    {Sensor::CpuFan, "CPU风扇", kRpm, 0},
    {Sensor::SystemFan, "系统风扇", kRpm, 0},
}};

} // namespace

const SensorText& TextOf(Sensor sensor) {
    return kTexts[SensorIndex(sensor)];
}

std::string FormatValue(Sensor sensor, double value, int extraDecimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", TextOf(sensor).decimals + extraDecimals, value);
    return text;
}

std::string FormatValueWithUnit(Sensor sensor, double value) {
    return FormatValue(sensor, value) + " " + std::string(TextOf(sensor).unit);
}
