#pragma once

#include "monitor/Readings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

// The smallest, largest and mean value of a run of values.
class RunningSummary {
public:
    void Add(double value) { Merge(value, value, value, 1); }

    // Takes in a run of `count` values summarised by its smallest, largest and mean value.
    void Merge(double min, double max, double mean, std::int64_t count) {
        m_min = m_count == 0 ? min : std::min(m_min, min);
        m_max = m_count == 0 ? max : std::max(m_max, max);
        m_sum += mean * static_cast<double>(count);
        m_count += count;
    }

    bool Empty() const { return m_count == 0; }
    std::int64_t Count() const { return m_count; }
    double Min() const { return m_min; }
    double Max() const { return m_max; }
    double Mean() const { return m_sum / static_cast<double>(m_count); }

private:
    double m_min = 0;
    double m_max = 0;
    double m_sum = 0;
    std::int64_t m_count = 0;
};

// One sensor's value now, and its minimum, maximum and average since the start or the last reset.
// Each is empty while there is no value for it.
struct SensorStatistics {
    std::optional<double> current;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> average;

    bool operator==(const SensorStatistics&) const = default;
};

// The statistics of every sensor, fed one snapshot per tick; nothing is allocated per tick. A
// stopped fan counts as 0 RPM; a fan with no valid reading and an unknown chipset value leave the
// minimum, maximum and average as they were and make the current value empty.
class Statistics {
public:
    void Add(const Readings& readings);

    // Starts the minimum, maximum and average afresh; the current values stay.
    void Reset();

    SensorStatistics Of(Sensor sensor) const;

private:
    std::array<std::optional<double>, kSensorCount> m_current;
    std::array<RunningSummary, kSensorCount> m_summaries;
};
