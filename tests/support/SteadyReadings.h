#pragma once

#include "monitor/Readings.h"

// A tick of a board at rest: CPU at `cpuTemp` °C, system 30 °C, CPU 1.472 V, memory 2.56 V,
// +12 V 12.16 V, chipset 1.5 V, fans at 3000 and 2000 RPM.
Readings SteadyReadings(TimeMs time, int cpuTemp = 40);
