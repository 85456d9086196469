#pragma once

#include "monitor/Readings.h"

// The refresh period the program ticks at, and sorvanectl's interval unless told otherwise.
constexpr TimeMs kNominalTickIntervalMs = 500;
