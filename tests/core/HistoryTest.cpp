/*
 * Tests History, which takes one Readings per tick through Add and answers Query(from, to, count)
 * with count columns per sensor, each holding present, min, avg and max. The scenarios cover ticks
 * within the last hour and the 5 s buckets left for older times within the last day, a clock set
 * back, readings without a value, and degenerate queries. A shared 25-hour history checks windows
 * ending at its latest tick, a fixed memory size and storage reuse. An allocation count checks
 * that Add takes no heap memory.
 */
#include "readings/History.h"
#include "support/AllocationCount.h"
#include "support/SteadyReadings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr TimeMs kTickMs = 500;
constexpr TimeMs kSecondMs = 1000;
constexpr TimeMs kMinuteMs = 60 * kSecondMs;
constexpr TimeMs kHourMs = 60 * kMinuteMs;
constexpr TimeMs kDayMs = 24 * kHourMs;
// Bucketed values come back in steps of 0.01 degree; the test values sit on those steps.
constexpr double kTolerance = 1e-3;

struct Expected {
    bool present;
    double min, avg, max;
};
// kGap's values are not compared, since ExpectColumns checks min, avg and max only where a column
// is expected present.
const Expected kGap{false, 0, 0, 0};
Expected Value(double value) {
    return {true, value, value, value};
}
Expected Spread(double min, double avg, double max) {
    return {true, min, avg, max};
}

void ExpectColumns(const std::vector<ColumnValue>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t column = 0; column < expected.size(); ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        EXPECT_EQ(actual[column].present, expected[column].present);
        if (expected[column].present) {
            EXPECT_NEAR(actual[column].min, expected[column].min, kTolerance);
            EXPECT_NEAR(actual[column].avg, expected[column].avg, kTolerance);
            EXPECT_NEAR(actual[column].max, expected[column].max, kTolerance);
        }
    }
}

// Ticks every 500 ms in [first, end), all with one CPU temperature.
struct TickRun {
    TimeMs first;
    TimeMs end;
    int cpuTemp;
};

// Runs are added in order, so a run starting before the previous one ended sets the clock back.
void AddRuns(History& history, const std::vector<TickRun>& runs) {
    for (const TickRun& run : runs) {
        for (TimeMs time = run.first; time < run.end; time += kTickMs) {
            history.Add(SteadyReadings(time, run.cpuTemp));
        }
    }
}

// The same runs followed, a minute later, by more than an hour of ticks, which leaves the runs to
// the 5 s buckets.
std::vector<TickRun> AnHourLater(std::vector<TickRun> runs) {
    // For edges, which end at 10000, the new run goes from 70000 to 70000 + 61 minutes, leaving
    // the earlier runs more than an hour behind its last tick.
    const TimeMs start = runs.back().end + kMinuteMs;
    runs.push_back({start, start + kHourMs + kMinuteMs, 99});
    return runs;
}

// [from, to) in `columns` columns.
struct Columns {
    TimeMs from, to;
    int count;
};

struct Scenario {
    std::string name;
    std::vector<TickRun> runs;
    Columns query;
    std::vector<Expected> cpuTemp;
};

void Check(const std::vector<Scenario>& scenarios) {
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        History history;
        AddRuns(history, scenario.runs);
        const Columns& query = scenario.query;
        ExpectColumns(history.Query(query.from, query.to, query.count).Of(Sensor::CpuTemp),
                      scenario.cpuTemp);
    }
}

TEST(History, TicksOnBucketEdges) {
    // 10 at 4.5 s, 20 exactly at the 5 s edge, 30 at 9.5 s.
    const std::vector<TickRun> edges = {{4500, 5000, 10}, {5000, 5500, 20}, {9500, 10000, 30}};
    // Two columns of 5 s each match the buckets; four columns are 2.5 s each.
    const Columns perBucket{0, 10000, 2};
    const Columns perHalfBucket{0, 10000, 4};
    // A tick counts for the 500 ms from its time, so the tick at 5000 falls in the second bucket.
    // In the last case the column 2500 to 7500 meets ten ticks of 10 and one of 40, weighed by
    // count: (100 + 40) / 11 = 12.73.
    Check({
        {"ticks in bucket-wide columns", edges, perBucket, {Value(10), Spread(20, 25, 30)}},
        {"ticks in half-bucket columns",
         edges,
         perHalfBucket,
         {kGap, Value(10), Value(20), Value(30)}},
        {"buckets in bucket-wide columns",
         AnHourLater(edges),
         perBucket,
         {Value(10), Spread(20, 25, 30)}},
        {"buckets in half-bucket columns: a bucket fills each column it overlaps",
         AnHourLater(edges),
         perHalfBucket,
         {Value(10), Value(10), Spread(20, 25, 30), Spread(20, 25, 30)}},
        {"buckets weighed by their tick counts in a column across a bucket edge",
         AnHourLater({{0, 5000, 10}, {5000, 5500, 40}}),
         {2500, 7500, 1},
         {Spread(10, (10 * 10 + 40) / 11.0, 40)}},
    });
}

TEST(History, ColumnsNarrowerThanATick) {
    // 10 at 0, 11 at 0.5 s, no tick at 1 s, 13 at 1.5 s.
    const std::vector<TickRun> ticks = {{0, 500, 10}, {500, 1000, 11}, {1500, 2000, 13}};
    // Columns of 250 ms: each tick fills two columns and the missing tick at 1 s leaves two gaps.
    // Off the edges, [100, 350) holds tick 0 only and [350, 600) both ticks, hence 10.5. The three
    // third-of-a-millisecond columns all lie inside tick 0.
    Check({
        {"quarter-tick columns",
         ticks,
         {0, 2000, 8},
         {Value(10), Value(10), Value(11), Value(11), kGap, kGap, Value(13), Value(13)}},
        {"quarter-tick columns off the tick edges",
         ticks,
         {100, 1100, 4},
         {Value(10), Spread(10, 10.5, 11), Value(11), Value(11)}},
        {"columns of a third of a millisecond",
         ticks,
         {0, 1, 3},
         {Value(10), Value(10), Value(10)}},
    });
}

TEST(History, MissingStretchStaysAGap) {
    // Ticks for a minute, none for a minute, ticks for a minute; 10 s columns.
    const std::vector<TickRun> stretch = {{0, kMinuteMs, 40}, {2 * kMinuteMs, 3 * kMinuteMs, 50}};
    // 18 columns of 10 s: six of 40, six gaps for the missing minute, six of 50, whether read from
    // ticks or from buckets.
    const Columns threeMinutes{0, 3 * kMinuteMs, 18};
    std::vector<Expected> expected(6, Value(40));
    expected.resize(12, kGap);
    expected.resize(18, Value(50));
    // In the last case the query starts exactly a day after the 40 run, which is more than a day
    // old by then; its first minute must read as a gap, not as the day-old values.
    Check({
        {"ticks", stretch, threeMinutes, expected},
        {"buckets", AnHourLater(stretch), threeMinutes, expected},
        {"buckets used a day earlier",
         AnHourLater({{0, kMinuteMs, 40}, {kDayMs + 2 * kMinuteMs, kDayMs + 3 * kMinuteMs, 50}}),
         {kDayMs, kDayMs + 3 * kMinuteMs, 3},
         {kGap, kGap, Value(50)}},
    });
}

TEST(History, ClockSetBackDropsWhatFollowsTheNewTime) {
    // Twenty 500 ms columns: ten of 1 up to 5 s, the new tick of 2 at 5 s, and gaps after it where
    // the dropped ticks were.
    std::vector<Expected> fiveSecondsBack(10, Value(1));
    fiveSecondsBack.push_back(Value(2));
    fiveSecondsBack.resize(20, kGap);
    // A tick at an earlier or equal time drops what lies at or after it; in the first case 2
    // replaces the tick of 1 at 500 ms. Going back 90 minutes passes the ticks kept: 30-minute
    // columns show 1, then 2, then gaps; 500 ms columns show the new tick alone; a day earlier
    // shows nothing.
    Check({
        {"to the latest tick's time",
         {{0, 1000, 1}, {500, 1000, 2}},
         {0, 1000, 2},
         {Value(1), Value(2)}},
        {"by five seconds", {{0, 10000, 1}, {5000, 5500, 2}}, {0, 10000, 20}, fiveSecondsBack},
        // Bucket 5-10 s: 1 from 5 to 6.5 s, 2 at 7 s, 3 from 7.5 s: (4 * 1 + 2 + 5 * 3) / 10.
        {"into a bucket, then past it by an hour",
         {{0, 20000, 1}, {7000, 7500, 2}, {7500, 7500 + kHourMs + kMinuteMs, 3}},
         {0, 20000, 4},
         {Value(1), Spread(1, 2.1, 3), Value(3), Value(3)}},
        {"further than the ticks kept",
         {{0, 2 * kHourMs, 1}, {30 * kMinuteMs, 30 * kMinuteMs + 1, 2}},
         {0, 2 * kHourMs, 4},
         {Value(1), Value(2), kGap, kGap}},
        {"further than the ticks kept, seen tick by tick",
         {{0, 2 * kHourMs, 1}, {30 * kMinuteMs, 30 * kMinuteMs + 1, 2}},
         {30 * kMinuteMs, 30 * kMinuteMs + kSecondMs, 2},
         {Value(2), kGap}},
        {"further than the ticks kept, seen a day earlier",
         {{0, 2 * kHourMs, 1}, {30 * kMinuteMs, 30 * kMinuteMs + 1, 2}},
         {-kDayMs, 2 * kHourMs - kDayMs, 4},
         {kGap, kGap, kGap, kGap}},
    });
}

TEST(History, ClockSetBackMovesTheLatestTimeBack) {
    History history;
    AddRuns(history, {{0, kHourMs, 1}, {kMinuteMs, kMinuteMs + 1, 2}});
    // Latest follows the clock back to the last tick added, at one minute, though an hour of later
    // ticks came before it.
    EXPECT_EQ(history.Latest(), kMinuteMs);
}

TEST(History, UnknownValuesAreGapsWhileOtherSensorsArePresent) {
    const TimeMs end = 10 * kSecondMs;
    // With after = 0 the first 10 s are read from ticks; an extra hour and a minute leaves them to
    // the buckets.
    for (const TimeMs after : {TimeMs{0}, kHourMs + kMinuteMs}) {
        SCOPED_TRACE(after == 0 ? "ticks" : "buckets");
        History history;
        for (TimeMs time = 0; time < end + after; time += kTickMs) {
            Readings readings = SteadyReadings(time, 45);
            if (time < end) {
                // An empty volts optional and a fan with NoReading give gaps, but a Stopped fan at
                // 0 is a present value of 0.
                readings.chipsetVolts.reset();
                readings.cpuFan = {FanReading::State::NoReading, 0};
                readings.systemFan = {FanReading::State::Stopped, 0};
            }
            history.Add(readings);
        }
        const HistoryQueryResult result = history.Query(0, end, 2);
        ExpectColumns(result.Of(Sensor::CpuTemp), {Value(45), Value(45)});
        ExpectColumns(result.Of(Sensor::ChipsetVolts), {kGap, kGap});
        ExpectColumns(result.Of(Sensor::CpuFan), {kGap, kGap});
        ExpectColumns(result.Of(Sensor::SystemFan), {Value(0), Value(0)});
    }
}

TEST(History, EmptyOrDegenerateQueriesGiveGaps) {
    History empty;
    ExpectColumns(empty.Query(0, kHourMs, 3).Of(Sensor::CpuTemp), {kGap, kGap, kGap});
    EXPECT_EQ(empty.Latest(), std::nullopt);

    History history;
    AddRuns(history, {{0, kMinuteMs, 40}});
    // A query with from equal to to still gives count columns, all gaps; a count of 0 gives none.
    ExpectColumns(history.Query(kSecondMs, kSecondMs, 2).Of(Sensor::CpuTemp), {kGap, kGap});
    EXPECT_TRUE(history.Query(0, kMinuteMs, 0).Of(Sensor::CpuTemp).empty());
}

// 25 hours of ticks: tick n at n * 500 ms has CPU temperature 20 + its hour, and system
// temperature (n / 12) % 100, which changes every 6 s.
class HistoryOfADay : public ::testing::Test {
protected:
    // 25 hours, so the first hour lies more than a day before the latest tick.
    static constexpr TimeMs kEnd = 25 * kHourMs;

    // Built once for the whole suite and shared by its tests, which only read it: 180000 ticks,
    // 7200 an hour.
    static void SetUpTestSuite() {
        day = std::make_unique<History>();
        for (TimeMs n = 0; n * kTickMs < kEnd; ++n) {
            Readings readings =
                SteadyReadings(n * kTickMs, static_cast<int>(20 + n * kTickMs / kHourMs));
            // n / 12 changes every 12 ticks, which is 6 s, and % 100 keeps the value in 0 to 99.
            readings.systemTemp = static_cast<int>(n / 12 % 100);
            day->Add(readings);
        }
    }
    static void TearDownTestSuite() { day.reset(); }

    static std::unique_ptr<History> day;
};
std::unique_ptr<History> HistoryOfADay::day;

struct Window {
    std::string name;
    TimeMs from, to;
    int columns;
    Sensor sensor;
    std::function<Expected(int column)> expected;
};

TEST_F(HistoryOfADay, WindowsEndingNow) {
    // The 24 h window starts at hour 1, so column 0 reads 21; 5 minutes over 600 columns is 500 ms
    // each, and 89700 s is tick 179400.
    for (const Window& window : std::vector<Window>{
             // 144 s columns: 25 to an hour.
             {"24 h", kEnd - kDayMs, kEnd, 600, Sensor::CpuTemp,
              [](int column) { return Value(21 + column / 25); }},
             // 6 s columns, one system temperature each: tick 172800 starts the last hour.
             {"1 h", kEnd - kHourMs, kEnd, 600, Sensor::SystemTemp,
              [](int column) { return Value((172800 / 12 + column) % 100); }},
             // One tick per column: tick 179400 starts the last 5 minutes.
             {"5 min", kEnd - 5 * kMinuteMs, kEnd, 600, Sensor::SystemTemp,
              [](int column) { return Value((179400 + column) / 12 % 100); }},
             // The oldest kept tick starts the last hour; the one before it, with temperature
             // 43, stands for the 500 ms before.
             {"from inside the interval of a tick no longer kept", kEnd - kHourMs - 400,
              kEnd - kHourMs + 100, 1, Sensor::CpuTemp, [](int) { return Spread(43, 43.5, 44); }},
             {"the first hour, gone past 24 h", 0, kHourMs, 60, Sensor::CpuTemp,
              [](int) { return kGap; }},
             {"across the start of the last 24 h", kHourMs - kMinuteMs, kHourMs + kMinuteMs, 2,
              Sensor::CpuTemp, [](int column) { return column == 0 ? kGap : Value(21); }},
         }) {
        SCOPED_TRACE(window.name);
        std::vector<Expected> expected;
        for (int column = 0; column < window.columns; ++column) {
            expected.push_back(window.expected(column));
        }
        ExpectColumns(day->Query(window.from, window.to, window.columns).Of(window.sensor),
                      expected);
    }
    EXPECT_EQ(day->Latest(), kEnd - kTickMs);
}

TEST_F(HistoryOfADay, MemoryIsFixedAndAtMostTwoMegabytes) {
    // After 25 hours of ticks the size equals a fresh History's, so memory does not grow with
    // ticks.
    EXPECT_EQ(day->MemoryBytes(), History().MemoryBytes());
    EXPECT_LE(day->MemoryBytes(), 2'000'000u);
}

// What the history takes from the heap, counted as it is taken: all of it at the start, no more
// over a day, and what MemoryBytes() says.
TEST(History, AllocatesAtMostTwoMegabytesOnceAndNothingPerTick) {
    constexpr std::size_t kTwoMegabytes = 2'000'000;
    std::unique_ptr<History> history;
    std::size_t atStart = 0;
    {
        const AllocationCount count;
        history = std::make_unique<History>();
        atStart = count.Bytes();
    }
    EXPECT_LE(atStart, kTwoMegabytes);
    EXPECT_EQ(history->MemoryBytes(), atStart);

    const AllocationCount count;
    for (TimeMs time = 0; time < 25 * kHourMs; time += kTickMs) {
        history->Add(SteadyReadings(time, 40));
    }
    // A second count over the whole 25 hours of Add calls must see no bytes taken.
    EXPECT_EQ(count.Bytes(), 0u);
}

TEST_F(HistoryOfADay, QueryIntoAResultReusesItsStorage) {
    HistoryQueryResult result;
    day->Query(kEnd - kDayMs, kEnd, 600, result);
    // The column storage address is kept so the test can see that a second query into the same
    // result reuses it.
    const ColumnValue* storage = result.columns[0].data();

    day->Query(kEnd - kHourMs, kEnd, 600, result);
    EXPECT_EQ(result.columns[0].data(), storage);
    // The reused result must hold the same values as a fresh query, for every sensor in g_sensors.
    for (const SensorInfo& info : g_sensors) {
        EXPECT_EQ(result.Of(info.sensor), day->Query(kEnd - kHourMs, kEnd, 600).Of(info.sensor))
            << info.name;
    }
}

} // namespace

namespace {

// The hour ending now, asked for between two ticks, still comes from the ticks: a single missed
// tick half an hour ago stays a gap (the 5-second buckets would cover it).
TEST(History, TheHourEndingBetweenTicksComesFromTheTicks) {
    History history;
    const TimeMs missed = 2 * kHourMs - 30 * kMinuteMs;
    for (TimeMs time = 0; time < 2 * kHourMs; time += kTickMs) {
        if (time != missed) {
            history.Add(SteadyReadings(time, 40));
        }
    }
    const TimeMs latest = 2 * kHourMs - kTickMs;
    // Both times lie between the latest tick and the next, where the hour ending now is asked for.
    for (TimeMs now : {latest + 1, latest + 499}) {
        SCOPED_TRACE("now " + std::to_string(now - latest));
        const TimeMs from = now - kHourMs;
        constexpr int kColumns = 72000; // 50 ms each
        const auto result = history.Query(from, now, kColumns);
        // With now = latest + 1, from is 3599501 and the column is 1800699 / 50 = 36013, spanning
        // 5400151 to 5400201 inside the missed tick's 500 ms; 20 columns on is 1 s later, inside a
        // kept tick.
        const auto column = static_cast<std::size_t>((missed + 200 - from) / 50);
        EXPECT_FALSE(result.Of(Sensor::CpuTemp)[column].present);
        EXPECT_TRUE(result.Of(Sensor::CpuTemp)[column + 20].present);
    }
}

} // namespace
