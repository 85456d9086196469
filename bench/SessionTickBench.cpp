#include "session/MonitoringSession.h"
#include "sim/SimulatedBoard.h"

#include <benchmark/benchmark.h>

namespace {

// One tick as the program runs it on the simulated board: the refresh cycle, then the snapshot
// through statistics, history, alarms and the guard, half a second of board time apart.
void SessionTickOnSimulatedBoardEveryHalfSecond(benchmark::State& state) {
    SimulatedBoard board;
    UnsharedBus bus;
    MonitoringSession session(board, bus, Settings{});
    session.GrantPortAccess();
    session.Start();
    TimeMs now = 0;
    for (auto _ : state) {
        board.Advance(500);
        session.Tick(now += 500);
        benchmark::DoNotOptimize(session.Latest());
    }
}
BENCHMARK(SessionTickOnSimulatedBoardEveryHalfSecond);

} // namespace
