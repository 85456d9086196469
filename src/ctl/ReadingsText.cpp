#include "ctl/ReadingsText.h"

#include <cstdio>

namespace {

struct Row {
    const char* label;
    Sensor sensor;
};

constexpr Row kRows[] = {
    {"CPU Temp", Sensor::CpuTemp}, {"SYS Temp", Sensor::SystemTemp},
    {"Vcore", Sensor::CpuVolts},   {"Vmem", Sensor::MemoryVolts},
    {"+12V", Sensor::V12Volts},    {"Vchipset", Sensor::ChipsetVolts},
    {"CPU Fan", Sensor::CpuFan},   {"SYS Fan", Sensor::SystemFan},
};

const FanReading* FanOf(const Readings& readings, Sensor sensor) {
    switch (sensor) {
    case Sensor::CpuFan:
        return &readings.cpuFan;
    case Sensor::SystemFan:
        return &readings.systemFan;
    default:
        return nullptr;
    }
}

// The value with its unit, as the dialog shows it: voltages with two decimals.
std::string ValueText(const Readings& readings, Sensor sensor) {
    const SensorInfo& info = g_sensors[SensorIndex(sensor)];
    const FanReading* fan = FanOf(readings, sensor);
    if (fan != nullptr && !readings.chipMissing) {
        if (fan->state == FanReading::State::Stopped) {
            return "stopped";
        }
        if (fan->state == FanReading::State::NoReading) {
            return "no valid reading";
        }
    }
    const auto value = ValueOf(readings, sensor);
    if (!value) {
        return "unknown";
    }
    return FormatReading(sensor, *value) + " " + std::string(info.unit);
}

} // namespace

std::string ReadingsTable(const Readings& readings) {
    std::string table;
    for (const Row& row : kRows) {
        char line[64];
        std::snprintf(line, sizeof line, "%-10s %s\n", (std::string(row.label) + ":").c_str(),
                      ValueText(readings, row.sensor).c_str());
        table += line;
    }
    return table;
}

std::string ReadingsLine(const Readings& readings) {
    std::string line;
    for (const Row& row : kRows) {
        if (!line.empty()) {
            line += "  ";
        }
        line += std::string(row.label) + " " + ValueText(readings, row.sensor);
    }
    return line;
}
