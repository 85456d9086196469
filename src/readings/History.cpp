#include "readings/History.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

namespace {

constexpr TimeMs kTicksKeptMs = 60 * 60 * 1000;
constexpr std::size_t kTickCapacity = kTicksKeptMs / kNominalTickIntervalMs;
constexpr TimeMs kBucketMs = 5 * 1000;
constexpr TimeMs kBucketsKeptMs = 24 * 60 * 60 * 1000;
constexpr std::int64_t kBucketCount = kBucketsKeptMs / kBucketMs;

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

using Summaries = std::array<RunningSummary, kSensorCount>;

// A bucket keeps a value as a 16-bit count of steps above the lowest value it can hold: steps of
// 0.01 degree, 1 mV and 1 RPM, far finer than any graph draws.
struct Quantum {
    double lowest;
    double step;
};

constexpr double kMaxCode = std::numeric_limits<std::uint16_t>::max();

constexpr Quantum AroundZero(double step) {
    return {-(kMaxCode + 1) / 2 * step, step};
}

Quantum QuantumOf(SensorType type) {
    switch (type) {
    case SensorType::Temperature:
        return AroundZero(0.01);
    case SensorType::Voltage:
        return AroundZero(0.001);
    case SensorType::Fan:
        break;
    }
    return {0, 1};
}

const std::array<Quantum, kSensorCount>& Quanta() {
    static const std::array<Quantum, kSensorCount> quanta = [] {
        std::array<Quantum, kSensorCount> byIndex{};
        for (const SensorInfo& info : g_sensors) {
            byIndex[SensorIndex(info.sensor)] = QuantumOf(info.type);
        }
        return byIndex;
    }();
    return quanta;
}

std::uint16_t Encode(double value, const Quantum& quantum) {
    const double code = std::round((value - quantum.lowest) / quantum.step);
    return static_cast<std::uint16_t>(std::clamp(code, 0.0, kMaxCode));
}

double Decode(std::uint16_t code, const Quantum& quantum) {
    return quantum.lowest + code * quantum.step;
}

std::int64_t BucketOf(TimeMs time) {
    const std::int64_t quotient = time / kBucketMs;
    return time % kBucketMs < 0 ? quotient - 1 : quotient;
}

ColumnValue ToColumnValue(const RunningSummary& summary) {
    if (summary.Empty()) {
        return {};
    }
    return {static_cast<float>(summary.Min()), static_cast<float>(summary.Mean()),
            static_cast<float>(summary.Max()), true};
}

// The columns of [from, to): column c covers [from + c * span / n, from + (c + 1) * span / n).
// Times are compared as offsets from `from` times n, which keeps the edges exact.
struct ColumnGrid {
    TimeMs from;
    TimeMs span;
    int count;

    std::int64_t Scaled(TimeMs time) const { return (time - from) * count; }
    std::int64_t ScaledStart(int column) const { return column * span; }
};

// Puts `itemCount` items, ordered by start and each `extent` long, into every column they
// overlap. `start(i)` is item i's start; `merge(i, summaries)` adds item i to a column's summaries.
template <typename Start, typename Merge>
void FillColumns(std::size_t itemCount, TimeMs extent, Start start, Merge merge,
                 const ColumnGrid& grid, HistoryQueryResult& result) {
    std::size_t first = 0;
    for (int column = 0; column < grid.count; ++column) {
        const std::int64_t columnStart = grid.ScaledStart(column);
        const std::int64_t columnEnd = grid.ScaledStart(column + 1);
        while (first < itemCount && grid.Scaled(start(first) + extent) <= columnStart) {
            ++first;
        }
        Summaries summaries;
        for (std::size_t i = first; i < itemCount && grid.Scaled(start(i)) < columnEnd; ++i) {
            merge(i, summaries);
        }
        for (int sensor = 0; sensor < kSensorCount; ++sensor) {
            result.columns[sensor][column] = ToColumnValue(summaries[sensor]);
        }
    }
}

} // namespace

History::History(TimeMs tickInterval)
    : tickInterval_(tickInterval), ticks_(kTickCapacity),
      ticksCoverFrom_(std::numeric_limits<TimeMs>::min()), buckets_(kBucketCount) {}

void History::Add(const Readings& readings) {
    if (latest_ && readings.time <= *latest_) {
        RewindTo(readings.time);
    }
    Tick tick{readings.time, {}};
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> value = ValueOf(readings, info.sensor);
        tick.values[SensorIndex(info.sensor)] = value ? static_cast<float>(*value) : kNoValue;
    }
    PushTick(tick);

    const std::int64_t bucket = BucketOf(tick.time);
    if (!latest_) {
        openBucket_ = bucket;
    } else if (bucket > openBucket_) {
        OpenBucket(bucket);
    }
    AddToOpenBucket(tick);
    latest_ = tick.time;
}

HistoryQueryResult History::Query(TimeMs from, TimeMs to, int columns) const {
    HistoryQueryResult result;
    Query(from, to, columns, result);
    return result;
}

void History::Query(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    for (std::vector<ColumnValue>& sensorColumns : result.columns) {
        sensorColumns.assign(std::max(columns, 0), ColumnValue{});
    }
    if (columns <= 0 || to <= from || !latest_) {
        return;
    }
    if (from >= ticksCoverFrom_) {
        QueryTicks(from, to, columns, result);
    } else {
        QueryBuckets(from, to, columns, result);
    }
}

std::size_t History::MemoryBytes() const {
    return sizeof(History) + ticks_.capacity() * sizeof(Tick) +
           buckets_.capacity() * sizeof(Bucket);
}

const History::Tick& History::TickAt(std::size_t index) const {
    return ticks_[(oldestTick_ + index) % ticks_.size()];
}

std::size_t History::FirstTickFrom(TimeMs time) const {
    return *std::ranges::partition_point(std::views::iota(std::size_t{0}, tickCount_),
                                         [&](std::size_t i) { return TickAt(i).time < time; });
}

void History::PushTick(const Tick& tick) {
    if (tickCount_ == ticks_.size()) {
        ticksCoverFrom_ = TickAt(0).time + tickInterval_;
        oldestTick_ = (oldestTick_ + 1) % ticks_.size();
        --tickCount_;
    }
    ticks_[(oldestTick_ + tickCount_) % ticks_.size()] = tick;
    ++tickCount_;
}

History::Bucket& History::BucketAt(std::int64_t number) {
    return buckets_[((number % kBucketCount) + kBucketCount) % kBucketCount];
}

const History::Bucket& History::BucketAt(std::int64_t number) const {
    return buckets_[((number % kBucketCount) + kBucketCount) % kBucketCount];
}

void History::ClearBuckets(std::int64_t first, std::int64_t last) {
    for (std::int64_t number = std::max(first, last - kBucketCount + 1); number <= last; ++number) {
        BucketAt(number) = {};
    }
}

void History::OpenBucket(std::int64_t number) {
    ClearBuckets(openBucket_ + 1, number);
    openBucket_ = number;
    open_ = {};
}

void History::AddToOpenBucket(const Tick& tick) {
    Bucket& bucket = BucketAt(openBucket_);
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
        if (std::isnan(tick.values[sensor])) {
            continue;
        }
        RunningSummary& summary = open_[sensor];
        summary.Add(tick.values[sensor]);
        const Quantum& quantum = Quanta()[sensor];
        bucket.min[sensor] = Encode(summary.Min(), quantum);
        bucket.mean[sensor] = Encode(summary.Mean(), quantum);
        bucket.max[sensor] = Encode(summary.Max(), quantum);
        bucket.count[sensor] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(summary.Count(), std::numeric_limits<std::uint8_t>::max()));
    }
}

void History::RewindTo(TimeMs time) {
    while (tickCount_ > 0 && TickAt(tickCount_ - 1).time >= time) {
        --tickCount_;
    }
    ticksCoverFrom_ = std::min(ticksCoverFrom_, time);

    const std::int64_t bucket = BucketOf(time);
    ClearBuckets(bucket, openBucket_);
    openBucket_ = bucket;
    open_ = {};
    for (std::size_t i = FirstTickFrom(bucket * kBucketMs); i < tickCount_; ++i) {
        AddToOpenBucket(TickAt(i));
    }
}

void History::QueryTicks(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    // The first tick whose interval reaches into the range.
    const std::size_t first = FirstTickFrom(from - tickInterval_ + 1);
    FillColumns(
        tickCount_ - first, tickInterval_, [&](std::size_t i) { return TickAt(first + i).time; },
        [&](std::size_t i, Summaries& summaries) {
            const Tick& tick = TickAt(first + i);
            for (int sensor = 0; sensor < kSensorCount; ++sensor) {
                if (!std::isnan(tick.values[sensor])) {
                    summaries[sensor].Add(tick.values[sensor]);
                }
            }
        },
        ColumnGrid{from, to - from, columns}, result);
}

void History::QueryBuckets(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    const std::int64_t first = std::max(BucketOf(from), openBucket_ - kBucketCount + 1);
    const std::int64_t last = std::min(BucketOf(to - 1), openBucket_);
    if (last < first) {
        return;
    }
    FillColumns(
        static_cast<std::size_t>(last - first + 1), kBucketMs,
        [&](std::size_t i) { return (first + static_cast<std::int64_t>(i)) * kBucketMs; },
        [&](std::size_t i, Summaries& summaries) {
            const Bucket& bucket = BucketAt(first + static_cast<std::int64_t>(i));
            for (int sensor = 0; sensor < kSensorCount; ++sensor) {
                if (bucket.count[sensor] == 0) {
                    continue;
                }
                const Quantum& quantum = Quanta()[sensor];
                summaries[sensor].Merge(Decode(bucket.min[sensor], quantum),
                                        Decode(bucket.max[sensor], quantum),
                                        Decode(bucket.mean[sensor], quantum), bucket.count[sensor]);
            }
        },
        ColumnGrid{from, to - from, columns}, result);
}
