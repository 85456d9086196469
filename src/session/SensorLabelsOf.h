#pragma once

#include "monitor/Readings.h"
#include "settings/Settings.h"

// The names the user gave the sensors in `settings`.
SensorLabels SensorLabelsOf(const Settings& settings);
