#include "hw/HwMonitor.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"
#include "sim/SimulatedBoard.h"
#include "support/RecordingPortSpace.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// The refresh cycle as the dialog runs it, over `io`, with an empty push.
struct Readout {
    explicit Readout(PortIo& io) : monitor(io) {
        io.InitializeWinIo();
        monitor.SetIndexPort();
    }

    HwMonitor monitor;
    SensorPanel panel;
    std::optional<float> chipset = 1.237f;
    SensorReadout readout{monitor, panel, chipset, [] {}};
};

void RefreshTickOnRecordingPorts(benchmark::State& state) {
    RecordingPortSpace io;
    Readout r(io);
    for (auto _ : state) {
        io.trace.clear();
        r.readout.RefreshReadings();
        benchmark::DoNotOptimize(r.panel);
    }
}
BENCHMARK(RefreshTickOnRecordingPorts);

// One tick on the simulated board in virtual time; the board's time stands still, so this is the
// cost of the chip's register window alone.
void RefreshTickOnSimulatedBoard(benchmark::State& state) {
    SimulatedBoard board;
    Readout r(board);
    for (auto _ : state) {
        r.readout.RefreshReadings();
        benchmark::DoNotOptimize(r.panel);
    }
}
BENCHMARK(RefreshTickOnSimulatedBoard);

// The same with half a second of board time between ticks, as the timer paces them: the board
// also runs its sensed environment forward.
void RefreshTickOnSimulatedBoardEveryHalfSecond(benchmark::State& state) {
    SimulatedBoard board;
    Readout r(board);
    for (auto _ : state) {
        board.Advance(500);
        r.readout.RefreshReadings();
        benchmark::DoNotOptimize(r.panel);
    }
}
BENCHMARK(RefreshTickOnSimulatedBoardEveryHalfSecond);

} // namespace
