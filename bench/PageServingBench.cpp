// What the live page costs the server: its routes as the server thread runs them, socket aside.
#include "export/HistoryReader.h"
#include "export/HttpRoutes.h"
#include "export/StateJson.h"
#include "support/SampleSnapshot.h"
#include "support/SteadyReadings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr TimeMs kTickMs = 500;
constexpr TimeMs kHourMs = 60 * 60 * 1000;
constexpr TimeMs kDayMs = 24 * kHourMs;
constexpr TimeMs kStart = 1'800'000'000'000;

// 25 hours of ticks with a CPU temperature that moves: the day kept has wrapped once.
std::shared_ptr<SharedHistory> FullHistory() {
    static const std::shared_ptr<SharedHistory> history = [] {
        auto filled = std::make_shared<SharedHistory>();
        for (TimeMs time = kStart; time < kStart + kDayMs + kHourMs; time += kTickMs) {
            filled->Add(SteadyReadings(time, static_cast<int>(40 + time / kTickMs % 10)));
        }
        return filled;
    }();
    return history;
}

// GET /history.json?range=...&points=600 (the argument picks 5m, 1h or 24h): the copy of the
// history under its lock, the query and the JSON. `bytes` is the document's size.
void HistoryJsonRoute(benchmark::State& state) {
    static const char* const kTargets[] = {"/history.json?range=5m&points=600",
                                           "/history.json?range=1h&points=600",
                                           "/history.json?range=24h&points=600"};
    HistoryReader reader(FullHistory());
    const PublishedPages pages;
    const HttpRequest request{"GET", kTargets[state.range(0)], true, {}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const HttpResponse response = Route(request, &pages, &reader);
        bytes = response.body.size();
        benchmark::DoNotOptimize(response);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(HistoryJsonRoute)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The tick's side of the lock: what a copy for a history request holds the ticking thread up by.
void HistoryCopy(benchmark::State& state) {
    const std::shared_ptr<SharedHistory> shared = FullHistory();
    History copy;
    for (auto _ : state) {
        shared->CopyTo(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HistoryCopy)->Unit(benchmark::kMicrosecond);

// GET /state.json, rendered at the tick: what the page's first request costs the server.
void StateJsonRoute(benchmark::State& state) {
    const PublishedPages pages{"", "", StateJson(SampleSnapshot(), "lab-07")};
    const HttpRequest request{"GET", "/state.json", true, {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Route(request, &pages, nullptr));
    }
}
BENCHMARK(StateJsonRoute);

// GET /live.json, rendered at the tick: what the page's one request a second costs the server.
void LiveJsonRoute(benchmark::State& state) {
    PublishedPages pages;
    pages.live = LiveJson(SampleSnapshot(), "lab-07");
    const HttpRequest request{"GET", "/live.json", true, {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Route(request, &pages, nullptr));
    }
}
BENCHMARK(LiveJsonRoute);

// Rendering /state.json, on the ticking thread once a tick.
void StateJsonRender(benchmark::State& state) {
    const PublishedState snapshot = SampleSnapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(StateJson(snapshot, "lab-07"));
    }
}
BENCHMARK(StateJsonRender);

} // namespace
