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
        min_ = count_ == 0 ? min : std::min(min_, min);
        max_ = count_ == 0 ? max : std::max(max_, max);
        sum_ += mean * static_cast<double>(count);
        count_ += count;
    }

    bool Empty() const { return count_ == 0; }
    std::int64_t Count() const { return count_; }
    double Min() const { return min_; }
    double Max() const { return max_; }
    double Mean() const { return sum_ / static_cast<double>(count_); }

private:
    double min_ = 0;
    double max_ = 0;
    double sum_ = 0;
    std::int64_t count_ = 0;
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
    std::array<std::optional<double>, kSensorCount> current_;
    std::array<RunningSummary, kSensorCount> summaries_;
};
