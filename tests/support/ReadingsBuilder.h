/*
 * Builds a test's Readings by starting from SteadyReadings at the given time and overwriting only
 * the fields a test names. Each setter returns the builder so calls chain, and the conversion to
 * Readings hands out a copy of the accumulated values.
 */
#pragma once

#include "monitor/Readings.h"
#include "support/SteadyReadings.h"

#include <optional>

// A tick's readings for a test: a board at rest (SteadyReadings) with the values the test names.
class ReadingsBuilder {
public:
    explicit ReadingsBuilder(TimeMs time = 0) : m_readings(SteadyReadings(time)) {}

    ReadingsBuilder& CpuTemp(int celsius) {
        m_readings.cpuTemp = celsius;
        return *this;
    }
    ReadingsBuilder& SystemTemp(int celsius) {
        m_readings.systemTemp = celsius;
        return *this;
    }
    ReadingsBuilder& CpuVolts(double volts) {
        m_readings.cpuVolts = volts;
        return *this;
    }
    ReadingsBuilder& MemoryVolts(double volts) {
        m_readings.memoryVolts = volts;
        return *this;
    }
    ReadingsBuilder& V12Volts(double volts) {
        m_readings.v12Volts = volts;
        return *this;
    }
    ReadingsBuilder& ChipsetVolts(std::optional<double> volts) {
        m_readings.chipsetVolts = volts;
        return *this;
    }
    ReadingsBuilder& CpuFan(FanReading fan) {
        m_readings.cpuFan = fan;
        return *this;
    }
    ReadingsBuilder& SystemFan(FanReading fan) {
        m_readings.systemFan = fan;
        return *this;
    }
    // Every register read 0xFF: the CPU temperature's byte too.
    ReadingsBuilder& ChipMissing() {
        m_readings.chipMissing = true;
        // Overwrites the steady 40 °C so the reading matches chipMissing; calling CpuTemp after
        // ChipMissing would undo this, so order matters.
        m_readings.cpuTemp = 0xFF;
        return *this;
    }

    operator Readings() const { return m_readings; }

private:
    Readings m_readings;
};
