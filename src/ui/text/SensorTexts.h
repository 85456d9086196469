#pragma once

#include "monitor/Readings.h"

#include <string>
#include <string_view>

// How the window program names a sensor (GBK, in the main dialog's words) and writes its values.
struct SensorText {
    Sensor sensor;
    std::string_view name; // "CPU温度"
    std::string_view unit; // "℃"
};

const SensorText& TextOf(Sensor sensor);

// "<value> <unit>", the value as FormatReading writes it.
std::string FormatValueWithUnit(Sensor sensor, double value);
