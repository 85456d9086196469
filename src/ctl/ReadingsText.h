#pragma once

#include "monitor/Readings.h"

#include <string>

// The readings as a terminal shows them (UTF-8): an aligned table, or one line per tick. A sensor
// the user named goes by that name.
std::string ReadingsTable(const Readings& readings, const SensorLabels& labels = {});
std::string ReadingsLine(const Readings& readings, const SensorLabels& labels = {});
