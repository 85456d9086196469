#include "readings/History.h"
#include "readings/Statistics.h"
#include "support/ReadingsBuilder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr TimeMs kTickMs = 500;
constexpr TimeMs kMinuteMs = 60 * 1000;
constexpr TimeMs kHourMs = 60 * kMinuteMs;
constexpr TimeMs kDayMs = 24 * kHourMs;
constexpr int kColumns = 600;

// A tick's readings, with temperatures that move from tick to tick.
Readings ReadingAt(TimeMs time) {
    return ReadingsBuilder(time)
        .CpuTemp(static_cast<int>(40 + time / kTickMs % 10))
        .SystemTemp(static_cast<int>(30 + time / kMinuteMs % 10))
        .ChipsetVolts(1.3)
        .SystemFan({FanReading::State::Stopped, 0});
}

// What each refresh tick records: the history and the statistics.
void HistoryAndStatisticsAddPerTick(benchmark::State& state) {
    History history;
    Statistics statistics;
    TimeMs time = 0;
    for (auto _ : state) {
        const Readings readings = ReadingAt(time += kTickMs);
        history.Add(readings);
        statistics.Add(readings);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HistoryAndStatisticsAddPerTick);

// 25 hours of ticks: the day kept has wrapped once.
const History& FullHistory() {
    static const History history = [] {
        History filled;
        for (TimeMs time = 0; time < kDayMs + kHourMs; time += kTickMs) {
            filled.Add(ReadingAt(time));
        }
        return filled;
    }();
    return history;
}

// The history window's repaint: the window ending now (argument, in ms) into 600 columns.
// `history_bytes` is the memory of the full history queried.
void HistoryQueryInto600Columns(benchmark::State& state) {
    const History& history = FullHistory();
    const TimeMs end = *history.Latest() + kTickMs;
    HistoryQueryResult result;
    for (auto _ : state) {
        history.Query(end - state.range(0), end, kColumns, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["history_bytes"] = static_cast<double>(history.MemoryBytes());
}
BENCHMARK(HistoryQueryInto600Columns)
    ->Arg(5 * kMinuteMs)
    ->Arg(kHourMs)
    ->Arg(kDayMs)
    ->Unit(benchmark::kMicrosecond);

} // namespace
