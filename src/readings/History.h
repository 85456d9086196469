#pragma once

#include "monitor/Readings.h"
#include "monitor/TickInterval.h"
#include "readings/Statistics.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One sensor in one pixel column of a history graph: the smallest, average and largest value in
// the column's time, or a gap when there is no value for that time.
struct ColumnValue {
    float min = 0;
    float avg = 0;
    float max = 0;
    bool present = false;

    bool operator==(const ColumnValue&) const = default;
};

// Per sensor (by `SensorIndex`), one value per column, oldest column first.
struct HistoryQueryResult {
    std::array<std::vector<ColumnValue>, kSensorCount> columns;

    const std::vector<ColumnValue>& Of(Sensor sensor) const { return columns[SensorIndex(sensor)]; }
};

// A 5-second bucket of the history as kept, to carry the history over a restart: its number (its
// start time over 5 s) and, per sensor, its smallest, average and largest value in the history's
// 16-bit steps and how many ticks they sum up (0: no value).
struct HistoryBucket {
    std::int64_t number = 0;
    std::array<std::uint16_t, kSensorCount> min{};
    std::array<std::uint16_t, kSensorCount> mean{};
    std::array<std::uint16_t, kSensorCount> max{};
    std::array<std::uint8_t, kSensorCount> count{};

    bool operator==(const HistoryBucket&) const = default;
};

// The readings over time in a fixed amount of memory, allocated once: the last 7200 ticks (an
// hour at the nominal period) as read, and 5-second buckets (minimum, average, maximum per sensor)
// for the last 24 hours. A tick stands for the tick interval that starts at its time; times with no
// tick, and a sensor's unknown values, are gaps.
//
// A tick at or before the latest one (the clock was set back) drops everything from its time on,
// then goes in: the history stays ordered and never holds times the clock has yet to reach.
class History {
public:
    explicit History(TimeMs tickInterval = kNominalTickIntervalMs);

    void Add(const Readings& readings);

    // [from, to) cut into `columns` equal columns. Ranges the kept ticks cover come from the ticks;
    // others from the buckets, a bucket counting in every column it overlaps.
    HistoryQueryResult Query(TimeMs from, TimeMs to, int columns) const;
    // The same into `result`, reusing its storage: no allocation once it has held `columns`.
    void Query(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const;

    // The time of the latest tick; none before the first.
    std::optional<TimeMs> Latest() const { return m_latest; }

    std::size_t MemoryBytes() const;

    // The buckets of the last 24 hours that hold a value, oldest first, the latest tick's included.
    std::vector<HistoryBucket> Buckets() const;
    // Into a history without ticks: `buckets` as Buckets gave them (any older than 24 hours
    // before the last one left out), ending with the tick at `latest`. The next ticks go on from
    // there; the time between is a gap. Nothing happens once the history holds a tick.
    void Restore(const std::vector<HistoryBucket>& buckets, TimeMs latest);

private:
    // A sensor without a value is NaN.
    struct Tick {
        TimeMs time;
        std::array<float, kSensorCount> values;
    };
    // Values in 16-bit steps (see History.cpp); a sensor with count 0 has no value in the bucket.
    struct Bucket {
        std::array<std::uint16_t, kSensorCount> min;
        std::array<std::uint16_t, kSensorCount> mean;
        std::array<std::uint16_t, kSensorCount> max;
        std::array<std::uint8_t, kSensorCount> count;
    };

    // One column's share of the ticks, or of the buckets.
    class TickColumn;
    class BucketColumn;

    // The kept ticks, oldest first.
    const Tick& TickAt(std::size_t index) const;
    std::size_t FirstTickFrom(TimeMs time) const;
    void PushTick(const Tick& tick);

    static std::size_t BucketSlot(std::int64_t number);
    Bucket& BucketAt(std::int64_t number);
    void ClearBuckets(std::int64_t first, std::int64_t last);
    // The latest bucket is kept exact in `m_open` and stored when the next one opens.
    void OpenBucket(std::int64_t number);
    void AddToOpenBucket(const Tick& tick);
    void StoreOpenBucket();

    void RewindTo(TimeMs time);

    void QueryTicks(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const;
    void QueryBuckets(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const;

    TimeMs m_tickInterval;
    std::vector<Tick> m_ticks; // ring
    std::size_t m_oldestTick = 0;
    std::size_t m_tickCount = 0;
    TimeMs m_ticksCoverFrom;       // the ticks hold everything from this time on
    std::vector<Bucket> m_buckets; // ring, by bucket number
    std::int64_t m_openBucket = 0; // the latest tick's bucket
    std::array<RunningSummary, kSensorCount> m_open;
    std::optional<TimeMs> m_latest;
};
