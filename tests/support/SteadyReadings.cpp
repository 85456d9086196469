/*
 * Fills every field with fixed values for a board at rest, so that only the time and the CPU
 * temperature vary between calls.
 */
#include "support/SteadyReadings.h"

Readings SteadyReadings(TimeMs time, int cpuTemp) {
    Readings readings;
    readings.time = time;
    readings.cpuTemp = cpuTemp;
    readings.systemTemp = 30;
    readings.cpuVolts = 1.472;
    readings.memoryVolts = 2.56;
    readings.v12Volts = 12.16;
    readings.chipsetVolts = 1.5;
    readings.cpuFan = {FanReading::State::Running, 3000};
    readings.systemFan = {FanReading::State::Running, 2000};
    return readings;
}
