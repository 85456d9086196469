#include "hw/HwMonitor.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"
#include "sim/SimulatedBoard.h"
#include "support/RecordingPortSpace.h"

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

// One tick on the simulated board in virtual time; the board's time stands still, so this is the
// cost of the chip's register window alone.
void RefreshTickOnSimulatedBoard(benchmark::State& state) {
    SimulatedBoard board;
    board.InitializeWinIo();
    HwMonitor monitor(board);
    monitor.SetIndexPort();
    SensorPanel panel;
    std::optional<float> chipset = 1.237f;
    SensorReadout readout(monitor, panel, chipset, [] {});
    for (auto _ : state) {
        readout.RefreshReadings();
        benchmark::DoNotOptimize(panel);
    }
}
BENCHMARK(RefreshTickOnSimulatedBoard);

// The same with half a second of board time between ticks, as the timer paces them: the board
// also runs its sensed environment forward.
void RefreshTickOnSimulatedBoardEveryHalfSecond(benchmark::State& state) {
    SimulatedBoard board;
    board.InitializeWinIo();
    HwMonitor monitor(board);
    monitor.SetIndexPort();
    SensorPanel panel;
    std::optional<float> chipset = 1.237f;
    SensorReadout readout(monitor, panel, chipset, [] {});
    for (auto _ : state) {
        board.Advance(500);
        readout.RefreshReadings();
        benchmark::DoNotOptimize(panel);
    }
}
BENCHMARK(RefreshTickOnSimulatedBoardEveryHalfSecond);

} // namespace
