#pragma once

#include "monitor/Readings.h"

#include <array>

// What one sensor can read on a running board of this family, in the unit of the chip's
// conversion (before the user's correction).
struct Plausibility {
    double low;  // a value below is no valid reading
    double high; // a value above is no valid reading
    // The largest change from the last value taken that one tick can bring; 0 for a sensor that
    // is not sampled (the chipset's nominal voltage moves only with a setting).
    double maxStep;
};

// By sensor, in the readings' order.
extern const std::array<Plausibility, kSensorCount> g_plausibility;

inline const Plausibility& PlausibilityOf(Sensor sensor) {
    return g_plausibility[SensorIndex(sensor)];
}
