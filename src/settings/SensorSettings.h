#pragma once

#include <array>
#include <string>
#include <string_view>

// What the user says of one sensor on their board: a name of its own, a correction of the value
// read, whether a sudden jump waits for the next tick's confirmation, or that nothing is
// connected to it.
struct SensorSettings {
    std::string label; // UTF-8; empty keeps the program's own name
    double offset = 0; // added after `scale`, in the sensor's unit
    double scale = 1;
    bool spikeCheck = true;
    bool ignore = false;

    bool operator==(const SensorSettings&) const = default;
};

// One per sensor, as the settings file names them, in the readings' sensor order.
inline constexpr std::array<std::string_view, 8> kSensorSettingsKeys = {
    "cpu_temp", "system_temp",   "cpu_volts", "memory_volts",
    "v12",      "chipset_volts", "cpu_fan",   "system_fan"};

using SensorSettingsList = std::array<SensorSettings, kSensorSettingsKeys.size()>;
