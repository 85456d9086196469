#pragma once

#include <cmath>

#include "monitor/Readings.h"

// A sensor's value as the export writes it. Voltages are cut to the millivolt, the finest step
// any reading has, which also drops the tail of a nominal value held in single precision;
// temperatures and fan speeds are whole numbers already.
inline double ExportedValue(Sensor sensor, double value) {
    constexpr double kMillivoltsPerVolt = 1000;
    const bool isVoltage = g_sensors[SensorIndex(sensor)].type == SensorType::Voltage;
    return isVoltage ? std::round(value * kMillivoltsPerVolt) / kMillivoltsPerVolt : value;
}
