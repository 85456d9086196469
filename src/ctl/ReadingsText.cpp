/*
 * Renders one Readings snapshot for the terminal, either as an aligned table of several lines or
 * as a single line. Both walk kRows in the same order and use the same ValueText. The settings'
 * labels replace the built-in row names wherever a label is given.
 */
#include "ctl/ReadingsText.h"

#include <algorithm>

namespace {

struct Row {
    const char* label;
    Sensor sensor;
};

// The row order of both the table and the line.
constexpr Row kRows[] = {
    {"CPU Temp", Sensor::CpuTemp}, {"SYS Temp", Sensor::SystemTemp},
    {"Vcore", Sensor::CpuVolts},   {"Vmem", Sensor::MemoryVolts},
    {"+12V", Sensor::V12Volts},    {"Vchipset", Sensor::ChipsetVolts},
    {"CPU Fan", Sensor::CpuFan},   {"SYS Fan", Sensor::SystemFan},
};

// Only the two fans have a FanReading with a state; every other sensor gets nullptr.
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

constexpr int kNameWidth = 10;

std::string NameOf(const Row& row, const SensorLabels& labels) {
    const std::string& label = labels[SensorIndex(row.sensor)];
    // An empty label keeps the built-in name.
    return label.empty() ? row.label : label;
}

// The value with its unit, as the dialog shows it: voltages with two decimals.
std::string ValueText(const Readings& readings, Sensor sensor) {
    const SensorInfo& info = g_sensors[SensorIndex(sensor)];
    // Checked in order: ignored, then invalid, then the fan state, then a missing value. The first
    // that applies decides the text.
    if (readings.ignored & SensorBit(sensor)) {
        return "not connected";
    }
    if (readings.invalid & SensorBit(sensor)) {
        return "no valid reading";
    }
    const FanReading* fan = FanOf(readings, sensor);
    // A fan's state is considered only when the chip answered.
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

std::string ReadingsTable(const Readings& readings, const SensorLabels& labels) {
    int width = kNameWidth;
    for (const Row& row : kRows) {
        // The width is the longest name plus 1 for the colon, and never less than 10. With the
        // built-in names the longest is "Vchipset", 8 + 1 = 9, so the width stays 10.
        width = std::max(width, static_cast<int>(NameOf(row, labels).size()) + 1);
    }
    std::string table;
    for (const Row& row : kRows) {
        std::string name = NameOf(row, labels) + ":";
        // resize pads with spaces to the width and never shortens, since the width is at least
        // every name's length plus one.
        name.resize(std::max<std::size_t>(name.size(), static_cast<std::size_t>(width)), ' ');
        table += name + " " + ValueText(readings, row.sensor) + "\n";
    }
    return table;
}

std::string ReadingsLine(const Readings& readings, const SensorLabels& labels) {
    std::string line;
    for (const Row& row : kRows) {
        if (!line.empty()) {
            // Two spaces separate the rows; there is none before the first.
            line += "  ";
        }
        line += NameOf(row, labels) + " " + ValueText(readings, row.sensor);
    }
    return line;
}
