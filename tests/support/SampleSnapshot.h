#pragma once

#include "export/PublishedState.h"

// A snapshot as a session would publish it after some ticks: CPU 47 °C (seen 45 to 49), system
// 35 °C, CPU 1.456 V, memory 2.600 V, +12 V 12.096 V, chipset 1.237 V (a single-precision
// nominal value), CPU fan 3924 RPM, system fan stopped; the CPU temperature alarm raised, the
// other seven configured alarms not; 10 ticks read and 3 skipped with the bus busy, the first
// tick at 09:30:58.750Z and the last read at 2026-12-14T09:31:05.250Z; the thermal guard restored
// the default twice and failed once; the last voltage setting at 09:31:00.500Z; the simulated
// board, version 1.1.0.
PublishedState SampleSnapshot();

inline constexpr TimeMs kSampleLastRead = 1797240665250;
