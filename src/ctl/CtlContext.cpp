#include "ctl/CtlContext.h"

#include "ctl/ExitCode.h"

void CtlContext::Tell(const std::string& text) const {
    std::fprintf(err, "sorvanectl: %s\n", text.c_str());
    std::fflush(err);
}

std::optional<int> CtlContext::Start(SimulatedBoard::Clock clock) {
    if (options.simulate) {
        Tell("running on the simulated board");
        board = OpenSimulatedBoard(clock);
    } else {
        board = OpenSystemBoard();
    }
    session = std::make_unique<MonitoringSession>(
        board->Io(), board->Arbiter(), settings, [] {}, options.intervalMs);
    if (!session->GrantPortAccess()) {
        Tell("port access refused: " + board->RefusalReason());
        return kExitPortAccessRefused;
    }
    session->Start();
    return std::nullopt;
}
