#pragma once

#include "monitor/Readings.h"

#include <string>

// How the window program names a sensor and writes its unit: the main dialog's words, in GBK.
struct SensorText {
    std::string name; // "CPU温度"
    std::string unit; // "℃"
};

const SensorText& TextOf(Sensor sensor);

// "<value> <unit>", the value as FormatReading writes it.
std::string FormatValueWithUnit(Sensor sensor, double value);
