#pragma once

#include "monitor/Readings.h"

#include <string>
#include <string_view>

// How the window program names a sensor (GBK, in the main dialog's words) and writes its values.
struct SensorText {
    Sensor sensor;
    std::string_view name; // "CPU温度"
    std::string_view unit; // "℃"
    int decimals;          // as the main dialog shows the reading
};

const SensorText& TextOf(Sensor sensor);

// `value` with the sensor's decimals and `extraDecimals` more (an average shows one more).
std::string FormatValue(Sensor sensor, double value, int extraDecimals = 0);
// "<value> <unit>".
std::string FormatValueWithUnit(Sensor sensor, double value);
