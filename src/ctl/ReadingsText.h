#pragma once

#include "monitor/Readings.h"

#include <string>

// The readings as a terminal shows them (UTF-8): an aligned table, or one line per tick.
std::string ReadingsTable(const Readings& readings);
std::string ReadingsLine(const Readings& readings);
