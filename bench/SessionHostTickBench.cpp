#include "session/SessionHost.h"
#include "sim/SimulatedBoard.h"

#include <benchmark/benchmark.h>

namespace {

// One tick as serve and the service run it: the session's tick, the CSV log's turn (off here)
// and the state published to a server on loopback that nobody asks.
void ServeTickOnSimulatedBoard(benchmark::State& state) {
    SimulatedBoard board;
    UnsharedBus bus;
    SessionReporter silent;
    Settings settings;
    settings.exporting.listen = "127.0.0.1:0";
    SessionHost host(board, bus, settings, silent, {});
    host.Session().GrantPortAccess();
    host.Session().Start();
    std::string error;
    if (!host.StartExport(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TimeMs now = 0;
    for (auto _ : state) {
        board.Advance(500);
        host.Tick(now += 500);
    }
    host.StopExport();
}
BENCHMARK(ServeTickOnSimulatedBoard);

// The same tick with three notify targets (webhook, ntfy, command) whose receivers are down: the
// first tick raises the CPU alarm (its limit lies below the board's temperature), so the workers
// keep retrying while the ticks go on.
void ServeTickWithThreeNotifyTargets(benchmark::State& state) {
    SimulatedBoard board;
    UnsharedBus bus;
    SessionReporter silent;
    Settings settings;
    settings.exporting.listen = "127.0.0.1:0";
    settings.alarms.cpuTemp = {20, 15};
    NotifyTarget webhook;
    webhook.name = "hook";
    webhook.url = "http://127.0.0.1:9/alerts";
    NotifyTarget ntfy = webhook;
    ntfy.name = "phone";
    ntfy.type = NotifyTargetType::Ntfy;
    NotifyTarget command;
    command.name = "script";
    command.type = NotifyTargetType::Command;
    command.argv = {"true"};
    settings.notify.targets = {webhook, ntfy, command};
    SessionHost host(board, bus, settings, silent, {});
    host.Session().GrantPortAccess();
    host.Session().Start();
    std::string error;
    if (!host.StartExport(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TimeMs now = 0;
    for (auto _ : state) {
        board.Advance(500);
        host.Tick(now += 500);
    }
    host.StopExport();
    host.StopNotifications(0);
}
BENCHMARK(ServeTickWithThreeNotifyTargets);

} // namespace
