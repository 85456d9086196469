/*
 * Keeps sensor readings in two fixed rings and answers graph queries from them: whole ticks for
 * the recent past and 5-second buckets of 16-bit steps for the last day. Add rewinds on a
 * backwards clock, pushes the tick, and folds it into the open bucket, which stays an exact
 * RunningSummary until a later bucket opens and StoreOpenBucket encodes it into the ring. Query
 * reads either the ticks or the buckets for a whole range, never a mix, feeding FillColumns
 * through TickColumn or BucketColumn. Buckets and Restore carry the bucket ring over a restart,
 * the open bucket passing through the ring's encoding.
 */
#include "readings/History.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

namespace {

constexpr TimeMs kTicksKeptMs = 60 * 60 * 1000;
// Sized for an hour at the nominal interval; a shorter real interval covers less time, and
// PushTick moves m_ticksCoverFrom to match.
constexpr std::size_t kTickCapacity = kTicksKeptMs / kNominalTickIntervalMs;
constexpr TimeMs kBucketMs = 5 * 1000;
constexpr TimeMs kBucketsKeptMs = 24 * 60 * 60 * 1000;
// 17280 buckets; a bucket's slot is its number modulo this count, so numbers a day apart share a
// slot.
constexpr std::int64_t kBucketCount = kBucketsKeptMs / kBucketMs;

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

using Summaries = std::array<RunningSummary, kSensorCount>;

// A bucket keeps a value as a 16-bit count of steps above the lowest value it can hold: steps of
// 0.01 degree, 1 mV and 1 RPM, far finer than any graph draws.
struct Quantum {
    double lowest;
    double step;
    double stepsPerUnit;
};

using Steps = std::uint16_t;
constexpr double kMostSteps = std::numeric_limits<Steps>::max();

constexpr Quantum AroundZero(double step) {
    // lowest is -32768 steps, so the 65536 steps run from -32768 × step to 32767 × step: for 0.01
    // degree, -327.68 to 327.67.
    return {-(kMostSteps + 1) / 2 * step, step, 1 / step};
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
    // Fan speeds start at 0 in 1 RPM steps, so 0 to 65535 RPM.
    return {0, 1, 1};
}

const std::array<Quantum, kSensorCount>& Quanta() {
    // Built on first use, indexed by SensorIndex so a sensor's position in a bucket picks its
    // quantum.
    static const std::array<Quantum, kSensorCount> quanta = [] {
        std::array<Quantum, kSensorCount> byIndex{};
        for (const SensorInfo& info : g_sensors) {
            byIndex[SensorIndex(info.sensor)] = QuantumOf(info.type);
        }
        return byIndex;
    }();
    return quanta;
}

Steps Encode(double value, const Quantum& quantum) {
    // Values outside the range clamp to the end steps. Example: 45.3 degrees gives (45.3 + 327.68)
    // × 100 = 37298 steps, decoded as 45.30.
    const double steps =
        std::clamp((value - quantum.lowest) * quantum.stepsPerUnit, 0.0, kMostSteps);
    return static_cast<Steps>(steps + 0.5); // rounded to the nearest step
}

// Takes steps as a double so a weighted mean of steps decodes without first rounding to a whole
// step.
double Decode(double steps, const Quantum& quantum) {
    return quantum.lowest + steps * quantum.step;
}

// A ring's slot `position` slots past its start, for a position less than twice its size.
std::size_t Wrapped(std::size_t position, std::size_t size) {
    return position < size ? position : position - size;
}

std::int64_t BucketOf(TimeMs time) {
    const std::int64_t quotient = time / kBucketMs;
    // Integer division truncates toward zero; this floors instead, so -1 ms falls in bucket -1,
    // not 0.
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

    // Column c holds time t when c × span ≤ (t − from) × n < (c + 1) × span. Example: from 0, span
    // 10000, n 3: t 5000 scales to 15000, within column 1's [10000, 20000).
    std::int64_t Scaled(TimeMs time) const { return (time - from) * count; }
    std::int64_t ScaledStart(int column) const { return column * span; }
};

// Puts `itemCount` items, ordered by start and each `extent` long, into every column they
// overlap. `column` gives item i's start (`Start(i)`), gathers items (`Clear()`, `Add(i)`) and
// gives a sensor's value of what it gathered (`Value(sensor)`).
template <typename Column>
void FillColumns(std::size_t itemCount, TimeMs extent, Column& column, const ColumnGrid& grid,
                 HistoryQueryResult& result) {
    std::size_t first = 0;
    for (int index = 0; index < grid.count; ++index) {
        const std::int64_t columnStart = grid.ScaledStart(index);
        const std::int64_t columnEnd = grid.ScaledStart(index + 1);
        // Columns only move forward, so `first` never goes back: an item ending at or before this
        // column's start is behind every later column too. An item starting before `from` still
        // counts in column 0 while its end passes `from`.
        while (first < itemCount && grid.Scaled(column.Start(first) + extent) <= columnStart) {
            ++first;
        }
        column.Clear();
        // Items are ordered by start, so the first one starting at or after the column's end stops
        // the scan; an item spanning several columns is added to each.
        for (std::size_t i = first; i < itemCount && grid.Scaled(column.Start(i)) < columnEnd;
             ++i) {
            column.Add(i);
        }
        for (int sensor = 0; sensor < kSensorCount; ++sensor) {
            result.columns[sensor][index] = column.Value(sensor);
        }
    }
}

} // namespace

class History::TickColumn {
public:
    TickColumn(const History& history, std::size_t first) : m_history(history), m_first(first) {}

    TimeMs Start(std::size_t i) const { return m_history.TickAt(m_first + i).time; }

    void Clear() { m_summaries = {}; }

    void Add(std::size_t i) {
        const Tick& tick = m_history.TickAt(m_first + i);
        for (int sensor = 0; sensor < kSensorCount; ++sensor) {
            // NaN marks no value; skipping it leaves a sensor's column a gap when none of its
            // ticks has one.
            if (!std::isnan(tick.values[sensor])) {
                m_summaries[sensor].Add(tick.values[sensor]);
            }
        }
    }

    ColumnValue Value(int sensor) const { return ToColumnValue(m_summaries[sensor]); }

private:
    const History& m_history;
    std::size_t m_first;
    Summaries m_summaries;
};

// Stored buckets are combined in steps, decoded once per column; the open bucket is exact.
class History::BucketColumn {
public:
    BucketColumn(const History& history, std::int64_t first)
        : m_history(history), m_first(first), m_firstSlot(BucketSlot(first)) {}

    TimeMs Start(std::size_t i) const { return Number(i) * kBucketMs; }

    void Clear() {
        m_stored = {};
        m_hasOpen = false;
    }

    void Add(std::size_t i) {
        const std::int64_t number = Number(i);
        // The open bucket is not in the ring yet; Value merges its exact summary instead.
        if (number == m_history.m_openBucket) {
            m_hasOpen = true;
            return;
        }
        // The buckets from m_first have consecutive numbers and are at most the ring's size in
        // number, so m_firstSlot + i stays under twice the size as Wrapped needs.
        const Bucket& bucket =
            m_history.m_buckets[Wrapped(m_firstSlot + i, m_history.m_buckets.size())];
        for (int sensor = 0; sensor < kSensorCount; ++sensor) {
            if (bucket.count[sensor] != 0) {
                m_stored[sensor].Add(bucket, sensor);
            }
        }
    }

    ColumnValue Value(int sensor) const {
        RunningSummary summary;
        const StoredSteps& stored = m_stored[sensor];
        if (stored.count != 0) {
            const Quantum& quantum = Quanta()[sensor];
            // Decoding is linear, so the count-weighted mean of steps decoded once equals the
            // weighted mean of the decoded means; min and max decode the same way since steps grow
            // with the value.
            const double meanSteps =
                static_cast<double>(stored.weightedMeanSum) / static_cast<double>(stored.count);
            summary.Merge(Decode(stored.min, quantum), Decode(stored.max, quantum),
                          Decode(meanSteps, quantum), stored.count);
        }
        const RunningSummary& open = m_history.m_open[sensor];
        if (m_hasOpen && !open.Empty()) {
            summary.Merge(open.Min(), open.Max(), open.Mean(), open.Count());
        }
        return ToColumnValue(summary);
    }

private:
    struct StoredSteps {
        Steps min = std::numeric_limits<Steps>::max();
        Steps max = 0;
        std::int64_t weightedMeanSum = 0;
        std::int64_t count = 0;

        void Add(const Bucket& bucket, int sensor) {
            min = std::min(min, bucket.min[sensor]);
            max = std::max(max, bucket.max[sensor]);
            // Weighted by tick count so a fuller bucket counts more; int64 holds the sum of a
            // whole day's buckets.
            weightedMeanSum += std::int64_t{bucket.mean[sensor]} * bucket.count[sensor];
            count += bucket.count[sensor];
        }
    };

    std::int64_t Number(std::size_t i) const { return m_first + static_cast<std::int64_t>(i); }

    const History& m_history;
    std::int64_t m_first;
    std::size_t m_firstSlot;
    std::array<StoredSteps, kSensorCount> m_stored;
    bool m_hasOpen = false;
};

History::History(TimeMs tickInterval)
    : m_tickInterval(tickInterval), m_ticks(kTickCapacity),
      m_ticksCoverFrom(std::numeric_limits<TimeMs>::min()), m_buckets(kBucketCount) {}

void History::Add(const Readings& readings) {
    if (m_latest && readings.time <= *m_latest) {
        RewindTo(readings.time);
    }
    Tick tick{readings.time, {}};
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> value = ValueOf(readings, info.sensor);
        tick.values[SensorIndex(info.sensor)] = value ? static_cast<float>(*value) : kNoValue;
    }
    PushTick(tick);

    const std::int64_t bucket = BucketOf(tick.time);
    // The first tick opens its bucket without storing anything; a later bucket stores the open one
    // first. After RewindTo the open bucket is this tick's own, so the tick's bucket is never
    // behind it.
    if (!m_latest) {
        m_openBucket = bucket;
    } else if (bucket > m_openBucket) {
        OpenBucket(bucket);
    }
    AddToOpenBucket(tick);
    m_latest = tick.time;
}

HistoryQueryResult History::Query(TimeMs from, TimeMs to, int columns) const {
    HistoryQueryResult result;
    Query(from, to, columns, result);
    return result;
}

void History::Query(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    for (std::vector<ColumnValue>& sensorColumns : result.columns) {
        // Every column starts as a gap, so an early return or a column nothing falls into reads as
        // no data.
        sensorColumns.assign(std::max(columns, 0), ColumnValue{});
    }
    if (columns <= 0 || to <= from || !m_latest) {
        return;
    }
    // Only a range starting where the ticks hold everything reads the ticks; a range reaching
    // further back reads all of it from the buckets.
    if (from >= m_ticksCoverFrom) {
        QueryTicks(from, to, columns, result);
    } else {
        QueryBuckets(from, to, columns, result);
    }
}

std::size_t History::MemoryBytes() const {
    return sizeof(History) + m_ticks.capacity() * sizeof(Tick) +
           m_buckets.capacity() * sizeof(Bucket);
}

const History::Tick& History::TickAt(std::size_t index) const {
    return m_ticks[Wrapped(m_oldestTick + index, m_ticks.size())];
}

std::size_t History::FirstTickFrom(TimeMs time) const {
    // Ticks are ordered by time, so a binary search over their indices finds the first at or after
    // `time`, or m_tickCount when there is none.
    return *std::ranges::partition_point(std::views::iota(std::size_t{0}, m_tickCount),
                                         [&](std::size_t i) { return TickAt(i).time < time; });
}

void History::PushTick(const Tick& tick) {
    if (m_tickCount == m_ticks.size()) {
        // The dropped tick stood for [its time, its time + interval), so the kept ticks now hold
        // everything from that end on.
        m_ticksCoverFrom = TickAt(0).time + m_tickInterval;
        m_oldestTick = Wrapped(m_oldestTick + 1, m_ticks.size());
        --m_tickCount;
    }
    m_ticks[Wrapped(m_oldestTick + m_tickCount, m_ticks.size())] = tick;
    ++m_tickCount;
}

std::size_t History::BucketSlot(std::int64_t number) {
    // Adding kBucketCount after the remainder keeps negative numbers in range: -1 maps to slot
    // 17279.
    return static_cast<std::size_t>(((number % kBucketCount) + kBucketCount) % kBucketCount);
}

History::Bucket& History::BucketAt(std::int64_t number) {
    return m_buckets[BucketSlot(number)];
}

void History::ClearBuckets(std::int64_t first, std::int64_t last) {
    // Clears at most one ring's worth: after a gap of a day or more each slot is cleared once
    // instead of looping over the whole gap.
    for (std::int64_t number = std::max(first, last - kBucketCount + 1); number <= last; ++number) {
        BucketAt(number) = {};
    }
}

void History::OpenBucket(std::int64_t number) {
    // Storing before clearing matters when the new bucket is a day or more past the old one: the
    // clear then wipes every slot, the just-stored one too, as it is older than the ring keeps.
    StoreOpenBucket();
    ClearBuckets(m_openBucket + 1, number);
    m_openBucket = number;
    m_open = {};
}

void History::AddToOpenBucket(const Tick& tick) {
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
        if (!std::isnan(tick.values[sensor])) {
            m_open[sensor].Add(tick.values[sensor]);
        }
    }
}

void History::StoreOpenBucket() {
    Bucket& bucket = BucketAt(m_openBucket);
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
        const RunningSummary& summary = m_open[sensor];
        // A sensor with no value keeps the count 0 its slot got when cleared, which marks no
        // value.
        if (summary.Empty()) {
            continue;
        }
        const Quantum& quantum = Quanta()[sensor];
        bucket.min[sensor] = Encode(summary.Min(), quantum);
        bucket.mean[sensor] = Encode(summary.Mean(), quantum);
        bucket.max[sensor] = Encode(summary.Max(), quantum);
        // A bucket of more than 255 ticks stores 255, so its weight in combined columns tops out
        // there.
        bucket.count[sensor] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(summary.Count(), std::numeric_limits<std::uint8_t>::max()));
    }
}

void History::RewindTo(TimeMs time) {
    while (m_tickCount > 0 && TickAt(m_tickCount - 1).time >= time) {
        --m_tickCount;
    }
    // When the rewind goes back behind what the ticks held, only ticks still to come fall from
    // `time` on, so the ticks cover from there.
    m_ticksCoverFrom = std::min(m_ticksCoverFrom, time);

    const std::int64_t bucket = BucketOf(time);
    ClearBuckets(bucket, m_openBucket);
    m_openBucket = bucket;
    m_open = {};
    // The kept ticks of `time`'s bucket from before `time` rebuild its open summary; any part of
    // that bucket already gone from the tick ring is not rebuilt.
    for (std::size_t i = FirstTickFrom(bucket * kBucketMs); i < m_tickCount; ++i) {
        AddToOpenBucket(TickAt(i));
    }
}

// A tick counts when its time plus the interval passes `from`; with a 500 ms interval and from at
// 10000, ticks from 9501 on count, so one at 9600, standing for up to 10100, goes into column 0.
void History::QueryTicks(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    // From the first tick whose interval reaches into the range.
    const std::size_t first = FirstTickFrom(from - m_tickInterval + 1);
    TickColumn column(*this, first);
    FillColumns(m_tickCount - first, m_tickInterval, column, ColumnGrid{from, to - from, columns},
                result);
}

void History::QueryBuckets(TimeMs from, TimeMs to, int columns, HistoryQueryResult& result) const {
    // The start is bounded by the oldest bucket the ring holds; `to` is exclusive, so the last is
    // to − 1's bucket, never past the open one.
    const std::int64_t first = std::max(BucketOf(from), m_openBucket - kBucketCount + 1);
    const std::int64_t last = std::min(BucketOf(to - 1), m_openBucket);
    // The range lies wholly before the kept buckets or after the latest tick; every column stays a
    // gap.
    if (last < first) {
        return;
    }
    BucketColumn column(*this, first);
    FillColumns(static_cast<std::size_t>(last - first + 1), kBucketMs, column,
                ColumnGrid{from, to - from, columns}, result);
}

std::vector<HistoryBucket> History::Buckets() const {
    std::vector<HistoryBucket> buckets;
    if (!m_latest) {
        return buckets;
    }
    // The copy takes the open bucket's encoding so the latest tick's bucket is included while this
    // history is left as it was.
    History copy = *this;
    copy.StoreOpenBucket();
    for (std::int64_t number = m_openBucket - kBucketCount + 1; number <= m_openBucket; ++number) {
        const Bucket& bucket = copy.BucketAt(number);
        if (std::ranges::any_of(bucket.count, [](std::uint8_t count) { return count != 0; })) {
            buckets.push_back({number, bucket.min, bucket.mean, bucket.max, bucket.count});
        }
    }
    return buckets;
}

void History::Restore(const std::vector<HistoryBucket>& buckets, TimeMs latest) {
    // Only a history that has taken neither a tick nor a restore takes one; an empty list leaves
    // it as new.
    if (m_latest || buckets.empty()) {
        return;
    }
    const std::int64_t last = BucketOf(latest);
    for (const HistoryBucket& kept : buckets) {
        // Only buckets within the day ending at `latest` fit the ring without two numbers sharing
        // a slot.
        if (kept.number > last - kBucketCount && kept.number <= last) {
            BucketAt(kept.number) = {kept.min, kept.mean, kept.max, kept.count};
        }
    }
    // The latest bucket is open again, exact as far as its steps go.
    m_openBucket = last;
    Bucket& open = BucketAt(last);
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
        if (open.count[sensor] != 0) {
            const Quantum& quantum = Quanta()[sensor];
            m_open[sensor].Merge(Decode(open.min[sensor], quantum),
                                 Decode(open.max[sensor], quantum),
                                 Decode(open.mean[sensor], quantum), open.count[sensor]);
        }
    }
    // The open bucket lives in m_open; its slot is emptied now and filled again when the next
    // bucket opens.
    open = {};
    m_latest = latest;
    // No ticks are held, so a query reaching back before the next tick's time reads the buckets.
    m_ticksCoverFrom = latest + m_tickInterval;
}
