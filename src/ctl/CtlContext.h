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
    // Makes the CSV log's folder when the log is on, opens the board and starts the session on
    // it; an exit code when that cannot be done.
    std::optional<int> Start(SimulatedBoard::Clock clock);
    // Tells the session's alarm, thermal-guard and log events on stderr, one line each.
    void TellEvents();
};

// `settings` with --log DIR's CSV log in DIR; without the option the settings file's log section
// applies.
Settings WithLogOption(const CtlOptions& options, Settings settings);

// A tick's local time as the terminal shows it.
std::string TimeText(TimeMs time);

int RunRead(CtlContext& context);
int RunWatch(CtlContext& context);
int RunSet(CtlContext& context);
int RunServe(CtlContext& context);
#ifdef _WIN32
int RunService(CtlContext& context);
#endif
