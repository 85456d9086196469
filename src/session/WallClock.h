#pragma once

#include "monitor/Readings.h"

// The time of day as readings carry it: milliseconds since 1970-01-01 00:00 UTC.
TimeMs WallClockNow();
