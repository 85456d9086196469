#pragma once

#include "ctl/CtlBoard.h"
#include "ctl/CtlOptions.h"
#include "session/MonitoringSession.h"
#include "settings/Settings.h"

#include <cstdio>
#include <memory>
#include <optional>

// What every subcommand starts from: its options, the output streams, the settings and the
// board with a monitoring session on it.
struct CtlContext {
    const CtlOptions& options;
    std::FILE* out;
    std::FILE* err;
    Settings settings;
    std::unique_ptr<CtlBoard> board;
    std::unique_ptr<MonitoringSession> session;

    // Prints one line on stderr: "sorvanectl: <text>".
    void Tell(const std::string& text) const;
    // Opens the board and starts the session on it; an exit code when that cannot be done.
    std::optional<int> Start(SimulatedBoard::Clock clock);
};

int RunRead(CtlContext& context);
int RunWatch(CtlContext& context);
int RunSet(CtlContext& context);
int RunServe(CtlContext& context);
