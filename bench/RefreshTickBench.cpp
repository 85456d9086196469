#include "support/RecordingPortSpace.h"
#include "hw/HwMonitor.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"

#include <benchmark/benchmark.h>

namespace {

void RefreshTickOnRecordingPorts(benchmark::State& state) {
    RecordingPortSpace io;
    HwMonitor monitor(io);
    monitor.SetIndexPort();
    SensorPanel panel;
    std::optional<float> chipset = 1.237f;
    SensorReadout readout(monitor, panel, chipset, [] {});
    for (auto _ : state) {
        io.trace.clear();
        readout.RefreshReadings();
        benchmark::DoNotOptimize(panel);
    }
}
BENCHMARK(RefreshTickOnRecordingPorts);

} // namespace
